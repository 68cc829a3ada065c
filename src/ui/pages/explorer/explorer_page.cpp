// The explorer page: its frame, the chain and network cards, and the
// recent-blocks table with the node tasks behind it (block summaries, the
// cache's tip check, the mempool summary).
#include "ui/pages/explorer/explorer_page.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "explorer/explorer_block_cache.h"
#include "ui/pages/explorer/explorer_demo.h"
#include "ui/pages/explorer/explorer_detail.h"
#include "ui/pages/explorer/explorer_rules.h"
#include "ui/pages/explorer/explorer_shared.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/pages/explorer/explorer_view.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/scroll_fade.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/widget_fonts.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

using json = nlohmann::json;
using util::tr;

// Icon-font glyphs as UTF-8 byte strings; each one is drawn in the top-right corner of one network
// card cell.
constexpr const char* kDifficultyGlyph = "\xEE\xA7\xA4";  // U+E9E4
constexpr const char* kHashrateGlyph = "\xEE\x9B\xA1";    // U+E6E1
constexpr const char* kNotarizedGlyph = "\xEE\x98\xB8";   // U+E638
constexpr const char* kMempoolGlyph = "\xEE\x87\x9B";     // U+E1DB

// The table's columns, as fractions of its inner width.
constexpr float kColTxs = 0.14f;
// Each fraction is a column's left edge, with the height column at 0. The hash column's width is
// kColTime - kColHash = 0.26 of the inner width; with an inner width of 800 the hash starts at
// 448, the time at 656, and the hash is truncated to 208 minus sm.
constexpr float kColSize = 0.24f;
constexpr float kColDifficulty = 0.38f;
constexpr float kColHash = 0.56f;
constexpr float kColTime = 0.82f;

// Clears the colour's alpha bits and ORs in the new alpha, keeping RGB. Alpha is taken as 0-255,
// so withAlpha(c, 32) gives about an eighth of full opacity.
ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

// The font can be absent; drawText below falls back to the window's current font in that case.
ImFont* fontOf(TypeStyle style) { return Typography::instance().getFont(style); }
float sizeOf(TypeStyle style) { return FontDrawSize(fontOf(style)); }

// Draws with the style's font, or the current ImGui font when the style has none, at the size
// FontDrawSize reports for the style's font.
void drawText(ImDrawList* dl, TypeStyle style, const ImVec2& pos, ImU32 colour, const std::string& text) {
    ImFont* font = fontOf(style);
    dl->AddText(font ? font : ImGui::GetFont(), FontDrawSize(font), pos, colour, text.c_str());
}

// The toolkit's card (fill 18, border 30, 1 px) with the theme's rounding.
GlassPanelSpec cardSpec() {
    // Only the rounding is changed from the spec's defaults; every card and panel on the page uses
    // this spec, so they all match.
    GlassPanelSpec spec;
    spec.rounding = Layout::glassRounding();
    return spec;
}

