// The wallet-file summary over files written by libdb and pages built by hand.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "test_support.h"
#include "wallet/wallet_file_summary.h"
#include "wallet_fixtures.h"

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;
using wallet::WalletFileSummary;

// Puts every summary field into one string, so a failed EXPECT_EQ prints all fields of both sides
// and the comparison needs no operator== on WalletFileSummary.
std::string describe(const WalletFileSummary& s) {
    std::ostringstream o;
    o << "ok=" << s.ok << " complete=" << s.complete << " t=" << s.transparentKeys << " z=" << s.shieldedKeys
      << " names=" << s.names << " tx=" << s.transactions << " earliest=" << s.earliestKeyTime
      << " encrypted=" << s.encrypted << " hd=" << s.hd << " seedKind=" << s.seedKind << " bytes=" << s.bytesRead;
    return o.str();
}

// Little-endian, least significant byte first: 1 gives the bytes 01 00 00 00.
std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Low word, then high word. The shift is done on the unsigned value, so a negative time such as -5
// gives a high word of ffffffff.
std::string le64(std::int64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(std::uint64_t(v) >> 32)); }

// keymeta: version, creation time, then more the summary does not read.
std::string keyMeta(std::int64_t time) { return le32(1) + le64(time) + std::string(8, '\0'); }

// hdchain: version, then a flag at offset 52 from version 3 on.
std::string hdChain(std::uint32_t version, std::size_t size, char flag) {
    // The size must be at least 4. The flag is written only past offset 52, so 53 bytes is the
    // smallest record that holds it, and a 48-byte record carries no flag at all.
    std::string v = le32(version) + std::string(size - 4, '\0');
    if (size > 52) v[52] = flag;
    return v;
}

// A wallet as the node writes it: a seed wallet with keys of every kind.
Records walletRecords() {
    Records r;
    // Transparent keys come from key, wkey and ckey: 2 + 1 + 3 = 6. Shielded keys come from zkey,
    // czkey, sapzkey and csapzkey: 1 + 1 + 2 + 1 = 5.
    for (const char* id : {"a", "b"}) r.emplace_back(walletKey("key", id), "secret");
    r.emplace_back(walletKey("wkey", "c"), "secret");
    for (const char* id : {"d", "e", "f"}) r.emplace_back(walletKey("ckey", id), "crypted");
    r.emplace_back(walletKey("zkey", "g"), "z");
    r.emplace_back(walletKey("czkey", "h"), "z");
    for (const char* id : {"i", "j"}) r.emplace_back(walletKey("sapzkey", id), "z");
    r.emplace_back(walletKey("csapzkey", "k"), "z");
    for (const char* id : {"l", "m", "n", "o"}) r.emplace_back(walletKey("name", id), "label");
    for (const char* id : {"p", "q", "r"}) r.emplace_back(walletKey("tx", id), std::string(60, 't'));
    // Key times are 1700000000, 1600000000, 0 and -5. The expected earliest is 1600000000, so a
    // zero or negative time is not taken as a creation time.
    r.emplace_back(walletKey("keymeta", "a"), keyMeta(1700000000));
    r.emplace_back(walletKey("keymeta", "b"), keyMeta(1600000000));
    r.emplace_back(walletKey("keymeta", "c"), keyMeta(0));
    r.emplace_back(walletKey("keymeta", "d"), keyMeta(-5));
    // Version 3 with flag 1 in an 80-byte record is what yields kSeedKindPhrase in the expected
    // summary.
    r.emplace_back(walletKey("hdchain", ""), hdChain(3, 80, 1));
    r.emplace_back(walletKey("hdseed", "s"), "seed");
    // The version, hdseed and purpose records add to no count; purpose "l" does not raise names
    // above the four name records.
    r.emplace_back(walletKey("version", ""), le32(1));
    r.emplace_back(walletKey("purpose", "l"), "receive");
    return r;
}

// The totals tallied from walletRecords(). bytesRead stays zero and encrypted stays false here;
// callers set bytesRead through withBytes and set encrypted when they add an mkey record.
WalletFileSummary expectedForWalletRecords() {
    WalletFileSummary s;
    s.ok = s.complete = true;
    s.transparentKeys = 6;
    s.shieldedKeys = 5;
    s.names = 4;
    s.transactions = 3;
    s.earliestKeyTime = 1600000000;
    s.hd = true;
    s.seedKind = wallet::kSeedKindPhrase;
    return s;
}

// One leaf under the meta page, holding the pairs in list order.
PageImage leafFile(const std::vector<Item>& items, std::uint32_t pageSize = 4096) {
    PageImage img(pageSize, 2);
    img.setMeta(1);
    img.setLeaf(1, items);
    return img;
}

