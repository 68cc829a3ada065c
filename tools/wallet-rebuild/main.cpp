// quorvex-wallet-rebuild <source-wallet.dat> <output-wallet.dat>
#include <clocale>
#include <csignal>
#include <cstdio>

#include "rebuild_tool.h"

int main(int argc, char** argv) {
    // Library error texts must stay plain ASCII whatever the caller's locale.
    std::setlocale(LC_ALL, "C");
    // A file-size limit must end in the write error's JSON line, not a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    return quorvex::wallet::runRebuild(argc, argv, stdout, stderr);
}
