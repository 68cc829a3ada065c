// The network page's frame: the two summary cards, the tab strip with the
// refresh button, and the list panel's size (its contents: peers_list.cpp).
#include "ui/pages/network/peers_tab.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/byte_sizes.h"
#include "ui/pages/network/peers_draw.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace peers_draw {

// Maps each Tone onto the scheme; the return after the switch covers a value outside the enum,
// which falls back to onSurface.
ImU32 toneColour(const ColorScheme& cs, peers_rules::Tone tone) {
    using peers_rules::Tone;
    switch (tone) {
        case Tone::OnSurface: return cs.onSurface;
        case Tone::Medium: return cs.onSurfaceMedium;
        case Tone::Disabled: return cs.onSurfaceDisabled;
        case Tone::Success: return cs.success;
        case Tone::Warning: return cs.warning;
        case Tone::Error: return cs.error;
    }
    return cs.onSurface;
}

float textWidth(ImFont* font, float size, const char* text) {
    // Without a font this measures with ImGui's current font at its own size. With a font it
    // measures at the requested size, with no width limit and no wrapping.
    if (!font) return ImGui::CalcTextSize(text).x;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x;
}

float schemaSize(const char* key, float fallback) {
    // Reads the size of key in kSection; a negative value means the fallback is used.
    const float v = UISchema::instance().get(kSection, key).size;
    return v >= 0.0f ? v : fallback;
}

}  // namespace peers_draw

