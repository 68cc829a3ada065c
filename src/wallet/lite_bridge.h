#pragma once
// The one place that touches a light-wallet backend library: its eight entry
// points as one table, every call turned into a result record, every text the
// backend hands out given back to it exactly once, and its shutdown called at
// most once. The program binds no backend, so the bridge it builds answers
// every call with "lite backend is not linked".
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex::wallet {

// Entry points in the library's table order. Texts are NUL-terminated UTF-8;
// a returned char* is owned by the library and goes back through freeString.
struct LiteBackendApi {
    std::uint8_t (*walletExists)(const char* chainName) = nullptr;  // only the lowest byte counts
    char* (*create)(bool flag, const char* serverUrl) = nullptr;
    char* (*restore)(bool flag, const char* serverUrl, const char* seedPhrase, std::uint64_t birthday,
                     std::uint64_t number, bool walletExists) = nullptr;
    char* (*open)(bool flag, const char* serverUrl) = nullptr;
    char* (*execute)(const char* command, const char* arguments) = nullptr;
    void (*freeString)(char* text) = nullptr;
    int (*probeServer)(const char* serverUrl) = nullptr;
    void (*shutdown)() = nullptr;

    // All eight present: only then is the table used.
    bool complete() const;
};

struct LiteBridgeResult {
    bool ok = false;
    std::string output;  // the backend's reply on success, empty on failure
    std::string error;   // empty on success
};

// A text the backend returned, before it is converted. Each step (copy,
// release, conversion) happens once; the program's copy is zeroed before its
// storage goes.
class LiteBridgeString {
public:
    using FreeFn = void (*)(char*);

    LiteBridgeString(char* raw, FreeFn freeString);
    ~LiteBridgeString();
    LiteBridgeString(LiteBridgeString&& other) noexcept;
    LiteBridgeString& operator=(LiteBridgeString&& other) noexcept;
    LiteBridgeString(const LiteBridgeString&) = delete;
    LiteBridgeString& operator=(const LiteBridgeString&) = delete;

    // Copies the raw text once.
    void cacheText();
    // Hands the raw text back without copying it.
    void release();
    // Converts once; a reply beginning "Error:" is a failure.
    LiteBridgeResult toResult();

    bool hadText() const { return hadText_; }
    bool textCopied() const { return textCopied_; }
    bool released() const { return released_; }
    bool consumed() const { return consumed_; }
    const std::string& text() const { return text_; }

private:
    void drop();
    void wipeText();

    char* raw_ = nullptr;
    FreeFn freeString_ = nullptr;
    bool hadText_ = false;
    bool textCopied_ = false;
    bool released_ = false;
    bool consumed_ = false;
    std::string text_;
};

// Wraps, converts and drops a text returned by the backend.
LiteBridgeResult takeBridgeText(char* raw, LiteBridgeString::FreeFn freeString);

// The text without leading and trailing white space (space, \t \n \v \f \r).
std::string trimCopy(std::string_view text);

class LiteClientBridge {
public:
    static constexpr const char* kNotLinked = "lite backend is not linked";
    static constexpr const char* kIncomplete = "lite client bridge API is incomplete";

    // No backend: every call fails with "lite backend is not linked".
    LiteClientBridge();
    // No backend, with the given reason.
    explicit LiteClientBridge(std::string message);
    // The table as given, not tested for completeness.
    LiteClientBridge(const LiteBackendApi& api, std::string message);
    // The table when complete, else none and "lite client bridge API is incomplete".
    explicit LiteClientBridge(const LiteBackendApi& api);
    ~LiteClientBridge();

    LiteClientBridge(LiteClientBridge&& other) noexcept;
    LiteClientBridge& operator=(LiteClientBridge&& other) noexcept;
    LiteClientBridge(const LiteClientBridge&) = delete;
    LiteClientBridge& operator=(const LiteClientBridge&) = delete;

    bool isUsable() const;
    const std::string& message() const { return message_; }
    bool closed() const { return closed_; }

    // 0 when not usable.
    int walletExists(const std::string& chainName) const;
    int probeServer(const std::string& serverUrl) const;

    LiteBridgeResult create(bool flag, const std::string& serverUrl) const;
    // The seed phrase stays the caller's to wipe.
    LiteBridgeResult restore(bool flag, const std::string& serverUrl, const std::string& seedPhrase,
                             std::uint64_t birthday, std::uint64_t number, bool walletExists) const;
    LiteBridgeResult open(bool flag, const std::string& serverUrl) const;
    LiteBridgeResult execute(const std::string& command, const std::string& arguments) const;
    // A text this bridge's backend returned, converted with its freeString.
    LiteBridgeResult adoptString(char* raw) const;
    // The failure of a call on an unusable bridge.
    LiteBridgeResult unavailableResult() const;

    // Calls the backend's shutdown the first time, when the table is complete.
    void shutdown();

private:
    LiteBackendApi api_;
    std::string message_;
    bool closed_ = false;
};

}  // namespace quorvex::wallet
