// The page-reading core: image checks, walk order, damaged pages and limits.
#include <gtest/gtest.h>

#include <functional>

#include "bdbpage/page_reader.h"
#include "rebuild_reader.h"
#include "test_support.h"
#include "wallet_fixtures.h"

namespace quorvex::test {
namespace {

using wallet::WalletImage;
using wallet::WalletImageStatus;
using wallet::WalletReadResult;

WalletImage imageOf(PageImage& img) {
    return WalletImage::fromBytes(img.bytes(), img.bytes().size());
}

WalletReadResult readImage(PageImage& img) {
    return wallet::readWalletRecords(imageOf(img));
}

std::vector<std::string> keysOf(const WalletReadResult& r) {
    std::vector<std::string> keys;
    for (const auto& rec : r.records) keys.emplace_back(rec.key);
    return keys;
}

// One leaf under the meta page: the smallest readable file.
PageImage singleLeaf(std::uint32_t pageSize = 512, bool bigEndian = false) {
    // Page 0 becomes the meta page and page 1 the leaf. The "root" cases below rewrite the meta
    // root field at offset 88, which shows that setMeta(1) names page 1 as the root.
    PageImage img(pageSize, 2, bigEndian);
    img.setMeta(1);
    // One pair, key "a" with value "1", so a readable copy of this image yields exactly the keys
    // {"a"}.
    img.setLeaf(1, {Item{"a"}, Item{"1"}});
    return img;
}

// One row of the damage table. build makes the image in the requested byte order, and ok says
// whether reading must succeed. keys and skippedOverflow are compared only when ok is true.
struct DamageCase {
    const char* name;
    std::function<PageImage(bool bigEndian)> build;
    bool ok;
    std::vector<std::string> keys; // expected, in walk order
    // Expected count of skipped overflow values. In the table it is 1 for the overflow value and
    // for the deleted value, and 0 in every other row.
    int skippedOverflow;
};

// Damage libdb never writes. Broken meta pages make the file unreadable;
// damage inside the tree only skips what it touches.
const std::vector<DamageCase>& damageCases() {
    // Built once and reused. Each lambda starts from a fresh image, so no two cases share damage.
    static const std::vector<DamageCase> cases = {
        {"bad magic", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 12, 0x00061561); return i; }, false, {}, 0},
        {"page size 256", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 20, 256); return i; }, false, {}, 0},
        {"page size 768", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 20, 768); return i; }, false, {}, 0},
        {"page size 3000", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 20, 3000); return i; }, false, {}, 0},
        {"page size 98304", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 20, 98304); return i; }, false, {}, 0},
        {"page size 131072", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 20, 131072); return i; }, false, {}, 0},
        {"page size 512", [](bool be) { return singleLeaf(512, be); }, true, {"a"}, 0},
        {"page size 65536", [](bool be) { return singleLeaf(65536, be); }, true, {"a"}, 0},
        {"root 0", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 88, 0); return i; }, false, {}, 0},
        {"root equal to the page count", [](bool be) { auto i = singleLeaf(512, be); i.put32(0, 88, 2); return i; }, false, {}, 0},
        {"root of a one-page file",
         [](bool be) {
             // A single page: setMeta(1) names root page 1, which equals the page count of 1, so
             // the file is refused just like the "root equal to the page count" row.
             PageImage i(512, 1, be);
             i.setMeta(1);
             return i;
         },
         false, {}, 0},
        {"encryption byte", [](bool be) { auto i = singleLeaf(512, be); i.put8(0, 24, 1); return i; }, false, {}, 0},
        {"checksum flag", [](bool be) { auto i = singleLeaf(512, be); i.put8(0, 26, 1); return i; }, false, {}, 0},
        {"other meta flags", [](bool be) { auto i = singleLeaf(512, be); i.put8(0, 26, 0x20); return i; }, true, {"a"}, 0},
        {"index past the page end",
         [](bool be) {
             // Starts from the healthy single leaf, so the entry count at page offset 20 is the
             // only difference from the readable case.
             auto i = singleLeaf(512, be);
             i.put16(1, 20, 244); // 26 + 2 * 244 = 514 > 512
             return i;
         },
         true, {}, 0},
        {"index running into the items",
         [](bool be) {
             // Built as a shared-key leaf so the index and item layout differ from the plain leaf
             // used elsewhere.
             PageImage i(512, 2, be);
             i.setMeta(1);
             i.setSharedLeaf(1, Item{"a"}, Item{"1"}, 1);
             i.put16(1, 20, 243); // 26 + 486 = 512: inside the page, but past the free-space offset
             return i;
         },
         true, {}, 0},
        {"entry count raised into the free space",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.put16(1, 20, 4); // the extra slots read 0, below the free-space offset
             return i;
         },
         true, {}, 0},
        {"extra slots naming real items",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}});
             // Stale index bytes past the count: a key and a value taken the wrong way round.
             i.put16(1, 34, i.itemOffset(1, 3));
             i.put16(1, 36, i.itemOffset(1, 0));
             // A count of 6 pulls both stale slots into the index. The expected keys are empty, so
             // the whole leaf is dropped, not just the bad pairs.
             i.put16(1, 20, 6);
             return i;
         },
         true, {}, 0},
        {"entry count lowered to an odd number",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}});
             i.put16(1, 20, 3); // the last value is left unnamed: a gap
             return i;
         },
         true, {}, 0},
        {"item offset below the free-space offset",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}});
             // Slot 1 at offset 28 belongs to the first pair's value. Pointing it 4 bytes below
             // the lowest item lands it in free space.
             i.put16(1, 28, std::uint16_t(i.itemOffset(1, 3) - 4));
             return i;
         },
         true, {}, 0},
        {"item offset into another item",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{std::string("xx\x01\x01\0z", 6)}, Item{"b"}, Item{"2"}});
             // Slot 1 moves 2 bytes into its own 6-byte item. The spot parses as an item yet
             // overlaps another one, and the expected result drops every key on the leaf.
             i.put16(1, 28, std::uint16_t(i.itemOffset(1, 1) + 2)); // reads as a 1-byte inline item
             return i;
         },
         true, {}, 0},
        {"free-space offset past the first item",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // Offset 22 holds the free-space offset. Raising it one byte past the start of the
             // lowest item leaves that item partly inside free space.
             i.put16(1, 22, std::uint16_t(i.itemOffset(1, 1) + 1));
             return i;
         },
         true, {}, 0},
        {"free-space offset past the page end",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // 600 lies past a 512-byte page, so the free-space offset cannot be valid.
             i.put16(1, 22, 600);
             return i;
         },
         true, {}, 0},
        {"gap between items",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}});
             // The free-space offset and slot 3 both drop by 4 together, so free space still ends
             // at the lowest slot. The expected empty result shows this layout is still rejected.
             i.put16(1, 22, std::uint16_t(i.itemOffset(1, 3) - 4));
             i.put16(1, 32, std::uint16_t(i.itemOffset(1, 3) - 4)); // the last value moved down 4 bytes
             return i;
         },
         true, {}, 0},
        {"padding up to 3 bytes between items",
         [](bool be) {
             PageImage i(512, 2, be);
             i.setMeta(1);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}});
             // Items written 3 bytes further down each, as if aligned.
             std::vector<std::uint8_t>& b = i.bytes();
             // low is where item 3, the lowest item, starts. With four 4-byte items packed against
             // the page end, low is 496.
             std::uint32_t low = i.itemOffset(1, 3);
             // Page 1 begins at image byte 512, so this copies the packed items out before they
             // are spread apart.
             std::vector<std::uint8_t> items(b.begin() + 512 + low, b.begin() + 1024);
             // The spread items will reach down to 484, which is low - 12, so that whole stretch
             // is cleared first.
             std::fill(b.begin() + 512 + low - 12, b.begin() + 1024, 0);
             std::uint32_t at = 512;
             for (int k = 0; k < 4; ++k) {
                 // Each item takes a 7-byte step: 4 bytes of item and 3 of padding. Items land at
                 // 505, 498, 491 and 484, and slot k at 26 + 2k gets item k.
                 at -= 7;
                 std::copy_n(items.end() - 4 * (k + 1), 4, b.begin() + 512 + at);
                 i.put16(1, 26 + 2 * k, std::uint16_t(at));
             }
             // Free space now ends at 484, the lowest item. Only the padding differs from a packed
             // leaf, and both keys are still read.
             i.put16(1, 22, std::uint16_t(at));
             return i;
         },
         true, {"a", "b"}, 0},
        {"value item named twice",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}});
             // Slot 3 at offset 32 is the second pair's value. Naming item 1 gives both pairs one
             // value item, and the leaf yields nothing.
             i.put16(1, 32, i.itemOffset(1, 1));
             return i;
         },
         true, {}, 0},
        {"key item shared by pairs that are not neighbours",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}, Item{"c"}, Item{"3"}});
             // Slot 4 at offset 34 is the third pair's key. Naming item 0 shares key "a" between
             // the first and third pairs. A key shared by consecutive pairs is accepted in the
             // last row of the table, but this leaf yields nothing.
             i.put16(1, 34, i.itemOffset(1, 0));
             return i;
         },
         true, {}, 0},
        {"item of an unknown type",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // The second Item argument is the item type, as the overflow (3) and deleted (0x81)
             // rows below use it. 7 is the unknown type here.
             i.setLeaf(1, {Item{"a"}, Item{"1", 7}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {}, 0},
        {"leaf above the leaf level",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // Offset 24 is the page level. A leaf marked level 2 directly under the meta root is
             // not read.
             i.put8(1, 24, 2);
             return i;
         },
         true, {}, 0},
        {"internal page at the leaf level",
         [](bool be) {
             PageImage i(512, 3, be);
             i.setMeta(1);
             // The third setInternal argument is the level. An internal page at level 1 is
             // refused, so leaf 2 is never reached.
             i.setInternal(1, {2}, 1);
             i.setLeaf(2, {Item{"b"}, Item{"2"}});
             return i;
         },
         true, {}, 0},
        {"odd entry count",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // Five items: the trailing unpaired key "c" is dropped while the two full pairs are
             // kept. Compare the lowered count above, where the unnamed item makes the whole leaf
             // go.
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}, Item{"c"}});
             return i;
         },
         true, {"a", "b"}, 0},
        {"one entry",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // A lone key forms no pair, so nothing is read.
             i.setLeaf(1, {Item{"a"}});
             return i;
         },
         true, {}, 0},
        {"empty key",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // The pair with an empty key is skipped, but the next pair on the same leaf is still
             // read.
             i.setLeaf(1, {Item{""}, Item{"1"}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {"b"}, 0},
        {"overflow key",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // An overflow key (type 3, nine zero bytes) skips its pair. Unlike an overflow value,
             // it is not counted in skippedOverflow.
             i.setLeaf(1, {Item{std::string(9, '\0'), 3}, Item{"1"}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {"b"}, 0},
        {"deleted key",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // A deleted key skips only its own pair and is not counted either.
             i.setLeaf(1, {Item{"a", 0x81}, Item{"1"}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {"b"}, 0},
        {"key past the page end",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // The third Item argument pushes the key past the page end. Unlike the skipped-key
             // rows, this costs the whole leaf.
             i.setLeaf(1, {Item{"a", 1, 600}, Item{"1"}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {}, 0},
        {"item offset past the page end",
         [](bool be) {
             auto i = singleLeaf(512, be);
             i.setLeaf(1, {Item{"a"}, Item{"1"}, Item{"b"}, Item{"2"}});
             // Slot 0 at offset 26 is the first key.
             i.put16(1, 26, 510); // 510 + 3 > 512
             i.put16(1, 32, 511); // the second pair's value
             return i;
         },
         true, {}, 0},
        {"overflow value",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // An overflow value drops its pair and adds 1 to skippedOverflow.
             i.setLeaf(1, {Item{"a"}, Item{std::string(9, '\0'), 3}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {"b"}, 1},
        {"deleted value",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // A deleted value is counted in skippedOverflow too, just as the overflow value is.
             i.setLeaf(1, {Item{"a"}, Item{"1", 0x81}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {"b"}, 1},
        {"value past the page end",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // A value reaching past the page end drops the whole leaf, like the key case.
             i.setLeaf(1, {Item{"a"}, Item{"1", 1, 1000}, Item{"b"}, Item{"2"}});
             return i;
         },
         true, {}, 0},
        {"empty value",
         [](bool be) {
             auto i = singleLeaf(512, be);
             // An empty value is kept, unlike an empty key.
             i.setLeaf(1, {Item{"a"}, Item{""}});
             return i;
         },
         true, {"a"}, 0},
        {"cycle between internal pages",
         [](bool be) {
             PageImage i(512, 6, be);
             i.setMeta(1);
             // Page 2 names the root, itself, page 5 and leaf 3, and page 5 names page 2 and leaf
             // 3 again. The expected keys still list each leaf once.
             i.setInternal(1, {2, 5}, 3);
             i.setInternal(2, {1, 3, 4, 2, 5});
             i.setInternal(5, {2, 3});
             i.setLeaf(3, {Item{"c"}, Item{"3"}});
             i.setLeaf(4, {Item{"d"}, Item{"4"}});
             return i;
         },
         true, {"c", "d"}, 0},
        {"children of the wrong type or level",
         [](bool be) {
             PageImage i(512, 7, be);
             i.setMeta(1);
             // Only page 2 is an internal page one level below the root, so leaf 6 is read through
             // it alone. Page 4 also names leaf 6, yet no second "x" appears.
             i.setInternal(1, {2, 3, 4, 5}, 3);
             i.setInternal(2, {6});
             i.setLeaf(3, {Item{"leaf"}, Item{"under level 3"}}); // two levels down
             i.setInternal(4, {6}, 3);                             // same level
             i.setSubMeta(5, 6);                                   // a meta page
             i.setLeaf(6, {Item{"x"}, Item{"1"}});
             return i;
         },
         true, {"x"}, 0},
        {"children zero or out of range",
         [](bool be) {
             PageImage i(512, 3, be);
             i.setMeta(1);
             // 0 is the meta page, and 99 and 3 are not below the page count of 3. Only leaf 2 is
             // read.
             i.setInternal(1, {0, 99, 2, 3});
             i.setLeaf(2, {Item{"b"}, Item{"2"}});
             return i;
         },
         true, {"b"}, 0},
        {"internal item past the page end",
         [](bool be) {
             PageImage i(512, 3, be);
             i.setMeta(1);
             i.setInternal(1, {2});
             // The lone child slot now points at an item that overruns the page. The internal page
             // is dropped, and leaf 2 is never reached.
             i.put16(1, 26, 505); // 505 + 8 > 512
             i.setLeaf(2, {Item{"b"}, Item{"2"}});
             return i;
         },
         true, {}, 0},
        {"page of another type",
         [](bool be) {
             PageImage i(512, 3, be);
             i.setMeta(1);
             i.setInternal(1, {2});
             i.setLeaf(2, {Item{"b"}, Item{"2"}});
             // Offset 25 is the page type. Leaf 2 re-typed as an overflow page is not read.
             i.put8(2, 25, 7); // an overflow page
             return i;
         },
         true, {}, 0},
        {"record order over a 3-leaf tree",
         [](bool be) {
             PageImage i(512, 5, be);
             i.setMeta(1);
             // The expected order c1 c2 b1 b2 a1 a2 shows that children are walked from last to
             // first, while pairs inside a leaf keep their index order.
             i.setInternal(1, {2, 3, 4});
             i.setLeaf(2, {Item{"a1"}, Item{"1"}, Item{"a2"}, Item{"2"}});
             i.setLeaf(3, {Item{"b1"}, Item{"1"}, Item{"b2"}, Item{"2"}});
             i.setLeaf(4, {Item{"c1"}, Item{"1"}, Item{"c2"}, Item{"2"}});
             return i;
         },
         true, {"c1", "c2", "b1", "b2", "a1", "a2"}, 0},
        {"shared key item (on-page duplicates)",
         [](bool be) {
             PageImage i(512, 2, be);
             i.setMeta(1);
             // Three pairs point at one key item, and each still yields a "dup" record.
             i.setSharedLeaf(1, Item{"dup"}, Item{"v"}, 3);
             return i;
         },
         true, {"dup", "dup", "dup"}, 0},
    };
    return cases;
}

// Every row runs in both byte orders with the same expectations, so no check may hold for only one
// order.
TEST(WalletPageReader, DamagedImagesFollowThePageRules) {
    for (const auto& c : damageCases()) {
        SCOPED_TRACE(c.name);
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
            PageImage img = c.build(bigEndian);
            WalletReadResult r = readImage(img);
            EXPECT_EQ(r.ok, c.ok);
            // A refused image has no records or counters worth comparing.
            if (!c.ok) continue;
            EXPECT_EQ(keysOf(r), c.keys);
            EXPECT_EQ(r.skippedOverflow, c.skippedOverflow);
        }
    }
}

TEST(WalletPageReader, MetaFailuresNameTheirCause) {
    struct Case {
        std::function<void(PageImage&)> damage;
        WalletImageStatus status;
    } cases[] = {
        {[](PageImage& i) { i.put32(0, 12, 0); }, WalletImageStatus::BadMagic},
        {[](PageImage& i) { i.put32(0, 20, 1024 + 512); }, WalletImageStatus::BadPageSize},
        {[](PageImage& i) { i.put32(0, 88, 0); }, WalletImageStatus::BadRoot},
        {[](PageImage& i) { i.put8(0, 24, 1); }, WalletImageStatus::Encrypted},
        {[](PageImage& i) { i.put8(0, 26, 1); }, WalletImageStatus::Checksummed},
        {[](PageImage&) {}, WalletImageStatus::Ok},
    };
    for (auto& c : cases) {
        // A fresh image per case, so each damage is seen on its own.
        PageImage img = singleLeaf();
        c.damage(img);
        WalletImage image = imageOf(img);
        EXPECT_EQ(image.status(), c.status);
        // Size and completeness are known once 512 bytes were read.
        EXPECT_EQ(image.bytesRead(), 1024u);
        // Complete here because fromBytes received the whole image length.
        EXPECT_TRUE(image.complete());
    }
}

TEST(WalletPageReader, BigEndianMatchesLittleEndian) {
    auto build = [](bool be) {
        PageImage i(512, 6, be);
        i.setMeta(1);
        // The master tree holds one pair whose value points at sub-meta page 2. That page roots
        // the tree at internal page 3 with leaves 4 and 5.
        i.setSharedLeaf(1, Item{walletKey("", "main")}, Item{pointerValue(2)}, 1);
        i.setSubMeta(2, 3);
        i.setInternal(3, {4, 5});
        i.setLeaf(4, {Item{walletKey("ckey", "a")}, Item{"1"}, Item{"b"}, Item{std::string(9, '\0'), 3}});
        i.setLeaf(5, {Item{walletKey("name", "c")}, Item{"3"}, Item{"d"}, Item{"4"}});
        return i;
    };
    PageImage le = build(false), be = build(true);
    // The two builds must differ in their bytes, or the second byte order would not really be
    // exercised.
    EXPECT_NE(le.bytes(), be.bytes());
    WalletImage beImage = imageOf(be);
    ASSERT_TRUE(beImage.ok());
    // The byte order is detected from the meta page, not given by the caller.
    EXPECT_TRUE(beImage.bigEndian());
    WalletReadResult a = readImage(le), b = readImage(be);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    // Whole records are compared, not just keys, so values must decode identically in both orders.
    EXPECT_EQ(toRecords(a.records), toRecords(b.records));
    // Leaf 5 comes before leaf 4, and neither the master pair nor the overflow pair "b" appears.
    EXPECT_EQ(keysOf(b), (std::vector<std::string>{walletKey("name", "c"), "d", walletKey("ckey", "a")}));
    EXPECT_EQ(b.skippedOverflow, 1);
    // Only the ckey record counts as a key record; the name record does not.
    EXPECT_EQ(b.keyRecords, 1);
}

TEST(WalletPageReader, NamedSubDatabaseIsFoundThroughItsMetaPage) {
    PageImage i(512, 4);
    i.setMeta(1);
    // The master leaf maps "main" to page 2, whose sub-meta names root 3.
    i.setLeaf(1, {Item{"main"}, Item{pointerValue(2)}});
    i.setSubMeta(2, 3);
    i.setLeaf(3, {Item{"x"}, Item{"1"}});
    WalletReadResult r = readImage(i);
    ASSERT_TRUE(r.ok);
    // The master tree's own pair is not a record.
    EXPECT_EQ(keysOf(r), std::vector<std::string>{"x"});
}

TEST(WalletPageReader, MasterRootIsNeverASubDatabaseRoot) {
    PageImage i(512, 5);
    i.setMeta(1);
    // "self" points straight at the master root, and "back" points at meta page 4, which names the
    // master root again.
    i.setLeaf(1, {Item{"main"}, Item{pointerValue(2)}, Item{"self"}, Item{pointerValue(1)}, Item{"back"},
                  Item{pointerValue(4)}});
    i.setSubMeta(2, 3);
    i.setLeaf(3, {Item{"x"}, Item{"1"}});
    i.setSubMeta(4, 1); // a meta page naming the master root
    WalletImage image = imageOf(i);
    wallet::WalletTreeWalker walker(image);
    walker.findSubDatabaseRoots(image.rootPage());
    // Only page 3 is collected. Neither route back to page 1 becomes a sub-database root, so the
    // master pairs are never read as records.
    EXPECT_EQ(walker.roots(), std::vector<std::uint32_t>{3});
    EXPECT_EQ(keysOf(readImage(i)), std::vector<std::string>{"x"});
}

TEST(WalletPageReader, PointerFallsBackToTheFilesByteOrder) {
    // Bytes 00 00 01 00: big-endian 256 names a meta page with root 0, so the
    // little-endian reading, 65536, is tried next.
    PageImage i(512, 65537);
    i.setMeta(1);
    i.setLeaf(1, {Item{"main"}, Item{std::string("\0\0\x01\0", 4)}});
    // Page 256 holds a sub-meta with root 0, so the big-endian reading of the pointer leads
    // nowhere usable.
    i.setSubMeta(256, 0);
    i.setSubMeta(65536, 3);
    i.setLeaf(3, {Item{"x"}, Item{"1"}});
    WalletReadResult r = readImage(i);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(keysOf(r), std::vector<std::string>{"x"});
}

TEST(WalletPageReader, TreeWithoutPointersIsWalkedFromTheMetaRoot) {
    PageImage plain(512, 3);
    plain.setMeta(1);
    plain.setInternal(1, {2});
    // The values are 3 and 5 bytes long, so neither can pass as a 4-byte page pointer, and the
    // walk starts from the meta root instead.
    plain.setLeaf(2, {Item{"a"}, Item{"123"}, Item{"b"}, Item{"12345"}});
    EXPECT_EQ(keysOf(readImage(plain)), (std::vector<std::string>{"a", "b"}));

    // A 4-byte value that names a btree page is taken as a sub-database root,
    // and the meta root is then not walked.
    PageImage lookalike(512, 3);
    lookalike.setMeta(1);
    lookalike.setLeaf(1, {Item{"a"}, Item{"x"}, Item{"n"}, Item{pointerValue(2)}});
    lookalike.setLeaf(2, {Item{"z"}, Item{"1"}});
    // The master leaf's own pairs, including "a" with "x", are not records; only the
    // sub-database's "z" is read.
    EXPECT_EQ(keysOf(readImage(lookalike)), std::vector<std::string>{"z"});
}

TEST(WalletPageReader, RootNamedTwiceIsWalkedTwice) {
    PageImage i(512, 4);
    i.setMeta(1);
    // Both names point at the same sub-meta page. Its tree is walked once per name, so "x" comes
    // back twice.
    i.setLeaf(1, {Item{"one"}, Item{pointerValue(2)}, Item{"two"}, Item{pointerValue(2)}});
    i.setSubMeta(2, 3);
    i.setLeaf(3, {Item{"x"}, Item{"1"}});
    EXPECT_EQ(keysOf(readImage(i)), (std::vector<std::string>{"x", "x"}));
}

TEST(WalletPageReader, KeyAndSeedRecordsAreCountedByExactName) {
    // A 4096-byte page holds all eighteen pairs on one leaf.
    PageImage i(4096, 2);
    i.setMeta(1);
    std::vector<Item> items;
    auto add = [&](const std::string& key) {
        items.push_back(Item{key});
        items.push_back(Item{"v"});
    };
    for (const char* t : {"key", "wkey", "ckey", "zkey", "czkey", "sapzkey", "csapzkey", "hdseed", "chdseed"})
        add(walletKey(t, "id"));
    // The bare name is counted too, which brings the expected total to 10.
    add(std::string("\x04" "ckey")); // name with nothing after it
    add(walletKey("keymeta", "id"));
    add(walletKey("mkey", "id"));
    add(walletKey("name", "id"));
    add(std::string("\x01k"));             // length byte 1
    add(std::string("\x15") + "ckey" + std::string(20, 'x')); // length byte 21
    add(std::string("\x08" "ckey"));       // shorter than its declared name
    add(std::string("\x04" "CKEY"));
    i.setLeaf(1, items);
    WalletReadResult r = readImage(i);
    ASSERT_TRUE(r.ok);
    // Every pair is still a record, whether or not it counts as a key record.
    EXPECT_EQ(r.records.size(), items.size() / 2);
    // The ten are the nine loop names plus the bare "\x04" "ckey". keymeta, mkey, name, the
    // length-1 and length-21 names, the one shorter than its length byte and the upper-case one
    // are not counted.
    EXPECT_EQ(r.keyRecords, 10);
}

TEST(WalletPageReader, IsRecordTypeComparesLengthAndBytes) {
    const auto* name = reinterpret_cast<const std::uint8_t*>("ckeyx");
    // True only when the given length equals the name's length and the bytes match. Extra bytes
    // beyond the length are ignored.
    EXPECT_TRUE(wallet::isRecordType(4, name, "ckey"));
    EXPECT_FALSE(wallet::isRecordType(5, name, "ckey"));
    EXPECT_FALSE(wallet::isRecordType(3, name, "ckey"));
    EXPECT_FALSE(wallet::isRecordType(4, name, "ckez"));
}

// Counts what the walks hand over, without keeping millions of records.
class CountingVisitor final : public wallet::WalletPairVisitor {
public:
    // Counts pairs only, so the limit tests can hand over millions without storing them.
    void onPair(const wallet::WalletLeafPair&) override { ++pairs; }
    std::uint64_t pairs = 0;
};

TEST(WalletPageReader, PageVisitLimitAllowsExactly600000) {
    PageImage atLimit = visitLimitImage(false);
    PageImage over = visitLimitImage(true);
    // The over-limit image stays under 5 MiB, so the limit trips on page visits rather than on
    // image size.
    EXPECT_LT(over.bytes().size(), 5u << 20);

    WalletImage a = imageOf(atLimit);
    CountingVisitor va;
    EXPECT_TRUE(wallet::walkWalletRecords(a, va));

    WalletImage b = imageOf(over);
    CountingVisitor vb;
    // The over-limit image fails both the visitor walk and the full read.
    EXPECT_FALSE(wallet::walkWalletRecords(b, vb));
    EXPECT_FALSE(wallet::readWalletRecords(b).ok);

    // The walker's own counter stops on the 600,001st visit.
    wallet::WalletTreeWalker walker(b);
    walker.findSubDatabaseRoots(b.rootPage());
    ASSERT_EQ(walker.roots().size(), 9836u);
    // All roots share one walker and one visitor, so page visits add up across roots until the
    // limit trips.
    for (std::uint32_t root : walker.roots()) walker.walkTree(root, vb);
    EXPECT_TRUE(walker.aborted());
    // The counter reaches one past the limit, counting the visit that crossed it.
    EXPECT_EQ(walker.pageVisits(), wallet::kWalletPageVisitLimit + 1);
}

TEST(WalletPageReader, LeafPairLimitAllowsExactly4000000) {
    PageImage atLimit = pairLimitImage(false);
    PageImage over = pairLimitImage(true);
    EXPECT_LT(over.bytes().size(), 512u << 10);

    WalletImage a = imageOf(atLimit);
    CountingVisitor va;
    EXPECT_TRUE(wallet::walkWalletRecords(a, va));
    EXPECT_EQ(va.pairs, 2000u * 1999u); // the master leaf's pairs are pointers, not records

    WalletImage b = imageOf(over);
    CountingVisitor vb;
    EXPECT_FALSE(wallet::walkWalletRecords(b, vb));
    // The walk stops before every pair has been handed over.
    EXPECT_LT(vb.pairs, 2000u * 1999u);
}

TEST(WalletPageReader, LimitsCanBeNarrowedForCallers) {
    PageImage img(512, 5);
    img.setMeta(1);
    img.setInternal(1, {2, 3, 4});
    for (std::uint32_t p : {2u, 3u, 4u}) img.setLeaf(p, {Item{"k"}, Item{"v"}});
    WalletImage image = imageOf(img);
    CountingVisitor v;
    // The braces give the page-visit limit, then the leaf-pair limit. Both limits are inclusive:
    // the exact total passes and one less fails.
    EXPECT_TRUE(wallet::walkWalletRecords(image, v, {8, 100}));      // 4 + 4 visits
    EXPECT_FALSE(wallet::walkWalletRecords(image, v, {7, 100}));
    EXPECT_TRUE(wallet::walkWalletRecords(image, v, {100, 6}));      // 3 + 3 pairs
    EXPECT_FALSE(wallet::walkWalletRecords(image, v, {100, 5}));
}

TEST(WalletImageLoad, ReadsUpToTheCapAndLeavesTheFileAlone) {
    TempDir dir;
    PageImage img(512, 4);
    img.setMeta(1);
    img.setInternal(1, {2, 3});
    img.setLeaf(2, {Item{"near"}, Item{"1"}});
    img.setLeaf(3, {Item{"far"}, Item{"2"}});
    writeFile(dir / "w.dat", img.str());

    // A 1 MiB cap is far above the 2048-byte file, so the whole file is read.
    WalletImage whole = WalletImage::load((dir / "w.dat").string(), 1 << 20);
    ASSERT_TRUE(whole.ok());
    EXPECT_TRUE(whole.complete());
    EXPECT_EQ(whole.bytesRead(), 2048u);

    // A cap inside page 3 leaves a partial page, which does not exist.
    WalletImage capped = WalletImage::load((dir / "w.dat").string(), 1800);
    ASSERT_TRUE(capped.ok());
    EXPECT_FALSE(capped.complete());
    EXPECT_EQ(capped.bytesRead(), 1800u);
    EXPECT_EQ(capped.fileSize(), 2048u);
    // 1800 bytes hold 3 whole 512-byte pages. Leaf 3 ("far") is past the end and is never read.
    EXPECT_EQ(capped.pageCount(), 3u);
    WalletReadResult r = wallet::readWalletRecords(capped);
    EXPECT_TRUE(r.ok);
    // The read succeeds but is marked incomplete, carrying the image's incomplete state through.
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(keysOf(r), std::vector<std::string>{"near"});

    // Loading with any cap leaves the file's bytes unchanged.
    EXPECT_EQ(readFile(dir / "w.dat"), img.str());
}

TEST(WalletImageLoad, UnreadableSourcesAreNotOk) {
    TempDir dir;
    // 511 bytes is one byte short of the smallest 512-byte page.
    writeFile(dir / "511", std::string(511, '\0'));
    PageImage img = singleLeaf();
    writeFile(dir / "good", img.str());

    EXPECT_EQ(WalletImage::load((dir / "missing").string(), 1 << 20).status(), WalletImageStatus::CannotOpen);
    // A directory path reports the same status as a missing file.
    EXPECT_EQ(WalletImage::load(dir.str(), 1 << 20).status(), WalletImageStatus::CannotOpen);
    EXPECT_EQ(WalletImage::load((dir / "511").string(), 1 << 20).status(), WalletImageStatus::TooSmall);
    // A cap of 511 is below one page even though the file itself is large enough.
    EXPECT_EQ(WalletImage::load((dir / "good").string(), 511).status(), WalletImageStatus::TooSmall);
    // A 512-byte cap reads only the meta page. Root page 1 then lies beyond the page count of 1,
    // so the root check fails before any leaf.
    EXPECT_EQ(WalletImage::load((dir / "good").string(), 512).status(), WalletImageStatus::BadRoot);
    EXPECT_FALSE(wallet::readSourceWallet((dir / "missing").string(), 1 << 20).ok);
    EXPECT_TRUE(wallet::readSourceWallet((dir / "good").string(), 1 << 20).ok);
}

} // namespace
} // namespace quorvex::test
