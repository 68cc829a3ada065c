/*
 * Shows a dialog that writes the private keys of the wallet's shielded and/or transparent
 * addresses to a file in the config directory. All members share one static DialogState, which
 * show resets and render edits. On an Export click, startExport checks its preconditions and
 * copies the addresses into a Request. It then posts runExport to the RPC worker, which fetches
 * each key, writes the file and returns a callback that runs applyOutcome on the main thread.
 * running stays set between the post and that callback and locks the options.
 */
#include "ui/pages/dialogs/export_all_keys_dialog.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/app.h"
#include "app/app_rules.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/dialogs/key_export_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace ke = key_export;

constexpr const char* kSuccessIcon = "\xee\xa1\xac";  // U+E86C
// Used for every status line, whether it reports a failure or no addresses.
constexpr ImVec4 kStatusColour(0.8f, 0.3f, 0.3f, 1.0f);

// fileName is edited in place by InputText. hits is refreshed each frame from item rectangles and
// read through hitAreas.
struct DialogState {
    bool open = false;
    bool running = false;
    bool includeShielded = true;
    bool includeTransparent = true;
    char fileName[256] = {};
    int exported = 0;
    int total = 0;
    std::string resultPath;  // the file of a complete or partial export
    std::string statusText;
    ExportAllKeysDialog::HitAreas hits;
};

// One instance for the process, shared by every static member.
DialogState& state() {
    static DialogState s;
    return s;
}

// Copies only the address strings, so the posted request holds no reference to walletState.
std::vector<std::string> addressTexts(const std::vector<AddressInfo>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const AddressInfo& a : list) out.push_back(a.address);
    return out;
}

}  // namespace

// Starts over with both kinds included and a name derived from the current time; any earlier
// result and status are cleared.
void ExportAllKeysDialog::show() {
    DialogState& s = state();
    s.open = true;
    s.running = false;
    s.includeShielded = true;
    s.includeTransparent = true;
    std::snprintf(s.fileName, sizeof(s.fileName), "%s", ke::defaultKeyFileName(std::time(nullptr)).c_str());
    s.exported = 0;
    s.total = 0;
    s.resultPath.clear();
    s.statusText.clear();
}

bool ExportAllKeysDialog::isOpen() { return state().open; }

// Keeps the chosen kinds and file name for the next opening.
void ExportAllKeysDialog::close() {
    DialogState& s = state();
    s.open = false;
    s.statusText.clear();
    s.resultPath.clear();
}

bool ExportAllKeysDialog::isRunning() { return state().running; }
bool ExportAllKeysDialog::includeShielded() { return state().includeShielded; }
bool ExportAllKeysDialog::includeTransparent() { return state().includeTransparent; }
void ExportAllKeysDialog::setIncludes(bool shielded, bool transparent) {
    state().includeShielded = shielded;
    state().includeTransparent = transparent;
}
const char* ExportAllKeysDialog::fileName() { return state().fileName; }
// Names longer than 255 bytes are cut to fit the buffer.
void ExportAllKeysDialog::setFileName(const std::string& name) {
    std::snprintf(state().fileName, sizeof(state().fileName), "%s", name.c_str());
}
int ExportAllKeysDialog::exported() { return state().exported; }
int ExportAllKeysDialog::total() { return state().total; }
const std::string& ExportAllKeysDialog::resultPath() { return state().resultPath; }
const std::string& ExportAllKeysDialog::statusText() { return state().statusText; }
const ExportAllKeysDialog::HitAreas& ExportAllKeysDialog::hitAreas() { return state().hits; }

// Runs on the worker and reads only the request, the client and its own local data. total counts
// the requested addresses; exported counts what appendKeySections added. Calls made inside the
// block carry the export label through ScopedCallSource.
ExportAllKeysDialog::Outcome ExportAllKeysDialog::runExport(rpc::RPCClient* client, const Request& request) {
    Outcome out;
    out.total = static_cast<int>(request.shielded.size() + request.transparent.size());
    out.path = joinFolderAndName(request.folder, request.fileName);
    ke::KeyFileText file(request.now);
    {
        rpc::ScopedCallSource source(ke::kExportAllLabel);
        ke::appendKeySections(
            file,
            [client](const char* method, const std::string& address) {
                if (!client) throw std::runtime_error("Not connected");
                return client->callString(method, nlohmann::json::array({address}));
            },
            request.shielded, request.transparent);
    }
    out.exported = file.exported();
    // No file is created when nothing was exported. && skips the write if the folder cannot be
    // made.
    if (out.exported > 0) {
        out.written = util::Platform::ensureDirectory(request.folder) &&
                      util::Platform::writeSecretFileAtomic(out.path, file.text());
    }
    // The key text is wiped whether or not the write ran or succeeded.
    file.wipe();
    return out;
}

