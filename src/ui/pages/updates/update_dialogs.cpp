/*
 * Draws the node and the miner update dialogs from one class. Each dialog is a function-local
 * static, and the public DaemonUpdateDialog and XmrigUpdateDialog functions forward to it. show
 * resets the dialog, works out the signing key and starts an updater listing releases. Each render
 * reads the updater's status (or, in preview mode, a status set by hand) and lets update_rules
 * pick the view, rows, badges, notes and install button. Rows are built once when the list first
 * appears and are rebuilt only after an install. On closing, the updater is cancelled, and a busy
 * one is handed to the App's task queue.
 */
#include "ui/pages/updates/update_dialogs.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "i18n/i18n.h"
#include "ui/pages/downloads/download_bar.h"
#include "ui/pages/updates/update_dialog_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/release_notes.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "ui/pages/mining/mining_controls.h"
#include "util/settings.h"
#include "util/signing_keys.h"

namespace quorvex::ui {

namespace {

using util::tr;
using util::UpdaterState;
using Status = util::UpdaterStatus;
namespace rules = update_rules;
using rules::Kind;

// Icon-font glyphs given as UTF-8 bytes; renderRow draws them at the right of a row for the
// installed, pre-release and latest badges.
constexpr const char* kInstalledGlyph = "\xEE\xA1\xAC";   // U+E86C
constexpr const char* kPreReleaseGlyph = "\xEE\xA9\x8B";  // U+EA4B
constexpr const char* kLatestGlyph = "\xEE\x80\xB1";      // U+E031

// The keys and window ids of one dialog.
struct Texts {
    // idSuffix goes into every button id and into the overlay spec; the four "##" ids name the
    // list, detail, card and notes child windows.
    const char* idSuffix;
    const char* versionsId;
    const char* detailId;
    const char* infoId;
    const char* notesId;
    // From here on every member is a translation key, looked up with tr when drawn.
    const char* title;
    const char* loading;
    const char* unavailableTitle;
    const char* unavailableBody;
    const char* failed;
    const char* unknownError;
    const char* latestBadge;
    const char* installedTip;
    const char* prereleaseTip;
    const char* latestTip;
    const char* statusCurrent;
    const char* statusNewest;
    const char* statusLatest;
    const char* statusOlder;
    const char* installedLine;
    const char* releasedLine;
    const char* noNotes;
    const char* verifyNote;
    const char* downgradeNote;
    const char* reinstall;
    const char* downloadInstall;
    const char* installThis;
    const char* downloading;
    const char* verifying;
    const char* installing;
    const char* installedOk;
    const char* versionLine;
};

// Values follow the order of the Texts fields; since all are const char*, a key in the wrong slot
// compiles and simply shows the wrong text.
constexpr Texts kNodeTexts{
    "daemonupd",
    "##daemonVersions",
    "##daemonDetail",
    "##daemonInfo",
    "##daemonNotes",
    "daemon_update_title",
    "daemon_update_loading",
    "daemon_update_unavailable_title",
    "daemon_update_unavailable_body",
    "daemon_update_failed",
    "daemon_update_unknown_error",
    "daemon_update_latest_badge",
    "daemon_update_active_tt",
    "daemon_update_prerelease_tt",
    "daemon_update_latest_tt",
    "daemon_update_status_current",
    "daemon_update_available",
    "daemon_update_status_latest",
    "daemon_update_status_older",
    "daemon_update_installed",
    "daemon_update_released",
    "daemon_update_no_notes",
    "daemon_update_verify_note",
    "daemon_update_downgrade_note",
    "daemon_update_reinstall",
    "daemon_update_download_install",
    "daemon_update_install_this",
    "daemon_update_downloading",
    "daemon_update_verifying",
    "daemon_update_installing",
    "daemon_update_installed_ok",
    "daemon_update_version",
};

// The miner's keys, in the same field order as kNodeTexts.
constexpr Texts kMinerTexts{
    "xmrigupd",
    "##xmrigVersions",
    "##xmrigDetail",
    "##xmrigInfo",
    "##xmrigNotes",
    "xmrig_update_title",
    "xmrig_loading_releases",
    "xmrig_unavailable_title",
    "xmrig_unavailable_body",
    "xmrig_update_failed",
    "xmrig_unknown_error",
    "xmrig_latest_badge",
    "xmrig_active_tt",
    "xmrig_prerelease_tt",
    "xmrig_latest_tt",
    "xmrig_status_current",
    "xmrig_update_available",
    "xmrig_status_latest",
    "xmrig_status_older",
    "xmrig_installed",
    "xmrig_released",
    "xmrig_no_notes",
    "xmrig_verify_note",
    "xmrig_downgrade_note",
    "xmrig_reinstall",
    "xmrig_download_install",
    "xmrig_install_this",
    "xmrig_downloading",
    "xmrig_verifying",
    "xmrig_installing",
    "xmrig_installed_ok",
    "xmrig_version",
};

// Used to measure text in a style before it is drawn.
ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

// md·d and friends: a spacing token times the current density.
float spacing(float token) { return token * Layout::densityScale(); }

// A zero-width Dummy adds vertical space and advances the cursor.
void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// Pushes and pops its own font and text colour, so the caller's style is unchanged; wrapped text
// breaks at the window's right edge.
void styledText(TypeStyle style, ImU32 colour, const char* text, bool wrapped = false) {
    FontScope font(style);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    if (wrapped) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
    } else {
        ImGui::TextUnformatted(text);
    }
    ImGui::PopStyleColor();
}

// One update dialog; the node's and the miner's differ in their kind and texts.
class Dialog {
public:
    // t_ is a reference, and only the static kNodeTexts and kMinerTexts are passed in, which
    // outlive both dialogs.
    Dialog(Kind kind, const Texts& texts) : kind_(kind), t_(texts) {}

