/*
 * Shows one transaction's details in an overlay: show stores a copy of the entry, and render draws
 * it each frame while open, reading sizes from the dialog's schema section with fallbacks. Each
 * frame also refills a layout record, which lastLayout exposes: the amount, fee and date texts,
 * the address label and wrapping, and the bottom buttons' rectangles. Text fields draw from fixed
 * buffers refilled every frame from the stored entry, while the copy buttons put the entry's full
 * strings on the clipboard. The explorer button opens the transaction through
 * openTransactionInExplorer when the explorer setting is not blank.
 */
#include "ui/pages/history/transaction_details_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <imgui_internal.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "services/record_display.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/history/tx_page_rules.h"
#include "ui/pages/history/tx_rows.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/read_only_field.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;

constexpr const char* kSection = "dialogs.transaction-details";

struct DialogState {
    bool open = false;
    // The entry is a copy, so the dialog keeps showing it after the wallet's list changes.
    TransactionInfo tx;
    TransactionDetailsLayout layout;
    // The read-only fields' buffers: the txid is cut to 127 bytes, address and
    // memo to 511; Copy always takes the stored value.
    char txidBuf[128] = {};
    char addressBuf[512] = {};
    char memoBuf[512] = {};
};

DialogState& state() {
    static DialogState s;
    return s;
}

// snprintf cuts text that does not fit and leaves the buffer NUL-terminated.
void fill(char* buf, std::size_t size, const std::string& text) { std::snprintf(buf, size, "%s", text.c_str()); }

// A positive schema value, else the fallback.
float positiveOr(float value, float fallback) { return value > 0.0f ? value : fallback; }

// An ImGui button in the Button font with the toolkit's surface over it.
bool surfaceButton(const char* label, float width) {
    bool clicked = false;
    {
        FontScope font(TypeStyle::Button);
        clicked = ImGui::Button(label, ImVec2(width, 0.0f));
    }
    // The surface is drawn after the button, using its item rectangle and its pressed and hovered
    // state, so it covers the ImGui button just drawn.
    DrawButtonSurface(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                      ImGui::GetStyle().FrameRounding, ImGui::IsItemActive(), ImGui::IsItemHovered());
    return clicked;
}

bool copyButton(const char* id, float width, ImFont* font) {
    bool clicked = false;
    {
        FontScope scope(font);
        // The id keeps the txid and address buttons apart while both show the same translated
        // label.
        clicked = ImGui::Button(translatedWithId("grpb_copy", id).c_str(), ImVec2(width, 0.0f));
    }
    return clicked;
}

}  // namespace

void TransactionDetailsDialog::show(const TransactionInfo& tx) {
    DialogState& s = state();
    s.tx = tx;
    s.open = true;
}

bool TransactionDetailsDialog::isOpen() { return state().open; }

void TransactionDetailsDialog::close() { state().open = false; }

const TransactionInfo& TransactionDetailsDialog::shown() { return state().tx; }

const TransactionDetailsLayout& TransactionDetailsDialog::lastLayout() { return state().layout; }

