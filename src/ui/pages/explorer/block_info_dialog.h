#pragma once
// The block information dialog: the user types a height, asks the node for
// that block and reads its hash, time, confirmations, transactions, size,
// difficulty, bits, merkle root and neighbour hashes, stepping to the
// previous or next height. Nothing in the wallet opens it yet; tests and the
// screenshot sweep call show(). Static state, main thread only.
#include <string>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "ui/pages/explorer/block_info_rules.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

class BlockInfoDialog {
public:
    // Opens for a height (1 at least) without looking it up.
    static void show(int height);
    // Draws the dialog while open; "Get Block Info" posts the lookup on the
    // App's main worker.
    static void render(App* app);

    // For tests and the sweep.
    static bool isOpen();
    static void close();
    static const block_info::State& state();
    // Applies a lookup's answer as the worker's callback does.
    static void applyLookup(const nlohmann::json& result, const std::string& error);

    // Where the last frame drew the controls; a control not drawn has an
    // empty area.
    struct HitAreas {
        ImVec2 heightMin, heightMax;
        ImVec2 getInfoMin, getInfoMax;
        ImVec2 hashMin, hashMax;
        ImVec2 previousHashMin, previousHashMax;
        ImVec2 nextHashMin, nextHashMax;
        ImVec2 previousMin, previousMax;
        ImVec2 nextMin, nextMax;
        ImVec2 closeMin, closeMax;
    };
    static const HitAreas& hitAreas();
};

}  // namespace quorvex::ui