    // reset opens the dialog and retires any earlier updater; then the key and a fresh updater are
    // set up for a real network fetch.
    void show(App* app, const std::string& installedVersion) {
        reset(app, installedVersion);
        preview_ = false;
        // A key pinned when the program was built wins over the setting.
        std::string setting;
        if (app && app->settings) setting = kind_ == Kind::Node ? app->settings->daemon_signing_key : app->settings->xmrig_signing_key;
        const std::string key = util::effectiveSigningKey(
            kind_ == Kind::Node ? util::builtDaemonSigningKey() : util::builtXmrigSigningKey(), setting);
        // An empty effective key still opens the dialog; it only disables install and retry and
        // selects the no-key note.
        keyPinned_ = !key.empty();
        // The miner's "Installed" line reads what the Mining page calls its
        // current version; the rows are still matched by the version the
        // dialog itself recorded after an install.
        if (kind_ == Kind::Miner && app) {
            const std::string current = shownMinerVersion(*app);
            if (!current.empty()) shownInstalled_ = current;
        }
        // The updater is built with the same key that set keyPinned_, so the updater's checks and
        // the dialog's refusals agree.
        if (kind_ == Kind::Node) updater_ = std::make_unique<util::DaemonUpdater>(key);
        else updater_ = std::make_unique<util::XmrigUpdater>(key);
        updater_->startListReleases();
    }

    // In preview mode no updater is made and the releases are used as given. The ReleasesLoaded
    // status sends the next render straight to the body. latestVersion is the first tag, even when
    // that is a pre-release.
    void showPreview(App* app, std::vector<util::Release> releases, const std::string& installedVersion, bool keySet) {
        reset(app, installedVersion);
        preview_ = true;
        keyPinned_ = keySet;
        previewStatus_ = Status{};
        previewStatus_.state = UpdaterState::ReleasesLoaded;
        previewStatus_.latestVersion = releases.empty() ? std::string() : releases.front().tagName;
        previewStatus_.currentVersion = installedVersion;
        releases_ = std::move(releases);
    }

    void setPreviewStatus(const Status& status) {
        // Ignored outside preview, where the status comes from the updater; in preview it drives
        // the progress, installed and failed panes.
        if (preview_) previewStatus_ = status;
    }

    // The updater is not retired here; the next render sees open_ false and retires it.
    void close() {
        open_ = false;
        preview_ = false;
        rows_.clear();
        releases_.clear();
    }

    // One-shot: true once after a node install, then false until the next one.
    bool takeInstalledSignal() { return std::exchange(installedSignal_, false); }
    const std::string& installedShown() const { return shownInstalled_; }
    rules::CheckState checkState(const std::string& installedVersion) const {
        return rules::checkState(kind_, checked_, newestStableTag_, installedVersion);
    }
    bool isOpen() const { return open_; }
    util::ReleaseUpdater* updater() const { return updater_.get(); }
    int selected() const { return selected_; }
    void setObserver(std::function<void(const char*)> observer) { observer_ = std::move(observer); }
    void setMinerRunningProbe(std::function<bool()> probe) { minerRunningProbe_ = std::move(probe); }

    void render();

private:
    // Shared by both show paths; checked_ and newestStableTag_ are not cleared, so checkState
    // still reports a list seen earlier in the run.
    void reset(App* app, const std::string& installedVersion) {
        open_ = true;
        app_ = app;
        installedVersion_ = installedVersion;
        shownInstalled_ = installedVersion;
        selected_ = 0;
        newest_ = 0;
        installHandled_ = false;
        installedSignal_ = false;
        rows_.clear();
        releases_.clear();
        retire();
    }

    // The updater goes; one still fetching is left to finish on a task of
    // the App's, so closing never waits on the network.
    void retire() {
        if (!updater_) return;
        updater_->cancel();
        // The updater is cancelled first. One still busy is moved into a shared pointer owned by
        // the task, so it is destroyed there; an idle one is destroyed by the reset below.
        if (updater_->isBusy() && app_) {
            std::shared_ptr<util::ReleaseUpdater> leaving(std::move(updater_));
            // One counter across both dialogs gives each retire task a distinct name.
            static int retired = 0;
            app_->tasks.submit("update-dialog-retire-" + std::to_string(++retired),
                               [leaving](const util::AsyncTaskManager::Token&) mutable { leaving.reset(); });
        }
        updater_.reset();
    }

    void observe(const char* name) {
        if (observer_) observer_(name);
    }

    bool button(const char* key, const char* name, ImVec2 size) {
        // The visible text is translated, and the id after "##" joins the dialog suffix and the
        // name, e.g. "daemonupd_close", so buttons of the two dialogs never share an id.
        const std::string label = std::string(tr(key)) + "##" + t_.idSuffix + "_" + name;
        const bool pressed = DialogButton(label.c_str(), size);
        // Reports every button drawn, pressed or not, to the test observer.
        observe(name);
        return pressed;
    }

