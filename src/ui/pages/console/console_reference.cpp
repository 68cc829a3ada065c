// The console's command reference: a searchable list of the executor's
// commands beside a pane that explains one, takes its parameters and builds
// the line to insert or run.
#include "ui/pages/console/console_tab.h"

#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_executor.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/widget_fonts.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvex::ui {

namespace {

constexpr const char* kIconWarning = "\xee\x80\x82";  // U+E002 warning
constexpr ImU32 kNameColour = 0xffffb464;
constexpr ImU32 kCodeColour = 0xff96c896;

// Looks up the current language's text for a key through the shared translator; every visible
// label in the reference goes through it.
const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// Code colours darkened to 4.5:1 on light backgrounds.
ImU32 readable(ImU32 colour) { return isInlineBackgroundLight() ? darkenForContrast(colour, 4.5f) : colour; }

// Command names and built lines use the monospace face when one is loaded; otherwise they use the
// caption face, or nullptr when typography has not loaded yet.
ImFont* monoOrCaption() {
    const Typography& type = Typography::instance();
    if (ImFont* mono = type.monoFont()) return mono;
    return type.isLoaded() ? type.getFont(TypeStyle::Caption) : nullptr;
}

void caption(const char* text, ImU32 colour) { Typography::instance().textColored(TypeStyle::Caption, colour, text); }

// The view's range is passed to ImGui as a start and end pointer, so the text does not need a
// terminator. Wrapping happens at the right edge of the current window, and the colour and wrap
// position pushed here are popped before returning.
void wrappedText(std::string_view text, ImU32 colour, ImFont* font = nullptr) {
    FontScope scope(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Paints the panel at the current cursor, so it must be called just before the BeginChild that
// starts there, with the same width and height.
void glassBehindNextPane(float width, float height, float scale) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    DrawGlassPanel(ImGui::GetWindowDrawList(), p, ImVec2(p.x + width, p.y + height),
                   GlassPanelSpec{14.0f * scale, 30, 30, 1.0f});
}

}  // namespace

// Clears each parameter field over its whole array size, so nothing typed for an earlier command
// stays in memory or shows up again.
void ConsoleTab::wipeReferenceFields() {
    for (auto& field : refParamValues) WipeSecretInput(field, sizeof(field));
}

// Used by insert, run, Close and a click outside the card, so these also drop any pending
// confirmation and empty the search. Escape only clears refOpen and keeps the search text.
void ConsoleTab::closeReference() {
    refOpen = false;
    refConfirmRow = nullptr;
    refSearch[0] = '\0';
}

// Truncates so the terminator fits, and zeroes the rest of the buffer so no tail of the earlier
// input remains. For example, a 300-byte line in a 256-byte buffer copies 255 bytes, followed by
// one zero byte.
void ConsoleTab::insertFromReference(const std::string& line) {
    const std::size_t n = std::min(line.size(), sizeof(inputBuffer) - 1);
    std::memcpy(inputBuffer, line.data(), n);
    std::memset(inputBuffer + n, 0, sizeof(inputBuffer) - n);
    inputFocusRequest = true;
    closeReference();
}

// Drawn every frame while the reference is open, and returns at once if the executor has no
// catalog. The search field, the master list and the detail pane all share one selection, held as
// refSelCategory and refSelCommand. Escape, Enter, double click, Insert, Run and Close all end up
// in insertFromReference or closeReference.
void ConsoleTab::renderCommandReference(ConsoleCommandExecutor& executor) {
    const ConsoleCommandCatalog* catalog = executor.commandCatalog();
    if (!catalog) return;
    const bool fullNode = executor.isFullNode();
    const float scale = Layout::currentEffectiveScale();
    // True only on a frame where refShown_ was false, which is the first frame after the reference
    // opens.
    const bool opening = !refShown_;
    refShown_ = true;
    refKeyMoved_ = false;

    OverlayDialogSpec spec;
    spec.title = tr(fullNode ? "console_rpc_reference" : "console_backend_reference");
    spec.open = &refOpen;
    spec.variant = 1;
    spec.maxWidth = 960.0f;
    // The viewport fraction is divided by the scale: a 1000-pixel-tall viewport at scale 2 gives
    // 370.
    spec.fixedHeight = 0.74f * ImGui::GetMainViewport()->Size.y / scale;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "cmdref";
    if (!BeginOverlayDialog(spec)) return;
    if (!refOpen) closeReference();  // a click outside the card

    // With key repeat on, Escape first cancels a pending run confirmation. Only when no
    // confirmation is showing does it close the dialog.
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, true);
    if (escape) {
        if (refConfirmRow) {
            refConfirmRow = nullptr;
        } else {
            refOpen = false;  // the search text stays for next time
        }
    }
    // On the opening frame the search field takes focus. Clearing refDetailRow makes the detail
    // pane wipe the parameter fields for whichever command it shows first.
    if (opening) {
        ImGui::SetKeyboardFocusHere();
        refDetailRow = nullptr;
    }

