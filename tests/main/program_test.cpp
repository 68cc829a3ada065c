// The program itself: started with a fresh HOME under an X display it opens
// its window, renders, runs the screenshot sweep from the environment (the
// short form over every registered surface in one theme is the CI sweep),
// ends with 0 on SIGTERM after its ordered shutdown, and a second copy ends
// with 1 at once without waiting on a dialog or touching the first's logs,
// as a start on a data folder it cannot write does, naming the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "app/app.h"
#include "shell_test_support.h"
#include "test_support.h"
#include "util/logger.h"
#include "util/settings.h"
#include "util/single_instance.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Program : public ::testing::Test {
protected:
    test::TempDir home;
    fs::path dataDir() const { return home.path() / ".config" / "Corvalune"; }
    fs::path debugLog() const { return dataDir() / "quorvex-debug.log"; }
    fs::path stdoutLog() const { return dataDir() / "quorvex-stdout.log"; }

    pid_t start(std::map<std::string, std::string> env, std::vector<std::string> args = {}) {
        return startWith(std::move(env), std::move(args), nullptr);
    }

    pid_t startWith(std::map<std::string, std::string> env, std::vector<std::string> args,
                    posix_spawn_file_actions_t* actions) {
        env["HOME"] = home.str();
        env["XDG_CONFIG_HOME"] = (home.path() / ".config").string();
        env["QUORVEX_NO_DIALOGS"] = "1";
        if (!env.count("QUORVEX_FULL_SWEEP")) env["QUORVEX_FULL_SWEEP"] = "";
        if (!env.count("QUORVEX_SWEEP_ONLY")) env["QUORVEX_SWEEP_ONLY"] = "";
        if (!env.count("QUORVEX_WIN_GEOM")) env["QUORVEX_WIN_GEOM"] = "";
        env["QUORVEX_SEED_CREATE_SMOKE"] = "";
        args.insert(args.begin(), (test::binDir() / "corvalune").string());
        return test::spawnProcess(args, env, actions);
    }

    // A start that never presents its first frame fails with the log and
    // what each thread was waiting on, and the child is ended.
    ::testing::AssertionResult presentsFirstFrame(pid_t pid) {
        if (test::waitForText(debugLog(), "[Main] First frame presented", 60s, pid))
            return ::testing::AssertionSuccess();
        const std::string stacks = kill(pid, 0) == 0 ? test::stacksOf(pid) : "(the program had ended)\n";
        kill(pid, SIGKILL);
        test::waitForExit(pid, 5s);
        return ::testing::AssertionFailure() << "no first frame; log:\n"
                                             << test::readWholeFile(debugLog()) << "stacks:\n"
                                             << stacks;
    }

    // The wait status; kills the child and fails on time-out.
    int finish(pid_t pid, std::chrono::milliseconds timeout) {
        const std::optional<int> status = test::waitForExit(pid, timeout);
        if (!status) {
            kill(pid, SIGKILL);
            test::waitForExit(pid, 5s);
            ADD_FAILURE() << "program did not end in time; log:\n" << test::readWholeFile(debugLog());
            return -1;
        }
        return *status;
    }

    std::map<std::string, std::string> displayEnv() {
        const std::string& display = test::XDisplay::instance().name();
        if (display.empty()) return {};
        return {{"DISPLAY", display}};
    }

    static bool exitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

    // A run that ends by itself, with what it wrote to its terminal.
    struct Outcome {
        int status = -1;
        std::string output;  // standard output
        std::string errors;  // standard error
    };
    static constexpr int kNoNamespace = 0x7e00;  // exit code 126 as a wait status

    fs::path outputFile() const { return home.path() / "terminal-out.txt"; }
    fs::path errorFile() const { return home.path() / "terminal-err.txt"; }

    Outcome collect(pid_t pid) {
        Outcome out;
        if (pid <= 0) {
            ADD_FAILURE() << "the program did not start";
            return out;
        }
        out.status = finish(pid, 30s);
        out.output = test::readWholeFile(outputFile());
        out.errors = test::readWholeFile(errorFile());
        return out;
    }

    Outcome run(std::map<std::string, std::string> env, std::vector<std::string> args = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t pid = startWith(std::move(env), std::move(args), &actions);
        posix_spawn_file_actions_destroy(&actions);
        return collect(pid);
    }

    // How the data folder is made unwritable for the started program alone.
    enum class Unwritable {
        // Mounted read-only in a mount namespace of its own.
        ReadOnlyMount,
        // Mode 0500, as a backup restore leaves it. The program runs as the
        // folder's owner without root's override: as uid 1000 of a user
        // namespace of its own, whose capabilities end at the exec.
        OwnerReadOnly,
    };

    // The program on a data folder it cannot write; ends with 126 when no
    // namespace of its own can be had.
    Outcome runUnwritable(Unwritable how, std::map<std::string, std::string> env) {
        env["HOME"] = home.str();
        env["XDG_CONFIG_HOME"] = (home.path() / ".config").string();
        env["QUORVEX_NO_DIALOGS"] = "1";
        env["QUORVEX_SEED_CREATE_SMOKE"] = "";
        std::vector<std::string> envStrings;
        for (char** e = environ; e && *e; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            if (!env.count(key)) envStrings.push_back(entry);
        }
        for (const auto& [k, v] : env)
            if (!v.empty()) envStrings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = (test::binDir() / "corvalune").string();
        char* argv[] = {program.data(), nullptr};
        const std::string folder = dataDir().string();
        const std::string outPath = outputFile().string();
        const std::string errPath = errorFile().string();

        const std::string uidMap = "1000 " + std::to_string(::geteuid()) + " 1";
        const std::string gidMap = "1000 " + std::to_string(::getegid()) + " 1";
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only system calls from here to exec.
            const int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(125);
            if (how == Unwritable::ReadOnlyMount) {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                    ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                    ::_exit(126);
            } else {
                if (::unshare(CLONE_NEWUSER) != 0 || !writeText("/proc/self/setgroups", "deny") ||
                    !writeText("/proc/self/uid_map", uidMap.c_str()) || !writeText("/proc/self/gid_map", gidMap.c_str()))
                    ::_exit(126);
            }
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        return collect(pid);
    }

    // For a forked child before exec: system calls only.
    static bool writeText(const char* path, const char* text) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const ssize_t n = static_cast<ssize_t>(std::strlen(text));
        const bool ok = ::write(fd, text, static_cast<std::size_t>(n)) == n;
        ::close(fd);
        return ok;
    }

    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    // Every file in the folder with its size and content.
    static std::vector<std::string> listing(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            out.push_back(entry.path().string() + "=" + test::readWholeFile(entry.path()));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A second start on a folder in use ends with 1 at once, says so once on its
// terminal and touches nothing of the first: its stdout log is not emptied,
// its debug log neither written nor rolled over.
TEST_F(Program, SecondInstanceEndsWithOneWithoutBlocking) {
    const test::ScopedHome scoped(home.path());
    util::SingleInstance first("corvalune");
    ASSERT_TRUE(first.tryAcquire());
    const std::string firstStdout = "the first copy's output\n";
    const std::string firstDebug = std::string(util::Logger::kRolloverBytes + 1, 'd');
    test::writeFile(stdoutLog(), firstStdout);
    test::writeFile(debugLog(), firstDebug);

    // No display and dialogs off: nothing may wait for a person.
    const Outcome out = run({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {"qrvx:zs1example?amount=1"});
    EXPECT_TRUE(exitedWith(out.status, 1)) << out.status;
    EXPECT_EQ(test::readWholeFile(stdoutLog()), firstStdout) << "byte for byte";
    EXPECT_TRUE(test::readWholeFile(debugLog()) == firstDebug) << "the debug log as it was";
    EXPECT_FALSE(fs::exists(dataDir() / "quorvex-debug.log.1")) << "not rolled over";
    EXPECT_EQ(occurrences(out.errors, "Another instance of Corvalune is already running.\nPlease close it first."), 1)
        << out.errors;
    EXPECT_NE(out.output.find("Please close the existing instance first."), std::string::npos) << out.output;
    EXPECT_TRUE(first.isLocked());
}

// A data folder that cannot be written (restored read-only from a backup)
// was reported as another copy running. Now the start says which folder
// and why, once, and ends with 1 before it writes anything, with or without
// the lock file of an earlier run: a folder of mode 0500, and one on a
// read-only mount.
TEST_F(Program, AReadOnlyDataFolderIsNamedWithItsReason) {
    struct Case {
        const char* name;
        Unwritable how;
        bool lockFileLeft;
        const char* reason;
    };
    const Case cases[] = {
        {"mode 0500, a fresh folder", Unwritable::OwnerReadOnly, false, "Permission denied"},
        {"mode 0500, the lock file of an earlier run", Unwritable::OwnerReadOnly, true, "Permission denied"},
        {"a read-only mount, a fresh folder", Unwritable::ReadOnlyMount, false, "Read-only file system"},
        {"a read-only mount, the lock file of an earlier run", Unwritable::ReadOnlyMount, true,
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataDir());
        fs::create_directories(dataDir());
        test::writeFile(dataDir() / "settings.json", R"({"settings_version": "2.0.2"})");
        test::writeFile(stdoutLog(), "an earlier run\n");
        if (c.lockFileLeft) test::writeFile(dataDir() / "corvalune.lock", "");
        const std::vector<std::string> before = listing(dataDir());
        if (c.how == Unwritable::OwnerReadOnly) fs::permissions(dataDir(), fs::perms(0500));

        const Outcome out = runUnwritable(c.how, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        fs::permissions(dataDir(), fs::perms(0700));
        if (out.status == kNoNamespace) GTEST_SKIP() << "no namespace of its own here";
        EXPECT_TRUE(exitedWith(out.status, 1)) << out.status << "\n" << out.output << out.errors;
        const std::string message = "Corvalune cannot write to its data folder " + dataDir().string() + ": " +
                                    c.reason +
                                    ".\nMake the folder writable for your user and start Corvalune again.";
        EXPECT_EQ(occurrences(out.errors, message), 1) << out.errors;
        EXPECT_EQ(occurrences(out.errors + out.output, "Corvalune cannot write"), 1) << "one message";
        EXPECT_EQ(out.errors.find("Another instance"), std::string::npos) << out.errors;
        EXPECT_EQ(listing(dataDir()), before) << "nothing written";
        EXPECT_EQ(test::readWholeFile(stdoutLog()), "an earlier run\n");
    }
}

TEST_F(Program, RendersAndSavesTheSweepScreenshot) {
    auto env = displayEnv();
    if (env.empty()) GTEST_SKIP() << "no X display and no Xvfb";
    {
        const test::ScopedHome scoped(home.path());
        Settings saved;
        saved.window_width = 1100;
        saved.window_height = 760;
        ASSERT_TRUE(saved.save());
    }
    env["QUORVEX_FULL_SWEEP"] = "1";
    env["QUORVEX_SWEEP_ONLY"] = "overview";
    const pid_t pid = start(env);
    ASSERT_GT(pid, 0);
    const int status = finish(pid, 90s);
    ASSERT_TRUE(exitedWith(status, 0)) << status << "\n" << test::readWholeFile(debugLog());

    const std::string log = test::readWholeFile(debugLog());
    EXPECT_NE(log.find("Restored window size from settings: 1100x760"), std::string::npos);
    EXPECT_NE(log.find("[Main] First frame presented"), std::string::npos);

    const fs::path shot = dataDir() / "screenshots-full" / "overview" / "dark.png";
    int w = 0, h = 0, comp = 0;
    unsigned char* img = stbi_load(shot.c_str(), &w, &h, &comp, 4);
    ASSERT_NE(img, nullptr) << shot;
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 760);
    // The caption buttons' icons are drawn in the top right corner.
    int lit = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = w - 138; x < w; ++x) {
            const unsigned char* p = img + (static_cast<std::size_t>(y) * w + x) * 4;
            if (p[0] > 100 && p[1] > 100 && p[2] > 100) ++lit;
        }
    }
    EXPECT_GT(lit, 20);
    stbi_image_free(img);
    // Kept beside the test for a look by eye.
    std::error_code ec;
    fs::copy_file(shot, fs::current_path() / "shell_screenshot.png", fs::copy_options::overwrite_existing, ec);
}

