// The import-key, backup and export-key dialogs in a headless ImGui with the
// App's members set directly, a stand-in node whose worker runs only when
// the test says so, and completions the test calls itself: the start height
// an import sends, the scan card of a transparent key, wipes when the dialogs
// close (the App's buffers and ImGui's own copies), late results, the
// backup's second click and the clipboard's auto-clear after Copy.
#include "app/app.h"

#include "../rpc/test_node.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "app_dialog_harness.h"
#include "imgui_secret_copies.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using json = nlohmann::json;

constexpr const char* kShieldedKey = "secret-extended-key-main1qd7dzq3lqqqqpq9fmwwkq0sq5dd5r";
constexpr const char* kTransparentKey = "KyAu1EQxJa7JfVFoD45oyBfym2eKovvVobqQ9Vtz115kQVKfF28W";
constexpr const char* kAddress = "zs1keydialogtestaddressqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq";

using qt::allZero;

class KeyDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ui::NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        app.setUiClockForTesting([this] { return now; });
        app.walletState.connected = true;
        app.walletState.blocks = 1000;
        app.keyDialogItemObserver = dialogs.observer();
    }

    // A connected main client; the worker runs only when the test starts it.
    void connect() {
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", node.port(), "u", "p"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    }
    // The params of the first call of method the node saw, waiting for it.
    std::optional<json> paramsOf(const std::string& method) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& r : node.requests()) {
                if (r.method == method) return r.params;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    void frames(int n) { dialogs.frames(n); }
    void press(const char* name) { dialogs.press(name); }
    bool isDisabled(const char* name) { return dialogs.disabled(name); }
    void setKey(const char* key) {
        std::memset(app.importKeyInput, 0, sizeof(app.importKeyInput));
        std::strncpy(app.importKeyInput, key, sizeof(app.importKeyInput) - 1);
    }
    void openImport(int kind = 0) {
        app.importKeyKind = kind;
        app.importKeyDialogOpen = true;
        frames(2);
    }
    std::string clipboard() const {
        const char* t = ImGui::GetClipboardText();
        return t ? t : "";
    }

    double now = 100.0;
    rpc::test::TestNode node{[](const rpc::test::SeenRequest& request, httplib::Response& res) {
        json result;
        if (request.method == "getinfo") result = rpc::test::TestNode::getinfo();
        if (request.method == "z_importkey") result = json{{"type", "sapling"}, {"address", kAddress}};
        rpc::test::TestNode::reply(res, result);
    }};
    qt::AppDialogHarness dialogs{[this] {
        app.renderImportKeyDialog();
        app.renderExportKeyDialog();
        app.renderBackupDialog();
    }};
    App app;
};

// ---- Import ----

TEST_F(KeyDialogs, ImportSendsTheStartHeightClampedToTheChain) {
    struct Case {
        const char* text;
        std::optional<int> sent;  // none: no start height (0)
    };
    const Case cases[] = {{"5000", 1000}, {"300", 300}, {"", std::nullopt}};
    connect();
    app.rpcWorker->start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("height text \"") + c.text + "\"");
        node.clearRequests();
        openImport();
        setKey(kShieldedKey);
        std::strncpy(app.importScanHeight, c.text, sizeof(app.importScanHeight) - 1);
        press("import");
        EXPECT_TRUE(app.importInProgress);
        const std::optional<json> params = paramsOf("z_importkey");
        ASSERT_TRUE(params);
        EXPECT_EQ((*params)[0], kShieldedKey);
        if (c.sent) {
            ASSERT_EQ(params->size(), 3u);
            EXPECT_EQ((*params)[2], *c.sent);
        } else {
            EXPECT_EQ(params->size(), 2u);
        }
        // The result arrives on the main thread: the address shows, the key is gone.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app.importInProgress && std::chrono::steady_clock::now() < deadline) {
            app.rpcWorker->drainResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(app.importDone);
        EXPECT_EQ(app.importedAddress, kAddress);
        EXPECT_TRUE(allZero(app.importKeyInput, sizeof(app.importKeyInput)));
        press("close");
        EXPECT_FALSE(app.importKeyDialogOpen);
    }
}

TEST_F(KeyDialogs, ATransparentKeyClearsAndDisablesTheScanCard) {
    openImport();
    std::strcpy(app.importScanHeight, "123");
    setKey(kTransparentKey);
    EXPECT_TRUE(isDisabled("importscanheight"));
    EXPECT_TRUE(isDisabled("scanbar"));
    EXPECT_TRUE(allZero(app.importScanHeight, sizeof(app.importScanHeight)));

    setKey(kShieldedKey);
    EXPECT_FALSE(isDisabled("importscanheight"));
    EXPECT_STREQ(app.importScanHeight, "") << "the typed height is gone for good";
    press("importscanheight");
    dialogs.type("77");
    EXPECT_STREQ(app.importScanHeight, "77");

    // A press on the middle of the bar picks half the chain height.
    press("scanbar");
    EXPECT_STREQ(app.importScanHeight, "500");
}

