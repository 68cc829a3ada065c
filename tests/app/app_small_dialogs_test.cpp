// The carried-node update prompt, the block-database rebuild confirmation,
// the antivirus help and the light wallet's passphrase prompt, in a headless
// ImGui; the passphrase prompt over a controller on the stand-in backend.
#include "app/app.h"
#include "app_dialog_harness.h"
#include "daemon/embedded_resources.h"
#include "i18n/i18n.h"
#include "util/platform.h"
#include "daemon/daemon_controller.h"
#include "lite_fake_backend.h"
#include "test_support.h"
#include "test_wait.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using ui::NotificationType;

// Copies the process-wide notification history as (type, message) pairs in history order, so a
// test can compare the whole list with one EXPECT_EQ. SetUp clears the history, so only toasts
// raised during the test show up.
std::vector<std::pair<NotificationType, std::string>> toasts() {
    std::vector<std::pair<NotificationType, std::string>> out;
    for (const auto& e : ui::NotificationManager::instance().history()) out.emplace_back(e.type, e.message);
    return out;
}

// Each test gets a scratch HOME, an App with fresh Settings, and a harness that draws the four
// small dialogs every frame. A test opens one dialog through its flag and drives it with press,
// type, key and frames.
class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ui::NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        // The observer is wired in before any frame is run, so the harness's shown and press calls
        // can see the dialogs' items from the first frame on.
        app.appDialogItemObserver = dialogs.observer();
    }
    // Reads the value back through a new Settings loaded from disk. The check then sees what was
    // persisted, not the App's in-memory copy.
    std::int64_t savedPromptedSize() {
        // Nothing saved yet reads as the default, 0.
        Settings read;
        read.load();
        return read.daemon_update_prompted_size;
    }

    // Declared before scopedHome because members initialise in declaration order and scopedHome is
    // built from home.path().
    qt::TempDir home;
    qt::ScopedHome scopedHome{home.path()};
    App app;
    qt::AppDialogHarness dialogs{[this] {
        app.renderDaemonUpdatePrompt();
        app.renderReindexConfirm();
        app.renderAntivirusHelp();
        app.renderLiteUnlock();
    }};
};

TEST_F(SmallDialogs, TheUpdatePromptRemembersTheCarriedSizeHoweverItCloses) {
    struct Case {
        const char* name;
        std::function<void(qt::AppDialogHarness&)> close;
        bool reinstalls;
    };
    // Three ways to close the prompt. Only "update now" goes on to attempt a reinstall.
    const std::vector<Case> cases = {
        {"outside click", [](qt::AppDialogHarness& d) { d.clickOutside(); }, false},
        {"keep current", [](qt::AppDialogHarness& d) { d.press("keep"); }, false},
        {"update now", [](qt::AppDialogHarness& d) { d.press("update-now"); }, true},
    };
    // size is pre-incremented at the start of each case, so the cases use 41000001, 41000002 and
    // 41000003.
    std::uint64_t size = 41000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::NotificationManager::instance().clearHistory();
        app.daemonUpdateBundledSize = ++size;
        app.daemonUpdatePromptOpen = true;
        ASSERT_TRUE(dialogs.shown("keep"));
        // Before this case closes the prompt, the saved size is whatever the previous case stored.
        // The first case reads 0 because nothing is saved yet. The second case reads 41000001,
        // which is size - 1.
        EXPECT_EQ(savedPromptedSize(), c.name == cases[0].name ? 0 : static_cast<std::int64_t>(size - 1));
        c.close(dialogs);
        // Two frames let the close take effect and the setting be written before it is read back.
        dialogs.frames(2);
        EXPECT_FALSE(app.daemonUpdatePromptOpen);
        EXPECT_EQ(savedPromptedSize(), static_cast<std::int64_t>(size));
        // The reinstall answers with a toast of its own (here it is refused: no carried node).
        EXPECT_EQ(!toasts().empty(), c.reinstalls);
    }
}

