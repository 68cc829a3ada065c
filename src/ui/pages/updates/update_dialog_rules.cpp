/*
 * Decides, without drawing anything, what the node and miner update dialogs show for a release
 * list and an installed version. Rows are built from the releases with the installed match and the
 * platform-build flag already worked out. The badge, status line, note, button label and "older"
 * test then read a row together with its index and the newest stable index. Version order comes
 * from a strict three-number parse; where either side fails to parse, the code falls back to list
 * position or gives no verdict. The view and busy tests map updater states, and the notes text is
 * cut at its checksum section.
 */
#include "ui/pages/updates/update_dialog_rules.h"

#include <array>
#include <cctype>
#include <optional>

namespace quorvex::ui::update_rules {

namespace {

// The three numbers of a normalised version ("v1.2.3" or "1.2.3"); nothing
// when the text has no such run.
std::optional<std::array<unsigned long long, 3>> versionNumbers(const std::string& text) {
    std::string v = util::normalizeVersion(text);
    // A leading 'v' left after normalising is dropped before the parse, so only digits and dots
    // may remain.
    if (!v.empty() && v[0] == 'v') v.erase(0, 1);
    std::array<unsigned long long, 3> parts{};
    std::size_t part = 0;
    bool digit = false;
    for (char c : v) {
        if (c == '.') {
            if (!digit || ++part > 2) return std::nullopt;
            digit = false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Absurdly long numbers are no version.
            if (parts[part] > 100000000000ull) return std::nullopt;
            // The guard above keeps this within 64 bits: at most 100000000000 times 10 plus 9.
            parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
            digit = true;
        } else {
            // Any other character ends the parse, so "1.2.3-rc1" yields no numbers and callers
            // fall back to list order or no verdict.
            return std::nullopt;
        }
    }
    // Exactly two dots with digits after the last one: "1.2" and "1.2." both fail, while "1.2.3"
    // gives {1, 2, 3}.
    if (part != 2 || !digit) return std::nullopt;
    return parts;
}

}  // namespace

bool installedVersionKnown(Kind kind, const std::string& installedVersion) {
    return kind == Kind::Node ? !util::normalizeVersion(installedVersion).empty() : !installedVersion.empty();
}

bool isInstalledRelease(Kind kind, const std::string& tag, const std::string& installedVersion) {
    if (!installedVersionKnown(kind, installedVersion)) return false;
    // Node tags match once both are normalised, so differences the normaliser removes are ignored;
    // the miner needs the same text byte for byte.
    if (kind == Kind::Node) return util::normalizeVersion(tag) == util::normalizeVersion(installedVersion);
    return tag == installedVersion;
}

ReleaseRow makeRow(Kind kind, const util::Release& release, const std::string& installedVersion) {
    ReleaseRow row;
    row.tag = release.tagName;
    row.name = release.name;
    // substr copes with a shorter text, and an empty publication time gives an empty date, which
    // the dialogs then leave out.
    row.date = release.publishedAt.substr(0, 10);
    row.prerelease = release.prerelease;
    const std::string tag = kind == Kind::Node ? util::daemonPlatformTag() : util::xmrigPlatformTag();
    // A negative index from pickPlatformAsset means the release has no asset for this platform.
    row.hasPlatformBuild = util::pickPlatformAsset(release, tag) >= 0;
    row.installed = isInstalledRelease(kind, release.tagName, installedVersion);
    return row;
}

std::vector<ReleaseRow> makeRows(Kind kind, const std::vector<util::Release>& releases,
                                 const std::string& installedVersion) {
    std::vector<ReleaseRow> rows;
    rows.reserve(releases.size());
    for (const util::Release& r : releases) rows.push_back(makeRow(kind, r, installedVersion));
    return rows;
}

int newestStableIndex(const std::vector<ReleaseRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].prerelease) return static_cast<int>(i);
    }
    // 0 is also returned for an empty list, so a caller must check the size before indexing with
    // it.
    return 0;
}

int newestStableIndex(const std::vector<util::Release>& releases) {
    for (std::size_t i = 0; i < releases.size(); ++i) {
        if (!releases[i].prerelease) return static_cast<int>(i);
    }
    return 0;
}

Badge rowBadge(const ReleaseRow& row, int index, int newest) {
    if (row.installed) return Badge::Installed;
    if (row.prerelease) return Badge::PreRelease;
    if (index == newest) return Badge::Latest;
    return Badge::None;
}

bool rowIsOlder(Kind kind, int index, const ReleaseRow& row, const std::string& installedVersion, int newest) {
    // The newest stable row and the installed row are never older, and no row is older while the
    // installed version is unknown.
    if (!installedVersionKnown(kind, installedVersion) || index == newest || row.installed) return false;
    const auto mine = versionNumbers(installedVersion);
    const auto theirs = versionNumbers(row.tag);
    // Without comparable versions the list's order is all there is to go by.
    if (!mine || !theirs) return index > newest;
    // std::array compares element by element, so {1, 0, 10} is above {1, 0, 9}, although "10"
    // sorts before "9" as text.
    return *theirs < *mine;
}

