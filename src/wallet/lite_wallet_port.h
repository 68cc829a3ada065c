#pragma once
// What the light-wallet first run needs of a controller: the wallet-open
// flag, the lifecycle status, the last error and four operations. The
// controller implements it; tests give the view a fake.
#include <string>

#include "wallet/lite_lifecycle.h"
#include "wallet/lite_replies.h"

namespace quorvex::wallet {

class LiteWalletPort {
public:
    virtual ~LiteWalletPort() = default;
    virtual bool walletOpen() const = 0;
    // Empty while no open, create or restore runs.
    virtual std::string lifecycleStatusText() const = 0;
    virtual std::string lastErrorText() const = 0;
    virtual bool walletExists() const = 0;
    virtual bool beginCreateLifecycle() = 0;
    // The seed phrase is the caller's to wipe.
    virtual LiteSeedResult exportSeed() const = 0;
    virtual bool beginRestoreWalletAsync(LiteWalletRestoreRequest request) = 0;
};

}  // namespace quorvex::wallet
