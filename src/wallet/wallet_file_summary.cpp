#include "wallet/wallet_file_summary.h"

#include <cstring>
#include <exception>
#include <span>
#include <string_view>

#include "bdbpage/page_reader.h"

namespace quorvex::wallet {

namespace {

// hdchain: a version at offset 0, and from version 3 on a flag at offset 52
// telling a seed-phrase wallet from one without a phrase.
constexpr std::uint32_t kMaxHdChainVersion = 100;
constexpr std::uint32_t kHdChainFlagVersion = 3;
constexpr std::size_t kHdChainFlagOffset = 52;
// keymeta: a version, then the creation time at offset 4.
constexpr std::size_t kKeyMetaTimeOffset = 4;
constexpr std::size_t kKeyMetaMinLength = 12;

// Record contents are the wallet's own serialisation: little-endian whatever
// the database's byte order.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::int64_t le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return std::int64_t(v);
}

std::int32_t hdChainSeedKind(std::span<const std::uint8_t> data) {
    if (data.size() <= 3) return kSeedKindUnknown;
    std::uint32_t version = le32(data.data());
    if (version < 1 || version > kMaxHdChainVersion) return kSeedKindUnknown;
    if (version < kHdChainFlagVersion) return kSeedKindHdOnly;
    if (data.size() <= kHdChainFlagOffset) return kSeedKindUnknown;
    return data[kHdChainFlagOffset] != 0 ? kSeedKindPhrase : kSeedKindHdOnly;
}

// Counts the pairs the page reader hands over by their record type name.
class SummaryCounter final : public WalletPairVisitor {
public:
    explicit SummaryCounter(WalletFileSummary& summary) : s_(summary) {}

    void onPair(const WalletLeafPair& pair) override {
        const std::string_view name = walletRecordType(pair.key);
        if (name.empty()) return;
        // The value need not be inline for a record to count; only its
        // contents need it.
        const bool readable = pair.valueInline();
        if (name == "key" || name == "wkey" || name == "ckey") {
            ++s_.transparentKeys;
        } else if (name == "zkey" || name == "czkey" || name == "sapzkey" || name == "csapzkey") {
            ++s_.shieldedKeys;
        } else if (name == "name") {
            ++s_.names;
        } else if (name == "tx") {
            ++s_.transactions;
        } else if (name == "mkey") {
            s_.encrypted = true;
        } else if (name == "hdseed" || name == "chdseed") {
            s_.hd = true;
        } else if (name == "hdchain") {
            s_.hd = true;
            if (s_.seedKind == kSeedKindUnknown && readable) s_.seedKind = hdChainSeedKind(pair.value);
        } else if (name == "keymeta") {
            if (!readable || pair.value.size() < kKeyMetaMinLength) return;
            std::int64_t t = le64(pair.value.data() + kKeyMetaTimeOffset);
            if (t > 0 && (s_.earliestKeyTime == 0 || t < s_.earliestKeyTime)) s_.earliestKeyTime = t;
        }
    }

private:
    WalletFileSummary& s_;
};

} // namespace

WalletFileSummary summarizeWalletFile(const std::string& path, std::uint64_t maxBytes) {
    WalletFileSummary summary;
    try {
        WalletImage image = WalletImage::load(path, maxBytes);
        if (image.bytesRead() < kWalletMinFileBytes) return summary;
        summary.bytesRead = image.bytesRead();
        summary.complete = image.complete();
        if (!image.ok()) return summary;
        SummaryCounter counter(summary);
        summary.ok = walkWalletRecords(image, counter);
    } catch (const std::exception&) {
        // Out of memory part-way: what was counted stays, ok stays false.
        summary.ok = false;
    }
    return summary;
}

} // namespace quorvex::wallet
