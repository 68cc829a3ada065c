// The receive page: sync banner, waiting card or skeleton, the main card
// with the picker, the payment request and the QR code, and the list of
// recent incoming transactions.
#include "ui/pages/receive/receive_page.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

// Coin label shown on the currency toggle while in USD mode and after each amount in the recent
// list.
constexpr const char* kTicker = "QRVX";

// One function-local record per process. RenderReceiveTab clears it at the start of each frame,
// and the draw helpers then fill in the view and the button rectangles. lastReceiveLayout and
// receiveLayoutRecord both return this same object.
ReceiveLayout& layoutRecord() {
    static ReceiveLayout r;
    return r;
}

// Reads a size from the "tabs.receive" section with no fallback, so whatever value the schema
// returns is used as is.
float rs(const char* key) { return UISchema::instance().get("tabs.receive", key).size; }
// A negative size counts as missing and gives the fallback. A zero passes through unchanged. For
// example, -1 for "recent-tx-row-height" gives 22.
float sized(const char* section, const char* key, float fallback) {
    const float v = UISchema::instance().get(section, key).size;
    return v >= 0.0f ? v : fallback;
}
// Keeps the low 24 colour bits and puts the clamped alpha in the top byte. For example, alpha 0x46
// gives 70 of 255, and 300 is cut to 255.
ImU32 alphaOf(ImU32 color, int alpha) {
    return (color & 0x00FFFFFFu) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << 24);
}
ImU32 white(int alpha) { return IM_COL32(255, 255, 255, std::clamp(alpha, 0, 255)); }

// Divides out LayoutTokens::effectiveScale when it is positive; when it is zero or negative the
// factor passes through. For example, a factor of 1.5 at scale 1.25 gives 1.2.
float unscaled(float factor) {
    const float e = LayoutTokens::effectiveScale;
    return e > 0.0f ? factor / e : factor;
}

// Scale and spacing for one frame. metrics() sets every field except vs, which stays 1 until
// RenderReceiveTab sets it from the scroll area's height.
struct Metrics {
    float s = 1.0f;
    float xs = 2.0f, sm = 4.0f, md = 8.0f, lg = 12.0f, xl = 16.0f;
    float vs = 1.0f;
};

Metrics metrics() {
    Metrics m;
    // Floored at 0.01, so sizes multiplied by s never collapse to zero or turn negative.
    m.s = std::max(0.01f, Layout::currentEffectiveScale());
    const float d = Layout::densityScale();
    m.xs = LayoutTokens::spacingXs * d;
    m.sm = LayoutTokens::spacingSm * d;
    m.md = LayoutTokens::spacingMd * d;
    m.lg = LayoutTokens::spacingLg * d;
    m.xl = LayoutTokens::spacingXl * d;
    return m;
}

// Only the rounding differs from a default GlassPanelSpec; every other field keeps its default.
GlassPanelSpec cardSpec(float s) {
    GlassPanelSpec spec;
    spec.rounding = LayoutTokens::glassRounding * s;
    return spec;
}

// The schema's "button" font wins; the typography button style is used only when the schema has
// none.
ImFont* buttonFont() {
    ImFont* f = UISchema::instance().resolveFont("button");
    return f ? f : Typography::instance().getFont(TypeStyle::Button);
}

// Copies first, then shows the translated toast, so the toast appears only after the clipboard
// holds the text.
void copyWithToast(const std::string& text, const char* toastKey) {
    ImGui::SetClipboardText(text.c_str());
    NotificationManager::instance().info(util::tr(toastKey));
}

// ---- States without the main card ----

void drawSyncBanner(const WalletState& w, const Metrics& m) {
    // The scaled height never drops below the unscaled minimum, so the banner stays readable in a
    // short window.
    const float vs = receiveVScale(ImGui::GetContentRegionAvail().y);
    const float h = std::max(rs("sync-banner-height") * vs * m.s, rs("sync-banner-min-height"));
    const ImU32 bg = UISchema::instance().resolveColor(UISchema::instance().get("tabs.receive", "sync-banner-bg-color").color,
                                                       IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, bg);
    ImGui::BeginChild("##SyncBannerRecv", ImVec2(ImGui::GetContentRegionAvail().x, h), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar);
    const double p = w.verificationProgress;
    // Progress outside 0..1 is clamped: negative gives 0 and above 1 gives 100. For example, 0.42
    // gives 42.0. The translated format string receives this double.
    const double pct = p < 0.0 ? 0.0 : p > 1.0 ? 100.0 : 100.0 * p;
    char buf[128];
    std::snprintf(buf, sizeof buf, util::tr("blockchain_syncing"), pct);
    ImFont* cap = Typography::instance().getFont(TypeStyle::Caption);
    const float capSize = FontDrawSize(cap);
    const ImVec2 o = ImGui::GetWindowPos();
    // The caption is centred vertically by (h - capSize) / 2 and inset by m.lg from the left edge.
    ImGui::GetWindowDrawList()->AddText(cap, capSize, ImVec2(o.x + m.lg, o.y + (h - capSize) * 0.5f),
                                        GetColorScheme().warning, buf);
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// Drawn straight onto the draw list, which does not move the cursor. The Dummy at the end reserves
// the card's w x h so that later items start below it.
void drawWaitingCard(const Metrics& m, float vs) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const float w = ImGui::GetContentRegionAvail().x;
    const float h = std::max(rs("empty-state-height") * vs * m.s, rs("empty-state-min-height"));
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawGlassPanel(dl, p0, ImVec2(p0.x + w, p0.y + h), cardSpec(m.s));
    ImFont* sub = typo.getFont(TypeStyle::Subtitle1);
    ImFont* cap = typo.getFont(TypeStyle::Caption);
    const float subSize = FontDrawSize(sub);
    dl->AddText(sub, subSize, ImVec2(p0.x + m.xl, p0.y + m.xl), cs.onSurfaceDisabled, util::tr("waiting_for_daemon"));
    dl->AddText(cap, FontDrawSize(cap), ImVec2(p0.x + m.xl, p0.y + m.xl + subSize + rs("empty-state-subtitle-gap")),
                cs.onSurfaceDisabled, util::tr("addresses_appear_here"));
    ImGui::Dummy(ImVec2(w, h));
}

