/*
 * Lists wallet files from the node's data folder and from the extra folders kept in the App's
 * wallet index, probes each file off the main thread, and draws one card per file with badges,
 * details and Open or Active. show() only sets flags; the next render() calls scan(), which builds
 * rows and a fresh ProbeBatch whose results vector is index-aligned with the rows, then starts the
 * probe loop. Each frame, render() copies the batch results under its mutex, derives sort values
 * and the display order, and draws the cards. All state lives in one static DialogState used from
 * the render thread; only the ProbeBatch is shared with the probe thread.
 */
#include "ui/pages/wallets/wallets_dialog.h"

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/folder_picker.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/sort_orders.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/signal_stack.h"
#include "util/time_format.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

namespace quorvex::ui {

namespace {

namespace fs = std::filesystem;
namespace w = wallets;
using util::tr;
using WalletRow = WalletsDialog::WalletRow;
using ProbeResult = WalletsDialog::ProbeResult;
using ProbeBatch = WalletsDialog::ProbeBatch;

// Glyphs for the icon fonts from Typography, kept as UTF-8 byte sequences so they can go straight
// to ImGui text and button labels.
constexpr const char* kIconSeed = "\xEE\xA8\xB5";
constexpr const char* kIconLock = "\xEE\xA2\x97";
constexpr const char* kIconLegacy = "\xEE\xA2\x89";
constexpr const char* kIconHd = "\xEE\xA5\xBA";
constexpr const char* kIconUnknown = "\xEE\xA3\xBD";
constexpr const char* kIconWallet = "\xEE\xA1\x90";
constexpr const char* kIconInfo = "\xEE\xA2\x8E";
constexpr const char* kIconFolder = "\xEE\x8B\x88";
constexpr const char* kIconFolderSearch = "\xEE\x8B\x8C";
constexpr const char* kIconDown = "\xEE\x97\x9B";
constexpr const char* kIconUp = "\xEE\x97\x98";
constexpr const char* kIconRemove = "\xEE\x97\x8D";
constexpr const char* kIconRefresh = "\xEE\x97\x95";
// Size of the new-name input buffer, terminating NUL included, so the field holds at most 127
// bytes.
constexpr std::size_t kNameSize = 128;

// The dialog's whole state. rows and batch->results share indices, and order holds indices into
// rows, rebuilt every frame.
struct DialogState {
    bool open = false;
    App* app = nullptr;
    bool rescanRequested = false;
    WalletsDialog::SortKey sortKey = WalletsDialog::SortKey::Created;
    bool sortDescending = true;
    std::vector<int> order;  // row indices in display order
    char newName[kNameSize] = {};
    std::vector<WalletRow> rows;
    // Replaced on every scan; a probe thread still running keeps its own reference to the batch it
    // was given, so it never writes into the new one.
    std::shared_ptr<ProbeBatch> batch;
};

// Function-local static, built on first use and kept for the program's life.
DialogState& state() {
    static DialogState s;
    return s;
}

// Replaces the alpha byte and keeps RGB; alpha must lie in 0..255 or it spills past the mask. For
// example, 0x10 over an opaque colour gives about 6% opacity.
ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

struct BadgeLook {
    const char* icon;
    ImU32 colour;
    const char* shortKey;
    const char* tooltipKey;
};

// Maps a badge to its glyph, faded colour and the tr keys of its short label and tooltip; the
// return after the switch covers values outside the enum and uses the unfaded colour.
BadgeLook lookOf(w::Badge badge, const ColorScheme& c) {
    switch (badge) {
    case w::Badge::SeedPhrase: return {kIconSeed, withAlpha(c.success, 0xEB), "wallets_badge_seed_short", "wallets_badge_seed"};
    case w::Badge::Encrypted:
        return {kIconLock, withAlpha(c.warning, 0xF0), "wallets_badge_encrypted_short", "wallets_badge_encrypted"};
    case w::Badge::Legacy:
        return {kIconLegacy, withAlpha(c.onSurfaceMedium, 0xDC), "wallets_badge_legacy_short", "wallets_badge_legacy"};
    case w::Badge::HdWallet: return {kIconHd, withAlpha(c.onSurfaceMedium, 0xD2), "wallets_badge_hd_short", "wallets_badge_hd"};
    case w::Badge::Unknown:
        return {kIconUnknown, withAlpha(c.onSurfaceMedium, 0xB9), "wallets_badge_unknown_short", "wallets_badge_unknown"};
    }
    return {kIconUnknown, c.onSurfaceMedium, "wallets_badge_unknown_short", "wallets_badge_unknown"};
}

// Falls back to "wallet.dat" when there is no App, no settings or an empty setting; isActiveRow
// compares rows against this name.
std::string activeWalletFile(const App* app) {
    if (!app || !app->settings) return "wallet.dat";
    const std::string& f = app->settings->active_wallet_file;
    return f.empty() ? std::string("wallet.dat") : f;
}

std::string dataDir() { return util::Platform::getDaemonDataDir(); }

float textWidth(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

// Both helpers ignore a null font, so a push and its pop must get the same pointer for the font
// stack to stay balanced.
void pushFont(ImFont* font) {
    if (font) ImGui::PushFont(font, font->LegacySize);
}
void popFont(ImFont* font) {
    if (font) ImGui::PopFont();
}

// An icon button in the icon font, with a tooltip.
bool iconButton(const char* glyph, const char* id, const char* tooltip) {
    // Clears the button background so only the glyph shows; the text after "##" is hidden but
    // belongs to the ImGui ID.
    ImFont* icons = Typography::instance().iconFont(IconSize::Small);
    pushFont(icons);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    const std::string label = std::string(glyph) + id;
    const bool clicked = ImGui::Button(label.c_str());
    ImGui::PopStyleColor();
    popFont(icons);
    if (ImGui::IsItemHovered()) Tooltip("%s", tooltip);
    return clicked;
}

// Formats a Unix time in local time as abbreviated month and year ("%b %Y"); localtime_r is the
// POSIX reentrant form.
std::string monthYear(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%b %Y", &tm);
    return buf;
}

// Gives one integer per row for the chosen key. A row without a probe result sorts as 0, except
// for Size, which comes from the listing. Addresses prefers the wallet index's count for
// data-folder rows whose entry holds a count of 0 or more, and otherwise uses the probe's key
// count.
std::int64_t sortValue(const App* app, const WalletRow& row, bool hasResult, const ProbeResult& r,
                       WalletsDialog::SortKey key) {
    switch (key) {
    case WalletsDialog::SortKey::Created: return hasResult ? r.createdTime : 0;
    case WalletsDialog::SortKey::Addresses:
        if (app && row.inDataDir) {
            if (const WalletIndexEntry* e = const_cast<App*>(app)->walletIndex.find(row.name); e && e->addresses >= 0) {
                return e->addresses;
            }
        }
        return hasResult ? r.keyCount : 0;
    case WalletsDialog::SortKey::Txs: return hasResult ? r.txCount : 0;
    case WalletsDialog::SortKey::Size: return static_cast<std::int64_t>(row.sizeBytes);
    }
    return 0;
}

// The all-zero result is no result yet.
bool hasResult(const ProbeResult& r) {
    // A real probe that leaves every field zero or false is therefore also read as not probed yet.
    return r.isWallet || r.complete || r.encrypted || r.hd || r.detailed || r.keyCount != 0 || r.txCount != 0 ||
           r.createdTime != 0 || r.seedKind != 0;
}

// Gathers the facts that w::detailsLine turns into the card's caption line. Index figures appear
// only for data-folder rows that have an index entry, the last-opened text only for a positive
// time, and the created text only for a positive creation time. The column words are translated
// here.
std::string detailsFor(App* app, const WalletRow& row, const ProbeResult& r, bool active) {
    w::DetailsFacts f;
    // The open wallet's total while the node's figures are refused is none:
    // not the figure stored from before.
    f.balanceRefused = active && app && app->walletState.connected && app->walletState.balanceFiguresRefused;
    f.outside = !row.inDataDir;
    f.folder = util::Platform::shownPath(row.folder);
    f.sizeText = util::Platform::formatFileSize(row.sizeBytes);
    if (app && row.inDataDir) {
        if (const WalletIndexEntry* e = app->walletIndex.find(row.name)) {
            f.hasIndexEntry = true;
            f.indexAddressCount = e->addresses;
            f.indexBalance = e->balance;
            f.indexLastOpened = e->lastOpened;
            if (e->lastOpened > 0) f.lastOpenedText = util::formatTimeAgoShort(static_cast<std::time_t>(e->lastOpened));
        }
    }
    f.hasResult = hasResult(r);
    f.result = r;
    if (r.createdTime > 0) f.createdText = monthYear(r.createdTime);
    f.addressesWord = tr("wallets_col_addresses");
    f.keysWord = tr("wallets_col_keys");
    f.txsWord = tr("wallets_col_txs");
    f.createdWord = tr("wallets_created");
    f.neverOpened = tr("wallets_never");
    return w::detailsLine(f);
}

// Data-folder rows switch by file name and close the dialog; other rows go through openWallet,
// which first links the file into the data folder.
void openRow(App* app, const WalletRow& row) {
    if (row.inDataDir) {
        app->switchToWallet(row.name, false, false);
        WalletsDialog::close();
        return;
    }
    WalletsDialog::openWallet(app, row);
}

// One card; returns its height.
void drawCard(App* app, const WalletRow& row, const ProbeResult& r, bool active, WalletSeedStatus status, float width,
              float height, std::size_t index) {
    // Columns from right to left: Open or Active, the folder button, the badges, then the name and
    // details. At scale 1, a card 800 wide starting at x 0 gives textRight = 800 - 12 - 90 - 32 -
    // 120 - 36 = 510.
    const ColorScheme& c = GetColorScheme();
    const float s = Layout::currentEffectiveScale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + width, min.y + height);
    // Tested against the rectangle because the panel is drawn before any item exists to be
    // hovered.
    const bool hovered = ImGui::IsMouseHoveringRect(min, max);
    GlassPanelSpec panel;
    panel.rounding = 10.0f * s;
    panel.fillAlpha = hovered ? 30 : 18;
    DrawGlassPanel(dl, min, max, panel);
    if (active) {
        dl->AddRectFilled(min, max, withAlpha(c.success, 0x10), panel.rounding);
        dl->AddRect(min, max, withAlpha(c.success, 0x82), panel.rounding, 0, 1.6f * s);
    } else if (hovered) {
        dl->AddRect(min, max, withAlpha(c.onSurface, 0x46), panel.rounding, 0, 1.0f * s);
    }

    // Uses the row index, not the display position, so each card's button IDs stay with the row
    // when the sort order changes.
    ImGui::PushID(static_cast<int>(index));
    const float pad = 12.0f * s;
    // Right side: badges, folder button, Open or Active.
    const float buttonWidth = 90.0f * s;
    const float folderWidth = 32.0f * s;
    const float badgeWidth = 120.0f * s;
    const float textRight = max.x - pad - buttonWidth - folderWidth - badgeWidth - 3 * pad;

    ImFont* subtitle = styleFont(TypeStyle::Subtitle1);
    ImFont* caption = styleFont(TypeStyle::Caption);
    ImFont* icons = Typography::instance().iconFont(IconSize::Medium);
    const float subtitleSize = subtitle ? subtitle->LegacySize : ImGui::GetFontSize();
    const float iconSize = subtitleSize * 1.15f;
    if (icons) {
        dl->AddText(icons, iconSize, ImVec2(min.x + pad, min.y + (height - iconSize) * 0.5f),
                    active ? c.success : c.onSurfaceMedium, kIconWallet);
    }
    const float textX = min.x + pad + iconSize + pad;

    pushFont(subtitle);
    // External rows leave 24 units (scaled) after the name for the info glyph drawn on the same
    // line.
    const std::string name = w::cutToWidth(row.name, textRight - textX - (row.inDataDir ? 0.0f : 24.0f * s), textWidth);
    ImGui::SetCursorScreenPos(ImVec2(textX, min.y + 10.0f * s));
    ImGui::PushStyleColor(ImGuiCol_Text, c.onSurface);
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopStyleColor();
    popFont(subtitle);
    if (!row.inDataDir) {
        ImGui::SameLine();
        pushFont(Typography::instance().iconFont(IconSize::Small));
        ImGui::PushStyleColor(ImGuiCol_Text, c.onSurfaceMedium);
        ImGui::TextUnformatted(kIconInfo);
        ImGui::PopStyleColor();
        popFont(Typography::instance().iconFont(IconSize::Small));
        if (ImGui::IsItemHovered()) Tooltip("%s\n%s", tr("wallets_external_tt"), util::Platform::shownPath(row.folder).c_str());
    }

    pushFont(caption);
    const std::string details = w::cutToWidth(detailsFor(app, row, r, active), textRight - textX, textWidth);
    // Anchors the details line to the card bottom: the bottom edge minus a 10-unit margin minus
    // the caption height.
    ImGui::SetCursorScreenPos(ImVec2(textX, min.y + height - 10.0f * s - ImGui::GetFontSize()));
    ImGui::PushStyleColor(ImGuiCol_Text, c.onSurfaceMedium);
    ImGui::TextUnformatted(details.c_str());
    ImGui::PopStyleColor();

    // Badges, stacked and centred.
    const std::vector<w::Badge> badges = w::badgesFor(hasResult(r), r, active, status);
    const float lineH = ImGui::GetFontSize() + 4.0f * s;
    // Centres the badge stack vertically. With height 64, a 13-pixel font (lineH 17) and two
    // badges, the first badge sits at min.y + (64 - 34) / 2 = 15.
    float by = min.y + (height - lineH * static_cast<float>(badges.size())) * 0.5f;
    const float bx = textRight + pad;
    ImFont* smallIcons = Typography::instance().iconFont(IconSize::Small);
    for (const w::Badge b : badges) {
        const BadgeLook look = lookOf(b, c);
        if (smallIcons) dl->AddText(smallIcons, ImGui::GetFontSize(), ImVec2(bx, by), look.colour, look.icon);
        dl->AddText(ImVec2(bx + ImGui::GetFontSize() + 4.0f * s, by), look.colour, tr(look.shortKey));
        // The tooltip area spans the full badge column width, not just the drawn text.
        if (ImGui::IsMouseHoveringRect(ImVec2(bx, by), ImVec2(bx + badgeWidth, by + lineH))) Tooltip("%s", tr(look.tooltipKey));
        by += lineH;
    }
    popFont(caption);

    // Folder button and Open (or the Active pill).
    const float rowMidY = min.y + height * 0.5f;
    // The folder button sits one pad left of the Open column and is centred on the card's middle
    // using the frame height.
    ImGui::SetCursorScreenPos(ImVec2(max.x - pad - buttonWidth - pad - folderWidth, rowMidY - ImGui::GetFrameHeight() * 0.5f));
    if (iconButton(kIconFolder, "##walletFolder", tr("wallets_open_folder"))) util::Platform::openFolder(row.folder, false);
    const ImVec2 right(max.x - pad - buttonWidth, rowMidY - ImGui::GetFrameHeight() * 0.5f);
    // The active row gets a pill drawn on the draw list rather than a button, so the open wallet
    // cannot be reopened from its own card.
    if (active) {
        pushFont(caption);
        const char* label = tr("wallets_active");
        const ImVec2 size(textWidth(label) + 20.0f * s, ImGui::GetFontSize() + 8.0f * s);
        const ImVec2 pmin(right.x + (buttonWidth - size.x) * 0.5f, rowMidY - size.y * 0.5f);
        dl->AddRectFilled(pmin, ImVec2(pmin.x + size.x, pmin.y + size.y), withAlpha(c.success, 0x22), 5.0f * s);
        dl->AddText(ImVec2(pmin.x + 10.0f * s, pmin.y + 4.0f * s), c.success, label);
        popFont(caption);
    } else {
        ImGui::SetCursorScreenPos(right);
        const std::string label = std::string(tr("wallets_open")) + "##open";
        if (DialogButton(label.c_str(), ImVec2(buttonWidth, 0.0f))) openRow(app, row);
        if (!row.inDataDir && ImGui::IsItemHovered()) Tooltip("%s", tr("wallets_open_inplace_tt"));
    }
    ImGui::PopID();
    // Moves the cursor to the card's bottom-left and adds a zero-height item, so layout advances
    // by exactly the card height and the next item starts below it.
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y));
    ImGui::Dummy(ImVec2(width, 0.0f));
}

