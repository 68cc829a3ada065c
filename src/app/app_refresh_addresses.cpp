// The address refresh: both address lists with their balances.
#include "app/app.h"

namespace quorvex {

// Not built yet: nothing is fetched.
void App::refreshAddressData() {}

}  // namespace quorvex
