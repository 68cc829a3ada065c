/*
 * Draws and drives the dialog that moves funds between two of the wallet's own addresses, plus the
 * pure helpers it uses to preview the sums. show fills the static state and pre-fills the amount
 * with the Max text. render then runs each frame: it shows the notice for a kind change, both
 * balance rows, the amount field and the live preview, and it starts App::sendTransaction on
 * Confirm. The send's callback reaches applyResult with the opening it was started in. A non-empty
 * result text switches render to renderResult until the dialog is closed.
 */
#include "ui/pages/balance/address_transfer_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/amount_address.h"
#include "util/utf8_text.h"

namespace quorvex::ui {

namespace {

constexpr const char* kArrowDown = "\xee\x97\x9b";  // U+E5DB
constexpr const char* kShieldIcon = "\xee\xa7\xa0";  // U+E9E0
constexpr const char* kCircleIcon = "\xee\xbd\x8a";  // U+EF4A

// Fills a printf format that takes two doubles, the before and after balance, into a 128-byte
// buffer; longer output is cut off by snprintf.
std::string formatted(const char* format, double a, double b) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), format, a, b);
    return buf;
}

}  // namespace

// Works on whole base units, so the fee and the amount subtract exactly. For example, a source of
// 1.0 with a fee of 0.0001 and an amount text of "0.9999" leaves 0, which is valid and flagged
// fullBalance. With "1.0" the remainder is negative, so it is invalid and insufficient, and both
// after-balances stay at their current values.
TransferPreview transferPreview(const TransferFundsRequest& r, const char* amountText, double fee) {
    using util::fromBaseUnits;
    using util::toBaseUnits;
    TransferPreview p;
    // Decided in whole base units: the text's own digits, the source's and the fee's.
    const std::int64_t value = toBaseUnits(amountText ? std::strtod(amountText, nullptr) : 0.0);
    const std::int64_t from = toBaseUnits(r.fromBalance);
    // The remainder after both the fee and the value; it goes negative when the source can't cover
    // them.
    const std::int64_t left = from - toBaseUnits(fee) - value;
    p.value = fromBaseUnits(value);
    // A zero or unparsable amount is neither valid nor insufficient, so no error line is shown for
    // an empty field.
    p.valid = value > 0 && left >= 0;
    p.senderAfter = p.valid ? fromBaseUnits(left) : r.fromBalance;
    p.recipientAfter = p.valid ? fromBaseUnits(toBaseUnits(r.toBalance) + value) : r.toBalance;
    p.fullBalance = p.valid && left == 0;
    p.insufficient = !p.valid && value > 0;
    return p;
}

// Clamped at zero, so a source smaller than the fee offers "0" as its Max, not a negative number.
std::string maxTransferText(double fromBalance, double fee) {
    const std::int64_t max = util::toBaseUnits(fromBalance) - util::toBaseUnits(fee);
    return util::formatBaseUnits(std::max<std::int64_t>(max, 0));
}

// A shielded source to a transparent target gives 1, a transparent source to a shielded target
// gives 2, and two of the same kind give 0.
int transferNotice(bool fromShielded, bool toShielded) {
    if (fromShielded && !toShielded) return 1;
    if (!fromShielded && toShielded) return 2;
    return 0;
}

// A 64-character id becomes 20 + 3 + 10 = 33 characters; ids of 40 or fewer come back unchanged.
std::string shortOperationId(const std::string& id) {
    if (id.size() <= 40) return id;
    return id.substr(0, 20) + "..." + id.substr(id.size() - 10);
}

void AddressTransferDialog::show(App* appIn, const TransferFundsRequest& requestIn) {
    // A new opening number comes first, so any send still pending from an earlier opening no
    // longer matches and can't write its result into this form.
    ++opening;
    open = true;
    app = appIn;
    request = requestIn;
    fee = kFee;
    sending = false;
    resultText.clear();
    succeeded = false;
    // The field starts at the Max amount, which is the whole source less the fee.
    util::copyToBuffer(amountText, maxTransferText(request.fromBalance, kFee));
}

