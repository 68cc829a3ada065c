// Ed25519 signatures against a pinned key, and unpacking the wanted files of
// a release archive from memory into place: flat, 0755, capped, with links
// refused and the node's move-aside when a file cannot be renamed over.
#include "updates/release_verify.h"

#include "bootstrap_fixture.h"
#include "util/base64.h"
#include "util/sha256_hex.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::util;
using quorvex::test::readFile;
using quorvex::test::TempDir;
using quorvex::test::writeFile;
using quorvex::test::bootstrap::ZipEntry;
using quorvex::test::bootstrap::writeZip;
namespace fs = std::filesystem;

namespace {

// Each instance gets a fresh libsodium key pair, and the secret half is wiped on destruction.
// publicKey gives the 32 public bytes in Base64, the form verifyEd25519Signature takes.
// rawSignature gives the 64-byte detached signature.
struct KeyPair {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    KeyPair() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
    }
    ~KeyPair() { sodium_memzero(sk, sizeof sk); }
    std::string publicKey() const { return base64Encode(pk, sizeof pk); }
    std::string rawSignature(const std::string& message) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
        return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
    }
};

bool verify(const std::string& message, const std::string& signature, const std::string& key) {
    return verifyEd25519Signature(message.data(), message.size(), signature, key);
}

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Masks off the file type so the result compares with octal modes such as 0755; a failed stat is
// reported and yields 0.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Each test has its own temporary directory. unpackRelease reads the archive from memory, so
// archive writes a zip there and reads it back as bytes. plan creates the install folder and fills
// an UnpackPlan; 1 << 20 makes the default cap 1048576 bytes per file.
class ReleaseUnpack : public ::testing::Test {
protected:
    TempDir dir;
    fs::path install() const { return dir.path() / "install"; }

    std::vector<unsigned char> archive(const std::vector<ZipEntry>& entries) {
        const fs::path zip = dir.path() / "archive.zip";
        writeZip(zip, entries);
        return bytesOf(readFile(zip));
    }
    UnpackPlan plan(std::vector<std::string> files, PlaceMethod method = PlaceMethod::Replace,
                    std::uint64_t cap = 1 << 20) {
        fs::create_directories(install());
        UnpackPlan p;
        p.installDir = install().string();
        p.files = std::move(files);
        p.perFileCap = cap;
        p.method = method;
        return p;
    }
};

// The primary file comes first, the same order daemonFilesToInstall gives for linux64.
const std::vector<std::string> kNodeFiles = {"quorvexd", "quorvex-cli", "quorvex-tx"};

}  // namespace

