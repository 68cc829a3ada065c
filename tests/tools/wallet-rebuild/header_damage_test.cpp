// Page headers damaged in a real libdb file: whatever the rebuild tool still
// writes must be records the source's "main" database held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "rebuild_reader.h"
#include "rebuild_tool.h"
#include "test_support.h"
#include "wallet_fixtures.h"

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;

// The page size is used both to write the fixture and to slice it into pages.
constexpr std::uint32_t kPage = 512;

// Header fields of a little-endian file, by page.
struct Pages {
    // This is the whole file image. Edits go straight into it, and it is handed unchanged to the
    // tool.
    std::string bytes;

    // Only whole pages are counted, so a partial tail page would be ignored.
    std::uint32_t count() const { return std::uint32_t(bytes.size() / kPage); }
    std::size_t at(std::uint32_t page, std::uint32_t offset) const { return std::size_t(page) * kPage + offset; }
    // bytes.at throws std::out_of_range past the end of the file, so a helper that follows a bad
    // offset fails loudly instead of reading garbage.
    std::uint8_t get8(std::uint32_t page, std::uint32_t offset) const { return std::uint8_t(bytes.at(at(page, offset))); }
    std::uint16_t get16(std::uint32_t page, std::uint32_t offset) const {
        // Values are little-endian: bytes 0x34 0x12 read as 0x1234.
        return std::uint16_t(get8(page, offset) | get8(page, offset + 1) << 8);
    }
    std::uint32_t get32(std::uint32_t page, std::uint32_t offset) const {
        // A 32-bit value is read as two 16-bit halves, low half first.
        return std::uint32_t(get16(page, offset)) | std::uint32_t(get16(page, offset + 2)) << 16;
    }
    void put8(std::uint32_t page, std::uint32_t offset, std::uint8_t v) { bytes.at(at(page, offset)) = char(v); }
    void put16(std::uint32_t page, std::uint32_t offset, std::uint16_t v) {
        put8(page, offset, std::uint8_t(v));
        put8(page, offset + 1, std::uint8_t(v >> 8));
    }
    void put32(std::uint32_t page, std::uint32_t offset, std::uint32_t v) {
        put16(page, offset, std::uint16_t(v));
        put16(page, offset + 2, std::uint16_t(v >> 16));
    }

    // The header fields sit at fixed offsets: entry count at 20, free-space offset at 22, level
    // byte at 24 and type byte at 25, with two-byte item offsets from 26 on.
    std::uint16_t entries(std::uint32_t p) const { return get16(p, 20); }
    std::uint16_t freeOffset(std::uint32_t p) const { return get16(p, 22); }
    std::uint8_t level(std::uint32_t p) const { return get8(p, 24); }
    std::uint8_t type(std::uint32_t p) const { return get8(p, 25); }
    std::uint16_t slot(std::uint32_t p, std::uint32_t k) const { return get16(p, 26 + 2 * k); }
    void setSlot(std::uint32_t p, std::uint32_t k, std::uint16_t v) { put16(p, 26 + 2 * k, v); }
    // A child's page number sits 4 bytes into the item that its slot points at.
    std::uint32_t child(std::uint32_t p, std::uint32_t k) const { return get32(p, slot(p, k) + 4); }
    void setChild(std::uint32_t p, std::uint32_t k, std::uint32_t v) { put32(p, slot(p, k) + 4, v); }

    // Where things are in a file with one named database.
    std::uint32_t masterRoot() const { return get32(0, 88); }
    // Picks the first page after page 0 whose type byte is 9.
    std::uint32_t subMeta() const { return firstPage([&](std::uint32_t p) { return type(p) == 9; }); }
    // Reads the 32-bit field at offset 88 of that page, the same offset masterRoot reads on page
    // 0.
    std::uint32_t mainRoot() const { return get32(subMeta(), 88); }
    std::uint32_t firstPage(const std::function<bool(std::uint32_t)>& pred) const {
        // Page 0 is skipped. If nothing matches, this throws, so a changed fixture fails loudly.
        for (std::uint32_t p = 1; p < count(); ++p)
            if (pred(p)) return p;
        throw std::runtime_error("no such page in the fixture");
    }
    // A leaf of the main tree with room for more slots and a few pairs.
    std::uint32_t roomyLeaf() const {
        return firstPage([&](std::uint32_t p) {
            // Looks for a type-5 page other than the master root with at least six entries, so
            // that slots 3 and 4 exist. Its free offset must also leave 8 bytes, room for four
            // more slots, after the index. For example, 6 entries end the index at 38, so the free
            // offset must be at least 46.
            return type(p) == 5 && p != masterRoot() && entries(p) >= 6 && freeOffset(p) >= 26 + 2 * entries(p) + 8;
        });
    }
    std::uint32_t internalAt(std::uint8_t lvl) const {
        // Picks a type-3 page at the given level with at least two entries, so that children 0 and
        // 1 both exist.
        return firstPage([&](std::uint32_t p) { return type(p) == 3 && level(p) == lvl && entries(p) >= 2; });
    }
};

