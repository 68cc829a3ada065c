/*
 * Linux stubs behind the backdrop interface: the version query returns a zeroed record, support is
 * false, enable logs its window and type and fails, and disable does nothing.
 */
#include "main/window_backdrop.h"

#include "util/logger.h"

namespace quorvex::shell::WindowsBackdrop {

WindowsVersion getWindowsVersion() { return {}; }

bool isSupported() { return false; }

bool enable(SDL_Window* window, BackdropType type) {
    QLOG("WindowsBackdrop: no system backdrop on Linux (window %p, type %d)\n", static_cast<void*>(window),
         static_cast<int>(type));
    return false;
}

void disable(SDL_Window*) {}

}  // namespace quorvex::shell::WindowsBackdrop
