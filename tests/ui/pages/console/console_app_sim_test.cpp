// The console's executor on the App: its node on the default RPC port (the
// simulated node), the main lane connected, a typed getinfo answered in the
// node's key order with its trace line, and the node's debug.log lines on the
// Daemon channel. Runs under a CTest lock.
#include "app/app.h"

#include "../../../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "harness/imgui_harness.h"
#include "daemon/embedded_daemon.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "sim_node_harness.h"
#include "ui/pages/console/console_executor.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_tab.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;
using ui::ConsoleChannel;

class ConsoleOnApp : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        // The App's embedded node binds the default RPC port. Failing here keeps a test from
        // talking to whatever process already holds that port.
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        // Settings must exist before any test step, because startAndConnect, TearDown and the page
        // fixtures all read app_.settings.
        app_.settings = std::make_unique<Settings>();
    }

    void TearDown() override {
        // consoleShowRpcTrace is a process-wide flag, so it is cleared here to keep later tests
        // from inheriting RpcTrace lines.
        ui::consoleShowRpcTrace = false;
        // Only a node that is still running is stopped. keep_daemon_running is cleared before
        // stop(0), so the stop request is made with that setting off.
        if (app_.daemonController && app_.daemonController->isRunning()) {
            app_.settings->keep_daemon_running = false;
            app_.daemonController->stop(0);
        }
    }

    // Starts the App's node and connects its main lane, as the connection
    // logic will.
    void startAndConnect() {
        // On failure the App's own status text is printed, so a node that would not start explains
        // itself in the test log.
        ASSERT_TRUE(app_.startEmbeddedDaemon()) << app_.daemonStatusText();
        // config aliases config_, so the credentials found in the loop stay with the fixture for
        // the direct HTTP posts the tests make later.
        rpc::ConnectionConfig& config = config_;
        // Polls until a throwaway client both connects with the detected config and sees the node
        // past warm-up. Only then is the App's own client connected, so the main lane never starts
        // against a node that is still warming up.
        ASSERT_TRUE(qt::waitUntil([&] {
            config = rpc::Connection::autoDetectConfig();
            rpc::RPCClient probe;
            return probe.connect(config.host, config.port, config.rpcuser, config.rpcpassword) && !probe.isWarmingUp();
        }));
        // The App's main lane is its own client with the same credentials, plus a started worker.
        // frame() and the page's ui_ both drain that worker, so it must exist before either runs.
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app_.rpcClient->connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.rpcWorker->start();
    }

    // One console frame as the page runs it: executor output, finished
    // results, then the store's drain.
    void frame(ui::FullNodeConsoleExecutor& exec) {
        // Worker callbacks for finished calls run here, on the test thread, so a call the worker
        // completed can be polled in this same frame.
        app_.rpcWorker->drainResults();
        // Lines the executor queued (state changes, connection changes, daemon and miner output)
        // go into the store with their channel.
        exec.drainOutput([&](const std::string& text, ConsoleChannel ch) { app_.console.addLine(text, ch); });
        std::string text;
        bool isError = false;
        // Each finished result is kept in results_ for the assertions and also printed, on Error
        // or Plain as the executor flagged it.
        while (exec.pollResult(text, isError)) {
            results_.push_back(text);
            app_.console.addLine(text, isError ? ConsoleChannel::Error : ConsoleChannel::Plain);
        }
        // Lines added this frame are read back through lineCount and lineAt only after this drain,
        // which storeText and storeHas depend on.
        app_.console.output.drainPending();
    }

    // Each line is dumped as "<channel number> <text>". It is used only as the failure message of
    // a wait, to show what did arrive.
    std::string storeText() const {
        std::string out;
        const ui::ConsoleOutputBuffer& store = app_.console.output;
        for (std::size_t i = 0; i < store.lineCount(); ++i) {
            out += std::to_string(static_cast<int>(store.lineAt(i).channel)) + " " + store.lineAt(i).text + "\n";
        }
        return out;
    }

    // A linear scan over every stored line that returns on the first match. It has no ordering or
    // count check, so a line printed twice still passes.
    bool storeHas(const std::function<bool(const ui::ConsoleLine&)>& pred) const {
        const ui::ConsoleOutputBuffer& store = app_.console.output;
        for (std::size_t i = 0; i < store.lineCount(); ++i) {
            if (pred(store.lineAt(i))) return true;
        }
        return false;
    }

    // Members are built in declaration order. The temporary home, the HOME override and the
    // warm-up variable are all in place before App is constructed, and they are torn down only
    // after it.
    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    // With the simulated node's warm-up set to 0 ms, the isWarmingUp probe in startAndConnect
    // passes soon after the node answers.
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    App app_;
    // Filled by startAndConnect. The tests reuse its user and password to ask the node directly
    // for reference answers.
    rpc::ConnectionConfig config_;
    // Every result text the executor handed out, in the order it was polled.
    std::vector<std::string> results_;
};

