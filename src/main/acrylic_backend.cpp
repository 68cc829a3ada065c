/*
 * Implements the frosted glass on OpenGL 3.3. A draw callback copies the framebuffer ImGui renders
 * into a capture texture of the logical viewport size. Separable Gaussian passes then blur it,
 * ping-ponging between two smaller half-float targets. drawRect lays the blurred result, or a tint
 * or solid fallback, onto ImGui draw lists. Targets are rebuilt by resize and setQuality. Flags
 * such as hasCapture_, blurValid_ and captureCountdown_ link the capture, blur and draw steps.
 * Every step that touches GL saves and restores the state it changes, so ImGui's renderer and the
 * frame loop see no difference.
 */
#include "main/acrylic_backend.h"

#include <cstdint>

#include <SDL3/SDL_video.h>

#include "platform/gl_loader.h"
#include "platform/power.h"
#include "ui/theme/ui_schema.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

using platform::GlFunctions;

bool verbose() { return util::Logger::instance().verbose; }

// Two triangles over the whole target. Texture rows follow GL (row 0 at
// y = -1), so a pass never mirrors; the capture is turned upright once, when
// it is copied.
constexpr float kQuad[6][4] = {
    {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, 0.0f, 1.0f},
};

// Positions are already in clip space and texture coordinates pass through unchanged.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
out vec2 vTexCoord;
void main() {
    vTexCoord = aTexCoord;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// One Gaussian pass along uDirection, then a triangular dither of one 8-bit
// step so smooth gradients do not band once they are drawn to the screen.
// The normalised weights exp(-i^2 / 2 sigma^2) / sum come from the CPU (the
// same for every pixel of a pass); uTaps is the count on each side.
const char* const kFragmentShader = R"(#version 330 core
in vec2 vTexCoord;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uDirection;
uniform vec2 uResolution;
uniform int uTaps;
uniform float uWeights[41];

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    vec2 stepUv = uDirection / uResolution;
    vec3 color = texture(uSource, vTexCoord).rgb * uWeights[0];
    for (int i = 1; i <= uTaps; ++i) {
        vec2 offset = float(i) * stepUv;
        color += (texture(uSource, vTexCoord + offset).rgb + texture(uSource, vTexCoord - offset).rgb) * uWeights[i];
    }
    vec2 p = gl_FragCoord.xy;
    float d = hash12(p) + hash12(p + 71.37) - 1.0;
    fragColor = vec4(color + d / 255.0, 1.0);
}
)";

// Everything our passes and copies change, put back afterwards so neither
// ImGui's renderer nor the frame loop sees a difference.
struct GlStateBackup {
    // These values only mean something after save; restore writes each of them back.
    GLint program = 0, vertexArray = 0, arrayBuffer = 0, unpackBuffer = 0;
    GLint activeTexture = GL_TEXTURE0, texture2D = 0, sampler = 0;
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissorBox[4] = {0, 0, 0, 0};
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    GLboolean blend = GL_FALSE, scissor = GL_FALSE, depth = GL_FALSE, stencil = GL_FALSE, cull = GL_FALSE,
              srgb = GL_FALSE;

