// The confirmation popup: the payment once more with its fee tier, amount,
// fee and total, then Confirm hands it to App::sendTransaction. The result
// comes back into the send form and raises a toast.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/send/send_page_parts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "util/amount_address.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using namespace send_parts;
namespace sr = send_rules;
using util::tr;

// Ticker printed after every 8-decimal amount in the popup.
constexpr const char* kTicker = "QRVX";

// One record for the program. It is reset at the start of every RenderSendConfirmPopup call and
// read through lastSendConfirm.
SendConfirmRecord& confirmRecord() {
    static SendConfirmRecord rec;
    return rec;
}

ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

// An empty name means the schema's "button" font. A name that resolves to nothing falls back to
// the Typography button style.
ImFont* buttonFont(const std::string& name) {
    ImFont* font = UISchema::instance().resolveFont(name.empty() ? "button" : name);
    return font ? font : styleFont(TypeStyle::Button);
}

// A schema size scaled by L, never below its minimum key.
float sizedAtLeast(const char* key, const char* minKey, float l) { return std::max(size(key) * l, size(minKey)); }

// With no font, ImGui's current font at its own size is used and px is ignored.
float textWidth(ImFont* font, float px, const char* text) {
    return font ? font->CalcTextSizeA(px, FLT_MAX, 0.0f, text).x : ImGui::CalcTextSize(text).x;
}

GlassPanelSpec cardSpec(float s) {
    GlassPanelSpec spec;
    spec.rounding = LayoutTokens::glassRounding * size("confirm-glass-rounding-ratio") * s;
    spec.fillAlpha = 18;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;
    return spec;
}

void gap(float token) { ImGui::Dummy(ImVec2(0.0f, token * density())); }

// Returns the text it shows.
std::string addressCard(const char* address, float width, float l, float s) {
    // The card's height is the schema height times l, never below its minimum.
    const float height = sizedAtLeast("confirm-addr-card-height", "confirm-addr-card-min-height", l);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawGlassPanel(dl, min, ImVec2(min.x + width, min.y + height), cardSpec(s));
    // The address is middle-truncated to the schema length, with 48 as schemaCount's fallback. The
    // shortened text is returned so the record holds what the user saw.
    const int trunc = static_cast<int>(sr::schemaCount(size("confirm-addr-trunc-len"), 48));
    const std::string shown = util::truncateMiddle(address, trunc);
    ImFont* font = styleFont(TypeStyle::Body2);
    dl->AddText(font, fontSize(font),
                ImVec2(min.x + LayoutTokens::spacingMd * density(), min.y + LayoutTokens::spacingSm * density()),
                GetColorScheme().success, shown.c_str());
    ImGui::Dummy(ImVec2(width, height));
    return shown;
}

void feeTiers(SendFormState& form, float s) {
    SendConfirmRecord& rec = confirmRecord();
    ImFont* font = buttonFont("button");
    const ColorScheme& cs = GetColorScheme();
    const float rounding = size("fee-rounding");
    const int activeAlpha = std::clamp(static_cast<int>(size("fee-tier-active-bg-alpha")), 0, 255);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
    // One button per entry of kFeeTiers. The tier equal to form.feeTier gets the active background
    // and the primary text colour.
    for (int i = 0; i < sr::kFeeTierCount; ++i) {
        if (i > 0) ImGui::SameLine(0.0f, size("fee-tier-gap") * s);
        const bool selected = i == form.feeTier;
        char label[32];
        std::snprintf(label, sizeof label, "%s%s", tr(sr::kFeeTiers[i].labelKey), "##confirm");
        ImGui::PushStyleColor(ImGuiCol_Button, selected ? IM_COL32(255, 255, 255, activeAlpha) : IM_COL32(0, 0, 0, 0));
        if (selected) ImGui::PushStyleColor(ImGuiCol_Text, cs.primary);
        if (font) ImGui::PushFont(font, font->LegacySize);
        const bool clicked = ImGui::Button(label);
        if (font) ImGui::PopFont();
        // Pops two colours when the tier is selected (button and text) and one otherwise, matching
        // the pushes above.
        ImGui::PopStyleColor(selected ? 2 : 1);
        // The glass surface is drawn over the plain button after it, using the item's own active
        // and hover state.
        DrawButtonSurface(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), rounding,
                          ImGui::IsItemActive(), ImGui::IsItemHovered());
        rec.tierMin[i] = ImGui::GetItemRectMin();
        rec.tierMax[i] = ImGui::GetItemRectMax();
        // The click is applied after every style is popped, so the new tier shows as selected from
        // the next frame.
        if (clicked) sr::selectFeeTier(form, i);
    }
    ImGui::PopStyleVar();
}

