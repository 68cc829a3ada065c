/*
 * Drives the dialog that shields coinbase funds or merges or consolidates inputs into one address.
 * The user fills a form (source, destination, fee and input limit), confirms in a second step, and
 * the dialog then submits z_shieldcoinbase or z_mergetoaddress through the RPC worker. All state
 * sits in one static DialogState on the main thread, and each worker task returns a callback that
 * feeds its answer to an apply* method on that thread. open() resets the state. Each frame,
 * render() picks a default destination, polls a started operation every kPollSeconds, and reloads
 * the input tally when shield::tallyDue says so. It then draws either the form with its two
 * buttons, or only a Close/Done button once an operation id exists.
 */
#include "ui/pages/dialogs/shield_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/record_display.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "ui/widgets/read_only_field.h"
#include "util/error_text.h"

namespace quorvex::ui {

namespace {

using util::tr;
using json = nlohmann::json;

// UISchema section for this dialog's window width, label truncation, inputs and buttons.
constexpr const char* kSection = "dialogs.shield";
// Size of the fixed address buffers; copyField cuts longer text to 511 characters plus the
// terminator.
constexpr std::size_t kFieldSize = 512;
constexpr ImVec4 kAmber(1.0f, 0.8f, 0.0f, 1.0f);

// The dialog's whole state. submitting && !done means a submission or operation is still waiting;
// done is set by a failed submission or by a poll that reports success or failure.
struct DialogState {
    bool open = false;
    int mode = shield::kModeShield;
    bool consolidate = false;
    int source = shield::kSourceBoth;
    // Starts as "*", the same value open() puts back for shield mode.
    char fromAddress[kFieldSize] = "*";
    char toAddress[kFieldSize] = {};
    // Index into the wallet's z-addresses shown as selected in the combo; -1 means none.
    int selectedDestination = -1;
    double fee = shield::kDefaultFee;
    int inputLimit = shield::kDefaultInputLimit;
    std::string statusText;
    std::string operationId;
    bool submitting = false;
    bool done = false;
    // Set by the first click on the main button; the second click submits.
    bool confirmStep = false;
    bool advanced = false;
    bool creatingAddress = false;
    bool scopeLoaded = false;
    bool scopeLoading = false;
    // Counts and totals of transparent and shielded unspent inputs from the last tally; the source
    // radios, batch warning and confirm line are all computed from it.
    shield::InputTally tally;
    // UI time of the last submission or poll, so polls are spaced from when they were posted.
    double lastPollTime = 0.0;
    // UI time of the last failed tally; the retry waits 2 s so a failing node
    // is not asked at frame rate.
    double lastTallyFailure = -1.0;
    ShieldDialog::HitAreas hits;
};

DialogState& state() {
    static DialogState s;
    return s;
}

float widthOr(float width, float fallback) { return width > 0.0f ? width : fallback; }
// Non-positive schema truncation lengths mean "unset", e.g. truncOr(0, 50) gives 50.
int truncOr(int value, int fallback) { return value > 0 ? value : fallback; }

// snprintf always ends the field with a terminator, even when the text is longer than the buffer.
void copyField(char* field, const std::string& text) { std::snprintf(field, kFieldSize, "%s", text.c_str()); }

// Without an ImGui context this returns 0 instead of calling GetTime, so the apply* methods still
// work when no context exists.
double uiTime() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

// Precondition: app and app->rpcWorker are non-null. Both list calls get 0 as their single
// parameter. Transparent inputs are added first, and shielded ones only if the first call left no
// error in the tally.
void loadScope(App* app) {
    DialogState& s = state();
    s.scopeLoading = true;
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client]() -> rpc::RPCWorker::MainThreadCallback {
        shield::InputTally tally;
        try {
            if (!client) throw std::runtime_error("Not connected");
            rpc::ScopedCallSource source("Shield dialog / Scope count");
            shield::addInputs(client->call("listunspent", json::array({0})), true, tally);
            if (tally.error.empty()) shield::addInputs(client->call("z_listunspent", json::array({0})), false, tally);
        } catch (const std::exception& e) {
            tally.error = e.what();
            if (tally.error.empty()) tally.error = "unknown error";
        }
        // The tally is copied into the callback along with its error, which applyScopeResult uses
        // to decide between loaded and failed.
        return [tally] { ShieldDialog::applyScopeResult(tally); };
    });
}

