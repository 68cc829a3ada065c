#pragma once
// Error notices that must reach a person even before the window exists.
#include <string>

namespace quorvex::platform {

// True when a dialog may be shown: a display is there and nothing asked for
// dialog-free operation (tests, CI).
bool dialogsAllowed();

// Prints text and a line feed to standard error, then shows it in a modal
// error box when dialogsAllowed(). Never blocks a headless run.
void showFatalError(const std::string& title, const std::string& text);

// An informational notice (e.g. "already running"): standard error, then a box.
void showNotice(const std::string& title, const std::string& text);

} // namespace quorvex::platform
