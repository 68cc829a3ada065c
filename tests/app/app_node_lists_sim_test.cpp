// What the wallet makes of a simulated node's money figures and address
// lists, read back where the user meets them (the App's whole frame at
// 1280x800 in the wallet's fonts) and in the files and calls they lead to:
// a total the node refuses is no balance on the Market page, in the wallets
// dialog or in wallets.json; texts in the node's address lists that are no
// address are no rows and cost no ownership questions; a wallet without an
// address offers both kinds on Receive, and the node makes the one asked for.
#include "app_sim_fixture.h"

#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/receive/receive_page.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/theme/typography.h"
#include "util/wallet_index.h"
#include "widgets/widget_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
namespace fs = std::filesystem;

const std::string kDash = "\xE2\x80\x94";

// The App's whole frame at 1280x800 in the wallet's own fonts (which hold
// the dash), forgotten before the harness goes.
class AppFrame {
public:
    AppFrame() : fontsLoaded(ui::Typography::instance().load(harness.io(), 1.0f)) { test::resetMainWindowGlobals(); }
    ~AppFrame() { ui::Typography::instance().forgetAtlas(harness.io().Fonts); }
    AppFrame(const AppFrame&) = delete;
    AppFrame& operator=(const AppFrame&) = delete;

    // Frames of the App on page; the drawn text without blanks.
    std::string draw(App& app, NavPage page, int frames = 3) {
        app.setCurrentPage(page);
        harness.runFrames(frames, [&] { app.render(); });
        return test::drawnText(ImGui::GetDrawData());
    }
    void click(App& app, ImVec2 at) {
        harness.click(at, [&] { app.render(); });
    }

    test::ImGuiHarness harness{test::ImGuiHarnessOptions{.displaySize = ImVec2(1280, 800), .defaultFont = false}};
    const bool fontsLoaded;
};

