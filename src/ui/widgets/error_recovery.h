#pragma once
// Puts Dear ImGui's window and style stacks back as a snapshot had them,
// after code that threw left them unbalanced. The recovery's own asserts and
// reports are off meanwhile: reaching here already was the error.
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets/toolkit_errors.h"

namespace quorvex::ui {

inline void recoverImGuiState(const ImGuiErrorRecoveryState& state) {
    ImGuiIO& io = ImGui::GetIO();
    const bool assertOn = io.ConfigErrorRecoveryEnableAssert;
    io.ConfigErrorRecoveryEnableAssert = false;
    {
        const MutedToolkitErrors muted;
        ImGui::ErrorRecoveryTryToRecoverState(&state);
    }
    io.ConfigErrorRecoveryEnableAssert = assertOn;
}

}  // namespace quorvex::ui
