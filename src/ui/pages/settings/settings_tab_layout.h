#pragma once
// Layout shared by the settings tabs that set glass cards side by side: a
// row of equally wide cards drawn to the height of the tallest, card
// headings, and a seam that tells tests where a control was drawn.
// Main thread only, inside a frame.
#include <functional>

#include <imgui.h>

namespace quorvex::ui {

// Cards across the available width from the cursor, gap apart. Draw each
// column's content between beginColumn and endColumn; finish (or the
// destructor) lays the panels behind them and moves the cursor below.
class SettingsCardRow {
public:
    SettingsCardRow(int columns, float gap, float padding);
    ~SettingsCardRow();
    SettingsCardRow(const SettingsCardRow&) = delete;
    SettingsCardRow& operator=(const SettingsCardRow&) = delete;

    void beginColumn(int index);
    void endColumn();
    void finish();
    // Width inside a card's padding.
    float innerWidth() const { return innerWidth_; }

private:
    ImDrawListSplitter splitter_;
    ImDrawList* drawList_ = nullptr;
    ImVec2 origin_;
    int columns_ = 1;
    float columnWidth_ = 0.0f;
    float innerWidth_ = 0.0f;
    float gap_ = 0.0f;
    float padding_ = 0.0f;
    float bottom_ = 0.0f;
    bool finished_ = false;
};

// A card's section heading: the key's text in the Overline font and the
// medium text colour.
void settingsCardHeading(const char* key);

// Test seam: called with a control's name right after it was drawn, so a
// test can read ImGui's last item.
void setSettingsItemObserverForTesting(std::function<void(const char*)> observer);
void observeSettingsItem(const char* name);

}  // namespace quorvex::ui