// The skeleton height scales with m.s only, not with the vertical scale.
void drawSkeleton(const Metrics& m) {
    UISchema& schema = UISchema::instance();
    const float w = ImGui::GetContentRegionAvail().x;
    const float h = rs("skeleton-height") * m.s;
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawGlassPanel(dl, p0, ImVec2(p0.x + w, p0.y + h), cardSpec(m.s));
    // Alpha pulses as base + amp * sin(speed * time). For example, base 0.1 and amp 0.05 swing
    // between 0.05 and 0.15, which white() turns into alpha values of about 12 to 38.
    const float pulse = schema.get("animations", "skeleton-base").size +
                        schema.get("animations", "skeleton-amp").size *
                            std::sin(schema.get("animations", "pulse-speed-slow").size * static_cast<float>(ImGui::GetTime()));
    const ImU32 bar = white(static_cast<int>(255.0f * pulse));
    const float r = rs("skeleton-rounding") * m.s;
    // Each bar starts at m.lg from the left and ends at a fraction of the full card width measured
    // from the card's left edge.
    dl->AddRectFilled(ImVec2(p0.x + m.lg, p0.y + m.lg),
                      ImVec2(p0.x + w * rs("skeleton-bar1-width-ratio"), p0.y + m.lg + rs("skeleton-bar1-height") * m.s),
                      bar, r);
    dl->AddRectFilled(ImVec2(p0.x + m.lg, p0.y + m.lg + rs("skeleton-bar2-top") * m.s),
                      ImVec2(p0.x + w * rs("skeleton-bar2-width-ratio"), p0.y + m.lg + rs("skeleton-bar2-bottom") * m.s),
                      bar, r);
    ImFont* cap = Typography::instance().getFont(TypeStyle::Caption);
    dl->AddText(cap, FontDrawSize(cap),
                ImVec2(p0.x + m.lg, p0.y + h - rs("skeleton-text-bottom-offset") * m.s),
                GetColorScheme().onSurfaceDisabled, util::tr("loading_addresses"));
    ImGui::Dummy(ImVec2(w, h));
}

// Connected, the node's lists read, and none of them holds an address: what
// the home page says, with its two ways to make one (the same App actions).
void drawNoAddressesCard(App* app, const Metrics& m, float vs) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    ReceiveLayout& record = layoutRecord();
    const ReceiveSelectionState& sel = receiveSelectionState();
    ImFont* sub = typo.getFont(TypeStyle::Subtitle1);
    const float subSize = FontDrawSize(sub);
    ImFont* bf = buttonFont();
    const float buttonH = ImGui::GetFrameHeight();
    const float w = ImGui::GetContentRegionAvail().x;
    // Height is the largest of the scaled height, the minimum height and the content stack
    // (padding, subtitle, gap, button, padding), so the buttons always fit inside the panel.
    const float h = std::max({rs("empty-state-height") * vs * m.s, rs("empty-state-min-height"),
                              m.xl + subSize + m.md + buttonH + m.xl});
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawGlassPanel(dl, p0, ImVec2(p0.x + w, p0.y + h), cardSpec(m.s));
    // The translated text is kept in the record so readers of lastReceiveLayout can see what was
    // shown.
    record.emptyText = util::tr("no_addresses_yet");
    dl->AddText(sub, subSize, ImVec2(p0.x + m.xl, p0.y + m.xl), cs.onSurfaceMedium, record.emptyText.c_str());

    const std::string zLabel = util::tr("new_z_address");
    const std::string tLabel = util::tr("new_t_address");
    const float widest = std::max(CalcTextSizeIn(bf, zLabel.c_str()).x, CalcTextSizeIn(bf, tLabel.c_str()).x);
    // Each button takes half the row left after padding and the gap, but no more than the widest
    // label plus 4 * md. For example, w=600, xl=16, md=8 gives 280, and a 100-wide label caps it
    // at 132.
    const float buttonW = std::min((w - 2.0f * m.xl - m.md) * 0.5f, widest + 4.0f * m.md);
    const float top = p0.y + m.xl + subSize + m.md;
    // One address at a time: both wait while one is asked for.
    ImGui::BeginDisabled(sel.generating || !app->walletState.connected);
    // Both buttons are placed by absolute position at the same top, side by side.
    ImGui::SetCursorScreenPos(ImVec2(p0.x + m.xl, top));
    if (GlassButton((zLabel + "##recvEmptyZ").c_str(), ImVec2(buttonW, buttonH), bf)) requestNewReceiveAddress(app, true);
    // The rectangle is read right after the button, while it is still the last item.
    record.newZMin = ImGui::GetItemRectMin();
    record.newZMax = ImGui::GetItemRectMax();
    ImGui::SetCursorScreenPos(ImVec2(p0.x + m.xl + buttonW + m.md, top));
    if (GlassButton((tLabel + "##recvEmptyT").c_str(), ImVec2(buttonW, buttonH), bf)) requestNewReceiveAddress(app, false);
    record.newTMin = ImGui::GetItemRectMin();
    record.newTMax = ImGui::GetItemRectMax();
    ImGui::EndDisabled();
    // The cursor returns to the card's top-left so the Dummy reserves exactly the card rectangle,
    // whatever SetCursorScreenPos did inside it.
    ImGui::SetCursorScreenPos(p0);
    ImGui::Dummy(ImVec2(w, h));
}

// ---- Left column pieces ----

