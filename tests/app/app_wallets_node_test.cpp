// Wallets outside the node data folder opened in place: the simulated node
// writes a linked wallet through its link, and the App's own node, switched
// to an outside wallet by the wallets dialog, leaves a payment in the
// outside file (the default RPC port: the CTest lock rpcport21769).
#include "app_own_sim_node.h"

#include "../daemon/node_test_support.h"
#include "daemon/embedded_daemon.h"
#include "rpc/rpc_client.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "wallet/wallet_file_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace w = ui::wallets;
using json = nlohmann::json;

// Adds the transparent and shielded key counts from a summary read with the standard cap.
std::uint32_t keysIn(const fs::path& file) {
    const wallet::WalletFileSummary s = wallet::summarizeWalletFile(file.string(), wallet::kWalletSummaryCap);
    return s.transparentKeys + s.shieldedKeys;
}

std::uint32_t transactionsIn(const fs::path& file) {
    return wallet::summarizeWalletFile(file.string(), wallet::kWalletSummaryCap).transactions;
}

// A wallet made by a separate simulated node is copied outside and linked into a new node folder
// under a wallet-ip name. The node is then started on that name. After a new shielded key is
// created, the link must still be a link and the outside file must hold exactly one more key.
TEST(LinkedWallet, TheSimulatedNodeWritesThroughASymbolicLink) {
    qt::disableCoreFiles();
    qt::TempDir outside;
    qt::TempDir nodeDir;
    {
        qt::simnode::SimNode maker(outside / "maker");
        ASSERT_TRUE(maker.start());
        maker.call("getnewaddress");
        maker.stop();
        // The copy is taken after the maker has stopped, so the copy holds the maker's new
        // address.
        fs::copy_file(outside / "maker" / "wallet.dat", outside / "cold.dat");
    }
    const std::uint32_t before = keysIn(outside / "cold.dat");
    qt::simnode::SimNode node(nodeDir.path());
    // create_symlink needs the parent folder to exist, so the node folder is made first.
    fs::create_directories(nodeDir.path());
    fs::create_symlink(outside / "cold.dat", nodeDir / "wallet-ip-00000001.dat");
    node.args.push_back("-wallet=wallet-ip-00000001.dat");
    ASSERT_TRUE(node.start());
    node.call("z_getnewaddress");
    node.stop();
    EXPECT_TRUE(fs::is_symlink(nodeDir / "wallet-ip-00000001.dat")) << "the link stays a link";
    EXPECT_EQ(keysIn(outside / "cold.dat"), before + 1) << "the outside file has the new key";
}

class WalletsNode : public qt::OwnSimNode {
protected:
    // Waits for the switch task to finish so it cannot outlive the test.
    void TearDown() override {
        EXPECT_TRUE(qt::waitUntil([&] { return !app().tasks.isRunning("Switch wallet"); }, 60));
    }
    // Runs the outcome handler on every pumped frame, the step that finishes or reverts a switch.
    void frameSteps() override { app().handleWalletSwitchOutcome(); }

    qt::ScopedEnv control_{"QUORVEX_SIM_CONTROL", "1"};
};

TEST_F(WalletsNode, AnOutsideWalletOpenedInPlaceReceivesAPayment) {
    ASSERT_TRUE(connected());
    // An outside wallet: a copy of a wallet made by a node of its own.
    qt::TempDir outside;
    {
        qt::simnode::SimNode maker(outside / "maker");
        ASSERT_TRUE(maker.start());
        maker.call("getnewaddress");
        maker.stop();
    }
    const fs::path folder = fs::path(util::Platform::getHomeDir()) / "cold-wallets";
    fs::create_directories(folder);
    fs::copy_file(outside / "maker" / "wallet.dat", folder / "cold.dat");

    // The extra folder makes the dialog's scan list cold.dat. Opening that row switches to a link
    // name inside the node folder that resolves to the same file.
    app().walletIndex.addExtraFolder(folder.string());
    ui::WalletsDialog::show(&app());
    ui::WalletsDialog::scan();
    const auto& rows = ui::WalletsDialog::rows();
    const auto it = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.name == "cold.dat"; });
    ASSERT_NE(it, rows.end());
    const std::string link = w::externalLinkName(it->canonicalPath);
    ui::WalletsDialog::openWallet(&app(), *it);
    EXPECT_FALSE(ui::WalletsDialog::isOpen());
    EXPECT_EQ(app().settings->active_wallet_file, link);
    EXPECT_TRUE(fs::equivalent(sim_.nodeDir() / link, folder / "cold.dat"));

    // Waits until the switch has finished and the app has reconnected before any RPC call is made.
    ASSERT_TRUE(pump([&] { return !app().walletSwitchInProgress.load() && app().walletState.connected; }));
    ASSERT_TRUE(connected());
    const std::uint32_t before = transactionsIn(folder / "cold.dat");
    const std::string address = app().rpcClient->call("z_getnewaddress", json::array()).get<std::string>();
    app().rpcClient->call("sim_credit", json::array({address, "1.5"}));
    // Stopping the node and waiting for the default port to free up ensures the node has released
    // the wallet before the file is summarized.
    app().stopEmbeddedDaemon();
    ASSERT_TRUE(qt::waitUntil([] { return !daemon::EmbeddedDaemon::isDefaultPortInUse(); }, 60));
    EXPECT_GT(transactionsIn(folder / "cold.dat"), before) << "the outside file holds the payment";
}

TEST_F(WalletsNode, CreateMakesANewEmptyWalletAndSwitchesToIt) {
    ASSERT_TRUE(connected());
    ui::WalletsDialog::show(&app());
    // The typed name is trimmed, its inner space removed and a "wallet-" prefix added, so "  My
    // Savings.dat " becomes "wallet-MySavings.dat".
    ui::WalletsDialog::createWallet(&app(), "  My Savings.dat ");
    EXPECT_FALSE(ui::WalletsDialog::isOpen());
    EXPECT_EQ(app().settings->active_wallet_file, "wallet-MySavings.dat");
    ASSERT_TRUE(pump([&] { return !app().walletSwitchInProgress.load() && app().walletState.connected; }));
    ASSERT_TRUE(connected());
    // Phase 4 is the failure state, so its text is printed if the switch failed.
    EXPECT_NE(app().walletSwitchPhase.load(), 4) << app().switchFailureText;
    EXPECT_TRUE(fs::exists(sim_.nodeDir() / "wallet-MySavings.dat"));
    EXPECT_EQ(app().settings->active_wallet_file, "wallet-MySavings.dat");
}

}  // namespace
}  // namespace quorvex
