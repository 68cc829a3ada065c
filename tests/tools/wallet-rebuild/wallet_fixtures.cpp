/*
 * Builds the wallet files for the rebuild tests in two ways. Real btree files are written and read
 * back through libdb: writeBdbFile puts records in list order, and readBdbFile walks them back
 * with a cursor. Hand-made images come from PageImage, which starts as a zero-filled buffer of
 * whole pages. Its put helpers write fields in the image's byte order, and the set* methods lay
 * out meta, leaf and internal pages from them. visitLimitImage and pairLimitImage use that to
 * build trees whose page visits or leaf pairs land exactly on a limit, or one past it.
 */
#include "wallet_fixtures.h"

#include <cstring>
#include <db.h>
#include <stdexcept>

namespace quorvex::test {

// Example: type "tx" with rest "big" gives the length byte 2, then "tx", then "big", six bytes in
// all.
std::string walletKey(const std::string& type, const std::string& rest) {
    return std::string(1, char(type.size())) + type + rest;
}

void writeBdbFile(const std::filesystem::path& path, const Records& records, const BdbFileOptions& options) {
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) throw std::runtime_error("db_create");
    // A null error file keeps libdb from printing its own error messages during the tests.
    db->set_errfile(db, nullptr);
    if (db->set_lorder(db, options.byteOrder) != 0) throw std::runtime_error("set_lorder");
    // A page size of 0 skips the call, leaving libdb's default.
    if (options.pageSize && db->set_pagesize(db, options.pageSize) != 0) throw std::runtime_error("set_pagesize");
    // An empty name opens the file's single unnamed database instead of a named one.
    const char* name = options.database.empty() ? nullptr : options.database.c_str();
    int rc = db->open(db, nullptr, path.c_str(), name, DB_BTREE, DB_CREATE, 0600);
    if (rc != 0) {
        // A handle whose open failed still has to be closed before the throw.
        db->close(db, 0);
        throw std::runtime_error(std::string("open: ") + db_strerror(rc));
    }
    for (const auto& [k, v] : records) {
        DBT key, data;
        std::memset(&key, 0, sizeof key);
        std::memset(&data, 0, sizeof data);
        key.data = const_cast<char*>(k.data());
        key.size = u_int32_t(k.size());
        data.data = const_cast<char*>(v.data());
        data.size = u_int32_t(v.size());
        // Records go in list order with flags 0.
        if (db->put(db, nullptr, &key, &data, 0) != 0) throw std::runtime_error("put");
    }
    if (db->close(db, 0) != 0) throw std::runtime_error("close");
}

Records readBdbFile(const std::filesystem::path& path, const std::string& database) {
    Records out;
    DB* db = nullptr;
    // Every failure path returns the empty result rather than throwing, so callers see an
    // unopenable file as zero records.
    if (db_create(&db, nullptr, 0) != 0) return out;
    db->set_errfile(db, nullptr);
    const char* name = database.empty() ? nullptr : database.c_str();
    if (db->open(db, nullptr, path.c_str(), name, DB_BTREE, DB_RDONLY, 0) != 0) {
        db->close(db, 0);
        return out;
    }
    DBC* cursor = nullptr;
    if (db->cursor(db, nullptr, &cursor, 0) == 0) {
        DBT key, data;
        std::memset(&key, 0, sizeof key);
        std::memset(&data, 0, sizeof data);
        // DB_NEXT walks the btree in key order, so the result is sorted by libdb's comparison
        // rather than by insertion order; each key and value is copied into owned strings before
        // the next get.
        while (cursor->get(cursor, &key, &data, DB_NEXT) == 0)
            out.emplace_back(std::string(static_cast<char*>(key.data), key.size),
                             std::string(static_cast<char*>(data.data), data.size));
        cursor->close(cursor);
    }
    db->close(db, 0);
    return out;
}

Records toRecords(const std::vector<wallet::WalletRecord>& records) {
    Records out;
    out.reserve(records.size());
    for (const auto& r : records) out.emplace_back(std::string(r.key), std::string(r.value));
    return out;
}

