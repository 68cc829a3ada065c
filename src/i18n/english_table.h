#pragma once
#include <cstddef>

namespace quorvex::i18n {

struct EnglishText {
    const char* key;
    const char* text;
};

// The built-in English table in its order, repeated keys included.
extern const EnglishText kEnglishTexts[];
extern const std::size_t kEnglishTextCount;

} // namespace quorvex::i18n