    bool minerRunning() const {
        if (kind_ != Kind::Miner) return false;
        // A probe set for tests wins over asking the App.
        if (minerRunningProbe_) return minerRunningProbe_();
        return app_ && app_->isPoolMinerRunning();
    }

    void requestInstall() {
        // The selection must index releases_, which rows_ is built from.
        if (!updater_ || selected_ < 0 || selected_ >= static_cast<int>(releases_.size())) return;
        // Repeats the install button's refusals because Retry in the failed pane also reaches
        // here.
        if (minerRunning() || !keyPinned_) return;
        updater_->startInstallRelease(EmbeddedResources::getDaemonDirectory(), releases_[static_cast<std::size_t>(selected_)]);
    }

    void onInstalled(const Status& status) {
        // renderInstalled calls this on every frame of the Installed state; the flag, cleared by
        // reset, keeps it to once per opening.
        if (installHandled_) return;
        installHandled_ = true;
        // From now on the list ticks the version just installed, not the old one.
        if (!status.latestVersion.empty()) {
            installedVersion_ = status.latestVersion;
            shownInstalled_ = status.latestVersion;
            // Rebuilding the rows moves the installed badge and the older and newest tests onto
            // the new version; selected_ and newest_ stay as they were.
            rows_ = rules::makeRows(kind_, releases_, installedVersion_);
        }
        // A preview install updates the list but neither raises the signal nor writes the
        // settings.
        if (preview_) return;
        if (kind_ == Kind::Node) {
            installedSignal_ = true;
        } else if (app_ && app_->settings && !status.latestVersion.empty()) {
            // The miner stores its new version in the settings and saves at once, ignoring the
            // save's result; the node instead raises the signal that its owner collects with
            // takeInstalledSignal.
            app_->settings->xmrig_version = status.latestVersion;
            (void)app_->settings->save();
        }
    }

    void renderLoading();
    void renderUnavailable(const Status& status, float s);
    void renderLoadFailed(const Status& status, float s);
    void renderBody(const Status& status, float s);
    void renderList(float width, float height, bool busy, float s);
    void renderRow(int index, bool busy, float s);
    void renderChoice(float s);
    void renderProgress(const Status& status, float s);
    void renderInstalled(const Status& status);
    void renderFailed(const Status& status);
    // The refusal without a key, and where one is set.
    std::string noKeyText() const;

