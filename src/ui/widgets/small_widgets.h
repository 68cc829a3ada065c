#pragma once
// Small shared widgets: the warning label, the tooltip, the empty-state
// block, centred text, the copyable text box and the copy-value field, and
// two text helpers (middle truncation, grouping with spaces). Sizes scale by
// the effective scale unless noted. Main thread only, inside an ImGui frame.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace quorvex::ui {

// The Material warning icon in the large icon font, then the text wrapped at
// the window's edge, centred on the icon; both in colour.
void WarningLabel(const char* text, ImU32 colour);

// A printf-style tooltip with padding (8 s, 4 s) over the popup background
// at alpha 0.85.
void Tooltip(const char* format, ...) IM_FMTARGS(1);

// A block centred in the available region: optional icon (XL icon font),
// title (Subtitle1), optional hint (Body2, wrapped to min(360 s, width - 40 s)).
void RenderEmptyState(const char* icon, const char* title, const char* hint = nullptr);

// One line centred in the current window, in the current font.
void TextCentered(std::string_view text, ImU32 colour);

// A framed box of the width showing the text (wrapped to the inner width,
// word by word and each line centred when centred); at least minHeight
// tall. Hover shows the hand and the "copy" tooltip; true when clicked.
bool CopyableTextBox(const char* id, const char* text, float width, float minHeight = 0.0f, bool centred = false);

// The value grouped in fours in a box centred in the available width; a
// click puts the value itself (without the spaces) on the clipboard.
void CopyValueField(const char* id, const char* value);
// A file's path in a box centred in the available width, as the user knows
// it (util::Platform::shownPath), not grouped: a path is read, not typed
// back. Too long for a line, it wraps; a click copies the path itself.
void CopyPathField(const char* id, const std::string& path);

// The text shortened in the middle ("abcdef...uvwxyz") to fit maxWidth in
// the font at fontSize. Unchanged when it fits, has 6 bytes or fewer, or
// there is no font or width; counts bytes (meant for addresses and ids).
std::string truncateMiddle(std::string_view text, ImFont* font, float fontSize, float maxWidth);

// A space after every n bytes, none at the end; n of 0 or at least the
// length gives the text unchanged.
std::string insertSpacesEvery(std::string_view text, std::size_t n);

// text as an ImGui format string that shows it as it stands (percent signs
// doubled), for a slider's shown value.
std::string asSliderFormat(std::string_view text);

// A float slider whose shown value sits in the track on the side away from
// the thumb (left while the thumb is in the right half, else right), so the
// thumb never covers it. True when the value changed.
bool SliderValueBesideThumb(const char* id, float* value, float lo, float hi, std::string_view shown,
                            ImGuiSliderFlags flags = 0);

// Where the lines of wrapped text end: a line breaks only at blanks and at
// newlines, never after a dot or comma inside a word, so a host name
// ("mirror.quorvex.example") stays whole; a word too long for a line is cut
// between characters (at least one per line). The blanks and newlines
// between lines are dropped. Offsets into text; width measures a piece.
struct TextLine {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::vector<TextLine> breakTextLines(std::string_view text, float wrapWidth,
                                     const std::function<float(std::string_view)>& width);
std::vector<TextLine> wrapTextLines(std::string_view text, ImFont* font, float fontSize, float wrapWidth);
// The text with its lines joined by "\n", ready to draw without wrapping;
// its own newlines stay, empty lines too.
std::string wrapWholeWords(std::string_view text, ImFont* font, float fontSize, float wrapWidth);

// Text wrapped at the window's edge like ImGui::TextWrapped, with the line
// breaks of wrapTextLines; the current font and text colour.
void TextWrappedWhole(std::string_view text);

}  // namespace quorvex::ui