// A clock installed in the page state replaces the steady clock, which lets the fetch pacing run
// on a controlled time. Otherwise it returns seconds since the steady clock's epoch, which only
// has meaning as a difference.
double steadySeconds() {
    const ExplorerPageState& st = explorerPageState();
    if (st.clock) return st.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Moves the layout cursor to height below start, as one item.
void advancePast(const ImVec2& start, float width, float height) {
    // ImGui adds ItemSpacing.y after an item, so the dummy is shortened by that amount and the
    // next item starts exactly height below start. The clamp keeps the size at zero or above when
    // height is smaller than the spacing.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, std::max(0.0f, height - ImGui::GetStyle().ItemSpacing.y)));
}

// ---- Node tasks ----

// Compares the cache's tip with the node's and, when the node's chain grew
// past it, asks for the hash at the remembered height.
void validateRecentBlockCache(App* app, const WalletState& w, ExplorerBlockCache& cache) {
    // Only one tip check is outstanding at a time; the flag is cleared in the main-thread
    // callback.
    ExplorerPageState& st = explorerPageState();
    if (st.tipCheckInFlight) return;
    // checkTip judges from the wallet's height and best hash. Nothing is posted unless it asks for
    // a check and the node may be called and is connected.
    const ExplorerBlockCache::TipCheck check = cache.checkTip(w.blocks, w.bestBlockHash);
    if (!check.needsCheck || !explorerMayCallNode(app) || !explorerClientConnected(app)) return;
    st.tipCheckInFlight = true;
    rpc::RPCClient* client = app->rpcClient.get();
    ExplorerBlockCache* target = &cache;
    // The height and hash are captured at posting time, so the answer is resolved against the tip
    // seen when it was asked for, not against the tip when it arrives.
    app->rpcWorker->post([client, check, target, height = w.blocks,
                          hash = w.bestBlockHash]() -> rpc::RPCWorker::MainThreadCallback {
        std::string answer;
        try {
            rpc::ScopedCallSource source("Explorer tab / Cache validation");
            // Any failure, including an answer that is not a string, leaves the answer empty; that
            // empty answer is still handed to resolveTipCheck.
            answer = client->call("getblockhash", json::array({check.cachedHeight})).get<std::string>();
        } catch (const std::exception&) {
            answer.clear();
        }
        return [check, target, height, hash, answer] {
            // The flag is cleared before resolving, so a later frame can start the next check.
            explorerPageState().tipCheckInFlight = false;
            target->resolveTipCheck(check, answer, height, hash);
        };
    });
}

// Posts the fetch of one block summary; true when posted. An answer that
// does not match the request, or lacks what the row shows, is not stored:
// the height waits like a failed one, the table slows down (explorer_rules.h)
// and each kind of refusal is logged once.
bool fetchRecentBlock(App* app, int height, ExplorerBlockCache& cache) {
    ExplorerPageState& st = explorerPageState();
    // Returns false for negative heights, for a missing app, worker or client, and for a height
    // already in flight. fetchingHeights keeps each height from being requested twice at once.
    if (height < 0 || !app || !app->rpcWorker || !app->rpcClient || st.fetchingHeights.count(height)) return false;
    st.fetchingHeights.insert(height);
    rpc::RPCClient* client = app->rpcClient.get();
    ExplorerBlockCache* target = &cache;
    // The pacing round current at posting time travels with the request and is handed back to
    // noteFetchOutcome together with the outcome.
    const std::uint64_t round = st.pacing.round;
    app->rpcWorker->post([client, height, target, round]() -> rpc::RPCWorker::MainThreadCallback {
        std::optional<ExplorerCachedBlock> row;
        std::string refused;
        try {
            rpc::ScopedCallSource source("Explorer tab / Recent blocks");
            const std::string hash = client->call("getblockhash", json::array({height})).get<std::string>();
            // The hash from the first call feeds the second call. readBlockRow checks the block
            // against the requested height and hash, and writes its reason into refused when it
            // rejects the block.
            row = explorer::readBlockRow(client->call("getblock", json::array({hash})), height, hash, &refused);
        } catch (const std::exception&) {
            row.reset();  // no answer: tried again later, nothing to log
        }
        return [height, target, round, row = std::move(row), refused = std::move(refused)] {
            ExplorerPageState& page = explorerPageState();
            // Stored needs both a row and an upsert that accepts it. Otherwise a non-empty reason
            // makes the outcome Refused, and anything else is NoAnswer. So a thrown call gives
            // NoAnswer, and a row with a mismatched height gives Refused.
            const bool stored = row && target->upsert(*row);
            const explorer::FetchOutcome outcome = stored             ? explorer::FetchOutcome::Stored
                                                   : !refused.empty() ? explorer::FetchOutcome::Refused
                                                                      : explorer::FetchOutcome::NoAnswer;
            explorer::noteFetchOutcome(page.pacing, height, round, outcome, steadySeconds());
            // The height leaves the in-flight set only after its outcome is noted, so the pacing
            // decides when it may be posted again.
            page.fetchingHeights.erase(height);
            // insert().second is true only the first time a reason string is seen, so each
            // distinct refusal is logged once for the life of the page state.
            if (!refused.empty() && page.refusalsLogged.insert(refused).second) {
                QLOG("[WARN] Explorer: the node's block %d was not stored (%s); asked again later\n", height,
                     refused.c_str());
            }
        };
    });
    return true;
}

// The worker and client are used without checks. The only caller is RenderRecentBlocks, which
// calls this after a block fetch was posted, and a post already required both.
void fetchMempoolInfo(App* app) {
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client]() -> rpc::RPCWorker::MainThreadCallback {
        explorer::MempoolSummary summary;
        try {
            rpc::ScopedCallSource source("Explorer tab / Mempool summary");
            summary = explorer::readMempool(client->call("getmempoolinfo", json::array()));
        } catch (const std::exception&) {
            // On failure the summary's default values replace the earlier counts, rather than the
            // old counts being kept.
            summary = {};
        }
        return [summary] {
            ExplorerPageState& st = explorerPageState();
            // Clearing the flag lets the next frame that posts block fetches refresh the mempool
            // again.
            st.mempoolLoading = false;
            st.mempoolSize = summary.size;
            st.mempoolBytes = summary.bytes;
        };
    });
}