std::string runs() {
    std::string out;
    for (const std::string& run : test::drawnTextRuns()) out += "[" + run + "]";
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Waits until no address job runs or is asked for.
bool addressJobDone(AppSim& sim) {
    return sim.pumpUntil(
        [&] {
            return !sim.app.addressRefreshRequested &&
                   !sim.app.refreshService.isInFlight(services::NetworkRefreshService::Job::Addresses);
        },
        60);
}

WalletIndexEntry savedEntry(const std::string& file) {
    WalletIndex index;
    index.load();
    const WalletIndexEntry* entry = index.find(file);
    return entry ? *entry : WalletIndexEntry{};
}

// A node whose total is not the sum of its parts, before any good figure: the
// Overview shows "—", and so do the Market page's totals and the wallets
// dialog's row of the open wallet; wallets.json stores no balance for it.
// Once the node's figures add up, they are shown and stored.
TEST(NodeFiguresOnSimNode, ARefusedTotalIsNeverShownOrStoredAsABalance) {
    AppSim sim;
    AppFrame frame;
    ASSERT_TRUE(frame.fontsLoaded);
    sim.app.settings->balance_layout = "classic";
    sim.app.settings->reduce_motion = true;
    sim.node().env["QUORVEX_SIM_MALFORMED"] = "z_gettotalbalance:parts";
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    node.call("getnewaddress");
    node.call("sim_credit", json::array({z, 1.0}));
    // A second wallet file beside it, seen before with its own balance.
    test::writeFile(AppSim::nodeDir() / "wallet-b.dat", std::string(4096, '\0'));
    WalletIndexEntry other;
    other.file = other.name = "wallet-b.dat";
    other.balance = 3.5;
    other.addresses = 2;
    other.lastOpened = 1700000000;
    sim.app.walletIndex.upsert(other);
    sim.app.walletState.market.usd = 2.0;
    sim.app.walletState.market.btc = 0.00001;

    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] {
        const WalletState& w = sim.app.walletState;
        return w.balanceFiguresRefused && w.lastAddressRefresh > 0 && !w.zAddresses.empty() &&
               !savedEntry("wallet.dat").identity.empty();
    }, 90));
    ASSERT_TRUE(addressJobDone(sim));

    // The Overview, as before.
    frame.draw(sim.app, NavPage::Overview);
    EXPECT_EQ(ui::lastClassicLayout().cardValue[0], kDash);

    // The Market page: a dash in each total's place, never a zero.
    std::string text = frame.draw(sim.app, NavPage::Market);
    EXPECT_TRUE(has(text, "$" + kDash + "USD")) << runs();
    EXPECT_TRUE(has(text, kDash + "QRVX")) << runs();
    EXPECT_TRUE(has(text, "Z" + kDash + "\xC2\xB7T" + kDash)) << runs();
    EXPECT_FALSE(has(text, "0.00000000QRVX")) << runs();
    EXPECT_FALSE(has(text, "Z0.0000")) << runs();
    EXPECT_FALSE(has(text, "$0.000000USD")) << runs();
    EXPECT_FALSE(has(text, "BTC")) << "no BTC value of an unknown total: " << runs();

    // The wallets dialog: the open wallet's row reads a dash; the other keeps its own.
    ui::WalletsDialog::show(&sim.app);
    ASSERT_TRUE(sim.pumpUntil([&] {
        frame.harness.runFrame([&] { sim.app.render(); });
        return ui::WalletsDialog::rows().size() == 2 && has(test::drawnText(ImGui::GetDrawData()), "3.5000QRVX");
    }, 30)) << runs();
    text = frame.draw(sim.app, NavPage::Market, 2);
    EXPECT_TRUE(has(text, "wallet.dat")) << runs();
    EXPECT_TRUE(has(text, kDash + "QRVX\xC2\xB7")) << runs();
    EXPECT_FALSE(has(text, "0.0000QRVX")) << runs();
    ui::WalletsDialog::close();

    // wallets.json: the wallet is recorded, its balance is not.
    WalletIndexEntry entry = savedEntry("wallet.dat");
    EXPECT_EQ(entry.identity, sim.app.walletHash());
    EXPECT_EQ(entry.addresses, 2);
    EXPECT_EQ(entry.balance, -1.0) << "never seen";
    EXPECT_EQ(savedEntry("wallet-b.dat").balance, 3.5);
    const std::string file = test::readFile(WalletIndex::getDefaultPath());
    EXPECT_FALSE(has(file, "\"balance\": 0.0")) << file;

    // The node's figures add up again: shown and stored.
    node.call("sim_clear", json::array({"z_gettotalbalance"}));
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.walletState.balanceFiguresRefused; }, 90));
    EXPECT_EQ(sim.app.walletState.totalBalance, 1.0);
    EXPECT_EQ(savedEntry("wallet.dat").balance, 1.0);
    text = frame.draw(sim.app, NavPage::Market);
    EXPECT_TRUE(has(text, "1.00000000QRVX")) << runs();
    EXPECT_TRUE(has(text, "$2.00USD")) << runs();
}

// A node whose "z_listaddresses" and "getaddressesbyaccount" also list a
// thousand texts each that are no address ("zs1hostile...", "t1Hostile...")
// once showed them as rows ("1001 Z-addr") and asked "z_validateaddress"
// about each on every refresh. They are none of the wallet's: left out,
// counted in the one notice, and never asked about.
TEST(NodeListsOnSimNode, ListedTextsThatAreNoAddressAreNoRowsAndCostNoQuestions) {
    constexpr int kMadeUp = 1000;
    AppSim sim;
    AppFrame frame;
    ASSERT_TRUE(frame.fontsLoaded);
    sim.app.settings->balance_layout = "classic";
    sim.app.settings->reduce_motion = true;
    sim.node().env["QUORVEX_SIM_MADEUP_ADDRESSES"] = std::to_string(kMadeUp);
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string t = node.call("getnewaddress").get<std::string>();
    node.call("sim_credit", json::array({t, 2.0}));
    ASSERT_EQ(node.call("z_listaddresses").size(), static_cast<std::size_t>(kMadeUp + 1));
    ASSERT_EQ(node.call("getaddressesbyaccount", json::array({""})).size(), static_cast<std::size_t>(kMadeUp + 1));

    sim.app.tryConnect();
    const std::string notice = "The node's answers are inconsistent; " + std::to_string(2 * kMadeUp) +
                               " entries that are no address of this coin were left out.";
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            return !sim.app.walletState.zAddresses.empty() &&
                   test::toastCount(ui::NotificationType::Warning, notice) == 1;
        },
        90));
    // More address refreshes: each reads the lists again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(addressJobDone(sim));
        sim.app.requestAddressRefresh();
        ASSERT_TRUE(addressJobDone(sim));
    }

    std::vector<std::string> listed;
    for (const auto* list : {&sim.app.walletState.zAddresses, &sim.app.walletState.tAddresses})
        for (const AddressInfo& a : *list) listed.push_back(a.address);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> own = {t, z};
    std::sort(own.begin(), own.end());
    EXPECT_EQ(listed, own);
    EXPECT_EQ(node.call("sim_callcount", json::array({"z_validateaddress"})).get<int>(), 1)
        << "the wallet's one shielded address, asked once on this connection";
    EXPECT_GE(node.call("sim_callcount", json::array({"z_listaddresses"})).get<int>(), 4);
    EXPECT_EQ(test::toastCount(ui::NotificationType::Warning, notice), 1) << "one notice";

    // The home page: the two addresses, one of them shielded, nothing made up.
    ui::addressListState() = ui::AddressListState{};
    ui::addressListState().hideZeroBalances = false;
    const std::string text = frame.draw(sim.app, NavPage::Overview);
    EXPECT_EQ(ui::lastAddressList().rows.size(), 2u);
    EXPECT_EQ(ui::lastAddressList().countLine, "Showing 2 of 2 addresses");
    EXPECT_TRUE(has(text, "\xC2\xB7" "1Z-addr")) << runs();
    EXPECT_FALSE(has(text, "1001Z-addr")) << runs();
    EXPECT_FALSE(has(lower(text), "hostile")) << runs();
}

