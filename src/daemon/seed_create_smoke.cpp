/*
 * Runs the seed-creation self-test. An environment flag decides whether the test runs. When it
 * does, one seed wallet is created through the isolated node, progress lines are printed under a
 * fixed prefix, and the outcome is printed as one summary line. The phrase is then wiped before
 * the exit code is returned.
 */
#include "daemon/seed_create_smoke.h"

#include "daemon/isolated_seed.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvex::daemon {

bool isSeedCreateSmokeRequested() {
    const char* value = std::getenv("QUORVEX_SEED_CREATE_SMOKE");
    return value && std::strcmp(value, "1") == 0;
}

void seedCreateSmokeLog(const std::string& message) {
    std::printf("[seed-create-smoke] %s\n", message.c_str());
    std::fflush(stdout);
}

int countSeedWords(const std::string& phrase) {
    int words = 0;
    bool inWord = false;
    for (char c : phrase) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

int runSeedCreateSmoke() {
    // A failed start-up of libsodium surfaces in the isolated run itself.
    [[maybe_unused]] const int sodiumReady = sodium_init();
    std::printf("[seed-create-smoke] starting isolated create...\n");
    std::fflush(stdout);
    IsolatedSeedWalletResult result = createSeedWalletViaIsolatedNode(false, seedCreateSmokeLog);
    std::printf("[seed-create-smoke] ok=%d words=%d addr=%s err=%s\n", result.ok ? 1 : 0,
                countSeedWords(result.mnemonic), result.address.c_str(), result.error.c_str());
    std::fflush(stdout);
    // The phrase is overwritten in place before clear(), because clear() only sets the length to
    // zero; only its word count was ever printed.
    if (!result.mnemonic.empty()) sodium_memzero(result.mnemonic.data(), result.mnemonic.size());
    result.mnemonic.clear();
    return result.ok ? 0 : 1;
}

} // namespace quorvex::daemon