TEST_F(SmallDialogs, RebuildArmsAReindexAndCancelOnlyCloses) {
    // A real DaemonController is needed so isReindexOnNextStart can be read back through daemon().
    app.daemonController = std::make_unique<daemon::DaemonController>();
    app.blockDatabaseUnreadable = true;
    app.reindexPromptOpen = true;
    // Cancel must leave the block database still marked unreadable and no reindex armed. Rebuild
    // then clears the mark, arms the reindex and raises an Info toast.
    dialogs.press("cancel");
    dialogs.frames(2);
    EXPECT_FALSE(app.reindexPromptOpen);
    EXPECT_TRUE(app.blockDatabaseUnreadable);
    EXPECT_FALSE(app.daemonController->daemon()->isReindexOnNextStart());

    app.reindexPromptOpen = true;
    dialogs.press("rebuild");
    dialogs.frames(2);
    EXPECT_FALSE(app.reindexPromptOpen);
    EXPECT_FALSE(app.blockDatabaseUnreadable);
    EXPECT_TRUE(app.daemonController->daemon()->isReindexOnNextStart());
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back().first, NotificationType::Info);
}

TEST_F(SmallDialogs, AntivirusHelpHasOnlyClose) {
    app.antivirusHelpOpen = true;
    ASSERT_TRUE(dialogs.shown("close"));
    EXPECT_FALSE(dialogs.shown("open-security"));
    dialogs.press("close");
    dialogs.frames(2);
    EXPECT_FALSE(app.antivirusHelpOpen);
}

