/*
 * Renders each ImGui frame through a cached offscreen picture. render splits the draw lists into
 * the scene and the overlay. It pulls the overlay's window-wide rectangles out: still ones go into
 * an underlay list placed above the scene, and the first moving one that covers the whole frame is
 * kept for blending. It then snapshots every list and diffs the snapshots against the previous
 * frame's to find the damaged pixels. drawScene clears and redraws only those pixels into the
 * texture. The picture then reaches the back buffer by a blit, or by copyBlended with the moving
 * rectangle mixed in, and the overlay is drawn fresh on top. Each GL helper saves and restores the
 * bindings it changes.
 */
#include "main/frame_cache.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <cmath>
#include <string>
#include <utility>

#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include "platform/gl_loader.h"
#include "util/logger.h"

namespace quorvex::shell {

namespace {

using platform::GlFunctions;

// The picture copied to the back buffer with one window-wide rectangle of
// the overlay blended in on the way, as ImGui's renderer would blend it over
// the picture: colour * alpha + below * (1 - alpha). Its vertex colours are
// interpolated by the rasteriser like ImGui's own; the copy and the blend cost
// one pass over the window instead of two.
const char* const kCopyVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
uniform vec2 uSize;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);
}
)";

// texelFetch at gl_FragCoord reads the picture pixel under each fragment one to one. This holds
// because copyBlended sets the viewport to the texture's size, and both the texture and the window
// count rows from the bottom. The picture's own alpha is kept; only its colour is mixed.
const char* const kCopyFragment = R"(#version 330 core
in vec4 vColor;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() {
    vec4 below = texelFetch(uPicture, ivec2(gl_FragCoord.xy), 0);
    fragColor = vec4(mix(below.rgb, vColor.rgb, vColor.a), below.a);
}
)";

// A texture that ImGui still has to create, update or destroy can change pixels while the draw
// lists stay the same, so render treats this case as damage over everything. A frame without a
// texture list reports nothing pending.
bool texturesPending(const ImDrawData& data) {
    if (!data.Textures) return false;
    for (const ImTextureData* t : *data.Textures)
        if (t->Status != ImTextureStatus_OK) return true;
    return false;
}

// The renderer cuts exactly these pixels for an integral clip rectangle.
ImVec4 clipOf(const PixelRect& r) {
    // Feeding the result back through scissorPixels gives r again. This is why drawScene may use
    // it only when the display is pixel-exact (origin 0, scale 1).
    return ImVec4(static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
                  static_cast<float>(r.y1));
}

// Keeps the frame's header (display position, size, scale) but only the given lists, and
// recomputes the vertex and index totals. Without textures, the overlay pass leaves the frame's
// texture updates to the scene pass.
ImDrawData subset(const ImDrawData& data, ImDrawList* const* lists, int count, bool withTextures) {
    ImDrawData out = data;
    out.CmdLists.resize(0);
    out.TotalVtxCount = out.TotalIdxCount = 0;
    for (int i = 0; i < count; ++i) {
        out.CmdLists.push_back(lists[i]);
        out.TotalVtxCount += lists[i]->VtxBuffer.Size;
        out.TotalIdxCount += lists[i]->IdxBuffer.Size;
    }
    out.CmdListsCount = count;
    if (!withTextures) out.Textures = nullptr;
    return out;
}

}  // namespace

