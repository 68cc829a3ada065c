// The validate-address dialog: what it sends and what it shows, by tables;
// then the dialog in a headless ImGui with a worker that is never started,
// so a posted check stays pending: the button and Enter are dead while a
// check runs, Paste and Close still work, and Paste takes at most 511 bytes.
#include "ui/pages/dialogs/validate_address_dialog.h"
#include "ui/pages/dialogs/validate_address_rules.h"

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_worker.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

namespace va = validate_address;
using json = nlohmann::json;

// Each row pairs raw input with the trimmed address and the kind prepareAddress picks. Leading and
// trailing spaces, tabs, CR and LF are cut, while inner spaces stay. A lowercase "zs" start gives
// Shielded, but "Zs1qexample" and blank or empty input come out as Transparent.
TEST(ValidateAddressRules, TrimAndKind) {
    struct Case {
        const char* input;
        const char* address;
        va::AddressKind kind;
    };
    const Case cases[] = {
        {"  zs1qexample\n", "zs1qexample", va::AddressKind::Shielded},
        {"\t\r\nzs1q \r\n", "zs1q", va::AddressKind::Shielded},
        {"Zs1qexample", "Zs1qexample", va::AddressKind::Transparent},
        {"R9xTransparent", "R9xTransparent", va::AddressKind::Transparent},
        {" hello world ", "hello world", va::AddressKind::Transparent},
        {"   ", "", va::AddressKind::Transparent},
        {"", "", va::AddressKind::Transparent},
    };
    for (const Case& c : cases) {
        const va::PreparedAddress p = va::prepareAddress(c.input);
        // The input is printed in quotes so that a failing case shows its blanks.
        EXPECT_EQ(p.address, c.address) << '"' << c.input << '"';
        EXPECT_EQ(p.kind, c.kind) << '"' << c.input << '"';
    }
}

// Only a JSON object whose isvalid and ismine are real booleans counts: a string, a number, a
// missing key or an array reads as not valid, and an invalid reply yields just the Status line. A
// set error replaces every line with one unlabelled line, so "RPC error: Not connected" becomes
// "Error: Not connected".
TEST(ValidateAddressRules, ResultLines) {
    using Lines = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        json result;
        const char* error;
        Lines lines;
    };
    // The type text passed to resultLines comes back unchanged as the Type line's value.
    const std::string type = "Shielded (z-address)";
    const Case cases[] = {
        {"valid and owned", {{"isvalid", true}, {"ismine", true}}, "",
         {{"Status:", "VALID"}, {"Type:", type}, {"Ownership:", "This wallet owns this address"}}},
        {"no ismine", {{"isvalid", true}}, "",
         {{"Status:", "VALID"}, {"Type:", type}, {"Ownership:", "Not owned by this wallet"}}},
        {"no isvalid", {{"ismine", true}}, "", {{"Status:", "INVALID"}}},
        {"not a boolean", {{"isvalid", "true"}, {"ismine", 1}}, "", {{"Status:", "INVALID"}}},
        {"not an object", json::array(), "", {{"Status:", "INVALID"}}},
        {"error", json(), "RPC error: Not connected", {{"", "Error: Not connected"}}},
    };
    for (const Case& c : cases) {
        // readReply takes only the JSON, so the error is set afterwards. In the error case json()
        // is null and parses to not valid, yet only the error line shows.
        va::Reply reply = va::readReply(c.result);
        reply.error = c.error;
        Lines got;
        for (const va::ResultLine& line : va::resultLines(reply, type)) got.emplace_back(line.label, line.value);
        EXPECT_EQ(got, c.lines) << c.what;
    }
    // Colours: valid and owned are good, invalid and errors bad, not owned muted.
    const auto tones = [](const va::Reply& r) {
        std::vector<va::Tone> out;
        for (const va::ResultLine& line : va::resultLines(r, "t")) out.push_back(line.tone);
        return out;
    };
    // The braces fill valid, owned and error in that order. A valid reply gives Good, then Plain
    // for the type line, then Good or Muted by ownership; an invalid one, with or without an
    // error, gives a single Bad line.
    EXPECT_EQ(tones({true, true, ""}), (std::vector<va::Tone>{va::Tone::Good, va::Tone::Plain, va::Tone::Good}));
    EXPECT_EQ(tones({true, false, ""}), (std::vector<va::Tone>{va::Tone::Good, va::Tone::Plain, va::Tone::Muted}));
    EXPECT_EQ(tones({false, false, ""}), (std::vector<va::Tone>{va::Tone::Bad}));
    EXPECT_EQ(tones({false, false, "x"}), (std::vector<va::Tone>{va::Tone::Bad}));
}

