/*
 * Builds and binds a shader program that draws ImGui geometry as ImGui's own OpenGL renderer does,
 * but fades alpha towards a top and a bottom edge. CreateScrollFadeProgram compiles the two stages
 * and links them into shader.gpu. BindScrollFadeProgram runs while ImGui's program is current. It
 * first re-links when needed so the attribute locations equal ImGui's, then makes the program
 * current with ImGui's projection and the fade uniforms. installScrollFadeHooks passes both
 * functions to the ui layer.
 */
#include "main/scroll_fade_gl.h"

#include <string>

#include <imgui.h>

#include "platform/gl_loader.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

using platform::GlFunctions;

// ImGui's own vertex stage, so the vertex layout it set up feeds ours.
constexpr const char* kVertexShader = R"(#version 330 core
uniform mat4 ProjMtx;
in vec2 Position;
in vec2 UV;
in vec4 Color;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0.0, 1.0);
}
)";

// ImGui's colour times the fade; y counts framebuffer pixels from the top.
constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D Texture;
uniform float u_fbHeight;
uniform float u_fadeTopY;
uniform float u_fadeBottomY;
uniform float u_fadeZoneTop;
uniform float u_fadeZoneBot;
in vec2 Frag_UV;
in vec4 Frag_Color;
layout (location = 0) out vec4 Out_Color;
void main() {
    vec4 col = Frag_Color * texture(Texture, Frag_UV.st);
    float y = u_fbHeight - gl_FragCoord.y;
    float topA = u_fadeZoneTop > 0.0 ? smoothstep(u_fadeTopY, u_fadeTopY + u_fadeZoneTop, y) : 1.0;
    float botA = u_fadeZoneBot > 0.0 ? 1.0 - smoothstep(u_fadeBottomY - u_fadeZoneBot, u_fadeBottomY, y) : 1.0;
    col.a *= topA * botA;
    Out_Color = col;
}
)";

// Returns 0 after logging the stage name and compiler message when compilation fails.
GLuint compile(const GlFunctions& gl, GLenum type, const char* source, const char* stage) {
    std::string error;
    const GLuint shader = platform::compileGlShader(gl, type, source, error);
    if (!shader) QLOG("ScrollFadeShader: %s compile error:\n%s\n", stage, error.c_str());
    return shader;
}

// Links with the attribute locations in p and looks up the uniforms.
bool link(const GlFunctions& gl, ScrollFadeProgram& p) {
    // Attribute bindings only take effect at the next LinkProgram, which is why they precede it
    // here and why changing locations needs a re-link.
    gl.BindAttribLocation(p.program, static_cast<GLuint>(p.attribPosition), "Position");
    gl.BindAttribLocation(p.program, static_cast<GLuint>(p.attribUV), "UV");
    gl.BindAttribLocation(p.program, static_cast<GLuint>(p.attribColor), "Color");
    gl.LinkProgram(p.program);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char message[1024] = {0};
        // A longer driver message is cut at 1023 characters.
        gl.GetProgramInfoLog(p.program, sizeof(message), nullptr, message);
        QLOG("ScrollFadeShader: program link error:\n%s\n", message);
        return false;
    }
    // Looked up again after every link, since a re-link may move them; a uniform the driver
    // removed gets -1, which glUniform calls ignore.
    p.projMtx = gl.GetUniformLocation(p.program, "ProjMtx");
    p.texture = gl.GetUniformLocation(p.program, "Texture");
    p.fbHeight = gl.GetUniformLocation(p.program, "u_fbHeight");
    p.fadeTopY = gl.GetUniformLocation(p.program, "u_fadeTopY");
    p.fadeBottomY = gl.GetUniformLocation(p.program, "u_fadeBottomY");
    p.fadeZoneTop = gl.GetUniformLocation(p.program, "u_fadeZoneTop");
    p.fadeZoneBot = gl.GetUniformLocation(p.program, "u_fadeZoneBot");
    return true;
}

// ImGui's program is current while its draw callbacks run. Its attribute
// locations are the driver's choice (its shader declares none), so ours are
// re-linked to match whenever ImGui's program is one not met before.
bool matchImGuiProgram(const GlFunctions& gl, ScrollFadeProgram& p) {
    GLint current = 0;
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &current);
    const auto imgui = static_cast<GLuint>(current);
    // No program bound, our own program, or a program already compared before: nothing to do.
    if (imgui == 0 || imgui == p.program || imgui == p.matchedImGuiProgram) return true;
    const GLint pos = gl.GetAttribLocation(imgui, "Position");
    const GLint uv = gl.GetAttribLocation(imgui, "UV");
    const GLint color = gl.GetAttribLocation(imgui, "Color");
    // Recorded before the checks, so a program lacking these attributes is queried only once.
    p.matchedImGuiProgram = imgui;
    if (pos < 0 || uv < 0 || color < 0) return true;  // not ImGui's: keep ours
    // When ImGui's program already uses our locations, for example 0, 1 and 2, no re-link is
    // needed.
    if (pos == p.attribPosition && uv == p.attribUV && color == p.attribColor) return true;
    p.attribPosition = pos;
    p.attribUV = uv;
    p.attribColor = color;
    return link(gl, p);
}

}  // namespace