TEST_F(ConsoleOnApp, GetinfoThroughTheExecutor) {
    startAndConnect();
    // Tracing is turned on before the submit so that this call produces the RpcTrace line checked
    // below.
    rpc::RPCClient::setTraceEnabled(true);  // the RPC toggle
    ui::FullNodeConsoleExecutor exec(&app_);
    EXPECT_TRUE(exec.isConnected());
    // "Running" comes from the App's node state, which startAndConnect brought up.
    EXPECT_EQ(exec.status().text, "Running");
    exec.submit("getinfo");
    // Waits for both a result and the node's RPC-bind line on the Daemon channel. Daemon output
    // can arrive after the result, so waiting for the result alone would leave the later Daemon
    // checks racing.
    ASSERT_TRUE(qt::waitUntil([&] {
        frame(exec);
        return !results_.empty() && storeHas([](const ui::ConsoleLine& l) {
                   return l.channel == ConsoleChannel::Daemon && l.text.find("Binding RPC on address 127.0.0.1 port 21769") != std::string::npos;
               });
    })) << storeText();

    // The result keeps the node's member order.
    ASSERT_EQ(results_.size(), 1u);
    // ordered_json keeps the keys in the order they were parsed. A plain json would sort them, and
    // the order comparison would then always agree.
    const auto result = nlohmann::ordered_json::parse(results_[0]);
    // The same getinfo, posted straight to the node over HTTP, gives the reference key order to
    // compare against.
    const std::string raw = qt::simnode::httpPost(EmbeddedDaemon::kDefaultRpcPort, config_.rpcuser, config_.rpcpassword,
                                                  R"({"id":1,"method":"getinfo","params":[]})")
                                .body;
    const auto direct = nlohmann::ordered_json::parse(raw)["result"];
    std::vector<std::string> resultKeys, directKeys;
    for (auto it = result.begin(); it != result.end(); ++it) resultKeys.push_back(it.key());
    for (auto it = direct.begin(); it != direct.end(); ++it) directKeys.push_back(it.key());
    EXPECT_EQ(resultKeys, directKeys);
    EXPECT_EQ(resultKeys.front(), "version");

    EXPECT_TRUE(storeHas([&](const ui::ConsoleLine& l) { return l.text == results_[0]; }));
    // A trace line is a bracketed HH:MM:SS time, the source "[Console tab / User command]" and the
    // method, matched whole by regex_match.
    EXPECT_TRUE(storeHas([](const ui::ConsoleLine& l) {
        return l.channel == ConsoleChannel::RpcTrace &&
               std::regex_match(l.text, std::regex(R"(\[\d\d:\d\d:\d\d\] \[Console tab / User command\] getinfo)"));
    }));
    EXPECT_TRUE(storeHas([](const ui::ConsoleLine& l) {
        return l.channel == ConsoleChannel::Daemon && l.text.find("Command line:") != std::string::npos;
    }));
    // These two lines come from the executor's own connection-change and state-change tracking,
    // not from the node.
    EXPECT_TRUE(storeHas([](const ui::ConsoleLine& l) { return l.text == "Connected to daemon"; }));
    EXPECT_TRUE(storeHas([](const ui::ConsoleLine& l) { return l.text == "Daemon started"; }));

    // Stopped and disconnected: the executor says so and sends nothing.
    app_.stopEmbeddedDaemon();
    // The client is disconnected as well, so the executor's connection check turns false on the
    // next frame.
    app_.rpcClient->disconnect();
    // A single frame picks up both the Stopped state and the lost connection, and prints a line
    // for each.
    frame(exec);
    EXPECT_TRUE(storeHas([](const ui::ConsoleLine& l) {
        return l.channel == ConsoleChannel::Error && l.text == "Disconnected from daemon";
    }));
    EXPECT_TRUE(storeHas([](const ui::ConsoleLine& l) { return l.text == "Daemon stopped"; }));
    EXPECT_FALSE(exec.isConnected());
    // Submitting while disconnected yields a result at once, without the worker. That is why one
    // frame is enough to bring results_ to two.
    exec.submit("getinfo");
    frame(exec);
    ASSERT_EQ(results_.size(), 2u);
    EXPECT_EQ(results_[1], "Error: Not connected to daemon");
    // The status is "Stopped", not empty, because the App still holds a node object, and a node
    // state outranks the wallet flag.
    EXPECT_EQ(exec.status().text, "Stopped");
}

