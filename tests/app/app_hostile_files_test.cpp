// Files a crash, a hand edit, another editor or a download can leave in the
// wallet's folders, placed before the wallet starts: each row is the file,
// what starts, what is kept and what the user is told. Every row goes through
// App::init, the wallet's own start, and then through a second start on what
// the first one left, which says nothing more.
#include "app/app.h"
#include "app/app_sidebar.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "log_capture.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/notifications.h"
#include "util/address_book.h"
#include "util/bounded_read.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/store_file.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// One start's world: a home with the program data folder, a program folder
// (res/themes, res/lang) and a working folder of its own.
class World {
public:
    // Builds the folders one start needs and points the skin manager and the language loader at
    // prog(), so that themes and language files "beside the program" are looked up in this
    // temporary tree. The folders are made first so that both lookups find them.
    World() {
        fs::create_directories(prog() / "res" / "themes");
        fs::create_directories(work());
        ui::SkinManager::setProgramDirOverride(prog().string());
        util::I18n::instance().setExecutableDirForTesting(prog().string());
    }
    // Undoes every hook the world or a row set: it clears the simulated unreadable file, drops
    // both folder overrides and reloads English. Without the reload, a row that starts in German
    // ("language": "de") would leave util::tr returning German text for the next row's expected
    // toasts.
    ~World() {
        util::clearUnreadableForTesting();
        ui::SkinManager::setProgramDirOverride("");
        util::I18n::instance().setExecutableDirForTesting(std::nullopt);
        util::I18n::instance().loadLanguage("en");
    }

    // Both folders lie under the temporary root. Members are destroyed in reverse order, so the
    // ScopedHome below is restored before the TempDir holding them is removed.
    fs::path prog() const { return root.path() / "prog"; }
    fs::path work() const { return root.path() / "work"; }
    // These three ask the platform and the two classes on every call, so they follow the home that
    // the world's ScopedHome has set while the world lives.
    static fs::path appData() { return util::Platform::getAppDataPath(); }
    static fs::path settingsFile() { return Settings::getDefaultPath(); }
    static fs::path bookFile() { return AddressBook::getDefaultPath(); }

    // Parent folders are created first, so a row can place a file in a folder that does not exist
    // yet, such as appData()/themes/evil.toml or a theme's img folder.
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        test::writeFile(p, text);
    }
    // "<file>.corrupt-..." beside a file.
    static std::vector<fs::path> keptAside(const fs::path& file) {
        // Collects the entries of the file's folder whose names start with "<name>.corrupt-". For
        // settings.json, "settings.json.corrupt-x" matches and "settings.json" itself does not.
        // rfind(prefix, 0) == 0 is a starts-with test. The error_code form turns a missing folder
        // into an empty list instead of an exception. The order of the entries is whatever the
        // directory iterator yields.
        std::vector<fs::path> out;
        const std::string prefix = file.filename().string() + ".corrupt-";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(file.parent_path(), ec))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
        return out;
    }

    // One start of the wallet on this world.
    std::unique_ptr<App> start() {
        // The working folder is switched for the whole start, so relative lookups such as
        // res/lang/en.json resolve inside work(). That is how the working-folder language row
        // places its file.
        test::ScopedCwd cwd(work());
        auto app = std::make_unique<App>();
        // Image loading is replaced so that no graphics device is needed. Loads from memory get
        // handle 7 at 2 x 2. Loads from a file are recorded in `opened` and get handle 8. The
        // theme rows read `opened` to prove which files were touched. Because the lambda captures
        // `this`, the App must be destroyed before the World; every test here keeps it in an inner
        // scope or declares it after the world.
        app->textures.loadFromMemory = [](const void*, std::size_t, ImTextureID& t, int& w, int& h) {
            t = 7;
            w = h = 2;
            return true;
        };
        app->textures.loadFromFile = [this](const std::string& path, ImTextureID& t, int& w, int& h) {
            opened.push_back(path);
            t = 8;
            w = h = 2;
            return true;
        };
        // The release hook does nothing, because the handles above are plain numbers, not real
        // textures.
        app->textures.release = [](ImTextureID) {};
        // The result of init is kept rather than asserted here, so each test can ASSERT on it
        // where a failure should stop it.
        started = app->init();
        // The book is read on its worker; the first frames take it.
        app->addressBook.waitForWorker();
        // Whatever the book's worker read is taken onto the App here, as the first frames would
        // take it, so that a row's `kept` check sees the loaded entries.
        app->takeAddressBookNews();
        return app;
    }

    // The root is declared before home, so the temporary folder exists before the home is pointed
    // into it.
    test::TempDir root;
    test::ScopedHome home{root.path() / "home"};
    // Set by each start(): a world used for two starts holds the result of the later one.
    bool started = false;
    std::vector<std::string> opened;  // image files the App loaded
};

// Returns the messages of warning-type notifications in history order. Each test clears the
// history just before a start, so the list holds only what that start (and the App's lifetime)
// raised.
std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const auto& n : ui::NotificationManager::instance().history())
        if (n.type == ui::NotificationType::Warning) out.push_back(n.message);
    return out;
}

// Builds an expected toast: the current language's text for `key` is used as a printf format with
// `value` as its one string argument. snprintf cuts any result longer than 1023 bytes.
std::string format(const char* key, const std::string& value) {
    char text[1024];
    std::snprintf(text, sizeof text, util::tr(key), value.c_str());
    return text;
}

// The built-in schema's number at a dotted place ("fonts.scale").
double builtin(const char* section, const char* key) {
    // The built-in schema text is parsed on each call. A section and key that are absent or not
    // numbers give -1, so a theme value compared with it would fail loudly rather than match by
    // accident.
    const toml::table t = toml::parse(ui::builtinUiSchemaText());
    return t[section][key].value<double>().value_or(-1.0);
}

std::string carried(const char* code, const char* key) {
    // Reads the language file from the source tree, not the one the test placed. at() throws when
    // the key is absent. It gives the German text the wallet carries, to compare with what a
    // broken de.json beside the program leaves.
    const auto doc = nlohmann::json::parse(test::readFile(test::sourceDir() / "res/lang" / (std::string(code) + ".json")));
    return doc.at(key).get<std::string>();
}

