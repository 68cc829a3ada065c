#pragma once
// The node and miner update dialogs: the published releases on the left
// with installed / pre-release / latest badges, the chosen one's notes
// (without their checksum section) on the right, and its install with
// progress and Cancel, then a node restart offer or the miner's version
// recorded in the settings. Each dialog owns its updater while it is open,
// made with the signing key of its setting. Static state, main thread only;
// the App draws the miner dialog, then the node dialog, every frame.
#include "ui/pages/updates/update_dialog_rules.h"
#include "updates/updater.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvex {
class App;
}

namespace quorvex::ui {

class DaemonUpdateDialog {
public:
    // Opens it for real: a new updater loads the release list.
    static void show(App* app, const std::string& installedVersion);
    // Opens it on given releases with no updater (the screenshot sweep):
    // the list can be browsed, nothing can be installed. keySet false shows
    // the dialog as it is without a release-signing key.
    static void showPreview(App* app, std::vector<util::DaemonRelease> releases, const std::string& installedVersion,
                            bool keySet = true);
    // In preview mode, the status to show (the installing and installed views).
    static void setPreviewStatus(const util::DaemonUpdater::Status& status);
    static void render();
    // Closes it (the updater goes at the next render) and leaves preview mode.
    static void close();
    // True once after an install succeeded; the settings page reads the
    // installed node again.
    static bool takeInstalledSignal();
    // What the release list loaded in this run (the dialog's own check) says
    // of an installed node version: NotChecked until one was loaded.
    static update_rules::CheckState checkState(const std::string& installedVersion);

    static bool isOpen();
    // Test seams: the live updater (null in preview mode or closed), the
    // selected row, and every button or row by name right after it is drawn.
    static util::ReleaseUpdater* updaterForTesting();
    static int selectedForTesting();
    static void setItemObserverForTesting(std::function<void(const char*)> observer);
};

class XmrigUpdateDialog {
public:
    static void show(App* app, const std::string& installedVersion);
    static void showPreview(App* app, std::vector<util::XmrigRelease> releases, const std::string& installedVersion,
                            bool keySet = true);
    static void setPreviewStatus(const util::XmrigUpdater::Status& status);
    static void render();
    static void close();

    static bool isOpen();
    static util::ReleaseUpdater* updaterForTesting();
    static int selectedForTesting();
    static void setItemObserverForTesting(std::function<void(const char*)> observer);
    // Stands in for the App's "the pool miner runs" (empty: ask the App).
    static void setMinerRunningForTesting(std::function<bool()> running);
    // The version the "Installed" line shows (the Mining page's current one).
    static std::string installedShownForTesting();
};

// Demonstration releases for previews: a pre-release, the latest release, the
// one installed in the demonstration and one without a build for this platform.
std::vector<util::DaemonRelease> demoDaemonReleases();
std::vector<util::XmrigRelease> demoXmrigReleases();
// The installed versions the demonstrations assume.
inline constexpr const char* kDemoDaemonVersion = "v1.0.4-0123abcd";
inline constexpr const char* kDemoXmrigVersion = "v6.25.3";
// The newest stable releases among the demonstration ones.
inline constexpr const char* kDemoDaemonLatestStable = "v1.0.5";
inline constexpr const char* kDemoXmrigLatestStable = "v6.25.4";

}  // namespace quorvex::ui
