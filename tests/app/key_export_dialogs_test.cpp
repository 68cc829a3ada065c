// The key dialogs: their rules by tables; the one-key dialog in a headless
// ImGui against a stand-in node (late answers, refusals, masking, the QR
// code, the copy); the key file written from a stand-in node byte for byte,
// with its outcome and toasts.
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "ui/pages/dialogs/key_export_rules.h"

#include "../rpc/test_node.h"
#include "../ui/pages/receive_fixture.h"
#include "app/app.h"
#include "app/app_rules.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace quorvex::ui {
namespace {

namespace ke = key_export;
using json = nlohmann::json;
using rpc::test::SeenRequest;
using rpc::test::TestNode;

// Two distinct shielded-looking addresses, so a late answer for one can be told from the other;
// kT1 has 33 characters and starts with 'R', so it takes the transparent route.
const std::string kZ1 = "zs1" + std::string(75, 'a');
const std::string kZ2 = "zs1" + std::string(75, 'b');
const std::string kT1 = "RTransparentAddressNumberOne00001";

// The table fixes where groupKeyDisplay splits off a prefix ending before a '1':
// "secret-extended-key-main" and "zxviews" are split, while "L1aW…" and "1abcdefg" are not. The
// rest is cut into groups of four joined by single spaces. A masked key is all '*', so it never
// gets a prefix (27 stars become six groups of four and one of three).
TEST(KeyExportRules, Grouping) {
    struct Case {
        const char* display;
        const char* grouped;
    };
    const Case cases[] = {
        {"secret-extended-key-main1qqqqabcdefgh", "secret-extended-key-main 1qqq qabc defg h"},
        {"zxviews1abcdefg", "zxviews 1abc defg"},
        {"KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU7", "KwDi Bf89 QgGb jEhK nhXJ uH7L rciV rZi3 qYjg d9M7 rFU7"},
        {"L1aW4aubDFB7yfras2S1mN3bqg9nwySY8nkoLmJebSLD", "L1aW 4aub DFB7 yfra s2S1 mN3b qg9n wySY 8nko LmJe bSLD"},
        {"1abcdefg", "1abc defg"},  // a "1" at the start is no prefix
        {"**********", "**** **** **"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ke::groupKeyDisplay(c.display), c.grouped) << c.display;
    EXPECT_EQ(ke::maskedKey("secret-1abc"), "***********");
    EXPECT_EQ(ke::groupKeyDisplay(ke::maskedKey("secret-extended-key-main1qq")), "**** **** **** **** **** **** ***");
}

TEST(KeyExportRules, KindRule) {
    struct Case {
        std::string address;
        int keyType;
        bool tooShort;
        // method is nullptr when the dialog refuses without any RPC.
        const char* method;  // null: refused without a call
        const char* label;
    };
    // Lengths around the rule: 25 is too short, while 26 and 51 characters both start with 'R'.
    // The 51-character one is planned with the shielded methods, like a 'z' address.
    const std::string t25(25, 'R');
    const std::string t26(26, 'R');
    const std::string t51 = "R" + std::string(50, 'x');
    // A too-short address still gets a dumpprivkey plan; whether a reveal is offered is decided by
    // isTooShortAddress on its own.
    const Case cases[] = {
        {t25, ke::kPrivateKey, true, "dumpprivkey", ke::kExportKeyLabel},
        {t26, ke::kPrivateKey, false, "dumpprivkey", ke::kExportKeyLabel},
        {t26, ke::kViewingKey, false, nullptr, nullptr},
        {"z" + std::string(30, 's'), ke::kPrivateKey, false, "z_exportkey", ke::kExportKeyLabel},
        {"z" + std::string(30, 's'), ke::kViewingKey, false, "z_exportviewingkey", ke::kExportViewingKeyLabel},
        {t51, ke::kPrivateKey, false, "z_exportkey", ke::kExportKeyLabel},
        {t51, ke::kViewingKey, false, "z_exportviewingkey", ke::kExportViewingKeyLabel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ke::isTooShortAddress(c.address), c.tooShort) << c.address.size();
        const ke::FetchPlan plan = ke::fetchPlan(c.address, c.keyType);
        EXPECT_STREQ(plan.method, c.method) << c.address << " type " << c.keyType;
        EXPECT_STREQ(plan.label, c.label) << c.address << " type " << c.keyType;
        // A refusal text key is set exactly when there is no method, so a refused plan never
        // leaves the dialog without a message.
        EXPECT_EQ(plan.refusalKey != nullptr, c.method == nullptr);
    }
}

TEST(KeyExportRules, FileNameRule) {
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {{"keys.txt", true}, {"a/b.txt", false}, {"../x", false}, {".", false}, {"", false},
                          {"/tmp/keys.txt", false}, {"quorvex_keys_20261214_093000.txt", true}};
    // Separators, ".", "..", empty and absolute names are all rejected, so the written file can
    // only land inside the chosen folder.
    for (const Case& c : cases) EXPECT_EQ(isBareFileName(c.name), c.accepted) << '"' << c.name << '"';

    // TZ is set to UTC and tzset() reloads it, so the timestamp formats the same on every machine;
    // the default name then also passes isBareFileName.
    test::ScopedEnv tz("TZ", "UTC");
    tzset();
    EXPECT_EQ(ke::defaultKeyFileName(1797240600), "quorvex_keys_20261214_093000.txt");
}

// ---- the one-key dialog ----

// A stand-in node that hands out keys by address; "watch" addresses have no
// spending key, and a number instead of a string for "number" addresses.
std::string keyFor(const std::string& method, const std::string& address) {
    // The key is built from the RPC method and the address, so each check can tell which call
    // produced which key.
    return method + ":" + address;
}

// Answers getinfo for the client's connect. Any other request takes its address from params[0] (""
// without params). An address containing "watch" gets HTTP 500 with a JSON-RPC error of code -4,
// one containing "number" gets the integer 42, and every other address gets keyFor's string.
void answer(const SeenRequest& req, httplib::Response& res) {
    if (req.method == "getinfo") return TestNode::reply(res, TestNode::getinfo());
    const std::string address = req.params.is_array() && !req.params.empty() ? req.params[0].get<std::string>() : "";
    if (address.find("watch") != std::string::npos) {
        TestNode::replyRaw(res, 500,
                           json{{"result", nullptr}, {"error", {{"code", -4}, {"message", "no spending key"}}}, {"id", 1}}
                               .dump());
        return;
    }
    if (address.find("number") != std::string::npos) return TestNode::reply(res, 42);
    TestNode::reply(res, keyFor(req.method, address));
}

// The dialogs are reached through static calls, so their state outlives a test. TearDown closes
// both dialogs before stopping the worker and drains what is left. SetUp installs the counting GPU
// so texture creation and release can be checked, clears notification history so history().back()
// is this test's toast, and marks the wallet connected.
class KeyDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        test::loadReceiveLook();
        test::CountingGpu::install();
        detail::ResetOverlayState();
        NotificationManager::instance().clearHistory();
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        // The client talks to the test node on loopback with fixed credentials; the test stops
        // here if the connect fails.
        ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", node.port(), "u", "p"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        app.walletState.connected = true;
    }
    void TearDown() override {
        KeyExportDialog::close();
        ExportAllKeysDialog::close();
        app.rpcWorker->stop();
        app.rpcWorker->drainResults();
    }

