// Seeded random damage to real and hand-built files: the reader must end,
// stay inside the image and keep its result consistent. The libFuzzer target
// explores further; this keeps a fixed slice of that in every test run.
#include <gtest/gtest.h>

#include <random>

#include "rebuild_reader.h"
#include "test_support.h"
#include "wallet_fixtures.h"

namespace quorvex::test {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::vector<std::uint8_t>> seeds() {
    std::vector<std::vector<std::uint8_t>> out;
    TempDir dir;
    Records records = sampleWalletRecords(150);
    records.emplace_back(walletKey("tx", "big"), std::string(1500, 'o'));
    writeBdbFile(dir / "le.dat", records, {"main", 1234, 512});
    writeBdbFile(dir / "be.dat", records, {"", 4321, 1024});
    out.push_back(bytesOf(readFile(dir / "le.dat")));
    out.push_back(bytesOf(readFile(dir / "be.dat")));

    PageImage tree(512, 6);
    tree.setMeta(1);
    tree.setLeaf(1, {Item{"main"}, Item{pointerValue(2)}});
    tree.setSubMeta(2, 3);
    tree.setInternal(3, {4, 5});
    tree.setLeaf(4, {Item{walletKey("ckey", "a")}, Item{"1"}, Item{"b"}, Item{std::string(9, '\0'), 3}});
    tree.setLeaf(5, {Item{walletKey("hdseed", "c")}, Item{"3"}});
    out.push_back(tree.bytes());
    return out;
}

void mutate(std::vector<std::uint8_t>& b, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int edits = 1 + int(pick(8));
    for (int e = 0; e < edits; ++e) {
        switch (pick(6)) {
        case 0: b[pick(b.size())] ^= std::uint8_t(1u << pick(8)); break;
        case 1: b[pick(b.size())] = std::uint8_t(pick(256)); break;
        case 2: { // an extreme 16-bit field: counts and offsets
            std::size_t at = pick(b.size() - 1);
            std::uint16_t v = std::uint16_t(std::array<unsigned, 5>{0, 1, 0xFFFF, 0x7FFF, unsigned(pick(65536))}[pick(5)]);
            b[at] = std::uint8_t(v);
            b[at + 1] = std::uint8_t(v >> 8);
            break;
        }
        case 3: { // a page copied over another: cycles and repeated roots
            std::size_t page = 512, pages = b.size() / page;
            if (pages < 2) break;
            std::size_t from = pick(pages), to = pick(pages);
            std::copy_n(b.begin() + from * page, page, b.begin() + to * page);
            break;
        }
        case 4: b.resize(std::max<std::size_t>(1, pick(b.size() + 1))); break;
        default: { // a small page number in a 32-bit field
            std::size_t at = pick(b.size() - 3);
            std::uint32_t v = std::uint32_t(pick(b.size() / 512 + 2));
            for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * (pick(2) ? i : 3 - i)));
            break;
        }
        }
        if (b.size() < 4) return;
    }
}

TEST(WalletReaderMutations, DamagedFilesNeverBreakTheReader) {
    std::mt19937 rng(20240611);
    int readable = 0, runs = 0;
    for (const auto& seed : seeds()) {
        for (int i = 0; i < 1500; ++i) {
            std::vector<std::uint8_t> b = seed;
            mutate(b, rng);
            wallet::WalletReadResult r = wallet::readWalletRecords(wallet::WalletImage::fromBytes(b, b.size()));
            ++runs;
            if (!r.ok) continue;
            ++readable;
            ASSERT_LE(std::size_t(r.keyRecords), r.records.size());
            ASSERT_GE(r.skippedOverflow, 0);
            for (const auto& rec : r.records) {
                ASSERT_FALSE(rec.key.empty());
                ASSERT_LE(rec.key.size() + rec.value.size(), r.image.pageSize());
            }
        }
    }
    // Most single edits leave the meta page alone, so most runs still read.
    EXPECT_GT(readable, runs / 4);
}

} // namespace
} // namespace quorvex::test