// The target is reused while the size is unchanged. A size that failed once returns false at once,
// so render keeps drawing whole frames without logging every frame. A different size tries again.
bool FrameCache::ensureTarget(const GlFunctions& gl, int width, int height) {
    if (texture_ && framebuffer_ && width == width_ && height == height_) return true;
    if (failedWidth_ == width && failedHeight_ == height) return false;  // asked and logged once
    // release also drops the copy program and the underlay, and clears valid_. A new size
    // therefore rebuilds everything, and its first frame is damaged in full.
    release();
    GLint previousTexture = 0, previousFramebuffer = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    gl.GenTextures(1, &texture_);
    gl.BindTexture(GL_TEXTURE_2D, texture_);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // No initial pixels; they are undefined until drawScene has filled the whole texture, which
    // the full damage after release guarantees.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Bindings are restored so ImGui's renderer and the caller find the state they left.
    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    if (!complete) {
        QLOG("[FrameCache] No %dx%d render target; frames are drawn whole\n", width, height);
        release();
        failedWidth_ = width;
        failedHeight_ = height;
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

// Built at most once. copyFailed_ is set before any step so that every early return leaves it set,
// and later frames skip the blended copy instead of recompiling. Only release clears it.
bool FrameCache::ensureCopyProgram(const GlFunctions& gl) {
    if (copyProgram_) return true;
    if (copyFailed_) return false;
    copyFailed_ = true;  // until it is built
    std::string error;
    const GLuint vs = platform::compileGlShader(gl, GL_VERTEX_SHADER, kCopyVertex, error);
    // The fragment shader is compiled only when the vertex shader succeeded, so error holds the
    // first failure's message.
    const GLuint fs = vs ? platform::compileGlShader(gl, GL_FRAGMENT_SHADER, kCopyFragment, error) : 0;
    if (!vs || !fs) {
        QLOG("[FrameCache] Copy shader: %s\n", error.c_str());
        if (vs) gl.DeleteShader(vs);
        return false;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // Once linked, the program keeps its shaders, so they can be deleted here.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        QLOG("[FrameCache] Copy shader does not link\n");
        gl.DeleteProgram(program);
        return false;
    }
    copyProgram_ = program;
    uSize_ = gl.GetUniformLocation(program, "uSize");
    uPicture_ = gl.GetUniformLocation(program, "uPicture");

    // The vertex layout is six floats per vertex: position (2), then colour (4), matching the
    // array that copyBlended uploads. The caller's vertex array and buffer are put back
    // afterwards.
    GLint vertexArray = 0, arrayBuffer = 0;
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    gl.GenVertexArrays(1, &copyVertexArray_);
    gl.GenBuffers(1, &copyBuffer_);
    gl.BindVertexArray(copyVertexArray_);
    gl.BindBuffer(GL_ARRAY_BUFFER, copyBuffer_);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    gl.BindVertexArray(static_cast<GLuint>(vertexArray));
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    copyFailed_ = false;
    return true;
}

// The six ImGui vertices become float position and colour. Two triangles over the frame run the
// copy shader into whatever framebuffer is bound. Blending is off because the shader mixes the
// colours itself and writes the picture's alpha. Scissor and culling are off so every pixel is
// written, whatever the winding or a leftover scissor.
void FrameCache::copyBlended(const GlFunctions& gl, const ImDrawVert (&quad)[6]) {
    float vertices[6][6];
    for (int k = 0; k < 6; ++k) {
        const ImVec4 c = ImGui::ColorConvertU32ToFloat4(quad[k].col);
        const float v[6] = {quad[k].pos.x, quad[k].pos.y, c.x, c.y, c.z, c.w};
        std::copy(std::begin(v), std::end(v), vertices[k]);
    }
    GLint program = 0, vertexArray = 0, arrayBuffer = 0, activeTexture = 0, texture = 0, viewport[4] = {};
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blend = gl.IsEnabled(GL_BLEND);
    const GLboolean scissor = gl.IsEnabled(GL_SCISSOR_TEST);
    const GLboolean cull = gl.IsEnabled(GL_CULL_FACE);
    // Unit 0 is selected before its binding is read, so the binding saved and restored is the one
    // this draw replaces.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);

    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Viewport(0, 0, width_, height_);
    gl.UseProgram(copyProgram_);
    gl.BindVertexArray(copyVertexArray_);
    gl.BindBuffer(GL_ARRAY_BUFFER, copyBuffer_);
    // The quad is re-uploaded on every call: 6 × 6 floats, 144 bytes.
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);
    gl.BindTexture(GL_TEXTURE_2D, texture_);
    gl.Uniform1i(uPicture_, 0);
    gl.Uniform2f(uSize_, static_cast<float>(width_), static_cast<float>(height_));
    gl.DrawArrays(GL_TRIANGLES, 0, 6);

    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    gl.ActiveTexture(static_cast<GLenum>(activeTexture));
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    gl.BindVertexArray(static_cast<GLuint>(vertexArray));
    gl.UseProgram(static_cast<GLuint>(program));
    gl.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blend) gl.Enable(GL_BLEND);
    if (scissor) gl.Enable(GL_SCISSOR_TEST);
    if (cull) gl.Enable(GL_CULL_FACE);
}