void amountCard(const SendFormState& form, double total, double price, float width, float l, float s) {
    const ColorScheme& cs = GetColorScheme();
    ImFont* caption = styleFont(TypeStyle::Caption);
    ImFont* subtitle = styleFont(TypeStyle::Subtitle1);
    const float captionPx = fontSize(caption);
    const float subtitlePx = fontSize(subtitle);
    const float ds = density();
    const float md = LayoutTokens::spacingMd * ds;
    const float lg = LayoutTokens::spacingLg * ds;
    // The row step is never less than the caption height plus 6 px times the scale, so the stacked
    // lines cannot overlap.
    const float row = std::max(6.0f * s + captionPx, sizedAtLeast("confirm-row-step", "confirm-row-step-min", l));
    // Height is at least what the content needs. With md 16, caption 12, subtitle 18 and row 20,
    // that is 32 + 24 + 18 + 40 = 114.
    const float height = std::max(2.0f * md + 2.0f * captionPx + subtitlePx + 2.0f * row,
                                  sizedAtLeast("confirm-amount-card-height", "confirm-amount-card-min-height", l));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawGlassPanel(dl, min, ImVec2(min.x + width, min.y + height), cardSpec(s));

    const float labelX = min.x + lg;
    const float valueX = labelX + sizedAtLeast("confirm-val-col-x", "confirm-val-col-min-x", l);
    const float usdX = labelX + width - sizedAtLeast("confirm-usd-col-x", "confirm-usd-col-min-x", l);
    // The USD column is drawn only for a positive price. The record says whether it was shown.
    const bool hasPrice = price > 0.0;
    char text[96];
    // Draws label, coin amount and, with a price, the USD value on one row. All rows share the one
    // text buffer.
    const auto line = [&](float y, const char* key, double coins, const char* usdFormat) {
        dl->AddText(caption, captionPx, ImVec2(labelX, y), cs.onSurfaceMedium, tr(key));
        std::snprintf(text, sizeof text, "%.8f %s", coins, kTicker);
        dl->AddText(caption, captionPx, ImVec2(valueX, y), cs.onSurface, text);
        if (!hasPrice) return;
        std::snprintf(text, sizeof text, usdFormat, coins * price);
        dl->AddText(caption, captionPx, ImVec2(usdX, y), cs.onSurfaceDisabled, text);
    };
    float y = min.y + md;
    line(y, "send_amount", form.amount, "$%.4f");
    y += row;
    line(y, "send_fee", form.fee, "$%.6f");
    // Half a row step under the fee line's text, not through it.
    y += captionPx + row * 0.5f;
    dl->AddLine(ImVec2(labelX, y), ImVec2(min.x + width - lg, y), cs.divider, size("confirm-divider-thickness"));
    y += row * 0.5f;
    dl->AddText(subtitle, subtitlePx, ImVec2(labelX, y), cs.onSurfaceMedium, tr("send_total"));
    // The total comes from the caller, which sums amount and fee in base units.
    std::snprintf(text, sizeof text, "%.8f %s", total, kTicker);
    DrawTextWithShadow(dl, subtitle, subtitlePx, ImVec2(valueX, y), cs.primary, text);
    if (hasPrice) {
        std::snprintf(text, sizeof text, "$%.4f", total * price);
        dl->AddText(caption, captionPx, ImVec2(usdX, y + size("confirm-usd-y-offset")), cs.onSurfaceDisabled, text);
    }
    confirmRecord().usdShown = hasPrice;
    ImGui::Dummy(ImVec2(width, height));
}