    // The field keeps Up and Down from keyboard navigation (they move the
    // selection), and Escape leaves its text as it was rather than
    // reverting it.
    char searchBefore[kRefSearchSize];
    // A snapshot taken so that an Escape on this frame can undo whatever the input widget did with
    // the key.
    std::memcpy(searchBefore, refSearch, sizeof(refSearch));
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool enter = ImGui::InputTextWithHint(
        "##CmdSearch", tr("console_ref_search_hint"), refSearch, sizeof(refSearch),
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory,
        [](ImGuiInputTextCallbackData*) { return 0; });
    if (escape) std::memcpy(refSearch, searchBefore, sizeof(refSearch));
    // An edit made on an Escape frame does not count, because the text was just restored. A real
    // edit sends the selection to the first hit below.
    const bool edited = ImGui::IsItemEdited() && !escape;
    const bool searchActive = ImGui::IsItemActive();
    ImGui::Dummy(ImVec2(0.0f, 4.0f * Layout::densityScale()));

    // The visible rows and the selection among them.
    const std::vector<ConsoleCommandHit> hits = searchConsoleCommands(*catalog, refSearch);
    int position = -1;
    if (hits.empty()) {
        refSelCategory = refSelCommand = -1;
    } else {
        // After an edit the loop does not run, so the selection falls to the first hit. Otherwise
        // it finds the previously selected command among the hits, or falls back to the first hit
        // if that command was filtered out.
        for (std::size_t i = 0; i < hits.size() && !edited; ++i) {
            if (hits[i].category == refSelCategory && hits[i].row == refSelCommand) position = static_cast<int>(i);
        }
        if (position < 0) position = 0;
        // Arrow keys move the selection only while the search field is active and no confirmation
        // is showing. refKeyMoved_ then tells the row drawing to scroll the new selection into
        // view.
        if (searchActive && !refConfirmRow) {
            const int before = position;
            if (ImGui::IsKeyPressed(ImGuiKey_DownArrow, true)) {
                position = stepConsoleSelection(position, static_cast<int>(hits.size()), 1);
            } else if (ImGui::IsKeyPressed(ImGuiKey_UpArrow, true)) {
                position = stepConsoleSelection(position, static_cast<int>(hits.size()), -1);
            }
            refKeyMoved_ = position != before;
        }
        // The selection is stored as category and row, not as a position, so it stays on the same
        // command when the hit list changes.
        refSelCategory = hits[static_cast<std::size_t>(position)].category;
        refSelCommand = hits[static_cast<std::size_t>(position)].row;
        // Enter inserts the selected command's text, sized for the input buffer, then closes the
        // dialog; while a confirmation is showing, Enter does nothing.
        if (enter && !refConfirmRow) {
            const ConsoleCommandCategory& cat = (*catalog)[static_cast<std::size_t>(refSelCategory)];
            insertFromReference(consoleInsertText(cat.commands[refSelCommand], sizeof(inputBuffer)));
        }
    }

