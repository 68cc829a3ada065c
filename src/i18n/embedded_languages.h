#pragma once
// The translations carried inside the program, one JSON text per language,
// generated from res/lang at build time. The bytes are not NUL-terminated.
#include <cstddef>
#include <cstdint>

namespace quorvex::i18n {

struct EmbeddedLanguage {
    const char* code;
    const unsigned char* data; // nullptr when the language carries no text
    std::uint32_t size;
};

// In lookup order: es, zh, ru, de, fr, pt, ja, ko.
extern const EmbeddedLanguage kEmbeddedLanguages[];
extern const std::size_t kEmbeddedLanguageCount;

} // namespace quorvex::i18n
