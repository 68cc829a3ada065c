// The key dialogs' decisions by tables: what a key text is in each dialog
// and in which colour its row and paste preview show, the paste's trimming,
// the rescan start height, the import button and the backup's two clicks.
#include "app/key_dialog_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

namespace kd = key_dialog_rules;
using kd::KeyMatch;
using kd::Tone;

// A main-network viewing key and a compressed transparent key (valid checksums).
constexpr const char* kViewingKey = "zivks19smx3u8jagn7f5l24qtkpvhzdcrwey069smx3u8jagn7f5l24qtkeqfh22";
constexpr const char* kTransparentKey = "KyAu1EQxJa7JfVFoD45oyBfym2eKovvVobqQ9Vtz115kQVKfF28W";
constexpr const char* kShieldedKey = "secret-extended-key-main1qd7dzq3lqqqqpq9fmwwkq0sq5dd5r";

// Each case runs one key text through classifyKey for one dialog kind and checks the whole
// classification plus both tones. The tones depend only on the match: Right gives Success twice,
// OtherKind gives Amber twice, and only Unknown splits into an Amber row with an Error preview.
TEST(KeyDialogRules, ClassificationRowsAndPreviewColours) {
    struct Case {
        const char* name;
        std::string key;
        // The dialog doing the asking, kd::kSpendingKind or kd::kViewingKind; the same key text
        // can be Right in one dialog and OtherKind in the other.
        int kind;
        KeyMatch match;
        const char* textKey;
        // Expected icon value, compared as a number; across the table each KeyMatch always comes
        // with the same value.
        std::uint32_t icon;
        // Set only for the transparent key in the spending dialog; a shielded spending key leaves
        // it false.
        bool transparentSpend;
        Tone row;
        Tone preview;
    };
    // The broken-checksum case keeps the viewing key's first 60 characters and appends "qqqq". It
    // must come out Unknown rather than OtherKind, so a damaged key is not reported as the wrong
    // kind.
    const Case cases[] = {
        {"shielded spending key", kShieldedKey, kd::kSpendingKind, KeyMatch::Right, "import_key_type_zspend", 0xE86C,
         false, Tone::Success, Tone::Success},
        {"transparent key", kTransparentKey, kd::kSpendingKind, KeyMatch::Right, "import_key_type_tkey", 0xE86C, true,
         Tone::Success, Tone::Success},
        {"viewing key where a spending key belongs", kViewingKey, kd::kSpendingKind, KeyMatch::OtherKind,
         "import_key_wrong_type", 0xE002, false, Tone::Amber, Tone::Amber},
        {"garbage for a spending key", "hello there", kd::kSpendingKind, KeyMatch::Unknown, "import_key_type_unknown",
         0xE887, false, Tone::Amber, Tone::Error},
        {"viewing key", kViewingKey, kd::kViewingKind, KeyMatch::Right, "import_key_type_zview", 0xE86C, false,
         Tone::Success, Tone::Success},
        {"spending key where a viewing key belongs", kShieldedKey, kd::kViewingKind, KeyMatch::OtherKind,
         "import_viewkey_wrong_type", 0xE002, false, Tone::Amber, Tone::Amber},
        {"transparent key where a viewing key belongs", kTransparentKey, kd::kViewingKind, KeyMatch::OtherKind,
         "import_viewkey_wrong_type", 0xE002, false, Tone::Amber, Tone::Amber},
        {"viewing key with a broken checksum", std::string(kViewingKey).substr(0, 60) + "qqqq", kd::kViewingKind,
         KeyMatch::Unknown, "import_key_type_unknown", 0xE887, false, Tone::Amber, Tone::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // classifyKey sees only the text and the kind; the tones below are derived from its match
        // alone.
        const kd::KeyClassification k = kd::classifyKey(c.key, c.kind);
        EXPECT_EQ(k.match, c.match);
        EXPECT_STREQ(k.textKey, c.textKey);
        EXPECT_EQ(k.icon, c.icon);
        EXPECT_EQ(k.transparentSpend, c.transparentSpend);
        EXPECT_EQ(kd::rowTone(k.match), c.row);
        EXPECT_EQ(kd::previewTone(k.match), c.preview);
    }
}

// pastedKeyText strips blanks, tabs, CR and LF only from the ends and caps the result at 511
// characters (600 in, 511 out); all-blank input gives an empty string. pastePreviewText shows the
// text or one '*' per character, cut to 48 either way.
TEST(KeyDialogRules, PasteKeepsTheTrimmedKeyAndPreviewsAtMost48Characters) {
    EXPECT_EQ(kd::pastedKeyText(" \t\r\nSKabc\r\n"), "SKabc");
    EXPECT_EQ(kd::pastedKeyText("a b"), "a b") << "inner blanks stay";
    EXPECT_EQ(kd::pastedKeyText(std::string(600, 'k')).size(), 511u);
    EXPECT_EQ(kd::pastedKeyText(" \n "), "");

    EXPECT_EQ(kd::pastePreviewText("abc", true), "abc");
    EXPECT_EQ(kd::pastePreviewText("abc", false), "***");
    EXPECT_EQ(kd::pastePreviewText(std::string(100, 'x'), true), std::string(48, 'x'));
    EXPECT_EQ(kd::pastePreviewText(std::string(100, 'x'), false), std::string(48, '*'));
}

// importStartHeight clamps the typed height to the chain's block count, but only when that count
// is above zero ("5000" with 0 blocks stays 5000). Empty, negative, lone "-" and non-numeric text
// give 0, a value past int range saturates to 2147483647, and "12.7" reads as 12. scanHeightValue
// is the same parse without the chain clamp.
TEST(KeyDialogRules, StartHeightIsClampedToTheChain) {
    struct Case {
        const char* text;
        int blocks;
        int start;
        int fieldValue;
    };
    const Case cases[] = {
        {"", 1000, 0, 0},          {"500", 1000, 500, 500},   {"1000", 1000, 1000, 1000},
        {"5000", 1000, 1000, 5000}, {"5000", 0, 5000, 5000},   {"-5", 1000, 0, 0},
        {"-", 1000, 0, 0},          {"abc", 1000, 0, 0},       {"0", 1000, 0, 0},
        {"99999999999999", 0, 2147483647, 2147483647},         {"12.7", 1000, 12, 12},
    };
    for (const Case& c : cases) {
        // The trace names both inputs, since the same text is tried with different block counts.
        SCOPED_TRACE(std::string("\"") + c.text + "\" with blocks " + std::to_string(c.blocks));
        EXPECT_EQ(kd::importStartHeight(c.text, c.blocks), c.start);
        EXPECT_EQ(kd::scanHeightValue(c.text), c.fieldValue);
    }
}

// Arguments are pointer x, bar left and bar width: x 200 on a bar from 100, 200 wide, is half way,
// so 500 of 1000. A pointer beyond either end is clamped, and a chain height of 0 always maps to
// 0. scanBarFraction clamps height over blocks into 0..1 and gives 0 for zero blocks.
TEST(KeyDialogRules, ScanBarMapsThePointerOntoTheChain) {
    EXPECT_EQ(kd::scanBarHeight(100.0f, 100.0f, 200.0f, 1000), 0);
    EXPECT_EQ(kd::scanBarHeight(200.0f, 100.0f, 200.0f, 1000), 500);
    EXPECT_EQ(kd::scanBarHeight(400.0f, 100.0f, 200.0f, 1000), 1000) << "past the right end";
    EXPECT_EQ(kd::scanBarHeight(0.0f, 100.0f, 200.0f, 1000), 0) << "left of the bar";
    EXPECT_EQ(kd::scanBarHeight(200.0f, 100.0f, 200.0f, 0), 0) << "no chain height";
    EXPECT_FLOAT_EQ(kd::scanBarFraction(250, 1000), 0.25f);
    EXPECT_FLOAT_EQ(kd::scanBarFraction(5000, 1000), 1.0f);
    EXPECT_FLOAT_EQ(kd::scanBarFraction(10, 0), 0.0f);
}

// Each case starts from ready (right kind, connected, every other fact at its default) and changes
// one or two facts. Outside sweep mode a running import disables the button. In sweep mode only a
// running sweep does, and destinationMode 1 also needs destinationChosen.
TEST(KeyDialogRules, ImportButton) {
    kd::ImportButtonFacts ready;
    ready.rightKind = true;
    ready.connected = true;
    struct Case {
        const char* name;
        kd::ImportButtonFacts facts;
        bool enabled;
    };
    // Copies ready and lets the generic lambda edit the copy, so no case changes ready itself.
    auto with = [&](auto change) {
        kd::ImportButtonFacts f = ready;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"ready", ready, true},
        {"wrong kind", with([](auto& f) { f.rightKind = false; }), false},
        {"offline", with([](auto& f) { f.connected = false; }), false},
        {"import running", with([](auto& f) { f.importRunning = true; }), false},
        {"sweep to a new address", with([](auto& f) { f.sweepMode = true; }), true},
        {"sweep running", with([](auto& f) { f.sweepMode = f.sweepRunning = true; }), false},
        {"sweep ignores a running import", with([](auto& f) { f.sweepMode = f.importRunning = true; }), true},
        {"sweep to a chosen address not chosen", with([](auto& f) {
             f.sweepMode = true;
             f.destinationMode = 1;
         }),
         false},
        {"sweep to a chosen address", with([](auto& f) {
             f.sweepMode = f.destinationChosen = true;
             f.destinationMode = 1;
         }),
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(kd::importButtonEnabled(c.facts), c.enabled) << c.name;
}

// Arguments are the path, whether the overwrite is armed, and whether the file exists. An empty
// path does nothing whatever the flags. An existing file first gets AskOverwrite, and only the
// armed second press writes over it.
TEST(KeyDialogRules, BackupOverExistingFileNeedsTheArmedSecondPress) {
    using kd::BackupPress;
    EXPECT_EQ(kd::backupPress("", false, false), BackupPress::Nothing);
    EXPECT_EQ(kd::backupPress("", true, true), BackupPress::Nothing);
    EXPECT_EQ(kd::backupPress("keys.txt", false, false), BackupPress::Write);
    EXPECT_EQ(kd::backupPress("keys.txt", false, true), BackupPress::AskOverwrite);
    EXPECT_EQ(kd::backupPress("keys.txt", true, true), BackupPress::Write);
}

}  // namespace
}  // namespace quorvex
