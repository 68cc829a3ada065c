// The node's money figures before they are shown: balances that cannot be
// money keep their last good figures, rows and unspent entries that cannot be
// are left out, and one notice a connection says so (counting what was left
// out once the history has been checked).
#include "app/app.h"

#include "i18n/i18n.h"
#include "services/money_checks.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

namespace quorvex {

namespace {

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

void App::noteImpossibleFigures(const std::string& what) {
    if (figureNotice.troubleSince == 0) {
        figureNotice.troubleSince = unixNow();
        figureTrouble = what;
    }
}

void App::leaveOutImpossibleRows(std::vector<TransactionInfo>& rows, bool carriesEarlierRows) {
    std::unordered_set<std::string> keys;
    const std::size_t dropped = services::dropImplausibleTransactions(rows, &keys);
    if (dropped > 0) {
        char what[96];
        std::snprintf(what, sizeof what, "%zu listed entries with impossible amounts", dropped);
        noteImpossibleFigures(what);
    }
    // What this answer lacks, not what any answer ever lacked: rows the node
    // lists with good amounts again are back in the history.
    impossibleRowKeys = services::rowsLeftOutAfter(impossibleRowKeys, keys, rows, carriesEarlierRows);
    walletState.transactionsLeftOut = impossibleRowKeys.size();
    // The history has been checked: the notice can count what it left out.
    if (figureNotice.troubleSince != 0) figureNotice.historyChecked = true;
}

void App::raiseFigureNoticeIfDue() {
    if (!services::figureNoticeDue(figureNotice, unixNow())) return;
    figureNotice.raised = true;
    const std::size_t amounts = impossibleRowKeys.size() + impossibleUnspentEntries;
    QLOG("[App] The node's money figures are refused: %s\n", figureTrouble.c_str());
    char text[512];
    const int all = static_cast<int>(std::min<std::size_t>(amounts + notAddressEntries, INT_MAX));
    std::snprintf(text, sizeof text, util::tr(services::figureNoticeKey(amounts, notAddressEntries)), all,
                  static_cast<int>(std::min<std::size_t>(amounts, INT_MAX)),
                  static_cast<int>(std::min<std::size_t>(notAddressEntries, INT_MAX)));
    ui::NotificationManager::instance().warning(text);
}

void App::resetFigureChecks() {
    figureNotice = {};
    figureTrouble.clear();
    impossibleRowKeys.clear();
    impossibleUnspentEntries = 0;
    notAddressEntries = 0;
}

}  // namespace quorvex