float errorToastSeconds() {
    // Error toast duration from the schema. A value of zero or less becomes 4 seconds.
    const float seconds = UISchema::instance().get("components.notifications", "duration-error").size;
    return seconds > 0.0f ? seconds : 4.0f;
}

// Runs as the sendTransaction callback. applySendResult changes the form and picks the toast kind:
// success, info for a send cancelled at the unlock, or error.
void onSendResult(App* app, bool ok, const std::string& text) {
    sr::ResultTexts texts;
    texts.sent = tr("send_tx_sent");
    texts.success = tr("send_tx_success");
    texts.errorPrefix = tr("send_error_prefix");
    texts.failed = tr("send_tx_failed");
    texts.cancelled = tr("send_cancelled_nothing_sent");
    texts.errorSeconds = errorToastSeconds();
    const sr::ResultToast toast = sr::applySendResult(sendForm(), ok, text, app->uiTime(), texts);
    if (toast.success) {
        NotificationManager::instance().success(toast.message, toast.seconds);
    } else if (toast.info) {
        NotificationManager::instance().info(toast.message, toast.seconds);
    } else {
        NotificationManager::instance().error(toast.message, toast.seconds);
    }
}

void confirm(App* app, SendFormState& form) {
    const WalletState& w = app->walletState;
    // Balance of the chosen source, looked up by address and source index.
    const double balance = sr::sourceBalance(w.addresses, form.fromAddress, form.sourceIndex);
    const double now = app->uiTime();
    // A refusal only writes the cannot-send text into the status card and returns. Nothing is sent
    // and the popup stays open.
    if (sr::confirmRefused(w.connected, w.syncing, form.amount, form.fee, balance)) {
        form.statusText = tr("send_cannot_send_now");
        form.lastSucceeded = false;
        form.lastCancelled = false;  // an error again, whatever came before
        form.resultTime = now;
        return;
    }
    // showConfirm stays true and the form is untouched, so after unlocking the user is still in
    // the popup.
    if (app->liteController && w.encrypted && w.locked) {
        // A locked light wallet asks for its passphrase first; nothing is sent.
        app->liteUnlockRequested = true;
        return;
    }
    // The form enters the submitting state before the send is handed off, so a callback that runs
    // early finds it submitting.
    sr::beginSubmission(form, now, tr("sending"));
    // Copies: the callback may run before this returns, and may change the form.
    const std::string from = form.fromAddress;
    const std::string to = form.toAddress;
    // The memo is cleared unless the recipient is shielded.
    const std::string memo = sr::memoToSend(to, form.memo);
    app->sendTransaction(from, to, form.amount, form.fee, memo,
                         [app](bool ok, const std::string& text) { onSendResult(app, ok, text); });
    form.showConfirm = false;
}

}  // namespace

const SendConfirmRecord& lastSendConfirm() { return confirmRecord(); }

