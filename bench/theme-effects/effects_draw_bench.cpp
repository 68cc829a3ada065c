// CPU cost of the theme effects in one frame of a 1200 x 720 window: the
// window-wide effects, six glass panels (rainbow border, shimmer, glare and
// the panels' own share) and a selected sidebar item (glow, edge trace,
// embers, shimmer, gradient border), for each shipped theme. Draw-list
// building plus ImGui::Render; no GPU.
//
//   build/bin/effects_draw_bench
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>

#include "main/theme_effects.h"
#include "ui/theme/ui_schema.h"

namespace {

using quorvex::ui::ThemeEffects;
using quorvex::ui::UISchema;

// Each index here is one benchmark run through DenseRange(0, 9); "ui" is the base theme with no
// overlay and is labelled "quorvex" in the output.
const char* const kThemes[] = {"ui",   "color-pop-dark", "color-pop-light", "corva", "dark",
                               "dune", "iridescent",     "jade",            "light", "marble"};

// One ImGui context with no backend, so ImGui::Render only builds draw data and no GPU work is
// timed.
struct Context {
    Context() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.Fonts->AddFontDefault();
    }
    ~Context() { ImGui::DestroyContext(); }
};

// Every theme is the base ui.toml with its own file merged over it; the effects are reloaded
// afterwards so they read the merged values.
void loadTheme(const std::string& name) {
    UISchema& schema = UISchema::instance();
    const std::string dir = std::string(QUORVEX_SOURCE_DIR) + "/res/themes/";
    schema.loadFile(dir + "ui.toml");
    if (name != "ui") schema.mergeOverlay(dir + name + ".toml");
    ThemeEffects::instance().loadFromSchema();
}

void frameOfEffects(benchmark::State& state) {
    // Static, so it is created on the first run, reused by all ten theme runs and destroyed at
    // exit.
    static Context context;
    const std::string theme = kThemes[state.range(0)];
    loadTheme(theme);
    ThemeEffects& fx = ThemeEffects::instance();
    fx.globalAlpha = 0.9f;
    float t = 0.0f;
    for (auto _ : state) {
        ImGui::NewFrame();
        fx.beginFrame();
        // Advancing the effects' clock by one 60 Hz frame per iteration keeps time-driven effects
        // moving instead of timing one frozen frame.
        fx.time = t;
        t += 1.0f / 60.0f;
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        fx.drawViewportEffects(fg);
        for (int i = 0; i < 6; ++i) {
            // Three columns by two rows: i=4 gives column 1, row 1, so min (550, 380) and max
            // (840, 680), inside the 1200 x 720 display.
            const ImVec2 min(240.0f + 310.0f * static_cast<float>(i % 3), 60.0f + 320.0f * static_cast<float>(i / 3));
            const ImVec2 max(min.x + 290.0f, min.y + 300.0f);
            if (!fx.suppressHighlights) {
                if (fx.rainbowBorderEnabled) fx.drawRainbowBorder(fg, min, max, 12.0f, 1.0f);
                if (fx.shimmerEnabled) fx.drawShimmer(fg, min, max, 12.0f);
                if (fx.specularGlareEnabled) fx.drawSpecularGlare(fg, min, max, 12.0f);
            }
            fx.drawPanelEffects(fg, min, max, 12.0f);
        }
        const ImVec2 itemMin(20, 100), itemMax(210, 140);
        fx.drawGlowPulse(fg, itemMin, itemMax, 8.0f);
        fx.drawEdgeTrace(fg, itemMin, itemMax, 8.0f);
        fx.drawEmberRise(fg, itemMin, itemMax);
        fx.drawShimmer(fg, itemMin, itemMax, 8.0f);
        fx.drawGradientBorder(fg, itemMin, itemMax, 8.0f, 0.0f, 1.0f);
        // Read before Render from the foreground list, so it counts only the effects' vertices;
        // the value reported is the last iteration's.
        state.counters["vertices"] = static_cast<double>(fg->VtxBuffer.Size);
        ImGui::Render();
    }
    state.SetLabel(theme == "ui" ? "quorvex" : theme);
}

BENCHMARK(frameOfEffects)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
