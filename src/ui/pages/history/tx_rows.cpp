/*
 * Draws one transaction row of the history list with ImGui and, while that row is expanded, its
 * detail panel beneath it. RenderTransactionRow gets the row's texts and tones from
 * transactionRowView and paints the background, icon, type, age, address, amount, dollar value,
 * status pill and chat badge straight onto the window draw list. It then lays an invisible button
 * over the row to take clicks. The caller owns expandedRow, the identity of the open row: a click
 * toggles it, and the detail panel draws in the same frame. The row rect and the rects of the
 * panel's buttons go back to the caller. The context menu and the panel buttons share the explorer
 * and details openers defined here.
 */
#include "ui/pages/history/tx_rows.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "i18n/i18n.h"
#include "i18n/time_ago.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/history/transaction_details_dialog.h"
#include "ui/pages/history/tx_page_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using util::tr;

constexpr const char* kSection = "tabs.transactions";

// Maps a tone to the active scheme; the return after the switch covers values outside the enum.
ImU32 toneColour(TxTone tone) {
    const ColorScheme& cs = GetColorScheme();
    switch (tone) {
        case TxTone::Success: return cs.success;
        case TxTone::Error: return cs.error;
        case TxTone::Warning: return cs.warning;
        case TxTone::Primary: return cs.primary;
        case TxTone::Secondary: return cs.secondary;
    }
    return cs.onSurface;
}

float textWidth(ImFont* font, float size, const char* text) {
    // Measures with the given font and size when there is one, else with ImGui's current font.
    return font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x : ImGui::CalcTextSize(text).x;
}

// An absent size reads as -1 and is used as read, as the schema table says.
float schemaSize(const char* key) { return UISchema::instance().get(kSection, key).size; }

void copyText(const std::string& text) { ImGui::SetClipboardText(text.c_str()); }

void drawPill(ImDrawList* dl, const ImVec2& min, const ImVec2& max, ImU32 colour, float rounding) {
    // A faint fill at alpha 0x30 under a stronger one-pixel outline at 0x5A, both in the same
    // colour.
    dl->AddRectFilled(min, max, withAlpha(colour, 0x30), rounding);
    dl->AddRect(min, max, withAlpha(colour, 0x5A), rounding, 0, 1.0f);
}

void renderContextMenu(App* app, const TransactionRow& row) {
    // Opens on the right button's release over the row's button.
    if (!ImGui::BeginPopupContextItem("TxContext")) return;
    // For an empty address the item still shows, but clicking it copies nothing.
    if (ImGui::MenuItem(tr("copy_address")) && !row.address.empty()) copyText(row.address);
    if (ImGui::MenuItem(tr("copy_txid"))) copyText(row.txid);
    ImGui::Separator();
    if (ImGui::MenuItem(tr("view_on_explorer"))) openTransactionInExplorer(app, row.txid);
    if (ImGui::MenuItem(tr("view_details"))) openTransactionDetails(row);
    ImGui::EndPopup();
}

void overlineLabel(const char* key) {
    Typography::instance().textColored(TypeStyle::Overline, GetColorScheme().onSurfaceMedium, tr(key));
}

