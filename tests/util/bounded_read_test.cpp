// Whole-file reads with a cap, and files made private.
#include "util/bounded_read.h"
#include "util/private_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quorvex::test::TempDir;
using quorvex::test::writeFile;
using namespace quorvex::util;

namespace {

// Reads the permission bits with lstat, so for a link it reports the link itself rather than its
// target, and returns 0 when the path cannot be examined.
unsigned modeOf(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

TEST(BoundedRead, Table) {
    TempDir tmp;
    // The table reads with a cap of 16, so "exact" shows the cap is inclusive and "over" is the
    // first size refused.
    writeFile(tmp / "exact", std::string(16, 'a'));
    writeFile(tmp / "over", std::string(17, 'a'));
    writeFile(tmp / "empty", "");
    fs::create_directories(tmp / "folder");
    fs::create_symlink(tmp / "exact", tmp / "link");
    // A FIFO with no writer: a read that opened it and waited would hang the test, so the
    // Unreadable row shows the file type is checked without waiting.
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);

    struct Case {
        const char* name;
        bool followLinks;
        ReadStatus status;
        std::string content;
        const char* errorEnd;  // the reason ends with this
    } cases[] = {
        {"exact", true, ReadStatus::Ok, std::string(16, 'a'), ""},
        {"empty", true, ReadStatus::Ok, "", ""},
        {"over", true, ReadStatus::TooLarge, "", " is larger than 16 bytes"},
        {"missing", true, ReadStatus::Missing, "", ": no such file"},
        {"folder", true, ReadStatus::Unreadable, "", " is not a regular file"},
        {"fifo", true, ReadStatus::Unreadable, "", " is not a regular file"},  // never waits for a writer
        {"link", true, ReadStatus::Ok, std::string(16, 'a'), ""},
        {"link", false, ReadStatus::Unreadable, "", " is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.followLinks ? "" : " (no links)"));
        // out starts as "before" so a failed read can be seen to leave the caller's string
        // untouched.
        std::string out = "before", error;
        const std::string path = (tmp / c.name).string();
        EXPECT_EQ(readFileBounded(path, 16, out, &error, c.followLinks), c.status);
        if (c.status == ReadStatus::Ok) {
            EXPECT_EQ(out, c.content);
        } else {
            EXPECT_EQ(out, "before") << "nothing is handed out on failure";
            EXPECT_EQ(error, path + c.errorEnd);
        }
    }
}

TEST(PrivateFile, CreatesTightensAndLeavesLinksAlone) {
    TempDir tmp;
    ::umask(022);
    // Under umask 022 a plainly created file would get 0644, so 0600 here shows the mode is set
    // explicitly.
    EXPECT_TRUE(makeFilePrivate((tmp / "new.log").string()));
    EXPECT_EQ(modeOf(tmp / "new.log"), 0600u);

    writeFile(tmp / "old.log", "kept");
    // Mode 0604 lets others read the file; makeFilePrivate must narrow it to 0600 and keep the
    // contents.
    fs::permissions(tmp / "old.log", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_TRUE(makeFilePrivate((tmp / "old.log").string()));
    EXPECT_EQ(modeOf(tmp / "old.log"), 0600u);
    EXPECT_EQ(quorvex::test::readFile(tmp / "old.log"), "kept");

    writeFile(tmp / "target", "x");
    fs::permissions(tmp / "target", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink(tmp / "target", tmp / "link.log");
    // The call fails on a link, and the target keeps its 0604, so the link is neither followed nor
    // replaced.
    EXPECT_FALSE(makeFilePrivate((tmp / "link.log").string()));
    EXPECT_EQ(modeOf(tmp / "target"), 0604u) << "a link is not followed";
}
