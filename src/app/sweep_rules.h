#pragma once
// The screenshot sweep's fixed table of surfaces and its small decisions:
// which themes a sweep runs through, which surfaces a filter keeps, where an
// image goes and what the index file says. Pure functions, no App.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_types.h"

namespace quorvex::sweep_rules {

// One row of the catalogue: the surface id doubles as the image folder and
// the index heading, so the ids are part of the output format.
struct SurfaceRow {
    const char* id;
    NavPage page;
    int settleFrames;  // frames drawn before the capture
};

inline constexpr int kPageSettleFrames = 4;
inline constexpr int kNamedSettleFrames = 8;
// Rows 0..11 are the pages (a tabs sweep); the rest are named surfaces.
inline constexpr std::size_t kPageSurfaceCount = 12;
inline constexpr std::size_t kSurfaceCount = 110;

extern const std::array<SurfaceRow, kSurfaceCount> kSurfaceTable;

// The row with this id; null when none has it.
const SurfaceRow* findSurfaceRow(std::string_view id);

// The named rows whose screens are not built yet: a full sweep skips them
// and says so in the log. A row leaves this list when its screen is built
// and its set-up joins the catalogue.
inline constexpr std::array<std::string_view, 0> kNotBuiltSurfaces = {};
bool surfaceNotBuiltYet(std::string_view id);

struct SkinEntry {
    std::string id;
    bool valid = false;
};

// The themes of a sweep in sweep order: the valid ones in catalogue order;
// only the active one with currentOnly; only "dark" with a non-empty filter
// value. Empty when no theme is valid (the sweep does not start).
std::vector<std::string> chooseSkins(const std::vector<SkinEntry>& catalogue, bool currentOnly,
                                     const std::string& activeId, std::string_view onlyFilter);

// Whether a surface stays under the filter value: its id occurs somewhere in
// the value, so one value lists several ids ("overview,settings").
bool keepsSurface(std::string_view id, std::string_view onlyFilter);

// A theme id as one safe path segment: letters, digits, '-' and '_' stay,
// everything else becomes '_'; an empty id reads "default".
std::string fileSegment(std::string_view text);

// <outputDir>/<surface id>/<theme segment>.png
std::string imagePath(const std::string& outputDir, std::string_view surfaceId, std::string_view skinId);

// Page name of the index headings ("page" beyond the table).
const char* pageName(int page);

struct IndexSurface {
    std::string id;
    int page = 0;
};

// The text of index.md for the surfaces and themes of a full sweep.
std::string indexMarkdown(const std::vector<IndexSurface>& surfaces, const std::vector<std::string>& skins);

// One frame of a settling surface: captured when nothing is left to wait.
struct SettleStep {
    bool captureReady = false;
    int settleLeft = 0;
};
SettleStep settleStep(int settleLeft);

// A surface that is ready but still animates is drawn again rather than
// captured, up to kMaxMovingFrames more frames; after that
// it is captured as it is.
inline constexpr int kMaxMovingFrames = 30;
struct MovingHold {
    bool hold = false;       // not this frame
    bool gaveUp = false;     // captured although it still moves
    int movingFrames = 0;    // frames held so far for this surface
};
MovingHold holdWhileMoving(bool moving, int movingFrames);

// A window drawn in a captured frame. A dialog's card is also past the
// window when it has to scroll to show all it holds.
struct DrawnWindow {
    std::string name;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool dialogCard = false;
    float hiddenBelow = 0.0f;  // content height the card cannot show
};
// The windows of a captured frame that reach past a display of this size
// (by more than a pixel), in the order given.
std::vector<std::string> windowsPastTheDisplay(const std::vector<DrawnWindow>& windows, float width, float height);

// What a captured picture showed, for its log line: the balances the home
// page's cards drew and the connection state of the status bar's two sides.
struct CaptureFacts {
    double shownTotal = 0.0;
    double shownShielded = 0.0;
    double shownTransparent = 0.0;
    std::string connectionText;  // the left side's connection word
    std::string statusText;      // the right side's status text; empty for none
};
// "shown 15.75000000 / 12.50000000 / 3.25000000; connection Connected; status -"
std::string captureRecord(const CaptureFacts& facts);

}  // namespace quorvex::sweep_rules
