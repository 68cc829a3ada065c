// The rebuild tool run as a process: its one JSON line, its exit codes and
// what it leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rebuild_reader.h"
#include "test_support.h"
#include "wallet_fixtures.h"

// Read in the parent so that the child inherits this process's environment along with the extra
// entries.
extern char** environ;

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// True under thread or address sanitizer, detected through GCC's macros or Clang's __has_feature.
// Only the address-space test uses it, to skip itself.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Exact texts the tool is expected to print. Comparisons are byte for byte, trailing newline
// included.
const std::string kUsage = "usage: quorvex-wallet-rebuild <source-wallet.dat> <output-wallet.dat>\n";
const std::string kUnreadable = "{\"ok\":false,\"error\":\"source is not a readable Berkeley DB btree wallet\"}\n";
const std::string kExists = "{\"ok\":false,\"error\":\"open output: File exists\"}\n";

// exitCode stays -1 if fork or waitpid fails. It becomes the negated signal number when the tool
// is killed.
struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

struct ProcessLimits {
    rlim_t addressSpace = 0; // bytes; 0 leaves it alone
    // In bytes; RLIMIT_FSIZE makes writes past it fail, which the write-failure test uses.
    rlim_t fileSize = 0;
};

fs::path toolPath() {
    // The tool is looked up next to the test binaries first.
    fs::path p = binDir() / "quorvex-wallet-rebuild";
#ifdef QUORVEX_REBUILD_TOOL_PATH
    // The build knows where it put the tool when the environment does not say.
    if (!fs::exists(p)) p = QUORVEX_REBUILD_TOOL_PATH;
#endif
    return p;
}

// fork + exec with an argv vector; stdout and stderr go to files.
ToolRun runTool(const std::vector<std::string>& args, const ProcessLimits& limits = {},
                const std::vector<std::string>& extraEnv = {}) {
    // The child's stdout and stderr go to files in this directory and are read back after it
    // exits.
    TempDir capture;
    const std::string tool = toolPath().string();
    const std::string outPath = (capture / "out").string(), errPath = (capture / "err").string();
    // argv[0] is the tool path itself, followed by the caller's arguments unchanged.
    std::vector<std::string> argStore{tool};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // data() yields the non-const char* that execve needs. argStore and envStore must outlive the
    // exec.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Extra entries go ahead of the inherited ones, so they precede any entry with the same name.
    std::vector<std::string> envStore(extraEnv);
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // Opened in the child after fork, so the parent's own descriptors are untouched.
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 marks a capture-file failure, kept apart from 127 for a failed exec.
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        // Limits are set only in the child, with soft and hard values equal, so the test process
        // keeps its own.
        if (limits.addressSpace) {
            rlimit r{limits.addressSpace, limits.addressSpace};
            setrlimit(RLIMIT_AS, &r);
        }
        if (limits.fileSize) {
            rlimit r{limits.fileSize, limits.fileSize};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        execve(tool.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Both files are read even on failure, so a test sees whatever the tool printed before it
    // died.
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

Records sortedInline(Records r) {
    // Values over 4000 bytes are dropped from the expected set, and the rest are sorted so that
    // comparisons ignore walk order. In the healthy test, the 9000-byte value is the one the
    // success line reports as skipped overflow.
    r.erase(std::remove_if(r.begin(), r.end(), [](const Record& x) { return x.second.size() > 4000; }), r.end());
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// read and wrote always carry the same number, since every record read is expected to be written.
std::string successLine(std::size_t read, int keys, int skipped, bool complete) {
    return "{\"ok\":true,\"read\":" + std::to_string(read) + ",\"keyRecords\":" + std::to_string(keys) +
           ",\"skippedOverflow\":" + std::to_string(skipped) + ",\"wrote\":" + std::to_string(read) +
           ",\"complete\":" + (complete ? "true" : "false") + "}\n";
}

TEST(WalletRebuildTool, FewerThanTwoPathsPrintUsage) {
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"only-one.dat"}}) {
        ToolRun run = runTool(args);
        // Exit 2 with the usage text on stderr and nothing on stdout.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kUsage);
    }
}

TEST(WalletRebuildTool, HealthyWalletsAreRebuiltIntoMain) {
    Records records = sampleWalletRecords(1500);
    records.emplace_back(walletKey("tx", "big"), std::string(9000, 'o'));
    const Records expected = sortedInline(records);

    // Both byte orders, 1234 and 4321, with and without a "main" database, so each layout is
    // rebuilt the same way.
    const BdbFileOptions kinds[] = {{"main", 1234, 0}, {"main", 4321, 0}, {"", 1234, 0}, {"", 4321, 1024}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.database + " " + std::to_string(kind.byteOrder));
        TempDir dir;
        writeBdbFile(dir / "wallet.dat", records, kind);
        const std::string before = readFile(dir / "wallet.dat");

        // Arguments after the two paths are ignored.
        ToolRun run = runTool({(dir / "wallet.dat").string(), (dir / "rebuilt.dat").string(), "ignored", "too"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, successLine(expected.size(), 601, 1, true));
        EXPECT_EQ(run.err, "");

        struct stat st {};
        ASSERT_EQ(::stat((dir / "rebuilt.dat").c_str(), &st), 0);
        // The rebuilt file is created with mode 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(readFile(dir / "wallet.dat"), before);
        // No working or temporary file is left next to the output.
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"rebuilt.dat", "wallet.dat"}));

        // Read back with the library and with our own reader.
        EXPECT_EQ(readBdbFile(dir / "rebuilt.dat", "main"), expected);
        auto again = wallet::readSourceWallet((dir / "rebuilt.dat").string(), wallet::kRebuildReadCap);
        ASSERT_TRUE(again.ok);
        Records back = toRecords(again.records);
        std::sort(back.begin(), back.end());
        EXPECT_EQ(back, expected);
    }
}

