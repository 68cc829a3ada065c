// The earnings panel: the details card (filter pill, four stat columns, the
// copyable details row, the memory bar) and the recent blocks or payouts.
#include "ui/pages/mining/mining_earnings.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/app.h"
#include "ui/pages/mining/mining_panel_draw.h"
#include "i18n/i18n.h"
#include "ui/pages/mining/mining_earnings_rules.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/scroll_fade.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;
using mining_draw::schemaSize;
using mining_draw::sectionSize;
using mining_draw::sizeOf;
using mining_draw::textWidth;
using mining_draw::withAlpha;
namespace er = earnings_rules;

constexpr const char* kGlyphAll = "\xEE\x89\x8A";      // U+E24A
constexpr const char* kGlyphSolo = "\xEE\x8C\xA2";     // U+E322
constexpr const char* kGlyphPool = "\xEE\x8A\xBD";     // U+E2BD
constexpr const char* kGlyphEmpty = "\xEE\xA2\x8B";    // U+E88B
constexpr const char* kGlyphBlock = "\xEE\xA8\xBC";    // U+EA3C
constexpr const char* kCoinTicker = "QRVX";

// The earnings filter, kept across frames. Each click on the pill advances it modulo 3, and
// miningEarningsFilter exposes it to other code by reference.
int g_filter = er::All;

// A single function-local record. renderMiningEarnings resets it at the start of each call, the
// drawing code fills it in, and lastMiningEarningsLayout hands it out read-only.
MiningEarningsLayout& layoutRecord() {
    static MiningEarningsLayout layout;
    return layout;
}


// Per-call drawing context built once in renderMiningEarnings. It holds non-owning pointers valid
// only during that call, plus spacing tokens already scaled by density.
struct Ctx {
    App* app = nullptr;
    const MiningEarningsView* v = nullptr;
    const ColorScheme* cs = nullptr;
    ImDrawList* dl = nullptr;
    float d = 1.0f;  // density
    float xs = 0.0f, sm = 0.0f, md = 0.0f, xl = 0.0f;
    float captionSize = 0.0f, subtitleSize = 0.0f, overlineSize = 0.0f;
    bool dark = true;
};

// Draws the pill right-aligned at `right` and vertically centred in the row. Its width is sm +
// glyph + xs + label + sm, and its height is the icon size plus 8 dp. It records its rectangle,
// which detailsCard then reads to size the stat columns.
void filterPill(const Ctx& c, float rowTop, float rowH, float right) {
    const MiningEarningsView& v = *c.v;
    ImFont* icon = IconFont(IconSize::Small);
    // Falls back to the Body2 text font when no small icon font is available.
    if (!icon) icon = Typography::instance().getFont(TypeStyle::Body2);
    const float iconSize = sizeOf(icon);
    const char* glyph = g_filter == er::Solo ? kGlyphSolo : g_filter == er::Pool ? kGlyphPool : kGlyphAll;
    const char* label =
        tr(g_filter == er::Solo ? "mining_solo" : g_filter == er::Pool ? "mining_pool" : "mining_filter_all");
    const float gw = textWidth(icon, iconSize, glyph);
    const float lw = textWidth(v.overline, c.overlineSize, label);
    const float h = iconSize + 8.0f * v.dp;
    const float w = c.sm + gw + c.xs + lw + c.sm;
    const ImVec2 min(right - w, rowTop + (rowH - h) * 0.5f);
    const ImVec2 max(right, min.y + h);
    const bool hovered = IsMouseHoveringRectUnblocked(min, max);
    const bool filtered = g_filter != er::All;
    c.dl->AddRectFilled(min, max,
                        filtered ? withAlpha(c.cs->primary, 60) : withAlpha(c.cs->onSurface, hovered ? 25 : 12),
                        h * 0.5f);
    const ImU32 glyphColour = filtered ? c.cs->primary : hovered ? c.cs->onSurface : c.cs->onSurfaceDisabled;
    const ImU32 labelColour = filtered ? c.cs->primary : hovered ? c.cs->onSurface : c.cs->onSurfaceMedium;
    c.dl->AddText(icon, iconSize, ImVec2(min.x + c.sm, min.y + (h - iconSize) * 0.5f), glyphColour, glyph);
    c.dl->AddText(v.overline, c.overlineSize, ImVec2(min.x + c.sm + gw + c.xs, min.y + (h - c.overlineSize) * 0.5f),
                  labelColour, label);
    ImGui::SetCursorScreenPos(min);
    // A click moves to the next filter. The new label and tooltip appear from the next frame,
    // since this frame's text is already drawn.
    if (ImGui::InvisibleButton("##EarningsFilter", ImVec2(w, h))) g_filter = (g_filter + 1) % 3;
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr(g_filter == er::Solo   ? "mining_filter_tip_solo"
                         : g_filter == er::Pool ? "mining_filter_tip_pool"
                                                : "mining_filter_tip_all"));
    }
    layoutRecord().filterMin = min;
    layoutRecord().filterMax = max;
}

