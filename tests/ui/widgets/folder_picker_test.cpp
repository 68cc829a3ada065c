// The folder picker: what it lists of a folder, where it opens, how far up
// it goes, and the folder it hands back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "picker_test_support.h"

namespace {

using namespace quorvex;
using quorvex::test::PickerFixture;
namespace fs = std::filesystem;
using ui::FolderPicker;

// A name passes only with at least one character before a lowercase ".dat" ending. ".dat", "dat"
// and "backup.DAT" fail, while ".old.dat" passes.
TEST(FolderPickerRules, WalletFileNames) {
    struct Row {
        const char* name;
        bool wallet;
    };
    const Row rows[] = {{"wallet.dat", true}, {"a.dat", true},       {"backup.DAT", false}, {".dat", false},
                        {"dat", false},       {"notes.txt", false},  {"x.dat.bak", false},  {".old.dat", true}};
    for (const Row& r : rows) EXPECT_EQ(ui::isWalletFileName(r.name), r.wallet) << r.name;
}

// The root's parent is the empty string; any other folder loses its last component.
TEST(FolderPickerRules, ParentFolders) {
    struct Row {
        const char* dir;
        const char* parent;
    };
    const Row rows[] = {{"/", ""}, {"/home", "/"}, {"/home/user", "/home"}};
    for (const Row& r : rows) EXPECT_EQ(ui::parentFolder(r.dir), r.parent) << r.dir;
}

class FolderPickerTest : public PickerFixture {
protected:
    // Frame body that renders only the picker, handed to each harness frame.
    const test::ImGuiHarness::Ui ui = [] { FolderPicker::render(); };
};

// Hidden folders are listed too. The vector comparison also fixes the order the folders come in.
TEST_F(FolderPickerTest, ListsCaseSensitiveWalletFilesAndHiddenFolders) {
    for (const char* f : {"wallet.dat", "backup.DAT", ".dat", "notes.txt"}) test::touch(dir / f);
    for (const char* d : {".hidden", "blocks", "Chainstate"}) fs::create_directory(dir / d);
    FolderPicker::scan(dir.str());
    EXPECT_EQ(FolderPicker::walletFiles, std::vector<std::string>{"wallet.dat"});
    EXPECT_EQ(FolderPicker::folders, (std::vector<std::string>{".hidden", "blocks", "Chainstate"}));
}

// Of 5000 wallet files only 4000 are listed, because the scan stops after a fixed number of
// entries.
TEST_F(FolderPickerTest, ListsWhatTheFirst4000EntriesYield) {
    char name[32];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(name, sizeof(name), "w%05d.dat", i);
        test::touch(dir / name);
    }
    FolderPicker::scan(dir.str());
    EXPECT_EQ(FolderPicker::walletFiles.size(), 4000u);
}

// An existing folder is opened as given. An empty argument reuses currentDir while it still
// exists. A missing folder, or a vanished currentDir, falls back to the home folder that
// ScopedHome sets.
TEST_F(FolderPickerTest, StartFolderRules) {
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    fs::create_directory(dir / "last");

    FolderPicker::open((dir / "last").string(), nullptr);
    EXPECT_EQ(FolderPicker::currentDir, (dir / "last").string());
    // Empty: back to the last folder.
    FolderPicker::open("", nullptr);
    EXPECT_EQ(FolderPicker::currentDir, (dir / "last").string());
    // Missing: home, not the last folder.
    FolderPicker::open((dir / "missing").string(), nullptr);
    EXPECT_EQ(FolderPicker::currentDir, home.str());
    // Empty with the last folder gone: home.
    FolderPicker::currentDir = (dir / "gone").string();
    FolderPicker::open("", nullptr);
    EXPECT_EQ(FolderPicker::currentDir, home.str());
}

