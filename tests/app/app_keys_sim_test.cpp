// The App's key actions against simulated nodes: keys of a second wallet on
// the same network imported and swept into the App's wallet, every key of
// the App's wallet backed up to a file, and the seed phrase read; then the
// same through the key dialogs in a headless ImGui.
#include "app_sim_fixture.h"

#include "app/key_rules.h"
#include "app_dialog_harness.h"
#include "i18n/i18n.h"
#include "rpc_trace_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
using test::TempDir;
namespace fs = std::filesystem;
namespace simnode = test::simnode;
namespace rules = key_rules;

// Returns true only when the whole text is exactly 64 lowercase hex digits; regex_match must cover
// the entire string, so uppercase digits or a stray blank or newline make it false.
bool isTxid(const std::string& text) { return std::regex_match(text, std::regex("[0-9a-f]{64}")); }

// Compares addresses by exact string equality. Tests call it inside pumpUntil predicates, so it
// re-reads the live list on each pump and sees entries the App adds later.
bool holds(const std::vector<AddressInfo>& list, const std::string& address) {
    return std::any_of(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == address; });
}

// Counts error notifications whose message starts with "Key export failed: "; rfind at position 0
// is a prefix test. It counts whatever the shared history holds when called.
int exportFailureToasts() {
    const auto& history = ui::NotificationManager::instance().history();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [](const auto& e) {
        return e.type == ui::NotificationType::Error && e.message.rfind("Key export failed: ", 0) == 0;
    }));
}

// Filled by the import callback. heard turns true only when the callback has run, and import()
// waits on that flag.
struct Imported {
    bool heard = false;
    bool ok = false;
    std::string message;
    std::string address;
};

// The App's wallet (node A) and a second wallet (node B) on one chain.
class AppKeys : public ::testing::Test {
protected:
    // Both nodes get the same network directory, so keys and funds made on B are visible to A's
    // node. The body waits until the App is connected with no connect still in flight, so every
    // test starts against a live wallet state.
    void SetUp() override {
        fs::create_directories(net_.path());
        sim_.node().env["QUORVEX_SIM_NETWORK"] = net_.path().string();
        sim_.node().env["QUORVEX_SIM_OP_MS"] = "200";
        // A fatal assertion in SetUp stops the test before its body runs, so no test runs without
        // both nodes.
        ASSERT_TRUE(sim_.startNode());
        b_.env["QUORVEX_SIM_NETWORK"] = net_.path().string();
        ASSERT_TRUE(b_.start());
        sim_.app.tryConnect();
        ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.walletState.connected && !sim_.app.connectInFlight; }));
    }

    // The callback writes into the local result through a reference, so this pumps until heard
    // before returning. If the wait times out, the EXPECT fails and a result with heard false is
    // returned.
    Imported import(const std::string& key, int height = 0) {
        Imported result;
        sim_.app.importPrivateKey(key, height, [&](bool ok, const std::string& message, const std::string& address) {
            result = {true, ok, message, address};
        });
        EXPECT_TRUE(sim_.pumpUntil([&] { return result.heard; }));
        return result;
    }

    // Sweeps into a new shielded address; waits until the sweep ends.
    void sweep(const std::string& key) {
        sim_.app.sweepPrivateKey(key, 0, 0, "");
        // sweepState stays kSweepRunning while the sweep works; any other value means it ended,
        // either done or failed.
        EXPECT_TRUE(sim_.pumpUntil([&] { return sim_.app.sweepState != rules::kSweepRunning; }));
    }

    // A fresh shielded address of B credited with amount (mined unless confirm is false).
    std::string fundedKeyOfB(const std::string& amount, bool confirm = true) {
        const std::string address = b_.call("z_getnewaddress").get<std::string>();
        // An amount of "0" skips the credit and yields the spending key of an empty address.
        // Passing confirm as false leaves the credit unconfirmed.
        if (amount != "0") b_.call("sim_credit", json::array({address, amount, "", confirm}));
        return b_.call("z_exportkey", json::array({address})).get<std::string>();
    }

    TempDir net_;
    TempDir bDir_;
    AppSim sim_;
    // Members are built in declaration order, so bDir_ exists before b_ uses its path. Moving b_
    // above bDir_ would read an unbuilt member.
    simnode::SimNode b_{bDir_.path()};
};

