#pragma once
// Release notes in a small Markdown subset, drawn with our own word wrap:
// "#" headings (H6, "##" and deeper Subtitle2), "- ", "* " and "+ " bullets,
// **bold** (Subtitle2) and `inline code` (Mono on a tinted background);
// everything else is a Body2 paragraph line. Parsing a line into spans and
// laying the spans out are separate steps over a measure function, so both
// run without fonts. Main thread only.
#include <functional>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace quorvex::ui {

// Draws text from the cursor, width wide (0 or less: the available width),
// then leaves the cursor there and adds a spacer of the height used.
// Nothing at all when the width comes out at 1 or less.
void RenderReleaseNotes(std::string_view text, float width);

// ---- pure pieces, exposed for tests ----

enum class ReleaseNoteFont : int { H6 = 0, Subtitle2, Body2, Mono };
inline constexpr int kReleaseNoteFontCount = 4;

struct ReleaseNoteColors {
    ImU32 text = 0;            // on-surface
    ImU32 bullet = 0;          // on-surface-medium
    ImU32 code = 0;            // primary
    ImU32 codeBackground = 0;  // on-surface at alpha 0x1a
};

enum class ReleaseNoteLineKind { Blank, Heading, Bullet, Paragraph };

struct ReleaseNoteLine {
    ReleaseNoteLineKind kind = ReleaseNoteLineKind::Blank;
    int level = 0;               // number of "#" of a heading
    std::string_view text;       // heading, item or paragraph text
};

// One line without its "\n"; a trailing "\r" is dropped and leading blanks
// and tabs are skipped.
ReleaseNoteLine ClassifyReleaseNoteLine(std::string_view line);

struct ReleaseNoteSpan {
    std::string_view text;
    ReleaseNoteFont font = ReleaseNoteFont::Body2;
    ImU32 color = 0;
    bool code = false;
};

// Plain runs in the line's font and colour, **bold** in Subtitle2, `code`
// in Mono and the code colour. A marker without its closing partner stays
// as text; markers do not nest. Spans point into text.
std::vector<ReleaseNoteSpan> ParseReleaseNoteSpans(std::string_view text, ReleaseNoteFont font, ImU32 color,
                                                   const ReleaseNoteColors& colors);

// Width of a text in a font at that font's size.
using ReleaseNoteMeasure = std::function<float(ReleaseNoteFont font, std::string_view text)>;

struct ReleaseNoteMetrics {
    float scale = 1.0f;                           // effective scale
    float fontSize[kReleaseNoteFontCount] = {};   // by ReleaseNoteFont
};

struct ReleaseNoteItem {
    enum class Kind { Text, CodeBackground };
    Kind kind = Kind::Text;
    ImVec2 pos;              // relative to the start position
    ImVec2 max;              // CodeBackground: bottom right corner
    std::string_view text;   // Text: a word (or the bullet mark)
    ReleaseNoteFont font = ReleaseNoteFont::Body2;
    ImU32 color = 0;
};

struct ReleaseNoteLayout {
    std::vector<ReleaseNoteItem> items;  // in drawing order
    float height = 0.0f;                 // never negative
};

ReleaseNoteLayout LayoutReleaseNotes(std::string_view text, float width, const ReleaseNoteMetrics& metrics,
                                     const ReleaseNoteColors& colors, const ReleaseNoteMeasure& measure);

}  // namespace quorvex::ui