void TransactionDetailsDialog::render(App* app) {
    DialogState& s = state();
    if (!s.open) return;

    UISchema& schema = UISchema::instance();
    // The scale is clamped to 0.01 so a zero scale cannot collapse every scaled size.
    const float S = std::max(0.01f, Layout::currentEffectiveScale());
    const float windowWidth = positiveOr(schema.window(kSection, "window").width, 550.0f);
    const float labelPos = positiveOr(schema.label(kSection, "label").position, 120.0f) * S;
    const float confPos = positiveOr(schema.label(kSection, "confirmations-label").position, 150.0f) * S;
    // This width and the address width have no fallback; each is used as the schema gives it,
    // times the scale.
    const float txidWidth = schema.input(kSection, "txid-input").width * S;
    const ButtonStyle copyStyle = schema.button(kSection, "copy-button");
    const float copyWidth = positiveOr(copyStyle.width, 70.0f) * S;
    ImFont* copyFont = schema.resolveFont(copyStyle.font.empty() ? "button-sm" : copyStyle.font);
    if (!copyFont) copyFont = Typography::instance().getFont(TypeStyle::Button);
    const InputStyle addressStyle = schema.input(kSection, "address-input");
    const float addressWidth = addressStyle.width * S;
    const float addressHeight = positiveOr(addressStyle.height, 50.0f) * S;
    const float memoHeight = positiveOr(schema.input(kSection, "memo-input").height, 60.0f);
    const float bottomWidth = positiveOr(schema.button(kSection, "bottom-button").width, 130.0f) * S;

    OverlayDialogSpec spec;
    spec.title = tr("tx_details_title");
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = windowWidth;
    spec.scrimAlpha = 0.92f;
    spec.provisionalHeight = 0.94f;
    spec.idSuffix = "txdetails";
    if (!BeginOverlayDialog(spec)) return;
    // Escape also closes the dialog, but it is checked only once the dialog has begun drawing.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) s.open = false;

    const TransactionInfo& tx = s.tx;
    TransactionDetailsLayout& layout = s.layout;
    // The layout is reset each frame so lastLayout describes only what this frame drew.
    layout = {};

    const TxDetailsLine header = transactionDetailsHeader(tx.type);
    ImGui::TextColored(header.colour, "%s", header.text.c_str());
    const TxDetailsLine confirmations = transactionDetailsConfirmations(tx.confirmations);
    // The confirmations text is right-aligned from the window edge: in a window 550 wide, with the
    // 150 fallback at scale 1, it starts at x 400.
    ImGui::SameLine(ImGui::GetWindowWidth() - confPos);
    ImGui::TextColored(confirmations.colour, "%s", confirmations.text.c_str());

    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    ImGui::TextUnformatted(tr("amount_label"));
    ImGui::SameLine(labelPos);
    const TxDetailsLine amount = transactionDetailsAmount(tx.amount, tx.type);
    ImGui::TextColored(amount.colour, "%s", amount.text.c_str());
    layout.amountText = amount.text;
    const std::string usd = transactionDetailsUsdNote(tx.amount, app ? app->walletState.market.usd : 0.0);
    if (!usd.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", usd.c_str());
    }
    // What the transaction cost, when the node told it: all that a move
    // between own addresses took from the wallet.
    layout.feeText = transactionDetailsFee(tx.fee);
    // An empty fee text hides the whole fee row.
    if (!layout.feeText.empty()) {
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("fee_label"));
        ImGui::SameLine(labelPos);
        ImGui::TextUnformatted(layout.feeText.c_str());
    }

    ImGui::Spacing();
    ImGui::TextUnformatted(tr("date_label"));
    ImGui::SameLine(labelPos);
    layout.dateText = formatTimeOrUnknown(tx);
    ImGui::TextUnformatted(layout.dateText.c_str());

    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    ImGui::TextUnformatted(tr("tx_id_label"));
    // The buffer is refilled every frame from the stored entry, so anything left in it is
    // overwritten before drawing.
    fill(s.txidBuf, sizeof(s.txidBuf), tx.txid);
    ReadOnlyField("##TxID", s.txidBuf, txidWidth);
    ImGui::SameLine();
    if (copyButton("TxID", copyWidth, copyFont)) ImGui::SetClipboardText(tx.txid.c_str());

    ImGui::Spacing();
    if (!tx.address.empty()) {
        // The entry's address is always the wallet's own receiving or the
        // send's destination address, never a sender: "To" for every type.
        layout.addressLabel = tr("tx_to_address");
        ImGui::TextUnformatted(layout.addressLabel.c_str());
        layout.addressMultiline = detailsAddressMultiline(tx.address);
        fill(s.addressBuf, sizeof(s.addressBuf), tx.address);
        if (layout.addressMultiline) {
            // Broken between characters at the field's inner width, so no
            // line runs under the frame's edge with a glyph cut in half; the
            // field grows to hold every line, leaving no scrollbar to eat room.
            const ImGuiStyle& style = ImGui::GetStyle();
            // Computes the field's width in pixels the way ImGui sizes an item: a positive width
            // as given, zero as the default item width, and a negative one measured back from the
            // available region's right edge.
            const float fieldWidth = ImGui::CalcItemSize(ImVec2(addressWidth, 0.0f), ImGui::CalcItemWidth(), 0.0f).x;
            // The address is wrapped to the width inside the frame padding. The text comes from
            // addressBuf, so it is already cut to 511 bytes.
            std::string shown = wrapWholeWords(s.addressBuf, ImGui::GetFont(), ImGui::GetFontSize(),
                                               fieldWidth - 2.0f * style.FramePadding.x);
            // The line count comes from the inserted breaks, so two newlines mean three lines. The
            // height is then the larger of the schema height and three line heights plus the
            // vertical padding on both sides.
            const float lines = static_cast<float>(std::count(shown.begin(), shown.end(), '\n') + 1);
            const float height = std::max(addressHeight, lines * ImGui::GetTextLineHeight() + 2.0f * style.FramePadding.y);
            // Passes the string's own storage with room for its terminating NUL; the read-only
            // flag keeps the text from being edited.
            ImGui::InputTextMultiline("##Address", shown.data(), shown.size() + 1, ImVec2(fieldWidth, height),
                                      ImGuiInputTextFlags_ReadOnly);
        } else {
            ReadOnlyField("##Address", s.addressBuf, addressWidth);
        }
        ImGui::SameLine();
        if (copyButton("Addr", copyWidth, copyFont)) ImGui::SetClipboardText(tx.address.c_str());
    }

    ImGui::Spacing();
    if (!tx.memo.empty()) {
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("memo_label"));
        fill(s.memoBuf, sizeof(s.memoBuf), tx.memo);
        // A width of -1 stretches the memo field to the row's right edge.
        ImGui::InputTextMultiline("##Memo", s.memoBuf, sizeof(s.memoBuf), ImVec2(-1.0f, memoHeight),
                                  ImGuiInputTextFlags_ReadOnly);
    }

    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    // Centres the two buttons: with 500 available, 130-wide buttons and 8 spacing, the spare is
    // 232 and the row starts 116 further right. There is no shift when the buttons already
    // overflow.
    const float spare = ImGui::GetContentRegionAvail().x - (2.0f * bottomWidth + ImGui::GetStyle().ItemSpacing.x);
    if (spare > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + spare * 0.5f);
    const std::string prefix = app && app->settings ? app->settings->tx_explorer_url : std::string();
    // A blank setting disables the explorer button, but its rectangle is still recorded.
    layout.explorerEnabled = !explorerSettingBlank(prefix);
    ImGui::BeginDisabled(!layout.explorerEnabled);
    const bool explorer = surfaceButton(translatedWithId("tx_view_explorer", "txdetails").c_str(), bottomWidth);
    layout.explorerMin = ImGui::GetItemRectMin();
    layout.explorerMax = ImGui::GetItemRectMax();
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool closeClicked = surfaceButton(translatedWithId("close", "txdetails").c_str(), bottomWidth);
    layout.closeMin = ImGui::GetItemRectMin();
    layout.closeMax = ImGui::GetItemRectMax();
    // The dialog stays open over the explorer.
    if (explorer) openTransactionInExplorer(app, tx.txid);
    // Close hides the dialog from the next frame, and EndOverlayDialog still runs to finish this
    // one.
    if (closeClicked) s.open = false;

    EndOverlayDialog();
}

}  // namespace quorvex::ui
