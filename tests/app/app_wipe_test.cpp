// The App's secrets are zero after wipeSecretBuffers and when their memory is
// given back. This program's allocator (app_wipe_alloc.cpp) copies a watched
// block at the moment it is freed.
#include "app/app.h"
#include "app/lite_first_run.h"
#include "app_wipe_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Compares each byte with zero and returns at the first nonzero one; with n of zero it returns
// true, which is why the tests below assert a string's size before checking it.
bool allZero(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Lets std::string data and char buffers share the byte scan; the cast to unsigned char is
// harmless because the scan only compares with zero.
bool allZero(const char* p, std::size_t n) { return allZero(reinterpret_cast<const unsigned char*>(p), n); }

// Subtracts the two addresses as integers. Example: an App at 0x1000 with a member at 0x1040 gives
// 0x40, the position of that member inside any raw copy of an App.
std::size_t offsetIn(const void* object, const void* member) {
    return reinterpret_cast<std::uintptr_t>(member) - reinterpret_cast<std::uintptr_t>(object);
}

// Where the fixed buffers sit inside every App, measured on a separate one.
struct BufferOffsets {
    std::size_t exportKeyResult;
    std::size_t importKeyInput;
    std::size_t lockPinInput;
    std::size_t lockPassphraseInput;
    // The offset of a buffer inside the nested console member, measured from the start of the App,
    // so it can be added straight to the App's copy.
    std::size_t consoleParams;
};
// Every App shares one layout, so offsets taken from a local probe also apply to the heap App of
// the destroy test, whose members can no longer be addressed once it is deleted.
BufferOffsets secretBufferOffsets() {
    quorvex::App probe;
    return {offsetIn(&probe, probe.exportKeyResult), offsetIn(&probe, probe.importKeyInput),
            offsetIn(&probe, probe.lockPinInput), offsetIn(&probe, probe.lockPassphraseInput),
            offsetIn(&probe, probe.console.refParamValues)};
}

} // namespace

namespace quorvex {
namespace {

// Longer than any in-object string buffer, so the text lives on the heap.
const std::string kSeed(240, 'w');
// Like kSeed, this is longer than any in-object string buffer, so the bytes sit in a separate heap
// block whose free the allocator hook can see.
const std::string kMigrationSeed(300, 'm');
const std::string kCachedPassphrase(200, 'p');

// Puts nonzero bytes in every secret, so a missed wipe shows up as a nonzero byte. The two text
// inputs keep their last byte untouched as room for a terminator; the other buffers are filled
// completely.
void fillSecrets(App& app) {
    app.seedPhrase = kSeed;
    app.seedMigrationPhrase = kMigrationSeed;
    std::memset(app.exportKeyResult, 0xA5, sizeof(app.exportKeyResult));
    std::memset(app.importKeyInput, 0x5A, sizeof(app.importKeyInput));
    std::memset(app.lockPinInput, '7', sizeof(app.lockPinInput) - 1);
    std::memset(app.lockPassphraseInput, 'q', sizeof(app.lockPassphraseInput) - 1);
    app.cachedPassphrase = kCachedPassphrase;
    std::memset(app.console.refParamValues, 'r', sizeof(app.console.refParamValues));
}

// The wipe must zero in place: the strings keep their length, so the zero check covers the same
// bytes that held the secret.
TEST(AppWipe, EveryBufferZeroAfterWipe) {
    App app;
    fillSecrets(app);
    app.wipeSecretBuffers();

    // ASSERT stops the test if the wipe emptied a string, since allZero over zero bytes would then
    // pass without checking anything.
    ASSERT_EQ(app.seedPhrase.size(), kSeed.size());
    ASSERT_EQ(app.seedMigrationPhrase.size(), kMigrationSeed.size());
    EXPECT_TRUE(allZero(app.seedPhrase.data(), app.seedPhrase.size()));
    EXPECT_TRUE(allZero(app.seedMigrationPhrase.data(), app.seedMigrationPhrase.size()));
    EXPECT_TRUE(allZero(app.exportKeyResult, sizeof(app.exportKeyResult)));
    EXPECT_TRUE(allZero(app.importKeyInput, sizeof(app.importKeyInput)));
    // Room for a whole Sapling extended spending key (about 285 characters).
    EXPECT_EQ(sizeof(app.exportKeyResult), 1024u);
    EXPECT_EQ(sizeof(app.importKeyInput), 512u);
    EXPECT_TRUE(allZero(app.lockPinInput, sizeof(app.lockPinInput)));
    EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput)));
    ASSERT_EQ(app.cachedPassphrase.size(), kCachedPassphrase.size());
    EXPECT_TRUE(allZero(app.cachedPassphrase.data(), app.cachedPassphrase.size()));
    // With the last byte left unfilled, the PIN buffer held 15 '7' characters and the passphrase
    // buffer held 255 'q' characters before the wipe.
    EXPECT_EQ(sizeof(app.lockPinInput), 16u);
    EXPECT_EQ(sizeof(app.lockPassphraseInput), 256u);
}

