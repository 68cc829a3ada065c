// The seed backup dialog (the wallet's 24 words as a numbered grid, copied
// with the clipboard's auto-clear or saved to a file) and the seed migration
// dialog (each step of the move to a new seed wallet, starting the next
// operation). Both wipe the phrase they show whenever they close.
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "app/seed_dialog_rules.h"
#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/small_widgets.h"
#include "util/platform.h"
#include "util/settings.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

using util::tr;
namespace ad = app_dialog;
namespace sdr = seed_dialog_rules;
using Step = SeedMigrationStep;

// The fixed name is joined straight onto getConfigDir(), so every save from the backup dialog
// writes to the same path.
constexpr const char* kSeedBackupFile = "quorvex-seed-backup.txt";
// Used by the migration dialog's Save; its content is the new phrase followed by an "Address: "
// line.
constexpr const char* kSeedWalletBackupFile = "quorvex-seed-wallet-backup.txt";

// Reports each drawn item by name to seedDialogItemObserver when one is set; with no observer this
// does nothing.
void observe(const App& app, const char* name) {
    if (app.seedDialogItemObserver) app.seedDialogItemObserver(name);
}

// Runs standIn in place of own when standIn is non-empty, so an entry in seedDialogActions
// replaces the App's own operation; an empty standIn runs own.
void runAction(const std::function<void()>& standIn, const std::function<void()>& own) {
    if (standIn) {
        standIn();
    } else {
        own();
    }
}