// Flattens records into alternating key and value items, the order the leaf stores them in.
std::vector<Item> pairs(const Records& records) {
    std::vector<Item> items;
    for (const auto& [k, v] : records) {
        items.push_back(Item{k});
        items.push_back(Item{v});
    }
    return items;
}

// One file scenario. cap is the byte limit passed to summarizeWalletFile.
struct FileCase {
    const char* name;
    // Writes the file; returns the summary expected of it.
    std::function<WalletFileSummary(const fs::path&)> make;
    std::uint64_t cap = wallet::kWalletSummaryCap;
};

// A summary that reached the end of the file reports the whole file size as bytesRead.
WalletFileSummary withBytes(WalletFileSummary s, const fs::path& file) {
    s.bytesRead = fs::file_size(file);
    return s;
}

// The shape of a refused file: ok stays false and every count stays zero, yet complete is true and
// bytesRead is the whole file size.
WalletFileSummary failed(const fs::path& file) {
    WalletFileSummary s;
    s.complete = true;
    s.bytesRead = fs::file_size(file);
    return s;
}

// Built once on first use. Each make writes its file before the test reads it.
const std::vector<FileCase>& fileCases() {
    static const std::vector<FileCase> cases = {
        {"libdb file with the database main",
         [](const fs::path& f) {
             writeBdbFile(f, walletRecords());
             return withBytes(expectedForWalletRecords(), f);
         }},
        {"libdb file of one unnamed database",
         [](const fs::path& f) {
             writeBdbFile(f, walletRecords(), {"", 1234, 0});
             return withBytes(expectedForWalletRecords(), f);
         }},
        {"big-endian libdb file",
         [](const fs::path& f) {
             // The same records with the big-endian order marker; the counts must not change with
             // byte order.
             writeBdbFile(f, walletRecords(), {"main", 4321, 0});
             return withBytes(expectedForWalletRecords(), f);
         }},
        {"encrypted wallet",
         [](const fs::path& f) {
             Records r = walletRecords();
             // An mkey record only sets encrypted; it adds to no key count.
             r.emplace_back(walletKey("mkey", le32(1)), "wrapped master key");
             writeBdbFile(f, r);
             WalletFileSummary s = withBytes(expectedForWalletRecords(), f);
             s.encrypted = true;
             return s;
         }},
        {"tx whose value lies on overflow pages",
         [](const fs::path& f) {
             Records r = walletRecords();
             r.emplace_back(walletKey("tx", "big"), std::string(20000, 'o'));
             // A 512-byte page cannot hold the 20,000-byte value, so it goes to overflow pages; it
             // still counts as a fourth transaction.
             writeBdbFile(f, r, {"main", 1234, 512});
             WalletFileSummary s = withBytes(expectedForWalletRecords(), f);
             s.transactions = 4;
             return s;
         }},
        {"hdchain version 3, flag 0",
         [](const fs::path& f) {
             // A 53-byte version 3 record with flag 0 gives kSeedKindHdOnly, while flag 1 in
             // walletRecords gives kSeedKindPhrase.
             writeFile(f, leafFile(pairs({{walletKey("hdchain", ""), hdChain(3, 53, 0)}})).str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = s.hd = true;
             s.seedKind = wallet::kSeedKindHdOnly;
             return s;
         }},
        {"48-byte hdchain version 3",
         [](const fs::path& f) {
             // At 48 bytes there is no byte at offset 52, so hd is set but seedKind keeps its
             // default.
             writeFile(f, leafFile(pairs({{walletKey("hdchain", ""), hdChain(3, 48, 1)}})).str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = s.hd = true;
             return s;
         }},
        {"two hdchain records: the first that decides",
         [](const fs::path& f) {
             // Record "a" is too short to decide. Version 2 in "b" is the first record that
             // decides, giving kSeedKindHdOnly, so the flag 1 in "c" is ignored.
             writeFile(f, leafFile(pairs({{walletKey("hdchain", "a"), hdChain(3, 48, 1)},
                                          {walletKey("hdchain", "b"), hdChain(2, 40, 0)},
                                          {walletKey("hdchain", "c"), hdChain(3, 53, 1)}}))
                              .str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = s.hd = true;
             s.seedKind = wallet::kSeedKindHdOnly;
             return s;
         }},
        {"hdchain versions out of range, short, or not inline",
         [](const fs::path& f) {
             // Versions 0 and 101 fall outside the accepted range and a 3-byte value is too short.
             // The fourth value is item type 3, not inline. Each still sets hd but none sets
             // seedKind.
             std::vector<Item> items = pairs({{walletKey("hdchain", "a"), hdChain(0, 60, 1)},
                                              {walletKey("hdchain", "b"), hdChain(101, 60, 1)},
                                              {walletKey("hdchain", "c"), std::string("\x01\0\0", 3)}});
             items.push_back(Item{walletKey("hdchain", "d")});
             items.push_back(Item{std::string(9, '\0'), 3});
             writeFile(f, leafFile(items).str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = s.hd = true;
             return s;
         }},
        {"deleted key item and type names of length 1 and 21",
         [](const fs::path& f) {
             // Only the last key counts: the first carries the 0x81 deleted type, the next two
             // have type names of length 1 and 21, the fourth's length prefix 4 exceeds its 3
             // bytes, and "CKEY" does not match because of case.
             std::vector<Item> items{Item{walletKey("ckey", "a"), 0x81}, Item{"v"},
                                     Item{std::string("\x01k")}, Item{"v"},
                                     Item{std::string("\x15" "ckey") + std::string(20, 'x')}, Item{"v"},
                                     Item{std::string("\x04" "cke")}, Item{"v"},
                                     Item{walletKey("CKEY", "b")}, Item{"v"},
                                     Item{walletKey("ckey", "c")}, Item{"v"}};
             writeFile(f, leafFile(items).str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = true;
             s.transparentKeys = 1;
             return s;
         }},
        {"keymeta times: positive, short and not inline",
         [](const fs::path& f) {
             // "b" is cut to 11 bytes, 4 of version and 7 of time, so its time is unreadable. The
             // 0 time is ignored, and the non-inline 1500000000 is ignored, so the earliest stays
             // 1700000000.
             std::vector<Item> items = pairs({{walletKey("keymeta", "a"), keyMeta(1700000000)},
                                              {walletKey("keymeta", "b"), keyMeta(1600000000).substr(0, 11)},
                                              {walletKey("keymeta", "c"), keyMeta(0)}});
             items.push_back(Item{walletKey("keymeta", "d")});
             items.push_back(Item{keyMeta(1500000000), 0x81});
             writeFile(f, leafFile(items).str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = true;
             s.earliestKeyTime = 1700000000;
             return s;
         }},
        {"cap below the file size",
         [](const fs::path& f) {
             // Four 512-byte pages make 2048 bytes. With a cap of 1800, page 3 at bytes 1536 to
             // 2047 is not fully read, so only the ckey on page 2 counts: ok is true, complete is
             // false and bytesRead is 1800.
             PageImage img(512, 4);
             img.setMeta(1);
             img.setInternal(1, {2, 3});
             img.setLeaf(2, pairs({{walletKey("ckey", "near"), "v"}}));
             img.setLeaf(3, pairs({{walletKey("sapzkey", "far"), "v"}}));
             writeFile(f, img.str());
             WalletFileSummary s;
             s.ok = true;
             s.transparentKeys = 1;
             s.bytesRead = 1800;
             return s;
         },
         1800},
        {"511-byte file", [](const fs::path& f) {
             // Shorter than one 512-byte page, the file yields a default summary with bytesRead 0.
             writeFile(f, leafFile({}, 512).str().substr(0, 511));
             return WalletFileSummary{};
         }},
        {"512-byte file naming root 1",
         [](const fs::path& f) {
             // Only the meta page is present, and it names root page 1, which the file does not
             // contain; the file is refused after 512 bytes are read.
             writeFile(f, leafFile({}, 512).str().substr(0, 512));
             return failed(f);
         }},
        {"missing file", [](const fs::path&) { return WalletFileSummary{}; }},
        {"bad magic",
         [](const fs::path& f) {
             PageImage img = leafFile(pairs({{walletKey("ckey", "a"), "v"}}), 512);
             // Overwrites the magic at offset 12 of page 0 with another value.
             img.put32(0, 12, 0x00061561);
             writeFile(f, img.str());
             return failed(f);
         }},
        {"encrypted by the database",
         [](const fs::path& f) {
             PageImage img = leafFile(pairs({{walletKey("ckey", "a"), "v"}}), 512);
             // Byte 24 of page 0 is the field the case name calls database encryption; setting it
             // refuses the file.
             img.put8(0, 24, 1);
             writeFile(f, img.str());
             return failed(f);
         }},
        {"page checksums",
         [](const fs::path& f) {
             PageImage img = leafFile(pairs({{walletKey("ckey", "a"), "v"}}), 512);
             // Byte 26 of page 0 marks page checksums; setting it refuses the file.
             img.put8(0, 26, 1);
             writeFile(f, img.str());
             return failed(f);
         }},
        {"a cycle between internal pages",
         [](const fs::path& f) {
             PageImage img(512, 5);
             img.setMeta(1);
             // Page 2 points back to page 1 and to itself, and page 4 points to page 2. Leaf 3 is
             // still counted once, so pages already seen are not walked again.
             img.setInternal(1, {2, 4}, 3);
             img.setInternal(2, {1, 3, 2, 4});
             img.setInternal(4, {2, 3});
             img.setLeaf(3, pairs({{walletKey("name", "a"), "v"}}));
             writeFile(f, img.str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = true;
             s.names = 1;
             return s;
         }},
        {"a value pointer read big-endian falls back to the file's order",
         [](const fs::path& f) {
             // Bytes 00 00 01 00: page 256 is a meta page naming root 0, so page 65536 is tried.
             PageImage img(512, 65537);
             img.setMeta(1);
             img.setLeaf(1, pairs({{"main", std::string("\0\0\x01\0", 4)}}));
             img.setSubMeta(256, 0);
             img.setSubMeta(65536, 3);
             img.setLeaf(3, pairs({{walletKey("zkey", "a"), "v"}}));
             writeFile(f, img.str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = true;
             s.shieldedKeys = 1;
             return s;
         }},
        {"600,000 page visits",
         [](const fs::path& f) {
             // Exactly 600,000 page visits is still accepted; visitLimitImage(true) adds one visit
             // and the file is refused.
             writeFile(f, visitLimitImage(false).str());
             WalletFileSummary s = withBytes({}, f);
             s.ok = s.complete = true;
             return s;
         }},
        {"600,001 page visits",
         [](const fs::path& f) {
             writeFile(f, visitLimitImage(true).str());
             return failed(f);
         }},
        {"4,000,001 leaf pairs: the counts so far stay",
         [](const fs::path& f) {
             writeFile(f, pairLimitImage(true).str());
             // failed() supplies complete and bytesRead; the counts reached before the stop
             // remain.
             WalletFileSummary s = failed(f);
             s.transparentKeys = 2000 * 1999 - 1; // the pair that passes the limit is not counted
             return s;
         }},
    };
    return cases;
}

// Each case gets its own name, w0.dat, w1.dat and so on, in one temporary directory. The case that
// writes nothing reads a path that does not exist.
TEST(WalletFileSummary, FilesAreCountedByRecordType) {
    TempDir dir;
    int n = 0;
    for (const auto& c : fileCases()) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / ("w" + std::to_string(n++) + ".dat");
        WalletFileSummary expected = c.make(file);
        EXPECT_EQ(describe(wallet::summarizeWalletFile(file.string(), c.cap)), describe(expected));
    }
}

// 256 is below 512, 768 is not a power of two and 131072 is above 65536, so these are refused; 512
// and 65536 are accepted.
TEST(WalletFileSummary, PageSizesOutsideTheRuleAreRefused) {
    TempDir dir;
    const struct {
        std::uint32_t pageSize;
        bool accepted;
    } cases[] = {{256, false}, {768, false}, {131072, false}, {512, true}, {65536, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageSize);
        // Pages of the accepted size the file really has; the meta page claims another.
        std::uint32_t real = c.accepted ? c.pageSize : 512;
        PageImage img = leafFile(pairs({{walletKey("ckey", "a"), "v"}}), real);
        // Offset 20 of page 0 holds the page size the file claims.
        img.put32(0, 20, c.pageSize);
        fs::path file = dir / ("p" + std::to_string(c.pageSize));
        writeFile(file, img.str());
        WalletFileSummary s = wallet::summarizeWalletFile(file.string(), wallet::kWalletSummaryCap);
        EXPECT_EQ(s.ok, c.accepted);
        EXPECT_EQ(s.transparentKeys, c.accepted ? 1u : 0u);
        // Two pages are read even when the claimed size is refused, so bytesRead is always the
        // real file size.
        EXPECT_EQ(s.bytesRead, 2u * real);
        EXPECT_TRUE(s.complete);
    }
}

// The summary only reads the file: its bytes must be the same before and after.
TEST(WalletFileSummary, FileIsLeftAsItWas) {
    TempDir dir;
    writeBdbFile(dir / "w.dat", walletRecords());
    std::string before = readFile(dir / "w.dat");
    wallet::summarizeWalletFile((dir / "w.dat").string(), wallet::kWalletSummaryCap);
    EXPECT_EQ(readFile(dir / "w.dat"), before);
}

} // namespace
} // namespace quorvex::test
