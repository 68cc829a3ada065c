// The mining page's statistics block: the pool list card, the hashrate chart
// and the log views.
#include "ui/pages/mining/mining_stats_panel.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui_internal.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/mining/mining_panel_draw.h"
#include "ui/pages/mining/mining_panel_rules.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "mining/known_pools.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using namespace mining_draw;
namespace rules = mining_panel_rules;
using util::tr;

// Beyond any log's height: clamped to the end by ImGui.
constexpr float kScrollToEnd = 1.0e9f;

// One layout record shared by every helper in this file; renderMiningStatsPanel resets it at the
// start of each call, and the helpers then fill in where each card, button and row was drawn and
// what they showed, so lastMiningStatsLayout reads only the latest pass.
MiningStatsLayout& statsLayout() {
    static MiningStatsLayout layout;
    return layout;
}

// Shows the translated tooltip and also records its key in the layout; when several tooltips fire
// in one pass, only the last key stays.
void tooltip(const char* key) {
    Tooltip("%s", tr(key));
    statsLayout().tooltipKey = key;
}

void centredText(ImDrawList* dl, ImFont* font, float centreX, float y, ImU32 colour, const char* text) {
    // The text's left edge sits half its measured width left of centreX, so the text is centred on
    // that x.
    drawText(dl, font, ImVec2(centreX - textSize(font, text).x * 0.5f, y), colour, text);
}

// The chart / log switch at the card's top-right.
void chartLogToggle(const MiningPanelLayout& l, const ColorScheme& cs, ImVec2 cardMin, ImVec2 cardMax, bool& showLog) {
    // The glyph names the view a click would switch to: the chart icon while the log is up, the
    // article icon otherwise.
    MiningStatsLayout& out = statsLayout();
    const char* glyph = showLog ? kIconShowChart : kIconArticle;
    // A square button: the glyph's height plus 8 s of padding, set a full pad in from the card's
    // right edge and half a pad down from its top.
    const float side = 8.0f * l.s + textSize(iconFont(), glyph).y;
    const ImVec2 min(cardMax.x - l.pad - side, cardMin.y + l.pad * 0.5f);
    const ImVec2 max(min.x + side, min.y + side);
    out.toggleShown = true;
    out.toggleMin = min;
    out.toggleMax = max;
    ImDrawList* dl = l.drawList;
    // Raw mouse test: the log view's own window lies under the toggle.
    if (hovering(min, max)) {
        dl->AddCircleFilled(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), side * 0.5f, cs.hoverOverlay);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        tooltip(showLog ? "mining_show_chart" : "mining_show_log");
        // The flip happens on the press itself, with no ImGui button involved, so it works even
        // though the log's child window covers this spot; showLog refers to the persistent flags
        // in miningShowLog.
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) showLog = !showLog;
    }
    drawIconCentred(dl, glyph, min, max, cs.onSurfaceMedium);
}

