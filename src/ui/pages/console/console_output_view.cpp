// The console's output view: wrapped lines from the layout cache, painted
// only where they meet the view, with accent bars, indent guides, fold
// arrows, filter matches and the selection; the mouse and keys, the context
// menu, following and the badge, and the fade and stripes laid over what the
// region drew.
#include "ui/pages/console/console_tab.h"

#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_output_layout.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

namespace quorvex::ui {

namespace {

// OpenPopup in renderOutput and BeginPopup in renderContextMenu must use this same ID.
constexpr const char* kContextMenu = "ConsoleContextMenu";
constexpr const char* kIconArrowDown = "\xee\x97\x9b";  // U+E5DB arrow_downward
// These are fixed colours, not read from the scheme, so they are the same in every theme.
constexpr ImU32 kIndentGuide = 0x14ffffff;
constexpr ImU32 kMatchBox = 0x4600d2ff;
constexpr ImU32 kBadgeFill = 0xdc282828;
constexpr ImU32 kBadgeBorder = 0x7800daff;
constexpr ImU32 kBadgeText = 0xff00daff;

// Some translations are used as snprintf formats below, so each one must keep the same
// placeholders.
const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// Replaces only the alpha byte and keeps RGB; an alpha above 255 is cut to its low byte.
ImU32 withAlpha(ImU32 colour, unsigned alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha & 0xffu) << IM_COL32_A_SHIFT);
}

// True while any popup at any level is open, so the output ignores the mouse under menus.
bool anyPopupOpen() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// Only these channels get indent guides; every other channel draws none.
bool hasIndentGuides(ConsoleChannel channel) {
    switch (channel) {
    case ConsoleChannel::Plain:
    case ConsoleChannel::JsonKey:
    case ConsoleChannel::JsonString:
    case ConsoleChannel::JsonNumber:
    case ConsoleChannel::JsonPunct:
        return true;
    default:
        return false;
    }
}

// Reads the schema's line-spacing, with a missing key or a negative value read as 0, and scales it
// by the current effective scale.
float outputLineSpacing() {
    const ElementStyle& output = UISchema::instance().get("tabs.console", "output");
    const auto it = output.extraNumbers.find("line-spacing");
    const float spacing = it == output.extraNumbers.end() ? 0.0f : std::max(it->second, 0.0f);
    return spacing * Layout::currentEffectiveScale();
}

// Reads an element's size field. The scanline values come from here, and consoleStripes treats
// them as absent when negative.
float tabsConsoleSize(const char* key) { return UISchema::instance().get("tabs.console", key).size; }

}  // namespace

// ---- Positions ----

ConsoleTextPos ConsoleTab::screenToTextPos(float x, float y, const ConsoleTextMeasure& measure) const {
    if (visibleLines.empty() || layout.size() != visibleLines.size()) return ConsoleTextPos{0, 0};
    const ConsoleHit hit =
        consoleHitTest(layout, output, visibleLines, measure, x - outputFrame.originX, y - outputFrame.originY);
    // The visible index is mapped back to a store line, the same numbering consoleLineSelection
    // compares against.
    return ConsoleTextPos{static_cast<std::int32_t>(visibleLines[hit.visibleIndex]), static_cast<std::int32_t>(hit.column)};
}

ConsoleTextPos ConsoleTab::screenToTextPos(float x, float y) const {
    // Uses the font and size recorded by the latest renderOutput call.
    const ImFontConsoleMeasure measure(outputFrame.font, outputFrame.fontSize);
    return screenToTextPos(x, y, measure);
}

void ConsoleTab::selectAll() {
    // An empty store has nothing to select, and lineCount() - 1 needs at least one line.
    if (output.lineCount() == 0) return;
    const std::size_t last = output.lineCount() - 1;
    selection.start = ConsoleTextPos{0, 0};
    // The end column is the last line's full byte length, so paintOutput runs that line's
    // highlight out to the view's edge.
    selection.end = ConsoleTextPos{static_cast<std::int32_t>(last), static_cast<std::int32_t>(output.lineAt(last).text.size())};
    selection.active = true;
    selection.dragging = false;
}

