#pragma once
// The console output view's pure side: the wrapped layout of the visible
// lines, hit testing on it, the keys that decide when the visible list and
// the layout are rebuilt, the context word, and the geometry of the edge
// fade and the stripes. Text is measured through ConsoleTextMeasure so all
// of it runs without ImGui; ImFontConsoleMeasure is the real measure.
#include "ui/pages/console/console_store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace quorvex::ui {

struct ConsoleTextPos;
struct ConsoleSelection;

class ConsoleTextMeasure {
public:
    virtual ~ConsoleTextMeasure() = default;
    // Width of the run [begin, end), unwrapped.
    virtual float textWidth(const char* begin, const char* end) const = 0;
    // The first byte of the next row when [begin, end) is wrapped at
    // wrapWidth; a position within [begin, end].
    virtual const char* wrapPosition(const char* begin, const char* end, float wrapWidth) const = 0;
};

// A font at a fixed size: the output region's font and zoomed size when made.
class ImFontConsoleMeasure final : public ConsoleTextMeasure {
public:
    ImFontConsoleMeasure(ImFont* font, float size) : font_(font), size_(size) {}
    float textWidth(const char* begin, const char* end) const override;
    const char* wrapPosition(const char* begin, const char* end, float wrapWidth) const override;

private:
    ImFont* font_;
    float size_;
};

struct ConsoleLayoutRow {
    std::uint32_t start = 0;  // byte
    std::uint32_t end = 0;    // byte, exclusive
    float top = 0.0f;         // inside the line
    float height = 0.0f;
};

// One entry per visible line, in visible-list order.
struct ConsoleLayoutCache {
    std::vector<std::vector<ConsoleLayoutRow>> rows;
    std::vector<float> heights;  // rows plus the line spacing
    std::vector<float> tops;     // from the top of the content
    // Rows of all lines before each line: the stripes' running row number.
    std::vector<std::uint32_t> firstRow;
    float totalHeight = 0.0f;

    std::size_t size() const { return heights.size(); }
};

// Rows of one text. A newline never starts, ends or lies inside a row; a text
// of only newlines (or none at all) gets one empty row; every other row holds
// at least one whole character.
void layoutConsoleText(std::string_view text, const ConsoleTextMeasure& measure, float wrapWidth, float lineHeight,
                       std::vector<ConsoleLayoutRow>& rows);

// Lays out the visible lines of the store. Keeps the row vectors' storage
// from the last rebuild.
void rebuildConsoleLayout(ConsoleLayoutCache& cache, const ConsoleOutputBuffer& store,
                          const std::vector<std::uint32_t>& visible, const ConsoleTextMeasure& measure,
                          float wrapWidth, float lineHeight, float lineSpacing);

// Available width less both gutters, or 0 (wrap at every chance) when that
// leaves 50 units or less.
float consoleWrapWidth(float availableWidth, float gutter);

// Changes whenever the visible list, the wrap width, the line height, the
// line spacing or the zoom changes. Wrapping 64-bit arithmetic.
std::int64_t consoleLayoutKey(std::int64_t visibleVersion, float wrapWidth, float lineHeight, float lineSpacing,
                              float zoom);

// Changes with the store generation, every byte of the filter text and each
// of the four toggles. Wrapping 64-bit arithmetic.
std::int64_t consoleFilterKey(std::uint64_t generation, const char* filterText, const ConsoleLineFilter& toggles);

// First visible line whose bottom reaches y (content coordinates); size()
// when none does.
std::size_t consoleFirstLineReaching(const ConsoleLayoutCache& cache, float y);

// Visible-list index and byte column under a point given relative to the
// text origin. (0, 0) with no visible line.
struct ConsoleHit {
    std::size_t visibleIndex = 0;
    std::uint32_t column = 0;
};
ConsoleHit consoleHitTest(const ConsoleLayoutCache& cache, const ConsoleOutputBuffer& store,
                          const std::vector<std::uint32_t>& visible, const ConsoleTextMeasure& measure, float x,
                          float y);

// The selected byte range of a store line: from/to clamped to its length.
// Empty (has false) when the selection does not reach the line.
struct ConsoleLineRange {
    bool has = false;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
};
ConsoleLineRange consoleLineSelection(const ConsoleSelection& selection, std::int32_t storeLine, std::size_t length);

// The start and end in order, by line and then by column.
void orderConsoleSelection(const ConsoleSelection& selection, ConsoleTextPos& first, ConsoleTextPos& last);

// The run of ASCII letters and digits at or just before column; empty when
// neither the byte there nor the one before is one.
std::string consoleContextWord(std::string_view text, std::size_t column);
// The word as the menu shows it: 23 bytes or more become the first 12, "…"
// and the last 6.
std::string consoleContextWordShown(const std::string& word);

// " ... }" or " ... ]" after a collapsed line, by its last non-blank byte.
std::string consoleCollapsedSuffix(std::string_view text);

// Leading spaces of a line: its indent guides stand at every even column
// below it.
std::size_t consoleLeadingSpaces(std::string_view text);

// ---- Edge fade ----

struct ConsoleFadeInput {
    float viewTop = 0.0f;
    float viewHeight = 0.0f;
    float fontSize = 0.0f;
    float scrollY = 0.0f;
    float scrollMaxY = 0.0f;
    bool following = true;
};

struct ConsoleFade {
    float top = 0.0f;
    float bottom = 0.0f;
    float zone = 0.0f;
    bool fadeTop = false;
    bool fadeBottom = false;

    bool any() const { return zone > 0.0f && (fadeTop || fadeBottom); }
    // Factor in [0, 1] for a vertex at screen y; the smaller of both edges.
    float factor(float y) const;
};

ConsoleFade consoleFade(const ConsoleFadeInput& in);
// The empty space below the content: the fade zone's height.
float consoleFadeZone(float viewHeight, float fontSize);

// ---- Stripes and the moving band ----

// Schema values as read (negative: absent).
struct ConsoleStripeInput {
    float lineAlpha = -1.0f;  // scanline-line-alpha
    float speed = -1.0f;      // scanline-speed
    float height = -1.0f;     // scanline-height
    float alpha = -1.0f;      // scanline-alpha
    float textLineHeight = 0.0f;
    float fontSize = 0.0f;
    float zoom = 1.0f;
    float viewTop = 0.0f;
    float viewHeight = 0.0f;
    double time = 0.0;
};

struct ConsoleStripes {
    float rowHeight = 0.0f;
    int oddAlpha = 20;   // black
    int evenAlpha = 10;  // white
    bool band = false;
    float bandTop = 0.0f;
    float bandHeight = 0.0f;
    int bandAlpha = 8;
};

ConsoleStripes consoleStripes(const ConsoleStripeInput& in);

}  // namespace quorvex::ui
