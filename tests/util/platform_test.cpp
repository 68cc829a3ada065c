/*
 * Exercises util::Platform's folder lookup and path display, directory creation, atomic and secret
 * file writes, deletion, size reading and formatting, and the URL and folder opener. Each test
 * changes the environment through ScopedEnv and works inside its own TempDir, so it leaves no
 * trace for the next test. Two helpers read permission bits and list the temporary files left
 * beside a target. Process-wide settings are put back by the test that changes them: the
 * shown-path test turns setShowsUsualFolders on and then off, and the opener test restores
 * "xdg-open" with setOpenerForTesting.
 */
#include "test_support.h"
#include "util/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quorvex;
using quorvex::test::ScopedEnv;
using quorvex::test::TempDir;
namespace fs = std::filesystem;

namespace {
// Masks with 07777 so setuid, setgid and sticky bits count too; a comparison with 0700 then fails
// if any extra bit is set. A failed stat is recorded as a test failure, and the zeroed struct
// makes the result 0.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Files beside target that a write of it left behind (its temporary files).
std::vector<std::string> leftovers(const fs::path& target) {
    std::vector<std::string> found;
    std::error_code ec;
    // Matches "<name>.tmp" and any name that continues it, such as "settings.json.tmp.123",
    // because rfind(prefix, 0) == 0 is a starts-with test.
    const std::string prefix = target.filename().string() + ".tmp";
    // The error_code overload makes a missing or non-folder parent yield an empty list instead of
    // throwing.
    for (const auto& e : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
}
} // namespace

TEST(PlatformFolders, FollowXdgConfigHome) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/cfg/");
    // With an absolute XDG_CONFIG_HOME that ends in '/', each folder joins onto it with a single
    // slash, and the folder getters keep a trailing slash.
    EXPECT_EQ(util::Platform::getConfigDir(), "/srv/cfg/Corvalune/");
    EXPECT_EQ(util::Platform::getDaemonDataDir(), "/srv/cfg/Velmora/QUORVEX/");
    EXPECT_EQ(util::Platform::getLiteWalletDir(), "/srv/cfg/nimbrellite/");
    // getAppDataPath is the same config folder as getConfigDir, but without the trailing slash.
    EXPECT_EQ(util::Platform::getAppDataPath(), "/srv/cfg/Corvalune");
}

// Unset, empty and relative XDG_CONFIG_HOME all fall back to $HOME/.config, so only an absolute
// value is honoured.
TEST(PlatformFolders, FallBackToHomeConfig) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* config;
    } cases[] = {
        {nullptr, "/home/ana", "/home/ana/.config/Corvalune/"},
        {"", "/home/ana", "/home/ana/.config/Corvalune/"},
        {"relative/dir", "/home/ana", "/home/ana/.config/Corvalune/"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(util::Platform::getConfigDir(), c.config);
        EXPECT_EQ(util::Platform::getAppDataPath(), "/home/ana/.config/Corvalune");
        EXPECT_EQ(util::Platform::getHomeDir(), "/home/ana");
    }
}

// The screenshot sweep's throw-away folders read as the usual data folders;
// outside it every path shows as it stands.
TEST(PlatformFolders, ShownPathsInTheUsualFormOnlyWhileAsked) {
    // The throw-away config root; the cases below are read against it and against HOME.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/sweep.Ab12");
    ScopedEnv home("HOME", "/home/ana");
    // The near-miss cases "/tmp/sweep.Ab12x/..." and "/home/anna/..." stay unchanged, so a match
    // has to end at a path separator or at the end of the path, not at any shared prefix.
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/tmp/sweep.Ab12/Velmora/QUORVEX/", "~/.config/Velmora/QUORVEX/"},
        {"/tmp/sweep.Ab12", "~/.config"},
        {"/tmp/sweep.Ab12x/Corvalune", "/tmp/sweep.Ab12x/Corvalune"},
        {"/home/ana/Documents", "~/Documents"},
        {"/home/anna/Documents", "/home/anna/Documents"},
        {"/srv/wallets", "/srv/wallets"},
    };
    // Until setShowsUsualFolders(true) is called, every path comes back exactly as given.
    for (const auto& c : cases) EXPECT_EQ(util::Platform::shownPath(c.path), c.path) << "not asked";
    util::Platform::setShowsUsualFolders(true);
    for (const auto& c : cases) EXPECT_EQ(util::Platform::shownPath(c.path), c.shown) << c.path;
    // shownPathsIn rewrites paths embedded in free text: the config root becomes "~/.config" and a
    // bare home path followed by ')' becomes "~".
    EXPECT_EQ(util::Platform::shownPathsIn("[PerfLog] Logging to /tmp/sweep.Ab12/Corvalune/perf.log (home /home/ana)"),
              "[PerfLog] Logging to ~/.config/Corvalune/perf.log (home ~)");
    // A near-miss inside quotes and a near-miss home path are left alone inside text too.
    EXPECT_EQ(util::Platform::shownPathsIn("bg='/tmp/sweep.Ab12x/a' /home/anna"), "bg='/tmp/sweep.Ab12x/a' /home/anna");
    // Switching the flag off restores verbatim output and leaves the process-wide flag off for
    // later tests.
    util::Platform::setShowsUsualFolders(false);
    EXPECT_EQ(util::Platform::shownPathsIn("/tmp/sweep.Ab12/Corvalune"), "/tmp/sweep.Ab12/Corvalune");
}