void submitOperation(App* app) {
    DialogState& s = state();
    // One submission per click: the button is off until the node answers.
    if (s.submitting && !s.done) return;
    // The status and timestamp are set before the worker check, so the dialog shows the submitting
    // text as soon as the confirm click lands.
    s.submitting = true;
    s.done = false;
    s.statusText = tr("shield_submitting");
    s.lastPollTime = uiTime();
    if (!app || !app->rpcWorker) return;
    rpc::RPCClient* client = app->rpcClient.get();
    json params;
    const char* method = nullptr;
    const char* label = nullptr;
    // Merge sends the source selectors, the destination, the fee, and the input limit for both of
    // the last two parameters.
    if (s.mode == shield::kModeMerge) {
        method = "z_mergetoaddress";
        label = "Shield dialog / Consolidate";
        params = json::array({shield::sourceSelectors(s.source), std::string(s.toAddress), s.fee, s.inputLimit,
                              s.inputLimit});
    } else {
        method = "z_shieldcoinbase";
        label = "Shield dialog / Shield coinbase";
        // Shield sends the from address (which may be the "*" wildcard), the destination, the fee
        // and the input limit.
        params = json::array({std::string(s.fromAddress), std::string(s.toAddress), s.fee, s.inputLimit});
    }
    // method and label point to string literals, so they stay valid on the worker thread; params
    // is copied into the task.
    app->rpcWorker->post([client, method, label, params]() -> rpc::RPCWorker::MainThreadCallback {
        json result;
        std::string error;
        try {
            if (!client) throw std::runtime_error("Not connected");
            rpc::ScopedCallSource source(label);
            result = client->call(method, params);
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty()) error = "unknown error";
        }
        return [result, error] { ShieldDialog::applySubmission(result, error); };
    });
}

// Applied submissions hand their id to the App: remembered here for the callback.
App* g_app = nullptr;

void pollOperation(App* app) {
    DialogState& s = state();
    // Stamped when the poll is posted, so render waits kPollSeconds from the post rather than from
    // the answer.
    s.lastPollTime = uiTime();
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client, id = s.operationId]() -> rpc::RPCWorker::MainThreadCallback {
        json result;
        std::string error;
        try {
            if (!client) throw std::runtime_error("Not connected");
            rpc::ScopedCallSource source("Shield dialog / Op status");
            result = client->call("z_getoperationstatus", json::array({id}));
        } catch (const std::exception& e) {
            error = e.what();
        }
        return [result, error] { ShieldDialog::applyPollResult(result, error); };
    });
}

// creatingAddress swaps the button for a "creating" line. A non-string answer leaves address
// empty, which applyNewAddress treats as a failure.
void createAddress(App* app) {
    DialogState& s = state();
    s.creatingAddress = true;
    if (!app || !app->rpcWorker) return;
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client]() -> rpc::RPCWorker::MainThreadCallback {
        std::string address;
        std::string error;
        try {
            if (!client) throw std::runtime_error("Not connected");
            rpc::ScopedCallSource source("Shield dialog / New z-address");
            const json r = client->call("z_getnewaddress", json::array());
            if (r.is_string()) address = r.get<std::string>();
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty()) error = "unknown error";
        }
        return [address, error] { ShieldDialog::applyNewAddress(address, error); };
    });
}

// A full-width invisible button takes the click, and the caption and chevron are drawn over it
// through the draw list, so they are not separate widgets.
void drawAdvancedToggle(const ColorScheme& scheme) {
    DialogState& s = state();
    const float height = ImGui::GetFrameHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1, 1, 1, 0.05f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(1, 1, 1, 0.08f));
    if (ImGui::Button("##AdvToggle", ImVec2(width, height))) s.advanced = !s.advanced;
    ImGui::PopStyleColor(3);
    s.hits.advancedMin = ImGui::GetItemRectMin();
    s.hits.advancedMax = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
    const char* text = tr("merge_advanced");
    const ImVec2 textSize = CalcTextSizeIn(caption, text);
    const float textFont = caption ? FontDrawSize(caption) : ImGui::GetFontSize();
    // The caption is centred vertically in the frame height and indented by the frame padding; it
    // falls back to the current font when the caption font is missing.
    dl->AddText(caption ? caption : ImGui::GetFont(), textFont,
                ImVec2(pos.x + ImGui::GetStyle().FramePadding.x, pos.y + (height - textSize.y) * 0.5f),
                scheme.onSurfaceMedium, text);
    ImFont* icon = IconFont(IconSize::Small);
    const char* glyph = s.advanced ? "\xEE\x97\x8E" : "\xEE\x97\x8F";  // U+E5CE / U+E5CF
    const ImVec2 iconSize = CalcTextSizeIn(icon, glyph);
    // The chevron is right-aligned inside the same frame, one padding in from the right edge.
    dl->AddText(icon ? icon : ImGui::GetFont(), icon ? FontDrawSize(icon) : ImGui::GetFontSize(),
                ImVec2(pos.x + width - iconSize.x - ImGui::GetStyle().FramePadding.x, pos.y + (height - iconSize.y) * 0.5f),
                scheme.onSurfaceMedium, glyph);
}

