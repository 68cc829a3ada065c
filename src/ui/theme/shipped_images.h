#pragma once
// The images the program carries, found by bare file name. They stand for the
// files below the shipped image folder (res/img beside the program), which a
// installed program need not have on disk: wherever that folder is searched,
// a carried image of the same name counts as present. The App installs the
// source at start-up; until then nothing is carried. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::ui {

// The image's bytes, valid until the next lookup; nothing when not carried.
using ShippedImageSource = std::function<std::optional<std::string_view>(const std::string& name)>;

void SetShippedImageSource(ShippedImageSource source);
std::optional<std::string_view> ShippedImage(const std::string& name);

// The last path component of a relative image text ("a/b/c.png" -> "c.png").
std::string ImageFileName(const std::string& text);

}  // namespace quorvex::ui
