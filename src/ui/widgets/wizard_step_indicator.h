#pragma once
// The frame of one first-run wizard card: glass panel, the active card's soft
// shadow and primary outline, the dimming overlay of done and upcoming cards.
// Works on the window draw list split into three channels (0 backgrounds,
// 1 content, 2 overlays) and leaves channel 1 current. Main thread only.
namespace quorvex::ui {

// state: 0 upcoming, 1 active, 2 done. u is the layout unit.
void wizardStepIndicator(float left, float width, float top, float bottom, int state, float u);
// Alpha of the shadow outline d pixels outside the card.
int wizardShadowAlpha(float d, float u);

}  // namespace quorvex::ui
