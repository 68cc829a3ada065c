// quorvex-tx: only its version and help; nothing in the wallet asks more of it.
#include "common/version.h"

#include <cstdio>
#include <cstring>

// Expands the shared version macro with this program's title.
QUORVEX_SIM_VERSION_TAG("Quorvex quorvex-tx utility")

int main(int argc, char** argv) {
    // Arguments are checked in order; the first version or help request wins and everything else
    // is ignored.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        while (*a == '-') ++a;
        // Leading dashes are stripped first, so version, -version and --version all match.
        if (std::strcmp(a, "version") == 0) {
            std::printf("Quorvex quorvex-tx utility version %s\n", QUORVEX_SIM_VERSION);
            return 0;
        }
        // -?, -h, --help and a bare help all print the same text.
        if (std::strcmp(a, "help") == 0 || std::strcmp(a, "?") == 0 || std::strcmp(a, "h") == 0) {
            std::printf("Quorvex quorvex-tx utility version %s\n\n"
                        "Usage:\n  quorvex-tx [options] <hex-tx> [commands]  Update hex-encoded transaction\n"
                        "  quorvex-tx [options] -create [commands]   Create hex-encoded transaction\n\n"
                        "Options:\n  -?, --help   This help message\n  --version    Print version and exit\n",
                        QUORVEX_SIM_VERSION);
            return 0;
        }
    }
    // Reached when no argument matched, including when there are none, so the exit status is 1.
    std::fprintf(stderr, "Error: this build of quorvex-tx answers only --version and --help\n");
    return 1;
}
