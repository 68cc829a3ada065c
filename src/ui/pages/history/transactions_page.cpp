// The transactions page: summary strip, controls, list header with page
// controls, the list with its edge fade, and the footer.
#include "ui/pages/history/transactions_page.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/history/tx_model.h"
#include "ui/pages/history/tx_rows.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/scroll_fade.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Section name for every UISchema lookup in this file, so all the schema keys below are read from
// this one section.
constexpr const char* kSection = "tabs.transactions";

constexpr const char* kCloudOff = "\xEE\x8B\x81";       // U+E2C1
constexpr const char* kHourglass = "\xEE\xA2\x8B";      // U+E88B
constexpr const char* kReceiptLong = "\xEE\xBD\xAE";    // U+EF6E
constexpr const char* kSearchOff = "\xEE\xA9\xB6";      // U+EA76
// The text after "##" is an ImGui ID suffix and is not drawn, so the four page buttons stay
// distinct widgets.
constexpr const char* kFirstPage = "\xEE\x97\x9C##txFirst";   // U+E5DC
constexpr const char* kPrevPage = "\xEE\x97\x8B##txPrev";     // U+E5CB
constexpr const char* kNextPage = "\xEE\x97\x8C##txNext";     // U+E5CC
constexpr const char* kLastPage = "\xEE\x97\x9D##txLast";     // U+E5DD

// Colour of the loading status text; the hourglass uses the same RGB with a pulsing alpha.
const ImVec4 kLoadingBlue(0.6f, 0.8f, 1.0f, 1.0f);

// A function-local static, built on first use and kept for the run. An empty std::function means
// no source is set, which RenderTransactionsTab tests before calling it.
TransactionChatSource& chatSource() {
    static TransactionChatSource source;
    return source;
}

// The one layout record for the page. RenderTransactionsTab resets it at the start of each frame
// and fills it as it draws, and lastTransactionsPageLayout hands out a const view of it.
TransactionsPageLayout& pageLayout() {
    static TransactionsPageLayout layout;
    return layout;
}

// Returns only the size field of the entry for key in this page's section.
float schemaSize(const char* key) { return UISchema::instance().get(kSection, key).size; }

// The edge fade's GPU program; one for the run.
ScrollFadeShader& listFade() {
    static ScrollFadeShader shader;
    return shader;
}

// With a null font it measures with the current ImGui font. Otherwise it measures at that font's
// own size, with no wrapping.
float textWidth(ImFont* font, const char* text) {
    return font ? font->CalcTextSizeA(fontSize(font), FLT_MAX, 0.0f, text).x : ImGui::CalcTextSize(text).x;
}

// Shared glass style for the summary cards and the list panel; RenderTransactionSummaryCard
// overrides only the rounding.
GlassPanelSpec cardSpec() {
    GlassPanelSpec spec;
    spec.rounding = Layout::glassRounding();
    spec.fillAlpha = 18;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;
    return spec;
}

// Copies the rectangle of the last submitted item, so it must be called directly after the widget
// it records.
void rememberItem(ImVec2& min, ImVec2& max) {
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
}

// hScale and vScale are divided by S in RenderTransactionsTab, so a product such as x * hScale * S
// gives back the full available-size scale.
struct Scales {
    float S = 1.0f;       // layout scale
    float hScale = 1.0f;  // without S
    float vScale = 1.0f;  // without S
    // Density scale, used to size the LayoutTokens spacings.
    float ds = 1.0f;
};

