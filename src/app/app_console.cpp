// The console page on the App: its executor, its frame and the display
// options the settings keep for it.
#include "app/app.h"

#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_executor.h"
#include "util/settings.h"

namespace quorvex {

// ---- Rules ----

bool isConsolePage(int page) {
    // Both navigation entries, the console and its alias, count as the console page.
    return page == static_cast<int>(NavPage::Console) || page == static_cast<int>(NavPage::ConsoleAlias);
}

bool consoleDisplayNeedsSave(const ConsoleDisplayFacts& f) {
    // Any one of the three live display values differing from its saved copy asks for a save; the
    // scanline switch is not part of this comparison.
    return f.accents != f.savedAccents || f.textColors != f.savedTextColors || !(f.zoom == f.savedZoom);
}

// ---- Page ----

void App::renderConsolePage() {
    // The executor is made on the first render and then reused. Storing runs on every frame, but
    // it writes only when something changed.
    if (!consoleExecutor) consoleExecutor = std::make_unique<ui::FullNodeConsoleExecutor>(this);
    console.render(*consoleExecutor);
    storeConsoleDisplaySettings();
}

void App::forgetConsoleSecrets() {
    console.forgetSecrets();
    // The executor exists only once the page has been rendered, so its secrets are wiped only if
    // it is there.
    if (consoleExecutor) consoleExecutor->forgetSecrets();
}

void App::applyConsoleDisplaySettings() {
    // Without settings the console's display globals keep whatever values they already hold.
    if (!settings) return;
    ui::consoleScanlines = settings->scanline_enabled;
    ui::consoleLineAccents = settings->console_line_accents;
    ui::consoleTextColors = settings->console_text_color;
    ui::consoleZoom = settings->console_zoom;
}

void App::storeConsoleDisplaySettings() {
    if (!settings) return;
    ConsoleDisplayFacts facts;
    facts.accents = ui::consoleLineAccents;
    facts.textColors = ui::consoleTextColors;
    facts.zoom = ui::consoleZoom;
    facts.savedAccents = settings->console_line_accents;
    facts.savedTextColors = settings->console_text_color;
    facts.savedZoom = settings->console_zoom;
    // Storing runs on every frame, so this early return keeps an unchanged frame from saving the
    // settings file again.
    if (!consoleDisplayNeedsSave(facts)) return;
    settings->console_line_accents = facts.accents;
    settings->console_text_color = facts.textColors;
    settings->console_zoom = facts.zoom;
    settings->save();
}

}  // namespace quorvex
