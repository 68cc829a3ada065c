#pragma once
// The application controller: one object that owns every long-lived piece of
// the GUI's state. main() builds it on its stack, calls init(), drives it each
// frame and destroys it last. Pages and dialogs get a pointer to it, read its
// members and act through its methods.
//
// This file holds the object itself: its members, construction, teardown and
// the accessors that belong to no single feature. The feature actions live in
// app_*.cpp files beside this one and in the subsystems they serve.
//
// Members are grouped by role, in the order in which they are constructed.
// Each group starts with a "// ---- <role> ----" line; a feature adds its
// members inside its own group so the construction order stays as designed.
// Groups without members yet belong to subsystems that join later.
#include "app/app_hooks.h"
#include "app/app_rules.h"
#include "app/app_shell_hooks.h"
#include "app/app_types.h"
#include "app/callback_gate.h"
#include "app/connect_rules.h"
#include "app/debug_gate.h"
#include "app/decrypt_rules.h"
#include "mining/idle_mining_rules.h"
#include "mining/mining_state.h"
#include "app/lock_rules.h"
#include "app/main_window_rules.h"
#include "app/node_rules.h"
#include "app/pending_send_rules.h"
#include "app/seed_migration_rules.h"
#include "app/status_rules.h"
#include "app/sweep_types.h"
#include "app/wallet_recovery_rules.h"
#include "app/wallet_switch_rules.h"
#include "app/wallet_state.h"
#include "chat/chat_rules.h"
#include "chat/chat_state.h"
#include "rpc/connection.h"
#include "services/address_refresh_rules.h"
#include "services/market_refresh_rules.h"
#include "services/network_refresh_service.h"
#include "services/peer_bans.h"
#include "services/refresh_cadence.h"
#include "services/transaction_history_cache.h"
#include "services/wallet_security_controller.h"
#include "ui/pages/console/console_tab.h"
#include "util/address_book.h"
#include "util/async_task_manager.h"
#include "updates/bootstrap.h"
#include "mining/pool_stats.h"
#include "util/wallet_index.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvex {

class SecureVault;
class Settings;
struct PassphraseUnlockOutcome;
struct PinUnlockOutcome;
struct PassphraseChangeOutcome;
enum class PinSetupResult;

namespace rpc {
class RPCClient;
class RPCWorker;
} // namespace rpc

namespace daemon {
class DaemonController;
class EmbeddedDaemon;
class XmrigManager;
} // namespace daemon

namespace ui {
class ConsoleCommandExecutor;
} // namespace ui

namespace wallet {
class LiteWalletController;
class LiteWalletPort;
} // namespace wallet

class App {
public:
    // A payment request handed over from a URI, consumed by the send page.
    struct PaymentRequest {
        bool present = false;
        std::string address;
        double amount = 0.0;
        std::string memo;
        std::string label;
    };

    // What the history page's loading line is computed from.
    struct TransactionLoadingFacts {
        bool connected = false;
        bool warmingUp = false;
        bool encrypted = false;
        bool locked = false;
        bool transactionJobInFlight = false;
        bool fullTransactionRefreshRequested = false;
        std::size_t sendsBeingEnriched = 0;
        bool firstFullPassDone = false;
        std::size_t shieldedAddresses = 0;
        std::size_t shieldedScannedThisPass = 0;
        bool transactionListEmpty = true;
    };

    // A send's end, on the main thread: ok with the txid, or the error text.
    using SendCompletion = std::function<void(bool ok, const std::string& text)>;
    using PendingSend = quorvex::PendingSend;
    // One z_sendmany as submitZSendMany was asked for it.
    struct ZSendManyRequest {
        std::string from;
        std::string to;
        double amount = 0.0;
        double fee = 0.0;
        std::string memo;
        nlohmann::json recipients;
        std::string contextTag;
        bool noFeeGapRetry = false;
        bool background = false;
        SendCompletion completion;
    };
    using SeedMigrationStep = quorvex::SeedMigrationStep;
    using ChatSendKind = chat::ChatSendKind;
    using ChatQueueEntry = chat::ChatQueueEntry;
    using ChatInFlightSend = chat::ChatInFlightSend;

    // What the seed wallet's creation task leaves for the main thread.
    struct SeedMigrationCreateResult {
        std::string seedPhrase;  // secret
        std::string address;
        std::string folder;
        std::string error;
    };

    // A Sapling extended spending key is about 285 characters: room for it whole.
    static constexpr std::size_t kExportKeyResultSize = 1024;
    static constexpr std::size_t kImportKeyInputSize = 512;
    static constexpr std::size_t kLockPinInputSize = 16;
    static constexpr std::size_t kLockPassphraseInputSize = 256;
    // How long one node memory figure is reused, in seconds of UI time.
    static constexpr double kDaemonMemoryCacheSeconds = 1.5;
    // The longest frame delta the timers and countdowns see, in seconds.
    static constexpr float kMaxFrameDeltaSeconds = 0.25f;

    App();
    // Stops the mining-control worker, the RPC workers and the background
    // tasks (each may still be using the App), then wipes the secrets.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    App(App&&) = delete;
    App& operator=(App&&) = delete;

    // ---- Accessors and small operations (main thread unless noted) ----

    // The fast lane's client when it exists and is connected, else the main
    // lane's; null before the main lane exists.
    rpc::RPCClient* interactiveRpc() const;
    // The fast lane's worker when its client is connected and the worker
    // exists, else the main lane's; null before the main lane exists.
    rpc::RPCWorker* interactiveWorker() const;
    // The fast lane's worker when it exists, else the main lane's: the
    // frequent polls stay out of the main queue even before the fast
    // client has connected.
    rpc::RPCWorker* pollWorker() const;
    // The node process held by the controller; null without a controller.
    daemon::EmbeddedDaemon* embeddedDaemon() const;
    bool isDaemonRunning() const;
    // The node's memory in MiB, measured at most once per 1.5 s of UI time.
    double daemonMemoryMB();

    // Copy of the node status line. Any thread.
    std::string daemonStatusText() const;
    // Any thread (the node's monitor thread writes it).
    void setDaemonStatusText(std::string text);

    // True while a worker holds results that update() has not drained.
    bool hasPendingRpcWork() const;
    // Drops the node output produced so far while the managed node runs.
    void skipPendingDaemonOutput();

    // Shows a page (the hidden aliases 9 and 11 show Overview), applies its
    // refresh intervals and, while connected and unlocked, refreshes its data
    // at once. Showing the page already shown does nothing.
    void setCurrentPage(NavPage page);
    // Sidebar order 0..9 (Overview, Send, Receive, History, Mining, Network,
    // Market, Console, Explorer, Settings); other indexes do nothing.
    void setCurrentPageByIndex(int index);

    // True when the node data folder, or its "blocks" folder, is missing or
    // its state cannot be read.
    static bool isFirstRun();

    // Clears sendSubmitting once every trace of the send has settled.
    void clearSendSubmittingIfSettled();
    // Status-bar text of the running transaction work (translated).
    std::string transactionProgressText() const;
    // The history page's loading line for a set of facts (translated); empty
    // when nothing is loading.
    static std::string transactionLoadingLine(const TransactionLoadingFacts& facts);
    // The same for the App's own state: the job, the requests, the sends
    // being enriched and the shielded scan's progress.
    std::string transactionLoadingStatusText() const;

    // Zeroes seedMigrationPhrase, seedPhrase and cachedPassphrase (their
    // lengths stay), then exportKeyResult, importKeyInput, the lock
    // screen's inputs, the light wallet's unlock field and its first run's
    // phrase and restore field. Harmless to repeat.
    void wipeSecretBuffers();
    // Wipes seedMigrationPhrase and empties it.
    void wipeMigrationSeedText();
    // Called after a light-wallet server setting was saved; nothing to do here.
    void onLiteServerSettingsChanged() {}
    // A vault file exists for the active wallet (app_security.cpp).
    bool hasPinVault() const;
    // A PIN vault exists, or the wallet is encrypted: a PIN or passphrase can
    // be checked before a guarded action.
    bool canVerifyCredential() const;
    // The pool miner's process runs; false while the program has no miner
    // manager.
    bool isPoolMinerRunning() const;

    // ---- Mining-control worker ----
    // Runs miner start/stop tasks one at a time, in posting order, on one
    // thread started by the first post. Posts after a stop are dropped.
    void postMiningControl(std::function<void()> task);
    // Sets the stop flag, wakes the worker and joins it (waiting for a running
    // task); queued tasks never run. Safe to repeat. From inside a task it only
    // stops: the thread is joined by the next call from outside.
    void stopMiningControlWorker();
    bool isMiningControlThreadJoinable() const;

    // ---- UI time ----
    // Seconds of ImGui time (0 without an ImGui context), or the test clock.
    double uiTime() const;
    void setUiClockForTesting(std::function<double()> clock);
    // Monotonic nanoseconds, for the freshness of outside market data, or the
    // test clock (app_refresh_market.cpp).
    std::int64_t steadyNowNs() const;
    void setSteadyClockForTesting(std::function<std::int64_t()> clock);

    // ---- Start-up (app_init.cpp) ----
    // The one-time start-up, on the main thread before the first frame, with
    // ImGui and the fonts in place: settings, saved font scale, user themes,
    // last-used wallet check, UI schema, skin, language, the main RPC lane,
    // then the first-run wizard or the first connection attempt. Returns true;
    // an exception from a step reaches the caller.
    bool init();
    // Opens the node update prompt when the node program carried in this
    // build differs in size from the installed one and that size was not
    // offered before.
    void checkBundledDaemonUpdate();
    // A warning toast, once, when the settings load set the file aside or
    // kept a copy of one whose unusable values went back to their defaults.
    void announceSettingsKeptAside();
    // A warning toast, once, when the address book could not be read and
    // was set aside.
    void announceAddressBookKeptAside();
    // Once a frame (app_address_book.cpp): the address book loaded or
    // written on its worker; a write that failed is told with its reason.
    void takeAddressBookNews();
    // True while the address book's worker holds something for the frame.
    bool hasAddressBookNews() const;
    // A warning toast, once, when the wallet index could not be read and was
    // set aside, or a copy of it was kept for members it could not read.
    void announceWalletIndexKeptAside();
    // Mirrors every log line and every warning or error toast to receiver
    // until the App is destroyed.
    void installConsoleMirror(ConsoleMirror::Receiver receiver);

    // ---- Theme images (app_images.cpp) ----
    // The skin manager's image hook: loads the theme background (an embedded
    // image of the same file name wins), releases the previous one and
    // invalidates the logos.
    void loadThemeBackground(const std::string& backgroundPath);
    // Rebuilds the header logo, the small logo and the coin icon when they
    // were invalidated or the theme's dark flag or primary colour changed.
    void ensureHeaderLogo();
    // The program's logo, an SVG document with a 128 x 128 view box.
    static const char* programLogoSvg();
    // An image carried in the program, by bare file name; the bytes stay
    // valid until the next lookup on this thread.
    static std::optional<std::string_view> carriedImage(const std::string& name);

    // ---- Diagnostics report (app_diagnostics.cpp) ----
    // Plain-text support summary: version, connection, wallet file, sync,
    // node and log folder. No secrets, addresses or balances.
    std::string buildDiagnosticsReport() const;

    // ---- Clipboard auto-clear, payment URI, shortcuts (app_clipboard.cpp) ----
    // Copies a secret and clears the clipboard 45 s later if it still holds it.
    void copyToClipboardWithAutoClear(const std::string& text);
    // Each frame: runs the clear once its deadline has passed.
    void checkClipboardAutoClear();
    // Empties the clipboard when it still holds the auto-clear text; forgets
    // the pending clear either way.
    void clearClipboardIfUnchanged();
    // A payment URI from the command line becomes the send page's request.
    void handlePaymentUri(const std::string& uri);
    // Each frame: reads the keys and runs the window shortcuts.
    void handleGlobalShortcuts();
    // Runs decided shortcut actions in the order of the shortcut table.
    void runShortcutActions(const ShortcutActions& actions);
    // Forces an immediate refresh: every page timer due, the address and
    // full transaction refresh requested, the history pass started over.
    void refreshAllNow();

