// Built only with the GUI libraries; without them nothing here is compiled.
#ifdef QUORVEX_WITH_SDL

#include "platform/gl_loader.h"

#include <SDL3/SDL_video.h>

namespace quorvex::platform {

namespace {

// Stores whatever SDL returns, null included, and records only the first missing name.
template <typename Fn>
bool resolve(Fn& slot, const char* name, std::string& missing) {
    slot = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
    if (!slot && missing.empty()) missing = name;
    return slot != nullptr;
}

} // namespace

// Every member is attempted even after a failure. missing is cleared first, so it names the first
// absent entry of this load only.
bool GlFunctions::load() {
    missing.clear();
    bool ok = true;
// Pastes "gl" onto the member name, so QGL(Clear) resolves "glClear" into Clear. &= keeps ok false
// once any entry fails.
#define QGL(member) ok &= resolve(member, "gl" #member, missing)
    QGL(GetError);
    QGL(GetIntegerv);
    QGL(GetFloatv);
    QGL(GetBooleanv);
    QGL(GetString);
    QGL(IsEnabled);
    QGL(Enable);
    QGL(Disable);
    QGL(Viewport);
    QGL(Scissor);
    QGL(ColorMask);
    QGL(ClearColor);
    QGL(Clear);
    QGL(Finish);
    QGL(Flush);
    QGL(PixelStorei);
    QGL(ReadPixels);
    QGL(ReadBuffer);
    QGL(PolygonMode);
    QGL(GenTextures);
    QGL(DeleteTextures);
    QGL(BindTexture);
    QGL(TexImage2D);
    QGL(TexSubImage2D);
    QGL(TexParameteri);
    QGL(DrawArrays);
    QGL(ActiveTexture);
    QGL(BlendEquationSeparate);
    QGL(BlendFuncSeparate);
    QGL(GenBuffers);
    QGL(DeleteBuffers);
    QGL(BindBuffer);
    QGL(BufferData);
    QGL(CreateShader);
    QGL(DeleteShader);
    QGL(ShaderSource);
    QGL(CompileShader);
    QGL(GetShaderiv);
    QGL(GetShaderInfoLog);
    QGL(CreateProgram);
    QGL(DeleteProgram);
    QGL(AttachShader);
    QGL(DetachShader);
    QGL(BindAttribLocation);
    QGL(GetAttribLocation);
    QGL(LinkProgram);
    QGL(GetProgramiv);
    QGL(GetProgramInfoLog);
    QGL(UseProgram);
    QGL(GetUniformLocation);
    QGL(Uniform1i);
    QGL(Uniform1f);
    QGL(Uniform1fv);
    QGL(Uniform2f);
    QGL(UniformMatrix4fv);
    QGL(GetVertexAttribiv);
    QGL(VertexAttribPointer);
    QGL(EnableVertexAttribArray);
    QGL(GenVertexArrays);
    QGL(DeleteVertexArrays);
    QGL(BindVertexArray);
    QGL(GenFramebuffers);
    QGL(DeleteFramebuffers);
    QGL(BindFramebuffer);
    QGL(FramebufferTexture2D);
    QGL(CheckFramebufferStatus);
    QGL(BlitFramebuffer);
    QGL(DrawBuffers);
    QGL(BindSampler);
    QGL(GenQueries);
    QGL(DeleteQueries);
    QGL(BeginQuery);
    QGL(EndQuery);
    QGL(GetQueryObjectui64v);
#undef QGL
    return ok;
}

// Only a successful load is cached. Until then, each call without a current context returns null,
// and a failed load runs again on the next call.
const GlFunctions* glFunctions() {
    static GlFunctions table;
    static bool loaded = false;
    if (loaded) return &table;
    if (!SDL_GL_GetCurrentContext()) return nullptr;
    loaded = table.load();
    return loaded ? &table : nullptr;
}

// The caller owns the returned shader. On a compile failure it is deleted here, so nothing leaks.
GLuint compileGlShader(const GlFunctions& gl, GLenum type, const char* source, std::string& error) {
    const GLuint shader = gl.CreateShader(type);
    if (!shader) {
        error = "could not create the shader";
        return 0;
    }
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char message[1024] = {0};
        // The zeroed 1024-byte buffer keeps the message NUL-terminated. A longer driver log is cut
        // to fit.
        gl.GetShaderInfoLog(shader, sizeof(message), nullptr, message);
        error = message;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace quorvex::platform

#endif
