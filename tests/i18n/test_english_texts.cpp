// Checks of the built-in English table: its order, the keys that occur
// twice, texts that must read word for word, the printf conversions of every
// text as the translation service reads them, and that every key the program
// looks up is in the table.
#include "english_expect.h"
#include "english_table.h"
#include "i18n/i18n.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using quorvex::i18n::kEnglishTextCount;
using quorvex::i18n::kEnglishTexts;
using quorvex::util::I18n;

// What a load leaves behind: one entry per key, a later pair replacing the text.
std::unordered_map<std::string, std::string> loadedMap() {
    // insert_or_assign lets a later pair overwrite an earlier one, so for a repeated key such as
    // lite_unlock_failed (positions 686 and 935) the map holds the text at 935.
    std::unordered_map<std::string, std::string> map;
    for (std::size_t i = 0; i < kEnglishTextCount; ++i)
        map.insert_or_assign(kEnglishTexts[i].key, kEnglishTexts[i].text);
    return map;
}

// Collects every key's positions in table order, 1-based so they compare directly with the
// position numbers in english_expect and kRepeats; std::map keeps the keys sorted.
std::map<std::string, std::vector<std::size_t>> positionsByKey() {
    std::map<std::string, std::vector<std::size_t>> positions;
    for (std::size_t i = 0; i < kEnglishTextCount; ++i)
        positions[kEnglishTexts[i].key].push_back(i + 1);
    return positions;
}

// Checks only the shape of each sequence: a lead byte of 0xxxxxxx, 110xxxxx, 1110xxxx or 11110xxx
// gives a length of 1 to 4, and every following byte must be 10xxxxxx. For example, an em dash is
// E2 80 94: E2 >> 4 is 0xE, so n = 3, and 80 and 94 both shift down to 0x2.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // n is 0 for a stray continuation byte or a lead byte of F8 or above; i + n past the end
        // catches a sequence cut off at the end of the string.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += n;
    }
    return true;
}

TEST(EnglishTexts, OrderFollowsTheAreas) {
    // The size is asserted first so that reading index 2349 below stays inside the table.
    ASSERT_GE(kEnglishTextCount, 2350u);
    EXPECT_STREQ(kEnglishTexts[0].key, "overview");
    EXPECT_STREQ(kEnglishTexts[1230].key, "warning_upper");
    EXPECT_STREQ(kEnglishTexts[1231].key, "about_block_explorer");
    EXPECT_STREQ(kEnglishTexts[2349].key, "copied_to_clipboard");
    for (const auto& start : english_expect::kAreaStarts) {
        SCOPED_TRACE(start.key);
        // Positions are 1-based, so 0 or a value past the count would read outside the table; both
        // are rejected before indexing.
        ASSERT_GE(start.position, 1u);
        ASSERT_LE(start.position, kEnglishTextCount);
        EXPECT_STREQ(kEnglishTexts[start.position - 1].key, start.key);
    }
    for (const auto& f : english_expect::kFormatted) {
        SCOPED_TRACE(f.key);
        // Ties each formatted entry to its listed slot, so the word-for-word check in
        // ConversionsAreTheListedOnes reads the intended position.
        EXPECT_STREQ(kEnglishTexts[f.position - 1].key, f.key);
    }
}

TEST(EnglishTexts, RepeatedKeysAndTheTextThatWins) {
    struct Repeat { const char* key; std::size_t first, second; const char* firstText; const char* winner; };
    static const Repeat kRepeats[] = {
        {"about", 275, 1121, "About", "About"},
        {"lite_unlock_failed", 686, 935, "Unlock failed", "Unlock failed \u2014 wrong passphrase?"},
        {"shield_operation_id", 775, 2113, "Operation ID: %s", "Operation ID: %s"},
        {"peers_peer_label", 776, 2114, "Peer: %s", "Peer: %s"},
        {"key_export_click_retrieve", 777, 2116, "Click to retrieve the key from your wallet",
         "Click to retrieve the key from your wallet"},
        {"backup_source", 778, 2118, "Source: %s", "Source: %s"},
        {"export_keys_progress", 779, 2119, "Exporting %d/%d...", "Exporting %d/%d..."},
        {"import_key_progress", 780, 2120, "Importing %d/%d...", "Importing %d/%d..."},
    };
    auto positions = positionsByKey();
    std::set<std::string> repeated;
    for (const auto& [key, at] : positions)
        if (at.size() > 1) repeated.insert(key);
    // Exactly eight keys may repeat, so a new duplicate or a lost one fails here even when
    // kRepeats still passes.
    EXPECT_EQ(repeated.size(), 8u);

    auto map = loadedMap();
    for (const auto& r : kRepeats) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(repeated.count(r.key), 1u);
        // Comparing against a two-element vector also proves that each key occurs exactly twice.
        EXPECT_EQ(positions[r.key], (std::vector<std::size_t>{r.first, r.second}));
        EXPECT_STREQ(kEnglishTexts[r.first - 1].text, r.firstText);
        EXPECT_STREQ(kEnglishTexts[r.second - 1].text, r.winner);
        // Only lite_unlock_failed has differing texts, so it is the case that proves the later
        // pair wins the load.
        EXPECT_EQ(map[r.key], r.winner);
    }
}