TEST(ValidateAddressRules, ClipboardFill) {
    // At most 511 bytes are kept: 600 'a' become 511, and a short text passes whole.
    EXPECT_EQ(va::clipboardFill(std::string(600, 'a')), std::string(511, 'a'));
    EXPECT_EQ(va::clipboardFill("zs1short"), "zs1short");
    // A two-byte character across the limit is left out whole.
    const std::string text = std::string(510, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(va::clipboardFill(text), std::string(510, 'a'));
}

// Each test gets a fresh App whose worker is never started, so every post stays queued and
// pendingTaskCount counts the posts. show() followed by four frames lays the dialog out, so
// hitAreas holds real positions.
class ValidateDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(builtinUiSchemaText(), "embedded"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();  // never started
        // Validation needs a connected wallet; one test clears this flag to check the refusal.
        app.walletState.connected = true;
        ValidateAddressDialog::show();
        imgui.runFrames(4, frame);
    }
    // The dialog is driven through static calls, so closing it here keeps one test's open state
    // from reaching the next.
    void TearDown() override { ValidateAddressDialog::close(); }

    // Two frames follow the click so that the press is handled before the caller checks the
    // result.
    void click(ImVec2 min, ImVec2 max) {
        imgui.click(test::centreOf(min, max), frame);
        imgui.runFrames(2, frame);
    }
    std::size_t posted() const { return app.rpcWorker->pendingTaskCount(); }

    test::ImGuiHarness imgui;
    App app;
    // Every harness call runs this callback once per frame, drawing against this fixture's app.
    std::function<void()> frame = [this] { ValidateAddressDialog::render(&app); };
};

TEST_F(ValidateDialog, ButtonAndEnterWaitWhileValidatingPasteAndCloseDoNot) {
    const auto& hits = ValidateAddressDialog::hitAreas();
    // Empty input: neither the button nor Enter posts.
    click(hits.validateMin, hits.validateMax);
    EXPECT_EQ(posted(), 0u);

    imgui.click(test::centreOf(hits.inputMin, hits.inputMax), frame);
    // The text carries blanks and a newline, yet Enter still posts exactly one check.
    imgui.typeText("  zs1qexample\n", frame);
    imgui.pressKey(ImGuiKey_Enter, frame);
    imgui.runFrames(2, frame);
    EXPECT_EQ(posted(), 1u);
    // The flag stays set because the unstarted worker never answers.
    EXPECT_TRUE(ValidateAddressDialog::isValidating());

    // While validating: Enter and the button do nothing.
    imgui.click(test::centreOf(hits.inputMin, hits.inputMax), frame);
    imgui.pressKey(ImGuiKey_Enter, frame);
    click(hits.validateMin, hits.validateMax);
    // The count is still one, so the second Enter and the button were both ignored.
    EXPECT_EQ(posted(), 1u);

    // A result is shown; Paste fills the field and clears it.
    ValidateAddressDialog::applyReply({true, true, ""}, va::AddressKind::Shielded);
    EXPECT_TRUE(ValidateAddressDialog::hasResult());
    imgui.runFrames(4, frame);  // the card grows with the result and moves
    // 600 bytes on the clipboard exercise the 511-byte cap through the Paste button.
    ImGui::SetClipboardText(std::string(600, 'R').c_str());
    click(hits.pasteMin, hits.pasteMax);
    EXPECT_EQ(std::string(ValidateAddressDialog::input()), std::string(511, 'R'));
    EXPECT_FALSE(ValidateAddressDialog::hasResult());
    EXPECT_EQ(posted(), 1u);  // pasting validates nothing

    // Close works even with a check still pending.
    click(hits.closeMin, hits.closeMax);
    EXPECT_FALSE(ValidateAddressDialog::isOpen());
}

TEST_F(ValidateDialog, NotConnectedDisablesValidation) {
    // The flag is cleared while the input holds an address, so the button and Enter are refused
    // only because the wallet is not connected.
    app.walletState.connected = false;
    ValidateAddressDialog::setInput("zs1qexample");
    imgui.runFrames(2, frame);
    const auto& hits = ValidateAddressDialog::hitAreas();
    click(hits.validateMin, hits.validateMax);
    imgui.click(test::centreOf(hits.inputMin, hits.inputMax), frame);
    imgui.pressKey(ImGuiKey_Enter, frame);
    EXPECT_EQ(posted(), 0u);
    EXPECT_FALSE(ValidateAddressDialog::isValidating());
}

TEST_F(ValidateDialog, ShowClearsAndAStaleAnswerIsDropped) {
    ValidateAddressDialog::setInput("zs1qexample");
    imgui.runFrames(2, frame);
    const auto& hits = ValidateAddressDialog::hitAreas();
    click(hits.validateMin, hits.validateMax);
    ASSERT_EQ(posted(), 1u);
    // Calling show() on an open dialog clears the input and the validating flag, while the earlier
    // task stays queued in the worker.
    ValidateAddressDialog::show();
    EXPECT_FALSE(ValidateAddressDialog::isValidating());
    EXPECT_STREQ(ValidateAddressDialog::input(), "");

    // The check from before the reopen ends (no client: an error) unseen.
    app.rpcWorker->start();
    const auto drainOne = [this] {
        // The loop polls for about five seconds in 1 ms steps; drainResults then delivers the
        // results and returns how many it handled.
        for (int i = 0; i < 5000 && app.rpcWorker->pendingResultCount() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return app.rpcWorker->drainResults();
    };
    ASSERT_EQ(drainOne(), 1u);
    // The answer to a check posted before show() is ignored, so no result appears.
    EXPECT_FALSE(ValidateAddressDialog::hasResult());

    // A check of this opening shows its error.
    ValidateAddressDialog::setInput("zs1qexample");
    imgui.runFrames(2, frame);
    click(hits.validateMin, hits.validateMax);
    ASSERT_EQ(drainOne(), 1u);
    // A check posted in the current opening shows its error as a result and ends validating.
    EXPECT_TRUE(ValidateAddressDialog::hasResult());
    EXPECT_FALSE(ValidateAddressDialog::isValidating());
}

}  // namespace
}  // namespace quorvex::ui
