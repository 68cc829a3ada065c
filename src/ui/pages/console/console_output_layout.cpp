/*
 * Computes the output view's geometry without drawing. Each visible store line is split into
 * wrapped rows by a ConsoleTextMeasure, and rebuildConsoleLayout stacks those rows into per-line
 * tops and heights in a ConsoleLayoutCache. consoleFirstLineReaching and consoleHitTest search
 * that cache, so it must have been rebuilt for the same visible list first. The two key functions
 * let the caller skip rebuilds when nothing that affects layout has changed. Selection ranges, the
 * context word, the fold suffix and the indent count work on raw line bytes, and the fade and
 * stripe functions turn scroll and schema values into plain numbers for the renderer.
 */
#include "ui/pages/console/console_output_layout.h"

#include "ui/pages/console/console_tab.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace quorvex::ui {

namespace {

// Bytes of the UTF-8 character starting at p, at most up to end.
std::size_t charBytes(const char* p, const char* end) {
    // Length is read from the lead byte alone: 0xF0 and up gives 4, 0xE0 and up 3, 0xC0 and up 2,
    // and anything else (ASCII or a stray continuation byte) 1. The min keeps a cut-off sequence
    // at the end of the run from stepping past end; for example, a lead 0xE2 with only 2 bytes
    // left gives 2.
    const auto c = static_cast<unsigned char>(*p);
    std::size_t n = 1;
    if (c >= 0xF0) {
        n = 4;
    } else if (c >= 0xE0) {
        n = 3;
    } else if (c >= 0xC0) {
        n = 2;
    }
    return std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
}

// Only ASCII digits and letters count, so underscores, punctuation and every byte of a multi-byte
// character end a word.
bool isWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Truncates toward zero before clamping, so 254.9 gives 254 and -3 gives 0.
int clampAlpha(float v) { return std::clamp(static_cast<int>(v), 0, 255); }

}  // namespace

float ImFontConsoleMeasure::textWidth(const char* begin, const char* end) const {
    // Without a font, or for an empty or reversed run, the width is 0, so callers still get a
    // number.
    if (!font_ || begin >= end) return 0.0f;
    return font_->CalcTextSizeA(size_, FLT_MAX, 0.0f, begin, end).x;
}

const char* ImFontConsoleMeasure::wrapPosition(const char* begin, const char* end, float wrapWidth) const {
    // Returning end means the whole run fits, and layoutConsoleText then makes one row of it.
    if (!font_ || begin >= end) return end;
    return font_->CalcWordWrapPosition(size_, begin, end, wrapWidth);
}

void layoutConsoleText(std::string_view text, const ConsoleTextMeasure& measure, float wrapWidth, float lineHeight,
                       std::vector<ConsoleLayoutRow>& rows) {
    // rows is cleared rather than replaced, so a vector reused by rebuildConsoleLayout keeps its
    // capacity.
    rows.clear();
    const char* const base = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    float top = 0.0f;
    // Each pass makes one row starting at pos, and newlines are skipped at the top of the loop so
    // they never belong to a row. For example, "ab\n\ncd" with a wide wrap gives rows [0,2) and
    // [4,6); the empty line between them gets no row.
    while (pos < size) {
        if (text[pos] == '\n') {
            ++pos;
            continue;
        }
        // The row search is bounded by the current newline-delimited line, so wrapping never
        // crosses a newline.
        std::size_t lineEnd = text.find('\n', pos);
        if (lineEnd == std::string_view::npos) lineEnd = size;
        const char* wrap = measure.wrapPosition(base + pos, base + lineEnd, wrapWidth);
        // A null result falls back to the line end, and any other result is clamped into [pos,
        // lineEnd], so the row never starts before pos or runs past the newline.
        std::size_t end = wrap ? static_cast<std::size_t>(std::clamp(wrap, base + pos, base + lineEnd) - base) : lineEnd;
        // A width too small for anything still moves on by a whole character.
        if (end <= pos) end = pos + charBytes(base + pos, base + lineEnd);
        // Row tops are relative to the line's first row, so the n-th row sits at n times
        // lineHeight.
        rows.push_back(ConsoleLayoutRow{static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(end), top, lineHeight});
        top += lineHeight;
        pos = end;
    }
    // This happens only for empty or all-newline text. It keeps every line at least one row tall,
    // so its height and hit testing stay defined.
    if (rows.empty()) rows.push_back(ConsoleLayoutRow{0, 0, 0.0f, lineHeight});
}

