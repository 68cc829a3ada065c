#pragma once
// The system backdrop behind the window (Mica, Acrylic) is a service of one
// desktop compositor that Linux desktops do not offer. The module keeps its
// interface so callers need no special case: the version reads as unknown,
// nothing is supported and enable says so in the log.
#include <SDL3/SDL.h>

namespace quorvex::shell::WindowsBackdrop {

struct WindowsVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
    bool isWindows11 = false;
    bool isWindows10OrLater = false;
};

enum class BackdropType : int { None = 0, Mica = 1, MicaAlt = 2, Acrylic = 3, Auto = 4 };

// Always the zero record here.
WindowsVersion getWindowsVersion();
bool isSupported();
// Logs that there is no system backdrop and returns false.
bool enable(SDL_Window* window, BackdropType type);
void disable(SDL_Window* window);

}  // namespace quorvex::shell::WindowsBackdrop