// A wallet without an address: Receive says so, as the home page does, and
// its buttons make one through the App; the node hears one new-address call
// and the page shows the new address.
TEST(ReceiveOnSimNode, AWalletWithoutAnAddressMakesOneFromReceive) {
    struct Case {
        bool shielded;
        const char* method;
    };
    for (const Case& c : {Case{true, "z_getnewaddress"}, Case{false, "getnewaddress"}}) {
        SCOPED_TRACE(c.method);
        ui::resetReceivePage();
        AppSim sim;
        AppFrame frame;
        ASSERT_TRUE(frame.fontsLoaded);
        ASSERT_TRUE(sim.startNode());
        test::simnode::SimNode& node = sim.node();
        ASSERT_TRUE(node.call("z_listaddresses").empty());
        ASSERT_TRUE(node.call("getaddressesbyaccount", json::array({""})).empty());
        sim.app.tryConnect();
        ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.lastAddressRefresh > 0; }, 90));

        const std::string text = frame.draw(sim.app, NavPage::Receive);
        const ui::ReceiveLayout& r = ui::lastReceiveLayout();
        ASSERT_EQ(r.view, ui::ReceiveLayout::NoAddresses) << runs();
        EXPECT_TRUE(has(text, "Noaddressesyet")) << runs();
        EXPECT_TRUE(has(text, "NewZ-Address")) << runs();
        EXPECT_TRUE(has(text, "NewT-Address")) << runs();
        EXPECT_FALSE(has(text, "Loadingaddresses")) << runs();

        frame.click(sim.app, c.shielded ? test::centreOf(r.newZMin, r.newZMax) : test::centreOf(r.newTMin, r.newTMax));
        const auto& list = c.shielded ? sim.app.walletState.zAddresses : sim.app.walletState.tAddresses;
        ASSERT_TRUE(sim.pumpUntil([&] { return !list.empty() && !ui::receiveSelectionState().generating; }, 60));
        EXPECT_EQ(node.call("sim_callcount", json::array({c.method})).get<int>(), 1);
        const json nodeList =
            c.shielded ? node.call("z_listaddresses") : node.call("getaddressesbyaccount", json::array({""}));
        ASSERT_EQ(nodeList.size(), 1u);
        const std::string made = nodeList[0].get<std::string>();
        EXPECT_EQ(list.front().address, made);

        // The page shows it.
        frame.draw(sim.app, NavPage::Receive);
        EXPECT_EQ(ui::lastReceiveLayout().view, ui::ReceiveLayout::Card);
        EXPECT_EQ(ui::paymentRequestState().qrPayload, made);
        ui::resetReceivePage();
    }
}

}  // namespace
}  // namespace quorvex