// Each segment is as wide as the widest translated label plus 20 scaled units. The clicked index
// is cast straight to SortKey, so the labels must follow the enum's order. SegmentedControl
// returns a negative value when nothing was clicked.
void drawSortBar() {
    DialogState& st = state();
    const float s = Layout::currentEffectiveScale();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("wallets_sort_by"));
    ImGui::SameLine();
    const char* labels[] = {tr("wallets_sort_created"), tr("wallets_sort_addresses"), tr("wallets_sort_txs"),
                            tr("wallets_sort_size")};
    float widest = 0.0f;
    for (const char* l : labels) widest = std::max(widest, textWidth(l));
    const float segment = widest + 20.0f * s;
    const int clicked = SegmentedControl(ImGui::GetWindowDrawList(), ImGui::GetCursorScreenPos(), segment * 4.0f,
                                         ImGui::GetFrameHeight(), labels, 4, static_cast<int>(st.sortKey), nullptr,
                                         "##walletSort", s);
    if (clicked >= 0) st.sortKey = static_cast<WalletsDialog::SortKey>(clicked);
    // The last segment is the last item: the direction button follows it.
    ImGui::SameLine(0.0f, 8.0f * s);
    if (iconButton(st.sortDescending ? kIconDown : kIconUp, "##walletSortDir",
                   tr(st.sortDescending ? "wallets_sort_desc" : "wallets_sort_asc"))) {
        st.sortDescending = !st.sortDescending;
    }
}