TEST_F(AppKeys, EachKeyKindOfAnotherWalletImports) {
    test::TraceLog trace;
    const std::string zB = b_.call("z_getnewaddress").get<std::string>();
    const std::string zV = b_.call("z_getnewaddress").get<std::string>();
    const std::string tB = b_.call("getnewaddress").get<std::string>();
    b_.call("sim_mine", json::array({2}));
    // The App lists spendable addresses; a viewing key's address is the node's alone.
    enum class Listed { Shielded, Transparent, WatchOnly };
    struct Case {
        const char* name;
        std::string key;
        int height;
        std::string address;
        Listed listed;
    };
    // Each case gives the key text as pasted, the start height passed to import, and the address
    // the key must report. The blanks and line ends around two keys must be trimmed by the App
    // before import.
    const Case cases[] = {
        {"spending key with a start height", b_.call("z_exportkey", json::array({zB})).get<std::string>(), 1, zB, Listed::Shielded},
        {"viewing key pasted with blanks", " \t" + b_.call("z_exportviewingkey", json::array({zV})).get<std::string>() + "\r\n",
         0, zV, Listed::WatchOnly},
        {"transparent key", b_.call("dumpprivkey", json::array({tB})).get<std::string>() + "\n", 500, tB, Listed::Transparent},
    };
    for (const Case& c : cases) {
        const Imported r = import(c.key, c.height);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.message;
        EXPECT_EQ(r.message, "") << c.name;
        EXPECT_EQ(r.address, c.address) << c.name;
        // After each successful import the App marks address ownership for rechecking, which
        // rebuilds its address lists.
        EXPECT_TRUE(sim_.app.revalidateAddressOwnership) << c.name;  // the lists are rebuilt
        if (c.listed == Listed::WatchOnly) {
            // The argument true makes the node include the viewing key's address in its listing,
            // because the App's own lists never show it.
            const json all = sim_.node().call("z_listaddresses", json::array({true}));
            EXPECT_NE(std::find(all.begin(), all.end(), json(c.address)), all.end()) << c.name;
            continue;
        }
        // The reference is bound once but points into walletState, so each pump reads the current
        // list.
        const auto& list = c.listed == Listed::Shielded ? sim_.app.walletState.zAddresses : sim_.app.walletState.tAddresses;
        EXPECT_TRUE(sim_.pumpUntil([&] { return holds(list, c.address); })) << c.name;
    }
    // Each key kind maps to exactly one node method under the import label, and each is called
    // only once across all three cases.
    EXPECT_EQ(trace.count("Settings / Import key", "z_importkey"), 1);
    EXPECT_EQ(trace.count("Settings / Import key", "z_importviewingkey"), 1);
    EXPECT_EQ(trace.count("Settings / Import key", "importprivkey"), 1);

    // Not a key, or a key with a blank inside: refused before any node call.
    std::string broken = b_.call("dumpprivkey", json::array({tB})).get<std::string>();
    // A blank in the middle of the key is not trimmed the way outer blanks are, so the text no
    // longer parses as a key.
    broken.insert(broken.size() / 2, " ");
    for (const std::string& text : {std::string("not a key at all"), broken}) {
        const Imported bad = import(text);
        EXPECT_FALSE(bad.ok) << text;
        EXPECT_EQ(bad.message, rules::kNotRecognized) << text;
    }
    // The count is still 1, which shows the two refused inputs never reached the node.
    EXPECT_EQ(trace.count("Settings / Import key", "importprivkey"), 1);
}

