#pragma once
// Wallet files for the rebuild tests: real ones written by libdb, and page
// images built by hand for the damage libdb never writes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rebuild_reader.h"

namespace quorvex::test {

using Record = std::pair<std::string, std::string>;
using Records = std::vector<Record>;

// A wallet key: the type name's length byte, the name, then the rest.
std::string walletKey(const std::string& type, const std::string& rest);

struct BdbFileOptions {
    std::string database = "main"; // empty: one unnamed database
    int byteOrder = 1234;          // 4321 writes a big-endian file
    std::uint32_t pageSize = 0;    // 0: the library's default
};

// Writes records into a fresh libdb btree file, in the given order.
void writeBdbFile(const std::filesystem::path& path, const Records& records, const BdbFileOptions& options = {});
// Every pair of a database, in key order, read with libdb. Empty when it will
// not open.
Records readBdbFile(const std::filesystem::path& path, const std::string& database = "main");

// Owned copies of what the reader returned, in its order.
Records toRecords(const std::vector<wallet::WalletRecord>& records);

// A typical small wallet: key, seed, name and tx records.
Records sampleWalletRecords(int count);

struct Item {
    std::string bytes;
    std::uint8_t type = 1;         // 1 inline, 3 overflow reference, 0x81 deleted
    int declaredLength = -1;       // length field; -1 means bytes.size()
};

// A file image built page by page. Fields go in the file's byte order.
class PageImage {
public:
    PageImage(std::uint32_t pageSize, std::uint32_t pageCount, bool bigEndian = false);

    std::vector<std::uint8_t>& bytes() { return bytes_; }
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }
    std::uint32_t pageSize() const { return pageSize_; }

    void put8(std::uint32_t page, std::uint32_t offset, std::uint8_t v);
    void put16(std::uint32_t page, std::uint32_t offset, std::uint16_t v);
    void put32(std::uint32_t page, std::uint32_t offset, std::uint32_t v);

    // Page 0: magic, page size, root.
    void setMeta(std::uint32_t root);
    // A sub-database meta page (type 9) naming its root.
    void setSubMeta(std::uint32_t page, std::uint32_t root);
    // Leaf page: items stored from the page end down, indexed in list order.
    void setLeaf(std::uint32_t page, const std::vector<Item>& items);
    // Internal page with one item per child, in list order; its children sit
    // one level below it (leaves at level 1).
    void setInternal(std::uint32_t page, const std::vector<std::uint32_t>& children, std::uint8_t level = 2);
    // Leaf of on-page duplicates: every pair shares one key item and has a
    // value item of its own.
    void setSharedLeaf(std::uint32_t page, const Item& key, const Item& value, std::uint32_t pairs);
    // Offset of item k as the leaf's index gives it.
    std::uint16_t itemOffset(std::uint32_t page, std::uint32_t k) const;

private:
    std::uint32_t writeItem(std::uint32_t page, std::uint32_t& top, const Item& item);

    std::uint32_t pageSize_;
    bool bigEndian_;
    std::vector<std::uint8_t> bytes_;
};

// A sub-database pointer value: the page number big-endian.
std::string pointerValue(std::uint32_t page);

// Images whose walks take exactly `visits` page visits (600,000 or 600,001),
// or hand exactly `pairs` leaf pairs to the counter (4,000,000 or 4,000,001),
// from a few small pages with shared item offsets.
PageImage visitLimitImage(bool overLimit);
PageImage pairLimitImage(bool overLimit);

} // namespace quorvex::test
