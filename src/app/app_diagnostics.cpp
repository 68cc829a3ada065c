// The diagnostics report a user pastes into a support request.
#include "app/app.h"

#include "daemon/daemon_controller.h"
#include "util/platform.h"
#include "util/settings.h"

#include <filesystem>
#include <system_error>

namespace quorvex {

namespace fs = std::filesystem;

// Builds the plain-text report only from the facts passed in, one line per fact, with the wallet
// path indented under the active wallet line. It reads nothing else.
std::string formatDiagnosticsReport(const DiagnosticsFacts& f) {
    std::string r;
    r += "=== Corvalune diagnostics ===\n";
    r += "version: " + f.version + "\n";
    r += "variant: Full-node\n";
    r += "platform: linux\n";
    r += std::string("connected: ") + (f.connected ? "yes" : "no") + "\n";
    r += "status: " + f.connectionStatus + "\n";
    r += "active wallet: " + (f.haveSettings ? f.activeWalletFile : std::string("(none)")) + "\n";

    // The size is added only for a present wallet whose size is known. A 1024-byte file gives "
    // path: <path>  [present, 1024 bytes]"; a missing one gives "[MISSING]".
    r += "  path: " + f.walletPath + (f.walletPresent ? "  [present" : "  [MISSING");
    if (f.walletPresent && f.walletSize) r += ", " + std::to_string(*f.walletSize) + " bytes";
    r += "]\n";

    r += "encryption: ";
    // Three cases: the encryption state is not known yet, the wallet is unencrypted, or it is
    // encrypted, in which case the lock state is added.
    if (!f.encryptionKnown) {
        r += "unknown";
    } else if (!f.encrypted) {
        r += "unencrypted";
    } else {
        r += f.locked ? "encrypted, locked" : "encrypted, unlocked";
    }
    r += "\n";

    // Reads, for example, "sync: block 100 / 200  (syncing)". Both markers can appear together.
    r += "sync: block " + std::to_string(f.blocks) + " / " + std::to_string(f.headers);
    if (f.syncing) r += "  (syncing)";
    if (f.warmingUp) r += "  (warming up)";
    r += "\n";

    r += "daemon status: " + f.daemonStatus + "\n";
    // The running and crash lines appear only when a daemon controller exists. The last error line
    // appears only when it is not empty.
    if (f.haveDaemonController) {
        r += std::string("daemon running: ") + (f.daemonRunning ? "yes" : "no") +
             ", crashes: " + std::to_string(f.crashCount) + "\n";
        if (!f.lastError.empty()) r += "daemon lastError: " + f.lastError + "\n";
    }

    r += "log folder: " + f.logFolder + "\n";
    r += "  " + f.logFolder + "/quorvex-debug.log\n";
    r += "  " + f.logFolder + "/quorvex-crash.log\n";
    return r;
}

// Gathers facts from the last refreshed wallet state, the settings, the file system and the daemon
// controller, then hands them to formatDiagnosticsReport.
std::string App::buildDiagnosticsReport() const {
    DiagnosticsFacts f;
    // The settings record writes the program version into every save.
    f.version = Settings::kSettingsVersion;
    // Connection, encryption and sync as the refreshes last read them.
    f.connected = walletState.connected;
    f.connectionStatus = connectionStatus;
    f.encryptionKnown = walletState.encryptionStateKnown;
    f.encrypted = walletState.encrypted;
    f.locked = walletState.locked;
    f.blocks = walletState.blocks;
    f.headers = walletState.headers;
    f.syncing = walletState.syncing;
    f.warmingUp = walletState.warmingUp;

    f.haveSettings = settings != nullptr;
    f.activeWalletFile = settings ? settings->active_wallet_file : std::string();
    // The node opens wallet.dat for an empty setting; the report looks there too.
    std::string fileName = !settings ? std::string("(none)")
                           : f.activeWalletFile.empty() ? std::string("wallet.dat")
                                                        : f.activeWalletFile;
    f.walletPath = joinFolderAndName(util::Platform::getDaemonDataDir(), fileName);
    // A name that is not a plain file name is never looked up on disk.
    if (isBareFileName(fileName)) {
        // The error_code overloads turn a missing or unreadable path into a false flag instead of
        // an exception.
        std::error_code ec;
        const fs::file_status st = fs::status(f.walletPath, ec);
        f.walletPresent = !ec && fs::exists(st);
        // Only a regular file gets a size. A directory at that path counts as present but has no
        // size. A failed size read leaves walletSize empty.
        if (f.walletPresent && fs::is_regular_file(st)) {
            const std::uintmax_t size = fs::file_size(f.walletPath, ec);
            if (!ec) f.walletSize = size;
        }
    }

    f.daemonStatus = daemonStatusText();
    if (daemonController) {
        f.haveDaemonController = true;
        f.daemonRunning = daemonController->isRunning();
        f.crashCount = daemonController->getCrashCount();
        f.lastError = daemonController->getLastError();
    }
    f.logFolder = util::Platform::getAppDataPath();
    return formatDiagnosticsReport(f);
}

}  // namespace quorvex
