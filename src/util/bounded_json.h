#pragma once
// Every JSON the program reads from outside (node replies, web answers, files
// a user can place) goes through here: nested deeper than a small fixed limit
// it is refused before it is parsed, so nothing downstream (copies, dumps,
// wipes, the console's printing) ever walks a document deep enough to run
// out of stack.
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex::util {

// Levels of arrays and objects one document may nest.
inline constexpr int kMaxJsonDepth = 64;

// A document nested deeper than kMaxJsonDepth.
class JsonTooDeep : public std::runtime_error {
public:
    JsonTooDeep();
};

// The nesting of the first JSON value in text, counting brackets outside
// strings; the count stops once it passes stopAbove. Malformed text is
// counted as far as it goes (the parser refuses it afterwards).
int jsonNestingDepth(std::string_view text, int stopAbove = kMaxJsonDepth);

// The whole text as one document. Throws JsonTooDeep, or the library's
// parse error for text that is not JSON.
template <typename Json = nlohmann::json>
Json parseJsonBounded(std::string_view text) {
    if (jsonNestingDepth(text) > kMaxJsonDepth) throw JsonTooDeep();
    return Json::parse(text);
}

// Like parseJsonBounded, but never throws: a discarded value instead.
template <typename Json = nlohmann::json>
Json parseJsonBoundedOrDiscarded(std::string_view text, bool ignoreComments = false) {
    if (jsonNestingDepth(text) > kMaxJsonDepth) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false, ignoreComments);
}

// The first value of the text; whatever follows it is not read (the way a
// stream extraction reads a file). Throws like parseJsonBounded. Parsed from
// memory, not through a stream: a file of tens of megabytes reads in a
// fraction of the time.
template <typename Json = nlohmann::json>
Json parseFirstJsonValueBounded(const std::string& text) {
    if (jsonNestingDepth(text) > kMaxJsonDepth) throw JsonTooDeep();
    Json doc;
    nlohmann::detail::json_sax_dom_parser<Json> dom(doc, true);
    Json::sax_parse(text.begin(), text.end(), &dom, Json::input_format_t::json, false);
    return doc;
}

// What parseKnownMembers left out of a document.
struct SkippedMembers {
    int unknown = 0;     // top-level members of a name the reader does not know
    int tooDeep = 0;     // containers nested deeper than the reader's limit
    int outOfRange = 0;  // numbers beyond a double, read as null
};

// The first JSON value of text, for a file whose top-level members a reader
// knows by name (a settings file): a member whose name `known` refuses is
// skipped whatever it holds and however deep it nests, a container deeper
// than maxDepth is dropped from the value that holds it, and a number too
// large for a double reads as null, so one bad member costs that member
// only. Whatever follows the first value is not read. Only text that is not
// JSON throws (the library's parse error); no depth of nesting can exhaust
// the stack.
nlohmann::json parseKnownMembers(std::string_view text, const std::function<bool(std::string_view)>& known,
                                 int maxDepth, SkippedMembers* skipped = nullptr);

}  // namespace quorvex::util