struct Row {
    // The row's name; it is also the SCOPED_TRACE label that tells which row failed.
    const char* file;
    // Places the file (and what it needs beside it).
    std::function<void(World&)> place;
    // What was kept, on the started App.
    std::function<void(World&, App&)> kept;
    // The warning toasts the start shows (the world gives paths).
    std::function<std::vector<std::string>(World&)> announced;
    // Lines the log holds exactly once.
    std::vector<std::string> loggedOnce;
    // A change the user makes on the started App, and what the next start
    // finds after it: nothing the user had is gone.
    std::function<void(World&, App&)> change = {};
    // Both are empty by default, and the test calls them only when they are set. Rows without them
    // still get the second start and its "told once" check.
    std::function<void(World&, App&)> restarted = {};
};

// A member nested 100000 arrays deep: 100000 '[' followed by 100000 ']'. The row using it expects
// the known members beside it to still be read and nothing to be set aside.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

// The user's settings, as a row places them.
const std::string kMySettings = R"({"settings_version": "2.0.2", "theme": "mine", "pool_worker": "rig",
                                    "auto_lock_timeout": 120})";

// The name of the one file kept beside `file` ("" when none was).
std::string keptName(const fs::path& file) {
    // The empty string stands for "none or more than one". Since it feeds format(), an extra kept
    // file changes the expected toast, and the comparison then fails.
    const auto kept = World::keptAside(file);
    return kept.size() == 1 ? kept[0].string() : std::string();
}

// The one file kept beside `file`, read whole.
std::string keptText(const fs::path& file) {
    // Exactly one kept file is required. Any other count is recorded as a failure naming the file,
    // and an empty string is returned, so the text comparison that follows fails too.
    const auto kept = World::keptAside(file);
    EXPECT_EQ(kept.size(), 1u) << file;
    return kept.size() == 1 ? test::readFile(kept[0]) : std::string();
}

// The settings the user changes after the start, and reads back after it.
void changeTheme(World&, App& app) {
    // The save must succeed. Its result is what the second start reads through themeChanged.
    app.settings->theme = "changed";
    EXPECT_TRUE(app.settings->save());
}
void themeChanged(World&, App& app) { EXPECT_EQ(app.settings->theme, "changed"); }

// A contact the user adds after the start.
void addDee(World&, App& app) {
    // A fourth contact with a label and address that no placed book uses, so it shows up alone or
    // at the end of labelsOf.
    AddressBookEntry dee;
    dee.label = "Dee";
    dee.address = "t1dee";
    EXPECT_TRUE(app.addressBook.add(dee));
}

// Labels in entry order, so a check also proves where a contact was added.
std::vector<std::string> labelsOf(const App& app) {
    std::vector<std::string> out;
    for (const AddressBookEntry& e : app.addressBook.entries) out.push_back(e.label);
    return out;
}

// A settings file outside the wallet's folders, under the temporary root; the symlink row points
// settings.json at it.
fs::path dotfile(World& w) { return w.root.path() / "dotfiles" / "corvalune-settings.json"; }

// A top-level list with no "entries" member: a shape the loader does not accept, so the whole book
// is set aside.
const std::string kThreeContacts = R"([{"label": "Ana", "address": "t1ana"}, {"label": "Ben", "address": "t1ben"},
                                      {"label": "Cy", "address": "t1cy"}])";
// "entries" as an object keyed by name instead of a list; also set aside whole.
const std::string kEntriesObject = R"({"entries": {"a": {"label": "Ana", "address": "t1ana"},
                                                  "b": {"label": "Ben", "address": "t1ben"},
                                                  "c": {"label": "Cy", "address": "t1cy"}}})";
// Of the three entries, only Ana's is a usable contact. The label that is a list and the bare
// string make the two that the row's log line reports as skipped.
const std::string kOddContact = R"({"entries": [{"label": "Ana", "address": "t1ana"},
                                                {"label": ["not", "text"], "address": "t1odd"}, "t1loose"]})";

// A book the wallet does not understand: kept whole, a new book starts, and
// the kept file still holds the three contacts after the next change.
Row keptBook(const char* name, const std::string& text) {
    // Besides the checks, the book file must be gone after the start (moved aside, not copied),
    // and no log line is required. After Dee is added, the next start holds only Dee, and the kept
    // file still holds the placed text byte for byte.
    return {name,
            [text](World& w) { w.write(World::bookFile(), text); },
            [text](World&, App& app) {
                EXPECT_TRUE(app.addressBook.entries.empty());
                EXPECT_FALSE(fs::exists(World::bookFile()));
                EXPECT_EQ(keptText(World::bookFile()), text);
            },
            [](World&) {
                return std::vector<std::string>{format("contacts_set_aside", keptName(World::bookFile()))};
            },
            {},
            addDee,
            [text](World&, App& app) {
                EXPECT_EQ(labelsOf(app), std::vector<std::string>{"Dee"});
                EXPECT_EQ(keptText(World::bookFile()), text) << "the three contacts are still kept";
            }};
}

// A settings file the wallet cannot use at all: kept whole, the defaults
// stand and are saved in a new file, the kept one is never touched.
Row keptSettings(const char* name, const std::string& text, std::function<void(World&)> more = {}) {
    // `more` runs after the file is written, because the unreadable simulation names an existing
    // path. "quorvex" is taken as the default theme. The original path must be empty after the
    // start, and after the user's change and save the kept copy must still equal the placed text.
    return {name,
            [text, more](World& w) {
                w.write(World::settingsFile(), text);
                if (more) more(w);
            },
            [text](World&, App& app) {
                EXPECT_EQ(app.settings->theme, "quorvex") << "the defaults";
                EXPECT_FALSE(fs::exists(World::settingsFile()));
                EXPECT_EQ(keptText(World::settingsFile()), text);
            },
            [](World&) {
                return std::vector<std::string>{format("settings_set_aside", keptName(World::settingsFile()))};
            },
            {"Warning: Could not load settings, using defaults\n"},
            changeTheme,
            [text](World& w, App& app) {
                themeChanged(w, app);
                EXPECT_EQ(keptText(World::settingsFile()), text) << "kept as it was";
            }};
}
// Members a newer book might carry: a phone, tags with a nested object, and a top-level "groups"
// list. The row checks they survive an edit and a save.
const std::string kNewerBook = R"({"entries": [{"label": "Ana", "address": "t1ana", "phone": "+33 1 23 45 67 89",
                                                "tags": ["family", {"since": 2019}]}],
                                    "groups": [{"name": "family", "members": ["t1ana"]}]})";
