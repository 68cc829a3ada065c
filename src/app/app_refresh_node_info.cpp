// The small node refreshes: solo mining figures, peers and bans, the wallet's
// encryption state.
#include "app/app.h"

namespace quorvex {

// Not built yet: nothing is fetched.
void App::refreshPeerInfo() {}

void App::refreshMiningInfo() {}

void App::refreshEncryptionState() {}

}  // namespace quorvex
