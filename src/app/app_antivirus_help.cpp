// Help for an antivirus program that blocked the pool miner: opened by a
// pool start whose failure text points at one (see App::startPoolMining).
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "i18n/i18n.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

#include <imgui.h>

namespace quorvex {

namespace {

namespace ad = app_dialog;

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// A step's heading and its points.
void step(const char* heading, std::initializer_list<const char*> points) {
    gap(ui::LayoutTokens::spacingSm * ui::Layout::densityScale());
    ui::Typography::instance().text(ui::TypeStyle::Subtitle2, tr(heading));
    for (const char* point : points) ImGui::BulletText("%s", tr(point));
}

}  // namespace

void App::renderAntivirusHelp() {
    if (!antivirusHelpOpen) return;
    const ui::OverlayDialogSpec spec = ad::dialogSpec(tr("av_title"), &antivirusHelpOpen, 560.0f, "antivirus");
    if (!ui::BeginOverlayDialog(spec)) return;
    ad::closeOnEscape(antivirusHelpOpen);
    ImGui::TextWrapped("%s", tr("av_intro"));
    step("av_step1", {"av_step1_b1", "av_step1_b2", "av_step1_b3"});
    step("av_step2", {"av_step2_b1", "av_step2_b2"});
    step("av_step3", {});
    gap(ui::LayoutTokens::spacingMd * ui::Layout::densityScale());
    // The system security settings have no opener on this platform: Close only.
    if (ad::buttonRow({{tr("close"), 100.0f, true, "close"}}, true, appDialogItemObserver) == 0) antivirusHelpOpen = false;
    ui::EndOverlayDialog();
}

}  // namespace quorvex