    // Frames until done() holds, draining the worker's results each frame.
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            app.rpcWorker->drainResults();
            imgui.runFrame(frame);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Waits until the worker has answered, without applying the answer.
    bool waitForAnswer() {
        for (int i = 0; i < 1000 && !app.rpcWorker->hasPendingResults(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return app.rpcWorker->hasPendingResults();
    }
    // The two extra frames let the dialog act on the click and redraw before the test checks it.
    void click(ImVec2 min, ImVec2 max) {
        imgui.click(test::centreOf(min, max), frame);
        imgui.runFrames(2, frame);
    }
    // getinfo is left out because the connect sends it, so only the key requests remain.
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const std::string& m : node.methods()) {
            if (m != "getinfo") out.push_back(m);
        }
        return out;
    }

    // Declared first, so the node is built before the client connects and destroyed after the app
    // and its worker.
    TestNode node{&answer};
    test::ImGuiHarness imgui;
    App app;
    // Both dialogs render every frame, so either can be driven through the same harness.
    std::function<void()> frame = [this] {
        KeyExportDialog::render(&app);
        ExportAllKeysDialog::render(&app);
    };
};

// Reveal fetches the key but leaves it masked, so no QR texture is made. Toggling shows it and
// creates the QR, and a click on the key copies it and schedules the clipboard clear. Closing
// wipes the key and releases that one texture.
TEST_F(KeyDialogs, PrivateKeyMaskedThenShownWithQrAndCopiedWithAutoClear) {
    KeyExportDialog::show(kZ1, ke::kPrivateKey);
    imgui.runFrames(4, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    ASSERT_TRUE(pumpUntil([] { return !KeyExportDialog::key().empty(); }));
    EXPECT_EQ(KeyExportDialog::key(), keyFor("z_exportkey", kZ1));
    EXPECT_EQ(methods(), std::vector<std::string>{"z_exportkey"});
    EXPECT_FALSE(KeyExportDialog::isRevealed());
    // Extra frames with the key masked, to show that drawing alone never creates the QR.
    imgui.runFrames(4, frame);
    EXPECT_EQ(KeyExportDialog::qrTexture(), ImTextureID_Invalid);  // no QR while masked

    click(KeyExportDialog::hitAreas().toggleMin, KeyExportDialog::hitAreas().toggleMax);
    EXPECT_TRUE(KeyExportDialog::isRevealed());
    EXPECT_NE(KeyExportDialog::qrTexture(), ImTextureID_Invalid);

    click(KeyExportDialog::hitAreas().keyMin, KeyExportDialog::hitAreas().keyMax);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), keyFor("z_exportkey", kZ1));
    EXPECT_GT(app.clipboardClearAt, 0.0);

    // Close: key wiped and the QR texture given back.
    const ImTextureID qr = KeyExportDialog::qrTexture();
    click(KeyExportDialog::hitAreas().closeMin, KeyExportDialog::hitAreas().closeMax);
    EXPECT_FALSE(KeyExportDialog::isOpen());
    EXPECT_TRUE(KeyExportDialog::key().empty());
    EXPECT_EQ(KeyExportDialog::qrTexture(), ImTextureID_Invalid);
    EXPECT_TRUE(test::CountingGpu::instance().live.empty());
    // Exactly one release, of the texture seen before the close, and none left live.
    EXPECT_EQ(test::CountingGpu::instance().released, std::vector<ImTextureID>{qr});

    // Reopened for the same address: the reveal button again, not the old key.
    KeyExportDialog::show(kZ1, ke::kPrivateKey);
    imgui.runFrames(3, frame);
    EXPECT_TRUE(KeyExportDialog::key().empty());
    EXPECT_FALSE(KeyExportDialog::isFetching());
}