TEST_F(KeyDialogs, TheImportButtonWantsTheRightKindAndANode) {
    openImport(1);  // viewing keys
    setKey(kShieldedKey);
    EXPECT_TRUE(isDisabled("import")) << "a spending key in the viewing-key dialog";
    openImport(0);
    EXPECT_FALSE(isDisabled("import"));
    app.walletState.connected = false;
    EXPECT_TRUE(isDisabled("import"));
    app.walletState.connected = true;
    app.importInProgress = true;
    EXPECT_TRUE(isDisabled("import"));
    app.importInProgress = false;

    // A sweep to a chosen address needs one; a running sweep offers no button.
    app.sweepEnabled = true;
    app.sweepDestinationMode = 1;
    frames(2);
    EXPECT_TRUE(isDisabled("import"));
    std::strcpy(app.sweepDestination, kAddress);
    EXPECT_FALSE(isDisabled("import"));
    app.sweepState = 1;
    EXPECT_TRUE(isDisabled("import"));
    EXPECT_TRUE(isDisabled("sweeptoggle"));
}

TEST_F(KeyDialogs, PasteTakesTheTrimmedClipboard) {
    openImport();
    ImGui::SetClipboardText((std::string(" \t") + kShieldedKey + "\r\n").c_str());
    press("paste");
    EXPECT_STREQ(app.importKeyInput, kShieldedKey);
    press("clear");
    EXPECT_TRUE(allZero(app.importKeyInput, sizeof(app.importKeyInput)));
}

TEST_F(KeyDialogs, ClosingDuringAnImportWipesTheKeyAndTheLateResultWaitsForTheNextOpening) {
    connect();  // the worker never runs: the import stays on its way
    openImport();
    std::strcpy(app.importScanHeight, "42");
    press("importkey");
    dialogs.type(kShieldedKey);
    ASSERT_STREQ(app.importKeyInput, kShieldedKey);
    ASSERT_FALSE(qt::imguiCopiesHolding(kShieldedKey).empty()) << "ImGui holds the typed key while the field is open";
    press("import");
    ASSERT_TRUE(app.importInProgress);

    press("close");
    EXPECT_FALSE(app.importKeyDialogOpen);
    EXPECT_TRUE(allZero(app.importKeyInput, sizeof(app.importKeyInput)));
    EXPECT_TRUE(allZero(app.importScanHeight, sizeof(app.importScanHeight)));
    EXPECT_TRUE(qt::imguiCopiesHolding(kShieldedKey).empty());

    app.onImportKeyResult(true, "", kAddress);
    EXPECT_FALSE(app.importInProgress);
    EXPECT_TRUE(app.importDone);
    EXPECT_EQ(app.importedAddress, kAddress);

    openImport();
    EXPECT_FALSE(app.importDone);
    EXPECT_EQ(app.importedAddress, "");

    // A failure keeps the key for a correction.
    setKey(kShieldedKey);
    app.onImportKeyResult(false, "Invalid spending key", "");
    EXPECT_EQ(app.importResultMessage, "Invalid spending key");
    EXPECT_STREQ(app.importKeyInput, kShieldedKey);
}

TEST_F(KeyDialogs, EscapeClosesAndAFinishedSweepIsForgottenButARunningOneShowsAgain) {
    openImport();
    app.sweepEnabled = true;
    app.sweepState = 1;
    app.sweepStatus = "Sweeping funds to your address…";
    frames(2);
    dialogs.key(ImGuiKey_Escape);
    EXPECT_FALSE(app.importKeyDialogOpen);
    EXPECT_EQ(app.sweepState, 1) << "a running sweep goes on";
    EXPECT_TRUE(app.sweepEnabled);

    openImport();
    EXPECT_TRUE(app.sweepEnabled) << "shown again";
    app.sweepState = 2;
    app.sweptTxid = "ab12";
    press("close");
    EXPECT_EQ(app.sweepState, 0);
    EXPECT_FALSE(app.sweepEnabled);
    EXPECT_EQ(app.sweptTxid, "");
}

// ---- Backup ----

TEST_F(KeyDialogs, BackupOverAnExistingFileTakesTwoClicksAndAnEditDisarms) {
    app.walletState.connected = false;  // the backup answers at once: "Not connected"
    const fs::path existing = fs::path(util::Platform::getHomeDir()) / "quorvex-backup.txt";
    qt::writeFile(existing, "old keys");
    app.backupDialogOpen = true;
    EXPECT_STREQ(app.backupPathInput, "quorvex-backup.txt") << "a relative path names the home folder";

    press("create");
    EXPECT_EQ(app.backupResultMessage, "A file already exists there — Save again to overwrite it.");
    EXPECT_FALSE(app.backupResultOk);
    press("create");
    EXPECT_EQ(app.backupResultMessage, "Not connected") << "the second click ran the backup";

    press("create");
    ASSERT_TRUE(app.backupOverwriteArmed);
    press("backuppath");
    dialogs.key(ImGuiKey_End);
    dialogs.type(" ");  // trimmed away again: the same file
    EXPECT_FALSE(app.backupOverwriteArmed);
    press("create");
    EXPECT_EQ(app.backupResultMessage, "A file already exists there — Save again to overwrite it.");

    // A new file is written at the first click; the path stays for the next opening.
    std::strcpy(app.backupPathInput, "  fresh-keys.txt\t");
    press("create");
    EXPECT_EQ(app.backupResultMessage, "Not connected");
    press("close");
    EXPECT_FALSE(app.backupDialogOpen);
    EXPECT_EQ(app.backupResultMessage, "");
    EXPECT_STREQ(app.backupPathInput, "  fresh-keys.txt\t");
    EXPECT_EQ(qt::readFile(existing), "old keys");
}