Records sourceRecords() {
    Records records = sampleWalletRecords(400);
    // 1500 bytes exceed a 512-byte page, so this value lands on overflow pages and the file gets
    // type-7 pages.
    records.emplace_back(walletKey("tx", "big"), std::string(1500, 'o')); // on overflow pages
    return records;
}

const Pages& cleanFile() {
    // The clean file is built once and shared; every case copies it before damaging it.
    static const Pages pages = [] {
        TempDir dir;
        writeBdbFile(dir / "w.dat", sourceRecords(), {"main", 1234, kPage});
        // The file is read while the TempDir still exists, before the lambda returns.
        return Pages{readFile(dir / "w.dat")};
    }();
    return pages;
}

struct Outcome {
    // -1 marks a run that never set an exit code.
    int exitCode = -1;
    Records written; // what the output's "main" holds, in key order
};

// The tool's whole run, in-process: source file in, output file read back.
Outcome rebuild(const std::string& source) {
    TempDir dir;
    writeFile(dir / "in.dat", source);
    std::string in = (dir / "in.dat").string(), out = (dir / "out.dat").string();
    char prog[] = "quorvex-wallet-rebuild";
    // argc is 3 (program, input, output), and argv ends with nullptr.
    char* argv[] = {prog, in.data(), out.data(), nullptr};
    // Temporary streams take the tool's normal and error output and are closed right after the
    // run.
    std::FILE* line = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome o;
    o.exitCode = wallet::runRebuild(3, argv, line, err);
    std::fclose(line);
    std::fclose(err);
    // A failed run may leave no output file, and then written stays empty.
    if (fs::exists(out)) o.written = readBdbFile(out);
    return o;
}

// Every written pair, key and value together, was a pair of the source.
::testing::AssertionResult onlySourceRecords(const Records& written) {
    // Key and value are compared together, so a real key paired with a borrowed value also fails.
    static const std::set<Record> source = [] {
        Records r = sourceRecords();
        return std::set<Record>(r.begin(), r.end());
    }();
    for (const auto& rec : written)
        if (!source.count(rec))
            return ::testing::AssertionFailure() << "invented record, key of " << rec.first.size() << " bytes: "
                                                 << ::testing::PrintToString(rec.first);
    return ::testing::AssertionSuccess();
}

struct DamageCase {
    const char* name;
    // Edits a copy of the clean file in place.
    std::function<void(Pages&)> damage;
    // Cases expecting 0 must still write part of the file. Cases expecting 3 or 4 hit the master
    // tree, the main root, the sub-database meta page or the file's meta root, and in them the
    // test expects nothing written.
    int exitCode;
};

const std::vector<DamageCase>& damageCases() {
    static const std::vector<DamageCase> cases = {
        {"entry count raised by two", [](Pages& f) { auto p = f.roomyLeaf(); f.put16(p, 20, f.entries(p) + 2); }, 0},
        {"entry count raised to the free-space offset",
         [](Pages& f) { auto p = f.roomyLeaf(); f.put16(p, 20, std::uint16_t((f.freeOffset(p) - 26) / 2)); }, 0},
        {"entry count raised over stale slots naming real items",
         [](Pages& f) {
             auto p = f.roomyLeaf();
             std::uint16_t n = f.entries(p);
             f.setSlot(p, n, f.slot(p, 3));     // a value read as a key
             f.setSlot(p, n + 1, f.slot(p, 4)); // a key read as a value
             // The raised count exposes the two planted slots as one more pair made of real items.
             f.put16(p, 20, n + 2);
         },
         0},
        {"entry count lowered by one", [](Pages& f) { auto p = f.roomyLeaf(); f.put16(p, 20, f.entries(p) - 1); }, 0},
        {"entry count lowered by two", [](Pages& f) { auto p = f.roomyLeaf(); f.put16(p, 20, f.entries(p) - 2); }, 0},
        {"entry count zeroed", [](Pages& f) { f.put16(f.roomyLeaf(), 20, 0); }, 0},
        {"item offset below the free-space offset",
         [](Pages& f) { auto p = f.roomyLeaf(); f.setSlot(p, 1, std::uint16_t(f.freeOffset(p) - 4)); }, 0},
        {"item offset into another item",
         [](Pages& f) { auto p = f.roomyLeaf(); f.setSlot(p, 1, std::uint16_t(f.slot(p, 3) + 1)); }, 0},
        {"item offset at a key's type name",
         [](Pages& f) { auto p = f.roomyLeaf(); f.setSlot(p, 2, std::uint16_t(f.slot(p, 2) + 3)); }, 0},
        {"item offset past the page end", [](Pages& f) { f.setSlot(f.roomyLeaf(), 0, kPage - 2); }, 0},
        {"item offset far past the page end", [](Pages& f) { f.setSlot(f.roomyLeaf(), 3, 0xFFFF); }, 0},
        {"free-space offset raised", [](Pages& f) { auto p = f.roomyLeaf(); f.put16(p, 22, f.freeOffset(p) + 4); }, 0},
        {"child at the master root", [](Pages& f) { auto p = f.internalAt(2); f.setChild(p, 1, f.masterRoot()); }, 0},
        {"child at the file's meta page", [](Pages& f) { f.setChild(f.internalAt(2), 0, 0); }, 0},
        {"child at the sub-database's meta page",
         [](Pages& f) { auto p = f.internalAt(2); f.setChild(p, 1, f.subMeta()); }, 0},
        {"child at an overflow page",
         [](Pages& f) { f.setChild(f.internalAt(2), 1, f.firstPage([&](std::uint32_t p) { return f.type(p) == 7; })); },
         0},
        {"child at its own page", [](Pages& f) { auto p = f.internalAt(2); f.setChild(p, 0, p); }, 0},
        {"child at a page of its parent's level",
         [](Pages& f) {
             auto p = f.internalAt(2);
             f.setChild(p, 1, f.firstPage([&](std::uint32_t q) { return q != p && f.type(q) == 3 && f.level(q) == 2; }));
         },
         0},
        {"child two levels down", [](Pages& f) { f.setChild(f.mainRoot(), 0, f.roomyLeaf()); }, 0},
        {"leaf raised to an internal page's level", [](Pages& f) { f.put8(f.roomyLeaf(), 24, 2); }, 0},
        {"main root at the wrong level", [](Pages& f) { f.put8(f.mainRoot(), 24, 2); }, 4},
        {"sub-database meta page no longer a meta page", [](Pages& f) { f.put8(f.subMeta(), 25, 5); }, 4},
        {"master leaf's entry count zeroed", [](Pages& f) { f.put16(f.masterRoot(), 20, 0); }, 4},
        {"meta page root zeroed", [](Pages& f) { f.put32(0, 88, 0); }, 3},
    };
    return cases;
}