    // ==================== Frame-loop interface (app_frame.cpp) ====================
    // What main's frame loop calls; render draws the main window
    // (app_render.cpp).
    // Before ImGui's new frame: schema hot reload, layout tokens, and the
    // font atlas rebuilds that the schema, the user font scale or the chat's
    // emoji style ask for.
    void preFrame();
    // Once per frame after ImGui's new frame (alone while minimised): applies
    // the workers' results, reaps tasks, rebuilds the address list and runs
    // the refresh step. Does nothing while the screenshot sweep runs.
    // Per-frame logic and drawing; either may throw (the frame loop catches).
    void update();
    void render();
    void renderShutdownOverlay();
    // True from a wallet switch's start until it reconnects or reverts, and
    // while a switch stops a node.
    bool isWalletSwitchInProgress() const;
    bool isSendSubmitting() const;
    int pendingSendCount() const;
    // Operation ids still polled.
    bool hasPendingOperations() const;
    // The transaction refresh (job 2 of the refresh service) is running.
    bool isTransactionRefreshInFlight() const;
    // The peers refresh (job 4) is running, whoever started it.
    bool isPeerRefreshInFlight() const;
    // Starts the shutdown once; later calls do nothing.
    void beginShutdown();
    bool isShuttingDown() const;
    // Shutdown requested, its work done and more than a second gone since.
    bool isShutdownComplete() const;
    // After the frame loop: ends the App's threads and disconnects.
    void shutdownSynchronously();
    // Animated values show their final values at once: the user's reduce
    // motion setting, and always while a screenshot sweep runs.
    bool motionReduced() const;
    // Screenshot sweep: while sweepRunning, a frame with sweepCaptureReady is
    // saved to sweepCapturePath by the frame loop, which then calls
    // advanceScreenshotSweep (app_sweep.cpp).
    void advanceScreenshotSweep();

    std::atomic<bool> shutdownDone{false};
    std::chrono::steady_clock::time_point shutdownStartTime{};
    // ================== end of frame-loop interface ==================

    // ---- Node actions (app_node_actions.cpp) ----
    // Checks the Sapling parameters (writing the carried files when they do
    // not verify), copies node programs found beside this program into the
    // node-files folder, creates the controller on first use and starts the
    // node. Any thread; false with the reason in the node status line.
    bool startEmbeddedDaemon();
    // Asks the node to stop over RPC (the main lane, else a temporary client
    // from the node's configuration), then gives our process 20 s before it
    // is ended. Someone else's node is only stopped with stop_external_daemon.
    // Any thread.
    void stopEmbeddedDaemon();
    // "stop" on client; label names the caller in the log (null: "App").
    bool sendDaemonStop(rpc::RPCClient* client, const char* label);
    // Maintenance requests: refused with a warning toast, or announced and
    // handed to their background task. Main thread.
    void restartDaemon();
    void rescanBlockchain();
    void repairWallet();
    void reinstallBundledDaemon();
    void deleteBlockchainData();
    // Arms -reindex and lets the next connection attempt start the node.
    void requestBlockDatabaseReindex();
    // Stops our running node before chain data is replaced; false when none
    // runs. The run then waits for the process through bootstrapNodeExitWait.
    bool stopDaemonForBootstrap();
    // For util::Bootstrap::setNodeExitWait: on the bootstrap's worker, waits
    // for our node's process to exit (the stop that waits for the process,
    // forcing it after its time-out); false when it still runs.
    std::function<bool()> bootstrapNodeExitWait();
    // On the wallet-switch task: stops whatever node listens; true when the
    // port is free (or the App is shutting down).
    bool stopUnownedNodeForWalletSwitch();
    // Creates the node controller on first use. Main thread, or the one
    // thread that starts the node.
    void ensureDaemonController();

    // ---- Wallet switch (app_wallet_switch.cpp), main thread ----
    // Restarts the node on walletFile, a bare file name in the node data
    // folder. Refusals explain themselves in a toast; a node we did not start
    // is only stopped once confirmed (else the request is parked for the stop
    // confirmation); salvage starts the node with -salvagewallet. The slow
    // part runs as the task "Switch wallet". create: the node makes the new
    // file, so a missing file is no refusal (kept in pendingSwitchCreate
    // while the request is parked).
    void switchToWallet(const std::string& walletFile, bool confirmed, bool salvage, bool create = false);
    // Each frame: a switch whose node did not come up is reverted to the
    // previous wallet and its failure shown.
    void handleWalletSwitchOutcome();
    // The node answers on the new wallet and has finished its warm-up: the
    // switch is over (a failure view stays until the user closes it).
    void finishWalletSwitchOnConnection();

    // ---- Wallet restore, rebuild and wallet-file checks (app_wallet_recovery.cpp), main thread ----
    // Put the node's own backup of a salvaged wallet back, or rebuild the
    // wallet with the rebuild tool: each stops the node, sets the old files
    // aside under stamped names, starts the node again and hands its result
    // over under walletRecoveryMutex. Refused while the node restarts.
    void restoreOriginalWallet();
    void rebuildWalletDatabase();
    // The rebuild tool's path; empty when there is none.
    std::string findWalletRebuildHelper() const;
    // Whether a rebuild can be offered; cheap enough for every frame (a
    // carried copy is only written out when a rebuild starts).
    bool isWalletRebuildHelperAvailable() const;
    // Each frame: the recovery result into the dialog and a toast.
    void processWalletRecoveryResults();
    // Each frame: once per run, a toast when the open wallet file is large.
    void maybeWarnLargeWallet();
    // Each frame: an empty wallet on a settled node looks for funded wallet
    // files beside it, once per connection.
    void maybeScanFundedSiblings();
    void scanFundedSiblingsAsync();
    // The scan's main-thread step: opens the empty-wallet warning.
    void applyFundedSiblingScan(const wallet_recovery_rules::SiblingFindings& findings);
    // One answer of the rescan poll: percent is 0..100.
    void onRescanProgress(bool rescanning, float percent);
    // On the status tick while a rescan is shown: one "getrescaninfo" at a
    // time on the fast lane's worker.
    void pollRescanProgress();
    // The rescan poll's error step: the rescan stays shown with the error.
    void onRescanPollError(const std::string& text);

    // ---- Wallet recovery, empty-wallet and switch dialogs (app_wallet_recovery_dialog.cpp,
    // app_wallet_switch_dialogs.cpp), main thread ----
    // Each frame; nothing while their flags are clear.
    void renderWalletRecoveredDialog();
    void renderEmptyWalletWarning();
    void renderWalletSwitchDialogs();

    // ---- Runtime rescan and rescan progress (app_rescan.cpp), main thread ----
    // Asks the running node to rescan from height (below 0: from 0).
    void runtimeRescan(int height);
    // The rescan call's main-thread step; error is empty on success.
    void onRuntimeRescanResult(bool ok, const std::string& error);
    using LowestBlockCallback = std::function<void(bool found, int lowestHeight, bool fromGenesis)>;
    // Finds the lowest block the node still holds. Without a connected main
    // client or with a chain of at most one block the callback runs at once;
    // otherwise the search runs on the main worker and the callback, exactly
    // once, in a later frame.
    void detectLowestAvailableBlockHeight(LowestBlockCallback callback);
    // After a bootstrap: a full rescan, or a runtime rescan from the lowest
    // block the node holds.
    void onBootstrapLowestBlock(bool found, int height, bool fromGenesis);
    // The refresh step's reconcile once a bootstrap completed.
    void startBootstrapReconcile();
    // Status tick: the node output since the cursor moves the shown rescan
    // and witness progress; without a node process a nearly done rescan ends.
    void applyRescanOutputTick();
    // Each frame: the toast of a chain-data deletion that has finished.
    void announceDeletedChainEntries();
    // The shutdown overlay's step text. Any thread.
    std::string shutdownStatusText() const;
    void setShutdownStatusText(std::string text);

    // ---- Connection and rescan state (app_connection_state.cpp) ----
    // Forgets what belonged to the lost connection; reason goes to the log.
    void resetConnectionState(const std::string& reason);
    void resetRescanState();

    // ---- Transaction history cache (app_history_cache.cpp), main thread ----
    // Drops the transaction enrichment bookkeeping and resets the shielded
    // scan; storeNow also writes the history snapshot (without scan heights).
    void storeTransactionHistoryCacheNow(bool storeNow);
    // True when the cache is unlocked for identity: by the passphrase an
    // earlier unlock left waiting, or for an unencrypted wallet (as the node
    // reported it) by the built-in key.
    bool ensureTransactionCacheUnlocked(const std::string& identity);
    // Unlocks the cache with the passphrase now in force (after an unlock or
    // a passphrase change), then loads or rewrites the snapshot; before the
    // addresses are known the passphrase waits in cachedPassphrase. The
    // argument is not wiped here.
    void unlockTransactionCacheWithPassphrase(const std::string& passphrase);
    // Fills an empty transaction list from the snapshot, once per connection.
    void loadTransactionHistoryCache();
    // Writes the list as the snapshot; never an empty list or pending sends.
    void storeTransactionHistoryCache();
    // After the wallet was decrypted into a fresh file: the address lists are
    // rebuilt and the snapshot written under the new wallet's key.
    void storeTransactionHistoryCacheAfterDecrypt();
    // The reset after a key import, a sweep or a decryption: the address
    // lists rebuilt from nothing, the history fetched again in full, the
    // shielded scan reset and the snapshot stored.
    void storeTransactionHistoryCacheOnLock();
    // Load, store or lock-down as the wallet's encryption state says.
    void followWalletLockStateInHistoryCache();
    // Locks the cache, wipes a waiting passphrase, allows the next load and
    // resets the shielded scan.
    void lockDownTransactionHistoryCache();
    // A warning toast, once, when the cache found its file damaged and
    // started a fresh one.
    void announceTransactionCacheReplaced();

    // ---- Connecting to the node (app_connect.cpp) ----
    // Completes a connection: per-connection marks, the connection-init job,
    // the fast lane and the first refreshes.
    void onConnected();
    // Logs the reason, disconnects the main client, resets the connection.
    void tearDownForReconnect(const std::string& reason);
    // The status line and explanation for a node output or warm-up line.
    static connect_rules::StartupPhase describeNodeStartupPhase(const std::string& line);
    // Shows that the node is still starting; timedOut: it is reachable but
    // not answering yet.
    void setNodeStartingStatus(bool timedOut);
    // Surface the node's salvage of the wallet file, and its degraded-wallet
    // mode, from the managed node's output: once per run each.
    void notifyWalletRecovered();
    void notifyWalletDegraded();
    // Has the operation poll follow a node operation (once).
    void addPendingOperationId(const std::string& operationId);

    // ---- Core refresh steps (app_refresh_core.cpp), main thread ----
    // A warm-up poll's answer: the warm-up texts, or the end of warm-up.
    void applyWarmupPoll(const WarmupPollResult& result);
    // A core result: balances and chain, back-off, liveness, auto-shield.
    void applyCoreRefresh(const CoreRefreshResult& result);
    // ---- Peer bans (app_peer_bans.cpp) ----
    // Each posts one node call to the main lane and does nothing at all
    // unless connected with a main client and worker. Success refreshes the
    // peers (a clear empties the shown ban list at once); failure shows an
    // Error toast with the node's text.
    void banPeer(const std::string& address, int durationSeconds);
    void unbanPeer(const std::string& address);
    void clearBans();
    // After every successful connection: bans every entry of listText for
    // 3650 days (services::parseBanList); rejected entries are skipped, the
    // count applied is logged when not 0.
    void applyDefaultBanlist(std::string_view listText = services::kDefaultBanList);