// The CI sweep: every surface registered in the catalogue, in the dark theme.
TEST_F(Program, ShortSweepCapturesEveryRegisteredSurface) {
    auto env = displayEnv();
    if (env.empty()) GTEST_SKIP() << "no X display and no Xvfb";
    std::vector<std::string> ids;
    {
        App catalogue;
        catalogue.sweepFull = true;
        catalogue.buildSweepCatalog();
        for (const SweepSurface& s : catalogue.sweepCatalog) ids.push_back(s.id);
    }
    std::string only;
    for (const std::string& id : ids) only += (only.empty() ? "" : ",") + id;
    env["QUORVEX_FULL_SWEEP"] = "1";
    env["QUORVEX_SWEEP_ONLY"] = only;
    env["QUORVEX_WIN_GEOM"] = "1280x720";
    const pid_t pid = start(env);
    ASSERT_GT(pid, 0);
    // Every surface through a software renderer: minutes on a two-core machine.
    ASSERT_TRUE(exitedWith(finish(pid, 360s), 0)) << test::readWholeFile(debugLog());

    const fs::path out = dataDir() / "screenshots-full";
    for (const std::string& id : ids) {
        int w = 0, h = 0, comp = 0;
        const fs::path shot = out / id / "dark.png";
        ASSERT_TRUE(stbi_info(shot.c_str(), &w, &h, &comp)) << shot;
        EXPECT_EQ(w, 1280) << id;
        EXPECT_EQ(h, 720) << id;
        EXPECT_EQ(fs::directory_iterator(out / id)->path().filename(), "dark.png") << id;
    }
    const std::string index = test::readWholeFile(out / "index.md");
    EXPECT_NE(index.find(std::to_string(ids.size()) + " surfaces x 1 skins"), std::string::npos) << index;
    for (const std::string& id : ids) EXPECT_NE(index.find("`" + id + "/dark.png`"), std::string::npos) << id;

    const std::string log = test::readWholeFile(debugLog());
    EXPECT_EQ(log.find("threw"), std::string::npos) << log;
    EXPECT_NE(log.find("[Sweep] done -> " + out.string()), std::string::npos);
    // No surface misuses the toolkit (the shipped build logs what would be ImGui's red box).
    EXPECT_EQ(log.find("[ImGui]"), std::string::npos) << log;

    // Each picture's record: what the cards and the status bar showed. The
    // first picture (the home page) shows the demonstration balances, not
    // a count on its way up, and no picture has two connection states.
    std::map<std::string, std::string> records;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("[Sweep] ");
        const std::size_t dark = line.find("/dark: shown ");
        if (at == std::string::npos || dark == std::string::npos) continue;
        records[line.substr(at + 8, dark - at - 8)] = line.substr(dark + 7);
    }
    EXPECT_EQ(records.size(), ids.size());
    EXPECT_EQ(records["overview"], "shown 15.75000000 / 12.50000000 / 3.25000000; connection Connected; status -");
    for (const auto& [id, record] : records) {
        const std::size_t connection = record.find("; connection ");
        const std::size_t status = record.find("; status ");
        ASSERT_TRUE(connection != std::string::npos && status != std::string::npos) << record;
        const std::string left = record.substr(connection + 13, status - connection - 13);
        const std::string right = record.substr(status + 9);
        EXPECT_TRUE(right == "-" || right == left) << id << ": " << record;
    }
    // The status bar of the home page draws nothing between its left side
    // and the bell: no second state on the right.
    {
        int w = 0, h = 0, comp = 0;
        const fs::path shot = out / "overview" / "dark.png";
        unsigned char* img = stbi_load(shot.c_str(), &w, &h, &comp, 4);
        ASSERT_NE(img, nullptr) << shot;
        int lit = 0;
        for (int y = h - 28; y < h - 4; ++y) {
            for (int x = w / 2; x < w - 180; ++x) {
                const unsigned char* p = img + (static_cast<std::size_t>(y) * w + x) * 4;
                if (p[0] > 60 && p[1] > 60 && p[2] > 60) ++lit;  // the bar's dim text is about 105
            }
        }
        stbi_image_free(img);
        EXPECT_EQ(lit, 0) << "text on the right of the status bar";
    }
    // The demonstration left nothing behind.
    EXPECT_FALSE(fs::exists(dataDir() / "wallet-files"));
    EXPECT_FALSE(fs::exists(dataDir() / "extra-wallets"));
}

