// The wallet-file probe over raw byte layouts, and the wallet-file name rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "test_support.h"
#include "wallet/wallet_file_names.h"
#include "wallet/wallet_file_probe.h"

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;
using wallet::WalletFileProbe;

// One mebibyte, the unit the cases use to place bytes and set caps.
constexpr std::size_t kMiB = 1048576;

// All six fields go into one string, so a failing case shows every field of both probes side by
// side.
std::string describe(const WalletFileProbe& p) {
    std::ostringstream o;
    o << "bdb=" << p.isBerkeleyDb << " encrypted=" << p.encrypted << " hd=" << p.hasHdSeed
      << " shielded=" << p.hasShieldedKeys << " complete=" << p.complete << " scanned=" << p.bytesScanned;
    return o.str();
}

WalletFileProbe probe(bool bdb, bool encrypted, bool hd, bool shielded, bool complete, std::uint64_t scanned) {
    WalletFileProbe p;
    p.isBerkeleyDb = bdb;
    p.encrypted = encrypted;
    p.hasHdSeed = hd;
    p.hasShieldedKeys = shielded;
    p.complete = complete;
    p.bytesScanned = scanned;
    return p;
}

// A file of size bytes: the btree magic at offset 12 (little- or big-endian),
// zeros elsewhere, and the given byte strings placed at their offsets.
std::string walletBytes(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& placed,
                        bool bigEndian = false) {
    std::string b(size, '\0');
    const char le[] = {0x62, 0x31, 0x05, 0x00}, be[] = {0x00, 0x05, 0x31, 0x62};
    // The magic goes at bytes 12 to 15. min limits the copy to what the file holds past offset 12,
    // so a 16-byte file gets all four bytes, a 13-byte file only one, and a file of 12 bytes or
    // fewer none.
    std::copy_n(bigEndian ? be : le, std::min<std::size_t>(4, size > 12 ? size - 12 : 0), b.begin() + 12);
    // Placed strings overwrite zeros and must fit inside size, or replace grows the string.
    for (const auto& [at, bytes] : placed) b.replace(at, bytes.size(), bytes);
    return b;
}

// Each name is preceded by its length byte. The csapzkey and chdseed literals are split because c
// is a hex digit and would otherwise join the \x escape.
const std::string kMkey("\x04mkey", 5), kHdSeed("\x06hdseed", 7), kCsapzkey("\x08" "csapzkey", 9);
const std::string kChdseed("\x07" "chdseed", 8), kHdchain("\x07hdchain", 8), kZkey("\x04zkey", 5);

struct ProbeCase {
    const char* name;
    std::function<std::string()> bytes; // empty: no file
    std::uint64_t cap;
    WalletFileProbe expected;
};

const std::vector<ProbeCase>& probeCases() {
    // mkey sets encrypted; hdseed, chdseed and hdchain set hasHdSeed; csapzkey and zkey set
    // hasShieldedKeys. A truncated magic, as in the 15-byte case, or no magic gives a
    // default-built probe.
    static const std::vector<ProbeCase> cases = {
        {"15 bytes of a wallet", [] { return walletBytes(16, {}).substr(0, 15); }, 64 * kMiB, {}},
        {"no magic", [] { return std::string(4096, 'x') + kMkey; }, 64 * kMiB, {}},
        {"missing file", nullptr, 64 * kMiB, {}},
        {"little-endian magic, nothing telling", [] { return walletBytes(4096, {}); }, 64 * kMiB,
         probe(true, false, false, false, true, 4096)},
        {"big-endian magic", [] { return walletBytes(4096, {{100, kHdchain}}, true); }, 64 * kMiB,
         probe(true, false, true, false, true, 4096)},
        {"csapzkey split 4 + 5 across the 1 MiB border",
         [] { return walletBytes(2 * kMiB, {{kMiB - 4, kCsapzkey}}); }, 64 * kMiB,
         probe(true, false, false, true, true, 2 * kMiB)},
        {"each name of a group sets the group's flag",
         [] { return walletBytes(4096, {{100, kChdseed}, {200, kZkey}}); }, 64 * kMiB,
         probe(true, false, true, true, true, 4096)},
        {"2 MiB file, 1 MiB cap", [] { return walletBytes(2 * kMiB, {{5000, kMkey}}); }, kMiB,
         probe(true, true, false, false, false, kMiB)},
        {"a pattern past the cap is not seen", [] { return walletBytes(2 * kMiB, {{kMiB + 10, kMkey}}); }, kMiB,
         probe(true, false, false, false, false, kMiB)},
        {"file exactly the cap's length", [] { return walletBytes(kMiB, {{500, kMkey}}); }, kMiB,
         probe(true, true, false, false, true, kMiB)},
        {"cap between chunks", [] { return walletBytes(3 * kMiB, {{kMiB + 7, kHdSeed}}); }, kMiB + 4096,
         probe(true, false, true, false, false, kMiB + 4096)},
        {"all three in the first MiB stop the scan",
         [] { return walletBytes(3 * kMiB, {{100, kMkey}, {5000, kHdSeed}, {kMiB - 9, kCsapzkey}}); }, 64 * kMiB,
         probe(true, true, true, true, true, kMiB)},
        {"cap 0", [] { return walletBytes(4096, {{100, kMkey}}); }, 0, probe(true, false, false, false, false, 0)},
    };
    return cases;
}