// ---- The region ----

void ConsoleTab::renderOutput() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float density = Layout::densityScale();
    const ColorScheme& scheme = GetColorScheme();
    ConsoleOutputFrame& f = outputFrame;

    f.drawList = ImGui::GetWindowDrawList();
    // vtxStart and the later vtxEnd bracket the vertices this region adds, which
    // applyOutputEffects fades afterwards.
    f.vtxStart = f.drawList->VtxBuffer.Size;
    // The inner rect is the visible view in screen space, and stripes and the badge are placed
    // against it.
    f.viewMinX = window->InnerRect.Min.x;
    f.viewMinY = window->InnerRect.Min.y;
    f.viewMaxX = window->InnerRect.Max.x;
    f.viewMaxY = window->InnerRect.Max.y;
    f.font = ImGui::GetFont();
    f.fontSize = ImGui::GetFontSize();

    const float spacing = outputLineSpacing();
    const float gutter = 8.0f * density;
    const float available = ImGui::GetContentRegionAvail().x;
    // Zero item spacing makes the dummies and the content stack exactly, and the 4-unit dummy is
    // the top margin.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    ImGui::Dummy(ImVec2(0.0f, 4.0f * density));
    ImGui::Indent(gutter);

    // The origin is taken after the margin and indent, so layout offsets count from here, and the
    // fold arrows sit in the gutter to its left.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    f.originX = origin.x;
    f.originY = origin.y;
    f.gutter = gutter;
    f.lineHeight = ImGui::GetTextLineHeight();
    f.scrollY = ImGui::GetScrollY();
    // paintOutput refills this with the rows it draws this frame.
    stripeRows.clear();

    const ImFontConsoleMeasure measure(f.font, f.fontSize);
    const float wrapWidth = consoleWrapWidth(available, gutter);
    // The layout is rebuilt only when the key changes. Otherwise the cached rows from earlier
    // frames are reused.
    const std::int64_t key = consoleLayoutKey(visibleVersion, wrapWidth, f.lineHeight, spacing, consoleZoom);
    if (key != layoutKey) {
        rebuildConsoleLayout(layout, output, visibleLines, measure, wrapWidth, f.lineHeight, spacing);
        layoutKey = key;
    }

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Hovering also needs the mouse inside the inner rect, no popup open and refOpen false, so
    // clicks on those don't start selections here.
    const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         window->InnerRect.Contains(mouse) && !anyPopupOpen() && !refOpen;
    // The mouse is handled before painting, so a selection changed this frame is drawn in the same
    // frame.
    handleOutputMouse(hovered);
    paintOutput(measure, hovered);

    ImGui::Unindent(gutter);
    ImGui::PopStyleVar();

    // Blank space as tall as the fade zone goes under the content, so the last lines can scroll
    // clear of the bottom fade.
    ImGui::Dummy(ImVec2(0.0f, consoleFadeZone(window->InnerRect.GetHeight(), f.fontSize)));
    // The footer comes before the jump to the end, so following keeps it in view.
    if (filterTextActive) {
        // snprintf truncates the footer to 127 bytes if the translated text is longer.
        char footer[128];
        std::snprintf(footer, sizeof(footer), tr("console_showing_lines"), visibleLines.size(), output.lineCount());
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(withAlpha(scheme.warning, 0xb4)), "%s", footer);
    }
    if (following) {
        // Scrolling to the cursor, which now sits after the footer, keeps the newest lines in
        // view, and the unseen count resets.
        ImGui::SetScrollHereY(1.0f);
        newLineCount = 0;
    }

    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // The right-click position is resolved with the same measure used for painting.
        const ConsoleTextPos pos = screenToTextPos(mouse.x, mouse.y, measure);
        // The previous word is wiped before it is replaced, since it may have come from a secret
        // line.
        rpc::wipeString(contextWord);
        contextWordSecret = false;
        // pos.line is checked against the store, so a fallback or stale position never indexes
        // past the end.
        if (!visibleLines.empty() && static_cast<std::size_t>(pos.line) < output.lineCount()) {
            const ConsoleLine& line = output.lineAt(static_cast<std::size_t>(pos.line));
            contextWord = consoleContextWord(line.text, static_cast<std::size_t>(pos.column));
            // The secret flag goes with the word, so the menu copies it the same way as its source
            // line.
            contextWordSecret = line.secret;
        }
        ImGui::OpenPopup(kContextMenu);
    }
    renderContextMenu();
    // Vertices added after this point, such as the badge's, are outside the range that gets faded.
    f.vtxEnd = f.drawList->VtxBuffer.Size;

    // Drawn after the recorded range: the badge never fades.
    if (!following && newLineCount >= 1) renderNewLinesBadge();

    // These are read at the end, so updateFollow and applyOutputEffects use the latest values.
    f.scrollY = ImGui::GetScrollY();
    f.scrollMaxY = ImGui::GetScrollMaxY();
}