// A double click on Create: the button is off while the backup runs, and the
// node is asked for the keys once.
TEST_F(KeyDialogs, OneBackupPerClick) {
    connect();
    app.rpcWorker->start();
    app.walletState.tAddresses = {AddressInfo("R9backupclicks")};
    std::strcpy(app.backupPathInput, "clicked-twice.txt");
    app.backupDialogOpen = true;
    frames(2);
    press("create");
    EXPECT_TRUE(app.backupWriting);
    EXPECT_TRUE(isDisabled("create"));
    press("create");
    ASSERT_TRUE(paramsOf("dumpprivkey"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (app.backupWriting && std::chrono::steady_clock::now() < deadline) {
        app.rpcWorker->drainResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(app.backupWriting);
    int asked = 0;
    for (const auto& r : node.requests()) asked += r.method == "dumpprivkey";
    EXPECT_EQ(asked, 1);
    frames(1);
    EXPECT_FALSE(isDisabled("create"));
}

// ---- Export ----

TEST_F(KeyDialogs, ExportKeyIsWipedOnEveryClosedFrameAndALateResultIsDropped) {
    std::strcpy(app.exportKeyResult, "stale key");
    app.exportKeyAddress = kAddress;
    frames(1);
    EXPECT_TRUE(allZero(app.exportKeyResult, sizeof(app.exportKeyResult)));
    EXPECT_EQ(app.exportKeyAddress, "");

    connect();  // the worker never runs
    app.walletState.zAddresses.push_back(AddressInfo{});
    app.walletState.zAddresses.back().address = kAddress;
    app.exportKeyDialogOpen = true;
    EXPECT_TRUE(isDisabled("export")) << "no address chosen";
    app.exportKeyAddress = kAddress;
    press("export");
    EXPECT_TRUE(app.exportKeyFetching);
    const std::uint64_t request = app.exportKeyRequestSerial;

    press("close");
    EXPECT_FALSE(app.exportKeyDialogOpen);
    app.onExportKeyResult(request, kShieldedKey);
    frames(1);
    EXPECT_TRUE(allZero(app.exportKeyResult, sizeof(app.exportKeyResult)));

    // Reopened before the answer of an earlier opening: still dropped.
    app.exportKeyDialogOpen = true;
    app.exportKeyAddress = kAddress;
    frames(2);
    app.onExportKeyResult(request, kShieldedKey);
    EXPECT_TRUE(allZero(app.exportKeyResult, sizeof(app.exportKeyResult)));

    // A failed export says so.
    press("export");
    app.onExportKeyResult(app.exportKeyRequestSerial, "");
    EXPECT_TRUE(app.exportKeyFailed);
    EXPECT_FALSE(app.exportKeyFetching);
}

TEST_F(KeyDialogs, AFullLengthExtendedSpendingKeyIsShownWhole) {
    // The length of a real Sapling extended spending key.
    const std::string key = "secret-extended-key-main1" + std::string(260, 'q');
    app.exportKeyDialogOpen = true;
    app.exportKeyAddress = kAddress;
    frames(2);
    app.onExportKeyResult(app.exportKeyRequestSerial, key);
    EXPECT_EQ(std::string(app.exportKeyResult), key);
    press("copy");
    EXPECT_EQ(clipboard(), key);
    press("close");
}

TEST_F(KeyDialogs, CopyArmsTheAutoClearAndClosingLeavesNoCopyInImGui) {
    app.exportKeyDialogOpen = true;
    app.exportKeyAddress = kAddress;
    frames(2);
    app.onExportKeyResult(app.exportKeyRequestSerial, kShieldedKey);
    EXPECT_STREQ(app.exportKeyResult, kShieldedKey);

    press("copy");
    EXPECT_EQ(clipboard(), kShieldedKey);
    EXPECT_DOUBLE_EQ(app.clipboardClearAt, now + 45.0);
    now += 45.0;
    app.checkClipboardAutoClear();
    EXPECT_EQ(clipboard(), "") << "the key left the clipboard 45 s later";

    // Selecting in the read-only field gives ImGui its own copy.
    press("exportresult");
    ASSERT_FALSE(qt::imguiCopiesHolding(kShieldedKey).empty());
    press("close");
    EXPECT_TRUE(qt::imguiCopiesHolding(kShieldedKey).empty());
    EXPECT_TRUE(allZero(app.exportKeyResult, sizeof(app.exportKeyResult)));
}

}  // namespace
}  // namespace quorvex