TEST_F(AppKeys, ImportErrorOfTheNodeCarriesTheHint) {
    // The App's node answers z_importkey with code -5 and this text. The App must keep the node's
    // text and add its own hint after the dash.
    sim_.node().call("sim_fail", json::array({"z_importkey", -5, "Invalid spending key", 1}));
    // An uncredited spending key is enough here, because the failure comes from the node and not
    // from the key.
    const Imported r = import(fundedKeyOfB("0"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("Invalid spending key — check the key is for Quorvex"), std::string::npos) << r.message;
    EXPECT_EQ(r.address, "");
}

// An import shows its rescan while the node works. One that outlasts its
// time limit is not a failure: the node goes on importing, the rescan stays
// shown until the node is done, and the key's address then appears.
TEST_F(AppKeys, AnImportThatOutlastsItsLimitIsNotAFailure) {
    const std::string zB = b_.call("z_getnewaddress").get<std::string>();
    const std::string key = b_.call("z_exportkey", json::array({zB})).get<std::string>();
    // The delay on z_importkey is longer than the one-second rescan limit set on the next line.
    // The App's wait therefore ends first.
    sim_.node().call("sim_delay", json::array({"z_importkey", 2500, 1}));
    sim_.app.runtimeRescanTimeoutSeconds = 1;
    Imported result;
    sim_.app.importPrivateKey(key, 0, [&](bool ok, const std::string& message, const std::string& address) {
        result = {true, ok, message, address};
    });
    // The rescan flag and its status are set as soon as importPrivateKey is called, before any
    // pump, so the user sees the rescan at once.
    EXPECT_TRUE(sim_.app.walletState.rescanning);
    EXPECT_EQ(sim_.app.walletState.rescanStatus, util::tr("import_key_rescanning"));
    ASSERT_TRUE(sim_.pumpUntil([&] { return result.heard; }));
    EXPECT_TRUE(result.ok) << result.message;
    // A timeout is reported as ok with the "still importing" text, and no error toast is raised.
    EXPECT_EQ(result.message, util::tr("import_key_still_importing"));
    for (const auto& e : ui::NotificationManager::instance().history())
        EXPECT_NE(e.type, ui::NotificationType::Error) << e.message;

    // The node finishes; the monitor's next reading ends the wait.
    ASSERT_TRUE(sim_.pumpUntil([&] {
        const auto listed = sim_.node().call("z_listaddresses").get<std::vector<std::string>>();
        return std::find(listed.begin(), listed.end(), zB) != listed.end();
    }));
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.keyImportAwaitingNode && !sim_.app.walletState.rescanning; }));
    ASSERT_TRUE(sim_.pumpUntil([&] { return holds(sim_.app.walletState.zAddresses, zB); }));
}

// With the normal limit the same import reports its address and ends the
// rescan shown for it.
TEST_F(AppKeys, AnImportAnsweredInTimeEndsItsRescan) {
    const std::string zB = b_.call("z_getnewaddress").get<std::string>();
    const Imported r = import(b_.call("z_exportkey", json::array({zB})).get<std::string>());
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.address, zB);
    // The answer arrived within the normal limit, so the App is not left waiting on the node.
    EXPECT_FALSE(sim_.app.keyImportAwaitingNode);
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.walletState.rescanning; }));
}

TEST_F(AppKeys, SweepMovesAFundedKeyToANewShieldedAddress) {
    test::TraceLog trace;
    // A credit of 2.5 is mined on B. After the sweep, the destination holds 2.4999 once one block
    // confirms it, so 0.0001 went to the fee.
    const std::string key = fundedKeyOfB("2.5");
    const std::size_t before = sim_.node().call("z_listaddresses").size();
    sweep(key);
    ASSERT_EQ(sim_.app.sweepState, rules::kSweepDone) << sim_.app.sweepStatus;
    EXPECT_TRUE(isTxid(sim_.app.sweptTxid)) << sim_.app.sweptTxid;
    EXPECT_EQ(sim_.app.sweepStatus, "");
    const std::string to = sim_.app.sweptToAddress;
    // The key's address and the new destination joined the wallet.
    EXPECT_EQ(sim_.node().call("z_listaddresses").size(), before + 2);
    // z_getbalance is asked with a minimum of one confirmation, so the sweep transaction must
    // first be mined.
    sim_.node().call("sim_mine", json::array({1}));
    // 2.5 - 0.0001 = 2.4999.
    EXPECT_DOUBLE_EQ(sim_.node().call("z_getbalance", json::array({to, 1})).get<double>(), 2.4999);
    EXPECT_TRUE(sim_.pumpUntil([&] { return holds(sim_.app.walletState.zAddresses, to); }));
    EXPECT_TRUE(trace.saw("Settings / Sweep key", "z_importkey"));
    EXPECT_TRUE(trace.saw("Settings / Sweep key", "z_getnewaddress"));
    EXPECT_TRUE(trace.saw("Settings / Sweep key", "z_sendmany"));
}