// In merge mode this draws the tally line and, when both kinds of input exist, the source radios;
// in shield mode it draws the editable from field. Both modes then draw the destination, the
// advanced fee and limit, and the batch warning.
void drawForm(App* app, const ColorScheme& scheme, int maxLen, int front, int back, float feeWidth, float limitWidth,
              ImFont* mainFont) {
    DialogState& s = state();
    const std::vector<AddressInfo> empty;
    // Without an App an empty list is used, so the no-address hint and create button are shown.
    const std::vector<AddressInfo>& zs = app ? app->walletState.zAddresses : empty;
    if (s.mode == shield::kModeMerge) {
        if (s.scopeLoading) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(scheme.onSurfaceMedium));
            ImGui::TextUnformatted(tr("merge_scope_loading"));
            ImGui::PopStyleColor();
        } else if (s.scopeLoaded) {
            char total[64];
            // The line always totals both sources, whatever source is selected.
            std::snprintf(total, sizeof(total), "%.4f", shield::inputsOf(shield::kSourceBoth, s.tally).total);
            char line[160];
            std::snprintf(line, sizeof(line), tr("merge_scope_fmt"), s.tally.transparentCount, s.tally.shieldedCount,
                          total);
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(scheme.onSurfaceMedium));
            ImGui::TextUnformatted(line);
            ImGui::PopStyleColor();
        }
        ImGui::Spacing();
        // The radios appear only when both kinds of input exist; otherwise the source is left to
        // correctSource in applyScopeResult.
        if (s.tally.transparentCount >= 1 && s.tally.shieldedCount >= 1) {
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(tr("merge_source"));
            ImGui::SameLine();
            ImGui::RadioButton(tr("merge_src_shielded"), &s.source, shield::kSourceShielded);
            ImGui::SameLine();
            ImGui::RadioButton(tr("merge_src_transparent"), &s.source, shield::kSourceTransparent);
            ImGui::SameLine();
            ImGui::RadioButton(tr("merge_src_both"), &s.source, shield::kSourceBoth);
            ImGui::Spacing();
        }
    } else {
        ImGui::TextUnformatted(tr("shield_from_address"));
        ImGui::SetNextItemWidth(-1.0f);
        EditableField("##FromAddr", s.fromAddress, sizeof(s.fromAddress));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(tr("shield_wildcard_hint"));
        ImGui::PopStyleColor();
        ImGui::Spacing();
    }

    ImGui::TextUnformatted(tr("shield_to_address"));
    // Recorded every frame so hit areas reflect whether the hint was drawn.
    s.hits.noAddressHint = zs.empty();
    if (zs.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(scheme.warning));
        ImGui::TextWrapped("%s", tr("shield_no_zaddr_hint"));
        ImGui::PopStyleColor();
        ImGui::Spacing();
        if (s.creatingAddress) {
            ImGui::TextDisabled("%s", tr("merge_creating"));
        } else {
            const std::string label = std::string(tr("merge_create_zaddr")) + "##shieldcreate";
            if (GlassButton(label.c_str(), ImVec2(0, 0), mainFont)) createAddress(app);
            s.hits.createMin = ImGui::GetItemRectMin();
            s.hits.createMax = ImGui::GetItemRectMax();
        }
    } else {
        // Shows the shortened chosen address, or a "select" prompt while the field is empty.
        const std::string preview =
            s.toAddress[0] ? shield::shortenAddress(s.toAddress, maxLen, front, back) : std::string(tr("shield_select_z"));
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::BeginCombo("##ToAddr", preview.c_str())) {
            for (int i = 0; i < static_cast<int>(zs.size()); ++i) {
                const bool selected = i == s.selectedDestination;
                // The "##z" plus index suffix keeps ImGui ids unique even when two addresses
                // shorten to the same text.
                const std::string entry = shield::shortenAddress(zs[i].address, maxLen, front, back) + "##z" +
                                          std::to_string(i);
                if (ImGui::Selectable(entry.c_str(), selected)) {
                    s.selectedDestination = i;
                    copyField(s.toAddress, zs[i].address);
                }
                if (selected) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
    }

    ImGui::Spacing();
    drawAdvancedToggle(scheme);
    if (s.advanced) {
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("fee_label"));
        ImGui::SetNextItemWidth(feeWidth);
        ImGui::InputDouble("##Fee", &s.fee, 0.0001, 0.001, "%.8f");
        s.hits.feeMin = ImGui::GetItemRectMin();
        s.hits.feeMax = ImGui::GetItemRectMax();
        // Clamped right after the edit on every frame, so an out-of-range value typed in snaps
        // back at once.
        s.fee = shield::clampFee(s.fee);
        ImGui::SameLine();
        ImGui::TextDisabled("QRVX");
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(scheme.onSurfaceMedium));
        ImGui::TextUnformatted(tr("merge_fee_hint"));
        ImGui::PopStyleColor();
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("merge_max_inputs"));
        ImGui::SetNextItemWidth(limitWidth);
        ImGui::InputInt("##Limit", &s.inputLimit, 1, 100);
        s.hits.limitMin = ImGui::GetItemRectMin();
        s.hits.limitMax = ImGui::GetItemRectMax();
        // Same clamp as setInputLimit, so the form and the setter accept the same range.
        s.inputLimit = shield::clampInputLimit(s.inputLimit);
    }
    const shield::SourceInputs inputs = shield::inputsOf(s.source, s.tally);
    // The warning is shown only in merge mode; its inputs are the current source's count against
    // the limit.
    s.hits.batchWarning = s.mode == shield::kModeMerge && shield::showBatchWarning(s.scopeLoaded, s.inputLimit, inputs.count);
    if (s.hits.batchWarning) {
        ImGui::Spacing();
        char line[200];
        // The translated format takes a single int, the input limit.
        std::snprintf(line, sizeof(line), tr("merge_batch_fmt"), s.inputLimit);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(scheme.warning));
        ImGui::TextWrapped("%s", line);
        ImGui::PopStyleColor();
    }
    ImGui::Spacing();
}