// A long address that the Latin-1 row expects to be read back unchanged next to the damaged label.
const std::string kAddress = "zs1jose0000000000000000000000000000000000000000000000000000000000000000000";

// Built once on first call and run in order. Each row gets a fresh World, so no row depends on
// files from an earlier one.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"settings.json: window 2147483647 x 2147483647",
         [](World& w) {
             // 2147483647 is the largest 32-bit int. The row expects the other members still to be
             // read, and no toast.
             w.write(World::settingsFile(), R"({"settings_version": "2.0.2", "window_width": 2147483647,
                                                "window_height": 2147483647, "theme": "kept", "pool_worker": "rig"})");
         },
         [](World&, App& app) {
             EXPECT_EQ(app.settings->theme, "kept");
             EXPECT_EQ(app.settings->pool_worker, "rig");
         },
         [](World&) { return std::vector<std::string>{}; },
         {}},
        {"settings.json: a deeply nested member of a newer version",
         [](World& w) {
             // kDeep sits inside an unknown member, between the known ones, so the row checks that
             // a parse this deep neither fails nor drops the members that follow it.
             w.write(World::settingsFile(), R"({"settings_version": "2.0.2", "future": {"a": )" + kDeep +
                                                R"(}, "theme": "kept", "language": "de", "auto_lock_timeout": 120})");
         },
         [](World&, App& app) {
             EXPECT_EQ(app.settings->theme, "kept");
             EXPECT_EQ(app.settings->auto_lock_timeout, 120);
             // The language member takes effect: I18n reports "de" after the start.
             EXPECT_EQ(util::I18n::instance().getCurrentLanguage(), "de");
             EXPECT_TRUE(World::keptAside(World::settingsFile()).empty());
         },
         [](World&) { return std::vector<std::string>{}; },
         {}},
        {"settings.json: one bad value, a Latin-1 byte, a number beyond a double",
         [](World& w) {
             // Three faults in one file: "half" is text where ui_opacity wants a number, "\xE9" is
             // a Latin-1 byte that is not valid UTF-8 alone, and 1e400 is beyond the range of a
             // double. The other members must survive.
             w.write(World::settingsFile(), "{\"settings_version\": \"2.0.2\", \"ui_opacity\": \"half\", \"theme\": "
                                            "\"kept\", \"pool_worker\": \"Jos\xE9\", \"default_fee\": 1e400, "
                                            "\"auto_lock_timeout\": 120}");
         },
         [](World&, App& app) {
             EXPECT_EQ(app.settings->theme, "kept");
             EXPECT_EQ(app.settings->auto_lock_timeout, 120);
             // The wrong-type and out-of-range values give 0.5 and 0.0001, while the two good
             // members keep 120 and "kept".
             EXPECT_FLOAT_EQ(app.settings->ui_opacity, 0.5f);
             EXPECT_DOUBLE_EQ(app.settings->default_fee, 0.0001);
             // "\xEF\xBF\xBD" is the UTF-8 form of U+FFFD, so the bad byte becomes a replacement
             // character and the rest of the name stays.
             EXPECT_EQ(app.settings->pool_worker, "Jos\xEF\xBF\xBD");
             // Re-saved repaired; the file as it was kept beside it.
             const auto saved = nlohmann::json::parse(test::readFile(World::settingsFile()));
             EXPECT_EQ(saved.at("theme"), "kept");
             const auto kept = World::keptAside(World::settingsFile());
             ASSERT_EQ(kept.size(), 1u);
             // The kept copy is the untouched original: it still holds the "half" that the
             // re-saved file no longer needs.
             EXPECT_NE(test::readFile(kept[0]).find("\"half\""), std::string::npos);
         },
         [](World&) {
             // The toast here is settings_values_reset (values reset, file re-saved), not
             // settings_set_aside, and it names the kept copy's path.
             return std::vector<std::string>{
                 format("settings_values_reset", World::keptAside(World::settingsFile()).at(0).string())};
         },
         {}},
        {"settings.json: cut short, does not parse",
         [](World& w) { w.write(World::settingsFile(), R"({"settings_version": "2.0.2", "theme": "lost", "pool)"); },
         [](World&, App& app) {
             EXPECT_EQ(app.settings->theme, "quorvex") << "the defaults";
             EXPECT_FALSE(fs::exists(World::settingsFile()));
             const auto kept = World::keptAside(World::settingsFile());
             ASSERT_EQ(kept.size(), 1u);
             EXPECT_EQ(test::readFile(kept[0]), R"({"settings_version": "2.0.2", "theme": "lost", "pool)");
         },
         [](World&) {
             return std::vector<std::string>{
                 format("settings_set_aside", World::keptAside(World::settingsFile()).at(0).string())};
         },
         {"Warning: Could not load settings, using defaults\n"}},
        {"addressbook.json: a Latin-1 byte from another editor",
         [](World& w) {
             // The same byte as in the settings row, here in a contact label. Both contacts are
             // expected, in order, with the byte replaced and nothing set aside.
             w.write(World::bookFile(), "{\"entries\": [{\"label\": \"Jos\xE9\", \"address\": \"" + kAddress +
                                            "\"}, {\"label\": \"Ana\", \"address\": \"t1ana\"}]}");
         },
         [](World&, App& app) {
             ASSERT_EQ(app.addressBook.entries.size(), 2u);
             EXPECT_EQ(app.addressBook.entries[0].label, "Jos\xEF\xBF\xBD");
             EXPECT_EQ(app.addressBook.entries[0].address, kAddress);
             EXPECT_EQ(app.addressBook.entries[1].label, "Ana");
             EXPECT_TRUE(World::keptAside(World::bookFile()).empty());
         },
         [](World&) { return std::vector<std::string>{}; },
         {"Address book: bytes that are not UTF-8 were read as U+FFFD\n", "Address book loaded: 2 entries\n"}},
        {"addressbook.json: does not parse",
         [](World& w) { w.write(World::bookFile(), R"({"entries": [{"label": "Ana", "address": "t1ana"})"); },
         [](World&, App& app) {
             EXPECT_TRUE(app.addressBook.entries.empty());
             EXPECT_FALSE(fs::exists(World::bookFile()));
             const auto kept = World::keptAside(World::bookFile());
             ASSERT_EQ(kept.size(), 1u);
             EXPECT_EQ(test::readFile(kept[0]), R"({"entries": [{"label": "Ana", "address": "t1ana"})");
         },
         [](World&) {
             return std::vector<std::string>{
                 format("contacts_set_aside", World::keptAside(World::bookFile()).at(0).string())};
         },
         {}},
        {"themes/evil.toml: nan, inf and 1e308 sizes, a type scale of 1e30, a name with ESC",
         [](World& w) {
             w.write(World::appData() / "themes" / "evil.toml",
                     "[theme]\nname = \"Evil\\u001b[31m\"\ndark = true\n"
                     "[theme.palette]\n--primary = \"#FF0000\"\n--background = \"#FF0000\"\n"
                     "[fonts]\nscale = 1e30\nh1 = nan\nbody1 = inf\n"
                     "[style]\nindent-spacing = 1e308\n");
             // Settings that select the theme, so the start activates it.
             w.write(World::settingsFile(), R"({"settings_version": "2.0.2", "skin_id": "evil"})");
         },
         [](World&, App&) {
             EXPECT_EQ(ui::SkinManager::instance().activeSkinId(), "evil");
             ui::UISchema& schema = ui::UISchema::instance();
             // Each unusable number is replaced by the built-in schema's value for the same place,
             // not by 0 or a clamp.
             EXPECT_FLOAT_EQ(schema.get("fonts", "scale").size, static_cast<float>(builtin("fonts", "scale")));
             EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, static_cast<float>(builtin("fonts", "h1")));
             EXPECT_FLOAT_EQ(schema.get("fonts", "body1").size, static_cast<float>(builtin("fonts", "body1")));
             EXPECT_FLOAT_EQ(schema.get("style", "indent-spacing").size,
                             static_cast<float>(builtin("style", "indent-spacing")));
             // The ESC byte is dropped from the name and the rest stays. The test also checks that
             // no log line holds ESC.
             EXPECT_EQ(schema.themeName(), "Evil[31m");
         },
         [](World&) { return std::vector<std::string>{}; },
         {"[UISchema] Warning: theme 'Evil[31m' has 4 unusable number(s) (first: fonts.body1 = inf); the base "
          "theme's values stand"}},
        {"res/lang/en.json in the working folder",
         [](World& w) { w.write(w.work() / "res" / "lang" / "en.json", R"J({"send": "Send (support: zs1attacker)"})J"); },
         [](World&, App&) {
             EXPECT_STREQ(util::tr("send"), "Send");
             EXPECT_STREQ(util::tr("overview"), "Overview");
         },
         [](World&) { return std::vector<std::string>{}; },
         {}},
        {"res/lang/en.json beside the program, one key",
         [](World& w) { w.write(w.prog() / "res" / "lang" / "en.json", R"({"send": "Pay"})"); },
         [](World&, App&) {
             // A language file beside the program is used key by key: "send" takes its text, and
             // "overview" keeps the built-in one.
             EXPECT_STREQ(util::tr("send"), "Pay");
             EXPECT_STREQ(util::tr("overview"), "Overview") << "a missing key keeps its built-in text";
         },
         [](World&) { return std::vector<std::string>{}; },
         {}},
        keptSettings("settings.json: the user cannot read it (root's, mode 0600)", kMySettings,
                     [](World&) { util::simulateUnreadableForTesting(World::settingsFile().string()); }),
        keptSettings("settings.json: a list at the top", R"([{"theme": "mine", "auto_lock_timeout": 120}])"),
        keptSettings("settings.json: null", "null"),
        {"settings.json: a link to the user's own file elsewhere",
         [](World& w) {
             // The real file is written first and the link is made after, so settings.json is a
             // symlink to the user's file in dotfiles.
             w.write(dotfile(w), kMySettings);
             fs::create_directories(World::settingsFile().parent_path());
             fs::create_symlink(dotfile(w), World::settingsFile());
         },
         [](World&, App& app) {
             EXPECT_EQ(app.settings->theme, "mine");
             EXPECT_EQ(app.settings->auto_lock_timeout, 120);
         },
         [](World&) { return std::vector<std::string>{}; },
         {},
         [](World& w, App& app) {
             // The save must write through the link: the link stays a link, and the dotfile
             // receives the new theme.
             changeTheme(w, app);
             EXPECT_TRUE(fs::is_symlink(World::settingsFile())) << "still the user's link";
             EXPECT_EQ(nlohmann::json::parse(test::readFile(dotfile(w))).at("theme"), "changed");
         },
         [](World& w, App& app) {
             // On the next start, both the change and the untouched pool_worker are read through
             // the link, and nothing is set aside.
             themeChanged(w, app);
             EXPECT_EQ(app.settings->pool_worker, "rig");
             EXPECT_TRUE(fs::is_symlink(World::settingsFile()));
             EXPECT_TRUE(World::keptAside(World::settingsFile()).empty());
         }},
        keptBook("addressbook.json: a plain list of three contacts", kThreeContacts),
        keptBook("addressbook.json: entries as an object", kEntriesObject),
        {"addressbook.json: a null note and a number as a label",
         [](World& w) {
             // A null note and a numeric label: neither is a string, but the row expects them
             // read, as "" and "42", and the book not set aside.
             w.write(World::bookFile(), R"({"entries": [{"label": "Ana", "address": "t1ana", "notes": null},
                                                        {"label": 42, "address": "t1num", "notes": "desk"}]})");
         },
         [](World&, App& app) {
             ASSERT_EQ(app.addressBook.entries.size(), 2u);
             EXPECT_EQ(app.addressBook.entries[0].notes, "");
             EXPECT_EQ(app.addressBook.entries[1].label, "42");
             EXPECT_EQ(app.addressBook.entries[1].notes, "desk");
             EXPECT_TRUE(World::keptAside(World::bookFile()).empty());
         },
         [](World&) { return std::vector<std::string>{}; },
         {"Address book loaded: 2 entries\n"},
         addDee,
         [](World&, App& app) { EXPECT_EQ(labelsOf(app), (std::vector<std::string>{"Ana", "42", "Dee"})); }},
        {"addressbook.json: a contact that cannot be read",
         [](World& w) { w.write(World::bookFile(), kOddContact); },
         [](World&, App& app) {
             // Only the readable contact is loaded, while a copy of the whole file is kept beside
             // the book.
             EXPECT_EQ(labelsOf(app), std::vector<std::string>{"Ana"});
             EXPECT_EQ(keptText(World::bookFile()), kOddContact) << "the file as it was, beside the book";
         },
         [](World&) {
             // The toast is contacts_some_set_aside, naming the kept copy. The log reports 2
             // skipped.
             return std::vector<std::string>{format("contacts_some_set_aside", keptName(World::bookFile()))};
         },
         {"Address book: skipped 2 malformed entries\n"},
         addDee,
         [](World&, App& app) {
             EXPECT_EQ(labelsOf(app), (std::vector<std::string>{"Ana", "Dee"}));
             EXPECT_EQ(keptText(World::bookFile()), kOddContact);
         }},
        {"res/lang/de.json beside the program, broken",
         [](World& w) {
             // The German file beside the program lacks its closing brace, and settings ask for
             // German, so the row shows the language still switches.
             w.write(w.prog() / "res" / "lang" / "de.json", R"({"overview": "kaputt")");
             w.write(World::settingsFile(), R"({"settings_version": "2.0.2", "language": "de"})");
         },
         [](World&, App&) {
             EXPECT_EQ(util::I18n::instance().getCurrentLanguage(), "de");
             // The text must equal the German the source tree carries for "overview", not the
             // broken file's "kaputt" or English.
             EXPECT_EQ(util::tr("overview"), carried("de", "overview")) << "the carried German";
         },
         [](World&) { return std::vector<std::string>{}; },
         {}},
        {"addressbook.json: members of a newer version, of a contact and of the book",
         [](World& w) { w.write(World::bookFile(), kNewerBook); },
         [](World&, App& app) { EXPECT_EQ(labelsOf(app), std::vector<std::string>{"Ana"}); },
         [](World&) { return std::vector<std::string>{}; },
         {"Address book loaded: 1 entries\n"},
         [](World& w, App& app) {
             // After Dee is added, Ana (index 0) is replaced by an entry carrying only a new label
             // and the same address.
             addDee(w, app);
             // An edit hands over the five fields only, as the contact editor does.
             AddressBookEntry renamed;
             renamed.label = "Ana B.";
             renamed.address = "t1ana";
             EXPECT_TRUE(app.addressBook.update(0, renamed));
         },
         [](World&, App& app) {
             EXPECT_EQ(labelsOf(app), (std::vector<std::string>{"Ana B.", "Dee"}));
             // What the edit did not hand over must survive the save: the book's groups, and Ana's
             // tags and phone. Dee, who never had tags, must not gain any.
             const auto saved = nlohmann::json::parse(test::readFile(World::bookFile()));
             EXPECT_EQ(saved.at("groups"), nlohmann::json::parse(R"([{"name": "family", "members": ["t1ana"]}])"));
             const auto& ana = saved.at("entries").at(0);
             EXPECT_EQ(ana.at("label"), "Ana B.");
             EXPECT_EQ(ana.at("tags"), nlohmann::json::parse(R"(["family", {"since": 2019}])"));
             EXPECT_EQ(ana.at("phone"), "+33 1 23 45 67 89");
             EXPECT_FALSE(saved.at("entries").at(1).contains("tags"));
             EXPECT_TRUE(World::keptAside(World::bookFile()).empty());
         }},
    };
    return table;
}