TEST(EnglishTexts, VerbatimTexts) {
    auto map = loadedMap();
    for (const auto& v : english_expect::kVerbatim) {
        SCOPED_TRACE(v.key);
        auto it = map.find(v.key);
        ASSERT_NE(it, map.end());
        EXPECT_EQ(it->second, v.text);
    }
    // Spaces, quotes, backslashes and line breaks survive the trip through
    // the data file and the generator unchanged.
    EXPECT_EQ(map["mig_to"], "To: ");
    EXPECT_EQ(map["hidden_tag"], " (hidden)");
    EXPECT_EQ(map["grpb_new_badge_suffix"], "  [NEW]");
    EXPECT_EQ(map["grpb_selected_suffix"], "\n(selected)");
    EXPECT_EQ(map["appx_still_status_prefix"], "Still \"");
    EXPECT_EQ(map["av_step1_b3"], "Add folder: %s");
    EXPECT_EQ(map["tt_scan_themes"], "Scan for new themes.\nPlace theme folders in:\n%s");
    EXPECT_EQ(map["grpb_preview_msg_payment_through"], "Did the payment go through? \U0001F642");
    EXPECT_EQ(map["time_hours_ago"], "%d hours ago");
}

TEST(EnglishTexts, ConversionsAreTheListedOnes) {
    std::map<std::string, std::string> expected;
    for (const auto& f : english_expect::kFormatted) {
        // The signature that I18n::formatSignature computes must equal the one listed, entry by
        // entry.
        EXPECT_EQ(I18n::formatSignature(f.text), f.signature) << f.key;
        expected[f.key] = f.signature;
        // Fixed word for word, not just by their conversions.
        EXPECT_STREQ(kEnglishTexts[f.position - 1].text, f.text) << f.key;
    }
    for (std::size_t i = 0; i < kEnglishTextCount; ++i) {
        const auto& p = kEnglishTexts[i];
        auto it = expected.find(p.key);
        // Keys absent from kFormatted must get a default-constructed signature. Both occurrences
        // of a repeated key are checked against the same expectation.
        const std::string want = it == expected.end() ? std::string() : it->second;
        EXPECT_EQ(I18n::formatSignature(p.text), want) << p.key << ": " << p.text;
        if (it == expected.end()) {
            EXPECT_EQ(std::strchr(p.text, '%'), nullptr) << "stray percent sign in " << p.key;
        }
    }
}

TEST(EnglishTexts, KeysAndTextsAreWellFormed) {
    for (std::size_t i = 0; i < kEnglishTextCount; ++i) {
        std::string_view key = kEnglishTexts[i].key;
        std::string_view text = kEnglishTexts[i].text;
        SCOPED_TRACE(std::string(key));
        // An ASSERT inside the loop ends the whole test at the first empty key.
        ASSERT_FALSE(key.empty());
        // Keys are limited to the character class that the lookup regex captures, so the source
        // scan can match any key in the table.
        for (char c : key)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << key;
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('\t'), std::string_view::npos);
        EXPECT_TRUE(validUtf8(text));
    }
}

// Every key the program looks up by name (tr("..."), translate("..."),
// keyed("...")) has an English text, so no screen ever shows a bare key.
TEST(EnglishTexts, EveryKeyTheProgramUsesExists) {
    namespace fs = std::filesystem;
    const auto map = loadedMap();
    // Matches only a string-literal argument followed directly by ")". For example, tr("overview")
    // yields overview, while a call with a second argument or a computed key is not seen. \b keeps
    // names such as attr( from matching.
    const std::regex lookup(R"re(\b(?:tr|translate|keyed)\("([a-z0-9_]+)"\))re");
    const fs::path src = quorvex::test::sourceDir() / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    std::set<std::string> used;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        // Only .cpp and .h files under src are scanned; directories and other extensions are
        // skipped.
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string code = quorvex::test::readFile(entry.path());
        for (std::sregex_iterator it(code.begin(), code.end(), lookup), end; it != end; ++it) {
            const std::string key = (*it)[1];
            used.insert(key);
            EXPECT_EQ(map.count(key), 1u) << key << " in " << entry.path().lexically_relative(src).string();
        }
    }
    // Without this check, a wrong source directory or a regex that never matches would pass
    // silently.
    EXPECT_FALSE(used.empty()) << "the scan found no lookups at all";
}

} // namespace