    // ---- Address metadata (app_address_meta.cpp) ----
    // Hidden and favourite addresses and each address's label, icon, order
    // and mining flag, kept in the settings. Every change saves, also one
    // that changed nothing; without settings, queries give the defaults
    // (false, 0, empty, -1) and changes do nothing.
    void hideAddress(const std::string& address);
    void unhideAddress(const std::string& address);
    bool isAddressHidden(const std::string& address) const;
    int hiddenAddressCount() const;
    void favoriteAddress(const std::string& address);
    void unfavoriteAddress(const std::string& address);
    bool isAddressFavorite(const std::string& address) const;
    std::string getAddressLabel(const std::string& address) const;
    std::string getAddressIcon(const std::string& address) const;
    int getAddressSortOrder(const std::string& address) const;
    bool isMiningAddress(const std::string& address) const;
    // True once stored and saved. Text that is not valid UTF-8 is refused
    // (the settings file could not be written with it, now or later).
    bool setAddressLabel(const std::string& address, const std::string& label);
    bool setAddressIcon(const std::string& address, const std::string& icon);
    void setAddressSortOrder(const std::string& address, int order);
    // The address at index i gets order i; one save after the whole list.
    void setAddressOrder(const std::vector<std::string>& addresses);
    void swapAddressSortOrder(const std::string& a, const std::string& b);
    // One past the largest order; 0 when none is set.
    int nextAddressSortOrder() const;
    // Also turns the "receive" rows of mining addresses into "mined" (and
    // back) and stores the history snapshot when a row changed.
    void setMiningAddress(const std::string& address, bool mining);

    // ---- Address refresh and wallet identity (app_refresh_addresses.cpp), main thread ----
    // Asks for an address refresh and starts it when possible.
    void requestAddressRefresh();
    // An address result: the lists, the chat note budget, the follow-up of a
    // changed address set and the wallet index entry. countBefore and
    // identityBefore are the address count and identity when the job started.
    void applyAddressRefreshResult(AddressRefreshResult&& result, std::size_t countBefore,
                                   const std::string& identityBefore);
    // The wallet identity text of the current address lists (empty without
    // addresses), and its hash (empty with it).
    std::string collectWalletAddresses() const;
    std::string walletHash() const;
    // Writes the active wallet's entry into the wallet index; saves the index
    // only when the entry changed.
    void updateWalletIndexEntry(bool touchLastOpened);
    // The open wallet's scope key for contacts ("w:" + 32 hex digits), made
    // and stored in the wallet index on first use (app_wallet_scope.cpp);
    // empty without settings or an active wallet file.
    std::string walletScopeKey();
    // The scope keys of every wallet the index knows: a contact scoped to a
    // key that is not among them has lost its wallet and is shown anyway.
    std::vector<std::string> knownWalletScopes() const;
    // Recounts the notes a chat message can be paid from.
    void updateChatNoteBudget(const std::vector<ShieldedNote>& notes);
    // Ends a note split once nothing of the chat's or the wallet's is pending.
    void clearChatBufferPending();

    // ---- Memo chat (app_chat.cpp, app_chat_receive.cpp, app_chat_demo.cpp), main thread ----
    // Each frame: resets the chat when the wallet is locked, else fetches
    // the wallet's chat secret on the RPC worker once the chat can start.
    void maybeProvisionChatIdentity();
    // Derives the identity from the secret (trimmed), unlocks the store with
    // it and loads the stored messages as read. Every copy is wiped.
    void provisionChatIdentityFromSecret(std::string secret);
    // Another wallet, a lock or a new seed wallet: the chat forgets all and
    // its generation moves on, so work still on its way is ignored. A
    // light-wallet send still waiting is ended as aborted.
    void resetChatState();
    // The chat store could not be opened or read: a damaged file is set
    // aside for a fresh one (secret unlocks it when the store is locked),
    // else the chat goes on in memory; one log line and one notice a run.
    void recoverChatStore(std::string_view secret);
    // Asks the node about our messages still Sending with an operation or
    // transaction id; they stay Sending (no Retry) until it answers.
    void checkUnsentChatMessages();
    void applyUnsentCheck(std::int32_t generation, const std::vector<chat::UnsentMessage>& messages);
    // What the chat page shows while the identity is not ready, and why.
    chat::ChatPageBlock chatPageBlock() const;
    // The user's "trust this key" for a contact's address.
    bool trustChatKey(const std::string& address, const std::string& key);
    // The shielded address chat memos are received on (a new choice is
    // saved in the settings); empty without a shielded address.
    std::string chatReplyAddress();
    // The spendable shielded address chat sends are paid from, holding at
    // least minimumCoins; empty when none does.
    std::string chatFundingAddress(double minimumCoins);
    // Incoming messages after their conversation's read mark, muted and
    // hidden conversations left out; recounted on a list change or after
    // 0.25 s of UI time.
    std::int32_t chatUnreadCount() const;
    // A timestamp of 0 or less is ignored.
    void markChatRead(const std::string& cid, std::int64_t timestamp);
    // The note budget of the chat's sends is unknown again.
    void forgetChatNoteBudget();
    // The refresh step: the fast-scan timer by dt, the scan when it expires.
    void advanceChatFastScan(float dt);
    // Asks the node for the reply address's notes, unconfirmed included,
    // while the chat page is shown; a slow node is asked less often.
    void fastScanChatMemos();
    // What the chat's node reads (fast scan, note budget) start from, with
    // the read's own in-flight flag, last start and duration.
    chat::FastScanFacts chatNodeReadFacts(bool inFlight, double lastStart, double lastDurationMs) const;
    void handleFastScanResult(chat::FastScanAnswer& answer);
    // A light-wallet refresh update's received memos; false while the
    // identity is not ready. Nothing calls it without a light-wallet backend.
    bool harvestChatMemos(const std::vector<chat::LiteChatTransaction>& transactions);
    // A transaction result's chat messages: opened and stored, their hidden
    // conversations shown again, one toast off the chat page.
    void harvestTransactionChat(const std::vector<TransactionInfo>& transactions,
                                std::vector<chat::IncomingChatMemo>&& messages);
    // Three demonstration conversations, with a throwaway identity when
    // none is ready; a second call adds nothing. The newest message is of
    // newestAt, or of 40 minutes ago when it is 0.
    void seedDemoChat(std::int64_t newestAt = 0);
    // Takes the demonstration conversations out again, and the throwaway
    // identity when the wallet's own is not in place.
    void clearDemoChat();
    // prefix and the hex digits of bytes random bytes (8 when bytes is 0).
    static std::string randomHexId(const std::string& prefix, std::size_t bytes);

    // ---- Memo chat sending (app_chat_send.cpp, app_chat_budget.cpp), main thread ----
    // The chat page's three ways to send; each reports refusals by toast
    // and shows the message as Sending at once.
    void sendChatMessage(const std::string& cid, const std::string& text);
    void sendChatContactRequest(const std::string& cid, const std::string& recipient, const std::string& text);
    void startChatConversation(const std::string& recipient, const std::string& text);
    void queueChatMessage(ChatSendKind kind, const chat::OutgoingChatMemos& memos, const std::string& localId);
    // Each frame after the budget refresh: the queue's head goes out when a
    // verified note is free, else the note split runs.
    void pumpChatSendQueue();
    // One message as z_sendmany through the send path; true when handed over.
    bool broadcastChatMemos(const chat::OutgoingChatMemos& memos, const std::string& localId);
    // Writes the in-flight message's operation id to it once the send path
    // has one (full node).
    void noteChatOperationId();
    bool broadcastChatMemosLite(const chat::OutgoingChatMemos& memos);
    // One send's outcome: text is the txid or the error.
    void handleChatSendResult(const ChatInFlightSend& record, bool ok, const std::string& text);
    // Each frame on the chat page: the wallet's notes counted on the RPC worker.
    void refreshChatNoteBudgetNode();
    void refreshChatNoteBudgetLite(const chat::LiteChatBudgetUpdate& update);
    // Takes a counted budget (unless counted is false); a pending split ends
    // once its notes show or its time is up.
    void applyChatNoteBudget(const services::ChatNoteBudget& budget, bool counted = true);
    bool chatNoteSplitDue() const;
    // The split step of the pump: small notes to the reply address.
    void splitChatNotes();
    bool broadcastSelfSplitNode(int count);
    bool broadcastSelfSplitLite(int count);
    std::int32_t chatMinConfirmations() const;
    // Another send is on its way: the send path's submissions or polled
    // operations, or the light wallet's broadcast.
    bool chatSendPathBusy() const;

    // ---- Transaction refresh steps (app_refresh_transactions.cpp), main thread ----
    // A transaction result: chat harvest, the list and details, the scan
    // state (its completeness only after a full run) and the history store.
    void applyTransactionRefreshResult(TransactionRefreshResult&& result, bool fullRefresh);
    // Drops the scan heights of addresses that are no longer shielded
    // addresses of the wallet.
    void pruneShieldedScanHeights();
    // The next full refresh scans every shielded address from the first.
    void resetShieldedScan();

    // ---- Refresh cadence (app_refresh_cadence.cpp) ----
    // Each frame, after the workers' results were applied: advances the
    // refresh timers by dt seconds and makes the calls that are due.
    void runRefreshStep(float dt);
    // The facts the refresh step decides on, with the timers as they stand.
    services::RefreshStepInputs refreshStepInputs(float dt) const;
    // Makes one call that the cadence decided.
    void runRefreshCall(services::RefreshCall call);
    // The node syncs, or the core refresh backs off for a while.
    bool isRefreshSlowMode() const;
    void applyRefreshIntervalsForPage(NavPage page);
    bool isAddressRefreshDue() const;
    bool isTransactionRefreshDue() const;
    bool isOnWalletPage() const;
    bool wantsTransactionRefresh() const;
    bool needsFullTransactionRefresh() const;
    bool isRecentTransactionPollDue() const;
    // After connecting, warm-up, a rescan or an unlock.
    void refreshConnectedData();
    // refreshCoreData while warming up, else refreshConnectedData; only while
    // connected with a main client and worker.
    void refreshIfConnected();
    // The once-a-second work after the mining refresh and the rescan
    // monitor: miner statistics phase, node output copy.
    void runStatusTick();
    // The pool miner's part of the status tick: the "Miner stopped" report,
    // and every second tick its figures and output into walletState.
    void updatePoolMinerStatus();  // app_mining.cpp

    // ---- Refresh jobs ----
    // Each takes a ticket from refreshService and posts its job; a refused
    // ticket (job in flight, worker backlog) ends the call. One file each.
    void tryConnect();                    // app_connect.cpp
    void refreshCoreData();               // app_refresh_core.cpp
    void refreshAddressData();            // app_refresh_addresses.cpp
    void refreshTransactionData();        // app_refresh_transactions.cpp
    void refreshRecentTransactionData();  // app_refresh_transactions.cpp
    void refreshPeerInfo();               // app_refresh_node_info.cpp
    void refreshMiningInfo();             // app_refresh_node_info.cpp
    // getwalletinfo on the main lane, applied by applyWalletEncryptionState;
    // true when posted (connected, with a main client and worker).
    bool refreshEncryptionState();        // app_refresh_node_info.cpp
    // While the lock screen is up: the same reading, which doubles as the
    // liveness check (coreRefreshFailures) of a connection kept up.
    void refreshLockState();              // app_lock.cpp
    // The four market refreshes a new connection brings (app_connect.cpp).
    void refreshMarketAfterConnect();
    void refreshPrice();                  // app_refresh_market.cpp
    void refreshMarketChart();            // app_refresh_market.cpp
    // Market page and connection: tickers once, the selected pair's candles
    // (cached per pair), and all four market refreshes at once. Each returns
    // at once while its work is in flight or fresh.
    void refreshExchanges();              // app_refresh_market.cpp
    void refreshExchangeChart();          // app_refresh_market.cpp
    void refreshMarketData();             // app_refresh_market.cpp
    // Follows the node operations in pendingOperationIds.
    void pollOperationStatus();           // app_operation_poll.cpp

    // ---- Pending sends (app_pending_sends.cpp), main thread ----
    // A send the node accepted as operationId: its "send" row first in the
    // list and its amount off the source's confirmed balance and the
    // confirmed totals. Recording an id again updates the row, deducts nothing.
    void recordPendingSend(const std::string& operationId, const std::string& from, const std::string& to,
                           double amount, const std::string& memo, double fee);
    // Drops the records and rows of the ids; refund gives their deductions back.
    void removePendingSends(const std::vector<std::string>& operationIds, bool refund);
    // Confirmed balance of the address (and the confirmed totals with
    // updateTotals) by delta coins, none below 0.
    void adjustAddressBalance(const std::string& address, double delta, bool updateTotals);
    // The pending deductions on fresh node figures: after a core result
    // (updateTotals) the totals, after an address result the per-address
    // balances; each result replaces only its own figures.
    void reapplyPendingSendAdjustments(bool updateTotals);
    // The optimistic row of a succeeded operation takes the real txid.
    void promotePendingSendRow(const std::string& operationId, const std::string& txid);
    // Hands the end of an operation to its completion; false when none was
    // registered for the id.
    bool finishPendingSend(const std::string& operationId, bool ok, const std::string& text);