TEST(WalletRebuildTool, UnreadableSourcesExitThree) {
    TempDir dir;
    writeFile(dir / "hundred.dat", std::string(100, 'x'));
    writeFile(dir / "limits.dat", visitLimitImage(true).str());
    PageImage checksummed(4096, 2);
    checksummed.setMeta(1);
    checksummed.setLeaf(1, {Item{walletKey("ckey", "a")}, Item{"1"}});
    checksummed.put8(0, 26, 1);
    writeFile(dir / "checksummed.dat", checksummed.str());
    fs::create_directory(dir / "folder.dat");

    // A missing path, a 100-byte file, the over-visit-limit image, a checksummed meta page and a
    // directory all share exit 3 and the same line.
    for (const char* source : {"missing.dat", "hundred.dat", "limits.dat", "checksummed.dat", "folder.dat"}) {
        SCOPED_TRACE(source);
        ToolRun run = runTool({(dir / source).string(), (dir / "out.dat").string()});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.out, kUnreadable);
        EXPECT_EQ(run.err, "");
        // symlink_status, so not even a dangling link may appear at the output path.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out.dat")));
    }
}

TEST(WalletRebuildTool, SourceWithoutKeyRecordsExitsFour) {
    TempDir dir;
    Records records;
    for (int i = 0; i < 50; ++i) {
        records.emplace_back(walletKey("name", "addr" + std::to_string(i)), "label");
        records.emplace_back(walletKey("tx", "hash" + std::to_string(i)), "raw tx bytes");
        records.emplace_back(walletKey("keymeta", "pub" + std::to_string(i)), "meta data");
    }
    writeBdbFile(dir / "wallet.dat", records);
    ToolRun run = runTool({(dir / "wallet.dat").string(), (dir / "out.dat").string()});
    EXPECT_EQ(run.exitCode, 4);
    // All 150 records are read (50 each of name, tx and keymeta), but none counts as a key record.
    EXPECT_EQ(run.out, "{\"ok\":false,\"error\":\"no key records found in source\",\"read\":150}\n");
    EXPECT_FALSE(fs::exists(dir / "out.dat"));
}

// Whatever sits at the output path is refused and left exactly as it was:
// libdb alone would add "main" to a database file that lacks it, and write
// into an empty file.
TEST(WalletRebuildTool, ExistingOutputIsRefusedUntouched) {
    TempDir dir;
    writeBdbFile(dir / "wallet.dat", sampleWalletRecords(100));

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"database without main", [](const fs::path& p) { writeBdbFile(p, {{"a", "b"}}, {"other", 1234, 0}); }},
        {"database with main", [](const fs::path& p) { writeBdbFile(p, {{"a", "b"}}); }},
        {"unnamed database", [](const fs::path& p) { writeBdbFile(p, {{"a", "b"}}, {"", 1234, 0}); }},
        {"empty file", [](const fs::path& p) { writeFile(p, ""); }},
        {"text file", [](const fs::path& p) { writeFile(p, "not a database\n"); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere.dat", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "existing.dat";
        c.make(out);
        // symlink_status keeps links unfollowed; only a regular file has its bytes compared
        // afterwards.
        const bool isFile = fs::is_regular_file(fs::symlink_status(out));
        const std::string before = isFile ? readFile(out) : "";
        const auto filesBefore = listing(dir.path());

        ToolRun run = runTool({(dir / "wallet.dat").string(), out.string()});
        EXPECT_EQ(run.exitCode, 6);
        EXPECT_EQ(run.out, kExists);
        EXPECT_EQ(run.err, "");
        if (isFile) {
            EXPECT_EQ(readFile(out), before);
        }
        EXPECT_EQ(listing(dir.path()), filesBefore);
        // Cleared so the next case can create its own kind of object at the same path.
        fs::remove_all(out);
    }
}