// ---- Chain card ----

struct Status {
    std::string text;
    ImU32 colour = 0;
};

// Checked in order: not connected, then syncing, then connected. For example, syncing with headers
// and a verification progress of 0.4567 gives "syncing 45.7%" in the warning colour.
Status chainStatus(const App* app, const WalletState& w) {
    const ColorScheme& cs = GetColorScheme();
    // The sweep's demonstration wallet counts as connected, as everywhere else.
    const bool demo = app && app->sweepDemoActive && w.connected;
    if (!explorerClientConnected(app) && !demo) return {tr("not_connected"), cs.error};
    if (w.syncing && w.headers > 0) {
        char buf[96];
        std::snprintf(buf, sizeof(buf), "%s %.1f%%", tr("syncing"), 100.0 * w.verificationProgress);
        return {buf, cs.warning};
    }
    return {tr("connected"), cs.success};
}

// Draws a capsule right-aligned at right: the text plus 2·sm padding on each side, and the text
// height plus xs above and below. The half-height rounding gives round ends. The text is cut to
// 34% of the card width, about 204 on a 600-wide card, and the text actually shown is recorded for
// tests.
void drawStatusPill(ImDrawList* dl, const Status& status, float right, float top, float cardWidth) {
    const ExplorerMetrics m = explorerMetrics();
    const float xs = m.xs;
    const float sm = m.sm;
    ImFont* caption = fontOf(TypeStyle::Caption);
    const std::string text = truncateHashToWidth(status.text, caption, 0.34f * cardWidth);
    const ImVec2 size = CalcTextSizeIn(caption, text.c_str());
    const float height = size.y + 2.0f * xs;
    const float width = size.x + 4.0f * sm;
    const ImVec2 min(right - width, top);
    const ImVec2 max(right, top + height);
    dl->AddRectFilled(min, max, withAlpha(status.colour, 32), height * 0.5f);
    dl->AddRect(min, max, withAlpha(status.colour, 110), height * 0.5f, 0, 1.0f);
    drawText(dl, TypeStyle::Caption, ImVec2(min.x + 2.0f * sm, min.y + xs), status.colour, text);
    explorerPageLayoutRecord().status = text;
}

}  // namespace

ExplorerBlockCache& explorerCacheFor(const App* app) {
    // The demonstration cache is chosen from the wallet's current block height.
    if (app && app->sweepDemoActive) return explorerDemoCache(app->walletState.blocks);
    return explorerBlockCache();
}

