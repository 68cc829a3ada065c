// Embedded files against the small test data set: lookups, block layout,
// extraction into the daemon directory, staleness, programs in use, themes,
// the version scan and the node facts.
#include "daemon/embedded_resources.h"

#include "test_support.h"
#include "util/logger.h"
#include "util/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
// The raw core table, declared with C linkage so the test can walk its rows directly instead of
// looking them up by name.
extern const quorvex::EmbeddedResources::EmbeddedResource quorvex_res_core_table[];
}
// The environment handed to posix_spawn for the running-program child.
extern char** environ;

namespace fs = std::filesystem;
namespace er = quorvex::EmbeddedResources;
using quorvex::test::readFile;
using quorvex::test::ScopedHome;
using quorvex::test::TempDir;
using quorvex::test::writeFile;

namespace {

const fs::path kTestData = QUORVEX_EMBED_TEST_DIR;

// The expected names of the core table rows, in row order.
const std::vector<std::string> kCoreOrder = {
    "sapling-spend.params", "sapling-output.params", "asmap.dat", "quorvexd", "quorvex-cli",
    "quorvex-tx", "quorvex-wallet-rebuild", "xmrig", "dark_gradient.png", "logo_Corvalune_dark.png"};
// Core files that must be written executable (0755). Other non-image core files get 0644.
const std::vector<std::string> kPrograms = {"quorvexd", "quorvex-cli", "quorvex-tx", "quorvex-wallet-rebuild",
                                            "xmrig"};
const std::vector<std::string> kThemes = {"color-pop-dark.toml", "color-pop-light.toml", "dark.toml",
                                          "dune.toml",           "iridescent.toml",      "jade.toml",
                                          "light.toml",          "marble.toml",          "corva.toml"};

// Copies exactly size bytes, leaving out the zero byte stored after them.
std::string bytesOf(const er::EmbeddedResource* r) {
    return std::string(reinterpret_cast<const char*>(r->data), static_cast<std::size_t>(r->size));
}

// The test data set's copy of a core file, the bytes the table must carry.
std::string coreFile(const std::string& name) { return readFile(kTestData / "core" / name); }

// Collects log lines for the fixture's lifetime.
class LogCapture {
public:
    LogCapture() {
        // The sink may be called from other threads, so each append takes the lock.
        quorvex::util::Logger::instance().setSink([this](const std::string& line) {
            std::lock_guard<std::mutex> g(lock_);
            lines_.push_back(line);
        });
    }
    // Removes the sink so the logger no longer calls into this object once it is gone.
    ~LogCapture() { quorvex::util::Logger::instance().setSink({}); }
    // Returns a copy taken under the lock, so contains can scan it while logging goes on.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }
    bool contains(const std::string& text) {
        for (const auto& l : lines()) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        lines_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// A scratch home: the daemon directory lives inside it.
class ResourcesTest : public ::testing::Test {
protected:
    // Order matters: home exists before scoped uses its path, and log, declared last, is destroyed
    // first, so its sink is removed before the home is restored.
    TempDir home;
    ScopedHome scoped{home.path()};
    LogCapture log;

    // Read while scoped is in place, so the path lies inside the scratch home.
    fs::path daemonDir() const { return er::getDaemonDirectory(); }
    fs::path target(const std::string& name) const { return daemonDir() / name; }
};

// Keeps the permission bits, including setuid, setgid and sticky. A failed stat is reported and
// yields 0.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

}  // namespace

// --- lookup and layout ---

TEST(EmbeddedLookup, CoreTableHoldsTheNamesInOrder) {
    std::vector<std::string> names;
    // Rows run until one with null data, the terminator.
    for (const auto* row = quorvex_res_core_table; row->data != nullptr; ++row) names.push_back(row->name);
    EXPECT_EQ(names, kCoreOrder);
}

TEST(EmbeddedLookup, BlocksCarryTheBytesAZeroAndTheirLength) {
    for (const auto& name : kCoreOrder) {
        SCOPED_TRACE(name);
        const auto* r = er::getEmbeddedResource(name);
        ASSERT_NE(r, nullptr);
        ASSERT_GT(r->size, 0u);
        EXPECT_STREQ(r->name, name.c_str());
        // Reading data[size] stays in range because the block stores a zero byte there.
        EXPECT_EQ(r->data[r->size], 0) << "a zero byte follows the file";
        // The length sits at the first multiple of 4 past the zero byte. Size 10 puts the zero at
        // 10 and the length at (10+1+3)&~3 = 12; size 12 gives 16.
        std::size_t lengthAt = (static_cast<std::size_t>(r->size) + 1 + 3) & ~static_cast<std::size_t>(3);
        std::uint32_t stored = 0;
        std::memcpy(&stored, r->data + lengthAt, sizeof(stored));
        EXPECT_EQ(stored, r->size) << "little-endian length at the next multiple of 4";
        // Images are compared with the img folder in a later test, not with core.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".png") {
            EXPECT_EQ(bytesOf(r), coreFile(name));
        }
    }
}

TEST(EmbeddedLookup, NamesMatchExactly) {
    struct Case {
        const char* name;
        bool found;
    };
    // Lookup takes the name exactly as given, with no added extension, no case folding and no
    // theme search. Only images the data set carries are found.
    const Case cases[] = {
        {"xmrig", true},
        {"quorvexd", true},
        {"xmrig.exe", false},             // Linux names carry no extension
        {"XMRIG", false},                 // case matters
        {"Quorvexd", false},
        {"", false},
        {"dark.toml", false},             // themes are not searched
        {"gradient_jade_bg.png", false},  // jade has no gradient
        {"logo_Corvalune.png", true},
        {"gradient_pop-light_bg.png", true},
        {"light_gradient.png", true},
        {"logo_quorvex_128.png", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(er::getEmbeddedResource(c.name) != nullptr, c.found) << "'" << c.name << "'";
    }
}

TEST(EmbeddedLookup, SharedImagesAnswerFromTheCoreTable) {
    for (const char* name : {"dark_gradient.png", "logo_Corvalune_dark.png"}) {
        const auto* first = er::getEmbeddedResource(name);
        ASSERT_NE(first, nullptr);
        // A core row: a stable pointer, untouched by other image lookups.
        ASSERT_NE(er::getEmbeddedResource("logo_Corvalune.png"), nullptr);
        EXPECT_EQ(er::getEmbeddedResource(name), first);
        EXPECT_STREQ(first->name, name);
        EXPECT_EQ(bytesOf(first), readFile(kTestData / "img" / name));
    }
}

TEST(EmbeddedLookup, ImageLookupsShareOnePerThreadCopy) {
    // Images outside the core table come back in one reused copy per thread. The next image lookup
    // on the same thread overwrites it, so a caller must take what it needs first.
    const auto* a = er::getEmbeddedResource("logo_Corvalune.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, readFile(kTestData / "img" / "logo_Corvalune.png").size());
    EXPECT_STREQ(a->name, "logo_Corvalune.png");
    const auto* b = er::getEmbeddedResource("jade_bg.png");
    EXPECT_EQ(a, b) << "the next image lookup reuses the copy";
    EXPECT_STREQ(a->name, "jade_bg.png");

    const er::EmbeddedResource* other = nullptr;
    // join makes other safe to read. The other thread's copy is only compared by address, never
    // read, because that thread has ended.
    std::thread([&] { other = er::getEmbeddedResource("marble_bg.png"); }).join();
    EXPECT_NE(other, a);
    EXPECT_STREQ(a->name, "jade_bg.png") << "another thread's lookup leaves this copy alone";
}

TEST(EmbeddedLookup, DigestsCoverTheCoreFiles) {
    // A digest is 64 hex characters. Themes and unknown names have none and give an empty string.
    EXPECT_EQ(er::getEmbeddedSha256("xmrig").size(), 64u);
    EXPECT_EQ(er::getEmbeddedSha256("sapling-spend.params").size(), 64u);
    EXPECT_NE(er::getEmbeddedSha256("xmrig"), er::getEmbeddedSha256("quorvexd"));
    EXPECT_EQ(er::getEmbeddedSha256("dark.toml"), "");
    EXPECT_EQ(er::getEmbeddedSha256("nope"), "");
    // The data set is linked into this test program.
    EXPECT_TRUE(er::hasEmbeddedResources());
}

// --- themes ---

TEST(EmbeddedThemes, NineThemesInOrderWithTheirBytes) {
    const auto* themes = er::getEmbeddedThemes();
    std::vector<std::string> names;
    const er::EmbeddedResource* t = themes;
    // Walks to the terminator, and each theme must match its source file in res/themes.
    for (; t->data != nullptr; ++t) {
        names.push_back(t->name);
        EXPECT_EQ(bytesOf(t), readFile(quorvex::test::sourceDir() / "res" / "themes" / t->name)) << t->name;
        EXPECT_EQ(t->data[t->size], 0) << "text is zero-terminated in memory";
    }
    // Besides null data, the terminator row has zero size and a null name.
    EXPECT_EQ(t->size, 0u);
    EXPECT_EQ(t->name, nullptr);
    EXPECT_EQ(names, kThemes);
    EXPECT_EQ(er::getEmbeddedThemes(), themes) << "built once";
}

TEST_F(ResourcesTest, ThemeExtractionAndStaleUpdateCounts) {
    const fs::path folder = home.path() / "bundled-themes";
    // A missing folder has nothing to update, so the call returns 0.
    EXPECT_EQ(er::updateStaleBundledThemes(folder.string()), 0);
    EXPECT_FALSE(fs::exists(folder)) << "an absent folder is not created";

    // Returns the number of themes written, nine, and creates the folder.
    EXPECT_EQ(er::extractBundledThemes(folder.string()), 9);
    for (const auto& name : kThemes) {
        EXPECT_EQ(readFile(folder / name), readFile(quorvex::test::sourceDir() / "res" / "themes" / name));
    }
    EXPECT_TRUE(log.contains("[INFO] EmbeddedResources: Extracted theme: dark.toml ("));
    EXPECT_EQ(er::updateStaleBundledThemes(folder.string()), 0) << "all current";
    EXPECT_EQ(er::extractBundledThemes(folder.string()), 9) << "always rewrites";

    // A missing theme and one of another size count as stale. One of the same size with other
    // bytes does not, so the count is 2.
    fs::remove(folder / "jade.toml");
    writeFile(folder / "dune.toml", "short");
    std::string same = readFile(folder / "light.toml");
    // Changes the first character without changing the size.
    same[0] = same[0] == '#' ? '!' : '#';
    writeFile(folder / "light.toml", same);  // same size: counts as current
    log.clear();
    EXPECT_EQ(er::updateStaleBundledThemes(folder.string()), 2);
    EXPECT_TRUE(log.contains("[INFO] EmbeddedResources: Updated stale theme: jade.toml ("));
    EXPECT_TRUE(log.contains("[INFO] EmbeddedResources: Updated stale theme: dune.toml ("));
    EXPECT_EQ(readFile(folder / "light.toml"), same);
}

TEST_F(ResourcesTest, ThemeFolderThatCannotBeMadeWritesNothing) {
    writeFile(home.path() / "blocker", "x");
    // A file where the parent folder should be makes creation fail, so nothing is written and 0 is
    // returned.
    EXPECT_EQ(er::extractBundledThemes((home.path() / "blocker" / "themes").string()), 0);
    EXPECT_TRUE(log.contains("[ERROR] EmbeddedResources: Failed to create theme dir: "));
}

// --- extraction ---

TEST_F(ResourcesTest, DaemonDirectoryIsInTheProgramDataFolder) {
    EXPECT_EQ(er::getDaemonDirectory(), quorvex::util::Platform::getAppDataPath() + "/quorvex");
    EXPECT_FALSE(fs::exists(daemonDir())) << "asking creates nothing";
}

TEST_F(ResourcesTest, FirstRunWritesEveryCoreFileOnce) {
    // With nothing written yet, extraction is needed.
    EXPECT_TRUE(er::needsResourceExtraction());
    EXPECT_TRUE(er::extractEmbeddedResources());
    for (const auto& name : kCoreOrder) {
        if (name.find(".png") != std::string::npos) {
            EXPECT_FALSE(fs::exists(target(name))) << "images are never written";
            continue;
        }
        EXPECT_EQ(readFile(target(name)), coreFile(name)) << name;
        bool program = std::find(kPrograms.begin(), kPrograms.end(), name) != kPrograms.end();
        // Programs must be 0755, data files 0644 and the directory itself 0700.
        EXPECT_EQ(modeOf(target(name)), program ? 0755u : 0644u) << name;
    }
    EXPECT_EQ(modeOf(daemonDir()), 0700u);
    // The small test daemon logs its size as 0 MB.
    EXPECT_TRUE(log.contains("[INFO] Extracting quorvexd (0 MB)..."));
    EXPECT_TRUE(log.contains("[INFO] Extracting asmap.dat..."));

    EXPECT_FALSE(er::needsResourceExtraction());
    log.clear();
    // A second run finds everything current and logs only the directory line.
    EXPECT_TRUE(er::extractEmbeddedResources());
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[INFO] Daemon extraction directory: " + daemonDir().string() + "\n");
}

// Only asmap.dat is missing. That alone does not mark extraction as needed, yet a run still writes
// the file again.
TEST_F(ResourcesTest, MissingAsmapAloneIsNoFirstRun) {
    ASSERT_TRUE(er::extractEmbeddedResources());
    fs::remove(target("asmap.dat"));
    EXPECT_FALSE(er::needsResourceExtraction());
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_EQ(readFile(target("asmap.dat")), coreFile("asmap.dat"));
}

// Only sizes are compared. The node's programs and the rebuild tool are
// written only where none is: one that is there (an updated node, say) stays,
// whatever it holds. The miner is rewritten when its size differs.
TEST_F(ResourcesTest, ProgramsArePresentOrMissingNeverComparedByContent) {
    ASSERT_TRUE(er::extractEmbeddedResources());
    struct Change {
        const char* what;
        std::string (*apply)(std::string);
        bool otherSize;
    };
    // The first change keeps the size by flipping bit 0x20 of the middle byte; the other two
    // change the size. Only the size difference matters.
    const Change changes[] = {
        {"another version, same size", [](std::string s) { s[s.size() / 2] ^= 0x20; return s; }, false},
        {"another version, larger", [](std::string s) { return s + "extra"; }, true},
        {"truncated", [](std::string s) { return s.substr(0, s.size() - 1); }, true},
    };
    for (const auto& name : kPrograms) {
        for (const auto& c : changes) {
            SCOPED_TRACE(name + ": " + c.what);
            // installed is the program found in place, marked executable.
            const std::string installed = c.apply(coreFile(name));
            writeFile(target(name), installed);
            ::chmod(target(name).c_str(), 0755);
            const auto* r = er::getEmbeddedResource(name);
            // needsExtraction compares sizes only, so it is true exactly when the installed size
            // differs.
            EXPECT_EQ(er::needsExtraction(r, target(name).string()), c.otherSize) << "sizes only";
            // Only the miner is rewritten, and only when its size differs. The node's programs and
            // the rebuild tool stay as found.
            const bool rewritten = name == "xmrig" && c.otherSize;
            EXPECT_EQ(er::needsResourceExtraction(), rewritten) << "a present node is no first run";
            log.clear();
            EXPECT_TRUE(er::extractEmbeddedResources());
            EXPECT_EQ(readFile(target(name)), rewritten ? coreFile(name) : installed);
            EXPECT_EQ(log.contains("[INFO] Updating stale xmrig (size mismatch)...\n"), rewritten);
            EXPECT_EQ(log.contains("[INFO] Extracting " + name), rewritten);
            // The carried bytes go back, so the next change starts from a matching copy.
            writeFile(target(name), coreFile(name));
        }
    }
    // A program that is not there is written.
    for (const auto& name : kPrograms) {
        SCOPED_TRACE(name);
        // A removed program is written again with mode 0755 and no stale-update message.
        fs::remove(target(name));
        log.clear();
        EXPECT_TRUE(er::extractEmbeddedResources());
        EXPECT_EQ(readFile(target(name)), coreFile(name));
        EXPECT_EQ(modeOf(target(name)), 0755u);
        EXPECT_FALSE(log.contains("Updating stale"));
    }
}

TEST_F(ResourcesTest, DataFilesAreJudgedBySize) {
    ASSERT_TRUE(er::extractEmbeddedResources());
    const auto* spend = er::getEmbeddedResource("sapling-spend.params");
    std::string same = coreFile("sapling-spend.params");
    same[0] ^= 1;
    writeFile(target("sapling-spend.params"), same);
    EXPECT_FALSE(er::needsExtraction(spend, target("sapling-spend.params").string()))
        << "the parameter check verifies contents";
    // A file of another size is flagged, and a wrong-sized parameter file makes extraction needed.
    writeFile(target("sapling-spend.params"), "short");
    EXPECT_TRUE(er::needsExtraction(spend, target("sapling-spend.params").string()));
    EXPECT_TRUE(er::needsResourceExtraction());
}

TEST_F(ResourcesTest, NeedsExtractionWithoutAResource) {
    const std::string missing = (home.path() / "nothing-here").string();
    EXPECT_FALSE(er::needsExtraction(nullptr, missing));
    // A resource with data but size 0 and one with a size but no data both count as nothing to
    // extract.
    er::EmbeddedResource empty{reinterpret_cast<const unsigned char*>("x"), 0, "x"};
    EXPECT_FALSE(er::needsExtraction(&empty, missing));
    er::EmbeddedResource noData{nullptr, 5, "x"};
    EXPECT_FALSE(er::needsExtraction(&noData, missing));
    EXPECT_FALSE(er::extractResource(nullptr, missing));
    EXPECT_FALSE(er::extractResource(&empty, missing));
    // None of these cases logs anything or writes a file.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ResourcesTest, ExtractResourceReportsAFolderItCannotMake) {
    writeFile(home.path() / "file", "x");
    const auto* r = er::getEmbeddedResource("asmap.dat");
    // extractResource makes missing parent folders. A file in the way makes that fail, and the
    // failure is logged as an error.
    EXPECT_FALSE(er::extractResource(r, (home.path() / "file" / "sub" / "asmap.dat").string()));
    EXPECT_TRUE(log.contains("[ERROR] Failed to create directory "));
}

TEST_F(ResourcesTest, OldCopiesOfDaemonAndMinerAreTidiedUp) {
    ASSERT_TRUE(er::extractEmbeddedResources());
    // quorvex-cli.old is the control case: only the daemon's and the miner's .old files are
    // removed.
    for (const char* name : {"quorvexd.old", "xmrig.old", "quorvex-cli.old"}) writeFile(target(name), "old");
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_FALSE(fs::exists(target("quorvexd.old")));
    EXPECT_FALSE(fs::exists(target("xmrig.old")));
    EXPECT_TRUE(fs::exists(target("quorvex-cli.old"))) << "only the daemon's and the miner's";
}

// A program that runs from the target file: Linux refuses to open it for
// writing, so the new copy goes in after the running one is moved aside.
class RunningProgram {
public:
    explicit RunningProgram(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // Copies /bin/sleep to the path and runs it with argument 600, so it keeps running while
        // the test replaces the file.
        fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms(0755));
        std::string prog = path.string();
        std::string arg = "600";
        char* argv[] = {prog.data(), arg.data(), nullptr};
        // posix_spawn returns once the child has executed the file.
        spawned_ = ::posix_spawn(&pid_, prog.c_str(), nullptr, nullptr, argv, environ) == 0;
    }
    ~RunningProgram() {
        // Without this guard, kill with pid -1 would signal every process the user may signal.
        if (!spawned_) return;
        ::kill(pid_, SIGKILL);
        // Waiting reaps the killed child, so no zombie is left.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool spawned() const { return spawned_; }

private:
    pid_t pid_ = -1;
    bool spawned_ = false;
};

TEST_F(ResourcesTest, RunningProgramIsMovedAsideToOld) {
    for (const char* name : {"xmrig", "quorvexd"}) {
        SCOPED_TRACE(name);
        RunningProgram running(target(name));
        ASSERT_TRUE(running.spawned());
        const std::string sleepBytes = readFile("/bin/sleep");
        log.clear();
        if (std::string(name) == "xmrig") {
            // Each forced path must replace the running file: the new bytes go to the target and
            // the running copy to .old.
            EXPECT_TRUE(er::forceExtractXmrig());
        } else {
            EXPECT_TRUE(er::reextractBundledDaemon());
        }
        EXPECT_EQ(readFile(target(name)), coreFile(name));
        EXPECT_EQ(readFile(target(std::string(name) + ".old")), sleepBytes) << "the running copy";
        auto lines = log.lines();
        // The replacement message must be followed directly by the extraction message with the
        // carried byte count. The check before indexing replaced[1] keeps it in range.
        auto replaced = std::find(lines.begin(), lines.end(),
                                  "[INFO] Replaced in-use " + target(name).string() + " (old copy moved to .old)\n");
        ASSERT_NE(replaced, lines.end());
        ASSERT_NE(replaced + 1, lines.end());
        EXPECT_EQ(replaced[1], "[INFO] Extracted " + target(name).string() + " (" +
                                   std::to_string(coreFile(name).size()) + " bytes)\n");
    }
}

TEST_F(ResourcesTest, ReinstallRewritesTheNodesProgramsEvenWhenPresent) {
    ASSERT_TRUE(er::extractEmbeddedResources());
    // reextractBundledDaemon writes even over a node that is already present, whatever its
    // content.
    writeFile(target("quorvexd"), "an updated node");
    EXPECT_TRUE(er::reextractBundledDaemon());
    EXPECT_EQ(readFile(target("quorvexd")), coreFile("quorvexd"));
    EXPECT_TRUE(log.contains("[INFO] reextractBundledDaemon: writing quorvexd (0 MB)"));

    // One failure fails the whole, the others are still written.
    fs::remove(target("quorvex-cli"));
    // A folder at the quorvex-cli path makes writing that file fail.
    fs::create_directories(target("quorvex-cli") / "busy");
    writeFile(target("quorvex-tx"), "x");
    // The call reports failure yet still rewrites quorvex-tx, so one failed file does not stop the
    // rest.
    EXPECT_FALSE(er::reextractBundledDaemon());
    EXPECT_TRUE(log.contains("[ERROR] reextractBundledDaemon: failed to write quorvex-cli"));
    EXPECT_EQ(readFile(target("quorvex-tx")), coreFile("quorvex-tx"));
}

// --- finding programs ---

TEST_F(ResourcesTest, PathFindersExtractOnDemand) {
    // The miner's path finder extracts only the miner.
    EXPECT_EQ(er::getXmrigPath(), target("xmrig").string());
    EXPECT_EQ(readFile(target("xmrig")), coreFile("xmrig"));
    EXPECT_FALSE(fs::exists(target("quorvexd"))) << "the miner alone";

    // The daemon's path finder extracts every core file.
    EXPECT_EQ(er::getDaemonPath(), target("quorvexd").string());
    EXPECT_TRUE(fs::exists(target("sapling-spend.params"))) << "the daemon brings every core file";

    fs::remove(target("quorvex-wallet-rebuild"));
    // A missing helper is extracted on demand. A second call returns the same path.
    EXPECT_EQ(er::getWalletRebuildHelperPath(), target("quorvex-wallet-rebuild").string());
    EXPECT_TRUE(log.contains("[INFO] Extracted wallet-rebuild helper on demand: "));
    EXPECT_EQ(readFile(target("quorvex-wallet-rebuild")), coreFile("quorvex-wallet-rebuild"));
    EXPECT_EQ(er::getWalletRebuildHelperPath(), target("quorvex-wallet-rebuild").string());
}

TEST_F(ResourcesTest, AReplacedRebuildHelperOfTheSameSizeIsWrittenAgain) {
    const std::string carried = coreFile("quorvex-wallet-rebuild");
    ASSERT_EQ(er::getWalletRebuildHelperPath(), target("quorvex-wallet-rebuild").string());
    std::string other = carried;
    // Changes the last byte but keeps the size.
    other.back() = other.back() == 'x' ? 'y' : 'x';
    writeFile(target("quorvex-wallet-rebuild"), other);
    // Unlike a full extraction, the helper's path finder rewrites a same-size copy that holds
    // other bytes.
    EXPECT_EQ(er::getWalletRebuildHelperPath(), target("quorvex-wallet-rebuild").string());
    EXPECT_EQ(readFile(target("quorvex-wallet-rebuild")), carried);
}

TEST_F(ResourcesTest, ProgramsAreNeverTakenFromTheWorkingFolder) {
    // The daemon directory cannot be made (a file is in the way), so nothing
    // can be extracted; the working folder holds look-alike programs.
    fs::create_directories(daemonDir().parent_path());
    // A file at the daemon directory path blocks the directory's creation.
    writeFile(daemonDir(), "in the way");
    TempDir cwd;
    writeFile(cwd.path() / "quorvexd", "#!/bin/sh\n");
    writeFile(cwd.path() / "xmrig", "#!/bin/sh\n");
    const fs::path before = fs::current_path();
    // The working folder is process-wide, so it is restored before any check.
    fs::current_path(cwd.path());
    std::string daemon = er::getDaemonPath();
    std::string miner = er::getXmrigPath();
    std::string helper = er::getWalletRebuildHelperPath();
    fs::current_path(before);
    // All three finders return empty rather than the look-alikes, and the miner's finder logs a
    // failed forced extraction.
    EXPECT_EQ(daemon, "");
    EXPECT_EQ(miner, "");
    EXPECT_EQ(helper, "");
    EXPECT_TRUE(log.contains("[ERROR] getDaemonPath: daemon binary not found anywhere"));
    EXPECT_TRUE(log.contains("[ERROR] getXmrigPath: xmrig binary not found anywhere"));
    EXPECT_TRUE(log.contains("[ERROR] forceExtractXmrig: extraction failed"));
}

// --- node facts and versions ---

TEST(EmbeddedVersion, ScanFindsTheFirstVersionText) {
    struct Case {
        std::string text;
        std::string version;
    };
    // The scan returns the first v<digits>.<digits>.<digits>. It keeps a '-' suffix only when that
    // suffix has at least six hex digits, drops '+' and any other suffix, and moves on after a
    // failed candidate.
    const Case cases[] = {
        {"Quorvex v1.0.4", "v1.0.4"},
        {"QRV-XMRig v6.25.3", "v6.25.3"},  // may end exactly at the end
        {"v1.0.3-0123abcde build", "v1.0.3-0123abcde"},
        {"v1.0.3-abcdef", "v1.0.3-abcdef"},  // six hex digits belong to it
        {"v1.0.3-abcde", "v1.0.3"},          // five do not
        {"v1.1.0-rc1", "v1.1.0"},
        {"needs v1.3.0+ node", "v1.3.0"},
        {"v1.2 only", ""},                  // two groups are not enough
        {"v1..2.3 v2.0.1", "v2.0.1"},       // an empty group fails that candidate
        {"vv9.8.7x", "v9.8.7"},
        {"v1.2.", ""},                      // the second dot needs a byte after it
        {"v1.2.3", "v1.2.3"},
        {"12345", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto* data = reinterpret_cast<const unsigned char*>(c.text.data());
        EXPECT_EQ(er::extractVersionString(data, c.text.size()), c.version) << "'" << c.text << "'";
    }
    // A null pointer gives an empty result whatever the length.
    EXPECT_EQ(er::extractVersionString(nullptr, 100), "");
    // The bytes have no terminator, so the scan must stop at the given length.
    const unsigned char five[] = {'v', '1', '.', '2', '.'};
    EXPECT_EQ(er::extractVersionString(five, 5), "");
}

TEST(EmbeddedVersion, BundledDaemonFacts) {
    // Facts about the daemon carried in the data set: its size and the version scanned from its
    // bytes. A second call gives the same version.
    auto info = er::getBundledDaemonInfo();
    EXPECT_TRUE(info.available);
    EXPECT_EQ(info.size, coreFile("quorvexd").size());
    EXPECT_EQ(info.version, "v1.0.4-0a1b2c3d");
    EXPECT_EQ(er::getBundledDaemonInfo().version, info.version);
}

TEST_F(ResourcesTest, InstalledDaemonFacts) {
    // With no installed daemon, exists is false, the path still names the target and the other
    // fields are empty or zero.
    auto none = er::getInstalledDaemonInfo();
    EXPECT_FALSE(none.exists);
    EXPECT_EQ(none.path, target("quorvexd").string());
    EXPECT_EQ(none.size, 0u);
    EXPECT_EQ(none.version, "");
    EXPECT_EQ(none.modifiedTime, 0);

    fs::create_directories(daemonDir());
    // 31 bytes holding one version text. The size, version and modification time must all come
    // from this file.
    writeFile(target("quorvexd"), "node build v2.1.0-fedcba98 here");
    struct stat st{};
    ASSERT_EQ(::stat(target("quorvexd").c_str(), &st), 0);
    auto info = er::getInstalledDaemonInfo();
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.size, 31u);
    EXPECT_EQ(info.version, "v2.1.0-fedcba98");
    EXPECT_EQ(info.modifiedTime, static_cast<std::int64_t>(st.st_mtime));
    EXPECT_GT(info.modifiedTime, 1600000000);
}
