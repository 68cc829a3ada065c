/*
 * Shows one address's private or viewing key in an overlay dialog whose state lives in a single
 * static DialogState used only on the main thread. show() resets that state and bumps fetchNumber.
 * A Reveal click runs startFetch, which either refuses through fetchPlan, asks the light-wallet
 * controller at once, or posts a node call to the RPC worker whose main-thread callback hands the
 * answer to applyFetchResult. applyFetchResult keeps an answer only while the dialog is open and
 * the answer carries the current fetchNumber. render draws one of: the fetching line, the error
 * with Retry, the key box with its QR code, or the Reveal button, and calls dropSecrets whenever
 * the dialog ends a frame closed.
 */
#include "ui/pages/dialogs/key_export_dialog.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "app/app.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "wallet/lite_controller.h"
#include "wallet/secure_clear.h"
#include "ui/pages/dialogs/key_export_rules.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "util/error_text.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace ke = key_export;

// UISchema section under which the reveal, toggle and close button styles are looked up.
constexpr const char* kSection = "dialogs.key-export";
constexpr ImVec4 kFetchingColour(1.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kErrorColour(1.0f, 0.3f, 0.3f, 1.0f);

// Everything the dialog knows. key and qrText hold secret text and are emptied by dropSecrets.
// fetching is true from a reveal click until its answer is applied or refused.
struct DialogState {
    bool open = false;
    std::string address;
    int keyType = ke::kPrivateKey;
    bool fetching = false;
    std::string error;
    std::string key;
    bool revealed = false;
    // qrText is the exact key the current qrTexture encodes; drawKey compares it with key to
    // decide when to rebuild the texture.
    std::string qrText;
    ImTextureID qrTexture = ImTextureID_Invalid;
    // Bumped by show() and close() and by every reveal: an answer carrying an
    // older number belongs to another opening or address and is dropped.
    unsigned fetchNumber = 0;
    KeyExportDialog::HitAreas hits;
};

// Function-local static: built on first use and shared by every static method of the dialog.
DialogState& state() {
    static DialogState s;
    return s;
}

// Resetting the handle to ImTextureID_Invalid makes a second call a no-op, so dropSecrets can be
// called on every close path without releasing a texture twice.
void releaseQr(DialogState& s) {
    if (s.qrTexture != ImTextureID_Invalid) releaseQRTexture(s.qrTexture);
    s.qrTexture = ImTextureID_Invalid;
    wallet::secureClear(s.qrText);
}

// Also clears revealed, so a key shown later starts from the state applyFetchResult picks rather
// than a leftover "Show".
void dropSecrets(DialogState& s) {
    wallet::secureClear(s.key);
    s.revealed = false;
    releaseQr(s);
}

// Schema widths of zero or below mean "unset", e.g. widthOr(0, 140) gives 140 and widthOr(180,
// 140) gives 180.
float widthOr(float width, float fallback) { return width > 0.0f ? width : fallback; }

// fetching is set first so that every refusal path below must set it back to false.
void startFetch(App* app) {
    DialogState& s = state();
    s.fetching = true;
    // For example, a viewing key for a transparent address gives a plan with no method and a
    // refusal key, so no call is made.
    const ke::FetchPlan plan = ke::fetchPlan(s.address, s.keyType);
    if (!plan.method) {
        s.error = tr(plan.refusalKey);
        s.fetching = false;
        return;
    }
    // The pre-increment makes this fetch the only current one: with fetchNumber at 3, this fetch
    // carries 4 and a worker answer still tagged 3 is dropped by applyFetchResult.
    const unsigned number = ++s.fetchNumber;
    if (app && app->liteController) {
        // A light wallet answers at once, on this thread.
        wallet::LiteKeyResult answer = app->liteController->exportKey(s.address);
        std::string key;
        // An answer with ok set keeps error empty; applyFetchResult treats an empty error as
        // success.
        std::string error = answer.ok ? "" : answer.error;
        if (answer.ok) {
            key = ke::keyFromLiteExport(answer.keyText, s.address, s.keyType);
            // The controller answered but held no matching key, so an empty key is turned into an
            // error instead of a blank success.
            if (key.empty()) error = tr("grpc_key_not_available");
        }
        // The raw answer text is wiped on both paths, since keyFromLiteExport only copied the key
        // out of it.
        wallet::secureClear(answer.keyText);
        KeyExportDialog::applyFetchResult(number, key, error);
        return;
    }
    // Reached only without a light-wallet controller; fetchNumber has already moved on, so any
    // older answer is still dropped.
    if (!app || !app->rpcWorker) {
        s.error = "Not connected";
        s.fetching = false;
        return;
    }
    // A raw pointer is captured because the task runs on the worker thread; the address, method
    // and number are captured by value.
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client, address = s.address, method = std::string(plan.method), label = plan.label,
                          number]() -> rpc::RPCWorker::MainThreadCallback {
        // shared_ptr so the main-thread callback reads the same SecretString the worker filled.
        // swap moves the key's buffer into it and leaves key holding the former empty text, which
        // is then cleared.
        auto secret = std::make_shared<rpc::SecretString>();
        std::string error;
        try {
            if (!client) throw std::runtime_error("Not connected");
            // Tags the node call with the plan's label while this scope lasts.
            rpc::ScopedCallSource source(label);
            std::string key = client->callString(method, nlohmann::json::array({address}));
            secret->text.swap(key);
            wallet::secureClear(key);
        } catch (const std::exception& e) {
            error = e.what();
            // An empty what() would make applyFetchResult take the failure for a success, so it is
            // replaced with a fixed text.
            if (error.empty()) error = "unknown error";
        }
        // Runs on the main thread. applyFetchResult takes secret->text by reference and wipes it
        // whether or not the answer is kept.
        return [secret, error = std::move(error), number] {
            KeyExportDialog::applyFetchResult(number, secret->text, error);
        };
    });
}

