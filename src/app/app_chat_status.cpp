// The memo chat's note buffer as the status bar reports it on the Chat page.
#include "app/app.h"

namespace quorvex {

// The memo chat is not built yet: its buffer has nothing to report.
std::string App::chatBufferStatusText() const { return {}; }

}  // namespace quorvex