// Draws the three cards side by side across availX, records each card's texts and rectangle in
// layout, then draws an accent bar under the card that matches the current filter.
void renderSummaryStrip(const TransactionSummary& sum, float availX, const Scales& sc, int& typeFilter,
                        TransactionsPageLayout& layout) {
    const ColorScheme& cs = GetColorScheme();
    const float gap = Layout::cardGap();
    // Three cards and two gaps fill the width: availX 600 with a gap of 12 gives w = (600 - 24) /
    // 3 = 192.
    const float w = (availX - 2.0f * gap) / 3.0f;
    // Height follows the vertical scale but never falls below 28 * S. For example, S 1 and vScale
    // 0.3 give max(21, 28) = 28.
    const float h = std::max(70.0f * sc.S * sc.vScale, 28.0f * sc.S);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();

    TransactionSummaryCardSpec card;
    card.width = w;
    card.height = h;
    card.padding = Layout::cardInnerPadding();
    // The floor of 4 keeps the icon from vanishing at very small scales.
    card.iconSize = std::max(schemaSize("summary-icon-size") * sc.hScale * sc.S, 4.0f);
    card.rounding = Layout::glassRounding();

    struct Row {
        const char* glyph;
        ImU32 colour;
        const char* label;
        int count;
        double total;
        const char* sign;
        int filter;
    };
    // This order fixes the slot index (0 received, 1 sent, 2 mined) that the layout arrays and the
    // accent lookup use.
    const Row cards[3] = {
        {"receive", cs.success, "received_upper", sum.receivedCount, sum.receivedTotal, "+", TransactionFilterReceived},
        {"send", cs.error, "sent_upper", sum.sentCount, sum.sentTotal, "-", TransactionFilterSent},
        {"mined", cs.warning, "mined_upper", sum.minedCount, sum.minedTotal, "+", TransactionFilterMined},
    };
    for (int k = 0; k < 3; ++k) {
        card.pos = ImVec2(start.x + static_cast<float>(k) * (w + gap), start.y);
        card.glyphType = cards[k].glyph;
        card.colour = cards[k].colour;
        card.labelKey = cards[k].label;
        card.count = cards[k].count;
        card.total = cards[k].total;
        card.sign = cards[k].sign;
        card.cardFilter = cards[k].filter;
        // typeFilter is passed by reference and a click toggles it here, so later cards and the
        // accent bar in the same frame already see the new value.
        RenderTransactionSummaryCard(dl, card, typeFilter);
        layout.cardCount[k] = summaryCardCountText(card.count);
        layout.cardTotal[k] = summaryCardTotalText(card.sign, card.total);
        layout.cardMin[k] = card.pos;
        layout.cardMax[k] = ImVec2(card.pos.x + w, card.pos.y + h);
    }

    // A negative result means no card matches the filter, and no bar is drawn.
    layout.accentCard = summaryCardForFilter(typeFilter);
    if (layout.accentCard >= 0) {
        const int k = layout.accentCard;
        const float barH = 3.0f * sc.S * sc.vScale;
        // The bar is barH tall, lies inside the card's bottom edge and takes that card's colour.
        dl->AddRectFilled(ImVec2(layout.cardMin[k].x, layout.cardMax[k].y - barH), layout.cardMax[k], cards[k].colour,
                          2.0f * sc.hScale * sc.S);
    }
    // The cards go straight to the draw list without moving the cursor, so this Dummy reserves
    // their height; the next one adds the gap below them.
    ImGui::Dummy(ImVec2(availX, h));
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingMd * sc.ds));
}

