// The send page's action row (Review, Cancel with its clear confirmation,
// Undo Clear), the status card under the form and the recent sends.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/send/send_action_rules.h"
#include "ui/pages/send/send_page_parts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using namespace send_parts;
namespace sr = send_rules;
using util::tr;

// Appended to each action's ImGui ID, so Review, Cancel, Undo Clear and the clear popup keep IDs
// apart from other widgets that show the same text.
constexpr const char* kMainId = "##main";
constexpr const char* kRefreshGlyph = "\xEE\x97\x95";  // U+E5D5
constexpr const char* kCheckGlyph = "\xEE\x97\x8A";    // U+E5CA
constexpr const char* kErrorGlyph = "\xEE\x80\x80";    // U+E000
constexpr const char* kSentGlyph = "\xEE\x82\xB2";     // U+E0B2

// Reads a schema size by key and turns it into a colour alpha. The value is truncated to int and
// clamped to 0..255, so 300.7 gives 255 and -5 gives 0.
int alphaOf(const char* key) { return std::clamp(static_cast<int>(size(key)), 0, 255); }

ImU32 white(int alpha) { return IM_COL32(255, 255, 255, alpha); }

// Font of a button style in this page's schema section. An empty font name and a name that does
// not resolve both fall back to the schema's "button" font.
ImFont* buttonStyleFont(const char* key) {
    UISchema& schema = UISchema::instance();
    const ButtonStyle style = schema.button(kSection, key);
    ImFont* font = schema.resolveFont(style.font.empty() ? "button" : style.font);
    return font ? font : schema.resolveFont("button");
}

// The schema's "button" font, or the Typography button style when the schema resolves none.
ImFont* schemaButtonFont() {
    ImFont* font = UISchema::instance().resolveFont("button");
    return font ? font : Typography::instance().getFont(TypeStyle::Button);
}

// Text size at the size the text is drawn at.
ImVec2 measure(ImFont* font, float fontPx, const char* text, float wrap = 0.0f) {
    // With no font, ImGui measures in its current font at that font's own size, so fontPx has no
    // effect in this branch.
    if (!font) return ImGui::CalcTextSize(text, nullptr, false, wrap);
    return font->CalcTextSizeA(fontPx, FLT_MAX, wrap, text);
}

// Copies the last item's rectangle into the page record. Call it right after the widget, before
// another item becomes the last one.
void rememberItem(ImVec2& min, ImVec2& max) {
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
}

// Opens the clear confirmation when Cancel set clearConfirmRequested and draws it while it stays
// open. RenderSendActions calls this after the Cancel button, so the popup opens in the same frame
// as the click. The flag is reset at once, so OpenPopup runs only once per request.
void clearConfirmPopup(App* app, SendFormState& form) {
    char id[32];
    std::snprintf(id, sizeof id, "##ConfirmClear%s", kMainId);
    if (form.clearConfirmRequested) {
        ImGui::OpenPopup(id);
        form.clearConfirmRequested = false;
    }
    // BeginPopup is false while the popup is closed, so the record gets no clear-popup rectangles
    // in that frame.
    if (!ImGui::BeginPopup(id)) return;
    SendPageRecord& rec = record();
    rec.clearPopup = true;
    const float s = scale();
    ImGui::TextUnformatted(tr("send_clear_fields"));
    ImGui::Spacing();
    ImFont* font = UISchema::instance().resolveFont("button");
    if (GlassButton(tr("send_yes_clear"), ImVec2(size("clear-confirm-yes-width") * s, 0.0f), font)) {
        // Yes empties the form through clearForm with the current UI time and closes the popup.
        // Keep only closes it and leaves every field as it was.
        sr::clearForm(form, app->uiTime());
        ImGui::CloseCurrentPopup();
    }
    rememberItem(rec.yesClearMin, rec.yesClearMax);
    ImGui::SameLine();
    if (GlassButton(tr("send_keep"), ImVec2(size("clear-confirm-keep-width") * s, 0.0f), font)) {
        ImGui::CloseCurrentPopup();
    }
    rememberItem(rec.keepMin, rec.keepMax);
    ImGui::EndPopup();
}

