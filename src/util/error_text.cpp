/*
 * Strips leading "Error:" and "RPC error:" labels from a message and builds the shown text with
 * the caller's single prefix. withoutErrorLabel repeats its pass until no label matches, so
 * stacked labels in any order all come off. prefixedError and formattedError both go through it.
 */
#include "util/error_text.h"

#include <array>
#include <cstddef>

namespace quorvex::util {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Only text is folded to lowercase; word is compared as given, so the labels in kLabels
        // must be written in lowercase.
        if (lowerAscii(text[i]) != word[i]) return false;
    }
    return true;
}

std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return text.substr(i);
}

}  // namespace

std::string_view withoutErrorLabel(std::string_view text) {
    static constexpr std::array<std::string_view, 2> kLabels = {"rpc error:", "error:"};
    std::string_view rest = skipBlanks(text);
    // Example: "Error: RPC error: timeout" loses "error:" on the first pass and "rpc error:" on
    // the second, leaving "timeout".
    for (bool again = true; again;) {
        again = false;
        for (std::string_view label : kLabels) {
            if (startsWithNoCase(rest, label)) {
                rest = skipBlanks(rest.substr(label.size()));
                again = true;
            }
        }
    }
    // A text made of labels only, such as "Error:", is returned whole rather than shown empty.
    return rest.empty() ? text : rest;
}

std::string prefixedError(std::string_view prefix, std::string_view text) {
    std::string out(prefix);
    out += withoutErrorLabel(text);
    return out;
}

std::string formattedError(const char* format, std::string_view text) {
    const std::string_view shown = withoutErrorLabel(text);
    const std::string_view f = format ? std::string_view(format) : std::string_view();
    const std::size_t at = f.find("%s");
    // A null format reads as empty, which gives just the stripped text. Only the first %s is
    // filled; anything after it is copied as it stands.
    if (at == std::string_view::npos) return prefixedError(f, text);
    std::string out(f.substr(0, at));
    out += shown;
    out += f.substr(at + 2);
    return out;
}

}  // namespace quorvex::util
