/*
 * Shrinks one RGBA frame by averaging and appends the result to the caller's frame list, so
 * repeated calls build an animation one frame at a time. Each target pixel takes the truncated
 * mean of the source rectangle that maps onto it. The work is pure arithmetic over the caller's
 * buffer, with no shared state.
 */
#include "ui/widgets/image_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorvex::ui {

void DownscaleFramesBoxFilter(const unsigned char* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                              std::vector<std::vector<unsigned char>>& frames) {
    if (!src || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    std::vector<unsigned char> dst(static_cast<std::size_t>(dstWidth) * static_cast<std::size_t>(dstHeight) * 4);
    const std::size_t srcStride = static_cast<std::size_t>(srcWidth) * 4;
    for (int y = 0; y < dstHeight; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * srcHeight / dstHeight);
        // The products go through long long, so y * srcHeight cannot overflow int. The max keeps
        // every block at least one row (and, below, one column) wide, so count is never 0 and an
        // enlargement copies a single source pixel. Example: 5 source columns into 2 give the
        // blocks [0,2) and [2,5).
        const int y1 = std::max(static_cast<int>(static_cast<long long>(y + 1) * srcHeight / dstHeight), y0 + 1);
        for (int x = 0; x < dstWidth; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * srcWidth / dstWidth);
            const int x1 = std::max(static_cast<int>(static_cast<long long>(x + 1) * srcWidth / dstWidth), x0 + 1);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* row = src + static_cast<std::size_t>(sy) * srcStride;
                for (int sx = x0; sx < x1; ++sx) {
                    const unsigned char* p = row + static_cast<std::size_t>(sx) * 4;
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    sum[3] += p[3];
                }
            }
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            unsigned char* d = dst.data() + (static_cast<std::size_t>(y) * dstWidth + x) * 4;
            for (int c = 0; c < 4; ++c) d[c] = static_cast<unsigned char>(sum[c] / count);
        }
    }
    frames.push_back(std::move(dst));
}

}  // namespace quorvex::ui