// A viewing key is shown as soon as it arrives, with its QR. Then show() for a transparent address
// releases the old QR before any frame runs, and the reveal click is refused with an error, no
// task and no request. Retry clears the error, and a later reveal click sets it again.
TEST_F(KeyDialogs, ViewingKeyShownAtOnceAndTransparentOneRefusedWithoutACall) {
    KeyExportDialog::show(kZ2, ke::kViewingKey);
    imgui.runFrames(4, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    ASSERT_TRUE(pumpUntil([] { return !KeyExportDialog::key().empty(); }));
    EXPECT_EQ(KeyExportDialog::key(), keyFor("z_exportviewingkey", kZ2));
    EXPECT_TRUE(KeyExportDialog::isRevealed());
    imgui.runFrames(2, frame);
    EXPECT_NE(KeyExportDialog::qrTexture(), ImTextureID_Invalid);

    // Forgets the viewing-key request so methods() below sees only what the refused reveal sends.
    node.clearRequests();
    KeyExportDialog::show(kT1, ke::kViewingKey);
    EXPECT_TRUE(test::CountingGpu::instance().live.empty());
    imgui.runFrames(4, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    EXPECT_EQ(KeyExportDialog::errorText(), "Viewing keys are only available for shielded (z) addresses");
    EXPECT_FALSE(KeyExportDialog::isFetching());
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
    EXPECT_TRUE(methods().empty());
    // Retry brings back the reveal button.
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    EXPECT_TRUE(KeyExportDialog::errorText().empty());
    imgui.runFrames(2, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    EXPECT_FALSE(KeyExportDialog::errorText().empty());  // the reveal click ran again
}

// The answer for kZ1 is already waiting in the worker when the dialog is reopened for kZ2 or
// closed. Draining only afterwards makes the dialog apply it in its new state, where it must be
// dropped.
TEST_F(KeyDialogs, LateAnswerAfterReopeningForAnotherAddressIsDropped) {
    KeyExportDialog::show(kZ1, ke::kPrivateKey);
    imgui.runFrames(4, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    ASSERT_TRUE(KeyExportDialog::isFetching());
    ASSERT_TRUE(waitForAnswer());  // A's key is on its way back

    KeyExportDialog::show(kZ2, ke::kPrivateKey);
    // The stale answer is applied here, after show() has moved the dialog to kZ2.
    app.rpcWorker->drainResults();
    imgui.runFrames(3, frame);
    EXPECT_TRUE(KeyExportDialog::key().empty());
    EXPECT_FALSE(KeyExportDialog::isFetching());

    // The same after a close: nothing arrives in the closed dialog.
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    ASSERT_TRUE(waitForAnswer());
    KeyExportDialog::close();
    app.rpcWorker->drainResults();
    EXPECT_TRUE(KeyExportDialog::key().empty());

    // A dropped answer's bytes are zeroed before the string lets go of them.
    KeyExportDialog::show(kZ1, ke::kPrivateKey);
    std::string late(200, 'K');
    const char* bytes = late.data();
    // currentFetch() - 1 names a fetch that is not the current one, so the result counts as late.
    // The dialog zeroes the string's bytes and empties it, keeping the same buffer, so reading 200
    // bytes from the old pointer shows the zeros.
    KeyExportDialog::applyFetchResult(KeyExportDialog::currentFetch() - 1, late, "");
    EXPECT_TRUE(late.empty());
    EXPECT_EQ(late.data(), bytes);  // same buffer, still ours to read
    EXPECT_EQ(std::string(bytes, 200), std::string(200, '\0'));
    EXPECT_TRUE(KeyExportDialog::key().empty());
}

// The "number" address makes the node return 42, which the dialog reports as a non-string result
// with no key. The Retry click only clears the error; it does not start a new fetch.
TEST_F(KeyDialogs, NonStringAnswerShowsTheErrorWithRetry) {
    const std::string address = "zs1number" + std::string(60, 'n');
    KeyExportDialog::show(address, ke::kPrivateKey);
    imgui.runFrames(4, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    ASSERT_TRUE(pumpUntil([] { return !KeyExportDialog::isFetching(); }));
    EXPECT_EQ(KeyExportDialog::errorText(), "RPC result is not a string");
    EXPECT_TRUE(KeyExportDialog::key().empty());
    imgui.runFrames(2, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);  // Retry
    EXPECT_TRUE(KeyExportDialog::errorText().empty());
    EXPECT_FALSE(KeyExportDialog::isFetching());
}

// A 25-character address fails isTooShortAddress, so clicking where the reveal button would be
// starts no fetch and sends no request.
TEST_F(KeyDialogs, ShortAddressOffersNoReveal) {
    KeyExportDialog::show(std::string(25, 'R'), ke::kPrivateKey);
    imgui.runFrames(4, frame);
    click(KeyExportDialog::hitAreas().revealMin, KeyExportDialog::hitAreas().revealMax);
    EXPECT_FALSE(KeyExportDialog::isFetching());
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
    EXPECT_TRUE(methods().empty());
}

// ---- the key file ----

class KeyFile : public KeyDialogs {
protected:
    // TZ is UTC here too, so the file's "Generated" line matches header exactly.
    void SetUp() override {
        KeyDialogs::SetUp();
        tz_ = std::make_unique<test::ScopedEnv>("TZ", "UTC");
        tzset();
    }
    // Every request targets the temp folder with the name keys.txt and the fixed time that
    // header's Generated line is written from.
    ExportAllKeysDialog::Request request(std::vector<std::string> z, std::vector<std::string> t) {
        ExportAllKeysDialog::Request r;
        r.shielded = std::move(z);
        r.transparent = std::move(t);
        r.folder = dir.str();
        r.fileName = "keys.txt";
        r.now = 1797240600;  // 2026-12-14 09:30:00 UTC
        return r;
    }
    // One address's block in the file: a comment line with the address, the key line, then a blank
    // line.
    static std::string block(const std::string& method, const std::string& address) {
        return "# Address: " + address + "\n" + keyFor(method, address) + "\n\n";
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedEnv> tz_;
    const std::string header =
        "# Quorvex Wallet - Private Keys Export\n# Generated: 2026-12-14 09:30:00\n# KEEP THIS FILE SECURE!\n\n";
    const std::string zHeader = "# === Z-Addresses (Shielded) ===\n\n";
    const std::string tHeader = "# === T-Addresses (Transparent) ===\n\n";
};

// runExport runs on this thread with the test client. The file holds the header, then the shielded
// section in the order given, then the transparent section, using z_exportkey and dumpprivkey
// respectively. The file is created with mode 0600.
TEST_F(KeyFile, ThreeShieldedAndTwoTransparentByteForByteIn0600) {
    const std::string z3 = "zs1" + std::string(75, 'c');
    const std::string t2 = "RTransparentAddressNumberTwo00002";
    const auto out = ExportAllKeysDialog::runExport(app.rpcClient.get(), request({kZ1, kZ2, z3}, {kT1, t2}));
    EXPECT_EQ(out.exported, 5);
    EXPECT_EQ(out.total, 5);
    EXPECT_TRUE(out.written);
    EXPECT_EQ(out.path, (dir / "keys.txt").string());
    EXPECT_EQ(test::readFile(out.path), header + zHeader + block("z_exportkey", kZ1) + block("z_exportkey", kZ2) +
                                            block("z_exportkey", z3) + tHeader + block("dumpprivkey", kT1) +
                                            block("dumpprivkey", t2));
    // Masking with 0777 keeps only the permission bits, dropping the file-type bits from st_mode.
    struct stat st{};
    ASSERT_EQ(::stat(out.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A complete export leaves the status empty and puts the path into both resultPath and a
    // Success toast.
    ExportAllKeysDialog::applyOutcome(out);
    EXPECT_EQ(ExportAllKeysDialog::resultPath(), out.path);
    EXPECT_TRUE(ExportAllKeysDialog::statusText().empty());
    const auto& history = NotificationManager::instance().history();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().type, NotificationType::Success);
    // The toast outlives the dialog: it says where the file is.
    EXPECT_EQ(history.back().message, "Keys exported to " + out.path);
}

// With no shielded address, its section header is left out and the transparent header follows the
// main header directly.
TEST_F(KeyFile, OnlyTransparentHasNoShieldedSection) {
    const auto out = ExportAllKeysDialog::runExport(app.rpcClient.get(), request({}, {kT1}));
    EXPECT_EQ(out.exported, 1);
    EXPECT_EQ(test::readFile(out.path), header + tHeader + block("dumpprivkey", kT1));
}

// The "watch" address fails, so its block is skipped, while the repeated kT1 is written twice.
// Such an export counts 4 of 5 and still writes the file. It also sets an "incomplete" status and
// a Warning toast, and resultPath keeps the path.
TEST_F(KeyFile, WatchOnlyAddressMakesAPartialExportThatSaysWhere) {
    const std::string watch = "zs1watch" + std::string(70, 'w');
    const auto out = ExportAllKeysDialog::runExport(app.rpcClient.get(), request({kZ1, watch, kZ2}, {kT1, kT1}));
    EXPECT_EQ(out.exported, 4);
    EXPECT_EQ(out.total, 5);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(test::readFile(out.path), header + zHeader + block("z_exportkey", kZ1) + block("z_exportkey", kZ2) +
                                            tHeader + block("dumpprivkey", kT1) + block("dumpprivkey", kT1));
    // The dialog is opened first so the outcome lands in a visible dialog that the frames below
    // can draw.
    ExportAllKeysDialog::show();
    ExportAllKeysDialog::applyOutcome(out);
    EXPECT_EQ(ExportAllKeysDialog::statusText(),
              "Exported 4 of 5 keys \xE2\x80\x94 incomplete (some had no spending key, or the wallet is locked).");
    EXPECT_EQ(ExportAllKeysDialog::resultPath(), out.path);
    const auto& history = NotificationManager::instance().history();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().type, NotificationType::Warning);
    EXPECT_EQ(history.back().message, "Partial export: 4 of 5 keys");
    // The path box is drawn under the status, the path as a path (not in
    // groups of four), a line break at most where it is too long.
    imgui.runFrames(4, frame);
    // The runs are joined before searching, so the path must be drawn as one continuous text, not
    // broken into groups of four.
    std::string drawn;
    for (const std::string& run : test::drawnTextRuns()) drawn += run;
    EXPECT_NE(drawn.find(out.path), std::string::npos) << drawn;
    const auto& hits = ExportAllKeysDialog::hitAreas();
    EXPECT_GT(hits.pathMax.x, hits.pathMin.x);
    // Clicking the path box copies the path itself to the clipboard.
    click(hits.pathMin, hits.pathMax);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), out.path);
}

// With nothing exported the file is never created, the folder stays empty, resultPath stays empty,
// and the toast is an Error.
TEST_F(KeyFile, NothingExportedWritesNoFile) {
    const std::string watch = "zs1watch" + std::string(70, 'w');
    const auto out = ExportAllKeysDialog::runExport(app.rpcClient.get(), request({watch}, {}));
    EXPECT_EQ(out.exported, 0);
    EXPECT_FALSE(out.written);
    EXPECT_FALSE(std::filesystem::exists(out.path));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    ExportAllKeysDialog::show();
    ExportAllKeysDialog::applyOutcome(out);
    EXPECT_EQ(ExportAllKeysDialog::statusText(),
              "No keys exported (0 of 1) \xE2\x80\x94 unlock the wallet and try again.");
    EXPECT_TRUE(ExportAllKeysDialog::resultPath().empty());
    const auto& history = NotificationManager::instance().history();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().type, NotificationType::Error);
    EXPECT_EQ(history.back().message, "No keys could be exported \xE2\x80\x94 is the wallet unlocked?");
}

// One shielded address is set, so each refusal comes from the file name. startExport checks the
// name before starting any task: every bad name gives exactly one Warning toast and leaves nothing
// running or queued.
TEST_F(KeyFile, FileNameThatLeavesTheFolderStartsNoTask) {
    test::setAddresses(app, {test::makeAddress(kZ1, "shielded", 1.0)}, {});
    ExportAllKeysDialog::show();
    for (const char* name : {"../x", "a/b.txt", "/tmp/keys.txt", ".", ""}) {
        NotificationManager::instance().clearHistory();
        ExportAllKeysDialog::setFileName(name);
        ExportAllKeysDialog::startExport(&app);
        EXPECT_FALSE(ExportAllKeysDialog::isRunning()) << name;
        EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u) << name;
        const auto& history = NotificationManager::instance().history();
        ASSERT_EQ(history.size(), 1u) << name;
        EXPECT_EQ(history.back().type, NotificationType::Warning) << name;
    }
    // Neither kind selected: its own warning, nothing started.
    NotificationManager::instance().clearHistory();
    ExportAllKeysDialog::setFileName("keys.txt");
    // Both address kinds switched off is refused with its own message before any address lookup.
    ExportAllKeysDialog::setIncludes(false, false);
    ExportAllKeysDialog::startExport(&app);
    EXPECT_FALSE(ExportAllKeysDialog::isRunning());
    ASSERT_EQ(NotificationManager::instance().history().size(), 1u);
    EXPECT_EQ(NotificationManager::instance().history().back().message, "Select at least one address type");
    // Only transparent selected with no transparent address: said without a call.
    ExportAllKeysDialog::setIncludes(false, true);
    ExportAllKeysDialog::startExport(&app);
    EXPECT_EQ(ExportAllKeysDialog::statusText(), "No addresses to export");
    EXPECT_TRUE(methods().empty());
}

// The full button path: the click starts the export on the worker and pumpUntil waits for it to
// finish. The file goes into getConfigDir(), joined to the name with no separator added, and both
// addresses' blocks appear in it.
TEST_F(KeyFile, ExportButtonWritesIntoTheProgramDataFolder) {
    test::setAddresses(app, {test::makeAddress(kZ1, "shielded", 1.0)}, {test::makeAddress(kT1, "transparent", 0.5)});
    ExportAllKeysDialog::show();
    ExportAllKeysDialog::setFileName("keys.txt");
    imgui.runFrames(4, frame);
    click(ExportAllKeysDialog::hitAreas().exportMin, ExportAllKeysDialog::hitAreas().exportMax);
    ASSERT_TRUE(pumpUntil([] { return !ExportAllKeysDialog::isRunning(); }));
    const std::string path = util::Platform::getConfigDir() + "keys.txt";
    EXPECT_EQ(ExportAllKeysDialog::resultPath(), path);
    EXPECT_EQ(ExportAllKeysDialog::exported(), 2);
    const std::string text = test::readFile(path);
    EXPECT_NE(text.find(block("z_exportkey", kZ1)), std::string::npos);
    EXPECT_NE(text.find(block("dumpprivkey", kT1)), std::string::npos);
}

}  // namespace
}  // namespace quorvex::ui