void poolBlock(App& app, const MiningPanelLayout& l, MiningPageState& state, const ColorScheme& cs, ImVec2 origin,
               float height, float band) {
    MiningStatsLayout& out = statsLayout();
    const WalletState& w = app.walletState;
    // The list card takes its clamped width from the left; the main card gets everything right of
    // it after one gap.
    const float listWidth = rules::poolListCardWidth(l.contentWidth, l.s);
    out.listCardMin = origin;
    out.listCardMax = ImVec2(origin.x + listWidth, origin.y + height);
    out.mainCardMin = ImVec2(origin.x + listWidth + l.gap, origin.y);
    out.mainCardMax = ImVec2(origin.x + l.contentWidth, origin.y + height);
    DrawGlassPanel(l.drawList, out.listCardMin, out.listCardMax, l.card);
    DrawGlassPanel(l.drawList, out.mainCardMin, out.mainCardMax, l.card);
    // The list is drawn before the chart or log, and it also fills the layout's figure values and
    // row vectors.
    renderMiningPoolList(app, l, out.listCardMin, out.listCardMax, state);

    bool& showLog = miningShowLog().pool;
    const ImVec2 a = out.mainCardMin;
    const ImVec2 b = out.mainCardMax;
    // The log is shown only when it is chosen and the miner has produced output; when it is chosen
    // but empty, the chart or placeholder appears and the flag stays set.
    if (showLog && !w.minerOutput.empty()) {
        out.logShown = true;
        // Inset half a pad on every side, so the width and height each lose one full pad.
        renderMiningLogBox(ImVec2(a.x + l.pad * 0.5f, a.y + l.pad * 0.5f), b.x - a.x - l.pad, b.y - a.y - l.pad,
                           w.minerOutput, "##PoolLogText");
    } else if (w.poolHashrateHistory.size() >= 2) {
        out.chartShown = true;
        // The figures in pool mode sit in the list card, not above this chart, so the chart starts
        // only half a figures band down.
        renderHashrateChart(l.drawList, ImVec2(a.x + l.pad, a.y + band * 0.5f), ImVec2(b.x - l.pad, b.y),
                            w.poolHashrateHistory, l.caption, l.s);
    } else {
        out.placeholderShown = true;
        const char* text = tr("mining_chart_start");
        const ImVec2 sz = textSize(l.caption, text);
        drawText(l.drawList, l.caption, ImVec2((a.x + b.x - sz.x) * 0.5f, (a.y + b.y - sz.y) * 0.5f),
                 cs.onSurfaceDisabled, text);
    }
    // The toggle appears only when the other view could show something: two chart samples or any
    // miner output.
    if (w.poolHashrateHistory.size() >= 2 || !w.minerOutput.empty()) chartLogToggle(l, cs, a, b, showLog);
}

void soloBlock(App& app, const MiningPanelLayout& l, const ColorScheme& cs, ImVec2 origin, float height, float band) {
    MiningStatsLayout& out = statsLayout();
    const WalletState& w = app.walletState;
    const ImVec2 a = origin;
    // Solo mode has no list card, so one card spans the whole content width.
    const ImVec2 b(origin.x + l.contentWidth, origin.y + height);
    out.mainCardMin = a;
    out.mainCardMax = b;
    DrawGlassPanel(l.drawList, a, b, l.card);
    bool& showLog = miningShowLog().solo;
    // Same choice as the pool block, but over the node's output and the solo history; with no log,
    // the figures and chart are drawn.
    if (showLog && !w.nodeOutput.empty()) {
        out.logShown = true;
        renderMiningLogBox(ImVec2(a.x + l.pad * 0.5f, a.y + l.pad * 0.5f), b.x - a.x - l.pad, b.y - a.y - l.pad,
                           w.nodeOutput, "##SoloLogText");
    } else {
        const float xs = LayoutTokens::spacingXs * l.density;
        const float sm = LayoutTokens::spacingSm * l.density;
        // Three equal columns between the pads; for example, contentWidth 900 and pad 24 give
        // columns of 284, with centres 166, 450 and 734 from a.x.
        const float column = (l.contentWidth - 2.0f * l.pad) / 3.0f;
        const std::string values[3] = {
            formatHashrate(w.localHashrate), formatHashrate(w.networkHashrate),
            formatTimeEstimate(estimateHoursPerBlock(w.localHashrate, w.networkHashrate))};
        const char* labels[3] = {"mining_local_hashrate", "mining_network", "mining_est_block"};
        // The local hashrate is shown in the success colour only while generate is set, and dimmed
        // otherwise.
        const ImU32 colours[3] = {w.generate ? cs.success : cs.onSurfaceDisabled, cs.onSurface, cs.onSurface};
        const float labelY = a.y + l.pad * 0.5f;
        const float valueY = labelY + sizeOf(l.overline) + xs;
        for (int i = 0; i < 3; ++i) {
            const float cx = a.x + l.pad + column * (static_cast<float>(i) + 0.5f);
            const std::string label = overlineText(tr(labels[i]));
            centredText(l.drawList, l.overline, cx, labelY, cs.onSurfaceMedium, label.c_str());
            centredText(l.drawList, l.subtitle, cx, valueY, colours[i], values[i].c_str());
            // Appended in column order; out was reset at the start of the pass, so there are three
            // entries per solo frame.
            out.figureValues.push_back(values[i]);
        }
        // The arrow needs at least six samples of the solo history; otherwise trend stays None and
        // the layout keeps its default trend value.
        const rules::Trend trend = rules::hashrateTrend(w.hashrateHistory);
        if (trend != rules::Trend::None) {
            const bool up = trend == rules::Trend::Up;
            out.trend = up ? 1 : -1;
            const float valueW = textSize(l.subtitle, values[0].c_str()).x;
            const float cx = a.x + l.pad + column * 0.5f;
            // The arrow starts one sm gap right of the first value's right edge, which is the
            // column centre plus half the value's width.
            const ImVec2 min(cx + valueW * 0.5f + sm, valueY);
            const char* glyph = up ? kIconTrendingUp : kIconTrendingDown;
            const ImVec2 iconSz = textSize(iconFont(), glyph);
            drawIconCentred(l.drawList, glyph, min, ImVec2(min.x + iconSz.x, valueY + sizeOf(l.subtitle)),
                            withAlpha(up ? cs.success : cs.error, 220));
        }
        // Unlike pool mode, solo shows no placeholder: with fewer than two samples, the area below
        // the figures stays empty.
        if (w.hashrateHistory.size() >= 2) {
            out.chartShown = true;
            // The chart starts below the full figures band, because the three figures occupy the
            // top of this card.
            renderHashrateChart(l.drawList, ImVec2(a.x + l.pad, a.y + band), ImVec2(b.x - l.pad, b.y),
                                w.hashrateHistory, l.caption, l.s);
        }
    }
    if (w.hashrateHistory.size() >= 2 || !w.nodeOutput.empty()) chartLogToggle(l, cs, a, b, showLog);
}

