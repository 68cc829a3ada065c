// The shield / merge / consolidate dialog: its rules by tables, then the
// dialog in a headless ImGui with a worker that is never started, so every
// posted task stays pending and its answer is applied by hand.
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/dialogs/shield_rules.h"

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_worker.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

namespace sh = shield;
using json = nlohmann::json;

TEST(ShieldRules, SourceCorrection) {
    struct Case {
        int t, z;
        bool consolidate;
        int source, expected;
    };
    // The rows give the rule. With inputs of one kind only, the source becomes that kind. With
    // both kinds it stays as chosen, except that consolidating forces shielded. With neither kind
    // it falls back to both.
    const Case cases[] = {
        {3, 0, false, sh::kSourceBoth, sh::kSourceTransparent},
        {0, 4, false, sh::kSourceBoth, sh::kSourceShielded},
        {3, 4, false, sh::kSourceBoth, sh::kSourceBoth},
        {0, 0, false, sh::kSourceBoth, sh::kSourceBoth},
        {0, 4, false, sh::kSourceTransparent, sh::kSourceShielded},
        {0, 0, false, sh::kSourceTransparent, sh::kSourceBoth},
        {3, 4, false, sh::kSourceTransparent, sh::kSourceTransparent},
        {3, 0, false, sh::kSourceShielded, sh::kSourceTransparent},
        {0, 0, false, sh::kSourceShielded, sh::kSourceBoth},
        {3, 4, true, sh::kSourceBoth, sh::kSourceShielded},
        {3, 4, true, sh::kSourceTransparent, sh::kSourceShielded},
        {3, 0, true, sh::kSourceShielded, sh::kSourceTransparent},
        {0, 0, true, sh::kSourceShielded, sh::kSourceBoth},
    };
    for (const Case& c : cases) {
        // Rows carry no label, so the failure message prints the counts, the flag and the chosen
        // source instead.
        EXPECT_EQ(sh::correctSource(c.source, c.t, c.z, c.consolidate), c.expected)
            << c.t << "/" << c.z << " consolidate " << c.consolidate << " source " << c.source;
    }
}

TEST(ShieldRules, SelectorsClampsAndShortening) {
    // Source indexes 0, 1 and 2 pick the transparent, shielded and any-address selectors, in that
    // order.
    EXPECT_EQ(sh::sourceSelectors(0), std::vector<std::string>{"ANY_TADDR"});
    EXPECT_EQ(sh::sourceSelectors(1), std::vector<std::string>{"ANY_SAPLING"});
    EXPECT_EQ(sh::sourceSelectors(2), std::vector<std::string>{"*"});
    // The fee is kept within 0 to 1 and the input limit within 1 to 100. A schema value is cut
    // down to a whole number, and anything under 1 falls back to 50.
    EXPECT_EQ(sh::clampFee(-1.0), 0.0);
    EXPECT_EQ(sh::clampFee(2.0), 1.0);
    EXPECT_EQ(sh::clampFee(0.0001), 0.0001);
    EXPECT_EQ(sh::clampInputLimit(0), 1);
    EXPECT_EQ(sh::clampInputLimit(500), 100);
    EXPECT_EQ(sh::inputLimitFromSchema(7.9f), 7);
    EXPECT_EQ(sh::inputLimitFromSchema(-1.0f), 50);  // missing entry
    EXPECT_EQ(sh::inputLimitFromSchema(0.5f), 50);

    // A 29-character destination keeps its first ten and last eight characters, with the escaped
    // three bytes between them; one of 20 characters comes back whole.
    const std::string z29 = "zs1abcdefghijklmnopqrstuvwxy";
    const std::string d29 = z29 + "z";
    ASSERT_EQ(d29.size(), 29u);
    EXPECT_EQ(sh::shortenConfirmDestination(d29), "zs1abcdefg\xE2\x80\xA6stuvwxyz");
    const std::string d20(20, 'q');
    EXPECT_EQ(sh::shortenConfirmDestination(d20), d20);
    // shortenAddress keeps 20 characters from each end around "..." only when the address is
    // longer than 50; at exactly 50 it is returned unchanged.
    const std::string longZ = std::string(30, 'a') + std::string(30, 'b');
    EXPECT_EQ(sh::shortenAddress(longZ, 50, 20, 20), std::string(20, 'a') + "..." + std::string(20, 'b'));
    EXPECT_EQ(sh::shortenAddress(std::string(50, 'c'), 50, 20, 20), std::string(50, 'c'));
}

