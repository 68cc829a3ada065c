#pragma once
// Reads Berkeley DB btree wallet files page by page, without the database
// library. The file is untrusted: every field read lies inside the image,
// every page number followed is checked, each page is visited at most once
// per walk, and two limits cap the total work of one read.
//
// The rebuild tool copies the pairs it is handed; the wallet program's file
// summary counts them. Both share the image checks and the walk order here.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::wallet {

inline constexpr std::uint64_t kWalletPageVisitLimit = 600000;
inline constexpr std::uint32_t kWalletLeafPairLimit = 4000000;
inline constexpr std::uint64_t kWalletMinFileBytes = 512;

// Page types the walks act on.
inline constexpr std::uint8_t kPageTypeInternal = 3;
inline constexpr std::uint8_t kPageTypeLeaf = 5;
inline constexpr std::uint8_t kPageTypeMeta = 9;
// Tree level of a leaf page; each internal page sits one level above its children.
inline constexpr std::uint8_t kLeafLevel = 1;
// Item type of a key or value stored whole on its leaf page.
inline constexpr std::uint8_t kItemTypeInline = 1;
// Items that only refer to other pages (12 bytes on the page).
inline constexpr std::uint8_t kItemTypeDuplicate = 2;
inline constexpr std::uint8_t kItemTypeOverflow = 3;
// Flag bit on an item's type: the item is deleted.
inline constexpr std::uint8_t kItemDeleted = 0x80;

enum class WalletImageStatus {
    Ok,
    CannotOpen,   // open failed, or the size could not be taken
    TooSmall,     // under 512 bytes in the file or read
    OutOfMemory,  // the image buffer could not be allocated
    BadMagic,     // not a btree magic in either byte order
    BadPageSize,  // outside 512..65536 or not a power of two
    BadRoot,      // root page 0 or not below the page count
    Encrypted,    // the database encrypts its pages
    Checksummed,  // the database keeps page checksums
};

// The first min(file size, cap) bytes of a wallet file with its meta page
// checked. Pages exist only below pageCount(); a partial last page and
// everything beyond the cap are absent.
class WalletImage {
public:
    WalletImage() = default;

    // Reads the file once from the start; never writes to it and never throws
    // for bad input (allocation failure gives OutOfMemory).
    static WalletImage load(const std::string& path, std::uint64_t maxBytes);
    // An image of bytes already in memory; fileSize is the whole file's size.
    static WalletImage fromBytes(std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

    WalletImageStatus status() const { return status_; }
    bool ok() const { return status_ == WalletImageStatus::Ok; }

    // Set once at least 512 bytes were read, even when a later check failed.
    std::uint64_t fileSize() const { return fileSize_; }
    std::uint64_t bytesRead() const { return bytesRead_; }
    bool complete() const { return bytesRead_ >= kWalletMinFileBytes && bytesRead_ == fileSize_; }

    // Valid when ok().
    bool bigEndian() const { return bigEndian_; }
    std::uint32_t pageSize() const { return pageSize_; }
    std::uint32_t pageCount() const { return pageCount_; }
    std::uint32_t rootPage() const { return rootPage_; }
    // A page that exists (n below pageCount()) and is not the meta page.
    bool usablePage(std::uint32_t n) const { return n != 0 && n < pageCount_; }
    const std::uint8_t* page(std::uint32_t n) const { return bytes_.get() + std::uint64_t(n) * pageSize_; }
    const std::uint8_t* data() const { return bytes_.get(); }

    // Multi-byte fields in the file's byte order.
    std::uint16_t read16(const std::uint8_t* p) const {
        return bigEndian_ ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[0] | p[1] << 8);
    }
    std::uint32_t read32(const std::uint8_t* p) const {
        return bigEndian_ ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                          : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }

private:
    void checkMeta();

    std::shared_ptr<std::uint8_t> bytes_; // shared: copies of an image are cheap and read-only
    WalletImageStatus status_ = WalletImageStatus::CannotOpen;
    std::uint64_t fileSize_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool bigEndian_ = false;
    std::uint32_t pageSize_ = 0;
    std::uint32_t pageCount_ = 0;
    std::uint32_t rootPage_ = 0;
};