    // ---- Operation poll (app_operation_poll.cpp), main thread ----
    // Has the operation poll follow a node operation (once); empty ids are ignored.
    void trackPendingOperation(const std::string& operationId);
    // One poll's answer: successes promoted, failures reported, settled ids
    // dropped with their pending sends, then the balances and lists refreshed.
    void applyOperationStatus(const services::OperationStatusResult& result);

    // ---- Send and new-address actions (app_send.cpp), main thread ----
    // One payment as z_sendmany from `from`: refused (the completion hears
    // why) when not connected, while another submission is unanswered, or
    // from a shielded address without its spending key. Every outcome goes
    // to the completion, which may be empty.
    void sendTransaction(const std::string& from, const std::string& to, double amount, double fee,
                         const std::string& memo, SendCompletion completion);
    // Hands recipients to z_sendmany on the main lane and follows the
    // operation; from..memo describe the send for its pending record and a
    // fee-gap retry. background keeps it out of sendSubmitting. The caller
    // makes sure a main worker exists.
    void submitZSendMany(const std::string& from, const std::string& to, double amount, double fee,
                         const std::string& memo, const nlohmann::json& recipients, const char* contextTag,
                         bool noFeeGapRetry, SendCompletion completion, bool background);
    // Posts one request (submitZSendMany counted it as pending already).
    void postZSendMany(ZSendManyRequest request);
    // The node turned the user's send away because its wallet had locked
    // itself: the send waits, still counted as submitted, for the unlock.
    // False when it cannot wait (a background send, a wallet not known to be
    // encrypted); the caller reports the failure then.
    bool holdSendUntilUnlock(ZSendManyRequest& request);
    // After an unlock: the sends that waited go out as they were asked.
    void resumeSendsAwaitingUnlock();
    // The lock screen's Cancel: the sends that waited go nowhere; each
    // completion hears send_rules::kSendCancelled.
    void cancelSendsAwaitingUnlock();
    // A failure of "Insufficient shielded funds" where the amount alone fits:
    // resubmitted once with the fee paid back to the source, the completion
    // moved along. True when the failure was taken over.
    bool tryFeeGapWorkaround(const std::string& operationId, const std::string& message);
    void retrySendWithSelfOutput(const std::string& from, const std::string& to, double amount, double fee,
                                 const std::string& memo, SendCompletion completion);
    // A fresh address from the node, in the wallet's lists in the frame of
    // the reply; the completion gets it, or "" when the node refused. While
    // not connected nothing happens and the completion is not called.
    void createNewAddress(bool shielded, std::function<void(const std::string& address)> completion);
    void createNewShieldedAddress(std::function<void(const std::string& address)> completion);
    void createNewTransparentAddress(std::function<void(const std::string& address)> completion);
    // Made by createNewAddress since the program started: the home page's list
    // shows them even while empty, so a new address never seems missing.
    bool wasAddressCreatedThisRun(const std::string& address) const {
        return addressesCreatedThisRun.count(address) > 0;
    }
    std::unordered_set<std::string> addressesCreatedThisRun;

    // ---- Key import, sweep, export, backup and seed phrase (app_keys.cpp), main thread ----
    // Imports a spending, viewing or transparent key; the node rescans from
    // startHeight when above 0. done hears (ok, error text, the address).
    void importPrivateKey(const std::string& key, int startHeight,
                          std::function<void(bool ok, const std::string& message, const std::string& address)> done);
    // Imports a spending key and sends all it holds to a new shielded address
    // (destinationMode 0) or to destination; progress in sweepState and the
    // sweep members of the key dialogs.
    void sweepPrivateKey(const std::string& key, int startHeight, int destinationMode, const std::string& destination);
    // The key of one wallet address, or "" on any failure (logged and toasted).
    void exportPrivateKey(const std::string& address, std::function<void(const std::string& key)> done);
    // Every key of the wallet as the backup text; the text is wiped once done returns.
    void exportAllKeys(std::function<void(const std::string& text, int exported, int total)> done);
    // Writes the backup text to path (a relative path lands in the home
    // folder); ok only when every key was written.
    void backupWallet(const std::string& path, std::function<void(bool ok, const std::string& message)> done);
    // The wallet's seed phrase, wiped once done returns; noSeed: the wallet
    // was made before seed phrases.
    void exportSeedPhrase(
        std::function<void(bool ok, bool noSeed, const std::string& phrase, const std::string& error)> done);
    // After a key import or sweep: addresses and history reloaded in full.
    void reloadWalletDataAfterKeyImport();
    // A key import's rescan shown like any rescan while the node works on it;
    // ended with the import's answer, or by the rescan monitor when the
    // answer did not come in time (the node goes on importing).
    void beginKeyImportRescan();
    void endKeyImportRescan(bool nodeStillImporting);
    // The rescan the monitor watched has ended: an import that outlasted its
    // call is done now.
    void onRescanEndedForKeyImport();

    // ---- Seed migration and seed reminders (app_seed_migration.cpp), main thread ----
    // The migration dialog's actions: the precheck, the seed wallet made by
    // an isolated node (task "Create seed wallet"), the old wallet's balance,
    // the sweep into the new wallet with its confirmation poll and chain
    // lookup, and the adoption of the new wallet (task "Adopt seed wallet").
    void beginSeedMigrationPrecheck();
    void beginCreateSeedWallet();
    void refreshSeedMigrationBalance();
    void beginSweepToSeedWallet();
    void pollSweepStatus();
    void locateSweepTxid();
    void beginAdoptSeedWallet();
    // Opens the migration dialog, resuming a migration the settings carried over.
    void resumePendingSweepCheck();
    // The sweep operation's completion; resumed: registered again after a restart.
    SendCompletion makeSweepCompletionCallback(bool resumed);
    // Dialog transitions: ShowSeed to Sweep, discarding the new wallet, and
    // closing; each wipes the new wallet's seed phrase.
    void continueSeedMigrationToSweep();
    void discardSeedMigration();
    void closeSeedMigrationDialog();
    // Every step change goes through here: leaving ShowSeed wipes the phrase.
    void setSeedMigrationStep(SeedMigrationStep step);
    // Each frame: the tasks' results; the Confirming poll every 5 s of dt.
    void processSeedMigrationResults();
    void stepSeedMigrationPoll(float dt);
    // Each frame: whether the open wallet has a seed phrase, and the one-time
    // reminder to back it up.
    void probeWalletSeedStatus();
    void maybeRemindSeedBackup();

    // ---- Key dialogs (app_import_key_dialog.cpp, app_key_backup_dialogs.cpp), main thread ----
    // Each frame; each returns at once while its open flag is clear, after
    // the wipes a closed dialog owes (the import dialog's once on closing,
    // the export dialog's every frame).
    void renderImportKeyDialog();
    void renderBackupDialog();
    void renderExportKeyDialog();
    // The end of an import-dialog opening: key and height wiped with ImGui's
    // copies, results cleared, and a sweep that is not running forgotten.
    void wipeClosedImportKeyDialog();

    // ---- Seed dialogs (app_seed_dialogs.cpp), main thread ----
    // Each frame while its open flag is set; both wipe the phrase they show
    // in the frame they find themselves closed.
    void renderSeedBackupDialog();
    void renderSeedMigrationDialog();
    // The backup dialog's end of an opening: the phrase wiped, its state
    // cleared, a later answer dropped.
    void closeSeedBackupDialog();
    // The export dialog while closed: no key, address or fetch left.
    void wipeClosedExportKeyDialog();
    // The import's result; clears the key text on success.
    void onImportKeyResult(bool ok, const std::string& message, const std::string& address);
    // An export's result for request serial; dropped when the dialog closed
    // or another request followed.
    void onExportKeyResult(std::uint64_t serial, const std::string& key);

    // ---- Unlock, lock and auto-lock (app_lock.cpp, app_lock_screen.cpp) ----
    // Where the lock screen drew its three controls in its last frame.
    struct LockScreenHitAreas {
        ImVec2 inputMin, inputMax;
        ImVec2 buttonMin, buttonMax;
        ImVec2 modeLinkMin, modeLinkMax;  // zero without a PIN vault
        ImVec2 cancelSendMin, cancelSendMax;  // zero without a send waiting for the unlock
    };
    // walletpassphrase for timeoutSeconds on the security lane. Does nothing
    // without a connected main client and a main worker.
    void unlockWallet(const std::string& passphrase, int timeoutSeconds);
    // The lock screen's PIN unlock: takes lockPinInput (wiping it) and opens
    // the vault and the wallet on the security lane.
    void startPinUnlock(int timeoutSeconds);
    // walletlock on the security lane. Does nothing without a connected main
    // client and a main worker, or while an unlock or lock is on its way.
    void lockWallet();
    // The light wallet's lock: false without a controller or when the backend
    // refuses; on success the state reads locked and the chat forgets its keys.
    bool lockLiteWallet();
    // Each frame with a controller: open outcomes, the connected flag, the
    // newest picture, the broadcast outcome and the first locked sighting.
    void updateLiteWallet();
    // Each frame while connected, encrypted and unlocked: the idle lock.
    void checkAutoLock();
    // Each frame: real user input re-arms the idle clock.
    void noteUserActivity();
    // The walletpassphrase time-out of the lock screen and the debug gate.
    int unlockDurationSeconds() const;
    // The failed-attempt lockout as the UI schema sets it.
    static lock_rules::LockoutPolicy lockoutPolicy();
    // The worker and client that unlock, PIN unlock and lock run on; either
    // may be null.
    rpc::RPCWorker* securityWorker() const;
    rpc::RPCClient* securityClient() const;
    // Main-thread steps of the requests above.
    void applyPassphraseUnlock(PassphraseUnlockOutcome& outcome);
    void applyPinUnlock(PinUnlockOutcome& outcome);
    void applyLockResult(bool ok);
    // A getwalletinfo reading; an unknown one changes nothing.
    void applyWalletEncryptionState(const EncryptionInfo& info);
    void onWalletUnlocked(int timeoutSeconds, const std::string& passphrase);
    // Counts a failed attempt, shows message and starts the lockout when due.
    void recordUnlockFailure(const std::string& message);
    // After a lock, or when the node reports the wallet locked: the history
    // cache's key and what the console revealed go.
    void forgetUnlockSecrets();
    // The node answered that its wallet must be unlocked first: an encrypted
    // wallet is locked from now on (the lock screen shows); on a wallet not
    // known to be encrypted the state is read again.
    void noteWalletLockedByNode();
    // Each frame: a new "unlock first" answer of any node call since the last
    // look marks the wallet locked.
    void followNodeLockAnswers();
    // A getwalletinfo reading taken with the core refresh: applied in full
    // when it changes the encrypted or locked state, else only its time.
    void applyCoreLockReading(const EncryptionInfo& info);
    void wipeCachedPassphrase();
    // Zeroes both lock-screen inputs and ImGui's copies of them.
    void wipeLockInputs();
    // The PIN vault of the active wallet overwritten and deleted, and PIN
    // unlock switched off in the settings.
    void removePinVault();
    // Full-window lock screen in place of the pages.
    void renderLockScreen();

    // ---- Removing the encryption (app_decrypt.cpp, app_decrypt_dialog.cpp) ----
    // The settings page's Remove Encryption action: a fresh prompt.
    void openDecryptWalletDialog();
    // Takes decryptPassInput (wiping it) and starts the run; a linked
    // outside wallet or a node restart under way is refused at the prompt.
    void startDecryptWorkflow();
    // Each frame; returns at once while closed (and wipes the field then).
    void renderDecryptWalletDialog();
    void wipeClosedDecryptDialog();
    // The dialog as a run looks 12 s into the node restart (sweep, screenshots).
    static void showDecryptRunning(App& app);
    // The active wallet file; "wallet.dat" without settings.
    std::string activeDecryptWalletFile() const;
    // The main-thread steps of a run, each posting the next worker step.
    void runDecryptExportStep();
    void runDecryptStopStep(services::DecryptPaths paths);
    void runDecryptBackupStep(services::DecryptPaths paths);
    void submitDecryptRestartImport(services::DecryptPaths paths);
    void onDecryptImportStarted();
    // seedAfter: the recovery phrase the wallet reads once the import is done.
    void onDecryptImportFinished(const services::StepResult& result, const std::string& backupName,
                                 const decrypt_rules::SeedReading& seedAfter = {});
    // The restart failed or the program closed before the import began: the
    // encrypted wallet was put back (restored says how that went). why is
    // the restart's failure, empty when the program closes.
    void onDecryptRestored(const std::string& why, const services::StepResult& restored, const std::string& backupName);
    // Overwrites a regular file with zeros in place, then deletes it; false
    // when nothing was deleted. Any thread.
    static bool secureDeleteFile(const std::string& path);
    // Deletes the plain-text exports an earlier run left in the node data
    // folder. Called by the constructor, before any thread exists.
    void sweepStalePlaintextExports();