namespace {

using util::tr;
namespace pr = peers_rules;
using peers_draw::Frame;
using peers_draw::textWidth;
using peers_draw::toneColour;

constexpr const char* kEmDash = "\xE2\x80\x94";
constexpr const char* kCheckGlyph = "\xEE\x97\x8A";    // U+E5CA
constexpr const char* kRefreshGlyph = "\xEE\x97\x95";  // U+E5D5

// The peer aggregates, worked out again only when a refresh (or anyone)
// replaced the list: a node may list a crowd, and the frame should not walk
// it every time.
const pr::PeerAggregates& peerAggregates(const WalletState& w) {
    // The cache key is the state's address, the refresh counter, and the peer vector's buffer
    // pointer and size; a change in any of them recomputes. state starts null, so the first call
    // always computes. The returned reference points into the static and changes on the next
    // recompute.
    struct Cached {
        const WalletState* state = nullptr;
        std::int64_t refresh = -1;
        const PeerInfo* data = nullptr;
        std::size_t size = static_cast<std::size_t>(-1);
        pr::PeerAggregates value;
    };
    static Cached cached;
    if (cached.state != &w || cached.refresh != w.lastPeerRefresh || cached.data != w.peers.data() ||
        cached.size != w.peers.size()) {
        cached.state = &w;
        cached.refresh = w.lastPeerRefresh;
        cached.data = w.peers.data();
        cached.size = w.peers.size();
        cached.value = pr::aggregatePeers(w.peers);
    }
    return cached.value;
}

PeersPageLayout& pageLayout() {
    // The one layout object: RenderPeersTab resets it each frame, the drawing fills it, and
    // lastPeersPageLayout reads it back.
    static PeersPageLayout layout;
    return layout;
}

// LegacySize is the font's configured size; without a font the current ImGui font size is used.
float sizeOf(ImFont* font) { return font ? font->LegacySize : ImGui::GetFontSize(); }

ImU32 withAlpha(ImU32 colour, int alpha) {
    // Only the alpha byte is replaced. The clamp to 0..255 keeps an out-of-range alpha from
    // spilling into the colour bits.
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

void drawText(ImDrawList* dl, ImFont* font, float size, ImVec2 pos, ImU32 colour, const char* text) {
    dl->AddText(font, size, pos, colour, text);
}

// The label / value cell with the frame's density.
void statCell(const Frame& f, float x, float y, const char* label, const pr::CellValue& value) {
    // The value sits one caption line plus the xs gap below the label. An empty text means unknown
    // and draws the dash in Disabled, whatever the tone.
    const bool known = !value.text.empty();
    drawText(f.dl, f.caption, f.captionSize, ImVec2(x, y), f.cs->onSurfaceMedium, label);
    drawText(f.dl, f.subtitle1, f.subtitle1Size, ImVec2(x, y + f.captionSize + f.xs),
             known ? toneColour(*f.cs, value.tone) : f.cs->onSurfaceDisabled, known ? value.text.c_str() : kEmDash);
}

struct CardGeometry {
    float cw = 0.0f;
    float ch = 0.0f;
    float titleH = 0.0f;
    float cellH = 0.0f;
};

CardGeometry cardGeometry(const Frame& f, float availW) {
    CardGeometry g;
    // Two cards side by side share availW less one gap; availW 1000 with gap 16 gives cw 492.
    g.cw = (availW - f.gap) * 0.5f;
    g.titleH = f.overlineSize + f.sm;
    g.cellH = f.captionSize + f.xs + f.subtitle1Size;
    // The height is sized for five rows (the chain card's) with four separators of sm + s each, so
    // both cards share one height though the peer card uses four rows. The title starts half a pad
    // from the top, and half a pad remains below the last row.
    g.ch = f.pad + g.titleH + 5.0f * g.cellH + 4.0f * (f.sm + f.s);
    return g;
}

// The card's glass, title and hairlines; returns the top of each row.
template <int Rows>
std::array<float, Rows> drawCardFrame(const Frame& f, const CardGeometry& g, ImVec2 tl, const char* title) {
    const ImVec2 br(tl.x + g.cw, tl.y + g.ch);
    DrawGlassPanel(f.dl, tl, br, f.panel);
    drawText(f.dl, f.overline, f.overlineSize, ImVec2(tl.x + f.pad, tl.y + f.pad * 0.5f), f.cs->primary, title);
    std::array<float, Rows> tops{};
    float y = tl.y + f.pad * 0.5f + g.titleH;
    const float inset = f.panel.rounding * 0.5f;
    // Rows advance by cellH + sm + s. A hairline of thickness s sits half an sm below each cell,
    // and the next row starts half an sm after it. No hairline follows the last row, and hairlines
    // are inset by half the panel rounding at both ends.
    for (int r = 0; r < Rows; ++r) {
        tops[static_cast<std::size_t>(r)] = y;
        if (r == Rows - 1) break;
        const float line = y + g.cellH + f.sm * 0.5f;
        f.dl->AddLine(ImVec2(tl.x + inset, line), ImVec2(br.x - inset, line), withAlpha(f.cs->onSurface, 15), f.s);
        y = line + f.s + f.sm * 0.5f;
    }
    return tops;
}

void drawBlocksCell(const Frame& f, float x, float y) {
    const WalletState& w = f.app->walletState;
    drawText(f.dl, f.caption, f.captionSize, ImVec2(x, y), f.cs->onSurfaceMedium, tr("peers_blocks"));
    const ImVec2 at(x, y + f.captionSize + f.xs);
    const pr::BlocksValue v = pr::blocksValue(w.blocks, w.longestChain, w.headers);
    // An unknown height draws only the dash. A node that is not behind draws the height alone in
    // onSurface.
    if (v.height.empty()) {
        drawText(f.dl, f.subtitle1, f.subtitle1Size, at, f.cs->onSurfaceDisabled, kEmDash);
        return;
    }
    if (v.remaining < 1) {
        drawText(f.dl, f.subtitle1, f.subtitle1Size, at, f.cs->onSurface, v.height.c_str());
        return;
    }
    // The trailing space is part of the measured width, so the note starts one space after the
    // height.
    const std::string height = v.height + " ";
    drawText(f.dl, f.subtitle1, f.subtitle1Size, at, f.cs->onSurface, height.c_str());
    char left[96];
    // The translated text serves as the printf format for the remaining count; the 96-byte buffer
    // truncates a longer result. The note is drawn in caption size and Warning, centred vertically
    // on the subtitle line.
    std::snprintf(left, sizeof(left), tr("peers_blocks_left"), v.remaining);
    const float dx = textWidth(f.subtitle1, f.subtitle1Size, height.c_str());
    drawText(f.dl, f.caption, f.captionSize, ImVec2(at.x + dx, at.y + (f.subtitle1Size - f.captionSize) * 0.5f),
             f.cs->warning, left);
}

void drawBestBlockCell(const Frame& f, float x, float y) {
    const std::string& hash = f.app->walletState.bestBlockHash;
    drawText(f.dl, f.caption, f.captionSize, ImVec2(x, y), f.cs->onSurfaceMedium, tr("peers_best_block"));
    const ImVec2 at(x, y + f.captionSize + f.xs);
    if (hash.empty()) {
        drawText(f.dl, f.subtitle1, f.subtitle1Size, at, f.cs->onSurfaceDisabled, kEmDash);
        return;
    }
    const std::string shown = pr::bestBlockShown(hash);
    drawText(f.dl, f.subtitle1, f.subtitle1Size, at, f.cs->onSurface, shown.c_str());
    const float width = textWidth(f.subtitle1, f.subtitle1Size, shown.c_str());
    ImGui::SetCursorScreenPos(at);
    // The hit area covers the shortened hash plus sm, at least 1 px wide, and its rect is recorded
    // in the layout.
    const bool clicked =
        ImGui::InvisibleButton("##BestBlockCopy", ImVec2(std::max(1.0f, width + f.sm), f.subtitle1Size + 2.0f * f.s));
    f.layout->bestBlockMin = ImGui::GetItemRectMin();
    f.layout->bestBlockMax = ImGui::GetItemRectMax();
    // Hovering shows the full hash in the tooltip and underlines the shortened one.
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s %s", tr("peers_click_copy"), hash.c_str());
        const float line = at.y + f.subtitle1Size + f.s;
        f.dl->AddLine(ImVec2(at.x, line), ImVec2(at.x + width, line), withAlpha(f.cs->onSurface, 60), f.s);
    }
    // A click copies the full hash, not the shortened text, then posts an info notification.
    if (clicked) {
        ImGui::SetClipboardText(hash.c_str());
        NotificationManager::instance().push(tr("peers_hash_copied"), NotificationType::Info,
                                             notificationDuration("duration-info", 1.0f));
    }
}

void drawChainCard(const Frame& f, const CardGeometry& g, ImVec2 tl) {
    const WalletState& w = f.app->walletState;
    const auto rows = drawCardFrame<5>(f, g, tl, tr("peers_blockchain"));
    const float x1 = tl.x + f.pad;
    // The second column starts halfway across the card's padded inner width.
    const float x2 = x1 + (g.cw - 2.0f * f.pad) * 0.5f;
    // The chain value is computed once and drawn twice, in the Longest Chain and Longest cells.
    const pr::CellValue chain = pr::chainValue(w.longestChain, w.miningBlocks, w.blocks);

    drawBlocksCell(f, x1, rows[0]);
    statCell(f, x2, rows[0], tr("peers_longest_chain"), chain);
    statCell(f, x1, rows[1], tr("peers_hashrate"), pr::hashrateValue(w.networkHashrate));
    statCell(f, x2, rows[1], tr("difficulty"), pr::difficultyValue(w.difficulty));
    statCell(f, x1, rows[2], tr("peers_notarized"), pr::countValue(w.notarized));
    statCell(f, x2, rows[2], tr("peers_protocol"), pr::countValue(w.protocolVersion));
    statCell(f, x1, rows[3], tr("peers_version"), pr::versionValue(w.version));
    statCell(f, x2, rows[3], tr("peers_memory"), pr::memoryValue(w.nodeMemoryMB));
    statCell(f, x1, rows[4], tr("peers_longest"), chain);
    drawBestBlockCell(f, x2, rows[4]);
}

void drawPeerCard(const Frame& f, const CardGeometry& g, ImVec2 tl, const pr::PeerAggregates& agg) {
    const WalletState& w = f.app->walletState;
    const auto rows = drawCardFrame<4>(f, g, tl, tr("peers_upper"));
    const float x1 = tl.x + f.pad;
    const float x2 = x1 + (g.cw - 2.0f * f.pad) * 0.5f;
    char text[64];

    // The connected count and in/out pair are always non-empty texts, so they show numbers even at
    // 0 instead of the dash.
    std::snprintf(text, sizeof(text), "%d", agg.count);
    statCell(f, x1, rows[0], tr("peers_connected"), {text, pr::Tone::OnSurface});
    std::snprintf(text, sizeof(text), "%d / %d", agg.inbound, agg.outbound);
    statCell(f, x2, rows[0], tr("peers_in_out"), {text, pr::Tone::OnSurface});

    // TLS: the label is the protocol's name in every language.
    const pr::CellValue tls = pr::tlsValue(agg);
    statCell(f, x1, rows[1], "TLS", tls);
    // The check glyph follows the measured TLS value by 4 scaled px, centred on the value line,
    // only when every peer uses TLS.
    if (pr::allPeersUseTls(agg)) {
        const float valueW = textWidth(f.subtitle1, f.subtitle1Size, tls.text.c_str());
        const float valueY = rows[1] + f.captionSize + f.xs;
        drawText(f.dl, f.icon14, f.icon14Size,
                 ImVec2(x1 + valueW + 4.0f * f.s, valueY + (f.subtitle1Size - f.icon14Size) * 0.5f), f.cs->success,
                 kCheckGlyph);
    }
    const pr::CellValue ping = pr::averagePingValue(agg);
    const pr::CellValue received{formatTrafficBytes(agg.bytesReceived), pr::Tone::OnSurface};
    const pr::CellValue sent{formatTrafficBytes(agg.bytesSent), pr::Tone::OnSurface};
    statCell(f, x2, rows[1], tr("peers_avg_ping"), ping);
    statCell(f, x1, rows[2], tr("peers_received"), received);
    statCell(f, x2, rows[2], tr("peers_sent"), sent);
    // The ping, received and sent texts are kept in the layout for readers of lastPeersPageLayout.
    f.layout->averagePing = ping.text;
    f.layout->received = received.text;
    f.layout->sent = sent.text;
    statCell(f, x1, rows[3], tr("peers_p2p_port"), pr::countValue(w.p2pPort));
    statCell(f, x2, rows[3], tr("peers_banned"), pr::bannedCountValue(w.bannedPeers.size()));
}

// The tab strip's top-left corner and height, filled by drawTabStrip and used to centre the
// refresh button vertically.
struct Strip {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float H = 0.0f;
};

void drawTab(const Frame& f, const char* id, const char* label, float x, float y, float H, bool active,
             ImVec2& min, ImVec2& max, bool toBanned) {
    // The hit area is the label's width, at least 1 px, by the full strip height. The active tab
    // gets a primary bar 2 scaled px thick, 3 px under its label.
    const float width = std::max(1.0f, textWidth(f.body2, f.body2Size, label));
    const float labelY = y + f.md * 0.5f;
    drawText(f.dl, f.body2, f.body2Size, ImVec2(x, labelY), active ? f.cs->onSurface : f.cs->onSurfaceDisabled,
             label);
    if (active) {
        const float barY = labelY + f.body2Size + 3.0f * f.s;
        f.dl->AddRectFilled(ImVec2(x, barY), ImVec2(x + width, barY + 2.0f * f.s), f.cs->primary, f.s);
    }
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    // A click sets showBanned to toBanned, so clicking the active tab changes nothing. The item's
    // rect is then written to min and max.
    if (ImGui::InvisibleButton(id, ImVec2(width, std::max(1.0f, H)))) f.state->showBanned = toBanned;
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
}

void drawRefreshButton(const Frame& f, const Strip& strip, float rightEnd) {
    PeersPageLayout& layout = *f.layout;
    const bool refreshing = f.app->isPeerRefreshInFlight();
    const bool lowSpec = LowSpecModeActive();
    const double t = f.app->uiTime();
    const char* idleLabel = tr("peers_refresh");
    const char* busyLabel = tr("peers_refreshing");
    const char* label = refreshing ? busyLabel : idleLabel;
    // The wider label sets the width, so the button keeps it in both states.
    const float L = std::max(textWidth(f.overline, f.overlineSize, idleLabel),
                             textWidth(f.overline, f.overlineSize, busyLabel));
    const float I = f.icon18Size;
    const float labelW = textWidth(f.overline, f.overlineSize, label);
    const float labelH = f.overlineSize;
    // The width is sm padding, icon, xs gap, the widest label and sm padding. The height adds sm
    // above and below the taller of label and icon. The button is right-aligned sm inside rightEnd
    // and centred in the strip.
    const float W = f.sm + I + f.xs + L + f.sm;
    const float Hb = 2.0f * f.sm + std::max(labelH, I);
    const ImVec2 min(rightEnd - f.sm - W, strip.y0 + (strip.H - Hb) * 0.5f);
    const ImVec2 max(min.x + W, min.y + Hb);
    const bool hovered = IsMouseHoveringRectUnblocked(min, max);

    GlassPanelSpec spec = f.panel;
    spec.fillAlpha = pr::refreshFillAlpha(refreshing, lowSpec, hovered, t);
    DrawGlassPanel(f.dl, min, max, spec);
    // The primary hover tint is added only while idle.
    if (hovered && !refreshing) f.dl->AddRectFilled(min, max, withAlpha(f.cs->primary, 20), spec.rounding);

    const ImVec2 centre(min.x + f.sm + I * 0.5f, min.y + Hb * 0.5f);
    if (refreshing) {
        const float r = I * 0.5f;
        // The stroke is 18% of the radius, but never thinner than 1.5 px. A faint full circle sits
        // under the moving arc.
        const float thickness = std::max(0.18f * r, 1.5f);
        f.dl->AddCircle(centre, r, withAlpha(f.cs->primary, 40), 0, thickness);
        const pr::SpinnerArc arc = pr::spinnerArc(t);
        f.dl->PathArcTo(centre, r, arc.start, arc.start + arc.sweep, arc.segments);
        f.dl->PathStroke(f.cs->primary, ImDrawFlags_None, thickness);
        if (!lowSpec) SetAnimationFlag();
    } else {
        const float gw = textWidth(f.icon18, I, kRefreshGlyph);
        drawText(f.dl, f.icon18, I, ImVec2(centre.x - gw * 0.5f, centre.y - I * 0.5f),
                 hovered ? f.cs->onSurface : f.cs->onSurfaceMedium, kRefreshGlyph);
    }

    const int labelAlpha = pr::refreshLabelAlpha(refreshing, lowSpec, hovered, t);
    // A hovered idle label is plain onSurface. Otherwise the alpha comes from refreshLabelAlpha,
    // in primary while refreshing.
    const ImU32 labelColour = refreshing ? withAlpha(f.cs->primary, labelAlpha)
                                         : (hovered ? f.cs->onSurface : withAlpha(f.cs->onSurface, labelAlpha));
    // The label is centred in the widest-label slot L, so switching labels does not shift the
    // glyph or the button edges.
    drawText(f.dl, f.overline, f.overlineSize, ImVec2(min.x + f.sm + I + f.xs + (L - labelW) * 0.5f, centre.y - labelH * 0.5f),
             labelColour, label);

    // The pushed ID scopes the generic "##btn" id to this button.
    ImGui::PushID("##peersRefresh");
    ImGui::SetCursorScreenPos(min);
    const bool clicked = ImGui::InvisibleButton("##btn", ImVec2(W, Hb));
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (!refreshing) Tooltip("%s", tr("peers_refresh_tooltip"));
    }
    ImGui::PopID();
    // Clicks during a refresh are ignored. An idle click requests peer info first, then calls
    // refreshAllNow.
    if (clicked && !refreshing) {
        f.app->refreshPeerInfo();
        f.app->refreshAllNow();
    }
    // The rect and the refreshing flag are recorded in the layout for this frame.
    layout.refreshMin = min;
    layout.refreshMax = max;
    layout.refreshing = refreshing;
}