StatusLine statusLine(Kind kind, int index, const ReleaseRow& row, const std::string& installedVersion, int newest) {
    if (row.installed) return StatusLine::Installed;
    const bool known = installedVersionKnown(kind, installedVersion);
    if (index == newest) return known ? StatusLine::Newest : StatusLine::NewestUnknown;
    if (rowIsOlder(kind, index, row, installedVersion, newest)) return StatusLine::Older;
    return StatusLine::Name;
}

NoteChoice noteFor(Kind kind, int index, const ReleaseRow& row, const std::string& installedVersion,
                   bool minerRunning, int newest, bool keyPinned) {
    // Checks run in priority order: a running miner blocks everything, then a missing platform
    // build (a warning only if the row is also older), then a missing key, and only then the
    // downgrade or the plain verify note.
    if (kind == Kind::Miner && minerRunning) return {Note::StopMiningFirst, true};
    const bool older = rowIsOlder(kind, index, row, installedVersion, newest);
    if (!row.hasPlatformBuild) return {Note::NoBuild, older};
    if (!keyPinned) return {Note::NoSigningKey, true};
    return older ? NoteChoice{Note::Downgrade, true} : NoteChoice{Note::Verify, false};
}

bool installAllowed(Kind kind, const ReleaseRow& row, bool minerRunning, bool keyPinned) {
    // Mirrors the refusals in noteFor; an older row can still be installed, and only its note
    // warns.
    return row.hasPlatformBuild && keyPinned && !(kind == Kind::Miner && minerRunning);
}

InstallLabel installLabel(int index, const ReleaseRow& row, int newest) {
    if (row.installed) return InstallLabel::Reinstall;
    return index == newest ? InstallLabel::DownloadInstall : InstallLabel::InstallThis;
}

CheckState checkState(Kind kind, bool checked, const std::string& newestStableTag,
                      const std::string& installedVersion) {
    if (!checked || newestStableTag.empty() || !installedVersionKnown(kind, installedVersion)) {
        return CheckState::NotChecked;
    }
    // An exact match settles the case before any parse, so a tag that fails the three-number parse
    // can still be up to date.
    if (isInstalledRelease(kind, newestStableTag, installedVersion)) return CheckState::UpToDate;
    const auto mine = versionNumbers(installedVersion);
    const auto newest = versionNumbers(newestStableTag);
    // When either side cannot be parsed there is no verdict.
    if (!mine || !newest) return CheckState::NotChecked;
    // An installed version above the newest stable one, such as a newer pre-release, counts as up
    // to date.
    return *newest > *mine ? CheckState::UpdateAvailable : CheckState::UpToDate;
}

View viewFor(util::UpdaterState state, bool haveReleases) {
    using S = util::UpdaterState;
    switch (state) {
    case S::Idle:
    case S::Checking:
    case S::UpToDate:
    case S::UpdateAvailable:
    case S::LoadingReleases: return View::Loading;
    case S::NoBuildForPlatform: return View::Unavailable;
    // A failure after the list arrived (an install failure) keeps the body, whose detail pane
    // shows the error; before that, the whole dialog shows the load failure.
    case S::Failed: return haveReleases ? View::Body : View::LoadFailed;
    case S::ReleasesLoaded:
    case S::Downloading:
    case S::Verifying:
    case S::Installing:
    case S::Installed: return View::Body;
    }
    // Reached only for a value outside the listed enumerators.
    return View::Loading;
}

bool isBusy(util::UpdaterState state) {
    return state == util::UpdaterState::Downloading || state == util::UpdaterState::Verifying ||
           state == util::UpdaterState::Installing;
}

std::string releaseNotesText(std::string_view body) {
    std::string out;
    std::size_t start = 0;
    // The "<=" lets a body ending in '\n' visit one last empty line; an empty body gives one empty
    // line and then an empty result.
    while (start <= body.size()) {
        const std::size_t end = body.find('\n', start);
        const std::string_view line =
            body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
        const std::string_view trimmed = line.substr(lead);
        std::string lowered(trimmed);
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto begins = [&lowered](std::string_view prefix) { return lowered.rfind(prefix, 0) == 0; };
        // The test is case-insensitive, so "## Checksums (SHA-256)" stops at its own line. A line
        // starting with '|' (a table row) stops the text even without a heading.
        if (trimmed.rfind('|', 0) == 0 || begins("## checksum") || begins("#### checksum") || begins("checksums") ||
            begins("### sha")) {
            break;
        }
        out.append(line);
        out.push_back('\n');
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Drops the blank lines before the cut, such as the empty line that comes before a "##
    // Checksums" heading.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace quorvex::ui::update_rules