// Removal waits until the loop ends because the loop iterates over extraFolders, and only one
// removal happens per frame. The index is then saved and a rescan is flagged. Paths are cut from
// the front, keeping their end, and the tooltip appears only when the path was cut.
void drawExtraFolders(App* app) {
    if (app->walletIndex.extraFolders.empty()) return;
    const ColorScheme& c = GetColorScheme();
    ImGui::TextUnformatted(tr("wallets_scanned_folders"));
    std::string marked;
    ImFont* caption = styleFont(TypeStyle::Caption);
    int i = 0;
    for (const std::string& folder : app->walletIndex.extraFolders) {
        ImGui::PushID(i++);
        if (iconButton(kIconRemove, "##rmScanFolder", tr("wallets_remove_folder"))) marked = folder;
        ImGui::SameLine();
        pushFont(caption);
        const std::string whole = util::Platform::shownPath(folder);
        const std::string shown = w::cutFrontToWidth(whole, ImGui::GetContentRegionAvail().x, textWidth);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, c.onSurface);
        ImGui::TextUnformatted(shown.c_str());
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered() && shown != whole) Tooltip("%s", whole.c_str());
        popFont(caption);
        ImGui::PopID();
    }
    if (!marked.empty()) {
        app->walletIndex.removeExtraFolder(marked);
        app->walletIndex.save();
        state().rescanRequested = true;
    }
}

}  // namespace

