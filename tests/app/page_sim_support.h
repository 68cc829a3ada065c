#pragma once
// What the page and dialog tests against a simulated node share: the
// built-in look, a rectangle's centre, and headless frames until a condition
// holds.
#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

#include <chrono>
#include <functional>
#include <thread>

namespace quorvex::test {

// The built-in schema at scale 1 and no overlay left from an earlier test.
inline bool loadBuiltinLook() {
    if (!ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded")) return false;
    ui::Layout::resetTokens();
    ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
    ui::detail::ResetOverlayState();
    return true;
}

// Frames of ui, a few milliseconds apart, until done() holds (bounded).
inline bool framesUntil(ImGuiHarness& imgui, const std::function<void()>& ui, const std::function<bool()>& done,
                        int frames = 3000) {
    for (int i = 0; i < frames; ++i) {
        imgui.runFrame(ui);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace quorvex::test
