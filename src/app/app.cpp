#include "app/app.h"

#include "app/lite_first_run.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/console/console_executor.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/signal_stack.h"
#include "wallet/lite_controller.h"
#include "wallet/secure_vault.h"

#include <imgui.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace quorvex {

namespace {

// Sidebar position -> page.
constexpr std::array<NavPage, 10> kPageByIndex = {
    NavPage::Overview, NavPage::Send,    NavPage::Receive, NavPage::History,  NavPage::Mining,
    NavPage::Network,  NavPage::Market,  NavPage::Console, NavPage::Explorer, NavPage::Settings,
};

using util::tr;

// The texts below hold one integer conversion, the same in every language.
std::string formatCount(const char* key, long long n) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), tr(key), static_cast<int>(n));
    return buf;
}

void wipeText(std::string& s) noexcept {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
}

} // namespace

App::App() {
    lastActivityTime = std::chrono::steady_clock::now();
    // Answers from before this App belong to another one.
    unlockNeededAnswersSeen = rpc::RPCClient::unlockNeededAnswers();
    // The service's own intervals belong to no page.
    applyRefreshIntervalsForPage(currentPage);
    std::random_device seed("default");
    rng.seed(seed());
    sweepStalePlaintextExports();
    // A copy of a secret the console shows clears itself like the dialogs' copies.
    console.secretClipboard = [this](const std::string& text) { copyToClipboardWithAutoClear(text); };
}

App::~App() {
    // Whatever still runs may touch members, so it ends before anything is
    // wiped or destroyed. On the normal path shutdown has done all of this
    // already and these calls find nothing to do; after a failed start-up
    // they keep the worker threads from outliving the object.
    stopMiningControlWorker();
    stopRpcLanes();
    tasks.cancelAll();
    tasks.joinAll();
    wipeSecretBuffers();
}

void App::stopRpcLanes() {
    // Calls in flight fail at once instead of waiting for a node that may be gone.
    if (fastRpcClient) fastRpcClient->requestAbort();
    if (rpcClient) rpcClient->requestAbort();
    if (fastRpcWorker) fastRpcWorker->stop();
    if (rpcWorker) rpcWorker->stop();
}

// ---- Accessors ----

rpc::RPCClient* App::interactiveRpc() const {
    if (fastRpcClient && fastRpcClient->isConnected()) return fastRpcClient.get();
    return rpcClient.get();
}

rpc::RPCWorker* App::interactiveWorker() const {
    if (fastRpcClient && fastRpcClient->isConnected() && fastRpcWorker) return fastRpcWorker.get();
    return rpcWorker.get();
}

rpc::RPCWorker* App::pollWorker() const { return fastRpcWorker ? fastRpcWorker.get() : rpcWorker.get(); }

daemon::EmbeddedDaemon* App::embeddedDaemon() const {
    return daemonController ? daemonController->daemon() : nullptr;
}

bool App::isDaemonRunning() const { return daemonController && daemonController->isRunning(); }

double App::daemonMemoryMB() {
    const double now = uiTime();
    if (daemonMemorySampleTime > 0.0 && now - daemonMemorySampleTime < kDaemonMemoryCacheSeconds) {
        return daemonMemoryCacheMB;
    }
    daemonMemorySampleTime = now;

    double value = 0.0;
    if (daemonController && daemonController->isRunning()) {
        value = daemonController->getMemoryUsageMB();
        daemonMemorySource = "embedded";
        // The node may have re-executed itself out of our reach; the label
        // still names where the node came from.
        if (!(value > 0.0)) value = util::Platform::getDaemonMemoryMB();
    } else {
        daemonMemorySource = "process scan";
        value = util::Platform::getDaemonMemoryMB();
    }
    daemonMemoryCacheMB = value;
    return value;
}

std::string App::daemonStatusText() const {
    std::lock_guard<std::mutex> lock(daemonStatusMutex);
    return daemonStatus;
}

void App::setDaemonStatusText(std::string text) {
    std::lock_guard<std::mutex> lock(daemonStatusMutex);
    daemonStatus = std::move(text);
}

bool App::hasPendingRpcWork() const {
    if (rpcWorker && rpcWorker->hasPendingResults()) return true;
    return fastRpcWorker && fastRpcWorker->hasPendingResults();
}

void App::skipPendingDaemonOutput() {
    if (!daemonController || !daemonController->isRunning()) return;
    (void)daemonController->getOutputSince(daemonOutputCursor);
}

void App::setCurrentPageByIndex(int index) {
    const auto i = static_cast<unsigned>(index);
    if (i >= kPageByIndex.size()) return;
    setCurrentPage(kPageByIndex[i]);
}

bool App::isFirstRun() {
    namespace fs = std::filesystem;
    const fs::path dataDir(util::Platform::getDaemonDataDir());
    std::error_code ec;
    if (!fs::exists(dataDir, ec) || ec) return true;
    ec.clear();
    if (!fs::exists(dataDir / "blocks", ec) || ec) return true;
    return false;
}

bool App::refreshJobInFlight(int job) const {
    return refreshService.isInFlight(static_cast<services::NetworkRefreshService::Job>(job));
}

void App::clearSendSubmittingIfSettled() {
    if (!sendSubmitting) return;
    if (pendingOperations > 0 || !pendingOperationIds.empty()) return;
    if (addressRefreshRequested || refreshJobInFlight(1)) return;
    sendSubmitting = false;
}