TEST_F(AppKeys, SweepToAChosenAddressFromATransparentKey) {
    const std::string tB = b_.call("getnewaddress").get<std::string>();
    b_.call("sim_credit", json::array({tB, "1.0"}));
    const std::string key = b_.call("dumpprivkey", json::array({tB})).get<std::string>();
    const std::string mine = sim_.node().call("z_getnewaddress").get<std::string>();
    // The key is padded with blanks and a newline to check trimming. The chosen address mine must
    // become the destination instead of a new one.
    sim_.app.sweepPrivateKey("  " + key + "\n", 0, 1, mine);
    ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.sweepState != rules::kSweepRunning; }));
    ASSERT_EQ(sim_.app.sweepState, rules::kSweepDone) << sim_.app.sweepStatus;
    EXPECT_EQ(sim_.app.sweptToAddress, mine);
    sim_.node().call("sim_mine", json::array({1}));
    // A transparent credit of 1.0 arrives as 1.0 - 0.0001 = 0.9999.
    EXPECT_DOUBLE_EQ(sim_.node().call("z_getbalance", json::array({mine, 1})).get<double>(), 0.9999);
}

TEST_F(AppKeys, SweepOutcomesThatSendNothing) {
    test::TraceLog trace;
    const std::string own = sim_.node().call("z_getnewaddress").get<std::string>();
    const std::string viewAddr = b_.call("z_getnewaddress").get<std::string>();
    struct Case {
        const char* name;
        std::string key;
        const char* status;
    };
    // The dust case credits 0.0001, which equals the fee seen in the funded sweeps. A balance
    // equal to the fee therefore counts as too small.
    const Case cases[] = {
        {"empty", fundedKeyOfB("0"), "This key holds no funds to sweep."},
        {"already held", sim_.node().call("z_exportkey", json::array({own})).get<std::string>(),
         "This key is already in your wallet — use Send to move its funds."},
        {"dust", fundedKeyOfB("0.0001"), "This key's balance is too small to cover the network fee."},
        {"viewing key", b_.call("z_exportviewingkey", json::array({viewAddr})).get<std::string>(),
         "Enter a spending key (a viewing key can't move funds)."},
    };
    const std::size_t walletBefore = sim_.node().call("z_listaddresses").size();
    // Every case must end in kSweepFailed with its own status text and no txid.
    for (const Case& c : cases) {
        sweep(c.key);
        EXPECT_EQ(sim_.app.sweepState, rules::kSweepFailed) << c.name;
        EXPECT_EQ(sim_.app.sweepStatus, c.status) << c.name;
        EXPECT_EQ(sim_.app.sweptTxid, "") << c.name;
    }
    // Made last: a later credit would mine it.
    sweep(fundedKeyOfB("1.0", false));
    EXPECT_EQ(sim_.app.sweepState, rules::kSweepFailed);
    EXPECT_EQ(sim_.app.sweepStatus, "This key's funds are still unconfirmed — try again shortly.");
    // Three keys were new to the wallet; no destination address was made.
    EXPECT_EQ(sim_.node().call("z_listaddresses").size(), walletBefore + 3);
    // Counted without a label, so no destination was made and nothing was sent by any case.
    EXPECT_EQ(trace.count("z_getnewaddress"), 0);
    EXPECT_EQ(trace.count("z_sendmany"), 0);
}

TEST_F(AppKeys, FailedSweepSendShowsTheNodeText) {
    const std::string key = fundedKeyOfB("1.0");
    // The node's send operation is set to fail with this text. The sweep status must include the
    // node's words.
    sim_.node().call("sim_failop", json::array({"Transaction rejected by the network"}));
    sweep(key);
    EXPECT_EQ(sim_.app.sweepState, rules::kSweepFailed);
    EXPECT_NE(sim_.app.sweepStatus.find("Transaction rejected by the network"), std::string::npos) << sim_.app.sweepStatus;
}

// The App's wallet with two transparent and one shielded address.
class AppKeyBackup : public AppKeys {
protected:
    void SetUp() override {
        AppKeys::SetUp();
        for (int i = 0; i < 2; ++i) sim_.node().call("getnewaddress");
        sim_.node().call("z_getnewaddress");
        sim_.app.requestAddressRefresh();
        // The sizes must be exactly 2 and 1, so the App's wallet starts with no addresses of
        // either kind. The refresh request makes the App reread its lists.
        ASSERT_TRUE(sim_.pumpUntil([&] {
            return sim_.app.walletState.tAddresses.size() == 2 && sim_.app.walletState.zAddresses.size() == 1;
        }));
    }

