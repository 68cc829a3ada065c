#pragma once
// RGBA pixel records shared by the shell's image decoders and the widgets
// that shrink images themselves (picker thumbnails). Pure CPU work, safe on
// any thread.
#include <vector>

namespace quorvex::ui {

// Decoded frames of one image, all of the same size.
struct AnimatedImage {
    std::vector<std::vector<unsigned char>> frames;  // width * height * 4 each
    std::vector<float> delays;                       // seconds, one per frame
    int width = 0;
    int height = 0;
};

// Appends the box-filtered copy of src at the target size: each target pixel
// is the truncated per-channel mean of the source block of rows
// [y*h/th, max(that + 1, (y+1)*h/th)) and the columns alike. Nothing is
// appended for a null source or a side of 0 or less.
void DownscaleFramesBoxFilter(const unsigned char* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                              std::vector<std::vector<unsigned char>>& frames);

}  // namespace quorvex::ui
