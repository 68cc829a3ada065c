/*
 * Tests the process-wide I18n table. Every load starts from the built-in English texts and then
 * lays one source over them: first a res/lang file in the program folder set by
 * setExecutableDirForTesting, and failing that the carried text for the code. A text whose printf
 * signature differs from its English text is dropped and logged. The fixture resets the program
 * folder and carried overrides and reloads English around each test, because the singleton's state
 * would otherwise leak from one test into the next. Further tests check that the embedded
 * languages equal the source tree's res/lang files and follow their layout and key rules.
 */
#include "i18n/i18n.h"

#include "english_table.h"
#include "i18n/embedded_languages.h"
#include "test_support.h"
#include "util/logger.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>

using quorvex::test::TempDir;
using quorvex::test::writeFile;
using quorvex::util::I18n;
namespace fs = std::filesystem;

namespace {

// A set, so a key the table lists twice counts once; size() after an English load is compared with
// this rather than with kEnglishTextCount.
std::size_t englishDistinctKeys() {
    std::set<std::string> keys;
    for (std::size_t i = 0; i < quorvex::i18n::kEnglishTextCount; ++i) keys.insert(quorvex::i18n::kEnglishTexts[i].key);
    return keys.size();
}

// Linear scan that keeps the last match; a key missing from the table gives "", which callers read
// as "no English text" and fall back to the key itself.
std::string english(const char* key) {
    const char* text = nullptr;
    for (std::size_t i = 0; i < quorvex::i18n::kEnglishTextCount; ++i)
        if (std::strcmp(quorvex::i18n::kEnglishTexts[i].key, key) == 0) text = quorvex::i18n::kEnglishTexts[i].text;
    return text ? text : "";
}

// Every test starts in an empty working folder with an empty program folder,
// no carried-text overrides and English loaded; log messages are collected.
class I18nTest : public ::testing::Test {
protected:
    // The order matters: the fixture moves into the empty working folder so any relative path
    // resolves there, points the singleton at the empty program folder, and clears every override
    // a previous test left. Only then does it load English, so each test starts from the bare
    // built-in table.
    void SetUp() override {
        oldCwd_ = fs::current_path();
        fs::create_directories(cwd.path());
        fs::create_directories(exe.path());
        fs::current_path(cwd.path());
        auto& i = I18n::instance();
        i.setExecutableDirForTesting(exe.str());
        for (const char* code : {"es", "zh", "ru", "de", "fr", "pt", "ja", "ko"}) i.setCarriedTextForTesting(code, std::nullopt);
        // Loaded after the overrides are cleared, so no carried text or file from an earlier test
        // can take part.
        ASSERT_TRUE(i.loadLanguage("en"));
        // The sink captures this fixture, so TearDown replaces it with an empty one before the
        // fixture and its log vector go away.
        quorvex::util::Logger::instance().setSink([this](const std::string& m) { log.push_back(m); });
    }
    // Undoes each change SetUp made to process-wide state (working folder, program folder,
    // overrides, language), since the singleton outlives the fixture.
    void TearDown() override {
        quorvex::util::Logger::instance().setSink({});
        fs::current_path(oldCwd_);
        auto& i = I18n::instance();
        i.setExecutableDirForTesting(std::nullopt);
        for (const char* code : {"es", "zh", "ru", "de", "fr", "pt", "ja", "ko"}) i.setCarriedTextForTesting(code, std::nullopt);
        i.loadLanguage("en");
    }
    // Returns the table's pointer as is: some tests compare its text with STREQ, others compare
    // the pointer itself (a missing key gives back the very pointer passed in).
    const char* tr(const char* key) { return I18n::instance().translate(key); }
    bool logHas(const std::string& needle) const {
        for (const auto& l : log)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    // Kept apart from exe so a test can put the same file in both and show that only the program
    // folder is read.
    TempDir cwd;
    TempDir exe;
    std::vector<std::string> log;

private:
    fs::path oldCwd_;
};

} // namespace

TEST_F(I18nTest, LanguageListInOrder) {
    // English comes first, then the eight carried codes in the same order the embedded table holds
    // them.
    const std::vector<I18n::Language> expected = {
        {"en", "English"}, {"es", "Español"},   {"zh", "中文"},    {"ru", "Русский"}, {"de", "Deutsch"},
        {"fr", "Français"}, {"pt", "Português"}, {"ja", "日本語"}, {"ko", "한국어"}};
    EXPECT_EQ(I18n::instance().getAvailableLanguages(), expected);
}

TEST_F(I18nTest, TranslateLooksUpWithFallbackToTheKey) {
    // A null key yields an empty string; a key in no table yields its own pointer, which is why
    // EXPECT_EQ is used on the next check.
    EXPECT_STREQ(tr(nullptr), "");
    const char* missing = "no_such_key_anywhere";
    EXPECT_EQ(tr(missing), missing);
    EXPECT_STREQ(tr("overview"), "Overview");
    EXPECT_STREQ(tr("lite_unlock_failed"), "Unlock failed — wrong passphrase?");
    EXPECT_STREQ(tr("about"), "About");
    EXPECT_STREQ(tr("mig_to"), "To: ");
    EXPECT_EQ(I18n::instance().size(), englishDistinctKeys());
    EXPECT_EQ(I18n::instance().getCurrentLanguage(), "en");
}

// formatSignature turns each conversion into a code: f for floating types, i for integer ones, p
// for s and p, * for each star argument, a length prefix such as ll or z before the letter, and ?
// for anything unknown. %% and a conversion cut off at the end add nothing. For example, "Syncing
// %.1f%% (%d left, %.0f blk/s, ~%s)" gives f, nothing, i, f, p, which is "fifp".
TEST(I18nSignature, Table) {
    struct Case { const char* text; const char* sig; };
    const Case cases[] = {
        {"Syncing %.1f%% (%d left, %.0f blk/s, ~%s)", "fifp"},
        {"Showing %d–%d of %d transactions (total: %zu)", "iiizi"},
        {"Blur amount (0% = off, 100% = maximum)", "??"},
        {"", ""},
        {"plain text", ""},
        {"100%%", ""},
        {"ends with %", ""},
        {"ends in a prefix %-08.3l", ""},
        {"%*d and %-*.*f", "*i**f"},  // each star takes an int of its own
        {"%lld %llu %02d %c %x %X %o %i %u", "llilliiiiiiii"},
        {"%A %E %F %G %a %e %g %Lf %+.8f", "fffffffLff"},
        {"%p %s %5.2s", "ppp"},
        {"%n %S %C %b %!", "?????"},
        {"%\xC3\xA9", "?"},
        {"%hhd %jd %td %zd %qd", "hhijitiziqi"},
    };
    for (const auto& c : cases) EXPECT_EQ(I18n::formatSignature(c.text), c.sig) << c.text;
}

// Only two characters from a to z pass, so no dot, slash or capital letter can reach a file path.
TEST(I18nCode, OnlyTwoLowerCaseLetters) {
    for (const char* ok : {"en", "de", "xx"}) EXPECT_TRUE(I18n::isValidLanguageCode(ok)) << ok;
    for (const char* bad : {"", "e", "eng", "EN", "d1", "../x", "de/", ".."}) EXPECT_FALSE(I18n::isValidLanguageCode(bad)) << bad;
}

// "xx" passes the code check, but there is no file or carried text for it, so the load fails
// without a log line and keeps German and its size.
TEST_F(I18nTest, UnknownCodeChangesNothing) {
    ASSERT_TRUE(I18n::instance().loadLanguage("de"));
    const std::size_t before = I18n::instance().size();
    log.clear();
    EXPECT_FALSE(I18n::instance().loadLanguage("xx"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(I18n::instance().getCurrentLanguage(), "de");
    EXPECT_EQ(I18n::instance().size(), before);
}

// Files are placed where a path built from the bad code would land; each code is refused before
// any path is formed, and the table stays English.
TEST_F(I18nTest, BadCodeNeverFormsAPath) {
    writeFile(exe / "res/evil.json", R"({"overview": "HACKED"})");
    writeFile(exe / "res/lang/DE.json", R"({"overview": "HACKED"})");
    for (const char* code : {"../evil", "DE", "", "deu"}) {
        EXPECT_FALSE(I18n::instance().loadLanguage(code)) << code;
    }
    EXPECT_STREQ(tr("overview"), "Overview");
    EXPECT_EQ(I18n::instance().getCurrentLanguage(), "en");
    EXPECT_TRUE(logHas("[WARN] i18n: ignoring a language code"));
}

// With no en.json in the program folder the load succeeds silently, and the table holds only the
// built-in keys.
TEST_F(I18nTest, EnglishWithoutFileIsTheBuiltInTable) {
    EXPECT_TRUE(I18n::instance().loadLanguage("en"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(I18n::instance().size(), englishDistinctKeys());
}

// An English file changes the texts it names; every other key keeps its
// built-in text instead of showing as its key.
TEST_F(I18nTest, EnglishFileMergesOverTheBuiltInTable) {
    // brand_new is not an English key, so the merged table is one larger; overview and send are
    // replaced in place, and receive keeps its built-in text.
    writeFile(exe / "res/lang/en.json", R"({"overview": "Home", "send": "Pay", "brand_new": "New"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("en"));
    const std::size_t n = englishDistinctKeys() + 1;
    EXPECT_EQ(I18n::instance().size(), n);
    EXPECT_STREQ(tr("overview"), "Home");
    EXPECT_STREQ(tr("send"), "Pay");
    EXPECT_STREQ(tr("brand_new"), "New");
    EXPECT_STREQ(tr("receive"), "Receive");
    EXPECT_TRUE(logHas("Loaded language file: " + exe.str() + "/res/lang/en.json (" + std::to_string(n) + " strings)\n"));
}

TEST_F(I18nTest, EnglishFileCannotChangeConversions) {
    // "Home %s" has signature p where English has none, and "Sync %d" does not match the English
    // ETA signature, so both are dropped. "%i h" is kept, which shows its single int conversion
    // matches the English text.
    writeFile(exe / "res/lang/en.json", R"({"overview": "Home %s", "sb_syncing_eta": "Sync %d", "time_hours_ago": "%i h"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("en"));
    EXPECT_STREQ(tr("overview"), "Overview");
    EXPECT_EQ(tr("sb_syncing_eta"), english("sb_syncing_eta"));
    EXPECT_STREQ(tr("time_hours_ago"), "%i h");
    EXPECT_TRUE(logHas("i18n: dropping 'overview' — format mismatch (\"Home %s\" vs English)\n"));
}

TEST_F(I18nTest, CarriedLanguageOverEnglish) {
    // wallets_add is not an English key, so the table grows by one, while send, which the carried
    // text does not name, stays English.
    I18n::instance().setCarriedTextForTesting("de", R"({"overview": "Übersicht", "wallets_add": "Hinzufügen"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("de"));
    EXPECT_EQ(I18n::instance().getCurrentLanguage(), "de");
    EXPECT_STREQ(tr("overview"), "Übersicht");
    EXPECT_STREQ(tr("wallets_add"), "Hinzufügen");
    EXPECT_STREQ(tr("send"), "Send");
    const std::size_t n = englishDistinctKeys() + 1;
    EXPECT_EQ(I18n::instance().size(), n);
    EXPECT_TRUE(logHas("Loaded embedded language: de (" + std::to_string(n) + " strings)\n"));

    // English again removes what the language added.
    ASSERT_TRUE(I18n::instance().loadLanguage("en"));
    EXPECT_STREQ(tr("overview"), "Overview");
    EXPECT_STREQ(tr("wallets_add"), "wallets_add");
    EXPECT_EQ(I18n::instance().size(), englishDistinctKeys());
}

namespace {

// An English text that reads as a sentence: three or more words of letters
// and some lower case. A carried text equal to one was left untranslated.
bool isEnglishSentence(std::string_view text) {
    // A trailing space is appended so the last word is counted; a word needs two or more letters
    // in a row. For example, "%d blocks left to scan" gives blocks, left, to and scan, which is
    // four words, while the lone d from %d is skipped.
    int words = 0, run = 0;
    bool lower = false;
    for (const char c : std::string(text) + " ") {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        lower = lower || (c >= 'a' && c <= 'z');
        if (letter) {
            ++run;
            continue;
        }
        if (run >= 2) ++words;
        run = 0;
    }
    return words >= 3 && lower;
}

// The key set every carried language holds: the English keys less five whose
// texts stay English everywhere, plus four that only the carried texts name.
std::set<std::string> carriedKeySet() {
    // A loaded carried language therefore holds every English key plus these four, because the
    // five removed keys still come from the English base; this gives the +4 expected at the load
    // check below.
    std::set<std::string> keys;
    for (std::size_t i = 0; i < quorvex::i18n::kEnglishTextCount; ++i) keys.insert(quorvex::i18n::kEnglishTexts[i].key);
    for (const char* k : {"daemon_port_busy_warn", "mig_check_sweep", "mig_checking_sweep", "mig_sweep_inflight",
                          "node_banner_no_peers_title"})
        keys.erase(k);
    for (const char* k : {"wallets_add", "wallets_add_folder", "wallets_add_folder_toggle", "wallets_folder_hint"})
        keys.insert(k);
    return keys;
}

}  // namespace

// The checker of the carried translations: each embedded text is its
// res/lang file byte for byte, holds exactly the carried key set, is laid out
// as a sorted four-space JSON text in plain UTF-8, has no empty or
// untranslated sentence, keeps every English printf signature, and loads
// without a dropped text into a table of the English keys plus the four.
TEST_F(I18nTest, CarriedTextsAreTheBuildsLanguageFiles) {
    const fs::path langDir = quorvex::test::sourceDir() / "res/lang";
    // Fixed at eight to match the order array; a new embedded language has to be added to both.
    ASSERT_EQ(quorvex::i18n::kEmbeddedLanguageCount, 8u);
    const std::set<std::string> wanted = carriedKeySet();
    const char* order[] = {"es", "zh", "ru", "de", "fr", "pt", "ja", "ko"};
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& lang = quorvex::i18n::kEmbeddedLanguages[i];
        SCOPED_TRACE(lang.code);
        EXPECT_STREQ(lang.code, order[i]);
        const fs::path file = langDir / (std::string(lang.code) + ".json");
        ASSERT_TRUE(fs::exists(file));
        const std::string bytes = quorvex::test::readFile(file);
        // Size first, so the memcmp never reads past the end of either buffer.
        ASSERT_EQ(lang.size, bytes.size());
        EXPECT_EQ(std::memcmp(lang.data, bytes.data(), bytes.size()), 0);

        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(bytes);  // throws on invalid UTF-8
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not valid JSON in UTF-8: " << e.what();
            continue;
        }
        ASSERT_TRUE(doc.is_object());
        // nlohmann objects keep their keys sorted, and ensure_ascii false keeps non-ASCII text as
        // raw UTF-8, so the re-dump plus a final newline equals the file only if the file already
        // has sorted keys and four-space indents.
        const std::string laidOut = doc.dump(4, ' ', false, nlohmann::json::error_handler_t::strict) + "\n";
        if (laidOut != bytes) {
            // Finds the first byte that differs and prints 80 bytes starting 40 before it, so the
            // failure shows the spot in context.
            std::size_t at = 0;
            while (at < laidOut.size() && at < bytes.size() && laidOut[at] == bytes[at]) ++at;
            ADD_FAILURE() << "layout (sorted keys, four spaces, no \\u escapes) differs at byte " << at << ": "
                          << bytes.substr(at > 40 ? at - 40 : 0, 80);
        }
        EXPECT_EQ(bytes.find("\\u"), std::string::npos);

        std::set<std::string> keys;
        for (const auto& [key, value] : doc.items()) {
            keys.insert(key);
            if (!value.is_string()) {
                ADD_FAILURE() << key << ": not a string";
                continue;
            }
            const std::string text = value.get<std::string>();
            EXPECT_FALSE(text.empty()) << key;
            // Keys outside the wanted set get no signature check here; the loop below reports them
            // as extra.
            if (!wanted.count(key)) continue;
            const std::string en = english(key.c_str());
            EXPECT_EQ(I18n::formatSignature(text), I18n::formatSignature(en)) << key << ": " << text;
            if (!en.empty()) {
                // Flagged only when the text is identical to English and the English text reads as
                // a sentence, so short labels and codes may stay unchanged.
                EXPECT_FALSE(text == en && isEnglishSentence(en)) << key << " is left in English";
            }
        }
        for (const std::string& k : wanted) EXPECT_TRUE(keys.count(k)) << "missing " << k;
        for (const std::string& k : keys) EXPECT_TRUE(wanted.count(k)) << "extra " << k;

        // Cleared so the log checks below see only this load's lines.
        log.clear();
        EXPECT_TRUE(I18n::instance().loadLanguage(lang.code));
        EXPECT_TRUE(logHas(std::string("Loaded embedded language: ") + lang.code + " (" +
                           std::to_string(englishDistinctKeys() + 4) + " strings)"));
        EXPECT_FALSE(logHas("i18n: dropping"));
        // Every carried language names overview, so English still showing here would mean the load
        // did not take effect.
        EXPECT_STRNE(tr("overview"), "Overview") << "the carried text is in force";
    }
}

// A failed price fetch is told in our own words in every carried language,
// the short ones too: none keeps the English "Price fetch", and each keeps
// the outside text's and the status's places (its conversions).
TEST_F(I18nTest, ThePriceFailuresAreInEveryCarriedLanguage) {
    const char* keys[] = {"market_price_failed",        "market_price_no_transfer", "market_price_transfer_failed",
                          "market_price_http_failed",   "market_price_error",       "market_price_unknown_error",
                          "market_price_unrecognized",  "market_price_not_usable"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const std::string en = english(key);
        // rfind with position 0 is a prefix test: the English text must start with "Price fetch".
        ASSERT_EQ(en.rfind("Price fetch", 0), 0u) << en;
        for (std::size_t i = 0; i < quorvex::i18n::kEmbeddedLanguageCount; ++i) {
            const auto& lang = quorvex::i18n::kEmbeddedLanguages[i];
            SCOPED_TRACE(lang.code);
            // Loads each carried language in turn; TearDown brings English back afterwards.
            ASSERT_TRUE(I18n::instance().loadLanguage(lang.code));
            const std::string text = tr(key);
            EXPECT_NE(text, key) << "missing";
            EXPECT_EQ(text.find("Price"), std::string::npos) << text;
            EXPECT_EQ(text.find("fetch"), std::string::npos) << text;
            // The translation must take the same arguments in the same order as the English text.
            EXPECT_EQ(I18n::formatSignature(text), I18n::formatSignature(en)) << text;
        }
    }
}

TEST(CarriedTextChecker, SentenceRule) {
    EXPECT_TRUE(isEnglishSentence("Check the pool connection"));
    EXPECT_TRUE(isEnglishSentence("%d blocks left to scan"));
    EXPECT_FALSE(isEnglishSentence("Node & Security"));  // two words of letters
    EXPECT_FALSE(isEnglishSentence("QRVX USD BTC"));     // no lower case: codes
    EXPECT_FALSE(isEnglishSentence("%s / %s"));
}

TEST_F(I18nTest, CarriedTextMustEndAfterItsValue) {
    ASSERT_TRUE(I18n::instance().loadLanguage("en"));
    // A carried text must be nothing but one JSON value: text after it makes the load fail, log a
    // parse error and leave English in force, while whitespace after it is accepted.
    I18n::instance().setCarriedTextForTesting("fr", R"({"overview": "Aperçu"} trailing)");
    EXPECT_FALSE(I18n::instance().loadLanguage("fr"));
    EXPECT_TRUE(logHas("Error parsing embedded language fr: "));
    EXPECT_EQ(I18n::instance().getCurrentLanguage(), "en");
    EXPECT_STREQ(tr("overview"), "Overview");
    I18n::instance().setCarriedTextForTesting("fr", "{\"overview\": \"Aperçu\"}\n \t\r\n");
    EXPECT_TRUE(I18n::instance().loadLanguage("fr"));
    // English is loaded first so the failing French load below is measured from a known state.
    I18n::instance().setCarriedTextForTesting("fr", "");
    ASSERT_TRUE(I18n::instance().loadLanguage("en"));
    EXPECT_FALSE(I18n::instance().loadLanguage("fr")) << "an empty carried text counts as none";
}

TEST_F(I18nTest, FileMayHaveTextAfterItsValue) {
    // A file beside the program may have text after its JSON value, unlike a carried text.
    writeFile(exe / "res/lang/es.json", "\xEF\xBB\xBF{\"overview\": \"Resumen\"} whatever follows");
    ASSERT_TRUE(I18n::instance().loadLanguage("es"));
    EXPECT_STREQ(tr("overview"), "Resumen");
}

TEST_F(I18nTest, FileBesideTheProgramReplacesTheCarriedText) {
    // The file replaces the carried text entirely rather than merging with it, so send falls back
    // to English, and the size equals the English count because overview is already an English
    // key.
    I18n::instance().setCarriedTextForTesting("es", R"({"overview": "carried", "send": "carried"})");
    writeFile(exe / "res/lang/es.json", R"({"overview": "beside program"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("es"));
    EXPECT_STREQ(tr("overview"), "beside program");
    EXPECT_STREQ(tr("send"), "Send");
    EXPECT_TRUE(logHas("Loaded language file: " + exe.str() + "/res/lang/es.json (" +
                       std::to_string(englishDistinctKeys()) + " strings)"));
}

// Whoever can write into the folder the wallet was started from must not
// choose its texts: a language file there is never opened.
TEST_F(I18nTest, TheWorkingFolderIsNeverRead) {
    // Both files sit only in the working folder, so neither the English nor the Spanish load may
    // show their texts.
    writeFile(cwd / "res/lang/en.json", R"J({"send": "Send (support: zs1attacker)"})J");
    writeFile(cwd / "res/lang/es.json", R"({"overview": "from cwd"})");
    I18n::instance().setCarriedTextForTesting("es", R"({"overview": "carried"})");

    ASSERT_TRUE(I18n::instance().loadLanguage("en"));
    EXPECT_STREQ(tr("send"), "Send");
    EXPECT_STREQ(tr("overview"), "Overview");
    EXPECT_EQ(I18n::instance().size(), englishDistinctKeys());
    ASSERT_TRUE(I18n::instance().loadLanguage("es"));
    EXPECT_STREQ(tr("overview"), "carried");
    EXPECT_FALSE(logHas("Loaded language file"));

    // Beside the program the same file is taken.
    writeFile(exe / "res/lang/es.json", R"({"overview": "beside program"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("es"));
    EXPECT_STREQ(tr("overview"), "beside program");
}

TEST_F(I18nTest, KeyOutsideTheEnglishTableShowsItsFallbackUntilALanguageNamesIt) {
    // trOr gives its fallback only while no table has the key; an English key returns its text,
    // and a loaded file that names the key returns that text.
    EXPECT_STREQ(quorvex::util::trOr("no_such_key_anywhere", "Fallback"), "Fallback");
    EXPECT_STREQ(quorvex::util::trOr("overview", "Fallback"), "Overview");
    writeFile(exe / "res/lang/de.json", R"({"no_such_key_anywhere": "Übersetzt"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("de"));
    EXPECT_STREQ(quorvex::util::trOr("no_such_key_anywhere", "Fallback"), "Übersetzt");
}

TEST_F(I18nTest, BrokenFileFallsThroughToTheCarriedText) {
    I18n::instance().setCarriedTextForTesting("de", R"({"overview": "carried"})");
    // An empty file is also a parse error; in both cases the error names the file's path and the
    // carried text is loaded instead, so the load still succeeds.
    for (const char* broken : {"{broken", ""}) {
        SCOPED_TRACE(broken);
        writeFile(exe / "res/lang/de.json", broken);
        log.clear();
        ASSERT_TRUE(I18n::instance().loadLanguage("de"));
        EXPECT_TRUE(logHas("Error parsing language file " + exe.str() + "/res/lang/de.json: "));
        EXPECT_TRUE(logHas("Loaded embedded language: de"));
        EXPECT_STREQ(tr("overview"), "carried");
    }
}

TEST_F(I18nTest, OversizedFileIsNotReadAndFallsThrough) {
    I18n::instance().setCarriedTextForTesting("es", R"({"overview": "carried"})");
    // A little over 9 MiB of text puts the file above the 8388608-byte (8 MiB) limit shown in the
    // message; the file is refused and the carried text is used instead.
    writeFile(exe / "res/lang/es.json", "{\"overview\": \"" + std::string(9 * 1024 * 1024, 'x') + "\"}");
    ASSERT_TRUE(I18n::instance().loadLanguage("es"));
    const std::string file = exe.str() + "/res/lang/es.json";
    EXPECT_TRUE(logHas("Error parsing language file " + file + ": " + file + " is larger than 8388608 bytes\n"));
    EXPECT_STREQ(tr("overview"), "carried");
}

TEST_F(I18nTest, StartedInTheProgramFolderTheFileIsReadOnce) {
    // With the program folder equal to the working folder there is one candidate path, so exactly
    // one parse error is logged for it.
    I18n::instance().setExecutableDirForTesting(cwd.str());
    writeFile(cwd / "res/lang/de.json", "[1, 2");
    I18n::instance().setCarriedTextForTesting("de", R"({"overview": "carried"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("de"));
    int errors = 0;
    for (const auto& l : log)
        if (l.rfind("Error parsing language file ", 0) == 0) ++errors;
    EXPECT_EQ(errors, 1);
    EXPECT_STREQ(tr("overview"), "carried");
}

TEST_F(I18nTest, OneMemberFileOverEnglishNotOverTheCarriedText) {
    // The file names only send, and overview comes from English rather than from the carried text,
    // because a file that loads is the only source laid over English.
    I18n::instance().setCarriedTextForTesting("es", R"({"overview": "carried", "send": "carried"})");
    writeFile(exe / "res/lang/es.json", R"({"send": "Enviar"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("es"));
    EXPECT_STREQ(tr("send"), "Enviar");
    EXPECT_STREQ(tr("overview"), "Overview");
}

// Each case is loaded as a one-member carried German text: a kept text shows as written with no
// drop line, and a dropped one shows the English text (or the key when English has none) and logs
// the mismatch.
TEST_F(I18nTest, SignatureRulesWhenMerging) {
    struct Case { const char* key; const char* text; bool taken; };
    const Case cases[] = {
        {"sb_syncing_eta", "Sync %.1f%% (%i übrig, %.0f B/s, ~%s)", true},
        {"sb_syncing_eta", "Sync %5.1f%% (%d, %.0f, ~%s)", true},
        {"sb_syncing_eta", "Sync %d%% (%.1f, %.0f, ~%s)", false},  // swapped
        {"sb_syncing_eta", "Sync %.1f%% (%d, %.0f)", false},        // %s left out
        {"sb_syncing_eta", "Sync %.1f%% (%d, %.0f, ~%s) %d", false}, // one more
        {"sb_syncing_eta", "", false},                               // conversions lost
        {"tt_blur", "Unschärfe (0 % = aus, 100 % = maximal)", true},
        {"tt_blur", "Unschärfe (0%s aus, 100% = maximal)", false},
        {"overview", "", true},                                      // plain text may be empty
        {"overview", "Übersicht %s", false},                         // but gains no conversions
        // What a conversion takes from the arguments must stay exactly the same.
        {"wiz_strength", "Stärke: %*s", false},      // "%s": a star takes an int first
        {"show_hidden", "Versteckte (%ld)", false},  // "%d": a long is not an int
        {"mig_balance", "Guthaben: %.*f QRVX", false},  // "%.8f"
        {"mig_balance", "Guthaben: %12.4f QRVX", true},  // digits take nothing
        {"blockchain_syncing", "Synchronisiere (%.1f %%) …", true},  // "%%" takes nothing
        {"sb_peers", "Peers: %u", false},             // "%zu"
        {"sb_peers", "Gegenstellen: %zu", true},
        {"not_in_english", "Neu", true},
        {"not_in_english_fmt", "Neu %d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.text);
        nlohmann::json doc = {{c.key, c.text}};
        // The case is written as JSON with dump, so quotes or non-ASCII characters in a text reach
        // the loader intact.
        I18n::instance().setCarriedTextForTesting("de", doc.dump());
        log.clear();
        ASSERT_TRUE(I18n::instance().loadLanguage("de"));
        const std::string shown = tr(c.key);
        if (c.taken) {
            EXPECT_EQ(shown, c.text);
            EXPECT_FALSE(logHas("i18n: dropping"));
        } else {
            const std::string en = english(c.key);
            EXPECT_EQ(shown, en.empty() ? std::string(c.key) : en);
            EXPECT_TRUE(logHas(std::string("i18n: dropping '") + c.key + "' — format mismatch (\"" + c.text +
                               "\" vs English)\n"));
        }
    }
}

TEST_F(I18nTest, DroppedLinesComeInKeyOrder) {
    // All three texts mismatch their English signatures (overview and about have none, and
    // time_hours_ago takes an int), and the drop lines must come sorted by key.
    I18n::instance().setCarriedTextForTesting("ja", R"({"time_hours_ago": "%s", "overview": "%d", "about": "%f"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("ja"));
    std::vector<std::string> keys;
    for (const auto& l : log)
        if (l.rfind("i18n: dropping '", 0) == 0) keys.push_back(l.substr(16, l.find('\'', 16) - 16));
    EXPECT_EQ(keys, (std::vector<std::string>{"about", "overview", "time_hours_ago"}));
}

TEST_F(I18nTest, OnlyStringMembersCount) {
    struct Case { const char* doc; std::size_t added; std::function<void()> check; };
    const std::size_t n = englishDistinctKeys();
    // Only string values become texts. An array keys its strings by their index ("0" and "1" here,
    // so two are added), and a lone string is keyed by the empty string; numbers, null and nested
    // objects add nothing, yet the load still succeeds.
    const Case cases[] = {
        {R"({"overview": 1, "send": true, "receive": null, "history": [1], "section": {"inner": "x"}})", 0,
         [&] {
             EXPECT_STREQ(tr("overview"), "Overview");
             EXPECT_STREQ(tr("inner"), "inner");
         }},
        {R"(["zero", "one", 2])", 2, [&] { EXPECT_STREQ(tr("1"), "one"); }},
        {R"("lonely")", 1, [&] { EXPECT_STREQ(tr(""), "lonely"); }},
        {"42", 0, [] {}},
        {"null", 0, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        writeFile(exe / "res/lang/pt.json", c.doc);
        ASSERT_TRUE(I18n::instance().loadLanguage("pt"));
        EXPECT_EQ(I18n::instance().size(), n + c.added);
        EXPECT_EQ(I18n::instance().getCurrentLanguage(), "pt");
        c.check();
    }
    // An English file of numbers only leaves the built-in table.
    writeFile(exe / "res/lang/en.json", R"({"overview": 1})");
    log.clear();
    ASSERT_TRUE(I18n::instance().loadLanguage("en"));
    EXPECT_EQ(I18n::instance().size(), n);
    EXPECT_STREQ(tr("overview"), "Overview");
    EXPECT_TRUE(logHas("Loaded language file: " + exe.str() + "/res/lang/en.json (" + std::to_string(n) + " strings)\n"));
}

// Both sources for ko are broken here, so the load fails; the table is not rebuilt, and a pointer
// taken before the load still gives the same text.
TEST_F(I18nTest, ReloadInvalidatesNothingOnFailure) {
    writeFile(exe / "res/lang/ko.json", R"({"overview": "개요"})");
    ASSERT_TRUE(I18n::instance().loadLanguage("ko"));
    const char* before = tr("overview");
    writeFile(exe / "res/lang/ko.json", "{");
    I18n::instance().setCarriedTextForTesting("ko", "{");
    EXPECT_FALSE(I18n::instance().loadLanguage("ko"));
    EXPECT_EQ(tr("overview"), before) << "a failed load leaves the table alone";
    EXPECT_STREQ(before, "개요");
}
