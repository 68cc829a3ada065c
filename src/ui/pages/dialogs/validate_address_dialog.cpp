/*
 * Runs the validate-address dialog from one process-wide DialogState. show() resets that state,
 * and render() draws it every frame while it is open. Validate or Enter calls startValidation,
 * which trims the input with prepareAddress and posts a validateaddress call to the App's
 * rpcWorker. The worker hands back a callback that passes the answer to applyReply, unless show()
 * has bumped the generation in the meantime. drawResults turns the stored reply into lines from
 * validate_address::resultLines. Each frame also records where the field and the buttons were
 * drawn, for hitAreas().
 */
#include "ui/pages/dialogs/validate_address_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "app/app.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/read_only_field.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace va = validate_address;

// Section key for the UISchema lookups in render(): the window width, the three button styles and
// the label column position.
constexpr const char* kSection = "dialogs.validate-address";
constexpr const char* kCallSource = "Receive tab / Validate address";

// Text colours for the Good and Bad tones, for the Validating note beside the buttons and for the
// not-connected note.
constexpr ImVec4 kGood(0.3f, 0.8f, 0.3f, 1.0f);
constexpr ImVec4 kBad(1.0f, 0.3f, 0.3f, 1.0f);
constexpr ImVec4 kValidating(1.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kNotConnected(1.0f, 0.6f, 0.0f, 1.0f);

// Everything the dialog keeps between frames; all static members of ValidateAddressDialog read and
// write the single instance returned by state().
struct DialogState {
    bool open = false;
    // NUL-terminated edit buffer of kInputSize bytes, written by EditableField, setInput and the
    // paste button, and zeroed by show().
    char input[va::kInputSize] = {};
    // True from startValidation until applyReply runs; while true, Validate is disabled and the
    // Validating note is drawn.
    bool validating = false;
    bool hasResult = false;
    // Last applied answer; an error answer replaces only error and valid, so mine can still hold
    // an earlier value.
    va::Reply reply;
    // Set only by a successful answer, kept on an error, cleared by show().
    std::string typeText;
    // Bumped by show(): an answer to a check from before a reopen is dropped.
    unsigned generation = 0;
    ValidateAddressDialog::HitAreas hits;
};

// Function-local static, created on first use and shared by every call.
DialogState& state() {
    static DialogState s;
    return s;
}

// Schema widths of zero or less count as unset: widthOr(0, 500) gives 500, widthOr(420, 500) gives
// 420.
float widthOr(float width, float fallback) { return width > 0.0f ? width : fallback; }

// The posted lambda captures only the client pointer, the prepared address and the generation by
// value, so the worker never touches DialogState.
void startValidation(App* app) {
    DialogState& s = state();
    s.validating = true;
    s.hasResult = false;
    s.reply.error.clear();
    // Trims and classifies the buffer now, so edits made while the call runs don't change the
    // request or its kind.
    const va::PreparedAddress prepared = va::prepareAddress(s.input);
    // Without a worker nothing runs: "Validating..." stays until a reopen.
    if (!app || !app->rpcWorker) return;
    // A null client is captured as it is; the worker turns it into a "Not connected" error reply.
    rpc::RPCClient* client = app->rpcClient.get();
    // Snapshot compared in the callback: if show() runs before the answer arrives, the answer is
    // dropped.
    const unsigned generation = s.generation;
    app->rpcWorker->post([client, prepared, generation]() -> rpc::RPCWorker::MainThreadCallback {
        va::Reply reply;
        try {
            if (!client) throw std::runtime_error("Not connected");
            rpc::ScopedCallSource source(kCallSource);
            // Exceptions from the call or from reading its result land in the catch below as an
            // error reply.
            reply = va::readReply(client->call("validateaddress", nlohmann::json::array({prepared.address})));
        } catch (const std::exception& e) {
            reply.error = e.what();
            // An exception with an empty message would leave error empty, and applyReply would
            // take that as a successful answer.
            if (reply.error.empty()) reply.error = "unknown error";
        }
        // Example: a check posted at generation 3, then the dialog reopened (generation 4); the
        // answer is dropped, and validating stays false as show() left it.
        return [reply, kind = prepared.kind, generation] {
            if (generation != state().generation) return;
            ValidateAddressDialog::applyReply(reply, kind);
        };
    });
}

// Three cases: a stored result lists its lines, a connection with no result shows a centred
// placeholder, otherwise the not-connected note.
void drawResults(bool connected, float labelX) {
    DialogState& s = state();
    const ColorScheme& scheme = GetColorScheme();
    if (s.hasResult) {
        ImGui::TextUnformatted(tr("validate_results"));
        ImGui::Spacing();
        for (const va::ResultLine& line : va::resultLines(s.reply, s.typeText)) {
            // Labelled lines put the label first and move to labelX, so values line up in one
            // column.
            if (!line.label.empty()) {
                ImGui::TextUnformatted(line.label.c_str());
                ImGui::SameLine(labelX);
            }
            switch (line.tone) {
            case va::Tone::Good: ImGui::PushStyleColor(ImGuiCol_Text, kGood); break;
            case va::Tone::Bad: ImGui::PushStyleColor(ImGuiCol_Text, kBad); break;
            case va::Tone::Muted: ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled); break;
            // Plain pushes the current text colour, so each of the four tones pushes one colour
            // and the single PopStyleColor below balances it.
            case va::Tone::Plain: ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_Text)); break;
            }
            // Unlabelled lines, such as the error line, wrap across the dialog's width.
            if (line.label.empty()) ImGui::TextWrapped("%s", line.value.c_str());
            else ImGui::TextUnformatted(line.value.c_str());
            ImGui::PopStyleColor();
        }
    } else if (connected) {
        ImGui::Spacing();
        const char* text = tr("validate_results_placeholder");
        const float width = ImGui::CalcTextSize(text).x;
        // Centres the placeholder: with 400 px free and 240 px of text the cursor moves 80 px; max
        // keeps it at the left edge when the text is wider.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - width) * 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
        ImGui::TextUnformatted(text);
        ImGui::PopStyleColor();
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, kNotConnected);
        ImGui::TextUnformatted(tr("not_connected"));
        ImGui::PopStyleColor();
    }
}

}  // namespace

