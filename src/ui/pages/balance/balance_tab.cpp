// The home page entry: pick the layout, step between layouts with the arrow
// keys, and hand the page to the chosen layout.
#include "ui/pages/balance/balance_page.h"

#include <cstdio>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_rules.h"
#include "ui/pages/balance_layouts.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

namespace br = balance_rules;

struct LayoutEntry {
    const char* id;
    void (*render)(App*);
};

constexpr LayoutEntry kLayouts[] = {
    {"classic", RenderBalanceClassic},
    {"donut", RenderBalanceDonut},
    {"consolidated", RenderBalanceConsolidated},
    {"dashboard", RenderBalanceDashboard},
    {"vertical-stack", RenderBalanceVerticalStack},
    {"vertical-2x2", RenderBalanceVertical2x2},
    {"shield", RenderBalanceShield},
    {"timeline", RenderBalanceTimeline},
    {"two-row", RenderBalanceTwoRow},
    {"minimal", RenderBalanceMinimal},
};

// Steps current through getBalanceLayouts() when an arrow key is pressed; holding the key repeats
// the step. Nothing happens while a text field wants input or Ctrl is held, so typing and Ctrl
// shortcuts never switch the layout.
void switchLayoutByKeys(App* app, std::string& current) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput || io.KeyCtrl) return;
    const bool left = ImGui::IsKeyPressed(ImGuiKey_LeftArrow, true);
    const bool right = ImGui::IsKeyPressed(ImGuiKey_RightArrow, true);
    const auto& options = getBalanceLayouts();
    const auto next = br::stepLayout(options, current, left, right);
    // stepLayout gives nothing when no step was taken; then nothing is stored or announced.
    if (!next) return;
    current = *next;
    // In memory only: the next save of the settings writes it.
    if (app->settings) app->settings->balance_layout = current;
    // snprintf cuts a translated message longer than 127 characters instead of writing past the
    // buffer.
    char message[128];
    std::snprintf(message, sizeof message, util::tr("balance_layout_switched"),
                  br::layoutDisplayName(options, current).c_str());
    NotificationManager::instance().push(message, NotificationType::Info,
                                         notificationDuration("duration-info", 1.0f));
}

}  // namespace

void RenderBalanceTab(App* app) {
    if (!app) return;
    // The stored id, or an empty string when there are no settings, resolved by currentLayoutId
    // against the default layout.
    std::string current =
        br::currentLayoutId(app->settings ? app->settings->balance_layout : std::string(), getDefaultBalanceLayout());
    // Keys are handled before dispatch, so a newly chosen layout draws in this same frame.
    switchLayoutByKeys(app, current);
    // An id found nowhere in kLayouts falls through to the classic layout below.
    for (const LayoutEntry& entry : kLayouts) {
        if (current == entry.id) {
            entry.render(app);
            return;
        }
    }
    RenderBalanceClassic(app);
}

}  // namespace quorvex::ui
