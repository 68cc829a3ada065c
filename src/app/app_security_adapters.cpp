/*
 * Adapters that carry out the wallet-security workflows' gateway calls as node RPCs, vault writes,
 * file moves and embedded-daemon control. Every RPC goes through nodeCall, which labels the call,
 * wipes its parameters on every path and turns any exception into false plus error text. Node
 * messages that repeat the passphrase are withheld rather than passed on. The unlock and ping
 * adapters also keep the node's error code, so the caller can tell a refused passphrase or a node
 * still starting from other failures. File moves never replace an existing file: a wallet already
 * in the way is first set aside under a free name.
 */
#include "app/app_security_adapters.h"

#include "app/app.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/wipe.h"
#include "util/platform.h"
#include "wallet/secure_vault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace quorvex {

namespace {

using rpc::json;

// The error text handed on for a failed call. Node and transport messages go
// to the caller's toasts and log lines, so one that repeats the passphrase is
// replaced as a whole rather than patched.
std::string failureText(const char* method, const char* what, const std::string* secret) {
    // A null message becomes empty text.
    std::string text = what ? what : "";
    // The empty check matters because an empty secret would be found in every text. On a match,
    // the copy is wiped before it is dropped and replaced by a fixed message that names only the
    // method.
    if (secret && !secret->empty() && text.find(*secret) != std::string::npos) {
        rpc::wipeString(text);
        return std::string(method) + " failed (the node's message is withheld: it contained the passphrase)";
    }
    return text;
}

// Normal leaves the timeout to the client's plain call; Given passes timeoutSeconds to
// callWithTimeout.
enum class Deadline { Normal, Given };

// The node's codes for a wallet passphrase it refused, and for a call that
// came while it is still starting.
constexpr int kWrongPassphraseCode = -14;
constexpr int kWarmingUpCode = -28;

// One node call of an adapter: tagged, parameters wiped afterwards, every
// exception turned into false plus its text (and, when asked, its code).
bool nodeCall(rpc::RPCClient* client, const std::string& callSource, const char* method, json params,
              Deadline deadline, int timeoutSeconds, const std::string* secret, std::string& error,
              int* code = nullptr) {
    // The wiper is built before the first return, so the parameters, which can hold the
    // passphrase, are wiped on every path, including the missing-client one.
    rpc::JsonWiper paramsWiper(params);
    if (!client) {
        error = kRpcClientUnavailable;
        return false;
    }
    rpc::ScopedCallSource source(callSource);
    try {
        if (deadline == Deadline::Given) client->callWithTimeout(method, params, timeoutSeconds);
        else client->call(method, params);
        return true;
    } catch (const rpc::RpcError& e) {
        // Only RpcError carries a node code. Any other failure leaves *code as the caller set it,
        // which is 0 in unlockWallet and ping.
        if (code) *code = e.code();
        error = failureText(method, e.what(), secret);
    } catch (const std::exception& e) {
        error = failureText(method, e.what(), secret);
    } catch (...) {
        // No secret is passed, because the fixed text cannot contain it.
        error = failureText(method, "unknown error", nullptr);
    }
    return false;
}

bool unlockCall(rpc::RPCClient* client, const std::string& callSource, const std::string& passphrase,
                int timeoutSeconds, std::string& error, int* code = nullptr) {
    // The call itself has the normal deadline. timeoutSeconds goes to the node as a parameter, not
    // as the call's timeout.
    return nodeCall(client, callSource, "walletpassphrase", json::array({passphrase, timeoutSeconds}),
                    Deadline::Normal, 0, &passphrase, error, code);
}

bool exportCall(rpc::RPCClient* client, const std::string& callSource, const std::string& fileName,
                int timeoutSeconds, std::string& error) {
    // No secret is passed, so a failed export's message goes on unchanged.
    return nodeCall(client, callSource, "z_exportwallet", json::array({fileName}), Deadline::Given, timeoutSeconds,
                    nullptr, error);
}

std::string systemMessage(int err) {
    char buffer[256];
    // The GNU variant returns the text, which need not be the buffer.
    return strerror_r(err, buffer, sizeof(buffer));
}

bool pathTaken(const std::string& path) {
    // lstat looks at a symlink itself rather than its target, so a link at the name, even a
    // dangling one, counts as taken.
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// A name beside the wallet that nothing holds yet: the path itself, else
// with a counter.
std::string freeNameFor(const std::string& path) {
    // Tries the path, then path.2 up to path.99. When all of these are taken it returns an empty
    // string, which restoreFile reports as EEXIST.
    if (!pathTaken(path)) return path;
    for (int i = 2; i < 100; ++i) {
        const std::string candidate = path + "." + std::to_string(i);
        if (!pathTaken(candidate)) return candidate;
    }
    return {};
}

bool moveWithoutReplacing(const std::string& from, const std::string& to, std::string& error) {
    // With RENAME_NOREPLACE the kernel refuses with EEXIST when the destination exists, in the
    // same call as the move.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    // EINVAL or ENOSYS means no-replace renaming is not available here, so the code checks the
    // destination and then uses a plain rename.
    if (err == EINVAL || err == ENOSYS) {
        if (pathTaken(to)) err = EEXIST;
        else if (std::rename(from.c_str(), to.c_str()) == 0) return true;
        else err = errno;
    }
    // The text is for the error as it last stood, e.g. EEXIST when the destination was found
    // taken.
    error = systemMessage(err);
    return false;
}

}  // namespace

// ---- Controller RPC gateway ----

WalletSecurityRpcAdapter::WalletSecurityRpcAdapter(rpc::RPCClient* client, std::string callSource)
    : client_(client), callSource_(std::move(callSource)) {}

bool WalletSecurityRpcAdapter::encryptWallet(const std::string& passphrase, std::string& error) {
    return nodeCall(client_, callSource_, "encryptwallet", json::array({passphrase}), Deadline::Normal, 0,
                    &passphrase, error);
}

bool WalletSecurityRpcAdapter::unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) {
    int code = 0;
    const bool ok = unlockCall(client_, callSource_, passphrase, timeoutSeconds, error, &code);
    // Only a failed call whose node code is -14 marks a wrong passphrase; a transport failure
    // leaves the flag false.
    wrongPassphrase_ = !ok && code == kWrongPassphraseCode;
    return ok;
}