// A selection half of the pool list's switch.
void selectionHalf(const MiningPanelLayout& l, const ColorScheme& cs, const char* id, const char* key,
                   const char* tip, bool selected, ImVec2 size, bool roundLeft, ImVec2& min, ImVec2& max,
                   bool& clicked) {
    min = ImGui::GetCursorScreenPos();
    // The invisible button takes the click and advances the cursor; min and max are handed back so
    // the caller can record them.
    clicked = ImGui::InvisibleButton(id, size);
    max = ImGui::GetItemRectMax();
    const bool hovered = hovering(min, max);
    // Each half rounds only its outer corners, so together the two halves read as one pill.
    const ImDrawFlags corners = roundLeft ? ImDrawFlags_RoundCornersLeft : ImDrawFlags_RoundCornersRight;
    if (selected) {
        // The selected half gets a strong primary fill, and an unselected half only a faint hover
        // fill; a selected half shows no extra hover tint.
        l.drawList->AddRectFilled(min, max, withAlpha(cs.primary, 180), 4.0f * l.s, corners);
    } else if (hovered) {
        l.drawList->AddRectFilled(min, max, withAlpha(cs.onSurface, 20), 4.0f * l.s, corners);
    }
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        tooltip(tip);
    }
    const char* text = tr(key);
    const ImVec2 sz = textSize(l.caption, text);
    // Text is centred in both axes, near-white on the primary fill when selected and medium
    // otherwise.
    drawText(l.drawList, l.caption, ImVec2((min.x + max.x - sz.x) * 0.5f, (min.y + max.y - sz.y) * 0.5f),
             selected ? IM_COL32(255, 255, 255, 230) : cs.onSurfaceMedium, text);
}

}  // namespace

// The chart/log choices for pool and solo are kept apart and persist across frames in this static.
MiningShowLog& miningShowLog() {
    static MiningShowLog flags;
    return flags;
}

const MiningStatsLayout& lastMiningStatsLayout() { return statsLayout(); }

