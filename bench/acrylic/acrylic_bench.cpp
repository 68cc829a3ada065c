// Cost of refreshing the frosted glass: one copy of a 1200 x 720 back buffer
// and its blur, per acrylic level (each level's quality and multiplier, the
// default material radius of 30). Real time includes the GPU work (glFinish
// after each iteration); CPU time is the whole process's, which with Mesa's
// llvmpipe includes its rasteriser threads. gpu_ms is GL_TIME_ELAPSED.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/acrylic_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "gl_test_window.h"
#include "main/acrylic.h"

namespace {

using quorvex::ui::AcrylicBackend;
using quorvex::ui::AcrylicMaterial;
namespace IA = quorvex::ui::ImGuiAcrylic;

constexpr int kWidth = 1200;
constexpr int kHeight = 720;

quorvex::test::GlTestWindow* g_window = nullptr;

void drawBackdrop() {
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    bg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(38, 12, 70, 255),
                                IM_COL32(10, 70, 110, 255), IM_COL32(200, 90, 30, 255), IM_COL32(120, 20, 60, 255));
    for (int i = 0; i < 12; ++i)
        bg->AddCircleFilled(ImVec2(100.0f + i * 95.0f, 150.0f + (i % 4) * 140.0f), 70.0f,
                            IM_COL32(40 + i * 17, 200 - i * 11, 90 + i * 13, 255), 48);
}

// What: capture only, or capture + blur.
void run(benchmark::State& state, bool blur) {
    const int level = static_cast<int>(state.range(0));
    AcrylicBackend& backend = AcrylicBackend::instance();
    IA::ApplyLevel(level);
    const quorvex::platform::GlFunctions& gl = g_window->gl();
    GLuint query = 0;
    gl.GenQueries(1, &query);
    const AcrylicMaterial material;
    double gpuNs = 0.0;
    for (auto _ : state) {
        gl.BeginQuery(GL_TIME_ELAPSED, query);
        backend.captureBackgroundForced();
        if (blur) backend.applyBlur(material.blurRadius, material.absoluteRadius);
        gl.EndQuery(GL_TIME_ELAPSED);
        gl.Finish();
        GLuint64 ns = 0;
        gl.GetQueryObjectui64v(query, GL_QUERY_RESULT, &ns);
        gpuNs += static_cast<double>(ns);
    }
    gl.DeleteQueries(1, &query);
    if (blur && !backend.blurValid()) state.SkipWithError("the blur did not run");
    state.counters["gpu_ms"] = benchmark::Counter(gpuNs / 1e6 / static_cast<double>(state.iterations()));
    state.counters["quality"] = backend.settings.quality;
    state.counters["blur_w"] = backend.blurWidth();
    state.SetLabel(IA::GetLevelName(level));
}

void BM_Capture(benchmark::State& state) { run(state, false); }
void BM_CaptureAndBlur(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_Capture)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureAndBlur)
    ->DenseRange(1, 5)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    quorvex::test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "acrylic bench")) {
        std::fprintf(stderr, "no OpenGL 3.3 core context: %s\n", window.error().c_str());
        return 1;
    }
    g_window = &window;
    if (!IA::Init()) {
        std::fprintf(stderr, "acrylic back end failed to initialise\n");
        return 1;
    }
    // One frame of backdrop in the back buffer for every capture to copy.
    window.render([] {
        IA::BeginFrame(kWidth, kHeight);
        drawBackdrop();
    });
    const GLubyte* renderer = window.gl().GetString(GL_RENDERER);
    benchmark::AddCustomContext("gl_renderer", renderer ? reinterpret_cast<const char*>(renderer) : "?");
    benchmark::AddCustomContext("viewport", "1200x720");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    IA::Shutdown();
    return 0;
}