// One stat column: label, value and sub-text centred on the column.
void statColumn(const Ctx& c, float x, float w, float top, const char* label, const std::string& value, ImU32 colour,
                const std::string& sub) {
    const MiningEarningsView& v = *c.v;
    const float lw = textWidth(v.overline, c.overlineSize, label);
    c.dl->AddText(v.overline, c.overlineSize, ImVec2(x + (w - lw) * 0.5f, top), c.cs->onSurfaceMedium, label);
    const float vy = top + c.overlineSize + c.xs;
    const float vw = textWidth(v.subtitle1, c.subtitleSize, value.c_str());
    // The value and sub-text are centred as one group, separated by a 4 dp gap only when a
    // sub-text exists.
    const float gapW = sub.empty() ? 0.0f : 4.0f * v.dp;
    // A sub-text longer than the column is cut with an ellipsis, never drawn
    // into the next column (translations run long).
    const std::string shownSub =
        sub.empty() ? sub : fitTextFromEnd(sub, v.caption, c.captionSize, std::max(0.0f, w - vw - gapW), 3);
    const float sw = shownSub.empty() ? 0.0f : textWidth(v.caption, c.captionSize, shownSub.c_str());
    // When value plus sub-text is wider than the column, the group starts at the column's left
    // edge instead of drifting left of it.
    const float vx = x + std::max(0.0f, (w - vw - gapW - sw) * 0.5f);
    c.dl->AddText(v.subtitle1, c.subtitleSize, ImVec2(vx, vy), colour, value.c_str());
    if (!shownSub.empty()) {
        const ImVec2 at(vx + vw + gapW, vy + (c.subtitleSize - c.captionSize) * 0.5f);
        c.dl->AddText(v.caption, c.captionSize, at, c.cs->onSurfaceDisabled, shownSub.c_str());
        // The full sub-text shows on hover only when it was actually shortened.
        if (shownSub != sub && IsMouseHoveringRectUnblocked(at, ImVec2(at.x + sw, at.y + c.captionSize)))
            Tooltip("%s", sub.c_str());
    }
}

std::string signedCoins(const char* sign, double coins) {
    char text[48];
    // Four decimals after an optional prefix: ("~", 1.23456) gives "~1.2346". The difficulty also
    // uses this with an empty sign.
    std::snprintf(text, sizeof(text), "%s%.4f", sign, coins);
    return text;
}

std::string countText(int count) {
    char text[64];
    // The count is formatted through the translated pattern, so that pattern must take a single
    // int.
    std::snprintf(text, sizeof(text), tr("mining_txn_count"), count);
    return text;
}