void drawButtons(App* app, const ButtonStyle& mainStyle, const ButtonStyle& cancelStyle, float scale) {
    DialogState& s = state();
    UISchema& schema = UISchema::instance();
    // Label priority: confirm step, then consolidate, then merge, then shield.
    const char* mainLabel = s.confirmStep                ? tr("merge_confirm_btn")
                            : s.consolidate              ? tr("consolidate_funds_btn")
                            : s.mode == shield::kModeMerge ? tr("merge_funds")
                                                         : tr("shield_funds");
    const char* secondLabel = s.confirmStep ? tr("merge_back") : tr("cancel");
    const shield::SourceInputs inputs = shield::inputsOf(s.source, s.tally);
    // Only merge mode shows a summary line (total, input count and shortened destination) before
    // the final click.
    if (s.mode == shield::kModeMerge && s.confirmStep) {
        char total[64];
        std::snprintf(total, sizeof(total), "%.4f", inputs.total);
        const std::string dest = shield::shortenConfirmDestination(s.toAddress);
        char line[200];
        std::snprintf(line, sizeof(line), tr("merge_confirm_fmt"), total, inputs.count, dest.c_str());
        ImGui::TextWrapped("%s", line);
        ImGui::Spacing();
    }
    // The same facts decide both whether the button is enabled and which tooltip explains why it
    // is not.
    shield::ButtonFacts f;
    f.mode = s.mode;
    f.hasDestination = s.toAddress[0] != '\0';
    f.connected = app && app->walletState.connected;
    f.syncing = app && app->walletState.syncing;
    f.tallyLoaded = s.scopeLoaded;
    f.sourceCount = inputs.count;
    // A failed or finished submission sets done, which re-enables the button even though
    // submitting may still be true.
    f.submitting = s.submitting && !s.done;
    const bool enabled = shield::mainButtonEnabled(f);
    s.hits.mainEnabled = enabled;

    const float mainWidth = widthOr(mainStyle.width, 120.0f) * scale;
    const float secondWidth = widthOr(cancelStyle.width, 100.0f) * scale;
    const float row = mainWidth + secondWidth + ImGui::GetStyle().ItemSpacing.x;
    // Centres the two-button row; max(0, ...) keeps it from moving left when the row is wider than
    // the space.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - row) * 0.5f));
    ImGui::BeginDisabled(!enabled);
    const std::string mainId = std::string(mainLabel) + "##shieldmain";
    const bool mainClicked = GlassButton(mainId.c_str(), ImVec2(mainWidth, 0), schema.resolveFont(mainStyle.font));
    ImGui::EndDisabled();
    s.hits.mainMin = ImGui::GetItemRectMin();
    s.hits.mainMax = ImGui::GetItemRectMax();
    s.hits.tooltip.clear();
    // AllowWhenDisabled is needed, since a disabled item otherwise reports no hover and the reason
    // would never show.
    if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        if (const char* key = shield::disabledTooltipKey(f)) {
            s.hits.tooltip = tr(key);
            ImGui::SetTooltip("%s", s.hits.tooltip.c_str());
        }
    }
    ImGui::SameLine();
    const std::string secondId = std::string(secondLabel) + "##shieldsecond";
    const bool secondClicked =
        GlassButton(secondId.c_str(), ImVec2(secondWidth, 0), schema.resolveFont(cancelStyle.font));
    s.hits.secondMin = ImGui::GetItemRectMin();
    s.hits.secondMax = ImGui::GetItemRectMax();
    // enabled is checked again so a click recorded on a disabled button does nothing.
    if (mainClicked && enabled) {
        if (s.confirmStep) submitOperation(app);
        else s.confirmStep = true;
    }
    // In the confirm step the second button goes back to the form; otherwise it closes the dialog.
    if (secondClicked) {
        if (s.confirmStep) s.confirmStep = false;
        else s.open = false;
    }
}

}  // namespace

