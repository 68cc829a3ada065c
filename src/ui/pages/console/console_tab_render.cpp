// Drawing the console page: frame order, toolbar, the output region's frame
// and the command line. The output view itself: console_output_view.cpp.
#include "ui/pages/console/console_tab.h"

#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/wipe.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_command_line.h"
#include "ui/pages/console/console_executor.h"
#include "ui/pages/console/console_input.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace quorvex::ui {

namespace {

constexpr const char* kIconAccentsOn = "\xee\x88\xba";   // U+E23A format_color_fill
constexpr const char* kIconAccentsOff = "\xee\x88\xbb";  // U+E23B format_color_reset
constexpr const char* kIconTextColor = "\xee\x88\xbc";   // U+E23C format_color_text
constexpr const char* kIconZoomOut = "\xee\x85\x9b";     // U+E15B remove
constexpr const char* kIconZoomIn = "\xee\x85\x85";      // U+E145 add

// Packed toggle and fill colours. kDefaultDarkenAlpha is the alpha used when the schema has no
// bg-darken-alpha. kBlinkPeriod is the idle cursor's full cycle in seconds; the cursor shows
// during the first half.
constexpr ImU32 kDaemonToggleColour = 0xd2be825a;
constexpr ImU32 kAppToggleColour = 0xd2a0be78;
constexpr ImU32 kLightFill = 0xcdffffff;
constexpr int kDefaultDarkenAlpha = 110;
constexpr double kBlinkPeriod = 1.06;

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// Raw size from the tabs.console section. tabsConsoleOr treats any negative value as absent.
float tabsConsole(const char* key) { return UISchema::instance().get("tabs.console", key).size; }

// tabs.console value, or fallback when the schema lacks it.
float tabsConsoleOr(const char* key, float fallback) {
    const float v = tabsConsole(key);
    return v >= 0.0f ? v : fallback;
}

ImU32 darkenFill() {
    // Black with the schema's alpha (110 of 255 by default), laid under the output and the input
    // when the inline background is dark.
    return IM_COL32(0, 0, 0, static_cast<int>(tabsConsoleOr("bg-darken-alpha", static_cast<float>(kDefaultDarkenAlpha))));
}

// The monospaced face, else the body text; null before fonts exist.
ImFont* consoleFont() {
    const Typography& type = Typography::instance();
    if (ImFont* mono = type.monoFont()) return mono;
    return type.isLoaded() ? type.getFont(TypeStyle::Body2) : nullptr;
}

void toolbarSeparator(float density) {
    // Draws a 1-pixel vertical line from 15% to 85% of the frame height, with density-scaled gaps
    // on both sides. A 1-wide Dummy makes the layout advance past it.
    ImGui::SameLine(0.0f, 4.0f * density);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + 0.15f * h), ImVec2(p.x, p.y + 0.85f * h),
                                        ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
    ImGui::Dummy(ImVec2(1.0f, h));
    ImGui::SameLine(0.0f, 4.0f * density);
}

// A checkbox whose check mark and label take a colour.
bool colouredCheckbox(const char* label, bool* value, ImU32 colour, const char* tooltip) {
    // Both colours are pushed together and popped with a count of 2, so the style stack stays
    // balanced.
    ImGui::PushStyleColor(ImGuiCol_CheckMark, colour);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    const bool changed = ImGui::Checkbox(label, value);
    ImGui::PopStyleColor(2);
    if (ImGui::IsItemHovered()) Tooltip("%s", tooltip);
    return changed;
}

// A square icon button; disabled draws the glyph in the disabled-text colour.
bool iconButton(const char* id, const char* glyph, bool dimmed, const char* tooltip, float side) {
    if (dimmed) ImGui::PushStyleColor(ImGuiCol_Text, GetColorScheme().onSurfaceDisabled);
    // The ## suffix gives each glyph button its own ImGui id while only the glyph is shown.
    const std::string label = std::string(glyph) + "##" + id;
    const bool clicked = GlassButton(label.c_str(), ImVec2(side, side), IconFont(IconSize::Small));
    if (dimmed) ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) Tooltip("%s", tooltip);
    return clicked;
}

