#include "i18n/i18n.h"

#include "english_table.h"
#include "i18n/embedded_languages.h"
#include "util/bounded_json.h"
#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/platform.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace quorvex::util {

using nlohmann::json;

namespace {

// Flags, width, precision and length modifiers between '%' and the conversion.
constexpr std::string_view kConversionPrefix = "-+ #0123456789.*lhLzjtq";
// The parts of that prefix that change which arguments a conversion takes:
// each '*' takes an int of its own, a length modifier changes the type.
constexpr std::string_view kArgumentShaping = "*lhLzjtq";
// A language file holds a few hundred kilobytes of text.
constexpr std::size_t kLanguageFileCap = 8 * kMiB;

char classOf(unsigned char c) {
    switch (c) {
    case 'A': case 'E': case 'F': case 'G': case 'a': case 'e': case 'f': case 'g':
        return 'f';
    case 'X': case 'c': case 'd': case 'i': case 'o': case 'u': case 'x':
        return 'i';
    case 'p': case 's':
        return 'p';
    default:
        return '?';
    }
}

} // namespace

I18n& I18n::instance() {
    static I18n service;
    return service;
}

I18n::I18n() {
    for (std::size_t i = 0; i < i18n::kEnglishTextCount; ++i)
        english_.insert_or_assign(i18n::kEnglishTexts[i].key, i18n::kEnglishTexts[i].text);
    for (const auto& [key, text] : english_) englishSignatures_.emplace(key, formatSignature(text));

    addLanguage("en", "English");
    addLanguage("es", "Español");
    addLanguage("zh", "中文");
    addLanguage("ru", "Русский");
    addLanguage("de", "Deutsch");
    addLanguage("fr", "Français");
    addLanguage("pt", "Português");
    addLanguage("ja", "日本語");
    addLanguage("ko", "한국어");
    loadLanguage("en");
}

void I18n::addLanguage(const std::string& code, const std::string& name) {
    for (const auto& lang : languages_)
        if (lang.first == code) return;
    languages_.emplace_back(code, name);
}

const char* I18n::translate(const char* key) const {
    static const char kEmpty[] = "";
    if (!key) return kEmpty;
    auto it = table_.find(std::string_view(key));
    return it == table_.end() ? key : it->second.c_str();
}

std::string I18n::formatSignature(std::string_view text) {
    std::string sig;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) break;
        if (text[i + 1] == '%') {
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        std::string shape;
        while (j < text.size() && kConversionPrefix.find(text[j]) != std::string_view::npos) {
            if (kArgumentShaping.find(text[j]) != std::string_view::npos) shape.push_back(text[j]);
            ++j;
        }
        if (j >= text.size()) break;
        sig += shape;
        sig.push_back(classOf(static_cast<unsigned char>(text[j])));
        i = j + 1;
    }
    return sig;
}

bool I18n::isValidLanguageCode(std::string_view code) {
    return code.size() == 2 && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
}

void I18n::loadBuiltinEnglish() { table_ = english_; }

void I18n::mergeTranslations(const json& doc) {
    // Objects iterate in ascending key order, arrays by position ("0", "1", ...),
    // and a lone string under the empty key.
    for (const auto& item : doc.items()) {
        if (!item.value().is_string()) continue;
        const std::string& key = item.key();
        const std::string& text = item.value().get_ref<const std::string&>();
        // A text may carry exactly the conversions of its English text; one
        // without English, or whose English has none, may carry none, since
        // screens format only texts whose English is a format string.
        auto ref = englishSignatures_.find(key);
        const std::string_view refSig = ref == englishSignatures_.end() ? std::string_view() : ref->second;
        if (formatSignature(text) == refSig) {
            table_.insert_or_assign(key, text);
            continue;
        }
        // The table already holds the built-in text of a refused key.
        Logger::instance().log("i18n: dropping '%s' — format mismatch (\"%s\" vs English)\n", key.c_str(),
                               text.c_str());
    }
}

std::string I18n::executableDir() const {
    return exeDirOverride_ ? *exeDirOverride_ : Platform::getExecutableDir();
}

std::string_view I18n::carriedText(const std::string& code) const {
    if (auto it = carriedOverride_.find(code); it != carriedOverride_.end()) return it->second;
    for (std::size_t i = 0; i < i18n::kEmbeddedLanguageCount; ++i) {
        const auto& lang = i18n::kEmbeddedLanguages[i];
        if (code == lang.code)
            return lang.data ? std::string_view(reinterpret_cast<const char*>(lang.data), lang.size) : std::string_view();
    }
    return {};
}

bool I18n::loadLanguage(const std::string& code) {
    // The code becomes part of a path; anything but two letters is refused.
    if (!isValidLanguageCode(code)) {
        Logger::instance().log("[WARN] i18n: ignoring a language code that is not two lower-case letters\n");
        return false;
    }

    // Only beside the program: a relative path would be read from whatever
    // folder the program happened to be started in.
    const std::string path = executableDir() + "/res/lang/" + code + ".json";
    std::string bytes, error;
    const ReadStatus read = readFileBounded(path, kLanguageFileCap, bytes, &error);
    if (read == ReadStatus::TooLarge) {
        Logger::instance().log("Error parsing language file %s: %s\n", path.c_str(), error.c_str());
    } else if (read == ReadStatus::Ok) {
        try {
            const json doc = util::parseFirstJsonValueBounded(bytes); // anything after it is not read
            // Every language, English too, goes over the built-in table: a
            // key the file lacks keeps its built-in text.
            loadBuiltinEnglish();
            mergeTranslations(doc);
            current_ = code;
            Logger::instance().log("Loaded language file: %s (%zu strings)\n", path.c_str(), table_.size());
            return true;
        } catch (const std::exception& e) {
            Logger::instance().log("Error parsing language file %s: %s\n", path.c_str(), e.what());
        }
    }

    if (code != "en") {
        const std::string_view carried = carriedText(code);
        if (!carried.empty()) {
            try {
                const json doc = json::parse(carried.begin(), carried.end()); // only whitespace may follow
                loadBuiltinEnglish();
                mergeTranslations(doc);
                current_ = code;
                Logger::instance().log("Loaded embedded language: %s (%zu strings)\n", code.c_str(), table_.size());
                return true;
            } catch (const std::exception& e) {
                Logger::instance().log("Error parsing embedded language %s: %s\n", code.c_str(), e.what());
            }
        }
        return false;
    }

    loadBuiltinEnglish();
    current_ = "en";
    return true;
}

void I18n::setExecutableDirForTesting(std::optional<std::string> dir) { exeDirOverride_ = std::move(dir); }

void I18n::setCarriedTextForTesting(const std::string& code, std::optional<std::string> text) {
    if (text) carriedOverride_[code] = std::move(*text);
    else carriedOverride_.erase(code);
}

} // namespace quorvex::util
