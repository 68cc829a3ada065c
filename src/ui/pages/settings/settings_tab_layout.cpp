/*
 * Lays out a row of equally wide glass cards. The constructor splits the window's draw list into
 * two channels and sends the content to the front one. Each column is drawn between beginColumn
 * and endColumn, and endColumn raises the shared bottom to the tallest group. finish then paints
 * every panel on the back channel at that final height and merges the channels. A static observer,
 * empty unless a test sets it, receives each control's name after the control is drawn.
 */
#include "ui/pages/settings/settings_tab_layout.h"

#include <algorithm>
#include <utility>

#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"

namespace quorvex::ui {

namespace {

std::function<void(const char*)>& itemObserver() {
    static std::function<void(const char*)> observer;
    return observer;
}

}  // namespace

SettingsCardRow::SettingsCardRow(int columns, float gap, float padding)
    : columns_(std::max(1, columns)), gap_(gap), padding_(padding) {
    drawList_ = ImGui::GetWindowDrawList();
    origin_ = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    // Example: 620 pixels available, 2 columns and a gap of 20 give columns of 300. The floor of 1
    // keeps widths positive when space runs out.
    columnWidth_ = std::max(1.0f, (avail - gap_ * static_cast<float>(columns_ - 1)) / static_cast<float>(columns_));
    innerWidth_ = std::max(1.0f, columnWidth_ - 2.0f * padding_);
    bottom_ = origin_.y;
    splitter_.Split(drawList_, 2);
    splitter_.SetCurrentChannel(drawList_, 1);
}

SettingsCardRow::~SettingsCardRow() { finish(); }

void SettingsCardRow::beginColumn(int index) {
    const float x = origin_.x + static_cast<float>(index) * (columnWidth_ + gap_) + padding_;
    ImGui::SetCursorScreenPos(ImVec2(x, origin_.y + padding_));
    ImGui::BeginGroup();
    // The wrap position is in window-local coordinates, so it is measured from GetCursorPos rather
    // than the screen position.
    ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + innerWidth_);
    ImGui::PushItemWidth(innerWidth_);
}

void SettingsCardRow::endColumn() {
    ImGui::PopItemWidth();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    bottom_ = std::max(bottom_, ImGui::GetItemRectMax().y);
}

void SettingsCardRow::finish() {
    // Because of this guard, an explicit finish followed by the destructor draws the panels only
    // once.
    if (finished_) return;
    finished_ = true;
    const float bottom = bottom_ + padding_;
    // Channel 0 holds the panels, so they sit behind the content already drawn on channel 1.
    splitter_.SetCurrentChannel(drawList_, 0);
    GlassPanelSpec spec;
    spec.rounding = Layout::glassRounding();
    for (int i = 0; i < columns_; ++i) {
        const float x = origin_.x + static_cast<float>(i) * (columnWidth_ + gap_);
        DrawGlassPanel(drawList_, ImVec2(x, origin_.y), ImVec2(x + columnWidth_, bottom), spec);
    }
    splitter_.Merge(drawList_);
    splitter_.ClearFreeMemory();
    ImGui::SetCursorScreenPos(ImVec2(origin_.x, bottom));
    // This zero-size item makes ImGui count the cursor moved below the cards.
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

void settingsCardHeading(const char* key) {
    Typography::instance().textColored(TypeStyle::Overline, GetColorScheme().onSurfaceMedium, util::tr(key));
}

void setSettingsItemObserverForTesting(std::function<void(const char*)> observer) {
    itemObserver() = std::move(observer);
}

void observeSettingsItem(const char* name) {
    if (itemObserver()) itemObserver()(name);
}

}  // namespace quorvex::ui