// A copyable details value; returns nothing, records its button.
void copyField(const Ctx& c, float x, float y, const char* label, float valueX, const std::string& shown,
               const std::string& copied, const char* id, const char* tipKey, const char* doneKey, ImVec2& recMin,
               ImVec2& recMax) {
    const MiningEarningsView& v = *c.v;
    c.dl->AddText(v.caption, c.captionSize, ImVec2(x, y), c.cs->onSurfaceMedium, label);
    // With an empty value only the label is drawn. No button is made, and recMin/recMax keep
    // whatever the caller had there, here the layout's reset defaults.
    if (shown.empty()) return;
    c.dl->AddText(v.caption, c.captionSize, ImVec2(valueX, y), c.cs->onSurface, shown.c_str());
    const float tw = textWidth(v.caption, c.captionSize, shown.c_str());
    ImGui::SetCursorScreenPos(ImVec2(valueX, y));
    // The hit area is the text width plus md, and the caption height plus 4 dp.
    const ImVec2 size(tw + c.md, c.captionSize + 4.0f * v.dp);
    const bool clicked = ImGui::InvisibleButton(id, size);
    recMin = ImGui::GetItemRectMin();
    recMax = ImGui::GetItemRectMax();
    if (IsMouseHoveringRectUnblocked(recMin, recMax)) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr(tipKey));
        // On hover, the value is underlined one pixel below the caption line.
        const float line = y + c.captionSize + 1.0f;
        c.dl->AddLine(ImVec2(valueX, line), ImVec2(valueX + tw, line), withAlpha(c.cs->onSurface, 60),
                      Layout::currentEffectiveScale());
    }
    if (clicked) {
        // The clipboard gets `copied`, which may differ from what is shown, for example the full
        // address behind a shortened one.
        ImGui::SetClipboardText(copied.c_str());
        NotificationManager::instance().push(tr(doneKey), NotificationType::Success,
                                             notificationDuration("duration-success", 2.5f));
    }
}

// Text drawn in pieces, each coloured by what lies beneath it.
void piecewiseText(const Ctx& c, ImVec2 pos, const char* text, float y0, float y1,
                   std::initializer_list<std::pair<std::pair<float, float>, ImU32>> pieces) {
    for (const auto& [span, colour] : pieces) {
        // The whole text is drawn once per span, each time clipped to that span, so a word
        // crossing a fill edge changes colour mid-glyph. Empty or reversed spans are skipped.
        if (span.second <= span.first) continue;
        c.dl->PushClipRect(ImVec2(span.first, y0), ImVec2(span.second, y1), true);
        c.dl->AddText(c.v->caption, c.captionSize, pos, colour, text);
        c.dl->PopClipRect();
    }
}

// The machine's and the wallet's memory, read from /proc at the node
// figure's pace rather than on every frame the page draws.
struct MemorySample {
    // The uiTime at which the sample was taken.
    double at = 0.0;
    bool taken = false;
    double total = 0.0, used = 0.0, wallet = 0.0;
};

const MemorySample& memorySample(double now) {
    static MemorySample s;
    // Refreshes on first use, when the clock went backwards, or once
    // App::kDaemonMemoryCacheSeconds have passed. Otherwise every caller gets the same cached
    // static.
    if (!s.taken || now < s.at || now - s.at >= App::kDaemonMemoryCacheSeconds) {
        s.at = now;
        s.taken = true;
        s.total = util::Platform::getTotalRamMB();
        s.used = util::Platform::getUsedRamMB();
        s.wallet = util::Platform::getSelfMemoryMB();
    }
    return s;
}