// Scanning is deferred to the next render through the flag.
void WalletsDialog::show(App* app) {
    DialogState& s = state();
    s.open = true;
    s.app = app;
    s.rescanRequested = true;
}

bool WalletsDialog::isOpen() { return state().open; }

// Only clears the flag: rows and the batch stay, and any running probe loop keeps going.
void WalletsDialog::close() { state().open = false; }

const std::vector<WalletRow>& WalletsDialog::rows() { return state().rows; }

std::shared_ptr<ProbeBatch> WalletsDialog::batch() { return state().batch; }

// Copies the results under the batch mutex because the probe thread writes them. Drawing then
// works on the copy without holding the lock. Returns empty before the first scan.
std::vector<ProbeResult> WalletsDialog::results() {
    const std::shared_ptr<ProbeBatch> b = state().batch;
    if (!b) return {};
    std::lock_guard<std::mutex> lock(b->mutex);
    return b->results;
}

void WalletsDialog::setSort(SortKey key, bool descending) {
    state().sortKey = key;
    state().sortDescending = descending;
}

// For a plain file name, the active row is the data-folder row with that name. For an external
// link name, it is the outside row whose canonical path maps to that link, which matches what
// openWallet switches to.
bool WalletsDialog::isActiveRow(const App* app, const WalletRow& row) {
    const std::string active = activeWalletFile(app);
    if (!w::isExternalLinkName(active)) return row.inDataDir && row.name == active;
    return !row.inDataDir && w::externalLinkName(row.canonicalPath) == active;
}