void renderMiningStatsPanel(App& app, const MiningPanelLayout& layout, MiningPageState& state) {
    MiningStatsLayout& out = statsLayout();
    // Reset first, so flags and vectors from the previous pass cannot linger when a part is not
    // drawn this time.
    out = MiningStatsLayout{};
    MiningPanelLayout l = layout;
    // Works on a copy so a missing draw list can be filled in with the current window's list
    // without touching the caller's layout.
    if (!l.drawList) l.drawList = ImGui::GetWindowDrawList();
    const ColorScheme cs = GetColorScheme();

    rules::StatsBlockMetrics m;
    m.logHeight = l.logHeight;
    m.xs = LayoutTokens::spacingXs * l.density;
    m.sm = LayoutTokens::spacingSm * l.density;
    m.overlineSize = sizeOf(l.overline);
    m.subtitleSize = sizeOf(l.subtitle);
    m.captionSize = sizeOf(l.caption);
    m.pad = l.pad;
    m.gap = l.gap;
    m.s = l.s;
    // The card height and the figures band come from the rules; in pool mode the height is at
    // least what the pool list needs.
    const float height = rules::statsCardHeight(m, state.poolMode);
    const float band = rules::figuresBandHeight(m);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    out.blockMin = origin;
    out.blockMax = ImVec2(origin.x + l.contentWidth, origin.y + height);
    if (state.poolMode) {
        poolBlock(app, l, state, cs, origin, height, band);
    } else {
        soloBlock(app, l, cs, origin, height, band);
    }
    // Everything above was drawn straight onto the draw list, and the helpers moved the cursor, so
    // the cursor goes back to the origin and one Dummy reserves the block's height plus a gap,
    // placing the next item below the block.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(l.contentWidth, height));
    ImGui::Dummy(ImVec2(0.0f, l.gap));
}

