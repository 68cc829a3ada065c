/*
 * Draws the request-payment dialog. Its state lives in one function-local static RequestState
 * shared by every static RequestPaymentDialog method. show resets the form and marks it dirty, and
 * the setters and the dialog's own widgets also set dirty. render rebuilds the URI and QR texture
 * only on a frame that is dirty and has an address chosen. The texture is dropped before each
 * rebuild, on close, and on any render while closed, so at most one QR texture is held at a time.
 */
#include "ui/pages/receive/request_payment_dialog.h"

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/pages/receive/receive_rules.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "ui/widgets/read_only_field.h"

namespace quorvex::ui {

namespace {

// The char buffers are ImGui input targets; copyInto cuts anything longer than a buffer minus its
// terminator. The texture is released only through dropTexture.
struct RequestState {
    bool open = false;
    char address[512] = {};
    double amount = 0.0;
    char label[128] = {};
    char memo[512] = {};
    bool dirty = false;
    std::string uri;
    ImTextureID texture = ImTextureID_Invalid;
};

RequestState& state() {
    static RequestState s;
    return s;
}

// Resets the handle so later checks against ImTextureID_Invalid see no texture.
void dropTexture(RequestState& s) {
    releaseQRTexture(s.texture);
    s.texture = ImTextureID_Invalid;
}

void copyInto(char* buffer, std::size_t size, const std::string& text) {
    // Copies at most size-1 bytes and always terminates, so size must be at least 1. Example: a
    // 600-character text into 512 bytes keeps the first 511.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

struct Shortening {
    int zLimit, zFront, zBack, tLimit, tFront, tBack;
};

int truncateOf(UISchema& schema, const char* key, int fallback) {
    // A schema truncate of 0 or less counts as unset and takes the fallback.
    const int v = schema.label("dialogs.request-payment", key).truncate;
    return v > 0 ? v : fallback;
}

Shortening readShortening(UISchema& schema) {
    // Fallbacks: shielded addresses over 50 characters keep 20 in front and 20 behind; transparent
    // addresses over 40 keep 17 and 17.
    return {truncateOf(schema, "z-addr-label", 50),      truncateOf(schema, "z-addr-front-label", 20),
            truncateOf(schema, "z-addr-back-label", 20), truncateOf(schema, "t-addr-label", 40),
            truncateOf(schema, "t-addr-front-label", 17), truncateOf(schema, "t-addr-back-label", 17)};
}

void addressEntries(RequestState& s, const std::vector<AddressInfo>& list, bool shielded, const Shortening& sh) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& a = list[i].address;
        const std::string shown = shielded ? receive::shortenAddress(a, sh.zLimit, sh.zFront, sh.zBack)
                                           : receive::shortenAddress(a, sh.tLimit, sh.tFront, sh.tBack);
        // Transparent rows get IDs offset by 100000, so a shielded and a transparent row at the
        // same index don't share an ImGui ID.
        ImGui::PushID(static_cast<int>(i) + (shielded ? 0 : 100000));
        // A row shows as selected when it equals the current address. Clicking it copies the
        // address in and marks the form dirty.
        if (ImGui::Selectable(shown.c_str(), a == s.address)) {
            copyInto(s.address, sizeof s.address, a);
            s.dirty = true;
        }
        ImGui::PopID();
    }
}

float buttonWidth(const ButtonStyle& style, ImFont* font, const char* text) {
    // Text width plus frame padding on both sides and 12 px, never below the schema width. Text is
    // measured in the button's own font when one resolved.
    const float w = (font ? CalcTextSizeIn(font, text).x : ImGui::CalcTextSize(text).x) +
                    2.0f * ImGui::GetStyle().FramePadding.x + 12.0f;
    return std::max(style.width, w);
}

}  // namespace

void RequestPaymentDialog::show(const std::string& address) {
    RequestState& s = state();
    s.open = true;
    s.amount = 0.0;
    s.label[0] = '\0';
    s.memo[0] = '\0';
    // dirty makes the next render build the URI at once. The old URI and texture go here, so
    // nothing from an earlier request shows meanwhile.
    s.dirty = true;
    copyInto(s.address, sizeof s.address, address);
    s.uri.clear();
    dropTexture(s);
}

bool RequestPaymentDialog::isOpen() { return state().open; }

void RequestPaymentDialog::close() {
    state().open = false;
    dropTexture(state());
}

const std::string& RequestPaymentDialog::uri() { return state().uri; }
std::string RequestPaymentDialog::address() { return state().address; }
std::string RequestPaymentDialog::memo() { return state().memo; }
ImTextureID RequestPaymentDialog::texture() { return state().texture; }
void RequestPaymentDialog::setAmount(double amount) {
    state().amount = amount;
    state().dirty = true;
}
void RequestPaymentDialog::setMemo(const std::string& memo) {
    copyInto(state().memo, sizeof state().memo, memo);
    state().dirty = true;
}
void RequestPaymentDialog::selectAddress(const std::string& address) {
    copyInto(state().address, sizeof state().address, address);
    state().dirty = true;
}

