/*
 * The single page state lives in a function-local static, created on first use.
 */
#include "ui/pages/mining_page_state.h"

namespace quorvex::ui {

MiningPageState& miningPageState() {
    static MiningPageState state;
    return state;
}

}  // namespace quorvex::ui