// Draws Undo Clear only while undoTime is positive and undoOffered still holds. Once the window
// has passed, undoTime is reset to 0, so later frames return at the first check. With undoTime
// 100.0 the button shows at now 105.0 (5 s) and is gone at now 108.0.
void undoButton(App* app, SendFormState& form, float width, float height) {
    // The negated comparison makes a NaN undoTime return here as well as zero or a negative value.
    if (!(form.undoTime > 0.0)) return;
    const double now = app->uiTime();
    if (!sr::undoOffered(form.undoTime, now)) {
        form.undoTime = 0.0;
        return;
    }
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * density()));
    const ImU32 warning = GetColorScheme().warning;
    // The fade multiplies the current global alpha instead of replacing it, so any fade already
    // active around the button still applies.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * sr::undoAlpha(form.undoTime, now));
    ImGui::PushStyleColor(ImGuiCol_Button, withAlpha(warning, alphaOf("undo-btn-bg-alpha")));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, withAlpha(warning, alphaOf("undo-btn-hover-alpha")));
    char label[32];
    std::snprintf(label, sizeof label, "%s%s", tr("grpb_undo_clear"), kMainId);
    const bool clicked = GlassButton(label, ImVec2(width, height), UISchema::instance().resolveFont("button"));
    rememberItem(record().undoMin, record().undoMax);
    record().undoButton = true;
    // Pops the two colours and the one style var pushed above, before the click is handled.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    if (clicked) {
        // The snapshot goes back into the form and an info toast says so.
        sr::restoreUndo(form);
        NotificationManager::instance().info(tr("send_form_restored"));
    }
}

// Panel look shared by the progress, success and error cards: fill alpha 18, border alpha 30 and a
// 1 px border, with the rounding the caller gives.
GlassPanelSpec panelSpec(float rounding) {
    GlassPanelSpec spec;
    spec.rounding = rounding;
    spec.fillAlpha = 18;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;
    return spec;
}