    const Kind kind_;
    const Texts& t_;
    bool open_ = false;
    App* app_ = nullptr;
    bool preview_ = false;
    Status previewStatus_;
    std::unique_ptr<util::ReleaseUpdater> updater_;
    std::vector<util::Release> releases_;
    std::vector<rules::ReleaseRow> rows_;
    int selected_ = 0;
    int newest_ = 0;          // the newest stable row
    bool keyPinned_ = false;  // a release-signing key is set (built in or in the settings)
    bool checked_ = false;    // a release list was loaded in this run
    std::string newestStableTag_;
    std::string installedVersion_;
    std::string shownInstalled_;
    bool installHandled_ = false;
    bool installedSignal_ = false;
    std::function<void(const char*)> observer_;
    std::function<bool()> minerRunningProbe_;
};

void Dialog::render() {
    // A dialog closed from outside (by close) gives up its updater on the next frame.
    if (!open_) {
        retire();
        return;
    }
    if (!app_) return;
    // With neither preview nor updater, a default Status is used.
    const Status status = preview_ ? previewStatus_ : updater_ ? updater_->getStatus() : Status{};
    const bool busy = rules::isBusy(status.state);
    const float s = Layout::currentEffectiveScale();

    OverlayDialogSpec spec;
    spec.title = tr(t_.title);
    // While busy a click outside must not close it: only Cancel does.
    spec.open = busy ? nullptr : &open_;
    spec.variant = 1;
    spec.maxWidth = 880.0f;
    // 84% of the viewport height in unscaled units, capped at 760: a 1000-pixel viewport at scale
    // 1.25 gives 672; the floor of 0.01 prevents a division by zero.
    spec.fixedHeight = std::min(0.84f * ImGui::GetMainViewport()->Size.y / std::max(s, 0.01f), 760.0f);
    spec.idSuffix = t_.idSuffix;
    if (BeginOverlayDialog(spec)) {
        switch (rules::viewFor(status.state, !releases_.empty())) {
        case rules::View::Loading: renderLoading(); break;
        case rules::View::Unavailable: renderUnavailable(status, s); break;
        case rules::View::LoadFailed: renderLoadFailed(status, s); break;
        case rules::View::Body: renderBody(status, s); break;
        }
        EndOverlayDialog();
    }
    // Closed during this frame by a button or an outside click, so the updater is retired now
    // rather than on the next frame.
    if (!open_) {
        retire();
        preview_ = false;
    }
}

void Dialog::renderLoading() {
    const char* text = tr(t_.loading);
    const float width = CalcTextSizeIn(styleFont(TypeStyle::Body2), text).x;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 at = ImGui::GetCursorPos();
    // Centred across and placed 45% of the way down the content area; the max keeps text wider
    // than the area at the left edge.
    ImGui::SetCursorPos(ImVec2(at.x + std::max((avail.x - width) * 0.5f, 0.0f), at.y + 0.45f * avail.y));
    FontScope font(TypeStyle::Body2);
    ImGui::TextUnformatted(text);
}

void Dialog::renderUnavailable(const Status& status, float s) {
    const ColorScheme& c = GetColorScheme();
    styledText(TypeStyle::Subtitle2, c.onSurface, tr(t_.unavailableTitle));
    ImGui::Spacing();
    // The updater's own reason, when it gave one, replaces the generic body text.
    ImGui::TextWrapped("%s", status.statusText.empty() ? tr(t_.unavailableBody) : status.statusText.c_str());
    ImGui::Spacing();
    if (button("close", "close", ImVec2(std::min(200.0f * s, ImGui::GetContentRegionAvail().x), 0.0f))) open_ = false;
}

void Dialog::renderLoadFailed(const Status& status, float s) {
    const ColorScheme& c = GetColorScheme();
    styledText(TypeStyle::Subtitle2, c.error, tr(t_.failed));
    ImGui::Spacing();
    ImGui::TextWrapped("%s", status.errorText.empty() ? tr(t_.unknownError) : status.errorText.c_str());
    ImGui::Spacing();
    const ImVec2 size(std::min(220.0f * s, ImGui::GetContentRegionAvail().x), 0.0f);
    // Clearing both lists makes renderBody copy the new list and rebuild the rows when it arrives;
    // in preview there is no updater, so Retry does nothing.
    if (button("retry", "retry", size) && updater_) {
        releases_.clear();
        rows_.clear();
        updater_->startListReleases();
    }
    ImGui::Spacing();
    if (button("close", "close", size)) open_ = false;
}

void Dialog::renderBody(const Status& status, float s) {
    // Copied from the updater only while the copy is empty, so the list is taken once per show or
    // retry.
    if (!preview_ && releases_.empty() && updater_) releases_ = updater_->getReleases();
    if (rows_.empty() && !releases_.empty()) {
        rows_ = rules::makeRows(kind_, releases_, installedVersion_);
        // Opened on the newest stable release, not on a pre-release above it.
        newest_ = rules::newestStableIndex(rows_);
        selected_ = newest_;
        if (!preview_) {
            // Only a real list counts as a check: checked_ and newestStableTag_ feed checkState
            // even after the dialog closes.
            checked_ = true;
            const util::Release& newest = releases_[static_cast<std::size_t>(newest_)];
            // When every release is a pre-release, index 0 is one of them, so the tag stays empty
            // and checkState reports NotChecked.
            newestStableTag_ = newest.prerelease ? std::string() : newest.tagName;
        }
    }
    // Keeps the selection in range, giving 0 for an empty list.
    if (selected_ >= static_cast<int>(rows_.size())) selected_ = std::max(static_cast<int>(rows_.size()) - 1, 0);

    const ImGuiStyle& style = ImGui::GetStyle();
    const bool loaded = status.state == UpdaterState::ReleasesLoaded;
    // Room for the Close row, which is drawn only in the ReleasesLoaded state.
    const float reserve =
        loaded ? 1.25f * ImGui::GetFrameHeight() + 2.0f * style.ItemSpacing.y + spacing(LayoutTokens::spacingSm) : 0.0f;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float paneHeight = std::max(avail.y - reserve, 120.0f * s);
    // About a third of the width, kept between 240 and 340 scaled units: 800 wide at scale 1 gives
    // 272, and 600 wide gives 240.
    const float listWidth = std::clamp(0.34f * avail.x, 240.0f * s, std::max(340.0f * s, 240.0f * s));
    const float between = spacing(LayoutTokens::spacingLg);
    const float detailWidth = avail.x - listWidth - between;

    renderList(listWidth, paneHeight, rules::isBusy(status.state), s);
    ImGui::SameLine(0.0f, between);
    ImGui::BeginChild(t_.detailId, ImVec2(detailWidth, paneHeight));
    // The detail pane follows the updater's stage; every other state shows the selected release.
    switch (status.state) {
    case UpdaterState::Downloading:
    case UpdaterState::Verifying:
    case UpdaterState::Installing: renderProgress(status, s); break;
    case UpdaterState::Installed: renderInstalled(status); break;
    case UpdaterState::Failed: renderFailed(status); break;
    default: renderChoice(s); break;
    }
    ImGui::EndChild();

    if (loaded) {
        ImGui::Spacing();
        const float width = 170.0f * s;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - width, 0.0f));
        if (button("close", "close", ImVec2(width, 1.25f * ImGui::GetFrameHeight()))) open_ = false;
    }
}

void Dialog::renderList(float width, float height, bool busy, float s) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, spacing(LayoutTokens::spacingSm)));
    // Transparent header colours hide the Selectable's own highlight because renderRow paints its
    // own backgrounds; the three colours and two style vars are popped below to match.
    for (ImGuiCol col : {ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive})
        ImGui::PushStyleColor(col, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild(t_.versionsId, ImVec2(width, height));
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) renderRow(i, busy, s);
    ImGui::EndChild();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
}

