#pragma once
// The contacts page: the open wallet's contacts and the global ones from the
// App's address book, as cards, a list or a table, with search, toolbar,
// context menu, arrow keys, a count line and a small settings popup (avatar
// shape, list scale). Adding and editing go through the contact editor. Its
// state lives for the whole run. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "util/address_book.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

enum ContactsViewMode : int { ContactsCards = 0, ContactsList = 1, ContactsTable = 2 };

struct ContactsPageState {
    int selectedIndex = -1;       // into AddressBook::entries; -1 none
    int pendingDeleteIndex = -1;  // asked once, waiting for the second request
    char searchText[128] = {};
    bool settingsOpen = false;
};
ContactsPageState& contactsPageState();

// Where the last frame put things (tests).
struct ContactsLayout {
    struct Row {
        std::int64_t index = -1;
        ImVec2 min, max;
    };
    std::vector<Row> rows;  // in the shown order
    std::vector<std::int64_t> order;
    int orderBuilds = 0;  // times the shown order was built so far
    ImVec2 searchMin, searchMax;
    ImVec2 viewMin, viewMax;  // the three-segment view switch
    ImVec2 settingsMin, settingsMax;
    ImVec2 scaleMin, scaleMax;  // the popup's list-scale slider
    ImVec2 deleteMin, deleteMax;  // the toolbar's delete button
    ImVec2 headerMin[3], headerMax[3];  // the table's column headers
    bool emptyState = false;
};
const ContactsLayout& lastContactsLayout();

void RenderContactsTab(App* app);
// True when an animated avatar or the image picker asked for another frame
// since the last call; clears both requests.
bool consumeContactsRedrawRequest();

void openAddContact();
void openEditContact(App* app);
// The first request on the selection arms it, a second one removes it.
void deleteSelectedContact(App* app);
void copySelectedContactAddress(App* app);

// A toolbar button: glyph and label centred together; true when clicked.
bool drawContactToolbarButton(const char* id, const char* glyph, const char* label, bool primary);
// One sample row of the settings popup's preview.
void drawContactPreviewRow(ImDrawList* drawList, ImVec2 topLeft, float width, const AddressBookEntry& entry,
                           int shape, float listScale);

// Back to the start state (tests).
void resetContactsPage();

}  // namespace quorvex::ui
