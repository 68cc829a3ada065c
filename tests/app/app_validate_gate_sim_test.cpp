// The validate-address dialog and the debug-options gate against simulated
// nodes: an own shielded address is valid and owned, one of a second wallet
// valid and not owned, garbage invalid; on an encrypted wallet the right
// passphrase opens the gate and leaves the wallet locked as it was, and after
// five wrong ones the next try is refused without reaching the node.
#include "app_sim_fixture.h"
#include "rpc_trace_log.h"

#include "harness/imgui_harness.h"
#include "ui/pages/dialogs/validate_address_dialog.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
using ui::ValidateAddressDialog;

constexpr const char* kPassphrase = "tumbled orchard lantern";

TEST(ValidateGateSim, OwnOtherAndGarbageAddresses) {
    ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
    AppSim sim;
    test::TraceLog trace;  // after the App: its console takes the hook when built
    ASSERT_TRUE(sim.startNode());
    const std::string own = sim.node().call("z_getnewaddress").get<std::string>();
    const std::string ownT = sim.node().call("getnewaddress").get<std::string>();
    test::TempDir otherDir;
    test::simnode::SimNode other(otherDir.path());
    ASSERT_TRUE(other.start());
    const std::string foreign = other.call("z_getnewaddress").get<std::string>();
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected; }));

    trace.listen();  // the connection may have handed the hook on
    test::ImGuiHarness imgui;
    const auto frame = [&] { ValidateAddressDialog::render(&sim.app); };
    struct Case {
        std::string input;
        bool valid;
        bool mine;
        const char* type;
    };
    const Case cases[] = {
        {"  " + own + "\n", true, true, "Shielded (z-address)"},
        {ownT, true, true, "Transparent (t-address)"},
        {foreign, true, false, "Shielded (z-address)"},
        {"zs1garbage", false, false, ""},
    };
    for (const Case& c : cases) {
        ValidateAddressDialog::show();
        ValidateAddressDialog::setInput(c.input);
        imgui.runFrames(3, frame);
        const auto& hits = ValidateAddressDialog::hitAreas();
        imgui.click(ImVec2((hits.validateMin.x + hits.validateMax.x) * 0.5f,
                           (hits.validateMin.y + hits.validateMax.y) * 0.5f),
                    frame);
        ASSERT_TRUE(ValidateAddressDialog::isValidating()) << c.input;
        ASSERT_TRUE(sim.pumpUntil([] { return ValidateAddressDialog::hasResult(); })) << c.input;
        const auto& reply = ValidateAddressDialog::reply();
        EXPECT_TRUE(reply.error.empty()) << reply.error;
        EXPECT_EQ(reply.valid, c.valid) << c.input;
        if (c.valid) {
            EXPECT_EQ(reply.mine, c.mine) << c.input;
            EXPECT_EQ(ValidateAddressDialog::typeText(), c.type) << c.input;
        }
        imgui.runFrames(2, frame);
    }
    EXPECT_EQ(trace.count("Receive tab / Validate address", "validateaddress"), 4);
    EXPECT_EQ(trace.count("Receive tab / Validate address", "z_validateaddress"), 0);
    ValidateAddressDialog::close();
}

TEST(ValidateGateSim, GateOnAnEncryptedWallet) {
    AppSim sim;
    sim.node().args.push_back("-experimentalfeatures");
    sim.node().args.push_back("-developerencryptwallet");
    ASSERT_TRUE(sim.startNode());
    sim.node().call("encryptwallet", json::array({kPassphrase}));
    EXPECT_EQ(sim.node().waitExit(), 0);
    ASSERT_TRUE(sim.startNode());
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && sim.app.walletState.encrypted; }));
    ASSERT_TRUE(sim.app.walletState.locked);

    test::TraceLog trace;
    const auto verify = [&](const std::string& credential) {
        std::optional<bool> answer;
        sim.app.verifyDebugCredential(credential, [&answer](bool ok) { answer = ok; });
        sim.pumpUntil([&] { return answer.has_value(); });
        return answer;
    };
    EXPECT_EQ(verify(kPassphrase), true);
    // The check unlocked a wallet that was locked before: it is locked again
    // at once, and the node says so.
    EXPECT_TRUE(sim.pumpUntil([&] { return trace.count("walletlock") == 1 && !sim.app.lockUnlockBusy; }));
    EXPECT_TRUE(sim.app.walletState.locked);
    EXPECT_EQ(sim.node().call("getwalletinfo").value("unlocked_until", -1), 0);

    for (int i = 1; i <= 5; ++i) EXPECT_EQ(verify("marble quarry whisper"), false) << i;
    EXPECT_EQ(trace.count("walletpassphrase"), 6);
    bool answered = true;
    sim.app.verifyDebugCredential(kPassphrase, [&](bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    EXPECT_EQ(trace.count("walletpassphrase"), 6);
}

}  // namespace
}  // namespace quorvex