// Resets every field, including the tally and hit areas. The input limit comes from the schema's
// "business" / "utxo-limit" size, read through inputLimitFromSchema.
void ShieldDialog::open(int mode) {
    DialogState& s = state();
    s.statusText.clear();
    s.open = true;
    s.source = shield::kSourceBoth;
    s.operationId.clear();
    s.consolidate = false;
    s.mode = mode;
    s.submitting = false;
    s.done = false;
    s.confirmStep = false;
    s.creatingAddress = false;
    // Cleared in full and then refilled with "*" only in shield mode, so merge mode starts with an
    // empty from field.
    std::memset(s.fromAddress, 0, sizeof(s.fromAddress));
    if (mode == shield::kModeShield) copyField(s.fromAddress, "*");
    std::memset(s.toAddress, 0, sizeof(s.toAddress));
    s.selectedDestination = -1;
    s.fee = shield::kDefaultFee;
    s.inputLimit = shield::inputLimitFromSchema(UISchema::instance().get("business", "utxo-limit").size);
    s.advanced = false;
    s.scopeLoaded = false;
    s.scopeLoading = false;
    s.tally = shield::InputTally{};
    s.lastPollTime = 0.0;
    s.lastTallyFailure = -1.0;
    s.hits = HitAreas{};
}

// The given address replaces the "*" that open() put in the from field.
void ShieldDialog::openShieldFrom(const std::string& fromAddress) {
    open(shield::kModeShield);
    copyField(state().fromAddress, fromAddress);
}

void ShieldDialog::openMerge() {
    open(shield::kModeMerge);
    state().source = shield::kSourceBoth;
}

// Consolidation always starts from the shielded source; correctSource may change it once the tally
// arrives.
void ShieldDialog::openConsolidate() {
    open(shield::kModeMerge);
    state().consolidate = true;
    state().source = shield::kSourceShielded;
}

// Leaves the form fields and tally in place; the next open() resets them.
void ShieldDialog::close() {
    DialogState& s = state();
    s.open = false;
    s.statusText.clear();
    s.operationId.clear();
    s.submitting = false;
    s.done = false;
    s.confirmStep = false;
    s.creatingAddress = false;
}

