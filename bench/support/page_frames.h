#pragma once
// Frame timing for the page benchmarks: a page drawn in a window that fills
// a headless ImGui display, one frame per iteration, its median and 95th
// percentile in milliseconds.
#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/scroll_fade.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace quorvex::page_frames {

// The built-in look, and no GPU here: the fade program is never ready (and
// not asked for by name every frame in the log).
inline void useBuiltinLook() {
    ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
    ui::Layout::refreshTokens();
    ui::ScrollFadeHooks hooks;
    hooks.create = [](ui::ScrollFadeShader&) { return false; };
    ui::SetScrollFadeHooks(hooks);
}

// draw inside a window that fills the harness's display.
inline std::function<void()> fullWindow(test::ImGuiHarness& harness, std::function<void()> draw) {
    return [&harness, draw = std::move(draw)] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(harness.displaySize());
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        draw();
        ImGui::End();
    };
}

// One frame of ui, in milliseconds.
inline double frameMs(test::ImGuiHarness& harness, const std::function<void()>& ui) {
    const auto start = std::chrono::steady_clock::now();
    harness.beginFrame();
    ui();
    harness.endFrame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The times' median and 95th percentile as the counters median_ms and p95_ms.
inline void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

// Times one frame of ui per iteration, after `change` (outside the frame).
inline void measure(benchmark::State& state, test::ImGuiHarness& harness, const std::function<void()>& ui,
                    const std::function<void()>& change) {
    std::vector<double> ms;
    for (auto _ : state) {
        if (change) change();
        const double t = frameMs(harness, ui);
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    report(state, ms);
}

}  // namespace quorvex::page_frames