// The texts a settled frame of the dialogs shows, through ImGui's text log.
std::string shownText(qt::AppDialogHarness& dialogs, const std::function<void()>& render) {
    dialogs.frames(9);
    std::string text;
    // LogToBuffer captures the text submitted until LogFinish into GImGui->LogBuffer. For a buffer
    // log, LogFinish clears that buffer, so the text is copied before finishing.
    dialogs.imgui.runFrame([&] {
        ImGui::LogToBuffer();
        render();
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    return text;
}

// The help speaks of this system: its own data folder and the miner's real
// file (a path, wrapped but whole), in English and in German, and of nothing
// that only Windows has.
TEST_F(SmallDialogs, AntivirusHelpNamesThisSystemsFolderAndMiner) {
    const std::string folder = util::Platform::getConfigDir();
    const std::string miner = EmbeddedResources::getDaemonDirectory() + "/xmrig";
    // English runs first and German last. The German language stays loaded after the loop, and the
    // check after it relies on that.
    for (const char* code : {"en", "de"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        app.antivirusHelpOpen = true;
        const std::string text = shownText(dialogs, [&] { app.renderAntivirusHelp(); });
        EXPECT_NE(text.find(util::tr("av_title")), std::string::npos) << text;
        EXPECT_NE(text.find(folder), std::string::npos) << text;
        EXPECT_NE(text.find(miner), std::string::npos) << text;
        EXPECT_NE(text.find("noexec"), std::string::npos) << text;
        // The backslash is included because a Windows path separator must not appear in the help
        // text.
        for (const char* windowsOnly : {"Windows", "APPDATA", ".exe", "Defender", "\\"})
            EXPECT_EQ(text.find(windowsOnly), std::string::npos) << windowsOnly << " in\n" << text;
    }
    // German is still loaded here, so this shows the language really switched rather than falling
    // back to English texts.
    EXPECT_EQ(std::string(util::tr("av_step1")), "Schritt 1: Miner zulassen") << "German, not English";
    // I18n is a process-wide instance, so English is restored for the tests that run after this
    // one.
    util::I18n::instance().loadLanguage("en");
}

class LiteUnlockPrompt : public SmallDialogs {
protected:
    void SetUp() override {
        SmallDialogs::SetUp();
        qt::lite::FakeLiteBackend::defaultReply({"{}", false, 0});
        app.liteController = std::make_unique<wallet::LiteWalletController>(
            wallet::LiteBuildInfo{1, true}, wallet::defaultLiteServerConfig(),
            wallet::LiteClientBridge(qt::lite::FakeLiteBackend::api()), wallet::LiteControllerGate{},
            std::chrono::milliseconds(10), log);
        // A weak_ptr is kept so TearDown can wait until nothing else holds the bridge.
        bridge = app.liteController->bridge;
        wallet::LiteWalletLifecycleResult ready;
        ready.walletReady = ready.bridgeCalled = ready.succeeded = true;
        // Feeds a successful lifecycle result that marks the wallet ready. SetUp then waits for
        // syncDone, so every test starts from a synced controller.
        app.liteController->applyLifecycleResult(ready);
        ASSERT_TRUE(qt::waitUntil([&] { return app.liteController->syncDone(); }, 20));
    }
    void TearDown() override {
        // The controller is reset first, then the bridge is waited on until it expires. This way
        // no bridge user is left when the fake backend's scope member is destroyed after TearDown.
        app.liteController.reset();
        ASSERT_TRUE(qt::waitUntil([&] { return bridge.expired(); }, 20));
    }
    // Opens the prompt through liteUnlockRequested, focuses the passphrase field by pressing it,
    // and types. The frame that follows lets the text reach app.liteSession.unlockPass.
    void typePassphrase(const std::string& text) {
        app.liteUnlockRequested = true;
        dialogs.press("passphrase");
        dialogs.type(text);
        dialogs.frames(1);
    }

    qt::lite::LiteFakeBackendScope scope;
    wallet::ActivityLog log;
    std::weak_ptr<wallet::LiteClientBridge> bridge;
};

TEST_F(LiteUnlockPrompt, AWrongPassphraseLeavesNothingBehind) {
    // The fake backend answers every unlock call with an error object.
    qt::lite::FakeLiteBackend::reply("unlock", R"({"error":"wrong passphrase"})");
    typePassphrase("correct horse");
    EXPECT_EQ(std::string(app.liteSession.unlockPass), "correct horse");
    const auto before = log.lineCounter();
    dialogs.press("unlock");
    dialogs.frames(2);
    // The passphrase buffer is zeroed even when the unlock fails.
    EXPECT_TRUE(qt::allZero(app.liteSession.unlockPass, sizeof(app.liteSession.unlockPass)));
    EXPECT_FALSE(app.liteUnlockRequested);
    EXPECT_EQ(qt::lite::FakeLiteBackend::callsTo("unlock").at(0).arguments, "correct horse");
    // A failed unlock adds exactly one log line and raises exactly one error toast.
    EXPECT_EQ(log.lineCounter(), before + 1);
    EXPECT_NE(log.lines().back().find("Unlock failed: Unlock failed — wrong passphrase?"), std::string::npos);
    EXPECT_EQ(toasts(), (std::vector<std::pair<NotificationType, std::string>>{
                            {NotificationType::Error, "Unlock failed — wrong passphrase?"}}));
    EXPECT_FALSE(dialogs.shown("unlock")) << "the prompt closed";
}

TEST_F(LiteUnlockPrompt, EnterUnlocksAndCancelWipes) {
    qt::lite::FakeLiteBackend::reply("unlock", "{}");
    typePassphrase("correct horse");
    // Enter submits the prompt the same way the unlock button does.
    dialogs.key(ImGuiKey_Enter);
    dialogs.frames(2);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].first, NotificationType::Success);
    EXPECT_EQ(toasts()[0].second, "Wallet unlocked — you can send now");
    EXPECT_FLOAT_EQ(ui::NotificationManager::instance().toasts().back().durationSec, 5.0f);
    EXPECT_TRUE(qt::allZero(app.liteSession.unlockPass, sizeof(app.liteSession.unlockPass)));

    typePassphrase("half typed");
    dialogs.press("cancel");
    dialogs.frames(2);
    EXPECT_TRUE(qt::allZero(app.liteSession.unlockPass, sizeof(app.liteSession.unlockPass)));
    EXPECT_FALSE(app.liteUnlockRequested);
    // Only the first, Enter-submitted passphrase reached the backend. Cancel wipes the buffer
    // without calling unlock.
    EXPECT_EQ(qt::lite::FakeLiteBackend::callsTo("unlock").size(), 1u);
}

TEST_F(SmallDialogs, NoControllerNoUnlockPrompt) {
    app.liteUnlockRequested = true;
    // Without a liteController, the request flag alone does not bring up the prompt.
    EXPECT_FALSE(dialogs.shown("unlock"));
}

}  // namespace
}  // namespace quorvex
