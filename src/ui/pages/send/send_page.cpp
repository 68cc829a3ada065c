// The send page frame: the payment request takeover, the sync banner, the
// form card with the recipient, amount and memo rows, then the status card
// and the recent sends below it.
#include "ui/pages/send/send_page.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "ui/widgets/read_only_field.h"

namespace quorvex::ui {

namespace send_parts {

// Reads a size from the schema singleton under this page's own section, kSection.
float size(const char* key) { return UISchema::instance().get(kSection, key).size; }

float scale() {
    const float s = Layout::currentEffectiveScale();
    // Falls back to 1 when the effective scale is zero or negative, so widths multiplied by it
    // never collapse to zero or flip sign.
    return s > 0.0f ? s : 1.0f;
}

float density() { return Layout::densityScale(); }

void sectionLabel(const char* key) {
    Typography::instance().textColored(TypeStyle::Overline, GetColorScheme().onSurfaceMedium, util::tr(key));
}

SendPageRecord& record() {
    // One record per process. RenderSendTab resets it at the start of each frame and each part
    // fills in its flag or rectangle as it draws, so lastSendPage shows what the latest frame drew
    // and where.
    static SendPageRecord rec;
    return rec;
}

}  // namespace send_parts

const SendPageRecord& lastSendPage() { return send_parts::record(); }

namespace {

using namespace send_parts;
namespace sr = send_rules;
using util::tr;

// ImGui treats the text after ## as ID only, so the button shows just the glyph but keeps its own
// ID.
constexpr const char* kContactsGlyph = "\xEE\x82\xBA##pickContact";  // U+E0BA
constexpr const char* kSwapGlyph = "\xEE\xA3\x94";                   // U+E8D4

ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

// Copies the rectangle of the last submitted item, so it must be called right after the widget it
// describes.
void rememberItem(ImVec2& min, ImVec2& max) {
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
}

void renderSyncBanner(const WalletState& w) {
    char text[128];
    // snprintf truncates the translated text to 127 characters plus the terminator.
    std::snprintf(text, sizeof text, tr("blockchain_syncing"), sr::syncPercent(w.verificationProgress));
    const float v = Layout::vScale(ImGui::GetContentRegionAvail().y);
    // The banner height is the schema height times the vertical scale, never below the schema
    // minimum. For example, v 0.8 and height 40 give 32, and a minimum of 36 lifts it to 36.
    const float height = std::max(v * size("sync-banner-height"), size("sync-banner-min-height"));
    const float d = density();
    const ImU32 bg = UISchema::instance().resolveColor(UISchema::instance().get(kSection, "sync-banner-bg-color").color,
                                                       IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, bg);
    ImGui::BeginChild("##SyncBanner", ImVec2(ImGui::GetContentRegionAvail().x, height), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar);
    ImFont* caption = styleFont(TypeStyle::Caption);
    const float captionSize = fontSize(caption);
    const ImVec2 origin = ImGui::GetWindowPos();
    // The caption is drawn straight into the child's draw list, indented by the large spacing and
    // centred vertically: y = top + (height - captionSize) / 2.
    ImGui::GetWindowDrawList()->AddText(caption, captionSize,
                                        ImVec2(origin.x + LayoutTokens::spacingLg * d,
                                               origin.y + (height - captionSize) * 0.5f),
                                        GetColorScheme().warning, text);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    record().syncBanner = true;
}

// Spacer, a line across the inner width, spacer.
void dividerBlock(ImDrawList* dl, float cardLeft, float inner, float gap) {
    // Half the gap goes above and half below, and the line sits at the cursor between them,
    // starting at the card's left edge plus the same indent as the card content.
    ImGui::Dummy(ImVec2(0.0f, gap * 0.5f));
    const float x = cardLeft + LayoutTokens::spacingLg * density();
    const float y = ImGui::GetCursorScreenPos().y;
    dl->AddLine(ImVec2(x, y), ImVec2(x + inner, y), GetColorScheme().divider, size("divider-thickness"));
    ImGui::Dummy(ImVec2(0.0f, gap * 0.5f));
}

void recipientHeader(const SendFormState& form) {
    sectionLabel("send_recipient");
    // While a paste preview shows, the note judges the clipboard text instead of the typed
    // address, so the verdict appears before the paste is committed.
    const std::string_view tested = form.pastePreviewActive ? std::string_view(form.pastePreview)
                                                            : std::string_view(form.toAddress);
    const sr::RecipientNote note = sr::recipientNote(tested, form.pastePreviewActive);
    record().recipientNote = note;
    const ColorScheme& cs = GetColorScheme();
    const char* key = nullptr;
    ImU32 colour = 0;
    switch (note) {
        case sr::RecipientNote::None: break;
        case sr::RecipientNote::ValidShielded:
            key = "send_valid_shielded";
            colour = cs.success;
            break;
        case sr::RecipientNote::ValidTransparent:
            key = "send_valid_transparent";
            colour = cs.warning;
            break;
        case sr::RecipientNote::Invalid:
            key = "invalid_address";
            colour = cs.error;
            break;
    }
    // RecipientNote::None draws no caption, so no SameLine is issued and the layout is left
    // untouched.
    if (!key) return;
    ImGui::SameLine();
    Typography::instance().textColored(TypeStyle::Caption, colour, tr(key));
}

void dropPastePreview(SendFormState& form) {
    form.pastePreviewActive = false;
    form.pastePreview.clear();
}

void contactPicker(App* app, SendFormState& form) {
    // BeginPopup returns false while the popup is closed. EndPopup is then skipped, as ImGui
    // requires it only after a true BeginPopup.
    if (!ImGui::BeginPopup("##ContactPickerPopup")) return;
    const auto& entries = app->addressBook.entries;
    if (app->addressBook.loading()) {
        ImGui::TextDisabled("%s", tr("contacts_loading"));
    } else if (entries.empty()) {
        ImGui::TextDisabled("%s", tr("address_book_empty"));
    }
    // Only the rows in view: a book of any size costs a page of rows.
    ImGuiListClipper clipper;
    // With zero entries the clipper yields no rows, so only the loading or empty message shows.
    clipper.Begin(static_cast<int>(entries.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const auto i = static_cast<std::size_t>(row);
            // The row index is pushed as an ID, so two contacts with the same label still get
            // distinct Selectable IDs.
            ImGui::PushID(row);
            if (ImGui::Selectable(sr::contactRowLabel(entries[i]).c_str())) {
                // Picking a contact copies its address into the fixed recipient buffer and closes
                // the popup.
                sr::copyToBuffer(form.toAddress, entries[i].address);
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
        }
    }
    ImGui::EndPopup();
}

void recipientRow(App* app, SendFormState& form, float inner) {
    SendPageRecord& rec = record();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The paste button is a share of the inner width with a floor. For example, ratio 0.2 of 500
    // gives 100, and a minimum of 120 raises it to 120.
    const float paste = std::max(size("paste-btn-width-ratio") * inner, size("paste-btn-min-width"));
    const float frame = ImGui::GetFrameHeight();
    // The address field takes what is left after the paste button, the square contacts button
    // (frame height wide) and the two spacings between the three items. For example, inner 500,
    // paste 120, frame 30 and spacing 8 give 334.
    ImGui::SetNextItemWidth(inner - paste - frame - 2.0f * style.ItemSpacing.x);
    EditableField("##ToAddr", form.toAddress, sizeof form.toAddress);
    rememberItem(rec.recipientMin, rec.recipientMax);

    ImGui::SameLine();
    // The paste button's rectangle is computed before the button is submitted, so hovering can
    // decide on a preview in this same frame.
    const ImVec2 pasteMin = ImGui::GetCursorScreenPos();
    const ImVec2 pasteMax(pasteMin.x + paste, pasteMin.y + frame);
    if (IsMouseHoveringRectUnblocked(pasteMin, pasteMax)) {
        // The clipboard is read only when no preview is active. Staying on the button keeps the
        // first text instead of rereading it every frame.
        if (!form.pastePreviewActive) {
            const char* clip = ImGui::GetClipboardText();
            const std::string trimmed = sr::trimClipboardText(clip ? clip : "");
            // Whether the recipient field is empty is passed in, letting offersPastePreview weigh
            // it with the trimmed text.
            if (sr::offersPastePreview(trimmed, form.toAddress[0] == '\0')) {
                form.pastePreview = trimmed;
                form.pastePreviewActive = true;
            }
        }
        if (form.pastePreviewActive) {
            // The preview is cut to the schema's character count, with 80 given as the fallback.
            const std::size_t maxChars = sr::schemaCount(size("paste-preview-max-chars"), 80);
            const std::string_view shown = std::string_view(form.pastePreview).substr(0, maxChars);
            ImVec4 colour = style.Colors[ImGuiCol_Text];
            // The text colour's alpha is scaled by a schema factor clamped to [0, 1], which draws
            // the preview as faded ghost text.
            colour.w *= std::clamp(size("paste-preview-alpha"), 0.0f, 1.0f);
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // Clipping to the recipient field keeps a long preview from running over the buttons
            // beside it.
            dl->PushClipRect(rec.recipientMin, rec.recipientMax, true);
            dl->AddText(ImVec2(rec.recipientMin.x + style.FramePadding.x, rec.recipientMin.y + style.FramePadding.y),
                        ImGui::ColorConvertFloat4ToU32(colour), shown.data(), shown.data() + shown.size());
            dl->PopClipRect();
        }
    } else if (form.pastePreviewActive) {
        // Moving off the button drops any preview, so ghost text only shows while hovering.
        dropPastePreview(form);
    }

    const ButtonStyle pasteStyle = UISchema::instance().button(kSection, "paste-button");
    if (GlassButton(translatedWithId("paste", "to").c_str(), ImVec2(paste, 0.0f),
                    UISchema::instance().resolveFont(pasteStyle.font))) {
        // A click commits the previewed text if there is one. Otherwise it reads the clipboard
        // directly, and it does nothing when GetClipboardText returns null.
        if (form.pastePreviewActive) {
            sr::copyToBuffer(form.toAddress, form.pastePreview);
            dropPastePreview(form);
        } else if (const char* clip = ImGui::GetClipboardText()) {
            sr::copyToBuffer(form.toAddress, sr::trimClipboardText(clip));
        }
    }
    rememberItem(rec.pasteMin, rec.pasteMax);

    ImGui::SameLine();
    if (GlassButton(kContactsGlyph, ImVec2(frame, frame), IconFont(IconSize::Medium)))
        ImGui::OpenPopup("##ContactPickerPopup");
    rememberItem(rec.contactsMin, rec.contactsMax);
    if (ImGui::IsItemHovered()) Tooltip("%s", tr("send_contacts_button"));
    contactPicker(app, form);
}

// The figure of the other currency, right-aligned inside the input.
void inputOverlay(const std::string& text) {
    // An empty overlay string draws nothing.
    if (text.empty()) return;
    ImFont* caption = styleFont(TypeStyle::Caption);
    const float captionSize = fontSize(caption);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // The width is measured with the caption font at caption size, so the right alignment matches
    // what AddText draws. Without a caption font it falls back to the current font's measure.
    const float w = caption ? caption->CalcTextSizeA(captionSize, FLT_MAX, 0.0f, text.c_str()).x
                            : ImGui::CalcTextSize(text.c_str()).x;
    // The schema alpha is clamped to 0..255. For example, 300 becomes 255.
    const int alpha = std::clamp(static_cast<int>(size("input-overlay-text-alpha")), 0, 255);
    ImGui::GetWindowDrawList()->AddText(
        caption, captionSize,
        ImVec2(max.x - ImGui::GetStyle().FramePadding.x - w, min.y + (max.y - min.y - captionSize) * 0.5f),
        IM_COL32(255, 255, 255, alpha), text.c_str());
}

void currencyToggle(SendFormState& form, float width, double price) {
    const bool hasPrice = price > 0.0;
    // Without a price the button is disabled and the label stays on USD, because usdInputMode is
    // ignored unless hasPrice is true.
    ImGui::BeginDisabled(!hasPrice);
    if (GlassButton("##ToggleCurrency", ImVec2(width, 0.0f), UISchema::instance().resolveFont("button"))) {
        form.usdInputMode = !form.usdInputMode;
        // Entering USD mode seeds the USD field from the coin amount. For example, price 40 and
        // amount 2.5 give 100. Leaving USD mode keeps form.amount as it is.
        if (form.usdInputMode && hasPrice) form.amountUsd = price * form.amount;
    }
    rememberItem(record().toggleMin, record().toggleMax);
    // Icon and the currency a click switches to, centred as one group.
    const float s = scale();
    // The label names the currency a click switches to, so QRVX shows while USD is being entered.
    const char* label = form.usdInputMode && hasPrice ? "QRVX" : "USD";
    ImFont* icon = IconFont(IconSize::Small);
    const float iconSize = fontSize(icon);
    const float step = size("swap-icon-width") * s + size("swap-icon-gap") * s;
    const ImVec2 labelSize = ImGui::CalcTextSize(label);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // Centres icon and label as one group: x = left + (width - (step + labelWidth)) / 2. For
    // example, a 120-wide button, step 20 and label 30 give left + 35.
    const float x = min.x + (max.x - min.x - (step + labelSize.x)) * 0.5f;
    const float cy = (min.y + max.y) * 0.5f;
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(icon, iconSize, ImVec2(x, cy - iconSize * 0.5f), colour, kSwapGlyph);
    dl->AddText(ImVec2(x + step, cy - labelSize.y * 0.5f), colour, label);
    // EndDisabled closes the BeginDisabled above only after the overlay drawing, so the icon and
    // label sit inside the same disabled scope as the button.
    ImGui::EndDisabled();
}

void amountRow(SendFormState& form, float inner, double price) {
    const float s = scale();
    const float toggle = size("toggle-currency-width") * s;
    const float gap = LayoutTokens::spacingMd * density();
    // The input fills the row beside the toggle and the gap, but never narrower than the schema
    // minimum.
    ImGui::SetNextItemWidth(std::max(inner - toggle - gap, size("amount-input-min-width")));
    std::string overlay;
    // USD input is used only when a price exists. Otherwise the coin field shows even if
    // usdInputMode is set, so a lost price falls back to coins.
    if (form.usdInputMode && price > 0.0) {
        double usd = form.amountUsd;
        // The edit goes to a local copy. InputDouble returns true only on a change, and only then
        // does typeUsdAmount update the form using the price.
        if (ImGui::InputDouble("##AmountUSD", &usd, 0.0, 0.0, "$%.2f")) sr::typeUsdAmount(form, usd, price);
        overlay = sr::usdOverlayText(form.amount);
    } else {
        double coins = form.amount;
        if (ImGui::InputDouble("##Amount", &coins, 0.0, 0.0, "%.8f")) sr::typeAmount(form, coins, price);
        // Each mode's overlay shows the figure in the other currency, worked out from the current
        // amount.
        overlay = sr::coinOverlayText(form.amount, price);
    }
    rememberItem(record().amountMin, record().amountMax);
    // The overlay reads the last item's rectangle. rememberItem submits nothing, so that item is
    // still the amount input.
    inputOverlay(overlay);
    ImGui::SameLine(0.0f, gap);
    currencyToggle(form, toggle, price);
}

void memoBlock(SendFormState& form, ImDrawList* dl, float cardLeft, float inner, float gap, float v) {
    dividerBlock(dl, cardLeft, inner, gap);
    sectionLabel("memo_optional");
    ImGui::Dummy(ImVec2(0.0f, size("memo-label-gap")));
    const float height = std::max(v * size("memo-base-height"), size("memo-min-height"));
    ImGui::InputTextMultiline("##Memo", form.memo, sizeof form.memo, ImVec2(inner, height));
    rememberItem(record().memoMin, record().memoMax);
    const std::size_t length = std::strlen(form.memo);
    // The limit comes from the schema's business section, with 512 as the fallback. The length
    // counts bytes up to the terminator, not characters.
    const std::size_t limit = sr::schemaCount(UISchema::instance().get("business", "memo-max-length").size, 512);
    char counter[64];
    std::snprintf(counter, sizeof counter, tr("byte_count_fmt"), length, limit);
    const ColorScheme& cs = GetColorScheme();
    Typography::instance().textColored(TypeStyle::Caption,
                                       sr::memoCounterWarns(length, limit) ? cs.warning : cs.onSurfaceDisabled,
                                       counter);
    record().memoBlock = true;
}

GlassPanelSpec cardSpec() {
    GlassPanelSpec spec;
    spec.rounding = LayoutTokens::glassRounding * scale();
    // The fill and border alphas are fixed, and only the rounding follows the scale.
    spec.fillAlpha = 18;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;
    return spec;
}

// Makes the card at least target tall so far.
void padCardTo(float cardTop, float target) {
    const float sofar = ImGui::GetCursorScreenPos().y - cardTop;
    // Adds only the missing height and does nothing once content is already at least target tall.
    if (sofar < target) ImGui::Dummy(ImVec2(0.0f, target - sofar));
}

// The form card; returns its bottom edge.
float formCard(App* app, SendFormState& form, float width, float v) {
    const WalletState& w = app->walletState;
    const double price = w.market.usd;
    const float s = scale();
    const float lg = LayoutTokens::spacingLg;
    const float md = LayoutTokens::spacingMd;
    const float sm = LayoutTokens::spacingSm;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 cardTop = ImGui::GetCursorScreenPos();
    // The content draws into channel 1 first. Once the bottom is known, the panel goes into
    // channel 0, so it appears behind the content even though it is drawn last. ChannelsMerge then
    // flattens both.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);

    const float d0 = density();
    const float indent = lg * d0;
    // The inner width is the card width minus the large spacing on both sides. For example, width
    // 600, spacing 16 and density 1 give 568.
    const float inner = width - 2.0f * lg * d0;
    // The gap between sections scales with both density and the vertical scale.
    const float gap = md * d0 * v;
    ImGui::Indent(indent);
    ImGui::Dummy(ImVec2(0.0f, v * lg * d0));

    RenderSendSourcePicker(app, inner);
    dividerBlock(dl, cardTop.x, inner, gap);

    recipientHeader(form);
    ImGui::Dummy(ImVec2(0.0f, sm * density()));
    recipientRow(app, form, inner);
    RenderAddressSuggestions(w, inner);
    dividerBlock(dl, cardTop.x, inner, gap);

    sectionLabel("send_amount_upper");
    ImGui::Dummy(ImVec2(0.0f, sm * density()));
    amountRow(form, inner, price);
    // The balance of the chosen source is looked up from the address list by fromAddress and
    // sourceIndex.
    const double available = sr::sourceBalance(w.addresses, form.fromAddress, form.sourceIndex);
    RenderAmountBar(dl, available, inner, styleFont(TypeStyle::Caption), price);
    // A success counts as shown only while lastSucceeded is set and status text exists. It is
    // passed with the submitting flag to showsExceedsLine.
    const bool succeededShown = form.lastSucceeded && !form.statusText.empty();
    if (sr::showsExceedsLine(form.amount, form.fee, available, form.submitting, succeededShown)) {
        char line[128];
        // The line prints maxSendable for the current balance and fee into the translated format.
        std::snprintf(line, sizeof line, tr("send_exceeds_available"), sr::maxSendable(available, form.fee));
        Typography::instance().textColored(TypeStyle::Caption, GetColorScheme().error, line);
        record().exceedsLine = true;
    }
    // Whether a memo block appears depends only on the typed recipient, as judged by
    // showsMemoBlock.
    if (sr::showsMemoBlock(form.toAddress)) memoBlock(form, dl, cardTop.x, inner, gap, v);

    const float minHeight = sr::minCardHeight(width, lg, md, density(), v, s);
    const float actionRow = std::max(v * size("action-btn-height"), size("action-btn-min-height"));
    // The first pad leaves room below for the divider, the action row and the bottom padding, so
    // the actions sit at the card's foot when content is short. For example, minHeight 500, action
    // 44, gap 12 and padding 16 pad to 428.
    padCardTo(cardTop.y, minHeight - (actionRow + gap + v * lg * density()));
    dividerBlock(dl, cardTop.x, inner, gap);
    const sr::RecipientKind kind = sr::recipientKind(form.toAddress);
    // Only a shielded or transparent recipient enables the send actions. Any other kind counts as
    // invalid.
    const bool recipientValid = kind == sr::RecipientKind::Shielded || kind == sr::RecipientKind::Transparent;
    RenderSendActions(app, inner, v, recipientValid, available);
    ImGui::Dummy(ImVec2(0.0f, v * lg * density()));
    ImGui::Unindent(indent);
    // A second pad guarantees the full minimum height even if the actions came out shorter than
    // estimated.
    padCardTo(cardTop.y, sr::minCardHeight(width, lg, md, density(), v, s));

    const float bottom = ImGui::GetCursorScreenPos().y;
    dl->ChannelsSetCurrent(0);
    DrawGlassPanel(dl, cardTop, ImVec2(cardTop.x + width, bottom), cardSpec());
    dl->ChannelsMerge();
    // The cursor returns to the card's bottom-left, and a zero-height dummy of full width makes
    // the group's bounds cover the whole card.
    ImGui::SetCursorScreenPos(ImVec2(cardTop.x, bottom));
    ImGui::Dummy(ImVec2(width, 0.0f));

    SendPageRecord& rec = record();
    rec.formCard = true;
    rec.cardMin = cardTop;
    rec.cardMax = ImVec2(cardTop.x + width, bottom);
    return bottom;
}

}  // namespace

void RenderSendTab(App* app) {
    if (!app) return;
    SendFormState& form = sendForm();
    WalletState& w = app->walletState;
    // The record is rebuilt every frame, so flags and rectangles from the previous frame never
    // linger.
    record() = SendPageRecord{};

    App::PaymentRequest& request = app->pendingPaymentRequest;
    if (request.present) {
        sr::takePaymentRequest(form, request.address, request.amount, request.memo, app->uiTime());
        // The request is consumed once: clearing present stops it from reloading the form on later
        // frames.
        request.present = false;
    }
    // Before anything reads sourceIndex: new addresses and refreshes reorder the list.
    // The screenshot sweep's demo wallet never clears the user's own source.
    sr::followSource(form, w.addresses, w.connected && !app->sweepDemoActive);

    // The banner sits above the form, and the whole form is disabled while syncing.
    if (w.syncing) renderSyncBanner(w);
    const float v = Layout::vScale(ImGui::GetContentRegionAvail().y);
    ImGui::BeginDisabled(w.syncing);
    ImGui::BeginChild("##SendFormScroll", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);

    const float avail = ImGui::GetContentRegionAvail().x;
    float width = avail;
    const float maxWidth = UISchema::instance().get("layout", "content-max-width").size;
    // A max width of zero or less means full width. Otherwise the content is capped at max times
    // scale and centred. For example, avail 1000 and max 600 at scale 1 give width 600 with a 200
    // offset.
    if (maxWidth > 0.0f) {
        width = std::min(avail, maxWidth * scale());
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
    }
    ImGui::BeginGroup();
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // When the empty-wallet card draws, it replaces the form, status and recent sends entirely.
    if (RenderSendWalletEmpty(app, dl, width)) {
        record().walletEmptyCard = true;
    } else {
        const float cardBottom = formCard(app, form, width, v);
        ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * density()));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (RenderSendProgressOverlay(app, dl, at.x, at.y, width, styleFont(TypeStyle::Body2),
                                      styleFont(TypeStyle::Caption), cardBottom)) {
            // Extra space is added only when the progress overlay reports that it drew something.
            ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingXl * density() * v));
        }
        // A new line already starts at the group's left edge.
        RenderRecentSends(w, ImGui::GetContentRegionAvail().x, styleFont(TypeStyle::Caption), app);
    }

    ImGui::EndGroup();
    // The ends mirror the begins in reverse: group, child, then the disabled scope.
    ImGui::EndChild();
    ImGui::EndDisabled();
}

}  // namespace quorvex::ui