// A tooltip text used as a format with the zoom in per cent.
void zoomTooltip(const char* key) {
    if (!ImGui::IsItemHovered()) return;
    char text[256];
    // The translated text is used as a format with one integer slot; zoom 1.25 shows as 125.
    std::snprintf(text, sizeof(text), tr(key), static_cast<int>(std::lround(consoleZoom * 100.0f)));
    Tooltip("%s", text);
}

}  // namespace

// ---- Frame ----

void ConsoleTab::render(ConsoleCommandExecutor& executor) {
    // Colours are reloaded only when the schema's generation has moved.
    if (const std::uint32_t generation = UISchema::instance().generation(); generation != consoleColorsGeneration) {
        loadColors();
        consoleColorsGeneration = generation;
    }

    // A command queued by the reference popup runs first. It is moved out so it runs once, and the
    // local copy is wiped after submitting. A sensitive command also wipes the input field and
    // pendingRun.
    if (!pendingRun.empty()) {
        std::string line = std::move(pendingRun);
        rpc::wipeString(pendingRun);
        const bool secret = isSensitiveConsoleCommand(line);
        submitConsoleCommand(executor, line);
        rpc::wipeString(line);
        if (secret) wipeInput();
    }

    // Streamed executor output is pushed before the results taken in this frame.
    executor.drainOutput([this](const std::string& text, ConsoleChannel channel) { output.push(text, channel); });
    ConsoleResult result;
    while (executor.takeResult(result)) {
        appendCommandResult(result.text, result.isError, result.secret);
        // A secret result's text is wiped once its lines are in the buffer.
        if (result.secret) rpc::wipeString(result.text);
    }

    // The drain and the rebuild run before drawing, so the output below shows this frame's lines.
    syncVisibleLines();
    rebuildVisibleLines();

    const ImGuiWindowFlags containerFlags =
        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginChild("ConsoleContainer", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, containerFlags)) {
        const float density = Layout::densityScale();
        const float scale = Layout::currentEffectiveScale();
        const ImGuiStyle& style = ImGui::GetStyle();

        renderStatusDetails(executor);
        renderToolbar(executor);
        ImGui::Dummy(ImVec2(0.0f, 4.0f * density));

        const float avail = ImGui::GetContentRegionAvail().y;
        // The output gets what is left after room for the input bar, but never less than the
        // larger of a ratio of the space and a scaled minimum. Example: avail 600, reserve 60,
        // ratio 0.3 and minimum 120 at scale 1 give max(540, max(180, 120)) = 540.
        const float reserve =
            ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y + (8.0f + 2.0f) * density + tabsConsole("input-cursor-offset");
        const float floor = std::max(avail * tabsConsole("output-min-height-ratio"), tabsConsole("output-min-height") * scale);
        const float outputHeight = std::max(avail - reserve, floor);

        const ImVec2 panelMin = ImGui::GetCursorScreenPos();
        const ImVec2 panelMax(panelMin.x + ImGui::GetContentRegionAvail().x, panelMin.y + outputHeight);
        const float rounding = 8.0f * scale;
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        DrawGlassPanel(drawList, panelMin, panelMax, GlassPanelSpec{rounding, 12, 30, 1.0f});
        // The glass panel is drawn, then tinted with the light fill or the darkening fill, using
        // the same rounding.
        drawList->AddRectFilled(panelMin, panelMax, isInlineBackgroundLight() ? kLightFill : darkenFill(), rounding);

        ImFont* font = consoleFont();
        if (ImGui::BeginChild("ConsoleOutput", ImVec2(0.0f, outputHeight), ImGuiChildFlags_None,
                              ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse)) {
            // Only the output is zoomed: the font's own size, or the style's base size without a
            // font, times consoleZoom.
            ImGui::PushFont(font, (font ? font->LegacySize : style.FontSizeBase) * consoleZoom);
            // Wheel notches move by the output's own (zoomed) lines.
            SmoothScrollCurrentWindow(12.0f);
            renderOutput();
            ImGui::PopFont();
        }
        ImGui::EndChild();
        // Following and the effects work from what renderOutput recorded in outputFrame, so they
        // come after the child has closed.
        updateFollow();
        applyOutputEffects();

        ImGui::Dummy(ImVec2(0.0f, 4.0f * density));
        renderInput(executor);
    }
    // EndChild is called whatever BeginChild returned, as ImGui requires.
    ImGui::EndChild();
}

