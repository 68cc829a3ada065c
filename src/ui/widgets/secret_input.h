#pragma once
// Text fields for secrets: every passphrase, PIN, private key and seed field
// of the program draws through SecretInputText and is cleared with
// WipeSecretInput.
//
// Dear ImGui keeps copies of what is typed into the field it edits: its edit
// buffer (ImGuiInputTextState::TextA), the text to revert to on Escape
// (TextToRevertTo), the callback backup (CallbackTextBackup), the undo
// characters and, once the field loses focus, the text it may write back into
// the caller's buffer on the next frame (g.InputTextDeactivatedState.TextA).
// Zeroing only the caller's buffer would leave those copies behind, and the
// last one can even restore the wiped text. So:
//
//   ui::SecretInputText("##pass", passBuf, sizeof(passBuf), ImGuiInputTextFlags_Password);
//   ...after a submit, a mode switch or when the dialog closes:
//   ui::WipeSecretInput(passBuf, sizeof(passBuf));
//
// SecretInputText always adds ImGuiInputTextFlags_NoUndoRedo. A caller that
// keeps its buffer for a while after a submit (an unlock waiting for the
// node) calls WipeSecretFieldCopies at once and WipeSecretInput later.
// Main thread only; both wipes do nothing to ImGui without a context.
#include <cstddef>

#include <imgui.h>

namespace quorvex::ui {

// ImGui::InputText with NoUndoRedo; remembers the field's id so the wipes
// can tell its copies from those of ordinary fields.
bool SecretInputText(const char* label, char* buf, std::size_t size, ImGuiInputTextFlags flags = 0,
                     ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);

// The same with a hint shown while the field is empty.
bool SecretInputTextWithHint(const char* label, const char* hint, char* buf, std::size_t size,
                             ImGuiInputTextFlags flags = 0);

// The multi-line form, for a secret shown read-only (an exported key).
bool SecretInputTextMultiline(const char* label, char* buf, std::size_t size, const ImVec2& size2d,
                              ImGuiInputTextFlags flags = 0, ImGuiInputTextCallback callback = nullptr,
                              void* userData = nullptr);

// Zeroes the caller's whole buffer and ImGui's copies of every secret field.
void WipeSecretInput(char* buf, std::size_t size);

// ImGui's copies only: when a secret field owns the edit state it loses the
// keyboard focus and the state's buffers are zeroed; the text kept for a
// deactivated field and this frame's typed characters are zeroed too.
void WipeSecretFieldCopies();

// Whether id was drawn by SecretInputText.
bool IsSecretFieldId(ImGuiID id);

// Call right before drawing field number index of a form. When ask names
// that field, the field takes the keyboard focus and ask becomes -1; inside
// an overlay dialog this waits for the first frame that shows its content,
// since a field drawn while the dialog is measured cannot be activated.
void FocusFieldWhenAsked(int& ask, int index);

}  // namespace quorvex::ui
