#pragma once
// Small pieces the explorer's cards, table and detail overlay share: a hash
// shortened in the middle to fit a width, a byte count for display and the
// copy button. Main thread only for the drawing ones.
#include <cstdint>
#include <functional>
#include <string>

#include <imgui.h>

namespace quorvex::ui {

// The head and tail kept of a text that does not fit: the longest head (from
// half the length down in steps of 2, tail = max(head - 2, 4)) whose
// "head...tail" fits; 6 and 4 when none does or the text has 7 characters or
// fewer. The text comes back unchanged when it fits or is too short to cut.
std::string truncateHashToFit(const std::string& text, const std::function<bool(const std::string&)>& fits);
// The same, measured in font at its own size (the current font for null).
std::string truncateHashToWidth(const std::string& text, ImFont* font, float maxWidth);

// "%.2f MB" above 1048575 bytes, "%.2f KB" from 1024, else "%d B".
std::string formatByteSize(std::int64_t bytes);

// A small copy icon at the screen position (x, y): hover shows "Click to
// copy" (and the text itself when asked), a click puts the text on the
// clipboard and shows "Copied to clipboard". Returns whether it was clicked.
bool CopyableHash(const char* id, const std::string& text, float x, float y, bool textInTooltip = false);

}  // namespace quorvex::ui
