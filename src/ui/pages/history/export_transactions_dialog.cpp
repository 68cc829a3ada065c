/*
 * Runs the transaction export dialog from one function-local state. show fills a default name from
 * the current time and clears any outcome; render draws the form each frame while open; the Export
 * button passes the wallet's transaction list to exportNow. exportNow clears the previous outcome,
 * writes the CSV into the configuration folder and records either the written path or an error
 * text, which render shows on the following frames. close() and the Close button both hide the
 * dialog, but only close() also drops the outcome.
 */
#include "ui/pages/history/export_transactions_dialog.h"

#include <cstdio>
#include <ctime>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/history/tx_csv.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/logger.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;

struct DialogState {
    bool open = false;
    char fileName[ExportTransactionsDialog::kFileNameSize] = {};
    std::string exportedPath;
    std::string errorText;
};

DialogState& state() {
    static DialogState s;
    return s;
}

void copyName(const std::string& name) {
    DialogState& s = state();
    // snprintf cuts a name longer than 255 bytes and ends the buffer with a NUL.
    std::snprintf(s.fileName, sizeof(s.fileName), "%s", name.c_str());
}

constexpr ImVec4 kErrorColour(0.8f, 0.3f, 0.3f, 1.0f);
constexpr const char* kCheckCircle = "\xEE\xA1\xAC";  // U+E86C

void drawSuccess(float scale) {
    const ColorScheme& scheme = GetColorScheme();
    {
        FontScope icon(IconFont(IconSize::Small));
        ImGui::PushStyleColor(ImGuiCol_Text, scheme.success);
        ImGui::TextUnformatted(kCheckCircle);
        ImGui::PopStyleColor();
    }
    ImGui::SameLine(0.0f, 4.0f * scale);
    ImGui::PushStyleColor(ImGuiCol_Text, scheme.success);
    ImGui::TextUnformatted(tr("export_tx_success"));
    ImGui::PopStyleColor();
    CopyPathField("##exportedpath", state().exportedPath);
}

}  // namespace

void ExportTransactionsDialog::show() {
    DialogState& s = state();
    s.open = true;
    s.exportedPath.clear();
    s.errorText.clear();
    copyName(defaultTransactionsCsvName(std::time(nullptr)));
}

bool ExportTransactionsDialog::isOpen() { return state().open; }

void ExportTransactionsDialog::close() {
    DialogState& s = state();
    s.open = false;
    s.exportedPath.clear();
    s.errorText.clear();
}

const char* ExportTransactionsDialog::fileName() { return state().fileName; }

void ExportTransactionsDialog::setFileName(const std::string& name) { copyName(name); }

const std::string& ExportTransactionsDialog::exportedPath() { return state().exportedPath; }

const std::string& ExportTransactionsDialog::errorText() { return state().errorText; }

void ExportTransactionsDialog::exportNow(const std::vector<TransactionInfo>& transactions) {
    DialogState& s = state();
    // Both outcomes are cleared first so that a failed retry never leaves an earlier success path
    // on screen.
    s.exportedPath.clear();
    s.errorText.clear();
    NotificationManager& toasts = NotificationManager::instance();
    const CsvExportOutcome outcome = exportTransactionsCsv(util::Platform::getConfigDir(), s.fileName, transactions);
    switch (outcome.status) {
    // An empty list only warns by toast: it sets no error line and no path, and it leaves the name
    // field alone.
    case CsvExportOutcome::Status::NothingToExport:
        toasts.warning(tr("export_tx_none"));
        return;
    case CsvExportOutcome::Status::Refused:
    // Both cases log the target path and the reason, then show the same translated error as a line
    // and as a toast.
    case CsvExportOutcome::Status::Failed:
        QLOG("[Export] CSV export to %s %s\n", outcome.path.c_str(),
             outcome.status == CsvExportOutcome::Status::Refused ? "refused: not a bare .csv file name" : "failed");
        s.errorText = tr("export_tx_file_fail");
        toasts.error(s.errorText);
        return;
    case CsvExportOutcome::Status::Written:
        // While this path is set, render shows it in place of any error line.
        s.exportedPath = outcome.path;
        toasts.success(tr("export_tx_success"), 5.0f);
        return;
    }
}

void ExportTransactionsDialog::render(App* app) {
    DialogState& s = state();
    if (!s.open) return;

    OverlayDialogSpec spec;
    spec.title = tr("export_tx_title");
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = 520.0f;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "exporttx";
    if (!BeginOverlayDialog(spec)) return;

    // With no App the dialog uses an empty list, so the reference stays valid and the count shows
    // 0.
    static const std::vector<TransactionInfo> kNone;
    const std::vector<TransactionInfo>& transactions = app ? app->walletState.transactions : kNone;
    const float scale = Layout::currentEffectiveScale();
    const ColorScheme& scheme = GetColorScheme();

    ImGui::Text(tr("export_tx_count"), transactions.size());
    ImGui::Spacing();
    ImGui::TextUnformatted(tr("output_filename"));
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("##Filename", s.fileName, sizeof(s.fileName));
    ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
    ImGui::TextUnformatted(tr("file_save_location"));
    ImGui::PopStyleColor();
    ImGui::Spacing();

    // A success takes precedence here, although exportNow never leaves both set at once.
    if (!s.exportedPath.empty()) {
        drawSuccess(scale);
        ImGui::Spacing();
    } else if (!s.errorText.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
        ImGui::TextWrapped("%s", s.errorText.c_str());
        ImGui::PopStyleColor();
        ImGui::Spacing();
    }

    // Fixed ids keep the buttons' state across a language switch.
    const std::string exportLabel = std::string(tr("export")) + "##exporttx";
    const std::string closeLabel = std::string(tr("close")) + "##exporttx";
    bool exportClicked = false;
    bool closeClicked = false;
    CenteredButtonPair(exportLabel.c_str(), true, closeLabel.c_str(), &exportClicked, &closeClicked);
    // Unlike close(), this leaves the path or error in place; show clears it when the dialog
    // reopens.
    if (closeClicked) s.open = false;
    // The export runs after the buttons are drawn, so its outcome appears on the next frame.
    if (exportClicked) exportNow(transactions);

    EndOverlayDialog();
}

}  // namespace quorvex::ui
