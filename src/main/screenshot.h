#pragma once
// Saving the frame just drawn as a PNG: the back buffer is read with
// glReadPixels (rows bottom up), turned into opaque top-down RGBA and encoded
// with stb_image_write at compression level 6. Main thread, with the
// window's GL context current and before the buffers are swapped.
#include <string>
#include <vector>

namespace quorvex::platform {
struct GlFunctions;
}

namespace quorvex::shell {

// Bottom-up RGBA rows to top-down rows with alpha 255.
std::vector<unsigned char> flipRowsOpaque(const unsigned char* bottomUp, int width, int height);
// PNG bytes of top-down RGBA pixels; false when encoding fails.
bool encodePng(const unsigned char* rgba, int width, int height, std::string& out);
// Reads the back buffer of the default framebuffer and writes it to path
// (through a temporary file and a rename). False on any failure.
bool captureBackBufferPng(const platform::GlFunctions& gl, int width, int height, const std::string& path);

}  // namespace quorvex::shell
