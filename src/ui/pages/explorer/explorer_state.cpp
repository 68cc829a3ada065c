/*
 * Hands out the single page state, built on first call and kept until exit.
 */
#include "ui/pages/explorer/explorer_state.h"

namespace quorvex::ui {

ExplorerPageState& explorerPageState() {
    static ExplorerPageState state;
    return state;
}

}  // namespace quorvex::ui