// With no node, client or worker, the status rests only on walletState.connected: empty text while
// it is false, "Running" once it is true.
TEST_F(ConsoleOnApp, NotConnectedWithoutAClient) {
    ui::FullNodeConsoleExecutor exec(&app_);
    EXPECT_FALSE(exec.isConnected());
    EXPECT_EQ(exec.status().text, "");
    app_.walletState.connected = true;  // no node object: the wallet picture decides
    EXPECT_EQ(exec.status().text, "Running");
    exec.submit("getinfo");
    std::string text;
    bool isError = false;
    // The refusal is queued synchronously by submit, so it can be polled without running a frame
    // or a worker.
    ASSERT_TRUE(exec.pollResult(text, isError));
    EXPECT_EQ(text, "Error: Not connected to daemon");
    EXPECT_TRUE(isError);
}

// The page as the App draws it: typed into, answered by the node, and its
// zoom kept in settings.json for the next start.
class ConsolePageOnApp : public ConsoleOnApp {
protected:
    // The built-in UI schema and the layout tokens must be loaded before any frame is drawn.
    // consoleZoom is reset to 1.0 so that one zoom-in step lands on 1.1. Auto focus gives the
    // command line the keys when the page opens.
    void SetUp() override {
        ConsoleOnApp::SetUp();
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "test"));
        ui::Layout::refreshTokens();
        ui::consoleZoom = 1.0f;
        app_.settings->console_auto_focus = true;
    }
    void TearDown() override {
        // consoleZoom is a process-wide value that the zoom test changes, so it is put back before
        // the base teardown.
        ui::consoleZoom = 1.0f;
        ConsoleOnApp::TearDown();
    }

    // Rebuilds the ID that ImGui gives a widget with this label inside the first window whose name
    // contains "/ConsoleContainer_", by hashing the label with that window's ID as seed. It
    // returns 0 when no such window exists, so the comparisons that use it then fail.
    ImGuiID containerItem(const char* label) const {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::strstr(window->Name, "/ConsoleContainer_")) return ImHashStr(label, 0, window->ID);
        }
        return 0;
    }

    // The command line has the keys back once the command no longer waits:
    // the user types on without clicking into it.
    void expectInputFocused() {
        // Three frames give the page time to hand keyboard focus back after a command or a dialog
        // finishes.
        h_.runFrames(3, ui_);
        EXPECT_EQ(ImGui::GetActiveID(), containerItem("##ConsoleInput")) << "the command line has the keys";
    }

    // Matches a whole line only. A substring of a longer line does not count.
    bool storeHasText(const std::string& text) const {
        return storeHas([&](const ui::ConsoleLine& l) { return l.text == text; });
    }

    test::ImGuiHarness h_;
    // Each harness frame first runs the finished worker callbacks, as frame() does, and then draws
    // the whole App.
    test::ImGuiHarness::Ui ui_ = [this] {
        app_.rpcWorker->drainResults();
        app_.render();
    };
};