void WalletsDialog::scan() {
    DialogState& s = state();
    // Sets the cancel flag on the previous batch before it is dropped.
    if (s.batch) s.batch->cancel.exchange(true);
    s.rows.clear();
    // One set is passed through every listing call, for the data folder first and then each extra
    // folder.
    std::unordered_set<std::string> seen;
    w::listDataFolder(dataDir(), s.rows, seen);
    if (s.app) {
        for (const std::string& folder : s.app->walletIndex.extraFolders) w::listExtraFolder(folder, s.rows, seen);
    }
    auto batch = std::make_shared<ProbeBatch>();
    batch->results.resize(s.rows.size());
    s.batch = batch;
    w::WorkList work;
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        // Each work item pairs a file's full path with its row index, so results land in the
        // matching slot.
        work.emplace_back((fs::path(s.rows[i].folder) / s.rows[i].name).string(), i);
    }
    // While the App's sweep runs, probing happens synchronously on this thread, and the call
    // returns only when every slot is filled.
    if (s.app && s.app->sweepRunning) {
        // Every result is ready for the capture.
        w::runProbeLoop(work, *batch, w::realReaders());
        return;
    }
    // The detached thread holds the batch through its captured shared_ptr, so the batch outlives a
    // later rescan or a close.
    util::startThread([work = std::move(work), batch] { w::runProbeLoop(work, *batch, w::realReaders()); }).detach();
}