    // ---- Debug credential gate (app_debug_gate.cpp) ----
    // Proves the user knows the PIN (with a vault) or the wallet passphrase
    // before the debug options show; callback gets the answer once, on the
    // main thread. An empty callback does nothing. Wrong answers lock the
    // gate out by the lock screen's doubling rule.
    void verifyDebugCredential(const std::string& credential, std::function<void(bool)> callback);
    // The main-thread step of a finished check; lockAgain: the wallet was
    // locked before a passphrase check unlocked it.
    void applyDebugCredentialAnswer(bool ok, bool passphrasePath, const std::function<void(bool)>& callback,
                                    bool lockAgain = false);
    // The texts of one gate dialog, translated; idSuffix names its overlay.
    struct CredentialGateTexts {
        const char* title = "";
        const char* warning = "";
        const char* confirm = "";
        const char* idSuffix = "";
    };
    // Opens a gate afresh (empty secret, no error, its field to take the
    // keys), or closes it with the secret wiped; an answer still on its way
    // is dropped either way.
    static void openCredentialGate(debug_gate::Form& form);
    static void closeCredentialGate(debug_gate::Form& form);
    // The gate's dialog while form.open: the PIN (with a vault) or the
    // passphrase, checked by verifyDebugCredential under the gate's lockout.
    // True on the frame the credential was proved; the form is closed then.
    // observe gets the names of the field, the error line and the buttons.
    bool drawCredentialGate(debug_gate::Form& form, const CredentialGateTexts& texts,
                            const std::function<void(const char*)>& observe);
    void applyCredentialGateAnswer(debug_gate::Form& form, std::uint64_t opening, bool ok);
    // Opens a dialog that reveals a secret: on an encrypted wallet once the
    // gate was passed (each opening asks again), at once otherwise. given Up
    // runs when the gate closes without being passed, or another asker
    // takes it over.
    void openGuardedSecret(debug_gate::Secret secret, std::function<void()> open,
                           std::function<void()> givenUp = {});
    // The same with the kind of secret named by the asker (the console's
    // check is one dialog for secrets of either kind); the gate warns by it.
    void openGuardedSecret(debug_gate::Secret secret, debug_gate::SecretKind kind, std::function<void()> open,
                           std::function<void()> givenUp = {});
    // The App's own secret dialogs, opened that way.
    void openSeedBackupDialog();
    void openExportKeyDialog();
    void openBackupDialog();
    // Each frame: the gate in front of a secret, while it is open.
    void renderSecretGate();

    // ---- Wallet encryption and PIN dialogs (app_encrypt.cpp, app_encrypt_dialogs.cpp) ----
    // encryptwallet through the controller on the main lane; does nothing
    // without a connected main client and a main worker.
    void encryptWalletWithPassphrase(const std::string& passphrase);
    // Each frame after the wizard: runs or retries the wizard's encryption.
    void processDeferredEncryption();
    // The embedded node restarts in the background task taskName; a node the
    // App did not start is left to the user.
    void restartDaemonAfterEncryption(const char* taskName, bool setStatus);
    // walletpassphrasechange on the security lane. With a PIN vault, pin (the
    // current PIN, may be empty) seals the vault again with the new
    // passphrase; without it the vault is removed once the change is made.
    void changePassphrase(const std::string& oldPass, const std::string& newPass, const std::string& pin = {});
    // The encrypt and change-passphrase dialogs; each returns at once while closed.
    void renderEncryptWalletDialog();
    // The set, change and remove PIN dialogs, in that order.
    void renderPinDialogs();
    // What their buttons do, over the dialogs' inputs (which they wipe).
    void submitPinSetup();
    void submitPinChange();
    void submitPinRemove();
    void submitEncryptPin();  // the encrypt dialog's PIN step
    // Main-thread steps of the tasks above.
    void applyEncryptResult(bool ok, const std::string& error);
    void applyDeferredEncryptResult(bool ok, bool pinRequested, bool pinStored, const std::string& error);
    void applyPassphraseChange(PassphraseChangeOutcome& outcome);
    void applyEncryptPinStore(bool stored);
    void applyPinSetupResult(PinSetupResult r);
    void applyPinChangeResult(bool changed);
    void applyPinRemoveResult(bool proved);
    // Wipe the dialogs' inputs and ImGui's copies (the kept passphrase too).
    void wipeEncryptDialogSecrets();
    void wipeChangePassInputs();
    void wipePinDialogInputs();
    // Opens the change-passphrase dialog afresh: empty fields and no status
    // line left over from an earlier security step (the encryption's restart).
    void openChangePassphraseDialog();

    // ---- Console page (app_console.cpp) ----
    // The page: the executor on first use, one frame of the console, then
    // the display options written back when the toolbar changed them.
    void renderConsolePage();
    // Copies the saved display options into the console's process-wide ones.
    void applyConsoleDisplaySettings();
    // Writes the console's accents, text colours and zoom into the settings
    // and saves them when any differs.
    void storeConsoleDisplaySettings();
    // The wallet locked: secrets the console showed, or has yet to show, go.
    void forgetConsoleSecrets();
    // ---- Screenshot sweep (app_sweep.cpp, app_sweep_catalog.cpp, app_sweep_demo.cpp) ----
    // Every surface of the catalogue in every valid theme to
    // <program data>/screenshots (tabs) or screenshots-full (full, with
    // demonstration data and index.md). A start while one runs is ignored.
    void startTabsSweep();
    void startFullUiSweep();
    void startScreenshotSweep(bool full);
    // First step of render: the current surface's page, full page alpha and
    // set-up, and one settle frame counted down.
    void applyCurrentSweepSurface();
    // Last step of render: a ready frame in which something still animates
    // is not captured; the surface settles on (for a while) instead.
    void holdSweepCaptureWhileMoving();
    // What the captured frame showed of the balances and the connection, for
    // the log line of each picture.
    std::string sweepCaptureRecord() const;
    void beginSweepSurface();
    void writeSweepIndex();
    static std::string sweepScreenshotsDir();
    static std::string sweepFullScreenshotsDir();
    // The page surfaces, and for a full sweep the named surfaces whose screen
    // exists, in catalogue order.
    void buildSweepCatalog();
    // Named surfaces with their set-up and tear-down; a screen joins the full
    // sweep by adding its row here.
    static const std::vector<SweepSurfaceActions>& namedSweepSurfaces();
    // The named surface with this id; null when its screen has no set-up.
    static const SweepSurfaceActions* namedSweepSurface(std::string_view id);
    // A wizard step as a named surface: the phase while shown, None after.
    static SweepSurfaceActions sweepWizardSurface(const char* id, WizardPhase phase);
    // The contacts page with the demonstration contacts in one view mode.
    static SweepSurfaceActions sweepContactsSurface(const char* id, int viewMode);
    // Demonstration data: the sweep-wide wallet picture (saved first), the
    // contacts swap, wallet files and a folder tree. Restoring puts the saved
    // state back, deletes what the sweep created and lets saves through again.
    void installSweepDemoData();
    void restoreSweepState();
    void installSweepDemoContacts();
    void restoreSweepContacts();
    void installSweepOpenWallet();
    void installSweepDemoWallets(bool many);
    void removeSweepDemoWalletsMany();
    void installSweepDemoFolders();
    // Test seams: the themes and the catalogue a sweep uses.
    void setSweepSkinSourceForTesting(SweepSkinSource source) { sweepSkinSource = std::move(source); }
    void setSweepCatalogForTesting(std::function<std::vector<SweepSurface>(bool full)> build) {
        sweepCatalogOverride = std::move(build);
    }

    // ---- Shutdown sequence (app_shutdown.cpp, app_shutdown_overlay.cpp) ----
    // Whether stopping the node now would throw away a witness rebuild.
    bool shouldConfirmDaemonStop() const;
    bool isWitnessRebuildInProgress() const;
    // The newest lines of the node's debug.log (at most maxLines).
    static std::vector<std::string> readDebugLogTail(int maxLines);
    // Each frame (App::render): the keep-the-node-running question.
    void renderDaemonStopConfirm();
    // Size of components.shutdown.<key> when 0 or more, else fallback.
    static float lookupShutdownOverlayStyle(const char* key, float fallback);

    // ---- Navigation sidebar (app_sidebar.cpp) ----
    // Draws the sidebar as a child of width x height at the cursor. A click
    // or key changes page (the caller switches to it), the collapse strip and
    // "[" toggle collapsed, Exit sets status.exitRequested. While walletLocked
    // the wallet pages ignore clicks (keys still reach them).
    void renderSidebar(NavPage& page, float width, float height, SidebarStatus& status, bool& collapsed,
                       bool walletLocked);
    // Size of components.sidebar.<key> (fallback when unset) times scale.
    static float sidebarScaledMetric(float scale, const char* key, float fallback);
    // ---- Status bar and alerts (app_status_bar.cpp) ----
    // The strip at the bottom of the main window, drawn in the current window
    // after the active page: connection, chain and background work on the
    // left; status text, alert bell, help and version on the right.
    void renderStatusBar();
    // The body of the alert-history popup, newest first.
    void renderAlertsPanel();
    // Short state of the chat's note buffer, shown on the Chat page; empty
    // when there is nothing to say.
    std::string chatBufferStatusText() const;
    // What the left side of the bar is drawn from, as the App stands.
    status_rules::StatusFacts statusBarFacts() const;
    // What the right side's status slot shows, as the App stands.
    status_rules::StatusTextChoice statusTextShown() const;

    // ---- Node banner and loading overlay (app_node_banner.cpp) ----
    // The strip at the top of the content area naming a lasting node problem
    // with its one action; nothing while none applies.
    void renderNodeStatusBanner();
    // Drawn in place of a page that needs the node while it is not ready:
    // spinner, status, progress, node error and output; after a repair the
    // wallet-repair screen instead.
    void renderBlockingOverlays();
    // Size of screens.loading.<name> when 0 or more, else fallback.
    static float loadingScreenMetric(const char* name, float fallback);
    // What the banner is classified from, as the App stands.
    status_rules::BannerFacts nodeBannerFacts() const;
    // A wizard's encryption waits for the node.
    bool encryptionPending() const { return securityController.hasPendingEncryption(); }

    // ---- First-run wizard (app_wizard.cpp, app_wizard_appearance.cpp, app_wizard_bootstrap.cpp,
    // app_wizard_encryption.cpp), main thread ----
    // The whole window while wizardPhase is neither None nor Done.
    void renderFirstRunWizard();
    // Back to the Appearance step: disconnects and stops the embedded node;
    // the wizard's working values stay.
    void restartWizard();
    // The Appearance step: reads the settings once per process and applies
    // them; then the active card's content from (left, top), width wide;
    // returns the content's bottom.
    void initWizardAppearance();
    float renderWizardAppearance(float left, float top, float width);
    // The Bootstrap and Encryption cards' content from (left, top), width
    // wide; active: the step is the current one. Return the content's bottom.
    float renderWizardBootstrap(float left, float top, float width, bool active);
    float renderWizardEncryption(float left, float top, float width, bool active);
    // The Bootstrap step's background tasks: whether someone else's node
    // listens on the RPC port, and asking it to stop.
    void submitExternalNodeCheck();
    void submitExternalNodeStop();
    // Wipes the wizard's four entry buffers and ImGui's copies of them.
    void wipeWizardEntries();