// Draws the open panel at the cursor: labelled fields, a caption line and four buttons whose rects
// go to slots 0 to 3. Slot 1 is filled only when the row has an address. The panel's bottom
// follows the content's height.
void renderDetail(App* app, const TransactionRow& row, const TransactionRowContext& ctx, TransactionRowRects& rects) {
    const float ds = Layout::densityScale();
    const float xs = LayoutTokens::spacingXs * ds;
    const float sm = LayoutTokens::spacingSm * ds;
    const float md = LayoutTokens::spacingMd * ds;
    const float lg = LayoutTokens::spacingLg * ds;
    const float W = ctx.width;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ColorScheme& cs = GetColorScheme();

    // The panel goes under the text: content on channel 1, panel on 0.
    ImDrawListSplitter splitter;
    // The panel's height is known only after the content, so it is drawn afterwards on channel 0
    // and still ends up behind the text.
    splitter.Split(dl, 2);
    splitter.SetCurrentChannel(dl, 1);

    // T is the panel's top-left corner; its bottom comes from the cursor once the group ends.
    const ImVec2 T = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(0.0f, sm));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + lg);
    ImGui::BeginGroup();
    // The wrap width leaves lg of padding on both sides inside the row width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + W - 2.0f * lg);

    if (!row.from_address.empty()) {
        overlineLabel("from_upper");
        ImGui::TextUnformatted(row.from_address.c_str());
        ImGui::Dummy(ImVec2(0.0f, sm));
    }
    // The label follows direction: sends and moves name the recipient, shields the shielded
    // destination, and anything else a plain address.
    overlineLabel(row.type == "send" || row.type == "move" ? "to_upper"
                  : row.type == "shield"                   ? "shielded_to"
                                                           : "address_upper");
    ImGui::TextUnformatted(row.address.c_str());
    ImGui::Dummy(ImVec2(0.0f, sm));

    // A chat message's sender is what its header says: shown as that claim,
    // marked as the chat page marks it until the chat proved it.
    if (!ctx.chatClaim.address.empty()) {
        overlineLabel("tx_chat_claim_upper");
        ImGui::TextUnformatted(ctx.chatClaim.address.c_str());
        // A sender that is not proven gets a wrapped warning in the scheme's warning colour.
        if (!ctx.chatClaim.verified) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(cs.warning));
            ImGui::TextWrapped("%s", tr("chat_unverified_warning"));
            ImGui::PopStyleColor();
        }
        ImGui::Dummy(ImVec2(0.0f, sm));
    }

    overlineLabel("transaction_id");
    ImGui::TextUnformatted(row.txid.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Clicking the txid text copies it; the hand cursor hints at that.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) copyText(row.txid);
    ImGui::Dummy(ImVec2(0.0f, sm));

    if (!row.memo.empty()) {
        overlineLabel("memo_upper");
        ImGui::TextUnformatted(row.memo.c_str());
        ImGui::Dummy(ImVec2(0.0f, sm));
    }

    char line[128];
    // The singular format is for exactly one confirmation; the format takes the count and then the
    // time text, and the line is cut at 127 characters.
    std::snprintf(line, sizeof(line), tr(row.confirmations == 1 ? "confirmations_display_one" : "confirmations_display"),
                  row.confirmations,
                  transactionTimeText(row).c_str());
    Typography::instance().textColored(TypeStyle::Caption, cs.onSurfaceDisabled, line);
    ImGui::Dummy(ImVec2(0.0f, sm));

    ImFont* buttonFont = UISchema::instance().resolveFont("button");
    // One style var and two colours are pushed for the buttons; the pops after them must match
    // these counts.
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(255, 255, 255, 0x0F));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(255, 255, 255, 0x1E));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, schemaSize("detail-btn-rounding"));
    // Stores the last item's rect in slot k, so it must run right after the button it describes.
    const auto remember = [&](int k) {
        rects.detailMin[k] = ImGui::GetItemRectMin();
        rects.detailMax[k] = ImGui::GetItemRectMax();
    };
    if (GlassSmallButton(translatedWithId("copy_txid", "detail").c_str(), buttonFont)) copyText(row.txid);
    remember(0);
    if (!row.address.empty()) {
        ImGui::SameLine();
        if (GlassSmallButton(translatedWithId("copy_address", "detail").c_str(), buttonFont)) copyText(row.address);
        remember(1);
    }
    ImGui::SameLine();
    if (GlassSmallButton(translatedWithId("explorer", "detail").c_str(), buttonFont)) {
        openTransactionInExplorer(app, row.txid);
    }
    remember(2);
    ImGui::SameLine();
    if (GlassSmallButton(translatedWithId("full_details", "detail").c_str(), buttonFont)) {
        openTransactionDetails(row);
    }
    remember(3);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);

    ImGui::PopTextWrapPos();
    ImGui::EndGroup();

    // Back to channel 0: the panel drawn now lies behind the text once the channels are merged.
    splitter.SetCurrentChannel(dl, 0);
    const float inset = sm + xs;
    GlassPanelSpec spec;
    spec.rounding = 0.75f * Layout::glassRounding();
    spec.fillAlpha = 25;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;
    // The panel is inset by sm + xs on both sides and reaches md past the end of the content.
    DrawGlassPanel(dl, ImVec2(T.x + inset, T.y), ImVec2(T.x + W - inset, ImGui::GetCursorScreenPos().y + md), spec);
    // Merging folds both channels back into the draw list before other rows draw.
    splitter.Merge(dl);
    ImGui::Dummy(ImVec2(0.0f, md));
}

}  // namespace

