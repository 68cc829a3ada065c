/*
 * Shared helpers for the image and folder pickers: folder queries and listings over
 * std::filesystem, UTF-8 aware text fitting with an ellipsis, and the pickers' overlay spec,
 * toolbar button and path bar. The folder functions use the error_code overloads, so a failing
 * path yields an empty or partial answer instead of an exception. The fitting functions step over
 * whole UTF-8 characters with the anonymous helpers and measure with the given font, falling back
 * to ImGui's current one. One process-wide probe function, held in a function-local static, is
 * called for each picker item when set.
 */
#include "ui/widgets/picker_common.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/sort_orders.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace fs = std::filesystem;

namespace {

// Function-local static, built on first use; it holds the probe for the whole process.
PickerItemProbe& probe() {
    static PickerItemProbe p;
    return p;
}

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the character after the one starting at pos.
std::size_t nextCharStart(std::string_view text, std::size_t pos) {
    // At or past the end there is no next character, so the end itself is returned.
    if (pos >= text.size()) return text.size();
    ++pos;
    while (pos < text.size() && isContinuationByte(text[pos])) ++pos;
    // Example: in "é" (bytes C3 A9) from 0 the step lands on 1, skips the continuation byte and
    // returns 2.
    return pos;
}

// Byte offset where the character ending at end starts.
std::size_t lastCharStart(std::string_view text, std::size_t end) {
    // No character ends at 0, so 0 is returned rather than stepping below it.
    if (end == 0) return 0;
    std::size_t pos = end - 1;
    while (pos > 0 && isContinuationByte(text[pos])) --pos;
    // Example: "aé" with end 3 starts at 2, a continuation byte, steps to 1 (C3) and returns 1.
    return pos;
}

// Single-line width: FLT_MAX as limit and a wrap width of 0 keep CalcTextSizeA from breaking the
// text.
float textWidth(ImFont* font, float size, std::string_view text) {
    if (!font) font = ImGui::GetFont();
    // Empty text or no font at all measures 0 without calling into the font.
    if (!font || text.empty()) return 0.0f;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

}  // namespace

// An empty path is rejected up front; any filesystem error also reads as not a folder.
bool isExistingFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

// Example: "/a/b/../c/" becomes "/a/c/" after lexical_normal, then "/a/c" once the trailing
// separators go; "/" keeps its size of 1 and stays.
std::string normalisedFolder(const std::string& dir) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(dir), ec);
    // When no absolute form can be had, the input is returned unchanged.
    if (ec) return dir;
    std::string out = absolute.lexically_normal().string();
    // "/a/b/" and "/a/b" are one folder; without this, up from the first
    // would land on the second.
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out.empty() ? dir : out;
}

std::string parentFolder(const std::string& dir) {
    const fs::path path(dir);
    const fs::path parent = path.parent_path();
    // The root's parent_path is the root itself and a bare name has an empty parent; both give an
    // empty string so callers can stop going up.
    if (parent.empty() || parent == path) return {};
    return parent.string();
}

std::string joinFolder(const std::string& dir, const std::string& name) { return (fs::path(dir) / name).string(); }

// seen counts every entry read, skipped or kept, so maxEntries bounds the work on huge folders.
FolderListing listFolder(const std::string& dir, std::size_t maxEntries, bool hideDotNames,
                         bool (*keepFile)(std::string_view name)) {
    FolderListing out;
    std::error_code ec;
    fs::directory_iterator it(fs::path(dir), ec);
    if (ec) return out;
    std::size_t seen = 0;
    for (const fs::directory_iterator end; it != end && seen < maxEntries;) {
        ++seen;
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        // Directories are kept without consulting keepFile; files need keepFile set, a
        // regular-file type and keepFile's approval.
        if (!name.empty() && !(hideDotNames && name.front() == '.')) {
            std::error_code typeError;
            // The typeError result is ignored: an entry whose type cannot be read is simply not
            // kept.
            if (entry.is_directory(typeError)) {
                out.folders.push_back(std::move(name));
            } else if (keepFile && entry.is_regular_file(typeError) && keepFile(name)) {
                out.files.push_back(std::move(name));
            }
        }
        // The non-throwing increment; an error here ends the loop and keeps what was gathered so
        // far.
        it.increment(ec);
        if (ec) break;
    }
    sortCaseInsensitive(out.folders);
    sortCaseInsensitive(out.files);
    return out;
}

