#pragma once
// The App's side of the security gateways. An action builds the adapters it
// needs on its own stack, inside the task that runs the operation, and lets
// them go right after; none is kept or shared between threads.
//
// Node calls are tagged with the adapter's call source. Every failure becomes
// false plus an error text; a text that would repeat the passphrase is
// withheld. Nothing is logged here.
#include "rpc/connection.h"
#include "services/wallet_security_controller.h"
#include "services/wallet_security_workflow.h"
#include "util/async_task_manager.h"

#include <functional>
#include <string>

namespace quorvex {

class App;
class SecureVault;

namespace rpc {
class RPCClient;
}

namespace security_tags {
inline constexpr const char* kSettings = "Security settings";
inline constexpr const char* kDecryptWorkflow = "Security / Decrypt wallet workflow";
inline constexpr const char* kImportWorkflow = "Security / Import wallet workflow";
inline constexpr const char* kDecryptStopLabel = "Decrypt export daemon stop";
}  // namespace security_tags

inline constexpr const char* kRpcClientUnavailable = "RPC client unavailable";
inline constexpr const char* kStopRpcFailed = "Stop RPC failed";

class WalletSecurityRpcAdapter final : public services::WalletSecurityController::RpcGateway {
public:
    WalletSecurityRpcAdapter(rpc::RPCClient* client, std::string callSource);
    bool encryptWallet(const std::string& passphrase, std::string& error) override;
    bool unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) override;
    bool exportWallet(const std::string& fileName, int timeoutSeconds, std::string& error) override;
    bool importWallet(const std::string& path, int timeoutSeconds, std::string& error) override;
    bool lastFailureWasWrongPassphrase() const override { return wrongPassphrase_; }

private:
    rpc::RPCClient* client_;
    std::string callSource_;
    bool wrongPassphrase_ = false;
};

class WalletSecurityVaultAdapter final : public services::WalletSecurityController::VaultGateway {
public:
    explicit WalletSecurityVaultAdapter(SecureVault* vault) : vault_(vault) {}
    bool storePassphrase(const std::string& pin, const std::string& passphrase) override;

private:
    SecureVault* vault_;
};

class WalletSecurityDecryptRpcAdapter final : public services::WalletSecurityWorkflowExecutor::RpcGateway {
public:
    // Sends "stop" through client; the label names the caller in its log line.
    using StopFunction = std::function<bool(rpc::RPCClient* client, const char* label)>;

    WalletSecurityDecryptRpcAdapter(rpc::RPCClient* client, StopFunction stop, std::string callSource);
    bool unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) override;
    bool exportWallet(const std::string& fileName, int timeoutSeconds, std::string& error) override;
    bool stopDaemon(std::string& error) override;
    bool ping(std::string& error) override;
    bool lastPingWarmingUp() const override { return warmingUp_; }

private:
    rpc::RPCClient* client_;
    StopFunction stop_;
    std::string callSource_;
    bool warmingUp_ = false;
};

// Imports on a connection of its own, so a long import does not hold the
// main client; falls back to the main client when that connection fails.
class WalletSecurityImportRpcAdapter final : public services::WalletSecurityWorkflowExecutor::ImportGateway {
public:
    WalletSecurityImportRpcAdapter(rpc::RPCClient* fallback, rpc::ConnectionConfig config);
    bool importWallet(const std::string& path, int timeoutSeconds, std::string& error) override;

private:
    rpc::RPCClient* fallback_;
    rpc::ConnectionConfig config_;
};

class WalletSecurityFileAdapter final : public services::WalletSecurityWorkflowExecutor::FileGateway {
public:
    std::string dataDirectory() override;
    // Succeeds without doing anything when there is no wallet file. Never
    // replaces a file at the backup name: that may be the only other copy of
    // the keys, so the move fails instead and leaves both files alone.
    bool renameFile(const services::DecryptPaths& paths, std::string& error) override;
    // Without a backup (there was no wallet file to move) nothing is done.
    bool restoreFile(const services::DecryptPaths& paths, std::string& error) override;
    bool pathExists(const std::string& path) override;
};

class WalletSecurityDaemonAdapter final : public services::WalletSecurityWorkflowExecutor::DaemonGateway {
public:
    WalletSecurityDaemonAdapter(App& app, util::AsyncTaskManager::Token token);
    bool usesEmbeddedDaemon() override;
    void stopDaemon() override;
    void startDaemon() override;
    bool isCancelled() override;
    bool isShuttingDown() override;
    // The whole time, also when a signal interrupts the sleep.
    void sleepMs(int milliseconds) override;

private:
    App& app_;
    util::AsyncTaskManager::Token token_;
};

}  // namespace quorvex