    // ---- Main window (app_render.cpp, app_page_gate.cpp, app_dialog_order.cpp) ----
    // The content area's page, behind the lock and warm-up gates: the lock
    // screen for a locked encrypted wallet (unless the pool miner runs), the
    // blocking overlays on a wallet page until the node is usable, else the
    // page of the navigation table.
    void renderActivePage();
    // The App's and the pages' dialogs in their fixed order: inside the main
    // window, then after it.
    void renderDialogsInMainWindow();
    void renderDialogsAfterMainWindow();
    // The frame after the wizard finished: node start and connection when
    // needed, wizard_completed saved.
    void handOverFromWizard();
    // The overlay latch: an overlay of the last frame switches the theme
    // effects off and glass opaque for this one; the first frame without it
    // has the blurred background captured again.
    void beginOverlayLatch();
    void endOverlayLatch();
    // The History badge's count, recounted only when the list changed.
    void refreshPendingTxCount();

    // ======================= Members, by role =======================

    // ---- Node connection, main lane ----
    std::unique_ptr<rpc::RPCClient> rpcClient;
    std::unique_ptr<rpc::RPCWorker> rpcWorker;

    // ---- Node connection, fast lane for frequent small queries ----
    std::unique_ptr<rpc::RPCClient> fastRpcClient;
    std::unique_ptr<rpc::RPCWorker> fastRpcWorker;

    // ---- Connection settings ----
    rpc::ConnectionConfig connectionConfig;

    // ---- Settings ----
    std::unique_ptr<Settings> settings;

    // ---- Light wallet ----
    // The controller that would run the wallet against light-wallet servers.
    // Nothing creates one in this build: every path that could use the light
    // wallet checks it and takes the node's way while it is empty.
    std::unique_ptr<wallet::LiteWalletController> liteController;
    // The last failed light-wallet open; empty while no light wallet exists
    // (this program builds none). The servers page shows it when not connected.
    std::string liteOpenError;
    // What the frame keeps between its light-wallet steps.
    struct LiteSession {
        // The broadcast waiting for its outcome: 0 a send with its completion,
        // 1 or 2 a chat message, 3 nothing to report.
        int pendingKind = 0;
        SendCompletion pendingCompletion;
        bool encryptionSeen = false;  // the first encrypted sighting was handled
        bool openTried = false;       // the frame has tried to open the existing wallet
        double lastOpenTry = 0.0;     // seconds of UI time
        char unlockPass[128] = {};    // the passphrase prompt's field
    };
    LiteSession liteSession;

    // ---- Memo chat state ----
    // Store, context, provisioning, read marks and fast scan (src/chat).
    chat::ChatState chat;

    // ---- Sidebar count cache of the main-window render ----
    int pendingTxCount = 0;  // History badge
    std::int64_t pendingTxStamp = 0;  // lastTransactionUpdate it was counted for
    std::size_t pendingTxListSize = 0;  // list length it was counted for
    // Pending txids shown when History was last visited: the badge leaves them out.
    std::unordered_set<std::string> historySeenPending;
    bool pendingTxCountedOnHistory = false;  // the count was taken on History

    // ---- Node memory cache ----
    double daemonMemoryCacheMB = 0.0;
    double daemonMemorySampleTime = 0.0;  // seconds of UI time

    // ---- Requests consumed by the frame ----
    bool fontRebuildRequested = false;
    bool addressListChanged = false;  // zAddresses/tAddresses changed: rebuild addresses
    bool liteFirstRunDismissed = false;
    bool liteUnlockRequested = false;

    // ---- Node and miner processes ----
    std::unique_ptr<daemon::DaemonController> daemonController;
    // A bootstrap's worker reaches the controller through this; declared
    // after it so that it closes first when the App is destroyed.
    CallbackGate bootstrapNodeGate;
    // The pool miner's manager; null until the first pool start makes it,
    // then kept for the App's life.
    daemon::XmrigManager* xmrigManager() const { return mining.manager.get(); }
    daemon::XmrigManager& ensureXmrigManager();  // app_mining.cpp
    // The installed miner's version: starts the one-time detection and
    // returns its result (empty until it has finished).
    static std::string minerVersion();

    // ---- Mining control (app_mining.cpp) ----
    // Solo mining through the node's setgenerate on the main lane, pool
    // mining through the miner manager on the mining-control worker. Each
    // returns at once; the outcome is logged, mirrored into walletState and
    // toasted on the main thread.
    void startMining(int threads);
    void stopMining();
    // The node's own word on solo mining, for a decision the last refresh may
    // be too old for (mining switched through the node's CLI): getmininginfo's
    // "generate", put into walletState and handed to done on the main thread
    // (nullopt: no readable answer). A solo request like the two above. False,
    // and done is never called, when the node cannot be asked now.
    bool readSoloMining(std::function<void(std::optional<bool>)> done);
    // Restarts a running miner with the current settings. announce false
    // leaves out the "Starting pool miner" and "connected" notices, for a
    // restart whose caller has just said so in a notice of its own;
    // failures are toasted either way.
    void startPoolMining(int threads, bool announce = true);
    void stopPoolMining();
    // Set while a solo start or stop is posted: others are ignored meanwhile.
    std::atomic<bool> soloRequestInFlight{false};

    // The miner's manager, the pool statistics and idle mining.
    mining::MiningState mining;

private:
    // ---- Mining-control worker ----
    std::thread miningControlThread;
    mutable std::mutex miningControlMutex;
    std::condition_variable miningControlCv;
    std::deque<std::function<void()>> miningControlQueue;
    bool miningControlStop = false;

public:
    // ---- Pool statistics ----
    // Flips at every status tick; the miner's statistics are copied on the
    // ticks where it turns true.
    bool minerStatsPhase = false;

    // ---- Pool auto-selection bookkeeping ----
    std::mt19937 rng;

    // ---- Market and exchange refresh state ----
    bool marketChartInFlight = false;
    bool exchangesInFlight = false;  // stays set once a non-empty ticker list arrived
    bool exchangeChartInFlight = false;
    std::string exchangeChartKey;  // the pair whose candles walletState.market holds; empty for none
    std::int64_t exchangeChartFetchedAt = 0;  // steady time of those candles
    services::ExchangeChartCache exchangeChartCache;  // by pair key, for the App's life
    // Back-off and once-per-run logging of failing outside requests.
    services::MarketFetchPacing marketPacing;

    // ---- Background tasks ----
    util::AsyncTaskManager tasks;

    // ---- Antivirus help dialog ----
    bool antivirusHelpOpen = false;
    void renderAntivirusHelp();  // app_antivirus_help.cpp
    // Where the help and the blocked-miner toast point: the program data
    // folder (trailing '/') and the extracted miner in it; their default form
    // while the sweep's demonstration data is installed.
    struct MinerPlaces {
        std::string dataFolder;
        std::string minerPath;
    };
    MinerPlaces minerPlaces() const;
    // The toast of a pool start the system refused (not translated, like the
    // other pool-start notices).
    std::string minerBlockedToast() const;
    // app_small_dialogs.cpp: the carried-node update prompt (saves the size it
    // asked about however it closes), the block-database rebuild confirmation
    // and the light wallet's passphrase prompt (only with a controller).
    void renderDaemonUpdatePrompt();
    void renderReindexConfirm();
    void renderLiteUnlock();
    // app_lite_first_run.cpp: the light-wallet first run (create and confirm
    // the phrase, or restore), only with a controller; the With form takes
    // any implementation of the controller's port (tests give a fake).
    void renderLiteFirstRun();
    void renderLiteFirstRunWith(wallet::LiteWalletPort& lite);
    // Finishes the first run in every way out: secrets wiped, state cleared,
    // and it stays closed for the rest of this run of the program.
    void resetLiteFirstRunState();
    // Told each control of these small dialogs right after it is drawn (tests aim at them).
    std::function<void(const char*)> appDialogItemObserver;

    // ---- Node and wallet picture ----
    WalletState walletState;

    // ---- Shutdown ----
    std::atomic<bool> shuttingDown{false};
    bool shutdownRequested = false;
    float shutdownElapsed = 0.0f;  // seconds, advanced by the overlay
    mutable std::mutex shutdownStatusMutex;
    std::string shutdownStatus;
    std::jthread shutdownThread;  // stops the node; joined by shutdownSynchronously
    bool daemonStopConfirmRequested = false;
    bool daemonStopConfirmOpen = false;
    bool daemonStopConfirmAnswered = false;
    bool keepDaemonRunningOnQuit = false;  // the confirmation's answer
    bool forceQuitConfirmRequested = false;

    // ---- Node maintenance and wallet switching ----
    std::atomic<bool> daemonRestartInProgress{false};
    bool blockDatabaseUnreadable = false;
    bool reindexPromptOpen = false;
    // A wallet switch waits for the next connection; done: it must revert.
    std::atomic<bool> walletSwitchInProgress{false};
    std::atomic<bool> walletSwitchDone{false};
    // Wallet switch: 0 none, 1 stopping the node, 2 starting it, 4 failed;
    // other values while the App reconnects. Written by the switch task.
    std::atomic<std::int32_t> walletSwitchPhase{0};
    // The node salvaged a damaged wallet: the status bar links to the
    // recovered-wallet dialog, whose state is 0 choose, 1 working,
    // 2 succeeded, 3 failed.
    bool walletRecovered = false;
    bool walletRecoveredDialogOpen = false;
    int walletRecoveryState = 0;
    bool walletRecoveryNotified = false;  // the salvage was surfaced this run
    bool walletDegradedNotified = false;  // the degraded mode was surfaced this run
    // The running or last recovery is a rebuild; its outcome (0 succeeded,
    // 1 with a caveat, 2 failed) and the caveat or failure text.
    bool walletRecoveryWasRebuild = false;
    int walletRecoveryOutcome = 0;
    std::string walletRecoveryDetail;
    // A recovery task's result, until the main thread takes it.
    std::mutex walletRecoveryMutex;
    bool walletRecoveryResultReady = false;
    std::int32_t walletRecoveryResultKind = 0;
    std::string walletRecoveryResultText;
    // Tests: the rebuild tool's path (empty: none) in place of the search.
    std::optional<std::string> walletRebuildHelperForTesting;
    // The empty-wallet warning: its salvage variant (a funded node backup),
    // else the funded wallet files it lists.
    bool emptyWalletWarningOpen = false;
    bool emptyWalletSalvage = false;
    std::vector<wallet_recovery_rules::FundedSibling> fundedSiblingWallets;
    bool siblingCheckDone = false;  // for this connection
    bool siblingScanRunning = false;
    // A repair succeeded and the node re-scans: the loading overlay shows the
    // repair screen, counting from recoveryRescanStartTime (UI seconds; 0 or
    // less = stamped by the screen's first frame).
    bool finishingRepair = false;
    double recoveryRescanStartTime = 0.0;
    // Entries removed by the last chain-data deletion; -1 nothing to announce.
    std::atomic<std::int32_t> deletedChainEntries{-1};
    // Wallet-switch stops running on task threads (stopUnownedNodeForWalletSwitch).
    std::atomic<int> walletSwitchStops{0};
    // The stop confirmation for a node we did not start, with the file it waits for.
    bool switchStopNodeConfirmOpen = false;
    std::string pendingSwitchTarget;
    bool pendingSwitchCreate = false;  // the parked request creates its file
    // The switch dialog's progress view; hidden, a failure becomes a toast.
    std::atomic<bool> switchProgressVisible{false};
    std::string switchFailureText;  // shown in phase Failed
    // The node's output named the new file damaged; kept until the next
    // switch. The repair switches to switchCorruptWalletPath, the file tried.
    std::atomic<bool> switchCorruptWallet{false};
    std::string switchCorruptWalletPath;
    std::string switchFromWallet;  // the wallet file before the switch
    double switchStartTime = 0.0;  // UI seconds; 0 or less: the dialog stamps it
    // The old node did not let go in time.
    std::atomic<bool> walletSwitchReleaseTimeout{false};
    wallet_switch_rules::SwitchPauses walletSwitchPauses;
    // Stand-ins for what the recovery, empty-wallet and switch dialogs start
    // (tests); empty: the App's own actions.
    struct WalletDialogActions {
        std::function<void(const std::string& walletFile, bool confirmed, bool salvage, bool create)> switchToWallet;
        std::function<void()> restoreOriginalWallet;
        std::function<void()> rebuildWalletDatabase;
        std::function<void(const std::string& folder)> openFolder;
    } walletDialogActions;
    // Stands in for opening the wallets dialog (tests).
    std::function<void()> walletsDialogOpener;
    // Called with a name after each control of those dialogs (tests).
    std::function<void(const char*)> walletDialogItemObserver;
    // A chain bootstrap was started and the node not restarted yet: no
    // connection attempts meanwhile. Set and cleared by the bootstrap dialog.
    bool bootstrapInProgress = false;
    // A bootstrap completed: reconcile the wallet with the new chain once connected.
    bool bootstrapReconcilePending = false;

