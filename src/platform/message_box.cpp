/*
 * Reports a message on standard error every time and, in SDL builds, also as a modal SDL box when
 * dialogsAllowed permits. Both public calls go through show and differ only in the error or
 * information icon.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef QUORVEX_WITH_SDL
#include <SDL3/SDL.h>
#endif

namespace quorvex::platform {

namespace {
bool envSet(const char* name) {
    // Unset, empty or "0" all count as not set, so CI=0 does not block dialogs.
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

void show(const std::string& title, const std::string& text, [[maybe_unused]] bool error) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
#ifdef QUORVEX_WITH_SDL
    // The text is already on standard error, so a suppressed dialog loses nothing.
    if (!dialogsAllowed()) return;
    SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, title.c_str(),
                             text.c_str(), nullptr);
#else
    (void)title;
#endif
}
} // namespace

bool dialogsAllowed() {
    if (envSet("QUORVEX_NO_DIALOGS") || envSet("CI")) return false;
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

void showFatalError(const std::string& title, const std::string& text) { show(title, text, true); }
void showNotice(const std::string& title, const std::string& text) { show(title, text, false); }

} // namespace quorvex::platform
