/*
 * Implements the receive page's pure rules. They cover painting QR pixels with the qrcodegen
 * library, building payment-request payloads, converting amounts between coins and dollars, the
 * hint and share texts, and picking recent received rows. They also cover the address picker's
 * sorting, filtering, new-badge timing and labels. Every function takes its facts as arguments and
 * returns a value, except noteAddresses, which updates the caller's FirstSeen. filteredByBalance,
 * passesFilter and selectionForFilter share one rule, isShieldedType, so they agree on which
 * entries a filter shows.
 */
#include "ui/pages/receive/receive_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <qrcodegen/qrcodegen.hpp>

#include "util/logger.h"
#include "util/payment_uri.h"
#include "util/time_format.h"

namespace quorvex::ui::receive {

namespace {
constexpr const char* kTicker = "QRVX";
constexpr const char* kEmDash = "\xE2\x80\x94";
constexpr const char* kApprox = "\xE2\x89\x88";

// Formats one double, plus the string b when given, into a 128-byte buffer. snprintf cuts longer
// output instead of overrunning. The format must take the double before the string.
std::string format(const char* fmt, double a, const char* b = nullptr) {
    char buf[128];
    if (b) std::snprintf(buf, sizeof buf, fmt, a, b);
    else std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}
}  // namespace

// Each pixel (x, y) maps back to module (x/scale - border, y/scale - border). Pixels in the quiet
// zone or on a light module keep the white fill, and dark modules get RGB 0. Example: a 21-module
// code at scale 4 with border 2 gives side 4*(21+4) = 100, and pixel x = 8 maps to module 0.
QrPixels buildQrPixels(const std::string& text, int scale, int border) {
    QrPixels out;
    if (text.empty()) return out;
    try {
        const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int modules = qr.getSize();
        // Clamped after encoding, so a zero or negative scale still paints one pixel per module
        // and a negative border means no quiet zone.
        scale = std::max(1, scale);
        border = std::max(0, border);
        const int side = scale * (modules + 2 * border);
        out.side = side;
        // Every byte, alpha included, starts at 255 (white and opaque), so only the RGB of dark
        // modules is written below.
        out.rgba.assign(static_cast<std::size_t>(side) * side * 4, 255);
        for (int y = 0; y < side; ++y) {
            const int my = y / scale - border;
            // Whole rows inside the top or bottom quiet zone are skipped at once.
            if (my < 0 || my >= modules) continue;
            std::uint8_t* row = out.rgba.data() + static_cast<std::size_t>(y) * side * 4;
            for (int x = 0; x < side; ++x) {
                const int mx = x / scale - border;
                if (mx < 0 || mx >= modules || !qr.getModule(mx, my)) continue;
                row[x * 4 + 0] = 0;
                row[x * 4 + 1] = 0;
                row[x * 4 + 2] = 0;
            }
        }
    } catch (const std::exception& e) {
        // Only the library's message: the text may be a private key.
        QLOG("QR generation failed: %s\n", e.what());
        // A failed encode returns an empty image with side 0, never a partly painted one.
        return QrPixels{};
    }
    return out;
}

// Truncates toward zero, so 25.9 gives 25. Only a negative size gives the fallback; 0 stays 0.
int schemaModuleCount(float size, int fallback) {
    return size >= 0.0f ? static_cast<int>(size) : fallback;
}

std::string receivePayload(const std::string& address, bool shielded, double amount, const std::string& memo) {
    // !(amount > 0.0) also catches NaN, so a NaN or non-positive amount yields the bare address.
    // The label passed on is always empty, and a transparent address drops the memo.
    if (address.empty() || !(amount > 0.0)) return address;
    return util::buildPaymentUri(address, amount, "", shielded ? memo : std::string());
}

AmountPair editCoins(double amount, double previousUsd, double price) {
    AmountPair p;
    p.amount = amount < 0.0 ? 0.0 : amount;
    // Without a price the dollar field keeps its previous value instead of being zeroed. Example:
    // 2 coins at price 0.5 give 1 dollar.
    p.amountUsd = price > 0.0 ? p.amount * price : previousUsd;
    return p;
}

AmountPair editDollars(double amountUsd, double price) {
    AmountPair p;
    p.amountUsd = amountUsd < 0.0 ? 0.0 : amountUsd;
    // Without a price the coin amount becomes 0. Example: 3 dollars at price 0.5 give 6 coins.
    p.amount = price > 0.0 ? p.amountUsd / price : 0.0;
    return p;
}

AmountPair pickChip(double value, bool usd, double previousUsd, double price) {
    if (usd) return editDollars(value, price);
    return editCoins(value, previousUsd, price);
}

bool chipActive(double value, bool usd, double amount, double amountUsd) {
    // Dollar chips match within a thousandth; coin chips match within 1e-8, below the eight
    // decimals amounts are shown with.
    return usd ? std::fabs(amountUsd - value) < 0.001 : std::fabs(amount - value) < 1e-8;
}

std::string amountHint(bool usd, double amount, double price) {
    const std::string approx = kApprox;
    // In dollar mode the hint shows the coin amount with four decimals and the ticker. In coin
    // mode it shows dollars, and only when both price and amount are positive.
    if (usd) return format((approx + " %.4f %s").c_str(), amount, kTicker);
    if (!(price > 0.0) || !(amount > 0.0)) return {};
    const double dollars = amount * price;
    // Below one cent six decimals are used, so a tiny value doesn't read as $0.00. Example: 0.001
    // coins at price 2 give 0.002 dollars, shown as $0.002000.
    return format((approx + (dollars >= 0.01 ? " $%.2f" : " $%.6f")).c_str(), dollars);
}

std::string shareText(const std::string& title, const std::string& amountWord, double amount,
                      const std::string& addressWord, const std::string& address, const std::string& uri) {
    char figure[64];
    // Always eight decimals, so 1.5 reads 1.50000000.
    std::snprintf(figure, sizeof figure, "%.8f", amount);
    std::string text;
    text.reserve(title.size() + address.size() + uri.size() + 64);
    text += title;
    text += '\n';
    text += amountWord + ": " + figure + " " + kTicker + '\n';
    text += addressWord + ": " + address + '\n';
    text += "URI: " + uri;
    return text;
}

std::string generatingLabel(const std::string& word, double time) {
    const long long steps = static_cast<long long>(std::floor(time * 3.0));
    // The outer modulo keeps the dot count in 0..3 even for negative time. Example: time 1.4 gives
    // steps 4 and no dots; time 1.7 gives steps 5 and one dot.
    const int dots = static_cast<int>(((steps % 4) + 4) % 4);
    return word + std::string(static_cast<std::size_t>(dots), '.');
}

std::vector<std::size_t> recentReceivedRows(const std::vector<TransactionRow>& transactions, int limit) {
    std::vector<std::size_t> rows;
    // Scanning stops once limit rows are found; a limit of 0 or less returns none.
    for (std::size_t i = 0; i < transactions.size() && static_cast<int>(rows.size()) < limit; ++i) {
        const std::string& t = transactions[i].type;
        if (t == "receive" || t == "mined") rows.push_back(i);
    }
    return rows;
}

int recentRowLimit(float remainingHeight, float rowHeight) {
    // A non-positive or NaN row height gives 4. Otherwise the result is as many rows as fit, never
    // fewer than 4. Example: 200 px at 30 px rows gives 6, and 90 px still gives 4.
    if (!(rowHeight > 0.0f)) return 4;
    const float h = std::max(remainingHeight, rowHeight);
    return std::max(static_cast<int>(std::floor(h / rowHeight)), 4);
}

int highestBalanceIndex(const std::vector<AddressInfo>& addresses) {
    int best = -1;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // The strict comparison keeps the first of equal balances.
        if (best < 0 || addresses[i].balance > addresses[static_cast<std::size_t>(best)].balance) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

void noteAddresses(FirstSeen& seen, const std::vector<AddressInfo>& addresses, double now) {
    const std::size_t count = addresses.size();
    // A previous count of 0 (first call, or a list that was empty) marks every present address
    // with time 0, so none of them gets a badge.
    if (seen.previousCount == 0) {
        for (const AddressInfo& a : addresses) seen.times[a.address] = 0.0;
    } else if (seen.previousCount < count) {
        // Only growth stamps new entries with now; try_emplace keeps known times. A list that
        // shrinks or keeps its size stamps nothing, but its count is still recorded.
        for (const AddressInfo& a : addresses) seen.times.try_emplace(a.address, now);
    }
    seen.previousCount = count;
}

bool isNewAddress(const FirstSeen& seen, const std::string& address, double now, double timeout) {
    const auto it = seen.times.find(address);
    // Time 0 means present from the start and is never new. Any other address counts as new for
    // timeout seconds after it was first seen.
    return it != seen.times.end() && it->second > 0.0 && (now - it->second) < timeout;
}

std::vector<int> filteredByBalance(const std::vector<AddressInfo>& addresses, int filter) {
    std::vector<int> out;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const bool z = isShieldedType(addresses[i].type);
        if (filter == FilterShielded && !z) continue;
        if (filter == FilterTransparent && z) continue;
        out.push_back(static_cast<int>(i));
    }
    // stable_sort keeps list order among equal balances, in line with highestBalanceIndex's
    // first-wins rule.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        return addresses[static_cast<std::size_t>(a)].balance > addresses[static_cast<std::size_t>(b)].balance;
    });
    return out;
}