// The record is reset even when the popup is closed, so readers see it closed in this frame.
void RenderSendConfirmPopup(App* app) {
    SendConfirmRecord& rec = confirmRecord();
    rec = SendConfirmRecord{};
    SendFormState& form = sendForm();
    if (!app || !form.showConfirm) return;

    const float s = scale();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = std::min(viewport->Size.x * size("confirm-popup-width-ratio"), size("confirm-popup-max-width"));
    OverlayDialogSpec spec;
    spec.title = tr("confirm_send");
    spec.variant = 1;
    spec.maxWidth = width / s;  // the dialog scales its width; this one is given in pixels
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "confirmsend";
    if (!BeginOverlayDialog(spec)) return;
    rec.open = true;
    // Escape closes the popup only while no send is in progress.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true) && !form.submitting) form.showConfirm = false;

    const WalletState& w = app->walletState;
    const float l = Layout::vScale(ImGui::GetContentRegionAvail().y);
    const float contentWidth = ImGui::GetContentRegionAvail().x;
    const double balance = sr::sourceBalance(w.addresses, form.fromAddress, form.sourceIndex);

    sectionLabel("from_upper");
    rec.fromLine = addressCard(form.fromAddress, contentWidth, l, s);
    gap(LayoutTokens::spacingSm);
    sectionLabel("to_upper");
    addressCard(form.toAddress, contentWidth, l, s);
    gap(LayoutTokens::spacingMd);

    sectionLabel("send_network_fee");
    gap(LayoutTokens::spacingSm);
    // The fee is read before the tier buttons, so keepMaxAfterFee can tell it changed this frame.
    // With Max on, balance 1.0 and the fee moved from 0.0001 to 0.0002, the amount becomes 0.9998.
    const double feeBefore = form.fee;
    feeTiers(form, s);
    sr::keepMaxAfterFee(form, feeBefore, balance);
    // Amount and fee are summed in base units and converted back, matching the base-unit
    // comparison confirmRefused makes.
    const double total = util::fromBaseUnits(util::toBaseUnits(form.amount) + util::toBaseUnits(form.fee));
    rec.total = total;
    gap(LayoutTokens::spacingMd);

    sectionLabel("send_amount_details");
    amountCard(form, total, w.market.usd, contentWidth, l, s);
    gap(LayoutTokens::spacingSm);

    // Shows the memo only when it is non-empty and the recipient is shielded, the same case in
    // which memoToSend passes it on.
    if (form.memo[0] != '\0' && sr::recipientKind(form.toAddress) == sr::RecipientKind::Shielded) {
        sectionLabel("memo_upper");
        ImGui::PushStyleColor(ImGuiCol_Text, GetColorScheme().onSurface);
        {
            FontScope caption(TypeStyle::Caption);
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + contentWidth);
            ImGui::TextUnformatted(form.memo);
            ImGui::PopTextWrapPos();
        }
        ImGui::PopStyleColor();
        gap(LayoutTokens::spacingSm);
        rec.memoShown = true;
    }
    gap(LayoutTokens::spacingSm);

    // While submitting, a sending line replaces both buttons, so neither Confirm nor Cancel can be
    // pressed again.
    if (form.submitting) {
        Typography::instance().textColored(TypeStyle::Body2, GetColorScheme().onSurface, tr("sending"));
        rec.sendingLine = true;
    } else {
        UISchema& schema = UISchema::instance();
        const float height = sizedAtLeast("confirm-btn-base-height", "confirm-btn-min-height", l);
        const ButtonStyle confirmStyle = schema.button(kSection, "confirm-button");
        ImFont* confirmFont = buttonFont(confirmStyle.font);
        const char* confirmLabel = tr("confirm_and_send");
        // Confirm is as wide as its label plus frame padding and 16 px times the scale, or the
        // schema width if that is larger.
        const float confirmWidth =
            std::max(textWidth(confirmFont, fontSize(confirmFont), confirmLabel) +
                         2.0f * ImGui::GetStyle().FramePadding.x + 16.0f * s,
                     confirmStyle.width * s);
        char label[96];
        std::snprintf(label, sizeof label, "%s##ConfirmSend", confirmLabel);
        const bool confirmed = GlassButton(label, ImVec2(confirmWidth, height), confirmFont);
        rec.confirmMin = ImGui::GetItemRectMin();
        rec.confirmMax = ImGui::GetItemRectMax();
        ImGui::SameLine();
        const ButtonStyle cancelStyle = schema.button(kSection, "cancel-button");
        std::snprintf(label, sizeof label, "%s##ConfirmCancel", tr("cancel"));
        if (GlassButton(label, ImVec2(cancelStyle.width * s, height), buttonFont(cancelStyle.font))) {
            form.showConfirm = false;
        }
        rec.cancelMin = ImGui::GetItemRectMin();
        rec.cancelMax = ImGui::GetItemRectMax();
        // confirm runs after Cancel is drawn, so the button row is complete in the frame of the
        // click.
        if (confirmed) confirm(app, form);
    }
    EndOverlayDialog();
}

}  // namespace quorvex::ui