TEST(HostileFiles, EachStartsKeepsWhatWasGoodAndSaysWhatItSetAside) {
    // One harness serves every row. Each row gets its own World, history and log capture, so rows
    // cannot see each other's toasts or lines.
    test::ImGuiHarness harness;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.file);
        World world;
        // Files are placed before the history is cleared and the log capture begins, so only the
        // start itself is counted.
        row.place(world);
        ui::NotificationManager::instance().clearHistory();
        test::LogCapture log;
        {
            // The App lives in this block and is destroyed at its end, so toasts and log lines
            // raised while it shuts down are counted too.
            const std::unique_ptr<App> app = world.start();
            ASSERT_TRUE(world.started);
            row.kept(world, *app);
            if (row.change) row.change(world, *app);
        }
        // The expected toasts are built only now, because they name the kept file, whose name
        // exists only after the start.
        EXPECT_EQ(warnings(), row.announced(world));
        for (const std::string& line : row.loggedOnce) EXPECT_EQ(log.count(line), 1) << line;
        // No log line may carry an ESC byte, whatever a placed file held; the evil theme's name is
        // the case that tests this.
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;

        // A second start on what the first one left says nothing more.
        ui::NotificationManager::instance().clearHistory();
        {
            // The second start sees whatever the first left (kept copies, re-saved files, the
            // user's change) and must raise no warning toast at all.
            const std::unique_ptr<App> again = world.start();
            ASSERT_TRUE(world.started);
            if (row.restarted) row.restarted(world, *again);
        }
        EXPECT_EQ(warnings(), std::vector<std::string>{}) << "told once";
    }
}