TEST_F(ConsolePageOnApp, TypedCommandsAndSavedZoom) {
    startAndConnect();
    app_.setCurrentPage(NavPage::Console);
    // Three frames let the page open and create the App's console executor.
    h_.runFrames(3, ui_);
    ASSERT_NE(app_.consoleExecutor, nullptr);
    EXPECT_TRUE(storeHasText("Welcome to Corvalune Console"));
    // Focus has to be on the command line right after the page opens, because auto focus was
    // switched on in SetUp.
    ASSERT_EQ(ImGui::GetActiveID(), containerItem("##ConsoleInput")) << "focus on open";

    // The reference block count is asked of the node directly. dump() gives the JSON text of that
    // number, which is the line the console is expected to print.
    const std::string height =
        nlohmann::json::parse(qt::simnode::httpPost(EmbeddedDaemon::kDefaultRpcPort, config_.rpcuser,
                                                    config_.rpcpassword, R"({"id":1,"method":"getblockcount","params":[]})")
                                  .body)["result"]
            .dump();
    h_.typeText("getblockcount", ui_);
    h_.pressKey(ImGuiKey_Enter, ui_);
    // Each wait iteration draws one frame, which drains the worker and prints whatever has
    // arrived.
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        return storeHasText(height);
    })) << storeText();
    EXPECT_TRUE(storeHasText("> getblockcount"));

    // Any Error line that starts with "Error: " is accepted as the answer. The point of this step
    // is the redacted echo and the focus that follows, not the node's reply.
    h_.typeText("walletpassphrase x 60", ui_);
    h_.pressKey(ImGuiKey_Enter, ui_);
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        return storeHas([](const ui::ConsoleLine& l) {
            return l.channel == ConsoleChannel::Error && l.text.rfind("Error: ", 0) == 0;
        });
    })) << storeText();
    // The echo keeps only the command word, and the passphrase and timeout become a single "****".
    EXPECT_TRUE(storeHasText("> walletpassphrase ****"));
    h_.runFrames(2, ui_);
    EXPECT_EQ(ImGui::GetActiveID(), containerItem("##ConsoleInput")) << "the keys are back after the answer";

    // A zoom click and an accent toggle reach settings.json at once.
    ImGui::ActivateItemByID(containerItem("\xee\x85\x85##zoomin"));
    // Two frames let the click apply and the new zoom be written to settings.json.
    h_.runFrames(2, ui_);
    ImGui::ActivateItemByID(containerItem("\xee\x88\xba##accents"));
    h_.runFrames(2, ui_);
    // One zoom-in step from the 1.0 set in SetUp gives 1.1.
    EXPECT_NEAR(ui::consoleZoom, 1.1f, 1e-5f);
    // Settings::getDefaultPath points into the temporary home, so this is the file the App just
    // wrote.
    const auto saved = nlohmann::json::parse(qt::readFile(Settings::getDefaultPath()));
    EXPECT_NEAR(saved.at("console_zoom").get<double>(), 1.1, 1e-5);
    // The accents toggle switched line accents off. Text colour was not touched and must still
    // read true.
    EXPECT_EQ(saved.at("console_line_accents"), false);
    EXPECT_EQ(saved.at("console_text_color"), true);

    // The next start reads them back into the console.
    ui::consoleZoom = 1.0f;
    // Both globals are set away from the saved values, so only the load below can bring them back.
    ui::consoleLineAccents = true;
    // A second App with fresh Settings plays the next start, reading the same settings.json.
    App next;
    next.settings = std::make_unique<Settings>();
    ASSERT_TRUE(next.settings->load());
    // applyConsoleDisplaySettings copies the loaded zoom and accent values into the console's
    // globals.
    next.applyConsoleDisplaySettings();
    EXPECT_NEAR(ui::consoleZoom, 1.1f, 1e-5f);
    EXPECT_FALSE(ui::consoleLineAccents);
    // consoleLineAccents is process-wide, so it is restored for the tests that run later.
    ui::consoleLineAccents = true;
}