void Dialog::renderRow(int index, bool busy, float s) {
    const rules::ReleaseRow& row = rows_[static_cast<std::size_t>(index)];
    const ColorScheme& c = GetColorScheme();
    const float md = spacing(LayoutTokens::spacingMd);
    const float sm = spacing(LayoutTokens::spacingSm);
    ImFont* body2 = styleFont(TypeStyle::Body2);
    ImFont* caption = styleFont(TypeStyle::Caption);
    const float body2Size = FontDrawSize(body2);
    const float captionSize = FontDrawSize(caption);
    // Room for the tag line, the date line under it and the spacing around them.
    const float height = body2Size + 2.0f * md + spacing(LayoutTokens::spacingXs) + captionSize;

    // Makes each row's "##ver" id unique by its index.
    ImGui::PushID(index);
    const bool selected = index == selected_;
    // While busy a click is drawn but does not change the selection, so the release being
    // installed stays selected.
    if (ImGui::Selectable("##ver", selected, 0, ImVec2(0.0f, height)) && !busy) selected_ = index;
    const std::string name = "row" + std::to_string(index);
    // Tests see each row as "row" plus its index, and the installed row also as "installed-" plus
    // that name.
    observe(name.c_str());
    const bool hovered = ImGui::IsItemHovered();
    const bool pressed = ImGui::IsItemActive();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float rounding = 8.0f * s;
    if (selected) {
        // Alpha values are bytes out of 255: the selected row gets a primary tint and border, and
        // other rows get a faint surface tint that deepens on hover and press.
        dl->AddRectFilled(min, max, withAlphaByte(c.primary, pressed ? 55 : 42), rounding);
        dl->AddRect(min, max, withAlphaByte(c.primary, 150), rounding, 0, 1.6f * s);
    } else {
        dl->AddRectFilled(min, max, withAlphaByte(c.onSurface, pressed ? 34 : hovered ? 24 : 12), rounding);
    }
    if (hovered || pressed) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    // The badge: glyph at the right, its word after the tag.
    const char* glyph = nullptr;
    const char* word = nullptr;
    const char* tip = nullptr;
    ImU32 colour = c.primary;
    switch (rules::rowBadge(row, index, newest_)) {
    case rules::Badge::Installed:
        glyph = kInstalledGlyph, word = tr("upd_installed_badge"), tip = tr(t_.installedTip), colour = c.success;
        observe(("installed-" + name).c_str());
        break;
    case rules::Badge::PreRelease:
        glyph = kPreReleaseGlyph, word = tr("upd_prerelease"), tip = tr(t_.prereleaseTip), colour = c.warning;
        break;
    case rules::Badge::Latest:
        glyph = kLatestGlyph, word = tr(t_.latestBadge), tip = tr(t_.latestTip), colour = c.primary;
        break;
    case rules::Badge::None: break;
    }
    float glyphLeft = max.x;
    if (glyph) {
        ImFont* icons = IconFont(IconSize::Small);
        // Falls back to the body font when no icon font is available.
        if (!icons) icons = body2;
        const float size = 1.3f * body2Size;
        const float w = icons->CalcTextSizeA(size, FLT_MAX, 0.0f, glyph).x;
        glyphLeft = max.x - md - w;
        const ImVec2 at(glyphLeft, min.y + (max.y - min.y - size) * 0.5f);
        dl->AddText(icons, size, at, colour, glyph);
        // The tooltip appears only over the glyph itself, not over the whole row.
        if (hovered && ImGui::IsMouseHoveringRect(at, ImVec2(at.x + w, at.y + size))) Tooltip("%s", tip);
    }
    const ImVec2 tagAt(min.x + md, min.y + md);
    // A release without a build for this platform has its tag greyed out.
    dl->AddText(body2, body2Size, tagAt, row.hasPlatformBuild ? c.onSurface : c.onSurfaceDisabled, row.tag.c_str());
    if (word) {
        const float tagWidth = body2->CalcTextSizeA(body2Size, FLT_MAX, 0.0f, row.tag.c_str()).x;
        const float wordWidth = caption->CalcTextSizeA(captionSize, FLT_MAX, 0.0f, word).x;
        const float x = tagAt.x + tagWidth + sm;
        // The word is skipped when it would run into the glyph, as with a long tag in a narrow
        // list.
        if (x + wordWidth <= glyphLeft - sm) {
            dl->AddText(caption, captionSize, ImVec2(x, tagAt.y + (body2Size - captionSize) * 0.5f), colour, word);
        }
    }
    if (!row.date.empty()) {
        dl->AddText(caption, captionSize, ImVec2(tagAt.x, max.y - md - captionSize), c.onSurfaceMedium,
                    row.date.c_str());
    }
    ImGui::PopID();
}