// Resets the input, the result and the running flag, and bumps the generation, so an answer still
// in flight is ignored.
void ValidateAddressDialog::show() {
    DialogState& s = state();
    s.open = true;
    s.hasResult = false;
    s.validating = false;
    s.reply = va::Reply{};
    std::memset(s.input, 0, sizeof(s.input));
    s.typeText.clear();
    ++s.generation;
}

bool ValidateAddressDialog::isOpen() { return state().open; }

void ValidateAddressDialog::close() { state().open = false; }

const char* ValidateAddressDialog::input() { return state().input; }

void ValidateAddressDialog::setInput(const std::string& text) {
    // snprintf cuts text longer than kInputSize - 1 bytes and terminates the buffer.
    std::snprintf(state().input, sizeof(state().input), "%s", text.c_str());
}

bool ValidateAddressDialog::isValidating() { return state().validating; }

bool ValidateAddressDialog::hasResult() { return state().hasResult; }

const va::Reply& ValidateAddressDialog::reply() { return state().reply; }

const std::string& ValidateAddressDialog::typeText() { return state().typeText; }

const ValidateAddressDialog::HitAreas& ValidateAddressDialog::hitAreas() { return state().hits; }

// Shared by the worker's callback and by tests; it ends the running state in both cases.
void ValidateAddressDialog::applyReply(const va::Reply& reply, va::AddressKind kind) {
    DialogState& s = state();
    if (!reply.error.empty()) {
        s.reply.error = reply.error;
        s.reply.valid = false;  // mine keeps its value; it is not shown
    } else {
        // A successful answer replaces the whole reply, empty error included, and sets the kind
        // text from the kind computed before sending.
        s.reply = reply;
        s.typeText = va::typeText(kind);
    }
    s.hasResult = true;
    s.validating = false;
}

