#pragma once
// Pure decisions of the node and miner update dialogs, kept apart so tables
// can test them: the rows, their badges, which row is the installed one or
// an older one, the status line, the note and the install button, the view
// by updater state, and the release notes without their checksum section.
#include "util/release_list.h"
#include "util/updater.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui::update_rules {

// The node compares normalised versions, the miner exact texts.
enum class Kind { Node, Miner };

struct ReleaseRow {
    std::string tag;
    std::string name;
    std::string date;  // the first 10 characters of the publication time
    bool prerelease = false;
    bool hasPlatformBuild = false;
    bool installed = false;
};

// A version is known for the node when it normalises to something, for the
// miner when it is not empty.
bool installedVersionKnown(Kind kind, const std::string& installedVersion);
bool isInstalledRelease(Kind kind, const std::string& tag, const std::string& installedVersion);
ReleaseRow makeRow(Kind kind, const util::Release& release, const std::string& installedVersion);
std::vector<ReleaseRow> makeRows(Kind kind, const std::vector<util::Release>& releases,
                                 const std::string& installedVersion);

// The newest release that is not a pre-release: the row a dialog selects
// when it opens and the one called latest; the first row when every row is
// a pre-release (0 for no rows). `newest` below is this index.
int newestStableIndex(const std::vector<ReleaseRow>& rows);
int newestStableIndex(const std::vector<util::Release>& releases);

enum class Badge { None, Installed, PreRelease, Latest };
// Installed wins over pre-release, pre-release over latest (the newest
// stable row).
Badge rowBadge(const ReleaseRow& row, int index, int newest = 0);

// A row that is not the newest stable one nor the installed one, and (where
// both sides carry three-part versions) whose version is below the installed
// one; without such versions, a row listed below the newest stable one.
bool rowIsOlder(Kind kind, int index, const ReleaseRow& row, const std::string& installedVersion, int newest = 0);

enum class StatusLine {
    Installed,       // "This version is installed", success colour
    Newest,          // "A new ... is available", primary
    NewestUnknown,   // "Latest version" (nothing known installed), primary
    Older,           // "Older than your installed version", warning
    Name,            // the release's name (or tag), default colour
};
StatusLine statusLine(Kind kind, int index, const ReleaseRow& row, const std::string& installedVersion,
                      int newest = 0);

// NoSigningKey: nothing can be installed until a release-signing key is
// set; the note says so and where, instead of describing a check that could
// not be made.
enum class Note { StopMiningFirst, Downgrade, Verify, NoBuild, NoSigningKey };
struct NoteChoice {
    Note note = Note::Verify;
    bool warning = false;  // warning colour, else on-surface-medium
};
NoteChoice noteFor(Kind kind, int index, const ReleaseRow& row, const std::string& installedVersion,
                   bool minerRunning, int newest = 0, bool keyPinned = true);
// The install button (and Retry after a failed install) can be pressed.
bool installAllowed(Kind kind, const ReleaseRow& row, bool minerRunning, bool keyPinned);

enum class InstallLabel { Reinstall, DownloadInstall, InstallThis };
InstallLabel installLabel(int index, const ReleaseRow& row, int newest = 0);

// What a release check of this run says of the installed version: nothing
// before one was made (or when either version is unknown), else whether the
// newest stable release is newer than it.
enum class CheckState { NotChecked, UpToDate, UpdateAvailable };
CheckState checkState(Kind kind, bool checked, const std::string& newestStableTag,
                      const std::string& installedVersion);

// What the dialog shows for an updater state (with the releases it holds).
enum class View { Loading, Unavailable, LoadFailed, Body };
View viewFor(util::UpdaterState state, bool haveReleases);
// Downloading, verifying or installing: the dialog cannot be dismissed.
bool isBusy(util::UpdaterState state);

// The release body up to its checksum section, trailing blanks removed.
std::string releaseNotesText(std::string_view body);

}  // namespace quorvex::ui::update_rules
