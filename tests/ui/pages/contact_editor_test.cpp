// The contact editor: its save, naming and delete rules by tables, then the
// dialog over the contacts page in a headless ImGui with the shell's decoders
// and a texture back end that only counts.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "../harness/imgui_harness.h"
#include "app/app.h"
#include "main/textures.h"
#include "ui/pages/contacts/contact_avatars.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/contacts/contacts_page.h"
#include "ui/pages/contacts/contacts_rules.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"
#include "util/utf8_text.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace cr = quorvex::ui::contacts;
namespace fs = std::filesystem;

// Used wherever a non-empty wallet key is needed; only its being distinct from the other scopes
// matters.
const std::string kKey = "w:0123456789abcdef0123456789abcdef";

// ---- rules ----

TEST(ContactEditorRules, SaveScopesAndRefusals) {
    struct Case {
        const char* name;
        bool global;
        std::string key;
        bool edit;
        bool valid;
        std::string oldScope;
        bool ok;
        std::string scope;
    };
    // Scope choice: ticking global wins, otherwise the wallet key is used. Without a key, adding
    // fails; editing a valid selection keeps its old scope, or stores global when that scope was
    // empty; editing without a valid selection fails.
    const Case cases[] = {
        {"global ticked", true, kKey, false, false, "", true, "global"},
        {"the wallet's key", false, kKey, false, false, "", true, kKey},
        {"adding before the key exists", false, "", false, false, "", false, ""},
        {"editing a legacy scope without a key keeps it", false, "", true, true, "legacy", true, "legacy"},
        {"editing an empty scope stores global", false, "", true, true, "", true, "global"},
        {"editing without a valid selection", false, "", true, false, "legacy", false, ""},
    };
    for (const Case& c : cases) {
        cr::SaveFacts f;
        // Label and address carry surrounding whitespace that the decision trims, while notes keep
        // theirs exactly.
        f.label = " \tAlice\r\n";
        f.address = "  zs1alice\n";
        f.notes = " keep ";
        f.avatar = "icon:savings";
        f.global = c.global;
        f.walletKey = c.key;
        f.editMode = c.edit;
        f.selectionValid = c.valid;
        f.selectedScope = c.oldScope;
        const cr::SaveDecision d = cr::decideSave(f);
        EXPECT_EQ(d.ok, c.ok) << c.name;
        // A refused decision carries no entry worth checking.
        if (!c.ok) continue;
        EXPECT_EQ(d.entry.scope, c.scope) << c.name;
        EXPECT_EQ(d.entry.label, "Alice") << c.name;
        EXPECT_EQ(d.entry.address, "zs1alice") << c.name;
        EXPECT_EQ(d.entry.notes, " keep ") << "notes unchanged";
        EXPECT_EQ(d.entry.avatar, "icon:savings");
    }
}

TEST(ContactEditorRules, SaveNeedsANonBlankLabelAndAddress) {
    // Whitespace alone, including tabs and line breaks, counts as blank for either field.
    EXPECT_TRUE(cr::saveEnabled("a", "zs1"));
    EXPECT_FALSE(cr::saveEnabled("", "zs1"));
    EXPECT_FALSE(cr::saveEnabled(" \t", "zs1"));
    EXPECT_FALSE(cr::saveEnabled("Alice", " \r\n "));
}

TEST(ContactEditorRules, CopyNames) {
    const std::string stem50(50, 's');
    // 39 ASCII bytes, then a two-byte character across the 40-byte cut.
    const std::string multi = std::string(39, 'a') + "\xC3\xA9" + "tail";
    struct Case {
        const char* name;
        std::string path;
        std::string prefix;
        std::string extension;
    };
    // Expected shape: the stem cut to at most 40 bytes without splitting a character, a dash,
    // eight lowercase hex digits and the original extension with its case. In the multi row the
    // cut comes at 39 bytes, because taking byte 40 would split the two-byte character.
    const Case cases[] = {
        {"50-byte stem cut to 40", "/pics/" + stem50 + ".png", std::string(40, 's') + "-", ".png"},
        {"no split character", "/pics/" + multi + ".JPG", std::string(39, 'a') + "-", ".JPG"},
        {"no extension", "/pics/plain", "plain-", ""},
    };
    for (const Case& c : cases) {
        const std::string name = cr::avatarCopyName(c.path);
        // The size is checked first, so the three substring checks below line up with the parts.
        ASSERT_EQ(name.size(), c.prefix.size() + 8 + c.extension.size()) << c.name << ": " << name;
        EXPECT_EQ(name.substr(0, c.prefix.size()), c.prefix) << c.name;
        EXPECT_EQ(name.substr(c.prefix.size(), 8).find_first_not_of("0123456789abcdef"), std::string::npos) << c.name;
        EXPECT_EQ(name.substr(c.prefix.size() + 8), c.extension) << c.name;
    }
    // The hex part follows the full path: the same path always gives the same name, while the same
    // file name in another folder gives a different one.
    EXPECT_EQ(cr::avatarCopyName("/home/user/Pictures/cat.png"), "cat-1f258f65.png");
    EXPECT_EQ(cr::avatarCopyName("/a/cat.png"), cr::avatarCopyName("/a/cat.png"));
    EXPECT_NE(cr::avatarCopyName("/a/cat.png"), cr::avatarCopyName("/b/cat.png"));
}

