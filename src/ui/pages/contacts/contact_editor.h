#pragma once
// The contact editor dialog's state and its entry points: the contacts page
// opens it for adding or for editing its selected entry and calls
// renderContactEditor once a frame. Main thread only.
#include <string>
#include <vector>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct ContactEditorState {
    char label[128] = {};
    char address[512] = {};
    char notes[512] = {};
    bool global = false;
    std::string avatarSpec;
    int avatarKind = 0;  // 0 Badge, 1 Icon, 2 Image
    char iconSearch[64] = {};
    bool addMode = false;
    bool editMode = false;
    bool focusRequest = false;
    bool rescanRequest = true;
    std::vector<std::string> avatarFiles;  // full paths in the avatar folder
    int pendingImageDelete = -1;
};
ContactEditorState& contactEditorState();

inline bool contactEditorOpen() {
    const ContactEditorState& s = contactEditorState();
    return s.addMode || s.editMode;
}

// Draws and runs the dialog for one frame while it is open; while the image
// picker is open only the picker is drawn.
void renderContactEditor(App* app, ImFont* actionFont, const std::string& walletKey, int selectedIndex);

// Where the last frame put things (tests).
struct ContactEditorLayout {
    ImVec2 firstMin, firstMax;    // Add / Save
    ImVec2 cancelMin, cancelMax;
    ImVec2 pasteMin, pasteMax;  // the address field's Paste
    std::vector<ImVec2> deleteBadges;  // centres, one per listed image
};
const ContactEditorLayout& lastContactEditorLayout();

// The image picker's result: checks that the file decodes, copies it into
// the avatar folder under its copy name and makes it the edited avatar.
void onContactAvatarPicked(const std::string& path);

// The screenshot sweep's editor surfaces: kind 0 Badge, 1 Icon, 2 Image.
void fillContactsDemo(int kind);
void resetContactsDemo();

}  // namespace quorvex::ui