    const ImGuiStyle& style = ImGui::GetStyle();
    const ColorScheme& scheme = GetColorScheme();
    const float availW = ImGui::GetContentRegionAvail().x;
    // 34% of the available width, clamped to between 280 and 380 scaled units. At scale 1, a width
    // of 1000 gives 340 and a width of 700 gives 280; the detail pane takes the rest, and is never
    // narrower than 1.
    const float masterW = std::min(380.0f * scale, std::max(280.0f * scale, 0.34f * availW));
    const float detailW = std::max(availW - masterW - style.ItemSpacing.x, 1.0f);
    // Leaves room below for the Close button row and its spacing, and is never less than 120.
    const float paneH =
        std::max(ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing() - style.ItemSpacing.y, 120.0f);

    // ---- Master list ----
    glassBehindNextPane(masterW, paneH, scale);
    if (ImGui::BeginChild("##cmdMaster", ImVec2(masterW, paneH), ImGuiChildFlags_AlwaysUseWindowPadding,
                          ImGuiWindowFlags_NoBackground)) {
        ImFont* nameFont = monoOrCaption();
        // The font's size plus 6 scaled units, with a minimum of 20 scaled.
        const float rowH = std::max(6.0f * scale + FontDrawSize(nameFont), 20.0f * scale);
        const ImU32 nameColour = readable(kNameColour);
        // The Selectable has transparent header colours and only supplies hit testing; the
        // selected and hovered backgrounds are painted by hand afterwards.
        const auto row = [&](int c, int r) {
            const ConsoleCommandInfo& info = (*catalog)[static_cast<std::size_t>(c)].commands[r];
            const bool selected = c == refSelCategory && r == refSelCommand;
            // Category and row are folded into one ID, so rows with the same "##row" label stay
            // distinct.
            ImGui::PushID(c * 1000 + r);
            ImGui::PushStyleColor(ImGuiCol_Header, 0u);
            ImGui::PushStyleColor(ImGuiCol_HeaderHovered, 0u);
            ImGui::PushStyleColor(ImGuiCol_HeaderActive, 0u);
            const ImVec2 min = ImGui::GetCursorScreenPos();
            const bool clicked = ImGui::Selectable("##row", false, ImGuiSelectableFlags_AllowDoubleClick,
                                                   ImVec2(0.0f, rowH));
            ImGui::PopStyleColor(3);
            const bool hovered = ImGui::IsItemHovered();
            const ImVec2 max = ImGui::GetItemRectMax();
            ImDrawList* draw = ImGui::GetWindowDrawList();
            if (selected) {
                draw->AddRectFilled(min, max, withAlphaByte(scheme.primary, 0x34), 6.0f * scale);
            } else if (hovered) {
                draw->AddRectFilled(min, max, withAlphaByte(scheme.onSurface, 0x10), 6.0f * scale);
            }
            float x = min.x + 8.0f * scale;
            const float midY = (min.y + max.y) * 0.5f;
            // A destructive command gets a warning dot, and its name shifts right by 12 scaled
            // units to make room.
            if (info.destructive) {
                draw->AddCircleFilled(ImVec2(x + 3.0f * scale, midY), 3.0f * scale, scheme.warning);
                x += 12.0f * scale;
            }
            const float fontSize = FontDrawSize(nameFont);
            draw->AddText(nameFont, fontSize, ImVec2(x, midY - fontSize * 0.5f), selected ? scheme.onSurface : nameColour,
                          info.command);
            if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            // Scrolling happens only after a keyboard move, so it never fights the user's own
            // scrolling.
            if (selected && refKeyMoved_) ImGui::SetScrollHereY(0.5f);
            if (clicked) {
                refSelCategory = c;
                refSelCommand = r;
                // A double click inserts the command straight away; a single click only selects
                // it.
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                    insertFromReference(consoleInsertText(info, sizeof(inputBuffer)));
                }
            }
            ImGui::PopID();
        };

