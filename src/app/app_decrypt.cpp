// Removing the wallet's encryption: the node exports every key, stops, the
// encrypted file is moved aside, the node starts on a fresh file and the keys
// are imported again. The steps run one after another on the main lane's
// worker; the restart and the import on a background task of their own.
// The plain-text export is overwritten and deleted in every outcome.
#include "app/app.h"

#include "app/app_security_adapters.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/secret_input.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <sodium.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace quorvex {

namespace {

using util::tr;
using services::DecryptStep;
using Exec = services::WalletSecurityWorkflowExecutor;
using TaskSecret = rpc::SecretString;

constexpr int kUnlockTimeoutSeconds = 600;
constexpr int kExportTimeoutSeconds = 300;
constexpr int kStopWaitSlices = 30;  // of 100 ms
constexpr int kRestartInitialDelayMs = 2000;
constexpr int kRestartStopWaitMs = 1000;
// About a minute of silence; a node answering that it warms up is alive
// and is waited for up to an hour.
constexpr Exec::PollLimits kRestartLimits{60, 3600};
constexpr int kImportTimeoutSeconds = 1200;
constexpr float kToastSeconds = 8.0f;
constexpr float kImportFailureToastSeconds = 12.0f;
constexpr const char* kRestartImportTask = "decrypt-restart-import";

ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The restart's ping on the main client while it is connected; once the
// connection logic has dropped it (the node went away under a refresh), on a
// connection of its own, so the restart can still tell that the node is back.
class RestartRpcGateway final : public Exec::RpcGateway {
public:
    RestartRpcGateway(rpc::RPCClient* main, WalletSecurityDecryptRpcAdapter::StopFunction stop, rpc::ConnectionConfig config)
        : mainAdapter_(main, std::move(stop), security_tags::kDecryptWorkflow), main_(main), config_(std::move(config)) {}
    bool unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) override {
        return mainAdapter_.unlockWallet(passphrase, timeoutSeconds, error);
    }
    bool exportWallet(const std::string& fileName, int timeoutSeconds, std::string& error) override {
        return mainAdapter_.exportWallet(fileName, timeoutSeconds, error);
    }
    bool stopDaemon(std::string& error) override { return mainAdapter_.stopDaemon(error); }
    bool ping(std::string& error) override {
        warmingUp_ = false;
        if (main_ && main_->isConnected()) {
            const bool ok = mainAdapter_.ping(error);
            warmingUp_ = mainAdapter_.lastPingWarmingUp();
            return ok;
        }
        if (config_.isPlaintextRemote() && !config_.allowsPlaintext()) {
            error = kRpcClientUnavailable;
            return false;
        }
        rpc::RPCClient own;
        if (!own.connect(config_.host, config_.port, config_.rpcuser, config_.rpcpassword, config_.useTls)) {
            error = "not answering";
            return false;
        }
        WalletSecurityDecryptRpcAdapter adapter(&own, nullptr, security_tags::kDecryptWorkflow);
        const bool ok = adapter.ping(error);
        warmingUp_ = adapter.lastPingWarmingUp();
        own.disconnect();
        return ok;
    }
    bool lastPingWarmingUp() const override { return warmingUp_; }

private:
    WalletSecurityDecryptRpcAdapter mainAdapter_;
    rpc::RPCClient* main_;
    rpc::ConnectionConfig config_;
    bool warmingUp_ = false;
};

WalletSecurityDecryptRpcAdapter::StopFunction stopFunction(App& app) {
    return [&app](rpc::RPCClient* client, const char* label) { return app.sendDaemonStop(client, label); };
}

