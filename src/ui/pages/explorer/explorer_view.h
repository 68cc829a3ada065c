#pragma once
// Drawing details the explorer page's pieces share. Main thread only, inside
// an ImGui frame.
#include <string>

#include <imgui.h>

#include "ui/theme/typography.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct ExplorerPageLayout;

inline constexpr const char* kExplorerSection = "tabs.explorer";

inline constexpr const char* kExplorerCopyGlyph = "\xEE\x85\x8D";     // U+E14D content_copy
inline constexpr const char* kExplorerChevronLeft = "\xEE\x97\x8B";   // U+E5CB
inline constexpr const char* kExplorerChevronRight = "\xEE\x97\x8C";  // U+E5CC

// This frame's scale and spacing: S the effective scale, the spacing tokens
// times the density factor, the card padding and gap (already scaled).
struct ExplorerMetrics {
    float S = 1.0f;
    float density = 1.0f;
    float xs = 0.0f, sm = 0.0f, md = 0.0f, xl = 0.0f;
    float pad = 0.0f, gap = 0.0f;
};
ExplorerMetrics explorerMetrics();
// A size of the page's schema section, the fallback when unset (unscaled).
float explorerSchemaSize(const char* key, float fallback);

// The palette's var(--secondary-light) and var(--primary-light), re-read
// when the schema changes.
ImU32 explorerSecondaryLight();
ImU32 explorerPrimaryLight();
// "Loading" and zero to three dots, one more every third of a second, in the
// disabled text colour.
void drawExplorerLoadingText();
// "... showing first 100 of N".
std::string explorerShowingFirstLine(int total);

// The App's main client exists and is connected.
bool explorerClientConnected(const App* app);
// The page may post node calls: a client and a worker exist and no
// screenshot sweep is running (its surfaces must not change what they show).
bool explorerMayCallNode(const App* app);
// The text as the style shows it (upper case for the upper-case styles).
std::string explorerStyled(TypeStyle style, const char* text);
// The record the page's pieces fill for tests, reset at the start of a frame.
ExplorerPageLayout& explorerPageLayoutRecord();

}  // namespace quorvex::ui
