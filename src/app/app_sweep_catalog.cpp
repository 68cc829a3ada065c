// The screenshot sweep's catalogue: the twelve pages, and for a full sweep
// the named surfaces (dialogs, overlays, wizard steps, page variants) whose
// screens exist, in the order of the surface table.
#include "app/app.h"

#include "app/sweep_demo_data.h"
#include "app/sweep_rules.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/chat/chat_page.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/dialogs/validate_address_dialog.h"
#include "ui/pages/explorer/explorer_demo.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "ui/pages/explorer/block_info_dialog.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/history/transaction_details_dialog.h"
#include "ui/pages/lite/lite_servers_page.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/pages/network/peers_tab.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/pages/receive/request_payment_dialog.h"
#include "ui/pages/send/send_page.h"
#include "ui/pages/settings/settings_node_tab.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/widgets/address_label_dialog.h"
#include "ui/widgets/folder_picker.h"
#include "i18n/i18n.h"
#include "mining/known_pools.h"
#include "util/logger.h"
#include "util/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

namespace quorvex {

namespace {

using Screen = ui::BootstrapDialog::Screen;

// What the overlay surfaces leave behind: a connected, unlocked wallet, so
// the next surfaces show the ordinary pages.
void installReadyState(App& app) {
    // Builds the list of surfaces a screenshot sweep visits and the actions that stage them. Each
    // surface pairs an id with a set-up, which the sweep runs when the surface begins and again on
    // every frame, and a tear-down, run once when it leaves. The helpers here make set-ups that
    // write demonstration values into App, the settings or a page's state, and tear-downs that
    // close what opened and put values back; several save the user's value on a set-up's first
    // frame in static storage so later frames don't save the demonstration value.
    // namedSweepSurfaces keeps them in one static list, namedSweepSurface finds one by id, and
    // buildSweepCatalog walks the surface table to assemble the catalogue.
    WalletState& w = app.walletState;
    // Clears what each overlay surface sets: locked and encrypted from overlay-lock, the warm-up
    // flag and texts from overlay-warmup, the lost connection and unknown encryption state from
    // overlay-not-ready; nodeStarting is cleared as well.
    w.connected = true;
    w.warmingUp = false;
    w.nodeStarting = false;
    w.encryptionStateKnown = true;
    w.encrypted = false;
    w.locked = false;
    w.warmupStatus.clear();
    w.warmupDetail.clear();
    // The translated connected text replaces the warm-up or disconnected text an overlay wrote.
    app.connectionStatus = util::tr("connected");
    // No wizard step stays over the surfaces that follow.
    app.wizardPhase = WizardPhase::None;
}

// A setting a surface changes for its picture: the first set-up keeps the
// value (set-ups run every frame) and the tear-down gives it back.
class HeldSetting {
public:
    // Only the first call after a give-back stores anything; later calls return at once, so the
    // value kept is the user's and not the demonstration value the previous frame wrote. Example:
    // with the user's layout at timeline, frame one holds timeline and writes donut, and frame
    // two's hold, seeing donut, changes nothing.
    void hold(const std::string& value) {
        if (held_) return;
        held_ = true;
        value_ = value;
    }
    // Without a held value the field is left as it is; either way the holder is emptied so the
    // next surface can hold afresh.
    void giveBack(std::string& field) {
        if (held_) field = value_;
        held_ = false;
        value_.clear();
    }

private:
    // Separates holding an empty value from holding nothing.
    bool held_ = false;
    std::string value_;
};

// The contact editor over the list view, on its Badge (0), Icon (1) or Image
// (2) tab, with demonstration values.
SweepSurfaceActions sweepContactEditorSurface(const char* id, int avatarKind) {
    // Installs the demonstration contacts, switches the page to view mode 1, the one contacts-list
    // uses, and then fills the editor; the tear-down resets the editor before the contacts come
    // back.
    return {id,
            [avatarKind](App& app) {
                app.installSweepDemoContacts();
                if (app.settings) app.settings->contacts_view_mode = 1;
                ui::fillContactsDemo(avatarKind);
            },
            [](App& app) {
                ui::resetContactsDemo();
                app.restoreSweepContacts();
            }};
}

// A home page layout chosen for the shot; the user's choice comes back after.
// The set-up runs every frame, so only its first run keeps the choice.
SweepSurfaceActions sweepLayoutSurface(const char* id, const char* layout) {
    // One holder serves every layout surface; this works because each surface's tear-down gives
    // the value back before the next layout's first set-up holds it.
    static HeldSetting saved;
    return {id,
            [layout](App& app) {
                // Without settings there is nothing to change; the tear-down checks the same and
                // gives nothing back.
                if (!app.settings) return;
                saved.hold(app.settings->balance_layout);
                app.settings->balance_layout = layout;
            },
            [](App& app) {
                if (app.settings) saved.giveBack(app.settings->balance_layout);
            }};
}

// The market page with its portfolio rows in one style; the sweep's
// demonstration data supplies the entries.
SweepSurfaceActions sweepPortfolioStyleSurface(const char* id, int style) {
    return {id,
            [style](App& app) {
                // Written on every frame of the surface; the tear-down writes style 0.
                if (app.settings) app.settings->portfolio_style = style;
            },
            [](App& app) {
                if (app.settings) app.settings->portfolio_style = 0;
            }};
}

// The switch's progress view on its way from the open wallet to the savings
// wallet; the view names its target after the active wallet file.
// The mining page in one of its running states, with the miner's figures as
// the App would copy them. The page state is set whole so that no frame of it
// commits settings or starts a real miner.
enum class SweepMining { Solo, Pool, Benchmark };

// A miner's hashrate over the last samples: the small, irregular swings of
// real hashing around its figure, ending on it.
std::vector<double> demoHashrates(int count, double rate) {
    // Three sines of different frequencies and phases whose amplitudes add up to 2.5%, so every
    // sample lies within 2.5% of rate: at 1840 that is about 1794 to 1886. i counts down, so the
    // sample pushed last uses x = 0.
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = count - 1; i >= 0; --i) {
        const double x = static_cast<double>(i);
        out.push_back(rate * (1.0 + 0.012 * std::sin(0.37 * x) + 0.008 * std::sin(1.73 * x + 1.1) +
                              0.005 * std::sin(4.1 * x + 2.3)));
    }
    return out;
}

// Solo fills only the local miner's fields and returns; Pool and Benchmark share the pool fields
// and pool statistics, then Pool adds miner output lines while Benchmark puts the benchmark
// mid-run. The three surfaces share one set of static saves, filled on a set-up's first frame and
// emptied by the tear-down.
SweepSurfaceActions sweepMiningSurface(const char* id, SweepMining kind) {
    // The setup runs every frame of the surface; the figures from before it
    // are kept once.
    static std::optional<WalletState> saved;
    static std::optional<util::PoolStatsSnapshot> savedPoolStats;
    static std::string savedLatest;
    static bool savedCheckStarted = false;
    return {id,
            [kind](App& app) {
                // Saved only while empty: the first frame copies the whole wallet state and the
                // page's release fields, and later frames leave those copies alone.
                if (!saved) {
                    saved = app.walletState;
                    savedLatest = ui::miningPageState().latestMinerVersion;
                    savedCheckStarted = ui::miningPageState().releaseCheckStarted;
                }
                WalletState& w = app.walletState;
                ui::MiningPageState& page = ui::miningPageState();
                // The miner the update dialogs call installed, and their newest
                // stable release as the page's latest: no check goes out.
                w.minerVersion = std::string(ui::kDemoXmrigVersion).substr(1);
                page.releaseCheckStarted = true;
                page.releaseChecker.reset();
                page.latestMinerVersion = ui::kDemoXmrigLatestStable;
                page.initialised = true;
                page.payoutDefaulted = true;
                page.settingsDirty = false;
                page.threadsInitialised = true;
                // Four threads on the page, matching genProcLimit and minerThreads below.
                page.selectedThreads = 4;
                // Pool mode is on for Pool and Benchmark and off for Solo.
                page.poolMode = kind != SweepMining::Solo;
                // The payout field shows the first shielded address, or stays empty when there is
                // none; snprintf cuts it to the buffer's size and always ends it with a
                // terminator.
                const std::string payout = w.zAddresses.empty() ? std::string() : w.zAddresses.front().address;
                std::snprintf(page.payoutBuffer, sizeof page.payoutBuffer, "%s", payout.c_str());
                // Solo stops here: pool fields and pool statistics are untouched and
                // savedPoolStats stays empty.
                if (kind == SweepMining::Solo) {
                    w.generate = true;
                    w.genProcLimit = 4;
                    w.localHashrate = 1840.0;
                    w.hashrateHistory = demoHashrates(120, w.localHashrate);
                    return;
                }
                w.poolMining = true;
                w.poolConnected = true;
                w.poolUrl = ui::defaultPoolUrl();
                // The pool list and the pool's figure read the pool's own
                // rate from one place: the pool statistics.
                if (!savedPoolStats) savedPoolStats = app.mining.poolStats.snapshot();
                // If no known pool has this URL the statistics stay as they were, though they were
                // still saved and come back at tear-down.
                if (const util::KnownPool* pool = util::findKnownPoolByUrl(w.poolUrl)) {
                    util::PoolStatsSnapshot shown;
                    // One entry, keyed by the pool's id, with the demonstration rate and that
                    // pool's own fee.
                    shown.stats[pool->id] = util::PoolStats{pool->id, sweep_demo::kPoolHashrate, true, pool->feePercent};
                    shown.hasData = true;
                    app.mining.poolStats.replaceSnapshot(std::move(shown));
                }
                w.poolAlgorithm = "rx/velmora";
                w.poolHashrate10s = 2210.0;
                w.poolHashrate60s = 2185.0;
                w.poolHashrate15m = 2150.0;
                w.poolTotalHashrate = sweep_demo::kPoolHashrate;
                w.sharesAccepted = 57;
                w.sharesRejected = 1;
                // 57 shares of difficulty 120000 at 2.2 KH/s: about 52 minutes.
                w.poolUptime = 52 * 60;
                w.poolDifficulty = 120000;
                w.minerThreads = 4;
                // 2400 MiB in bytes, 2,516,582,400; the LL suffix keeps the product in 64 bits,
                // since it is larger than a 32-bit int can hold.
                w.minerMemoryBytes = 2400LL * 1024 * 1024;
                // 60 samples around the 10-second rate, against 120 for the solo graph.
                w.poolHashrateHistory = demoHashrates(60, w.poolHashrate10s);
                // Benchmark keeps the output empty; Pool fills it next.
                w.minerOutput.clear();
                if (kind == SweepMining::Pool) {
                    // The miner's first line and its latest ones.
                    const auto at = [](int secondsAgo, const char* millis) {
                        // A stamp secondsAgo before now in local time plus fixed milliseconds; if
                        // localtime_r fails the stamp stays empty and the first line's prefix
                        // becomes "[.211]  ".
                        const std::time_t t = std::time(nullptr) - secondsAgo;
                        std::tm tm{};
                        char stamp[32] = "";
                        if (localtime_r(&t, &tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
                        return "[" + std::string(stamp) + "." + millis + "]  ";
                    };
                    // The first line is dated 52 minutes back, matching poolUptime; the others
                    // fall 61, 47 and 43 seconds back.
                    w.minerOutput = {at(52 * 60, "211") + "net      use pool " + w.poolUrl,
                                     at(61, "530") + "net      new job from " + w.poolUrl + " diff 120000",
                                     at(47, "842") + "cpu      accepted (57/1) diff 120000 (41 ms)",
                                     at(43, "004") + "miner    speed 10s/60s/15m 2210.0 2185.0 2150.0 H/s"};
                    return;
                }
                ui::MiningBenchmark& b = page.benchmark;
                // reset and start(8) prepare the benchmark, and the fields after them overwrite
                // its progress: index 2, 96 s into a 250 s stabilising phase, with wasPoolMining
                // false and savedThreads 4.
                b.reset();
                b.start(8);
                b.wasPoolMining = false;
                b.savedThreads = 4;
                b.index = 2;
                b.totalStabilizeSeconds = 250.0f;
                b.phase = ui::MiningBenchmark::Stabilize;
                b.phaseElapsed = 96.0f;
            },
            [](App& app) {
                // Runs for all three kinds: the benchmark and pool mode are reset whatever the
                // set-up did.
                ui::MiningPageState& page = ui::miningPageState();
                page.benchmark.reset();
                page.poolMode = false;
                // The saved statistics come back only if a Pool or Benchmark frame saved them; the
                // optional is emptied either way.
                if (savedPoolStats) app.mining.poolStats.replaceSnapshot(std::move(*savedPoolStats));
                savedPoolStats.reset();
                // Nothing saved means no set-up ran, so the wallet fields stay as they are.
                if (!saved) return;
                // Only the mining fields are copied back, one by one; every other wallet field
                // keeps whatever it holds now.
                WalletState& w = app.walletState;
                w.generate = saved->generate;
                w.genProcLimit = saved->genProcLimit;
                w.localHashrate = saved->localHashrate;
                w.hashrateHistory = saved->hashrateHistory;
                w.poolMining = saved->poolMining;
                w.poolConnected = saved->poolConnected;
                w.poolUrl = saved->poolUrl;
                w.poolAlgorithm = saved->poolAlgorithm;
                w.poolHashrate10s = saved->poolHashrate10s;
                w.poolHashrate60s = saved->poolHashrate60s;
                w.poolHashrate15m = saved->poolHashrate15m;
                w.poolTotalHashrate = saved->poolTotalHashrate;
                w.sharesAccepted = saved->sharesAccepted;
                w.sharesRejected = saved->sharesRejected;
                w.poolUptime = saved->poolUptime;
                w.poolDifficulty = saved->poolDifficulty;
                w.minerThreads = saved->minerThreads;
                w.minerMemoryBytes = saved->minerMemoryBytes;
                w.poolHashrateHistory = saved->poolHashrateHistory;
                w.minerOutput = saved->minerOutput;
                w.minerVersion = saved->minerVersion;
                ui::forgetReportedMinerVersion();
                page.latestMinerVersion = savedLatest;
                page.releaseCheckStarted = savedCheckStarted;
                // Emptied so the next mining surface saves the state as it stands then.
                saved.reset();
            }};
}

SweepSurfaceActions sweepSwitchProgressSurface() {
    // Held like the layouts: the first frame keeps the user's active wallet file and every frame
    // writes the savings wallet's name.
    static HeldSetting saved;
    return {"modal-switch-progress",
            [](App& app) {
                if (app.settings) {
                    saved.hold(app.settings->active_wallet_file);
                    app.settings->active_wallet_file = "wallet-savings.dat";
                }
                app.switchFromWallet = "wallet.dat";
                app.switchStartTime = 0.0;
                // Both are atomics, written with exchange on every frame; the tear-down writes
                // them back in reverse order before clearing the source name.
                app.walletSwitchPhase.exchange(1);
                app.switchProgressVisible.exchange(true);
            },
            [](App& app) {
                app.switchProgressVisible.exchange(false);
                app.walletSwitchPhase.exchange(0);
                app.switchFromWallet.clear();
                // The active wallet file comes back last, after the progress view is hidden.
                if (app.settings) saved.giveBack(app.settings->active_wallet_file);
            }};
}

// One screen of the bootstrap dialog, drawn from its demonstration state.
SweepSurfaceActions sweepBootstrapSurface(const char* id, Screen screen) {
    // showDemo runs every frame with the same screen; endDemo runs once when the surface leaves.
    return {id, [screen](App& app) { ui::BootstrapDialog::showDemo(&app, screen); },
            [](App&) { ui::BootstrapDialog::endDemo(); }};
}

// The security dialogs' tear-downs: closed, their status texts gone and
// their entry fields wiped.
void closeEncryptDemo(App& app) {
    // The tear-down for modal-encrypt: the dialog closes, goes back to step 0 and has its secrets
    // wiped.
    app.encryptDialogOpen = false;
    app.encryptDialogStep = 0;
    app.securityStatusText.clear();
    app.encryptPinStatusText.clear();
    app.wipeEncryptDialogSecrets();
}

// All three PIN flags are cleared, so this one function is the tear-down for the set-up, change
// and remove surfaces.
void closePinDemo(App& app) {
    app.pinSetupDialogOpen = false;
    app.pinChangeDialogOpen = false;
    app.pinRemoveDialogOpen = false;
    app.pinDialogStatusText.clear();
    app.wipePinDialogInputs();
}

// Shaped like a shielded spending key, from a fixed pattern of bech32 letters.
std::string sweepDemoSpendingKey() {
    // Each of the 260 characters is picked at (i*7 + i/5) mod 32 from the letter set: i = 0 gives
    // 0, i = 1 gives 7, i = 5 gives 36 mod 32 = 4. The key is the same on every call, so every
    // skin's picture shows the same text.
    static const char kLetters[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    std::string key = "secret-extended-key-main1";
    for (int i = 0; i < 260; ++i) key += kLetters[(i * 7 + i / 5) % 32];
    return key;
}

// The import dialog with a placeholder key typed (shown masked) and a
// rescan height, so its classification row and scan card show.
void showImportKeyDemo(App& app, int kind) {
    // kind 1 is the one modal-import-viewkey uses and gets the longer text; any other kind gets
    // the short placeholder. strncpy copies at most size - 1 bytes, so the last byte of each
    // buffer is never written here.
    app.importKeyKind = kind;
    app.importKeyDialogOpen = true;
    app.importKeyDialogShown = true;  // else the opening's resets would wipe the demo height
    std::strncpy(app.importKeyInput,
                 kind == 1 ? "zivks19smx3u8jagn7f5l24qtkpvhzdcrwey069smx3u8jagn7f5l24qtkeqfh22"
                           : "secret-extended-key-main1demo",
                 sizeof(app.importKeyInput) - 1);
    // The height, like the key and the open flags, is written again on every frame.
    std::strncpy(app.importScanHeight, "100000", sizeof(app.importScanHeight) - 1);
}

// The migration dialog at one step (set by step) on a wallet without a seed
// phrase; the precheck counts as sent, so nothing asks the node.
SweepSurfaceActions sweepMigrationSurface(const char* id, std::function<void(App&)> step) {
    // Every frame resets the dialog to its Intro step with the precheck marked sent and the
    // demonstration address, then step adjusts it, so step's values win. The tear-down closes the
    // dialog and sets every migration field back to a starting value.
    return {id,
            [step = std::move(step)](App& app) {
                app.seedMigrationDialogOpen = true;
                app.seedMigrationPrecheckStarted = true;
                app.seedMigrationStep = SeedMigrationStep::Intro;
                app.seedMigrationAddress = sweep_demo::seedWalletAddress();
                step(app);
            },
            [](App& app) {
                // closeSeedMigrationDialog runs first; the fields after it are set whatever it
                // left.
                app.closeSeedMigrationDialog();
                app.seedMigrationStep = SeedMigrationStep::Intro;
                app.seedMigrationPrecheck = SeedMigrationPrecheck::Checking;
                app.seedMigrationPrecheckStarted = false;
                app.seedMigrationBalanceKnown = false;
                app.seedMigrationBalance = 0.0;
                app.seedMigrationSweepTxid.clear();
                app.seedMigrationConfirmations = 0;
                app.seedMigrationRemaining = -1.0;
                app.seedMigrationAddress.clear();
                app.seedMigrationMessage.clear();
            }};
}

// An update dialog on its demonstration releases (the set-up runs every
// frame: it opens the preview once), in the list view or showing an install
// of the first release in progress or done.
template <typename Dialog>
SweepSurfaceActions sweepUpdateSurface(const char* id, util::UpdaterState state) {
    // node selects the node dialog's releases and versions at compile time; any other Dialog gets
    // the miner's.
    constexpr bool node = std::is_same_v<Dialog, ui::DaemonUpdateDialog>;
    return {id,
            [state](App& app) {
                // The preview opens only while the dialog is closed, so later frames keep the one
                // already open.
                if (!Dialog::isOpen()) {
                    if constexpr (node) Dialog::showPreview(&app, ui::demoDaemonReleases(), ui::kDemoDaemonVersion);
                    else Dialog::showPreview(&app, ui::demoXmrigReleases(), ui::kDemoXmrigVersion);
                }
                // The list view needs no status.
                if (state == util::UpdaterState::ReleasesLoaded) return;
                util::UpdaterStatus status;
                status.state = state;
                // The release the dialog opens on, its newest stable one.
                status.latestVersion = node ? ui::kDemoDaemonLatestStable : ui::kDemoXmrigLatestStable;
                // 5,200,000 of 8,388,608 bytes is 62%, the percent shown; the same figures serve
                // both the downloading and the installed surfaces.
                status.totalBytes = 8388608.0;
                status.downloadedBytes = 5200000.0;
                status.percent = 62.0f;
                status.statusText = state == util::UpdaterState::Installed
                                        ? (node ? "Node installed (v1.0.5)." : "Miner installed (v6.25.4).")
                                        : (node ? "Downloading quorvex-1.0.5-linux64.zip\xE2\x80\xA6"
                                                : "Downloading qrv-xmrig-6.25.4-linux-x64.zip\xE2\x80\xA6");
                // The status is set again on every frame.
                Dialog::setPreviewStatus(status);
            },
            [](App&) { Dialog::close(); }};
}

// The blocked list as it stood before the blocked dialog's demonstration;
// empty while none is saved. Set-ups run every frame: saved once.
std::optional<std::vector<Settings::BlockedConversation>>& sweepSavedBlockedChats() {
    // Shared between the blocked dialog's set-up, which fills it on its first frame, and the chat
    // tear-down, which empties it.
    static std::optional<std::vector<Settings::BlockedConversation>> saved;
    return saved;
}

// A chat page dialog over the demonstration conversations; the teardown
// closes every chat dialog and gives the blocked list back.
SweepSurfaceActions sweepChatSurface(const char* id, void (*open)(App&, ui::ChatPageState&)) {
    // Each frame seeds the demonstration chat, then opens one dialog through open; the tear-down
    // closes all four chat dialogs and clears their fields, whichever one was open.
    return {id,
            [open](App& app) {
                app.seedDemoChat();
                open(app, ui::chatPageState());
            },
            [id](App& app) {
                ui::ChatPageState& st = ui::chatPageState();
                st.newChatOpen = st.blockedOpen = st.deleteOpen = st.trustOpen = false;
                st.deleteCid.clear();
                st.deleteName.clear();
                st.trustAddress.clear();
                st.trustNewKey.clear();
                st.trustOldKey.clear();
                auto& saved = sweepSavedBlockedChats();
                // The blocked list comes back only for the blocked surface, and only when
                // something was saved and settings exist; the saved copy is emptied on every chat
                // tear-down.
                if (std::string_view(id) == "modal-chat-blocked" && saved && app.settings)
                    app.settings->blocked_chat_convs = std::move(*saved);
                saved.reset();
            }};
}

}  // namespace

void App::showDecryptRunning(App& app) {
    // A run 95 s old, 12 s into the node restart.
    const std::int64_t now = app.steadyNowNs();
    // Steady-clock times are in nanoseconds: the run starts at now minus 95,000,000,000 and the
    // step at now minus 12,000,000,000.
    constexpr std::int64_t kSecond = 1000000000LL;
    // Reset first, so beginDecrypt starts from a clean state even after an earlier decrypt
    // surface.
    app.securityController.resetDecryptState();
    app.securityController.beginDecrypt(now - 95 * kSecond);
    app.securityController.setDecryptStep(services::DecryptStep::RestartDaemon,
                                          services::decryptStepProgressText(4), now - 12 * kSecond);
    app.decryptDialogOpen = true;
}

// The phase is written on every frame and set back to None when the surface leaves.
SweepSurfaceActions App::sweepWizardSurface(const char* id, WizardPhase phase) {
    return {id, [phase](App& app) { app.wizardPhase = phase; },
            [](App& app) { app.wizardPhase = WizardPhase::None; }};
}

// viewMode 0, 1 and 2 are the views contacts-cards, contacts-list and contacts-table ask for; the
// demonstration contacts are installed every frame and restored on leaving.
SweepSurfaceActions App::sweepContactsSurface(const char* id, int viewMode) {
    return {id,
            [viewMode](App& app) {
                app.installSweepDemoContacts();
                if (app.settings) app.settings->contacts_view_mode = viewMode;
            },
            [](App& app) { app.restoreSweepContacts(); }};
}

const std::vector<SweepSurfaceActions>& App::namedSweepSurfaces() {
    // Built on the first call and kept for the program's life, so the pointers namedSweepSurface
    // returns stay valid. The order here does not set the sweep's order: buildSweepCatalog looks
    // surfaces up by id in the surface table's order.
    static const std::vector<SweepSurfaceActions> surfaces = {
        {"modal-export-transactions", [](App&) { ui::ExportTransactionsDialog::show(); },
         [](App&) { ui::ExportTransactionsDialog::close(); }},
        {"modal-tx-details",
         [](App& app) {
             const auto& list = app.walletState.transactions;
             // With no transactions nothing opens and the surface is captured without the dialog.
             if (!list.empty()) ui::TransactionDetailsDialog::show(list.front());
         },
         [](App&) { ui::TransactionDetailsDialog::close(); }},
        sweepBootstrapSurface("modal-bootstrap", Screen::Intro),
        sweepBootstrapSurface("modal-bootstrap-progress", Screen::Progress),
        sweepBootstrapSurface("modal-bootstrap-success", Screen::Success),
        sweepBootstrapSurface("modal-bootstrap-failed", Screen::Failed),
        {"modal-validate-address",
         [](App& app) {
             ui::ValidateAddressDialog::show();
             const std::string address =
                 app.walletState.zAddresses.empty() ? sweep_demo::primaryShielded() : app.walletState.zAddresses.front().address;
             ui::ValidateAddressDialog::setInput(address);
             // A reply is applied directly, with the address classed as shielded, so the dialog
             // shows a result without asking the node.
             ui::ValidateAddressDialog::applyReply({true, true, {}}, ui::validate_address::AddressKind::Shielded);
         },
         [](App&) { ui::ValidateAddressDialog::close(); }},
        {"modal-shield", [](App&) { ui::ShieldDialog::openShieldFrom("*"); }, [](App&) { ui::ShieldDialog::close(); }},
        // The help with the failed pool start's toast under it, as a user meets them.
        {"modal-antivirus",
         [](App& app) {
             app.antivirusHelpOpen = true;
             // The toast text of the miner's blocked start is kept in sweepErrorToast for the
             // picture and cleared on leaving.
             app.sweepErrorToast = app.minerBlockedToast();
         },
         [](App& app) {
             app.antivirusHelpOpen = false;
             app.sweepErrorToast.clear();
         }},
        {"modal-block-db-reindex", [](App& app) { app.reindexPromptOpen = true; },
         [](App& app) { app.reindexPromptOpen = false; }},
        {"modal-merge", [](App&) { ui::ShieldDialog::openMerge(); }, [](App&) { ui::ShieldDialog::close(); }},
        {"modal-encrypt",
         [](App& app) {
             app.encryptDialogOpen = true;
             app.encryptDialogStep = 0;
         },
         closeEncryptDemo},
        {"modal-change-passphrase", [](App& app) { app.openChangePassphraseDialog(); },
         [](App& app) {
             app.changePassDialogOpen = false;
             app.securityStatusText.clear();
             app.wipeChangePassInputs();
         }},
        {"modal-pin-setup", [](App& app) { app.pinSetupDialogOpen = true; }, closePinDemo},
        {"modal-pin-change", [](App& app) { app.pinChangeDialogOpen = true; }, closePinDemo},
        {"modal-pin-remove", [](App& app) { app.pinRemoveDialogOpen = true; }, closePinDemo},
        sweepWizardSurface("wizard-appearance", WizardPhase::Appearance),
        sweepWizardSurface("wizard-bootstrap", WizardPhase::BootstrapOffer),
        sweepWizardSurface("wizard-encrypt", WizardPhase::Encryption),
        sweepWizardSurface("wizard-pin", WizardPhase::PinSetup),
        {"overlay-lock",
         [](App& app) {
             // An encrypted, locked wallet; installReadyState unlocks it on leaving.
             app.walletState.encrypted = true;
             app.walletState.locked = true;
         },
         installReadyState},
        {"overlay-warmup",
         [](App& app) {
             app.walletState.warmingUp = true;
             app.walletState.warmupStatus = sweep_demo::warmupStatusText();
             app.walletState.warmupDetail = sweep_demo::warmupDetailText();
             // As while a node warms up: the status is its warm-up text.
             app.connectionStatus = app.walletState.warmupStatus;
         },
         installReadyState},
        {"overlay-not-ready",
         [](App& app) {
             // A lost connection with the encryption state unknown; installReadyState restores
             // both and the connected text.
             app.walletState.connected = false;
             app.walletState.encryptionStateKnown = false;
             app.connectionStatus = util::tr("disconnected");
         },
         installReadyState},
        {"modal-decrypt",
         [](App& app) {
             // Reset before opening so no earlier decrypt run shows; the tear-down resets it again
             // and wipes the closed dialog.
             app.securityController.resetDecryptState();
             app.decryptDialogOpen = true;
         },
         [](App& app) {
             app.decryptDialogOpen = false;
             app.securityController.resetDecryptState();
             app.wipeClosedDecryptDialog();
         }},
        {"modal-qr-popup",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             const std::string address = list.empty() ? sweep_demo::primaryShielded() : list.front().address;
             // The popup shows the address with the label the wallet keeps for it.
             ui::QRPopupDialog::show(address, app.getAddressLabel(address));
         },
         [](App&) { ui::QRPopupDialog::close(); }},
        {"modal-request-payment",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             ui::RequestPaymentDialog::show(list.empty() ? sweep_demo::primaryShielded() : list.front().address);
         },
         [](App&) { ui::RequestPaymentDialog::close(); }},
        sweepContactsSurface("contacts-cards", 0),
        sweepContactsSurface("contacts-list", 1),
        sweepContactsSurface("contacts-table", 2),
        sweepContactEditorSurface("contacts-edit-icon", 1),
        sweepContactEditorSurface("contacts-edit-badge", 0),
        sweepContactEditorSurface("contacts-edit-image", 2),
        sweepPortfolioStyleSurface("market-rows-compact", 0),
        sweepPortfolioStyleSurface("market-rows-detailed", 1),
        sweepPortfolioStyleSurface("market-rows-featured", 2),
        {"modal-portfolio-manager",
         [](App& app) {
             // Opened once on the first visible portfolio entry, and only then moved to detail tab
             // 2; the tear-down just clears the editor's open flag.
             if (!ui::isPortfolioManagerOpen()) {
                 ui::openPortfolioManager(&app, ui::firstVisiblePortfolioEntry(&app));
                 ui::portfolioEditorState().detailTab = 2;
             }
         },
         [](App&) { ui::portfolioEditorState().open = false; }},
        sweepLayoutSurface("overview-donut", "donut"),
        sweepLayoutSurface("overview-consolidated", "consolidated"),
        sweepLayoutSurface("overview-dashboard", "dashboard"),
        sweepLayoutSurface("overview-vertical-stack", "vertical-stack"),
        sweepLayoutSurface("overview-vertical-2x2", "vertical-2x2"),
        sweepLayoutSurface("overview-shield", "shield"),
        sweepLayoutSurface("overview-timeline", "timeline"),
        sweepLayoutSurface("overview-two-row", "two-row"),
        sweepLayoutSurface("overview-minimal", "minimal"),
        {"modal-key-export",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             // Opened on the first shielded address, or the demonstration one.
             ui::KeyExportDialog::show(list.empty() ? sweep_demo::primaryShielded() : list.front().address, 0);
             // A made-up key: the sweep never asks the node for a real one.
             std::string key = sweepDemoSpendingKey();
             // The made-up key is applied to the fetch the dialog is waiting on, with an empty
             // error, and then revealed.
             ui::KeyExportDialog::applyFetchResult(ui::KeyExportDialog::currentFetch(), key, "");
             ui::KeyExportDialog::setRevealed(true);
         },
         [](App&) { ui::KeyExportDialog::close(); }},
        sweepUpdateSurface<ui::DaemonUpdateDialog>("modal-daemon-update", util::UpdaterState::ReleasesLoaded),
        sweepUpdateSurface<ui::XmrigUpdateDialog>("modal-xmrig-update", util::UpdaterState::ReleasesLoaded),
        sweepUpdateSurface<ui::DaemonUpdateDialog>("modal-daemon-update-installing", util::UpdaterState::Downloading),
        sweepUpdateSurface<ui::DaemonUpdateDialog>("modal-daemon-update-installed", util::UpdaterState::Installed),
        sweepUpdateSurface<ui::XmrigUpdateDialog>("modal-xmrig-update-installing", util::UpdaterState::Downloading),
        sweepUpdateSurface<ui::XmrigUpdateDialog>("modal-xmrig-update-installed", util::UpdaterState::Installed),
        {"modal-block-info",
         [](App& app) {
             // The tip, filled from demonstration data: the sweep asks the node nothing.
             ui::BlockInfoDialog::show(app.walletState.blocks);
             // The dialog opens at the wallet's block height, then the demonstration tip block
             // fills its lookup with no error.
             ui::BlockInfoDialog::applyLookup(sweep_demo::tipBlock(app.walletState.blocks), "");
         },
         [](App&) { ui::BlockInfoDialog::close(); }},
        {"modal-export-all-keys", [](App&) { ui::ExportAllKeysDialog::show(); },
         [](App&) { ui::ExportAllKeysDialog::close(); }},
        {"modal-address-label",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             ui::AddressLabelDialog::show(&app, list.empty() ? sweep_demo::primaryShielded() : list.front().address,
                                          true);
         },
         [](App&) { ui::AddressLabelDialog::open = false; }},
        {"modal-transfer",
         [](App& app) {
             // Between two of the wallet's own addresses, at their balances.
             const std::vector<sweep_demo::DemoAddress> own = sweep_demo::addresses();
             ui::TransferFundsRequest request;
             // Needs at least three demonstration addresses: index 0 sends as shielded, index 2
             // receives as transparent.
             request.fromAddress = own[0].address;
             request.toAddress = own[2].address;
             request.fromBalance = own[0].balance;
             request.toBalance = own[2].balance;
             request.fromShielded = true;
             request.toShielded = false;
             ui::AddressTransferDialog::show(&app, request);
         },
         [](App&) {
             ui::AddressTransferDialog::open = false;
             ui::AddressTransferDialog::resultText.clear();
             ui::AddressTransferDialog::succeeded = false;
         }},
        {"modal-wallets",
         [](App& app) {
             // false gives the ordinary wallet list; modal-wallets-many passes true and its
             // tear-down also removes the extra wallets.
             app.installSweepDemoWallets(false);
             ui::WalletsDialog::show(&app);
         },
         [](App&) { ui::WalletsDialog::close(); }},
        {"modal-wallets-many",
         [](App& app) {
             app.installSweepDemoWallets(true);
             ui::WalletsDialog::show(&app);
         },
         [](App& app) {
             ui::WalletsDialog::close();
             app.removeSweepDemoWalletsMany();
         }},
        {"popup-send-confirm", [](App&) { ui::fillSendFormDemo(true); }, [](App&) { ui::fillSendFormDemo(false); }},
        {"modal-import-key", [](App& app) { showImportKeyDemo(app, 0); },
         [](App& app) { app.importKeyDialogOpen = false; }},
        {"modal-import-viewkey", [](App& app) { showImportKeyDemo(app, 1); },
         [](App& app) {
             // The kind goes back to 0 so the next opening uses kind 0 again.
             app.importKeyDialogOpen = false;
             app.importKeyKind = 0;
         }},
        {"modal-export-key",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             app.exportKeyDialogOpen = true;
             // An empty address when the wallet has no shielded one.
             app.exportKeyAddress = list.empty() ? std::string() : list.front().address;
         },
         [](App& app) { app.exportKeyDialogOpen = false; }},
        {"modal-backup", [](App& app) { app.backupDialogOpen = true; },
         [](App& app) {
             app.backupDialogOpen = false;
             app.backupResultMessage.clear();
             app.backupResultOk = false;
         }},
        {"modal-switch-stopnode",
         [](App& app) {
             // A switch to the savings wallet is pending while the stop-node question is open.
             app.pendingSwitchTarget = "wallet-savings.dat";
             app.switchStopNodeConfirmOpen = true;
         },
         [](App& app) {
             app.switchStopNodeConfirmOpen = false;
             app.pendingSwitchTarget.clear();
         }},
        sweepSwitchProgressSurface(),
        sweepMiningSurface("mining-solo", SweepMining::Solo),
        sweepMiningSurface("mining-pool", SweepMining::Pool),
        sweepMiningSurface("mining-benchmark", SweepMining::Benchmark),
        {"settings-wallet", [](App&) { ui::settingsPageState().activeTab = 1; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"settings-backup", [](App&) { ui::settingsPageState().activeTab = 2; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"settings-node", [](App&) { ui::settingsPageState().activeTab = 3; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"modal-debug-gate",
         [](App&) {
             // The node tab with the debug section unlocked; the tear-down locks it again before
             // going back to tab 0.
             ui::settingsPageState().activeTab = 3;
             ui::setSettingsDebugUnlocked(true);
         },
         [](App&) {
             ui::setSettingsDebugUnlocked(false);
             ui::settingsPageState().activeTab = 0;
         }},
        {"modal-settings", [](App& app) { app.settingsWindowOpen = true; },
         [](App& app) { app.settingsWindowOpen = false; }},
        {"modal-about", [](App& app) { app.aboutDialogOpen = true; }, [](App& app) { app.aboutDialogOpen = false; }},
        {"modal-faq", [](App& app) { app.helpDialogOpen = true; }, [](App& app) { app.helpDialogOpen = false; }},
        {"settings-explorer", [](App&) { ui::settingsPageState().activeTab = 4; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"settings-about", [](App&) { ui::settingsPageState().activeTab = 6; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"settings-chat", [](App&) { ui::settingsPageState().activeTab = 5; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"network-banned", [](App&) { ui::peersPageState().showBanned = true; },
         [](App&) { ui::peersPageState().showBanned = false; }},
        {"modal-seed-backup",
         [](App& app) {
             // Opened with the demonstration phrase written into seedPhrase; closeSeedBackupDialog
             // does the tear-down.
             app.seedBackupDialogOpen = true;
             sweep_demo::showDemoSeedPhrase(app.seedPhrase);
         },
         [](App& app) { app.closeSeedBackupDialog(); }},
        sweepMigrationSurface("modal-migrate-intro",
                              [](App& app) { app.seedMigrationPrecheck = SeedMigrationPrecheck::Legacy; }),
        sweepMigrationSurface("modal-migrate-intro-seeded",
                              [](App& app) { app.seedMigrationPrecheck = SeedMigrationPrecheck::AlreadySeed; }),
        sweepMigrationSurface("modal-migrate-intro-oldnode",
                              [](App& app) { app.seedMigrationPrecheck = SeedMigrationPrecheck::NodeTooOld; }),
        sweepMigrationSurface("modal-migrate-showseed",
                              [](App& app) {
                                  // Past the intro, on the step that shows the demonstration
                                  // phrase.
                                  app.seedMigrationStep = SeedMigrationStep::ShowSeed;
                                  sweep_demo::showDemoSeedPhrase(app.seedMigrationPhrase);
                              }),
        sweepMigrationSurface("modal-migrate-sweep",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::Sweep;
                                  app.seedMigrationBalanceKnown = true;
                                  // A known balance of 15.75 to move; modal-migrate-nofunds sets
                                  // 0.0 instead.
                                  app.seedMigrationBalance = 15.75;
                              }),
        sweepMigrationSurface("modal-migrate-nofunds",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::Sweep;
                                  app.seedMigrationBalanceKnown = true;
                                  app.seedMigrationBalance = 0.0;
                              }),
        sweepMigrationSurface("modal-migrate-confirming",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::Confirming;
                                  // One confirmation of a demonstration transaction hash, with 0.0
                                  // remaining.
                                  app.seedMigrationSweepTxid = sweep_demo::demoHash();
                                  app.seedMigrationConfirmations = 1;
                                  app.seedMigrationRemaining = 0.0;
                              }),
        sweepMigrationSurface("modal-migrate-done",
                              [](App& app) { app.seedMigrationStep = SeedMigrationStep::Done; }),
        sweepMigrationSurface("modal-migrate-error",
                              [](App& app) {
                                  // The error step with the demonstration error text; the
                                  // tear-down clears the message.
                                  app.seedMigrationStep = SeedMigrationStep::Error;
                                  app.seedMigrationMessage = sweep_demo::migrationErrorText();
                              }),
        // The explorer over its demonstration blocks (see explorerCacheFor).
        {"explorer-block-detail", [](App& app) { ui::showExplorerDetailDemo(app.walletState.blocks); },
         [](App&) { ui::endExplorerDemo(); }},
        {"explorer-filter", [](App&) { ui::showExplorerFilterDemo(); }, [](App&) { ui::endExplorerDemo(); }},
        {"modal-console-commands", [](App& app) { app.console.refOpen = true; },
         [](App& app) { app.console.refOpen = false; }},
        {"modal-folder-picker", [](App& app) { app.installSweepDemoFolders(); },
         [](App&) {
             // The picker's callback is emptied so nothing picked later reaches the sweep's
             // handler, and the wallets dialog is closed as well.
             ui::FolderPicker::shown = false;
             ui::FolderPicker::onPicked = {};
             ui::WalletsDialog::close();
         }},
        // The light-wallet servers page over the settings' server list; no
        // server answers the sweep, so each shows a reply, in line with the
        // connected wallet the status card reports.
        {"lite-servers",
         [](App& app) {
             // Without settings there are no servers and no results are shown.
             if (!app.settings) return;
             std::map<std::string, util::LiteServerProbe::Result> results;
             // Latencies rise by 27 ms per server in list order: 38, 65 and 92 ms for three
             // servers. Results are keyed by URL, so a repeated URL keeps the later latency.
             int latency = 38;
             for (const Settings::LiteServer& server : app.settings->lite_wallet.servers) {
                 util::LiteServerProbe::Result& r = results[server.url];
                 r.checked = true;
                 r.reachable = true;
                 r.latencyMs = latency;
                 latency += 27;
             }
             // Handed over on every frame; the tear-down hands over nullopt.
             ui::showLiteServerResults(std::move(results));
         },
         [](App&) { ui::showLiteServerResults(std::nullopt); }},
        sweepChatSurface("modal-chat-new", [](App&, ui::ChatPageState& st) { st.newChatOpen = true; }),
        sweepChatSurface("modal-chat-blocked",
                         [](App& app, ui::ChatPageState& st) {
                             if (!app.settings) return;
                             // The user's blocked list is saved once, on the first frame.
                             if (!sweepSavedBlockedChats()) sweepSavedBlockedChats() = app.settings->blocked_chat_convs;
                             // Two demonstration entries, one with a display name and one without.
                             app.settings->blocked_chat_convs = {{"7c1e2f04-93ab-4d2e-b6a1-0f52c9d7e318", "Mallory"},
                                                                 {"b40d9a6e-15c7-4f83-9e2a-6d08f3c1a7b5", ""}};
                             st.blockedOpen = true;
                         }),
        sweepChatSurface("modal-chat-delete",
                         [](App& app, ui::ChatPageState& st) {
                             // Conversations are refreshed first; with none, no dialog opens. The
                             // last conversation is the one offered for deletion.
                             ui::refreshChatConversations(&app);
                             if (st.conversations.empty()) return;
                             st.deleteCid = st.conversations.back().cid;
                             st.deleteName = st.conversations.back().displayName;
                             st.deleteOpen = true;
                         }),
        // Someone writes from the first contact's address under another key.
        sweepChatSurface("modal-chat-trust",
                         [](App& app, ui::ChatPageState& st) {
                             ui::refreshChatConversations(&app);
                             if (st.conversations.empty()) return;
                             const ui::ChatConversationSummary& contact = st.conversations.front();
                             // The first conversation's address and key are set against a new key
                             // derived from fixed text, so the dialog has a changed key to show.
                             st.trustAddress = contact.peerAddress;
                             st.trustOldKey = contact.peerKey;
                             st.trustNewKey = sweep_demo::txid("impostor key");
                             st.trustOpen = true;
                         }),
    };
    return surfaces;
}

const SweepSurfaceActions* App::namedSweepSurface(std::string_view id) {
    for (const SweepSurfaceActions& named : namedSweepSurfaces()) {
        // Linear search in list order: the first surface with a matching id wins, and nullptr
        // means no named surface has this id.
        if (id == named.id) return &named;
    }
    return nullptr;
}

void App::buildSweepCatalog() {
    // Cleared first, so a rebuild never keeps surfaces from an earlier sweep.
    sweepCatalog.clear();
    // A set override supplies the whole catalogue for the given sweep kind, and the table is not
    // read.
    if (sweepCatalogOverride) {
        sweepCatalog = sweepCatalogOverride(sweepFull);
        return;
    }
    for (std::size_t i = 0; i < sweep_rules::kSurfaceTable.size(); ++i) {
        const sweep_rules::SurfaceRow& row = sweep_rules::kSurfaceTable[i];
        // The first kPageSurfaceCount rows are the pages and always join, with no set-up or
        // tear-down of their own.
        if (i < sweep_rules::kPageSurfaceCount) {
            sweepCatalog.push_back({row.id, row.page, {}, {}, row.settleFrames});
            // With the demonstration wallet the contacts page lists its
            // contacts, as the contact views do.
            if (sweepFull && row.page == NavPage::Contacts) {
                // View mode 0, the view contacts-cards uses.
                const SweepSurfaceActions list = sweepContactsSurface(row.id, 0);
                sweepCatalog.back().setup = list.setup;
                sweepCatalog.back().teardown = list.teardown;
            }
            continue;
        }
        // A tabs sweep stops at the first row past the pages, which relies on every page row
        // coming first in the table.
        if (!sweepFull) break;
        const SweepSurfaceActions* named = namedSweepSurface(row.id);
        if (named) {
            // Named surfaces take the table's page and settle frames together with their own
            // set-up and tear-down.
            sweepCatalog.push_back({row.id, row.page, named->setup, named->teardown, row.settleFrames});
        } else if (sweep_rules::surfaceNotBuiltYet(row.id)) {
            QLOG("[Sweep] %s skipped: its screen is not built yet\n", row.id);
        } else {
            QLOG("[Sweep] %s skipped: no set-up for it\n", row.id);
        }
    }
}

}  // namespace quorvex