// Formats a translated string that takes one double (a balance or remaining amount) into a
// 160-byte buffer; longer output is cut off by snprintf, never overflowed.
std::string formatted(const char* format, double value) {
    char buf[160];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

// The int overload, used for the confirmation count; the translated format must take exactly one
// int, or the output is undefined.
std::string formatted(const char* format, int value) {
    char buf[160];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

// Draws wrapped text in one colour; the push and pop must stay paired, or the colour leaks into
// every later item of the frame.
void wrappedIn(ImU32 colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// The numbered words four to a row. Numbers and words are drawn as separate
// pieces straight from the phrase: no formatted copy of a word is made.
void drawWordGrid(const App& app, std::string_view phrase) {
    // The views point into phrase, so phrase must stay alive and unchanged until the grid is
    // drawn; no word is copied.
    const std::vector<std::string_view> words = sdr::seedWords(phrase);
    std::vector<std::string> numbers;
    numbers.reserve(words.size());
    float widest = 0.0f;
    // First pass: measures number plus word for every entry so that all columns share the width of
    // the widest pair.
    for (std::size_t k = 0; k < words.size(); ++k) {
        numbers.push_back(sdr::wordNumberPrefix(k + 1));
        const float w = ImGui::CalcTextSize(numbers.back().c_str()).x +
                        ImGui::CalcTextSize(words[k].data(), words[k].data() + words[k].size()).x;
        widest = std::max(widest, w);
    }
    // The column is never narrower than kMinColumnDp; otherwise it is the widest pair plus
    // padding, so all words line up on the same grid.
    const float column = std::max(ad::dp(sdr::kMinColumnDp), widest + ad::dp(sdr::kColumnPaddingDp));
    const float left = ImGui::GetCursorScreenPos().x;
    for (std::size_t k = 0; k < words.size(); ++k) {
        // With kWordsPerRow at 4, k = 5 gives col 1, so the sixth word sits at left + 1 × column
        // on the second row; col 0 starts a new line because SameLine is skipped.
        const std::size_t col = k % sdr::kWordsPerRow;
        if (col != 0) {
            ImGui::SameLine();
            ImGui::SetCursorScreenPos(ImVec2(left + static_cast<float>(col) * column, ImGui::GetCursorScreenPos().y));
        }
        // The group makes number and word one item, so the observer report below refers to the
        // pair.
        ImGui::BeginGroup();
        ImGui::TextUnformatted(numbers[k].c_str());
        // Zero spacing joins the number prefix directly to its word.
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::TextUnformatted(words[k].data(), words[k].data() + words[k].size());
        ImGui::EndGroup();
        // Item names run word1, word2 and so on, one-based like the numbers shown.
        observe(app, ("word" + std::to_string(k + 1)).c_str());
    }
}

// Writes text to the file in the program data folder (0600, through a
// temporary file that is zeroed when the write fails); wipes text.
bool saveSecretText(const std::string& path, std::string& text) {
    // If the directory cannot be made, the write is not tried and the result is false.
    const bool ok = util::Platform::ensureDirectory(util::Platform::getAppDataPath()) &&
                    util::Platform::writeSecretFileAtomic(path, text);
    // The text is wiped whether or not the write worked, so the caller's buffer never keeps the
    // words after this returns.
    rpc::wipeString(text);
    return ok;
}

}  // namespace

// ---- Seed backup ----

void App::closeSeedBackupDialog() {
    // Resets every request flag so that the next opening asks the node for the seed again from
    // scratch.
    seedBackupNotice.clear();
    // Wiped rather than just cleared, so the words do not stay in the string's buffer after
    // closing.
    rpc::wipeString(seedPhrase);
    seedBackupStatus.clear();
    seedBackupStatusIsError = false;
    seedRequested = false;
    seedLoading = false;
    seedNoMnemonic = false;
    seedBackupDialogOpen = false;
    ++seedBackupRequestSerial;  // an answer still on its way is dropped
}

void App::renderSeedBackupDialog() {
    // Nothing runs while closed, so no request can start for a hidden dialog.
    if (!seedBackupDialogOpen) return;
    const WalletState& w = walletState;
    // A snapshot of this frame's state; the rules in seed_dialog_rules decide both whether to ask
    // for the seed and which body to draw.
    sdr::BackupFacts facts{seedRequested, w.encrypted, w.locked, sweepDemoActive, seedLoading, seedNoMnemonic,
                           !seedPhrase.empty()};
    if (sdr::shouldRequestSeed(facts)) {
        // Resets the flags before asking, so an earlier no-mnemonic result or error does not show
        // while this request runs.
        seedNoMnemonic = false;
        seedRequested = true;
        seedLoading = true;
        seedBackupStatus.clear();
        seedBackupStatusIsError = false;
        // Each request takes a fresh serial; closing the dialog or starting another request bumps
        // it, which turns this request's answer into a no-op.
        const std::uint64_t serial = ++seedBackupRequestSerial;
        auto done = [this, serial](bool ok, bool noSeed, const std::string& phrase, const std::string& error) {
            // A stale answer, or one arriving after the dialog closed, is dropped without touching
            // any state.
            if (serial != seedBackupRequestSerial || !seedBackupDialogOpen) return;
            seedLoading = false;
            if (ok) {
                // The old phrase is wiped before the new one is copied in, so its bytes are not
                // left behind by the overwrite.
                rpc::wipeString(seedPhrase);
                seedPhrase.assign(phrase);
            } else if (noSeed) {
                seedNoMnemonic = true;
            } else {
                // An empty error text falls back to the translated load-failed message, so the
                // LoadError body never shows a blank line.
                seedBackupStatus = error.empty() ? std::string(tr("seed_backup_load_failed")) : error;
                seedBackupStatusIsError = true;
            }
        };
        if (seedDialogActions.exportSeedPhrase) {
            seedDialogActions.exportSeedPhrase(std::move(done));
        } else {
            exportSeedPhrase(std::move(done));
        }
        // Rebuilt because the request just set seedRequested and seedLoading (and the answer may
        // already have come back), so the body chosen below matches this frame's state.
        facts = {seedRequested, w.encrypted, w.locked, sweepDemoActive, seedLoading, seedNoMnemonic, !seedPhrase.empty()};
    }

    // The dialog gets the open flag's address, so the frame or Escape can clear it; cleanup
    // happens once at the end of this method.
    if (ui::BeginOverlayDialog(ad::dialogSpec(tr("seed_backup_title"), &seedBackupDialogOpen, 560.0f, "seedbackup"))) {
        ad::closeOnEscape(seedBackupDialogOpen);
        const ui::ColorScheme& scheme = ui::GetColorScheme();
        if (!seedBackupNotice.empty()) {
            wrappedIn(scheme.success, seedBackupNotice);
            observe(*this, "notice");
            ImGui::Spacing();
        }
        switch (sdr::backupBody(facts)) {
        case sdr::BackupBody::Locked: ImGui::TextWrapped("%s", tr("seed_backup_locked")); break;
        case sdr::BackupBody::Loading: ImGui::TextUnformatted(tr("seed_backup_loading")); break;
        case sdr::BackupBody::NoMnemonic: ImGui::TextWrapped("%s", tr("seed_backup_none")); break;
        case sdr::BackupBody::Phrase: {
            ui::WarningLabel(tr("seed_backup_warning"), scheme.warning);
            ImGui::Spacing();
            ImGui::TextWrapped("%s", tr("seed_backup_intro"));
            ImGui::Spacing();
            drawWordGrid(*this, seedPhrase);
            ImGui::Spacing();
            if (!seedBackupStatus.empty()) {
                if (seedBackupStatusIsError) {
                    ad::errorText(seedBackupStatus);
                } else {
                    wrappedIn(scheme.success, seedBackupStatus);
                }
            }
            ImGui::Spacing();
            // The returned index follows the order of the buttons: 0 copy, 1 save, 2 close; any
            // other value means no click this frame.
            const int clicked = ad::buttonRow({{tr("seed_backup_copy"), 120.0f, true, "copy"},
                                               {tr("seed_backup_save"), 150.0f, true, "save"},
                                               {tr("seed_backup_close"), 120.0f, true, "close"}},
                                              true, seedDialogItemObserver);
            if (clicked == 0) {
                copyToClipboardWithAutoClear(seedPhrase);
            } else if (clicked == 1) {
                const std::string path = util::Platform::getConfigDir() + kSeedBackupFile;
                std::string content;
                // Reserving the full size keeps append from reallocating, which would leave a copy
                // of the words in a freed buffer that the wipe cannot reach.
                content.reserve(seedPhrase.size() + 1);
                content.append(seedPhrase).push_back('\n');
                const bool ok = saveSecretText(path, content);
                // The status names the path in both cases; the flag picks error or success colour
                // on the next frame.
                seedBackupStatus = std::string(tr(ok ? "seed_backup_saved" : "seed_backup_save_failed")) + path;
                seedBackupStatusIsError = !ok;
            } else if (clicked == 2) {
                // Only clears the flag; the wipe and reset happen at the end of the method.
                seedBackupDialogOpen = false;
            }
            break;
        }
        case sdr::BackupBody::LoadError:
            ad::errorText(seedBackupStatus);
            ImGui::Spacing();
            if (ad::buttonRow({{tr("seed_backup_close"), 120.0f, true, "close"}}, true, seedDialogItemObserver) == 0) {
                seedBackupDialogOpen = false;
            }
            break;
        }
        ui::EndOverlayDialog();
    }
    // Every way of closing (button, Escape or the frame itself) ends here, so the phrase is wiped
    // on each close.
    if (!seedBackupDialogOpen) closeSeedBackupDialog();
}

// ---- Seed migration ----

namespace {

// The migration dialog's body for one step; closes through the App.
class MigrationBody {
public:
    // Built anew each frame by renderSeedMigrationDialog; it keeps no state of its own between
    // frames.
    explicit MigrationBody(App& app) : app_(app), scheme_(ui::GetColorScheme()) {}

    // Picks the body from seedMigrationStep alone; the steps that are running show only a busy
    // line with the current message.
    void draw() {
        switch (app_.seedMigrationStep) {
        case Step::Intro: intro(); break;
        case Step::Creating:
            ImGui::TextWrapped("%s", tr("mig_working"));
            busy(app_.seedMigrationMessage.c_str());
            break;
        case Step::ShowSeed: showSeed(); break;
        case Step::Sweep: sweep(); break;
        case Step::Sweeping:
            ImGui::TextWrapped("%s", tr("mig_sweeping"));
            busy(app_.seedMigrationMessage.c_str());
            break;
        case Step::Confirming: confirming(); break;
        case Step::Adopting:
            ImGui::TextWrapped("%s", tr("mig_adopting"));
            busy(app_.seedMigrationMessage.c_str());
            wrappedIn(scheme_.onSurfaceMedium, tr("mig_adopting_note"));
            break;
        case Step::Done:
            wrappedIn(scheme_.success, tr("mig_done"));
            ImGui::TextWrapped("%s", tr("mig_done_detail"));
            // On Done a non-empty message is shown in the error colour under the success text.
            if (!app_.seedMigrationMessage.empty()) wrappedIn(ui::readableErrorColor(), app_.seedMigrationMessage);
            ImGui::Spacing();
            if (row({{tr("mig_done_btn"), 120.0f, true, "done"}}) == 0) app_.closeSeedMigrationDialog();
            break;
        case Step::Error:
            wrappedIn(ui::readableErrorColor(), app_.seedMigrationMessage);
            ImGui::Spacing();
            closeRow();
            break;
        }
    }

private:
    int row(std::initializer_list<ad::RowButton> buttons) {
        return ad::buttonRow(buttons, false, app_.seedDialogItemObserver);
    }
    // A single Close button; clicking it closes the dialog through the App.
    void closeRow() {
        if (row({{tr("close"), 120.0f, true, "close"}}) == 0) app_.closeSeedMigrationDialog();
    }
    void busy(const char* text) { ad::busyText(text, app_.uiTime(), scheme_.onSurfaceMedium); }
    const App::SeedDialogActions& actions() const { return app_.seedDialogActions; }
    void refreshBalance() {
        runAction(actions().refreshBalance, [this] { app_.refreshSeedMigrationBalance(); });
    }
    void locateSweep() {
        runAction(actions().locateSweep, [this] { app_.locateSweepTxid(); });
    }
    void adopt() {
        runAction(actions().adopt, [this] { app_.beginAdoptSeedWallet(); });
    }
    void sweepFunds() {
        runAction(actions().sweep, [this] { app_.beginSweepToSeedWallet(); });
    }
    void precheck() {
        // Set before the check starts, so shouldStartPrecheck does not start a second check on the
        // next frame while the first is still running.
        app_.seedMigrationPrecheckStarted = true;
        runAction(actions().precheck, [this] { app_.beginSeedMigrationPrecheck(); });
    }

    void intro() {
        const WalletState& w = app_.walletState;
        const sdr::IntroFacts facts{w.connected, w.encrypted, w.locked, app_.seedMigrationPrecheck};
        // Starts the precheck at most once per dialog session unless Recheck is clicked; the view
        // below then shows Checking until it answers.
        if (sdr::shouldStartPrecheck(facts, app_.seedMigrationPrecheckStarted, app_.sweepDemoActive)) precheck();
        switch (sdr::introView({w.connected, w.encrypted, w.locked, app_.seedMigrationPrecheck})) {
        case sdr::IntroView::NotConnected:
            ImGui::TextWrapped("%s", tr("mig_not_connected"));
            ImGui::Spacing();
            closeRow();
            break;
        case sdr::IntroView::Locked:
            ImGui::TextWrapped("%s", tr("mig_unlock_to_migrate"));
            ImGui::Spacing();
            closeRow();
            break;
        case sdr::IntroView::Checking: busy(tr("mig_precheck_checking")); break;
        case sdr::IntroView::AlreadySeed: {
            wrappedIn(scheme_.success, tr("mig_already_mnemonic"));
            ImGui::Spacing();
            const char* label = tr("mig_backup_instead");
            // Converts the label's pixel width plus frame padding back to dp: with dp(1) at 2 and
            // 300 px of text, textDp is 150 and the button gets max(174, 200) = 200 dp.
            const float textDp = (ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x) / ad::dp(1.0f);
            const int clicked = row({{label, std::max(textDp + 24.0f, 200.0f), true, "backupinstead"},
                                     {tr("close"), 120.0f, true, "close"}});
            if (clicked == 0) {
                // The migration dialog is closed first, then the backup dialog opens for the
                // wallet's existing seed.
                app_.closeSeedMigrationDialog();
                app_.openSeedBackupDialog();
            } else if (clicked == 1) {
                app_.closeSeedMigrationDialog();
            }
            break;
        }
        case sdr::IntroView::NodeTooOld:
            wrappedIn(ui::readableErrorColor(), tr("mig_daemon_too_old"));
            ImGui::Spacing();
            closeRow();
            break;
        case sdr::IntroView::CheckFailed: {
            ImGui::TextWrapped("%s", tr("mig_check_failed"));
            ImGui::Spacing();
            const int clicked = row({{tr("mig_recheck"), 120.0f, true, "recheck"}, {tr("close"), 120.0f, true, "close"}});
            if (clicked == 0) {
                precheck();
            } else if (clicked == 1) {
                app_.closeSeedMigrationDialog();
            }
            break;
        }
        case sdr::IntroView::Eligible: {
            ImGui::TextWrapped("%s", tr("mig_intro"));
            ImGui::Spacing();
            const int clicked =
                row({{tr("mig_create"), 180.0f, true, "create"}, {tr("cancel"), 120.0f, true, "cancel"}});
            if (clicked == 0) {
                runAction(actions().createSeedWallet, [this] { app_.beginCreateSeedWallet(); });
            } else if (clicked == 1) {
                app_.closeSeedMigrationDialog();
            }
            break;
        }
        }
    }

    void showSeed() {
        ui::WarningLabel(tr("mig_seed_warning"), scheme_.warning);
        ImGui::Spacing();
        {
            ui::GlassPanelSpec spec;
            spec.rounding = ad::dp(8.0f);
            spec.fillAlpha = 20;
            spec.borderAlpha = 30;
            spec.borderWidth = 1.0f;
            ui::GlassCardScope card(ad::dp(12.0f), ad::dp(10.0f), spec);
            drawWordGrid(app_, app_.seedMigrationPhrase);
        }
        ImGui::Spacing();
        wrappedIn(scheme_.onSurfaceMedium, tr("mig_receive_addr"));
        ImGui::TextWrapped("%s", app_.seedMigrationAddress.c_str());
        ImGui::Spacing();
        const int saveClick =
            row({{tr("mig_copy_seed"), 120.0f, true, "copyseed"}, {tr("seed_backup_save"), 130.0f, true, "save"}});
        if (saveClick == 0) {
            app_.copyToClipboardWithAutoClear(app_.seedMigrationPhrase);
        } else if (saveClick == 1) {
            const std::string path = util::Platform::getConfigDir() + kSeedWalletBackupFile;
            std::string content;
            // The 16 extra bytes cover "\nAddress: " (10 characters) and the final newline, so
            // append never reallocates and leaves an unwiped copy behind.
            content.reserve(app_.seedMigrationPhrase.size() + app_.seedMigrationAddress.size() + 16);
            content.append(app_.seedMigrationPhrase).append("\nAddress: ").append(app_.seedMigrationAddress);
            content.push_back('\n');
            const bool ok = saveSecretText(path, content);
            // The save result goes into seedMigrationMessage, which the line below shows while it
            // is non-empty.
            app_.seedMigrationMessage = std::string(tr(ok ? "seed_backup_saved" : "seed_backup_save_failed")) + path;
        }
        if (!app_.seedMigrationMessage.empty()) wrappedIn(scheme_.success, app_.seedMigrationMessage);
        ImGui::Spacing();
        // Bound directly to the App flag; the Continue button below stays disabled until it is
        // ticked.
        ImGui::Checkbox(tr("mig_backed_up"), &app_.seedMigrationBackedUp);
        observe(app_, "backedup");
        wrappedIn(scheme_.onSurfaceMedium, tr("mig_step1_done"));
        ImGui::Spacing();
        const int clicked = row({{tr("mig_continue_sweep"), 170.0f, app_.seedMigrationBackedUp, "continue"},
                                 {tr("mig_discard"), 160.0f, true, "discard"}});
        if (clicked == 0) {
            app_.continueSeedMigrationToSweep();
        } else if (clicked == 1) {
            app_.discardSeedMigration();
        }
    }

    void sweep() {
        // With no settings loaded the sweep counts as not submitted.
        const bool submitted = app_.settings && app_.settings->seed_migration_sweep_submitted;
        const std::string to = std::string(tr("mig_to")) + app_.seedMigrationAddress;
        // The view comes from whether the balance is known, its value and whether a sweep was
        // already submitted.
        switch (sdr::sweepView(app_.seedMigrationBalanceKnown, app_.seedMigrationBalance, submitted)) {
        case sdr::SweepView::CheckingBalance:
            busy(tr("mig_checking_balance"));
            ImGui::Spacing();
            if (row({{tr("mig_later"), 100.0f, true, "later"}}) == 0) app_.closeSeedMigrationDialog();
            break;
        case sdr::SweepView::SweepInFlight: {
            ImGui::TextWrapped("%s", tr("mig_sweep_inflight"));
            busy(tr("mig_checking_sweep"));
            ImGui::Spacing();
            const int clicked = row({{tr("mig_check_sweep"), 190.0f, true, "checksweep"},
                                     {tr("refresh"), 110.0f, true, "refresh"},
                                     {tr("mig_later"), 100.0f, true, "later"}});
            if (clicked == 0) {
                locateSweep();
            } else if (clicked == 1) {
                // Refresh re-reads the balance and also looks for the submitted sweep again.
                refreshBalance();
                locateSweep();
            } else if (clicked == 2) {
                app_.closeSeedMigrationDialog();
            }
            break;
        }
        case sdr::SweepView::NoFunds: {
            ImGui::TextWrapped("%s", tr("mig_no_funds"));
            ImGui::TextWrapped("%s", to.c_str());
            ImGui::Spacing();
            ImGui::Checkbox(tr("mig_nofunds_confirm"), &app_.seedMigrationNoFundsConfirmed);
            observe(app_, "nofundsconfirm");
            ImGui::Spacing();
            const int clicked = row({{tr("mig_adopt_now"), 190.0f, app_.seedMigrationNoFundsConfirmed, "adoptnow"},
                                     {tr("refresh"), 110.0f, true, "refresh"},
                                     {tr("mig_later"), 100.0f, true, "later"}});
            if (clicked == 0) {
                adopt();
            } else if (clicked == 1) {
                refreshBalance();
            } else if (clicked == 2) {
                app_.closeSeedMigrationDialog();
            }
            break;
        }
        case sdr::SweepView::Funds: {
            // Locked only counts for an encrypted wallet; an unencrypted wallet is never blocked
            // here.
            const bool locked = app_.walletState.encrypted && app_.walletState.locked;
            ImGui::TextWrapped("%s", tr("mig_sweep_intro"));
            wrappedIn(scheme_.onSurfaceMedium, formatted(tr("mig_balance"), app_.seedMigrationBalance));
            ImGui::TextWrapped("%s", to.c_str());
            if (locked) wrappedIn(ui::readableErrorColor(), tr("mig_unlock_first"));
            ImGui::Spacing();
            // Sweep All is enabled only when the wallet is unlocked and the balance is above zero.
            const int clicked = row({{tr("mig_sweep_all"), 170.0f, !locked && app_.seedMigrationBalance > 0.0, "sweepall"},
                                     {tr("refresh"), 110.0f, true, "refresh"},
                                     {tr("mig_later"), 100.0f, true, "later"}});
            if (clicked == 0) {
                sweepFunds();
            } else if (clicked == 1) {
                refreshBalance();
            } else if (clicked == 2) {
                app_.closeSeedMigrationDialog();
            }
            break;
        }
        }
    }

    void confirming() {
        const double rest = app_.seedMigrationRemaining;
        wrappedIn(scheme_.onSurfaceMedium, tr("mig_confirming"));
        wrappedIn(scheme_.onSurfaceMedium, formatted(tr("mig_confs"), app_.seedMigrationConfirmations));
        if (!app_.seedMigrationSweepTxid.empty()) {
            wrappedIn(scheme_.onSurfaceMedium, tr("mig_txid"));
            ui::CopyValueField("##migtxid", app_.seedMigrationSweepTxid.c_str());
        }
        // The remaining amount is shown only when it is zero or more; a negative value hides the
        // line.
        if (rest >= 0.0) wrappedIn(scheme_.onSurfaceMedium, formatted(tr("mig_remaining"), rest));
        ImGui::Spacing();
        // The view comes from the remaining amount and the confirmation count; each view adds its
        // own first button.
        const sdr::ConfirmingView view = sdr::confirmingView(rest, app_.seedMigrationConfirmations);
        // -1 stands for no click, so neither refresh nor close runs.
        int clicked = -1;
        switch (view) {
        case sdr::ConfirmingView::Adopt:
            clicked = row({{tr("mig_adopt"), 180.0f, true, "adopt"},
                           {tr("refresh"), 110.0f, true, "refresh"},
                           {tr("mig_later"), 100.0f, true, "later"}});
            if (clicked == 0) adopt();
            break;
        case sdr::ConfirmingView::Remainder:
            wrappedIn(ui::readableErrorColor(), tr("mig_remainder"));
            ImGui::Spacing();
            clicked = row({{tr("mig_sweep_remaining"), 180.0f, true, "sweepremaining"},
                           {tr("refresh"), 110.0f, true, "refresh"},
                           {tr("mig_later"), 100.0f, true, "later"}});
            if (clicked == 0) sweepFunds();
            break;
        case sdr::ConfirmingView::WaitingForMining:
        case sdr::ConfirmingView::CheckingRest:
            if (view == sdr::ConfirmingView::WaitingForMining) {
                ImGui::TextWrapped("%s", tr("mig_waiting_mine"));
            } else {
                busy(tr("mig_checking_balance"));
            }
            ImGui::Spacing();
            // Same indexes as the rows above: refresh is 1, Later 2.
            clicked = 1 + row({{tr("refresh"), 110.0f, true, "refresh"}, {tr("mig_later"), 100.0f, true, "later"}});
            if (clicked == 0) clicked = -1;
            break;
        }
        // Shared handling for every view: Refresh polls the sweep status and Later closes the
        // dialog; each case above has already handled its own first button.
        if (clicked == 1) {
            runAction(actions().pollSweep, [this] { app_.pollSweepStatus(); });
        } else if (clicked == 2) {
            app_.closeSeedMigrationDialog();
        }
    }

    App& app_;
    const ui::ColorScheme& scheme_;
};

}  // namespace

void App::renderSeedMigrationDialog() {
    if (!seedMigrationDialogOpen) return;
    if (ui::BeginOverlayDialog(ad::dialogSpec(tr("mig_title"), &seedMigrationDialogOpen, 580.0f, "migrate"))) {
        ad::closeOnEscape(seedMigrationDialogOpen);
        // A fresh body per frame reads the App's current step, so a step changed by a finished
        // operation shows on the next frame.
        MigrationBody(*this).draw();
        ui::EndOverlayDialog();
    }
    // Closed by a click outside (or Escape): a running operation keeps its data.
    if (!seedMigrationDialogOpen && sdr::outsideCloseWipes(seedMigrationStep, seedMigrationCreateStarted)) {
        // outsideCloseWipes decides from the step and whether creation started; when it says no,
        // the phrase is kept for the operation still running.
        wipeMigrationSeedText();
    }
}

}  // namespace quorvex
