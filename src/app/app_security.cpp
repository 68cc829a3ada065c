// The App's wallet-security accessors. The gateway adapters the security
// actions build live in app_security_adapters.cpp.
#include "app/app.h"

#include "wallet/secure_vault.h"

namespace quorvex {

bool App::hasPinVault() const { return vault && vault->exists(); }

bool App::canVerifyCredential() const { return hasPinVault() || walletState.encrypted; }

}  // namespace quorvex