TEST(PlatformFolders, HomeFromPasswordDatabaseWhenUnset) {
    // With HOME unset, the test checks only for a non-empty absolute path, since the real value
    // depends on the account running the tests.
    ScopedEnv home("HOME", nullptr);
    std::string dir = util::Platform::getHomeDir();
    EXPECT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
}

TEST(PlatformFolders, ExecutableDirIsTestBinaryFolder) {
    std::string dir = util::Platform::getExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(dir)));
    // equivalent() compares the files themselves, so symlinks or differently spelled paths to the
    // same folder still pass.
    EXPECT_TRUE(fs::equivalent(fs::path(dir), fs::read_symlink("/proc/self/exe").parent_path()));
}

TEST(PlatformEnsureDirectory, CreatesPrivateTreeAndReportsErrors) {
    TempDir tmp;
    std::string err;
    EXPECT_FALSE(util::Platform::ensureDirectory("", &err));
    EXPECT_EQ(err, "Cannot create directory: empty path.");

    fs::path deep = tmp / "a" / "b" / "c";
    EXPECT_TRUE(util::Platform::ensureDirectory(deep.string(), &err));
    EXPECT_TRUE(fs::is_directory(deep));
    // Intermediate folders, and not only the leaf, are created with mode 0700.
    EXPECT_EQ(modeOf(tmp / "a"), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    // A folder that already exists counts as success.
    EXPECT_TRUE(util::Platform::ensureDirectory(deep.string(), &err));  // existing

    quorvex::test::writeFile(tmp / "file", "x");
    err.clear();
    EXPECT_FALSE(util::Platform::ensureDirectory((tmp / "file").string(), &err));
    // A path that names a regular file fails, and the message carries both the path and the
    // permissions / free space hint.
    EXPECT_NE(err.find("Cannot create " + (tmp / "file").string() + ": "), std::string::npos);
    EXPECT_NE(err.find(". Check permissions / free space."), std::string::npos);
    // A null error pointer is accepted and only the result is reported.
    EXPECT_FALSE(util::Platform::ensureDirectory((tmp / "file" / "sub").string(), nullptr));
}

TEST(PlatformWriteFileAtomic, WritesPrivateFileAndCreatesFolder) {
    TempDir tmp;
    fs::path target = tmp / "new" / "settings.json";
    // The explicit length 4 keeps the embedded NUL in the content, so this checks a binary-safe
    // write. It also checks that the missing parent folder "new" is created.
    ASSERT_TRUE(util::Platform::writeFileAtomic(target.string(), std::string("a\0b\n", 4)));
    EXPECT_EQ(quorvex::test::readFile(target), std::string("a\0b\n", 4));
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_TRUE(leftovers(target).empty());

    // A stale temporary file from an earlier crash does not get in the way
    // and is not written through.
    quorvex::test::writeFile(target.string() + ".tmp", "stale stale stale");
    ASSERT_TRUE(util::Platform::writeFileAtomic(target.string(), "fresh"));
    EXPECT_EQ(quorvex::test::readFile(target), "fresh");
    EXPECT_EQ(quorvex::test::readFile(target.string() + ".tmp"), "stale stale stale");
    EXPECT_EQ(leftovers(target), std::vector<std::string>{"settings.json.tmp"});
}

// Two writers of one file, each a thousand times: every reading of the file
// finds one writer's whole content, and both writers always succeed.
TEST(PlatformWriteFileAtomic, ConcurrentWritersEachLandWhole) {
    TempDir tmp;
    const fs::path target = tmp / "index.json";
    // The two contents differ in size and byte value, so any mix of them or any truncated copy
    // differs from both a and b.
    const std::string a(64 * 1024, 'a');
    const std::string b(48 * 1024, 'b');
    ASSERT_TRUE(util::Platform::writeFileAtomic(target.string(), a));
    std::atomic<int> failures{0};
    std::atomic<int> torn{0};
    std::atomic<bool> writing{true};
    // Each writer makes 1000 writes of its own content; a failed write is counted, never retried.
    auto writer = [&](const std::string& content) {
        for (int i = 0; i < 1000; ++i)
            if (!util::Platform::writeFileAtomic(target.string(), content)) ++failures;
    };
    std::thread reader([&] {
        while (writing.load()) {
            const std::string now = quorvex::test::readFile(target);
            // An empty, partial or mixed read counts as torn.
            if (now != a && now != b) ++torn;
        }
    });
    std::thread first(writer, a);
    std::thread second(writer, b);
    first.join();
    second.join();
    // The flag is cleared only after both writers are joined, so the reader keeps checking until
    // the very last write.
    writing.store(false);
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    const std::string last = quorvex::test::readFile(target);
    EXPECT_TRUE(last == a || last == b);
    // After 2000 successful writes, no temporary file remains beside the target.
    EXPECT_TRUE(leftovers(target).empty());
}

TEST(PlatformWriteFileAtomic, TempLinkIsNeverFollowed) {
    TempDir tmp;
    fs::path victim = tmp / "victim";
    quorvex::test::writeFile(victim, "precious");
    fs::path target = tmp / "out.json";
    // The symlink sits at the exact "<target>.tmp" name and points at victim. If the write opened
    // through it, victim's content would change.
    fs::create_symlink(victim, target.string() + ".tmp");
    ASSERT_TRUE(util::Platform::writeFileAtomic(target.string(), "data"));
    EXPECT_EQ(quorvex::test::readFile(victim), "precious");
    EXPECT_EQ(quorvex::test::readFile(target), "data");
}

TEST(PlatformWriteFileAtomic, FailedMoveLeavesTargetAndNoTemp) {
    // The target is a non-empty folder: the rename must fail even for root.
    TempDir tmp;
    fs::path target = tmp / "occupied";
    fs::create_directories(target / "inside");
    // Renaming onto a non-empty folder fails, so writeFileAtomic reports false. The folder and its
    // contents survive, and the temporary file is removed.
    EXPECT_FALSE(util::Platform::writeFileAtomic(target.string(), "data"));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_TRUE(leftovers(target).empty());
}

TEST(PlatformWriteFileAtomic, UnopenableTempFails) {
    // The parent is a file, so nothing can be created beneath it.
    TempDir tmp;
    quorvex::test::writeFile(tmp / "plain", "x");
    // Nothing can be created under a regular file, so the write fails and the file "plain" keeps
    // its content.
    EXPECT_FALSE(util::Platform::writeFileAtomic((tmp / "plain" / "f.json").string(), "data"));
    EXPECT_EQ(quorvex::test::readFile(tmp / "plain"), "x");
}

// Key files: private, never beside a temporary file, no folder made for them.
TEST(PlatformWriteSecretFile, PrivateReplacementAndCleanFailures) {
    TempDir tmp;
    const fs::path target = tmp / "keys.txt";
    quorvex::test::writeFile(target, "old wide file");
    ::chmod(target.c_str(), 0644);
    ASSERT_TRUE(util::Platform::writeSecretFileAtomic(target.string(), "# key\nL1\n"));
    EXPECT_EQ(quorvex::test::readFile(target), "# key\nL1\n");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_TRUE(leftovers(target).empty());

    struct Case {
        const char* name;
        fs::path path;
    };
    fs::create_directories(tmp / "occupied" / "inside");
    quorvex::test::writeFile(tmp / "plain", "x");
    const Case cases[] = {
        {"missing folder is not created", tmp / "nowhere" / "keys.txt"},
        {"rename over a non-empty folder fails", tmp / "occupied"},
        {"beneath a plain file", tmp / "plain" / "keys.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(util::Platform::writeSecretFileAtomic(c.path.string(), "secret")) << c.name;
        // The leftover check runs only where the parent is a real folder, since only there could a
        // temporary file have been created.
        if (fs::is_directory(c.path.parent_path())) {
            EXPECT_TRUE(leftovers(c.path).empty()) << c.name;
        }
    }
    // Unlike writeFileAtomic, writeSecretFileAtomic does not create a missing parent folder.
    EXPECT_FALSE(fs::exists(tmp / "nowhere"));
    EXPECT_TRUE(fs::is_directory(tmp / "occupied" / "inside"));
    EXPECT_EQ(quorvex::test::readFile(tmp / "plain"), "x");
}

TEST(PlatformWriteSecretFile, TempLinkIsNeverFollowed) {
    TempDir tmp;
    const fs::path victim = tmp / "victim";
    quorvex::test::writeFile(victim, "precious");
    const fs::path target = tmp / "keys.txt";
    fs::create_symlink(victim, target.string() + ".tmp");
    // Same symlink setup as the writeFileAtomic case: the secret must not reach the linked file.
    ASSERT_TRUE(util::Platform::writeSecretFileAtomic(target.string(), "data"));
    EXPECT_EQ(quorvex::test::readFile(victim), "precious");
    EXPECT_EQ(quorvex::test::readFile(target), "data");
}

TEST(PlatformDeleteFile, MissingFileAndMissingFolder) {
    TempDir tmp;
    quorvex::test::writeFile(tmp / "f", "x");
    EXPECT_TRUE(util::Platform::deleteFile((tmp / "f").string()));
    EXPECT_FALSE(fs::exists(tmp / "f"));
    // Deleting a file that is already absent counts as success, but a missing parent folder is
    // reported as failure.
    EXPECT_TRUE(util::Platform::deleteFile((tmp / "f").string()));
    EXPECT_FALSE(util::Platform::deleteFile((tmp / "nodir" / "f").string()));
    fs::create_directories(tmp / "d" / "x");
    // A non-empty folder given to deleteFile is not removed and gives false.
    EXPECT_FALSE(util::Platform::deleteFile((tmp / "d").string()));  // a folder is not deleted
}

TEST(PlatformFileSize, SizesAndText) {
    TempDir tmp;
    fs::path big = tmp / "sparse";
    {
        quorvex::test::writeFile(big, "");
        // 5368709120 is 5 × 1024³ bytes, beyond 32 bits; resize_file extends the file without
        // writing data.
        fs::resize_file(big, 5368709120ULL);  // sparse, takes no space
    }
    EXPECT_EQ(util::Platform::getFileSize(big.string()), 5368709120ULL);
    // A missing file reports size 0, the same as an empty file.
    EXPECT_EQ(util::Platform::getFileSize((tmp / "missing").string()), 0u);

    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},           {1, "1 bytes"},           {1023, "1023 bytes"},
        {1024, "1.00 KB"},        {1536, "1.50 KB"},        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},     {1073741823, "1024.00 MB"}, {1073741824, "1.00 GB"},
        {5368709120ULL, "5.00 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(util::Platform::formatFileSize(c.bytes), c.text) << c.bytes;
}

TEST(PlatformOpen, SchemeRulesAndArgvHandOff) {
    TempDir tmp;
    // A stand-in opener records its single argument, proving no shell is
    // involved. It writes a temporary name and renames it, so the record
    // appears only with its whole content (the redirection alone would
    // create it empty before printf writes).
    fs::path script = tmp / "opener";
    fs::path record = tmp / "record";
    const std::string partial = (tmp / "record.partial").string();
    // The script prints its first argument with printf '%s' into a partial file, then renames it,
    // so the record never appears half written.
    quorvex::test::writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + partial + "\" && mv \"" + partial +
                                         "\" \"" + record.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    util::Platform::setOpenerForTesting(script.string());

    struct Case {
        const char* url;
        bool accepted;
    } cases[] = {
        {"", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"quorvex.example", false},
        {"http:/", false},
        {"HTTPS://Explorer.Quorvex.Example/tx/ab", true},
        {"Http://a.quorvex.example/$(touch x); `id`", true},
        {"http://", true},
    };
    for (const auto& c : cases) {
        // Each case starts with no record, so the record read afterwards belongs to this case.
        fs::remove(record);
        EXPECT_EQ(util::Platform::openUrl(c.url), c.accepted) << c.url;
        if (c.accepted) {
            // Polls for up to 500 × 10 ms = 5 s, since openUrl may return before the opener has
            // written the record.
            for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
            EXPECT_EQ(quorvex::test::readFile(record), c.url);
        }
    }

    fs::path folder = tmp / "to" / "open";
    fs::remove(record);
    // Passing true makes openFolder create the missing folder before handing it to the opener.
    EXPECT_TRUE(util::Platform::openFolder(folder.string(), true));
    EXPECT_TRUE(fs::is_directory(folder));
    for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
    EXPECT_EQ(quorvex::test::readFile(record), folder.string());
    EXPECT_FALSE(util::Platform::openFolder("", true));

    util::Platform::setOpenerForTesting((tmp / "no-such-program").string());
    // An opener program that does not exist makes openUrl return false.
    EXPECT_FALSE(util::Platform::openUrl("https://quorvex.example"));
    // Restores the default opener for later tests in the same process.
    util::Platform::setOpenerForTesting("xdg-open");
}