    // ---- Shutdown overlay and window flags ----
    node_rules::ForceQuitTimer shutdownForceQuitTimer;
    bool demoWindowOpen = false;
    bool settingsWindowOpen = false;
    bool aboutDialogOpen = false;
    bool helpDialogOpen = false;
    bool importKeyDialogOpen = false;
    bool exportKeyDialogOpen = false;
    bool backupDialogOpen = false;
    bool seedBackupDialogOpen = false;

    // ---- Seed backup dialog ----
    // Said above the words while the dialog is open (why it opened by itself);
    // cleared when it closes.
    std::string seedBackupNotice;
    std::string seedPhrase;  // secret
    bool seedRequested = false;  // the phrase was asked for in this opening
    bool seedLoading = false;
    bool seedNoMnemonic = false;  // the wallet has no seed phrase
    std::string seedBackupStatus;  // save result or load error
    bool seedBackupStatusIsError = false;  // a failed load or save: shown in the error colour
    // Tells a late answer from an earlier opening apart (it is dropped).
    std::uint64_t seedBackupRequestSerial = 0;
    // Stand-ins for the operations the seed dialogs start (tests); empty:
    // the App's own.
    struct SeedDialogActions {
        std::function<void(std::function<void(bool ok, bool noSeed, const std::string& phrase,
                                              const std::string& error)>)>
            exportSeedPhrase;
        std::function<void()> precheck;
        std::function<void()> createSeedWallet;
        std::function<void()> refreshBalance;
        std::function<void()> sweep;
        std::function<void()> locateSweep;
        std::function<void()> pollSweep;
        std::function<void()> adopt;
    } seedDialogActions;
    // Called with a name after each control of the seed dialogs (tests).
    std::function<void(const char*)> seedDialogItemObserver;

    // ---- Seed reminders and large-wallet warning ----
    bool largeWalletChecked = false;  // this run
    WalletSeedStatus walletSeedStatus = WalletSeedStatus::NotProbed;
    bool walletSeedStatusInFlight = false;
    int walletSeedStatusFailures = 0;  // since the last connection reset
    bool seedBackupReminderInFlight = false;
    int seedBackupReminderFailures = 0;  // since the last connection reset
    // Opens the shield dialog on consolidation; the large-wallet toast offers
    // it as its action while it is set.
    std::function<void()> consolidateDialogOpener;

    // ---- Seed migration ----
    bool seedMigrationDialogOpen = false;
    std::string seedMigrationPhrase;  // secret; the new wallet's phrase while ShowSeed lasts
    double seedMigrationRemaining = -1.0;  // coins left in the old wallet; -1 unknown
    SeedMigrationStep seedMigrationStep = SeedMigrationStep::Intro;
    SeedMigrationPrecheck seedMigrationPrecheck = SeedMigrationPrecheck::Checking;
    bool seedMigrationPrecheckStarted = false;
    bool seedMigrationBalanceKnown = false;
    bool seedMigrationNoFundsConfirmed = false;
    bool seedMigrationCreateStarted = false;  // a creation task's result not yet taken
    std::string seedMigrationAddress;  // the new wallet's receive address
    std::string seedMigrationTempDir;  // the isolated node's data folder
    bool seedMigrationBackedUp = false;
    std::string seedMigrationMessage;
    double seedMigrationBalance = 0.0;  // coins
    std::string seedMigrationSweepTxid;
    int seedMigrationConfirmations = 0;
    float seedMigrationPollTimer = 0.0f;  // seconds
    bool seedMigrationPollInFlight = false;  // a confirmation poll or a sweep lookup
    bool seedMigrationAdoptFromEncrypted = false;  // the replaced wallet was encrypted
    // Hand-off from the creation and adoption tasks.
    std::mutex seedMigrationMutex;
    std::string seedMigrationProgress;
    bool seedMigrationCreateReady = false;
    bool seedMigrationCreateOk = false;
    SeedMigrationCreateResult seedMigrationCreateResult;
    bool seedMigrationAdoptReady = false;
    bool seedMigrationAdoptOk = false;
    std::string seedMigrationAdoptMessage;

    // ---- Node update prompt ----
    bool daemonUpdatePromptOpen = false;
    std::uint64_t daemonUpdateBundledSize = 0;

    // ---- Managed node ----
    bool useEmbeddedDaemon = true;  // no operation changes it

    // ---- Node status line ----
    mutable std::mutex daemonStatusMutex;
    std::string daemonStatus;
    // The node's state callback writes the line through this; declared after
    // it so that it closes first when the App is destroyed.
    CallbackGate daemonStatusGate;

    // ---- Node memory source ----
    std::string daemonMemorySource;  // "embedded" or "process scan"

    // ---- Node output ----
    std::size_t daemonOutputCursor = 0;

    // ---- Key dialogs ----
    char exportKeyResult[kExportKeyResultSize] = {};  // secret
    bool exportKeyFetching = false;
    bool exportKeyFailed = false;
    char importKeyInput[kImportKeyInputSize] = {};  // secret
    std::string exportKeyAddress;
    int importKeyKind = 0;  // 0 spending key, 1 viewing key
    char importScanHeight[16] = {};
    char sweepDestination[128] = {};
    bool importInProgress = false;
    bool importDone = false;
    std::string importResultMessage;
    std::string importedAddress;
    bool importStillRunning = false;  // done from the dialog's side; the node goes on importing
    bool sweepEnabled = false;
    int sweepDestinationMode = 0;  // 0 new shielded address, 1 chosen address
    int sweepState = 0;            // 0 idle, 1 running, 2 done, 3 failed
    std::string sweepStatus;
    std::string sweptTxid;
    std::string sweptToAddress;
    bool importKeyRevealed = false;
    bool importKeyDialogShown = false;  // drawn open since it last closed
    bool backupResultOk = false;
    std::string backupResultMessage;
    char backupPathInput[512] = "quorvex-backup.txt";  // kept between openings
    bool backupOverwriteArmed = false;  // a first Create found a file there
    bool backupWriting = false;         // a backup's export and write are under way
    bool exportKeyDialogShown = false;  // drawn open since it last closed
    std::uint64_t exportKeyRequestSerial = 0;  // results of older requests are dropped
    // Called with a name after each control of the key dialogs (tests).
    std::function<void(const char*)> keyDialogItemObserver;

    // ---- Connection status ----
    std::string connectionStatus = "Disconnected";
    bool connectInFlight = false;  // between tryConnect and its last step
    bool plaintextWarningShown = false;  // once per run
    int portBusyAttempts = 0;  // in a row: the port is taken and no configuration exists
    bool daemonStartFailureShown = false;  // until the next connection
    bool authFailureShown = false;  // the HTTP 401 toast; until the next connection
    int lastSeenCrashCount = 0;  // node crashes already reported
    double nodeStartingSince = 0.0;  // seconds of UI time, 0 none

    // ---- Refresh pacing ----
    bool slowRefreshApplied = false;  // the slow set of intervals is in force
    std::int64_t refreshBackoffUntil = 0;  // Unix seconds, 0 none; set by the core refresh
    double lastBalanceFetchMs = 0.0;
    double lastAddressRefreshMs = 0.0;
    double lastTransactionRefreshMs = 0.0;  // of the last full refresh
    bool lastCoreSyncing = false;  // WalletState::syncing after the previous core result
    int coreRefreshFailures = 0;   // core results in a row with nothing valid

    // ---- Auto-shield ----
    // The node's own coinbase shielding, asked once per connection.
    bool autoShieldStatusKnown = false;
    bool nodeAutoShield = false;
    std::string nodeAutoShieldAddress;
    std::string nodeAutoShieldDisabledReason;
    bool nodeSeedRecoverable = false;
    std::atomic<bool> autoShieldStatusPending{false};
    std::atomic<bool> autoShieldPending{false};
    // The confirmed transparent balance at this connection's last failed shield.
    std::optional<double> autoShieldFailedAt;
    // Our shield operation while the node runs it; empty when none.
    std::string autoShieldOperationId;

    // ---- The node's money figures (app_node_figures.cpp) ----
    // Figures that cannot be money are never shown as money: the balances
    // keep their last good figures, rows and unspent entries are left out.
    // One notice a connection says so.
    services::FigureNotice figureNotice;
    std::string figureTrouble;  // what was found first, for the notice's log
    // Rows the history lacks for impossible amounts (txid and type).
    std::unordered_set<std::string> impossibleRowKeys;
    std::size_t impossibleUnspentEntries = 0;  // of the last address result
    // Entries of the last address result that are no address of this coin
    // (in the address lists, or holders of unspent outputs).
    std::size_t notAddressEntries = 0;
    // Something impossible came from the node (what, in words).
    void noteImpossibleFigures(const std::string& what);
    // Leaves out rows that cannot be money and notes them.
    void leaveOutImpossibleRows(std::vector<TransactionInfo>& rows, bool carriesEarlierRows);
    // Raises the notice when it is due.
    void raiseFigureNoticeIfDue();
    void resetFigureChecks();
    // The node ended an operation: when it was our shield, its bookkeeping;
    // true when a failure of it is handled here without a toast.
    bool settleAutoShieldOperation(const std::string& operationId, bool failed, const std::string& nodeText);

    // ---- Clipboard auto-clear ----
    std::uint64_t clipboardHash = 0;
    double clipboardClearAt = 0.0;  // seconds of UI time

    // ---- Alerts ----
    std::uint64_t alertsSeenCount = 0;

    // ---- Page ----
    NavPage currentPage = NavPage::Overview;
    NavPage previousPage = NavPage::Overview;  // the page whose change was last handled
    float pageAlpha = 1.0f;  // the content area's fade-in, 0..1

    // ---- Screenshot sweep ----
    bool sweepDemoActive = false;  // demo data installed: no node update prompt
    bool sweepRunning = false;
    bool sweepCurrentThemeOnly = false;  // the settings page's option; not persisted
    bool sweepCaptureReady = false;  // the frame loop saves this frame
    bool sweepFull = false;
    int sweepSkinIndex = 0;
    int sweepSettleLeft = 0;
    int sweepMovingFrames = 0;  // ready frames of this surface held back because something moved
    int sweepSurfaceIndex = 0;
    std::vector<std::string> sweepSkins;
    std::string sweepOutputDir;
    std::string sweepCapturePath;
    std::string sweepSavedSkinId;
    NavPage sweepSavedPage = NavPage::Overview;
    std::vector<SweepSurface> sweepCatalog;  // kept after a sweep for the index
    SweepSaveArea sweepSaved;
    std::optional<std::vector<AddressBookEntry>> sweepSavedContacts;
    // What the demonstration created on disk, in creation order.
    std::vector<std::filesystem::path> sweepCreatedPaths;
    SweepSkinSource sweepSkinSource;
    std::function<std::vector<SweepSurface>(bool full)> sweepCatalogOverride;
    // An error toast the current surface shows; queued toasts stay out of the pictures.
    std::string sweepErrorToast;

    // ---- Main-window render cache ----
    // The UI schema's change counter when the pre-frame step last looked.
    std::uint32_t lastSchemaGeneration = 0;
    float loadingSpinnerTime = 0.0f;  // seconds the loading overlay was drawn
    bool sidebarCollapsed = false;
    bool sidebarCollapseOverride = false;  // the user's toggle holds until the width agrees
    float sidebarWidth = 0.0f;      // animated, pixels
    float sidebarLastScale = 0.0f;  // layout scale of the last frame
    float encryptionCheckTimer = 0.0f;  // seconds waited for the encryption state
    bool overlayActive = false;  // an overlay stood at the end of the last frame
    bool overlayPausedEffects = false;  // this frame's latch switched the effects off