std::string App::transactionProgressText() const {
    if (pendingOperations > 0) return tr("tx_progress_submitting");
    if (!pendingOperationIds.empty()) {
        return formatCount("tx_progress_waiting_ops", static_cast<long long>(pendingOperationIds.size()));
    }
    if (addressRefreshRequested || refreshJobInFlight(1)) return tr("tx_progress_balances");
    if (fullTransactionRefreshRequested || refreshJobInFlight(2)) return tr("tx_progress_history");
    return tr("tx_progress_finalizing");
}

std::string App::transactionLoadingLine(const TransactionLoadingFacts& f) {
    const bool inFlight = f.transactionJobInFlight;
    const bool walletReady = f.connected && !f.warmingUp && !(f.encrypted && f.locked);
    const bool loading = walletReady ? (inFlight || f.fullTransactionRefreshRequested) : inFlight;
    if (!loading) return {};

    if (f.sendsBeingEnriched > 0) {
        return formatCount("tx_loading_enriching_sends", static_cast<long long>(f.sendsBeingEnriched));
    }
    if (!f.firstFullPassDone && f.shieldedAddresses > 0) {
        const std::size_t scanned = std::min(f.shieldedScannedThisPass, f.shieldedAddresses);
        // The pass is only over when its flag says so: never show 100 %.
        const std::size_t percent = std::min<std::size_t>(scanned * 100 / f.shieldedAddresses, 99);
        return formatCount("tx_loading_history_progress", static_cast<long long>(percent));
    }
    if (f.transactionListEmpty) {
        if (!inFlight && f.fullTransactionRefreshRequested) return tr("tx_loading_queued");
        if (f.shieldedAddresses == 0) return tr("tx_loading_fetching_transparent");
        return formatCount("tx_loading_scanning_shielded", static_cast<long long>(f.shieldedAddresses));
    }
    return {};
}

std::string App::transactionLoadingStatusText() const {
    TransactionLoadingFacts f;
    f.connected = walletState.connected;
    f.warmingUp = walletState.warmingUp;
    f.encrypted = walletState.encrypted;
    f.locked = walletState.locked;
    f.transactionJobInFlight = refreshJobInFlight(2);
    f.fullTransactionRefreshRequested = fullTransactionRefreshRequested;
    f.sendsBeingEnriched = sendsBeingEnriched.size();
    f.firstFullPassDone = shieldedHistoryLoaded;
    f.shieldedAddresses = walletState.zAddresses.size();
    f.shieldedScannedThisPass = shieldedScanHeights.size();
    f.transactionListEmpty = walletState.transactions.empty();
    return transactionLoadingLine(f);
}

// ---- Secrets ----

void App::wipeSecretBuffers() {
    wipeText(seedMigrationPhrase);
    wipeText(seedPhrase);
    sodium_memzero(exportKeyResult, sizeof(exportKeyResult));
    sodium_memzero(importKeyInput, sizeof(importKeyInput));
    sodium_memzero(lockPinInput, sizeof(lockPinInput));
    sodium_memzero(lockPassphraseInput, sizeof(lockPassphraseInput));
    sodium_memzero(decryptPassInput, sizeof(decryptPassInput));
    wipeText(cachedPassphrase);
    // The light wallet's passphrase prompt and its first run's phrase and restore field.
    sodium_memzero(liteSession.unlockPass, sizeof(liteSession.unlockPass));
    lite_first_run::wipeSecrets(lite_first_run::state());
    std::lock_guard<std::mutex> lock(seedMigrationMutex);
    wipeText(seedMigrationCreateResult.seedPhrase);
}

void App::wipeMigrationSeedText() {
    wipeText(seedMigrationPhrase);
    seedMigrationPhrase.clear();
}

// ---- Mining-control worker ----

void App::postMiningControl(std::function<void()> task) {
    // An empty function would throw on the worker; there is nothing to run.
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(miningControlMutex);
        if (miningControlStop) return;
        if (!miningControlThread.joinable()) {
            miningControlThread = util::startThread([this] { miningControlLoop(); });
        }
        miningControlQueue.push_back(std::move(task));
    }
    miningControlCv.notify_one();
}

void App::miningControlLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(miningControlMutex);
            miningControlCv.wait(lock, [this] { return miningControlStop || !miningControlQueue.empty(); });
            if (miningControlStop) return;
            task = std::move(miningControlQueue.front());
            miningControlQueue.pop_front();
        }
        // Tasks report their own outcome; one that throws anyway must not take
        // the program down with it.
        try {
            task();
        } catch (const std::exception& e) {
            QLOG("[ERROR] [App] Mining control task failed: %s\n", e.what());
        } catch (...) {
            QLOG("[ERROR] [App] Mining control task failed\n");
        }
    }
}

void App::stopMiningControlWorker() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(miningControlMutex);
        miningControlStop = true;
        // A task that stops the worker cannot wait for itself.
        if (miningControlThread.joinable() && miningControlThread.get_id() != std::this_thread::get_id()) {
            worker = std::move(miningControlThread);
        }
    }
    miningControlCv.notify_all();
    if (worker.joinable()) worker.join();

    // Queued tasks never run; their captures die outside the lock.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(miningControlMutex);
        dropped.swap(miningControlQueue);
    }
}

bool App::isMiningControlThreadJoinable() const {
    std::lock_guard<std::mutex> lock(miningControlMutex);
    return miningControlThread.joinable();
}

// ---- UI time ----

double App::uiTime() const {
    if (uiClock_) return uiClock_();
    return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
}

void App::setUiClockForTesting(std::function<double()> clock) { uiClock_ = std::move(clock); }

} // namespace quorvex