// One pair of a leaf page whose key is usable: stored inline, non-empty and
// inside the page. The value is handed over as found, for the caller to judge.
struct WalletLeafPair {
    std::uint32_t page = 0;
    std::span<const std::uint8_t> key;
    std::uint8_t valueType = 0;    // kItemTypeInline, or an overflow/duplicate/deleted item
    std::uint16_t valueLength = 0; // the value item's length field
    bool valueOnPage = false;      // the declared length stays inside the page
    std::span<const std::uint8_t> value; // the bytes when valueOnPage, else empty

    bool valueInline() const { return valueOnPage && valueType == kItemTypeInline; }
};

class WalletPairVisitor {
public:
    virtual ~WalletPairVisitor() = default;
    virtual void onPair(const WalletLeafPair& pair) = 0;
};

struct WalletWalkLimits {
    std::uint64_t pageVisits = kWalletPageVisitLimit;
    std::uint32_t leafPairs = kWalletLeafPairLimit;
};

// The two walks over one image. The visited bitmap is cleared per walk; the
// page-visit and leaf-pair counters run across every walk of the walker.
//
// A page's item index is trusted only as far as the page bears it out, the
// way the database's own verifier judges a page: the index ends below the
// free-space offset, the items it names lie between that offset and the page
// end without overlapping or leaving gaps beyond alignment, and no item is
// named twice except a key shared by neighbouring pairs (on-page duplicates).
// A page that breaks any of these yields nothing. A walk only descends to a
// page of the right type one level below its parent, never to the master
// tree's root, so the master database's pairs never pass for records.
class WalletTreeWalker {
public:
    explicit WalletTreeWalker(const WalletImage& image, WalletWalkLimits limits = {});

    // Root search over the tree under startPage: every inline pair with a
    // 4-byte inline value is tried as a sub-database pointer (big-endian
    // first, then the file's order). A type-9 page yields its root field, a
    // btree page yields itself; the master tree's root never counts.
    void findSubDatabaseRoots(std::uint32_t startPage);
    // Hands every usable pair of the tree under rootPage to the visitor:
    // last child first, pairs of a leaf in index order.
    void walkTree(std::uint32_t rootPage, WalletPairVisitor& visitor);

    bool aborted() const { return aborted_; }
    const std::vector<std::uint32_t>& roots() const { return roots_; }
    std::uint64_t pageVisits() const { return pageVisits_; }
    std::uint32_t leafPairs() const { return leafPairs_; }

private:
    template <class OnPair> void traverse(std::uint32_t start, OnPair&& onPair);
    bool indexSound(const std::uint8_t* page, std::uint32_t entries, bool leaf);
    std::uint32_t itemExtent(const std::uint8_t* page, std::uint32_t offset, bool leaf) const;
    bool decodePair(const std::uint8_t* page, std::uint32_t keyOffset, std::uint32_t valueOffset,
                    WalletLeafPair& out) const;
    void tryPointer(const WalletLeafPair& pair);

    const WalletImage& image_;
    WalletWalkLimits limits_;
    std::vector<std::uint64_t> visited_;
    std::vector<std::uint32_t> marked_; // pages marked in the current walk, cleared at the next
    std::vector<std::uint32_t> stack_;
    std::vector<std::uint32_t> roots_;
    std::vector<std::uint16_t> items_; // item offsets of the page being checked
    std::uint64_t pageVisits_ = 0;
    std::uint32_t leafPairs_ = 0;
    bool aborted_ = false;
};

// The type name a wallet record's key starts with: one length byte of 2 to 20,
// then that many bytes. Empty when the key carries no such name.
std::string_view walletRecordType(std::span<const std::uint8_t> key);

// The whole read: the root search from the meta root, then one walk per root
// found (the meta root itself when none was). True when every walk ended
// within the limits; false for an image that is not ok().
bool walkWalletRecords(const WalletImage& image, WalletPairVisitor& visitor, WalletWalkLimits limits = {});

} // namespace quorvex::wallet