    // Unit 0 is made active before its texture and sampler bindings are read, because those
    // queries report the active unit. restore puts the saved active unit back last.
    void save(const GlFunctions& gl) {
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D);
        gl.GetIntegerv(GL_SAMPLER_BINDING, &sampler);
        gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        gl.GetIntegerv(GL_VIEWPORT, viewport);
        gl.GetIntegerv(GL_SCISSOR_BOX, scissorBox);
        gl.GetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        gl.GetIntegerv(GL_POLYGON_MODE, polygonMode);
        blend = gl.IsEnabled(GL_BLEND);
        scissor = gl.IsEnabled(GL_SCISSOR_TEST);
        depth = gl.IsEnabled(GL_DEPTH_TEST);
        stencil = gl.IsEnabled(GL_STENCIL_TEST);
        cull = gl.IsEnabled(GL_CULL_FACE);
        srgb = gl.IsEnabled(GL_FRAMEBUFFER_SRGB);
    }

    // The texture and sampler go back onto unit 0 before the saved active unit is selected,
    // mirroring save. Binding them afterwards would change a different unit.
    void restore(const GlFunctions& gl) const {
        auto setEnabled = [&gl](GLenum cap, GLboolean on) { on ? gl.Enable(cap) : gl.Disable(cap); };
        gl.UseProgram(static_cast<GLuint>(program));
        gl.BindVertexArray(static_cast<GLuint>(vertexArray));
        gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D));
        gl.BindSampler(0, static_cast<GLuint>(sampler));
        gl.ActiveTexture(static_cast<GLenum>(activeTexture));
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        gl.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        gl.Scissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        gl.ColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        gl.PolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
        setEnabled(GL_BLEND, blend);
        setEnabled(GL_SCISSOR_TEST, scissor);
        setEnabled(GL_DEPTH_TEST, depth);
        setEnabled(GL_STENCIL_TEST, stencil);
        setEnabled(GL_CULL_FACE, cull);
        setEnabled(GL_FRAMEBUFFER_SRGB, srgb);
    }
};

// Drains errors left by earlier calls so that the GetError in createTarget reports only its own
// TexImage2D. At most 32 errors are read.
void clearGlErrors(const GlFunctions& gl) {
    for (int i = 0; i < 32 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
}

// Returns 0 on failure, after logging the label and the compiler's message.
GLuint compileShader(const GlFunctions& gl, GLenum type, const char* source, const char* label) {
    std::string error;
    const GLuint shader = platform::compileGlShader(gl, type, source, error);
    if (!shader) QLOG("[Acrylic GL] %s compile: %s\n", label, error.c_str());
    return shader;
}

// Widens a GL texture name through uintptr_t into ImGui's texture handle.
ImTextureID textureId(unsigned name) { return static_cast<ImTextureID>(static_cast<std::uintptr_t>(name)); }

ImU32 withAlpha(const ImVec4& color, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(color.x, color.y, color.z, alpha));
}

} // namespace

AcrylicBackend& AcrylicBackend::instance() {
    static AcrylicBackend backend;
    return backend;
}

AcrylicBackend::AcrylicBackend() = default;

// For the static instance this runs at process exit. GL objects are deleted only if the recorded
// context is still current.
AcrylicBackend::~AcrylicBackend() {
    if (initialised_) shutdown();
}

// Needs loaded GL functions and a current SDL GL context. The context is remembered so that
// objects are later deleted only while it is current. If the pipeline fails, releaseResources
// deletes whatever was already created.
bool AcrylicBackend::init() {
    if (initialised_) return true;
    gl_ = platform::glFunctions();
    context_ = SDL_GL_GetCurrentContext();
    if (!gl_ || !context_) {
        QLOG("[Acrylic GL] No OpenGL context available\n");
        gl_ = nullptr;
        context_ = nullptr;
        return false;
    }
    if (!createPipeline()) {
        QLOG("[Acrylic GL] Pipeline init failed\n");
        releaseResources();
        gl_ = nullptr;
        context_ = nullptr;
        return false;
    }
    capabilities();
    // A size recorded before the pipeline existed still needs its targets.
    if (viewportWidth_ > 0 && viewportHeight_ > 0 && settings.quality > 0) createTargets();
    // The battery state that capabilities read just above is read only here; drawRect reuses it.
    fallbackMode_ = acrylic::fallbackMode(settings, onBattery_);
    initialised_ = true;
    QLOG("[Acrylic GL] Initialized (fallback=%d)\n", fallbackMode_);
    return true;
}