void renderMiningPoolList(App& app, const MiningPanelLayout& l, ImVec2 cardMin, ImVec2 cardMax,
                          MiningPageState& state) {
    MiningStatsLayout& out = statsLayout();
    const ColorScheme cs = GetColorScheme();
    const WalletState& w = app.walletState;
    Settings* settings = app.settings.get();
    ImDrawList* dl = l.drawList ? l.drawList : ImGui::GetWindowDrawList();
    MiningPanelLayout lc = l;
    lc.drawList = dl;
    // Auto-balance is pool_select_mode 1; without settings the list counts as manual, but clicks
    // on the switch then save nothing.
    const bool automatic = settings && settings->pool_select_mode == 1;
    const float x0 = cardMin.x + l.pad;
    // Keeps the content at least one pixel wide, so the halves, buttons and child below never get
    // a negative width.
    const float x1 = std::max(cardMax.x - l.pad, x0 + 1.0f);
    float y = cardMin.y + l.pad * 0.75f;

    // Manual / Auto-balance.
    const float switchH = 10.0f * l.s + sizeOf(l.subtitle);
    const ImVec2 switchMin(x0, y);
    const ImVec2 switchMax(x1, y + switchH);
    dl->AddRectFilled(switchMin, switchMax, withAlpha(cs.onSurface, 15), 4.0f * l.s);
    dl->AddRect(switchMin, switchMax, withAlpha(cs.onSurface, 40), 4.0f * l.s, 0, 1.0f);
    const ImVec2 half((x1 - x0) * 0.5f, switchH);
    bool manualClicked = false;
    bool autoClicked = false;
    ImGui::SetCursorScreenPos(switchMin);
    selectionHalf(lc, cs, "##CardSelManual", "mining_select_manual", "mining_manual_desc", !automatic, half, true,
                  out.manualMin, out.manualMax, manualClicked);
    ImGui::SameLine(0.0f, 0.0f);
    selectionHalf(lc, cs, "##CardSelAuto", "mining_select_auto", "mining_auto_balance_desc", automatic, half, false,
                  out.autoMin, out.autoMax, autoClicked);
    // A click on the half that is already selected does nothing; only a real change is written and
    // saved.
    if (settings && manualClicked && automatic) {
        settings->pool_select_mode = 0;
        settings->save();
    } else if (settings && autoClicked && !automatic) {
        settings->pool_select_mode = 1;
        settings->save();
        // Even fresh statistics are read again: the choice starts from now.
        app.mining.poolStatsRefreshRequested = true;
    }
    y += switchH + l.gap * 0.5f;

    // The pools and their statistics: the list below and the pool's figure
    // here read the same reading of the current pool.
    const std::vector<util::KnownPool> pools =
        settings ? util::mergeKnownPools(settings->pool_url, settings->saved_pool_urls)
                 : util::mergeKnownPools("", {});
    const util::PoolStatsSnapshot snapshot = app.mining.poolStats.snapshot();
    const util::KnownPool* current = settings ? util::findPoolByUrl(pools, settings->pool_url) : nullptr;
    // current may be null; the header figure and the list rows both use this one snapshot, so they
    // show the same pool reading.
    const std::optional<double> currentRate = rules::poolHashrate(current, snapshot);

    // The miner's own figures.
    char shares[64];
    // Accepted over rejected shares, e.g. "12 / 1"; the 64-byte buffer holds two 64-bit numbers
    // with room to spare.
    std::snprintf(shares, sizeof shares, "%lld / %lld", static_cast<long long>(w.sharesAccepted),
                  static_cast<long long>(w.sharesRejected));
    struct Figure {
        const char* key;
        std::string value;
        ImU32 colour;
    };
    const Figure figures[4] = {
        {"mining_local_hashrate", formatHashrate(w.poolHashrate10s), w.poolMining ? cs.success : cs.onSurfaceDisabled},
        {"mining_pool_hashrate", rules::poolHashrateText(current, snapshot),
         currentRate && *currentRate > 0.0 ? cs.onSurface : cs.onSurfaceDisabled},
        {"mining_shares", shares, cs.onSurface},
        {"mining_uptime", rules::formatUptime(w.poolUptime), cs.onSurface},
    };
    const float lineH = 7.0f * l.s + sizeOf(l.subtitle);
    for (const Figure& f : figures) {
        const std::string label = overlineText(tr(f.key));
        // Overline labels are centred vertically on the taller subtitle line; values are
        // right-aligned at x1.
        const float labelY = y + (sizeOf(l.subtitle) - sizeOf(l.overline)) * 0.5f;
        drawText(dl, l.overline, ImVec2(x0, labelY), cs.onSurfaceMedium, label.c_str());
        drawText(dl, l.subtitle, ImVec2(x1 - textSize(l.subtitle, f.value.c_str()).x, y), f.colour, f.value.c_str());
        out.figureValues.push_back(f.value);
        y += lineH;
    }

    // The header with the pool count and the refresh button.
    y += l.gap * 0.5f;
    char header[96];
    // The header carries the merged pool count, e.g. "POOLS (5)" if overlineText upper-cases the
    // translated word.
    std::snprintf(header, sizeof header, "%s (%d)", overlineText(tr("mining_pools_header")).c_str(),
                  static_cast<int>(pools.size()));
    const float refreshSide = sizeOf(l.overline) + 6.0f * l.s;
    drawText(dl, l.overline, ImVec2(x0, y + (refreshSide - sizeOf(l.overline)) * 0.5f), cs.onSurfaceMedium, header);
    ImGui::SetCursorScreenPos(ImVec2(x1 - refreshSide, y));
    const bool refreshClicked = ImGui::InvisibleButton("##PoolRefresh", ImVec2(refreshSide, refreshSide));
    out.refreshMin = ImGui::GetItemRectMin();
    out.refreshMax = ImGui::GetItemRectMax();
    if (hovering(out.refreshMin, out.refreshMax)) {
        dl->AddRectFilled(out.refreshMin, out.refreshMax, cs.hoverOverlay, 3.0f * l.s);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        tooltip("mining_refresh");
    }
    drawIconCentred(dl, kIconRefresh, out.refreshMin, out.refreshMax, cs.onSurfaceMedium);
    if (refreshClicked) app.mining.poolStatsRefreshRequested = true;
    // Moves down by whichever is taller, the refresh square or the overline plus 4 s, then half a
    // gap.
    y += std::max(refreshSide, sizeOf(l.overline) + 4.0f * l.s) + l.gap * 0.5f;

    // The pools.
    const float rowH = 10.0f * l.s + sizeOf(l.caption);
    // The list fills what is left of the card down to three quarters of a pad, but stays at least
    // one row tall.
    const float listH = std::max(cardMax.y - l.pad * 0.75f - y, rowH);
    out.rowsClickable = !automatic;
    ImGui::SetCursorScreenPos(ImVec2(x0, y));
    if (ImGui::BeginChild("##PoolList", ImVec2(x1 - x0, listH), ImGuiChildFlags_None,
                          ImGuiWindowFlags_NoBackground)) {
        ImDrawList* rowDl = ImGui::GetWindowDrawList();
        const char* feeFormat = tr("grpc_hashrate_fee");
        for (const util::KnownPool& pool : pools) {
            // The pool id scopes "##prow", so each row's button has its own ImGui id even though
            // the label repeats.
            ImGui::PushID(pool.id.c_str());
            const ImVec2 min = ImGui::GetCursorScreenPos();
            const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 1.0f), rowH);
            bool clicked = false;
            if (automatic) {
                // In auto-balance a Dummy takes the same space, so the rows keep the same layout
                // but take no clicks and show no hover.
                ImGui::Dummy(size);
            } else {
                clicked = ImGui::InvisibleButton("##prow", size);
            }
            const ImVec2 max(min.x + size.x, min.y + size.y);
            const bool selected = current && current->id == pool.id;
            const bool hovered = !automatic && hovering(min, max);
            if (selected) {
                rowDl->AddRectFilled(min, max, withAlpha(cs.primary, 30), 3.0f * l.s);
            } else if (hovered) {
                rowDl->AddRectFilled(min, max, cs.hoverOverlay, 3.0f * l.s);
            }
            const float midY = (min.y + max.y) * 0.5f;
            rowDl->AddCircleFilled(ImVec2(min.x + 6.0f * l.s, midY), 3.0f * l.s,
                                   selected ? cs.success : cs.onSurfaceDisabled);
            // The right text is measured first, so the name is shortened in the middle to fit the
            // space left before it.
            const std::string right = rules::poolRowRightText(pool, snapshot, feeFormat);
            const ImVec2 rightSz = textSize(l.caption, right.c_str());
            const float rightX = max.x - 6.0f * l.s - rightSz.x;
            drawText(rowDl, l.caption, ImVec2(rightX, midY - rightSz.y * 0.5f), cs.onSurfaceMedium, right.c_str());
            const float nameX = min.x + 16.0f * l.s;
            const std::string name =
                truncateMiddle(pool.name, l.caption, sizeOf(l.caption), rightX - 6.0f * l.s - l.gap - nameX);
            drawText(rowDl, l.caption, ImVec2(nameX, midY - sizeOf(l.caption) * 0.5f),
                     selected ? cs.primary : cs.onSurface, name.c_str());
            if (hovered) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                Tooltip("%s", pool.stratumUrl.c_str());
            }
            if (clicked) {
                // A click only puts the pool's stratum URL into the page's field buffer, cut to
                // fit with its terminator, and marks the settings dirty; this function does not
                // save them.
                rules::copyToBuffer(state.poolUrlBuffer, sizeof state.poolUrlBuffer, pool.stratumUrl);
                state.settingsDirty = true;
            }
            // The row vectors run in parallel, with one entry per pool in list order.
            out.rowMin.push_back(min);
            out.rowMax.push_back(max);
            out.rowNames.push_back(pool.name);
            out.rowRightTexts.push_back(right);
            out.rowSelected.push_back(selected);
            ImGui::PopID();
        }
    }
    // EndChild is called whether or not BeginChild returned true, as ImGui requires.
    ImGui::EndChild();
}