void memoryBar(Ctx& c, float left, float right, float top, float h) {
    App& app = *c.app;
    const WalletState& w = app.walletState;
    const MemorySample& sample = memorySample(app.uiTime());
    const std::optional<MiningMemoryFigures>& demo = miningPageState().demoMemory;
    // When demo figures are set, they replace all four values, including the node's figure.
    const double total = demo ? demo->total : sample.total;
    const double used = demo ? demo->used : sample.used;
    const double wallet = demo ? demo->wallet : sample.wallet;
    const double node = demo ? demo->node : app.daemonMemoryMB();
    // Miner memory arrives in bytes; dividing by 1048576 (1024×1024) gives MB, the unit of the
    // other figures.
    const double miner = static_cast<double>(w.minerMemoryBytes) / 1048576.0;
    const double appMB = wallet + node + miner;
    const float width = right - left;
    const float rounding = h * 0.5f;
    const ImVec2 min(left, top);
    const ImVec2 max(right, top + h);
    c.dl->AddRectFilled(min, max, withAlpha(c.cs->onSurface, 20), rounding);

    const er::MemoryFills fills = er::memoryFills(used, total, appMB);
    const float sysW = fills.system * width;
    // The app fill is capped at the system fill, so the app share never draws past total used
    // memory.
    const float appW = std::min(fills.app * width, sysW);
    const ImU32 sysColour = UISchema::instance().resolveColor(
        "var(--ram-bar-system)", c.dark ? IM_COL32(255, 255, 255, 46) : IM_COL32(0, 0, 0, 46));
    const ImU32 appColour =
        UISchema::instance().resolveColor("var(--ram-bar-app)", ImGui::GetColorU32(ImGuiCol_ButtonActive));
    // Draws the full rounded track shape clipped to the fill width. The left end keeps its
    // rounding and the right edge is a straight cut. Fills of 1 px or less are skipped.
    auto clippedFill = [&](float fillW, ImU32 colour) {
        if (fillW <= 1.0f) return;
        c.dl->PushClipRect(min, ImVec2(left + fillW, max.y), true);
        c.dl->AddRectFilled(min, max, colour, rounding);
        c.dl->PopClipRect();
    };
    clippedFill(sysW, sysColour);
    if (appMB > 0.0) clippedFill(appW, appColour);

    // Text over each fill takes the ink that stands out from the fill as it
    // shows over the card: the faint system fill keeps the track's light ink
    // in a dark theme, where a dark one would vanish into it.
    const ImU32 lightInk = IM_COL32(255, 255, 255, 230);
    const ImU32 darkInk = IM_COL32(30, 30, 30, 230);
    const auto inkOver = [&](ImU32 fill) {
        const ImVec4 f = ImGui::ColorConvertU32ToFloat4(fill);
        const float card = c.dark ? 0.08f : 0.95f;
        // Blends the fill's luminance over an assumed card luminance by its alpha. A white fill at
        // alpha 46/255 in a dark theme gives about 0.18×1 + 0.82×0.08 ≈ 0.25, so light ink. A
        // black one in a light theme gives about 0.82×0.95 ≈ 0.78, so dark ink.
        const float lum = f.w * (0.2126f * f.x + 0.7152f * f.y + 0.0722f * f.z) + (1.0f - f.w) * card;
        return lum > 0.45f ? darkInk : lightInk;
    };
    const ImU32 overApp = inkOver(appColour);
    const ImU32 overSystem = inkOver(sysColour);
    const ImU32 overTrack = c.dark ? lightInk : darkInk;
    const float ty = top + (h - c.captionSize) * 0.5f;
    const float appEnd = appMB > 0.0 ? left + appW : left;
    // The left label appears only when app memory is known, and its x position is recorded for the
    // layout record.
    if (appMB > 0.0) {
        const std::string label = er::memoryLeftLabel(appMB);
        const float lx = er::memoryLeftLabelX(left, appW, textWidth(c.v->caption, c.captionSize, label.c_str()), c.sm);
        layoutRecord().ramLeftLabelX = lx;
        piecewiseText(c, ImVec2(lx, ty), label.c_str(), top, max.y,
                      {{{left, appEnd}, overApp}, {{appEnd, left + sysW}, overSystem}, {{left + sysW, right}, overTrack}});
    }
    std::string rightLabel = er::memoryRightLabel(used, total);
    // An empty right label from the rules is replaced by the translated "n/a" text.
    if (rightLabel.empty()) rightLabel = tr("grpc_na");
    const float rw = textWidth(c.v->caption, c.captionSize, rightLabel.c_str());
    piecewiseText(c, ImVec2(right - c.sm - rw, ty), rightLabel.c_str(), top, max.y,
                  {{{left, left + sysW}, overSystem}, {{left + sysW, right}, overTrack}});

    ImGui::SetCursorScreenPos(min);
    // Sizes are floored at 1 because ImGui's InvisibleButton rejects a zero size. The button
    // exists only to give the bar a hover item for the tooltip.
    ImGui::InvisibleButton("##rambar", ImVec2(std::max(1.0f, width), std::max(1.0f, h)));
    layoutRecord().ramMin = min;
    layoutRecord().ramMax = max;
    if (!ImGui::IsItemHovered()) return;
    const float s = Layout::currentEffectiveScale();
    // The pushed padding and popup colour are popped after the tooltip block whether or not it
    // opened, so pushes and pops stay paired.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * s, 4.0f * s));
    ImVec4 bg = ImGui::GetStyleColorVec4(ImGuiCol_PopupBg);
    bg.w = 0.85f;
    ImGui::PushStyleColor(ImGuiCol_PopupBg, bg);
    if (ImGui::BeginTooltip()) {
        // At 1024 MB or more the wallet figure switches to the GB pattern; the node figure below
        // does the same.
        if (wallet >= 1024.0)
            ImGui::Text(tr("ram_wallet_gb"), wallet / 1024.0);
        else
            ImGui::Text(tr("ram_wallet_mb"), wallet);
        const char* source = app.daemonMemorySource.c_str();
        if (node >= 1024.0)
            ImGui::Text(tr("ram_daemon_gb"), node / 1024.0, source);
        else
            ImGui::Text(tr("ram_daemon_mb"), node, source);
        ImGui::Separator();
        ImGui::Text(tr("ram_system_gb"), used / 1024.0, total / 1024.0);
        ImGui::EndTooltip();
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

void detailsCard(Ctx& c, const er::EarningsSummary& sum, double estimate, bool estimateShown) {
    const MiningEarningsView& v = *c.v;
    App& app = *c.app;
    const WalletState& w = app.walletState;
    MiningEarningsLayout& rec = layoutRecord();
    const float W = v.width;
    const float pad = v.padding;
    const float statsH = c.xs + c.overlineSize + c.subtitleSize + 1.5f * pad;
    // The card is tall enough for the stats plus either the schema minimum or the details row and
    // memory bar with their padding, whichever is larger.
    const float cardH = std::max(schemaSize("details-card-min-height", 50.0f) + statsH,
                                 statsH + c.captionSize + pad + c.captionSize + 2.0f * c.md + pad);
    const ImVec2 tl = ImGui::GetCursorScreenPos();
    const float x = tl.x;
    const float y = tl.y;
    DrawGlassPanel(c.dl, tl, ImVec2(x + W, y + cardH), v.glass);

    // The pill must be drawn first, because the column width below reads the rectangle it records.
    filterPill(c, y, statsH, x + W - pad);

    // The columns end where the pill begins, so a long sub-text never runs under it.
    const float colW = std::max(0.0f, rec.filterMin.x - c.sm - (x + pad)) * 0.25f;
    const float top = y + pad * 0.5f;
    // The shown texts are also kept in the layout record for readers of lastMiningEarningsLayout.
    rec.todayText = er::earnedText(sum.today.coins(), 4);
    rec.yesterdayText = er::earnedText(sum.yesterday.coins(), 4);
    rec.allTimeText = er::earnedText(sum.allTime.coins(), 4);
    rec.estimateText = estimateShown ? signedCoins("~", estimate) : std::string(tr("grpc_na"));
    statColumn(c, x + pad, colW, top, tr("mining_today"), rec.todayText, c.cs->success, countText(sum.today.count));
    statColumn(c, x + pad + colW, colW, top, tr("mining_yesterday"), rec.yesterdayText, c.cs->onSurface,
               countText(sum.yesterday.count));
    statColumn(c, x + pad + 2.0f * colW, colW, top, tr("mining_all_time"), rec.allTimeText, c.cs->onSurface,
               countText(sum.allTime.count));
    statColumn(c, x + pad + 3.0f * colW, colW, top, tr("mining_est_daily"), rec.estimateText,
               estimateShown ? c.cs->success : c.cs->onSurfaceDisabled,
               estimateShown && v.poolMode ? std::string(tr("mining_est_daily_pool_sub")) : std::string());

    const float inset = v.glass.rounding * 0.5f;
    const ImU32 divider = withAlpha(c.cs->onSurface, 15);
    const float div1 = y + statsH;
    c.dl->AddLine(ImVec2(x + inset, div1), ImVec2(x + W - inset, div1), divider, v.dp);

    // Details row.
    const float rowY = div1 + pad * 0.5f;
    // The values sit at a fixed share of the card width past each label's x.
    const float offset = W * schemaSize("stats-col1-value-x-ratio", 0.12f);
    std::string diff;
    // A difficulty of 0 or below, or a block count of 0, leaves the value empty, so that field
    // shows only its label and no copy button.
    if (w.difficulty > 0.0) diff = signedCoins("", w.difficulty);
    std::string height;
    if (w.miningBlocks > 0) height = std::to_string(w.miningBlocks);
    const std::string address = er::paidAddress(v.poolMode, v.payoutText, w.addresses, w.transactions);
    const float mWidth = textWidth(v.caption, c.captionSize, "M");
    // The address is shortened to the count of "M"-wide characters that fit a third of the card,
    // less padding and the value offset.
    const int fits = er::addressCharsFitting(W / 3.0f - pad - offset, mWidth);
    rec.addressText = er::shortenAddress(address, fits);
    const float fx[3] = {x + pad, x + pad + W / 3.0f, x + pad + 2.0f * W / 3.0f};
    copyField(c, fx[0], rowY, tr("difficulty"), fx[0] + offset, diff, diff, "##DiffCopy",
              "mining_click_copy_difficulty", "mining_difficulty_copied", rec.diffCopyMin, rec.diffCopyMax);
    copyField(c, fx[1], rowY, tr("block"), fx[1] + offset, height, height, "##BlockCopy", "mining_click_copy_block",
              "mining_block_copied", rec.blockCopyMin, rec.blockCopyMax);
    copyField(c, fx[2], rowY, tr("mining_mining_addr"), fx[2] + offset, rec.addressText, address,
              "##MiningAddrCopy", "mining_click_copy_address", "mining_address_copied", rec.addressCopyMin,
              rec.addressCopyMax);

    const float div2 = div1 + c.captionSize + pad;
    c.dl->AddLine(ImVec2(x + inset, div2), ImVec2(x + W - inset, div2), divider, v.dp);

    const float barH = c.captionSize + 2.0f * c.md;
    // The bar is centred vertically between the second divider and the card's bottom edge.
    const float barTop = div2 + ((y + cardH) - div2 - barH) * 0.5f;
    memoryBar(c, x + pad, x + W - pad, barTop, barH);

    // Everything above was drawn straight to the draw list, so the cursor is reset and a Dummy
    // claims the card's space in the layout, followed by the gap.
    ImGui::SetCursorScreenPos(tl);
    ImGui::Dummy(ImVec2(W, cardH));
    ImGui::Dummy(ImVec2(0.0f, v.gap));
}

void recentCard(Ctx& c, const std::vector<RecentEarning>& recent) {
    const MiningEarningsView& v = *c.v;
    App& app = *c.app;
    MiningEarningsLayout& rec = layoutRecord();
    const float pad = v.padding;
    Typography::instance().textColored(TypeStyle::Overline, c.cs->onSurfaceMedium,
                                       tr(v.poolMode ? "mining_recent_payouts" : "mining_recent_blocks"));
    ImGui::Dummy(ImVec2(0.0f, c.xs));

    const float rowH = std::max(schemaSize("recent-row-height", 24.0f) * v.rowScale,
                                schemaSize("recent-row-min-height", 18.0f));
    // An empty list is sized as two rows, leaving room for the empty-state icon and text.
    const int rows = recent.empty() ? 2 : static_cast<int>(recent.size());
    const float wanted = 2.5f * pad + static_cast<float>(rows) * rowH;
    ImFont* iconMedium = IconFont(IconSize::Medium);
    if (!iconMedium) iconMedium = Typography::instance().getFont(TypeStyle::Body1);
    float minimum = 30.0f * v.dp;
    if (recent.empty())
        minimum = std::max(minimum, pad * 0.5f + sizeOf(iconMedium) + c.xs + c.captionSize + pad * 0.5f);
    const float free = ImGui::GetContentRegionAvail().y - v.reservedBelow1 - v.reservedBelow2;
    // The card takes its wanted height but never more than the free space, and never less than the
    // minimum. With 16 px padding, 24 px rows and 5 rows, wanted is 160; if only 100 px are free,
    // the card is 100 px and the child scrolls.
    const float cardH = wanted < minimum ? minimum : std::min(wanted, std::max(free, minimum));

    const ImVec2 tl = ImGui::GetCursorScreenPos();
    GlassPanelSpec spec;
    spec.rounding = Layout::glassRounding();
    spec.fillAlpha = 18;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;
    DrawGlassPanel(c.dl, tl, ImVec2(tl.x + v.width, tl.y + cardH), spec);
    ImGui::BeginChild("##RecentBlocks", ImVec2(v.width, cardH), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Marks the first vertex of this child's draws, so the scroll fade below alters only them.
    const int firstVertex = dl->VtxBuffer.Size;
    ImGui::Dummy(ImVec2(0.0f, pad * 0.5f));

    if (recent.empty()) {
        const float iconSize = sizeOf(iconMedium);
        const float gw = textWidth(iconMedium, iconSize, kGlyphEmpty);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        dl->AddText(iconMedium, iconSize, ImVec2(tl.x + (v.width - gw) * 0.5f, at.y), c.cs->onSurfaceDisabled,
                    kGlyphEmpty);
        const char* none = tr("mining_no_payouts_yet");
        const float nw = textWidth(v.caption, c.captionSize, none);
        dl->AddText(v.caption, c.captionSize, ImVec2(tl.x + (v.width - nw) * 0.5f, at.y + iconSize + c.xs),
                    c.cs->onSurfaceDisabled, none);
        ImGui::Dummy(ImVec2(v.width, iconSize + c.xs + c.captionSize));
    }

    ImFont* iconSmall = IconFont(IconSize::Small);
    if (!iconSmall) iconSmall = Typography::instance().getFont(TypeStyle::Body2);
    const float iconSmallSize = sizeOf(iconSmall);
    // Wall-clock seconds, against which each earning's time is aged.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // Each row's link is this prefix followed directly by the txid. An absent settings object
    // gives an empty prefix.
    const std::string explorer = app.settings ? app.settings->tx_explorer_url : std::string();
    for (std::size_t i = 0; i < recent.size(); ++i) {
        const RecentEarning& e = recent[i];
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const float rowW = ImGui::GetContentRegionAvail().x;
        const ImVec2 max(min.x + rowW, min.y + rowH);
        const bool hovered = IsMouseHoveringRectUnblocked(min, max);
        if (hovered) {
            dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 8), 3.0f * v.dp);
            if (!e.txid.empty()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        const float cy = min.y + rowH * 0.5f;
        const float gx = min.x + pad + 2.0f * v.dp;
        dl->AddText(iconSmall, iconSmallSize, ImVec2(gx, cy - iconSmallSize * 0.5f), withAlpha(c.cs->warning, 200),
                    kGlyphBlock);
        const er::AgeText age = er::ageText(now - e.time);
        char ageText[64];
        // The age key's pattern is given the value as an int.
        std::snprintf(ageText, sizeof(ageText), tr(age.key), static_cast<int>(age.value));
        const float ty = cy - c.captionSize * 0.5f;
        dl->AddText(v.caption, c.captionSize, ImVec2(gx + textWidth(iconSmall, iconSmallSize, kGlyphBlock) + 8.0f * v.dp, ty),
                    c.cs->onSurfaceDisabled, ageText);
        char amount[64];
        std::snprintf(amount, sizeof(amount), "%s %s", er::earnedText(e.amount, 8).c_str(), kCoinTicker);
        dl->AddText(v.caption, c.captionSize, ImVec2(min.x + pad + (rowW - 2.0f * pad) * 0.35f, ty), c.cs->success,
                    amount);
        char status[48];
        if (e.mature)
            std::snprintf(status, sizeof(status), "%s", tr("mature"));
        else
            std::snprintf(status, sizeof(status), tr("conf_count"), e.confirmations);
        dl->AddText(v.caption, c.captionSize, ImVec2(max.x - pad - 3.5f * c.xl, ty),
                    e.mature ? withAlpha(c.cs->success, 180) : withAlpha(c.cs->warning, 200), status);
        char id[48];
        // An index-based id keeps each row's button distinct even when two rows share the same
        // text.
        std::snprintf(id, sizeof(id), "##RecentBlock%zu", i);
        ImGui::SetCursorScreenPos(min);
        // A click opens the explorer only for rows with a txid. Rows without one still take the
        // click but do nothing.
        if (ImGui::InvisibleButton(id, ImVec2(std::max(1.0f, rowW), rowH)) && !e.txid.empty())
            util::Platform::openUrl(explorer + e.txid);
        if (hovered && !e.txid.empty()) Tooltip("%s", tr("mining_open_in_explorer"));
        // Only the first row's rectangle is recorded.
        if (i == 0) {
            rec.firstRowMin = min;
            rec.firstRowMax = max;
        }
    }
    rec.recentRows = static_cast<int>(recent.size());

    // Scroll state and window geometry are read before EndChild, while the child is still the
    // current window.
    const float scrollY = ImGui::GetScrollY();
    const float scrollMax = ImGui::GetScrollMaxY();
    const ImVec2 wp = ImGui::GetWindowPos();
    const ImVec2 ws = ImGui::GetWindowSize();
    ImGui::EndChild();
    // The fade band is 18% of the card height, capped at three caption heights.
    const float zone = std::min(0.18f * cardH, 3.0f * c.captionSize);
    FadeVertexAlpha(dl, firstVertex, wp.y, wp.y + ws.y, ComputeScrollFadeZonesWithBand(scrollY, scrollMax, zone));
    ImGui::Dummy(ImVec2(0.0f, v.gap));
}

}  // namespace

// Returns the filter by reference, so callers outside this file can read or set it between frames.
int& miningEarningsFilter() { return g_filter; }

const MiningEarningsLayout& lastMiningEarningsLayout() { return layoutRecord(); }

void renderMiningEarnings(App& app, const MiningEarningsView& v) {
    MiningEarningsLayout& rec = layoutRecord();
    // The layout record is cleared each call, so rectangles from a field not drawn this frame read
    // as defaults.
    rec = MiningEarningsLayout{};
    Ctx c;
    c.app = &app;
    c.v = &v;
    c.cs = &GetColorScheme();
    c.dl = v.drawList ? v.drawList : ImGui::GetWindowDrawList();
    c.d = Layout::densityScale();
    c.xs = LayoutTokens::spacingXs * c.d;
    c.sm = LayoutTokens::spacingSm * c.d;
    c.md = LayoutTokens::spacingMd * c.d;
    c.xl = LayoutTokens::spacingXl * c.d;
    c.captionSize = sizeOf(v.caption);
    c.subtitleSize = sizeOf(v.subtitle1);
    c.overlineSize = sizeOf(v.overline);
    c.dark = UISchema::instance().isDark();

    const WalletState& w = app.walletState;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const er::EarningsSummary sum =
        er::summarizeEarnings(w.transactions, g_filter, v.poolMode, er::localMidnight(now));
    const float reward = UISchema::instance().get("business", "block-reward").size;
    const double hashrate = v.poolMode ? w.poolHashrate10s : w.localHashrate;
    // A reward of zero or below from the schema gives no estimate. Pool mode uses the pool's
    // 10-second hashrate, and solo mode the local one.
    const double estimate = reward > 0.0f ? er::estimateDailyCoins(hashrate, w.networkHashrate, reward) : 0.0;
    // The estimate is shown only while mining is active and the estimate is positive; otherwise
    // the column shows n/a in the disabled colour.
    const bool shown = v.miningActive && estimate > 0.0;

    detailsCard(c, sum, estimate, shown);
    // Pool mode always shows the recent card, even when empty. Solo mode with no recent rows hides
    // it.
    rec.recentShown = !sum.recent.empty() || v.poolMode;
    if (rec.recentShown) recentCard(c, sum.recent);
}

}  // namespace quorvex::ui