void drawSwapIcon(ImDrawList* dl, float cx, float cy, float iconW, float s, ImU32 color) {
    // Two arrows sit gap above and gap below cy: the top one points right and the bottom one
    // points left. Each line stops short by the head size so the triangle's tip lands at the
    // arrow's end.
    const float len = rs("swap-icon-arrow-length-ratio") * iconW;
    const float gap = rs("swap-icon-arrow-gap") * s;
    const float thick = rs("swap-icon-line-thickness") * s;
    const float head = rs("swap-icon-arrowhead-size") * s;
    const float x0 = cx - len * 0.5f;
    const float x1 = cx + len * 0.5f;
    const float yTop = cy - gap;
    const float yBot = cy + gap;
    dl->AddLine(ImVec2(x0, yTop), ImVec2(x1 - head, yTop), color, thick);
    dl->AddTriangleFilled(ImVec2(x1, yTop), ImVec2(x1 - head, yTop - head), ImVec2(x1 - head, yTop + head), color);
    dl->AddLine(ImVec2(x0 + head, yBot), ImVec2(x1, yBot), color, thick);
    dl->AddTriangleFilled(ImVec2(x0, yBot), ImVec2(x0 + head, yBot - head), ImVec2(x0 + head, yBot + head), color);
}

// The field edits either dollars or coins. The value goes into a local copy, and only when the
// input reports a change are both amounts set from the receive:: conversion helper, so they stay
// paired.
void drawAmountRow(PaymentRequestState& req, double price, float K, const Metrics& m) {
    const bool usd = receive::usdModeActive(req.usdMode, price);
    const float toggleW = rs("currency-toggle-width") * m.s;
    // The field gets K minus the toggle and the gap, floored at the minimum width. On a narrow
    // card the row can therefore be wider than K.
    const float fieldW = std::max(K - toggleW - m.md, rs("amount-input-min-width"));
    ImFont* body2 = Typography::instance().getFont(TypeStyle::Body2);
    // The font is popped only if one was pushed, which keeps push and pop balanced.
    if (body2) ImGui::PushFont(body2, body2->LegacySize);
    ImGui::SetNextItemWidth(fieldW);
    if (usd) {
        double v = req.amountUsd;
        if (ImGui::InputDouble("##RequestAmountUSD", &v, 0.0, 0.0, "$%.2f")) {
            const receive::AmountPair p = receive::editDollars(v, price);
            req.amount = p.amount;
            req.amountUsd = p.amountUsd;
        }
    } else {
        double v = req.amount;
        if (ImGui::InputDouble("##RequestAmount", &v, 0.0, 0.0, "%.8f")) {
            const receive::AmountPair p = receive::editCoins(v, req.amountUsd, price);
            req.amount = p.amount;
            req.amountUsd = p.amountUsd;
        }
    }
    if (body2) ImGui::PopFont();
    // Taken after PopFont, these are still the input field's bounds, because PopFont adds no item.
    const ImVec2 fMin = ImGui::GetItemRectMin();
    const ImVec2 fMax = ImGui::GetItemRectMax();
    // A non-empty hint is drawn inside the field's right edge, inset by the frame padding and
    // centred vertically.
    const std::string hint = receive::amountHint(usd, req.amount, price);
    if (!hint.empty()) {
        ImFont* cap = Typography::instance().getFont(TypeStyle::Caption);
        const float capSize = FontDrawSize(cap);
        const ImVec2 ts = CalcTextSizeIn(cap, hint.c_str());
        ImGui::GetWindowDrawList()->AddText(
            cap, capSize, ImVec2(fMax.x - ImGui::GetStyle().FramePadding.x - ts.x, (fMin.y + fMax.y - ts.y) * 0.5f),
            white(static_cast<int>(rs("input-overlay-text-alpha"))), hint.c_str());
    }

    ImGui::SameLine(0.0f, m.md);
    ImFont* bf = buttonFont();
    // The toggle is off unless the price is positive. A NaN price also fails the test and disables
    // it.
    ImGui::BeginDisabled(!(price > 0.0));
    // The label is only an ID, so the button draws no text; the icon and currency name are drawn
    // over it afterwards.
    const bool flip = GlassButton("##ToggleCurrencyRecv", ImVec2(toggleW, fMax.y - fMin.y), bf);
    const ImVec2 bMin = ImGui::GetItemRectMin();
    const ImVec2 bMax = ImGui::GetItemRectMax();
    // In USD mode the button names the coin, otherwise "USD".
    const char* label = req.usdMode ? kTicker : "USD";
    const float iconW = rs("currency-icon-width") * m.s;
    const float iconGap = rs("currency-icon-gap") * m.s;
    const ImVec2 ts = CalcTextSizeIn(bf, label);
    // The icon, gap and label are centred together as one block inside the button.
    const float startX = (bMin.x + bMax.x - (iconW + iconGap + ts.x)) * 0.5f;
    const float cy = (bMin.y + bMax.y) * 0.5f;
    const ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    drawSwapIcon(dl, startX + iconW * 0.5f, cy, iconW, m.s, textColor);
    dl->AddText(bf, FontDrawSize(bf), ImVec2(startX + iconW + iconGap, cy - ts.y * 0.5f), textColor, label);
    ImGui::EndDisabled();
    // The flip is applied after drawing, so this frame still shows the old label. Entering USD
    // mode recomputes dollars from coins: amount 2 at price 0.5 gives 1. Leaving USD mode keeps
    // the coin amount unchanged.
    if (flip) {
        req.usdMode = !req.usdMode;
        if (req.usdMode) req.amountUsd = req.amount * price;
    }
}

