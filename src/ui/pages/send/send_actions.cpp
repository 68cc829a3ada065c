// The send page's action row, status card and recent sends. Their places in
// the page frame are fixed; until these parts are drawn they take no room.
#include "ui/pages/send/send_page.h"

namespace quorvex::ui {

void RenderSendActions(App* /*app*/, float /*width*/, float /*vScale*/, bool /*recipientValid*/,
                       double /*sourceBalance*/) {}

bool RenderSendProgressOverlay(ImDrawList* /*drawList*/, float /*x*/, float /*y*/, float /*width*/,
                               ImFont* /*body2*/, ImFont* /*caption*/, float /*cardBottom*/) {
    return false;
}

void RenderRecentSends(const WalletState& /*state*/, float /*width*/, ImFont* /*caption*/, App* /*app*/) {}

}  // namespace quorvex::ui