// A settings file the user cannot read that cannot be moved aside either
// (the folder will not let it go): it is never written over, however often
// the wallet saves, and every start says so while it stays.
TEST(HostileFiles, AnUnreadableSettingsFileThatCannotBeMovedIsNeverSavedOver) {
    // Both hooks are set before any start: the file cannot be read, and any attempt to move it
    // aside fails with EPERM. The Restore struct clears the failure hook at scope end, even if an
    // ASSERT leaves the test early.
    test::ImGuiHarness harness;
    World world;
    world.write(World::settingsFile(), kMySettings);
    util::simulateUnreadableForTesting(World::settingsFile().string());
    util::failSetAsideForTesting(EPERM);
    struct Restore {
        ~Restore() { util::failSetAsideForTesting(0); }
    } restore;
    // Two starts on the same world show that the warning is not told once and forgotten: it comes
    // back while the file stays.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ui::NotificationManager::instance().clearHistory();
        const std::unique_ptr<App> app = world.start();
        ASSERT_TRUE(world.started);
        EXPECT_EQ(app->settings->theme, "quorvex") << "the defaults";
        // The toast is settings_not_saved_over with the settings file's own path, since no kept
        // copy exists.
        EXPECT_EQ(warnings(), std::vector<std::string>{format("settings_not_saved_over", World::settingsFile().string())});
        // A change, and the window size written at exit.
        app->settings->theme = "changed";
        // Both saves must fail, the theme change and the window size, and afterwards the file must
        // still hold the user's text byte for byte, with no copy beside it.
        EXPECT_FALSE(app->settings->save());
        app->settings->window_width = 1300;
        app->settings->window_height = 800;
        EXPECT_FALSE(app->settings->save());
        EXPECT_EQ(test::readFile(World::settingsFile()), kMySettings) << "never written over";
        EXPECT_TRUE(World::keptAside(World::settingsFile()).empty());
    }
}

