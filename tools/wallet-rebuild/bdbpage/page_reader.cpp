/*
 * Loads a wallet file image and reads its btree pages without the database library. `load` or
 * `fromBytes` copies bytes into an anonymous mapping, and `checkMeta` then reads page 0 to fix
 * byte order, page size, page count and root, and rejects encrypted or checksummed files. A
 * `WalletTreeWalker` runs depth-first walks over one image with an explicit stack. Each page's
 * item index is checked in `indexSound` before any leaf pair is decoded. `walkWalletRecords` first
 * runs the root search over the master tree, then one `walkTree` per root found. All walks share
 * the walker's bitmap, its counters and its abort flag.
 */
#include "bdbpage/page_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::wallet {

namespace {

// The magic is read little-endian at offset 12. The swapped constant is the same value with its
// bytes reversed, so matching it means the file is big-endian.
constexpr std::uint32_t kMagic = 0x00053162;
constexpr std::uint32_t kMagicSwapped = 0x62310500;
// `checkMeta` also requires a power of two within these bounds.
constexpr std::uint32_t kMinPageSize = 512;
constexpr std::uint32_t kMaxPageSize = 65536;

// Byte offsets inside the meta page, page 0.
constexpr std::size_t kOffMagic = 12;
constexpr std::size_t kOffPageSize = 20;
constexpr std::size_t kOffEncryptAlg = 24;
constexpr std::size_t kOffMetaFlags = 26;
constexpr std::size_t kOffRoot = 88;

// Byte offsets inside every tree page's header. The item index of 2-byte offsets starts at
// `kHeaderSize`.
constexpr std::size_t kOffEntries = 20;
constexpr std::size_t kOffFreeOffset = 22;
constexpr std::size_t kOffLevel = 24;
constexpr std::size_t kOffType = 25;
constexpr std::size_t kHeaderSize = 26;

// Items are laid out on 4-byte boundaries; smaller gaps are padding.
constexpr std::uint32_t kItemAlign = 4;
// An item that refers to other pages, and the fixed part of an internal item.
constexpr std::uint32_t kRefItemSize = 12;
// An internal item takes these 12 bytes plus its length field, as `itemExtent` counts it.
constexpr std::uint32_t kInternalItemFixed = 12;

// Leaves sit at the leaf level, internal pages above it.
bool treePage(std::uint8_t type, std::uint8_t level) {
    // A leaf must sit exactly at level 1, and an internal page at level 2 or above. Any other type
    // and level combination is not walked.
    return (type == kPageTypeLeaf && level == kLeafLevel) || (type == kPageTypeInternal && level > kLeafLevel);
}

std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Used for sub-database pointers, which are tried big-endian first whatever the file's order.
std::uint32_t readBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Anonymous pages, not the heap: nothing is zeroed twice, the memory goes
// back to the system as soon as the image is dropped, and huge pages cut the
// page faults of a large wallet by orders of magnitude.
std::shared_ptr<std::uint8_t> allocateImage(std::uint64_t n) {
    // Zero is rejected, and so is a size too large for `size_t` to map.
    if (n == 0 || n > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    std::size_t len = std::size_t(n);
    void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Only a hint: the result of `madvise` is ignored, so a failure still leaves a usable mapping.
    if (len >= (std::size_t(2) << 20)) ::madvise(p, len, MADV_HUGEPAGE);
    try {
        // The deleter captures the mapped length, because `munmap` needs it when the last copy of
        // the image is dropped.
        return std::shared_ptr<std::uint8_t>(static_cast<std::uint8_t*>(p), [len](std::uint8_t* q) { ::munmap(q, len); });
    } catch (...) {
        ::munmap(p, len);
        return nullptr;
    }
}

// Closes the descriptor on every return path of `load`.
class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int fd_;
};

} // namespace