// Signatures pass as 64 raw bytes or as their Base64, where whitespace is ignored even inside the
// text. The key must be Base64 of exactly 32 bytes, with surrounding whitespace ignored.
// Hexadecimal, a leading comment line, extra bytes, an empty signature, and a wrong or short key
// all fail.
TEST(ReleaseSignature, Base64AndRawSignaturesVerify) {
    KeyPair keys, other;
    const std::string message = "the whole archive\x01\x02";
    const std::string raw = keys.rawSignature(message);
    const std::string b64 = base64Encode(raw);
    // 64 bytes make 22 groups of up to three, so 88 characters with two of padding.
    ASSERT_EQ(b64.size(), 88u);
    std::string hex;
    // Hexadecimal form, high nibble first, to show that this encoding is refused.
    for (unsigned char c : raw) {
        static const char kHex[] = "0123456789abcdef";
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    struct Case {
        const char* what;
        std::string signature;
        std::string key;
        bool ok;
    };
    const Case cases[] = {
        {"88 Base64 characters and a line feed", b64 + "\n", keys.publicKey(), true},
        {"Base64 broken by line ends and blanks", b64.substr(0, 40) + "\r\n " + b64.substr(40) + "\t\n", keys.publicKey(),
         true},
        {"64 raw bytes", raw, keys.publicKey(), true},
        {"key with blanks around it", b64, " " + keys.publicKey() + "\n", true},
        {"128 hexadecimal characters", hex, keys.publicKey(), false},
        {"a comment line first", "untrusted comment: signature\n" + b64 + "\n", keys.publicKey(), false},
        {"another key", b64 + "\n", other.publicKey(), false},
        {"a 31-byte key", b64, base64Encode(keys.pk, 31), false},
        {"a key that is no Base64", b64, "not a key at all!", false},
        {"no key", b64, "", false},
        {"empty signature", "", keys.publicKey(), false},
        {"signature of another message", base64Encode(keys.rawSignature("other")), keys.publicKey(), false},
        {"more than 64 bytes", base64Encode(raw + "xyz"), keys.publicKey(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(verify(message, c.signature, c.key), c.ok) << c.what;
    // One changed byte of the message fails.
    std::string tampered = message;
    tampered[0] ^= 1;
    EXPECT_FALSE(verify(tampered, b64, keys.publicKey()));
}

// Entries sit in nested folders, and one uses backslashes. Only the last path part is matched
// against the wanted names. Wanted files land flat in the install folder with mode 0755. Unwanted
// files and folders are not created, and no extension-bearing temporary file remains.
TEST_F(ReleaseUnpack, NestedFilesLandFlatAsPrograms) {
    const auto zip = archive({{"quorvex-1.0.5/", ""},
                              {"quorvex-1.0.5/bin/quorvexd", "daemon v1.0.5"},
                              {"quorvex-1.0.5/bin/quorvex-cli", "cli"},
                              {"quorvex-1.0.5\\win\\quorvex-tx", "tx"},
                              {"quorvex-1.0.5/README.md", "readme"}});
    const UnpackResult r = unpackRelease(zip, plan(kNodeFiles, PlaceMethod::MoveAside));
    EXPECT_EQ(r.outcome, UnpackResult::Outcome::Installed);
    ASSERT_EQ(r.written.size(), 3u);
    EXPECT_EQ(r.written[0].name, "quorvexd");
    // 13 is the length of "daemon v1.0.5".
    EXPECT_EQ(r.written[0].sha256, sha256FileHex("daemon v1.0.5", 13));
    EXPECT_EQ(readFile(install() / "quorvexd"), "daemon v1.0.5");
    EXPECT_EQ(readFile(install() / "quorvex-tx"), "tx");
    for (const char* name : {"quorvexd", "quorvex-cli", "quorvex-tx"}) EXPECT_EQ(modeOf(install() / name), 0755u);
    EXPECT_FALSE(fs::exists(install() / "README.md"));
    EXPECT_FALSE(fs::exists(install() / "quorvex-1.0.5"));
    for (const auto& e : fs::directory_iterator(install())) {
        EXPECT_EQ(e.path().extension(), "") << "no temporary file left: " << e.path();
    }
}

// Without the primary the outcome is PrimaryMissing, but the other wanted files are still written
// and the old primary is left in place.
TEST_F(ReleaseUnpack, MissingPrimaryStillWritesTheOthers) {
    writeFile(install() / "quorvexd", "old daemon");
    const auto zip = archive({{"bin/quorvex-cli", "new cli"}, {"bin/quorvex-tx", "new tx"}});
    const UnpackResult r = unpackRelease(zip, plan(kNodeFiles, PlaceMethod::MoveAside));
    EXPECT_EQ(r.outcome, UnpackResult::Outcome::PrimaryMissing);
    EXPECT_EQ(r.written.size(), 2u);
    EXPECT_EQ(readFile(install() / "quorvex-cli"), "new cli");
    EXPECT_EQ(readFile(install() / "quorvexd"), "old daemon");
}

// Every case starts from an empty install folder with a 4096-byte cap, so 4097 bytes is one over.
// A link stops the unpack only under a wanted name; other links are skipped. No xmrig file may
// exist unless the outcome is Installed.
TEST_F(ReleaseUnpack, OutcomesOfHostileAndBrokenArchives) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        UnpackResult::Outcome outcome;
    };
    const Case cases[] = {
        {"an entry over the cap", {{"xmrig", std::string(4097, 'x')}}, UnpackResult::Outcome::Stopped},
        {"a link in the primary file's place", {{"dir/xmrig", "/bin/sh", true}}, UnpackResult::Outcome::Stopped},
        {"an unwanted link is passed over", {{"evil", "/etc/passwd", true}, {"xmrig", "m"}},
         UnpackResult::Outcome::Installed},
        {"folders only", {{"xmrig/", ""}}, UnpackResult::Outcome::PrimaryMissing},
        {"no entries at all", {}, UnpackResult::Outcome::PrimaryMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(install());
        const UnpackResult r = unpackRelease(archive(c.entries), plan({"xmrig"}, PlaceMethod::Replace, 4096));
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.outcome != UnpackResult::Outcome::Installed) {
            EXPECT_FALSE(fs::exists(install() / "xmrig"));
        }
    }
    // Bytes that are no zip and an empty buffer are both reported as OpenFailed, apart from an
    // archive that merely lacks the primary.
    EXPECT_EQ(unpackRelease(bytesOf("not a zip"), plan({"xmrig"})).outcome, UnpackResult::Outcome::OpenFailed);
    EXPECT_EQ(unpackRelease({}, plan({"xmrig"})).outcome, UnpackResult::Outcome::OpenFailed);
}

// The flag is set before the call, so the unpack stops before the first entry and writes nothing.
TEST_F(ReleaseUnpack, CancelStopsBeforeTheNextEntry) {
    std::atomic<bool> cancel{true};
    UnpackPlan p = plan({"xmrig"});
    p.cancel = &cancel;
    EXPECT_EQ(unpackRelease(archive({{"xmrig", "m"}}), p).outcome, UnpackResult::Outcome::Stopped);
    EXPECT_FALSE(fs::exists(install() / "xmrig"));
}

// With MoveAside, a blocking item is renamed to its name plus ".old" before the new file is
// placed. A leftover ".old" is removed even for a file that had nothing in its way.
TEST_F(ReleaseUnpack, NodeFilesMoveAsideWhenTheyCannotBeRenamedOver) {
    // A folder where the daemon should be: a rename cannot replace it.
    fs::create_directories(install() / "quorvexd" / "held");
    writeFile(install() / "quorvex-cli.old", "stale copy of an earlier install");
    const auto zip = archive({{"quorvexd", "new daemon"}, {"quorvex-cli", "new cli"}});
    const UnpackResult r = unpackRelease(zip, plan(kNodeFiles, PlaceMethod::MoveAside));
    EXPECT_EQ(r.outcome, UnpackResult::Outcome::Installed);
    EXPECT_EQ(readFile(install() / "quorvexd"), "new daemon");
    EXPECT_TRUE(fs::is_directory(install() / "quorvexd.old" / "held")) << "the old one moved aside";
    EXPECT_FALSE(fs::exists(install() / "quorvex-cli.old")) << "an earlier install's copy is removed";

    // The miner's plain replace gives up instead.
    fs::create_directories(install() / "xmrig" / "held");
    const UnpackResult miner = unpackRelease(archive({{"xmrig", "m"}}), plan({"xmrig"}, PlaceMethod::Replace));
    EXPECT_EQ(miner.outcome, UnpackResult::Outcome::Stopped);
    EXPECT_TRUE(fs::is_directory(install() / "xmrig" / "held"));
    EXPECT_FALSE(fs::exists(install() / "xmrig.tmp"));
}

// The link at the temporary name points outside the install folder. The outside file keeps its
// contents, and xmrig still receives the new bytes.
TEST_F(ReleaseUnpack, ALinkAtTheTemporaryNameIsNeverFollowed) {
    const fs::path outside = dir.path() / "outside";
    writeFile(outside, "untouched");
    fs::create_directories(install());
    fs::create_symlink(outside, install() / "xmrig.tmp");
    const UnpackResult r = unpackRelease(archive({{"xmrig", "new miner"}}), plan({"xmrig"}));
    EXPECT_EQ(r.outcome, UnpackResult::Outcome::Installed);
    EXPECT_EQ(readFile(outside), "untouched");
    EXPECT_EQ(readFile(install() / "xmrig"), "new miner");
}
