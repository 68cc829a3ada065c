#pragma once
// Where the node keeps its data when no -datadir is given: the same rule the
// wallet uses, $XDG_CONFIG_HOME (default $HOME/.config) + "/Velmora/QUORVEX/".
#include <cstdlib>
#include <string>

namespace quorvex::simnode {

inline std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/Velmora/QUORVEX/";
}

} // namespace quorvex::simnode