bool WalletSecurityRpcAdapter::exportWallet(const std::string& fileName, int timeoutSeconds, std::string& error) {
    return exportCall(client_, callSource_, fileName, timeoutSeconds, error);
}

bool WalletSecurityRpcAdapter::importWallet(const std::string& path, int timeoutSeconds, std::string& error) {
    return nodeCall(client_, callSource_, "z_importwallet", json::array({path}), Deadline::Given, timeoutSeconds,
                    nullptr, error);
}

// ---- Vault gateway ----

bool WalletSecurityVaultAdapter::storePassphrase(const std::string& pin, const std::string& passphrase) {
    // Without a vault nothing is stored and the result is false.
    return vault_ && vault_->store(pin, passphrase);
}

// ---- Decrypt workflow RPC gateway ----

WalletSecurityDecryptRpcAdapter::WalletSecurityDecryptRpcAdapter(rpc::RPCClient* client, StopFunction stop,
                                                                 std::string callSource)
    : client_(client), stop_(std::move(stop)), callSource_(std::move(callSource)) {}

bool WalletSecurityDecryptRpcAdapter::unlockWallet(const std::string& passphrase, int timeoutSeconds,
                                                   std::string& error) {
    return unlockCall(client_, callSource_, passphrase, timeoutSeconds, error);
}

bool WalletSecurityDecryptRpcAdapter::exportWallet(const std::string& fileName, int timeoutSeconds,
                                                   std::string& error) {
    return exportCall(client_, callSource_, fileName, timeoutSeconds, error);
}

bool WalletSecurityDecryptRpcAdapter::stopDaemon(std::string& error) {
    // The stop function tags and logs its own call.
    if (stop_ && stop_(client_, security_tags::kDecryptStopLabel)) return true;
    // A missing stop function and one that returns false both give kStopRpcFailed.
    error = kStopRpcFailed;
    return false;
}

