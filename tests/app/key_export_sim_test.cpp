// The key dialogs against a simulated node: one address's key revealed in a
// headless ImGui, and every key of the wallet written to the key file, whose
// keys a second, fresh wallet then imports.
#include "app_sim_fixture.h"

#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "test_support.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "ui/pages/dialogs/key_export_rules.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/overlay_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
using test::TempDir;
namespace simnode = test::simnode;
namespace ke = ui::key_export;

// Hands out ids from a counter that starts at 1 and rises by one per call, so every texture the
// dialog creates gets its own id and creation always reports success.
bool fakeTexture(const unsigned char*, int, int, ImTextureID* out) {
    static int next = 0;
    *out = static_cast<ImTextureID>(++next);
    return true;
}
// Release has nothing to free, since the fake ids own no memory.
void dropTexture(ImTextureID) {}

class KeyExportSim : public ::testing::Test {
protected:
    // The order matters: the schema and texture hooks must be in place and the overlay state
    // cleared before any dialog draws, and the App only counts as ready once it is connected with
    // no connection attempt still in flight.
    void SetUp() override {
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::TextureHooks hooks;
        hooks.createTexture = &fakeTexture;
        hooks.releaseTexture = &dropTexture;
        ui::SetTextureHooks(hooks);
        ui::detail::ResetOverlayState();
        ASSERT_TRUE(sim_.startNode());
        sim_.runRefreshStep = false;
        sim_.app.tryConnect();
        ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.walletState.connected && !sim_.app.connectInFlight; }));
    }
    // The dialogs are reached through static calls, so their state outlives the fixture; closing
    // both keeps one test's dialog from showing in the next.
    void TearDown() override {
        ui::KeyExportDialog::close();
        ui::ExportAllKeysDialog::close();
    }

    // App frames with the dialogs drawn until done() holds.
    bool pumpUntil(const std::function<bool()>& done) {
        // Each step of the App's pump also draws one frame of both dialogs before done() is
        // checked.
        return sim_.pumpUntil([&] {
            imgui_.runFrame(frame_);
            return done();
        });
    }
    void click(ImVec2 min, ImVec2 max) {
        // Clicks the centre of the rectangle, e.g. min (10,20) and max (30,40) give (20,30), then
        // draws two more frames so the dialog acts on the click before the test reads its state.
        imgui_.click(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), frame_);
        imgui_.runFrames(2, frame_);
    }

    // The wallet's addresses as the App's lists hold them.
    void loadAddressLists() {
        WalletState& w = sim_.app.walletState;
        // Both lists are cleared first, so calling this again leaves no duplicates, and
        // rebuildAddressList runs only once both are filled.
        w.zAddresses.clear();
        w.tAddresses.clear();
        for (const json& a : sim_.node().call("z_listaddresses")) w.zAddresses.emplace_back(a.get<std::string>());
        for (const json& a : sim_.node().call("getaddressesbyaccount", json::array({""}))) {
            w.tAddresses.emplace_back(a.get<std::string>());
        }
        w.rebuildAddressList();
    }

    AppSim sim_;
    test::ImGuiHarness imgui_;
    std::function<void()> frame_ = [this] {
        ui::KeyExportDialog::render(&sim_.app);
        ui::ExportAllKeysDialog::render(&sim_.app);
    };
};

TEST_F(KeyExportSim, ShieldedKeyMaskedThenShownAndViewingKeyShownAtOnce) {
    // The node's own answers are what the dialog's fetched keys must match.
    const std::string z = sim_.node().call("z_getnewaddress").get<std::string>();
    const std::string spending = sim_.node().call("z_exportkey", json::array({z})).get<std::string>();
    const std::string viewing = sim_.node().call("z_exportviewingkey", json::array({z})).get<std::string>();

    // The key is fetched only after the reveal button is clicked; the four frames first lay the
    // dialog out so hitAreas() holds real positions.
    ui::KeyExportDialog::show(z, ke::kPrivateKey);
    imgui_.runFrames(4, frame_);
    click(ui::KeyExportDialog::hitAreas().revealMin, ui::KeyExportDialog::hitAreas().revealMax);
    ASSERT_TRUE(pumpUntil([] { return !ui::KeyExportDialog::key().empty(); }));
    EXPECT_EQ(ui::KeyExportDialog::key(), spending);
    // A fetched spending key stays masked: not revealed and no QR texture made.
    EXPECT_FALSE(ui::KeyExportDialog::isRevealed());
    EXPECT_EQ(ui::KeyExportDialog::qrTexture(), ImTextureID_Invalid);
    imgui_.runFrames(6, frame_);  // the card settles around the key
    // Revealing makes the QR code, so a texture id from fakeTexture appears.
    click(ui::KeyExportDialog::hitAreas().toggleMin, ui::KeyExportDialog::hitAreas().toggleMax);
    EXPECT_TRUE(ui::KeyExportDialog::isRevealed());
    EXPECT_NE(ui::KeyExportDialog::qrTexture(), ImTextureID_Invalid);

    ui::KeyExportDialog::show(z, ke::kViewingKey);
    imgui_.runFrames(4, frame_);
    click(ui::KeyExportDialog::hitAreas().revealMin, ui::KeyExportDialog::hitAreas().revealMax);
    ASSERT_TRUE(pumpUntil([] { return !ui::KeyExportDialog::key().empty(); }));
    EXPECT_EQ(ui::KeyExportDialog::key(), viewing);
    // Unlike the spending key, a viewing key is shown at once with its QR code.
    EXPECT_TRUE(ui::KeyExportDialog::isRevealed());
    EXPECT_NE(ui::KeyExportDialog::qrTexture(), ImTextureID_Invalid);
}

