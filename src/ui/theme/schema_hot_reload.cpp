/*
 * Watches the schema's file times, re-reads the schema when they change and pushes its palette
 * into ImGui's style, the theme materials and the backdrop. pollFileChanges only sets
 * WatchState::reloadPending and applyPendingReload consumes it. The reload compares font sizes and
 * image texts before and after, leaving fontsChanged for takeFontsChanged. The shell's hooks live
 * in one function-local static, replaced whole by SetThemeRefreshHooks.
 */
#include "ui/theme/schema_hot_reload.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include <imgui.h>

#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/theme_materials.h"
#include "ui/theme/ui_schema.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

ThemeRefreshHooks& hooks() {
    static ThemeRefreshHooks h;
    return h;
}

// False when the file has no readable time (missing, or a display name such
// as "embedded" rather than a file).
bool readFileTime(const std::string& path, std::filesystem::file_time_type& out) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return false;
    out = t;
    return true;
}

}  // namespace

void SetThemeRefreshHooks(ThemeRefreshHooks h) { hooks() = std::move(h); }
const ThemeRefreshHooks& GetThemeRefreshHooks() { return hooks(); }

// An unset hook makes the call a no-op, so restyling before the shell installs its hooks just
// skips the step.
void InvalidateAcrylicCapture() {
    if (hooks().invalidateCapture) hooks().invalidateCapture();
}

void ReloadThemeEffects() {
    if (hooks().reloadThemeEffects) hooks().reloadThemeEffects();
}

void pollFileChanges(UISchema& schema, double now) {
    if (!schema.isLoaded() || schema.currentPath().empty()) return;
    UISchema::WatchState& w = schema.watch();
    // lastPollTime moves only when a poll runs: with a 0.5 s interval, a call at 10.3 after a poll
    // at 10.0 returns here and one at 10.6 polls.
    if (now - w.lastPollTime < w.pollInterval) return;
    w.lastPollTime = now;

    std::filesystem::file_time_type t;
    if (!readFileTime(schema.currentPath(), t)) return;
    // A change to the current file sets the flag and skips the base check; while the flag is
    // pending the base is not checked at all.
    if (t != w.currentFileTime) {
        w.currentFileTime = t;
        w.reloadPending = true;
        return;
    }
    // With a theme merged, the base file is watched as well.
    if (w.reloadPending || schema.overlayPath().empty() || schema.basePath().empty() ||
        schema.basePath() == schema.currentPath())
        return;
    if (!readFileTime(schema.basePath(), t)) return;
    if (t != w.baseFileTime) {
        w.baseFileTime = t;
        w.reloadPending = true;
    }
}

void pollFileChanges() {
    if (!ImGui::GetCurrentContext()) return;
    pollFileChanges(UISchema::instance(), ImGui::GetTime());
}

void applyPendingReload(UISchema& schema, SkinManager& skins) {
    UISchema::WatchState& w = schema.watch();
    if (!w.reloadPending) return;
    w.reloadPending = false;
    // Every re-read below clears the element-style cache itself.

    std::array<float, 16> sizesBefore{};
    // Snapshot before reloading, to tell afterwards whether the font atlas or images need redoing.
    for (std::size_t i = 0; i < sizesBefore.size(); ++i) sizesBefore[i] = schema.get("fonts", kWatchedFontSizes[i]).size;
    const std::string bgBefore = schema.backgroundImage();
    const std::string logoBefore = schema.logoImage();

    QLOG("[UISchema] Hot-reload: re-parsing %s", schema.currentPath().c_str());

    // Copies: the loads below rewrite the members these refer to.
    const std::string overlay = schema.overlayPath();
    const std::string base = schema.basePath();
    const std::string current = schema.currentPath();
    // Reload the way the schema was built: no overlay means the current file alone; an overlay
    // over a base file reloads it and merges again; an overlay over embedded text re-parses a copy
    // of it.
    if (overlay.empty()) {
        schema.loadFile(current);
    } else if (!base.empty()) {
        schema.loadFile(base);
        schema.mergeOverlay(overlay);
    } else if (schema.hasEmbeddedText()) {
        const std::string text = schema.embeddedText();
        schema.loadFromString(text, "embedded-reload");
        schema.mergeOverlay(overlay);
    } else {
        schema.loadFile(current);
    }

    for (std::size_t i = 0; i < sizesBefore.size(); ++i) {
        const float now = schema.get("fonts", kWatchedFontSizes[i]).size;
        // The first difference suffices; fontsChanged stays set until takeFontsChanged clears it.
        if (!(now == sizesBefore[i])) {  // NaN on either side counts as a change
            w.fontsChanged = true;
            QLOG("[UISchema] Font sizes changed, atlas rebuild needed");
            break;
        }
    }

    applyColorsToImGui(schema);

    if (schema.backgroundImage() != bgBefore || schema.logoImage() != logoBefore) {
        QLOG("[UISchema] Hot-reload: image paths changed (bg: '%s' \u2192 '%s', logo: '%s' \u2192 '%s')",
             bgBefore.c_str(), schema.backgroundImage().c_str(), logoBefore.c_str(), schema.logoImage().c_str());
        // Images are republished only when a skin is active.
        if (!skins.activeSkinId().empty()) skins.reapplyImages(skins.activeSkinId());
    }
}

void applyPendingReload() { applyPendingReload(UISchema::instance(), SkinManager::instance()); }

void applyColorsToImGui(const UISchema& schema) {
    ColorScheme scheme;
    // Starts from a default scheme; roles whose key is absent from the palette keep the
    // default-constructed value until CompleteColorScheme runs.
    for (int role = 0; role < ColorScheme::kRoleCount; ++role) {
        const char* key = ColorSchemePaletteKey(role);
        if (!key) continue;  // the five overlays come from CompleteColorScheme
        if (const ImU32* c = schema.palette().find(key)) scheme.role(role) = *c;
    }
    CompleteColorScheme(scheme, schema.isDark());
    ApplyThemeImGuiStyle(scheme);
    // Materials are derived from this same scheme, and the backdrop is re-captured so its blur
    // shows the new colours.
    SetThemeMaterials(DeriveThemeMaterials(scheme));
    InvalidateAcrylicCapture();
    QLOG("[UISchema] Hot-reload: re-applied colors to ImGui");
}

void applyColorsToImGui() { applyColorsToImGui(UISchema::instance()); }

// Read-and-clear: each reload that changed a size reports true to exactly one caller.
bool takeFontsChanged(UISchema& schema) {
    UISchema::WatchState& w = schema.watch();
    const bool changed = w.fontsChanged;
    w.fontsChanged = false;
    return changed;
}

bool takeFontsChanged() { return takeFontsChanged(UISchema::instance()); }

}  // namespace quorvex::ui
