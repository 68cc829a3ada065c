// The rollout policy by tables: rule order, the per-install bucket, version
// texts, and manifest files read from a scratch folder.
#include "wallet/lite_rollout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"

namespace quorvex::wallet {
namespace {

using D = LiteRolloutDecision;
using O = LiteRolloutOverride;

// A manifest marked found and parsed, so its rules apply. Its other fields keep the defaults that
// the no-file case reads back: enabled, at 1000 per mille.
LiteRolloutManifest manifest() {
    LiteRolloutManifest m;
    m.found = m.parsed = true;
    return m;
}

// The cases pin the precedence: the kill switch beats force-on; force-off comes next; force-on
// skips every manifest rule; an unparsed manifest is skipped too. Then come the enabled flag, the
// min/max version, blocked versions and finally the staged-rollout bucket.
TEST(LiteRollout, RulesInOrder) {
    struct Case {
        const char* name;
        LiteRolloutInputs in;
        bool allowed;
        D decision;
        std::string message;
    };
    // Starts each case from app version 2.0.2 and a parsed default manifest, then applies the
    // case's change.
    auto with = [](auto change) {
        LiteRolloutInputs in;
        in.appVersion = "2.0.2";
        in.manifest = manifest();
        change(in);
        return in;
    };
    const std::string kill = "The lite wallet is disabled by an emergency kill-switch on this machine.";
    const std::vector<Case> cases = {
        {"kill switch beats force-on", with([](auto& i) { i.killSwitch = true; i.override = O::ForceOn; i.manifest.message = "m"; }),
         false, D::DisabledByKillSwitchEnv, kill},
        {"force-off", with([](auto& i) { i.override = O::ForceOff; }), false, D::DisabledByLocalOverride,
         "The lite wallet is turned off in this app's settings."},
        {"force-on skips a disabled manifest", with([](auto& i) { i.override = O::ForceOn; i.manifest.global_enabled = false; }),
         true, D::Allowed, ""},
        {"manifest not parsed is skipped", with([](auto& i) { i.manifest.parsed = false; i.manifest.global_enabled = false; }),
         true, D::Allowed, ""},
        {"manifest off, default text", with([](auto& i) { i.manifest.global_enabled = false; }), false,
         D::DisabledByManifest, "The lite wallet is currently disabled by the rollout policy."},
        {"manifest off, its own text", with([](auto& i) { i.manifest.global_enabled = false; i.manifest.message = "Paused."; }),
         false, D::DisabledByManifest, "Paused."},
        {"below min version", with([](auto& i) { i.manifest.min_version = "2.0.3"; }), false,
         D::DisabledUnsupportedVersion, "This app version is not supported by the lite wallet; please update."},
        {"above max version", with([](auto& i) { i.manifest.max_version = "2.0.1"; }), false,
         D::DisabledUnsupportedVersion, "This app version is not supported by the lite wallet; please update."},
        {"blocked 2.0.2 matches 2.0.2.0", with([](auto& i) { i.appVersion = "2.0.2.0"; i.manifest.blocked_versions = {"1.0", "2.0.2"}; }),
         false, D::DisabledBlockedVersion,
         "This app version has a known issue and the lite wallet is disabled; please update."},
        {"bucket of abc at 710", with([](auto& i) { i.installBucket = 709; i.manifest.rollout_permille = 710; }), true,
         D::Allowed, ""},
        {"bucket of abc at 709", with([](auto& i) { i.installBucket = 709; i.manifest.rollout_permille = 709; }), false,
         D::DisabledByStagedRollout,
         "The lite wallet is rolling out gradually and is not yet enabled for this install."},
        {"per-mille 0 stops bucket 0", with([](auto& i) { i.manifest.rollout_permille = 0; }), false,
         D::DisabledByStagedRollout,
         "The lite wallet is rolling out gradually and is not yet enabled for this install."},
        {"per-mille 1000 lets 999 in", with([](auto& i) { i.installBucket = 999; }), true, D::Allowed, ""},
    };
    for (const Case& c : cases) {
        const LiteRolloutResult r = evaluateLiteRollout(c.in);
        EXPECT_EQ(r.allowed, c.allowed) << c.name;
        EXPECT_EQ(r.decision, c.decision) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
    // Out-of-range decision values are named "Unknown".
    EXPECT_STREQ(liteRolloutDecisionName(D::DisabledByStagedRollout), "DisabledByStagedRollout");
    EXPECT_STREQ(liteRolloutDecisionName(static_cast<D>(7)), "Unknown");
    // A disabled result with an unknown decision and an empty message falls back to the
    // kill-switch text.
    EXPECT_EQ(LiteRolloutResult::disabled(static_cast<D>(9), "").message,
              "The lite wallet is disabled by an emergency kill-switch on this machine.");
}

TEST(LiteRollout, BucketAndOverrideTexts) {
    // The bucket for "abc" is the 709 that the rollout cases use. An empty id lands in bucket 0,
    // and every bucket is below 1000.
    EXPECT_EQ(liteInstallBucket("abc"), 709u);
    EXPECT_EQ(liteInstallBucket(""), 0u);
    EXPECT_LT(liteInstallBucket("some-install-id"), 1000u);
    struct Case {
        const char* text;
        O value;
    };
    // Only the exact lowercase texts set an override; other case, leading spaces or any other text
    // give Auto.
    for (const Case& c : {Case{"force_on", O::ForceOn}, Case{"force_off", O::ForceOff}, Case{"FORCE_ON", O::Auto},
                          Case{"", O::Auto}, Case{"auto", O::Auto}, Case{" force_on", O::Auto}})
        EXPECT_EQ(parseLiteOverride(c.text), c.value) << c.text;
    EXPECT_STREQ(liteOverrideName(O::ForceOff), "force_off");
    // Out-of-range override values are named "auto".
    EXPECT_STREQ(liteOverrideName(static_cast<O>(5)), "auto");
}

TEST(LiteRollout, VersionTexts) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers (1.10 after 1.9), and missing or empty parts count as zero. Text
    // after a part's leading digits, as in "-beta", "rc1" or "+build7", is ignored.
    for (const Case& c : {Case{"1.2", "1.2.0", 0}, Case{"1.10", "1.9", 1}, Case{"2.0.1-beta", "2.0.1", 0},
                          Case{"2rc1", "2", 0}, Case{"1..3", "1.0.3", 0}, Case{"", "0", 0},
                          Case{"2.0.2+build7", "2.0.3", -1}, Case{"3.", "3", 0}})
        EXPECT_EQ(compareLiteVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(parseLiteVersion("1..3"), (std::vector<std::int64_t>{1, 0, 3}));
    EXPECT_TRUE(parseLiteVersion("").empty());
    // A part with no leading digit throws invalid_argument, and a part too large for 64 bits
    // throws out_of_range.
    EXPECT_THROW(parseLiteVersion("x"), std::invalid_argument);
    EXPECT_THROW(parseLiteVersion("1.99999999999999999999"), std::out_of_range);
    LiteRolloutInputs in;
    in.appVersion = "x";
    in.manifest = manifest();
    in.manifest.min_version = "1.0";
    // evaluateLiteRollout lets the parse exception through once a version rule needs the app
    // version.
    EXPECT_THROW(evaluateLiteRollout(in), std::invalid_argument) << "the caller decides what a bad version means";
}

// Missing files give found false; unreadable content gives parsed false with default fields. A
// non-object value still parses with defaults. Per-mille values are clamped to 0..1000, with
// fractions cut, true read as 1, 4294967297 read as 1, and 1e30 read as 0.
TEST(LiteRollout, ManifestFiles) {
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        bool found;
        bool parsed;
        bool enabled;
        std::int32_t permille;
    };
    const std::vector<Case> cases = {
        {"no file", nullptr, false, false, true, 1000},
        {"an array", "[1,2]", true, true, true, 1000},
        {"empty file", "", true, false, true, 1000},
        {"1500", R"({"rollout_permille":1500})", true, true, true, 1000},
        {"-5", R"({"rollout_permille":-5})", true, true, true, 0},
        {"250.9", R"({"rollout_permille":250.9})", true, true, true, 250},
        {"true", R"({"rollout_permille":true})", true, true, true, 1},
        {"low 32 bits", R"({"rollout_permille":4294967297})", true, true, true, 1},
        {"huge float", R"({"rollout_permille":1e30})", true, true, true, 0},
        {"min_version a number", R"({"global_enabled":false,"min_version":2,"rollout_permille":5})", true, false,
         false, 1000},
        {"comment", "// hi\n{\"global_enabled\":false}", true, false, true, 1000},
        {"text after the value", R"({"global_enabled":false} trailing)", true, true, false, 1000},
        {"deep nesting", nullptr, true, false, true, 1000},
    };
    for (const Case& c : cases) {
        const auto path = dir / (std::string(c.name) + ".json");
        if (c.text) test::writeFile(path, c.text);
        // Writes 100000 nested brackets; the file is found, but the reader reports it unparsed
        // rather than reading it.
        if (std::string(c.name) == "deep nesting") test::writeFile(path, std::string(100000, '[') + std::string(100000, ']'));
        const LiteRolloutManifest m = readLiteRolloutManifest(path.string());
        EXPECT_EQ(m.found, c.found) << c.name;
        EXPECT_EQ(m.parsed, c.parsed) << c.name;
        EXPECT_EQ(m.global_enabled, c.enabled) << c.name;
        EXPECT_EQ(m.rollout_permille, c.permille) << c.name;
    }
    test::writeFile(dir / "full.json", R"({"global_enabled":true,"min_version":"1.0","max_version":"3.0",)"
                                       R"("blocked_versions":["2.0.2","2.1"],"rollout_permille":500,"message":"Soon."})");
    const LiteRolloutManifest full = readLiteRolloutManifest((dir / "full.json").string());
    EXPECT_TRUE(full.parsed);
    EXPECT_EQ(full.min_version, "1.0");
    EXPECT_EQ(full.max_version, "3.0");
    EXPECT_EQ(full.blocked_versions, (std::vector<std::string>{"2.0.2", "2.1"}));
    EXPECT_EQ(full.message, "Soon.");
    // One non-string entry in blocked_versions is enough to mark the whole manifest unparsed.
    test::writeFile(dir / "bad-list.json", R"({"blocked_versions":["2.0",3]})");
    EXPECT_FALSE(readLiteRolloutManifest((dir / "bad-list.json").string()).parsed);
}

}  // namespace
}  // namespace quorvex::wallet
