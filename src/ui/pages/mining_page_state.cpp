#include "ui/pages/mining_page_state.h"

#include <cstring>

#include "ui/pages/mining_texts.h"

namespace quorvex::ui {

MiningPageState& miningPageState() {
    static MiningPageState state;
    static const bool seeded = [] {
        const std::string& url = defaultPoolUrl();
        std::strncpy(state.poolUrlBuffer, url.c_str(), sizeof(state.poolUrlBuffer) - 1);
        return true;
    }();
    (void)seeded;
    return state;
}

}  // namespace quorvex::ui
