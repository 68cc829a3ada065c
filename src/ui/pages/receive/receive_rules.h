#pragma once
// The decisions of the receive page, its address picker, the QR codes and
// the request-payment dialog: pure functions over small facts, tested by
// tables. Safe on any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/wallet_records.h"
#include "ui/pages/history/tx_model.h"
#include "ui/pages/dialogs/shield_rules.h"

namespace quorvex::ui::receive {

// ---- QR codes ----

inline constexpr int kDefaultModuleScale = 4;
inline constexpr int kDefaultBorderModules = 2;

// A square RGBA8 image, black modules on white, fully opaque; side 0 and no
// pixels when there is no code.
struct QrPixels {
    int side = 0;
    std::vector<std::uint8_t> rgba;
    bool empty() const { return side <= 0; }
};

// Encodes text at error-correction level M (library defaults otherwise) and
// paints it with scale pixels per module and a quiet zone of border modules.
// Empty text: nothing, no log. Text that fits no version: nothing, and one
// log line that carries only the library's message (the text may be a key).
QrPixels buildQrPixels(const std::string& text, int scale, int border);

// A schema size as a whole module count: absent (negative) gives fallback.
int schemaModuleCount(float size, int fallback);

// ---- Payment request ----

// The text the receive page encodes: the bare address while amount is 0,
// else the payment URI (memo only for a shielded address); nothing without
// an address.
std::string receivePayload(const std::string& address, bool shielded, double amount, const std::string& memo);

// USD mode holds only with a known price.
inline bool usdModeActive(bool usdMode, double price) { return usdMode && price > 0.0; }

struct AmountPair {
    double amount = 0.0;
    double amountUsd = 0.0;
};
// An edit of the coin field: negative becomes 0; dollars follow with a price.
AmountPair editCoins(double amount, double previousUsd, double price);
// An edit of the dollar field (a price is known): negative becomes 0.
AmountPair editDollars(double amountUsd, double price);
// A chip of value clicked.
AmountPair pickChip(double value, bool usd, double previousUsd, double price);

struct Chip {
    const char* label;
    double value;
};
inline constexpr Chip kChips[8] = {{"0.1", 0.1},     {"1", 1.0},         {"10", 10.0},       {"100", 100.0},
                                   {"1K", 1000.0},   {"10K", 10000.0},   {"50K", 50000.0},   {"100K", 100000.0}};
bool chipActive(double value, bool usd, double amount, double amountUsd);

// The hint inside the amount field; empty when none is shown.
std::string amountHint(bool usd, double amount, double price);

// The memo counter turns to the warning colour from here on.
inline bool memoNearLimit(std::size_t length, std::size_t maximum) { return length + 1 >= maximum; }

// The text Share copies. Built whole, however long the URI.
std::string shareText(const std::string& title, const std::string& amountWord, double amount,
                      const std::string& addressWord, const std::string& address, const std::string& uri);

// "Generating" and 0..3 dots, three steps a second.
std::string generatingLabel(const std::string& word, double time);

// Rows of the recent-received list: receive or mined rows in row order, at
// most limit. Rows, not entries: what arrived at an own address by a move
// between own addresses is in a move's row, not received.
std::vector<std::size_t> recentReceivedRows(const std::vector<TransactionRow>& transactions, int limit);
int recentRowLimit(float remainingHeight, float rowHeight);

// ---- Address picker ----

enum Filter : int { FilterAll = 0, FilterShielded = 1, FilterTransparent = 2 };

inline bool isShieldedType(const std::string& type) { return type == "shielded"; }
inline bool newAddressShielded(int filter) { return filter != FilterTransparent; }

// The first address with the highest balance (strictly greater wins); -1
// for an empty list.
int highestBalanceIndex(const std::vector<AddressInfo>& addresses);

// New-badge bookkeeping of one frame.
struct FirstSeen {
    std::unordered_map<std::string, double> times;  // 0: present from the start
    std::size_t previousCount = 0;
};
void noteAddresses(FirstSeen& seen, const std::vector<AddressInfo>& addresses, double now);
bool isNewAddress(const FirstSeen& seen, const std::string& address, double now, double timeout);

// The indexes that pass the filter, highest balance first.
std::vector<int> filteredByBalance(const std::vector<AddressInfo>& addresses, int filter);
// Whether the entry at index passes the filter (false out of range).
bool passesFilter(const std::vector<AddressInfo>& addresses, int index, int filter);
// The selection the picker shows under a filter: the selected index when it
// passes, else the highest balance that does, else the selected index as it
// was (nothing passes: the picker then says so).
int selectionForFilter(const std::vector<AddressInfo>& addresses, int selected, int filter);

// "[Z] zs1ab...yz  —  1.00000000 QRVX  [NEW]".
std::string pickerEntryLabel(const AddressInfo& entry, int charLimit, const std::string& newSuffix);
int pickerCharLimit(float width, float divisor, float minimum);

// ---- Request dialog ----

// The address whole up to threshold characters, else front...back.
using shield::shortenAddress;

struct RequestFacts {
    std::string address;
    double amount = 0.0;
    std::string label;
    std::string memo;
    bool dirty = false;
};
// The memo a request keeps: none unless the address starts with "z".
std::string requestMemo(const std::string& address, const std::string& memo);
// Whether the URI is rebuilt this frame: dirty with an address chosen.
inline bool rebuildRequest(const RequestFacts& f) { return f.dirty && !f.address.empty(); }
std::string requestUri(const RequestFacts& f);

}  // namespace quorvex::ui::receive