TEST(WalletRebuildTool, OutputInMissingFolderExitsSix) {
    TempDir dir;
    writeBdbFile(dir / "wallet.dat", sampleWalletRecords(10));
    ToolRun run = runTool({(dir / "wallet.dat").string(), (dir / "no-such-folder" / "out.dat").string()});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.out, "{\"ok\":false,\"error\":\"open output: No such file or directory\"}\n");
    // The missing folder is not created, and nothing else appears in the directory.
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"wallet.dat"});
}

TEST(WalletRebuildTool, WriteFailuresReportWhatWasWritten) {
    TempDir dir;
    writeBdbFile(dir / "small.dat", sampleWalletRecords(200));
    Records many;
    // 20000 records of 60-byte values give an output well past the 64 KiB limit used below.
    for (int i = 0; i < 20000; ++i) many.emplace_back(walletKey("ckey", std::to_string(1000000 + i)), std::string(60, 's'));
    writeBdbFile(dir / "large.dat", many);

    // The output outgrows a 16 KiB file-size limit only when the library flushes at close.
    ToolRun closeFails = runTool({(dir / "small.dat").string(), (dir / "small-out.dat").string()}, {0, 16384});
    EXPECT_EQ(closeFails.exitCode, 8);
    // The close failure is exit 8 and still reports how many records were put.
    EXPECT_EQ(closeFails.out, "{\"ok\":false,\"error\":\"close: File too large\",\"wrote\":202}\n");
    EXPECT_TRUE(fs::exists(dir / "small-out.dat"));

    // A large output must evict pages while writing, and a put fails.
    ToolRun putFails = runTool({(dir / "large.dat").string(), (dir / "large-out.dat").string()}, {0, 65536});
    EXPECT_EQ(putFails.exitCode, 7);
    // The library reports the failed page write in its own words.
    EXPECT_EQ(putFails.out.rfind("{\"ok\":false,\"error\":\"put failed: ", 0), 0u) << putFails.out;
    EXPECT_NE(putFails.out.find("\",\"wrote\":"), std::string::npos) << putFails.out;
    EXPECT_TRUE(fs::exists(dir / "large-out.dat"));
    // Exactly one line, so the library's message adds no line of its own.
    EXPECT_EQ(std::count(putFails.out.begin(), putFails.out.end(), '\n'), 1);
    EXPECT_EQ(putFails.err, "");

    // Neither leaves a working file behind.
    EXPECT_EQ(listing(dir.path()),
              (std::vector<std::string>{"large-out.dat", "large.dat", "small-out.dat", "small.dat"}));
}

TEST(WalletRebuildTool, OutOfMemoryStillGivesOneLine) {
    // Sanitizer runtimes reserve more address space than the 256 MiB limit allows.
    if (kSanitized) GTEST_SKIP() << "sanitizer runtimes need more address space than the limit leaves";
    TempDir dir;
    writeBdbFile(dir / "wallet.dat", sampleWalletRecords(100));
    // A sparse 400 MB source: the image buffer cannot fit under a 256 MiB address-space limit.
    fs::resize_file(dir / "wallet.dat", 400u << 20);
    // The first limit field caps the address space at 256 MiB; the file size is left alone.
    ToolRun run = runTool({(dir / "wallet.dat").string(), (dir / "out.dat").string()}, {256u << 20, 0});
    // Running out of memory for the image is reported like any unreadable source: exit 3 and no
    // output file.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, kUnreadable);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(dir / "out.dat"));
}

TEST(WalletRebuildTool, SourceOverTheCapIsSalvagedIncomplete) {
    TempDir dir;
    Records records = sampleWalletRecords(100);
    writeBdbFile(dir / "wallet.dat", records);
    // The file grows to 4 KiB past 512 MiB, with a sparse tail beyond the records, so the records
    // survive but the read cap is crossed.
    fs::resize_file(dir / "wallet.dat", (512u << 20) + 4096); // sparse tail beyond 512 MiB
    ToolRun run = runTool({(dir / "wallet.dat").string(), (dir / "out.dat").string()});
    EXPECT_EQ(run.exitCode, 0);
    // The run still succeeds, with "complete" false and every record written.
    EXPECT_EQ(run.out, successLine(records.size(), 41, 0, false));
    EXPECT_EQ(readBdbFile(dir / "out.dat").size(), records.size());
}

TEST(WalletRebuildTool, LibraryTextsStayPlainWhateverTheLocale) {
    TempDir dir;
    writeBdbFile(dir / "wallet.dat", sampleWalletRecords(10));
    writeFile(dir / "taken.dat", "x");
    ToolRun run = runTool({(dir / "wallet.dat").string(), (dir / "taken.dat").string()}, {},
                          {"LC_ALL=C.UTF-8", "LANG=de_DE.UTF-8", "LANGUAGE=de"});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.out, kExists);
    // Every byte is printable ASCII, so the error text is not translated or given non-ASCII
    // characters.
    EXPECT_TRUE(std::all_of(run.out.begin(), run.out.end(), [](char c) { return c > 0 && c < 127; }));
}

} // namespace
} // namespace quorvex::test