TEST_F(Program, SigtermTakesTheNormalClosePath) {
    const auto env = displayEnv();
    if (env.empty()) GTEST_SKIP() << "no X display and no Xvfb";
    // Files an older run left readable by others.
    const std::vector<fs::path> privateFiles = {dataDir() / "imgui.ini", dataDir() / "perf.log",
                                                dataDir() / "quorvex-crash.log"};
    for (const auto& f : privateFiles) {
        test::writeFile(f, f.filename() == "imgui.ini" ? "[Window][Debug##Default]\nPos=60,60\nSize=400,400\n" : "old\n");
        fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    const pid_t pid = start(env);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(presentsFirstFrame(pid));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const int status = finish(pid, 30s);
    EXPECT_TRUE(exitedWith(status, 0)) << status;

    // The window size was saved on the way out, and the lock given back.
    const test::ScopedHome scoped(home.path());
    Settings saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.window_width, 1200);
    EXPECT_EQ(saved.window_height, 720);
    util::SingleInstance again("corvalune");
    EXPECT_TRUE(again.tryAcquire());
    EXPECT_NE(test::readWholeFile(stdoutLog()).find("[WINLOG] SHUTDOWN save: size=1200x720"), std::string::npos);

    // The program's own files are private, the ones it found too; the window
    // settings were written back on the way out.
    for (const auto& f : privateFiles) {
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << f;
    }
    EXPECT_NE(test::readWholeFile(dataDir() / "imgui.ini").find("[Window][Debug##Default]"), std::string::npos);
}