// The light wallet's passphrase prompt, and its first run's phrase (shown
// for backup) and restore field.
TEST(AppWipe, LightWalletFieldsZeroAfterWipe) {
    App app;
    // This state belongs to lite_first_run rather than to the App, yet the App's wipe must zero it
    // as well.
    lite_first_run::State& s = lite_first_run::state();
    std::memset(app.liteSession.unlockPass, 'u', sizeof(app.liteSession.unlockPass) - 1);
    std::string phrase = "abandon ability able about above absent absorb abstract absurd abuse access accident";
    lite_first_run::takeSeed(s, phrase, 5);
    // The length is taken before the wipe so the test can confirm that the wipe kept the text's
    // size and zeroed its bytes.
    const std::size_t length = s.seedText.size();
    std::memset(s.restoreInput, 'r', sizeof(s.restoreInput) - 1);

    app.wipeSecretBuffers();
    EXPECT_TRUE(allZero(app.liteSession.unlockPass, sizeof(app.liteSession.unlockPass)));
    ASSERT_EQ(s.seedText.size(), length);
    EXPECT_TRUE(allZero(s.seedText.data(), s.seedText.size()));
    EXPECT_TRUE(allZero(s.restoreInput, sizeof(s.restoreInput)));
    app.wipeSecretBuffers();  // harmless to repeat
    // Clears the shared first-run state so the seed text does not carry over into other tests.
    lite_first_run::clearState(s);
}

// Seeds that were never set stay empty after two wipes, and the fixed buffers are still zeroed.
TEST(AppWipe, EmptySeedsAndRepeatedWipe) {
    App app;
    std::memset(app.exportKeyResult, 0xA5, sizeof(app.exportKeyResult));
    std::memset(app.importKeyInput, 0x5A, sizeof(app.importKeyInput));
    app.wipeSecretBuffers();
    app.wipeSecretBuffers();
    EXPECT_TRUE(app.seedPhrase.empty());
    EXPECT_TRUE(app.seedMigrationPhrase.empty());
    EXPECT_TRUE(allZero(app.exportKeyResult, sizeof(app.exportKeyResult)));
    EXPECT_TRUE(allZero(app.importKeyInput, sizeof(app.importKeyInput)));
}

// The App is created on the heap so the replaced operator delete sees its block, along with the
// three string blocks freed inside its destructor.
TEST(AppWipe, EveryBufferZeroWhenDestroyed) {
    const BufferOffsets at = secretBufferOffsets();
    auto* app = new App();
    fillSecrets(*app);
    // The && chain stops at the first refused watch, for example if sizeof(App) exceeds kMaxCopy.
    // The result is asserted only after delete, so the App is freed even when watching fails.
    const bool watching = wipe_watch::watch(0, app, sizeof(App)) &&
                          wipe_watch::watch(1, app->seedPhrase.data(), kSeed.size()) &&
                          wipe_watch::watch(2, app->seedMigrationPhrase.data(), kMigrationSeed.size()) &&
                          wipe_watch::watch(3, app->cachedPassphrase.data(), kCachedPassphrase.size());

    delete app;

    ASSERT_TRUE(watching);
    // Each copy is only meaningful if its slot saw the free; otherwise the copy holds bytes that
    // were never captured.
    for (std::size_t slot : {0, 1, 2, 3}) ASSERT_TRUE(wipe_watch::freed(slot)) << "slot " << slot;
    EXPECT_TRUE(allZero(wipe_watch::copyOf(0) + at.exportKeyResult, App::kExportKeyResultSize));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(0) + at.importKeyInput, App::kImportKeyInputSize));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(0) + at.lockPinInput, App::kLockPinInputSize));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(0) + at.lockPassphraseInput, App::kLockPassphraseInputSize));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(0) + at.consoleParams, sizeof(App::console.refParamValues)));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(1), kSeed.size()));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(2), kMigrationSeed.size()));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(3), kCachedPassphrase.size()));
}

// Slot 3 is reused here; watch() resets its freed flag, so the destroy test's earlier capture
// cannot satisfy this check.
TEST(AppWipe, MigrationSeedWipedWhenDiscarded) {
    App app;
    app.seedMigrationPhrase = kMigrationSeed;
    ASSERT_TRUE(wipe_watch::watch(3, app.seedMigrationPhrase.data(), kMigrationSeed.size()));

    app.wipeMigrationSeedText();
    EXPECT_TRUE(app.seedMigrationPhrase.empty());
    // Giving the spare room back frees the old block: it must hold zeros.
    app.seedMigrationPhrase.shrink_to_fit();
    ASSERT_TRUE(wipe_watch::freed(3));
    EXPECT_TRUE(allZero(wipe_watch::copyOf(3), kMigrationSeed.size()));
}

} // namespace
} // namespace quorvex