// The toast is shown for every answer, even one from an earlier opening. A failure with no text
// falls back to the generic failure message.
void AddressTransferDialog::applyResult(bool ok, const std::string& text, unsigned forOpening) {
    if (ok) NotificationManager::instance().success(util::tr("transfer_sent_desc"));
    else NotificationManager::instance().error(text.empty() ? std::string(util::tr("transfer_failed")) : text);
    // A transfer confirmed in an earlier opening: its toast only, never this
    // form's result.
    if (forOpening != opening) return;
    sending = false;
    succeeded = ok;
    resultText = text;
}

// Draws a 40 x c high glass strip: the kind icon at the left, the amount right-aligned and the
// address in between. The address is shortened to whatever width the icon and amount leave. Dummy
// then advances the cursor past the strip, because the draw-list calls don't move it.
void AddressTransferDialog::renderBalanceRow(const std::string& address, double balance, bool shielded, float c) {
    const ColorScheme& cs = GetColorScheme();
    Typography& typo = Typography::instance();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    const float h = 40.0f * c;
    GlassPanelSpec glass;
    glass.rounding = 8.0f * c;
    glass.fillAlpha = 18;
    glass.borderAlpha = 30;
    glass.borderWidth = 1.0f;
    DrawGlassPanel(dl, p, ImVec2(p.x + w, p.y + h), glass);
    const float mid = p.y + h * 0.5f;

    ImFont* icon = IconFont(IconSize::Small);
    if (!icon) icon = typo.getFont(TypeStyle::Body2);
    const float iconSize = icon ? icon->LegacySize : ImGui::GetFontSize();
    const char* glyph = shielded ? kShieldIcon : kCircleIcon;
    const float iconW = icon ? icon->CalcTextSizeA(iconSize, FLT_MAX, 0.0f, glyph).x : 0.0f;
    // Shielded rows use the success colour and transparent rows the warning colour; a missing icon
    // font leaves iconW at zero, and the address starts nearer the edge.
    if (icon) dl->AddText(icon, iconSize, ImVec2(p.x + 12.0f * c, mid - iconSize * 0.5f), shielded ? cs.success : cs.warning, glyph);

    char amount[32];
    std::snprintf(amount, sizeof(amount), "%.8f QRVX", balance);
    ImFont* body = typo.getFont(TypeStyle::Body2);
    const float bodySize = body ? body->LegacySize : ImGui::GetFontSize();
    const float amountW = body ? body->CalcTextSizeA(bodySize, FLT_MAX, 0.0f, amount).x : 0.0f;
    // The amount's right edge sits 12 x c from the strip's right edge; the address area ends 8 x c
    // before the amount.
    const float amountX = p.x + w - 12.0f * c - amountW;
    if (body)
        dl->AddText(body, bodySize, ImVec2(amountX, mid - bodySize * 0.5f),
                    balance > 0.0 ? cs.onSurface : cs.onSurfaceDisabled, amount);

    ImFont* caption = typo.getFont(TypeStyle::Caption);
    const float captionSize = caption ? caption->LegacySize : ImGui::GetFontSize();
    const float left = p.x + 12.0f * c + iconW + 8.0f * c;
    const float right = amountX - 8.0f * c;
    // When the amount leaves no room, the address is skipped entirely.
    if (caption && right > left) {
        // Shortened in the middle, never cut by the amount.
        const std::string shown = truncateMiddle(address, caption, captionSize, right - left);
        dl->AddText(caption, captionSize, ImVec2(left, mid - captionSize), cs.onSurfaceMedium, shown.c_str());
    }
    ImGui::Dummy(ImVec2(w, h));
}