TEST(ShieldRules, TallyParsing) {
    struct Case {
        const char* what;
        json transparent;
        json shielded;
        int t, z;
        double total;
        bool error;
    };
    // Of these rows only the first and last count: one has no confirmations and one is marked not
    // spendable. The last row has no amount, so it adds nothing.
    const json good = json::array({{{"confirmations", 3}, {"amount", 1.5}, {"spendable", true}},
                                   {{"confirmations", 0}, {"amount", 9.0}},
                                   {{"confirmations", 2}, {"amount", 7.0}, {"spendable", false}},
                                   {{"confirmations", 1}}});
    const json notes = json::array({{{"confirmations", 5}, {"amount", 2.0}, {"spendable", false}}, {{"amount", 4.0}}});
    // The first row's 3.5 is 1.5 from the transparent rows plus 2.0 from the first note; the
    // second note has no confirmations and is left out. Inputs that are not arrays add nothing and
    // raise no error, while a malformed entry sets the error.
    const Case cases[] = {
        {"counts spendable confirmed", good, notes, 2, 1, 3.5, false},
        {"not arrays", json::object(), json(), 0, 0, 0.0, false},
        {"entry not an object", json::array({1}), notes, 0, 0, 0.0, true},
        {"spendable not a boolean", json::array({{{"confirmations", 1}, {"spendable", "yes"}}}), notes, 0, 0, 0.0, true},
    };
    for (const Case& c : cases) {
        sh::InputTally tally;
        sh::addInputs(c.transparent, true, tally);
        // The shielded list is read only when the transparent one left no error, so an error row
        // keeps both counts at zero.
        if (tally.error.empty()) sh::addInputs(c.shielded, false, tally);
        EXPECT_EQ(tally.transparentCount, c.t) << c.what;
        EXPECT_EQ(tally.shieldedCount, c.z) << c.what;
        EXPECT_DOUBLE_EQ(tally.transparentTotal + tally.shieldedTotal, c.total) << c.what;
        EXPECT_EQ(!tally.error.empty(), c.error) << c.what;
    }
}

TEST(ShieldRules, TotalsAndFeeInWholeBaseUnits) {
    // Ten notes of 0.1: as doubles they sum to 0.9999999999999999.
    json tenths = json::array();
    for (int i = 0; i < 10; ++i) tenths.push_back({{"confirmations", 1}, {"amount", 0.1}});
    sh::InputTally tally;
    sh::addInputs(tenths, false, tally);
    sh::addInputs(json::array({{{"confirmations", 1}, {"amount", 0.2}}}), true, tally);
    // Summed in whole base units, the ten tenths give exactly 1.0; adding the transparent 0.2
    // gives exactly 1.2.
    EXPECT_EQ(tally.shieldedTotal, 1.0);
    EXPECT_EQ(sh::inputsOf(sh::kSourceBoth, tally).total, 1.2);
    // 0.000123456789 is 12345.6789 base units, which rounds to 12346, so the fee becomes
    // 0.00012346.
    EXPECT_EQ(sh::clampFee(0.000123456789), 0.00012346) << "the node takes no finer fee";
}

