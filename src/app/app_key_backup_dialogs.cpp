// The backup dialog (every key of the wallet into a text file, a second
// Create needed over an existing file) and the export-key dialog (one
// address's private key, shown read-only while the dialog is open and wiped
// on every frame it is closed).
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "app/key_dialog_rules.h"
#include "app/key_rules.h"
#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/small_widgets.h"
#include "util/platform.h"
#include "util/time_format.h"

#include <imgui.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quorvex {

namespace {

using util::tr;
namespace kd = key_dialog_rules;
namespace ad = app_dialog;

// Reports each drawn item's name to the optional keyDialogItemObserver hook; nothing is reported
// when no hook is set.
void observe(const App& app, const char* name) {
    if (app.keyDialogItemObserver) app.keyDialogItemObserver(name);
}

// A filesystem error, such as denied access, lands in ec and counts as a missing file instead of
// throwing.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

void App::renderBackupDialog() {
    if (!backupDialogOpen) return;
    if (ui::BeginOverlayDialog(ad::dialogSpec(tr("backup_title"), &backupDialogOpen, 560.0f, "backup"))) {
        ad::closeOnEscape(backupDialogOpen);
        const ui::ColorScheme& scheme = ui::GetColorScheme();
        ui::WarningLabel(tr("backup_warn"), scheme.warning);
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("backup_destination"));
        ImGui::SetNextItemWidth(-1.0f);
        // Editing the path disarms a pending overwrite question, so a confirming press always
        // refers to the path that was asked about.
        if (ImGui::InputText("##backuppath", backupPathInput, sizeof(backupPathInput))) backupOverwriteArmed = false;
        observe(*this, "backuppath");
        // The message holds either the outcome of the last write or the overwrite question; only a
        // successful write is drawn in the success colour, everything else as an error.
        if (!backupResultMessage.empty()) {
            if (backupResultOk) {
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.success);
                ImGui::TextWrapped("%s", backupResultMessage.c_str());
                ImGui::PopStyleColor();
            } else {
                ad::errorText(backupResultMessage);
            }
        }
        if (backupWriting) ad::busyText(tr("backup_backing_up"), uiTime(), scheme.primary);
        ImGui::Spacing();
        // One backup per click: the button waits for the one under way.
        const ad::PairClicks clicks = ad::buttonPair(tr("backup_create"), !backupWriting, tr("close"),
                                                     keyDialogItemObserver, "create", "close");
        // Close is checked first, so it wins if both buttons report a click in the same frame.
        if (clicks.second) {
            backupDialogOpen = false;
        } else if (clicks.first) {
            const std::string path = key_rules::trimKey(backupPathInput);
            // The file the backup would write: a relative path lands in the home folder.
            const std::string target = key_rules::resolveBackupPath(path, util::Platform::getHomeDir());
            // The existence check runs only for a non-empty path. backupPress decides from the
            // trimmed path, the armed flag and whether the target file exists.
            switch (kd::backupPress(path, backupOverwriteArmed, !path.empty() && fileExists(target))) {
            case kd::BackupPress::Nothing: break;
            case kd::BackupPress::AskOverwrite:
                // The question is drawn in the error style, and the armed flag it sets is passed
                // to backupPress on the next press.
                backupResultOk = false;
                backupOverwriteArmed = true;
                backupResultMessage = tr("backup_overwrite_confirm");
                break;
            case kd::BackupPress::Write:
                // Refuses a second write while one is running, on top of the disabled button.
                if (backupWriting) break;
                backupOverwriteArmed = false;
                backupWriting = true;
                // The callback clears the busy flag and stores the outcome, which the message
                // block above shows on the next frame.
                backupWallet(path, [this](bool ok, const std::string& message) {
                    backupWriting = false;
                    backupResultOk = ok;
                    backupResultMessage = message;
                });
                break;
            }
        }
        ui::EndOverlayDialog();
    }
    // Also runs on the frame the dialog was closed by Escape or Close, so reopening shows no stale
    // message or armed question. backupWriting is left alone, so a write under way still finishes
    // and reports.
    if (!backupDialogOpen) {
        backupResultMessage.clear();
        backupOverwriteArmed = false;
    }
}

// Called on every frame the export dialog is closed. The inner block runs only on the first closed
// frame after the dialog was shown: it clears ImGui's copies and bumps the serial, so an answer
// still on its way fails the check in onExportKeyResult.
void App::wipeClosedExportKeyDialog() {
    if (exportKeyDialogShown) {
        // ImGui's copies go once; wiping them every frame would take the
        // focus from secret fields elsewhere.
        ui::WipeSecretInput(exportKeyResult, sizeof(exportKeyResult));
        exportKeyDialogShown = false;
        ++exportKeyRequestSerial;
    }
    // The buffer and the selected address are cleared on every closed frame, whatever wrote to
    // them.
    sodium_memzero(exportKeyResult, sizeof(exportKeyResult));
    exportKeyAddress.clear();
    exportKeyFetching = false;
    exportKeyFailed = false;
}