// The key box with its toggle, and the QR code beside or below it.
void drawKey(App* app, DialogState& s, float scale) {
    // The masked form has one '*' per byte, so it has no '1' after its first character and
    // groupKeyDisplay splits it into plain fours.
    std::string display = s.revealed ? s.key : ke::maskedKey(s.key);
    std::string grouped = ke::groupKeyDisplay(display);
    // The ungrouped copy is wiped right away; only grouped is passed to the text box.
    wallet::secureClear(display);

    const float avail = ImGui::GetContentRegionAvail().x;
    // The QR side is 30% of the width, kept between 200 and 340 scaled. At scale 1 with 900
    // available, side is 270 and beside is 900 - 270 - 12 = 618, so the two sit side by side. With
    // 350 available, side is 200 and beside is 138, which is under 200, so the QR goes below a
    // full-width key box.
    const float side = std::min(340.0f * scale, std::max(200.0f * scale, 0.3f * avail));
    const float beside = avail - side - 12.0f * scale;
    const bool sideBySide = beside >= 200.0f * scale;
    const float boxWidth = sideBySide ? beside : avail;
    const float startX = ImGui::GetCursorPosX();

    ImGui::BeginGroup();
    const bool copy = CopyableTextBox("##keycopy", grouped.c_str(), boxWidth, 0.0f, true);
    wallet::secureClear(grouped);
    s.hits.keyMin = ImGui::GetItemRectMin();
    s.hits.keyMax = ImGui::GetItemRectMax();
    // The clipboard gets the real key even while the box shows the masked text.
    if (copy && app) app->copyToClipboardWithAutoClear(s.key);
    UISchema& schema = UISchema::instance();
    const ButtonStyle toggleStyle = schema.button(kSection, "toggle-button");
    const std::string toggleLabel = std::string(tr(s.revealed ? "hide" : "show")) + "##keytoggle";
    if (GlassSmallButton(toggleLabel.c_str(), schema.resolveFont(toggleStyle.font))) s.revealed = !s.revealed;
    s.hits.toggleMin = ImGui::GetItemRectMin();
    s.hits.toggleMax = ImGui::GetItemRectMax();
    ImGui::EndGroup();

    // Places the QR at an absolute x just past the key column instead of the default SameLine
    // spacing.
    if (sideBySide) ImGui::SameLine(startX + beside + 12.0f * scale);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 end(pos.x + side, pos.y + side);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A QR code exists only for a revealed key. It is rebuilt only when the key changes, not every
    // frame.
    if (s.revealed && !s.key.empty()) {
        if (s.qrText != s.key) {
            releaseQr(s);
            s.qrTexture = generateQRTexture(s.key.c_str(), nullptr, nullptr);
            s.qrText = s.key;
        }
        if (s.qrTexture != ImTextureID_Invalid) {
            dl->AddRectFilled(pos, end, IM_COL32(255, 255, 255, 255), 4.0f);
            DrawQRCode(s.qrTexture, side);
        } else {
            // A failed texture still takes up the square, so the layout does not jump.
            ImGui::Dummy(ImVec2(side, side));
        }
    } else {
        // The scheme colour with its alpha byte cleared (the high byte in ImGui's default IM_COL32
        // layout), then drawn with alpha 8 for the fill and 45 for the outline as a faint
        // placeholder.
        const ImU32 onSurface = GetColorScheme().onSurface & 0x00FFFFFFu;
        dl->AddRectFilled(pos, end, onSurface | (8u << 24), 6.0f);
        dl->AddRect(pos, end, onSurface | (45u << 24), 6.0f, 0, 1.0f);
        ImGui::Dummy(ImVec2(side, side));
    }
}

}  // namespace