// The submitting or sent card in the layout; returns its bottom edge.
float progressCard(App* app, SendFormState& form, ImDrawList* dl, float x, float y, float width, ImFont* body,
                   ImFont* caption, bool succeeded) {
    const float s = scale();
    // Only a success with a non-empty lastTxid gets the txid line, and with it the taller schema
    // height.
    const bool withTxid = succeeded && !form.lastTxid.empty();
    const float height = size(withTxid ? "progress-card-height-txid" : "progress-card-height") * s;
    DrawGlassPanel(dl, ImVec2(x, y), ImVec2(x + width, y + height),
                   panelSpec(LayoutTokens::glassRounding * s * size("progress-glass-rounding-ratio")));
    const ImVec2 origin(x + size("progress-card-pad-x") * s, y + size("progress-card-pad-y") * s);
    const ColorScheme& cs = GetColorScheme();
    ImFont* icon = IconFont(IconSize::Medium);
    const float iconSize = fontSize(icon);
    // While submitting, the refresh glyph is drawn in the primary colour. After a success, the
    // check glyph is drawn in the success colour.
    const char* glyph = succeeded ? kCheckGlyph : kRefreshGlyph;
    dl->AddText(icon, iconSize, origin, succeeded ? cs.success : cs.primary, glyph);
    const float iconWidth = measure(icon, iconSize, glyph).x;
    const float textX = origin.x + iconWidth + size("progress-icon-text-gap") * s;
    const float bodySize = fontSize(body);
    char line[256];
    if (succeeded) {
        std::snprintf(line, sizeof line, "%s", tr("send_tx_sent"));
    } else {
        // send_submitting is a translated printf format. It receives the seconds since
        // submitStartTime as a double, so the number grows each frame. A send started at 12.0
        // reads 3.5 at uiTime 15.5.
        std::snprintf(line, sizeof line, tr("send_submitting"), app->uiTime() - form.submitStartTime);
    }
    dl->AddText(body, bodySize, ImVec2(textX, origin.y), succeeded ? cs.success : cs.onSurface, line);

    SendPageRecord& rec = record();
    if (withTxid) {
        // Threshold and kept length come from the schema, with 32 and 14 handed to schemaCount as
        // its fallbacks. Per the header, a 64-byte id with threshold 32 and keep 14 shows as 14
        // bytes, "..." and 14 bytes, 31 in all.
        const std::string shortId = sr::shortTxid(form.lastTxid, sr::schemaCount(size("txid-display-threshold"), 32),
                                                  sr::schemaCount(size("txid-trunc-len"), 14));
        char txidLine[256];
        std::snprintf(txidLine, sizeof txidLine, tr("send_txid_label"), shortId.c_str());
        // The record keeps the formatted txid line exactly as it is drawn.
        rec.txidLine = txidLine;
        const float lineY = origin.y + bodySize + size("txid-y-offset") * s;
        dl->AddText(caption, fontSize(caption), ImVec2(origin.x + size("txid-label-x-offset") * s, lineY),
                    cs.onSurfaceDisabled, txidLine);
        // The copy button is placed by screen position near the card's right edge, lifted by a
        // schema offset relative to the txid line.
        ImGui::SetCursorScreenPos(ImVec2(x + width - size("txid-copy-btn-right-offset") * s,
                                         lineY - size("txid-copy-btn-y-offset") * s));
        char copyLabel[64];
        std::snprintf(copyLabel, sizeof copyLabel, "%s##CopyTxid", tr("copy"));
        if (GlassSmallButton(copyLabel, schemaButtonFont())) {
            // The clipboard gets the full id, not the shortened one on the card.
            ImGui::SetClipboardText(form.lastTxid.c_str());
            NotificationManager::instance().info(tr("send_txid_copied"));
        }
        rememberItem(rec.copyTxidMin, rec.copyTxidMax);
    }
    // The card was drawn straight onto the draw list and took no layout room. Moving the cursor to
    // its bottom and placing a zero-height Dummy makes the layout reserve the card's height.
    ImGui::SetCursorScreenPos(ImVec2(x, y + height));
    ImGui::Dummy(ImVec2(width, 0.0f));
    rec.statusCard = succeeded ? sr::StatusCard::Success : sr::StatusCard::Progress;
    return y + height;
}

