// The light-wallet first run: create a wallet and confirm its phrase by
// tapping the words in order, or restore one from a phrase and a birthday
// height. A view over the controller's flags, polled every frame; drawn only
// when the App holds a light-wallet controller (never in this build).
#include "app/app.h"

#include "app/lite_first_run.h"
#include "app/seed_dialog_rules.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/secret_input.h"
#include "util/seed_phrase.h"
#include "wallet/lite_controller.h"
#include "wallet/secure_clear.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace quorvex {

namespace {

namespace fr = lite_first_run;
using fr::Step;

// Looks up key through the I18n instance.
const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// Scale for sizes: DPI scale times user font scale. Widths below are written unscaled and
// multiplied by it, e.g. 170 at a product of 1.5 gives a 255-wide button.
float g() { return ui::Typography::instance().dpiScale * ui::userFontScale; }

// One generator for the process, seeded once from random_device on first use, that shuffles the
// confirmation tiles.
std::mt19937& shuffleRng() {
    static std::mt19937 rng(std::random_device{}());
    return rng;
}

void title(const char* key) {
    ui::Typography::instance().text(ui::TypeStyle::Subtitle1, tr(key));
    ImGui::Spacing();
}

// A colour of 0 keeps the current text colour. The wrap width is counted from the cursor's x.
void wrapped(const char* text, float width, ImU32 colour = 0) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text);
    if (colour) ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

}  // namespace

// Wipes the typed phrase, clears the rest through clearState, then sets liteFirstRunDismissed,
// which keeps the popup from returning.
void App::resetLiteFirstRunState() {
    fr::State& s = fr::state();
    ui::WipeSecretInput(s.restoreInput, sizeof(s.restoreInput));
    fr::clearState(s);
    liteFirstRunDismissed = true;
}

void App::renderLiteFirstRun() {
    if (liteController) renderLiteFirstRunWith(*liteController);
}

