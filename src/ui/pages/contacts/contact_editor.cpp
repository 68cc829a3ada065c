// The contact editor dialog.
#include "ui/pages/contacts/contact_editor.h"

#include <cstdio>

#include "ui/pages/contacts/contacts_page.h"
#include "ui/widgets/image_picker.h"

namespace quorvex::ui {

ContactEditorState& contactEditorState() {
    static ContactEditorState s;
    return s;
}

// Drawn by the editor once it exists; until then the dialog shows nothing.
void renderContactEditor(App*, ImFont*, const std::string&, int) {}

void fillContactsDemo(int kind) {
    ContactEditorState& s = contactEditorState();
    contactsPageState().selectedIndex = 0;
    std::snprintf(s.label, sizeof s.label, "%s", "QRVX pool payout address");
    std::snprintf(s.address, sizeof s.address, "%s",
                  "zs1demo7xq3k9m2v8w4c6n0p5r1t7y3u9h2j4l6a8s0d2f4g6k8z0x2c4v6b8n0m2q4wer");
    std::snprintf(s.notes, sizeof s.notes, "%s", "Weekly payouts from the mining pool");
    s.global = true;
    s.avatarKind = kind < 0 || kind > 2 ? 0 : kind;
    s.avatarSpec = s.avatarKind == 1 ? "icon:account_balance" : "";
    s.iconSearch[0] = '\0';
    s.addMode = false;
    s.focusRequest = false;
    s.rescanRequest = true;
    s.editMode = true;
}

void resetContactsDemo() {
    ContactEditorState& s = contactEditorState();
    s.editMode = false;
    s.addMode = false;
    ImagePicker::shown = false;
    ImagePicker::releaseThumbs();
}

}  // namespace quorvex::ui