void ConsoleTab::renderStatusDetails(ConsoleCommandExecutor& executor) {
    const std::vector<ConsoleStatusLine> details = executor.statusDetails();
    const Typography& type = Typography::instance();
    for (const ConsoleStatusLine& line : details) type.textColored(TypeStyle::Caption, line.colour, line.text);
    // A small gap follows only when at least one status line was drawn.
    if (!details.empty()) ImGui::Dummy(ImVec2(0.0f, 2.0f * Layout::densityScale()));
}

// ---- Toolbar ----

void ConsoleTab::renderToolbar(ConsoleCommandExecutor& executor) {
    const float density = Layout::densityScale();
    const float scale = Layout::currentEffectiveScale();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ColorScheme& scheme = GetColorScheme();
    const Typography& type = Typography::instance();
    const float frameH = ImGui::GetFrameHeight();
    const float gap = 4.0f * density;

    const ImVec2 barMin = ImGui::GetCursorScreenPos();
    const float barWidth = ImGui::GetContentRegionAvail().x;
    const float barHeight = ImGui::GetFrameHeightWithSpacing() + 8.0f * density;
    DrawGlassPanel(ImGui::GetWindowDrawList(), barMin, ImVec2(barMin.x + barWidth, barMin.y + barHeight),
                   GlassPanelSpec{8.0f * scale, 12, 30, 1.0f});
    // Centres one frame-height row vertically inside the bar.
    const float rowY = barMin.y + (barHeight - frameH) * 0.5f;
    ImGui::SetCursorScreenPos(ImVec2(barMin.x + 8.0f * density, rowY));
    ImGui::BeginGroup();

    // Status: a dot and the executor's word for the node's state.
    const ConsoleStatusLine status = executor.status();
    ImGui::AlignTextToFramePadding();
    if (!status.text.empty()) {
        const float radius = (tabsConsole("status-dot-radius-base") + tabsConsole("status-dot-radius-scale")) *
                             Layout::hScale(barWidth) * scale;
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        const ImVec2 centre(cursor.x + radius + 2.0f * scale, cursor.y + ImGui::GetTextLineHeight() * 0.5f +
                                                                  style.FramePadding.y);
        ImU32 dot = status.colour;
        // For a pulsing status, the alpha follows base + sin(time × speed) × amplitude, clamped to
        // 0 to 255, and replaces only the colour's alpha byte. Example: base 0.6, amplitude 0.3
        // and sin 1 give 0.9, so alpha 229.
        if (status.pulse) {
            UISchema& schema = UISchema::instance();
            const float glow = schema.get("animations", "pulse-base-glow").size +
                               std::sin(static_cast<float>(ImGui::GetTime()) * schema.get("animations", "pulse-speed-fast").size) *
                                   schema.get("animations", "pulse-amp-glow").size;
            const int alpha = std::clamp(static_cast<int>(glow * 255.0f), 0, 255);
            dot = (dot & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
        }
        ImGui::GetWindowDrawList()->AddCircleFilled(centre, radius, dot);
        // Reserves the dot's width plus its margins, so the status text starts after the dot.
        ImGui::Dummy(ImVec2(2.0f * scale + 6.0f * scale + 2.0f * radius, frameH));
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::AlignTextToFramePadding();
        type.textColored(TypeStyle::Caption, status.colour, status.text);
    } else {
        type.textColored(TypeStyle::Caption, scheme.onSurfaceDisabled, tr("console_no_daemon"));
    }

    toolbarSeparator(density);
    // Turning following back on clears the new-lines badge count.
    if (ImGui::Checkbox(tr("console_auto_scroll"), &following) && following) newLineCount = 0;

    const ConsoleOutputFilters offered = executor.outputFilters();
    bool firstFilter = true;
    // Each offered toggle gets a separator before it. A toggle that is not offered is skipped and
    // reports no change.
    const auto filterToggle = [&](bool show, const char* id, bool* value, ImU32 colour, const char* tip) {
        if (!show) return false;
        toolbarSeparator(density);
        firstFilter = false;
        const std::string label = std::string(tr(id)) + "##" + id;
        return colouredCheckbox(label.c_str(), value, colour, tr(tip));
    };
    filterToggle(offered.daemonOutput, "console_daemon", &consoleShowDaemonOutput, kDaemonToggleColour,
                 "console_show_daemon_output");
    filterToggle(offered.errorsOnly, "console_errors", &consoleErrorsOnly, scheme.error, "console_show_errors_only");
    // Only the trace toggle has a side effect: the RPC client's tracing follows it, so hidden
    // trace lines are not produced at all.
    if (filterToggle(offered.rpcTrace, "console_rpc_trace", &consoleShowRpcTrace, scheme.secondary,
                     "console_show_rpc_trace")) {
        rpc::RPCClient::setTraceEnabled(consoleShowRpcTrace);
    }
    filterToggle(offered.appOutput, "console_app", &consoleShowAppOutput, kAppToggleColour, "console_show_app_output");

    toolbarSeparator(density);
    if (GlassButton(tr("console_clear"), ImVec2(0.0f, 0.0f), UISchema::instance().resolveFont("button"))) clear();

    ImGui::SameLine(0.0f, gap);
    if (GlassButton(tr("copy"))) {
        // The secret check looks at the same lines copyText takes. A secret copy's local text is
        // wiped after it is handed off.
        std::string text = copyText();
        const bool secret = copyTextHoldsSecret();
        copyOut(text, secret);
        if (secret) rpc::wipeString(text);
    }
    if (ImGui::IsItemHovered()) Tooltip("%s", tr(selection.active ? "console_copy_selected" : "console_copy_all"));

    // The Commands button exists only when the executor has a catalog; opening the reference
    // clears the old search text.
    if (executor.commandCatalog()) {
        ImGui::SameLine(0.0f, gap);
        if (GlassButton(tr("console_commands"))) {
            refOpen = true;
            refSearch[0] = '\0';
        }
        if (ImGui::IsItemHovered()) {
            Tooltip("%s", tr(executor.isFullNode() ? "console_show_rpc_ref" : "console_show_backend_ref"));
        }
    }

    // The right-hand group: filter box, match count and four square buttons.
    const float squares = 4.0f * frameH + 7.0f * gap;
    const char* hint = tr("console_filter_hint");
    const float minFilter = ImGui::CalcTextSize(hint).x + 2.0f * style.FramePadding.x + 8.0f * scale;
    const float right = barMin.x + barWidth - 8.0f * density;

    char lineCount[64];
    // The translated line-count text is a format filled with the stored line count.
    std::snprintf(lineCount, sizeof(lineCount), tr("console_line_count"), output.lineCount());
    ImGui::SameLine(0.0f, gap);
    const float countWidth = ImGui::CalcTextSize(lineCount).x;
    // The count is drawn only when there is room for it, the filter's minimum width and the
    // squares; otherwise it is left out.
    if (right - ImGui::GetCursorScreenPos().x >= countWidth + 2.0f * gap + minFilter + squares) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(ColorToVec4(scheme.onSurfaceMedium), "%s", lineCount);
        ImGui::SameLine(0.0f, gap);
    }

    // A ratio of the width left beside the squares, capped at a scaled maximum and never narrower
    // than the hint. Example: 800 left, squares 120, ratio 0.3 and maximum 200 give min(204, 200)
    // = 200.
    float filterWidth = (ImGui::GetContentRegionAvail().x - squares) * tabsConsoleOr("filter-width-ratio", 0.3f);
    filterWidth = std::min(filterWidth, tabsConsoleOr("filter-max-width", 200.0f) * scale);
    filterWidth = std::max(filterWidth, minFilter);

    char matches[64] = {};
    // Matches are shown only while a filter is typed; zero matches are drawn in the error colour.
    if (filterBuffer[0] != '\0') std::snprintf(matches, sizeof(matches), "%d %s", matchCount, tr("console_matches"));
    const float matchesWidth = matches[0] ? gap + CalcTextSizeIn(type.getFont(TypeStyle::Caption), matches).x : 0.0f;
    const float groupWidth = filterWidth + matchesWidth + gap + squares - 3.0f * gap;
    const float groupX = right - groupWidth;
    // The group is moved right when it fits; otherwise it continues from the current cursor.
    if (groupX > ImGui::GetCursorScreenPos().x) ImGui::SetCursorScreenPos(ImVec2(groupX, ImGui::GetCursorScreenPos().y));

    ImGui::SetNextItemWidth(filterWidth);
    // Typing here changes filterBuffer and with it the filter key, so the next frame's
    // rebuildVisibleLines recomputes the list.
    ImGui::InputTextWithHint("##ConsoleFilter", hint, filterBuffer, sizeof(filterBuffer));
    if (matches[0]) {
        ImGui::SameLine(0.0f, gap);
        ImGui::AlignTextToFramePadding();
        type.textColored(TypeStyle::Caption, matchCount >= 1 ? scheme.onSurfaceMedium : scheme.error, matches);
    }

    ImGui::SameLine(0.0f, gap);
    // Each icon button shows dimmed while its setting is off, and a click flips the setting.
    if (iconButton("accents", consoleLineAccents ? kIconAccentsOn : kIconAccentsOff, !consoleLineAccents,
                   tr("console_toggle_accents"), frameH)) {
        consoleLineAccents = !consoleLineAccents;
    }
    ImGui::SameLine(0.0f, gap);
    if (iconButton("textcolors", kIconTextColor, !consoleTextColors, tr("console_toggle_text_color"), frameH)) {
        consoleTextColors = !consoleTextColors;
    }
    // Zoom steps go through consoleZoomOut and consoleZoomIn with the schema's limits.
    const ConsoleZoomLimits zoom = consoleZoomLimits(UISchema::instance());
    ImGui::SameLine(0.0f, gap);
    if (GlassButton((std::string(kIconZoomOut) + "##zoomout").c_str(), ImVec2(frameH, frameH), IconFont(IconSize::Small))) {
        consoleZoom = consoleZoomOut(consoleZoom, zoom);
    }
    zoomTooltip("console_zoom_out");
    ImGui::SameLine(0.0f, gap);
    if (GlassButton((std::string(kIconZoomIn) + "##zoomin").c_str(), ImVec2(frameH, frameH), IconFont(IconSize::Small))) {
        consoleZoom = consoleZoomIn(consoleZoom, zoom);
    }
    zoomTooltip("console_zoom_in");

    ImGui::EndGroup();
    // The cursor moves to the bar's bottom, and a zero Dummy makes the next item start below the
    // panel.
    ImGui::SetCursorScreenPos(ImVec2(barMin.x, barMin.y + barHeight));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

// ---- Input ----

void ConsoleTab::renderInput(ConsoleCommandExecutor& executor) {
    const float density = Layout::densityScale();
    const float scale = Layout::currentEffectiveScale();
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool light = isInlineBackgroundLight();

    const ImVec2 barMin = ImGui::GetCursorScreenPos();
    const float barWidth = ImGui::GetContentRegionAvail().x;
    const float barHeight = ImGui::GetFrameHeightWithSpacing() + 6.0f * density;
    const ImVec2 barMax(barMin.x + barWidth, barMin.y + barHeight);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(barMin, barMax, light ? kLightFill : darkenFill(), 8.0f * scale);
    drawList->AddRect(barMin, barMax, light ? 0x2d000000u : 0x23ffffffu, 8.0f * scale, 0, 1.0f);

    ImFont* font = consoleFont();
    ImGui::PushFont(font, font ? font->LegacySize : 0.0f);  // the output's zoom stays out of the input
    const float fieldHeight = ImGui::GetFrameHeight();
    const float inset = 8.0f * density;
    ImGui::SetCursorScreenPos(ImVec2(barMin.x + inset, barMin.y + (barHeight - fieldHeight) * 0.5f));
    ImGui::SetNextItemWidth(std::max(barWidth - 2.0f * inset, 1.0f));

    // The field's own background is transparent, with hover and active tints chosen for a light or
    // dark background.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, light ? 0x0a000000u : 0x0cffffffu);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, light ? 0x10000000u : 0x12ffffffu);

    // While the executor is busy, the field is disabled and focus requests are dropped. Once it is
    // idle again after a submission, refocusWhenIdle becomes one focus request.
    const bool busy = executor.isBusy();
    if (busy) {
        inputFocusRequest = false;
    } else if (refocusWhenIdle) {
        inputFocusRequest = true;
        refocusWhenIdle = false;
    }
    ImGui::BeginDisabled(busy);
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory;
    // A line can carry a passphrase or a key: drawn as a secret field, so
    // ImGui keeps no undo copy and its edit copies can be wiped.
    const bool entered =
        SecretInputText("##ConsoleInput", inputBuffer, sizeof(inputBuffer), flags, &ConsoleTab::inputCallback, this);
    const bool fieldActive = ImGui::IsItemActive();
    const ImVec2 fieldMin = ImGui::GetItemRectMin();
    const ImVec2 fieldMax = ImGui::GetItemRectMax();
    bool submitted = false;
    // Enter submits only when not busy. A handled line takes focus back now through
    // SetKeyboardFocusHere(-1), which targets the field just drawn, and again once the executor is
    // idle.
    if (entered && !busy) submitted = submitTypedLine(executor);
    if (submitted) refocusWhenIdle = true;
    if (submitted || inputFocusRequest) ImGui::SetKeyboardFocusHere(-1);
    // A focus request is used once and cleared every frame.
    inputFocusRequest = false;
    ImGui::EndDisabled();
    ImGui::PopStyleColor(3);

    // The idle cursor: a blinking bar after the text while the field is not
    // being edited.
    if (!fieldActive && !busy && std::fmod(ImGui::GetTime(), kBlinkPeriod) < kBlinkPeriod / 2.0) {
        const float barW = std::max(2.0f * scale, 2.0f);
        const float glyph = ImGui::CalcTextSize("M").x;
        const float maxX = fieldMax.x - style.FramePadding.x - barW;
        const float x = std::min(fieldMin.x + style.FramePadding.x + static_cast<float>(std::strlen(inputBuffer)) * glyph, maxX);
        const float h = fieldMax.y - fieldMin.y;
        drawList->AddRectFilled(ImVec2(x, fieldMin.y + 0.18f * h), ImVec2(x + barW, fieldMax.y - 0.18f * h),
                                light ? 0xd2000000u : 0xd2ffffffu);
    }
    ImGui::PopFont();

    ImGui::SetCursorScreenPos(ImVec2(barMin.x, barMax.y));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

bool ConsoleTab::submitTypedLine(ConsoleCommandExecutor& executor) {
    // The trimmed copy is checked for sensitivity before submitting and is always wiped. A
    // sensitive line wipes the whole buffer; a plain handled line is cleared through its first
    // byte; an empty line is not handled and leaves the field as it was.
    std::string line = trimConsoleLine(inputBuffer);
    const bool secret = isSensitiveConsoleCommand(line);
    const bool handled = submitConsoleCommand(executor, line);
    rpc::wipeString(line);
    if (secret) {
        wipeInput();
    } else if (handled) {
        inputBuffer[0] = '\0';
    }
    return handled;
}

void ConsoleTab::wipeInput() {
    WipeSecretInput(inputBuffer, sizeof(inputBuffer));
    rpc::wipeString(pendingRun);
}

int ConsoleTab::inputCallback(ImGuiInputTextCallbackData* data) {
    // UserData carries the this passed to SecretInputText, so the static callback can forward to
    // the member.
    return static_cast<ConsoleTab*>(data->UserData)->onInputCallback(data);
}

int ConsoleTab::onInputCallback(ImGuiInputTextCallbackData* data) {
    // Up and Down replace the whole field with the entry ConsoleHistory::step picks; a result of
    // -1 leaves the field empty. When the position does not change, the field is left alone.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        if (history.empty()) return 0;
        const bool up = data->EventKey == ImGuiKey_UpArrow;
        if (!up && data->EventKey != ImGuiKey_DownArrow) return 0;
        const std::int32_t next = ConsoleHistory::step(historyPos, history.size(), up);
        if (next == historyPos) return 0;
        historyPos = next;
        data->DeleteChars(0, data->BufTextLen);
        if (next >= 0) data->InsertChars(0, history[static_cast<std::size_t>(next)].c_str());
        return 0;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        // Tab on an empty field does nothing. One match replaces the field. Several are listed in
        // the output, and the field is extended to their common prefix when it is longer than the
        // typed text: "get" with getinfo and getinput becomes "getin".
        if (data->BufTextLen == 0) return 0;
        const std::string typed(data->Buf, static_cast<std::size_t>(data->BufTextLen));
        const ConsoleCompletion completion = completeConsoleInput(typed);
        if (completion.matches.empty()) return 0;
        if (completion.matches.size() == 1) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, completion.matches.front().c_str());
            return 0;
        }
        output.push(tr("console_completions"), ConsoleChannel::Info);
        for (std::string& line : formatCompletionLines(completion.matches)) output.push(std::move(line), ConsoleChannel::Plain);
        if (completion.commonPrefix.size() > typed.size()) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, completion.commonPrefix.c_str());
        }
    }
    return 0;
}

}  // namespace quorvex::ui
