// The App's side of a light wallet: the frame's steps over the controller
// and the lock. Nothing creates a controller in this build, so these run
// only in tests that give the App one.
#include "app/app.h"
#include "app/lite_wallet_rules.h"

#include "i18n/i18n.h"
#include "services/lite_wallet_snapshot.h"
#include "ui/widgets/notifications.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

namespace quorvex {

namespace {

// What the chat reads of a light wallet's history.
std::vector<chat::LiteChatTransaction> chatTransactions(const wallet::LiteWalletModel& model) {
    std::vector<chat::LiteChatTransaction> out;
    out.reserve(model.transactions.size());
    for (const wallet::LiteBundleTransaction& t : model.transactions) {
        chat::LiteChatTransaction c;
        c.txid = t.txid;
        c.received = t.kind == wallet::LiteTxKind::Receive;
        c.time = t.datetime;
        c.unconfirmed = t.unconfirmed;
        c.memo = t.memo;
        if (t.position && *t.position >= 0) c.position = static_cast<std::uint64_t>(*t.position);
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

void App::updateLiteWallet() {
    wallet::LiteWalletController& c = *liteController;
    c.handleOpenResult();
    c.applyPendingLifecycleResult();

    lite_wallet_rules::OpenRetryFacts retry;
    retry.walletOpen = c.walletOpen();
    retry.busy = c.opening() || c.requesting();
    retry.triedBefore = liteSession.openTried;
    retry.now = uiTime();
    retry.lastTry = liteSession.lastOpenTry;
    retry.lastFailureWarmup = c.openErrorIsWarmup();
    // Asked last: the probe is a backend call.
    retry.walletExists = !retry.walletOpen && !retry.busy && c.walletExists();
    if (lite_wallet_rules::openAttemptDue(retry)) {
        liteSession.openTried = true;
        liteSession.lastOpenTry = retry.now;
        c.beginOpenLifecycle();
    }

    walletState.connected = c.walletOpen();
    if (walletState.connected) {
        liteOpenError.clear();
        connectionStatus = "Connected";
    } else {
        if (!c.openError().empty() && c.openError() != liteOpenError) {
            liteOpenError = c.openError();
            ui::NotificationManager::instance().error(std::string(util::tr("appx_wallet_open_failed_prefix")) + liteOpenError,
                                                      8.0f);
        }
        connectionStatus.clear();
    }

    wallet::LiteWalletModel model;
    if (c.takeRefreshUpdate(model)) {
        services::buildWalletSnapshot(model, walletState);
        if (model.hasTransactions) harvestChatMemos(chatTransactions(model));
    }

    wallet::LiteBroadcastResult outcome;
    if (c.takeBroadcastResult(outcome)) {
        if (!outcome.ok) wallet::ActivityLog::instance().append("Send/shield failed: " + outcome.error);
        const int kind = liteSession.pendingKind;
        SendCompletion completion = std::move(liteSession.pendingCompletion);
        liteSession.pendingKind = 0;
        liteSession.pendingCompletion = nullptr;
        // Chat sends (1, 2) report through the chat's own path; 3 wants nothing.
        if (kind == 0 && completion) completion(outcome.ok, outcome.ok ? outcome.txid : outcome.error);
    }

    if (walletState.encrypted && !liteSession.encryptionSeen) {
        liteSession.encryptionSeen = true;
        if (walletState.locked) liteUnlockRequested = true;
    }
}

bool App::lockLiteWallet() {
    if (!liteController || !liteController->lock()) return false;
    walletState.locked = true;
    // Chat is provisioned again after the next unlock.
    chat.context.identity.reset();
    chat.context.messages.clear();
    chat.store.lock();
    chat.ready = false;
    chat.secretUnavailable = false;
    return true;
}

}  // namespace quorvex
