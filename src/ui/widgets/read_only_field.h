#pragma once
// A one-line read-only field (an address, a transaction id, a URI) that
// never shows a glyph cut in half.
#include <string_view>

namespace quorvex::ui {

// At width (ImGui's item width rules): the whole text while the field is
// being selected from, otherwise the text with an ellipsis in its middle
// when it is wider than the field.
void ReadOnlyField(const char* id, std::string_view text, float width);

}  // namespace quorvex::ui