void App::renderLiteFirstRunWith(wallet::LiteWalletPort& lite) {
    fr::State& s = fr::state();
    if (liteFirstRunDismissed) return;
    // On the welcome step, an existing or open wallet needs no first run. Once creation has begun,
    // the popup stays even though the wallet then opens.
    if (s.step == Step::Welcome && !s.creating && (lite.walletOpen() || lite.walletExists())) return;
    // The modal is reopened every frame until dismissed. Passing no open flag to BeginPopupModal
    // gives it no close button, so only the buttons below end it.
    if (!ImGui::IsPopupOpen("##LiteFirstRun")) ImGui::OpenPopup("##LiteFirstRun");
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal("##LiteFirstRun", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    const float scale = g();
    // Reports drawn items to the optional appDialogItemObserver.
    const auto observe = [this](const char* name) {
        if (appDialogItemObserver) appDialogItemObserver(name);
    };
    const auto button = [&](const char* key, float width, const char* name) {
        const bool pressed = ui::DialogButton(tr(key), ImVec2(width, 0.0f));
        observe(name);
        return pressed;
    };
    const double now = ImGui::GetTime();
    const ui::ColorScheme& scheme = ui::GetColorScheme();

    // The skip button of the two seed steps: the second press skips.
    const auto skipButton = [&] {
        const bool pressed = ui::DialogButton(tr(s.skipArmed ? "appx_skip_anyway" : "appx_skip"), ImVec2(120.0f, 0.0f));
        observe("skip");
        // On the armed second press the wallet counts as created, and the run ends without
        // confirmation.
        if (pressed && s.skipArmed) {
            ui::NotificationManager::instance().success(tr("lite_welcome_created"), 6.0f);
            resetLiteFirstRunState();
            return;
        }
        if (pressed) s.skipArmed = true;
        // The warning stays until Back on the confirmation step or a reset disarms skip.
        if (s.skipArmed) {
            ImGui::Spacing();
            wrapped(tr("appx_seed_not_backed_up_warning"), 380.0f, ui::readableErrorColor());
            observe("skip-warning");
        }
    };

    switch (s.step) {
    case Step::Welcome: {
        title("lite_welcome_title");
        wrapped(tr("lite_welcome_msg"), 360.0f * scale);
        ImGui::Spacing();
        ImGui::Spacing();
        if (s.creating) {
            ImGui::TextUnformatted(tr("appx_creating_your_wallet"));
            // Polled every frame while creating: an open wallet ends the wait, and an empty status
            // with an error text means creation failed.
            if (lite.walletOpen()) {
                wallet::LiteSeedResult seed = lite.exportSeed();
                s.creating = false;
                // With a phrase, takeSeed stores it and the seed step follows. Without one, the
                // phrase is cleared and the user goes to Settings with the wallet created.
                if (seed.ok && !seed.seedPhrase.empty()) {
                    fr::takeSeed(s, seed.seedPhrase, seed.birthday);
                    s.step = Step::ShowSeed;
                } else {
                    wallet::secureClear(seed.seedPhrase);
                    ui::NotificationManager::instance().success(tr("lite_welcome_created"), 8.0f);
                    setCurrentPage(NavPage::Settings);
                    resetLiteFirstRunState();
                }
            } else if (lite.lifecycleStatusText().empty() && !lite.lastErrorText().empty()) {
                ui::NotificationManager::instance().warning(std::string(tr("appx_create_failed_prefix")) +
                                                            lite.lastErrorText());
                s.creating = false;
            }
            break;
        }
        if (button("lite_welcome_create", 170.0f * scale, "create")) {
            if (lite.beginCreateLifecycle()) {
                s.creating = true;
            } else {
                ui::NotificationManager::instance().warning(tr("lite_welcome_create_failed"));
            }
        }
        ImGui::SameLine();
        if (button("lite_welcome_restore", 170.0f * scale, "restore")) s.step = Step::Restore;
        ImGui::Spacing();
        // Spans both buttons above plus the gap: at scale 1 with 8-pixel spacing, 2×170+8 = 348.
        if (button("lite_welcome_later", 2.0f * 170.0f * scale + ImGui::GetStyle().ItemSpacing.x, "later")) {
            resetLiteFirstRunState();
        }
        break;
    }
    case Step::ShowSeed: {
        title("appx_back_up_seed_phrase_title");
        wrapped(tr("appx_seed_backup_warning"), 380.0f * scale, ui::readableErrorColor());
        ImGui::Spacing();
        for (std::size_t i = 0; i < s.words.size(); ++i) {
            // The label holds the word only while it is drawn.
            std::string label = seed_dialog_rules::wordNumberPrefix(i + 1);
            label.append(s.words[i].substr(0, 90));
            ImGui::TextUnformatted(label.c_str());
            wallet::secureClear(label);
            // Four words per row. After columns 0 to 2 the next word starts at (i%4+1)×130×scale,
            // e.g. i=1 puts the third word at 260×scale. Column 3 or the last word starts a new
            // line.
            if (i % 4 != 3 && i + 1 < s.words.size()) ImGui::SameLine(static_cast<float>(i % 4 + 1) * 130.0f * scale);
        }
        ImGui::Spacing();
        char birthday[80];
        std::snprintf(birthday, sizeof(birthday), tr("appx_birthday_block_height"),
                      static_cast<unsigned long long>(s.birthday));
        ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceMedium);
        ImGui::TextUnformatted(birthday);
        ImGui::PopStyleColor();
        ImGui::Spacing();
        ImGui::Spacing();
        if (button("appx_ive_written_it_down", 170.0f * scale, "written")) {
            // The tiles are reshuffled each time this step is entered.
            fr::shuffleTiles(s, shuffleRng());
            s.step = Step::ConfirmSeed;
        }
        ImGui::SameLine();
        if (button("appx_copy", 80.0f * scale, "copy")) copyToClipboardWithAutoClear(s.seedText);
        ImGui::SameLine();
        skipButton();
        break;
    }
    case Step::ConfirmSeed: {
        title("appx_confirm_your_backup");
        wrapped(tr("appx_tap_words_in_order"), 380.0f);
        ImGui::Spacing();
        ImGui::Text(tr("appx_progress_n_of_n"), s.progress, static_cast<int>(s.words.size()));
        // tapTile sets wrongWordUntil; the hint shows until that time passes.
        if (now < s.wrongWordUntil) {
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, ui::readableErrorColor());
            ImGui::TextUnformatted(tr("appx_not_next_word"));
            ImGui::PopStyleColor();
            observe("wrong-word-hint");
        }
        ImGui::Spacing();
        // Each tile indexes into words, and a used tile is disabled. The loop index is the ImGui
        // ID, so tiles with the same word stay distinct.
        for (std::size_t i = 0; i < s.tiles.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const bool used = s.tiles[i].used;
            ImGui::BeginDisabled(used);
            const std::string_view word = s.words[s.tiles[i].word];
            std::string label(word);
            const bool pressed = ui::DialogButton(label.c_str(), ImVec2(125.0f * scale, 0.0f));
            wallet::secureClear(label);
            ImGui::EndDisabled();
            observe(("tile-" + std::to_string(i)).c_str());
            ImGui::PopID();
            if (pressed && !used) fr::tapTile(s, i, now);
            if (i % 4 != 3 && i + 1 < s.tiles.size()) ImGui::SameLine();
        }
        ImGui::Spacing();
        ImGui::Spacing();
        // Done is enabled only once allConfirmed holds.
        ImGui::BeginDisabled(!fr::allConfirmed(s));
        const bool done = button("appx_done", 170.0f * scale, "done");
        ImGui::EndDisabled();
        if (done) {
            ui::NotificationManager::instance().success(tr("appx_wallet_created_and_backed_up"), 6.0f);
            resetLiteFirstRunState();
            break;
        }
        ImGui::SameLine();
        if (button("appx_back", 80.0f, "back")) {
            s.skipArmed = false;
            s.step = Step::ShowSeed;
        }
        ImGui::SameLine();
        skipButton();
        break;
    }
    case Step::Restore: {
        title("lite_restore_title");
        wrapped(tr("lite_restore_intro"), 380.0f);
        ImGui::Spacing();
        if (s.restoring) {
            ImGui::TextUnformatted(tr("appx_restoring_your_wallet"));
            // Polled every frame like creation: an open wallet ends the run, and an empty status
            // with an error text shows that error and allows another try.
            if (lite.walletOpen()) {
                ui::NotificationManager::instance().success(tr("lite_restore_ok"), 6.0f);
                resetLiteFirstRunState();
            } else if (lite.lifecycleStatusText().empty() && !lite.lastErrorText().empty()) {
                s.restoreError = lite.lastErrorText();
                s.restoring = false;
            }
            break;
        }
        ImGui::TextUnformatted(tr("lite_restore_seed_label"));
        ui::SecretInputTextMultiline("##LiteRestoreSeed", s.restoreInput, sizeof(s.restoreInput),
                                     ImVec2(380.0f * scale, ImGui::GetTextLineHeight() * 3.2f));
        observe("restore-seed");
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("lite_restore_birthday_label"));
        ImGui::SetNextItemWidth(160.0f * scale);
        ImGui::InputInt("##LiteRestoreBirthday", &s.restoreBirthday, 1, 100);
        observe("restore-birthday");
        // Negative heights are reset to 0 every frame, e.g. stepping down from 0 gives -1, which
        // becomes 0.
        s.restoreBirthday = std::max(0, s.restoreBirthday);
        if (!s.restoreError.empty()) {
            ImGui::Spacing();
            wrapped(s.restoreError.c_str(), 380.0f, ui::readableErrorColor());
            observe("restore-error");
        }
        ImGui::Spacing();
        ImGui::Spacing();
        // Normalised and counted every frame to drive the hint and the button; this copy is wiped
        // at the end of the step.
        std::string normalized = util::normalizeSeedPhrase(s.restoreInput);
        const int count = util::countSeedWords(normalized);
        const bool valid = util::isValidSeedWordCount(count);
        // The count hint appears only once something is typed and the count is not a valid one.
        if (!normalized.empty() && !valid) {
            char hint[96];
            std::snprintf(hint, sizeof(hint), tr("appx_recovery_phrase_word_count"), count);
            wrapped(hint, 380.0f, scheme.warning);
            observe("word-count-hint");
            ImGui::Spacing();
        }
        ImGui::BeginDisabled(!valid);
        const bool restore = button("lite_restore_btn", 170.0f * scale, "restore-btn");
        ImGui::EndDisabled();
        if (restore && valid) {
            wallet::LiteWalletRestoreRequest request;
            request.seedPhrase = normalized;
            request.birthday = static_cast<std::uint64_t>(std::max(0, s.restoreBirthday));
            request.walletExists = lite.walletExists();
            // If the start fails, the controller's error text is shown, or a fixed text when it
            // has none. The request's phrase is cleared either way.
            if (lite.beginRestoreWalletAsync(std::move(request))) {
                s.restoring = true;
                s.restoreError.clear();
            } else {
                s.restoreError = lite.lastErrorText();
                if (s.restoreError.empty()) s.restoreError = tr("appx_could_not_start_restore");
            }
            wallet::secureClear(request.seedPhrase);
        }
        wallet::secureClear(normalized);
        ImGui::SameLine();
        // Going back wipes the typed phrase and any error.
        if (button("appx_back", 80.0f, "back")) {
            ui::WipeSecretInput(s.restoreInput, sizeof(s.restoreInput));
            s.restoreError.clear();
            s.step = Step::Welcome;
        }
        break;
    }
    }
    // A reset during this frame closes the popup before EndPopup.
    if (liteFirstRunDismissed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace quorvex
