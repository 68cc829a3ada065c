#pragma once
// A scratch world for skin tests: a program folder (res/themes, res/img), a
// program data folder (XDG_CONFIG_HOME) and a working folder, with the
// shipped theme writers standing in for the program's carried copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_capture.h"
#include "test_support.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/skin_manager.h"

namespace quorvex::test {

namespace fs = std::filesystem;

inline const char* const kShippedThemeFiles[9] = {
    "color-pop-dark.toml", "color-pop-light.toml", "dark.toml",   "dune.toml", "iridescent.toml",
    "jade.toml",           "light.toml",           "marble.toml", "corva.toml"};

inline fs::path shippedSource(const std::string& file) { return sourceDir() / "res" / "themes" / file; }

// Writes the shipped files the way the carried copies are written: into a
// folder that exists, each when missing or of another size.
inline int fakeUpdateStale(const std::string& folder) {
    if (!fs::exists(folder)) return 0;
    int written = 0;
    for (const char* f : kShippedThemeFiles) {
        const fs::path target = fs::path(folder) / f;
        std::error_code ec;
        const auto size = fs::file_size(target, ec);
        const auto want = fs::file_size(shippedSource(f));
        if (!ec && size == want) continue;
        writeFile(target, readFile(shippedSource(f)));
        ++written;
    }
    return written;
}

inline int fakeExtract(const std::string& folder) {
    fs::create_directories(folder);
    for (const char* f : kShippedThemeFiles) writeFile(fs::path(folder) / f, readFile(shippedSource(f)));
    return 9;
}

// A theme file with the required keys and optional extras.
inline std::string themeText(const std::string& name, bool dark = true, const std::string& images = "",
                             const std::string& primary = "#112233", const std::string& extra = "") {
    std::string t = "[theme]\nname = \"" + name + "\"\ndark = " + (dark ? "true" : "false") + "\n";
    if (!images.empty()) t += "images = { " + images + " }\n";
    t += "[theme.palette]\n--primary = \"" + primary + "\"\n--background = \"#000000\"\n";
    return t + extra;
}

class SkinWorld : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<ScopedHome>(root.path() / "home");
        cwd_ = std::make_unique<ScopedCwd>(workDir());
        ui::SkinManager::setProgramDirOverride(programDir().string());
        ui::SkinManager::setBundledThemeWriters({fakeUpdateStale, fakeExtract});
        ui::SetThemeRefreshHooks({[this] { ++captureInvalidations; }, [this] { ++effectReloads; }});
    }
    void TearDown() override {
        ui::SetThemeRefreshHooks({});
        ui::SkinManager::setBundledThemeWriters({});
        ui::SkinManager::setProgramDirOverride("");
        cwd_.reset();
        home_.reset();
    }

    fs::path programDir() const { return root.path() / "prog"; }
    fs::path workDir() const {
        fs::create_directories(root.path() / "work");
        return root.path() / "work";
    }
    fs::path shippedDir() const { return programDir() / "res" / "themes"; }
    fs::path shippedImages() const { return programDir() / "res" / "img"; }
    fs::path appData() const { return root.path() / "home" / ".config" / "Corvalune"; }
    fs::path userDir() const { return appData() / "themes"; }

    // res/themes with the nine files and a base ui.toml.
    void installShipped(const std::string& baseText = "") {
        fs::create_directories(shippedDir());
        fakeExtract(shippedDir().string());
        writeFile(shippedDir() / "ui.toml", baseText.empty() ? readFile(shippedSource("ui.toml")) : baseText);
    }
    void touchImage(const fs::path& p) {
        fs::create_directories(p.parent_path());
        writeFile(p, "png");
    }
    static std::vector<std::string> ids(const ui::SkinManager& m) {
        std::vector<std::string> out;
        for (const auto& s : m.skins()) out.push_back(s.id + (s.shipped ? "" : "*"));
        return out;
    }

    TempDir root;
    LogCapture log;
    int captureInvalidations = 0;
    int effectReloads = 0;

private:
    std::unique_ptr<ScopedHome> home_;
    std::unique_ptr<ScopedCwd> cwd_;
};

}  // namespace quorvex::test
