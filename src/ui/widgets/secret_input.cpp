#include "ui/widgets/secret_input.h"

#include "ui/widgets/overlay_dialog.h"

#include <imgui_internal.h>

// The edit state's undo store is declared only by stb_textedit, with the
// configuration imgui_internal.h sets; ImGui includes it the same way.
namespace ImStb {
#include "imstb_textedit.h"
}

#include <algorithm>
#include <vector>

namespace quorvex::ui {

namespace {

// The ids SecretInputText has drawn; a handful per run.
std::vector<ImGuiID>& secretIds() {
    static std::vector<ImGuiID> ids;
    return ids;
}

// Plain stores through a volatile pointer: the compiler may not drop them
// although the memory is about to be reused or freed.
void zeroBytes(void* data, std::size_t length) {
    auto* p = static_cast<volatile unsigned char*>(data);
    while (length-- > 0) *p++ = 0;
}

template <typename T>
void zeroStorage(ImVector<T>& v) {
    if (v.Data && v.Capacity > 0) zeroBytes(v.Data, static_cast<std::size_t>(v.Capacity) * sizeof(T));
}

// The part of a vector past its size: what earlier frames left there.
template <typename T>
void zeroSpareStorage(ImVector<T>& v) {
    if (v.Data && v.Capacity > v.Size)
        zeroBytes(v.Data + v.Size, static_cast<std::size_t>(v.Capacity - v.Size) * sizeof(T));
}

void wipeEditState(ImGuiContext& g) {
    ImGuiInputTextState& state = g.InputTextState;
    if (!IsSecretFieldId(state.ID)) return;
    // Losing the focus stops ImGui from writing its copy back into the
    // caller's buffer; the deactivation copy it makes is wiped below.
    if (g.ActiveId == state.ID) ImGui::ClearActiveID();
    zeroStorage(state.TextA);
    zeroStorage(state.TextToRevertTo);
    zeroStorage(state.CallbackTextBackup);
    state.TextLen = 0;
    if (ImStbTexteditState* stb = state.Stb) {
        // As stb_textedit's own reset, with the stored characters zeroed.
        zeroBytes(&stb->undostate, sizeof(stb->undostate));
        stb->undostate.redo_point = IMSTB_TEXTEDIT_UNDOSTATECOUNT;
        stb->undostate.redo_char_point = IMSTB_TEXTEDIT_UNDOCHARCOUNT;
        stb->cursor = stb->select_start = stb->select_end = 0;
    }
}

void wipeDeactivatedCopy(ImGuiContext& g) {
    ImGuiInputTextDeactivatedState& copy = g.InputTextDeactivatedState;
    // An ordinary field's pending write-back is left alone; without an id
    // the text is stale and nobody reads it.
    if (copy.ID != 0 && !IsSecretFieldId(copy.ID)) return;
    zeroStorage(copy.TextA);
    copy.ID = 0;
}

void wipeTypedCharacters(ImGuiContext& g) {
    ImGuiIO& io = g.IO;
    zeroSpareStorage(io.InputQueueCharacters);
    zeroSpareStorage(g.InputEventsQueue);
    zeroSpareStorage(g.InputEventsTrail);
    for (ImGuiInputEvent& e : g.InputEventsTrail) {
        if (e.Type == ImGuiInputEventType_Text) e.Text.Char = 0;
    }
    // This frame's characters too, unless an ordinary field is being typed in.
    if (g.ActiveId == 0 || IsSecretFieldId(g.ActiveId)) {
        zeroStorage(io.InputQueueCharacters);
        io.InputQueueCharacters.Size = 0;
    }
}

void rememberSecretId(const char* label) {
    const ImGuiID id = ImGui::GetID(label);
    std::vector<ImGuiID>& ids = secretIds();
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

bool SecretInputText(const char* label, char* buf, std::size_t size, ImGuiInputTextFlags flags,
                     ImGuiInputTextCallback callback, void* userData) {
    rememberSecretId(label);
    return ImGui::InputText(label, buf, size, flags | ImGuiInputTextFlags_NoUndoRedo, callback, userData);
}

bool SecretInputTextWithHint(const char* label, const char* hint, char* buf, std::size_t size,
                             ImGuiInputTextFlags flags) {
    rememberSecretId(label);
    return ImGui::InputTextWithHint(label, hint, buf, size, flags | ImGuiInputTextFlags_NoUndoRedo);
}

bool SecretInputTextMultiline(const char* label, char* buf, std::size_t size, const ImVec2& size2d,
                              ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* userData) {
    rememberSecretId(label);
    return ImGui::InputTextMultiline(label, buf, size, size2d, flags | ImGuiInputTextFlags_NoUndoRedo, callback,
                                     userData);
}

void WipeSecretInput(char* buf, std::size_t size) {
    if (buf && size > 0) zeroBytes(buf, size);
    WipeSecretFieldCopies();
}

void WipeSecretFieldCopies() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return;
    wipeEditState(*g);
    wipeDeactivatedCopy(*g);
    wipeTypedCharacters(*g);
}

void FocusFieldWhenAsked(int& ask, int index) {
    if (ask != index || GetOverlayState().measuringClipPushed) return;
    ImGui::SetKeyboardFocusHere();
    ask = -1;
}

bool IsSecretFieldId(ImGuiID id) {
    if (id == 0) return false;
    const std::vector<ImGuiID>& ids = secretIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace quorvex::ui
