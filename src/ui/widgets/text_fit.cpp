#include "ui/widgets/text_fit.h"

#include <algorithm>

namespace quorvex::ui {

float FitTextSize(float size, float space, const std::function<float(float)>& widthAt) {
    float fitted = size;
    for (int step = 0; step < 8; ++step) {
        if (!(fitted >= 1.0f) || !(space > 0.0f)) return 0.0f;
        const float width = widthAt(fitted);
        if (width <= space) return fitted;
        // A step that rounding would undo still takes off a tenth of a pixel.
        fitted = std::min(fitted * space / width, fitted - 0.1f);
    }
    return fitted >= 1.0f ? fitted : 0.0f;
}

}  // namespace quorvex::ui