// Links an outside wallet into the data folder under a name derived from its canonical path, then
// switches to that link. A vanished source triggers an immediate rescan, and a failure shows an
// error. In both cases the dialog stays open.
void WalletsDialog::openWallet(App* app, const WalletRow& row) {
    const std::string source = (fs::path(row.folder) / row.name).string();
    const std::string canonical = row.canonicalPath.empty() ? w::canonicalPathOf(source) : row.canonicalPath;
    const std::string link = w::externalLinkName(canonical);
    switch (w::linkInPlace(dataDir(), source, canonical, link, w::realLinkOps())) {
    case w::LinkOutcome::SourceMissing: scan(); return;
    case w::LinkOutcome::Failed: NotificationManager::instance().error(tr("wallets_open_failed")); return;
    case w::LinkOutcome::Linked: break;
    }
    if (app) app->switchToWallet(link, false, false);
    close();
}

void WalletsDialog::createWallet(App* app, const std::string& input) {
    // The input is normalised first. An empty result skips the existence check, and a filesystem
    // error there counts as not existing.
    const std::string name = w::newWalletFileName(input);
    std::error_code ec;
    const bool exists = !name.empty() && fs::exists(fs::path(dataDir()) / name, ec);
    switch (w::createVerdict(name, exists)) {
    case w::CreateVerdict::Invalid: NotificationManager::instance().warning(tr("wallets_name_invalid")); return;
    case w::CreateVerdict::Exists: NotificationManager::instance().warning(tr("wallets_exists")); return;
    case w::CreateVerdict::Create: break;
    }
    // The name buffer is cleared only once creation goes ahead, so a rejected name stays in the
    // field for editing.
    std::memset(state().newName, 0, sizeof(state().newName));
    NotificationManager::instance().info(tr("wallets_creating"));
    if (app) app->switchToWallet(name, false, false, true);
    close();
}

