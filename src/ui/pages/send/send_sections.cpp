// The send page's sections: the source picker, the address suggestions, the
// amount bar with Max, and the empty-wallet card.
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
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using namespace send_parts;
namespace sr = send_rules;
using util::tr;

constexpr const char* kTicker = "QRVX";

// Schema sizes double as alphas: truncated and clamped to 0..255, so a removed key (-1) gives 0,
// fully transparent.
int alphaOf(const char* key) { return std::clamp(static_cast<int>(size(key)), 0, 255); }

ImU32 white(int alpha) { return IM_COL32(255, 255, 255, alpha); }

}  // namespace

void RenderSendSourcePicker(App* app, float width) {
    // Without an App nothing is drawn, not even the section label.
    if (!app) return;
    SendFormState& form = sendForm();
    const WalletState& w = app->walletState;
    const std::vector<AddressInfo>& list = w.addresses;
    sectionLabel("send_sending_from");
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * density()));

    // One automatic choice, made once the addresses are known.
    if (!form.sourceAutoSelected && w.connected && !list.empty()) {
        const int best = sr::autoSourceIndex(list);
        if (best >= 0) {
            form.sourceIndex = best;
            sr::copyToBuffer(form.fromAddress, list[static_cast<std::size_t>(best)].address);
        }
        // The flag is set even when no address qualifies (best -1), so the choice is not retried
        // each frame; clearForm re-arms it.
        form.sourceAutoSelected = true;
    }

    // The index is range-checked against the current list, which may have shrunk since it was set.
    const bool known = form.sourceIndex >= 0 && static_cast<std::size_t>(form.sourceIndex) < list.size();
    // A lost connection takes precedence over any remembered source.
    if (!w.connected) {
        form.sourcePreview = tr("not_connected");
    } else if (known) {
        // The closed preview and the open rows read separate schema keys for how much of the
        // address to keep.
        const int trunc =
            sr::addressTruncLength(width, size("addr-preview-trunc-divisor"), size("addr-preview-trunc-min"));
        form.sourcePreview = sr::sourceRowLabel(list[static_cast<std::size_t>(form.sourceIndex)], trunc);
    } else {
        form.sourcePreview = tr("send_select_source");
    }

    FontScope body2(TypeStyle::Body2);
    ImGui::SetNextItemWidth(width);
    const bool open = ImGui::BeginCombo("##SendFrom", form.sourcePreview.c_str());
    // The rect is recorded whether or not the combo opens, so the sweep and tests can click it
    // while closed.
    record().sourceComboMin = ImGui::GetItemRectMin();
    record().sourceComboMax = ImGui::GetItemRectMax();
    // EndCombo must run only when BeginCombo returned true, so a closed combo returns here.
    if (!open) return;
    if (w.connected && !list.empty()) {
        const std::vector<std::size_t> rows = sr::sourceComboIndices(list);
        // When no address has a spendable balance the hint shows and the loop below draws no rows.
        if (rows.empty()) ImGui::TextDisabled("%s", tr("send_no_balance"));
        const int trunc =
            sr::addressTruncLength(width, size("addr-dropdown-trunc-divisor"), size("addr-dropdown-trunc-min"));
        for (const std::size_t i : rows) {
            const AddressInfo& entry = list[i];
            // IDs by list index keep rows with equal labels distinct.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(sr::sourceRowLabel(entry, trunc).c_str(), static_cast<int>(i) == form.sourceIndex)) {
                // Setting both the index and the address keeps followSource and sourceBalance
                // pointing at the same row.
                form.sourceIndex = static_cast<int>(i);
                sr::copyToBuffer(form.fromAddress, entry.address);
            }
            if (ImGui::IsItemHovered()) {
                // The tooltip shows the full address, which the row label cuts in the middle.
                Tooltip("%s\n%s", entry.address.c_str(),
                        sr::formatSourceBalance(entry.balance, entry.confirmedBalance).c_str());
            }
            ImGui::PopID();
        }
    } else {
        ImGui::TextDisabled("%s", tr("no_addresses_available"));
    }
    ImGui::EndCombo();
}

