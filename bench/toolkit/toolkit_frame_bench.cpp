// CPU cost per frame of a release body drawn with RenderReleaseNotes (the
// wallet's fonts, a 2.2 KB body of headings, bullets, bold and code), and of
// a 200-row list opened with and without the edge fade (a stand-in renderer
// hook, so only the toolkit's share is timed). Draw-list building plus
// ImGui::Render; no GPU.
//
//   build/bin/toolkit_frame_bench
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>

#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/release_notes.h"
#include "ui/widgets/scroll_fade.h"

namespace {

using namespace quorvex;

// One ImGui context for the whole process: a 1200x720 display at 60 frames a second, the built-in
// UI schema loaded from its embedded text, and the fonts loaded at scale 1.
struct Context {
    Context() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        // With no ini file name, ImGui neither reads nor writes window settings, so every run
        // starts from the same layout.
        io.IniFilename = nullptr;
        // With this flag, ImGui hands texture requests to the renderer through the platform
        // textures list, and acknowledgeTextures answers them after each frame.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "embedded");
        ui::Typography::instance().load(io, 1.0f);
    }
    ~Context() { ImGui::DestroyContext(); }
};

// A function-local static, so the context is built on the first call from either benchmark and
// shared by both; each benchmark calls it before its timed loop, so the setup is never timed.
Context& context() {
    static Context c;
    return c;
}

// ImGui asks for the atlas texture once; nothing here draws it.
void acknowledgeTextures() {
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures)
        if (tex->Status == ImTextureStatus_WantCreate || tex->Status == ImTextureStatus_WantUpdates) {
            // A placeholder id with no texture object behind it, so no pixels are uploaded and
            // texture work stays out of the timing.
            tex->SetTexID(static_cast<ImTextureID>(1));
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantDestroy) {
            tex->SetStatus(ImTextureStatus_Destroyed);
        }
}

// One top heading, then four sections of a heading, five bold bullets with inline code, and a
// paragraph, which comes to about 2.2 KB.
std::string releaseBody() {
    std::string body = "# Velmora 5.1.0\n\n";
    for (int s = 0; s < 4; ++s) {
        body += "## Section " + std::to_string(s + 1) + "\n";
        for (int i = 0; i < 5; ++i)
            body += "- **Item " + std::to_string(i) +
                    "**: peers that send malformed headers are banned, see `setban` and `listbanned`\n";
        body += "A paragraph line long enough to wrap at least once inside the dialog's width.\n\n";
    }
    return body;
}

// The body is built once, outside the loop, so each iteration times only a full frame: a fixed
// 560x700 window at the origin, the notes drawn, then Render.
void releaseNotesFrame(benchmark::State& state) {
    context();
    const std::string body = releaseBody();
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(560, 700));
        ImGui::Begin("notes");
        ui::RenderReleaseNotes(body, 0.0f);
        ImGui::End();
        ImGui::Render();
        // Answers the texture requests that Render leaves, as a renderer backend would between
        // frames.
        acknowledgeTextures();
    }
    // The body's size is reported next to the timing.
    state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(releaseNotesFrame)->Unit(benchmark::kMicrosecond);

// A create hook that reports success without making a shader, so the fade path runs only its
// toolkit side.
bool standInCreate(ui::ScrollFadeShader&) { return true; }

void listFrame(benchmark::State& state) {
    context();
    // Arg 0 runs the list without the fade and Arg 1 runs it with the fade.
    const bool fade = state.range(0) != 0;
    ui::ScrollFadeHooks hooks;
    if (fade) hooks.create = &standInCreate;
    ui::SetScrollFadeHooks(hooks);
    // Static, so the shader object persists across iterations and runs; the run without the fade
    // passes nullptr instead.
    static ui::ScrollFadeShader shader;
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(560, 700));
        ImGui::Begin("page");
        ImDrawList* dl = ui::BeginScrollFadeChild("##rows", fade ? &shader : nullptr, ImVec2(8, 8), 1.0f);
        // At i = 199, i * 7919 is 1,575,881, so the %08d amount always stays eight digits.
        for (int i = 0; i < 200; ++i) ImGui::Text("zs1qv8%03dexampleaddress  %d.%08d QRVX", i, i, i * 7919);
        ui::EndScrollFadeChild(fade ? &shader : nullptr, dl);
        ImGui::End();
        ImGui::Render();
        acknowledgeTextures();
    }
    ui::SetScrollFadeHooks({});
}
BENCHMARK(listFrame)->Arg(0)->Arg(1)->ArgName("fade")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