// Cycles through five record kinds by i % 5, so a count of 3000 gives 600 of each kind, then
// appends one hdseed and one version record, count + 2 in all. Ids start at 100000, so each stays
// six digits and distinct.
Records sampleWalletRecords(int count) {
    Records r;
    for (int i = 0; i < count; ++i) {
        std::string id = std::to_string(100000 + i);
        switch (i % 5) {
        case 0: r.emplace_back(walletKey("ckey", "pub" + id), "secret-" + id); break;
        case 1: r.emplace_back(walletKey("sapzkey", "ivk" + id), std::string("sk\0\x01", 4) + id); break;
        case 2: r.emplace_back(walletKey("name", "addr" + id), "label " + id); break;
        // Values for tx records are 40 to 56 copies of a single letter, varying with i.
        case 3: r.emplace_back(walletKey("tx", "hash" + id), std::string(40 + i % 17, char('a' + i % 26))); break;
        default: r.emplace_back(walletKey("keymeta", "pub" + id), std::string("\x0a\0\0\0", 4) + id); break;
        }
    }
    r.emplace_back(walletKey("hdseed", "seed"), "seed-bytes");
    r.emplace_back(walletKey("version", ""), "v1"); // not 4 bytes: stays a plain record
    return r;
}

// pageSize times pageCount bytes, all zero, so any field left unset reads as 0.
PageImage::PageImage(std::uint32_t pageSize, std::uint32_t pageCount, bool bigEndian)
    : pageSize_(pageSize), bigEndian_(bigEndian), bytes_(std::size_t(pageSize) * pageCount, 0) {}

void PageImage::put8(std::uint32_t page, std::uint32_t offset, std::uint8_t v) {
    // at() throws std::out_of_range for an offset past the image, so a bad layout fails loudly.
    bytes_.at(std::size_t(page) * pageSize_ + offset) = v;
}

void PageImage::put16(std::uint32_t page, std::uint32_t offset, std::uint16_t v) {
    std::uint8_t hi = std::uint8_t(v >> 8), lo = std::uint8_t(v);
    put8(page, offset, bigEndian_ ? hi : lo);
    put8(page, offset + 1, bigEndian_ ? lo : hi);
}

void PageImage::put32(std::uint32_t page, std::uint32_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // Example: 0x01020304 lands as 01 02 03 04 big-endian and 04 03 02 01 little-endian.
        int shift = bigEndian_ ? 24 - 8 * i : 8 * i;
        put8(page, offset + i, std::uint8_t(v >> shift));
    }
}

void PageImage::setMeta(std::uint32_t root) {
    put32(0, 12, 0x00053162);
    put32(0, 16, 9);
    put32(0, 20, pageSize_);
    put8(0, 25, 9);
    // The root page number goes at offset 88, the same place setSubMeta uses for a sub-database.
    put32(0, 88, root);
}

void PageImage::setSubMeta(std::uint32_t page, std::uint32_t root) {
    put32(page, 12, 0x00053162);
    put32(page, 20, pageSize_);
    put8(page, 25, 9);
    put32(page, 88, root);
}

// Items are packed downward from top: each takes a 3-byte header (16-bit length, type byte) plus
// its bytes, and the header offset is returned for the index. Example: 512-byte page, 10-byte
// item: size 13, top 512 becomes 499, returns 499. It throws if the item would reach below offset
// 26 plus its size.
std::uint32_t PageImage::writeItem(std::uint32_t page, std::uint32_t& top, const Item& item) {
    std::uint32_t size = 3 + std::uint32_t(item.bytes.size());
    if (top < 26 + size) throw std::runtime_error("page full");
    top -= size;
    // declaredLength lets the length field disagree with the bytes actually stored.
    std::uint16_t length = item.declaredLength < 0 ? std::uint16_t(item.bytes.size()) : std::uint16_t(item.declaredLength);
    put16(page, top, length);
    put8(page, top + 2, item.type);
    if (!item.bytes.empty())
        std::memcpy(&bytes_.at(std::size_t(page) * pageSize_ + top + 3), item.bytes.data(), item.bytes.size());
    return top;
}

void PageImage::setLeaf(std::uint32_t page, const std::vector<Item>& items) {
    std::uint32_t top = pageSize_;
    // Item count at 20 and level at 24, then the index from offset 26, two bytes per item; offset
    // 22 receives the lowest item offset once all items are placed.
    put16(page, 20, std::uint16_t(items.size()));
    put8(page, 24, 1);
    put8(page, 25, 5);
    for (std::uint32_t k = 0; k < items.size(); ++k) put16(page, 26 + 2 * k, std::uint16_t(writeItem(page, top, items[k])));
    put16(page, 22, std::uint16_t(top));
}

void PageImage::setInternal(std::uint32_t page, const std::vector<std::uint32_t>& children, std::uint8_t level) {
    std::uint32_t top = pageSize_;
    put16(page, 20, std::uint16_t(children.size()));
    put8(page, 24, level);
    put8(page, 25, 3);
    for (std::uint32_t k = 0; k < children.size(); ++k) {
        // Each child item is 12 bytes: length 0, type 1, child page number at +4.
        top -= 12;
        put16(page, top, 0);
        put8(page, top + 2, 1);
        put32(page, top + 4, children[k]);
        put16(page, 26 + 2 * k, std::uint16_t(top));
    }
    put16(page, 22, std::uint16_t(top));
}