std::string transactionTimeText(const TransactionRow& row) {
    // A row with no positive timestamp reads pending instead of showing an epoch date.
    if (row.timestamp > 0) return util::formatDateTime(static_cast<std::time_t>(row.timestamp), false);
    return tr("pending");
}

void openTransactionInExplorer(App* app, const std::string& txid) {
    // Without an app or its settings the prefix is empty, and the URL is just the txid.
    const std::string prefix = app && app->settings ? app->settings->tx_explorer_url : std::string();
    // A blank or non-web setting is refused (and logged) by the opener.
    (void)util::Platform::openUrl(transactionExplorerUrl(prefix, txid));
}

void openTransactionDetails(const TransactionRow& row) { TransactionDetailsDialog::show(transactionRowEntry(row)); }

TransactionRowRects RenderTransactionRow(App* app, const TransactionRow& row, const TransactionRowContext& ctx,
                                         std::string& expandedRow) {
    TransactionRowRects rects;
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    const float ds = Layout::densityScale();
    // Keeps the scale positive whatever the layout reports.
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    const float xs = LayoutTokens::spacingXs * ds;
    const float sm = LayoutTokens::spacingSm * ds;
    const float md = LayoutTokens::spacingMd * ds;
    const float lg = LayoutTokens::spacingLg * ds;
    const float xxl = LayoutTokens::spacingXxl * ds;
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    const float b = fontSize(body2);
    const float c = fontSize(caption);
    const float W = ctx.width;

    const double price = app ? app->walletState.market.usd : 0.0;
    const TransactionRowView view = transactionRowView(row, ctx.chatTx, price);

    ImGui::PushID(ctx.index);
    // Row height is one body line, one caption line, and lg + md of padding.
    const float h = b + c + (lg + md);
    const float px = lg;
    // i is half the icon's size: the schema value scaled, but never below 3.5, so the glyph still
    // shows when the key is absent and reads -1.
    const float i = std::max(schemaSize("row-icon-size") * ctx.hScale * s, 3.5f);
    const ImVec2 P = ImGui::GetCursorScreenPos();
    // y1 is the top of the first text line; y2 is one body line plus xs below it.
    const float y1 = P.y + md;
    const float y2 = y1 + b + xs;
    // The text column starts after the icon's full width (2 × i) and an sm gap.
    const float tx = P.x + px + 2.0f * i + sm;
    const float right = P.x + W - px;
    const ImVec2 rowMax(P.x + W, P.y + h);
    rects.rowMin = P;
    rects.rowMax = rowMax;
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // Rows are matched by identity, not by index, so an open detail stays with its transaction
    // when rows shift.
    const std::string identity = transactionRowIdentity(row);
    const bool expanded = expandedRow == identity;
    const float hoverRounding = schemaSize("row-hover-rounding");
    if (expanded) {
        dl->AddRectFilled(P, rowMax, IM_COL32(255, 255, 255, 0x14), hoverRounding);
        dl->AddRectFilled(P, ImVec2(P.x + schemaSize("row-accent-width"), P.y + h), cs.primary,
                          schemaSize("accent-bar-rounding"));
    } else if (IsMouseHoveringRectUnblocked(P, rowMax)) {
        dl->AddRectFilled(P, rowMax, IM_COL32(255, 255, 255, 0x0F), hoverRounding);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }

    const ImU32 typeColour = toneColour(view.typeTone);
    DrawTxTypeIcon(dl, view.glyphType, P.x + px + i, y1 + b * 0.5f, typeColour);

    const char* typeLabel = tr(view.typeLabelKey);
    dl->AddText(caption, c, ImVec2(tx, y1), typeColour, typeLabel);
    const std::string age = util::formatTimeAgo(static_cast<std::time_t>(row.timestamp));
    if (!age.empty()) {
        dl->AddText(caption, c, ImVec2(tx + textWidth(caption, c, typeLabel) + lg, y1), cs.onSurfaceDisabled,
                    age.c_str());
    }

    int truncate = UISchema::instance().label(kSection, "address-label").truncate;
    // A missing or non-positive truncate in the schema falls back to 20 characters.
    if (truncate < 1) truncate = 20;
    const std::string shortAddress = util::truncateMiddle(row.address, truncate);
    dl->AddText(caption, c, ImVec2(tx, y2), cs.onSurfaceMedium, shortAddress.c_str());
    // Only claims that are not proven get a mark; a verified sender shows nothing extra here.
    if (!ctx.chatClaim.address.empty() && !ctx.chatClaim.verified) {
        // The sender this message names is not proven: the row says so, as
        // the chat page does.
        const char* mark = tr("chat_unverified_mark");
        dl->AddText(caption, c, ImVec2(tx + textWidth(caption, c, shortAddress.c_str()) + sm, y2), cs.warning, mark);
    }

    const float amountW = textWidth(body2, b, view.amountText.c_str());
    const float xa = P.x + W - amountW - px;
    // On a translucent window the amount gets a dark one-pixel shadow for contrast.
    if (IsWindowTranslucent()) {
        dl->AddText(body2, b, ImVec2(xa + 1.0f, y1 + 1.0f), IM_COL32(0, 0, 0, 0x78), view.amountText.c_str());
    }
    // Own moves take primary; other rows are green when not negative and red when negative.
    const ImU32 amountColour = view.amountNeutral ? cs.primary : view.amountNonNegative ? cs.success : cs.error;
    dl->AddText(body2, b, ImVec2(xa, y1), amountColour, view.amountText.c_str());
    if (!view.dollarText.empty()) {
        dl->AddText(caption, c, ImVec2(right - textWidth(caption, c, view.dollarText.c_str()), y2),
                    cs.onSurfaceDisabled, view.dollarText.c_str());
    }

    // Status column: as wide as the status text, or the badge's pill.
    const float ws = textWidth(caption, c, view.statusText.c_str());
    const char* badge = view.badgeKey ? tr(view.badgeKey) : nullptr;
    const float wb = badge ? textWidth(caption, c, badge) : 0.0f;
    // With a badge, the column is as wide as the status text or the badge plus its pill padding,
    // whichever is wider.
    const float wc = badge ? std::max(ws, wb + 2.0f * sm) : ws;
    // The column sits xxl to the left of the amount but never starts before a quarter of the row:
    // with px 24 and W 800 that floor is P.x + 224.
    const float xc = std::max(P.x + px + 0.25f * W, xa - wc - xxl);
    const float pillRounding = schemaSize("status-pill-rounding");
    if (badge) {
        const ImU32 badgeColour = toneColour(view.badgeTone);
        // The badge and the status text are each centred within the column width.
        const float xt = xc + (wc - wb) * 0.5f;
        drawPill(dl, ImVec2(xt - sm, y1 - 1.0f), ImVec2(xt + wb + sm, y1 - 1.0f + c + xs), badgeColour, pillRounding);
        dl->AddText(caption, c, ImVec2(xt, y1), badgeColour, badge);
    }
    const ImU32 statusColour = toneColour(view.statusTone);
    const float xst = xc + (wc - ws) * 0.5f;
    drawPill(dl, ImVec2(xst - sm, y1 + b + 1.0f), ImVec2(xst + ws + sm, y1 + b + 1.0f + c + xs), statusColour,
             pillRounding);
    dl->AddText(caption, c, ImVec2(xst, y2), statusColour, view.statusText.c_str());

    // The cursor returns to the row's top so the button covers the painted row; the width is at
    // least 1 because ImGui asserts on a zero-size InvisibleButton.
    ImGui::SetCursorScreenPos(P);
    if (ImGui::InvisibleButton("##txRow", ImVec2(std::max(W, 1.0f), h))) {
        // Writes into the caller's expandedRow, so the detail check below already sees the toggle
        // in this frame.
        expandedRow = expandedRowAfterClick(expandedRow, identity);
    }
    if (ImGui::IsItemHovered()) {
        Tooltip("%s\n%s\n%s", row.address.c_str(), row.txid.c_str(), transactionTimeText(row).c_str());
    }
    // Must follow the button, because the context popup attaches to the last item.
    renderContextMenu(app, row);

    if (expandedRow == identity) {
        rects.expanded = true;
        renderDetail(app, row, ctx, rects);
    } else if (!ctx.last) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        dl->AddLine(ImVec2(at.x + px + 2.0f * i, at.y), ImVec2(at.x + W - px, at.y), IM_COL32(255, 255, 255, 0x0F),
                    1.0f);
    }
    ImGui::PopID();
    return rects;
}

}  // namespace quorvex::ui