// gl_ is left null, so ownsContext is false. No capture or blur is ever made, and drawRect falls
// to solid or tint fills.
bool AcrylicBackend::initWithoutRenderer() {
    if (initialised_) return true;
    gl_ = nullptr;
    context_ = nullptr;
    rendererName_ = "none";
    rendererFullName_ = "no renderer";
    fallbackMode_ = acrylic::fallbackMode(settings, onBattery_);
    initialised_ = true;
    return true;
}

// The sizes are zeroed so that a later resize with any nonzero size counts as a change and
// rebuilds the targets.
void AcrylicBackend::shutdown() {
    if (!initialised_) return;
    releaseResources();
    initialised_ = false;
    viewportWidth_ = 0;
    viewportHeight_ = 0;
    // The capture went with its texture.
    hasCapture_ = false;
    blurValid_ = false;
    gl_ = nullptr;
    context_ = nullptr;
    QLOG("[Acrylic GL] Shutdown\n");
}

// Unlike shutdown, this also restores the settings, the noise provider, the renderer names and
// every counter and one-time log flag.
void AcrylicBackend::resetToDefaults() {
    shutdown();
    settings = AcrylicSettings{};
    noiseProvider_ = nullptr;
    fallbackMode_ = acrylic::kFullAcrylic;
    onBattery_ = false;
    rendererName_.clear();
    rendererFullName_.clear();
    captureCountdown_ = 2;
    hasCapture_ = false;
    blurValid_ = false;
    lastRadius_ = 0.0f;
    blurWidth_ = blurHeight_ = 0;
    resultIndex_ = 0;
    blurCount_ = 0;
    loggedCapture_ = loggedBlur_ = loggedDraw_ = loggedImage_ = false;
}

// GL objects belong to the context that was current at init, so deletes and copies happen only
// while that same context is current.
bool AcrylicBackend::ownsContext() const {
    return gl_ && context_ && SDL_GL_GetCurrentContext() == static_cast<SDL_GLContext>(context_);
}

// The renderer names are fixed strings; GL_RENDERER is queried only for the log.
void AcrylicBackend::capabilities() {
    rendererName_ = "GL";
    rendererFullName_ = "OpenGL 3.3";
    onBattery_ = platform::isOnBattery();
    const GLubyte* renderer = gl_ ? gl_->GetString(GL_RENDERER) : nullptr;
    QLOG("[Acrylic GL] Capabilities: GL renderer (%s)\n",
         renderer ? reinterpret_cast<const char*>(renderer) : "unknown");
}

// Each early return deletes the shaders it created. After a link failure, program_ is left for the
// caller's releaseResources. The shaders are detached and deleted right after linking, since the
// linked program no longer needs them.
bool AcrylicBackend::createPipeline() {
    const GlFunctions& gl = *gl_;
    GLuint vs = compileShader(gl, GL_VERTEX_SHADER, kVertexShader, "VS");
    if (!vs) return false;
    GLuint fs = compileShader(gl, GL_FRAGMENT_SHADER, kFragmentShader, "PS");
    if (!fs) {
        gl.DeleteShader(vs);
        return false;
    }
    program_ = gl.CreateProgram();
    if (!program_) {
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
        return false;
    }
    gl.AttachShader(program_, vs);
    gl.AttachShader(program_, fs);
    gl.LinkProgram(program_);
    gl.DetachShader(program_, vs);
    gl.DetachShader(program_, fs);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char message[1024] = {0};
        gl.GetProgramInfoLog(program_, sizeof(message), nullptr, message);
        QLOG("[Acrylic GL] Link: %s\n", message);
        return false;
    }
    // A uniform the linker dropped gets location -1, and GL ignores uniform calls made with -1.
    uSource_ = gl.GetUniformLocation(program_, "uSource");
    uDirection_ = gl.GetUniformLocation(program_, "uDirection");
    uResolution_ = gl.GetUniformLocation(program_, "uResolution");
    uTaps_ = gl.GetUniformLocation(program_, "uTaps");
    uWeights_ = gl.GetUniformLocation(program_, "uWeights");

    // Setting up the vertex array changes the VAO and array-buffer bindings, so the work is
    // wrapped in a backup to keep ImGui's bindings.
    GlStateBackup state;
    state.save(gl);
    gl.GenVertexArrays(1, &vertexArray_);
    gl.GenBuffers(1, &vertexBuffer_);
    if (!vertexArray_ || !vertexBuffer_) {
        state.restore(gl);
        return false;
    }
    gl.BindVertexArray(vertexArray_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    // The stride of 4 floats matches kQuad's rows: attribute 0 is xy at offset 0, and attribute 1
    // is uv at offset 2 floats.
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                           reinterpret_cast<void*>(2 * sizeof(float)));
    state.restore(gl);
    QLOG("[Acrylic GL] Pipeline created successfully\n");
    return true;
}