// Commands, a search for "block", getblock with the node's best hash typed
// into its field, Insert & run: the console prints that block.
TEST_F(ConsolePageOnApp, ReferenceRunsAFilledCommand) {
    startAndConnect();
    app_.setCurrentPage(NavPage::Console);
    h_.runFrames(3, ui_);
    ASSERT_NE(app_.consoleExecutor, nullptr);
    // The node's best hash, asked directly, is both the value typed into the field and the hash
    // expected in the printed block.
    const std::string best =
        nlohmann::json::parse(qt::simnode::httpPost(EmbeddedDaemon::kDefaultRpcPort, config_.rpcuser,
                                                    config_.rpcpassword, R"({"id":1,"method":"getbestblockhash","params":[]})")
                                  .body)["result"]
            .get<std::string>();

    // The "Commands" button inside the console container opens the command reference panel.
    ImGui::ActivateItemByID(containerItem("Commands"));
    h_.runFrames(3, ui_);
    ASSERT_TRUE(app_.console.refOpen);
    // "block" is typed into the reference panel's search field.
    h_.typeText("block", ui_);
    // The three Down presses move the selection through the filtered list to the entry whose
    // detail window the steps below use.
    for (int i = 0; i < 3; ++i) h_.pressKey(ImGuiKey_DownArrow, ui_);
    ImGuiWindow* detail = nullptr;
    // The last window whose name contains "/##cmdDetail" is kept as the detail pane.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::strstr(window->Name, "/##cmdDetail")) detail = window;
    }
    ASSERT_NE(detail, nullptr);
    const int first = 0;
    // The first parameter field's ID is rebuilt as ImGui makes it: the int index 0 hashed as bytes
    // under the detail window's ID, then "##pv" hashed under that.
    ImGui::ActivateItemByID(ImHashStr("##pv", 0, ImHashData(&first, sizeof(first), detail->ID)));
    h_.runFrames(2, ui_);
    h_.typeText(best, ui_);
    // "Insert & run" fills the command line from the fields and submits it. The panel is expected
    // to close as it does so.
    ImGui::ActivateItemByID(ImHashStr("Insert & run", 0, detail->ID));
    h_.runFrames(2, ui_);
    EXPECT_FALSE(app_.console.refOpen);
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        // The block prints as indented JSON, so its hash member reads exactly "hash": "<best>".
        return storeHas([&](const ui::ConsoleLine& l) { return l.text.find("\"hash\": \"" + best + "\"") != std::string::npos; });
    })) << storeText();
    // The string parameter is echoed back in double quotes after the "> " prefix.
    EXPECT_TRUE(storeHasText("> getblock \"" + best + "\""));
}