// Replaces the form once a send has answered. A success shows the shortened transaction id; a
// failure shows the full error text wrapped. Close only clears open, and the next show resets the
// result.
void AddressTransferDialog::renderResult() {
    const ColorScheme& cs = GetColorScheme();
    Typography& typo = Typography::instance();
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    if (succeeded) {
        typo.text(TypeStyle::H6, util::tr("transfer_sent"));
        typo.textColored(TypeStyle::Caption, cs.onSurfaceMedium, util::tr("transfer_sent_desc"));
        char line[128];
        // The send completes with the transaction's id, not the operation's.
        std::snprintf(line, sizeof(line), util::tr("send_txid_label"), shortOperationId(resultText).c_str());
        typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, line);
    } else {
        typo.textColored(TypeStyle::H6, cs.error, util::tr("transfer_failed"));
        ImGui::TextWrapped("%s", resultText.c_str());
    }
    ImGui::Spacing();
    const float w = 120.0f * s;
    // Centres the 120 x s button by offsetting the cursor by half the free width, clamped at zero
    // when the dialog is narrower.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - w) * 0.5f));
    if (GlassButton((std::string(util::tr("close")) + "##addrtransfer").c_str(), ImVec2(w, 0.0f),
                    typo.getFont(TypeStyle::Button)))
        open = false;
}

