/*
 * Holds the screenshot sweep's list of surfaces and the small decisions around capturing them:
 * which surfaces and skins are taken, where each image goes, what the index lists, and how long a
 * frame waits before capture. kSurfaceTable pairs each surface id with the page it starts from and
 * its settle frame count, and findSurfaceRow looks ids up in it. imagePath and indexMarkdown both
 * name files through fileSegment, so the index's paths match the written files relative to the
 * output directory. settleStep and holdWhileMoving are per-frame steps whose returned counters the
 * caller feeds into the next call. captureRecord and windowsPastTheDisplay describe and check a
 * captured frame.
 */
#include "app/sweep_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace quorvex::sweep_rules {

namespace {
// Short aliases keep each table row on one line. Whole pages wait kPageSettleFrames, and all other
// surfaces wait kNamedSettleFrames.
constexpr int P = kPageSettleFrames;
constexpr int N = kNamedSettleFrames;
}  // namespace

// Each row holds an id, a base page and the frames to settle. std::array rejects more than
// kSurfaceCount rows at compile time.
const std::array<SurfaceRow, kSurfaceCount> kSurfaceTable = {{
    {"overview", NavPage::Overview, P},
    {"send", NavPage::Send, P},
    {"receive", NavPage::Receive, P},
    {"history", NavPage::History, P},
    {"contacts", NavPage::Contacts, P},
    {"chat", NavPage::Chat, P},
    {"mining", NavPage::Mining, P},
    {"market", NavPage::Market, P},
    {"console", NavPage::Console, P},
    {"network", NavPage::Network, P},
    {"explorer", NavPage::Explorer, P},
    {"settings", NavPage::Settings, P},
    {"modal-import-key", NavPage::Overview, N},
    {"modal-import-viewkey", NavPage::Overview, N},
    {"modal-export-key", NavPage::Overview, N},
    {"modal-export-transactions", NavPage::Settings, N},
    {"modal-tx-details", NavPage::History, N},
    {"modal-export-all-keys", NavPage::Settings, N},
    {"modal-bootstrap", NavPage::Settings, N},
    {"modal-bootstrap-progress", NavPage::Settings, N},
    {"modal-bootstrap-success", NavPage::Settings, N},
    {"modal-bootstrap-failed", NavPage::Settings, N},
    {"modal-backup", NavPage::Overview, N},
    {"modal-faq", NavPage::Overview, N},
    {"modal-encrypt", NavPage::Settings, N},
    {"modal-change-passphrase", NavPage::Settings, N},
    {"modal-decrypt", NavPage::Settings, N},
    {"modal-pin-setup", NavPage::Settings, N},
    {"modal-pin-change", NavPage::Settings, N},
    {"modal-pin-remove", NavPage::Settings, N},
    {"modal-qr-popup", NavPage::Receive, N},
    {"modal-request-payment", NavPage::Receive, N},
    {"modal-validate-address", NavPage::Receive, N},
    {"modal-address-label", NavPage::Overview, N},
    {"modal-antivirus", NavPage::Mining, N},
    {"modal-switch-stopnode", NavPage::Settings, N},
    {"modal-switch-progress", NavPage::Settings, N},
    {"modal-shield", NavPage::Send, N},
    {"modal-merge", NavPage::Send, N},
    {"modal-transfer", NavPage::Overview, N},
    {"modal-key-export", NavPage::Overview, N},
    {"contacts-cards", NavPage::Contacts, N},
    {"contacts-list", NavPage::Contacts, N},
    {"contacts-table", NavPage::Contacts, N},
    {"contacts-edit-icon", NavPage::Contacts, N},
    {"contacts-edit-badge", NavPage::Contacts, N},
    {"contacts-edit-image", NavPage::Contacts, N},
    {"modal-about", NavPage::Overview, N},
    {"modal-settings", NavPage::Settings, N},
    {"modal-seed-backup", NavPage::Overview, N},
    {"modal-migrate-intro", NavPage::Settings, N},
    {"modal-migrate-intro-seeded", NavPage::Settings, N},
    {"modal-migrate-intro-oldnode", NavPage::Settings, N},
    {"modal-migrate-showseed", NavPage::Settings, N},
    {"modal-migrate-sweep", NavPage::Settings, N},
    {"modal-migrate-nofunds", NavPage::Settings, N},
    {"modal-migrate-confirming", NavPage::Settings, N},
    {"modal-migrate-done", NavPage::Settings, N},
    {"modal-migrate-error", NavPage::Settings, N},
    {"modal-wallets", NavPage::Settings, N},
    {"modal-wallets-many", NavPage::Settings, N},
    {"wizard-appearance", NavPage::Overview, N},
    {"wizard-bootstrap", NavPage::Overview, N},
    {"wizard-encrypt", NavPage::Overview, N},
    {"wizard-pin", NavPage::Overview, N},
    {"overlay-lock", NavPage::Overview, N},
    {"overlay-warmup", NavPage::Overview, N},
    {"overlay-not-ready", NavPage::Overview, N},
    {"popup-send-confirm", NavPage::Send, N},
    {"market-rows-compact", NavPage::Market, N},
    {"market-rows-detailed", NavPage::Market, N},
    {"market-rows-featured", NavPage::Market, N},
    {"modal-console-commands", NavPage::Console, N},
    {"modal-debug-gate", NavPage::Settings, N},
    {"modal-daemon-update", NavPage::Settings, N},
    {"modal-xmrig-update", NavPage::Mining, N},
    {"modal-daemon-update-installing", NavPage::Settings, N},
    {"modal-daemon-update-installed", NavPage::Settings, N},
    {"modal-xmrig-update-installing", NavPage::Mining, N},
    {"modal-xmrig-update-installed", NavPage::Mining, N},
    {"modal-folder-picker", NavPage::Settings, N},
    {"overview-donut", NavPage::Overview, N},
    {"overview-consolidated", NavPage::Overview, N},
    {"overview-dashboard", NavPage::Overview, N},
    {"overview-vertical-stack", NavPage::Overview, N},
    {"overview-vertical-2x2", NavPage::Overview, N},
    {"overview-shield", NavPage::Overview, N},
    {"overview-timeline", NavPage::Overview, N},
    {"overview-two-row", NavPage::Overview, N},
    {"overview-minimal", NavPage::Overview, N},
    {"settings-wallet", NavPage::Settings, N},
    {"settings-backup", NavPage::Settings, N},
    {"settings-node", NavPage::Settings, N},
    {"modal-portfolio-manager", NavPage::Market, N},
    {"network-banned", NavPage::Network, N},
    {"modal-block-info", NavPage::Explorer, N},
    {"explorer-block-detail", NavPage::Explorer, N},
    {"explorer-filter", NavPage::Explorer, N},
    {"lite-servers", NavPage::LiteServers, N},
    {"modal-block-db-reindex", NavPage::Overview, N},
    {"modal-chat-new", NavPage::Chat, N},
    {"modal-chat-blocked", NavPage::Chat, N},
    {"modal-chat-delete", NavPage::Chat, N},
    {"modal-chat-trust", NavPage::Chat, N},
    {"settings-explorer", NavPage::Settings, N},
    {"settings-about", NavPage::Settings, N},
    {"settings-chat", NavPage::Settings, N},
    {"mining-solo", NavPage::Mining, N},
    {"mining-pool", NavPage::Mining, N},
    {"mining-benchmark", NavPage::Mining, N},
}};