// Frames run before each click so itemCenter can find the laid-out "up" button. At "/" the click
// leaves the folder unchanged.
TEST_F(FolderPickerTest, UpAtTheRootStaysAndUpElsewhereClimbs) {
    fs::create_directory(dir / "inner");
    FolderPicker::open((dir / "inner").string(), nullptr);
    h.runFrames(2, ui);
    h.click(h.itemCenter("up"), ui);
    h.runFrame(ui);
    EXPECT_EQ(FolderPicker::currentDir, dir.str());

    // scan("/") moves the picker straight to the root.
    FolderPicker::scan("/");
    h.runFrame(ui);
    h.click(h.itemCenter("up"), ui);
    h.runFrame(ui);
    EXPECT_EQ(FolderPicker::currentDir, "/");
}

// "dir0" is the first folder row. "select" hands currentDir to the callback once and closes the
// picker, even with no wallet files found.
TEST_F(FolderPickerTest, ClickingARowEntersItAndSelectDeliversEvenWithoutWalletFiles) {
    fs::create_directory(dir / "empty");
    std::vector<std::string> picked;
    FolderPicker::open(dir.str(), [&](const std::string& f) { picked.push_back(f); });
    h.runFrames(2, ui);
    h.click(h.itemCenter("dir0"), ui);
    h.runFrame(ui);
    ASSERT_EQ(FolderPicker::currentDir, (dir / "empty").string());
    EXPECT_TRUE(FolderPicker::walletFiles.empty());
    h.click(h.itemCenter("select"), ui);
    EXPECT_EQ(picked, std::vector<std::string>{(dir / "empty").string()});
    EXPECT_FALSE(FolderPicker::isOpen());
}

// The success colour is detected by checking every vertex colour in the frame's draw data. It
// should appear only for the folder that holds wallet files.
TEST_F(FolderPickerTest, CountLineIsInTheSuccessColourOnlyWithWalletFiles) {
    const ImU32 success = ui::GetColorScheme().success;
    fs::create_directory(dir / "none");
    for (const char* f : {"wallet.dat", "old.dat"}) test::touch(dir / f);
    struct Row {
        fs::path folder;
        bool successShown;
        const char* line;
    };
    for (const Row& r : {Row{dir.path(), true, "2 wallet file(s) in this folder"},
                         Row{dir / "none", false, "No wallet files directly in this folder"}}) {
        FolderPicker::open(r.folder.string(), nullptr);
        h.runFrame(ui);
        // The texts the picker hands to ImGui, through its text capture.
        std::string text;
        // LogToBuffer captures the text items rendered until LogFinish, and the text is read from
        // the context's log buffer.
        h.runFrame([&] {
            ImGui::LogToBuffer();
            FolderPicker::render();
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        EXPECT_NE(text.find(r.line), std::string::npos) << text;
        bool seen = false;
        for (const ImDrawList* list : h.drawData()->CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer) seen |= v.col == success;
        EXPECT_EQ(seen, r.successShown) << r.folder;
    }
    // The last row's folder leaves no wallet files listed. Reopening the first folder rescans it
    // and finds both files.
    EXPECT_EQ(FolderPicker::walletFiles.size(), 0u);
    FolderPicker::open(dir.str(), nullptr);
    EXPECT_EQ(FolderPicker::walletFiles.size(), 2u);
}

// A click on "cancel" and the Escape key both close the picker. Reopening with "" returns to the
// last folder.
TEST_F(FolderPickerTest, CancelAndEscapeClose) {
    FolderPicker::open(dir.str(), nullptr);
    h.runFrames(2, ui);
    h.click(h.itemCenter("cancel"), ui);
    EXPECT_FALSE(FolderPicker::isOpen());
    FolderPicker::open("", nullptr);
    h.runFrame(ui);
    h.pressKey(ImGuiKey_Escape, ui);
    EXPECT_FALSE(FolderPicker::isOpen());
    EXPECT_EQ(FolderPicker::currentDir, dir.str());
}

}  // namespace