// One row of controls: search field, type and sort combos, Refresh and Export, plus the loading
// indicator while loading is non-empty. Edits st in place.
void renderControls(App* app, TransactionsPageState& st, const std::string& loading, float availX, const Scales& sc,
                    TransactionsPageLayout& layout) {
    UISchema& schema = UISchema::instance();
    const float xs = LayoutTokens::spacingXs * sc.ds;
    const float sm = LayoutTokens::spacingSm * sc.ds;

    float filterGap = schemaSize("filter-gap");
    // The negated test also catches NaN, so a missing, zero or negative schema value falls back to
    // 20.
    if (!(filterGap > 0.0f)) filterGap = 20.0f;
    const float g = std::max(filterGap * sc.hScale * sc.S, 8.0f);

    const InputStyle search = schema.input(kSection, "search-input");
    // Negative schema values fall back to a ratio of 0.3 and a maximum of 300. With availX 1000
    // and unit scales the width is min(300, 300) = 300.
    const float ratio = search.widthRatio < 0.0f ? 0.3f : search.widthRatio;
    const float maxWidth = search.maxWidth < 0.0f ? 300.0f : search.maxWidth;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, sm);
    ImGui::SetNextItemWidth(std::min(ratio * availX, maxWidth * sc.hScale * sc.S));
    // Edits the fixed 128-byte buffer in place; passing sizeof keeps ImGui within it, terminator
    // included.
    ImGui::InputTextWithHint("##TxSearch", tr("search_placeholder"), st.searchText, sizeof(st.searchText));
    ImGui::PopStyleVar();
    rememberItem(layout.searchMin, layout.searchMax);

    float comboWidth = schema.combo(kSection, "filter-combo").width;
    if (!(comboWidth > 0.0f)) comboWidth = 120.0f;
    const float typeWidth = std::max(comboWidth * sc.hScale * sc.S, 80.0f);
    // Combo writes the chosen item's index into st.typeFilter, so each label's position is the
    // filter value it selects.
    const char* typeItems[] = {tr("all_filter"), tr("sent_filter"), tr("received_filter"), tr("mined_filter"),
                               tr("chat_filter")};
    ImGui::SameLine(0.0f, g);
    ImGui::SetNextItemWidth(typeWidth);
    ImGui::Combo("##TxType", &st.typeFilter, typeItems, IM_ARRAYSIZE(typeItems));

    const char* sortItems[] = {tr("sort_date_newest"), tr("sort_date_oldest"), tr("sort_amount_high"),
                               tr("sort_amount_low")};
    float widest = 0.0f;
    // The sort combo is as wide as its longest translated label plus frame padding and the arrow
    // button, which is one frame height wide. It is never narrower than the type combo.
    for (const char* item : sortItems) widest = std::max(widest, ImGui::CalcTextSize(item).x);
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SameLine(0.0f, g);
    ImGui::SetNextItemWidth(std::max(typeWidth, widest + 2.0f * style.FramePadding.x + ImGui::GetFrameHeight()));
    ImGui::Combo("##TxSort", &st.sortOrder, sortItems, IM_ARRAYSIZE(sortItems));

    ImFont* buttonFont = schema.resolveFont("button");
    ImGui::SameLine(0.0f, g);
    if (GlassButton(translatedWithId("refresh", "tx").c_str(), ImVec2(0.0f, 0.0f), buttonFont)) app->refreshAllNow();
    rememberItem(layout.refreshMin, layout.refreshMax);
    ImGui::SameLine(0.0f, g);
    if (GlassButton(translatedWithId("export_csv", "tx").c_str(), ImVec2(0.0f, 0.0f), buttonFont)) {
        // A click only asks the export dialog to show.
        ExportTransactionsDialog::show();
    }
    rememberItem(layout.exportMin, layout.exportMax);

    if (!loading.empty()) {
        const double t = app->uiTime();
        ImGui::SameLine(0.0f, g);
        {
            FontScope icon(IconFont(IconSize::Small));
            // Alpha swings between 0.1 and 1.0 as 0.55 ± 0.45 · sin(3t), one full pulse about
            // every 2.1 seconds.
            const float a = 0.55f + 0.45f * static_cast<float>(std::sin(3.0 * t));
            ImGui::TextColored(ImVec4(kLoadingBlue.x, kLoadingBlue.y, kLoadingBlue.z, a), "%s", kHourglass);
        }
        ImGui::SameLine(0.0f, xs);
        char text[160];
        // The status text plus the animated dots from loadingDots(t). snprintf cuts it at 159
        // characters, and loadingText records the cut text.
        std::snprintf(text, sizeof(text), "%s%s", loading.c_str(), loadingDots(t));
        ImGui::TextColored(kLoadingBlue, "%s", text);
        layout.loadingText = text;
    }
    ImGui::Dummy(ImVec2(0.0f, xs + sm));
}

