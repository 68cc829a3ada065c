#pragma once
// ImGui's window settings (imgui.ini) are kept by us instead of by ImGui: the
// file is read with a size cap and written private (0600) through a temporary
// file and a rename, like every other file of the program.
#include <string>

namespace quorvex::shell {

// Takes over the current ImGui context's settings file at path: ImGui no
// longer touches it; an existing file is made private and loaded.
void useImGuiSettingsFile(const std::string& path);
// Writes the settings when ImGui asks for it (every few seconds after a
// change); cheap otherwise. Call once per frame.
void saveImGuiSettingsIfWanted();
// Writes the settings now (before the context goes).
void saveImGuiSettingsNow();

}  // namespace quorvex::shell