// A linear scan that returns the first row whose id equals id, or nullptr when none does. The
// pointer refers to the static table and stays valid.
const SurfaceRow* findSurfaceRow(std::string_view id) {
    for (const SurfaceRow& row : kSurfaceTable) {
        if (id == row.id) return &row;
    }
    return nullptr;
}

// An exact membership test against kNotBuiltSurfaces.
bool surfaceNotBuiltYet(std::string_view id) {
    return std::find(kNotBuiltSurfaces.begin(), kNotBuiltSurfaces.end(), id) != kNotBuiltSurfaces.end();
}

std::vector<std::string> chooseSkins(const std::vector<SkinEntry>& catalogue, bool currentOnly,
                                     const std::string& activeId, std::string_view onlyFilter) {
    // Only entries marked valid count. With none valid, the result is empty whatever the flags
    // say.
    std::vector<std::string> skins;
    for (const SkinEntry& skin : catalogue) {
        if (skin.valid) skins.push_back(skin.id);
    }
    if (skins.empty()) return skins;
    // currentOnly narrows the list to activeId as given, without checking it against the
    // catalogue.
    if (currentOnly) skins = {activeId};
    // A non-empty filter overrides both and leaves only "dark".
    if (!onlyFilter.empty()) skins = {"dark"};
    return skins;
}

bool keepsSurface(std::string_view id, std::string_view onlyFilter) {
    // Keeps id when it appears anywhere inside the filter text, so the filter "send,history" keeps
    // both. An id that is part of a longer listed id also matches; for example, "overview" matches
    // under the filter "overview-donut".
    return onlyFilter.find(id) != std::string_view::npos;
}