void ConsoleTab::handleOutputMouse(bool hovered) {
    const ImGuiIO& io = ImGui::GetIO();
    if (hovered) {
        // Only scrolling up stops following. holdOff then keeps updateFollow from turning
        // following back on for half a second while the view is still near the bottom.
        if (io.MouseWheel > 0.0f) {
            following = false;
            holdOff = 0.5f;
        }
        ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
        // Clicks in the gutter, left of the text origin, are left to the fold arrows and don't
        // start a selection.
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && io.MousePos.x >= outputFrame.originX) {
            selection.start = selection.end = screenToTextPos(io.MousePos.x, io.MousePos.y);
            // A click alone is not a selection; it becomes active only once dragging moves the end
            // away from the start.
            selection.active = false;
            selection.dragging = true;
        }
    }
    // The end keeps tracking the mouse even outside the view while the button is held, and the
    // drag ends on release.
    if (selection.dragging) {
        selection.end = screenToTextPos(io.MousePos.x, io.MousePos.y);
        selection.active =
            selection.start.line != selection.end.line || selection.start.column != selection.end.column;
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) selection.dragging = false;
    }
    // Ctrl shortcuts work while hovered or while a selection exists. Ctrl+C fires on key repeat,
    // but Ctrl+A does not.
    if (io.KeyCtrl && (hovered || selection.active)) {
        if (ImGui::IsKeyPressed(ImGuiKey_C, true)) {
            std::string text = selectedText();
            const bool secret = selectionHoldsSecret();
            copyOut(text, secret);
            // A secret copy is wiped from this local string after copyOut.
            if (secret) rpc::wipeString(text);
        }
        if (ImGui::IsKeyPressed(ImGuiKey_A, false)) selectAll();
    }
}