// The error card floats over the form card's lower part and takes no room.
void errorCard(SendFormState& form, float x, float y, float width, ImFont* body, float anchorY) {
    const float s = scale();
    const float d = density();
    const float g = LayoutTokens::spacingLg * d;
    const float md = LayoutTokens::spacingMd * d;
    // Each schema height is taken at least at its minimum before scaling, then multiplied by the
    // scale.
    const float buttonHeight = std::max(size("error-btn-height"), size("error-btn-min-height")) * s;
    // Wrap width leaves the padding g on both sides plus the icon inset, so wrapped text keeps
    // clear of the icon column.
    const float wrap = width - 2.0f * g - size("error-icon-inset") * s;
    const float bodySize = fontSize(body);
    const ImVec2 textSize = measure(body, bodySize, form.statusText.c_str(), wrap);
    // Height follows the wrapped message. With g 24, md 16, text 40 and buttons 28, it is 16 + 40
    // + 28 + 48 = 132.
    const float height = md + textSize.y + buttonHeight + 2.0f * g;
    // The card's bottom sits md above anchorY, the form card's bottom, so the card floats up over
    // the form. An anchorY of zero or less falls back to y.
    const float top = (anchorY > 0.0f ? anchorY : y) - height - md;
    const ImVec2 min(x, top);
    const ImVec2 max(x + width, top + height);
    const float rounding = LayoutTokens::glassRounding * s;
    const ColorScheme& cs = GetColorScheme();

    SendPageRecord& rec = record();
    // Card kind and rectangle go into the record before Begin, so the record holds them even in a
    // frame where Begin returns false.
    rec.statusCard = sr::StatusCard::Error;
    rec.errorMin = min;
    rec.errorMax = max;

    // The card and its buttons share one window over the page: on an opaque
    // glass card drawn on the foreground list the buttons would be hidden
    // under it. Not NoBringToFrontOnFocus: ImGui puts such a window behind
    // every other one when it is created, under the main window.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    ImGui::SetNextWindowPos(min);
    ImGui::SetNextWindowSize(ImVec2(width, height));
    // Transparent background and border and zero padding leave the glass panel drawn inside as the
    // only visible surface. They also make the window's origin the card's corner.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing;
    // ImGui requires End after Begin whatever Begin returned. The window's own style pushes are
    // popped only after End.
    if (ImGui::Begin("##ErrOverlayBtns", nullptr, kFlags)) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        DrawGlassPanel(dl, min, max, panelSpec(rounding));
        // A send cancelled on the lock screen is no error: told in the warning colour.
        const ImU32 tone = form.lastCancelled ? cs.warning : cs.error;
        // The accent bar spans the card's full height at the left edge, with only its left corners
        // rounded to match the card.
        dl->AddRectFilled(min, ImVec2(x + size("error-accent-bar-width") * s, max.y), tone, rounding,
                          ImDrawFlags_RoundCornersLeft);
        ImFont* icon = IconFont(IconSize::Medium);
        const float iconSize = fontSize(icon);
        // The icon is centred vertically on the first line of the message, using the height
        // difference between body text and icon.
        dl->AddText(icon, iconSize,
                    ImVec2(x + g + size("error-icon-x-offset") * s, top + g + (bodySize - iconSize) * 0.5f), tone,
                    kErrorGlyph);
        dl->AddText(body, bodySize, ImVec2(x + g + size("error-text-x-offset") * s, top + g), tone,
                    form.statusText.c_str(), nullptr, wrap);
        // The button row starts md below the wrapped message, at the left padding.
        ImGui::SetCursorScreenPos(ImVec2(x + g, top + g + textSize.y + md));
        ImGui::PushStyleColor(ImGuiCol_Button, white(alphaOf("error-btn-bg-alpha")));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, white(alphaOf("error-btn-hover-alpha")));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, size("error-btn-rounding") * s);
        ImFont* font = schemaButtonFont();
        char label[96];
        // A cancelled send has no error to copy: only Dismiss.
        if (!form.lastCancelled) {
            std::snprintf(label, sizeof label, "%s##CopyError", tr("send_copy_error"));
            if (GlassSmallButton(label, font)) {
                ImGui::SetClipboardText(form.statusText.c_str());
                NotificationManager::instance().info(tr("send_error_copied"));
            }
            rememberItem(rec.copyErrorMin, rec.copyErrorMax);
            ImGui::SameLine();
        }
        std::snprintf(label, sizeof label, "%s##DismissError", tr("send_dismiss"));
        // Dismiss empties the message and id and clears the success flag. lastCancelled is left as
        // it is.
        if (GlassSmallButton(label, font)) {
            form.lastSucceeded = false;
            form.statusText.clear();
            form.lastTxid.clear();
        }
        rememberItem(rec.dismissMin, rec.dismissMax);
        // Pops the rounding and the two button colours pushed inside the window. The outer pushes
        // are undone after End.
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(2);
    }
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    // Puts the cursor back where it was before the overlay, so the floating card leaves the page
    // layout untouched.
    ImGui::SetCursorScreenPos(cursor);
}