// On success, both names are nonzero and the framebuffer is complete. On any failure, both are
// released and zeroed and false is returned, so callers may test the names alone.
bool AcrylicBackend::createTarget(int width, int height, int internalFormat, unsigned& texture,
                                  unsigned& framebuffer) {
    const GlFunctions& gl = *gl_;
    clearGlErrors(gl);
    GlStateBackup state;
    state.save(gl);
    // With a pixel-unpack buffer bound, TexImage2D's null data would be read as an offset into
    // that buffer. Unbinding it makes the call only allocate storage.
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A single mip level keeps the texture complete under linear filtering without mipmaps.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const GLenum type = internalFormat == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, type, nullptr);
    GLenum error = gl.GetError();
    GLenum status = GL_FRAMEBUFFER_COMPLETE;
    if (error == GL_NO_ERROR) {
        // The framebuffer is made only after the texture storage was allocated without error.
        gl.GenFramebuffers(1, &framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    state.restore(gl);
    if (error != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE || !texture || !framebuffer) {
        QLOG("[Acrylic GL] Render target %dx%d failed 0x%04x\n", width, height,
             error != GL_NO_ERROR ? error : status);
        releaseTarget(texture, framebuffer);
        return false;
    }
    return true;
}

// The names are zeroed even when the context is not current and nothing was deleted, so later
// checks see no target.
void AcrylicBackend::releaseTarget(unsigned& texture, unsigned& framebuffer) {
    if (ownsContext()) {
        if (framebuffer) gl_->DeleteFramebuffers(1, &framebuffer);
        if (texture) gl_->DeleteTextures(1, &texture);
    }
    texture = 0;
    framebuffer = 0;
}

// Builds the capture target at the logical viewport size and both blur targets at
// acrylic::blurTargetSize for the current quality. Without the current context or a size, it only
// records the blur size. The countdown is reset to 2 so the next two counted callbacks fill the
// new capture.
void AcrylicBackend::createTargets() {
    const acrylic::Size blur = acrylic::blurTargetSize(viewportWidth_, viewportHeight_, settings.quality);
    if (ownsContext() && viewportWidth_ > 0 && viewportHeight_ > 0) {
        releaseTarget(captureTex_, captureFbo_);
        captureWidth_ = captureHeight_ = 0;
        // The new texture holds nothing yet: surfaces show the tint until the
        // next capture rather than a blur of undefined pixels.
        hasCapture_ = false;
        // If this fails, the capture size stays 0 and captureTex_ stays 0, so capture returns
        // early.
        if (createTarget(viewportWidth_, viewportHeight_, GL_RGBA8, captureTex_, captureFbo_)) {
            captureWidth_ = viewportWidth_;
            captureHeight_ = viewportHeight_;
        }
        for (int i = 0; i < 2; ++i) {
            releaseTarget(blurTex_[i], blurFbo_[i]);
            // A failed blur target leaves its name at 0. applyBlur then returns early, and
            // drawRect shows the tint.
            createTarget(blur.width, blur.height, GL_RGBA16F, blurTex_[i], blurFbo_[i]);
        }
    }
    blurWidth_ = blur.width;
    blurHeight_ = blur.height;
    resultIndex_ = 0;
    captureCountdown_ = 2;
    if (verbose())
        QLOG("[Acrylic GL] Resized %dx%d (blur %dx%d)\n", viewportWidth_, viewportHeight_, blurWidth_, blurHeight_);
}

void AcrylicBackend::releaseResources() {
    if (ownsContext()) {
        const GlFunctions& gl = *gl_;
        if (program_) gl.DeleteProgram(program_);
        if (vertexArray_) gl.DeleteVertexArrays(1, &vertexArray_);
        if (vertexBuffer_) gl.DeleteBuffers(1, &vertexBuffer_);
    }
    program_ = 0;
    vertexArray_ = 0;
    vertexBuffer_ = 0;
    uSource_ = uDirection_ = uResolution_ = uTaps_ = uWeights_ = -1;
    releaseTarget(captureTex_, captureFbo_);
    captureWidth_ = captureHeight_ = 0;
    for (int i = 0; i < 2; ++i) releaseTarget(blurTex_[i], blurFbo_[i]);
}

// Any change invalidates the blur, even when the old targets are kept. At quality 0 the size is
// only recorded; setQuality later builds targets from it.
void AcrylicBackend::resize(int width, int height) {
    if (width == viewportWidth_ && height == viewportHeight_) return;
    blurValid_ = false;
    viewportWidth_ = width;
    viewportHeight_ = height;
    if (settings.quality == 0) return;
    if (width <= 0 || height <= 0) return;  // minimised: keep what we have
    createTargets();
}

// Asking for the current quality changes nothing. With quality 0, or with no recorded size, the
// new quality is only recorded and the existing targets stay.
void AcrylicBackend::setQuality(int quality) {
    if (quality < acrylic::kMinQuality) quality = acrylic::kMinQuality;
    if (quality > acrylic::kMaxQuality) quality = acrylic::kMaxQuality;
    if (quality == settings.quality) return;
    settings.quality = quality;
    blurValid_ = false;
    if (viewportWidth_ <= 0 || viewportHeight_ <= 0 || quality == 0) return;
    createTargets();
}

// The conditions under which a counted capture would copy, checked without spending the countdown.
bool AcrylicBackend::captureDue() const {
    return initialised_ && settings.enabled && !settings.reducedTransparency && settings.quality > 0 &&
           viewportWidth_ > 0 && viewportHeight_ > 0 && captureCountdown_ > 0 && captureTex_ && captureFbo_;
}

void AcrylicBackend::captureBackgroundDirect() { capture(true); }

void AcrylicBackend::captureBackgroundForced() { capture(false); }

// counted is true for the background-list callback and false for the forced one. A counted call
// spends one unit of the countdown before the texture and context checks.
void AcrylicBackend::capture(bool counted) {
    if (!initialised_ || !settings.enabled || settings.reducedTransparency || settings.quality <= 0) return;
    if (viewportWidth_ <= 0 || viewportHeight_ <= 0) return;
    if (counted) {
        if (captureCountdown_ <= 0) return;
        --captureCountdown_;
    }
    if (!captureTex_ || !captureFbo_ || !ownsContext()) return;

    const GlFunctions& gl = *gl_;
    GlStateBackup state;
    state.save(gl);
    // The source is whatever ImGui renders into; its viewport is the whole
    // framebuffer in device pixels, which may be larger than the logical size.
    const GLuint source = static_cast<GLuint>(state.drawFramebuffer);
    GLint drawBuffer = GL_BACK;
    // Queried while the source is still bound for drawing; for the default framebuffer this is
    // usually GL_BACK.
    gl.GetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    const GLint x0 = state.viewport[0], y0 = state.viewport[1];
    const GLint x1 = x0 + state.viewport[2], y1 = y0 + state.viewport[3];
    if (state.viewport[2] <= 0 || state.viewport[3] <= 0) {
        state.restore(gl);
        return;
    }

    // The read buffer belongs to the bound read framebuffer, so it is read after the source is
    // bound. It is then switched to the draw buffer so the blit reads what ImGui has drawn so far,
    // and it is restored below before the backup rebinds the original read framebuffer.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    GLint readBuffer = GL_BACK;
    gl.GetIntegerv(GL_READ_BUFFER, &readBuffer);
    if (drawBuffer != GL_NONE) gl.ReadBuffer(static_cast<GLenum>(drawBuffer));
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, captureFbo_);
    // An active scissor (ImGui's clip rect) would clip the blit, and sRGB writes would convert the
    // colours, so both are turned off.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_FRAMEBUFFER_SRGB);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // GL rows run bottom-up; writing the destination from its top row down
    // stores the capture upright, as ImGui addresses textures.
    const bool sameSize = state.viewport[2] == captureWidth_ && state.viewport[3] == captureHeight_;
    // A 2560x1600 device viewport copied into a 1280x800 capture is scaled with linear filtering.
    // The destination y runs from 800 down to 0, which flips the rows.
    gl.BlitFramebuffer(x0, y0, x1, y1, 0, captureHeight_, captureWidth_, 0, GL_COLOR_BUFFER_BIT,
                       sameSize ? GL_NEAREST : GL_LINEAR);
    gl.ReadBuffer(static_cast<GLenum>(readBuffer));
    state.restore(gl);

    if (counted && !loggedCapture_) {
        loggedCapture_ = true;
        QLOG("[Acrylic GL] captureBackgroundDirect OK %dx%d\n", viewportWidth_, viewportHeight_);
    }
    // blurValid_ goes false so the next drawRect blurs this copy again.
    hasCapture_ = true;
    blurValid_ = false;
}

