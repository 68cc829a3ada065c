#include "rebuild_reader.h"

#include <cstring>
#include <exception>
#include <utility>

namespace quorvex::wallet {

namespace {

constexpr const char* kKeyRecordTypes[] = {
    "key", "wkey", "ckey", "zkey", "czkey", "sapzkey", "csapzkey", "hdseed", "chdseed",
};

class RecordCollector final : public WalletPairVisitor {
public:
    explicit RecordCollector(WalletReadResult& result) : result_(result) {}

    void onPair(const WalletLeafPair& pair) override {
        if (!pair.valueInline()) {
            ++result_.skippedOverflow;
            return;
        }
        result_.records.push_back({{reinterpret_cast<const char*>(pair.key.data()), pair.key.size()},
                                   {reinterpret_cast<const char*>(pair.value.data()), pair.value.size()}});
        if (isKeyOrSeedRecord(pair.key.data(), pair.key.size())) ++result_.keyRecords;
    }

private:
    WalletReadResult& result_;
};

} // namespace

bool isRecordType(std::size_t nameLength, const std::uint8_t* name, const char* literal) {
    std::size_t n = std::strlen(literal);
    return n == nameLength && std::memcmp(name, literal, n) == 0;
}

bool isKeyOrSeedRecord(const std::uint8_t* key, std::size_t keyLength) {
    if (keyLength == 0) return false;
    std::size_t n = key[0];
    if (n < 2 || n > 20 || keyLength < n + 1) return false;
    for (const char* type : kKeyRecordTypes)
        if (isRecordType(n, key + 1, type)) return true;
    return false;
}

WalletReadResult readWalletRecords(WalletImage image, WalletWalkLimits limits) {
    WalletReadResult result;
    result.complete = image.complete();
    if (!image.ok()) return result;
    result.image = std::move(image);
    try {
        RecordCollector collector(result);
        result.ok = walkWalletRecords(result.image, collector, limits);
    } catch (const std::exception&) {
        // Out of memory part-way: report an unreadable source, never a crash.
        result.ok = false;
    }
    return result;
}

WalletReadResult readSourceWallet(const std::string& path, std::uint64_t maxBytes) {
    try {
        return readWalletRecords(WalletImage::load(path, maxBytes));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace quorvex::wallet