bool ShieldDialog::isOpen() { return state().open; }
int ShieldDialog::mode() { return state().mode; }
bool ShieldDialog::consolidate() { return state().consolidate; }
int ShieldDialog::source() { return state().source; }
void ShieldDialog::setSource(int source) { state().source = source; }
const char* ShieldDialog::fromAddress() { return state().fromAddress; }
const char* ShieldDialog::toAddress() { return state().toAddress; }
double ShieldDialog::fee() { return state().fee; }
int ShieldDialog::inputLimit() { return state().inputLimit; }
// Uses the same clamp as the form's input box.
void ShieldDialog::setInputLimit(int limit) { state().inputLimit = shield::clampInputLimit(limit); }
const std::string& ShieldDialog::statusText() { return state().statusText; }
const std::string& ShieldDialog::operationId() { return state().operationId; }
bool ShieldDialog::isSubmitting() { return state().submitting; }
bool ShieldDialog::isDone() { return state().done; }
bool ShieldDialog::inConfirmStep() { return state().confirmStep; }
bool ShieldDialog::isCreatingAddress() { return state().creatingAddress; }
bool ShieldDialog::scopeLoaded() { return state().scopeLoaded; }
bool ShieldDialog::scopeLoading() { return state().scopeLoading; }
const ShieldDialog::HitAreas& ShieldDialog::hitAreas() { return state().hits; }

// scopeLoaded becomes true only on success. The tally is stored with its error cleared, and a
// failure records the UI time so tallyDue can wait before retrying. The source is corrected for
// the new counts unless a submission is pending, so the confirmed choice stays fixed.
void ShieldDialog::applyScopeResult(const shield::InputTally& tally) {
    DialogState& s = state();
    s.scopeLoading = false;
    s.scopeLoaded = tally.error.empty();
    s.tally = tally;
    s.tally.error.clear();
    if (!tally.error.empty()) s.lastTallyFailure = uiTime();
    if (!s.submitting) s.source = shield::correctSource(s.source, tally.transparentCount, tally.shieldedCount, s.consolidate);
}

// An error marks the submission done, which re-enables the main button, and raises an error toast.
// On success, a string "opid" becomes operationId; once it is set, render hides the form and
// starts polling.
void ShieldDialog::applySubmission(const json& result, const std::string& error) {
    DialogState& s = state();
    const bool merge = s.mode == shield::kModeMerge;
    if (!error.empty()) {
        s.submitting = false;
        s.done = true;
        s.statusText = util::prefixedError(tr("shield_error_prefix"), error);
        NotificationManager::instance().error(util::prefixedError(tr(merge ? "merge_send_failed" : "shield_send_failed"), error));
        return;
    }
    const auto opid = result.is_object() ? result.find("opid") : result.end();
    s.operationId = result.is_object() && opid != result.end() && opid->is_string() ? opid->get<std::string>() : "";
    s.statusText = tr("merge_progress");
    NotificationManager::instance().success(tr(merge ? "merge_started" : "shield_started"));
    // g_app is null if render has never run, in which case the operation is not handed to the App.
    if (g_app) g_app->trackPendingOperation(s.operationId);
}

// Only Success and Failed change anything. Any other reading leaves done false, so render keeps
// polling.
void ShieldDialog::applyPollResult(const json& result, const std::string& error) {
    DialogState& s = state();
    const shield::PollReading r = shield::readPollResult(result, error);
    if (r.outcome == shield::PollOutcome::Success) {
        s.submitting = false;
        s.done = true;
        s.statusText = tr("shield_completed");
        NotificationManager::instance().success(tr("shield_merge_done"));
    } else if (r.outcome == shield::PollOutcome::Failed) {
        s.submitting = false;
        s.done = true;
        // A failure with no message falls back to a translated "unknown error" text.
        s.statusText = util::prefixedError(tr("shield_op_failed"), r.message.empty() ? tr("shield_unknown_error") : r.message);
        NotificationManager::instance().error(s.statusText);
    }
}

void ShieldDialog::applyNewAddress(const std::string& address, const std::string& error) {
    DialogState& s = state();
    s.creatingAddress = false;
    // An empty address with no error also counts as a failure; the toast then carries only the
    // prefix.
    if (!error.empty() || address.empty()) {
        NotificationManager::instance().error(util::prefixedError(tr("shield_error_prefix"), error));
        return;
    }
    // Once toAddress is non-empty, render's automatic pick of a destination leaves it alone.
    copyField(s.toAddress, address);
    NotificationManager::instance().success(tr("merge_addr_created"));
}