// Characters are dropped one at a time from the front and the rest remeasured each time until the
// ellipsis plus the rest fits.
std::string fitTextFromFront(std::string_view text, ImFont* font, float fontSize, float maxWidth) {
    if (textWidth(font, fontSize, text) <= maxWidth) return std::string(text);
    const float ellipsis = textWidth(font, fontSize, kEllipsis);
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = nextCharStart(text, start);
        // Keep the last character whatever its width.
        if (next >= text.size()) break;
        start = next;
        if (ellipsis + textWidth(font, fontSize, text.substr(start)) <= maxWidth) break;
    }
    return std::string(kEllipsis) + std::string(text.substr(start));
}

// The characters are counted first so the loop can stop once only keep of them remain.
std::string fitTextFromEnd(std::string_view text, ImFont* font, float fontSize, float maxWidth, std::size_t minChars) {
    if (textWidth(font, fontSize, text) <= maxWidth) return std::string(text);
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = nextCharStart(text, pos)) ++chars;
    // minChars of 0 is raised to 1, so at least one character always stays.
    const std::size_t keep = std::max<std::size_t>(minChars, 1);
    // Too short to cut: it stays whole, without an ellipsis.
    if (chars <= keep) return std::string(text);
    const float ellipsis = textWidth(font, fontSize, kEllipsis);
    std::size_t end = text.size();
    // Example: "abcdef" with minChars 3 drops "f", "e", "d" at most and returns "abc…" even when
    // that still overflows.
    while (chars > keep) {
        end = lastCharStart(text, end);
        --chars;
        if (textWidth(font, fontSize, text.substr(0, end)) + ellipsis <= maxWidth) break;
    }
    return std::string(text.substr(0, end)) + kEllipsis;
}

// Replaces only the alpha byte; alpha is masked to its low 8 bits, so e.g. 0x0E gives a light tint
// of the colour.
ImU32 withAlphaByte(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha & 0xFF) << IM_COL32_A_SHIFT);
}

OverlayDialogSpec PickerOverlaySpec(const char* title, bool* open, const char* idSuffix, float s) {
    OverlayDialogSpec spec;
    spec.title = title;
    spec.open = open;
    spec.variant = 1;
    spec.maxWidth = 760.0f;
    // Spec sizes are pixels at 100 %, so the 0.82 share of the viewport is divided by s: a 1000 px
    // high window at s 2 gives 410, drawn as 820.
    spec.fixedHeight = 0.82f * ImGui::GetMainViewport()->Size.y / s;
    spec.idSuffix = idSuffix;
    return spec;
}

bool PickerToolbarButton(const char* id, const char* icon, const char* tooltip, float b) {
    const ColorScheme& scheme = GetColorScheme();
    FlatButtonStyle style;
    style.textColour = scheme.onSurfaceMedium;
    style.hoverBackground = scheme.hoverOverlay;
    // The rounding follows the effective scale, while b is used as the button side as it is.
    style.rounding = 5.0f * Layout::currentEffectiveScale();
    style.handCursor = true;
    style.tooltip = tooltip;
    return FlatButton(id, icon, IconFont(IconSize::Small), ImVec2(b, b), style);
}

void DrawPickerPathBar(const std::string& dir, float b, float sm) {
    const ColorScheme& scheme = GetColorScheme();
    const float s = Layout::currentEffectiveScale();
    // The bar continues the toolbar row, sm after the last button, and takes whatever width is
    // left.
    ImGui::SameLine(0.0f, sm);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 max(min.x + width, min.y + b);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Background and border are drawn straight into the draw list, so the Dummy below is what
    // reserves their space in the layout.
    dl->AddRectFilled(min, max, withAlphaByte(scheme.onSurface, 0x0E), 6.0f * s);
    dl->AddRect(min, max, withAlphaByte(scheme.onSurface, 0x28), 6.0f * s, 0, 1.0f);
    ImFont* body = Typography::instance().getFont(TypeStyle::Body1);
    const float size = FontDrawSize(body);
    // Cut from the front so the end of the path, the current folder, stays visible; sm of padding
    // is left on each side.
    const std::string shown = fitTextFromFront(util::Platform::shownPath(dir), body, size, width - 2.0f * sm);
    // Vertically centred: (b - size) / 2 above the text.
    dl->AddText(body, size, ImVec2(min.x + sm, min.y + (b - size) * 0.5f), scheme.onSurface, shown.c_str());
    ImGui::Dummy(ImVec2(width, b));
    ImGui::Dummy(ImVec2(0.0f, sm));
}

// Replaces any earlier probe; an empty function switches probing off.
void SetPickerItemProbe(PickerItemProbe p) { probe() = std::move(p); }

// Calls the probe only when one is set.
void ProbePickerItem(const char* name, int index) {
    if (probe()) probe()(name, index);
}

}  // namespace quorvex::ui