// The header line; true when a page control was clicked.
bool renderListHeader(TransactionsPageState& st, const TransactionPageView& view, const Scales& sc,
                      TransactionsPageLayout& layout) {
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    typo.textColored(TypeStyle::Overline, cs.onSurfaceMedium, tr("transactions_upper"));
    bool clicked = false;
    // Page controls appear only with more than one page; a single page shows just the title.
    layout.pageControls = view.pageCount > 1;
    if (layout.pageControls) {
        ImGui::SameLine();
        const float b = ImGui::GetFrameHeight();
        const float s = LayoutTokens::spacingSm * sc.ds;
        ImFont* caption = typo.getFont(TypeStyle::Caption);
        // The page label gets a fixed slot sized for " 999 / 999 ", so the buttons do not shift as
        // the numbers change.
        const float L = textWidth(caption, " 999 / 999 ") + LayoutTokens::spacingLg * sc.ds;
        const float rightEdge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        // Right-aligns the group of four square buttons (side b), the label slot L and four gaps
        // s. With b 24, L 80 and s 8 the group starts 208 px left of the right edge.
        ImGui::SameLine(rightEdge - (4.0f * b + L + 4.0f * s));
        ImFont* icons = IconFont(IconSize::Small);
        const int last = view.pageCount - 1;
        // A click on an enabled button sets st.page to target, closes the expanded row and reports
        // the click. The rectangle is recorded even while the button is disabled.
        const auto pageButton = [&](const char* label, bool disabled, int target, int slot) {
            ImGui::BeginDisabled(disabled);
            if (GlassButton(label, ImVec2(b, b), icons)) {
                st.page = target;
                st.expandedRow.clear();
                clicked = true;
            }
            ImGui::EndDisabled();
            rememberItem(layout.pageButtonMin[slot], layout.pageButtonMax[slot]);
        };
        pageButton(kFirstPage, view.page == 0, 0, 0);
        ImGui::SameLine(0.0f, s);
        // Disabled on the first page, so the target -1 is never applied.
        pageButton(kPrevPage, view.page == 0, view.page - 1, 1);
        ImGui::SameLine(0.0f, s);
        // The invisible button only reserves the label slot; the text is drawn centred on it
        // through the draw list.
        ImGui::InvisibleButton("##pageNum", ImVec2(L, b));
        char label[48];
        // page is zero-based and the label is one-based: page 0 of 3 shows "1 / 3".
        std::snprintf(label, sizeof(label), "%d / %d", view.page + 1, view.pageCount);
        const ImVec2 min = ImGui::GetItemRectMin();
        const float labelW = textWidth(caption, label);
        const float labelH = fontSize(caption);
        ImGui::GetWindowDrawList()->AddText(caption, labelH,
                                            ImVec2(min.x + (L - labelW) * 0.5f, min.y + (b - labelH) * 0.5f),
                                            cs.onSurfaceMedium, label);
        ImGui::SameLine(0.0f, s);
        // Disabled at or past the last page, so target never exceeds pageCount - 1.
        pageButton(kNextPage, view.page >= last, view.page + 1, 2);
        ImGui::SameLine(0.0f, s);
        pageButton(kLastPage, view.page >= last, last, 3);
    }
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingXs * sc.ds));
    return clicked;
}

// Picks an icon and a message for each state without rows; Rows draws nothing here.
void renderEmptyList(TxListState state, const std::string& loading, double t) {
    switch (state) {
        case TxListState::NotConnected: RenderEmptyState(kCloudOff, tr("not_connected")); return;
        case TxListState::Loading: {
            char text[128];
            // The buffer is smaller than the one in renderControls, so a long status is cut at 127
            // characters.
            std::snprintf(text, sizeof(text), "%s%s", loading.c_str(), loadingDots(t));
            RenderEmptyState(kHourglass, text);
            return;
        }
        case TxListState::NoTransactions: RenderEmptyState(kReceiptLong, tr("no_transactions")); return;
        case TxListState::NoMatching: RenderEmptyState(kSearchOff, tr("no_matching")); return;
        case TxListState::Rows: return;
    }
}

}  // namespace

