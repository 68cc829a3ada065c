#pragma once
// Where Dear ImGui keeps typed text besides the caller's buffer: the edit
// state, its undo store, the copy kept for a field that lost focus and the
// typed-character queue. Tests of secret fields look for the secret in all
// of them. Header-only; needs a current ImGui context.
#include <imgui.h>
#include <imgui_internal.h>
// The edit state's undo store is declared only by stb_textedit, with the
// configuration imgui_internal.h sets; ImGui includes it the same way.
namespace ImStb {
#include "imstb_textedit.h"
}

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvex::test {

inline bool bytesHold(const char* data, std::size_t length, const std::string& secret) {
    if (!data || length < secret.size()) return false;
    return std::search(data, data + length, secret.begin(), secret.end()) != data + length;
}

template <typename T>
bool imVectorHolds(const ImVector<T>& v, const std::string& secret) {
    return bytesHold(reinterpret_cast<const char*>(v.Data), static_cast<std::size_t>(v.Capacity) * sizeof(T), secret);
}

// The secret as ImGui queues typed characters: one ImWchar each.
inline std::string asImWchars(const std::string& secret) {
    std::string out;
    for (char c : secret) {
        const ImWchar w = static_cast<unsigned char>(c);
        out.append(reinterpret_cast<const char*>(&w), sizeof(w));
    }
    return out;
}

// The names of the places that still hold secret.
inline std::vector<std::string> imguiCopiesHolding(const std::string& secret) {
    ImGuiContext& g = *GImGui;
    std::vector<std::string> found;
    if (imVectorHolds(g.InputTextState.TextA, secret)) found.push_back("TextA");
    if (imVectorHolds(g.InputTextState.TextToRevertTo, secret)) found.push_back("TextToRevertTo");
    if (imVectorHolds(g.InputTextState.CallbackTextBackup, secret)) found.push_back("CallbackTextBackup");
    if (imVectorHolds(g.InputTextDeactivatedState.TextA, secret)) found.push_back("InputTextDeactivatedState");
    if (const ImStbTexteditState* stb = g.InputTextState.Stb) {
        if (bytesHold(stb->undostate.undo_char, sizeof(stb->undostate.undo_char), secret)) found.push_back("undo");
    }
    if (imVectorHolds(g.IO.InputQueueCharacters, asImWchars(secret))) found.push_back("InputQueueCharacters");
    return found;
}

}  // namespace quorvex::test