void RenderAddressSuggestions(const WalletState& state, float width) {
    SendFormState& form = sendForm();
    // The cached list is left as it is while suggestions are not wanted.
    if (!sr::wantsSuggestions(form.toAddress)) return;
    // The schema's count caps the list, 5 when the key is unset.
    sr::refreshSuggestions(form, state.transactions, sr::schemaCount(size("max-suggestions"), 5));
    if (form.suggestions.empty()) return;

    const float s = scale();
    const float rows = static_cast<float>(form.suggestions.size());
    // Height fits the rows plus padding under a cap: 3 rows of 24 with padding 8 at scale 1 give
    // 80 unless suggestion-max-height is lower.
    const float height = std::min(size("suggestion-max-height") * s,
                                  rows * size("suggestion-row-height") * s + size("suggestion-list-padding") * s);
    const float truncSetting = size("suggestion-trunc-len");
    // A missing or sub-1 setting falls back to 50 characters.
    const int trunc = truncSetting < 1.0f ? 50 : static_cast<int>(truncSetting);
    UISchema& schema = UISchema::instance();
    ImGui::PushStyleColor(ImGuiCol_ChildBg,
                          schema.resolveColor(schema.get(kSection, "suggestion-bg-color").color, IM_COL32(0, 0, 0, 0)));
    ImGui::BeginChild("##AddrSugForm", ImVec2(width, height), ImGuiChildFlags_Borders);
    // A choice rewrites the list's key; walk a copy.
    const std::vector<std::string> shown = form.suggestions;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(util::truncateMiddle(shown[i], trunc).c_str()))
            sr::copyToBuffer(form.toAddress, shown[i]);
        if (ImGui::IsItemHovered()) Tooltip("%s", shown[i].c_str());
        ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    // Set only when the list was actually drawn.
    record().suggestionList = true;
}

void RenderAmountBar(ImDrawList* drawList, double available, float width, ImFont* font, double priceUsd) {
    if (!drawList) return;
    SendFormState& form = sendForm();
    const ColorScheme& cs = GetColorScheme();
    const float s = scale();
    double f = sr::amountBarFraction(form.amount, form.fee, available);

    const float maxWidth = size("amount-bar-max-btn-width") * s;
    const float gap = LayoutTokens::spacingMd * density();
    // The bar takes what the Max button and gap leave, never narrower than progress-bar-min-width.
    const float barWidth = std::max(size("progress-bar-min-width") * s, width - maxWidth - gap);
    const float barHeight = size("amount-bar-height") * s;
    const float radius = barHeight * 0.5f;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 end(origin.x + barWidth, origin.y + barHeight);

    drawList->AddRectFilled(origin, end, white(alphaOf("amount-bar-track-alpha")), radius);
    // The error colour is the default and stays for the Over tone.
    ImU32 fill = cs.error;
    switch (sr::barTone(f, size("progress-threshold-ok"), size("progress-threshold-warn"))) {
        case sr::BarTone::Ok: fill = cs.success; break;
        case sr::BarTone::Warn: fill = cs.warning; break;
        case sr::BarTone::Over: break;
    }
    fill = withAlpha(fill, alphaOf("progress-fill-alpha"));
    // The run excludes both end caps, so the thumb centre goes from origin.x + radius at 0 to the
    // right end minus radius at 1.
    const float run = (barWidth - 2.0f * radius) * static_cast<float>(f);
    const float thumbX = origin.x + radius + run;
    if (run > 0.0f) {
        drawList->AddRectFilled(origin, ImVec2(thumbX + radius, end.y), fill, radius);
    } else if (f > 0.0) {
        drawList->AddCircleFilled(ImVec2(thumbX, origin.y + radius), radius, fill, 24);
    }

    char pct[32];
    std::snprintf(pct, sizeof pct, "%.0f%%", 100.0 * f);
    const float fs = fontSize(font);
    // Measured with the given font at its size, or with ImGui's current font when none is passed.
    const ImVec2 pctSize = font ? font->CalcTextSizeA(fs, FLT_MAX, 0.0f, pct) : ImGui::CalcTextSize(pct);
    drawList->AddText(font, fs,
                      ImVec2(origin.x + (barWidth - pctSize.x) * 0.5f, origin.y + (barHeight - pctSize.y) * 0.5f),
                      white(alphaOf("progress-pct-text-alpha")), pct);

    char barId[32];
    std::snprintf(barId, sizeof barId, "##AmtBar%s", "##f");
    // The invisible button over the bar takes the clicks and drags the drawing alone cannot.
    ImGui::InvisibleButton(barId, ImVec2(barWidth, barHeight));
    record().barMin = origin;
    record().barMax = end;
    const double max = sr::maxSendable(available, form.fee);
    if (ImGui::IsItemActive()) {
        // Relative to the bar, t leaves 0..1 when dragged past an end; amountFromBar handles both
        // sides.
        const double t = (ImGui::GetIO().MousePos.x - origin.x) / barWidth;
        const sr::BarPick pick = sr::amountFromBar(t, available, form.fee);
        form.amount = pick.amount;
        form.amountIsMax = pick.isMax;
        if (priceUsd > 0.0) form.amountUsd = form.amount * priceUsd;
        // Recomputed so the tooltip below shows the fraction of the new amount.
        f = sr::amountBarFraction(form.amount, form.fee, available);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        char tip[128];
        std::snprintf(tip, sizeof tip, "%.8f / %.8f %s (%.1f%%)", form.amount, max, kTicker, 100.0 * f);
        Tooltip("%s", tip);
    }

    // The thumb is drawn last so it sits over the fill and the percent text.
    drawList->AddCircleFilled(ImVec2(thumbX, origin.y + radius), radius, white(alphaOf("thumb-fill-alpha")), 24);
    drawList->AddCircle(ImVec2(thumbX, origin.y + radius), radius, white(alphaOf("thumb-border-alpha")), 24,
                        size("thumb-border-thickness"));

    ImGui::SameLine(0.0f, gap);
    if (GlassButton(translatedWithId("grpb_max", "f").c_str(), ImVec2(maxWidth, barHeight), font)) {
        form.amountIsMax = true;
        // Max uses the same maxSendable as a drag to the right end, so both give the same amount.
        form.amount = max;
        if (priceUsd > 0.0) form.amountUsd = max * priceUsd;
    }
    record().maxMin = ImGui::GetItemRectMin();
    record().maxMax = ImGui::GetItemRectMax();
}