// Called from drawRect while the draw lists are built, so it blurs a capture taken during the
// rendering of an earlier frame. It returns without drawing when the capture, a target, the
// program or the context is missing, or when needsReblur keeps the stored result.
void AcrylicBackend::applyBlur(float radius, bool absolute) {
    if (!hasCapture_ || !blurTex_[0] || !blurTex_[1] || !captureTex_ || !program_ || !ownsContext()) return;
    const float r = acrylic::effectiveRadius(radius, absolute, settings.blurMultiplier);
    if (!acrylic::needsReblur(blurValid_, r, lastRadius_)) return;
    const int quality = settings.quality;
    const int iterations = acrylic::passIterations(quality);
    if (iterations == 0) return;
    const float sigma = acrylic::passSigma(r, quality);

    const GlFunctions& gl = *gl_;
    GlStateBackup state;
    state.save(gl);
    gl.UseProgram(program_);
    gl.BindVertexArray(vertexArray_);
    gl.ActiveTexture(GL_TEXTURE0);
    // Unbinding the sampler on unit 0 lets the texture's own linear, clamp-to-edge parameters
    // apply.
    gl.BindSampler(0, 0);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_FRAMEBUFFER_SRGB);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Every pass renders into the blur-sized viewport, and uResolution makes each step one blur
    // texel.
    gl.Viewport(0, 0, blurWidth_, blurHeight_);
    gl.Uniform1i(uSource_, 0);
    gl.Uniform2f(uResolution_, static_cast<float>(blurWidth_), static_cast<float>(blurHeight_));
    // One sigma serves every pass, so taps and weights are uploaded once. The shader's uWeights
    // holds 41 floats, and the kMaxTaps + 1 values uploaded must fit in it.
    const int taps = acrylic::tapsPerSide(sigma);
    float weights[acrylic::kMaxTaps + 1] = {};
    acrylic::normalisedWeights(sigma, weights);
    gl.Uniform1i(uTaps_, taps);
    gl.Uniform1fv(uWeights_, acrylic::kMaxTaps + 1, weights);

    // Each pass binds the target framebuffer, samples the source texture and steps one texel along
    // x or along y.
    auto pass = [&](unsigned source, int target, bool horizontal) {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, blurFbo_[target]);
        gl.BindTexture(GL_TEXTURE_2D, source);
        gl.Uniform2f(uDirection_, horizontal ? 1.0f : 0.0f, horizontal ? 0.0f : 1.0f);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    };
    // The first pass also scales the capture down to the target size: the
    // sampler is bilinear and the step is one target texel.
    pass(captureTex_, 0, true);
    // For N iterations the passes are H, then N-1 pairs of V and H, then V, which makes 2N passes.
    // With N=2: capture→0 H, 0→1 V, 1→0 H, 0→1 V. The result always ends in blurTex_[1].
    for (int i = 1; i < iterations; ++i) {
        pass(blurTex_[0], 1, false);
        pass(blurTex_[1], 0, true);
    }
    pass(blurTex_[0], 1, false);
    state.restore(gl);

    resultIndex_ = 1;
    if (!loggedBlur_) {
        loggedBlur_ = true;
        if (verbose())
            QLOG("[Acrylic GL] applyBlur: %d passes, radius=%.1f, blurSize=%dx%d\n", quality,
                 quality == 1 ? r * 0.5f : r, blurWidth_, blurHeight_);
    }
    // These let needsReblur skip work until a capture, resize, quality change or new radius
    // arrives. blurCount_ counts the blurs made.
    blurValid_ = true;
    lastRadius_ = r;
    ++blurCount_;
}

