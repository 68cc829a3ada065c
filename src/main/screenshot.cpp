/*
 * Turns the frame just drawn in the default framebuffer into a PNG file. captureBackBufferPng
 * reads the back buffer bottom-up, flipRowsOpaque reorders the rows top-down with alpha forced to
 * 255, and encodePng collects stb_image_write's output in a string through appendBytes. The bytes
 * are then written with writeFileAtomic.
 */
#include "main/screenshot.h"

#include <algorithm>
#include <cstddef>

#include <stb_image_write.h>

#include "platform/gl_loader.h"
#include "util/platform.h"

namespace quorvex::shell {

std::vector<unsigned char> flipRowsOpaque(const unsigned char* bottomUp, int width, int height) {
    if (!bottomUp || width <= 0 || height <= 0) return {};
    // Four bytes per pixel: a width of 3 gives 12-byte rows.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> out(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Output row y takes source row height-1-y: with height 4, output row 0 is source row 3.
        const unsigned char* src = bottomUp + static_cast<std::size_t>(height - 1 - y) * row;
        unsigned char* dst = out.data() + static_cast<std::size_t>(y) * row;
        std::copy_n(src, row, dst);
        // Starting at byte 3 and stepping by 4 reaches each pixel's alpha, so the PNG is never
        // see-through where the back buffer held partial alpha.
        for (std::size_t x = 3; x < row; x += 4) dst[x] = 255;
    }
    return out;
}

namespace {
// stb_image_write calls this with successive chunks; each chunk is appended to the std::string
// passed as context.
void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
}  // namespace

bool encodePng(const unsigned char* rgba, int width, int height, std::string& out) {
    out.clear();
    if (!rgba || width <= 0 || height <= 0) return false;
    // A global of stb_image_write, so it applies to every later PNG it writes in the process.
    stbi_write_png_compression_level = 6;
    // A zero return from stb or an empty result both count as failure.
    return stbi_write_png_to_func(appendBytes, &out, width, height, 4, rgba, width * 4) != 0 && !out.empty();
}

bool captureBackBufferPng(const platform::GlFunctions& gl, int width, int height, const std::string& path) {
    if (width <= 0 || height <= 0 || path.empty()) return false;
    std::vector<unsigned char> bottomUp(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Drains errors left by earlier GL calls, so the check after the read reports only these
    // calls.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    GLint packAlignment = 4;
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.ReadBuffer(GL_BACK);
    // Alignment 1 makes the rows tightly packed, width*4 bytes each, as the buffer size and
    // flipRowsOpaque assume; the saved alignment is restored right after the read.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (gl.GetError() != GL_NO_ERROR) return false;

    const std::vector<unsigned char> pixels = flipRowsOpaque(bottomUp.data(), width, height);
    std::string png;
    if (!encodePng(pixels.data(), width, height, png)) return false;
    return util::Platform::writeFileAtomic(path, png);
}

}  // namespace quorvex::shell