void ValidateAddressDialog::render(App* app) {
    DialogState& s = state();
    if (!s.open) return;

    UISchema& schema = UISchema::instance();
    OverlayDialogSpec spec;
    spec.title = tr("validate_title");
    // Handing the flag to the overlay lets its own close control end the dialog.
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = widthOr(schema.window(kSection, "window").width, 500.0f);
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "validateaddr";
    if (!BeginOverlayDialog(spec)) return;

    const float scale = Layout::currentEffectiveScale();
    // A null App counts as not connected.
    const bool connected = app && app->walletState.connected;

    ImGui::TextWrapped("%s", tr("validate_description"));
    ImGui::Spacing();
    ImGui::TextUnformatted(tr("address_label"));
    ImGui::SetNextItemWidth(-1.0f);
    // With EnterReturnsTrue, enter is true on the frame Enter is pressed in the field.
    const bool enter =
        EditableField("##ValidateAddr", s.input, sizeof(s.input), ImGuiInputTextFlags_EnterReturnsTrue);
    // Rectangles are read right after each item is drawn, since GetItemRect refers to the last
    // item.
    s.hits.inputMin = ImGui::GetItemRectMin();
    s.hits.inputMax = ImGui::GetItemRectMax();
    ImGui::Spacing();

    // Gates both the button and Enter: an empty buffer, a check in flight or no connection starts
    // nothing.
    const bool enabled = s.input[0] != '\0' && !s.validating && connected;
    const ButtonStyle validateStyle = schema.button(kSection, "validate-button");
    const ButtonStyle pasteStyle = schema.button(kSection, "paste-button");
    // Fixed ids keep the buttons' state across a language switch.
    const std::string validateLabel = std::string(tr("validate_btn")) + "##validateaddr";
    const std::string pasteLabel = std::string(tr("paste")) + "##validateaddr";
    ImGui::BeginDisabled(!enabled);
    const bool validateClicked = GlassButton(validateLabel.c_str(), ImVec2(widthOr(validateStyle.width, 100.0f) * scale, 0.0f),
                                             schema.resolveFont(validateStyle.font));
    s.hits.validateMin = ImGui::GetItemRectMin();
    s.hits.validateMax = ImGui::GetItemRectMax();
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool pasteClicked = GlassButton(pasteLabel.c_str(), ImVec2(widthOr(pasteStyle.width, 80.0f) * scale, 0.0f),
                                          schema.resolveFont(pasteStyle.font));
    s.hits.pasteMin = ImGui::GetItemRectMin();
    s.hits.pasteMax = ImGui::GetItemRectMax();
    if (pasteClicked) {
        // An empty or missing clipboard leaves the input as it is; otherwise clipboardFill caps
        // the text at the buffer size.
        if (const char* clip = ImGui::GetClipboardText(); clip && *clip) {
            setInput(va::clipboardFill(clip));
            // Hides the old result so it is not shown under a different address; a check in flight
            // still delivers its answer.
            s.hasResult = false;
        }
    }
    if (s.validating) {
        ImGui::SameLine();
        ImGui::TextColored(kValidating, "%s", tr("validating"));
    }
    // Runs after the buttons are drawn, so startValidation's flags take effect in the next frame's
    // drawing.
    if (enabled && (validateClicked || enter)) startValidation(app);

    ImGui::Spacing();
    // Column where result values start after their labels; scaled like the button widths.
    const float labelX = widthOr(schema.label(kSection, "label").position, 100.0f) * scale;
    drawResults(connected, labelX);

    ImGui::Spacing();
    const ButtonStyle closeStyle = schema.button(kSection, "close-button");
    const float closeWidth = widthOr(closeStyle.width, 100.0f) * scale;
    // Centres the Close button with the same arithmetic as the placeholder.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - closeWidth) * 0.5f));
    const std::string closeLabel = std::string(tr("close")) + "##validateaddr";
    const bool closeClicked = GlassButton(closeLabel.c_str(), ImVec2(closeWidth, 0.0f), schema.resolveFont(closeStyle.font));
    s.hits.closeMin = ImGui::GetItemRectMin();
    s.hits.closeMax = ImGui::GetItemRectMax();
    if (closeClicked) s.open = false;

    EndOverlayDialog();
}

}  // namespace quorvex::ui