    // Builds the file the App should write from the node's own exports. It writes the header, then
    // for each address a "# address" line, its key, and a blank line. Transparent addresses come
    // first and shielded ones second, each in the App's list order.
    std::string expectedText() {
        std::string text = rules::kBackupHeader;
        const auto& ws = sim_.app.walletState;
        for (const auto* list : {&ws.tAddresses, &ws.zAddresses}) {
            for (const AddressInfo& a : *list) {
                const char* method = list == &ws.zAddresses ? "z_exportkey" : "dumpprivkey";
                text += "# " + a.address + "\n" + sim_.node().call(method, json::array({a.address})).get<std::string>() +
                        "\n\n";
            }
        }
        return text;
    }

    struct Backed {
        bool heard = false;
        bool ok = false;
        std::string message;
    };
    // Pumps until the callback reports, as import() does.
    Backed backup(const std::string& path) {
        Backed r;
        sim_.app.backupWallet(path, [&](bool ok, const std::string& message) { r = {true, ok, message}; });
        EXPECT_TRUE(sim_.pumpUntil([&] { return r.heard; }));
        return r;
    }
};

TEST_F(AppKeyBackup, EveryKeyLandsInTheFileInTheHomeFolder) {
    test::TraceLog trace;
    const std::string expected = expectedText();
    // A bare file name is resolved against the home folder, as the path built on the next line
    // shows.
    const Backed r = backup("quorvex-backup.txt");
    const fs::path file = fs::path(util::Platform::getHomeDir()) / "quorvex-backup.txt";
    EXPECT_TRUE(r.ok) << r.message;
    // The counts are taken from the export results, here 3 exported out of 3 addresses.
    EXPECT_EQ(r.message, "Wallet backup saved to " + file.string() + " — 3 of 3 keys.");
    EXPECT_EQ(test::readFile(file), expected);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file (mode 0600), which the App must set whether or not
    // the export is complete.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(trace.count("Settings / Export private key", "dumpprivkey"), 2);
    EXPECT_EQ(trace.count("Settings / Export private key", "z_exportkey"), 1);

    // Transparent first, in list order, then shielded.
    const auto& ws = sim_.app.walletState;
    std::vector<std::string> order;
    std::istringstream lines(test::readFile(file));
    for (std::string line; std::getline(lines, line);) {
        // Keeps only lines of "# " followed by a single token. Address markers stay, and header
        // lines with more words after "# " are skipped.
        if (line.rfind("# ", 0) == 0 && line.find(' ', 2) == std::string::npos) order.push_back(line.substr(2));
    }
    EXPECT_EQ(order, (std::vector<std::string>{ws.tAddresses[0].address, ws.tAddresses[1].address,
                                               ws.zAddresses[0].address}));
}

// As for an address whose spending key the wallet lacks.
TEST_F(AppKeyBackup, AKeyThatCannotBeExportedMakesTheBackupIncomplete) {
    const std::string zOnly = sim_.app.walletState.zAddresses.front().address;
    // Only the one shielded address's export fails, with code -4. The two transparent keys still
    // export.
    sim_.node().call("sim_fail", json::array({"z_exportkey", -4,
                                              "Wallet does not hold private key or viewing key for this zaddr", 1}));
    const Backed r = backup("b.txt");
    const fs::path file = fs::path(util::Platform::getHomeDir()) / "b.txt";
    EXPECT_FALSE(r.ok);
    // A partial export still writes the file but reports ok as false, with the INCOMPLETE note.
    EXPECT_EQ(r.message, "Wallet backup saved to " + file.string() +
                             " — 2 of 3 keys. NOTE: some addresses had no spending key or the wallet is locked — "
                             "this backup is INCOMPLETE.");
    const std::string text = test::readFile(file);
    EXPECT_EQ(text.find(zOnly), std::string::npos);
    // Each exported entry adds three newlines: the marker line, the key line and the blank line.
    // Two entries give 6, plus 3 from the header, 9 in all. The failed address adds none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 2 * 3);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // One failed address gives exactly one failure toast.
    EXPECT_EQ(exportFailureToasts(), 1);
}

TEST_F(AppKeyBackup, NothingWrittenWhenNoKeyCanBeExported) {
    sim_.node().call("sim_fail", json::array({"dumpprivkey", -13, "Error: Please enter the wallet passphrase"}));
    sim_.node().call("sim_fail", json::array({"z_exportkey", -13, "Error: Please enter the wallet passphrase"}));
    const Backed r = backup("none.txt");
    // With nothing exported, no file is created at all. The message gives the zero count and the
    // unlock advice.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Backup failed: 0 of 3 keys could be exported. Unlock the wallet (if encrypted) and try again.");
    EXPECT_FALSE(fs::exists(fs::path(util::Platform::getHomeDir()) / "none.txt"));
    EXPECT_EQ(exportFailureToasts(), 3);  // one per address
}

