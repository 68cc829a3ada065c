// The block every layout ends with: the newest transactions, leading to the
// transactions page.
#include "ui/pages/balance/balance_page.h"

#include <algorithm>

#include "app/app.h"
#include "i18n/i18n.h"
#include "services/record_display.h"
#include "ui/pages/balance/balance_rules.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/history/tx_model.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

// A function-local static: one record shared by every call, reset at the start of each frame that
// draws the block.
RecentBlockRecord& recentRecord() {
    static RecentBlockRecord record;
    return record;
}

}  // namespace

// Holds the rows of the latest call only. Before any call it has empty vectors.
const RecentBlockRecord& lastRecentBlock() { return recentRecord(); }

void RenderSharedRecentTransactions(App* app, float heightBudget, float /*width*/, float hScale, float vScale) {
    if (!app) return;
    RecentBlockRecord& record = recentRecord();
    // When app is null the function returns before this reset, so the record keeps the previous
    // frame's rows.
    record = RecentBlockRecord{};
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    UISchema& schema = UISchema::instance();
    const float d = Layout::densityScale();
    // The 0.01 floor keeps the pitch and text offsets from collapsing when the effective scale
    // reads 0 or less.
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    const float sm = LayoutTokens::spacingSm * d;
    const float md = LayoutTokens::spacingMd * d;

    // Header.
    const float headerTop = ImGui::GetCursorPosY();
    ImGui::Dummy(ImVec2(0.0f, sm));
    typo.textColored(TypeStyle::Overline, cs.onSurfaceMedium, util::tr("recent_transactions"));
    ImGui::SameLine();
    const ButtonStyle actionStyle = schema.button("tabs.balance", "action-button");
    // The font is the schema's named font, else "button". If that does not resolve, Typography's
    // Button font is used. If neither exists, both the push and the pop are skipped, so they stay
    // paired.
    ImFont* buttonFont = schema.resolveFont(actionStyle.font.empty() ? "button" : actionStyle.font);
    if (!buttonFont) buttonFont = typo.getFont(TypeStyle::Button);
    if (buttonFont) ImGui::PushFont(buttonFont, buttonFont->LegacySize);
    // The click is kept in viewAll and acted on only after PopFont, so the page switch never
    // happens with the font still pushed.
    const bool viewAll = ImGui::SmallButton(translatedWithId("view_all", "recent_view_all").c_str());
    // GetItemRectMin/Max refer to the last item, so this and the record call must follow
    // SmallButton before any other item is submitted.
    DrawButtonSurface(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                      ImGui::GetStyle().FrameRounding, ImGui::IsItemActive(), ImGui::IsItemHovered());
    recordViewAllButton(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (buttonFont) ImGui::PopFont();
    if (viewAll) app->setCurrentPage(NavPage::History);
    ImGui::Spacing();
    // headerH spans from before the top Dummy to after Spacing, so it includes the gap, the label
    // line and the spacing below.
    const float headerH = ImGui::GetCursorPosY() - headerTop;

    // Rows.
    const float rowH = balanceSize("tabs.balance", "recent-tx-row-height", 22.0f) * vScale;
    const float rowMin = schema.get("tabs.balance", "recent-tx-row-min-height").size;
    // The budget holds the header too: the rows take what is left of it, so
    // the block ends where the layout's reserve ends.
    const float childH =
        std::max({ImGui::GetContentRegionAvail().y, heightBudget - headerH, std::max(rowH, rowMin)});
    // The child takes the largest of the space left in the window, the budget minus the header,
    // and one row height. Budget 120, header 30 and 60 px available give 90.
    ImGui::BeginChild("##BalanceSharedRecentRows", ImVec2(ImGui::GetContentRegionAvail().x, childH),
                      ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
    // The list's rows, newest first: a move between own addresses is one
    // row that sent nothing, never a "Sent" and a "Received".
    const WalletState& state = app->walletState;
    // The cache is given the wallet state before rows is asked, and rows receives the state's
    // fingerprint together with the sort order and the transactions.
    TransactionModelCache& model = recentRowsModelCache();
    model.ownAddresses(state);
    const std::vector<TransactionRow>& txs =
        model.rows(model.fingerprint(state), TransactionSortDateNewest, state.transactions);
    // With no transactions only the caption is drawn and the record stays empty.
    if (txs.empty()) {
        typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, util::tr("no_transactions_yet"));
    } else {
        // The 18 × s floor stops a small theme height from squeezing rows: rowH 17.6 at s = 1
        // gives a pitch of 18.
        const float pitch = std::max(rowH, 18.0f * s);
        // The count is between 1 and 4 and never above txs.size(), so txs[i] below stays in range.
        const int rows = balance_rules::recentRowCount(heightBudget, headerH, pitch, txs.size());
        ImFont* cap = typo.getFont(TypeStyle::Caption);
        const float capSize = fontSize(cap);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int trunc = static_cast<int>(balanceSize("tabs.balance", "recent-tx-addr-trunc", 20.0f));
        const float iconOffset = std::max(schema.get("tabs.balance", "recent-tx-icon-size").size * hScale,
                                          schema.get("tabs.balance", "recent-tx-icon-min-size").size);
        const float amountMargin = std::max(schema.get("tabs.balance", "amount-right-margin").size * hScale,
                                            schema.get("tabs.balance", "amount-right-min-margin").size);
        const float timeMargin = balanceSize("tabs.balance", "recent-tx-time-margin", 4.0f) * hScale;
        const float hoverRounding = balanceSize("tabs.balance", "row-hover-rounding", 4.0f);
        // Without a caption font every width is 0, so the right-aligned texts start at their
        // margins.
        const auto width = [&](const std::string& t) {
            return cap ? cap->CalcTextSizeA(capSize, FLT_MAX, 0.0f, t.c_str()).x : 0.0f;
        };
        for (int i = 0; i < rows; ++i) {
            const TransactionRow& tx = txs[static_cast<std::size_t>(i)];
            const ImVec2 p0 = ImGui::GetCursorScreenPos();
            const float w = ImGui::GetContentRegionAvail().x;
            const std::string kind = balance_rules::recentKindText(tx.type);
            const std::string addr = util::truncateMiddle(tx.address, trunc);
            const std::string amount = formatSignedAmount(tx.type, tx.amount);
            // A timestamp of 0 or less gives an empty time text, which is drawn with zero width.
            const std::string when = tx.timestamp > 0 ? util::formatTimeAgoShort(tx.timestamp) : std::string();
            // kinds and amounts are parallel: entry i of each belongs to the i-th drawn row.
            record.kinds.push_back(kind);
            record.amounts.push_back(amount);

            DrawTxTypeIcon(dl, tx.type, p0.x + md, p0.y + pitch * 0.5f, txTypeColor(tx.type));
            // The kind text starts after the icon, which is centred md in from the left, plus
            // twice the icon offset and a small gap.
            const float kindX = p0.x + md + 2.0f * iconOffset + sm;
            const float textY = p0.y + 2.0f * s;
            dl->AddText(cap, capSize, ImVec2(kindX, textY), cs.onSurfaceMedium, kind.c_str());
            dl->AddText(cap, capSize, ImVec2(kindX + width(kind) + md, textY), cs.onSurfaceDisabled, addr.c_str());
            // The amount and the time are each placed at the row's right edge minus their own
            // width and margin, so their right ends sit at amountMargin and timeMargin.
            dl->AddText(cap, capSize, ImVec2(p0.x + w - width(amount) - amountMargin, textY),
                        txAmountColor(tx.type), amount.c_str());
            dl->AddText(cap, capSize, ImVec2(p0.x + w - width(when) - timeMargin, textY), cs.onSurfaceDisabled,
                        when.c_str());

            const ImVec2 p1(p0.x + w, p0.y + pitch);
            // Hovering anywhere on the row highlights it, and a click leads to the same History
            // page as View All.
            if (IsMouseHoveringRectUnblocked(p0, p1)) {
                dl->AddRectFilled(p0, p1, contrastOverlayColor(15), hoverRounding);
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) app->setCurrentPage(NavPage::History);
            }
            // The texts went to the draw list and did not move the cursor. This Dummy advances it
            // one pitch, so the next row's p0 sits below this one.
            ImGui::Dummy(ImVec2(0.0f, pitch));
        }
    }
    ImGui::EndChild();
}

}  // namespace quorvex::ui