void rebuildConsoleLayout(ConsoleLayoutCache& cache, const ConsoleOutputBuffer& store,
                          const std::vector<std::uint32_t>& visible, const ConsoleTextMeasure& measure,
                          float wrapWidth, float lineHeight, float lineSpacing) {
    const std::size_t count = visible.size();
    // Shrinking keeps the surviving row vectors and their storage.
    cache.rows.resize(count);
    cache.heights.resize(count);
    cache.tops.resize(count);
    cache.firstRow.resize(count);
    float top = 0.0f;
    std::uint32_t rowCount = 0;
    // Lines are stacked in visible order: each top is the sum of earlier heights, and firstRow is
    // the sum of earlier row counts. With lineHeight 16 and spacing 2, a 3-row line followed by a
    // 1-row line gives tops 0 and 50, heights 50 and 18, firstRow 0 and 3, and totalHeight 68.
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<ConsoleLayoutRow>& rows = cache.rows[i];
        layoutConsoleText(store.lineAt(visible[i]).text, measure, wrapWidth, lineHeight, rows);
        // Spacing is added once per line, not once per wrapped row.
        const float height = static_cast<float>(rows.size()) * lineHeight + lineSpacing;
        cache.tops[i] = top;
        cache.heights[i] = height;
        cache.firstRow[i] = rowCount;
        top += height;
        rowCount += static_cast<std::uint32_t>(rows.size());
    }
    // The view reserves totalHeight as scrollable content, so it covers every visible line, not
    // only those on screen.
    cache.totalHeight = top;
}

// For example, 400 wide with gutter 8 gives 384, while 60 wide with gutter 8 leaves 44, which is
// 50 or less, so 0.
float consoleWrapWidth(float availableWidth, float gutter) {
    const float width = availableWidth - 2.0f * gutter;
    return width > 50.0f ? width : 0.0f;
}

std::int64_t consoleLayoutKey(std::int64_t visibleVersion, float wrapWidth, float lineHeight, float lineSpacing,
                              float zoom) {
    // Truncates toward zero through int64 and then reinterprets as unsigned, so negative inputs
    // wrap into large values.
    const auto cut = [](float v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); };
    // Each float is scaled before truncation so that sub-unit changes still count: wrap width,
    // line height and spacing by 16, zoom by 1000. A change smaller than a sixteenth of a unit can
    // leave the key the same and so skip a rebuild.
    std::uint64_t k = static_cast<std::uint64_t>(visibleVersion) * 131000393u + cut(wrapWidth * 16.0f);
    k = k * 131u + cut(lineHeight * 16.0f);
    k = k * 131u + cut(lineSpacing * 16.0f);
    k = k * 131u + cut(zoom * 1000.0f);
    return static_cast<std::int64_t>(k);
}

std::int64_t consoleFilterKey(std::uint64_t generation, const char* filterText, const ConsoleLineFilter& toggles) {
    std::uint64_t k = generation * 1000003u;
    // A null filterText is treated like an empty one, and every byte is folded in, in order.
    for (const char* c = filterText; c && *c; ++c) k = k * 131u + static_cast<unsigned char>(*c);
    // The four toggles fill the low four bits of one extra step, so each toggle moves the key by a
    // different amount.
    k = k * 16u + (toggles.showDaemonOutput ? 8u : 0u) + (toggles.errorsOnly ? 4u : 0u) +
        (toggles.showRpcTrace ? 2u : 0u) + (toggles.showAppOutput ? 1u : 0u);
    return static_cast<std::int64_t>(k);
}