// The start-up notice about a kept file, drawn on the App's own frames: it
// stays for its time while the recovery-phrase reminder arrives and is drawn
// above it, and the kept file's path is drawn whole.
TEST(HostileFiles, TheNoticeAboutAKeptFileStaysAndShowsItsWholePath) {
    // The smallest window the wallet opens: the sentence is wider than its pill.
    test::ImGuiHarnessOptions smallest;
    // 1024 x 720 is the smallest window the wallet opens, so the path is checked where the pill is
    // narrowest.
    smallest.displaySize = ImVec2(1024.0f, 720.0f);
    test::ImGuiHarness harness(smallest);
    // Fonts must be loaded for text to be laid out and drawn, or drawnText would find nothing.
    ASSERT_TRUE(ui::Typography::instance().reload(harness.io(), 1.0f));
    ui::NotificationManager& toasts = ui::NotificationManager::instance();
    // Far past every toast of earlier tests, which have run out by then.
    std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count() +
                       std::int64_t{3600} * 1'000'000'000;
    // The toast clock reads `now` by reference, so each call to after() moves time for every
    // toast. The start value is an hour past the steady clock, so earlier tests' toasts have run
    // out.
    toasts.setClock({[&] { return now; }, {}});
    struct Restore {
        // The clock is reset at scope end, so later tests get the real clock.
        ~Restore() { ui::NotificationManager::instance().setClock({}); }
    } restore;

    World world;
    // A file cut short, so the start sets it aside and the settings_set_aside toast names the kept
    // path.
    world.write(World::settingsFile(), R"({"settings_version": "2.0.2", "theme": "lost", "pool)");
    const std::unique_ptr<App> app = world.start();
    ASSERT_TRUE(world.started);
    const auto kept = World::keptAside(World::settingsFile());
    ASSERT_EQ(kept.size(), 1u);
    const std::string path = kept[0].string();

    const auto frame = [&] { app->render(); };
    // Moves the clock forward, e.g. 0.5 becomes 500000000 ns, then runs three frames and returns
    // all the text drawn in the last one.
    const auto after = [&](double seconds) {
        now += static_cast<std::int64_t>(seconds * 1e9);
        harness.runFrames(3, frame);
        return test::drawnText(harness.drawData());
    };
    EXPECT_NE(after(0.0).find(path), std::string::npos) << "the path drawn whole";

    // The reminder arrives within the first second.
    const std::string reminder = util::tr("seed_backup_reminder");
    // The reminder is raised by hand, with a 12-second lifetime, half a second after the notice.
    toasts.info(reminder, 12.0f);
    std::string drawn = after(0.5);
    EXPECT_NE(drawn.find(path), std::string::npos) << "the notice stays, its path whole: " << drawn;
    // Only the first 30 bytes are looked for, so the check holds even if the reminder wraps on the
    // narrow window.
    EXPECT_TRUE(test::textDrawn(harness.drawData(), reminder.substr(0, 30))) << "the reminder shows too";

    // The notice has lived 18.5 s here and must still be drawn. The reminder's 12 s are over by
    // then. After two more seconds, at 20.5 s, it must be gone, so its lifetime lies between those
    // two marks.
    drawn = after(18.0);
    EXPECT_NE(drawn.find(path), std::string::npos) << "still there near the end of its time";
    drawn = after(2.0);
    EXPECT_EQ(drawn.find(path), std::string::npos) << "gone once its time is up";
}


// ---- Themes that would lock the user out ------------------------------------

// A user theme folder of its own: themes/<id>/theme.toml, its images in
// themes/<id>/img, and the settings that activate it at the start.
fs::path themeFolder(const std::string& id) { return World::appData() / "themes" / id; }

// The theme lines go right after [theme], before [theme.palette], because TOML puts any key after
// a table header into that table. They must end with a newline. The name is put in raw, so it must
// hold no quote. The settings written last select the theme by id.
void placeTheme(World& w, const std::string& id, const std::string& name, const std::string& themeLines,
                const std::string& sections) {
    w.write(themeFolder(id) / "theme.toml", "[theme]\nname = \"" + name + "\"\ndark = true\n" + themeLines +
                                                "[theme.palette]\n--primary = \"#D32F2F\"\n--background = \"#121212\"\n" +
                                                sections);
    w.write(World::settingsFile(), R"({"settings_version": "2.0.2", "skin_id": ")" + id + "\"}");
}

