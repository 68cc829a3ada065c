#pragma once
// Payment URIs: "qrvx:<address>?amount=..&label=..&memo=.." (also read with the
// "velmora:" scheme, any letter case). Pure functions, safe on any thread.
#include <string>
#include <string_view>

namespace quorvex::util {

struct PaymentURI {
    std::string address; // as written in the URI: not decoded, not trimmed
    double amount = 0.0;
    std::string label;
    std::string memo;
    std::string message;
    bool valid = false;
    std::string error; // empty, or why the URI was refused
};

// Keeps ASCII letters, digits and "-._~"; every other byte becomes %XX.
std::string percentEncode(std::string_view text);
// %XX (two hex digits, either case) becomes the byte, '+' a space; anything
// malformed is copied as it stands.
std::string percentDecode(std::string_view text);

// True when the text begins with "qrvx:" or "velmora:" in any letter case.
bool hasPaymentUriScheme(std::string_view text);

// "" for an empty address. Amounts that are not finite and above 0 are left out.
std::string buildPaymentUri(std::string_view address, double amount, std::string_view label,
                            std::string_view memo);

// Refuses, besides a bad scheme or address and a negative amount, an amount
// above the coin supply and a memo that is not UTF-8 text or holds a NUL.
PaymentURI parsePaymentUri(std::string_view uri);

} // namespace quorvex::util