bool passesFilter(const std::vector<AddressInfo>& addresses, int index, int filter) {
    if (index < 0 || index >= static_cast<int>(addresses.size())) return false;
    const bool z = isShieldedType(addresses[static_cast<std::size_t>(index)].type);
    if (filter == FilterShielded) return z;
    if (filter == FilterTransparent) return !z;
    return true;
}

int selectionForFilter(const std::vector<AddressInfo>& addresses, int selected, int filter) {
    if (passesFilter(addresses, selected, filter)) return selected;
    const std::vector<int> shown = filteredByBalance(addresses, filter);
    // When nothing passes, the old selection comes back unchanged, even if the filter hides it or
    // it is -1.
    return shown.empty() ? selected : shown.front();
}

std::string pickerEntryLabel(const AddressInfo& entry, int charLimit, const std::string& newSuffix) {
    char balance[64];
    std::snprintf(balance, sizeof balance, "%.8f", entry.balance);
    return std::string(isShieldedType(entry.type) ? "[Z]" : "[T]") + " " +
           util::truncateMiddle(entry.address, charLimit) + "  " + kEmDash + "  " + balance + " " + kTicker +
           newSuffix;
}

int pickerCharLimit(float width, float divisor, float minimum) {
    // A non-positive divisor falls back to the minimum. Example: width 400, divisor 8 and minimum
    // 20 give 50.
    const float byWidth = divisor > 0.0f ? width / divisor : 0.0f;
    return static_cast<int>(std::max(byWidth, minimum));
}

std::string requestMemo(const std::string& address, const std::string& memo) {
    // Judged by the address's first character, not by its type field.
    return !address.empty() && address[0] == 'z' ? memo : std::string();
}

std::string requestUri(const RequestFacts& f) {
    // Unlike receivePayload, builds a URI whatever the amount, and includes the label.
    return util::buildPaymentUri(f.address, f.amount, f.label, requestMemo(f.address, f.memo));
}

}  // namespace quorvex::ui::receive
