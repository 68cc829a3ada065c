/*
 * Loads a wallet image, walks its leaf pairs through RecordCollector, and keeps each inline pair
 * as key and value views into that image, counting key or seed records and pairs whose value was
 * not inline. readWalletRecords moves the image into the result before the walk, so the views stay
 * valid as long as the result lives. readSourceWallet turns any exception from loading into an
 * empty, not-ok result.
 */
#include "rebuild_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <exception>
#include <utility>

namespace quorvex::wallet {

namespace {

constexpr std::string_view kKeyRecordTypes[] = {
    "key", "wkey", "ckey", "zkey", "czkey", "sapzkey", "csapzkey", "hdseed", "chdseed",
};

class RecordCollector final : public WalletPairVisitor {
public:
    explicit RecordCollector(WalletReadResult& result) : result_(result) {}

    void onPair(const WalletLeafPair& pair) override {
        // A pair whose value is not inline is only counted; no record is added for it.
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
    std::string_view name = walletRecordType({key, keyLength});
    if (name.empty()) return false;
    for (std::string_view type : kKeyRecordTypes)
        if (isRecordType(name.size(), key + 1, type.data())) return true;
    return false;
}

WalletReadResult readWalletRecords(WalletImage image, WalletWalkLimits limits) {
    WalletReadResult result;
    // complete is set even when the image is unusable and the function returns early.
    result.complete = image.complete();
    if (!image.ok()) return result;
    // The move must come before the walk, because the collected views point into memory owned by
    // result.image.
    result.image = std::move(image);
    try {
        // Room for the most pairs the image could hold: untouched address
        // space costs nothing, while growing a million-entry list copies it.
        std::uint64_t most = std::min<std::uint64_t>(limits.leafPairs, result.image.bytesRead() / 4);
        // A failed reserve is ignored, and the list then grows as needed.
        try {
            result.records.reserve(std::size_t(most));
        } catch (const std::bad_alloc&) {
        }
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