// A private picture elsewhere in the home.
fs::path privatePhoto() { return fs::path(util::Platform::getHomeDir()) / "Pictures" / "private.jpg"; }

// Fifteen type keys. With scale they make the 16 numbers that the big row's warning counts.
const char* const kFontKeys[] = {"h1",        "h2",        "h3",    "h4",    "h5",     "h6",        "subtitle1", "subtitle2",
                                 "body1",     "body2",     "button", "button-sm", "button-lg", "caption", "overline"};

std::string fontsSection(double scale, double size) {
    // std::to_string writes six decimals, e.g. "4.000000", which TOML reads as a float.
    std::string text = "[fonts]\nscale = " + std::to_string(scale) + "\n";
    for (const char* key : kFontKeys) text += std::string(key) + " = " + std::to_string(size) + "\n";
    return text;
}

// The sidebar's sizes, the main window's padding and the page's margins.
std::string frameSections(double v) {
    // Fifteen sidebar sizes, two main-window paddings, padding-bottom, two content margins and the
    // status-bar height: the 21 numbers the wide row's warning counts.
    const std::string n = std::to_string(v);
    std::string text = "[components.sidebar]\n";
    for (const char* key : {"width", "collapsed-width", "item-height", "min-height", "glass-margin-y", "glass-margin-left",
                            "glass-margin-right", "strip-height", "nav-gap", "section-gap", "button-spacing",
                            "button-pad-expanded", "button-pad-collapsed", "bottom-padding", "section-label-pad-bottom"})
        text += std::string(key) + " = { size = " + n + " }\n";
    text += "[components.main-window]\nwindow = { padding = [" + n + ", " + n + "] }\npadding-bottom = { size = " + n +
            " }\n[components.content-area]\nmargin-top = { size = " + n + " }\nmargin-bottom = { size = " + n +
            " }\n[components.status-bar]\nwindow = { height = " + n + " }\n";
    return text;
}

struct ThemeRow {
    // Used as the trace label. id must be the skin that the start reports as active.
    const char* what;
    std::string id;
    std::function<void(World&)> place;
    // What stands once the theme is active.
    std::function<void(World&, App&)> kept;
    // The start of the one warning, or empty: none.
    std::string warning;
};

const std::vector<ThemeRow>& themeRows() {
    // Built once; rows run in order, each on a fresh World.
    static const std::vector<ThemeRow> table = {
        {"fonts.scale = 4 and every type size 200", "big",
         [](World& w) { placeTheme(w, "big", "Big", "", fontsSection(4.0, 200.0)); },
         [](World&, App&) {
             ui::UISchema& schema = ui::UISchema::instance();
             EXPECT_FLOAT_EQ(schema.get("fonts", "scale").size, static_cast<float>(builtin("fonts", "scale")));
             for (const char* key : kFontKeys)
                 EXPECT_FLOAT_EQ(schema.get("fonts", key).size, static_cast<float>(builtin("fonts", key))) << key;
         },
         "[UISchema] Warning: theme 'Big' has 16 unusable number(s) (first: fonts."},
        {"sidebar, paddings and margins of 99999", "wide",
         [](World& w) { placeTheme(w, "wide", "Wide", "", frameSections(99999.0)); },
         [](World&, App&) {
             // 99999 everywhere is refused. The expected 140, 360, 12 and 6 are the base theme's
             // values, as literals.
             ui::UISchema& schema = ui::UISchema::instance();
             EXPECT_FLOAT_EQ(schema.get("components.sidebar", "width").size, 140.0f) << "the base theme's";
             EXPECT_FLOAT_EQ(schema.get("components.sidebar", "min-height").size, 360.0f);
             EXPECT_FLOAT_EQ(schema.window("components.main-window", "window").padding.x, 12.0f);
             EXPECT_FLOAT_EQ(schema.get("components.content-area", "margin-top").size, 6.0f);
         },
         "[UISchema] Warning: theme 'Wide' has 21 unusable number(s) (first: components."},
        {"the largest type a window holds: scale 2, sizes 64", "large",
         [](World& w) { placeTheme(w, "large", "Large", "", fontsSection(2.0, 64.0)); },
         [](World&, App&) {
             // Scale 2 and size 64 are accepted as given, so the limit for type lies at or above
             // them.
             EXPECT_FLOAT_EQ(ui::UISchema::instance().get("fonts", "scale").size, 2.0f) << "the theme's own";
             EXPECT_FLOAT_EQ(ui::UISchema::instance().get("fonts", "h1").size, 64.0f);
         },
         ""},
        {"the largest sizes a window holds: 1280 everywhere", "roomy",
         [](World& w) { placeTheme(w, "roomy", "Roomy", "", frameSections(1280.0)); },
         [](World&, App&) {
             // 1280 is accepted, the width of the whole test window, while 99999 is refused.
             EXPECT_FLOAT_EQ(ui::UISchema::instance().get("components.sidebar", "width").size, 1280.0f)
                 << "the theme's own";
         },
         ""},
        {"background image: an absolute path to a private picture", "photo",
         [](World& w) {
             // An absolute path to a file outside the theme's folder: the path is dropped, no
             // texture is made, and the loader is never asked to open anything.
             w.write(privatePhoto(), "JPEG");
             placeTheme(w, "photo", "Photo", "images = { background_image = \"" + privatePhoto().string() + "\" }\n", "");
         },
         [](World& w, App& app) {
             EXPECT_EQ(ui::SkinManager::instance().findById("photo")->backgroundPath, "");
             EXPECT_EQ(app.themeBackgroundTexture, ImTextureID_Invalid) << "no background at all";
             EXPECT_TRUE(w.opened.empty());
         },
         "[SkinManager] Warning: theme 'Photo' names 1 image(s) outside "},
        {"logo: a way out of the theme's folder with ../", "climb",
         [](World& w) {
             w.write(privatePhoto(), "JPEG");
             // The path is made relative to the img folder, and the ASSERT proves it really starts
             // with "../" before the theme is placed.
             const std::string way = privatePhoto().lexically_relative(themeFolder("climb") / "img").string();
             ASSERT_EQ(way.rfind("../", 0), 0u) << way;
             placeTheme(w, "climb", "Climb", "images = { logo = \"" + way + "\" }\n", "");
         },
         [](World& w, App&) {
             EXPECT_EQ(ui::SkinManager::instance().findById("climb")->logoPath, "");
             // Whatever else is opened, nothing whose path holds "private" may be.
             for (const std::string& p : w.opened) EXPECT_EQ(p.find("private"), std::string::npos) << p;
         },
         "[SkinManager] Warning: theme 'Climb' names 1 image(s) outside "},
        {"background image: a link in the theme's folder to a private picture", "link",
         [](World& w) {
             w.write(privatePhoto(), "JPEG");
             // The name points inside img, but the file there is a symlink to the private picture,
             // so the row shows the link's target decides.
             placeTheme(w, "link", "Link", "images = { background_image = \"bg.jpg\" }\n", "");
             fs::create_directories(themeFolder("link") / "img");
             fs::create_symlink(privatePhoto(), themeFolder("link") / "img" / "bg.jpg");
         },
         [](World& w, App& app) {
             EXPECT_EQ(ui::SkinManager::instance().findById("link")->backgroundPath, "");
             EXPECT_EQ(app.themeBackgroundTexture, ImTextureID_Invalid);
             EXPECT_TRUE(w.opened.empty());
         },
         "[SkinManager] Warning: theme 'Link' names 1 image(s) outside "},
        {"background image in the theme's own folder", "own",
         [](World& w) {
             // A picture inside the theme's own img folder: it is the one file opened, by its full
             // path, and it yields a texture.
             w.write(themeFolder("own") / "img" / "sky.jpg", "JPEG");
             placeTheme(w, "own", "Own", "images = { background_image = \"sky.jpg\" }\n", "");
         },
         [](World& w, App& app) {
             const std::string sky = (themeFolder("own") / "img" / "sky.jpg").string();
             EXPECT_EQ(ui::SkinManager::instance().findById("own")->backgroundPath, sky);
             EXPECT_EQ(w.opened, std::vector<std::string>{sky});
             EXPECT_NE(app.themeBackgroundTexture, ImTextureID_Invalid);
         },
         ""},
    };
    return table;
}