void ConsoleTab::paintOutput(const ConsoleTextMeasure& measure, bool hovered) {
    const ConsoleOutputFrame& f = outputFrame;
    ImDrawList* dl = f.drawList;
    const ColorScheme& scheme = GetColorScheme();
    const float density = Layout::densityScale();
    const float scale = Layout::currentEffectiveScale();
    const float lineH = f.lineHeight;
    const float gutterLeft = f.originX - f.gutter;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // A left click in the gutter strip between gutterLeft and the text origin toggles the fold of
    // the line it hits.
    const bool foldClick = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && mouse.x >= gutterLeft &&
                           mouse.x < f.originX;
    // Each indent guide is placed as a count of leading spaces times this one space's width.
    const float spaceWidth = measure.textWidth(" ", " " + 1);
    const ImU32 arrowColour = withAlpha(scheme.onSurfaceMedium, 0xd2);
    const ImU32 selectionColour = withAlpha(scheme.secondary, 0x50);
    const ImU32 suffixColour = withAlpha(scheme.onSurfaceDisabled, 0xdc);

    // Painting starts at the first line reaching the view's top in content coordinates. The stripe
    // counter starts from that line's firstRow, so stripe parity does not shift while scrolling.
    std::size_t i = consoleFirstLineReaching(layout, f.viewMinY - f.originY);
    std::uint32_t rowNumber = i < layout.size() ? layout.firstRow[i] : 0;
    // This holds the clicked foldable line, which is toggled once after the loop; layout.size()
    // means none.
    std::size_t marked = layout.size();
    std::string lowered;
    for (; i < layout.size(); ++i) {
        const float top = f.originY + layout.tops[i];
        // Tops only increase, so the first line starting below the view ends the painting.
        if (top > f.viewMaxY) break;
        const float bottom = top + layout.heights[i];
        const auto storeLine = static_cast<std::int32_t>(visibleLines[i]);
        const ConsoleLine& line = output.lineAt(visibleLines[i]);
        const std::string& text = line.text;
        const char* base = text.data();

        if (consoleLineAccents) {
            // A zero accent colour means the channel gets no bar.
            if (const ImU32 accent = consoleAccentColor(line.channel)) {
                const float x = gutterLeft + 3.0f * density;
                dl->AddRectFilled(ImVec2(x, top + 1.0f), ImVec2(x + 3.0f * density, bottom - 1.0f), accent,
                                  1.5f * density);
            }
        }
        if (hasIndentGuides(line.channel)) {
            const std::size_t spaces = consoleLeadingSpaces(text);
            // Guides stand at even columns starting at 2 and stop below the indent, so 6 leading
            // spaces give guides at columns 2 and 4.
            for (std::size_t col = 2; col < spaces; col += 2) {
                const float x = f.originX + static_cast<float>(col) * spaceWidth;
                dl->AddLine(ImVec2(x, top), ImVec2(x, bottom), kIndentGuide, scale);
            }
        }
        // foldSpan 0 means the line opens no foldable block, and nothing is foldable while folding
        // is off.
        const bool foldable = foldingEnabled && line.foldSpan > 0;
        if (foldable) {
            // The arrow size is the smaller of a share of the gutter and of the font. A collapsed
            // arrow points right, an expanded one points down.
            const float s = std::min(0.34f * f.gutter, 0.3f * f.fontSize);
            const ImVec2 c(gutterLeft + 0.5f * f.gutter, top + 0.5f * lineH);
            if (line.collapsed) {
                dl->AddTriangleFilled(ImVec2(c.x - 0.5f * s, c.y - s), ImVec2(c.x - 0.5f * s, c.y + s),
                                      ImVec2(c.x + 0.7f * s, c.y), arrowColour);
            } else {
                dl->AddTriangleFilled(ImVec2(c.x - s, c.y - 0.5f * s), ImVec2(c.x + s, c.y - 0.5f * s),
                                      ImVec2(c.x, c.y + 0.7f * s), arrowColour);
            }
            // Only the first row of a wrapped line, lineH tall, takes the fold click.
            if (foldClick && mouse.y >= top && mouse.y < top + lineH) marked = i;
        }

        const ConsoleLineRange range = consoleLineSelection(selection, storeLine, text.size());
        const ImU32 textColour = consoleLineColor(line.channel);
        const std::vector<ConsoleLayoutRow>& rows = layout.rows[i];
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const ConsoleLayoutRow& row = rows[r];
            const float rowTop = top + row.top;
            // Each wrapped row gets its own stripe, numbered continuously across lines.
            if (consoleScanlines && lineH > 0.0f) stripeRows.push_back({rowTop, rowTop + lineH, rowNumber});
            ++rowNumber;
            const auto xAt = [&](std::uint32_t byte) {
                // Bytes are clamped into the row, so a selection or match reaching past it stops
                // at the row's edges.
                return f.originX + measure.textWidth(base + row.start, base + std::clamp(byte, row.start, row.end));
            };
            if (range.has) {
                const bool lastRow = r + 1 == rows.size();
                const std::uint32_t from = std::max(range.from, row.start);
                const std::uint32_t to = std::min(range.to, row.end);
                // On the line's last row, a selection reaching the line's end also covers the line
                // break. For example, a selection from mid-line into the next line fills the first
                // line's last row out to the view's right edge, and at least 8 scaled units past
                // the text.
                if (lastRow && range.to >= text.size() && range.from <= row.end) {
                    // The line break is selected too: run on to the view's edge.
                    const float textEnd = xAt(row.end);
                    dl->AddRectFilled(ImVec2(xAt(from), rowTop),
                                      ImVec2(std::max(f.viewMaxX, textEnd + 8.0f * scale), rowTop + lineH),
                                      selectionColour);
                } else if (to > from) {
                    dl->AddRectFilled(ImVec2(xAt(from), rowTop), ImVec2(xAt(to), rowTop + lineH), selectionColour);
                }
            }
            // Each row is lowercased (ASCII letters only) into lowered, which is reused across
            // rows, and filterLower is searched for left to right without overlaps.
            if (filterTextActive && !filterLower.empty() && row.end > row.start) {
                lowered.assign(base + row.start, row.end - row.start);
                for (char& c : lowered) {
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                }
                for (std::size_t at = lowered.find(filterLower); at != std::string::npos;
                     at = lowered.find(filterLower, at + filterLower.size())) {
                    const auto s = static_cast<std::uint32_t>(row.start + at);
                    const auto e = static_cast<std::uint32_t>(s + filterLower.size());
                    dl->AddRectFilled(ImVec2(xAt(s), rowTop), ImVec2(xAt(e), rowTop + lineH), kMatchBox);
                }
            }
            // Empty rows draw no text but still count for stripes and the selection highlight.
            if (row.end > row.start) {
                dl->AddText(f.font, f.fontSize, ImVec2(f.originX, rowTop), textColour, base + row.start, base + row.end);
            }
        }
        // A collapsed line gets its closing suffix right after its last row's text, in the
        // disabled colour.
        if (foldable && line.collapsed) {
            const ConsoleLayoutRow& last = rows.back();
            const std::string suffix = consoleCollapsedSuffix(text);
            const float x = f.originX + measure.textWidth(base + last.start, base + last.end);
            dl->AddText(f.font, f.fontSize, ImVec2(x, top + last.top), suffixColour, suffix.c_str());
        }
    }

    if (marked < layout.size()) {
        ConsoleLine& line = output.lineAt(visibleLines[marked]);
        // foldSpan is checked again on the store line before toggling, and output.generation is
        // bumped so anything keyed on it sees the change.
        if (line.foldSpan > 0) {
            line.collapsed = !line.collapsed;
            ++output.generation;
        }
    }
    // The whole content's height; only the lines in view were drawn.
    ImGui::SetCursorScreenPos(ImVec2(f.originX, f.originY));
    ImGui::Dummy(ImVec2(1.0f, layout.totalHeight));
}

