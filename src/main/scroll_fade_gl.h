#pragma once
// The OpenGL side of the toolkit's fading scroll lists: a GLSL 3.30 program
// that draws like ImGui's own but multiplies alpha by the edge fade, built
// when a list first asks for it and bound from its draw callback. Main
// thread only, with the renderer's GL context current.
#include "ui/widgets/scroll_fade.h"

namespace quorvex::ui {

// Hands create and bind to the toolkit (ui::SetScrollFadeHooks).
void installScrollFadeHooks();

// The hook bodies, exposed for tests.
bool CreateScrollFadeProgram(ScrollFadeShader& shader);
void BindScrollFadeProgram(ScrollFadeShader& shader, const ScrollFadeUniforms& uniforms);

}  // namespace quorvex::ui
