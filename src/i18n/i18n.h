#pragma once
// The translation service: every user-visible text is looked up by key.
// English is built in and is the base under every language; eight languages
// are carried inside the program, and a file res/lang/<code>.json beside the
// program replaces the carried text of its language. An English file merges
// over the built-in table. The folder the program was started in is never
// read: whoever can write there must not choose the wallet's texts.
//
// Loads run on the main thread; other threads may translate while no load
// runs. A text that holds printf conversions is a format string whose
// conversions are those of its English text; any other text must be drawn
// and logged as it is, never used as a format.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvex::util {

class I18n {
public:
    using Language = std::pair<std::string, std::string>; // code, display name

    static I18n& instance();

    // The text of key, the key itself (the same pointer) when unknown, "" for
    // nullptr. The pointer stays valid until the next successful load.
    const char* translate(const char* key) const;

    // True when the table now holds the language of code. Codes other than two
    // lower-case letters are refused without touching any file.
    bool loadLanguage(const std::string& code);

    const std::vector<Language>& getAvailableLanguages() const { return languages_; }
    const std::string& getCurrentLanguage() const { return current_; }
    std::size_t size() const { return table_.size(); }

    // What each printf conversion takes from the arguments, in order: a '*'
    // for every star width or precision (an int each), the length modifier as
    // written, then one class letter: f floating, i integer or character,
    // p string or pointer, ? anything else. "%.*f" gives "*f", "%zu" "zi".
    static std::string formatSignature(std::string_view text);
    static bool isValidLanguageCode(std::string_view code);

    // Test hooks: the folder taken as the program's folder, and carried texts
    // that replace the built-in ones (an empty text counts as none).
    void setExecutableDirForTesting(std::optional<std::string> dir);
    void setCarriedTextForTesting(const std::string& code, std::optional<std::string> text);

    I18n(const I18n&) = delete;
    I18n& operator=(const I18n&) = delete;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Table = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

    I18n();
    void addLanguage(const std::string& code, const std::string& name);
    void loadBuiltinEnglish();
    void mergeTranslations(const nlohmann::json& doc);
    std::string executableDir() const;
    // The carried text of code, empty when there is none.
    std::string_view carriedText(const std::string& code) const;

    std::string current_ = "en";
    Table table_;
    std::vector<Language> languages_;
    Table english_;              // the built-in table, repeated keys resolved
    Table englishSignatures_;    // signature of each English text
    std::optional<std::string> exeDirOverride_;
    std::map<std::string, std::string> carriedOverride_;
};

// I18n::instance().translate(key), for code that draws many texts.
inline const char* tr(const char* key) { return I18n::instance().translate(key); }
// The text of a key that the built-in English table lacks: a language file
// may still supply it; without one the fallback (English) shows.
inline const char* trOr(const char* key, const char* fallback) {
    const char* text = tr(key);
    return text == key ? fallback : text;
}

} // namespace quorvex::util