TEST_F(AppKeyBackup, MissingFolderIsReported) {
    const std::string path = (fs::path(util::Platform::getHomeDir()) / "no-such-folder" / "b.txt").string();
    const Backed r = backup(path);
    EXPECT_FALSE(r.ok);
    // The App does not create missing folders; the write fails and reports the full path.
    EXPECT_EQ(r.message, "Could not write file: " + path);
    EXPECT_FALSE(fs::exists(fs::path(util::Platform::getHomeDir()) / "no-such-folder"));
}

TEST_F(AppKeys, EmptyWalletHasNothingToBackUp) {
    std::string text;
    int exported = -1, total = -1;
    // The App's wallet in this fixture has no addresses. The callback is checked without pumping,
    // so with no addresses to export it answers at once.
    sim_.app.exportAllKeys([&](const std::string& t, int e, int n) {
        text = t;
        exported = e;
        total = n;
    });
    EXPECT_EQ(text, "# No addresses to export\n");
    EXPECT_EQ(exported, 0);
    EXPECT_EQ(total, 0);
    bool heard = false;
    // backupWallet also answers at once here; heard is checked without a pump.
    sim_.app.backupWallet("b.txt", [&](bool ok, const std::string& message) {
        heard = true;
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, "No addresses to back up.");
    });
    EXPECT_TRUE(heard);
}