// Binary search for the first line whose bottom (top plus height) is at or past y. It relies on
// tops increasing, which rebuildConsoleLayout ensures. With tops 0 and 50 and heights 50 and 18, y
// 49 gives 0, y 51 gives 1, and y 100 gives 2, which is size().
std::size_t consoleFirstLineReaching(const ConsoleLayoutCache& cache, float y) {
    std::size_t lo = 0;
    std::size_t hi = cache.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (cache.tops[mid] + cache.heights[mid] >= y) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

ConsoleHit consoleHitTest(const ConsoleLayoutCache& cache, const ConsoleOutputBuffer& store,
                          const std::vector<std::uint32_t>& visible, const ConsoleTextMeasure& measure, float x,
                          float y) {
    // Returns the default hit when the cache is empty or was built for a different visible list,
    // since the indices would not line up.
    if (cache.size() == 0 || visible.size() != cache.size()) return {};
    // The last line whose top is at or above the point, else the first.
    const auto after = std::upper_bound(cache.tops.begin(), cache.tops.end(), y);
    // A y above the content lands on the first line, and a y below it on the last line.
    const std::size_t line = after == cache.tops.begin() ? 0 : static_cast<std::size_t>(after - cache.tops.begin()) - 1;
    const std::vector<ConsoleLayoutRow>& rows = cache.rows[line];
    const float inLine = y - cache.tops[line];
    std::size_t r = 0;
    while (r + 1 < rows.size() && rows[r + 1].top <= inLine) ++r;
    const ConsoleLayoutRow& row = rows[r];

    // The column defaults to the row's start, which is the result when x is at or left of the text
    // origin.
    ConsoleHit hit{line, row.start};
    if (x <= 0.0f) return hit;
    const std::string& text = store.lineAt(visible[line]).text;
    const char* const base = text.data();
    // Row bounds are clamped to the text's current size, so every read stays inside the string.
    const char* const rowEnd = base + std::min<std::size_t>(row.end, text.size());
    const char* p = base + std::min<std::size_t>(row.start, text.size());
    float before = 0.0f;
    // Walks the row one whole character at a time and picks the boundary nearest to x, so a point
    // before a character's midpoint lands before it. With 8-unit characters, x 3 gives the row
    // start and x 5 gives the next byte.
    while (p < rowEnd) {
        const char* next = p + charBytes(p, rowEnd);
        // Width is measured from the row start on every step, the same way paintOutput's xAt
        // places the text, so carets line up with drawn characters.
        const float after = measure.textWidth(base + row.start, next);
        if (x < (before + after) * 0.5f) {
            hit.column = static_cast<std::uint32_t>(p - base);
            return hit;
        }
        before = after;
        p = next;
    }
    // A point past every midpoint puts the column at the row's end.
    hit.column = static_cast<std::uint32_t>(rowEnd - base);
    return hit;
}

void orderConsoleSelection(const ConsoleSelection& selection, ConsoleTextPos& first, ConsoleTextPos& last) {
    first = selection.start;
    last = selection.end;
    // When the lines are equal the columns are compared, and equal positions stay as given.
    if (last.line < first.line || (last.line == first.line && last.column < first.column)) std::swap(first, last);
}

ConsoleLineRange consoleLineSelection(const ConsoleSelection& selection, std::int32_t storeLine, std::size_t length) {
    // An inactive selection covers nothing, even when start and end are set.
    if (!selection.active) return {};
    ConsoleTextPos a;
    ConsoleTextPos b;
    orderConsoleSelection(selection, a, b);
    if (storeLine < a.line || storeLine > b.line) return {};
    const auto clampColumn = [length](std::int32_t column) {
        // Negative columns become 0, and columns past the end become length.
        return static_cast<std::uint32_t>(std::min<std::size_t>(length, static_cast<std::size_t>(std::max(column, 0))));
    };
    ConsoleLineRange range;
    range.has = true;
    range.from = storeLine == a.line ? clampColumn(a.column) : 0;
    range.to = storeLine == b.line ? clampColumn(b.column) : static_cast<std::uint32_t>(length);
    return range;
}

std::string consoleContextWord(std::string_view text, std::size_t column) {
    column = std::min(column, text.size());
    const auto at = [&](std::size_t i) { return i < text.size() && isWordByte(static_cast<unsigned char>(text[i])); };
    // A word is found when the column is on a word byte or just after one, so a caret right after
    // a word still picks it. In "x = abc;", column 7 (the ';') gives "abc", while column 3 (the
    // blank after '=') gives an empty string.
    if (!at(column) && !(column > 0 && at(column - 1))) return {};
    std::size_t begin = column;
    while (begin > 0 && at(begin - 1)) --begin;
    std::size_t end = column;
    while (at(end)) ++end;
    return std::string(text.substr(begin, end - begin));
}

std::string consoleContextWordShown(const std::string& word) {
    // Words under 23 bytes are shown unchanged. Longer ones keep their first 12 and last 6 bytes;
    // a 30-byte word shows bytes 0 to 11 and 24 to 29.
    if (word.size() < 23) return word;
    return word.substr(0, 12) + "\xe2\x80\xa6" + word.substr(word.size() - 6);
}

std::string consoleCollapsedSuffix(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // Only a trailing '[' selects ']'; every other ending, including a blank or empty text, gives
    // '}'.
    const char closer = (last != std::string_view::npos && text[last] == '[') ? ']' : '}';
    return std::string(" ... ") + closer;
}

std::size_t consoleLeadingSpaces(std::string_view text) {
    // An empty or all-space line counts every byte as indent. Only spaces count, not tabs.
    const std::size_t n = text.find_first_not_of(' ');
    return n == std::string_view::npos ? text.size() : n;
}

// ---- Edge fade ----

float consoleFadeZone(float viewHeight, float fontSize) { return std::min(0.18f * viewHeight, 3.0f * fontSize); }

ConsoleFade consoleFade(const ConsoleFadeInput& in) {
    ConsoleFade fade;
    fade.top = in.viewTop;
    fade.bottom = in.viewTop + in.viewHeight;
    fade.zone = consoleFadeZone(in.viewHeight, in.fontSize);
    // The top edge fades once the view is scrolled more than one unit down.
    fade.fadeTop = in.scrollY > 1.0f;
    // Reading back: the bottom always fades, even with nothing below yet.
    const float maxY = in.following ? in.scrollMaxY : std::max(in.scrollMaxY, in.scrollY + 10.0f);
    // When not following at scrollY 0 with scrollMaxY 0, maxY becomes 10, so the bottom fades.
    // When following with scrollMaxY 0, the bottom does not fade.
    fade.fadeBottom = maxY > 0.0f && in.scrollY < maxY - 1.0f;
    return fade;
}

float ConsoleFade::factor(float y) const {
    // A zero or negative zone turns the fade off.
    if (zone <= 0.0f) return 1.0f;
    float f = 1.0f;
    // The factor rises linearly from 0 at the edge to 1 one zone away. With zone 30 and top 100, a
    // vertex at y 115 gets 0.5.
    if (fadeTop && y < top + zone) f = std::min(f, (y - top) / zone);
    if (fadeBottom && y > bottom - zone) f = std::min(f, (bottom - y) / zone);
    // Points beyond the view's edges clamp to 0.
    return std::clamp(f, 0.0f, 1.0f);
}

// ---- Stripes ----

ConsoleStripes consoleStripes(const ConsoleStripeInput& in) {
    ConsoleStripes s;
    // A measured text line height is used when there is one. Otherwise the height comes from font
    // size times zoom plus 2, so font 14 at zoom 1.5 gives 23.
    s.rowHeight = in.textLineHeight > 1.0f ? in.textLineHeight : in.fontSize * in.zoom + 2.0f;
    // A negative lineAlpha keeps the struct's default alphas. Otherwise the odd stripes are 10
    // above the even ones, capped at 255.
    if (in.lineAlpha >= 0.0f) {
        const int a = clampAlpha(in.lineAlpha);
        s.evenAlpha = a;
        s.oddAlpha = std::min(a + 10, 255);
    }
    const float h = s.rowHeight;
    // Negative schema values fall back to speed 40, a band two rows tall, and band alpha 8.
    const float speed = in.speed >= 0.0f ? in.speed : 40.0f;
    const float height = in.height >= 0.0f ? in.height : 2.0f * h;
    s.bandAlpha = in.alpha >= 0.0f ? clampAlpha(in.alpha) : 8;
    // The band exists only with a real view, a row height of at least 1, a positive speed and a
    // nonzero alpha.
    s.band = in.viewHeight > 1.0f && h >= 1.0f && speed > 0.0f && s.bandAlpha > 0;
    if (s.band) {
        // The band height is snapped to a whole number of rows, at least one. With rows of 20,
        // height 50 rounds 2.5 up to 3 rows (60), while height 25 rounds to 1 row (20).
        const float steps = std::round(height / h);
        s.bandHeight = steps > 1.0f ? h * steps : h;
        // Position cycles with time over the view height plus the band height, starting one band
        // above the view, so the band enters at the top and leaves completely before wrapping. At
        // speed 40 with view 200 and band 40, time 3 gives 120 mod 240, which is 120, so bandTop
        // is viewTop plus 80.
        s.bandTop = static_cast<float>(std::fmod(static_cast<double>(speed) * in.time,
                                                 static_cast<double>(in.viewHeight + s.bandHeight))) +
                    in.viewTop - s.bandHeight;
    }
    return s;
}

}  // namespace quorvex::ui