// Reads receive::kChips entries 0 to 7, each through receive::chipActive and receive::pickChip
// with the current mode.
void drawChips(PaymentRequestState& req, double price, float K, const Metrics& m) {
    const bool usd = receive::usdModeActive(req.usdMode, price);
    const float gap = rs("chip-gap") * m.s;
    // Eight chips share K with seven gaps. For example, K=400 and gap 4 give (400 - 28) / 8 = 46.5
    // per chip.
    const float w = (K - 7.0f * gap) / 8.0f;
    const float h = rs("chip-height") * m.s;
    const ColorScheme& cs = GetColorScheme();
    ImFont* bf = buttonFont();
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rs("chip-rounding"));
    for (int i = 0; i < 8; ++i) {
        const receive::Chip& chip = receive::kChips[i];
        const bool active = receive::chipActive(chip.value, usd, req.amount, req.amountUsd);
        // An active chip gets a white fill and primary text. The pop count further down matches
        // the two pushes or the one push.
        ImGui::PushStyleColor(ImGuiCol_Button, active ? white(static_cast<int>(rs("chip-active-bg-alpha")))
                                                      : IM_COL32(0, 0, 0, 0));
        if (active) ImGui::PushStyleColor(ImGuiCol_Text, cs.primary);
        char id[48];
        // The index in the ID keeps the ImGui IDs distinct even if two chip labels match.
        std::snprintf(id, sizeof id, "%s##presetAmt%d", chip.label, i);
        if (i > 0) ImGui::SameLine(0.0f, gap);
        if (GlassButton(id, ImVec2(w, h), bf)) {
            const receive::AmountPair p = receive::pickChip(chip.value, usd, req.amountUsd, price);
            req.amount = p.amount;
            req.amountUsd = p.amountUsd;
        }
        ImGui::PopStyleColor(active ? 2 : 1);
    }
    ImGui::PopStyleVar();
}

// Shown only for shielded entries. The counter measures bytes with strlen, and the input itself is
// bounded by the size of the memo buffer.
void drawMemo(PaymentRequestState& req, float K, const Metrics& m) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    ImGui::Dummy(ImVec2(0.0f, m.sm));
    typo.textColored(TypeStyle::Overline, cs.onSurfaceMedium, util::tr("memo_optional"));
    ImGui::Dummy(ImVec2(0.0f, rs("memo-label-gap")));
    const float h = std::max(rs("memo-input-height") * m.s * m.vs, rs("memo-input-min-height"));
    ImGui::InputTextMultiline("##RequestMemo", req.memo, sizeof req.memo, ImVec2(K, h));
    const std::size_t len = std::strlen(req.memo);
    const float maxLen = UISchema::instance().get("business", "memo-max-length").size;
    // A positive schema limit is cut to a whole number; zero or a missing value falls back to 512.
    const std::size_t maximum = maxLen > 0.0f ? static_cast<std::size_t>(maxLen) : 512;
    char buf[128];
    std::snprintf(buf, sizeof buf, util::tr("byte_count_fmt"), len, maximum);
    typo.textColored(TypeStyle::Caption, receive::memoNearLimit(len, maximum) ? cs.warning : cs.onSurfaceDisabled,
                     buf);
}

// The URI is shown only when an amount is set and a payload exists, wrapped to K. Otherwise the
// function still reserves one caption line, so the left column keeps its height.
void drawUriPreview(const PaymentRequestState& req, float K, const Metrics& m) {
    ImFont* cap = Typography::instance().getFont(TypeStyle::Caption);
    const float capSize = FontDrawSize(cap);
    if (req.amount > 0.0 && !req.qrPayload.empty()) {
        const ImVec2 size = CalcTextSizeIn(cap, req.qrPayload.c_str(), nullptr, K);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddText(cap, capSize, p, GetColorScheme().onSurfaceDisabled,
                                            req.qrPayload.c_str(), nullptr, K);
        ImGui::Dummy(ImVec2(K, m.sm + size.y));
    } else {
        ImGui::Dummy(ImVec2(K, m.sm + capSize));
    }
}

// ---- QR column ----

// The QR column without an address: what the picker says, and an offer to
// make an address of the kind the filter asks for.
void drawNoAddressOffer(App* app, const ImVec2& c0, const ImVec2& c1, int filter, const Metrics& m) {
    // The wrapped message, a gap and a button form one block, centred vertically in the QR box.
    // The button makes an address of the kind receive::newAddressShielded picks for the filter.
    ImFont* cap = Typography::instance().getFont(TypeStyle::Caption);
    const char* text = util::tr("no_addresses_match");
    const float width = c1.x - c0.x;
    const ImVec2 ts = CalcTextSizeIn(cap, text, nullptr, width - 2.0f * m.md);
    const float buttonH = ImGui::GetFrameHeight();
    const float top = (c0.y + c1.y - (ts.y + m.md + buttonH)) * 0.5f;
    ImGui::GetWindowDrawList()->AddText(cap, FontDrawSize(cap), ImVec2(c0.x + (width - ts.x) * 0.5f, top),
                                        GetColorScheme().onSurfaceDisabled, text, nullptr, width - 2.0f * m.md);
    const bool shielded = receive::newAddressShielded(filter);
    const std::string label = std::string(util::tr(shielded ? "new_z_address" : "new_t_address")) + "##recvOffer";
    ImFont* bf = buttonFont();
    const float buttonW = std::min(width - 2.0f * m.md, CalcTextSizeIn(bf, label.c_str()).x + 4.0f * m.md);
    ImGui::SetCursorScreenPos(ImVec2(c0.x + (width - buttonW) * 0.5f, top + ts.y + m.md));
    const ReceiveSelectionState& sel = receiveSelectionState();
    // Disabled while an address is being generated or the wallet is offline, matching the
    // empty-state card.
    ImGui::BeginDisabled(sel.generating || !app->walletState.connected);
    if (GlassButton(label.c_str(), ImVec2(buttonW, buttonH), bf)) requestNewReceiveAddress(app, shielded);
    ImGui::EndDisabled();
    // Recorded after EndDisabled; the button is still the last item, so these are its bounds.
    layoutRecord().offerMin = ImGui::GetItemRectMin();
    layoutRecord().offerMax = ImGui::GetItemRectMax();
}