// A key of the second wallet pasted into the import dialog, exported back
// through the export dialog, and the wallet backed up from the backup dialog.
TEST_F(AppKeys, KeyDialogsImportExportAndBackUp) {
    App& app = sim_.app;
    // The harness draws all three dialogs on each frame. press() finds items through the observer
    // installed next, so the observer must be set before any press.
    test::AppDialogHarness dialogs([&] {
        app.renderImportKeyDialog();
        app.renderExportKeyDialog();
        app.renderBackupDialog();
    });
    app.keyDialogItemObserver = dialogs.observer();
    test::TraceLog trace;
    const std::string tB = b_.call("getnewaddress").get<std::string>();
    const std::string wif = b_.call("dumpprivkey", json::array({tB})).get<std::string>();

    app.importKeyKind = 0;
    app.importKeyDialogOpen = true;
    // The clipboard holds the key with a newline. Paste must strip that newline, as the check
    // below shows.
    ImGui::SetClipboardText((wif + "\n").c_str());
    dialogs.press("paste");
    ASSERT_EQ(std::string(app.importKeyInput), wif);
    dialogs.press("import");
    // importInProgress clears when the node's answer has been handled. importDone and the message
    // then describe the result.
    ASSERT_TRUE(sim_.pumpUntil([&] { return !app.importInProgress; }));
    EXPECT_TRUE(app.importDone) << app.importResultMessage;
    EXPECT_EQ(app.importedAddress, tB);
    EXPECT_TRUE(trace.saw("Settings / Import key", "importprivkey"));  // with its full rescan
    dialogs.press("close");
    // Closing the dialog empties the key buffer, so the pasted key does not stay in memory.
    EXPECT_EQ(app.importKeyInput[0], '\0');
    ASSERT_TRUE(sim_.pumpUntil([&] { return holds(app.walletState.tAddresses, tB); }));

    app.exportKeyDialogOpen = true;
    app.exportKeyAddress = tB;
    dialogs.press("export");
    ASSERT_TRUE(sim_.pumpUntil([&] { return !app.exportKeyFetching; }));
    EXPECT_EQ(std::string(app.exportKeyResult), wif) << "the key comes back unchanged";
    dialogs.press("close");
    // One more frame must be drawn after close before the exported key buffer is found empty.
    dialogs.frames(1);
    EXPECT_EQ(app.exportKeyResult[0], '\0');

    const fs::path file = fs::path(util::Platform::getHomeDir()) / "dialog-backup.txt";
    app.backupDialogOpen = true;
    // strcpy needs backupPathInput to hold the whole home-folder path and its terminator.
    std::strcpy(app.backupPathInput, file.c_str());
    dialogs.press("create");
    ASSERT_TRUE(sim_.pumpUntil([&] { return !app.backupResultMessage.empty(); }));
    EXPECT_TRUE(app.backupResultOk) << app.backupResultMessage;
    // The dialog's backup contains the imported key, so export and backup cover keys added during
    // the session.
    EXPECT_NE(test::readFile(file).find(wif), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(AppKeysOffline, EveryActionRefusesWithoutANode) {
    // No node is started, so every action must refuse. Each answer is checked without pumping,
    // which means each one replies at once.
    AppSim sim;
    Imported imported;
    sim.app.importPrivateKey("x", 0, [&](bool ok, const std::string& m, const std::string& a) { imported = {true, ok, m, a}; });
    EXPECT_TRUE(imported.heard);
    EXPECT_EQ(imported.message, "Not connected");
    sim.app.sweepPrivateKey("x", 0, 0, "");
    EXPECT_EQ(sim.app.sweepState, rules::kSweepFailed);
    EXPECT_EQ(sim.app.sweepStatus, "Not connected to the daemon.");
    std::string key = "unset";
    // With no node, exportPrivateKey hands back an empty string instead of leaving key untouched.
    sim.app.exportPrivateKey("zs1x", [&](const std::string& k) { key = k; });
    EXPECT_EQ(key, "");
    int total = -1;
    std::string text = "unset";
    sim.app.exportAllKeys([&](const std::string& t, int, int n) {
        text = t;
        total = n;
    });
    // This differs from a connected empty wallet, which gets the "# No addresses to export" line.
    // Offline, the text is empty and the total is 0.
    EXPECT_EQ(text, "");
    EXPECT_EQ(total, 0);
    std::string backupMessage;
    sim.app.backupWallet("b.txt", [&](bool, const std::string& m) { backupMessage = m; });
    EXPECT_EQ(backupMessage, "Not connected");
    std::string seedError;
    sim.app.exportSeedPhrase([&](bool, bool, const std::string&, const std::string& e) { seedError = e; });
    EXPECT_EQ(seedError, "Not connected to the daemon.");
}

TEST(AppKeysSeed, SeedWalletLegacyWalletAndOldNode) {
    struct Case {
        const char* name;
        const char* arg;
        const char* env;
        bool ok, noSeed;
        const char* errorPart;
    };
    // The first case's errorPart is empty, and find("") always returns 0, so its error check
    // always passes. The ok branch then requires the error to be empty.
    const Case cases[] = {
        {"seed wallet", "-usemnemonic=1", nullptr, true, false, ""},
        {"legacy wallet", nullptr, nullptr, false, true, "not derived from a mnemonic"},
        {"node without the method", "-usemnemonic=1", "QUORVEX_SIM_TOO_OLD", false, false, "Method not found"},
    };
    for (const Case& c : cases) {
        // Each case gets its own App and node, so node arguments and environment never carry over
        // between cases.
        AppSim sim;
        if (c.arg) sim.node().args.push_back(c.arg);
        if (c.env) sim.node().env[c.env] = "1";
        ASSERT_TRUE(sim.startNode()) << c.name;
        sim.app.tryConnect();
        ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && !sim.app.connectInFlight; }));
        // The trace starts after connecting, so it records only calls made for the seed export.
        test::TraceLog trace;
        bool heard = false, ok = false, noSeed = false;
        std::string phrase, error;
        sim.app.exportSeedPhrase([&](bool o, bool n, const std::string& p, const std::string& e) {
            heard = true;
            ok = o;
            noSeed = n;
            phrase = p;
            error = e;
        });
        ASSERT_TRUE(sim.pumpUntil([&] { return heard; })) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name << ": " << error;
        EXPECT_EQ(noSeed, c.noSeed) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(trace.saw("Settings / Export seed phrase", "z_exportmnemonic")) << c.name;
        if (c.ok) {
            EXPECT_EQ(phrase, sim.node().call("z_exportmnemonic")["mnemonic"].get<std::string>()) << c.name;
            // 23 blanks separate 24 words. The phrase must match the node's own z_exportmnemonic
            // answer exactly.
            EXPECT_EQ(std::count(phrase.begin(), phrase.end(), ' '), 23) << c.name;
            EXPECT_EQ(error, "") << c.name;
        } else {
            // Every failing case, including the legacy wallet flagged noSeed, must return no
            // phrase.
            EXPECT_EQ(phrase, "") << c.name;
        }
    }
}

}  // namespace
}  // namespace quorvex