// The previous key and QR are dropped before the address changes. The bump makes any fetch still
// in flight for an earlier opening stale.
void KeyExportDialog::show(const std::string& address, int keyType) {
    DialogState& s = state();
    dropSecrets(s);
    s.open = true;
    s.fetching = false;
    s.error.clear();
    s.address = address;
    s.keyType = keyType;
    ++s.fetchNumber;
}

bool KeyExportDialog::isOpen() { return state().open; }

// The bump here also stops an answer that arrives after closing from being applied if the dialog
// reopens on the same address.
void KeyExportDialog::close() {
    DialogState& s = state();
    s.open = false;
    s.fetching = false;
    s.error.clear();
    dropSecrets(s);
    ++s.fetchNumber;
}

bool KeyExportDialog::isFetching() { return state().fetching; }
bool KeyExportDialog::isRevealed() { return state().revealed; }
const std::string& KeyExportDialog::key() { return state().key; }
const std::string& KeyExportDialog::errorText() { return state().error; }
ImTextureID KeyExportDialog::qrTexture() { return state().qrTexture; }
unsigned KeyExportDialog::currentFetch() { return state().fetchNumber; }
const KeyExportDialog::HitAreas& KeyExportDialog::hitAreas() { return state().hits; }
void KeyExportDialog::setRevealed(bool revealed) { state().revealed = revealed; }

// An error leaves any key already shown untouched. A successful answer replaces it: the old key
// and QR are dropped first, then the new key is stored. A viewing key is shown at once; a private
// key starts masked. The caller's key is wiped in every case, including a dropped answer.
void KeyExportDialog::applyFetchResult(unsigned fetchNumber, std::string& key, const std::string& error) {
    DialogState& s = state();
    if (s.open && fetchNumber == s.fetchNumber) {
        if (!error.empty()) {
            s.error = error;
        } else {
            dropSecrets(s);
            s.key = key;
            s.revealed = s.keyType == ke::kViewingKey;
        }
        s.fetching = false;
    }
    wallet::secureClear(key);
}

