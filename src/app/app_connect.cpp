// Connecting to the node: one attempt at a time, paced by the core timer.
#include "app/app.h"

namespace quorvex {

// Not built yet: no attempt is made.
void App::tryConnect() {}

}  // namespace quorvex
