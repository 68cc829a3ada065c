// The poll of running node operations (sends, shielding, merges).
#include "app/app.h"

namespace quorvex {

// Not built yet: nothing is polled.
void App::pollOperationStatus() {}

}  // namespace quorvex