// Takes an exported key for the request tagged serial and either stores it in the dialog buffer or
// marks the failure.
void App::onExportKeyResult(std::uint64_t serial, const std::string& key) {
    if (serial != exportKeyRequestSerial) return;  // closed, or another address since
    exportKeyFetching = false;
    if (!exportKeyDialogOpen) return;
    // An empty key is what exportPrivateKey passes on any error, so it is shown as the failure
    // text.
    if (key.empty()) {
        exportKeyFailed = true;
        return;
    }
    // Zeroing first and copying at most one byte less than the buffer keeps the last byte zero, so
    // the text stays terminated and a longer key is cut instead of overflowing.
    sodium_memzero(exportKeyResult, sizeof(exportKeyResult));
    std::memcpy(exportKeyResult, key.data(), std::min(key.size(), sizeof(exportKeyResult) - 1));
}

void App::renderExportKeyDialog() {
    if (!exportKeyDialogOpen) {
        wipeClosedExportKeyDialog();
        return;
    }
    // Tells wipeClosedExportKeyDialog that ImGui's copies must be cleared once after the dialog
    // closes.
    exportKeyDialogShown = true;
    if (ui::BeginOverlayDialog(ad::dialogSpec(tr("export_private_key"), &exportKeyDialogOpen, 600.0f, "exportkey"))) {
        ad::closeOnEscape(exportKeyDialogOpen);
        const ui::ColorScheme& scheme = ui::GetColorScheme();
        ui::WarningLabel(tr("key_export_private_warning"), scheme.warning);
        ImGui::Spacing();

        const std::string preview = exportKeyAddress.empty() ? std::string(tr("select_address"))
                                                             : util::truncateHeadTail(exportKeyAddress, 24, 10);
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::BeginCombo("##exportaddr", preview.c_str())) {
            // Lists tAddresses first, then zAddresses. The full address is the ImGui ID, so two
            // addresses that shorten to the same label do not clash.
            for (const auto* list : {&walletState.tAddresses, &walletState.zAddresses}) {
                for (const AddressInfo& a : *list) {
                    ImGui::PushID(a.address.c_str());
                    const std::string label = util::truncateHeadTail(a.address, 28, 12);
                    // Picking the address already chosen changes nothing; a new one drops the
                    // shown key and any failure, and bumps the serial so a late answer is ignored.
                    if (ImGui::Selectable(label.c_str(), a.address == exportKeyAddress) &&
                        a.address != exportKeyAddress) {
                        exportKeyAddress = a.address;
                        ui::WipeSecretInput(exportKeyResult, sizeof(exportKeyResult));
                        exportKeyFailed = false;
                        // A key still on its way belongs to the other address.
                        exportKeyFetching = false;
                        ++exportKeyRequestSerial;
                    }
                    ImGui::PopID();
                }
            }
            ImGui::EndCombo();
        }
        observe(*this, "exportaddr");

        ImGui::Spacing();
        if (exportKeyFetching) {
            ad::busyText(tr("key_export_fetching"), uiTime(), scheme.primary);
        } else if (exportKeyResult[0] != '\0') {
            ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceMedium);
            ImGui::TextUnformatted(tr("key_export_private_key"));
            ImGui::PopStyleColor();
            ui::SecretInputTextMultiline("##exportresult", exportKeyResult, sizeof(exportKeyResult),
                                         ImVec2(-1.0f, ad::dp(60.0f)),
                                         ImGuiInputTextFlags_ReadOnly);
            observe(*this, "exportresult");
            if (ui::GlassButton(tr("copy"))) {
                // A private key leaves the clipboard again after 45 s.
                std::string key(exportKeyResult, strnlen(exportKeyResult, sizeof(exportKeyResult)));
                copyToClipboardWithAutoClear(key);
                rpc::wipeString(key);
            }
            observe(*this, "copy");
        } else if (exportKeyFailed) {
            ad::errorText(tr("key_export_failed"));
        }

        ImGui::Spacing();
        const ad::PairClicks clicks =
            ad::buttonPair(tr("export"), !exportKeyAddress.empty() && !exportKeyFetching, tr("close"),
                           keyDialogItemObserver, "export", "close");
        if (clicks.second) {
            exportKeyDialogOpen = false;
        } else if (clicks.first) {
            exportKeyFetching = true;
            exportKeyFailed = false;
            ui::WipeSecretInput(exportKeyResult, sizeof(exportKeyResult));
            // The new serial tags this request. Any earlier answer fails the check in
            // onExportKeyResult, and so does this one if the dialog closes or the address changes
            // first.
            const std::uint64_t serial = ++exportKeyRequestSerial;
            exportPrivateKey(exportKeyAddress, [this, serial](const std::string& key) { onExportKeyResult(serial, key); });
        }
        ui::EndOverlayDialog();
    }
    // Closing during this frame wipes at once instead of waiting for the next frame.
    if (!exportKeyDialogOpen) wipeClosedExportKeyDialog();
}

}  // namespace quorvex
