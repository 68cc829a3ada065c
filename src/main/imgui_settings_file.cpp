/*
 * Keeps ImGui's window settings under program control. useImGuiSettingsFile stores the path, stops
 * ImGui from using a file of its own and loads any existing file. The two save functions write
 * ImGui's serialized settings back to that path. Both saves do nothing until a path is set and
 * while no ImGui context exists.
 */
#include "main/imgui_settings_file.h"

#include <imgui.h>

#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/private_file.h"

namespace quorvex::shell {

namespace {

// Window positions and sizes: a few kilobytes.
constexpr std::size_t kSettingsFileCap = 1 * util::kMiB;

// Empty until useImGuiSettingsFile runs; an empty path turns both save functions into no-ops.
std::string g_path;

}  // namespace

void useImGuiSettingsFile(const std::string& path) {
    g_path = path;
    ImGuiIO& io = ImGui::GetIO();
    // A null IniFilename stops ImGui from reading or writing any settings file by itself.
    io.IniFilename = nullptr;
    std::string text, error;
    switch (util::readFileBounded(path, kSettingsFileCap, text, &error, false)) {
    case util::ReadStatus::Ok:
        util::makeFilePrivate(path);
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
        break;
    // A missing file is the first run: nothing is loaded and ImGui keeps its defaults.
    case util::ReadStatus::Missing: break;
    case util::ReadStatus::TooLarge:
    case util::ReadStatus::Unreadable: QLOG("[Main] Window settings not read: %s\n", error.c_str()); break;
    }
}

void saveImGuiSettingsIfWanted() {
    if (g_path.empty() || !ImGui::GetCurrentContext() || !ImGui::GetIO().WantSaveIniSettings) return;
    saveImGuiSettingsNow();
}

void saveImGuiSettingsNow() {
    if (g_path.empty() || !ImGui::GetCurrentContext()) return;
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // The flag is cleared before the write, so a failed write is not retried until ImGui asks
    // again after another change.
    ImGui::GetIO().WantSaveIniSettings = false;
    if (!util::Platform::writeFileAtomic(g_path, std::string(text ? text : "", size)))
        QLOG("[Main] Could not write window settings to %s\n", g_path.c_str());
}

}  // namespace quorvex::shell
