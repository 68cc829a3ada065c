// What the content area shows: the lock screen, the blocking overlays, or the
// page of the navigation table.
#include "app/app.h"

#include "app/main_window_rules.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/chat/chat_page.h"
#include "ui/pages/contacts/contacts_page.h"
#include "ui/pages/explorer/explorer_page.h"
#include "ui/pages/history/transactions_page.h"
#include "ui/pages/lite/lite_servers_page.h"
#include "ui/pages/market/market_page.h"
#include "ui/pages/mining/mining_page.h"
#include "ui/pages/network/peers_tab.h"
#include "ui/pages/receive/receive_page.h"
#include "ui/pages/send/send_page.h"
#include "ui/pages/settings/settings_page.h"
#include "util/perf_log.h"
#include "util/logger.h"
#include "util/settings.h"

#include <imgui.h>

namespace quorvex {

namespace {

namespace mw = main_window_rules;

// The navigation table's page functions.
void renderPage(App& app, NavPage page) {
    // Each navigation entry calls its page's render function with the App. The function is chosen
    // from the page alone, so the gate in renderActivePage must already have ruled out the lock
    // screen and the overlays.
    switch (page) {
        case NavPage::Overview: ui::RenderBalanceTab(&app); break;
        case NavPage::Send: ui::RenderSendTab(&app); break;
        case NavPage::Receive: ui::RenderReceiveTab(&app); break;
        case NavPage::History: ui::RenderTransactionsTab(&app); break;
        case NavPage::Contacts: ui::RenderContactsTab(&app); break;
        case NavPage::Chat: ui::RenderChatTab(&app); break;
        case NavPage::Mining: ui::RenderMiningTab(&app); break;
        case NavPage::Market: ui::RenderMarketTab(&app); break;
        case NavPage::Console:
        case NavPage::ConsoleAlias:
            // Both rows draw the one console page.
            app.renderConsolePage();
            break;
        case NavPage::Network: ui::RenderPeersTab(&app); break;
        case NavPage::LiteServers: ui::RenderLiteServersPage(&app); break;
        case NavPage::Explorer: ui::RenderExplorerTab(&app); break;
        case NavPage::Settings: ui::RenderSettingsPage(&app); break;
    }
    // An index above 13 draws nothing.
}

}  // namespace

// Each frame the gate rules get a snapshot of the lock, connection and encryption facts. The
// outcome's side effects are applied before any drawing, so a timed-out check already counts on
// this frame.
void App::renderActivePage() {
    mw::PageGateFacts f;
    f.page = currentPage;
    f.poolMinerRunning = isPoolMinerRunning();
    f.encrypted = walletState.encrypted;
    f.locked = walletState.locked;
    f.connected = walletState.connected;
    f.warmingUp = walletState.warmingUp;
    f.encryptionStateKnown = walletState.encryptionStateKnown;
    f.encryptionCheckTimer = encryptionCheckTimer;
    // The encryption check timer advances by this frame's time inside the rules. Its new value
    // comes back in the outcome and is stored, so the count carries over from frame to frame.
    f.dt = ImGui::GetIO().DeltaTime;
    const mw::PageGateOutcome gate = mw::decidePageGate(f);

    encryptionCheckTimer = gate.encryptionCheckTimer;
    if (gate.clearLockScreenFocus) lockInputFocused = false;
    if (gate.encryptionCheckTimedOut) {
        QLOG("[App] Encryption state check timed out after 15s \xE2\x80\x94 assuming unencrypted\n");
        // Known, unencrypted and assumed are set together: the wait ends, and the figure stays
        // marked as a guess rather than one the node gave.
        walletState.encryptionStateKnown = true;
        walletState.encrypted = false;
        walletState.encryptionStateAssumed = true;
    }

    // This is set before returning so that the first frame without the lock screen knows to wipe
    // what was typed into it.
    if (gate.view == mw::PageView::LockScreen) {
        renderLockScreen();
        lockScreenDrawnLastFrame = true;
        return;
    }
    if (lockScreenDrawnLastFrame) {
        // The screen went away (unlocked, or the pool miner started): nothing
        // typed into it stays behind.
        wipeLockInputs();
        lockScreenDrawnLastFrame = false;
    }
    // The overlays take the whole content area, and no page is drawn under them.
    if (gate.view == mw::PageView::BlockingOverlays) {
        renderBlockingOverlays();
        return;
    }
    // The zone lives until the function returns, so it times only the page drawing.
    const PerfLog::Zone zone("Render.ActiveTab");
    renderPage(*this, currentPage);
}

}  // namespace quorvex
