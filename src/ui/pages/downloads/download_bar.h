#pragma once
// The download dialogs' progress bar (bootstrap and updates).

namespace quorvex::ui {

// At the cursor, the full available width, 8·s high: a faint track, filled in
// the primary colour by percent (above 100 fills it, below 0 shows only the
// track), followed by a dummy item of its height.
void DrawDownloadBar(float percent, float s);

}  // namespace quorvex::ui