void RequestPaymentDialog::render(App* app) {
    RequestState& s = state();
    // A closed dialog still releases its texture on each call.
    if (!s.open) {
        dropTexture(s);
        return;
    }
    UISchema& schema = UISchema::instance();
    const WindowStyle windowStyle = schema.window("dialogs.request-payment", "window");
    const Shortening sh = readShortening(schema);
    const InputStyle amountStyle = schema.input("dialogs.request-payment", "amount-input");
    const InputStyle memoStyle = schema.input("dialogs.request-payment", "memo-input");
    const float qrSize = schema.get("dialogs.request-payment", "qr-code").size;
    const ButtonStyle buttonStyle = schema.button("dialogs.request-payment", "action-button");
    ImFont* buttonFont = schema.resolveFont(buttonStyle.font.empty() ? "button" : buttonStyle.font);
    // Floored at 0.01, so a zero scale cannot give zero-width fields.
    const float scale = std::max(0.01f, Layout::currentEffectiveScale());

    OverlayDialogSpec spec;
    spec.title = util::tr("request_title");
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = windowStyle.width > 0.0f ? windowStyle.width : 500.0f;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "requestpay";
    if (BeginOverlayDialog(spec)) {
        ImGui::TextWrapped("%s", util::tr("request_description"));
        ImGui::Spacing();

        ImGui::TextUnformatted(util::tr("request_receive_address"));
        // The preview always uses the shielded shortening limits, even for a transparent address.
        const std::string preview = s.address[0]
                                        ? receive::shortenAddress(s.address, sh.zLimit, sh.zFront, sh.zBack)
                                        : std::string(util::tr("request_select_address"));
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::BeginCombo("##Address", preview.c_str())) {
            // Without an App the drop-down opens empty.
            if (app) {
                const auto& zs = app->walletState.zAddresses;
                const auto& ts = app->walletState.tAddresses;
                if (!zs.empty()) {
                    ImGui::TextDisabled("%s", util::tr("request_shielded_addrs"));
                    addressEntries(s, zs, true, sh);
                }
                if (!ts.empty()) {
                    ImGui::TextDisabled("%s", util::tr("request_transparent_addrs"));
                    addressEntries(s, ts, false, sh);
                }
            }
            ImGui::EndCombo();
        }

        ImGui::Spacing();
        ImGui::TextUnformatted(util::tr("request_amount"));
        ImGui::SetNextItemWidth((amountStyle.width > 0.0f ? amountStyle.width : 150.0f) * scale);
        if (ImGui::InputDouble("##Amount", &s.amount, 0.1, 1.0, "%.8f")) s.dirty = true;
        ImGui::SameLine();
        ImGui::TextDisabled("QRVX");

        ImGui::Spacing();
        ImGui::TextUnformatted(util::tr("request_label"));
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::InputText("##Label", s.label, sizeof s.label)) s.dirty = true;

        ImGui::Spacing();
        // The memo field appears only for an address starting with 'z'. Any other address clears
        // the memo every frame, so switching away discards it.
        if (s.address[0] == 'z') {
            ImGui::TextUnformatted(util::tr("request_memo"));
            const float h = memoStyle.height > 0.0f ? memoStyle.height : 60.0f;
            if (ImGui::InputTextMultiline("##Memo", s.memo, sizeof s.memo, ImVec2(-1.0f, h))) s.dirty = true;
        } else {
            s.memo[0] = '\0';
        }

        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();

        const receive::RequestFacts facts{s.address, s.amount, s.label, s.memo, s.dirty};
        // Rebuilt only when dirty with an address chosen. While the address is empty, dirty stays
        // set until one is picked.
        if (receive::rebuildRequest(facts)) {
            s.uri = receive::requestUri(facts);
            dropTexture(s);
            // The old texture is released before the new one is made, so textures don't pile up
            // across edits.
            s.texture = generateQRTexture(s.uri.c_str(), nullptr, nullptr);
            s.dirty = false;
        }

        // Drawn at 200 px when the schema gives no positive size.
        if (s.texture != ImTextureID_Invalid) DrawQRCode(s.texture, qrSize > 0.0f ? qrSize : 200.0f);

        ImGui::Spacing();
        if (!s.uri.empty()) {
            ImGui::TextUnformatted(util::tr("request_payment_uri"));
            ReadOnlyField("##URI", s.uri, ImGui::GetContentRegionAvail().x);
            ImGui::Spacing();
        }
        // One row of buttons under the code keeps the card inside the window.
        const char* copyUri = util::tr("request_copy_uri");
        const char* copyAddr = util::tr("copy_address");
        const char* closeText = util::tr("close");
        // The copy buttons appear only once a URI exists; before that the row is the Close button
        // alone.
        const bool copies = !s.uri.empty();
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        const float w1 = copies ? buttonWidth(buttonStyle, buttonFont, copyUri) : 0.0f;
        const float w2 = copies ? buttonWidth(buttonStyle, buttonFont, copyAddr) : 0.0f;
        const float wc = buttonWidth(buttonStyle, buttonFont, closeText);
        const float row = wc + (copies ? w1 + w2 + 2.0f * gap : 0.0f);
        // Centres the row by adding half the leftover width, never negative. Example: 400 px
        // available and buttons 120 + 110 + 80 with two 8 px gaps make 326 px, so the cursor moves
        // 37 px.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - row) * 0.5f));
        if (copies) {
            // The ## suffixes keep the three IDs apart even if two translations read the same.
            if (GlassButton((std::string(copyUri) + "##requri").c_str(), ImVec2(w1, 0.0f), buttonFont)) {
                ImGui::SetClipboardText(s.uri.c_str());
                NotificationManager::instance().success(util::tr("request_uri_copied"));
            }
            ImGui::SameLine();
            if (GlassButton((std::string(copyAddr) + "##reqaddr").c_str(), ImVec2(w2, 0.0f), buttonFont)) {
                ImGui::SetClipboardText(s.address);
                NotificationManager::instance().success(util::tr("address_copied"));
            }
            ImGui::SameLine();
        }
        if (GlassButton((std::string(closeText) + "##reqclose").c_str(), ImVec2(wc, 0.0f), buttonFont)) {
            s.open = false;
        }
        EndOverlayDialog();
    }
    // Releases the texture in the same frame the dialog closed, whether through Close or through
    // the overlay.
    if (!s.open) dropTexture(s);
}

}  // namespace quorvex::ui
