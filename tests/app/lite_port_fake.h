#pragma once
// A stand-in for the light-wallet controller as the first run sees it: its
// flags set by the test, its operations recorded.
#include "wallet/lite_wallet_port.h"

#include <string>
#include <vector>

namespace quorvex::test {

class FakeLitePort : public wallet::LiteWalletPort {
public:
    bool open = false;
    bool exists = false;
    std::string status;
    std::string lastError;
    bool createStarts = true;
    bool restoreStarts = true;
    wallet::LiteSeedResult seed;
    int creates = 0;
    std::vector<wallet::LiteWalletRestoreRequest> restores;

    bool walletOpen() const override { return open; }
    std::string lifecycleStatusText() const override { return status; }
    std::string lastErrorText() const override { return lastError; }
    bool walletExists() const override { return exists; }
    bool beginCreateLifecycle() override {
        ++creates;
        return createStarts;
    }
    wallet::LiteSeedResult exportSeed() const override { return seed; }
    bool beginRestoreWalletAsync(wallet::LiteWalletRestoreRequest request) override {
        restores.push_back(std::move(request));
        return restoreStarts;
    }
};

// 24 words, two of them the same ("abandon" at 1 and 13).
inline const char* kFirstRunPhrase =
    "abandon ability able about above absent absorb abstract absurd abuse access accident "
    "abandon account accuse achieve acid acoustic acquire across act action actor actress";

}  // namespace quorvex::test