// The wallet's recovery phrase as the node gives it now, reduced at once to a
// digest: the phrase itself is wiped and never leaves this function.
decrypt_rules::SeedReading readSeed(rpc::RPCClient* client) {
    std::string digest, error;
    if (!client) return {};
    try {
        rpc::ScopedCallSource source(security_tags::kDecryptWorkflow);
        rpc::json result = client->callSensitive("z_exportmnemonic", rpc::json::array());
        rpc::JsonWiper wiper(result);
        const auto it = result.is_object() ? result.find("mnemonic") : result.end();
        if (it != result.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            const std::string& phrase = it->get_ref<const std::string&>();
            unsigned char hash[crypto_generichash_BYTES];
            crypto_generichash(hash, sizeof(hash), reinterpret_cast<const unsigned char*>(phrase.data()), phrase.size(),
                               nullptr, 0);
            char hex[2 * sizeof(hash) + 1];
            sodium_bin2hex(hex, sizeof(hex), hash, sizeof(hash));
            digest = hex;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    return decrypt_rules::seedReading(digest, error);
}

// The same after the restart: on the main client while it is connected,
// else on a connection of its own.
decrypt_rules::SeedReading readSeedAfterRestart(rpc::RPCClient* main, const rpc::ConnectionConfig& config) {
    if (main && main->isConnected()) return readSeed(main);
    if (config.isPlaintextRemote() && !config.allowsPlaintext()) return {};
    rpc::RPCClient own;
    if (!own.connect(config.host, config.port, config.rpcuser, config.rpcpassword, config.useTls)) return {};
    const decrypt_rules::SeedReading reading = readSeed(&own);
    own.disconnect();
    return reading;
}

// From the background task: the callback runs on the main thread.
void postToMain(App& app, std::function<void()> callback) {
    if (!app.rpcWorker) return;
    app.rpcWorker->post([callback = std::move(callback)]() -> rpc::RPCWorker::MainThreadCallback { return callback; });
}

}  // namespace

// ---- Dialog entry points ----

void App::openDecryptWalletDialog() {
    securityController.resetDecryptState();
    ui::WipeSecretInput(decryptPassInput, sizeof(decryptPassInput));
    decryptDialogOpen = true;
}

void App::startDecryptWorkflow() {
    const services::DecryptWorkflowState& state = securityController.decryptState();
    if (state.active || decryptPassInput[0] == '\0') return;
    auto secret = std::make_shared<TaskSecret>();
    secret->text.assign(decryptPassInput, strnlen(decryptPassInput, sizeof(decryptPassInput)));
    ui::WipeSecretInput(decryptPassInput, sizeof(decryptPassInput));

    const std::string walletFile = activeDecryptWalletFile();
    if (services::isLinkedWalletFile(walletFile)) {
        securityController.returnDecryptToPrompt(tr("decrypt_linked_wallet_refused"));
        securityDialogFocus.decrypt = 0;
        return;
    }
    if (daemonRestartInProgress.load()) {
        securityController.returnDecryptToPrompt(tr("appx_node_busy_restarting"));
        securityDialogFocus.decrypt = 0;
        return;
    }
    securityController.beginDecrypt(steadyNowNs());
    if (!rpcWorker) {
        securityController.returnDecryptToPrompt(tr("sec_incorrect_passphrase_decrypt"));
        securityDialogFocus.decrypt = 0;
        return;
    }
    rpc::RPCClient* client = rpcClient.get();
    auto stop = stopFunction(*this);
    rpcWorker->post([this, client, stop, secret]() -> rpc::RPCWorker::MainThreadCallback {
        WalletSecurityDecryptRpcAdapter node(client, stop, security_tags::kDecryptWorkflow);
        const services::StepResult r = Exec::unlock(secret->text, node, kUnlockTimeoutSeconds);
        rpc::wipeString(secret->text);
        return [this, ok = r.ok] {
            if (!ok) {
                securityController.returnDecryptToPrompt(tr("sec_incorrect_passphrase_decrypt"));
                securityDialogFocus.decrypt = 0;
                return;
            }
            runDecryptExportStep();
        };
    });
}

std::string App::activeDecryptWalletFile() const {
    if (!settings || settings->active_wallet_file.empty()) return services::kDefaultWalletFile;
    return settings->active_wallet_file;
}

// ---- Worker steps ----

void App::runDecryptExportStep() {
    securityController.setDecryptStep(DecryptStep::ExportKeys, services::decryptStepProgressText(1), steadyNowNs());
    if (!rpcWorker) return;
    rpc::RPCClient* client = rpcClient.get();
    auto stop = stopFunction(*this);
    const std::string walletFile = activeDecryptWalletFile();
    rpcWorker->post([this, client, stop, walletFile]() -> rpc::RPCWorker::MainThreadCallback {
        WalletSecurityDecryptRpcAdapter node(client, stop, security_tags::kDecryptWorkflow);
        WalletSecurityFileAdapter files;
        // The phrase the user may have written down, to tell afterwards
        // whether the fresh wallet file still has it.
        const decrypt_rules::SeedReading seed = readSeed(client);
        const auto number = static_cast<unsigned long long>(std::time(nullptr));
        services::WalletSecurityExport out =
            Exec::exportKeys(node, files, number, kExportTimeoutSeconds, walletFile);
        return [this, out = std::move(out), seed] {
            decryptSeedBefore = seed;
            if (!out.ok) {
                // Whatever the node wrote of the keys before failing goes now.
                (void)secureDeleteFile(out.exportPath);
                securityController.failDecrypt(out.error);
                return;
            }
            runDecryptStopStep(out.paths());
        };
    });
}

void App::runDecryptStopStep(services::DecryptPaths paths) {
    securityController.setDecryptStep(DecryptStep::StopDaemon, services::decryptStepProgressText(2), steadyNowNs());
    if (!rpcWorker) return;
    // From here until the node answers again nothing else may start or
    // connect to it.
    daemonRestartInProgress.store(true);
    rpc::RPCClient* client = rpcClient.get();
    auto stop = stopFunction(*this);
    rpcWorker->post([this, client, stop, paths = std::move(paths)]() -> rpc::RPCWorker::MainThreadCallback {
        WalletSecurityDecryptRpcAdapter node(client, stop, security_tags::kDecryptWorkflow);
        (void)Exec::stopDaemonViaRpc(node);
        for (int i = 0; i < kStopWaitSlices && !isShuttingDown(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return [this, paths] { runDecryptBackupStep(paths); };
    });
}

void App::runDecryptBackupStep(services::DecryptPaths paths) {
    securityController.setDecryptStep(DecryptStep::BackupWallet, services::decryptStepProgressText(3), steadyNowNs());
    if (!rpcWorker) return;
    rpcWorker->post([this, paths = std::move(paths)]() -> rpc::RPCWorker::MainThreadCallback {
        WalletSecurityFileAdapter files;
        const services::StepResult r = Exec::backupEncryptedWallet(files, paths);
        return [this, r, paths] {
            if (!r.ok) {
                // The wallet file is still there, encrypted: the plain-text
                // keys serve nothing and go now rather than at the next start.
                (void)secureDeleteFile(paths.exportPath);
                // The node was told to stop; the connection logic may bring
                // it back on the still encrypted file.
                daemonRestartInProgress.store(false);
                securityController.failDecrypt(r.error);
                return;
            }
            QLOG("[decrypt] encrypted wallet kept as %s\n", fileNameOf(paths.backupPath).c_str());
            submitDecryptRestartImport(paths);
        };
    });
}

// ---- Restart and import (background task) ----

void App::submitDecryptRestartImport(services::DecryptPaths paths) {
    securityController.setDecryptStep(DecryptStep::RestartDaemon, services::decryptStepProgressText(4), steadyNowNs());
    rpc::RPCClient* client = rpcClient.get();
    auto stop = stopFunction(*this);
    const rpc::ConnectionConfig config = connectionConfig;
    decryptRestartPhase.store(kDecryptRestarting);
    tasks.submit(kRestartImportTask, [this, client, stop, config, paths](const util::AsyncTaskManager::Token& token) {
        // However the task ends, the plain-text keys do not stay on disk.
        struct ExportRemover {
            const std::string& path;
            ~ExportRemover() { (void)App::secureDeleteFile(path); }
        } remover{paths.exportPath};
        struct PhaseEnd {
            std::atomic<int>& phase;
            ~PhaseEnd() { phase.store(kDecryptIdle); }
        } phaseEnd{decryptRestartPhase};

        WalletSecurityDaemonAdapter daemon(*this, token);
        RestartRpcGateway node(client, stop, config);
        const services::StepResult restarted =
            Exec::restartDaemon(daemon, node, kRestartInitialDelayMs, kRestartStopWaitMs, kRestartLimits);
        const std::string backupName = fileNameOf(paths.backupPath);
        // The import may begin only while nobody is closing the program; a
        // close that comes first waits for the wallet to be put back.
        int restarting = kDecryptRestarting;
        const bool importMayStart = restarted.ok && !isShuttingDown() && !token.isCancelled() &&
                                    decryptRestartPhase.compare_exchange_strong(restarting, kDecryptImporting);
        if (!importMayStart) {
            // No key has been imported: the wallet goes back to what it was.
            WalletSecurityFileAdapter files;
            const services::StepResult restored =
                Exec::restoreEncryptedWallet(daemon, files, node, paths, kRestartStopWaitMs, kRestartLimits);
            QLOG("[decrypt] restart %s; encrypted wallet %s\n", restarted.ok ? "interrupted" : restarted.error.c_str(),
                 restored.ok ? "put back" : restored.error.c_str());
            postToMain(*this, [this, why = restarted.error, restored, backupName] {
                onDecryptRestored(why, restored, backupName);
            });
            return;
        }
        postToMain(*this, [this] { onDecryptImportStarted(); });

        WalletSecurityImportRpcAdapter import(client, config);
        const services::StepResult imported = Exec::importKeys(import, paths.exportPath, kImportTimeoutSeconds);
        const decrypt_rules::SeedReading seedAfter =
            imported.ok ? readSeedAfterRestart(client, config) : decrypt_rules::SeedReading{};
        postToMain(*this, [this, imported, backupName, seedAfter] {
            onDecryptImportFinished(imported, backupName, seedAfter);
        });
    });
}

void App::onDecryptRestored(const std::string& why, const services::StepResult& restored,
                            const std::string& backupName) {
    daemonRestartInProgress.store(false);
    // A close: there is nobody to tell; the next start finds the wallet as it was.
    if (why.empty()) return;
    char message[1024];
    if (restored.ok) {
        std::snprintf(message, sizeof(message), tr("decrypt_nothing_changed_fmt"), why.c_str());
    } else {
        std::snprintf(message, sizeof(message), tr("decrypt_restore_failed_fmt"), why.c_str(), restored.error.c_str(),
                      backupName.c_str());
    }
    securityController.failDecrypt(message);
}

void App::onDecryptImportStarted() {
    daemonRestartInProgress.store(false);
    securityController.markImportRescanning();
    importingKeys = true;
    decryptDialogOpen = false;
    walletState.rescanning = true;
    walletState.rescanProgress = 0.0f;
    // The vault holds the passphrase of a wallet that no longer exists.
    removePinVault();
    // The node now runs an unencrypted wallet: no lock screen while the
    // import runs, however long it takes.
    (void)refreshEncryptionState();
    toasts().info(tr("sec_importing_keys_rescanning"), kToastSeconds);
}

void App::onDecryptImportFinished(const services::StepResult& result, const std::string& backupName,
                                  const decrypt_rules::SeedReading& seedAfter) {
    securityController.clearImportRescanning();
    importingKeys = false;
    const decrypt_rules::SeedReading seedBefore = decryptSeedBefore;
    decryptSeedBefore = {};
    if (!result.ok) {
        char suffix[512];
        std::snprintf(suffix, sizeof(suffix), tr("sec_encrypted_backup_suffix_fmt"), backupName.c_str());
        toasts().error(result.error + suffix, kImportFailureToastSeconds);
        QLOG("[App] Wallet decryption: key import failed, encrypted wallet kept as %s\n", backupName.c_str());
        return;
    }
    storeTransactionHistoryCacheNow(true);
    addressRefreshRequested = true;
    fullTransactionRefreshRequested = true;
    lastTransactionCount = -1;
    (void)refreshEncryptionState();
    refreshIfConnected();
    refreshPeerInfo();
    // The fresh wallet file may have a seed of its own that no written phrase
    // covers: the reminder asks again (a wallet without a phrase answers it
    // silently).
    if (settings) {
        settings->seed_backup_reminded = false;
        (void)settings->save();
    }
    if (!decrypt_rules::seedPhraseChanged(seedBefore, seedAfter)) {
        toasts().success(tr("sec_wallet_decrypted_all_keys_imported"), kToastSeconds);
        QLOG("[App] Wallet decrypted successfully\n");
        return;
    }
    // Addresses made from now on come from the new phrase: the seed backup
    // opens at once and says so above the words (a toast is one short line).
    // There is no credential left to ask for.
    toasts().success(tr("sec_wallet_decrypted_all_keys_imported"), kToastSeconds);
    seedBackupNotice = tr("sec_decrypt_new_seed_phrase");
    seedBackupDialogOpen = true;
    QLOG("[App] Wallet decrypted successfully; the new wallet file has a new recovery phrase\n");
}

// ---- Plain-text exports on disk ----

bool App::secureDeleteFile(const std::string& path) {
    if (path.empty()) return false;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // In place, without truncating: the blocks that held the keys are the
        // ones overwritten.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            static const char zeros[4096] = {};
            off_t left = st.st_size;
            while (left > 0) {
                const std::size_t chunk = left < static_cast<off_t>(sizeof(zeros)) ? static_cast<std::size_t>(left)
                                                                                    : sizeof(zeros);
                const ssize_t n = ::write(fd, zeros, chunk);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                left -= n;
            }
            (void)::fsync(fd);
            ::close(fd);
        }
    }
    return ::unlink(path.c_str()) == 0;
}

void App::sweepStalePlaintextExports() {
    const std::string dir = util::Platform::getDaemonDataDir();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = services::kDecryptExportPrefix;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        (void)secureDeleteFile(dir + name);
        QLOG("[decrypt] swept stale plaintext key export: %s\n", name.c_str());
    }
    ::closedir(d);
}

}  // namespace quorvex