// On an encrypted wallet a typed command that reveals a secret opens the
// wallet's PIN check first, its warning drawn for what the secret allows (a
// viewing key's as the address menu's, not that of spending keys): a wrong
// PIN leaves it unrun, the right one runs it; an unencrypted wallet runs it
// at once.
TEST_F(ConsolePageOnApp, ASecretCommandAsksForThePinFirst) {
    startAndConnect();
    // The vault for the active wallet file stores PIN 482613 together with the passphrase. The PIN
    // check is answered from this vault.
    app_.vault = std::make_unique<SecureVault>(app_.settings->active_wallet_file);
    ASSERT_TRUE(app_.vault->store("482613", "the wallet passphrase"));
    // Marking the wallet connected, its encryption state known and encrypted makes a
    // secret-revealing command ask for the check.
    app_.walletState.connected = true;
    app_.walletState.encryptionStateKnown = true;
    app_.walletState.encrypted = true;
    // Items in the security dialog are marked by name, so h_.itemCenter("gate_secret") can find
    // the PIN field to click.
    app_.securityDialogItemObserver = [this](const char* name) { h_.markLastItem(name); };
    std::vector<std::string> sent;
    std::mutex sentMutex;
    // The callback records every sent method, whichever thread sends it. The worker sends from its
    // own thread, hence the mutex.
    rpc::RPCClient::setTraceCallback([&](const std::string&, const std::string& method) {
        std::lock_guard<std::mutex> lock(sentMutex);
        sent.push_back(method);
    });
    rpc::RPCClient::setTraceEnabled(true);
    const auto sentCount = [&](const char* method) {
        std::lock_guard<std::mutex> lock(sentMutex);
        return std::count(sent.begin(), sent.end(), std::string(method));
    };
    // The number of z_exportmnemonic calls that actually reached the node.
    const auto exports = [&] { return sentCount("z_exportmnemonic"); };
    const std::string spendingWarning =
        "Anyone who gets hold of these secrets can spend your funds. Confirm that it is you before they are revealed.";
    const std::string viewingWarning =
        "Anyone who gets hold of this viewing key can see the address's incoming and outgoing transactions and their "
        "amounts, but cannot spend your funds. Confirm that it is you before it is revealed.";
    // The check as drawn: its title and the warning for the secret's kind.
    const auto expectCheckWarns = [&](const std::string& warning, const char* what) {
        h_.runFrames(2, ui_);
        EXPECT_TRUE(qt::textDrawn(ImGui::GetDrawData(), "Console: Reveal a Secret")) << what;
        EXPECT_TRUE(qt::textDrawn(ImGui::GetDrawData(), warning)) << what;
        // The spending warning contains "can spend your funds". The viewing warning only says
        // "cannot spend your funds", which does not contain that substring. So this check tells
        // the two warnings apart.
        EXPECT_EQ(qt::textDrawn(ImGui::GetDrawData(), "can spend your funds"), warning == spendingWarning) << what;
    };
    const auto typePin = [&](const char* pin) {
        h_.runFrames(3, ui_);
        // The PIN field is clicked first, so the typed digits and Enter go to it rather than to
        // the command line.
        h_.click(h_.itemCenter("gate_secret"), ui_);
        h_.typeText(pin, ui_);
        h_.pressKey(ImGuiKey_Enter, ui_);
    };

    app_.setCurrentPage(NavPage::Console);
    h_.runFrames(3, ui_);
    h_.typeText("z_exportmnemonic", ui_);
    h_.pressKey(ImGuiKey_Enter, ui_);
    h_.runFrames(3, ui_);
    // The gate is open and nothing has been sent: the command is held until the check is passed.
    EXPECT_TRUE(app_.secretGate.open);
    EXPECT_EQ(exports(), 0);
    expectCheckWarns(spendingWarning, "the seed phrase");

    typePin("111111");
    // A wrong PIN shows up as a non-empty gate error while the gate stays open.
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        return !app_.secretGate.error.empty();
    }));
    EXPECT_TRUE(app_.secretGate.open);
    EXPECT_EQ(exports(), 0) << "a wrong PIN runs nothing";

    typePin("482613");
    // Waits until the call went out exactly once and the executor is no longer busy, meaning its
    // answer has come back.
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        return exports() == 1 && !app_.consoleExecutor->isBusy();
    })) << storeText();
    EXPECT_FALSE(app_.secretGate.open);

    // Given up: the gate closes and the command stays unrun.
    expectInputFocused();
    h_.typeText("z_exportmnemonic", ui_);
    h_.pressKey(ImGuiKey_Enter, ui_);
    h_.runFrames(3, ui_);
    ASSERT_TRUE(app_.secretGate.open);
    // Escape gives up the check. The executor then reports the command as not run.
    h_.pressKey(ImGuiKey_Escape, ui_);
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        // The App adds the "Error: " prefix to the executor's refusal text, so exactly one prefix
        // must appear.
        return storeHasText("Error: This command reveals a secret and was not run: it needs your PIN or passphrase first.");
    })) << storeText();
    // As drawn: one prefix.
    h_.runFrames(2, ui_);
    EXPECT_TRUE(qt::textDrawn(ImGui::GetDrawData(),
                              "Error: This command reveals a secret and was not run: it needs your PIN or passphrase first."));
    EXPECT_FALSE(qt::textDrawn(ImGui::GetDrawData(), "Error: Not run")) << "two prefixes";
    // The count is still the one call from the correct PIN: the abandoned check sent nothing.
    EXPECT_EQ(exports(), 1);

    // A viewing key: the check warns that it shows, not that it spends; the
    // right PIN runs it.
    const std::string z = app_.rpcClient->call("z_getnewaddress", nlohmann::json::array()).get<std::string>();
    // The command line must have the keys again after the previous command, without a click into
    // it.
    expectInputFocused();
    h_.typeText("z_exportviewingkey " + z, ui_);
    h_.pressKey(ImGuiKey_Enter, ui_);
    h_.runFrames(3, ui_);
    ASSERT_TRUE(app_.secretGate.open);
    // The viewing-key export is held back just as the seed phrase export was.
    EXPECT_EQ(sentCount("z_exportviewingkey"), 0);
    expectCheckWarns(viewingWarning, "a viewing key");
    typePin("482613");
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        return sentCount("z_exportviewingkey") == 1 && !app_.consoleExecutor->isBusy();
    })) << storeText();
    EXPECT_FALSE(app_.secretGate.open);

    // Unencrypted: no check, as before.
    app_.walletState.encrypted = false;
    // With the wallet unencrypted and its vault removed, the same command runs with no gate at
    // all.
    ASSERT_TRUE(app_.vault->remove());
    expectInputFocused();
    h_.typeText("z_exportmnemonic", ui_);
    h_.pressKey(ImGuiKey_Enter, ui_);
    ASSERT_TRUE(qt::waitUntil([&] {
        h_.runFrame(ui_);
        return exports() == 2;
    })) << storeText();
    EXPECT_FALSE(app_.secretGate.open);
    // Both trace settings are static. The callback captures locals of this test, so it is cleared
    // before they go out of scope.
    rpc::RPCClient::setTraceEnabled(false);
    rpc::RPCClient::setTraceCallback({});
}

}  // namespace
}  // namespace quorvex
