#pragma once
// A small tmpfs over a folder for a test's life: a disk that fills up. It is
// mounted only in the mount namespace the test launcher gives each test
// (tests/support/test_sandbox.cpp says so in QUORVEX_TEST_OWN_MOUNTS); where
// there is none, or the mount is refused, whyNot() says why and the test skips.
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace quorvex::test {

class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        const char* own = std::getenv("QUORVEX_TEST_OWN_MOUNTS");
        if (!own || std::string(own) != "1") {
            whyNot_ = "this test mounts a small file system and needs its own mount namespace";
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            whyNot_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }

    // Takes every free block: the next new file cannot hold a byte.
    void fill() {
        std::ofstream out(filler(), std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
    }
    // Frees what fill took.
    void release() {
        std::error_code ec;
        std::filesystem::remove(filler(), ec);
    }
    std::filesystem::path filler() const { return folder_ / "filler"; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

}  // namespace quorvex::test
