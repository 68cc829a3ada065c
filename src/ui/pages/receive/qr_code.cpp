/*
 * Turns text into a square QR texture through the receive helpers and the hooked backend textures,
 * draws that texture or a grey placeholder, and runs a single QR popup dialog. The popup's whole
 * state lives in one function-local static. `show` replaces the texture, and both `close` and
 * `render` release it once the dialog is shut, so a texture exists only while the popup is open.
 * Each frame `render` lays out the optional label, the centred code, an address box that copies on
 * click, and the Copy Address and Close buttons.
 */
#include "ui/pages/receive/qr_code.h"

#include <algorithm>

#include "i18n/i18n.h"
#include "ui/pages/receive/receive_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

// Returns an invalid ID for null or empty text, for empty pixels, or when texture creation fails.
// `width` and `height` are written only on success, both set to the square's side. Module scale
// and border come from the schema, with defaults.
ImTextureID generateQRTexture(const char* text, int* width, int* height) {
    if (!text || !*text) return ImTextureID_Invalid;
    UISchema& schema = UISchema::instance();
    const int scale = receive::schemaModuleCount(schema.get("components.qr-code", "module-scale").size,
                                                 receive::kDefaultModuleScale);
    const int border = receive::schemaModuleCount(schema.get("components.qr-code", "border-modules").size,
                                                  receive::kDefaultBorderModules);
    const receive::QrPixels px = receive::buildQrPixels(text, scale, border);
    if (px.empty()) return ImTextureID_Invalid;
    ImTextureID id = ImTextureID_Invalid;
    // A creation call that reports success but still yields an invalid ID counts as a failure too.
    if (!CreateHookedTexture(px.rgba.data(), px.side, px.side, &id) || id == ImTextureID_Invalid) {
        return ImTextureID_Invalid;
    }
    if (width) *width = px.side;
    if (height) *height = px.side;
    return id;
}

// Without a texture it draws a grey square with a border, then reserves the same size the Image
// would have taken.
void DrawQRCode(ImTextureID texture, float size) {
    if (texture != ImTextureID_Invalid) {
        ImGui::Image(ImTextureRef(texture), ImVec2(size, size), ImVec2(0, 0), ImVec2(1, 1));
        return;
    }
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + size, p.y + size), IM_COL32(200, 200, 200, 255));
    dl->AddRect(p, ImVec2(p.x + size, p.y + size), IM_COL32(100, 100, 100, 255), 0.0f, 0, 1.0f);
    ImGui::Dummy(ImVec2(size, size));
}

// An invalid ID never reaches the backend release.
void releaseQRTexture(ImTextureID texture) {
    if (texture != ImTextureID_Invalid) ReleaseHookedTexture(texture);
}

namespace {

// `texture` is owned by this state and released through `dropTexture`; `width` and `height` are
// the generated pixel side.
struct QrPopupState {
    bool open = false;
    std::string address;
    std::string label;
    ImTextureID texture = ImTextureID_Invalid;
    int width = 0;
    int height = 0;
};

QrPopupState& popup() {
    static QrPopupState s;
    return s;
}

// Resetting to invalid makes repeated calls release the texture at most once.
void dropTexture(QrPopupState& s) {
    releaseQRTexture(s.texture);
    s.texture = ImTextureID_Invalid;
}

// The address box: the grouped text centred line by line; a click copies
// the raw address.
void drawAddressBox(const std::string& display, const std::string& raw) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ColorScheme& cs = GetColorScheme();
    ImFont* font = ImGui::GetFont();
    const float fs = ImGui::GetFontSize();
    const float pad = style.FramePadding.x + 4.0f;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float textW = font->CalcTextSizeA(fs, FLT_MAX, 0.0f, display.c_str()).x;
    // Box width is the text width plus padding on both sides plus 2 for the border, capped at the
    // available width. `ww` is the inner wrap width, at least 1.
    const float bw = std::min(avail, textW + 2.0f * pad + 2.0f);
    const float ww = std::max(1.0f, bw - 2.0f * pad);
    const std::vector<TextLine> lines = wrapTextLines(display, font, fs, ww);
    const float lineH = ImGui::GetTextLineHeight();
    // Empty text still gets one line's height.
    const float textH = lineH * static_cast<float>(std::max<std::size_t>(1, lines.size()));
    const float bh = std::max(0.0f, 2.0f * (style.FramePadding.y + 4.0f) + textH);

    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - bw) * 0.5f));
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    // The height is kept at least 1 because ImGui's InvisibleButton requires a non-zero size.
    const bool clicked = ImGui::InvisibleButton("##QRAddress", ImVec2(bw, std::max(1.0f, bh)));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 p1(p0.x + bw, p0.y + bh);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 base = cs.onSurface & 0x00FFFFFFu;
    dl->AddRectFilled(p0, p1, base | (static_cast<ImU32>(hovered ? 0x12 : 0x08) << 24), 6.0f);
    dl->AddRect(p0, p1, base | (static_cast<ImU32>(hovered ? 0x46 : 0x1e) << 24), 6.0f, 0, 1.0f);
    float y = p0.y + (bh - textH) * 0.5f;
    for (const TextLine& line : lines) {
        const char* b = display.c_str() + line.begin;
        const char* e = display.c_str() + line.end;
        const float lw = font->CalcTextSizeA(fs, FLT_MAX, 0.0f, b, e).x;
        // Each line is centred in the wrap width, but never starts left of the padding.
        const float x = std::max(p0.x + pad, p0.x + pad + (ww - lw) * 0.5f);
        dl->AddText(font, fs, ImVec2(x, y), cs.onSurface, b, e);
        y += lineH;
    }
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", util::tr("copy"));
    }
    if (clicked) ImGui::SetClipboardText(raw.c_str());
}

}  // namespace