// Returns without drawing while closed or before show has given an App. The preview is computed
// again each frame from the amount text, so it follows every keystroke.
void AddressTransferDialog::render() {
    if (!open || !app) return;
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    OverlayDialogSpec spec;
    spec.title = util::tr("transfer_funds");
    spec.open = &open;
    spec.variant = 1;
    spec.maxWidth = 620.0f;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "addrtransfer";
    if (!BeginOverlayDialog(spec)) return;
    // Any result text means a send has answered, so the form is not drawn again.
    if (!resultText.empty()) {
        renderResult();
        EndOverlayDialog();
        return;
    }
    const ColorScheme& cs = GetColorScheme();
    Typography& typo = Typography::instance();
    const ImGuiStyle& style = ImGui::GetStyle();

    const int notice = transferNotice(request.fromShielded, request.toShielded);
    if (notice == 1) WarningLabel(util::tr("deshielding_warning"), cs.warning);
    if (notice == 2) {
        ImGui::PushStyleColor(ImGuiCol_Text, cs.success);
        ImGui::TextWrapped("%s", util::tr("shielding_notice"));
        ImGui::PopStyleColor();
    }
    if (notice != 0) ImGui::Spacing();
    typo.text(TypeStyle::Overline, util::tr("from"));
    renderBalanceRow(request.fromAddress, request.fromBalance, request.fromShielded, s);
    ImGui::Spacing();
    {
        ImFont* icon = IconFont(IconSize::Medium);
        if (!icon) icon = typo.getFont(TypeStyle::Body1);
        FontScope scope(icon);
        // Centres the arrow glyph roughly, shifting it 8 x s left of the window's middle.
        ImGui::SetCursorPosX(ImGui::GetWindowWidth() * 0.5f - 8.0f * s);
        ImGui::PushStyleColor(ImGuiCol_Text, cs.onSurfaceMedium);
        ImGui::TextUnformatted(kArrowDown);
        ImGui::PopStyleColor();
    }
    typo.text(TypeStyle::Overline, util::tr("to"));
    renderBalanceRow(request.toAddress, request.toBalance, request.toShielded, s);
    ImGui::Spacing();

    typo.text(TypeStyle::Subtitle2, util::tr("amount"));
    ImFont* buttonFont = typo.getFont(TypeStyle::Button);
    const char* maxText = util::tr("max");
    const float maxW = ImGui::CalcTextSize(maxText).x + 2.0f * style.FramePadding.x;
    // The field takes the row's width less the Max button and one item gap, and is never narrower
    // than one pixel.
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - maxW - style.ItemSpacing.x));
    ImGui::InputText("##TransferAmt", amountText, sizeof(amountText), ImGuiInputTextFlags_CharsDecimal);
    ImGui::SameLine();
    // Max uses the current fee, which show has set to kFee.
    if (GlassButton((std::string(maxText) + "##addrtransfer").c_str(), ImVec2(maxW, 0.0f), buttonFont))
        util::copyToBuffer(amountText, maxTransferText(request.fromBalance, fee));
    char feeLine[64];
    std::snprintf(feeLine, sizeof(feeLine), "%s: %.4f QRVX", util::tr("fee"), fee);
    typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, feeLine);

    // Drives the preview lines, the full-balance warning, the insufficient-funds line and whether
    // Confirm is enabled.
    const TransferPreview preview = transferPreview(request, amountText, fee);
    ImGui::Separator();
    typo.text(TypeStyle::Subtitle2, util::tr("result_preview"));
    const std::string sender = formatted(util::tr("sender_balance"), request.fromBalance, preview.senderAfter);
    const std::string recipient = formatted(util::tr("recipient_balance"), request.toBalance, preview.recipientAfter);
    typo.textColored(TypeStyle::Caption, preview.fullBalance ? cs.warning : cs.onSurfaceMedium, sender.c_str());
    typo.textColored(TypeStyle::Caption, cs.onSurfaceMedium, recipient.c_str());
    if (preview.fullBalance) WarningLabel(util::tr("sends_full_balance_warning"), cs.warning);
    if (preview.insufficient) {
        ImGui::PushStyleColor(ImGuiCol_Text, cs.error);
        ImGui::TextWrapped("%s", util::tr("insufficient_funds"));
        ImGui::PopStyleColor();
    }

    // The target height for the button row is 85% of the viewport's height, less a margin, three
    // item gaps and one frame height. When the form is shorter, a Dummy pads down to it, so the
    // buttons stay in one place; a taller form just gets spacing.
    const float line = 0.85f * ImGui::GetMainViewport()->Size.y - 24.0f * s - 3.0f * style.ItemSpacing.y -
                       ImGui::GetFrameHeight();
    const float y = ImGui::GetCursorScreenPos().y - ImGui::GetMainViewport()->Pos.y;
    if (y < line) ImGui::Dummy(ImVec2(0.0f, line - y));
    else ImGui::Spacing();

    const char* firstText = util::tr(sending ? "sending" : "confirm_transfer");
    // The button is sized for the wider of its two labels, so switching to "sending" doesn't
    // change its width.
    const float widest = std::max(ImGui::CalcTextSize(util::tr("sending")).x, ImGui::CalcTextSize(util::tr("confirm_transfer")).x);
    // At least 160 x s; it is passed divided by s because CenteredButtonPair takes it unscaled.
    const float width = std::max(2.0f * style.FramePadding.x + 24.0f * s + widest, 160.0f * s);
    bool confirm = false;
    bool cancel = false;
    const float rowY = ImGui::GetCursorScreenPos().y;
    CenteredButtonPair((std::string(firstText) + "##addrtransferok").c_str(), !sending && preview.valid,
                       (std::string(util::tr("cancel")) + "##addrtransfer").c_str(), &confirm, &cancel, width / s);
    // The pair's second button is the last item; the first stands left of it.
    const float cancelX = ImGui::GetItemRectMin().x;
    // Confirm's rectangle is derived from Cancel's: same width, ending one item gap left of
    // Cancel's left edge.
    confirmMin = ImVec2(cancelX - style.ItemSpacing.x - ImGui::GetItemRectSize().x, rowY);
    confirmMax = ImVec2(cancelX - style.ItemSpacing.x, ImGui::GetItemRectMax().y);
    if (cancel) open = false;
    // The condition is checked again here, and sending is set before the call, so one opening
    // starts at most one send while sending is true.
    if (confirm && !sending && preview.valid) {
        sending = true;
        // The callback captures the opening number by value, which is what lets applyResult tell a
        // stale answer from the current one.
        app->sendTransaction(request.fromAddress, request.toAddress, preview.value, fee, "",
                             [forOpening = opening](bool ok, const std::string& text) {
                                 AddressTransferDialog::applyResult(ok, text, forOpening);
                             });
    }
    EndOverlayDialog();
}

}  // namespace quorvex::ui