// The command owning the rectangle is the last non-callback command whose index range holds all
// six indices. Vertices are read through its VtxOffset. Every failure returns before the collapse,
// so the list is left untouched. Example: with mustCover {0,0,800,600}, a rectangle from (0,0) to
// (800,600) is taken; one ending at x 799 is refused.
bool FrameCache::takeRectangle(ImDrawList& list, int start, const PixelRect* mustCover, ImDrawVert (&out)[6],
                               const ImDrawCmd** owner) {
    *owner = nullptr;
    // All six indices must lie inside the index buffer.
    if (start < 0 || start + 6 > list.IdxBuffer.Size) return false;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (!cmd.UserCallback && static_cast<int>(cmd.IdxOffset) <= start &&
            start + 6 <= static_cast<int>(cmd.IdxOffset + cmd.ElemCount))
            *owner = &cmd;
    }
    if (!*owner) return false;
    for (int k = 0; k < 6; ++k) {
        const int v = static_cast<int>((*owner)->VtxOffset) + list.IdxBuffer[start + k];
        // An index pointing outside the vertex buffer ends the attempt.
        if (v < 0 || v >= list.VtxBuffer.Size) return false;
        out[k] = list.VtxBuffer[v];
    }
    // ImGui's rectangle: (upper left, upper right, lower right) and (upper
    // left, lower right, lower left), axis-aligned.
    const ImVec2 ul = out[0].pos, ur = out[1].pos, lr = out[2].pos, ll = out[5].pos;
    const bool rectangle = out[3].pos.x == ul.x && out[3].pos.y == ul.y && out[4].pos.x == lr.x &&
                           out[4].pos.y == lr.y && ur.x == lr.x && ur.y == ul.y && ll.x == ul.x && ll.y == lr.y &&
                           lr.x > ul.x && lr.y > ul.y;
    if (!rectangle) return false;
    if (mustCover && (ul.x > static_cast<float>(mustCover->x0) || ul.y > static_cast<float>(mustCover->y0) ||
                      lr.x < static_cast<float>(mustCover->x1) || lr.y < static_cast<float>(mustCover->y1)))
        return false;
    // Taken out of the list: its triangles collapse to nothing.
    for (int k = 1; k < 6; ++k) list.IdxBuffer[start + k] = list.IdxBuffer[start];
    return true;
}

// Works through the global GL table; without it, the names are only zeroed. failedWidth_ and
// failedHeight_ survive, so a size that failed is not retried.
void FrameCache::release() {
    const GlFunctions* gl = platform::glFunctions();
    if (gl && copyProgram_) gl->DeleteProgram(copyProgram_);
    if (gl && copyVertexArray_) gl->DeleteVertexArrays(1, &copyVertexArray_);
    if (gl && copyBuffer_) gl->DeleteBuffers(1, &copyBuffer_);
    copyProgram_ = copyVertexArray_ = copyBuffer_ = 0;
    copyFailed_ = false;
    underlay_.reset();
    if (gl && framebuffer_) gl->DeleteFramebuffers(1, &framebuffer_);
    if (gl && texture_) gl->DeleteTextures(1, &texture_);
    framebuffer_ = texture_ = 0;
    width_ = height_ = 0;
    valid_ = false;
}