float drawQrColumn(App* app, const PaymentRequestState& req, const ImVec2& top, float Q, float leftBottom,
                   const Metrics& m, int filter) {
    const float qpad = m.md;
    // The QR side R starts from the column width minus padding. It shrinks to the room above the
    // left column's bottom when that room is positive, but never drops below the smaller of r0 and
    // qr-min-size. For example, Q=300 and qpad=8 give r0=284, and room 234 gives R=234.
    const float r0 = std::max(Q - 2.0f * qpad, 0.0f);
    const float room = leftBottom - top.y - 2.0f * qpad;
    const float R = std::max(room > 0.0f ? std::min(room, r0) : r0, std::min(r0, rs("qr-min-size")));
    const float C = R + 2.0f * qpad;
    // The box is centred horizontally inside the Q-wide column and starts at the column top.
    const ImVec2 c0(top.x + std::max(0.0f, (Q - C) * 0.5f), top.y);
    const ImVec2 c1(c0.x + C, c0.y + C);
    GlassPanelSpec spec;
    spec.rounding = LayoutTokens::glassRounding * m.s * rs("qr-glass-rounding-ratio");
    spec.fillAlpha = static_cast<int>(rs("qr-glass-fill-alpha"));
    spec.borderAlpha = static_cast<int>(rs("qr-glass-border-alpha"));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawGlassPanel(dl, c0, c1, spec);
    // With no payload the offer takes the place of the code. The box height C still feeds the
    // caller's layout.
    if (req.qrPayload.empty()) {
        drawNoAddressOffer(app, c0, c1, filter, m);
        return c1.y;
    }
    if (req.qrTexture != ImTextureID_Invalid) {
        ImGui::SetCursorScreenPos(ImVec2(c0.x + qpad, c0.y + qpad));
        DrawQRCode(req.qrTexture, R);
    } else {
        ImFont* cap = Typography::instance().getFont(TypeStyle::Caption);
        const float cx = (c0.x + c1.x) * 0.5f;
        dl->AddText(cap, FontDrawSize(cap), ImVec2(cx - rs("qr-unavailable-text-offset") * m.s, (c0.y + c1.y) * 0.5f),
                    GetColorScheme().onSurfaceDisabled, util::tr("qr_unavailable"));
    }
    // The invisible button is laid over the whole box after drawing, so it catches clicks on the
    // code and the padding. Its size is kept at least 1 because ImGui asserts on a zero-sized
    // invisible button.
    ImGui::SetCursorScreenPos(c0);
    if (ImGui::InvisibleButton("##QRClickCopy", ImVec2(std::max(1.0f, C), std::max(1.0f, C)))) {
        // Copies the whole payload. The toast and tooltip say "URI" when an amount is set and
        // "address" otherwise.
        copyWithToast(req.qrPayload, req.amount > 0.0 ? "payment_uri_copied" : "address_copied");
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", util::tr(req.amount > 0.0 ? "click_copy_uri" : "click_copy_address"));
    }
    return c1.y;
}

// ---- Action row ----

bool styledButton(const char* key, float w, float h, ImU32 text, int hoverAlpha, float border = 0.0f,
                  ImU32 borderColor = 0) {
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, white(hoverAlpha));
    ImGui::PushStyleColor(ImGuiCol_Text, text);
    if (border > 0.0f) {
        ImGui::PushStyleColor(ImGuiCol_Border, borderColor);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, border);
    }
    const bool clicked = GlassButton((std::string(util::tr(key)) + "##recv").c_str(), ImVec2(w, h), buttonFont());
    if (border > 0.0f) {
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
    }
    ImGui::PopStyleColor(3);
    return clicked;
}

void drawActionRow(App* app, PaymentRequestState& req, const std::string& address, float I, const Metrics& m) {
    const ColorScheme& cs = GetColorScheme();
    // The same height formula is used in drawMainCard to place the divider, so the two must stay
    // in step.
    const float h = std::max(rs("action-btn-height") * m.s * m.vs, rs("action-btn-min-height"));
    const bool request = req.amount > 0.0;
    // Without an address shown there is nothing to copy, share or look up.
    ImGui::BeginDisabled(address.empty());
    // With a request there are four slots (copy, share, clear, explorer); otherwise two (clear,
    // explorer). For example, I=600 and md=8 give 144 or 296, each floored at the minimum width.
    const float w = request ? std::max((I - 3.0f * m.md) / 4.0f, rs("action-btn-min-width"))
                            : std::max((I - m.md) / 2.0f, rs("action-btn-min-width"));
    const int hover = static_cast<int>(rs("btn-hover-alpha"));
    if (request) {
        if (GlassButton((std::string(util::tr("copy_uri")) + "##recv").c_str(), ImVec2(w, h), buttonFont())) {
            copyWithToast(req.qrPayload, "payment_uri_copied");
        }
        ImGui::SameLine(0.0f, m.md);
        if (styledButton("share", w, h, cs.primaryLight, hover)) {
            copyWithToast(receive::shareText(util::tr("payment_request"), util::tr("amount"), req.amount,
                                             util::tr("address"), address, req.qrPayload),
                          "payment_request_copied");
        }
        ImGui::SameLine(0.0f, m.md);
    }
    // Clear stays available for a memo alone, even when no amount is set.
    const bool clearable = request || req.memo[0] != '\0';
    // The address-based disable ends here, so Clear can still be used with no address shown as
    // long as there is something to clear.
    ImGui::EndDisabled();
    ImGui::BeginDisabled(!clearable);
    if (styledButton("clear_request", w, h, clearable ? cs.onSurfaceMedium : cs.onSurfaceDisabled,
                     static_cast<int>(rs("clear-btn-hover-alpha")))) {
        req.amount = 0.0;
        req.amountUsd = 0.0;
        req.memo[0] = '\0';
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, m.md);
    ImGui::BeginDisabled(address.empty());
    const bool explorer =
        styledButton("explorer", w, h, cs.primaryLight, hover, rs("explorer-btn-border-size"), cs.onSurfaceDisabled);
    ImGui::EndDisabled();
    // Read after EndDisabled, these are still the explorer button's bounds.
    layoutRecord().explorerMin = ImGui::GetItemRectMin();
    layoutRecord().explorerMax = ImGui::GetItemRectMax();
    if (explorer) {
        // The URL is the settings prefix followed by the address. Without settings only the
        // address is passed, and openUrl's result is discarded.
        const std::string prefix = app->settings ? app->settings->address_explorer_url : std::string();
        (void)util::Platform::openUrl(prefix + address);
    }
}