void RenderExplorerTab(App* app) {
    if (!app) return;
    // The layout record is reset at the start of each frame, so it only describes what this frame
    // drew.
    explorerPageLayoutRecord() = ExplorerPageLayout{};
    // The page's child window neither scrolls nor draws a background; the recent-blocks panel
    // sizes itself to the space that remains below the cards.
    ImGui::BeginChild("##ExplorerScroll", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    const float width = ImGui::GetContentRegionAvail().x;
    RenderExplorerChainStats(app, width);
    RenderExplorerSearch(app, width);
    RenderRecentBlocks(app, width);
    ImGui::EndChild();
    // Above the whole page.
    RenderBlockDetail(app);
}

void RenderExplorerChainStats(App* app, float width) {
    ExplorerPageLayout& layout = explorerPageLayoutRecord();
    const WalletState& w = app->walletState;
    const ColorScheme& cs = GetColorScheme();
    const ExplorerMetrics m = explorerMetrics();
    const float S = m.S, xs = m.xs, sm = m.sm, md = m.md, pad = m.pad, gap = m.gap;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();

    // The cards sit side by side from 760 scaled pixels upward. Then the chain card takes 60% of
    // the width after the gap: with a width of 1000 and a gap of 16, chain is 590.4 and network is
    // 393.6. Otherwise each card is full width.
    layout.sideBySide = width >= 760.0f * S;
    const float chainWidth = layout.sideBySide ? (width - gap) * 0.6f : width;
    const float networkWidth = layout.sideBySide ? width - gap - chainWidth : width;

    const bool syncShown = w.syncing && w.headers > 0;
    const float barHeight = std::max(3.0f, 3.0f * S);
    const float caption = sizeOf(TypeStyle::Caption);
    const float titleBlock = sizeOf(TypeStyle::Overline);
    // The height block grows by the sync bar and its spacing only while the sync bar is shown, so
    // the card's height follows the sync state.
    const float heightBlock = caption + xs + sizeOf(TypeStyle::H2) + (syncShown ? xs + barHeight : 0.0f);
    const float bestBlock = caption + xs + sizeOf(TypeStyle::Subtitle1);
    const float content = titleBlock + heightBlock + bestBlock;
    // The card is at least 148 scaled pixels tall. spread shares the leftover height as two equal
    // gaps between the three blocks and never goes below md.
    const float cardHeight = std::max(content + 2.0f * md + 2.0f * pad, 148.0f * S);
    const float spread = std::max(md, (cardHeight - 2.0f * pad - content) * 0.5f);

    const ImVec2 chainMax(start.x + chainWidth, start.y + cardHeight);
    DrawGlassPanel(dl, start, chainMax, cardSpec());
    layout.chainMin = start;
    layout.chainMax = chainMax;
    const float x = start.x + pad;
    const float right = chainMax.x - pad;
    float y = start.y + pad;
    drawText(dl, TypeStyle::Overline, ImVec2(x, y), cs.primary,
             explorerStyled(TypeStyle::Overline, tr("explorer_chain_stats")));
    // The pill sits xs above the title line so it lines up with the overline's glyphs.
    drawStatusPill(dl, chainStatus(app, w), right, y - xs, chainWidth);
    y += titleBlock + spread;

    drawText(dl, TypeStyle::Caption, ImVec2(x, y), cs.onSurfaceMedium, tr("explorer_block_height"));
    y += caption + xs;
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%d", w.blocks);
    ImFont* h2 = fontOf(TypeStyle::H2);
    DrawTextWithShadow(dl, h2 ? h2 : ImGui::GetFont(), FontDrawSize(h2), ImVec2(x, y), cs.onSurface, buf);
    y += sizeOf(TypeStyle::H2);
    if (syncShown) {
        y += xs;
        // Progress is clamped to 0-1, so the filled bar never runs past the track. At zero only
        // the track is drawn.
        const float progress = static_cast<float>(std::clamp(w.verificationProgress, 0.0, 1.0));
        dl->AddRectFilled(ImVec2(x, y), ImVec2(right, y + barHeight), withAlpha(cs.onSurface, 18), barHeight * 0.5f);
        if (progress > 0.0f) {
            dl->AddRectFilled(ImVec2(x, y), ImVec2(x + (right - x) * progress, y + barHeight),
                              withAlpha(cs.warning, 180), barHeight * 0.5f);
        }
        y += barHeight;
    }
    y += spread;

    drawText(dl, TypeStyle::Caption, ImVec2(x, y), cs.onSurfaceMedium, tr("peers_best_block"));
    y += caption + xs;
    ImFont* smallIcon = IconFont(IconSize::Small);
    const ImVec2 icon = CalcTextSizeIn(smallIcon, kExplorerCopyGlyph);
    const float copyWidth = icon.x + 2.0f * sm;
    const std::string& best = w.bestBlockHash;
    // An empty hash shows "--" and no copy button. Otherwise the hash is cut to leave room for the
    // copy icon and a small gap at the right.
    const std::string shown = best.empty() ? std::string("--")
                                           : truncateHashToWidth(best, fontOf(TypeStyle::Subtitle1),
                                                                 right - x - copyWidth - sm);
    drawText(dl, TypeStyle::Subtitle1, ImVec2(x, y), cs.onSurface, shown);
    if (!best.empty()) {
        CopyableHash("ChainTipBestHash", best, right - copyWidth,
                     y + (sizeOf(TypeStyle::Subtitle1) - icon.y) * 0.5f);
    }

    // The network card goes to the right of the chain card, or below it with a gap, and always
    // takes the chain card's height.
    const ImVec2 networkAt = layout.sideBySide ? ImVec2(chainMax.x + gap, start.y)
                                               : ImVec2(start.x, start.y + cardHeight + gap);
    RenderExplorerNetworkStats(app, networkAt, networkWidth, cardHeight);
    // When stacked, the two cards and the gap between them are skipped, and advancePast adds one
    // more gap below.
    const float total = layout.sideBySide ? cardHeight : 2.0f * cardHeight + gap;
    advancePast(start, width, total + gap);
}

// Split into four equal cells by a vertical and a horizontal line. Cell i sits in column i%2 and
// row i/2: difficulty at top left, hashrate at top right, notarized at bottom left, mempool at
// bottom right.
void RenderExplorerNetworkStats(App* app, const ImVec2& topLeft, float width, float height) {
    ExplorerPageLayout& layout = explorerPageLayoutRecord();
    const ExplorerPageState& st = explorerPageState();
    const WalletState& w = app->walletState;
    const ColorScheme& cs = GetColorScheme();
    const ExplorerMetrics m = explorerMetrics();
    const float xs = m.xs, sm = m.sm, pad = m.pad;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 max(topLeft.x + width, topLeft.y + height);
    DrawGlassPanel(dl, topLeft, max, cardSpec());
    layout.networkMin = topLeft;
    layout.networkMax = max;

    const ImVec2 in0(topLeft.x + pad, topLeft.y + pad);
    const ImVec2 in1(max.x - pad, max.y - pad);
    const float midX = (in0.x + in1.x) * 0.5f;
    const float midY = (in0.y + in1.y) * 0.5f;
    const ImU32 line = withAlpha(cs.onSurface, 22);
    dl->AddLine(ImVec2(midX, in0.y), ImVec2(midX, in1.y), line, 1.0f);
    dl->AddLine(ImVec2(in0.x, midY), ImVec2(in1.x, midY), line, 1.0f);

    char difficulty[48];
    std::snprintf(difficulty, sizeof(difficulty), "%.4f", w.difficulty);
    char notarized[24];
    std::snprintf(notarized, sizeof(notarized), "%d", w.notarized);
    char mempool[24];
    std::snprintf(mempool, sizeof(mempool), "%d", st.mempoolSize);
    // While the mempool is loading the value shows "..." with no byte line. These strings are also
    // what the mempool cell draws.
    layout.mempoolValue = st.mempoolLoading ? "..." : mempool;
    layout.mempoolBytes = st.mempoolLoading ? "" : formatByteSize(st.mempoolBytes);
    struct Cell {
        const char* glyph;
        const char* labelKey;
        std::string value;
        std::string second;
        ImU32 colour;
    };
    const Cell cells[4] = {
        {kDifficultyGlyph, "difficulty", difficulty, "", cs.warning},
        {kHashrateGlyph, "peers_hashrate", formatHashrate(w.networkHashrate), "", cs.success},
        {kNotarizedGlyph, "peers_notarized", notarized, "", cs.primary},
        {kMempoolGlyph, "explorer_mempool", layout.mempoolValue, layout.mempoolBytes, cs.secondary},
    };
    const float cellWidth = (in1.x - in0.x) * 0.5f;
    const float cellHeight = (in1.y - in0.y) * 0.5f;
    ImFont* smallIcon = IconFont(IconSize::Small);
    ImFont* sub1 = fontOf(TypeStyle::Subtitle1);
    ImFont* caption = fontOf(TypeStyle::Caption);
    for (int i = 0; i < 4; ++i) {
        const Cell& c = cells[i];
        const float cx = in0.x + static_cast<float>(i % 2) * cellWidth;
        const float cy = in0.y + static_cast<float>(i / 2) * cellHeight;
        const ImVec2 icon = CalcTextSizeIn(smallIcon, c.glyph);
        // The glyph is right-aligned in its cell, sm in from the top and right edges, at reduced
        // alpha.
        dl->AddText(smallIcon ? smallIcon : ImGui::GetFont(), FontDrawSize(smallIcon),
                    ImVec2(cx + cellWidth - sm - icon.x, cy + sm), withAlpha(c.colour, 180), c.glyph);
        float y = cy + sm;
        drawText(dl, TypeStyle::Caption, ImVec2(cx + sm, y), cs.onSurfaceMedium, tr(c.labelKey));
        y += sizeOf(TypeStyle::Caption) + xs;
        drawText(dl, TypeStyle::Subtitle1, ImVec2(cx + sm, y), cs.onSurface,
                 truncateHashToWidth(c.value, sub1, cellWidth - 2.0f * sm));
        // Only a cell with a second value gets a caption line under its value; of the four, only
        // the mempool cell is given one.
        if (!c.second.empty()) {
            y += sizeOf(TypeStyle::Subtitle1);
            drawText(dl, TypeStyle::Caption, ImVec2(cx + sm, y), cs.onSurfaceDisabled,
                     truncateHashToWidth(c.second, caption, cellWidth - 2.0f * sm));
        }
    }
}

// Each frame it validates the cache tip, sizes the panel, plans which heights this page shows,
// reads what the cache holds and posts what is missing, then draws the rows. In free-text filter
// mode it draws cache search results instead.
void RenderRecentBlocks(App* app, float width) {
    ExplorerPageState& st = explorerPageState();
    ExplorerPageLayout& layout = explorerPageLayoutRecord();
    const WalletState& w = app->walletState;
    ExplorerBlockCache& cache = explorerCacheFor(app);
    validateRecentBlockCache(app, w, cache);
    // The warning is shown for each frame on which takeReplacedNotice returns true.
    if (cache.takeReplacedNotice()) {
        NotificationManager::instance().warning(tr("explorer_cache_replaced"),
                                                notificationDuration("duration-warning", 3.5f));
    }

    const ColorScheme& cs = GetColorScheme();
    const ExplorerMetrics m = explorerMetrics();
    const float S = m.S, xs = m.xs, sm = m.sm, md = m.md, pad = m.pad;
    const float rowHeight = explorerSchemaSize("row-height", 32.0f) * S;
    const float rounding = explorerSchemaSize("row-rounding", 4.0f) * S;
    const float overline = sizeOf(TypeStyle::Overline);
    const float caption = sizeOf(TypeStyle::Caption);

    // The panel and its parts.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float headerBlock = pad + overline + sm + caption + xs;
    // The panel fills the rest of the page, less sm, but is never shorter than the header plus ten
    // rows and the bottom padding.
    const float panelHeight =
        std::max(ImGui::GetContentRegionAvail().y - sm, headerBlock + 10.0f * rowHeight + pad);
    DrawGlassPanel(dl, start, ImVec2(start.x + width, start.y + panelHeight), cardSpec());
    const std::string title = explorerStyled(TypeStyle::Overline, tr("explorer_recent_blocks"));
    drawText(dl, TypeStyle::Overline, ImVec2(start.x + pad, start.y + pad), cs.primary, title);
    // The notice sits between the title and the right edge, cut by fitTextFromEnd to that space
    // (zero when the title leaves none), then right-aligned.
    if (explorer::answersMismatch(st.pacing)) {
        // Why the rows stay empty, on the title's line, right-aligned.
        layout.notice = tr("explorer_answers_mismatch");
        ImFont* captionFont = fontOf(TypeStyle::Caption);
        const float from = start.x + pad + CalcTextSizeIn(fontOf(TypeStyle::Overline), title.c_str()).x + md;
        const float right = start.x + width - pad;
        const std::string shown = fitTextFromEnd(layout.notice, captionFont, caption, std::max(0.0f, right - from));
        const float shownWidth = CalcTextSizeIn(captionFont, shown.c_str()).x;
        drawText(dl, TypeStyle::Caption, ImVec2(right - shownWidth, start.y + pad + (overline - caption) * 0.5f),
                 cs.warning, shown);
    }
    const float innerWidth = std::max(1.0f, width - 2.0f * pad);
    const float rowsTop = start.y + headerBlock;
    const float rowsHeight = std::max(rowHeight, start.y + panelHeight - pad - rowsTop);
    const int pageSize = explorer::pageSizeFor(rowsHeight, rowHeight);
    layout.pageSize = pageSize;

    // Which blocks this page shows, what the cache has of them, what to ask.
    const explorer::PagePlan plan = explorer::planPage(w.blocks, st.searchTargetHeight, st.recentPage, pageSize);
    st.recentMaxPage = plan.lastPage;
    st.recentPage = plan.page;
    explorer::CachedRange cached;
    // plan.heights is passed highest first and lowest last, so back() is the lower bound of the
    // range read.
    if (!plan.heights.empty()) cached = cache.loadRange(plan.heights.back(), plan.heights.front());
    struct RowData {
        int height;
        const ExplorerCachedBlock* block;
    };
    std::vector<RowData> rows;
    layout.filterMode = explorer::classifyQuery(st.searchQuery) == explorer::QueryKind::FreeText;
    // Rows point into st.filterResults, which lives in the page state past this frame. The search
    // runs again only when the query text changes, is capped at 100 results, and collapses the
    // pager to one page.
    if (layout.filterMode) {
        if (st.searchQuery != st.filterQuery) {
            st.filterResults = cache.search(st.searchQuery, 100);
            st.filterQuery = st.searchQuery;
        }
        st.recentMaxPage = 0;
        for (const ExplorerCachedBlock& b : st.filterResults) rows.push_back({b.height, &b});
    } else {
        const ExplorerDetailState& d = st.detail;
        // Nothing is fetched while the detail overlay is open or loading, on an empty chain, or
        // when the node may not be called or is not connected.
        if (w.blocks > 0 && !d.detailOpen && !d.detailLoading && !d.txLoading && explorerMayCallNode(app) &&
            explorerClientConnected(app)) {
            const double now = steadySeconds();
            bool posted = false;
            const auto readNext = [&](int lo, int hi) { return cache.loadRange(lo, hi); };
            const std::vector<int> wanted = explorer::heightsToFetch(plan, cached, readNext);
            // heightsToPost applies the pacing to the wanted heights, given how many are already
            // in flight and the current time. posted becomes true if any single post went through.
            for (int h : explorer::heightsToPost(st.pacing, wanted, st.fetchingHeights.size(), now)) {
                posted |= fetchRecentBlock(app, h, cache);
            }
            // The mempool summary is refreshed only alongside a posted block batch and only when
            // no refresh is already pending.
            if (posted && !st.mempoolLoading) {
                st.mempoolLoading = true;
                fetchMempoolInfo(app);
            }
        }
        for (int h : plan.heights) {
            const auto it = cached.find(h);
            // A height missing from the cache gets a null block and is drawn as a "..."
            // placeholder row.
            rows.push_back({h, it == cached.end() ? nullptr : &it->second});
        }
    }

    // Column headers.
    const float headerY = start.y + pad + overline + sm;
    const float colX = start.x + pad;
    const std::pair<float, const char*> headers[] = {
        {0.0f, "explorer_block_height"}, {kColTxs, "explorer_block_txs"},     {kColSize, "explorer_block_size"},
        {kColDifficulty, "difficulty"},  {kColHash, "explorer_block_hash"}, {kColTime, "explorer_block_time"},
    };
    for (const auto& [fraction, key] : headers) {
        drawText(dl, TypeStyle::Caption, ImVec2(colX + fraction * innerWidth, headerY), cs.onSurfaceMedium, tr(key));
    }

    // The rows.
    ImGui::SetCursorScreenPos(ImVec2(colX, rowsTop));
    // The rows have their own scrolling child. firstVertex marks where its draw data starts, so
    // the fade later touches only the rows' vertices.
    ImGui::BeginChild("##BlockRows", ImVec2(innerWidth, rowsHeight), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    SmoothScrollCurrentWindow(12.0f);
    ImDrawList* rowsDl = ImGui::GetWindowDrawList();
    const int firstVertex = rowsDl->VtxBuffer.Size;
    if (rows.empty()) {
        // With no rows, filter mode reports no results; otherwise the rows are taken to be still
        // loading.
        layout.emptyText = layout.filterMode ? tr("explorer_no_results") : tr("loading");
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + md);
        ImGui::PushStyleColor(ImGuiCol_Text, cs.onSurfaceDisabled);
        ImGui::TextUnformatted(layout.emptyText.c_str());
        ImGui::PopStyleColor();
    }
    // Zero vertical spacing makes the rows stack exactly rowHeight apart.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    ImFont* body2 = fontOf(TypeStyle::Body2);
    const float body2Size = sizeOf(TypeStyle::Body2);
    const float sub1Size = sizeOf(TypeStyle::Subtitle1);
    const ImU32 primaryLight = explorerPrimaryLight();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const ExplorerDetailState& d = st.detail;
    char buf[64];
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const RowData& row = rows[static_cast<std::size_t>(i)];
        ImGui::PushID(i);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(at.x + 2.0f, at.y));
        // The button is inset 2 pixels on each side and is never narrower than 1 pixel.
        ImGui::InvisibleButton("##blkRow", ImVec2(std::max(1.0f, innerWidth - 4.0f), rowHeight));
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        // The hover also needs the rectangle not to be covered by a window above it, so something
        // drawn over the rows does not light them up.
        const bool hovered = ImGui::IsItemHovered() && IsMouseHoveringRectUnblocked(min, max);
        const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
        const bool loaded = row.block != nullptr;
        const bool found = !layout.filterMode && row.height == st.foundHeight;
        layout.rows.push_back({row.height, loaded, found, min, max});
        // Even rows get a faint band that stripes the table.
        if (i % 2 == 0) rowsDl->AddRectFilled(min, max, withAlpha(cs.onSurface, 6), rounding);
        if (loaded && hovered) {
            rowsDl->AddRectFilled(min, max, withAlpha(cs.primary, 20), rounding);
            rowsDl->AddRect(min, max, withAlpha(cs.primary, 40), rounding, 0, 1.0f);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        // The row of the block open in the detail overlay stays tinted.
        if (loaded && d.detailOpen && d.block.height == row.height) {
            rowsDl->AddRectFilled(min, max, withAlpha(cs.primary, 25), rounding);
        }
        if (found) {
            // The searched block stays marked while its search stands.
            rowsDl->AddRectFilled(min, max, withAlpha(cs.primary, 25), rounding);
            rowsDl->AddRect(min, max, withAlpha(cs.primary, 140), rounding, 0, std::max(1.0f, S));
        }
        // Only loaded rows open the detail, and only when the node is connected and may be called.
        if (clicked && loaded && explorerClientConnected(app) && explorerMayCallNode(app)) {
            fetchBlockDetail(app, row.height);
        }

        // Body text is centred in the row; the height label is centred separately for its larger
        // font.
        const float textY = at.y + (rowHeight - body2Size) * 0.5f;
        std::snprintf(buf, sizeof(buf), "#%d", row.height);
        drawText(rowsDl, TypeStyle::Subtitle1, ImVec2(at.x, at.y + (rowHeight - sub1Size) * 0.5f),
                 loaded && hovered ? cs.primary : primaryLight, buf);
        const auto column = [&](float fraction, ImU32 colour, const std::string& text) {
            drawText(rowsDl, TypeStyle::Body2, ImVec2(at.x + fraction * innerWidth, textY), colour, text);
        };
        if (!loaded) {
            for (float fraction : {kColTxs, kColSize, kColDifficulty, kColHash, kColTime}) {
                column(fraction, cs.onSurfaceMedium, "...");
            }
        } else {
            const ExplorerCachedBlock& b = *row.block;
            std::snprintf(buf, sizeof(buf), "%d tx", b.tx_count);
            column(kColTxs, cs.onSurface, buf);
            column(kColSize, cs.onSurface, formatByteSize(b.size));
            std::snprintf(buf, sizeof(buf), "%.2f", b.difficulty);
            column(kColDifficulty, cs.onSurface, buf);
            column(kColHash, cs.onSurfaceMedium,
                   truncateHashToWidth(b.hash, body2, (kColTime - kColHash) * innerWidth - sm));
            column(kColTime, cs.onSurfaceMedium, explorer::blockAge(now, b.time));
        }
        // The cursor is moved on by hand because the button was placed 2 pixels to the right of
        // the row start.
        ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + rowHeight));
        ImGui::PopID();
    }
    // An item after the last SetCursorScreenPos makes the child's content extent include the last
    // row, and that extent sets the scroll range.
    if (!rows.empty()) ImGui::Dummy(ImVec2(0.0f, 0.0f));
    ImGui::PopStyleVar();
    const float zone = explorerSchemaSize("scroll-fade-zone", 24.0f) * S;
    // The fade zones come from the scroll position: the parts that are scrolled out of view fade
    // at the edges.
    const ScrollFadeZones zones = ComputeScrollFadeZonesWithBand(ImGui::GetScrollY(), ImGui::GetScrollMaxY(), zone);
    // The child's position and size are read before EndChild, while it is still the current
    // window.
    const float childTop = ImGui::GetWindowPos().y;
    const float childBottom = childTop + ImGui::GetWindowSize().y;
    ImGui::EndChild();
    // The fade runs after EndChild, over the vertices the rows added, between the child's top and
    // bottom.
    FadeVertexAlpha(rowsDl, firstVertex, childTop, childBottom, zones);

    // Skips the panel and a gap of md below it.
    advancePast(start, width, panelHeight + md);
}

// The record that RenderExplorerTab resets and the render functions fill during the last frame.
const ExplorerPageLayout& lastExplorerPageLayout() { return explorerPageLayoutRecord(); }

}  // namespace quorvex::ui