void ConsoleTab::renderContextMenu() {
    if (!ImGui::BeginPopup(kContextMenu)) return;
    // The copy-value item appears only when the right-click found a word.
    if (!contextWord.empty()) {
        const std::string label = std::string(tr("console_copy_value")) + " \"" + consoleContextWordShown(contextWord) + "\"";
        if (ImGui::MenuItem(label.c_str())) copyOut(contextWord, contextWordSecret);
        ImGui::Separator();
    }
    // Copy is disabled without an active selection. The shortcut text is only a label, since the
    // keys are handled in handleOutputMouse.
    if (ImGui::MenuItem(tr("copy"), "Ctrl+C", false, selection.active)) {
        std::string text = selectedText();
        const bool secret = selectionHoldsSecret();
        copyOut(text, secret);
        if (secret) rpc::wipeString(text);
    }
    if (ImGui::MenuItem(tr("console_select_all"), "Ctrl+A")) selectAll();
    ImGui::Separator();
    if (ImGui::MenuItem(tr("console_clear_console"))) clear();
    ImGui::EndPopup();
}

void ConsoleTab::renderNewLinesBadge() {
    const ConsoleOutputFrame& f = outputFrame;
    const float scale = Layout::currentEffectiveScale();
    const ImVec2 size(140.0f * scale, 24.0f * scale);
    // The badge is 140 by 24 scaled units, centred across the view and 8 scaled units above its
    // bottom.
    const ImVec2 min(f.viewMinX + (f.viewMaxX - f.viewMinX - size.x) * 0.5f, f.viewMaxY - 8.0f * scale - size.y);
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, kBadgeFill, 12.0f * scale);
    dl->AddRect(min, max, kBadgeBorder, 12.0f * scale, 0, scale);

    char label[64];
    // newLineCount is passed as int to match the format's integer placeholder.
    std::snprintf(label, sizeof(label), tr("console_new_lines"), static_cast<int>(newLineCount));
    ImFont* icon = IconFont(IconSize::Small);
    // Without an icon font, the icon and its gap take no width, so the label alone is centred.
    const float iconSize = icon ? FontDrawSize(icon) : f.fontSize;
    const ImVec2 iconExtent = icon ? icon->CalcTextSizeA(iconSize, FLT_MAX, 0.0f, kIconArrowDown) : ImVec2(0.0f, 0.0f);
    const ImVec2 textExtent = ImGui::CalcTextSize(label);
    const float gap = icon ? 4.0f * scale : 0.0f;
    // The icon and label are centred together by splitting the leftover width in half.
    float x = min.x + (size.x - iconExtent.x - gap - textExtent.x) * 0.5f;
    const float midY = min.y + size.y * 0.5f;
    if (icon) {
        dl->AddText(icon, iconSize, ImVec2(x, midY - iconExtent.y * 0.5f), kBadgeText, kIconArrowDown);
        x += iconExtent.x + gap;
    }
    dl->AddText(ImVec2(x, midY - textExtent.y * 0.5f), kBadgeText, label);

    // The badge is the output's last item: the cursor stays after it, inside
    // the content, instead of moving back past the content's end.
    ImGui::SetCursorScreenPos(min);
    // A transparent button over the badge; clicking it resumes following and clears the count.
    if (ImGui::InvisibleButton("##scrollToBottom", size)) {
        following = true;
        newLineCount = 0;
    }
}