bool CreateScrollFadeProgram(ScrollFadeShader& shader) {
    // Needs ImGui's OpenGL backend set up and a GL context current.
    if (!ImGui::GetCurrentContext() || !ImGui::GetIO().BackendRendererUserData) {
        QLOG("ScrollFadeShader: no OpenGL backend data\n");
        return false;
    }
    const GlFunctions* gl = platform::glFunctions();
    if (!gl) {
        QLOG("ScrollFadeShader: no current GL context\n");
        return false;
    }
    // Works on a copy; the new-build path writes it back only on success and deletes what it made
    // on each failure.
    ScrollFadeProgram p = shader.gpu;
    // Built before and lost to a failed re-link: link it again.
    if (p.program) {
        // The re-link path stores the result even when linking fails, so the program is retried
        // again later.
        const bool linked = link(*gl, p);
        shader.gpu = p;
        return linked;
    }
    p.vertexShader = compile(*gl, GL_VERTEX_SHADER, kVertexShader, "vertex shader");
    if (!p.vertexShader) return false;
    p.fragmentShader = compile(*gl, GL_FRAGMENT_SHADER, kFragmentShader, "fragment shader");
    if (!p.fragmentShader) {
        gl->DeleteShader(p.vertexShader);
        return false;
    }
    p.program = gl->CreateProgram();
    if (!p.program) {
        QLOG("ScrollFadeShader: glCreateProgram failed 0x%04x\n", gl->GetError());
        gl->DeleteShader(p.vertexShader);
        gl->DeleteShader(p.fragmentShader);
        return false;
    }
    gl->AttachShader(p.program, p.vertexShader);
    gl->AttachShader(p.program, p.fragmentShader);
    // Linking uses the default attribute locations in p until BindScrollFadeProgram finds ImGui's.
    if (!link(*gl, p)) {
        gl->DeleteProgram(p.program);
        gl->DeleteShader(p.vertexShader);
        gl->DeleteShader(p.fragmentShader);
        return false;
    }
    // The shaders stay attached: a re-link for another ImGui program needs them.
    shader.gpu = p;
    if (util::Logger::instance().verbose) QLOG("ScrollFadeShader: GL program created\n");
    return true;
}

void BindScrollFadeProgram(ScrollFadeShader& shader, const ScrollFadeUniforms& u) {
    const GlFunctions* gl = platform::glFunctions();
    if (!gl || !shader.gpu.program) return;
    if (!matchImGuiProgram(*gl, shader.gpu)) {
        // Drawn with ImGui's program this frame; built anew on the next.
        shader.ready = false;
        return;
    }
    const ImDrawData* data = ImGui::GetDrawData();
    const ImGuiIO& io = ImGui::GetIO();
    // Without draw data the main viewport and io give the same display rectangle.
    const ImVec2 pos = data ? data->DisplayPos : ImGui::GetMainViewport()->Pos;
    const ImVec2 size = data ? data->DisplaySize : io.DisplaySize;
    const float fbScaleY = data ? data->FramebufferScale.y : io.DisplayFramebufferScale.y;
    const float l = pos.x;
    const float r = pos.x + size.x;
    const float t = pos.y;
    const float b = pos.y + size.y;
    // The same orthographic projection as ImGui's renderer. For pos 0,0 and size 800x600 it scales
    // x by 2/800 and y by -2/600, then shifts by -1 and 1. (0,0) maps to the top-left (-1,1) and
    // (800,600) to the bottom-right (1,-1).
    const float ortho[4][4] = {
        {2.0f / (r - l), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (t - b), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f},
    };
    const ScrollFadeProgram& p = shader.gpu;
    gl->UseProgram(p.program);
    gl->Uniform1i(p.texture, 0);
    gl->UniformMatrix4fv(p.projMtx, 1, GL_FALSE, &ortho[0][0]);
    // Logical height times framebuffer scale, so the shader's y counts framebuffer pixels from the
    // top: 600 at scale 2 gives 1200.
    gl->Uniform1f(p.fbHeight, size.y * fbScaleY);
    // The fade positions are in framebuffer pixels. With fadeTopY 100 and fadeZoneTop 40, alpha is
    // 0 at y 100, 0.5 at y 120 and full from y 140. A zone of 0 turns that edge's fade off.
    gl->Uniform1f(p.fadeTopY, u.fadeTopY);
    gl->Uniform1f(p.fadeBottomY, u.fadeBottomY);
    gl->Uniform1f(p.fadeZoneTop, u.fadeZoneTop);
    gl->Uniform1f(p.fadeZoneBot, u.fadeZoneBot);
}

// Hands the create and bind functions to the ui layer, which calls them through
// SetScrollFadeHooks' hooks.
void installScrollFadeHooks() {
    ScrollFadeHooks hooks;
    hooks.create = &CreateScrollFadeProgram;
    hooks.bind = &BindScrollFadeProgram;
    SetScrollFadeHooks(hooks);
}

}  // namespace quorvex::ui