// ---- Recent received ----

void drawRecentReceived(App* app, float pageWidth, const Metrics& m) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const float remaining = ImGui::GetContentRegionAvail().y;
    // The vertical scale comes from the height left below the card, floored at 1.
    const float vsr = receiveVScale(std::max(remaining, 1.0f));
    // Row height is the balance page's row height scaled, but never below 18 * m.s.
    const float r = std::max(vsr * m.s * sized("tabs.balance", "recent-tx-row-height", 22.0f), 18.0f * m.s);
    // receive::recentRowLimit turns the remaining height and row height into a row count.
    const int limit = receive::recentRowLimit(remaining, r);
    const WalletState& state = app->walletState;
    TransactionModelCache& model = recentRowsModelCache();
    // The cache is told the wallet's own addresses before rows are requested. Rows are keyed by
    // the state's fingerprint and sorted newest first.
    model.ownAddresses(state);
    const std::vector<TransactionRow>& txs =
        model.rows(model.fingerprint(state), TransactionSortDateNewest, state.transactions);
    // Indices into txs, not copies. They stay valid only while the cache is not rebuilt during
    // this function.
    const std::vector<std::size_t> rows = receive::recentReceivedRows(txs, limit);

    // The child is at least one row tall, so it never collapses to zero height.
    ImGui::BeginChild("##RecentReceivedRows", ImVec2(ImGui::GetContentRegionAvail().x, std::max(remaining, r)),
                      ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (rows.empty()) {
        ImFont* icon = IconFont(IconSize::ExtraLarge);
        if (!icon) icon = typo.getFont(TypeStyle::H3);
        ImFont* sub = typo.getFont(TypeStyle::Subtitle1);
        const char* glyph = "\xEE\x82\xB5";  // U+E0B5
        const ImVec2 gs = CalcTextSizeIn(icon, glyph);
        const ImVec2 ts = CalcTextSizeIn(sub, util::tr("no_recent_receives"));
        const ImVec2 o = ImGui::GetCursorScreenPos();
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float blockH = gs.y + 8.0f * m.s + ts.y;
        // The icon, an 8 * m.s gap and the text form one block, centred vertically and never
        // placed above the child's top.
        const float y0 = o.y + std::max(0.0f, (avail.y - blockH) * 0.5f);
        dl->AddText(icon, FontDrawSize(icon), ImVec2(o.x + (avail.x - gs.x) * 0.5f, y0), alphaOf(cs.onSurface, 0x46),
                    glyph);
        dl->AddText(sub, FontDrawSize(sub), ImVec2(o.x + (avail.x - ts.x) * 0.5f, y0 + gs.y + 8.0f * m.s),
                    cs.onSurfaceMedium, util::tr("no_recent_receives"));
    }
    // Horizontal scale comes from the full page width captured before the banner and the scroll
    // child.
    const float hs = receiveHScale(pageWidth);
    ImFont* cap = typo.getFont(TypeStyle::Caption);
    const float capSize = FontDrawSize(cap);
    const float d = std::max(sized("tabs.balance", "recent-tx-icon-size", 5.0f) * hs * m.s,
                             sized("tabs.balance", "recent-tx-icon-min-size", 3.5f));
    // d is the arrow size and a is half of it; both shapes are drawn from a.
    const float a = d * 0.5f;
    const int trunc = static_cast<int>(sized("tabs.balance", "recent-tx-addr-trunc", 20.0f));
    const float addrOffset = sized("tabs.balance", "recent-tx-addr-offset", 65.0f) * hs * m.s;
    const float timeMargin = sized("tabs.balance", "recent-tx-time-margin", 4.0f) * hs * m.s;
    const float amountMargin = std::max(sized("tabs.balance", "amount-right-margin", 70.0f) * hs * m.s,
                                        sized("tabs.balance", "amount-right-min-margin", 50.0f));
    const float hoverRounding = sized("tabs.balance", "row-hover-rounding", 4.0f);
    for (std::size_t index : rows) {
        const TransactionRow& tx = txs[index];
        const ImVec2 o = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        const float x = o.x + m.md;
        const float y = o.y + r * 0.5f;
        // A downward arrow in the success colour: a triangle head plus a short shaft above it,
        // centred at m.md from the row's left and halfway down the row.
        dl->AddTriangleFilled(ImVec2(x - 0.65f * a, y - 0.3f * a), ImVec2(x + 0.65f * a, y - 0.3f * a),
                              ImVec2(x, y + a), cs.success);
        dl->AddRectFilled(ImVec2(x - 0.2f * a, y - 0.8f * a), ImVec2(x + 0.2f * a, y - 0.3f * a), cs.success);
        // Rows typed "mined" get their own label; every other row is labelled as received.
        const char* kind = util::tr(tx.type == "mined" ? "mined_type" : "received_label");
        const float textY = o.y + 2.0f * m.s;
        const float kindX = o.x + m.md + 2.0f * d + m.sm;
        dl->AddText(cap, capSize, ImVec2(kindX, textY), cs.onSurfaceMedium, kind);
        const float kindW = CalcTextSizeIn(cap, kind).x;
        const std::string addr = util::truncateMiddle(tx.address, trunc);
        // The address starts at the larger of the kind's width plus a gap and the fixed offset, so
        // a long label pushes it to the right.
        dl->AddText(cap, capSize, ImVec2(kindX + std::max(kindW + m.sm, addrOffset), textY), cs.onSurfaceDisabled,
                    addr.c_str());
        const std::string age = util::formatTimeAgoShort(tx.timestamp);
        const float ageW = CalcTextSizeIn(cap, age.c_str()).x;
        // The age is right-aligned with a margin, and the amount is placed amountMargin to the
        // left of it.
        const float ageX = o.x + width - timeMargin - ageW;
        dl->AddText(cap, capSize, ImVec2(ageX, textY), cs.onSurfaceDisabled, age.c_str());
        char amount[64];
        // The absolute value with a forced plus sign and four decimals, so a negative stored
        // amount still reads as incoming.
        std::snprintf(amount, sizeof amount, "+%.4f %s", std::fabs(tx.amount), kTicker);
        const float amountW = CalcTextSizeIn(cap, amount).x;
        dl->AddText(cap, capSize, ImVec2(ageX - amountMargin - amountW, textY), cs.success, amount);

        const ImVec2 p1(o.x + width, o.y + r);
        // The whole row width is hit-tested by hand because the row has no item. A left click
        // while hovering switches to the History page.
        if (IsMouseHoveringRectUnblocked(o, p1)) {
            dl->AddRectFilled(o, p1, white(15), hoverRounding);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) app->setCurrentPage(NavPage::History);
        }
        // Advances the cursor by one row height; all row content was drawn on the draw list.
        ImGui::Dummy(ImVec2(0.0f, r));
    }
    ImGui::EndChild();
}