// resultIndex_ is 0 until the first blur; the handle is invalid when the chosen target was never
// created.
ImTextureID AcrylicBackend::resultTexture() const {
    const unsigned name = blurTex_[resultIndex_ == 1 ? 1 : 0];
    return name ? textureId(name) : ImTextureID_Invalid;
}

// A negative schema size means unset and gives the default of 6.
float AcrylicBackend::noiseMaxAlpha() const {
    const float size = UISchema::instance().get("backdrop", "noise-max-alpha").size;
    return size < 0.0f ? 6.0f : size;
}

// The provider receives the main viewport's size, and the UVs map the rectangle's place in that
// viewport. For example, x from 100 to 300 in a 1000-pixel viewport gives u from 0.1 to 0.3, so
// grain runs on across neighbouring panels.
bool AcrylicBackend::noiseImage(ImVec2 min, ImVec2 max, ImTextureID& texture, ImVec2& uv0, ImVec2& uv1) const {
    if (!noiseProvider_) return false;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const int w = static_cast<int>(vp->Size.x);
    const int h = static_cast<int>(vp->Size.y);
    if (w <= 0 || h <= 0) return false;
    texture = noiseProvider_(w, h);
    if (texture == ImTextureID_Invalid) return false;
    // One grain texel per screen pixel, continuous across neighbouring panels.
    uv0 = ImVec2((min.x - vp->Pos.x) / w, (min.y - vp->Pos.y) / h);
    uv1 = ImVec2((max.x - vp->Pos.x) / w, (max.y - vp->Pos.y) / h);
    return true;
}