void ShieldDialog::render(App* app) {
    DialogState& s = state();
    if (!s.open) return;
    g_app = app;

    UISchema& schema = UISchema::instance();
    // Schema values of zero or below fall back to the defaults given here: 500 wide, 50 total
    // characters, 20 at the front and 20 at the back.
    const float windowWidth = widthOr(schema.window(kSection, "window").width, 500.0f);
    const int maxLen = truncOr(schema.label(kSection, "address-label").truncate, 50);
    const int front = truncOr(schema.label(kSection, "address-front-label").truncate, 20);
    const int back = truncOr(schema.label(kSection, "address-back-label").truncate, 20);
    const float scale = Layout::currentEffectiveScale();
    const float feeWidth = widthOr(schema.input(kSection, "fee-input").width, 150.0f) * scale;
    const float limitWidth = widthOr(schema.input(kSection, "utxo-limit-input").width, 150.0f) * scale;
    const ButtonStyle mainStyle = schema.button(kSection, "shield-button");
    const ButtonStyle cancelStyle = schema.button(kSection, "cancel-button");

    OverlayDialogSpec spec;
    spec.title = s.consolidate ? tr("consolidate_title")
                 : s.mode == shield::kModeMerge ? tr("merge_title")
                                                : tr("shield_title");
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = windowWidth;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "shielddialog";
    // EndOverlayDialog is called only when BeginOverlayDialog returned true.
    if (!BeginOverlayDialog(spec)) return;

    const std::vector<AddressInfo>* zs = app ? &app->walletState.zAddresses : nullptr;
    // An empty destination is filled with the wallet's largest spendable z-address. max(0, ...)
    // turns a -1 index into the first address.
    if (s.toAddress[0] == '\0' && zs && !zs->empty()) {
        const int best = std::max(0, indexOfLargestSpendableAddress(*zs));
        s.selectedDestination = best;
        copyField(s.toAddress, (*zs)[static_cast<std::size_t>(best)].address);
    }

    const bool hasWorker = app && app->rpcWorker;
    const double now = uiTime();
    // Polls only while an operation id exists and is not done, a worker exists, and kPollSeconds
    // have passed since the last post.
    if (!s.operationId.empty() && !s.done && hasWorker && now - s.lastPollTime >= shield::kPollSeconds) {
        pollOperation(app);
    }
    // Facts for shield::tallyDue; lastFailure lets it hold back retries after a failed tally.
    shield::TallyFacts tf;
    tf.mode = s.mode;
    tf.loaded = s.scopeLoaded;
    tf.loading = s.scopeLoading;
    tf.operationStarted = !s.operationId.empty();
    tf.hasWorker = hasWorker;
    tf.now = now;
    tf.lastFailure = s.lastTallyFailure;
    if (shield::tallyDue(tf)) loadScope(app);

    const char* description = s.consolidate ? tr("consolidate_desc")
                              : s.mode == shield::kModeMerge ? tr("merge_description")
                                                             : tr("shield_description");
    ImGui::TextWrapped("%s", description);
    ImGui::Spacing();

    const ColorScheme& scheme = GetColorScheme();
    // Cleared each frame so a create button drawn on an earlier frame leaves no stale hit area.
    s.hits.createMin = s.hits.createMax = ImVec2(0, 0);
    // The form is hidden once an operation has started; only the status and the end button remain.
    if (s.operationId.empty()) {
        drawForm(app, scheme, maxLen, front, back, feeWidth, limitWidth, schema.resolveFont(mainStyle.font));
    }

    if (!s.statusText.empty()) {
        // Amber marks a status that is still waiting; finished statuses use the normal text
        // colour.
        if (s.submitting && !s.done) {
            ImGui::PushStyleColor(ImGuiCol_Text, kAmber);
            ImGui::TextWrapped("%s", s.statusText.c_str());
            ImGui::PopStyleColor();
        } else {
            ImGui::TextWrapped("%s", s.statusText.c_str());
        }
        ImGui::Spacing();
    }

    if (s.operationId.empty()) {
        drawButtons(app, mainStyle, cancelStyle, scale);
    } else {
        const float width = widthOr(cancelStyle.width, 100.0f) * scale;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - width) * 0.5f));
        // The end button reads "Done" once the operation has finished and "Close" while it is
        // still running.
        const std::string label = std::string(s.done ? tr("done") : tr("close")) + "##shieldend";
        if (GlassButton(label.c_str(), ImVec2(width, 0), schema.resolveFont(cancelStyle.font))) s.open = false;
        s.hits.secondMin = ImGui::GetItemRectMin();
        s.hits.secondMax = ImGui::GetItemRectMax();
    }

    EndOverlayDialog();
}

}  // namespace quorvex::ui