Strip drawTabStrip(const Frame& f, float rightEnd) {
    const WalletState& w = f.app->walletState;
    Strip strip;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    strip.x0 = at.x;
    strip.y0 = at.y;
    // The strip height is body2 plus md above and below plus sm.
    strip.H = f.body2Size + 2.0f * f.md + f.sm;

    char connected[96];
    // Counts are cast to int to match the translated printf formats; the 96-byte buffers truncate
    // longer texts.
    std::snprintf(connected, sizeof(connected), tr("peers_connected_count"), static_cast<int>(w.peers.size()));
    f.layout->connectedTab = connected;
    char banned[96];
    std::snprintf(banned, sizeof(banned), tr("peers_banned_count"), static_cast<int>(w.bannedPeers.size()));
    const float x1 = strip.x0 + f.pad;
    // The banned tab starts xl after the measured connected label.
    const float x2 = x1 + textWidth(f.body2, f.body2Size, connected) + f.xl;
    const bool banTab = f.state->showBanned;
    drawTab(f, "##tabConn", connected, x1, strip.y0, strip.H, !banTab, f.layout->tabConnectedMin,
            f.layout->tabConnectedMax, false);
    drawTab(f, "##tabBan", banned, x2, strip.y0, strip.H, banTab, f.layout->tabBannedMin, f.layout->tabBannedMax,
            true);
    drawRefreshButton(f, strip, rightEnd);
    return strip;
}

}  // namespace