void recentEmptyState(float childWidth, float childHeight) {
    const ColorScheme& cs = GetColorScheme();
    ImFont* icon = IconFont(IconSize::ExtraLarge);
    // Only the icon size is multiplied by the style's FontScaleMain; the title size is used as the
    // font gives it.
    const float iconSize = fontSize(icon) * ImGui::GetStyle().FontScaleMain;
    ImFont* title = Typography::instance().getFont(TypeStyle::Subtitle1);
    const float titleSize = fontSize(title);
    const char* text = tr("send_no_recent");
    const float iconW = measure(icon, iconSize, kSentGlyph).x;
    const float textW = measure(title, titleSize, text).x;
    const float gap = 8.0f * scale();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Centres icon, gap and title vertically. The offset is clamped at 0, so a child too short for
    // them starts at its top instead of above it.
    const float top = origin.y + std::max(0.0f, (childHeight - (iconSize + gap + titleSize)) * 0.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(icon, iconSize, ImVec2(origin.x + (childWidth - iconW) * 0.5f, top), withAlpha(cs.onSurface, 70),
                kSentGlyph);
    dl->AddText(title, titleSize, ImVec2(origin.x + (childWidth - textW) * 0.5f, top + iconSize + gap),
                cs.onSurfaceMedium, text);
}

}  // namespace

// Cancel gets a schema ratio of the width but never less than its minimum, and Review gets the
// rest after the gap. With width 400, ratio 0.3, minimum 100 and gap 8, Cancel is 120 and Review
// 272.
void RenderSendActions(App* app, float width, float vScale, bool recipientValid, double sourceBalance) {
    if (!app) return;
    SendFormState& form = sendForm();
    const WalletState& w = app->walletState;
    SendPageRecord& rec = record();
    const float d = density();
    const float cancelWidth = std::max(size("cancel-btn-width-ratio") * width, size("cancel-btn-min-width"));
    const float gap = LayoutTokens::spacingMd * d;
    const float reviewWidth = width - cancelWidth - gap;
    const float height = std::max(vScale * size("action-btn-height"), size("action-btn-min-height"));

    sr::ReviewFacts facts;
    facts.connected = w.connected;
    facts.syncing = w.syncing;
    facts.recipientValid = recipientValid;
    facts.fromAddress = form.fromAddress;
    facts.amount = form.amount;
    facts.fee = form.fee;
    facts.sourceBalance = sourceBalance;
    // A source missing from the wallet's address list counts as spendable, so only a listed
    // view-only source blocks for that reason.
    facts.sourceSpendable = sr::sourceIsSpendable(w.addresses, form.fromAddress);
    facts.submitting = form.submitting;
    // reviewBlock returns the first reason that applies. The record keeps the reason so readers
    // can see why Review is off.
    const sr::ReviewBlock block = sr::reviewBlock(facts);
    const bool allowed = block == sr::ReviewBlock::None;
    rec.reviewBlock = block;

    // The dim look is pushed only when Review is blocked. The matching pops at the second !allowed
    // check pop exactly these three colours.
    if (!allowed) {
        const ImU32 dim = contrastOverlayColor(alphaOf("disabled-btn-bg-alpha"));
        ImGui::PushStyleColor(ImGuiCol_Button, dim);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, dim);
        ImGui::PushStyleColor(ImGuiCol_Text, GetColorScheme().onSurfaceDisabled);
    }
    ImGui::BeginDisabled(!allowed);
    char label[64];
    std::snprintf(label, sizeof label, "%s##ReviewSend%s", tr("review_send"), kMainId);
    if (GlassButton(label, ImVec2(reviewWidth, height), buttonStyleFont("send-button"))) form.showConfirm = true;
    rememberItem(rec.reviewMin, rec.reviewMax);
    ImGui::EndDisabled();
    if (!allowed) {
        ImGui::PopStyleColor(3);
        // Disabled items report no hover without AllowWhenDisabled. reviewTooltipKey is null only
        // for None, and this branch runs only when a reason applies.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Tooltip("%s", tr(sr::reviewTooltipKey(block)));
    }

    ImGui::SameLine(0.0f, gap);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, white(alphaOf("cancel-btn-hover-alpha")));
    ImGui::PushStyleColor(ImGuiCol_Border, GetColorScheme().onSurfaceDisabled);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, size("cancel-btn-border-size"));
    std::snprintf(label, sizeof label, "%s##Cancel%s", tr("cancel"), kMainId);
    // An empty form is cleared at once. One holding amount, recipient or memo asks first through
    // the popup.
    if (GlassButton(label, ImVec2(cancelWidth, height), buttonStyleFont("clear-button"))) {
        if (sr::clearNeedsConfirm(form)) {
            form.clearConfirmRequested = true;
        } else {
            sr::clearForm(form, app->uiTime());
        }
    }
    rememberItem(rec.cancelMin, rec.cancelMax);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);

    // Both run every frame. The popup must be drawn each frame to stay open, and the Undo button
    // also handles the end of its own window.
    clearConfirmPopup(app, form);
    undoButton(app, form, width, height);
}