TEST(WalletRebuildHeaderDamage, OnlySourceRecordsAreWritten) {
    const Pages& clean = cleanFile();
    // Several cases call internalAt(2), which needs a level-2 internal page below the root.
    ASSERT_GE(clean.level(clean.mainRoot()), 3) << "the fixture needs a three-level tree";
    // The undamaged run gives the baseline for the half-of-the-records bound.
    Outcome whole = rebuild(clean.bytes);
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_TRUE(onlySourceRecords(whole.written));

    for (const auto& c : damageCases()) {
        SCOPED_TRACE(c.name);
        Pages damaged = clean;
        c.damage(damaged);
        // Each case must really change bytes, because an edit that wrote the old value back would
        // test nothing.
        ASSERT_NE(damaged.bytes, clean.bytes);
        Outcome o = rebuild(damaged.bytes);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_TRUE(onlySourceRecords(o.written));
        if (o.exitCode == 0) {
            // Damage to one page costs that page, not the file.
            EXPECT_GT(o.written.size(), whole.written.size() / 2);
        } else {
            // A failing run must write nothing at all.
            EXPECT_TRUE(o.written.empty());
        }
    }
}

// Header and index bytes of a few pages set at random, a few hundred times.
// The tool writes exactly the records the reader returns when it is ok and
// holds a key record.
TEST(WalletRebuildHeaderDamage, RandomHeaderBytesNeverInventRecords) {
    const Pages& clean = cleanFile();
    // A fixed seed makes every run produce the same 400 variants.
    std::mt19937 rng(7031);
    // Returns a uniform value in [0, n-1], so n must be at least 1.
    auto pick = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); };
    int rebuilt = 0;
    for (int variant = 0; variant < 400; ++variant) {
        Pages f = clean;
        // Each variant damages one to three pages, with one to four byte edits on each.
        for (std::uint32_t pages = 1 + pick(3); pages > 0; --pages) {
            // Picks a page from 1 to count-1, so page 0 is never edited.
            std::uint32_t p = 1 + pick(f.count() - 1);
            // The header, and the item index as far as the page's own count reaches.
            std::uint32_t span = std::min<std::uint32_t>(kPage, 26 + 2 * f.entries(p));
            for (std::uint32_t edits = 1 + pick(4); edits > 0; --edits) {
                std::uint32_t at = pick(span);
                // Each edit sets a random byte, flips one bit, or adds or subtracts 1, wrapping
                // around in uint8.
                switch (pick(3)) {
                case 0: f.put8(p, at, std::uint8_t(pick(256))); break;
                case 1: f.put8(p, at, std::uint8_t(f.get8(p, at) ^ (1u << pick(8)))); break;
                default: f.put8(p, at, std::uint8_t(f.get8(p, at) + 1 - 2 * pick(2))); break;
                }
            }
        }
        SCOPED_TRACE("variant " + std::to_string(variant));
        // The records the tool would write, without a database write per variant.
        wallet::WalletReadResult r = wallet::readWalletRecords(
            wallet::WalletImage::fromBytes({reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()},
                                           f.bytes.size()));
        // Variants the reader rejects, or that hold no key records, are skipped, because the tool
        // would not write them.
        if (!r.ok || r.keyRecords == 0) continue;
        ASSERT_TRUE(onlySourceRecords(toRecords(r.records)));
        ++rebuilt;
    }
    // Most damage leaves most of the tree readable.
    EXPECT_GT(rebuilt, 250);
}

} // namespace
} // namespace quorvex::test
