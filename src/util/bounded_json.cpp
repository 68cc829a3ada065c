/*
 * Reads JSON text leniently: numbers too large for a double become null, members of the top-level
 * object that the caller's predicate rejects are dropped, and containers nested past a depth limit
 * are dropped too. withoutOverflowingNumbers rewrites the text first, then KnownMembersSax
 * receives the library's parse events and forwards the kept ones to the library's own DOM builder.
 * Every dropped item is counted in a SkippedMembers. jsonNestingDepth measures bracket depth
 * without parsing.
 */
#include "util/bounded_json.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace quorvex::util {

namespace {

using json = nlohmann::json;

// A double as the JSON library reads one, whatever the process locale.
double strtodC(const char* text, char** end) {
    // Created once on first call and reused; if it cannot be created, plain strtod with the
    // process locale is used instead.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale) return strtod_l(text, end, cLocale);
    return std::strtod(text, end);
}

bool numberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The text with every number beyond a double (1e400) written as null: the
// library refuses such a number with an error that ends the whole parse.
std::string withoutOverflowingNumbers(std::string_view text, int& replaced) {
    std::string out;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Quotes and escapes are tracked so that digits or brackets inside a string are copied
        // unchanged.
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            ++i;
            continue;
        }
        // Only a '-' or a digit can start a number; literals such as true or null are copied one
        // character at a time.
        if (c != '-' && !(c >= '0' && c <= '9')) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && numberChar(text[end])) ++end;
        const std::string token(text.substr(i, end - i));
        char* stop = nullptr;
        const double value = strtodC(token.c_str(), &stop);
        // Only a token that strtod read to its end and that became infinite is replaced. So 1e400
        // and -1e400 each become null, while 1.5 stays, and so does 1-2, which stops early, for
        // the parser to judge.
        if (stop == token.c_str() + token.size() && std::isinf(value)) {
            out += "null";
            ++replaced;
        } else {
            out += token;
        }
        i = end;
    }
    return out;
}

// Builds the document from the parser's events, leaving out what the reader
// does not know and what nests too deep. Only a depth counter follows the
// skipped parts, so their nesting costs no memory.
class KnownMembersSax {
public:
    // The second argument lets the DOM builder throw, so a syntax error leaves as the library's
    // parse exception rather than a false result.
    KnownMembersSax(json& root, const std::function<bool(std::string_view)>& known, int maxDepth,
                    SkippedMembers& skipped)
        : dom_(root, true), known_(known), maxDepth_(maxDepth), skipped_(skipped) {}

    bool null() { return scalar([&] { return dom_.null(); }); }
    bool boolean(bool v) { return scalar([&] { return dom_.boolean(v); }); }
    bool number_integer(json::number_integer_t v) { return scalar([&] { return dom_.number_integer(v); }); }
    bool number_unsigned(json::number_unsigned_t v) { return scalar([&] { return dom_.number_unsigned(v); }); }
    bool number_float(json::number_float_t v, const json::string_t& s) {
        return scalar([&] { return dom_.number_float(v, s); });
    }
    bool string(json::string_t& v) { return scalar([&] { return dom_.string(v); }); }
    bool binary(json::binary_t& v) { return scalar([&] { return dom_.binary(v); }); }

    bool start_object(std::size_t n) { return open([&] { return dom_.start_object(n); }); }
    bool end_object() { return close([&] { return dom_.end_object(); }); }
    bool start_array(std::size_t n) { return open([&] { return dom_.start_array(n); }); }
    bool end_array() { return close([&] { return dom_.end_array(); }); }

    bool key(json::string_t& k) {
        if (skipFrom_ >= 0) return true;
        // Depth 1 means a member of the outermost object; names deeper down are never checked
        // against known.
        if (depth_ == 1 && !known_(k)) {
            ++skipped_.unknown;
            skipNext_ = true;
            return true;
        }
        return dom_.key(k);
    }

    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        return dom_.parse_error(position, token, e);
    }

private:
    template <typename F>
    bool scalar(F forward) {
        if (skipFrom_ >= 0) return true;
        if (skipNext_) {
            skipNext_ = false;
            return true;
        }
        return forward();
    }

    template <typename F>
    bool open(F forward) {
        ++depth_;
        if (skipFrom_ >= 0) return true;
        // With maxDepth 2, {"a":[[1]]} opens its third bracket at depth 3, so skipping starts
        // there and the result is {"a":[]}.
        if (skipNext_ || depth_ > maxDepth_) {
            // An unknown member's container is counted as unknown in key, so only containers
            // dropped for depth count here.
            if (!skipNext_) ++skipped_.tooDeep;
            skipNext_ = false;
            skipFrom_ = depth_;
            return true;
        }
        return forward();
    }

    template <typename F>
    bool close(F forward) {
        // The depth before decrementing is the depth of the container being closed, which is the
        // value to compare with skipFrom_.
        const int closing = depth_--;
        if (skipFrom_ >= 0) {
            if (closing == skipFrom_) skipFrom_ = -1;
            return true;
        }
        return forward();
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    const std::function<bool(std::string_view)>& known_;
    int maxDepth_;
    SkippedMembers& skipped_;
    int depth_ = 0;          // open containers, the skipped ones included
    int skipFrom_ = -1;      // depth of the container being skipped
    bool skipNext_ = false;  // the value after an unknown member's name
};

}  // namespace

JsonTooDeep::JsonTooDeep()
    : std::runtime_error("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels") {}

// Stops at the first value's end or once the depth passes stopAbove. For "[[1]],[[[" the result is
// 2; with stopAbove 3, "[[[[[" returns 4 early. Text with no brackets gives 0.
int jsonNestingDepth(std::string_view text, int stopAbove) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > stopAbove) return deepest;
            }
            break;
        case ']':
        case '}':
            // The first value ends when its outermost bracket closes.
            if (depth > 0 && --depth == 0) return deepest;
            break;
        default: break;
        }
    }
    return deepest;
}

json parseKnownMembers(std::string_view text, const std::function<bool(std::string_view)>& known, int maxDepth,
                       SkippedMembers* skipped) {
    SkippedMembers counts;
    // The rewrite comes before parsing, because the library ends the whole parse on an overflowing
    // number.
    const std::string readable = withoutOverflowingNumbers(text, counts.outOfRange);
    json root;
    KnownMembersSax sax(root, known, maxDepth, counts);
    // Not strict: whatever follows the first value is not read.
    json::sax_parse(readable, &sax, json::input_format_t::json, false);
    // The counts are copied out only after parsing succeeded; on a thrown error the caller's
    // struct is left untouched.
    if (skipped) *skipped = counts;
    return root;
}

}  // namespace quorvex::util