// Rejects an empty path or one that is not a directory, with no rescan. The index is saved only
// when addExtraFolder reports a change, but any valid folder triggers a rescan.
void WalletsDialog::folderChosen(const std::string& folder) {
    DialogState& s = state();
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(fs::u8path(folder), ec)) {
        NotificationManager::instance().warning(tr("wallets_folder_invalid"));
        return;
    }
    if (s.app && s.app->walletIndex.addExtraFolder(folder)) s.app->walletIndex.save();
    s.rescanRequested = true;
}

void WalletsDialog::render() {
    DialogState& s = state();
    if (!s.open || !s.app) return;
    App* app = s.app;
    // While the folder picker is open, it replaces the whole dialog for that frame.
    if (FolderPicker::isOpen()) {
        FolderPicker::render();
        return;
    }
    // The rescan runs before drawing, so the rows and batch used below belong to the same scan.
    if (s.rescanRequested) {
        s.rescanRequested = false;
        scan();
    }

    OverlayDialogSpec spec;
    spec.title = tr("wallets_title");
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = 860.0f;
    spec.provisionalHeight = 0.86f;
    spec.idSuffix = "wallets";
    if (!BeginOverlayDialog(spec)) return;

    const float sc = Layout::currentEffectiveScale();
    const ColorScheme& c = GetColorScheme();
    ImFont* caption = styleFont(TypeStyle::Caption);
    pushFont(caption);
    ImGui::PushStyleColor(ImGuiCol_Text, c.onSurfaceMedium);
    ImGui::TextWrapped("%s", tr("wallets_intro"));
    ImGui::PopStyleColor();
    popFont(caption);
    ImGui::Spacing();
    drawSortBar();
    ImGui::Spacing();

    // Display order from this frame's results.
    const std::vector<ProbeResult> results = WalletsDialog::results();
    std::vector<std::int64_t> values(s.rows.size(), 0);
    std::vector<std::uint8_t> active(s.rows.size(), 0);
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const ProbeResult r = i < results.size() ? results[i] : ProbeResult{};
        values[i] = sortValue(app, s.rows[i], hasResult(r), r, s.sortKey);
        active[i] = isActiveRow(app, s.rows[i]) ? 1 : 0;
    }
    s.order.resize(s.rows.size());
    // Rebuilt from the identity order every frame and then stably sorted, so equal values keep
    // their listing order.
    for (std::size_t i = 0; i < s.order.size(); ++i) s.order[i] = static_cast<int>(i);
    stableSortWalletRows(s.order, active, values, s.sortDescending);

    const float cardHeight = 64.0f * sc;
    const float gap = 8.0f * sc;
    // A card, the gap below it and the spacing of the two items that carry them.
    const float step = cardHeight + gap + ImGui::GetStyle().ItemSpacing.y;
    const float viewport = ImGui::GetMainViewport()->Size.y;
    const float reserved = 300.0f * sc;  // everything around the list
    // Shows up to 7 rows, or 2 when empty to leave room for the hint, then shrinks until the list
    // plus the reserve fits 86% of the viewport, keeping at least 1. With scale 1, step 76 and an
    // 800 viewport: 300 + 6*76 = 756 > 688, while 300 + 5*76 = 680 fits, so 5 rows show.
    int shown = s.rows.empty() ? 2 : static_cast<int>(std::min<std::size_t>(s.rows.size(), 7));
    while (shown > 1 && reserved + shown * step > viewport * 0.86f) --shown;
    const float listHeight = shown * step;
    if (ImGui::BeginChild("##walletList", ImVec2(0.0f, listHeight), false, ImGuiWindowFlags_NoScrollWithMouse)) {
        SmoothScrollCurrentWindow(12.0f);
        const float width = ImGui::GetContentRegionAvail().x;
        const WalletSeedStatus status = app->walletSeedStatus;
        for (const int row : s.order) {
            const auto i = static_cast<std::size_t>(row);
            const ProbeResult r = i < results.size() ? results[i] : ProbeResult{};
            drawCard(app, s.rows[i], r, active[i] != 0, status, width, cardHeight, i);
            // The card's closing item and this one each add ItemSpacing.y, so this height makes
            // the space between cards gap plus one spacing, as step assumes.
            ImGui::Dummy(ImVec2(0.0f, gap - ImGui::GetStyle().ItemSpacing.y));
            if (!s.open) break;  // an Open closed the dialog; the rows stay valid
        }
        const float left = ImGui::GetContentRegionAvail().y;
        // The hint appears only when more than 1.6 card heights stay free, which means few or no
        // rows. Its icon and text are centred in that space.
        if (left > 1.6f * cardHeight) {
            const char* hint = tr("wallets_empty_hint");
            const ImVec2 p = ImGui::GetCursorScreenPos();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            ImFont* icons = Typography::instance().iconFont(IconSize::Medium);
            const float iconSize = icons ? icons->LegacySize : ImGui::GetFontSize();
            const float y = p.y + (left - iconSize - ImGui::GetFontSize() - 6.0f * sc) * 0.5f;
            if (icons) {
                dl->AddText(icons, iconSize, ImVec2(p.x + (width - iconSize) * 0.5f, y), c.onSurfaceDisabled,
                            kIconFolderSearch);
            }
            dl->AddText(ImVec2(p.x + (width - textWidth(hint)) * 0.5f, y + iconSize + 6.0f * sc), c.onSurfaceDisabled,
                        hint);
        }
    }
    ImGui::EndChild();
    ImGui::Spacing();

    // Create row.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("wallets_new_label"));
    ImGui::SameLine();
    const float createWidth = 140.0f * sc;
    // The input fills the width left after the Create button and an 8-unit gap, but never shrinks
    // below 80 scaled units.
    ImGui::SetNextItemWidth(std::max(80.0f * sc, ImGui::GetContentRegionAvail().x - createWidth - 8.0f * sc));
    ImGui::InputTextWithHint("##newWalletName", tr("wallets_new_hint"), s.newName, sizeof(s.newName));
    ImGui::SameLine();
    const std::string createLabel = std::string(tr("wallets_create")) + "##createWallet";
    if (DialogButton(createLabel.c_str(), ImVec2(createWidth, 0.0f))) createWallet(app, s.newName);

    const std::string scanLabel = std::string(tr("wallets_scan_folder")) + "##scanFolder";
    if (DialogButton(scanLabel.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 0.0f))) {
        // The picker starts in the data folder, and its choice goes through folderChosen; render()
        // draws only the picker until it closes.
        FolderPicker::open(dataDir(), [](const std::string& folder) { WalletsDialog::folderChosen(folder); });
    }
    drawExtraFolders(app);

    // Footer.
    ImGui::Spacing();
    // Refresh only sets the flag; the scan runs at the next frame's start.
    if (iconButton(kIconRefresh, "##walletsRefresh", tr("refresh"))) s.rescanRequested = true;
    ImGui::SameLine();
    const std::string revealLabel = std::string(tr("wallets_reveal")) + "##walletsReveal";
    if (DialogButton(revealLabel.c_str(), ImVec2(150.0f * sc, 0.0f))) util::Platform::openFolder(dataDir(), false);
    // Places the Close button against the right edge of the content region.
    ImGui::SameLine(ImGui::GetContentRegionMax().x - 110.0f * sc);
    const std::string closeLabel = std::string(tr("close")) + "##walletsClose";
    // Clears the same flag the overlay's own close control writes through spec.open.
    if (DialogButton(closeLabel.c_str(), ImVec2(110.0f * sc, 0.0f))) s.open = false;

    EndOverlayDialog();
}

}  // namespace quorvex::ui
