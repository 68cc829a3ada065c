#pragma once
// The About dialog: program and library versions, build facts, the
// connected node, credits and links. Main thread only.

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Draws the dialog while *open; Close clears it. A null app leaves out the
// node rows.
void RenderAboutDialog(App* app, bool* open);

// The build-type text's key for this build ("about_debug" or "about_release").
const char* aboutBuildTypeKey();

// The program version both About views show ("2.0.2").
const char* aboutProgramVersion();

}  // namespace quorvex::ui
