// The Sapling parameter check: digests on the first run, the stamp file fast
// path afterwards, and every way a file can be missing or damaged.
#include "rpc/sapling_params.h"

#include "daemon/bundled_sapling_params.h"

#include "daemon/embedded_resources.h"
#include "test_support.h"
#include "util/logger.h"
#include "util/sha256_hex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;
namespace conn = quorvex::rpc::Connection;
using quorvex::rpc::SaplingParamList;
using quorvex::test::readFile;
using quorvex::test::TempDir;
using quorvex::test::writeFile;

namespace {

// Holds a logger sink for the object's lifetime and removes it on destruction. take returns the
// lines since the last take.
class LogCapture {
public:
    LogCapture() {
        quorvex::util::Logger::instance().setSink([this](const std::string& line) {
            std::lock_guard<std::mutex> g(lock_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { quorvex::util::Logger::instance().setSink({}); }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> g(lock_);
        auto out = std::move(lines_);
        // A moved-from vector is valid but unspecified, so clear leaves it empty for the next
        // lines.
        lines_.clear();
        return out;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// Hex SHA-256 of a string's bytes.
std::string sha(const std::string& s) { return quorvex::util::sha256FileHex(s.data(), s.size()); }

// Two parameter files with known digests in a scratch folder.
class SaplingTest : public ::testing::Test {
protected:
    TempDir dir;
    LogCapture log;
    // 70005 bytes: 70000 's' followed by "spend".
    const std::string spend = std::string(70000, 's') + "spend";
    // 9006 bytes: 9000 'o' followed by "output".
    const std::string output = std::string(9000, 'o') + "output";
    SaplingParamList params;

    // Writes both files and lists them with their real digests, so a check should pass.
    // DamagedFilesAreRefused calls SetUp again to restore this state.
    void SetUp() override {
        writeFile(dir / "sapling-spend.params", spend);
        writeFile(dir / "sapling-output.params", output);
        params = {{"sapling-spend.params", sha(spend)}, {"sapling-output.params", sha(output)}};
    }
    bool verify() { return conn::verifySaplingParams(dir.str(), params); }
    fs::path stampPath() const { return dir / ".sapling_verified"; }
    // One stamp line per list entry, in list order, each ending in a newline.
    std::string expectedStamps() const {
        return conn::saplingFileStamp((dir / "sapling-spend.params").string()) + "\n" +
               conn::saplingFileStamp((dir / "sapling-output.params").string()) + "\n";
    }
    // Rewrites a file and then gives it back its old modification time.
    void rewriteKeepingTime(const std::string& name, const std::string& content) {
        // The old time is put back so the size-and-time stamp stays the same, which lets a test
        // show that the fast path reads no content.
        auto when = fs::last_write_time(dir / name);
        writeFile(dir / name, content);
        fs::last_write_time(dir / name, when);
    }
};

// The one line a full check logs when both files hash correctly. The stamp fast path logs nothing.
const std::vector<std::string> kVerified = {"verifySaplingParams: 2 params verified (sha256)\n"};

}  // namespace

// These are the standard SHA-256 digests of "" and "abc". A null buffer with a nonzero size yields
// an empty string.
TEST(SaplingDigest, Sha256OfABuffer) {
    EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(quorvex::util::sha256FileHex(nullptr, 3), "");
}

TEST(SaplingPaths, FolderAndJoin) {
    // joinPath puts a single slash between folder and file name.
    EXPECT_EQ(conn::joinPath("/a/b", "c.params"), "/a/b/c.params");
    EXPECT_EQ(conn::getSaplingParamsDir(), quorvex::EmbeddedResources::getDaemonDirectory());
}

TEST_F(SaplingTest, FirstRunHashesAndWritesTheStamp) {
    EXPECT_TRUE(verify());
    EXPECT_EQ(log.take(), kVerified);
    EXPECT_EQ(readFile(stampPath()), expectedStamps());
}

// The second run matches the stamp, so no hashing happens and nothing is logged.
TEST_F(SaplingTest, SecondRunHashesNothing) {
    ASSERT_TRUE(verify());
    log.take();
    EXPECT_TRUE(verify());
    EXPECT_TRUE(log.take().empty());

    // Proof that nothing was read: damage in place, same size, same time, is
    // not seen while the stamp matches.
    std::string damaged = output;
    // A changed byte that keeps size and time the same goes unnoticed while the stamp matches.
    damaged[10] = 'X';
    rewriteKeepingTime("sapling-output.params", damaged);
    EXPECT_TRUE(verify());
    EXPECT_TRUE(log.take().empty());
}

TEST_F(SaplingTest, TouchedFileIsHashedAgain) {
    ASSERT_TRUE(verify());
    log.take();
    const std::string before = readFile(stampPath());
    auto when = fs::last_write_time(dir / "sapling-spend.params");
    // Moving the time 5 seconds changes the stamp, so both files are hashed again and the stamp is
    // rewritten.
    fs::last_write_time(dir / "sapling-spend.params", when + std::chrono::seconds(5));
    EXPECT_TRUE(verify());
    EXPECT_EQ(log.take(), kVerified);
    EXPECT_NE(readFile(stampPath()), before);
    EXPECT_EQ(readFile(stampPath()), expectedStamps());
}

// A stamp reads "size:seconds", for example "70005:<whole seconds of the modification time>".
TEST_F(SaplingTest, StampHoldsWholeSecondsOfTheFileClock) {
    const fs::path p = dir / "sapling-spend.params";
    const auto second = std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(p).time_since_epoch());
    const fs::file_time_type whole(second);
    auto stampAt = [&](std::chrono::milliseconds offset) {
        fs::last_write_time(p, whole + offset);
        return conn::saplingFileStamp(p.string());
    };
    EXPECT_EQ(stampAt(std::chrono::milliseconds(0)),
              std::to_string(spend.size()) + ":" + std::to_string(second.count()));
    // Within one second the stamp stays; a second later it moves.
    const std::string early = stampAt(std::chrono::milliseconds(200));
    EXPECT_EQ(stampAt(std::chrono::milliseconds(800)), early);
    EXPECT_NE(stampAt(std::chrono::milliseconds(1200)), early);
}

TEST_F(SaplingTest, DamagedFilesAreRefused) {
    struct Case {
        const char* what;
        const char* file;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"cut short by one byte", "sapling-spend.params", spend.substr(0, spend.size() - 1)},
        {"altered, same size", "sapling-output.params", std::string(output.size(), 'z')},
        {"empty", "sapling-output.params", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the intact files, so each case starts from a passing check and a written stamp.
        SetUp();
        ASSERT_TRUE(verify());
        log.take();
        const std::string stamps = readFile(stampPath());
        writeFile(dir / c.file, c.content);
        // Moving the time 7 seconds forward changes the stamp even when size and second would
        // match. Without it, "altered, same size" could pass by the fast path.
        fs::last_write_time(dir / c.file, fs::last_write_time(dir / c.file) + std::chrono::seconds(7));
        EXPECT_FALSE(verify());
        EXPECT_EQ(log.take(), std::vector<std::string>{"verifySaplingParams: " + (dir / c.file).string() +
                                                       " FAILED integrity check (truncated or corrupt)\n"});
        // A failed check leaves the old stamp as it was, and a failure is not remembered as
        // passed.
        EXPECT_EQ(readFile(stampPath()), stamps) << "the stamp file stays as it was";
        EXPECT_FALSE(verify()) << "and the next start checks again";
    }
}

TEST_F(SaplingTest, MissingFileIsReportedBeforeAnyHashing) {
    ASSERT_TRUE(verify());
    log.take();
    fs::remove(dir / "sapling-output.params");
    // The other file is damaged too; only the missing one is reported.
    writeFile(dir / "sapling-spend.params", "x");
    EXPECT_FALSE(verify());
    EXPECT_EQ(log.take(), std::vector<std::string>{"verifySaplingParams: " +
                                                   (dir / "sapling-output.params").string() + " MISSING\n"});
}

TEST_F(SaplingTest, StampFileMustMatchExactly) {
    ASSERT_TRUE(verify());
    log.take();
    // Extra lines, an empty file, a single line or garbage all fail the exact match, so a full
    // check runs and the stamp is rewritten.
    const std::vector<std::string> odd = {
        expectedStamps() + "extra line\n",
        "",
        conn::saplingFileStamp((dir / "sapling-spend.params").string()) + "\n",
        "garbage\ngarbage\n",
    };
    for (const auto& text : odd) {
        writeFile(stampPath(), text);
        EXPECT_TRUE(verify());
        EXPECT_EQ(log.take(), kVerified) << "stamp file '" << text << "' runs the full check";
        EXPECT_EQ(readFile(stampPath()), expectedStamps());
    }
    // The recorded order belongs to the list: another order hashes again.
    std::swap(params[0], params[1]);
    EXPECT_TRUE(verify());
    EXPECT_EQ(log.take(), kVerified);
}

TEST_F(SaplingTest, EmptyFolderListOrDigest) {
    // An empty folder is logged and refused, as is an empty list.
    EXPECT_FALSE(conn::verifySaplingParams("", params));
    EXPECT_EQ(log.take(), std::vector<std::string>{"verifySaplingParams: params dir is empty\n"});
    EXPECT_FALSE(conn::verifySaplingParams(dir.str(), {}));
    // Clearing the expected digest makes that file fail. Because no check passes in this test, no
    // stamp is ever written.
    params[1].sha256.clear();
    EXPECT_FALSE(verify()) << "an empty expected digest never matches";
    EXPECT_FALSE(fs::exists(stampPath()));
}

TEST(SaplingBundled, ExtractedParametersPassTheBuiltInCheck) {
    TempDir home;
    // ScopedHome points the home folder at a scratch folder, so extraction and the stamp land
    // there.
    quorvex::test::ScopedHome scoped(home.path());
    const auto& builtin = conn::builtinSaplingParams();
    ASSERT_EQ(builtin.size(), 2u);
    EXPECT_EQ(builtin[0].file, "sapling-spend.params");
    EXPECT_EQ(builtin[1].file, "sapling-output.params");
    for (const auto& p : builtin) {
        const auto* r = quorvex::EmbeddedResources::getEmbeddedResource(p.file);
        ASSERT_NE(r, nullptr);
        // Each built-in digest must equal the hash of the embedded copy.
        EXPECT_EQ(p.sha256, quorvex::util::sha256FileHex(r->data, r->size)) << "digest of the carried copy";
    }

    // Before extraction the files are missing, so the check fails.
    EXPECT_FALSE(conn::verifyBundledSaplingParams()) << "nothing extracted yet";
    ASSERT_TRUE(quorvex::EmbeddedResources::extractEmbeddedResources());
    EXPECT_TRUE(conn::verifyBundledSaplingParams());
    EXPECT_TRUE(fs::exists(fs::path(conn::getSaplingParamsDir()) / ".sapling_verified"));
    // The stamp now matches, so this call passes by the fast path.
    EXPECT_TRUE(conn::verifyBundledSaplingParams());
}