TEST(ShieldRules, PollResult) {
    struct Case {
        json result;
        const char* error;
        sh::PollOutcome outcome;
        const char* message;
    };
    // Only success and failed give an outcome. A failed row takes its message from error.message
    // when there is one. Any error text from the call gives Nothing, even over a success result.
    const Case cases[] = {
        {json::array({{{"status", "success"}}}), "", sh::PollOutcome::Success, ""},
        {json::array({{{"status", "failed"}, {"error", {{"message", "boom"}}}}}), "", sh::PollOutcome::Failed, "boom"},
        {json::array({{{"status", "failed"}}}), "", sh::PollOutcome::Failed, ""},
        {json::array({{{"status", "queued"}}}), "", sh::PollOutcome::Nothing, ""},
        {json::array({{{"status", "cancelled"}}}), "", sh::PollOutcome::Nothing, ""},
        {json::array(), "", sh::PollOutcome::Nothing, ""},
        {json::array({{{"status", "success"}}}), "timeout", sh::PollOutcome::Nothing, ""},
    };
    for (const Case& c : cases) {
        const sh::PollReading r = sh::readPollResult(c.result, c.error);
        EXPECT_EQ(r.outcome, c.outcome) << c.result.dump();
        EXPECT_EQ(r.message, c.message) << c.result.dump();
    }
    // The dialog's texts for the failed cases.
    ShieldDialog::open(sh::kModeShield);
    // A failure without a message is shown as Unknown error and ends the dialog; a cancelled
    // operation leaves the dialog not done.
    ShieldDialog::applyPollResult(json::array({{{"status", "failed"}}}), "");
    EXPECT_EQ(ShieldDialog::statusText(), "Operation failed: Unknown error");
    EXPECT_TRUE(ShieldDialog::isDone());
    ShieldDialog::open(sh::kModeShield);
    ShieldDialog::applyPollResult(json::array({{{"status", "cancelled"}}}), "");
    EXPECT_FALSE(ShieldDialog::isDone());
    ShieldDialog::close();
}

class ShieldDialogUi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(builtinUiSchemaText(), "embedded"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();  // never started
        app.walletState.connected = true;
    }
    void TearDown() override { ShieldDialog::close(); }

    // Counts the tasks the dialog has queued on the idle worker, which is how each test sees what
    // it asked the node for.
    std::size_t posted() const { return app.rpcWorker->pendingTaskCount(); }
    // Adds a shielded address with the given balance to the wallet state the dialog reads.
    void addZ(const std::string& address, double balance) {
        AddressInfo a(address);
        a.type = "shielded";
        a.balance = balance;
        app.walletState.zAddresses.push_back(a);
    }

    test::ImGuiHarness imgui;
    App app;
    std::function<void()> frame = [this] { ShieldDialog::render(&app); };
};

TEST_F(ShieldDialogUi, NoShieldedAddressShowsHintAndCreateButton) {
    // With no shielded address the source stays "*", the hint shows and the main button is
    // disabled, with the tooltip checked below.
    ShieldDialog::open(sh::kModeShield);
    imgui.runFrames(4, frame);
    const auto& hits = ShieldDialog::hitAreas();
    EXPECT_STREQ(ShieldDialog::fromAddress(), "*");
    EXPECT_TRUE(hits.noAddressHint);
    EXPECT_FALSE(hits.mainEnabled);
    imgui.moveMouse(test::centreOf(hits.mainMin, hits.mainMax), frame);
    // Two frames after the move let the hover register and the tooltip text be recorded.
    imgui.runFrames(2, frame);
    EXPECT_EQ(hits.tooltip, "Select z-address...");

    // The create button posts one task. Applying that task's answer fills in the target and
    // enables the main button.
    imgui.click(test::centreOf(hits.createMin, hits.createMax), frame);
    EXPECT_TRUE(ShieldDialog::isCreatingAddress());
    EXPECT_EQ(posted(), 1u);
    ShieldDialog::applyNewAddress("zs1freshaddress", "");
    imgui.runFrames(2, frame);
    EXPECT_STREQ(ShieldDialog::toAddress(), "zs1freshaddress");
    EXPECT_TRUE(hits.noAddressHint);  // until the address refresh lists it
    EXPECT_TRUE(hits.mainEnabled);
}