// Memory holds keys and passphrases: the running program allows no core file.
TEST_F(Program, RunsWithCoreDumpsOff) {
    const auto env = displayEnv();
    if (env.empty()) GTEST_SKIP() << "no X display and no Xvfb";
    const pid_t pid = start(env);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(presentsFirstFrame(pid));
    const std::string limits = test::readWholeFile("/proc/" + std::to_string(pid) + "/limits");
    std::string coreLine;
    for (std::size_t at = 0; at < limits.size();) {
        const std::size_t end = std::min(limits.find('\n', at), limits.size());
        const std::string line = limits.substr(at, end - at);
        if (line.rfind("Max core file size", 0) == 0) coreLine = line;
        at = end + 1;
    }
    ASSERT_FALSE(coreLine.empty()) << limits;
    std::istringstream fields(coreLine.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0") << coreLine;
    EXPECT_EQ(hard, "0") << coreLine;
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_TRUE(exitedWith(finish(pid, 30s), 0));
}

// A window size in settings.json is the user's file, not a fact: any number
// there (2147483647 ended the wallet with SIGSEGV at every start, 100000 with
// an X error) opens a window the display can hold, and the wallet runs.
TEST_F(Program, SavedWindowSizesBeyondTheDisplayAreClampedAtStart) {
    const auto env = displayEnv();
    if (env.empty()) GTEST_SKIP() << "no X display and no Xvfb";
    struct Case {
        long long w, h;
        bool clamped;
        int savedW, savedH;  // what the next start finds (the Xvfb screen is 1280 x 1024)
    };
    const Case cases[] = {
        {2147483647, 2147483647, true, 1280, 1024},
        {100000, 100000, true, 1280, 1024},
        {-2147483648LL, -1, false, 1200, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        fs::remove_all(dataDir());
        fs::create_directories(dataDir());
        test::writeFile(dataDir() / "settings.json", "{\"settings_version\": \"2.0.2\", \"window_width\": " +
                                                          std::to_string(c.w) + ", \"window_height\": " +
                                                          std::to_string(c.h) + ", \"theme\": \"kept\"}");
        const pid_t pid = start(env);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(presentsFirstFrame(pid));
        const std::string log = test::readWholeFile(debugLog());
        EXPECT_EQ(log.find("Saved window size " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                           " does not fit the display (") != std::string::npos,
                  c.clamped)
            << log;
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_TRUE(exitedWith(finish(pid, 30s), 0));

        const test::ScopedHome scoped(home.path());
        Settings saved;
        ASSERT_TRUE(saved.load());
        EXPECT_EQ(saved.window_width, c.savedW);
        EXPECT_EQ(saved.window_height, c.savedH);
        EXPECT_EQ(saved.theme, "kept");
    }
}

TEST_F(Program, WindowGeometryFromTheEnvironment) {
    auto env = displayEnv();
    if (env.empty()) GTEST_SKIP() << "no X display and no Xvfb";
    env["QUORVEX_WIN_GEOM"] = "800x600";
    env["QUORVEX_FULL_SWEEP"] = "1";
    env["QUORVEX_SWEEP_ONLY"] = "settings";
    const pid_t pid = start(env);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(exitedWith(finish(pid, 90s), 0));

    int w = 0, h = 0, comp = 0;
    const fs::path shot = dataDir() / "screenshots-full" / "settings" / "dark.png";
    ASSERT_TRUE(stbi_info(shot.c_str(), &w, &h, &comp)) << shot;
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // Below 1024 x 720 the size is not remembered.
    EXPECT_NE(test::readWholeFile(debugLog()).find("Not saving window size 800x600"), std::string::npos);
}

}  // namespace
}  // namespace quorvex