TEST(ContactEditorRules, PreviewTextsCutAtCharacters) {
    // Counts one unit per byte that is not a UTF-8 continuation byte, so the width equals the
    // number of characters.
    auto width = [](const std::string& t) {
        float n = 0;
        for (const unsigned char c : t) n += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return n;
    };
    EXPECT_EQ(cr::cutToWidth("Alice", 10, width), "Alice");
    // The seven-character word is cut to four whole characters, keeping the two-byte character
    // intact, and the three-byte marker is appended.
    EXPECT_EQ(cr::cutToWidth("Ch\xC3\xA2teau", 4, width), "Ch\xC3\xA2t\xE2\x80\xA6");
    EXPECT_EQ(cr::shortenPreviewAddress("zs1short", 2, width), "zs1short") << "under 9 bytes";
    // Head and tail shrink together: a width of 9 keeps four characters on each side, and a width
    // of 2 still keeps three on each side; the short address comes back whole whatever the width.
    EXPECT_EQ(cr::shortenPreviewAddress("zs1abcdefghij", 9, width), "zs1a\xE2\x80\xA6" "ghij");
    EXPECT_EQ(cr::shortenPreviewAddress("zs1abcdefghij", 2, width), "zs1\xE2\x80\xA6hij");
}

class AvatarFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = contactAvatarFolder();
        fs::remove_all(folder);  // the test's HOME outlives a run
        fs::create_directories(folder);
        // Placed in the folder's parent, so a link to it resolves outside the avatar folder.
        outside = fs::path(folder).parent_path().string() + "/outside.png";
    }
    static void touch(const std::string& path) { std::ofstream(path) << "x"; }
    std::string folder;
    std::string outside;
};

TEST_F(AvatarFolder, ListsImagesSortedAndGuardsDeletes) {
    touch(folder + "/b.PNG");
    touch(folder + "/a.gif");
    touch(folder + "/notes.txt");
    touch(outside);
    fs::create_symlink(outside, folder + "/link.png");
    const std::vector<std::string> files = cr::listAvatarFiles(folder);
    // Only image extensions are listed, PNG in capitals included; the text file is left out, the
    // list is sorted by name, and a link counts by its own name.
    EXPECT_EQ(files, (std::vector<std::string>{folder + "/a.gif", folder + "/b.PNG", folder + "/link.png"}));
    EXPECT_TRUE(cr::insideAvatarFolder(folder, folder + "/a.gif"));
    EXPECT_FALSE(cr::insideAvatarFolder(folder, folder + "/link.png")) << "a link resolving elsewhere";
    // A path that does not exist is refused as well.
    EXPECT_FALSE(cr::insideAvatarFolder(folder, folder + "/gone.png"));
    // A missing folder yields an empty list instead of an error.
    EXPECT_TRUE(cr::listAvatarFiles(folder + "/missing").empty());
}

// ---- the dialog ----

int gCreated = 0;
// Each new texture gets the next count as its id, so ids start at 1 and never repeat within a run.
bool countingCreate(const unsigned char*, int, int, ImTextureID* out) {
    *out = static_cast<ImTextureID>(++gCreated);
    return true;
}
// The ids are only counts, so there is nothing to release.
void ignoreRelease(ImTextureID) {}

void writePng(const std::string& path) {
    // Every byte is 200, alpha included, giving a 16 x 16 image that any decoder accepts.
    std::vector<unsigned char> px(16 * 16 * 4, 200);
    ASSERT_NE(stbi_write_png(path.c_str(), 16, 16, 4, px.data(), 16 * 4), 0);
}

class ContactEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout tokens are rebuilt from the built-in schema at scale 1, so button positions
        // do not depend on an earlier test.
        UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "contact-editor-test");
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        resetContactsPage();
        evictAllAvatarTextures();
        std::error_code ec;
        fs::remove_all(contactAvatarFolder(), ec);  // the test's HOME outlives a run
        // The saved book is removed so that entries from an earlier run stay out of this test and
        // out of the reloads below.
        fs::remove(AddressBook::getDefaultPath(), ec);
        detail::ResetOverlayState();
        NotificationManager::instance().clearHistory();
        InstallWidgetTextureHooks();
        // Starts from the installed widget hooks and swaps only create and release, so images are
        // still decoded while no GPU is needed.
        TextureHooks hooks = GetTextureHooks();
        hooks.createTexture = &countingCreate;
        hooks.releaseTexture = &ignoreRelease;
        SetTextureHooks(hooks);
        app.settings = std::make_unique<Settings>();
        app.settings->active_wallet_file = "wallet.dat";
        imgui.runFrames(2, ui);
    }
    void TearDown() override {
        resetContactsPage();
        evictAllAvatarTextures();
        // Clears the hooks so the counting functions do not outlive this fixture.
        SetTextureHooks({});
    }
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1100, 800));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderContactsTab(&app);
        ImGui::End();
    }
    std::string lastToast() {
        const auto& h = NotificationManager::instance().history();
        // An empty history gives an empty string, so a comparison fails cleanly instead of reading
        // past the end.
        return h.empty() ? std::string() : h.back().message;
    }
    static void fill(const char* label, const char* address) {
        ContactEditorState& st = contactEditorState();
        // snprintf truncates to the buffer and always terminates it.
        std::snprintf(st.label, sizeof st.label, "%s", label);
        std::snprintf(st.address, sizeof st.address, "%s", address);
    }
    // The dialog's first button (Add / Save) found by its text.
    ImVec2 firstButton() { return buttonRect(contactEditorState().editMode ? "Save" : "Add"); }
    ImVec2 buttonRect(const char* text);

    test::ImGuiHarness imgui{{ImVec2(1100, 800)}};
    App app;
    std::function<void()> ui = [this] { frame(); };
};

