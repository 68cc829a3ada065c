// The one nesting limit for JSON from outside.
#include "util/bounded_json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace quorvex::util;
using json = nlohmann::json;

namespace {

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

}  // namespace

TEST(BoundedJson, DepthCountsBracketsOutsideStrings) {
    struct Case {
        std::string text;
        int depth;
    };
    const Case cases[] = {
        {"", 0},
        {"42", 0},
        {"\"[[[{{{\"", 0},
        {"[]", 1},
        {R"({"a":[1,{"b":[]}]})", 4},
        {R"(["\"[", "\\", "]"])", 1},   // escaped quotes and backslashes stay inside strings
        {"[[[1]] , [[[2]]]]", 4},      // the deepest branch counts
        {nested(64), 64},
        {"[1] [[[[[[", 1},             // what follows the first value is not counted
        {"[[[[", 4},                   // malformed text counts as far as it goes
    };
    for (const Case& c : cases) EXPECT_EQ(jsonNestingDepth(c.text), c.depth) << c.text;
    // Counting stops just past the limit, however deep the text goes.
    EXPECT_EQ(jsonNestingDepth(nested(200000)), kMaxJsonDepth + 1);
    EXPECT_EQ(jsonNestingDepth(nested(10), 3), 4);
}

TEST(BoundedJson, ParsesUpToTheLimitAndRefusesBeyondIt) {
    EXPECT_EQ(parseJsonBounded(nested(kMaxJsonDepth)).dump(), nested(kMaxJsonDepth));
    EXPECT_THROW(parseJsonBounded(nested(kMaxJsonDepth + 1)), JsonTooDeep);
    try {
        parseJsonBounded(nested(200000));
        FAIL() << "no error";
    } catch (const JsonTooDeep& e) {
        EXPECT_STREQ(e.what(), "JSON nested deeper than 64 levels");
    }
    const auto deepObject = std::string(200000, '{');
    EXPECT_THROW(parseJsonBounded<nlohmann::ordered_json>(deepObject), JsonTooDeep);
    // Text that is not JSON keeps the library's own error.
    EXPECT_THROW(parseJsonBounded("{oops"), json::parse_error);

    EXPECT_TRUE(parseJsonBoundedOrDiscarded(nested(200000)).is_discarded());
    EXPECT_TRUE(parseJsonBoundedOrDiscarded("{oops").is_discarded());
    EXPECT_EQ(parseJsonBoundedOrDiscarded(R"({"a":1})")["a"], 1);
    EXPECT_EQ(parseJsonBoundedOrDiscarded("// note\n[1]", true), json::array({1}));
}

TEST(BoundedJson, FirstValueReadsLikeAStream) {
    EXPECT_EQ(parseFirstJsonValueBounded(R"({"a":1} trailing words)")["a"], 1);
    EXPECT_EQ(parseFirstJsonValueBounded("[1] " + std::string(100, '[')), json::array({1}));
    EXPECT_THROW(parseFirstJsonValueBounded(nested(kMaxJsonDepth + 1) + "x"), JsonTooDeep);
    EXPECT_THROW(parseFirstJsonValueBounded("nope"), json::parse_error);
}

// A reader that knows its members by name: what it does not know is skipped
// however deep, what nests too deep is dropped, a number beyond a double reads
// as null; only text that is not JSON fails.
TEST(BoundedJson, KnownMembersTable) {
    const auto known = [](std::string_view k) { return k == "a" || k == "b" || k == "list"; };
    struct Case {
        const char* name;
        std::string text;
        json expect;
        SkippedMembers skipped;
    };
    const Case cases[] = {
        {"all known", R"({"a": 1, "b": "x"})", json{{"a", 1}, {"b", "x"}}, {}},
        {"unknown scalar", R"({"a": 1, "z": 2, "b": 3})", json{{"a", 1}, {"b", 3}}, {1, 0, 0}},
        {"unknown, deep", R"({"z": )" + nested(200000) + R"(, "a": 1})", json{{"a", 1}}, {1, 0, 0}},
        {"unknown object with known names inside", R"({"z": {"a": 5, "b": [1]}, "b": 2})", json{{"b", 2}}, {1, 0, 0}},
        {"known, too deep inside", R"({"list": ["k", )" + nested(50) + R"(], "a": 1})",
         json{{"list", json::array({"k", json::array()})}, {"a", 1}}, {0, 1, 0}},
        {"number beyond a double", R"({"a": 1e400, "b": -2E+999, "list": [1.5, 1e309]})",
         json{{"a", nullptr}, {"b", nullptr}, {"list", json::array({1.5, nullptr})}}, {0, 0, 3}},
        {"strings that look like numbers stay", R"({"a": "1e400", "b": "\"1e999\""})",
         json{{"a", "1e400"}, {"b", "\"1e999\""}}, {}},
        {"text after the value", R"({"a": 1} trailing)", json{{"a", 1}}, {}},
        {"top level not an object", "[1, 2]", json::array({1, 2}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkippedMembers skipped;
        const json got = parseKnownMembers(c.text, known, 3, &skipped);
        EXPECT_EQ(got, c.expect);
        EXPECT_EQ(skipped.unknown, c.skipped.unknown);
        EXPECT_EQ(skipped.tooDeep, c.skipped.tooDeep);
        EXPECT_EQ(skipped.outOfRange, c.skipped.outOfRange);
    }
    for (const std::string bad : {"", "{", R"({"a": 1,})", R"({"z": [1, 2)", "{\"a\": nan}"}) {
        EXPECT_THROW(parseKnownMembers(bad, known, 3), json::parse_error) << bad;
    }
}