PeersPageState& peersPageState() {
    // Persists across frames (showBanned lives here), unlike the layout, which is reset every
    // frame.
    static PeersPageState state;
    return state;
}

// A read-only view of what the most recent RenderPeersTab call recorded.
const PeersPageLayout& lastPeersPageLayout() { return pageLayout(); }

void RenderStatCell(ImDrawList* drawList, float x, float y, ImFont* labelFont, ImFont* valueFont, const char* label,
                    const char* value, ImU32 colour) {
    // A standalone cell that needs no Frame. A null draw list returns at once, and a null label
    // prints as empty. A null or empty value draws the dash in Disabled and ignores colour. The
    // gap uses the current density scale.
    if (!drawList) return;
    const ColorScheme& cs = GetColorScheme();
    const float labelSize = sizeOf(labelFont);
    const bool known = value && *value;
    drawList->AddText(labelFont, labelSize, ImVec2(x, y), cs.onSurfaceMedium, label ? label : "");
    drawList->AddText(valueFont, sizeOf(valueFont), ImVec2(x, y + labelSize + LayoutTokens::spacingXs * Layout::densityScale()),
                      known ? colour : cs.onSurfaceDisabled, known ? value : kEmDash);
}

void RenderPeersTab(App* app) {
    if (!app) return;
    PeersPageLayout& layout = pageLayout();
    // The layout is reset first, so nothing recorded in an earlier frame survives into this one.
    layout = PeersPageLayout{};
    const Typography& typo = Typography::instance();

    // 1. The page never scrolls; only the list does.
    const ImVec2 pageAvail = ImGui::GetContentRegionAvail();
    ImGui::BeginChild("##PeersScroll", pageAvail, ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 pageTop = ImGui::GetCursorScreenPos();

    Frame f;
    f.app = app;
    f.state = &peersPageState();
    f.layout = &layout;
    f.dl = ImGui::GetWindowDrawList();
    f.cs = &GetColorScheme();
    // The scale is floored at 0.01, so thicknesses and offsets derived from s stay positive.
    f.s = std::max(0.01f, Layout::currentEffectiveScale());
    f.d = Layout::densityScale();
    f.w = Layout::hScale(avail.x);
    f.pad = Layout::cardInnerPadding();
    f.gap = Layout::cardGap();
    f.xs = LayoutTokens::spacingXs * f.d;
    f.sm = LayoutTokens::spacingSm * f.d;
    f.md = LayoutTokens::spacingMd * f.d;
    f.lg = LayoutTokens::spacingLg * f.d;
    f.xl = LayoutTokens::spacingXl * f.d;
    f.panel.rounding = Layout::glassRounding();
    f.panel.fillAlpha = 18;
    f.panel.borderAlpha = 30;
    f.panel.borderWidth = 1.0f;
    f.overline = typo.getFont(TypeStyle::Overline);
    f.caption = typo.getFont(TypeStyle::Caption);
    f.subtitle1 = typo.getFont(TypeStyle::Subtitle1);
    f.body2 = typo.getFont(TypeStyle::Body2);
    f.icon14 = IconFont(IconSize::Small);
    f.icon18 = IconFont(IconSize::Medium);
    f.overlineSize = sizeOf(f.overline);
    f.captionSize = sizeOf(f.caption);
    f.subtitle1Size = sizeOf(f.subtitle1);
    f.body2Size = sizeOf(f.body2);
    f.icon14Size = sizeOf(f.icon14);
    f.icon18Size = sizeOf(f.icon18);

    // 2.-4. The cards.
    const pr::PeerAggregates& agg = peerAggregates(app->walletState);
    const CardGeometry g = cardGeometry(f, avail.x);
    const ImVec2 chainTl = pageTop;
    const ImVec2 peerTl(chainTl.x + g.cw + f.gap, chainTl.y);
    drawChainCard(f, g, chainTl);
    drawPeerCard(f, g, peerTl, agg);
    layout.chainCardMin = chainTl;
    layout.chainCardMax = ImVec2(chainTl.x + g.cw, chainTl.y + g.ch);
    layout.peerCardMin = peerTl;
    layout.peerCardMax = ImVec2(peerTl.x + g.cw, peerTl.y + g.ch);

    // 6. The tab strip under the cards.
    ImGui::SetCursorScreenPos(chainTl);
    ImGui::Dummy(ImVec2(avail.x, g.ch));
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    const Strip strip = drawTabStrip(f, pageTop.x + avail.x);

    // 7. The list panel fills the rest, less a button row under it.
    ImGui::SetCursorScreenPos(ImVec2(pageTop.x, strip.y0 + strip.H));
    // F reserves one ImGui frame height plus sm for the button row under the panel, and rest is
    // floored at 60.
    const float F = ImGui::GetFrameHeight() + f.sm;
    const float rest = std::max(60.0f, avail.y - (strip.y0 - pageTop.y) - F - f.sm);
    // The panel height takes the strip height off rest and is floored at the schema's
    // peer-panel-min-height, or 60 when that is unset. With avail.y 800, the strip 400 below
    // pageTop, F 40, sm 8 and strip.H 50: rest is 352 and P is 302.
    const float P = std::max(rest - strip.H, peers_draw::schemaSize("peer-panel-min-height", 60.0f));
    peers_draw::renderListPanel(f, P);

    // Closes the non-scrolling child opened at the top; the list panel does its own scrolling
    // inside it.
    ImGui::EndChild();
}

}  // namespace quorvex::ui