ImVec2 ContactEditor::buttonRect(const char* text) {
    const ContactEditorLayout& l = lastContactEditorLayout();
    // Any text other than Cancel maps to the first button, so Add and Save share one rectangle;
    // the result is the centre point that a click needs.
    const bool first = std::string(text) != "Cancel";
    const ImVec2 a = first ? l.firstMin : l.cancelMin;
    const ImVec2 b = first ? l.firstMax : l.cancelMax;
    return ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

TEST_F(ContactEditor, AddStoresTheWalletScopeAndADuplicateKeepsTheDialogOpen) {
    openAddContact();
    fill("  Alice ", " zs1alice000000000000000000000000000000\n");
    imgui.runFrames(3, ui);
    imgui.click(firstButton(), ui);
    ASSERT_EQ(app.addressBook.entries.size(), 1u);
    EXPECT_EQ(app.addressBook.entries[0].label, "Alice");
    EXPECT_EQ(app.addressBook.entries[0].address, "zs1alice000000000000000000000000000000");
    // Global was not ticked, so the entry takes the wallet's scope key.
    EXPECT_EQ(app.addressBook.entries[0].scope, app.walletScopeKey());
    EXPECT_FALSE(contactEditorOpen());
    EXPECT_EQ(lastToast(), "Address added to book");

    openAddContact();
    fill("Again", "zs1alice000000000000000000000000000000");
    // Ticking global does not get past the duplicate check: the same address is refused whatever
    // the scope.
    contactEditorState().global = true;
    imgui.runFrames(3, ui);
    imgui.click(firstButton(), ui);
    EXPECT_EQ(app.addressBook.entries.size(), 1u);
    EXPECT_EQ(lastToast(), "Address already exists in book");
    EXPECT_TRUE(contactEditorOpen()) << "the dialog stays with its contents";
    EXPECT_STREQ(contactEditorState().label, "Again");
}

TEST_F(ContactEditor, BlankOnlyFieldsKeepSaveDisabled) {
    openAddContact();
    // With a blank label the button stays disabled, so the click adds nothing.
    fill("   ", "zs1alice");
    imgui.runFrames(3, ui);
    imgui.click(firstButton(), ui);
    EXPECT_TRUE(app.addressBook.entries.empty());
    fill("Alice", " \t ");
    imgui.runFrames(2, ui);
    imgui.click(firstButton(), ui);
    EXPECT_TRUE(app.addressBook.entries.empty());
    EXPECT_TRUE(contactEditorOpen());
}

TEST_F(ContactEditor, AnImportedPictureBecomesTheContactsAvatar) {
    const std::string picked = std::string(std::getenv("HOME")) + "/Pictures/cat.png";
    fs::create_directories(fs::path(picked).parent_path());
    writePng(picked);
    openAddContact();
    fill("Cat", "t1catcatcatcatcatcatcatcatcatcatcat");
    imgui.runFrames(2, ui);
    // Picking copies the file into the avatar folder under its copy name and points the editor at
    // the copy through an img: spec.
    onContactAvatarPicked(picked);
    const std::string name = cr::avatarCopyName(picked);
    EXPECT_EQ(contactEditorState().avatarSpec, "img:" + name);
    EXPECT_EQ(contactEditorState().avatarKind, 2);
    EXPECT_TRUE(fs::is_regular_file(contactAvatarFolder() + "/" + name));
    imgui.runFrames(3, ui);
    ASSERT_EQ(contactEditorState().avatarFiles.size(), 1u) << "the Image tab lists the copy";
    imgui.click(firstButton(), ui);
    ASSERT_EQ(app.addressBook.entries.size(), 1u);
    EXPECT_EQ(app.addressBook.entries[0].avatar, "img:" + name);
    // The saved book itself is read back, showing that the img: spec reached the file and not only
    // memory.
    std::ifstream file(AddressBook::getDefaultPath());
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(json.find("\"img:" + name + "\""), std::string::npos) << json;
    imgui.runFrames(3, ui);
    const AvatarTexture* tex = getAvatarTexture(contactAvatarFolder() + "/" + name);
    ASSERT_NE(tex, nullptr) << "the page loaded the picture";
    // The width matches the 16 x 16 PNG written above, so the texture came from the copied file.
    EXPECT_EQ(tex->width, 16);
}

TEST_F(ContactEditor, AnUndecodableFileIsRefusedAndTheAvatarStays) {
    const std::string picked = std::string(std::getenv("HOME")) + "/not-an-image.png";
    std::ofstream(picked) << "plain text";
    openAddContact();
    // A known avatar set beforehand shows that a refused pick leaves it untouched.
    contactEditorState().avatarSpec = "icon:savings";
    onContactAvatarPicked(picked);
    EXPECT_EQ(lastToast(), "That image couldn't be loaded.");
    EXPECT_EQ(contactEditorState().avatarSpec, "icon:savings");
    EXPECT_FALSE(fs::exists(contactAvatarFolder() + "/" + cr::avatarCopyName(picked)));
}

TEST_F(ContactEditor, DeletingAnImageTakesTwoClicksAndSparesALinkedFileElsewhere) {
    const std::string folder = contactAvatarFolder();
    fs::create_directories(folder);
    writePng(folder + "/a.png");
    const std::string outside = std::string(std::getenv("HOME")) + "/keep.png";
    writePng(outside);
    // b.png is only a link, and it resolves to a file outside the folder.
    fs::create_symlink(outside, folder + "/b.png");
    openAddContact();
    // Set as a pick would leave it, so the editor lists the folder's files with a delete badge on
    // each.
    contactEditorState().avatarKind = 2;
    contactEditorState().avatarSpec = "img:a.png";
    imgui.runFrames(3, ui);
    ASSERT_EQ(contactEditorState().avatarFiles.size(), 2u);
    const ContactEditorLayout& l = lastContactEditorLayout();
    ASSERT_EQ(l.deleteBadges.size(), 2u);
    const ImVec2 badgeA = l.deleteBadges[0];
    imgui.moveMouse(badgeA, ui);
    imgui.click(badgeA, ui);
    EXPECT_TRUE(fs::exists(folder + "/a.png")) << "the first click only arms";
    // The armed index is 0, that of a.png, which sorts first.
    EXPECT_EQ(contactEditorState().pendingImageDelete, 0);
    imgui.click(badgeA, ui);
    // Frames after the second click let the deletion and the list refresh take effect.
    imgui.runFrames(2, ui);
    EXPECT_FALSE(fs::exists(folder + "/a.png"));
    // Deleting the file that was the current avatar also clears the spec.
    EXPECT_EQ(contactEditorState().avatarSpec, "") << "it was the avatar";
    ASSERT_EQ(contactEditorState().avatarFiles.size(), 1u);

    // With a.png gone, b.png is first, so its badge sits at index 0.
    const ImVec2 badgeB = lastContactEditorLayout().deleteBadges[0];
    imgui.moveMouse(badgeB, ui);
    imgui.click(badgeB, ui);
    imgui.click(badgeB, ui);
    imgui.runFrames(2, ui);
    // Even after the arming click and the confirming click, the link stays.
    EXPECT_TRUE(fs::is_symlink(folder + "/b.png")) << "a link resolving elsewhere is left alone";
    EXPECT_TRUE(fs::is_regular_file(outside));
}

TEST_F(ContactEditor, APasted600ByteTextKeepsWholeCharactersSavesAndSurvivesDeleteAndRestart) {
    openAddContact();
    fill("Bob", "zs1bob00000000000000000000000000000000");
    imgui.runFrames(3, ui);
    imgui.click(firstButton(), ui);
    ASSERT_EQ(app.addressBook.entries.size(), 1u);

    // 200 euro signs: 600 bytes, three to a character; 511 would split one.
    std::string pasted;
    // Three bytes per character make 600 bytes in all, more than the field holds.
    for (int i = 0; i < 200; ++i) pasted += "\xE2\x82\xAC";
    openAddContact();
    fill("Euro", "");
    imgui.runFrames(3, ui);
    // The clipboard is set inside a frame, before the paste button is clicked.
    imgui.runFrame([&] { ImGui::SetClipboardText(pasted.c_str()); });
    const ContactEditorLayout& l = lastContactEditorLayout();
    imgui.click(ImVec2((l.pasteMin.x + l.pasteMax.x) * 0.5f, (l.pasteMin.y + l.pasteMax.y) * 0.5f), ui);
    const std::string address = contactEditorState().address;
    // 510 bytes are exactly 170 whole characters, so no character is split.
    EXPECT_EQ(address.size(), 510u) << "cut back to the last whole character";
    EXPECT_TRUE(util::isValidUtf8(address));
    imgui.runFrames(2, ui);
    imgui.click(firstButton(), ui);
    EXPECT_EQ(lastToast(), "Address added to book");
    ASSERT_EQ(app.addressBook.entries.size(), 2u);
    EXPECT_EQ(app.addressBook.entries[1].address, address);

    // Bob goes; after a restart the book is what the page showed.
    contactsPageState().selectedIndex = 0;
    deleteSelectedContact(&app);
    // Two calls are made; the toast checked after them confirms the deletion.
    deleteSelectedContact(&app);
    EXPECT_EQ(lastToast(), "Entry deleted");
    // A fresh book loads from the default path, as it would after a restart.
    AddressBook restarted;
    ASSERT_TRUE(restarted.load());
    ASSERT_EQ(restarted.entries.size(), 1u);
    // Compared with the page's only remaining entry, which must now be Euro.
    EXPECT_EQ(restarted.entries[0].label, app.addressBook.entries[0].label);
    EXPECT_EQ(restarted.entries[0].address, address);
}

TEST_F(ContactEditor, AFailedSaveSaysNotSavedNeverExistsOrDeleted) {
    // A plain file where the folder should be: every write fails.
    const std::string blocker = std::string(std::getenv("HOME")) + "/occupied";
    std::ofstream(blocker) << "x";
    // The path runs through a plain file, so the folder cannot be created and every write fails.
    app.addressBook.path = blocker + "/addressbook.json";
    openAddContact();
    fill("Alice", "zs1alice000000000000000000000000000000");
    imgui.runFrames(3, ui);
    imgui.click(firstButton(), ui);
    const std::string notSaved = "The address book could not be saved \xE2\x80\x94 the change was not saved.";
    EXPECT_EQ(lastToast(), notSaved);
    // A failed save keeps the dialog open with its contents, ready for another try.
    EXPECT_TRUE(contactEditorOpen());

    contactsPageState().selectedIndex = 0;
    deleteSelectedContact(&app);
    deleteSelectedContact(&app);
    // The delete fails in the same way and reports the same message, not Entry deleted.
    EXPECT_EQ(lastToast(), notSaved);

    // Writable again: the next save works.
    app.addressBook.path = AddressBook::getDefaultPath();
    imgui.runFrames(2, ui);
    imgui.click(firstButton(), ui);
    EXPECT_EQ(lastToast(), "Address added to book");
    AddressBook restarted;
    ASSERT_TRUE(restarted.load());
    ASSERT_EQ(restarted.entries.size(), 1u);
    EXPECT_EQ(restarted.entries[0].label, "Alice");
    // HOME outlives the run, so the blocking file is removed here.
    fs::remove(blocker);
}

}  // namespace
