#pragma once
// The seed-creation self-test: with QUORVEX_SEED_CREATE_SMOKE=1 the program
// creates one seed wallet on the isolated node instead of opening its window.
#include <string>

namespace quorvex::daemon {

// True only for the exact value "1".
bool isSeedCreateSmokeRequested();
// Prints "[seed-create-smoke] <message>" to standard output and flushes it.
void seedCreateSmokeLog(const std::string& message);
// Runs the self-test; returns the program's exit code (0 ok, 1 failed).
int runSeedCreateSmoke();
// Words of a seed phrase: maximal runs of characters other than the space.
int countSeedWords(const std::string& phrase);

} // namespace quorvex::daemon