// Each failed check returns before running is set, so the dialog stays editable. The checks run in
// order: a kind chosen, a connection, then a bare file name.
void ExportAllKeysDialog::startExport(App* app) {
    DialogState& s = state();
    NotificationManager& toasts = NotificationManager::instance();
    if (!s.includeShielded && !s.includeTransparent) {
        toasts.warning(tr("export_keys_select_type"));
        return;
    }
    if (!app || !app->rpcClient || !app->rpcClient->isConnected() || !app->rpcWorker) {
        toasts.error(tr("export_keys_not_connected"));
        return;
    }
    // A typed "../x" or "/tmp/x" would put plain keys outside our folder.
    if (!isBareFileName(s.fileName)) {
        toasts.warning(tr("export_keys_bare_name"));
        return;
    }
    s.running = true;
    s.statusText.clear();
    s.resultPath.clear();
    s.exported = 0;
    Request request;
    // Addresses are copied on the main thread; the worker sees only these copies.
    if (s.includeShielded) request.shielded = addressTexts(app->walletState.zAddresses);
    if (s.includeTransparent) request.transparent = addressTexts(app->walletState.tAddresses);
    s.total = static_cast<int>(request.shielded.size() + request.transparent.size());
    // With no addresses nothing is posted, and the reason becomes the status line.
    if (s.total == 0) {
        s.running = false;
        s.statusText = tr("export_keys_none_addrs");
        return;
    }
    request.folder = util::Platform::getConfigDir();
    request.fileName = s.fileName;
    request.now = std::time(nullptr);
    // The lambda runs on the worker; the callback it returns carries a copy of the Outcome back to
    // the main thread.
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client, request = std::move(request)]() -> rpc::RPCWorker::MainThreadCallback {
        const Outcome outcome = runExport(client, request);
        return [outcome] { applyOutcome(outcome); };
    });
}

// exportOutcome decides the status, whether the path is kept and the toast. resultPath is set only
// when showPath is true.
void ExportAllKeysDialog::applyOutcome(const Outcome& outcome) {
    DialogState& s = state();
    s.running = false;
    s.exported = outcome.exported;
    const ke::ExportOutcome view =
        ke::exportOutcome(outcome.exported, outcome.total, outcome.written, util::Platform::shownPath(outcome.path));
    s.resultPath = view.showPath ? outcome.path : std::string();
    s.statusText = view.status;
    NotificationManager::instance().push(view.toastText, view.toast, view.toastSeconds);
}

void ExportAllKeysDialog::render(App* app) {
    DialogState& s = state();
    if (!s.open) return;

    // The 0.01 floor keeps the button widths from reaching zero.
    const float scale = std::max(0.01f, Layout::currentEffectiveScale());
    OverlayDialogSpec spec;
    spec.title = tr("export_keys_title");
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = 600.0f;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "exportallkeys";
    if (!BeginOverlayDialog(spec)) return;
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) s.open = false;

    const ColorScheme& scheme = GetColorScheme();
    WarningLabel(tr("export_keys_danger"), scheme.warning);
    ImGui::Spacing();

    // Options and name are locked while an export is posted.
    ImGui::BeginDisabled(s.running);
    ImGui::TextUnformatted(tr("export_keys_options"));
    ImGui::Checkbox(tr("export_keys_include_z"), &s.includeShielded);
    ImGui::Checkbox(tr("export_keys_include_t"), &s.includeTransparent);
    ImGui::Spacing();
    ImGui::TextUnformatted(tr("output_filename"));
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("##Filename", s.fileName, sizeof(s.fileName));
    ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
    ImGui::TextWrapped("%s", tr("file_save_location"));
    ImGui::PopStyleColor();
    ImGui::EndDisabled();
    ImGui::Spacing();

    char line[320];
    if (s.running) {
        // exported keeps its reset value until applyOutcome sets it.
        std::snprintf(line, sizeof(line), tr("export_keys_progress"), s.exported, s.total);
        static const char* const kDots[] = {"", ".", "..", "..."};
        // Three steps a second cycle through 0–3 dots, one full cycle every 4/3 s.
        const int step = static_cast<int>(ImGui::GetTime() * 3.0) % 4;
        ImGui::PushStyleColor(ImGuiCol_Text, scheme.primary);
        ImGui::TextUnformatted(line);
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::TextUnformatted(kDots[step]);
        ImGui::PopStyleColor();
    } else {
        // A status message replaces the success line; the path field below still shows for a
        // partial export.
        if (!s.statusText.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kStatusColour);
            ImGui::TextWrapped("%s", s.statusText.c_str());
            ImGui::PopStyleColor();
        } else if (!s.resultPath.empty()) {
            {
                FontScope icon(IconFont(IconSize::Small));
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.success);
                ImGui::TextUnformatted(kSuccessIcon);
                ImGui::PopStyleColor();
            }
            ImGui::SameLine();
            ImGui::TextUnformatted(tr("export_keys_success"));
        }
        // A partial export's file is on disk too: say where.
        if (!s.resultPath.empty()) {
            CopyPathField("##exportedkeyspath", s.resultPath);
            s.hits.pathMin = ImGui::GetItemRectMin();
            s.hits.pathMax = ImGui::GetItemRectMax();
        }
    }
    ImGui::Spacing();

    const float buttonWidth = 130.0f * scale;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Centres both buttons and the gap between them; the offset never goes below 0 when the room
    // is too narrow.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, (ImGui::GetContentRegionAvail().x - 2.0f * buttonWidth - style.ItemSpacing.x) * 0.5f));
    ImGui::BeginDisabled(s.running);
    const std::string exportLabel = std::string(tr("export_keys_btn")) + "##exportallkeys";
    const bool exportClicked = GlassButton(exportLabel.c_str(), ImVec2(buttonWidth, 0.0f));
    s.hits.exportMin = ImGui::GetItemRectMin();
    s.hits.exportMax = ImGui::GetItemRectMax();
    ImGui::EndDisabled();
    ImGui::SameLine();
    const std::string closeLabel = std::string(tr("close")) + "##exportallkeys";
    const bool closeClicked = GlassButton(closeLabel.c_str(), ImVec2(buttonWidth, 0.0f));
    s.hits.closeMin = ImGui::GetItemRectMin();
    s.hits.closeMax = ImGui::GetItemRectMax();
    // Clicks are acted on only after both buttons are drawn, and !running ignores a click made
    // during an export.
    if (exportClicked && !s.running) startExport(app);
    if (closeClicked) s.open = false;
    EndOverlayDialog();
}

}  // namespace quorvex::ui
