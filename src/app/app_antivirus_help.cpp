// Help for a pool miner the system kept from running: opened by a pool start
// whose failure text points at a security tool or a refused launch (see
// App::startPoolMining). It names this machine's data folder and the miner's
// own file, and what can stop a miner here: a security tool, a noexec mount,
// a missing run permission, and memory running out.
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "daemon/embedded_resources.h"
#include "i18n/i18n.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/platform.h"

#include <imgui.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace quorvex {

namespace {

namespace ad = app_dialog;

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// A translated text with one "%s" (the translation service refuses any other
// signature for these keys), filled with a path.
std::string withPath(const char* key, const std::string& path) {
    char text[1024];
    std::snprintf(text, sizeof text, tr(key), path.c_str());
    return text;
}

// A bullet whose text wraps under itself: paths and long translations stay
// inside the card.
void bullet(const std::string& text) {
    ImGui::Bullet();
    ImGui::SameLine();
    ImGui::TextWrapped("%s", text.c_str());
}

// A step's heading and its points.
void step(const char* heading, std::initializer_list<std::string> points) {
    gap(ui::LayoutTokens::spacingSm * ui::Layout::densityScale());
    ui::Typography::instance().text(ui::TypeStyle::Subtitle2, tr(heading));
    for (const std::string& point : points) bullet(point);
}

// The data folder in its default form: a sweep's picture shows no temporary
// folder of the machine that took it.
constexpr const char* kDemoDataFolder = "~/.config/Corvalune/";

}  // namespace

App::MinerPlaces App::minerPlaces() const {
    MinerPlaces places;
    if (sweepDemoActive) {
        places.dataFolder = kDemoDataFolder;
        places.minerPath = std::string(kDemoDataFolder) + "quorvex/" + EmbeddedResources::kXmrigName;
    } else {
        places.dataFolder = util::Platform::getConfigDir();
        places.minerPath = EmbeddedResources::getDaemonDirectory() + "/" + EmbeddedResources::kXmrigName;
    }
    return places;
}

std::string App::minerBlockedToast() const {
    return std::string("The system blocked ") + EmbeddedResources::kXmrigName + ". Allow it to run from " +
           minerPlaces().dataFolder;
}

void App::renderAntivirusHelp() {
    if (!antivirusHelpOpen) return;
    const ui::OverlayDialogSpec spec = ad::dialogSpec(tr("av_title"), &antivirusHelpOpen, 560.0f, "antivirus");
    if (!ui::BeginOverlayDialog(spec)) return;
    ad::closeOnEscape(antivirusHelpOpen);
    const MinerPlaces places = minerPlaces();
    ImGui::TextWrapped("%s", tr("av_intro"));
    step("av_step1", {tr("av_step1_b1"), tr("av_step1_b2"), withPath("av_step1_b3", places.dataFolder)});
    step("av_step2", {withPath("av_step2_b1", places.minerPath), tr("av_step2_b2")});
    step("av_step3", {});
    gap(ui::LayoutTokens::spacingMd * ui::Layout::densityScale());
    // The system security settings have no opener on this platform: Close only.
    if (ad::buttonRow({{tr("close"), 100.0f, true, "close"}}, true, appDialogItemObserver) == 0) antivirusHelpOpen = false;
    ui::EndOverlayDialog();
}

}  // namespace quorvex
