// One frame of the navigation sidebar in a headless ImGui: expanded with
// badges and a hovered item, and as an icon rail.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quorvex;

void sidebarFrames(benchmark::State& state, float width) {
    test::ImGuiHarness harness;
    ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
    ui::Layout::refreshTokens();
    App app;
    NavPage page = NavPage::History;
    SidebarStatus status;
    status.pendingTxCount = 3;
    status.chatUnread = 250;
    status.miningActive = true;
    bool collapsed = width < 100.0f;
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(harness.displaySize());
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        app.renderSidebar(page, width, 700.0f, status, collapsed, false);
        ImGui::End();
    };
    harness.moveMouse(ImVec2(60.0f, 140.0f), ui);  // over an item
    for (auto _ : state) {
        harness.beginFrame();
        ui();
        harness.endFrame();
    }
}

void BM_SidebarFrameExpanded(benchmark::State& state) { sidebarFrames(state, 140.0f); }
BENCHMARK(BM_SidebarFrameExpanded);

void BM_SidebarFrameRail(benchmark::State& state) { sidebarFrames(state, 64.0f); }
BENCHMARK(BM_SidebarFrameRail);

// An empty frame of the same harness, for reference.
void BM_EmptyFrame(benchmark::State& state) {
    test::ImGuiHarness harness;
    for (auto _ : state) {
        harness.beginFrame();
        harness.endFrame();
    }
}
BENCHMARK(BM_EmptyFrame);

}  // namespace

BENCHMARK_MAIN();
