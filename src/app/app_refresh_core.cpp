// The core refresh: chain state and balances, or the warm-up poll.
#include "app/app.h"

namespace quorvex {

// Not built yet: nothing is fetched.
void App::refreshCoreData() {}

}  // namespace quorvex