void Dialog::renderChoice(float s) {
    // Draws nothing unless the selection indexes both rows_ and releases_.
    if (selected_ < 0 || selected_ >= static_cast<int>(rows_.size()) || selected_ >= static_cast<int>(releases_.size()))
        return;
    const util::Release& release = releases_[static_cast<std::size_t>(selected_)];
    const rules::ReleaseRow& row = rows_[static_cast<std::size_t>(selected_)];
    const ColorScheme& c = GetColorScheme();
    const float sm = spacing(LayoutTokens::spacingSm);
    const float lg = spacing(LayoutTokens::spacingLg);
    const bool running = minerRunning();

    const rules::NoteChoice choice =
        rules::noteFor(kind_, selected_, row, installedVersion_, running, newest_, keyPinned_);
    // The no-key text is kept in a local string so the note pointer stays valid for the rest of
    // this call.
    const std::string noKey = choice.note == rules::Note::NoSigningKey ? noKeyText() : std::string();
    const char* note = choice.note == rules::Note::StopMiningFirst ? tr("xmrig_stop_mining_first")
                       : choice.note == rules::Note::Downgrade     ? tr(t_.downgradeNote)
                       : choice.note == rules::Note::NoBuild       ? tr("upd_no_build_platform")
                       : choice.note == rules::Note::NoSigningKey  ? noKey.c_str()
                                                                   : tr(t_.verifyNote);
    const ImU32 noteColour = choice.warning ? c.warning : c.onSurfaceMedium;
    const rules::InstallLabel labelKind = rules::installLabel(selected_, row, newest_);
    // label holds a key, not text: it is translated below for measuring and again inside button.
    const char* label = labelKind == rules::InstallLabel::Reinstall         ? t_.reinstall
                        : labelKind == rules::InstallLabel::DownloadInstall ? t_.downloadInstall
                                                                            : t_.installThis;

    // The card takes what the note and the button below it leave (with the
    // item spacing between the four rows).
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float noteHeight = CalcTextSizeIn(styleFont(TypeStyle::Caption), note, nullptr, avail.x).y;
    // Everything under the card: the note wrapped at full width, the button, the gap, four item
    // spacings and one pixel of slack.
    const float below =
        noteHeight + 1.15f * ImGui::GetFrameHeight() + sm + 4.0f * ImGui::GetStyle().ItemSpacing.y + 1.0f;
    const float cardHeight = std::max(avail.y - below, 120.0f * s);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, withAlphaByte(c.onSurface, 22));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10.0f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(lg, lg));
    ImGui::BeginChild(t_.infoId, ImVec2(0.0f, cardHeight), ImGuiChildFlags_AlwaysUseWindowPadding);
    // Padding and rounding are read when the child begins, so they are popped straight after and
    // do not reach the notes child.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    {
        styledText(TypeStyle::H6, c.onSurface, release.tagName.c_str());
        const std::string name = release.name.empty() ? release.tagName : release.name;
        switch (rules::statusLine(kind_, selected_, row, installedVersion_, newest_)) {
        case rules::StatusLine::Installed: styledText(TypeStyle::Subtitle2, c.success, tr(t_.statusCurrent)); break;
        case rules::StatusLine::Newest: styledText(TypeStyle::Subtitle2, c.primary, tr(t_.statusNewest)); break;
        case rules::StatusLine::NewestUnknown: styledText(TypeStyle::Subtitle2, c.primary, tr(t_.statusLatest)); break;
        case rules::StatusLine::Older: styledText(TypeStyle::Subtitle2, c.warning, tr(t_.statusOlder)); break;
        case rules::StatusLine::Name: styledText(TypeStyle::Subtitle2, c.onSurface, name.c_str()); break;
        }
        gap(sm);
        // Shows shownInstalled_, which for the miner may be the Mining page's version while rows
        // are matched by installedVersion_; the "none" text appears when it is empty.
        const std::string installed = std::string(tr(t_.installedLine)) + " " +
                                      (shownInstalled_.empty() ? std::string(tr("xmrig_none")) : shownInstalled_);
        styledText(TypeStyle::Caption, c.onSurfaceMedium, installed.c_str());
        if (!row.date.empty()) {
            const std::string released = std::string(tr(t_.releasedLine)) + " " + row.date;
            styledText(TypeStyle::Caption, c.onSurfaceMedium, released.c_str());
        }
        gap(sm);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
        const ImVec2 room = ImGui::GetContentRegionAvail();
        // The notes scroll in their own child window, which fills the rest of the card.
        ImGui::BeginChild(t_.notesId, ImVec2(std::max(room.x, 0.0f), std::max(room.y, 0.0f)));
        const std::string notes = rules::releaseNotesText(release.body);
        if (notes.empty()) {
            styledText(TypeStyle::Caption, c.onSurfaceDisabled, tr(t_.noNotes));
        } else {
            RenderReleaseNotes(notes, ImGui::GetContentRegionAvail().x);
        }
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
    ImGui::EndChild();

    gap(sm);
    styledText(TypeStyle::Caption, noteColour, note, true);
    ImGui::Spacing();
    const std::string text = tr(label);
    const float width = CalcTextSizeIn(styleFont(TypeStyle::Button), text.c_str()).x +
                        2.0f * ImGui::GetStyle().FramePadding.x + lg;
    // Centred; the width is the translated label plus frame padding on both sides and a
    // large-spacing margin.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ImGui::GetContentRegionAvail().x - width) * 0.5f, 0.0f));
    // Disabled rather than hidden when installAllowed refuses; the note above gives the reason.
    ImGui::BeginDisabled(!rules::installAllowed(kind_, row, running, keyPinned_));
    if (button(label, "install", ImVec2(width, 1.15f * ImGui::GetFrameHeight()))) requestInstall();
    ImGui::EndDisabled();
}

void Dialog::renderProgress(const Status& status, float s) {
    const ColorScheme& c = GetColorScheme();
    const char* stage = status.state == UpdaterState::Downloading ? t_.downloading
                        : status.state == UpdaterState::Verifying ? t_.verifying
                                                                  : t_.installing;
    styledText(TypeStyle::Subtitle2, c.onSurface, tr(stage));
    ImGui::Spacing();

    DrawDownloadBar(status.percent, s);

    ImGui::Spacing();
    ImGui::TextWrapped("%s", status.statusText.c_str());
    ImGui::Spacing();
    // Cancel stops the updater and closes the dialog in one press; it is the only way out while
    // busy, since the overlay then has no close pointer.
    if (button("cancel", "cancel", ImVec2(-FLT_MIN, 0.0f))) {
        if (updater_) updater_->cancel();
        open_ = false;
    }
}

