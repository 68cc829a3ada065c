#pragma once
// A light wallet's refreshed picture written into the App's wallet state.
// This is where its base units become coins (÷ 100,000,000, nothing more).
// Each part is written only when the model carries it; the rest of the state
// keeps what it had.
#include "services/wallet_state.h"
#include "wallet/lite_bundle.h"

namespace quorvex::services {

void buildWalletSnapshot(const wallet::LiteWalletModel& model, WalletState& state);

}  // namespace quorvex::services
