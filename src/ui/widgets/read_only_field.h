#pragma once
// A one-line read-only field (an address, a transaction id, a URI) that
// never shows a glyph cut in half.
#include <cstddef>
#include <string_view>

#include <imgui.h>

namespace quorvex::ui {

// At width (ImGui's item width rules): the whole text while the field is
// being selected from, otherwise the text with an ellipsis in its middle
// when it is wider than the field.
void ReadOnlyField(const char* id, std::string_view text, float width);

// An editable one-line field of the next item width: while it is edited it
// scrolls as usual; otherwise a text wider than the field shows with an
// ellipsis in its middle. Returns what ImGui::InputText returns.
bool EditableField(const char* id, char* buffer, std::size_t size, ImGuiInputTextFlags flags = 0);

}  // namespace quorvex::ui