// Scanning goes in 1 MiB chunks: a name split across a border is still found, and a cap cuts the
// last chunk. complete is true when the file was read to its end or all three flags were set.
// Under cap 0 the magic is still read, but nothing is scanned for names.
TEST(WalletFileProbe, RawBytesAnswerThreeQuestions) {
    TempDir dir;
    int n = 0;
    for (const auto& c : probeCases()) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / ("p" + std::to_string(n++));
        // The missing-file case writes nothing, so its path does not exist.
        if (c.bytes) writeFile(file, c.bytes());
        EXPECT_EQ(describe(wallet::probeWalletFile(file.string(), c.cap)), describe(c.expected));
    }
}

TEST(WalletFileNames, SiblingsBesideTheActiveWallet) {
    TempDir dir;
    // Besides wallet.dat, only wallet2.dat and the numbered backup qualify. peers.dat, wallet.BAK,
    // .dat, mywallet.dat and the wallet-ip name are not listed, nor is wallet-old.dat, which is a
    // directory.
    for (const char* name : {"wallet.dat", "wallet2.dat", "wallet-ip-0a1b2c3d.dat", "wallet.1700000000.bak",
                             "peers.dat", "wallet.BAK", ".dat", "mywallet.dat"})
        writeFile(dir / name, "x");
    fs::create_directory(dir / "wallet-old.dat");

    auto names = [&](const std::string& exclude, bool backups) {
        std::vector<std::string> out;
        for (const auto& path : wallet::listSiblingWalletFiles(dir.str(), exclude, backups)) {
            // Each result is a full path directly inside the scanned directory.
            EXPECT_EQ(fs::path(path).parent_path(), dir.path());
            out.push_back(fs::path(path).filename().string());
        }
        std::sort(out.begin(), out.end()); // the listing keeps directory order
        return out;
    };
    using V = std::vector<std::string>;
    // The exclude argument drops the active wallet, and passing false as the last argument drops
    // the .bak file.
    EXPECT_EQ(names("wallet.dat", true), (V{"wallet.1700000000.bak", "wallet2.dat"}));
    EXPECT_EQ(names("wallet.dat", false), (V{"wallet2.dat"}));
    EXPECT_EQ(names("", false), (V{"wallet.dat", "wallet2.dat"}));
    // A missing directory yields an empty list.
    EXPECT_TRUE(wallet::listSiblingWalletFiles((dir / "missing").string(), "", true).empty());
}

TEST(WalletFileNames, BackupNumbers) {
    const struct {
        const char* name;
        std::int64_t number;
    } cases[] = {
        {"wallet.1700000000.bak", 1700000000},
        {"wallet.0001.bak", 1},
        {"wallet.999999999999999999.bak", 999999999999999999},
        {"wallet..bak", -1},
        {"wallet.12a.bak", -1},
        {"wallet.1000000000000000000.bak", -1}, // 19 digits
        {"wallet.123.BAK", -1},
        {"mywallet.5.bak", -1},
        {"wallet.5.dat", -1},
        {"wallet5.bak", -1},
        {"wallet.-5.bak", -1},
        {"", -1},
    };
    // Only lowercase wallet.<digits>.bak with one to 18 digits gives a number, and leading zeros
    // are allowed; a sign, a letter, a 19-digit run or any other shape gives -1.
    for (const auto& c : cases) EXPECT_EQ(wallet::parseWalletBackupTimestamp(c.name), c.number) << c.name;
}

// This program links the wallet library alone, as the GUI does: no database
// library may come with it.
TEST(WalletLibrary, BringsNoDatabaseLibrary) {
    // On Linux this lists every file mapped into the process, shared libraries included, so a
    // loaded database library would show by name.
    std::string maps = readFile("/proc/self/maps");
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libdb-"), std::string::npos);
    EXPECT_EQ(maps.find("libdb.so"), std::string::npos);
}

} // namespace
} // namespace quorvex::test
