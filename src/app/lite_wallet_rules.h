#pragma once
// When the frame tries to open an existing light wallet again.
namespace quorvex::lite_wallet_rules {

struct OpenRetryFacts {
    bool walletOpen = false;
    bool busy = false;          // an open attempt or a lifecycle request runs
    bool walletExists = false;  // the backend has a wallet for the chain
    bool triedBefore = false;
    double now = 0.0;      // seconds of UI time
    double lastTry = 0.0;  // seconds of UI time
    bool lastFailureWarmup = false;
};

// The first attempt at once; then after more than 4 s when the last failure
// was a server warming up, else after more than 20 s.
bool openAttemptDue(const OpenRetryFacts& f);

}  // namespace quorvex::lite_wallet_rules
