// The address book where the user meets it: the App's start and frames with
// the contacts page drawn. A large book is read and written on the book's
// worker (held here at a gate, never timed) while the frames go on; a full
// disk never costs the book; members of a newer version survive a change and
// a restart.
#include "app/app.h"

#include "address_book_gate.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "log_capture.h"
#include "small_file_system.h"
#include "test_support.h"
#include "test_wait.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/contacts/contacts_page.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/typography.h"
#include "ui/widgets/notifications.h"
#include "util/address_book.h"
#include "util/platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

fs::path bookFile() { return AddressBook::getDefaultPath(); }

void writeBook(const std::string& text) {
    fs::create_directories(bookFile().parent_path());
    test::writeFile(bookFile(), text);
}

std::string format(const char* key, const std::string& a, const std::string& b = {}) {
    char text[1024];
    std::snprintf(text, sizeof text, util::tr(key), a.c_str(), b.c_str());
    return text;
}

std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const auto& n : ui::NotificationManager::instance().history())
        if (n.type == ui::NotificationType::Warning) out.push_back(n.message);
    return out;
}

std::vector<std::string> labelsOf(const App& app) {
    std::vector<std::string> out;
    for (const AddressBookEntry& e : app.addressBook.entries) out.push_back(e.label);
    return out;
}

std::vector<std::string> keptAside() {
    std::vector<std::string> out;
    const std::string prefix = bookFile().filename().string() + ".corrupt-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(bookFile().parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

// A home of its own, the wallet started on it, and its frames: the App's
// frame step and the contacts page in a window filling the display.
class AddressBookApp : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root.path() / "prog" / "res" / "themes");
        ui::SkinManager::setProgramDirOverride((root.path() / "prog").string());
        ui::NotificationManager::instance().clearHistory();
        ui::resetContactsPage();
        ASSERT_TRUE(ui::Typography::instance().reload(harness.io(), 1.0f));
    }
    void TearDown() override {
        app.reset();
        ui::resetContactsPage();
        ui::SkinManager::setProgramDirOverride("");
    }

    // The wallet's own start (without a settings file: the first-run
    // wizard, so no node is started).
    void start() {
        app.reset();
        app = std::make_unique<App>();
        app->textures.loadFromMemory = [](const void*, std::size_t, ImTextureID& t, int& w, int& h) {
            t = 7;
            w = h = 2;
            return true;
        };
        app->textures.loadFromFile = [](const std::string&, ImTextureID& t, int& w, int& h) {
            t = 8;
            w = h = 2;
            return true;
        };
        app->textures.release = [](ImTextureID) {};
        ASSERT_TRUE(app->init());
    }
    // Frames until the book has loaded.
    bool framesUntilLoaded() {
        return test::waitUntil([&] {
            frame();
            return !app->addressBook.loading();
        });
    }
    void frame() { harness.runFrame(ui); }
    bool drawn(const std::string& text) { return test::textDrawn(harness.drawData(), text); }
    // Adds a contact for every wallet through the contact editor's Add button.
    void addThroughTheEditor(const char* label, const char* address) {
        ui::openAddContact();
        ui::ContactEditorState& st = ui::contactEditorState();
        std::snprintf(st.label, sizeof st.label, "%s", label);
        std::snprintf(st.address, sizeof st.address, "%s", address);
        st.global = true;
        harness.runFrames(3, ui);
        const ui::ContactEditorLayout& l = ui::lastContactEditorLayout();
        harness.click(test::centreOf(l.firstMin, l.firstMax), ui);
        ASSERT_FALSE(ui::contactEditorOpen()) << "the dialog closed on Add";
    }

    test::TempDir root;
    test::ScopedHome home{root.path() / "home"};
    test::ImGuiHarness harness{{ImVec2(1280.0f, 800.0f)}};
    std::unique_ptr<App> app;
    std::function<void()> ui = [this] {
        app->update();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(harness.displaySize());
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ui::RenderContactsTab(app.get());
        ImGui::End();
    };
};

const std::string kThree = R"({"entries": [{"label": "Ana", "address": "t1ana"}, {"label": "Ben", "address": "t1ben"},
                                           {"label": "Cy", "address": "t1cy"}]})";