        // With an empty search the whole catalog is shown under headers that start open. The
        // "##cat" index suffix keeps the header IDs distinct even when two labels match.
        if (refSearch[0] == '\0') {
            ImGui::PushStyleColor(ImGuiCol_Header, 0u);
            ImGui::PushStyleColor(ImGuiCol_HeaderHovered, withAlphaByte(scheme.onSurface, 0x0e));
            ImGui::PushStyleColor(ImGuiCol_HeaderActive, withAlphaByte(scheme.onSurface, 0x14));
            for (std::size_t c = 0; c < catalog->size(); ++c) {
                const ConsoleCommandCategory& cat = (*catalog)[c];
                const std::string label = std::string(consoleCategoryLabel(cat.name)) + "##cat" + std::to_string(c);
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.primary);
                const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
                ImGui::PopStyleColor();
                if (!open) continue;
                for (std::size_t r = 0; r < cat.count; ++r) row(static_cast<int>(c), static_cast<int>(r));
            }
            ImGui::PopStyleColor(3);
        } else if (hits.empty()) {
            caption(tr("console_ref_no_match"), scheme.onSurfaceDisabled);
        } else {
            for (const ConsoleCommandHit& hit : hits) row(hit.category, hit.row);
        }
    }
    ImGui::EndChild();

    // ---- Detail ----
    ImGui::SameLine();
    glassBehindNextPane(detailW, paneH, scale);
    if (ImGui::BeginChild("##cmdDetail", ImVec2(detailW, paneH), ImGuiChildFlags_AlwaysUseWindowPadding,
                          ImGuiWindowFlags_NoBackground)) {
        // The selection can be -1 when nothing matches, so it is range-checked against the catalog
        // before indexing.
        const bool valid = refSelCategory >= 0 && static_cast<std::size_t>(refSelCategory) < catalog->size() &&
                           refSelCommand >= 0 &&
                           static_cast<std::size_t>(refSelCommand) < (*catalog)[static_cast<std::size_t>(refSelCategory)].count;
        if (valid) {
            const ConsoleCommandCategory& cat = (*catalog)[static_cast<std::size_t>(refSelCategory)];
            renderCommandDetail(cat.commands[refSelCommand], consoleCategoryLabel(cat.name), fullNode);
        } else {
            // Places the hint about 40% of the way down the pane.
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 0.4f * ImGui::GetContentRegionAvail().y);
            caption(tr("console_ref_select_hint"), scheme.onSurfaceDisabled);
        }
    }
    ImGui::EndChild();

    if (GlassButton(tr("console_close"), ImVec2(-1.0f, 0.0f))) closeReference();
    EndOverlayDialog();
}