    // ---- Theme images ----
    // Installed by the shell before init(); see app_shell_hooks.h.
    AppTextureApi textures;
    AppEffectsControl effects;
    ImTextureID themeBackgroundTexture = ImTextureID_Invalid;
    ImTextureID headerLogoTexture = ImTextureID_Invalid;
    int headerLogoWidth = 0;
    int headerLogoHeight = 0;
    bool logoLoaded = false;
    bool logoDarkTheme = true;
    std::uint32_t logoPrimaryColour = 0;
    ImTextureID smallLogoTexture = ImTextureID_Invalid;
    int smallLogoWidth = 0;
    int smallLogoHeight = 0;
    ImTextureID coinIconTexture = ImTextureID_Invalid;
    int coinIconWidth = 0;
    int coinIconHeight = 0;
    // Last of the group: the hook goes before the textures it fills.
    SkinImageHook skinImageHook;

    // ---- Console ----
    // The console's line store and the RPC trace; lives as long as the App.
    ui::ConsoleTab console;
    // Keep below the console itself: it is destroyed first and takes the
    // log and notification sinks down before the console goes.
    ConsoleMirror consoleMirror;
    // The console's back end, made the first time the page is drawn.
    std::unique_ptr<ui::ConsoleCommandExecutor> consoleExecutor;

    // ---- Payment request ----
    PaymentRequest pendingPaymentRequest;

    // ---- Refresh scheduling ----
    services::NetworkRefreshService refreshService;

    // ---- Mining info polling ----
    int miningRefreshCounter = 0;  // mining refresh calls that found a lane; never reset

    // ---- Transaction refresh bookkeeping ----
    int lastTransactionCount = -1;  // tip of the last full refresh, below 0 none
    // The tip the transaction list was read at (a result applied, a snapshot
    // loaded), kept when a refresh is asked for; below 0 none.
    int transactionListTip = -1;
    bool shieldedScanIncomplete = false;  // a full refresh left shielded addresses unscanned
    std::size_t shieldedScanCursor = 0;  // index into zAddresses where the next full scan resumes
    services::ShieldedScanHeights shieldedScanHeights;  // height each shielded address was last scanned at
    services::TransactionDetailCache transactionDetailCache;  // viewed details by txid
    // A full refresh scanned every shielded address since the last scan reset.
    bool shieldedHistoryLoaded = false;

    // ---- Refresh requests ----
    bool addressRefreshRequested = true;
    // The next address job asks the node about every shielded address again.
    bool revalidateAddressOwnership = false;
    bool fullTransactionRefreshRequested = false;

    // ---- Rescan tracking ----
    bool rescanPollInFlight = false;
    bool rescanObserved = false;
    bool runtimeRescanRunning = false;  // a rescan call to the running node is under way
    std::atomic<bool> rescanCompletionToastPending{false};
    // The current witness phase's bookkeeping (cleared by resetRescanState).
    int witnessMaxRemaining = 0;
    std::unordered_set<std::string> witnessSeenNotes;
    int witnessNoteTotal = 0;
    // A runtime rescan walks the whole chain: far beyond the client's normal
    // request limit. Key imports that rescan wait as long.
    int runtimeRescanTimeoutSeconds = 6 * 60 * 60;
    // A key import got no answer in time and the node goes on with it.
    bool keyImportAwaitingNode = false;

    // ---- Send tracking ----
    bool opStatusPollInFlight = false;
    bool sendSubmitting = false;
    int pendingOperations = 0;
    std::vector<std::string> pendingOperationIds;
    std::unordered_set<std::string> sendsBeingEnriched;
    std::unordered_map<std::string, PendingSend> pendingSends;  // by operation id
    // The user's sends that succeeded this session, by txid: what the user
    // confirmed, which the history shows whatever the node's entries net to.
    services::ConfirmedSends confirmedSends;
    std::unordered_map<std::string, SendCompletion> sendCallbacks;  // by operation id, until called
    // Sends the node refused while its wallet was locked, waiting for the unlock.
    std::vector<ZSendManyRequest> sendsAwaitingUnlock;
    // The process's count of "unlock first" answers at the last look.
    std::uint64_t unlockNeededAnswersSeen = 0;
    std::unordered_set<std::string> noFeeGapRetryOps;  // never retried; kept while the App lives

    // ---- First-run wizard ----
    WizardPhase wizardPhase = WizardPhase::None;
    // Where the Appearance step drew its controls in its last frame, by
    // control id (tests and screenshots aim at them).
    std::unordered_map<std::string, std::pair<ImVec2, ImVec2>> wizardControlRects;

    // ---- Deferred encryption ----
    // Holds the wizard's pending encryption; wipes it when destroyed.
    services::WalletSecurityController securityController;
    bool encryptionRunning = false;  // the encryption request is with the node

    // ---- Decrypt dialog, key import status ----
    bool importingKeys = false;  // the decryption re-imports the exported keys
    // Where the decrypt's restart task stands: between moving the encrypted
    // wallet aside and starting the import (a close waits for it to put the
    // wallet back), importing, or neither.
    enum DecryptRestartPhase : int { kDecryptIdle = 0, kDecryptRestarting = 1, kDecryptImporting = 2, kDecryptClosing = 3 };
    std::atomic<int> decryptRestartPhase{kDecryptIdle};

    // ---- Wizard worker state ----
    // The wizard's chain snapshot download, if one was started.
    std::unique_ptr<util::Bootstrap> activeBootstrap;
    // A stop of someone else's node on the RPC port is being carried out.
    std::atomic<bool> externalStopInProgress{false};
    std::mutex externalStopMutex;
    std::string externalStopStatus;  // under externalStopMutex
    // One round of the stop's wait for the port (60 rounds); tests shorten it.
    int externalStopRoundMs = 1000;

    // ---- PIN vault ----
    // Created by init() for the active wallet file; pointed at another file
    // on a wallet switch.
    std::unique_ptr<SecureVault> vault;

    // ---- Transaction history cache ----
    // Snapshot stores asked for since start (also those that had nothing to
    // write); tests and diagnostics read it.
    std::uint64_t historyCacheStores = 0;
    // transaction_history.sqlite in the configuration folder.
    TransactionHistoryCache transactionHistoryCache;
    // The snapshot filled the list: no further load until a lock-down.
    bool transactionCacheLoaded = false;

    // ---- Address book ----
    AddressBook addressBook;

    // ---- Wallet index ----
    WalletIndex walletIndex;

    // ---- Remembered passphrase ----
    // An unlock's passphrase, kept until the history cache can be opened.
    std::string cachedPassphrase;  // secret

    // ---- Lock screen ----
    bool lockScreenPinMode = true;  // honoured only while a PIN vault exists
    bool lockInputFocused = false;  // the input has taken the keys; cleared to hand them back
    char lockPinInput[kLockPinInputSize] = {};                // secret
    char lockPassphraseInput[kLockPassphraseInputSize] = {};  // secret
    std::string unlockErrorText;
    float unlockErrorTimer = 0.0f;        // seconds the error text still shows
    int failedUnlockAttempts = 0;         // since the last successful unlock
    float unlockLockoutRemaining = 0.0f;  // seconds
    bool lockUnlockBusy = false;          // an unlock or lock is on its way
    bool lockFailureNotified = false;     // the could-not-lock toast since the last lock
    bool encryptionIncompleteNotified = false;
    bool securityOperationBusy = false;   // an encryption or passphrase change runs
    // The last failed walletlock since a lock succeeded.
    std::optional<std::chrono::steady_clock::time_point> lastLockFailure;
    bool lockScreenDrawnLastFrame = false;
    LockScreenHitAreas lockScreenHitAreas;

    // ---- Debug credential gate ----
    debug_gate::Lockout debugGateLockout;  // the gate's own failures
    // The gate in front of a secret, which secret, and what it opens once passed.
    debug_gate::Form secretGate;
    debug_gate::Secret secretGateTarget = debug_gate::Secret::SeedPhrase;
    debug_gate::SecretKind secretGateKind = debug_gate::SecretKind::Spending;
    std::function<void()> secretGateOpens;
    std::function<void()> secretGateGivenUp;

    // ---- Keyboard focus of the security dialogs ----
    // The field of each dialog that takes the keys on its next shown frame
    // (0 the first, -1 none): set when the dialog opens, after a failed
    // attempt, and to the next field after Return in a form not yet complete.
    struct SecurityDialogFocus {
        int encrypt = -1;  // the encrypt dialog's form or PIN step
        int changePass = -1;
        int pin = -1;  // the set, change and remove PIN dialogs
        int decrypt = -1;
    } securityDialogFocus;

    // ---- Encryption dialog ----
    static constexpr std::size_t kPassphraseInputSize = 256;
    static constexpr std::size_t kPinInputSize = 16;
    std::string securityStatusText;
    bool encryptDialogOpen = false;
    int encryptDialogStep = 0;  // 0 form, 1 encrypting, 2 PIN step
    char encryptPassInput[kPassphraseInputSize] = {};     // secret
    char encryptConfirmInput[kPassphraseInputSize] = {};  // secret
    std::string encryptKeptPassphrase;                    // secret, for the PIN step
    char encryptPinInput[kPinInputSize] = {};             // secret
    char encryptPinConfirmInput[kPinInputSize] = {};      // secret
    std::string encryptPinStatusText;
    // Stand-ins for the node stop and start of the restart after encryption
    // (tests); empty: stopEmbeddedDaemon and startEmbeddedDaemon.
    struct EncryptionRestartHooks {
        std::function<void()> stopNode, startNode;
    } encryptionRestartHooks;
    bool changePassDialogOpen = false;
    char changeOldInput[kPassphraseInputSize] = {};      // secret
    char changeNewInput[kPassphraseInputSize] = {};      // secret
    char changeConfirmInput[kPassphraseInputSize] = {};  // secret
    char changePinInput[kPinInputSize] = {};             // secret: shown while a PIN vault exists
    // Called with a name after each input and button of the encrypt,
    // change-passphrase and PIN dialogs (tests).
    std::function<void(const char*)> securityDialogItemObserver;

    // ---- PIN dialogs ----
    bool pinOperationBusy = false;  // a vault operation runs; shared with the encrypt dialog's PIN step
    bool pinSetupDialogOpen = false;
    bool pinChangeDialogOpen = false;
    bool pinRemoveDialogOpen = false;
    char pinNewInput[kPinInputSize] = {};                // secret
    char pinConfirmInput[kPinInputSize] = {};            // secret
    char pinCurrentInput[kPinInputSize] = {};            // secret
    char pinPassphraseInput[kPassphraseInputSize] = {};  // secret
    std::string pinDialogStatusText;

    // ---- Decrypt dialog ----
    bool decryptDialogOpen = false;
    char decryptPassInput[kLockPassphraseInputSize] = {};  // secret
    bool decryptFieldDrawn = false;  // ImGui may still hold copies of the field
    // The recovery phrase the wallet read before this run exported its keys.
    decrypt_rules::SeedReading decryptSeedBefore;

    // ---- Wizard inputs ----

    // ---- User activity ----
    std::chrono::steady_clock::time_point lastActivityTime;

    // ---- Idle mining (app_idle_mining.cpp) ----
    // Starts and stops mining around the user's idle time, or scales the
    // thread count of mining that runs; once per frame.
    void updateIdleMining();
    // The automatic pool choice: a statistics pass every 30 minutes or on
    // request, then one weighted move of pool_url per pass; once a second.
    void updatePoolAutoSelection();
    void autoBalancePool(const util::PoolStatsSnapshot& snapshot);
    // The mining page's thread benchmark drives the miner; both controllers
    // hold off meanwhile.
    bool isMiningBenchmarkRunning() const;
    // Where the idle evaluation reads its inputs; empty ones use the platform.
    struct IdleMiningProbes {
        std::function<int()> idleSeconds;
        std::function<int()> gpuUtilization;
        std::function<int()> hardwareThreads;
    } idleProbes;

private:
    // Whether a job of the refresh service is running (its Job number).
    bool refreshJobInFlight(int job) const;
    void miningControlLoop();
    void stopRpcLanes();

    std::function<double()> uiClock_;
    std::function<std::int64_t()> steadyClock_;
};

} // namespace quorvex
