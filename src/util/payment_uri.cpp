/*
 * Builds and reads payment URIs of the form scheme:address?name=value&…. buildPaymentUri always
 * writes the "qrvx:" scheme and percent-encodes the label and memo. parsePaymentUri accepts
 * "qrvx:" or "velmora:" in any case and splits the address from the query. It decodes each
 * parameter, then checks the address, the amount range and the memo in a fixed order, and reports
 * the first failure in error. Amounts go through readAmount, which takes only finite decimal
 * numbers.
 */
#include "util/payment_uri.h"

#include "util/amount_address.h"
#include "util/utf8_text.h"

#include <charconv>
#include <cmath>

namespace quorvex::util {

namespace {

// The test is ASCII-only, so it does not depend on the locale as std::isalnum does.
bool isAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != prefix[i]) return false;
    return true;
}

// These are the characters std::isspace accepts in the "C" locale, tested here without any locale.
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the leading decimal number of the value; false when there is none to
// take. Only plain decimal notation counts: "nan", "inf" and hexadecimal
// floats are never taken (an amount that is not a finite number would reach
// every later comparison and sum), and neither is a number beyond the range of
// a double. Either way the parameter is ignored, as an unreadable one is.
bool readAmount(std::string_view value, double& out) {
    std::size_t i = 0;
    while (i < value.size() && isCSpace(value[i])) ++i;
    bool negative = false;
    // The sign is handled here because std::from_chars rejects a leading '+'. So "+1.5" reads as
    // 1.5 and "-2" as -2; negatives are turned down later by parsePaymentUri.
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    const std::string_view rest = value.substr(i);
    // Without the "0x" test, from_chars would read the leading "0" of "0x10" and stop, so the
    // amount would silently become 0.
    if (startsWithNoCase(rest, "nan") || startsWithNoCase(rest, "inf") || startsWithNoCase(rest, "0x")) return false;
    double v = 0.0;
    // Text after the number is ignored, so "1.5abc" reads as 1.5. Whitespace between the sign and
    // the digits makes the read fail, and a number out of range sets ec, which also fails.
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || !std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}

} // namespace

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The RFC 3986 unreserved characters stay as they are. Every other byte becomes %XX in
        // upper-case hex; for example "a b" becomes "a%20b" and the UTF-8 "é" becomes "%C3%A9".
        if (isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Two characters must follow the '%'. A '%' without two hex digits is kept as it is, so
        // "50%" and "%zz" pass through unchanged. '+' decodes to a space; percentEncode never
        // writes a bare '+' (it writes "%2B"), so encoded text comes back as it was.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(static_cast<unsigned char>(text[i + 1]));
            const int lo = hexValue(static_cast<unsigned char>(text[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>((hi << 4) | lo));
                i += 2;
                continue;
            }
            out.push_back('%');
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool hasPaymentUriScheme(std::string_view text) {
    return startsWithNoCase(text, "qrvx:") || startsWithNoCase(text, "velmora:");
}

std::string buildPaymentUri(std::string_view address, double amount, std::string_view label,
                            std::string_view memo) {
    // The address is appended verbatim, without encoding, and the scheme is always qrvx even
    // though velmora is also parsed.
    if (address.empty()) return {};
    std::string uri = "qrvx:";
    uri.append(address);
    bool first = true;
    auto append = [&](const char* name, const std::string& value) {
        uri.push_back(first ? '?' : '&');
        first = false;
        uri.append(name);
        uri.push_back('=');
        uri.append(value);
    };
    // An amount that is zero, negative or not finite is left out entirely; the others are
    // formatted by formatAmount with 8.
    if (std::isfinite(amount) && amount > 0) append("amount", formatAmount(amount, 8));
    const std::string encLabel = percentEncode(label);
    if (!encLabel.empty()) append("label", encLabel);
    const std::string encMemo = percentEncode(memo);
    if (!encMemo.empty()) append("memo", encMemo);
    return uri;
}

PaymentURI parsePaymentUri(std::string_view uri) {
    PaymentURI result;
    if (!hasPaymentUriScheme(uri)) {
        result.error = "Invalid URI scheme. Expected qrvx: or velmora:";
        return result;
    }
    std::string_view rest = uri.substr(uri.find(':') + 1);
    if (rest.size() >= 2 && rest.substr(0, 2) == "//") rest.remove_prefix(2);

    std::string_view query;
    bool hasQuery = false;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        // The address is taken raw, without percent-decoding.
        result.address = std::string(rest.substr(0, q));
        query = rest.substr(q + 1);
        hasQuery = true;
    } else {
        result.address = std::string(rest);
    }

    // Pieces without '=' and unknown names are skipped. Names are lower-cased, so "AMOUNT" works
    // too. When a name repeats, the last readable value wins: "amount=1&amount=x" keeps 1, because
    // an unreadable amount leaves the earlier value in place.
    while (hasQuery) {
        const auto amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        if (const auto eq = piece.find('='); eq != std::string_view::npos) {
            std::string name(piece.substr(0, eq));
            for (char& c : name) c = lowerAscii(c);
            const std::string value = percentDecode(piece.substr(eq + 1));
            if (name == "amount" || name == "amt") {
                double v = 0.0;
                if (readAmount(value, v)) result.amount = v;
            } else if (name == "label") {
                result.label = value;
            } else if (name == "memo") {
                result.memo = value;
            } else if (name == "message" || name == "msg") {
                result.message = value;
            }
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }

    // Only the first failing check sets error and leaves valid false; the parsed fields stay
    // filled in either way.
    if (result.address.empty()) {
        result.error = "No address specified in URI";
    } else if (!isShieldedAddress(result.address) && !isTransparentAddress(result.address)) {
        result.error = "Invalid address format";
    } else if (result.amount < 0) {
        result.error = "Invalid negative amount";
    } else if (const auto units = coinsToTandrels(result.amount); !units || *units > kMaxMoneyTandrels) {
        result.error = "Amount exceeds the coin supply";
    } else if (!isValidUtf8(result.memo)) {
        result.error = "Invalid memo: not UTF-8 text";
    } else if (result.memo.find('\0') != std::string::npos) {
        result.error = "Invalid memo: contains a NUL character";
    } else {
        result.valid = true;
    }
    return result;
}

} // namespace quorvex::util