// Any earlier texture is released before the new one is made. A failed generation leaves it
// invalid, and `render` then shows the failure text.
void QRPopupDialog::show(const std::string& address, const std::string& label) {
    QrPopupState& s = popup();
    dropTexture(s);
    s.open = true;
    s.address = address;
    s.label = label;
    s.texture = generateQRTexture(address.c_str(), &s.width, &s.height);
}

bool QRPopupDialog::isOpen() { return popup().open; }

void QRPopupDialog::close() {
    QrPopupState& s = popup();
    s.open = false;
    dropTexture(s);
}

ImTextureID QRPopupDialog::texture() { return popup().texture; }
const std::string& QRPopupDialog::address() { return popup().address; }

// A closed popup releases its texture here as well, which covers closing through the dialog's own
// controls.
void QRPopupDialog::render(App* /*app*/) {
    QrPopupState& s = popup();
    if (!s.open) {
        dropTexture(s);
        return;
    }
    UISchema& schema = UISchema::instance();
    const float qrBase = schema.get("dialogs.qr-popup", "qr-code").size;
    const ButtonStyle buttonStyle = schema.button("dialogs.qr-popup", "action-button");
    const float scale = std::max(0.01f, Layout::currentEffectiveScale());
    const ImGuiStyle& style = ImGui::GetStyle();

    // Longer addresses are shown in groups of four, but the raw address is what gets copied.
    const std::string display = s.address.size() > 4 ? insertSpacesEvery(s.address, 4) : s.address;
    const float textW = ImGui::CalcTextSize(display.c_str()).x;
    // The width the address needs plus 68 spare, capped at 85% of the viewport and then divided by
    // the scale. Example: textW 600, padding.x 8, viewport 1000, scale 2 gives 694, then 347.
    const float wanted = textW + 2.0f * (style.FramePadding.x + 4.0f) + 2.0f + 56.0f + 12.0f;
    const float viewportW = ImGui::GetMainViewport()->Size.x;

    OverlayDialogSpec spec;
    spec.title = util::tr("qr_title");
    // The dialog writes through this pointer, so closing it clears `s.open`.
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = std::min(wanted, 0.85f * viewportW) / scale;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "qrpopup";
    if (BeginOverlayDialog(spec)) {
        if (!s.label.empty()) {
            ImGui::TextWrapped("%s", s.label.c_str());
            ImGui::Spacing();
            ImGui::Separator();
            ImGui::Spacing();
        }
        const float winW = ImGui::GetWindowWidth();
        const float base = qrBase > 0.0f ? qrBase : 280.0f;
        // The code's side is the larger of half the window and the scaled base, capped at
        // 420*scale. Example: winW 500, base 280, scale 1 gives 280.
        const float q = std::min(420.0f * scale, std::max(winW * 0.5f, base * scale));
        ImGui::SetCursorPosX(std::max(0.0f, (winW - q) * 0.5f));
        if (s.texture != ImTextureID_Invalid) {
            DrawQRCode(s.texture, q);
        } else {
            ImGui::BeginChild("QRPlaceholder", ImVec2(q, q), ImGuiChildFlags_Borders);
            ImGui::TextWrapped("%s", util::tr("qr_failed"));
            ImGui::EndChild();
        }
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::TextUnformatted(util::tr("address_label"));
        drawAddressBox(display, s.address);
        ImGui::Spacing();

        ImFont* bf = schema.resolveFont(buttonStyle.font.empty() ? "button" : buttonStyle.font);
        const auto measure = [&](const char* t) {
            return bf ? CalcTextSizeIn(bf, t).x : ImGui::CalcTextSize(t).x;
        };
        const char* copyText = util::tr("copy_address");
        const char* closeText = util::tr("close");
        // Both buttons get one width: the largest of the style width and each label plus 24 and
        // padding. If all of these are non-positive it falls back to 130*scale.
        float bw2 = std::max({buttonStyle.width, measure(copyText) + 24.0f + 2.0f * style.FramePadding.x,
                              measure(closeText) + 24.0f + 2.0f * style.FramePadding.x});
        if (bw2 <= 0.0f) bw2 = 130.0f * scale;
        // Centres the button pair, but only when there is room to spare.
        const float offset = (ImGui::GetContentRegionAvail().x - (2.0f * bw2 + style.ItemSpacing.x)) * 0.5f;
        if (offset > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + offset);
        ImFont* typeFont = Typography::instance().getFont(TypeStyle::Button);
        if (GlassButton((std::string(copyText) + "##qrcopy").c_str(), ImVec2(bw2, 0.0f), typeFont)) {
            ImGui::SetClipboardText(s.address.c_str());
        }
        ImGui::SameLine();
        if (GlassButton((std::string(closeText) + "##qrclose").c_str(), ImVec2(bw2, 0.0f), typeFont)) {
            s.open = false;
        }
        EndOverlayDialog();
    }
    // The texture is released in the same frame the dialog closes.
    if (!s.open) dropTexture(s);
}

}  // namespace quorvex::ui