std::string fileSegment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The unsigned char cast keeps isalnum defined for non-ASCII bytes. Anything other than
        // letters, digits, '-' and '_' becomes '_', so "modal tx/1" gives "modal_tx_1".
        const auto u = static_cast<unsigned char>(c);
        out.push_back(std::isalnum(u) || c == '-' || c == '_' ? c : '_');
    }
    // An empty id still gets a name, so it never yields an empty path segment.
    return out.empty() ? std::string("default") : out;
}

std::string imagePath(const std::string& outputDir, std::string_view surfaceId, std::string_view skinId) {
    // Both ids pass through fileSegment, so they cannot add directories. Output "out", surface
    // "send" and skin "dark" give out/send/dark.png with the platform's separator.
    const std::filesystem::path path = std::filesystem::path(outputDir) / fileSegment(surfaceId) /
                                       (fileSegment(skinId) + ".png");
    return path.string();
}

const char* pageName(int page) {
    static constexpr std::array<const char*, 14> kNames = {"overview", "send",    "receive", "history", "contacts",
                                                           "chat",     "mining",  "market",  "console", "console",
                                                           "network",  "network", "explorer", "settings"};
    // Indexed by the page's int value. Indices 8 and 9 both give "console", 10 and 11 give
    // "network", and anything outside 0..13 gives "page".
    if (page < 0 || page >= static_cast<int>(kNames.size())) return "page";
    return kNames[static_cast<std::size_t>(page)];
}

std::string indexMarkdown(const std::vector<IndexSurface>& surfaces, const std::vector<std::string>& skins) {
    std::string out = "# Full UI sweep\n\n";
    // For example "2 surfaces x 3 skins". Each surface then lists one bullet per skin, in the
    // order of skins.
    out += std::to_string(surfaces.size()) + " surfaces x " + std::to_string(skins.size()) + " skins\n\n";
    for (const IndexSurface& s : surfaces) {
        out += "## " + s.id + "  (base: " + pageName(s.page) + ")\n\n";
        for (const std::string& skin : skins) {
            // Paths are relative to the output directory, built with fileSegment as in imagePath,
            // and always use '/'.
            out += "- " + skin + ": `" + fileSegment(s.id) + "/" + fileSegment(skin) + ".png`\n";
        }
        out += "\n";
    }
    return out;
}

SettleStep settleStep(int settleLeft) {
    // With settleLeft 2, the calls give not done with 1, then not done with 0, then done. The
    // count reaches 0 one frame before the step reports done, and negative counts are returned
    // unchanged.
    if (settleLeft < 1) return {true, settleLeft};
    return {false, settleLeft - 1};
}

MovingHold holdWhileMoving(bool moving, int movingFrames) {
    // A still frame releases the hold but keeps movingFrames as it was; this function never lowers
    // the counter.
    if (!moving) return {false, false, movingFrames};
    // After kMaxMovingFrames moving frames, the hold is released with the second flag set instead
    // of waiting longer.
    if (movingFrames >= kMaxMovingFrames) return {false, true, movingFrames};
    return {true, false, movingFrames + 1};
}

}  // namespace quorvex::sweep_rules

namespace quorvex::sweep_rules {

// Builds one line per capture from the three shown balances, the connection text and the status
// text.
std::string captureRecord(const CaptureFacts& facts) {
    char balances[128];
    // Each balance is printed with eight decimals, so 12.5 prints as 12.50000000.
    std::snprintf(balances, sizeof balances, "shown %.8f / %.8f / %.8f", facts.shownTotal, facts.shownShielded,
                  facts.shownTransparent);
    // An empty status text is written as "-", so the field is never blank.
    return std::string(balances) + "; connection " + facts.connectionText + "; status " +
           (facts.statusText.empty() ? std::string("-") : facts.statusText);
}

std::vector<std::string> windowsPastTheDisplay(const std::vector<DrawnWindow>& windows, float width, float height) {
    // One pixel of slack tolerates rounding at the edges: a right edge at 1920.9 on a 1920-wide
    // display passes, while 1921.5 does not.
    constexpr float kSlack = 1.0f;
    std::vector<std::string> out;
    for (const DrawnWindow& w : windows) {
        const bool outside =
            w.x0 < -kSlack || w.y0 < -kSlack || w.x1 > width + kSlack || w.y1 > height + kSlack;
        // Dialog cards are also flagged when more than the slack is hidden below them, even if
        // their rectangle lies inside the display.
        const bool past = outside || (w.dialogCard && w.hiddenBelow > kSlack);
        if (past) out.push_back(w.name);
    }
    return out;
}

}  // namespace quorvex::sweep_rules