// A colour with zero alpha returns before the provider is asked for a texture.
void AcrylicBackend::drawNoiseOverlay(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 color) {
    if (!list || ((color >> IM_COL32_A_SHIFT) & 0xFF) == 0) return;
    ImTextureID noise;
    ImVec2 uv0, uv1;
    if (!noiseImage(min, max, noise, uv0, uv1)) return;
    list->AddImage(noise, min, max, uv0, uv1, color);
}

// Draws a rounded tint fill, with the material tint's alpha from acrylic::tintFallbackAlpha, then
// rounded grain when its alpha is above zero.
void AcrylicBackend::drawTintFallback(ImDrawList* list, ImVec2 min, ImVec2 max, const AcrylicMaterial& material,
                                      float rounding) {
    if (!list) return;
    list->AddRectFilled(min, max, withAlpha(material.tint, acrylic::tintFallbackAlpha(material, settings.uiOpacity)),
                        rounding);
    const int alpha = acrylic::noiseAlpha(material.noiseOpacity, settings.noiseOpacity, noiseMaxAlpha());
    ImTextureID noise;
    ImVec2 uv0, uv1;
    if (alpha > 0 && noiseImage(min, max, noise, uv0, uv1))
        list->AddImageRounded(noise, min, max, uv0, uv1, IM_COL32(255, 255, 255, alpha), rounding);
}