// ---- Main card ----

void updatePayload(PaymentRequestState& req, const AddressInfo& entry) {
    const std::string payload =
        receive::receivePayload(entry.address, receive::isShieldedType(entry.type), req.amount, req.memo);
    if (payload == req.qrPayload) return;
    releaseQRTexture(req.qrTexture);
    req.qrTexture = generateQRTexture(payload.c_str(), nullptr, nullptr);
    req.qrPayload = payload;
}

void drawMainCard(App* app, float budget, Metrics m) {
    PaymentRequestState& req = paymentRequestState();
    ReceiveSelectionState& sel = receiveSelectionState();
    const auto& list = app->walletState.addresses;
    // An out-of-range selection falls back to 0. This function is reached only with a non-empty
    // list, so index 0 exists.
    if (sel.selectedIndex < 0 || sel.selectedIndex >= static_cast<int>(list.size())) sel.selectedIndex = 0;

    const float avail = ImGui::GetContentRegionAvail().x;
    const float maxW = rs("content-max-width");
    // The card width is capped at content-max-width times the scale when that setting is positive.
    // For example, avail 900, max 800 and s 1 give W=800, I=776, and at ratio 0.4 Q=310.4 and
    // K=453.6.
    const float W = maxW > 0.0f ? std::min(maxW * m.s, avail) : avail;
    const float p = m.lg;
    const float I = W - 2.0f * p;
    const float Q = std::min(340.0f * m.s, I * rs("qr-col-width-ratio"));
    const float K = I - Q - m.lg;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The card is centred in the available width.
    const ImVec2 top(origin.x + std::max(0.0f, (avail - W) * 0.5f), origin.y);
    const double price = app->walletState.market.usd;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Content goes on channel 1 first. The panel goes on channel 0 only once the bottom is known,
    // so after merging it sits behind the content.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);

    ImGui::SetCursorScreenPos(ImVec2(top.x + p, top.y + p));
    ImGui::BeginGroup();
    RenderAddressDropdown(app, K);
    // The picker may have moved the selection this frame.
    if (sel.selectedIndex < 0 || sel.selectedIndex >= static_cast<int>(list.size())) sel.selectedIndex = 0;
    // The card shows what the picker shows: with no address of the filter's
    // kind, none (not the selection the filter hides).
    AddressInfo none;
    none.type = sel.filter == receive::FilterShielded ? "shielded" : "transparent";
    const bool shown = receive::passesFilter(list, sel.selectedIndex, sel.filter);
    layoutRecord().noAddressShown = !shown;
    const AddressInfo& entry = shown ? list[static_cast<std::size_t>(sel.selectedIndex)] : none;
    // The first call keeps the payload matching the entry before the fields are drawn; the later
    // call picks up amount, chip or memo edits from this frame.
    updatePayload(req, entry);
    ImGui::Dummy(ImVec2(0.0f, m.md));
    Typography::instance().textColored(TypeStyle::Overline, GetColorScheme().onSurfaceMedium,
                                       util::tr("payment_request"));
    ImGui::Dummy(ImVec2(0.0f, m.sm));
    drawAmountRow(req, price, K, m);
    ImGui::Dummy(ImVec2(0.0f, m.xs));
    drawChips(req, price, K, m);
    // The memo exists only for shielded entries.
    if (receive::isShieldedType(entry.type)) drawMemo(req, K, m);
    ImGui::Dummy(ImVec2(0.0f, m.sm));
    // This second call makes the preview, the QR code and the action row reflect this frame's
    // edits.
    updatePayload(req, entry);
    drawUriPreview(req, K, m);
    ImGui::EndGroup();
    // The group's bottom is where the left column ends, and it limits the QR size.
    const float leftBottom = ImGui::GetItemRectMax().y;

    const float qrBottom =
        drawQrColumn(app, req, ImVec2(top.x + p + K + m.lg, top.y + p), Q, leftBottom, m, sel.filter);
    // Layout continues below whichever column is taller.
    ImGui::SetCursorScreenPos(ImVec2(top.x + p, std::max(leftBottom, qrBottom)));

    // E is 0.35 of the inner width minus 2 * md, clamped to 100..280 times the scale. T is the
    // target card height, capped by the budget. For example, W=800, p=12 and md=8 give E=255.6 and
    // T=337.6 when s and vs are 1.
    const float E = std::max(100.0f * m.s, std::min(280.0f * m.s, std::max(0.0f, 0.35f * (W - 2.0f * p) - 2.0f * m.md)));
    const float T = std::min(budget, 2.0f * p + E + 2.0f * m.md + m.lg + std::max(30.0f * m.s * m.vs, 26.0f * m.s));
    const float buttonH = std::max(rs("action-btn-height") * m.s * m.vs, rs("action-btn-min-height"));
    // Space above the divider is padded so that the divider, the buttons and the bottom padding
    // end at T.
    const float beforeDivider = T - (buttonH + m.lg + p);
    const float used = ImGui::GetCursorScreenPos().y - top.y;
    if (used < beforeDivider) ImGui::Dummy(ImVec2(0.0f, beforeDivider - used));

    // Half of lg goes above the line and half below it.
    ImGui::Dummy(ImVec2(0.0f, m.lg * 0.5f));
    const float lineY = ImGui::GetCursorScreenPos().y;
    dl->AddLine(ImVec2(top.x + p, lineY), ImVec2(top.x + W - p, lineY), GetColorScheme().divider,
                std::max(0.5f, rs("divider-thickness")));
    ImGui::Dummy(ImVec2(0.0f, m.lg * 0.5f));
    ImGui::SetCursorScreenPos(ImVec2(top.x + p, ImGui::GetCursorScreenPos().y));
    drawActionRow(app, req, entry.address, I, m);
    ImGui::Dummy(ImVec2(0.0f, p));
    const float total = ImGui::GetCursorScreenPos().y - top.y;
    // Pads a short card up to T.
    if (total < T) ImGui::Dummy(ImVec2(0.0f, T - total));
    const float bottom = ImGui::GetCursorScreenPos().y;

    dl->ChannelsSetCurrent(0);
    DrawGlassPanel(dl, top, ImVec2(top.x + W, bottom), cardSpec(m.s));
    dl->ChannelsMerge();
    // Returns to the left edge below the card. The zero-height Dummy of width W makes sure the
    // window's content covers the card's width.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, bottom));
    ImGui::Dummy(ImVec2(W, 0.0f));
}

}  // namespace