// Any failure before the size is known leaves the default `CannotOpen` status. A directory counts
// as a failure.
WalletImage WalletImage::load(const std::string& path, std::uint64_t maxBytes) {
    WalletImage image;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return image;
    FileCloser closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return image;

    // The size is taken by seeking to the end of the file.
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return image;
    std::uint64_t size = std::uint64_t(end);
    if (size < kWalletMinFileBytes) {
        image.status_ = WalletImageStatus::TooSmall;
        return image;
    }

    // The cap shortens the read but not `fileSize_`. For example, a 10 MiB file read with a 4 MiB
    // cap gives `bytesRead_` 4 MiB, so `complete()` is false.
    std::uint64_t want = std::min(size, maxBytes);
    if (want < kWalletMinFileBytes) {
        image.status_ = WalletImageStatus::TooSmall;
        return image;
    }
    image.bytes_ = allocateImage(want);
    if (!image.bytes_) {
        image.status_ = WalletImageStatus::OutOfMemory;
        return image;
    }

    std::uint64_t got = 0;
    while (got < want) {
        // Reads at most 1 GiB per `pread`. EINTR retries the same chunk. An error or end of file
        // stops early, and `got` keeps what actually arrived.
        std::size_t chunk = std::size_t(std::min<std::uint64_t>(want - got, std::uint64_t(1) << 30));
        ssize_t n = ::pread(fd, image.bytes_.get() + got, chunk, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::uint64_t(n);
    }
    // At least 512 bytes must be present, so every meta field `checkMeta` reads (the last ends at
    // byte 92) lies inside the image.
    if (got < kWalletMinFileBytes) {
        image.bytes_.reset();
        image.status_ = WalletImageStatus::TooSmall;
        return image;
    }
    image.fileSize_ = size;
    image.bytesRead_ = got;
    image.checkMeta();
    return image;
}

// The bytes are copied, so the image does not depend on the caller's span staying alive.
WalletImage WalletImage::fromBytes(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
    WalletImage image;
    if (fileSize < kWalletMinFileBytes || bytes.size() < kWalletMinFileBytes) {
        image.status_ = WalletImageStatus::TooSmall;
        return image;
    }
    image.bytes_ = allocateImage(bytes.size());
    if (!image.bytes_) {
        image.status_ = WalletImageStatus::OutOfMemory;
        return image;
    }
    std::memcpy(image.bytes_.get(), bytes.data(), bytes.size());
    image.fileSize_ = fileSize;
    image.bytesRead_ = bytes.size();
    image.checkMeta();
    return image;
}

void WalletImage::checkMeta() {
    const std::uint8_t* meta = bytes_.get();
    // The magic is checked first because it sets the byte order every later `read32` uses.
    std::uint32_t magic = readLe32(meta + kOffMagic);
    if (magic == kMagic) {
        bigEndian_ = false;
    } else if (magic == kMagicSwapped) {
        bigEndian_ = true;
    } else {
        status_ = WalletImageStatus::BadMagic;
        return;
    }

    std::uint32_t pageSize = read32(meta + kOffPageSize);
    // For example, 4096 passes, while 4095 fails because 4095 & 4094 is nonzero.
    if (pageSize < kMinPageSize || pageSize > kMaxPageSize || (pageSize & (pageSize - 1)) != 0) {
        status_ = WalletImageStatus::BadPageSize;
        return;
    }
    pageSize_ = pageSize;
    // Counts whole pages only. With 10000 bytes read at 4096 per page, the count is 2 and the
    // partial third page is absent.
    pageCount_ = std::uint32_t(std::min<std::uint64_t>(bytesRead_ / pageSize, std::numeric_limits<std::uint32_t>::max()));

    // The root must be nonzero and below the page count.
    rootPage_ = read32(meta + kOffRoot);
    if (!usablePage(rootPage_)) {
        status_ = WalletImageStatus::BadRoot;
        return;
    }
    if (meta[kOffEncryptAlg] != 0) {
        status_ = WalletImageStatus::Encrypted;
        return;
    }
    if (meta[kOffMetaFlags] & 0x01) {
        status_ = WalletImageStatus::Checksummed;
        return;
    }
    status_ = WalletImageStatus::Ok;
}

// One bit per page, rounded up to whole words: 100 pages take 2 words. A page holds at most
// `pageSize / 2` index entries of 2 bytes each.
WalletTreeWalker::WalletTreeWalker(const WalletImage& image, WalletWalkLimits limits)
    : image_(image), limits_(limits) {
    visited_.assign((std::size_t(image.pageCount()) + 63) / 64, 0);
    items_.reserve(image.pageSize() / 2);
}

// Depth-first with an explicit stack, so neither deep trees nor cycles cost
// stack depth. Only the bits set by the previous walk are cleared, which keeps
// a file naming one root thousands of times from costing a full bitmap clear
// per walk.
template <class OnPair>
void WalletTreeWalker::traverse(std::uint32_t start, OnPair&& onPair) {
    for (std::uint32_t n : marked_) visited_[n >> 6] &= ~(std::uint64_t(1) << (n & 63));
    marked_.clear();
    stack_.clear();
    // Once aborted, every later walk ends at once, so one exceeded limit fails the whole read.
    if (aborted_) return;

    const std::uint32_t pageCount = image_.pageCount();
    const std::uint32_t masterRoot = image_.rootPage();
    auto mark = [&](std::uint32_t n) {
        visited_[n >> 6] |= std::uint64_t(1) << (n & 63);
        marked_.push_back(n);
        stack_.push_back(n);
    };
    auto seen = [&](std::uint32_t n) { return (visited_[n >> 6] >> (n & 63)) & 1; };

    // A start beyond the page count yields an empty walk.
    if (start < pageCount) mark(start);

    while (!stack_.empty()) {
        std::uint32_t n = stack_.back();
        stack_.pop_back();
        // The visit is counted before the page is judged, so rejected pages also use up the limit.
        if (++pageVisits_ > limits_.pageVisits) {
            aborted_ = true;
            return;
        }
        const std::uint8_t* page = image_.page(n);
        std::uint8_t type = page[kOffType];
        std::uint8_t level = page[kOffLevel];
        if (!treePage(type, level)) continue;
        std::uint32_t entries = image_.read16(page + kOffEntries);
        bool leaf = type == kPageTypeLeaf;
        if (!indexSound(page, entries, leaf)) continue;
        const std::uint8_t* index = page + kHeaderSize;

        if (!leaf) {
            // Children must be exactly one level lower. A level-3 parent expects level-2 internal
            // pages, and a level-2 parent expects leaves.
            const std::uint8_t childLevel = std::uint8_t(level - 1);
            const std::uint8_t childType = childLevel == kLeafLevel ? kPageTypeLeaf : kPageTypeInternal;
            for (std::uint32_t k = 0; k < entries; ++k) {
                std::uint32_t child = image_.read32(page + image_.read16(index + 2 * k) + 4);
                // Pages are marked when pushed, so a page named by several parents is queued once
                // and cycles end.
                if (child == 0 || child >= pageCount || child == masterRoot || seen(child)) continue;
                const std::uint8_t* target = image_.page(child);
                if (target[kOffType] != childType || target[kOffLevel] != childLevel) continue;
                mark(child);
            }
        } else if (entries >= 2) {
            for (std::uint32_t j = 0; j < entries / 2; ++j) {
                // Checked before the callback, so no pair is handed over beyond the limit.
                if (++leafPairs_ > limits_.leafPairs) {
                    aborted_ = true;
                    return;
                }
                onPair(n, page, image_.read16(index + 4 * j), image_.read16(index + 4 * j + 2));
            }
        }
    }
}

// Bytes an item takes on its page, 0 when its type is unknown or its fixed
// part does not fit.
std::uint32_t WalletTreeWalker::itemExtent(const std::uint8_t* page, std::uint32_t offset, bool leaf) const {
    const std::uint32_t pageSize = image_.pageSize();
    // Needs the 2-byte length and the type byte inside the page.
    if (offset + 3 > pageSize) return 0;
    std::uint32_t length = image_.read16(page + offset);
    if (!leaf) return kInternalItemFixed + length;
    // The deleted flag is masked off, so deleted items still count toward the page's layout.
    switch (page[offset + 2] & ~kItemDeleted) {
    case kItemTypeInline: return 3 + length;
    case kItemTypeDuplicate:
    case kItemTypeOverflow: return kRefItemSize;
    default: return 0;
    }
}

bool WalletTreeWalker::indexSound(const std::uint8_t* page, std::uint32_t entries, bool leaf) {
    const std::uint32_t pageSize = image_.pageSize();
    const std::uint32_t low = image_.read16(page + kOffFreeOffset);
    // The index must end at or below the free offset. For example, 4 entries need 26 + 8 = 34 <=
    // low.
    if (low > pageSize || kHeaderSize + 2 * entries > low) return false;
    const std::uint8_t* index = page + kHeaderSize;
    items_.clear();
    for (std::uint32_t k = 0; k < entries; ++k) {
        std::uint16_t o = image_.read16(index + 2 * k);
        // A key offset equal to the key offset two entries earlier is a shared on-page duplicate
        // key, so it is counted once instead of failing as an overlap.
        if (leaf && k >= 2 && k % 2 == 0 && o == image_.read16(index + 2 * (k - 2))) continue;
        items_.push_back(o);
    }
    // Sorted offsets are checked from `low` upward. Each item must start at the previous end or
    // within 3 padding bytes of it.
    std::sort(items_.begin(), items_.end());
    std::uint32_t end = low;
    for (std::uint16_t o : items_) {
        // Below the end of the previous item: overlapping, or named twice.
        if (o < end || o - end >= kItemAlign) return false;
        std::uint32_t extent = itemExtent(page, o, leaf);
        if (extent == 0 || o + extent > pageSize) return false;
        end = o + extent;
    }
    // The last item must end within 3 bytes of the page end. With a 4096-byte page, an end at 4094
    // passes and an end at 4090 fails.
    return items_.empty() || pageSize - end < kItemAlign;
}

bool WalletTreeWalker::decodePair(const std::uint8_t* page, std::uint32_t keyOffset, std::uint32_t valueOffset,
                                  WalletLeafPair& out) const {
    const std::uint32_t pageSize = image_.pageSize();
    // Both items' length fields and type bytes must lie inside the page.
    if (keyOffset + 3 > pageSize || valueOffset + 3 > pageSize) return false;
    // Exact comparison, so a key with the deleted flag set is not usable.
    if (page[keyOffset + 2] != kItemTypeInline) return false;
    std::uint32_t keyLength = image_.read16(page + keyOffset);
    if (keyLength == 0 || keyOffset + 3 + keyLength > pageSize) return false;

    out.key = {page + keyOffset + 3, keyLength};
    out.valueType = page[valueOffset + 2];
    out.valueLength = image_.read16(page + valueOffset);
    // The value is handed over whatever its type. Only its length is checked against the page.
    out.valueOnPage = valueOffset + 3 + std::uint32_t(out.valueLength) <= pageSize;
    if (out.valueOnPage)
        out.value = {page + valueOffset + 3, out.valueLength};
    else
        out.value = {};
    return true;
}

// A sub-database pointer is stored big-endian whatever the file's order; the
// file's own order is the fallback for writers that did otherwise.
void WalletTreeWalker::tryPointer(const WalletLeafPair& pair) {
    if (!pair.valueInline() || pair.valueLength != 4) return;
    std::uint32_t candidates[2] = {readBe32(pair.value.data()), image_.read32(pair.value.data())};
    // If both byte orders give the same number, it is tried only once.
    int tries = candidates[0] == candidates[1] ? 1 : 2;
    const std::uint32_t masterRoot = image_.rootPage();
    for (int i = 0; i < tries; ++i) {
        std::uint32_t c = candidates[i];
        if (!image_.usablePage(c) || c == masterRoot) continue;
        const std::uint8_t* target = image_.page(c);
        std::uint8_t type = target[kOffType];
        if (type == kPageTypeMeta) {
            // The root field of the candidate meta page must lie within the bytes read.
            if (std::uint64_t(c) * image_.pageSize() + kOffRoot + 4 > image_.bytesRead()) continue;
            std::uint32_t root = image_.read32(target + kOffRoot);
            if (image_.usablePage(root) && root != masterRoot) {
                // The first candidate giving a usable root wins, so each pair adds at most one
                // root. The same root can still be added by several pairs.
                roots_.push_back(root);
                return;
            }
        } else if (treePage(type, target[kOffLevel])) {
            roots_.push_back(c);
            return;
        }
    }
}

void WalletTreeWalker::findSubDatabaseRoots(std::uint32_t startPage) {
    WalletLeafPair pair;
    // The pair object is reused for every callback. Only its fields are overwritten on each call.
    traverse(startPage, [&](std::uint32_t n, const std::uint8_t* page, std::uint32_t ko, std::uint32_t vo) {
        pair.page = n;
        if (decodePair(page, ko, vo, pair)) tryPointer(pair);
    });
}

void WalletTreeWalker::walkTree(std::uint32_t rootPage, WalletPairVisitor& visitor) {
    WalletLeafPair pair;
    traverse(rootPage, [&](std::uint32_t n, const std::uint8_t* page, std::uint32_t ko, std::uint32_t vo) {
        pair.page = n;
        if (decodePair(page, ko, vo, pair)) visitor.onPair(pair);
    });
}

// For example, a key starting with byte 3 followed by "key" yields "key". A length byte of 1 or 21
// yields empty.
std::string_view walletRecordType(std::span<const std::uint8_t> key) {
    constexpr std::size_t kMinName = 2, kMaxName = 20;
    if (key.empty()) return {};
    std::size_t n = key[0];
    if (n < kMinName || n > kMaxName || key.size() < n + 1) return {};
    return {reinterpret_cast<const char*>(key.data() + 1), n};
}

// One walker serves every walk, so its limits cap the root search and all record walks together.
// When no sub-database root is found, the master tree's own pairs are walked as records.
bool walkWalletRecords(const WalletImage& image, WalletPairVisitor& visitor, WalletWalkLimits limits) {
    if (!image.ok()) return false;
    WalletTreeWalker walker(image, limits);
    walker.findSubDatabaseRoots(image.rootPage());
    if (walker.aborted()) return false;
    if (walker.roots().empty()) {
        walker.walkTree(image.rootPage(), visitor);
        return !walker.aborted();
    }
    for (std::size_t i = 0; i < walker.roots().size(); ++i) {
        walker.walkTree(walker.roots()[i], visitor);
        if (walker.aborted()) return false;
    }
    return true;
}

} // namespace quorvex::wallet