// The cases are checked in order: solid (material disabled or solid mode), then tint (tint mode or
// no capture yet), then blur. fallbackMode_ is recomputed on every call so that setting changes
// take effect; the battery state is the one read at init.
void AcrylicBackend::drawRect(ImDrawList* list, ImVec2 min, ImVec2 max, const AcrylicMaterial& material,
                              float rounding) {
    if (!initialised_ || !list) return;
    fallbackMode_ = acrylic::fallbackMode(settings, onBattery_);
    if (!loggedDraw_) {
        loggedDraw_ = true;
        if (verbose())
            QLOG("[Acrylic GL] drawRect first call: fallback=%d enabled=%d quality=%d hasCapture=%d "
                 "blurValid=%d viewport=%dx%d\n",
                 fallbackMode_, settings.enabled ? 1 : 0, settings.quality, hasCapture_ ? 1 : 0, blurValid_ ? 1 : 0,
                 viewportWidth_, viewportHeight_);
    }
    if (!material.enabled || fallbackMode_ == acrylic::kSolidFallback) {
        list->AddRectFilled(min, max,
                            withAlpha(material.fallbackColor, acrylic::solidFallbackAlpha(material, settings.uiOpacity)),
                            rounding);
        return;
    }
    if (fallbackMode_ == acrylic::kTintFallback || !hasCapture_) {
        drawTintFallback(list, min, max, material, rounding);
        return;
    }
    applyBlur(material.blurRadius, material.absoluteRadius);
    // A blur that could not be made (no targets, no context) shows the tint
    // rather than an uninitialised texture.
    if (!blurValid_ || viewportWidth_ <= 0 || viewportHeight_ <= 0) {
        drawTintFallback(list, min, max, material, rounding);
        return;
    }
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The UVs are taken over the logical viewport size, which is the capture's size; the blur
    // target covers the same area at a smaller size.
    const float w = static_cast<float>(viewportWidth_);
    const float h = static_cast<float>(viewportHeight_);
    const ImVec2 uv0((min.x - vp->Pos.x) / w, (min.y - vp->Pos.y) / h);
    const ImVec2 uv1((max.x - vp->Pos.x) / w, (max.y - vp->Pos.y) / h);
    const ImTextureID blurred = resultTexture();
    if (blurred != ImTextureID_Invalid) {
        // A white tint leaves the blur's colours unchanged, and only its alpha comes from
        // fallbackColor.w through imageTintAlpha.
        const ImU32 tint = IM_COL32(255, 255, 255, acrylic::imageTintAlpha(material.fallbackColor.w));
        list->AddImageRounded(blurred, min, max, uv0, uv1, tint, rounding);
        if (!loggedImage_) {
            loggedImage_ = true;
            if (verbose())
                QLOG("[Acrylic GL] blur tex=%u  UV: (%.3f,%.3f)-(%.3f,%.3f)\n", blurTex_[resultIndex_], uv0.x, uv0.y,
                     uv1.x, uv1.y);
        }
    }
    const int alpha = acrylic::noiseAlpha(material.noiseOpacity, settings.noiseOpacity, noiseMaxAlpha());
    if (alpha > 0) {
        // The clip is intersected with the current one, so the unrounded grain image stays inside
        // both the rectangle and the window's clip.
        list->PushClipRect(min, max, true);
        drawNoiseOverlay(list, min, max, IM_COL32(255, 255, 255, alpha));
        list->PopClipRect();
    }
}

} // namespace quorvex::ui