TransactionsPageState& transactionsPageState() {
    static TransactionsPageState state;
    return state;
}

const TransactionsPageLayout& lastTransactionsPageLayout() { return pageLayout(); }

// Replaces any earlier source. An empty function makes RenderTransactionsTab fall back to the
// chat's own messages.
void SetTransactionChatSource(TransactionChatSource source) { chatSource() = std::move(source); }

// Draws one card at card.pos. A null draw list draws nothing and leaves typeFilter untouched.
void RenderTransactionSummaryCard(ImDrawList* dl, const TransactionSummaryCardSpec& card, int& typeFilter) {
    if (!dl) return;
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    const float ds = Layout::densityScale();
    const float x = card.pos.x;
    const float y = card.pos.y;
    const float p = card.padding;
    const float i = card.iconSize;
    const ImVec2 max(x + card.width, y + card.height);

    GlassPanelSpec spec = cardSpec();
    spec.rounding = card.rounding;
    DrawGlassPanel(dl, card.pos, max, spec);

    const float md = LayoutTokens::spacingMd * ds;
    // The icon position is derived from iconSize, so the glyph moves with the card's icon scale.
    DrawTxTypeIcon(dl, card.glyphType, x + p + i, y + md + 1.33f * i, card.colour);

    ImFont* overline = typo.getFont(TypeStyle::Overline);
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    const float labelY = y + md;
    // The label starts three icon sizes in from the padding, to the right of the glyph.
    dl->AddText(overline, fontSize(overline), ImVec2(x + p + 3.0f * i, labelY), cs.onSurfaceMedium, tr(card.labelKey));
    const std::string count = summaryCardCountText(card.count);
    // Label, count and total are stacked, each offset from the line above by that line's font size
    // plus a spacing token.
    const float countY = labelY + fontSize(overline) + LayoutTokens::spacingSm * ds;
    dl->AddText(caption, fontSize(caption), ImVec2(x + p, countY), cs.onSurfaceDisabled, count.c_str());
    const std::string total = summaryCardTotalText(card.sign, card.total);
    const float totalY = countY + fontSize(caption) + LayoutTokens::spacingXs * ds;
    dl->AddText(body2, fontSize(body2), ImVec2(x + p, totalY), card.colour, total.c_str());

    // While hovered, the card shows an outline and a hand cursor. IsMouseClicked is true only on
    // the press frame, so each press toggles the filter once.
    if (IsMouseHoveringRectUnblocked(card.pos, max)) {
        dl->AddRect(card.pos, max, IM_COL32(255, 255, 255, 0x28), spec.rounding, 0, 1.5f);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) typeFilter = toggledTypeFilter(typeFilter, card.cardFilter);
    }
}