void renderHashrateChart(ImDrawList* dl, ImVec2 topLeft, ImVec2 bottomRight, const std::vector<double>& samples,
                         ImFont* caption, float s) {
    if (!dl || samples.size() < 2) return;
    const float c = sizeOf(caption);
    rules::ChartGeometry g = rules::chartGeometry(samples, topLeft, bottomRight, c, s);
    // The geometry may still produce fewer than two curve points, and then there is nothing to
    // draw.
    if (g.polyline.size() < 2) return;
    const ColorScheme& cs = GetColorScheme();
    const float thickness = schemaSize("chart-line-thickness", 1.5f);
    const int n = static_cast<int>(g.polyline.size());
    // The area under the curve as one strip of quads down to the plot's
    // bottom: exact shared edges, so no anti-aliased seams or sliver
    // artefacts of a concave polygon with hundreds of points.
    const ImU32 fill = withAlpha(cs.success, 25);
    const ImDrawListFlags flags = dl->Flags;
    // Anti-aliased fill is switched off only for the quads and then the caller's flags are
    // restored, so the curve itself is still anti-aliased.
    dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (int i = 0; i + 1 < n; ++i) {
        const ImVec2& a = g.polyline[static_cast<std::size_t>(i)];
        const ImVec2& b = g.polyline[static_cast<std::size_t>(i) + 1];
        // Each quad spans one curve segment straight down to the plot's bottom edge.
        dl->AddQuadFilled(a, b, ImVec2(b.x, g.plotBottom), ImVec2(a.x, g.plotBottom), fill);
    }
    dl->Flags = flags;
    dl->AddPolyline(g.polyline.data(), n, withAlpha(cs.success, 200), ImDrawFlags_None, thickness);

    const ImU32 label = cs.onSurfaceDisabled;
    const std::string top = formatHashrate(g.bounds.top);
    const std::string bottom = formatHashrate(g.bounds.bottom);
    // The top bound is labelled just above the plot and the bottom bound just below it; both come
    // from chartBounds and so include the 10 % margin.
    drawText(dl, caption, ImVec2(topLeft.x + 2.0f * s, g.plotTop - c - 2.0f * s), label, top.c_str());
    drawText(dl, caption, ImVec2(topLeft.x + 2.0f * s, g.plotBottom + 4.0f * s), label, bottom.c_str());
    const float axisY = bottomRight.y - c - 2.0f * s;
    // The left axis label depends on how many samples there are; "now" is right-aligned at the
    // chart's right edge.
    drawText(dl, caption, ImVec2(topLeft.x, axisY), label, tr(rules::chartLeftLabelKey(samples.size())));
    const char* now = tr("mining_chart_now");
    drawText(dl, caption, ImVec2(bottomRight.x - textSize(caption, now).x, axisY), label, now);
}

