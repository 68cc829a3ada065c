// The transaction refreshes: the full pass and the poll of the newest entries.
#include "app/app.h"

namespace quorvex {

// Not built yet: nothing is fetched.
void App::refreshTransactionData() {}

void App::refreshRecentTransactionData() {}

}  // namespace quorvex