// A null app draws nothing and leaves the previous layout in place.
void RenderTransactionsTab(App* app) {
    if (!app) return;
    TransactionsPageState& st = transactionsPageState();
    TransactionsPageLayout& layout = pageLayout();
    // The reset drops everything from the previous frame, including the row vectors and the detail
    // rectangles.
    layout = TransactionsPageLayout{};
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    UISchema& schema = UISchema::instance();

    // 1.
    // Without a source set, the chat's own messages (outgoing ones carry a
    // local id, so sent chat rows are known by their memo instead).
    const ChatTxidSet chat =
        chatSource() ? chatSource()(*app) : chatTransactionSet(app->chat.context.messages.messages());
    const ImVec2 pageAvail = ImGui::GetContentRegionAvail();
    Scales sc;
    // The floor keeps the two divisions below from dividing by zero.
    sc.S = std::max(0.01f, Layout::currentEffectiveScale());
    sc.hScale = Layout::hScale(pageAvail.x) / sc.S;
    sc.vScale = Layout::vScale(pageAvail.y) / sc.S;

    // 2.
    ImGui::BeginChild("##TxScroll", pageAvail, ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground);
    // Width inside the scroll child, shared by every section of the page.
    const float availX = ImGui::GetContentRegionAvail().x;
    sc.ds = Layout::densityScale();
    const float sm = LayoutTokens::spacingSm * sc.ds;
    const float md = LayoutTokens::spacingMd * sc.ds;
    const float lg = LayoutTokens::spacingLg * sc.ds;
    // An empty string means nothing is loading; it decides both the indicator and the list state.
    const std::string loading = app->transactionLoadingStatusText();
    const double t = app->uiTime();

    // 3.-5.
    const WalletState& w = app->walletState;
    TransactionModelCache& cache = transactionModelCache();
    cache.ownAddresses(w);
    // The same fingerprint goes to summary and rows, so both are built from this frame's wallet
    // state.
    const std::uint64_t fingerprint = cache.fingerprint(w);
    // The strip can change st.typeFilter before filteredRows runs, so a card click filters the
    // list in the same frame.
    renderSummaryStrip(cache.summary(fingerprint, w.transactions), availX, sc, st.typeFilter, layout);
    renderControls(app, st, loading, availX, sc, layout);

    // 6.
    const std::vector<TransactionRow>& rows = cache.rows(fingerprint, st.sortOrder, w.transactions);
    // Views the buffer up to its first NUL, so an empty buffer gives an empty search.
    const std::string_view search(st.searchText);
    // Indices into rows, in display order; its size is the number of matching rows.
    const std::vector<int>& filtered = cache.filteredRows(st.typeFilter, search, chat);
    const int filteredCount = static_cast<int>(filtered.size());
    const int rowsPerPage = transactionRowsPerPage(schemaSize("rows-per-page"));
    // Kept as a lambda so it can run a second time with the st.page a header click has just set.
    const auto pageView = [&] {
        return pageTransactionRows(st.page, st.pageSignature, filteredCount, rowsPerPage,
                                   static_cast<int>(search.size()), st.typeFilter, st.sortOrder);
    };
    TransactionPageView view = pageView();

    // 7. A page control moves the rows of this very frame.
    if (renderListHeader(st, view, sc, layout)) view = pageView();
    layout.page = view.page;
    layout.pageCount = view.pageCount;

    // 8.
    float reserve = schema.table(kSection, "transaction-table").bottomReserve;
    // The negated test also catches NaN. Without a table value, the reserve is the scaled base
    // with the schema minimum as its floor.
    if (!(reserve > 0.0f)) {
        reserve = std::max(schemaSize("bottom-reserve-base") * sc.S * sc.vScale, schemaSize("bottom-reserve-min"));
    }
    // The list takes the remaining height minus the reserve, but never less than the scaled base
    // or the minimum height. For example, 500 px left with a reserve of 40 gives 460 unless a
    // floor is larger.
    const float H = std::max({schemaSize("list-base-height") * sc.S * sc.vScale, schemaSize("list-min-height"),
                              ImGui::GetContentRegionAvail().y - reserve});
    const ImVec2 listPos = ImGui::GetCursorScreenPos();
    layout.listMin = listPos;
    layout.listMax = ImVec2(listPos.x + availX, listPos.y + H);
    // Drawn on the outer window's draw list before the child opens, so the panel sits behind the
    // rows.
    DrawGlassPanel(ImGui::GetWindowDrawList(), layout.listMin, layout.listMax, cardSpec());

    ImGui::BeginChild("##TxList", ImVec2(availX, H), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    // The child sets NoScrollWithMouse, and this call handles its scrolling.
    SmoothScrollCurrentWindow(12.0f);
    ImGui::Dummy(ImVec2(0.0f, sm));
    layout.listState = transactionListState(w.connected, w.transactions.size(), !loading.empty(), filteredCount);
    const bool showRows = layout.listState == TxListState::Rows;

    // Rows fade out towards an edge with more rows beyond it.
    const float rowHeight = fontSize(typo.getFont(TypeStyle::Body2)) + fontSize(typo.getFont(TypeStyle::Caption)) +
                            lg + md;
    // The fade band is at most 18% of the list height and at most 1.2 rows. H 400 with rowHeight
    // 50 gives min(72, 60) = 60.
    const float band = std::min(0.18f * H, 1.2f * rowHeight);
    // Without rows both zones are zero, so there is no fade over the empty-state message.
    const ScrollFadeZones zones = showRows
                                      ? ComputeScrollFadeZonesWithBand(ImGui::GetScrollY(), ImGui::GetScrollMaxY(), band)
                                      : ScrollFadeZones{};
    layout.fadeTop = zones.top;
    layout.fadeBottom = zones.bottom;
    ImDrawList* listDrawList = ImGui::GetWindowDrawList();
    // EndScrollFade is called later only when this returns true, and on the same draw list.
    const bool fading = BeginScrollFade(&listFade(), listDrawList, listPos.y, listPos.y + H, zones);

    if (showRows) {
        // The chat's received messages by txid, gathered once a frame when a
        // row on this page names a chat sender.
        std::unordered_map<std::string_view, const chat::ChatMessage*> received;
        // The map is built on the first lookup only, so a page without chat claims never scans the
        // messages. Its string_view keys point into the message list and are used only within this
        // frame.
        bool receivedGathered = false;
        const auto chatMessageOf = [&](const TransactionRow& row) -> const chat::ChatMessage* {
            if (!receivedGathered) {
                receivedGathered = true;
                for (const chat::ChatMessage& m : app->chat.context.messages.messages()) {
                    if (m.direction == chat::ChatDirection::Incoming) received.emplace(m.txid, &m);
                }
            }
            const auto it = received.find(row.txid);
            return it == received.end() ? nullptr : it->second;
        };
        TransactionRowContext ctx;
        ctx.width = ImGui::GetContentRegionAvail().x;
        ctx.hScale = sc.hScale;
        layout.visibleRows.reserve(static_cast<std::size_t>(view.end - view.begin));
        for (int pos = view.begin; pos < view.end; ++pos) {
            // pos walks this page's slice of filtered, and filtered maps it to the index of the
            // cached row.
            const int index = filtered[static_cast<std::size_t>(pos)];
            const TransactionRow& row = rows[static_cast<std::size_t>(index)];
            ctx.index = index;
            ctx.last = pos == view.end - 1;
            ctx.chatTx = isChatRow(row, chat);
            // Only a received row that names a chat peer gets a claim; every other row gets a
            // default ChatClaim.
            ctx.chatClaim = row.chatPeer.empty() || row.type != "receive"
                                ? ChatClaim{}
                                : chatClaimOf(row, chatMessageOf(row), app->chat.context.messages,
                                              app->chat.context.pins);
            // Can open or close a row by changing st.expandedRow.
            const TransactionRowRects rects = RenderTransactionRow(app, row, ctx, st.expandedRow);
            layout.visibleRows.push_back(index);
            layout.rowMin.push_back(rects.rowMin);
            layout.rowMax.push_back(rects.rowMax);
            // Only the expanded row's detail rectangles are copied. Without one they stay zero
            // from the reset.
            if (rects.expanded) {
                std::copy(std::begin(rects.detailMin), std::end(rects.detailMin), std::begin(layout.detailMin));
                std::copy(std::begin(rects.detailMax), std::end(rects.detailMax), std::begin(layout.detailMax));
            }
        }
    } else {
        renderEmptyList(layout.listState, loading, t);
    }
    ImGui::Dummy(ImVec2(0.0f, sm));
    // The fade ends before EndChild, while the list's draw list is still current.
    if (fading) EndScrollFade(listDrawList);
    ImGui::EndChild();

    // 9.
    const bool narrowed = !search.empty() || st.typeFilter != TransactionFilterAll;
    layout.footer =
        transactionsFooterText(filteredCount, view.begin, view.end, rows.size(), narrowed, w.transactionsLeftOut);
    typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, layout.footer);

    // 10.
    ImGui::EndChild();
}

}  // namespace quorvex::ui