void renderMiningLogBox(ImVec2 topLeft, float width, float height, const std::vector<std::string>& lines,
                        const char* id) {
    // One buffer for the run: the log is rebuilt every frame without allocating.
    static std::string text;
    rules::joinLogLines(lines, text);
    const ColorScheme& cs = GetColorScheme();

    // The text field scrolls in a child window of its own, named as ImGui
    // names it; following the newest line means keeping that child at its end.
    struct Follow {
        bool following = true;
        float lastScrollY = 0.0f;
        // The last frame this field was drawn; -1 makes the first call count as a reopening.
        int drawnFrame = -1;
    };
    static std::unordered_map<ImGuiID, Follow> follows;
    ImGuiWindow* parent = ImGui::GetCurrentWindow();
    const ImGuiID fieldId = parent->GetID(id);
    char childName[512];
    // Built to match the name ImGui gives the multiline field's inner child, so that child can be
    // found and scrolled; the name is cut to fit the 512-byte buffer.
    std::snprintf(childName, sizeof childName, "%s/%s_%08X", parent->Name, id, fieldId);
    Follow& f = follows[fieldId];
    // A field not drawn in the previous frame counts as reopened, whether it was hidden for a
    // while or is shown for the first time.
    const bool reopened = f.drawnFrame != ImGui::GetFrameCount() - 1;
    // A view that opens again starts at the newest line (a new one is at its
    // end from its second frame on, below).
    if (reopened) {
        // The child is not found on a field's very first showing, so the scroll to the end only
        // takes effect from the next frame.
        if (ImGuiWindow* earlier = ImGui::FindWindowByName(childName)) ImGui::SetScrollY(earlier, kScrollToEnd);
    }

    ImGui::SetCursorScreenPos(topLeft);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(cs.onSurface));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImFont* body = Typography::instance().getFont(TypeStyle::Body2);
    ImGui::PushFont(body, body ? body->LegacySize : 0.0f);
    // Read-only, with the terminator counted in the buffer size; ImGui reads the shared text
    // directly.
    ImGui::InputTextMultiline(id, text.data(), text.size() + 1, ImVec2(width, height), ImGuiInputTextFlags_ReadOnly);
    ImGui::PopFont();
    ImGui::PopStyleColor(2);

    f.drawnFrame = ImGui::GetFrameCount();
    ImGuiWindow* child = ImGui::FindWindowByName(childName);
    if (!child) return;
    // A reopened view always follows; otherwise moving up stops following, and coming back within
    // a pixel of the end, e.g. scrollY 499.5 with max 500, starts it again.
    f.following = reopened || rules::logFollowsNewest(f.following, f.lastScrollY, child->Scroll.y, child->ScrollMax.y);
    f.lastScrollY = child->Scroll.y;
    // Taken up at the child's next Begin, after that frame's wheel input: a
    // turn of the wheel replaces it, so the user can always scroll up.
    if (f.following) ImGui::SetScrollY(child, kScrollToEnd);
}

}  // namespace quorvex::ui