// ---- After the region ----

void ConsoleTab::updateFollow() {
    const ConsoleOutputFrame& f = outputFrame;
    // holdOff counts down by each frame's time.
    if (holdOff > 0.0f) holdOff -= ImGui::GetIO().DeltaTime;
    // At the bottom allows 1.5 font heights of slack and needs scrollable content. With font 16
    // and scrollMaxY 500, scrollY 476 counts as the bottom and 475 does not.
    const bool atBottom = f.scrollMaxY > 0.0f && f.scrollY >= f.scrollMaxY - 1.5f * f.fontSize;
    // Following resumes only once the hold-off has run out.
    if (!following && holdOff <= 0.0f && atBottom) {
        following = true;
        newLineCount = 0;
    }
}

void ConsoleTab::applyOutputEffects() {
    ConsoleOutputFrame& f = outputFrame;
    ImDrawList* dl = f.drawList;
    // Without a recorded draw list this does nothing. Clearing it makes a second call in the same
    // frame a no-op.
    if (!dl) return;
    f.drawList = nullptr;  // one use per frame
    const float viewHeight = f.viewMaxY - f.viewMinY;

    ConsoleFadeInput fadeIn;
    fadeIn.viewTop = f.viewMinY;
    fadeIn.viewHeight = viewHeight;
    fadeIn.fontSize = f.fontSize;
    fadeIn.scrollY = f.scrollY;
    fadeIn.scrollMaxY = f.scrollMaxY;
    fadeIn.following = following;
    const ConsoleFade fade = consoleFade(fadeIn);
    if (fade.any()) {
        // The recorded range is clamped to the buffer's current size.
        const int end = std::min(f.vtxEnd, dl->VtxBuffer.Size);
        for (int v = std::max(f.vtxStart, 0); v < end; ++v) {
            ImDrawVert& vert = dl->VtxBuffer.Data[v];
            const float k = fade.factor(vert.pos.y);
            // Vertices outside both fade zones keep their alpha.
            if (k >= 1.0f) continue;
            const auto a = static_cast<float>((vert.col >> IM_COL32_A_SHIFT) & 0xffu);
            // Alpha is scaled and rounded, so alpha 200 at factor 0.25 becomes 50.
            vert.col = withAlpha(vert.col, static_cast<unsigned>(a * k + 0.5f));
        }
    }

    // Stripes and the band are added after the fade, so they are never faded.
    if (!consoleScanlines) return;
    ConsoleStripeInput in;
    in.lineAlpha = tabsConsoleSize("scanline-line-alpha");
    in.speed = tabsConsoleSize("scanline-speed");
    in.height = tabsConsoleSize("scanline-height");
    in.alpha = tabsConsoleSize("scanline-alpha");
    in.textLineHeight = f.lineHeight;
    in.fontSize = f.fontSize;
    in.zoom = consoleZoom;
    in.viewTop = f.viewMinY;
    in.viewHeight = viewHeight;
    in.time = ImGui::GetTime();
    const ConsoleStripes stripes = consoleStripes(in);
    const ImU32 odd = IM_COL32(0, 0, 0, stripes.oddAlpha);
    const ImU32 even = IM_COL32(255, 255, 255, stripes.evenAlpha);

    // The clip keeps stripes and the band inside the view.
    dl->PushClipRect(ImVec2(f.viewMinX, f.viewMinY), ImVec2(f.viewMaxX, f.viewMaxY), false);
    float y = f.viewMinY;
    std::uint32_t n = 0;
    // Stripes first follow the painted text rows exactly, and y and n then hold where the rows
    // ended. With no rows, they stay at the view's top and 0.
    for (const ConsoleStripeRow& row : stripeRows) {
        dl->AddRectFilled(ImVec2(f.viewMinX, row.top), ImVec2(f.viewMaxX, row.bottom), (row.row & 1u) ? odd : even);
        y = row.bottom;
        n = row.row + 1;
    }
    if (stripes.rowHeight >= 1.0f) {
        // Below the last text row, stripes continue at the stripe row height down to the view's
        // bottom, and parity carries on from the last row number. For example, after text row 7
        // ends at y 300, row 8 (even) starts at 300.
        for (; y < f.viewMaxY; y += stripes.rowHeight, ++n) {
            dl->AddRectFilled(ImVec2(f.viewMinX, y), ImVec2(f.viewMaxX, y + stripes.rowHeight), (n & 1u) ? odd : even);
        }
    }
    if (stripes.band) {
        // The band is two gradients meeting at its middle: clear at its top and bottom edges and
        // brightest at the centre.
        const ImU32 clear = IM_COL32(255, 255, 255, 0);
        const ImU32 lit = IM_COL32(255, 255, 255, stripes.bandAlpha);
        const float mid = stripes.bandTop + stripes.bandHeight * 0.5f;
        dl->AddRectFilledMultiColor(ImVec2(f.viewMinX, stripes.bandTop), ImVec2(f.viewMaxX, mid), clear, clear, lit, lit);
        dl->AddRectFilledMultiColor(ImVec2(f.viewMinX, mid), ImVec2(f.viewMaxX, stripes.bandTop + stripes.bandHeight), lit,
                                    lit, clear, clear);
    }
    dl->PopClipRect();
}

}  // namespace quorvex::ui