// Only the damage is cleared. GL counts scissor rows from the bottom; for example, damage
// {100,50,300,150} at height 600 gives Scissor(100, 450, 200, 100). In a partial frame, each
// command's clip is narrowed in place in the frame's own lists. render has already taken this
// frame's snapshots, so the narrowed clips never reach the diff.
void FrameCache::drawScene(const GlFunctions& gl, const Frame& frame, const PixelRect& damage, bool partial) {
    GLint previousFramebuffer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.Viewport(0, 0, width_, height_);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(damage.x0, height_ - damage.y1, damage.x1 - damage.x0, damage.y1 - damage.y0);
    gl.ClearColor(frame.clear[0], frame.clear[1], frame.clear[2], frame.clear[3]);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Disable(GL_SCISSOR_TEST);
    std::vector<ImDrawList*>& lists = drawnLists_;
    lists.clear();
    for (ImDrawList* list : sceneLists_) {
        if (!partial) {
            lists.push_back(list);
            continue;
        }
        // Every command keeps to its own pixels within the damage; a list
        // with none there is not sent at all (nor its vertices).
        bool touches = false;
        for (ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) continue;
            const PixelRect own = scissorPixels(cmd.ClipRect, height_);
            const PixelRect cut{std::max(own.x0, damage.x0), std::max(own.y0, damage.y0),
                                std::min(own.x1, damage.x1), std::min(own.y1, damage.y1)};
            // A zero clip makes the renderer skip the command.
            cmd.ClipRect = cut.empty() ? ImVec4(0, 0, 0, 0) : clipOf(cut);
            touches = touches || (!cut.empty() && cmd.ElemCount > 0);
        }
        if (touches) lists.push_back(list);
    }
    // The texture list goes with the scene, so texture updates are handled in this pass.
    ImDrawData scene = subset(*frame.data, lists.data(), static_cast<int>(lists.size()), true);
    ImGui_ImplOpenGL3_RenderDrawData(&scene);
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
}