bool WalletSecurityDecryptRpcAdapter::ping(std::string& error) {
    int code = 0;
    const bool ok = nodeCall(client_, callSource_, "getinfo", json::array(), Deadline::Normal, 0, nullptr, error, &code);
    // Set only for a failure carrying node code -28; any success or other failure clears it.
    warmingUp_ = !ok && code == kWarmingUpCode;
    return ok;
}

// ---- Import gateway ----

WalletSecurityImportRpcAdapter::WalletSecurityImportRpcAdapter(rpc::RPCClient* fallback, rpc::ConnectionConfig config)
    : fallback_(fallback), config_(std::move(config)) {}

bool WalletSecurityImportRpcAdapter::importWallet(const std::string& path, int timeoutSeconds, std::string& error) {
    rpc::ScopedCallSource source(security_tags::kImportWorkflow);
    std::unique_ptr<rpc::RPCClient> own;
    // Credentials go in the clear only to this machine or where the node's
    // configuration allows it, as for the main connection.
    if (!config_.isPlaintextRemote() || config_.allowsPlaintext()) {
        // A separate connection built from the config. If it cannot connect, the shared fallback
        // client is used instead, as it is when plaintext to a remote node is refused.
        own = std::make_unique<rpc::RPCClient>();
        if (!own->connect(config_.host, config_.port, config_.rpcuser, config_.rpcpassword, config_.useTls))
            own.reset();
    }
    rpc::RPCClient* client = own ? own.get() : fallback_;
    const bool ok = nodeCall(client, security_tags::kImportWorkflow, "z_importwallet", json::array({path}),
                             Deadline::Given, timeoutSeconds, nullptr, error);
    // Only the connection made here is closed; the fallback client is left as it was.
    if (own) own->disconnect();
    return ok;
}

// ---- File gateway ----

std::string WalletSecurityFileAdapter::dataDirectory() { return util::Platform::getDaemonDataDir(); }

bool WalletSecurityFileAdapter::pathExists(const std::string& path) { return pathTaken(path); }

bool WalletSecurityFileAdapter::renameFile(const services::DecryptPaths& paths, std::string& error) {
    // With no wallet file there is nothing to move, and that counts as success.
    if (!pathTaken(paths.walletPath)) return true;
    return moveWithoutReplacing(paths.walletPath, paths.backupPath, error);
}

bool WalletSecurityFileAdapter::restoreFile(const services::DecryptPaths& paths, std::string& error) {
    // With no backup there is nothing to restore. A wallet already at walletPath is moved to a
    // free name based on setAsidePath first, so neither file is overwritten.
    if (!pathTaken(paths.backupPath)) return true;
    if (pathTaken(paths.walletPath)) {
        const std::string aside = freeNameFor(paths.setAsidePath);
        if (aside.empty()) {
            error = systemMessage(EEXIST);
            return false;
        }
        if (!moveWithoutReplacing(paths.walletPath, aside, error)) return false;
    }
    return moveWithoutReplacing(paths.backupPath, paths.walletPath, error);
}

// ---- Daemon gateway ----

WalletSecurityDaemonAdapter::WalletSecurityDaemonAdapter(App& app, util::AsyncTaskManager::Token token)
    : app_(app), token_(std::move(token)) {}

bool WalletSecurityDaemonAdapter::usesEmbeddedDaemon() { return app_.useEmbeddedDaemon; }

void WalletSecurityDaemonAdapter::stopDaemon() { app_.stopEmbeddedDaemon(); }

// Whether the start succeeded is not reported to the caller.
void WalletSecurityDaemonAdapter::startDaemon() { (void)app_.startEmbeddedDaemon(); }

bool WalletSecurityDaemonAdapter::isCancelled() { return token_.isCancelled(); }

bool WalletSecurityDaemonAdapter::isShuttingDown() { return app_.isShuttingDown(); }

void WalletSecurityDaemonAdapter::sleepMs(int milliseconds) {
    // Zero or negative waits return at once. For example, 1500 ms becomes {1 s, 500000000 ns}.
    if (milliseconds <= 0) return;
    // clock_nanosleep returns the error number itself rather than setting errno, hence the direct
    // comparison with EINTR below.
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted sleep reports what is left; sleep that too.
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
    }
}

}  // namespace quorvex