TEST_F(KeyExportSim, EveryKeyOfTheWalletGoesToA0600FileThatAnotherWalletImports) {
    // Two shielded and one transparent address are added; the lists may hold more, hence the lower
    // bounds below.
    for (int i = 0; i < 2; ++i) sim_.node().call("z_getnewaddress");
    sim_.node().call("getnewaddress");
    loadAddressLists();
    const WalletState& w = sim_.app.walletState;
    ASSERT_GE(w.zAddresses.size(), 2u);
    ASSERT_GE(w.tAddresses.size(), 1u);
    // Every address in both lists is expected to yield one exported key.
    const int total = static_cast<int>(w.zAddresses.size() + w.tAddresses.size());

    ui::ExportAllKeysDialog::show();
    // The name is read before the export, since the result path is built from it.
    const std::string name = ui::ExportAllKeysDialog::fileName();
    imgui_.runFrames(4, frame_);
    click(ui::ExportAllKeysDialog::hitAreas().exportMin, ui::ExportAllKeysDialog::hitAreas().exportMax);
    ASSERT_TRUE(pumpUntil([] { return !ui::ExportAllKeysDialog::isRunning(); }));
    EXPECT_EQ(ui::ExportAllKeysDialog::exported(), total);
    const std::string path = util::Platform::getConfigDir() + name;
    EXPECT_EQ(ui::ExportAllKeysDialog::resultPath(), path);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the key file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // For every address, the key the node reports for it, under its own line.
    const std::string text = test::readFile(path);
    // Each key must sit on the line right after its address header and end with a newline.
    for (const AddressInfo& a : w.zAddresses) {
        const std::string key = sim_.node().call("z_exportkey", json::array({a.address})).get<std::string>();
        EXPECT_NE(text.find("# Address: " + a.address + "\n" + key + "\n"), std::string::npos) << a.address;
    }
    for (const AddressInfo& a : w.tAddresses) {
        const std::string key = sim_.node().call("dumpprivkey", json::array({a.address})).get<std::string>();
        EXPECT_NE(text.find("# Address: " + a.address + "\n" + key + "\n"), std::string::npos) << a.address;
    }

    // A fresh wallet takes every key in the file and then holds every address.
    TempDir otherDir;
    // The second node runs in its own temporary directory, apart from the first node's wallet.
    simnode::SimNode other(otherDir.path());
    ASSERT_TRUE(other.start());
    std::istringstream lines(text);
    std::string line;
    bool shielded = false;
    int imported = 0;
    // Section headers start with '#', so they are checked before comment lines are skipped; every
    // other non-empty line is a key, sent to z_importkey in the shielded section and importprivkey
    // otherwise.
    while (std::getline(lines, line)) {
        if (line == "# === Z-Addresses (Shielded) ===") shielded = true;
        if (line == "# === T-Addresses (Transparent) ===") shielded = false;
        if (line.empty() || line[0] == '#') continue;
        other.call(shielded ? "z_importkey" : "importprivkey", json::array({line}));
        ++imported;
    }
    // A match shows the file holds exactly one key line per address.
    EXPECT_EQ(imported, total);
    const json zOther = other.call("z_listaddresses");
    const json tOther = other.call("getaddressesbyaccount", json::array({""}));
    // Every address of the first wallet must now be listed by the second.
    for (const AddressInfo& a : w.zAddresses) {
        EXPECT_NE(std::find(zOther.begin(), zOther.end(), json(a.address)), zOther.end()) << a.address;
    }
    for (const AddressInfo& a : w.tAddresses) {
        EXPECT_NE(std::find(tOther.begin(), tOther.end(), json(a.address)), tOther.end()) << a.address;
    }
}

}  // namespace
}  // namespace quorvex