// Expires an old success first, then draws the card statusCard picks. Returns true only when the
// card took layout room (progress or success). It returns false for no card and for the floating
// error card.
bool RenderSendProgressOverlay(App* app, ImDrawList* drawList, float x, float y, float width, ImFont* body2,
                               ImFont* caption, float cardBottom) {
    if (!app || !drawList) return false;
    SendFormState& form = sendForm();
    // Runs before statusCard, so the choice below already sees a success that has passed the
    // schema timeout.
    sr::expireSuccess(form, app->uiTime(), size("tx-success-timeout"));
    switch (sr::statusCard(form)) {
        case sr::StatusCard::None: return false;
        case sr::StatusCard::Progress: progressCard(app, form, drawList, x, y, width, body2, caption, false); return true;
        case sr::StatusCard::Success: progressCard(app, form, drawList, x, y, width, body2, caption, true); return true;
        case sr::StatusCard::Error: errorCard(form, x, y, width, body2, cardBottom); return false;
    }
    return false;
}

void RenderRecentSends(const WalletState& state, float width, ImFont* caption, App* app) {
    if (!app) return;
    const ColorScheme& cs = GetColorScheme();
    const float d = density();
    const float s = scale();
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingLg * d));
    sectionLabel("send_recent_sends");
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingXs * d));

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float h = Layout::hScale(avail.x);
    const float v = Layout::vScale(std::max(avail.y, 1.0f));
    // Row height comes from the balance tab's schema, scaled by vScale, and is never under 18 px
    // times the scale.
    const float rowHeight = std::max(v * balanceSize("tabs.balance", "recent-tx-row-height", 22.0f), 18.0f * s);
    // The child is at least one row tall even when no height is left.
    const float childHeight = std::max(avail.y, rowHeight);
    // The list's rows, newest first: what the user sent, not the moves
    // between the wallet's own addresses.
    TransactionModelCache& model = recentRowsModelCache();
    // The model gets the wallet's own addresses before its rows are asked for. The rows are
    // requested by the state's fingerprint in newest-first order.
    model.ownAddresses(state);
    const std::vector<TransactionRow>& sends =
        model.rows(model.fingerprint(state), TransactionSortDateNewest, state.transactions);
    // Indices point into sends. The limit is the number of rows that fit, and never fewer than
    // four.
    const std::vector<std::size_t> rows = sr::recentSendIndices(sends, sr::recentRowLimit(avail.y, rowHeight));
    SendPageRecord& rec = record();
    rec.recentRows = rows.size();
    // The record's lists are emptied each frame and refilled with one entry per drawn row, in
    // drawing order.
    rec.recentAddresses.clear();
    rec.recentAmounts.clear();

    ImGui::BeginChild("##RecentSendRows", ImVec2(width, childHeight), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground);
    // With no sends, EndChild must still run before the early return to match BeginChild.
    if (rows.empty()) {
        recentEmptyState(width, childHeight);
        ImGui::EndChild();
        return;
    }
    UISchema& schema = UISchema::instance();
    const float sm = LayoutTokens::spacingSm * d;
    const float md = LayoutTokens::spacingMd * d;
    const float captionSize = fontSize(caption);
    const float iconHalf = std::max(schema.get("tabs.balance", "recent-tx-icon-size").size * h,
                                    schema.get("tabs.balance", "recent-tx-icon-min-size").size);
    const float addrOffset = balanceSize("tabs.balance", "recent-tx-addr-offset", 65.0f) * h;
    const int addrTrunc = static_cast<int>(balanceSize("tabs.balance", "recent-tx-addr-trunc", 20.0f));
    const float amountMargin = std::max(schema.get("tabs.balance", "amount-right-margin").size * h,
                                        schema.get("tabs.balance", "amount-right-min-margin").size);
    const float timeMargin = balanceSize("tabs.balance", "recent-tx-time-margin", 4.0f) * h;
    const float hoverRounding = balanceSize("tabs.balance", "row-hover-rounding", 4.0f);
    ImFont* icon = IconFont(IconSize::Small);
    const float iconSize = fontSize(icon);
    const float iconWidth = measure(icon, iconSize, kSentGlyph).x;
    const char* sentText = tr("sent_type");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Each row is drawn on the child's draw list at the cursor. A rowHeight Dummy then moves the
    // cursor to the next row.
    for (const std::size_t index : rows) {
        const TransactionRow& tx = sends[index];
        const ImVec2 p0 = ImGui::GetCursorScreenPos();
        const float rw = ImGui::GetContentRegionAvail().x;
        const ImVec2 p1(p0.x + rw, p0.y + rowHeight);
        // A hovered row is highlighted, shows the hand cursor and a tooltip with the full address
        // and any memo. A left click moves the app to the History page.
        if (IsMouseHoveringRectUnblocked(p0, p1)) {
            dl->AddRectFilled(p0, p1, white(15), hoverRounding);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            // The whole recipient, and the memo the send carried.
            if (tx.memo.empty()) {
                Tooltip("%s", tx.address.c_str());
            } else {
                Tooltip("%s\n\n%s", tx.address.c_str(), tx.memo.c_str());
            }
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) app->setCurrentPage(NavPage::History);
        }
        dl->AddText(icon, iconSize, ImVec2(p0.x + md - iconWidth * 0.5f, p0.y + (rowHeight - iconSize) * 0.5f),
                    cs.error, kSentGlyph);
        // Text starts after the icon's full width (twice iconHalf) and a small gap.
        const float x0 = p0.x + md + 2.0f * iconHalf + sm;
        const float textY = p0.y + 2.0f * s;
        dl->AddText(caption, captionSize, ImVec2(x0, textY), cs.onSurfaceMedium, sentText);
        const std::string addr = util::truncateMiddle(tx.address, addrTrunc);
        dl->AddText(caption, captionSize, ImVec2(x0 + addrOffset, textY), cs.onSurfaceDisabled, addr.c_str());
        const std::string amountText = sr::recentSendAmountText(tx.amount);
        const char* amount = amountText.c_str();
        rec.recentAddresses.push_back(tx.address);
        rec.recentAmounts.push_back(amountText);
        dl->AddText(caption, captionSize,
                    ImVec2(p0.x + rw - amountMargin - measure(caption, captionSize, amount).x, textY), cs.error, amount);
        // The row's timestamp is cast to time_t for the short "time ago" text, which is
        // right-aligned timeMargin from the edge.
        const std::string age = util::formatTimeAgoShort(static_cast<std::time_t>(tx.timestamp));
        dl->AddText(caption, captionSize, ImVec2(p0.x + rw - timeMargin - measure(caption, captionSize, age.c_str()).x, textY),
                    cs.onSurfaceDisabled, age.c_str());
        ImGui::Dummy(ImVec2(0.0f, rowHeight));
    }
    ImGui::EndChild();
}

}  // namespace quorvex::ui