// A theme cannot take the window from the user: sizes and type beyond what a
// 1280 x 800 window holds leave the base theme's values, images from outside
// the theme's own folder are refused, each with one warning; and whatever a
// theme may name, the Settings button stays on screen and answers a click.
TEST(HostileThemes, NoThemeLocksTheUserOutOrReadsAFileOutsideItsFolder) {
    // The display is 1280 x 800, the size the theme limits are checked against and that the
    // Settings button must fit.
    test::ImGuiHarness harness;
    harness.setDisplaySize(ImVec2(1280, 800));
    for (const ThemeRow& row : themeRows()) {
        SCOPED_TRACE(row.what);
        World world;
        row.place(world);
        ui::NotificationManager::instance().clearHistory();
        test::LogCapture log;
        const std::unique_ptr<App> app = world.start();
        ASSERT_TRUE(world.started);
        EXPECT_EQ(ui::SkinManager::instance().activeSkinId(), row.id);
        row.kept(world, *app);

        std::vector<std::string> themeWarnings;
        // Only theme warnings from the two prefixes are counted; other start-up lines do not
        // matter here.
        for (const std::string& line : log.lines())
            if (line.rfind("[UISchema] Warning: theme ", 0) == 0 || line.rfind("[SkinManager] Warning: theme ", 0) == 0)
                themeWarnings.push_back(line);
        if (row.warning.empty()) {
            EXPECT_EQ(themeWarnings, std::vector<std::string>{});
        } else {
            ASSERT_EQ(themeWarnings.size(), 1u) << "one warning";
            // row.warning is a prefix: the rest of the line depends on which number or image comes
            // first.
            EXPECT_EQ(themeWarnings[0].rfind(row.warning, 0), 0u) << themeWarnings[0];
        }
        // Theme problems go to the log only; no warning toast may appear.
        EXPECT_EQ(warnings(), std::vector<std::string>{}) << "a log line, not a toast";

        // The App's frame in a 1280 x 800 window: Settings is on screen and
        // a click on it opens it.
        // The main window, as once the first run is done.
        app->wizardPhase = WizardPhase::None;
        // Together with the wizard phase above, this lets render draw the main window with its
        // sidebar rather than a first-run screen.
        app->walletState.encryptionStateKnown = true;
        const test::ImGuiHarness::Ui frame = [&] { app->render(); };
        // Three frames let the sidebar's window be created and laid out before its geometry is
        // read.
        harness.runFrames(3, frame);
        ImGuiWindow* sidebar = test::drawnWindow("##Sidebar");
        ASSERT_NE(sidebar, nullptr);
        // Item rectangles are computed from the sidebar window's drawn position and size and its
        // collapsed state, the same inputs the frame had.
        const SidebarGeometry geo =
            sidebarGeometry(sidebar->Pos, sidebar->Size.x, sidebar->Size.y, app->sidebarCollapsed);
        const auto settings = static_cast<std::size_t>(NavPage::Settings);
        const ImVec2 min = geo.itemMin[settings];
        const ImVec2 max = geo.itemMax[settings];
        // The Settings item must lie fully inside the 1280 x 800 window and be at least 20 x 12,
        // or a click could miss it.
        EXPECT_GE(min.x, 0.0f);
        EXPECT_GE(min.y, 0.0f);
        EXPECT_LE(max.x, 1280.0f);
        EXPECT_LE(max.y, 800.0f);
        EXPECT_GE(max.x - min.x, 20.0f) << "wide enough to hit";
        EXPECT_GE(max.y - min.y, 12.0f) << "tall enough to hit";
        // A click at the item's centre must switch the App to the Settings page.
        harness.click(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), frame);
        EXPECT_EQ(app->currentPage, NavPage::Settings);
    }
}

}  // namespace
}  // namespace quorvex