void KeyExportDialog::render(App* app) {
    DialogState& s = state();
    if (!s.open) {
        // Closed by the button or a click outside since the last frame.
        if (!s.key.empty() || s.qrTexture != ImTextureID_Invalid || s.revealed) dropSecrets(s);
        return;
    }

    UISchema& schema = UISchema::instance();
    // Clamped above zero because the dialog width below is divided by scale.
    const float scale = std::max(0.01f, Layout::currentEffectiveScale());
    const ImGuiStyle& style = ImGui::GetStyle();
    const std::string groupedAddress = insertSpacesEvery(s.address, 4);
    const float addressBoxWidth =
        ImGui::CalcTextSize(groupedAddress.c_str()).x + 2.0f * (style.FramePadding.x + 4.0f) + 2.0f;
    const float viewportWidth = ImGui::GetMainViewport()->Size.x;

    const bool viewing = s.keyType == ke::kViewingKey;
    OverlayDialogSpec spec;
    spec.title = tr(viewing ? "export_viewing_key" : "export_private_key");
    spec.open = &s.open;
    spec.variant = 1;
    // Sized to fit the grouped address plus 68, capped at 85% of the viewport, then divided by
    // scale. For example, a 600-wide box on a 1000-wide viewport at scale 2 gives min(668, 850) /
    // 2 = 334.
    spec.maxWidth = std::min(addressBoxWidth + 68.0f, 0.85f * viewportWidth) / scale;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "keyexport";
    if (BeginOverlayDialog(spec)) {
        // Escape only clears open; the wipe happens at the end of this same frame.
        if (ImGui::IsKeyPressed(ImGuiKey_Escape)) s.open = false;
        const ColorScheme& scheme = GetColorScheme();
        WarningLabel(tr(viewing ? "key_export_viewing_warning" : "key_export_private_warning"), scheme.warning);
        ImGui::Spacing();

        ImGui::TextUnformatted(tr("address_label"));
        CopyValueField("##addrcopy", s.address.c_str());
        ImGui::Spacing();

        ImGui::TextUnformatted(tr(viewing ? "key_export_viewing_key" : "key_export_private_key"));
        const ButtonStyle revealStyle = schema.button(kSection, "reveal-button");
        const ImVec2 revealSize(widthOr(revealStyle.width, 140.0f) * scale, 0.0f);
        ImFont* revealFont = schema.resolveFont(revealStyle.font);
        // Branch priority: fetching, then error, then a held key, then a too-short address, and
        // only then the Reveal button.
        if (s.fetching) {
            ImGui::TextColored(kFetchingColour, "%s", tr("key_export_fetching"));
        } else if (!s.error.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
            ImGui::TextWrapped("%s", util::formattedError(tr("error_format"), s.error).c_str());
            ImGui::PopStyleColor();
            const std::string retryLabel = std::string(tr("retry")) + "##keyretry";
            const bool retry = GlassButton(retryLabel.c_str(), revealSize, revealFont);
            s.hits.revealMin = ImGui::GetItemRectMin();
            s.hits.revealMax = ImGui::GetItemRectMax();
            // Retry starts no fetch; clearing the error brings back the Reveal button on the next
            // frame.
            if (retry) s.error.clear();
        } else if (!s.key.empty()) {
            drawKey(app, s, scale);
        } else if (ke::isTooShortAddress(s.address)) {
            ImGui::TextColored(kErrorColour, "%s", tr("invalid_address"));
        } else {
            const std::string revealLabel = std::string(tr("key_export_reveal")) + "##keyreveal";
            const bool reveal = GlassButton(revealLabel.c_str(), revealSize, revealFont);
            s.hits.revealMin = ImGui::GetItemRectMin();
            s.hits.revealMax = ImGui::GetItemRectMax();
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(tr("key_export_click_retrieve"));
            ImGui::PopStyleColor();
            // The fetch starts after the button is drawn, so this frame still shows Reveal and the
            // next one shows the fetching line or the result.
            if (reveal) startFetch(app);
        }

        ImGui::Spacing();
        const ButtonStyle closeStyle = schema.button(kSection, "close-button");
        const float closeWidth = widthOr(closeStyle.width, 100.0f) * scale;
        // Centres the close button; max(0, ...) keeps it from shifting left when the row is
        // narrower than the button.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                             std::max(0.0f, (ImGui::GetContentRegionAvail().x - closeWidth) * 0.5f));
        const std::string closeLabel = std::string(tr("close")) + "##keyexport";
        const bool closeClicked =
            GlassButton(closeLabel.c_str(), ImVec2(closeWidth, 0.0f), schema.resolveFont(closeStyle.font));
        s.hits.closeMin = ImGui::GetItemRectMin();
        s.hits.closeMax = ImGui::GetItemRectMax();
        if (closeClicked) s.open = false;
        EndOverlayDialog();
    }
    // Covers every close path of this frame (Escape, the close button, the overlay), so no key or
    // texture survives a closed dialog.
    if (!s.open) dropSecrets(s);
}

}  // namespace quorvex::ui