void Dialog::renderInstalled(const Status& status) {
    // Runs on every frame the Installed state is shown, but acts only once through
    // installHandled_.
    onInstalled(status);
    const ColorScheme& c = GetColorScheme();
    styledText(TypeStyle::Subtitle2, c.success, tr(t_.installedOk));
    ImGui::Spacing();
    ImGui::Text("%s %s", tr(t_.versionLine), status.latestVersion.c_str());
    ImGui::Spacing();
    const ImVec2 full(-FLT_MIN, 0.0f);
    // The miner needs no restart, so it offers only Close.
    if (kind_ == Kind::Miner) {
        if (button("close", "close", full)) open_ = false;
        return;
    }
    styledText(TypeStyle::Caption, c.onSurfaceMedium, tr("daemon_update_restart_note"), true);
    ImGui::Spacing();
    // With an external node there is nothing here to restart, though the note above still asks for
    // a restart.
    if (!app_->useEmbeddedDaemon) {
        if (button("close", "close", full)) open_ = false;
        return;
    }
    if (button("daemon_update_restart_now", "restart", full)) {
        // In preview the dialog closes without restarting anything.
        if (!preview_) app_->restartDaemon();
        open_ = false;
    }
    ImGui::Spacing();
    if (button("daemon_update_later", "later", full)) open_ = false;
}

std::string Dialog::noKeyText() const {
    const char* setting = kind_ == Kind::Node ? "daemon_signing_key" : "xmrig_signing_key";
    char where[768];
    // The translated format takes the setting's name and the settings file path; snprintf cuts the
    // result at 767 characters.
    std::snprintf(where, sizeof where, tr("upd_signing_key_where"), setting, Settings::getDefaultPath().c_str());
    return std::string(tr("upd_no_signing_key")) + "\n" + where;
}

void Dialog::renderFailed(const Status& status) {
    const ColorScheme& c = GetColorScheme();
    styledText(TypeStyle::Subtitle2, c.error, tr(t_.failed));
    ImGui::Spacing();
    // The updater's missing-key flag gets the same text as the no-key note, naming where the key
    // belongs.
    if (status.signingKeyMissing) {
        ImGui::TextWrapped("%s", noKeyText().c_str());
    } else {
        ImGui::TextWrapped("%s", status.errorText.empty() ? tr(t_.unknownError) : status.errorText.c_str());
    }
    ImGui::Spacing();
    const ImVec2 full(-FLT_MIN, 0.0f);
    // Without a key a retry would only be refused again.
    ImGui::BeginDisabled(minerRunning() || !keyPinned_);
    if (button("retry", "retry", full)) requestInstall();
    ImGui::EndDisabled();
    ImGui::Spacing();
    if (button("close", "close", full)) open_ = false;
}

Dialog& nodeDialog() {
    // Function-local statics are made on first use and kept for the whole run, so checked_ and the
    // newest stable tag survive between openings.
    static Dialog dialog(Kind::Node, kNodeTexts);
    return dialog;
}

Dialog& minerDialog() {
    static Dialog dialog(Kind::Miner, kMinerTexts);
    return dialog;
}

util::ReleaseAsset demoAsset(const std::string& name) {
    // Every demo asset claims 1048576 bytes, at an address built from its name.
    return {name, "https://releases.quorvex.example/demo/" + name, 1048576};
}

util::Release demoRelease(const char* tag, const char* name, const char* date, bool prerelease, const char* notes,
                          std::vector<util::ReleaseAsset> assets) {
    util::Release r;
    // Marked valid like a parsed release; the publication time is used as given, and rows show its
    // first 10 characters.
    r.valid = true;
    r.tagName = tag;
    r.name = name;
    r.publishedAt = date;
    r.prerelease = prerelease;
    r.body = notes;
    r.assets = std::move(assets);
    return r;
}

}  // namespace

// ---- the node dialog ----

void DaemonUpdateDialog::show(App* app, const std::string& installedVersion) { nodeDialog().show(app, installedVersion); }
// Each public function forwards to the single node Dialog; only the node side offers
// takeInstalledSignal and checkState.
void DaemonUpdateDialog::showPreview(App* app, std::vector<util::DaemonRelease> releases,
                                     const std::string& installedVersion, bool keySet) {
    nodeDialog().showPreview(app, std::move(releases), installedVersion, keySet);
}
void DaemonUpdateDialog::setPreviewStatus(const util::DaemonUpdater::Status& status) {
    nodeDialog().setPreviewStatus(status);
}
void DaemonUpdateDialog::render() { nodeDialog().render(); }
void DaemonUpdateDialog::close() { nodeDialog().close(); }
bool DaemonUpdateDialog::takeInstalledSignal() { return nodeDialog().takeInstalledSignal(); }
update_rules::CheckState DaemonUpdateDialog::checkState(const std::string& installedVersion) {
    return nodeDialog().checkState(installedVersion);
}
bool DaemonUpdateDialog::isOpen() { return nodeDialog().isOpen(); }
util::ReleaseUpdater* DaemonUpdateDialog::updaterForTesting() { return nodeDialog().updater(); }
int DaemonUpdateDialog::selectedForTesting() { return nodeDialog().selected(); }
void DaemonUpdateDialog::setItemObserverForTesting(std::function<void(const char*)> observer) {
    nodeDialog().setObserver(std::move(observer));
}