// State lives in function-local statics that persist across frames until resetReceivePage.
PaymentRequestState& paymentRequestState() {
    static PaymentRequestState s;
    return s;
}

ReceiveSelectionState& receiveSelectionState() {
    static ReceiveSelectionState s;
    return s;
}

// The texture is released before the state is replaced; otherwise the handle would be lost with no
// owner to give it back.
void resetReceivePage() {
    PaymentRequestState& req = paymentRequestState();
    releaseQRTexture(req.qrTexture);
    req = PaymentRequestState{};
    receiveSelectionState() = ReceiveSelectionState{};
}

// Read-only and mutable access to the same record.
const ReceiveLayout& lastReceiveLayout() { return layoutRecord(); }
ReceiveLayout& receiveLayoutRecord() { return layoutRecord(); }

float receiveHScale(float availWidth) { return unscaled(Layout::hScale(availWidth)); }
float receiveVScale(float availHeight) { return unscaled(Layout::vScale(availHeight)); }

void RenderReceiveTab(App* app) {
    if (!app) return;
    const WalletState& w = app->walletState;
    Metrics m = metrics();
    // Taken before the banner and the scroll child, so the recent list scales with the full page
    // width.
    const float pageWidth = ImGui::GetContentRegionAvail().x;
    // The banner sits outside the scroll child, so it stays at the top while the page scrolls.
    if (w.syncing) drawSyncBanner(w, m);

    ImGui::BeginChild("##ReceiveScroll", ImGui::GetContentRegionAvail(), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground);
    const float H = ImGui::GetContentRegionAvail().y;
    // The vertical scale comes from the scroll child's available height.
    m.vs = receiveVScale(H);
    const float ratio = sized("tabs.balance", "recent-tx-reserve-ratio", 0.18f);
    // The card's height budget is the area minus the share reserved for recent rows. For example,
    // H=700 and ratio 0.18 give 574. A negative H gives 0.
    const float budget = std::max(0.0f, H - std::max(H, 0.0f) * ratio);
    ImGui::BeginGroup();
    ReceiveLayout& record = layoutRecord();
    // Cleared every frame, so rectangles from a previous view never linger.
    record = ReceiveLayout{};
    // Checked in order: disconnected shows Waiting; connected, no addresses and no refresh yet
    // shows Skeleton; no addresses after a refresh shows NoAddresses; anything else shows the full
    // card and the recent list.
    if (!w.connected) {
        record.view = ReceiveLayout::Waiting;
        drawWaitingCard(m, m.vs);
    } else if (w.addresses.empty() && w.lastAddressRefresh == 0) {
        // The node's lists are not read yet.
        record.view = ReceiveLayout::Skeleton;
        // Only this view ignores the vertical scale.
        drawSkeleton(m);
    } else if (w.addresses.empty()) {
        record.view = ReceiveLayout::NoAddresses;
        drawNoAddressesCard(app, m, m.vs);
    } else {
        record.view = ReceiveLayout::Card;
        // Recent rows take whatever height the card leaves.
        drawMainCard(app, budget, m);
        ImGui::Dummy(ImVec2(0.0f, m.sm));
        ImGui::Dummy(ImVec2(0.0f, m.lg));
        Typography::instance().textColored(TypeStyle::Overline, GetColorScheme().onSurfaceMedium,
                                           util::tr("recent_received"));
        ImGui::Dummy(ImVec2(0.0f, m.xs));
        drawRecentReceived(app, pageWidth, m);
    }
    ImGui::EndGroup();
    ImGui::EndChild();
}

}  // namespace quorvex::ui