TEST_F(ShieldDialogUi, PreselectsLargestSpendableAndConfirmsBeforeSubmitting) {
    addZ("zs1small", 1.0);
    addZ("zs1large", 5.0);
    ShieldDialog::open(sh::kModeShield);
    imgui.runFrames(4, frame);
    // Of the two addresses, the one with the larger balance is picked.
    EXPECT_STREQ(ShieldDialog::toAddress(), "zs1large");
    const auto& hits = ShieldDialog::hitAreas();
    // The first click only moves to the confirm step and posts nothing; the second click posts the
    // submission.
    imgui.click(test::centreOf(hits.mainMin, hits.mainMax), frame);
    EXPECT_TRUE(ShieldDialog::inConfirmStep());
    EXPECT_EQ(posted(), 0u);
    imgui.click(test::centreOf(hits.mainMin, hits.mainMax), frame);
    EXPECT_EQ(posted(), 1u);
    EXPECT_TRUE(ShieldDialog::isSubmitting());
    EXPECT_EQ(ShieldDialog::statusText(), "Submitting operation...");
}

TEST_F(ShieldDialogUi, BatchWarningFollowsTheLimit) {
    addZ("zs1dest", 0.0);
    ShieldDialog::openMerge();
    imgui.runFrames(2, frame);
    EXPECT_EQ(posted(), 1u);  // the tally
    sh::InputTally tally;
    // There are only transparent inputs, so the source is corrected to transparent, as in the
    // correctSource table.
    tally.transparentCount = 35;
    tally.transparentTotal = 12.0;
    ShieldDialog::applyScopeResult(tally);
    EXPECT_EQ(ShieldDialog::source(), sh::kSourceTransparent);
    // A limit of 20, below the 35 inputs, shows the warning; a limit equal to the count does not.
    // Neither change posts another task.
    ShieldDialog::setInputLimit(20);
    imgui.runFrames(2, frame);
    EXPECT_TRUE(ShieldDialog::hitAreas().batchWarning);
    ShieldDialog::setInputLimit(35);
    imgui.runFrames(2, frame);
    EXPECT_FALSE(ShieldDialog::hitAreas().batchWarning);
    EXPECT_EQ(posted(), 1u);
}

TEST_F(ShieldDialogUi, FailedTallyIsRetriedOnlyAfterTwoSeconds) {
    ShieldDialog::openMerge();
    imgui.runFrames(1, frame);
    ASSERT_EQ(posted(), 1u);
    sh::InputTally failed;
    failed.error = "connection refused";
    // A failed tally leaves the scope unloaded and is not retried at once.
    ShieldDialog::applyScopeResult(failed);
    EXPECT_FALSE(ShieldDialog::scopeLoaded());
    imgui.runFrames(100, frame);  // 1.67 s at 60 fps
    EXPECT_EQ(posted(), 1u);
    // Thirty more frames bring the total to about 2.17 s, past two seconds, and the retry is
    // posted.
    imgui.runFrames(30, frame);
    EXPECT_EQ(posted(), 2u);
    EXPECT_TRUE(ShieldDialog::scopeLoading());
}

TEST_F(ShieldDialogUi, ReopeningAfterCloseShowsAFreshForm) {
    addZ("zs1dest", 1.0);
    ShieldDialog::openConsolidate();
    // Consolidate opens with the shielded source already set.
    EXPECT_EQ(ShieldDialog::source(), sh::kSourceShielded);
    imgui.runFrames(2, frame);
    ShieldDialog::applySubmission(json{{"opid", "opid-1"}}, "");
    // The submission's opid is added to the app's list of pending operations.
    EXPECT_EQ(app.pendingOperationIds, std::vector<std::string>{"opid-1"});
    imgui.runFrames(2, frame);
    // Once the operation is submitted, the second button closes the dialog.
    imgui.click(test::centreOf(ShieldDialog::hitAreas().secondMin, ShieldDialog::hitAreas().secondMax), frame);
    EXPECT_FALSE(ShieldDialog::isOpen());

    // Reopening resets the dialog's own fields but leaves the app's pending list alone.
    ShieldDialog::openConsolidate();
    EXPECT_TRUE(ShieldDialog::operationId().empty());
    EXPECT_TRUE(ShieldDialog::statusText().empty());
    EXPECT_FALSE(ShieldDialog::scopeLoaded());
    EXPECT_FALSE(ShieldDialog::inConfirmStep());
    EXPECT_EQ(ShieldDialog::inputLimit(), 50);
    EXPECT_EQ(app.pendingOperationIds, std::vector<std::string>{"opid-1"});  // still tracked
}

}  // namespace
}  // namespace quorvex::ui
