#pragma once
// The records the wallet picture is made of: addresses, transactions, peers,
// bans, market data, and the two small readings every info refresh shares.
#include "services/market_records.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

// One wallet address.
struct AddressInfo {
    AddressInfo() = default;
    explicit AddressInfo(std::string addr) : address(std::move(addr)) {}

    std::string address;
    double balance = 0.0;  // unspent amounts, unconfirmed included
    std::string type = "transparent";  // or "shielded"
    bool spendable = true;  // false for a view-only shielded address
    // No label here: an address's label is the user's, kept with its other
    // marks in the settings (App::getAddressLabel).
    double confirmedBalance = 0.0;  // unspent amounts with one confirmation or more
    // Named only by the node's unspent outputs, not by its address lists: it
    // is listed, but it does not make the wallet's identity.
    bool holderOnly = false;

    bool operator==(const AddressInfo&) const = default;
};

// One transaction. The field names are also the keys of the history snapshot.
struct TransactionInfo {
    std::string txid;
    // "send", "receive", "mined", or the node's category as it stands
    // ("generate", "immature", "orphan").
    std::string type;
    double amount = 0.0;  // coins; negative for sends read from sent notes
    std::int64_t timestamp = 0;  // Unix seconds, 0 unknown
    int confirmations = 0;
    std::string address;       // the wallet's address concerned
    std::string from_address;  // sending shielded address, when known
    std::string memo;
    // What the transaction paid the network (coins, 0 or more; 0 when not
    // known). Carried by the rows of a transaction the wallet paid for.
    double fee = 0.0;

    bool operator==(const TransactionInfo&) const = default;
};

// One connected peer; the fields carry the node's getpeerinfo keys.
struct PeerInfo {
    int id = 0;
    std::string addr;
    std::string subver;
    std::string services;
    int version = 0;
    std::int64_t conntime = 0;
    int banscore = 0;
    double pingtime = 0.0;
    std::int64_t bytessent = 0;
    std::int64_t bytesrecv = 0;
    int startingheight = 0;
    int synced_headers = 0;
    int synced_blocks = 0;
    bool inbound = false;
    std::string tls_cipher;
    bool tls_verified = false;

    bool operator==(const PeerInfo&) const = default;
};

// One ban as listbanned prints it.
struct BannedPeer {
    std::string address;  // address or subnet
    std::int64_t banned_until = 0;  // Unix seconds

    bool operator==(const BannedPeer&) const = default;
};

// Why a price fetch failed, in parts: our own words are kind (their text in
// the user's language at drawing time), what came from outside is detail (the
// transfer library's or an exception's text, bounded) and the HTTP status.
enum class PriceFailureKind {
    Failed,        // no reason given
    NoTransfer,    // the transfer could not be started
    Transfer,      // the transfer failed: detail, status
    Status,        // the service answered with status other than 200
    Error,         // an exception: detail
    UnknownError,  // an exception of no standard kind
    Unrecognized,  // an answer that does not name the coin
    NoPrice,       // the coin without a usable US dollar price
};
struct PriceFailure {
    PriceFailureKind kind = PriceFailureKind::Failed;
    std::string detail;
    long status = 0;

    bool operator==(const PriceFailure&) const = default;
};

// Price and market data. Steady times are monotonic nanoseconds.
struct MarketInfo {
    double usd = 0.0;
    double btc = 0.0;
    double change24h = 0.0;  // percent
    double volume24h = 0.0;  // USD
    double marketCap = 0.0;  // USD
    std::string lastUpdated;  // "%Y-%m-%d %H:%M:%S" of the price source
    std::int64_t priceUpdatedAt = 0;  // steady time of the last applied price
    bool priceLoading = false;
    std::string priceError;  // in English, as the log has it
    // The same failure in parts for the market header; none when priceError
    // was given as a text only.
    std::optional<PriceFailure> priceFailure;
    // Local time ("%Y-%m-%d %H:%M:%S") of the latest price fetch when it
    // failed; empty once a fetch brings a price.
    std::string priceFailedAt;
    std::vector<double> priceHistory;  // usd of each applied price, oldest first
    std::vector<PricePoint> chartDay;
    std::vector<PricePoint> chartYear;
    std::int64_t chartFetchedAt = 0;  // steady time
    bool chartLoaded = false;
    std::vector<PricePoint> exchangeCloses5m;
    std::vector<PricePoint> exchangeClosesDaily;
    bool exchangeChartLoaded = false;
    std::vector<PriceCandle> exchangeCandles5m;
    std::vector<PriceCandle> exchangeCandlesDaily;
    std::vector<ExchangeInfo> exchanges;

    bool operator==(const MarketInfo&) const = default;
};

// The getinfo figures as the connection-init job and the warm-up poll read
// them. A figure is present only when the reply held it as a number.
struct NodeInfo {
    bool valid = false;  // the reply was a JSON object
    std::optional<int> version;
    std::optional<int> protocolversion;
    std::optional<int> p2pport;
    std::optional<int> longestchain;
    std::optional<int> notarized;
    std::optional<int> blocks;

    bool operator==(const NodeInfo&) const = default;
};

// The getwalletinfo reading.
struct EncryptionInfo {
    bool known = false;      // the reply was a JSON object
    bool encrypted = false;  // the reply has "unlocked_until"
    std::int64_t unlockedUntil = 0;

    bool operator==(const EncryptionInfo&) const = default;
};

// A text one thread writes and another reads; both copy it under the mutex.
struct GuardedString {
    void set(std::string value) {
        std::lock_guard<std::mutex> lock(mutex);
        text = std::move(value);
    }
    std::string get() const {
        std::lock_guard<std::mutex> lock(mutex);
        return text;
    }

    mutable std::mutex mutex;
    std::string text;
};

}  // namespace quorvex