// The start does not wait for the book: init returns while the load is held
// on the worker, the frames go on and say "Loading contacts…" (not "no
// saved addresses"), a contact added meanwhile stays, and once the load is
// let go the book shows all four and is written with all four. A write held
// on the worker leaves the frames going too, and shutdown waits for it.
TEST_F(AddressBookApp, TheWindowKeepsDrawingWhileTheBookLoadsAndSaves) {
    writeBook(kThree);
    {
        test::AddressBookGate load("load");
        start();
        ASSERT_TRUE(load.waitUntilHeld());
        ASSERT_TRUE(app->addressBook.loading());
        harness.runFrames(3, ui);
        EXPECT_TRUE(drawn(util::tr("contacts_loading")));
        EXPECT_FALSE(drawn(util::tr("address_book_empty")));

        addThroughTheEditor("Dee", "t1dee");
        harness.runFrames(2, ui);
        EXPECT_TRUE(drawn("Dee"));
        EXPECT_TRUE(drawn(util::tr("contacts_loading"))) << "the count waits for the book";
        EXPECT_EQ(test::readFile(bookFile()), kThree) << "nothing written before the load";
        EXPECT_TRUE(app->addressBook.loading()) << "still held";
    }
    ASSERT_TRUE(framesUntilLoaded());
    harness.runFrames(2, ui);
    for (const char* label : {"Ana", "Ben", "Cy", "Dee"}) EXPECT_TRUE(drawn(label)) << label;
    EXPECT_TRUE(drawn("4 addresses saved"));
    EXPECT_EQ(labelsOf(*app), (std::vector<std::string>{"Ana", "Ben", "Cy", "Dee"}));
    app->addressBook.waitForWorker();
    {
        AddressBook written;
        ASSERT_TRUE(written.load());
        EXPECT_EQ(written.entries.size(), 4u);
    }

    // A write held on the worker: the frames go on and show the new contact.
    const std::string fourOnDisk = test::readFile(bookFile());
    {
        test::AddressBookGate save("save");
        addThroughTheEditor("Eve", "t1eve");
        ASSERT_TRUE(save.waitUntilHeld());
        harness.runFrames(3, ui);
        EXPECT_TRUE(drawn("Eve"));
        EXPECT_TRUE(drawn("5 addresses saved"));
        EXPECT_EQ(test::readFile(bookFile()), fourOnDisk) << "the frames did not write";
    }
    app->addressBook.waitForWorker();
    EXPECT_NE(test::readFile(bookFile()).find("t1eve"), std::string::npos);

    // Shutdown waits for the last write: held until shutdown begins, and on
    // the disk when it returns.
    std::atomic<bool> closing{false};
    AddressBook::setWorkerGateForTesting([&](const char* job) {
        if (std::string(job) == "save") test::waitUntil([&] { return closing.load(); });
    });
    struct Ungate {
        ~Ungate() { AddressBook::setWorkerGateForTesting({}); }
    } ungate;
    addThroughTheEditor("Fay", "t1fay");
    closing = true;
    app->shutdownSynchronously();
    EXPECT_NE(test::readFile(bookFile()).find("t1fay"), std::string::npos) << "written before shutdown returned";
}

// A full disk, a book with one contact that cannot be read: the load can
// keep no copy, the add cannot write, and the file stays byte for byte as it
// was, with the user told each time. The next start shows the book; once
// there is room, the add is written and the old file is kept beside it.
TEST_F(AddressBookApp, AFullDiskNeverLeavesTheBookMissing) {
    const fs::path folder = util::Platform::getAppDataPath();
    test::SmallFileSystem disk(folder, 256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    const std::string odd = R"({"entries": [{"label": "Ana", "address": "t1ana"},
                                            {"label": ["not", "text"], "address": "t1odd"}]})";
    writeBook(odd);
    test::LogCapture log;
    {
        // The start writes what it needs; the disk fills before the book is read.
        test::AddressBookGate load("load");
        start();
        ASSERT_TRUE(load.waitUntilHeld());
        disk.fill();
    }
    ASSERT_TRUE(framesUntilLoaded());
    EXPECT_EQ(warnings(), std::vector<std::string>{format("contacts_some_set_aside", bookFile().string())})
        << "no copy could be kept: the file itself holds the contact";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            // The next start, the disk still full.
            ui::NotificationManager::instance().clearHistory();
            start();
            ASSERT_TRUE(framesUntilLoaded());
        }
        harness.runFrames(2, ui);
        EXPECT_EQ(labelsOf(*app), std::vector<std::string>{"Ana"}) << "the book shows";
        EXPECT_TRUE(drawn("Ana"));
        addThroughTheEditor("Dee", "t1dee");
        app->addressBook.waitForWorker();
        harness.runFrames(2, ui);
        EXPECT_EQ(test::readFile(bookFile()), odd) << "byte for byte as it was";
        EXPECT_TRUE(keptAside().empty()) << "nothing moved aside";
        const std::string told = format("contacts_not_written", bookFile().string(), "No space left on device");
        const std::vector<std::string> said = warnings();
        EXPECT_NE(std::find(said.begin(), said.end(), told), said.end()) << "the user is told";
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "no half-written file left";
    }
    EXPECT_EQ(log.count("Could not keep a copy of address book " + bookFile().string() +
                        ": No space left on device\n"),
              2) << "at each start";

    // Room again: the change is written, and only now is the old file kept aside.
    disk.release();
    addThroughTheEditor("Eve", "t1eve");
    app->addressBook.waitForWorker();
    const std::vector<std::string> kept = keptAside();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::readFile(kept[0]), odd) << "the unreadable contact is kept";
    AddressBook reread;
    ASSERT_TRUE(reread.load());
    std::vector<std::string> labels;
    for (const auto& e : reread.entries) labels.push_back(e.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Ana", "Dee", "Eve"}));
}

}  // namespace
}  // namespace quorvex