bool RenderSendWalletEmpty(App* app, ImDrawList* drawList, float width) {
    if (!app || !drawList) return false;
    const WalletState& w = app->walletState;
    // Nothing is drawn unless the wallet is connected with addresses whose balances sum to 0 or
    // less.
    if (!sr::walletIsEmpty(w.connected, w.addresses)) return false;

    const ColorScheme& cs = GetColorScheme();
    const float s = scale();
    const float d = density();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float bottom = pos.y + size("cta-height") * s;
    GlassPanelSpec spec;
    spec.rounding = LayoutTokens::glassRounding * s;
    DrawGlassPanel(drawList, pos, ImVec2(pos.x + width, bottom), spec);

    ImFont* title = Typography::instance().getFont(TypeStyle::Subtitle1);
    ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
    const float left = pos.x + LayoutTokens::spacingXl * d;
    const float titleY = pos.y + LayoutTokens::spacingLg * d;
    drawList->AddText(title, fontSize(title), ImVec2(left, titleY), cs.onSurface, tr("send_wallet_empty"));
    const float hintY = titleY + fontSize(title) + LayoutTokens::spacingSm * d;
    drawList->AddText(caption, fontSize(caption), ImVec2(left, hintY), cs.onSurfaceMedium, tr("send_switch_to_receive"));

    ImGui::SetCursorScreenPos(ImVec2(left, hintY + fontSize(caption) + LayoutTokens::spacingMd * d));
    if (GlassButton(tr("send_go_to_receive"), ImVec2(size("cta-button-width") * s, size("cta-button-height") * s),
                    UISchema::instance().resolveFont("button")))
        app->setCurrentPage(NavPage::Receive);
    record().receiveButtonMin = ImGui::GetItemRectMin();
    record().receiveButtonMax = ImGui::GetItemRectMax();

    // Moving the cursor below the card and placing a full-width zero-height Dummy gives ImGui's
    // layout an item there, so the next content starts after the card.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, bottom + LayoutTokens::spacingLg * d));
    ImGui::Dummy(ImVec2(width, 0.0f));
    return true;
}

}  // namespace quorvex::ui