// ---- the miner dialog ----

void XmrigUpdateDialog::show(App* app, const std::string& installedVersion) { minerDialog().show(app, installedVersion); }
void XmrigUpdateDialog::showPreview(App* app, std::vector<util::XmrigRelease> releases,
                                    const std::string& installedVersion, bool keySet) {
    minerDialog().showPreview(app, std::move(releases), installedVersion, keySet);
}
void XmrigUpdateDialog::setPreviewStatus(const util::XmrigUpdater::Status& status) {
    minerDialog().setPreviewStatus(status);
}
// The miner wrappers mirror the node's and add a miner-running probe and the shown installed
// version for tests.
void XmrigUpdateDialog::render() { minerDialog().render(); }
void XmrigUpdateDialog::close() { minerDialog().close(); }
bool XmrigUpdateDialog::isOpen() { return minerDialog().isOpen(); }
util::ReleaseUpdater* XmrigUpdateDialog::updaterForTesting() { return minerDialog().updater(); }
int XmrigUpdateDialog::selectedForTesting() { return minerDialog().selected(); }
void XmrigUpdateDialog::setItemObserverForTesting(std::function<void(const char*)> observer) {
    minerDialog().setObserver(std::move(observer));
}
void XmrigUpdateDialog::setMinerRunningForTesting(std::function<bool()> running) {
    minerDialog().setMinerRunningProbe(std::move(running));
}
std::string XmrigUpdateDialog::installedShownForTesting() { return minerDialog().installedShown(); }

// ---- demonstration releases ----

std::vector<util::DaemonRelease> demoDaemonReleases() {
    // Newest first, with a pre-release on top, so the newest stable index is 1 and v1.0.5 opens
    // selected; its notes end in a checksum section that releaseNotesText cuts off.
    const char* notes =
        "## Changes\n- Peer handling fixes\n- `getinfo` reports the chain tip time\n- **Faster** shielded sync\n\n"
        "### Upgrade notes\nRestart the node after installing.\n\n## Checksums\n| File | SHA-256 |\n|---|---|\n";
    // The last release carries only a win64 archive and no signature file, so whether it has a
    // platform build depends on the tag pickPlatformAsset matches.
    return {
        demoRelease("v1.1.0-rc1", "Quorvex 1.1.0 release candidate 1", "2026-12-01T12:00:00Z", true,
                    "## Testing build\n- Faster block index loading\n- Use on test wallets first",
                    {demoAsset("quorvex-1.1.0-rc1-linux64.zip"), demoAsset("quorvex-1.1.0-rc1-linux64.zip.sig")}),
        demoRelease("v1.0.5", "Quorvex 1.0.5", "2026-11-20T10:30:00Z", false, notes,
                    {demoAsset("quorvex-1.0.5-linux64.zip"), demoAsset("quorvex-1.0.5-linux64.zip.sig")}),
        demoRelease("v1.0.4", "Quorvex 1.0.4", "2026-10-02T08:00:00Z", false, "## Changes\n- Shielded sync speed-ups",
                    {demoAsset("quorvex-1.0.4-linux64.zip"), demoAsset("quorvex-1.0.4-linux64.zip.sig")}),
        demoRelease("v1.0.3", "Quorvex 1.0.3 (Windows hotfix)", "2026-08-15T16:45:00Z", false,
                    "## Changes\n- Windows installer fix", {demoAsset("quorvex-1.0.3-win64.zip")}),
    };
}

std::vector<util::XmrigRelease> demoXmrigReleases() {
    // Same shape as the node list: a beta on top, then a stable release whose "## Checksums
    // (SHA-256)" heading is cut from its notes, and a last release with only a Windows archive.
    return {
        demoRelease("v6.26.0-beta", "QRV-XMRig 6.26.0 beta", "2026-12-05T11:00:00Z", true,
                    "## Beta\n- New RandomX JIT for newer CPUs",
                    {demoAsset("qrv-xmrig-6.26.0-beta-linux-x64.zip"), demoAsset("qrv-xmrig-6.26.0-beta-linux-x64.zip.sig")}),
        demoRelease("v6.25.4", "QRV-XMRig 6.25.4", "2026-11-25T14:00:00Z", false,
                    "## Changes\n- Huge pages are set up again after a resume\n- Lower idle CPU use\n\n"
                    "## Checksums (SHA-256)\n",
                    {demoAsset("qrv-xmrig-6.25.4-linux-x64.zip"), demoAsset("qrv-xmrig-6.25.4-linux-x64.zip.sig")}),
        demoRelease("v6.25.3", "QRV-XMRig 6.25.3", "2026-10-10T10:00:00Z", false, "## Changes\n- Pool reconnect fix",
                    {demoAsset("qrv-xmrig-6.25.3-linux-x64.zip"), demoAsset("qrv-xmrig-6.25.3-linux-x64.zip.sig")}),
        demoRelease("v6.25.2", "QRV-XMRig 6.25.2 (Windows only)", "2026-09-01T09:00:00Z", false,
                    "## Changes\n- WinRing0 driver update", {demoAsset("qrv-xmrig-6.25.2-win-x64.zip")}),
    };
}

}  // namespace quorvex::ui
