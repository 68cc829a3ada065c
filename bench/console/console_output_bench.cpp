// The console page's frame with 10,000 stored lines wrapped at about 800
// pixels, idle and while 1,000 lines a second arrive, and one layout rebuild
// of all of them. CPU only: the frames build draw lists in the headless
// harness.
#include "../../tests/ui/pages/console/fake_console_executor.h"
#include "harness/imgui_harness.h"
#include "ui/pages/console/console_output_layout.h"
#include "ui/pages/console/console_tab.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace quorvex;
using ui::ConsoleChannel;

// Display width that leaves the output a wrap width near 800 px.
constexpr float kDisplayWidth = 856.0f;
constexpr int kStored = 10000;
constexpr int kLinesPerFrame = 1000 / 60 + 1;  // 1,000 a second at 60 frames

// Node log lines of mixed length; every fourth wraps to two or three rows.
std::string nodeLine(int i) {
    std::string line = "2025-01-04 09:12:44 UpdateTip: new best=00000001f3a9c2d4b5e6f708 height=" + std::to_string(i);
    if (i % 4 == 0) {
        line += " version=0x00000004 log2_work=21.4417 tx=5873 date='2025-01-04 09:12:40' progress=1.000000 "
                "cache=0.3MiB(1402txo) peers=8 mempool=12 orphans=0 and a tail that wraps once more";
    }
    return line;
}

struct Page {
    test::ImGuiHarness harness{test::ImGuiHarnessOptions{ImVec2(kDisplayWidth, 800.0f)}};
    ui::ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    test::ImGuiHarness::Ui ui = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(harness.displaySize());
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        tab.render(exec);
        ImGui::End();
    };

    Page() {
        ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "bench");
        ui::Layout::refreshTokens();
        for (int i = 0; i < kStored; ++i) tab.addLine(nodeLine(i), ConsoleChannel::Daemon);
        harness.runFrames(3, ui);
    }
    float wrapWidth() const {
        const ui::ConsoleOutputFrame& f = tab.outputFrame;
        return ui::consoleWrapWidth(f.viewMaxX - f.viewMinX - f.gutter, f.gutter);
    }
};

void BM_ConsoleFrameIdle(benchmark::State& state) {
    Page page;
    for (auto _ : state) page.harness.runFrame(page.ui);
    state.counters["stored"] = static_cast<double>(page.tab.output.lineCount());
    state.counters["wrap_px"] = page.wrapWidth();
}
BENCHMARK(BM_ConsoleFrameIdle)->Unit(benchmark::kMicrosecond);

void BM_ConsoleFrameStreaming(benchmark::State& state) {
    Page page;
    int next = kStored;
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerFrame; ++i) page.tab.addLine(nodeLine(next++), ConsoleChannel::Daemon);
        page.harness.runFrame(page.ui);
    }
    state.counters["stored"] = static_cast<double>(page.tab.output.lineCount());
    state.counters["lines/frame"] = kLinesPerFrame;
}
BENCHMARK(BM_ConsoleFrameStreaming)->Unit(benchmark::kMicrosecond);

// One rebuild of the whole cache, measured with the harness font.
void BM_ConsoleLayoutRebuild(benchmark::State& state) {
    Page page;
    ImGui::SetCurrentContext(page.harness.context());
    const ui::ImFontConsoleMeasure measure(page.tab.outputFrame.font, page.tab.outputFrame.fontSize);
    ui::ConsoleLayoutCache cache;
    std::size_t rows = 0;
    for (auto _ : state) {
        ui::rebuildConsoleLayout(cache, page.tab.output, page.tab.visibleLines, measure, 800.0f,
                                 page.tab.outputFrame.lineHeight, 1.0f);
        rows = cache.firstRow.empty() ? 0 : cache.firstRow.back() + cache.rows.back().size();
        benchmark::DoNotOptimize(cache.totalHeight);
    }
    state.counters["lines"] = static_cast<double>(cache.size());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ConsoleLayoutRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
