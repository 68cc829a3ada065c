/*
 * Keeps one process-wide lookup function, set by SetShippedImageSource, and answers name lookups
 * through it. An unset source, an empty name or empty bytes all count as not carried.
 */
#include "ui/theme/shipped_images.h"

#include <utility>

namespace quorvex::ui {

namespace {

ShippedImageSource& source() {
    static ShippedImageSource s;
    return s;
}

}  // namespace

void SetShippedImageSource(ShippedImageSource s) { source() = std::move(s); }

std::optional<std::string_view> ShippedImage(const std::string& name) {
    if (name.empty() || !source()) return std::nullopt;
    auto bytes = source()(name);
    // An image found with no bytes is reported the same as one not found.
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

std::string ImageFileName(const std::string& text) {
    const auto cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace quorvex::ui