// The key is written once and every index pair points its key slot at that one copy, while each
// pair gets a fresh value item. The index therefore holds 2 × pairs entries, 4 bytes per pair.
void PageImage::setSharedLeaf(std::uint32_t page, const Item& key, const Item& value, std::uint32_t pairs) {
    std::uint32_t top = pageSize_;
    std::uint32_t keyAt = writeItem(page, top, key);
    put16(page, 20, std::uint16_t(2 * pairs));
    put8(page, 24, 1);
    put8(page, 25, 5);
    for (std::uint32_t j = 0; j < pairs; ++j) {
        put16(page, 26 + 4 * j, std::uint16_t(keyAt));
        put16(page, 26 + 4 * j + 2, std::uint16_t(writeItem(page, top, value)));
    }
    // Checked after the loop: the index, ending at 26 + 4 × pairs, must not run into the lowest
    // item.
    if (26 + 4 * pairs > top) throw std::runtime_error("index too long");
    put16(page, 22, std::uint16_t(top));
}

std::uint16_t PageImage::itemOffset(std::uint32_t page, std::uint32_t k) const {
    std::size_t at = std::size_t(page) * pageSize_ + 26 + 2 * k;
    return bigEndian_ ? std::uint16_t(bytes_.at(at) << 8 | bytes_.at(at + 1))
                      : std::uint16_t(bytes_.at(at) | bytes_.at(at + 1) << 8);
}

std::string pointerValue(std::uint32_t page) {
    // Always big-endian, whatever the image's own byte order.
    return {char(page >> 24), char(page >> 16), char(page >> 8), char(page)};
}

// Walk 1 visits page 1 (internal), the two master leaves 2 and 3 and `extra`
// empty leaves; the master leaves hold P pointers to subtree S, an internal
// page over K empty leaves, so walk 2 makes P walks of 1 + K visits each.
// 1 + 2 + 1 + 9836 * 61 = 600,000; one more empty leaf makes 600,001.
PageImage visitLimitImage(bool overLimit) {
    const std::uint32_t extra = overLimit ? 2 : 1, pointers = 9836, children = 60;
    // Example: overLimit false gives extra 1, subtree page 5, and 5 + 1 + 60 = 66 pages of 64 KiB.
    const std::uint32_t subtree = 4 + extra, pages = subtree + 1 + children;
    PageImage img(65536, pages);
    img.setMeta(1);
    std::vector<std::uint32_t> walk1{2, 3};
    for (std::uint32_t i = 0; i < extra; ++i) walk1.push_back(4 + i);
    img.setInternal(1, walk1);
    // Each master leaf carries pointers / 2 = 4918 pairs, all naming the same subtree page.
    img.setSharedLeaf(2, Item{walletKey("ckey", "k")}, Item{pointerValue(subtree)}, pointers / 2);
    img.setSharedLeaf(3, Item{walletKey("ckey", "l")}, Item{pointerValue(subtree)}, pointers / 2);
    for (std::uint32_t i = 0; i < extra; ++i) img.setLeaf(4 + i, {});
    std::vector<std::uint32_t> kids;
    for (std::uint32_t i = 0; i < children; ++i) {
        kids.push_back(subtree + 1 + i);
        img.setLeaf(subtree + 1 + i, {});
    }
    // The subtree is one internal page whose 60 children are empty leaves.
    img.setInternal(subtree, kids);
    return img;
}

// The master leaf's 2,000 pointers name leaf L with 1,999 pairs:
// 2,000 + 2,000 * 1,999 = 4,000,000 pairs; a one-pair leaf beside the master
// leaf makes 4,000,001.
PageImage pairLimitImage(bool overLimit) {
    const std::uint32_t pointers = 2000, pairs = 1999, leaf = 4;
    PageImage img(65536, 5);
    img.setMeta(1);
    // Page 3 is a child of the root only when overLimit is set.
    img.setInternal(1, overLimit ? std::vector<std::uint32_t>{2, 3} : std::vector<std::uint32_t>{2});
    img.setSharedLeaf(2, Item{"m"}, Item{pointerValue(leaf)}, pointers);
    img.setLeaf(3, {Item{"x"}, Item{"not a pointer"}});
    // Page 4 holds the 1,999 pairs that every master pointer names.
    img.setSharedLeaf(leaf, Item{walletKey("key", "k")}, Item{"v"}, pairs);
    return img;
}

} // namespace quorvex::test