bool FrameCache::render(const Frame& frame) {
    const GlFunctions* gl = platform::glFunctions();
    ImDrawData* data = frame.data;
    if (!gl || !data) return false;
    // The framebuffer size in pixels, truncated. A zero or negative size draws nothing and reports
    // false.
    const int width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    if (width <= 0 || height <= 0) return false;

    sceneLists_.clear();
    ImDrawList* overlay = nullptr;
    // The overlay is recognised by pointer; every other list belongs to the scene.
    for (ImDrawList* list : data->CmdLists) {
        if (list == frame.overlay) overlay = list;
        else sceneLists_.push_back(list);
    }

    // Without a render target, the whole frame is drawn straight to the back buffer, with no
    // caching or diff, and counts as drawn.
    if (!ensureTarget(*gl, width, height)) {
        gl->ClearColor(frame.clear[0], frame.clear[1], frame.clear[2], frame.clear[3]);
        gl->Clear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(data);
        return true;
    }

    // The overlay's window-wide rectangles: still ones join the picture
    // (above every list of it), a moving one over the whole frame is blended
    // while the picture is copied.
    bool blendMoving = false;
    ImDrawVert moving[6];
    if (overlay && frame.overlayRects && frame.overlayRectCount > 0) {
        // Created lazily with ImGui's shared data. Its fixed owner name gives its snapshot the
        // same owner hash every frame, so damageBetween pairs it with last frame's.
        if (!underlay_) {
            underlay_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
            underlay_->_OwnerName = "##FrameCacheStillOverlay";
        }
        underlay_->_ResetForNewFrame();
        for (int q = 0; q < frame.overlayRectCount; ++q) {
            ImDrawVert quad[6];
            const ImDrawCmd* owner = nullptr;
            const bool still = frame.overlayRectStill && frame.overlayRectStill[q];
            // Only the first moving rectangle is taken. Later moving ones, or all of them when the
            // copy program cannot be built, stay in the overlay and are drawn there as usual.
            if (!still && (blendMoving || !ensureCopyProgram(*gl))) continue;
            // Only a rectangle over the whole frame can ride on the copy.
            const PixelRect whole{0, 0, width, height};
            if (!takeRectangle(*overlay, frame.overlayRects[q], still ? nullptr : &whole, quad, &owner)) continue;
            if (still) {
                // The overlay command's clip and texture are carried over, so the copied quad
                // draws exactly as it would have in the overlay. Six vertices are written, each
                // with its own index.
                underlay_->PushClipRect(ImVec2(owner->ClipRect.x, owner->ClipRect.y),
                                        ImVec2(owner->ClipRect.z, owner->ClipRect.w));
                underlay_->PushTexture(owner->TexRef);
                underlay_->PrimReserve(6, 6);
                for (const ImDrawVert& v : quad) {
                    underlay_->PrimWriteIdx(static_cast<ImDrawIdx>(underlay_->_VtxCurrentIdx));
                    underlay_->PrimWriteVtx(v.pos, v.uv, v.col);
                }
                underlay_->PopTexture();
                underlay_->PopClipRect();
            } else {
                std::copy(std::begin(quad), std::end(quad), std::begin(moving));
                blendMoving = true;
            }
        }
        // Appended after every scene list, so it draws above them; an empty underlay is left out.
        if (!underlay_->IdxBuffer.empty()) sceneLists_.push_back(underlay_.get());
    }

    // The snapshots are taken after the rectangles were taken out, so the collapsed indices are
    // part of the overlay's snapshot.
    bool volatileCallbacks = false;
    next_.resize(sceneLists_.size());
    for (std::size_t i = 0; i < sceneLists_.size(); ++i)
        snapshotList(*sceneLists_[i], frame.inspectCallback, next_[i], volatileCallbacks);
    nextOverlay_.resize(overlay ? 1 : 0);
    bool volatileOverlay = false;
    if (overlay) snapshotList(*overlay, frame.inspectCallback, nextOverlay_[0], volatileOverlay);

    const PixelRect display{0, 0, width, height};
    // Damage in whole framebuffer pixels needs display and framebuffer to
    // agree; elsewhere a changed frame is redrawn whole.
    const bool pixelExact = data->FramebufferScale.x == 1.0f && data->FramebufferScale.y == 1.0f &&
                            data->DisplayPos.x == 0.0f && data->DisplayPos.y == 0.0f;
    // Any of these makes the damage the whole display: no valid picture, an explicit invalidation,
    // a callback the inspector cannot describe, pending textures, or a scaled or offset display.
    const bool everything =
        !valid_ || frame.invalidate || volatileCallbacks || texturesPending(*data) || !pixelExact;
    const PixelRect damage = everything ? display : damageBetween(previous_, next_, display);
    // Hashing the blended quad's vertices makes a change to that rectangle alone count as an
    // overlay change. A frame with no blended quad has key 0.
    const std::uint64_t movingKey = blendMoving ? ImHashData(moving, sizeof(moving), 1u) : 0u;
    const bool overlayChanged = everything || volatileOverlay || movingKey != movingKey_ ||
                                !damageBetween(previousOverlay_, nextOverlay_, display).empty();
    movingKey_ = movingKey;

    // After the swap, previous_ holds this frame's snapshots for the next call, and next_'s
    // storage is reused.
    std::swap(previous_, next_);
    std::swap(previousOverlay_, nextOverlay_);
    // Nothing is drawn and the back buffer is untouched; returning false lets the caller skip
    // presenting.
    if (damage.empty() && !overlayChanged && !frame.mustDraw) {
        ++counts_.skipped;
        return false;
    }

    // With no damage but a changed overlay, the cached picture is reused as it stands and only the
    // copy and overlay are redone.
    if (!damage.empty()) {
        const bool partial = damage != display;
        drawScene(*gl, frame, damage, partial);
        if (partial) {
            ++counts_.partial;
            counts_.partialPixels += damage.area();
        } else {
            ++counts_.full;
        }
    } else {
        ++counts_.reused;
    }
    lastDamage_ = damage;
    valid_ = true;

    // The picture, then the top list over it.
    if (blendMoving) {
        copyBlended(*gl, moving);
    } else {
        // The blit reads the cache and writes the bound draw framebuffer. The scissor test also
        // cuts blits, so it is disabled. The read binding is then set to the draw framebuffer's.
        GLint drawFramebuffer = 0;
        gl->GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        gl->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        gl->Disable(GL_SCISSOR_TEST);
        gl->BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    }
    // The overlay is drawn fresh every drawn frame, over the picture and without the texture list.
    if (overlay) {
        ImDrawData top = subset(*data, &overlay, 1, false);
        ImGui_ImplOpenGL3_RenderDrawData(&top);
    }
    return true;
}

}  // namespace quorvex::shell