// Draws the command's header, its description, one field per parameter, the line built from those
// fields, the example, and then either the Insert and Run buttons or the run confirmation.
void ConsoleTab::renderCommandDetail(const ConsoleCommandInfo& row, const char* categoryLabel, bool fullNode) {
    const ColorScheme& scheme = GetColorScheme();
    const Typography& type = Typography::instance();
    const float scale = Layout::currentEffectiveScale();
    const float gap = 8.0f * Layout::densityScale();
    ImFont* mono = monoOrCaption();

    type.textColored(TypeStyle::Subtitle1, scheme.primary, row.command);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    caption(categoryLabel, scheme.onSurfaceDisabled);
    if (row.destructive) {
        ImGui::SameLine();
        {
            FontScope icon(IconFont(IconSize::Small));
            ImGui::TextColored(ColorToVec4(scheme.warning), "%s", kIconWarning);
        }
        ImGui::SameLine(0.0f, 4.0f * scale);
        caption(tr("console_ref_destructive"), scheme.warning);
    }

    ImGui::Dummy(ImVec2(0.0f, gap));
    // Falls back to the summary when the description is null or empty.
    wrappedText(row.description && *row.description ? row.description : row.summary, scheme.onSurface);
    ImGui::Dummy(ImVec2(0.0f, gap));

    // Rows are compared by address: switching to another command wipes every field, so values
    // typed for one command are never built into another.
    if (&row != refDetailRow) {
        wipeReferenceFields();
        refDetailRow = &row;
    }

    const std::vector<ConsoleParamDescriptor> params = parseConsoleParams(row.params);
    caption(tr("console_ref_parameters"), scheme.onSurfaceMedium);
    if (params.empty()) {
        caption(tr("console_ref_no_params"), scheme.onSurfaceDisabled);
    }
    // Only the first kConsoleParamFields parameters get an input field.
    const int shown = std::min(static_cast<int>(params.size()), kConsoleParamFields);
    for (int i = 0; i < shown; ++i) {
        const ConsoleParamDescriptor& d = params[static_cast<std::size_t>(i)];
        {
            FontScope font(mono);
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(ColorToVec4(d.optional ? scheme.onSurfaceMedium : scheme.onSurface), "%s", d.name.c_str());
        }
        // A fixed 110-unit scaled offset lines the fields up regardless of name length.
        ImGui::SameLine(110.0f * scale);
        // On a full node the hint shows the parameter's type; otherwise it shows a generic value
        // label. Optional parameters get an extra marker appended.
        std::string hint = fullNode ? d.type : std::string(tr("console_ref_value"));
        if (d.optional) hint += std::string(" \xc2\xb7 ") + tr("console_ref_optional");
        ImGui::SetNextItemWidth(-FLT_MIN);
        // Gives each field a distinct ID under the shared "##pv" label.
        ImGui::PushID(i);
        SecretInputTextWithHint("##pv", hint.c_str(), refParamValues[i], sizeof(refParamValues[i]));
        ImGui::PopID();
    }

    std::array<std::string_view, kConsoleParamFields> values;
    // Every field is handed to the builder, including those past the parameter count, as views
    // into the buffers.
    for (int i = 0; i < kConsoleParamFields; ++i) values[static_cast<std::size_t>(i)] = refParamValues[i];
    BuiltConsoleLine built = buildConsoleCommandLine(row.command, params, values, fullNode);
    const ImU32 code = readable(kCodeColour);
    // The built line is shown only for commands that take parameters.
    if (!params.empty()) {
        ImGui::Dummy(ImVec2(0.0f, gap * 0.5f));
        caption(tr("console_ref_builds"), scheme.onSurfaceMedium);
        wrappedText(built.line, code, mono);
    }
    if (row.example && *row.example) {
        ImGui::Dummy(ImVec2(0.0f, gap * 0.5f));
        caption(tr("console_ref_example"), scheme.onSurfaceMedium);
        wrappedText(row.example, code, mono);
    }

    ImGui::Dummy(ImVec2(0.0f, gap));
    // The confirmation is tied to this row's address, so selecting another command shows the
    // normal buttons again.
    if (refConfirmRow == &row) {
        {
            FontScope icon(IconFont(IconSize::Small));
            ImGui::TextColored(ColorToVec4(scheme.warning), "%s", kIconWarning);
        }
        ImGui::SameLine(0.0f, 4.0f * scale);
        char question[256];
        // The translated text is the format string and the command name fills it; anything beyond
        // 255 bytes is cut off.
        std::snprintf(question, sizeof(question), tr("console_ref_run_confirm"), row.command);
        wrappedText(question, scheme.warning);
        ImGui::Dummy(ImVec2(0.0f, gap * 0.5f));
        if (GlassButton(tr("console_ref_cancel"), ImVec2(120.0f * scale, 0.0f))) refConfirmRow = nullptr;
        ImGui::SameLine();
        if (GlassButton(tr("console_ref_run"), ImVec2(120.0f * scale, 0.0f))) {
            // The previous pending text is wiped before the built line replaces it.
            rpc::wipeString(pendingRun);
            pendingRun = built.line;
            closeReference();
        }
    } else {
        if (GlassButton(tr("console_ref_insert"), ImVec2(200.0f * scale, 0.0f))) insertFromReference(built.line);
        ImGui::SameLine();
        // Disabled when the builder reports that the line cannot run; canRun is checked again
        // after the button.
        ImGui::BeginDisabled(!built.canRun);
        if (GlassButton(tr("console_ref_insert_run"), ImVec2(140.0f * scale, 0.0f)) && built.canRun) {
            // A destructive command goes to the confirmation step instead of being queued.
            if (row.destructive) {
                refConfirmRow = &row;
            } else {
                rpc::wipeString(pendingRun);
                pendingRun = built.line;
                closeReference();
            }
        }
        ImGui::EndDisabled();
    }
    rpc::wipeString(built.line);  // it may carry what was typed into a field
}

}  // namespace quorvex::ui
