/*
 * Wraps a light-wallet backend reached through a table of C function pointers. LiteClientBridge
 * accepts only a complete table and forwards each call. Every returned C string goes to
 * LiteBridgeString, which copies the text, frees the raw pointer with the backend's freeString,
 * wipes its own copy and yields a LiteBridgeResult. A leading "Error:" makes that result a
 * failure. The backend is shut down at most once, on destruction or before a move-assignment.
 */
#include "wallet/lite_bridge.h"

#include "wallet/secure_clear.h"

#include <utility>

namespace quorvex::wallet {

namespace {

constexpr std::string_view kErrorPrefix = "Error:";

LiteBridgeResult failure(std::string error) { return {false, {}, std::move(error)}; }

// These are the six C-locale whitespace bytes, tested directly, so bytes above 0x7F never count as
// blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Every forwarding call checks this through isUsable, so no pointer of a partial table is ever
// called.
bool LiteBackendApi::complete() const {
    return walletExists && create && restore && open && execute && freeString && probeServer && shutdown;
}

// ---- LiteBridgeString ----

LiteBridgeString::LiteBridgeString(char* raw, FreeFn freeString)
    : raw_(raw), freeString_(freeString), hadText_(raw != nullptr) {}

LiteBridgeString::~LiteBridgeString() {
    drop();
    wipeText();
}

// The source is left with no raw pointer and consumed_ true, so toResult on it reports "already
// consumed".
LiteBridgeString::LiteBridgeString(LiteBridgeString&& other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)),
      freeString_(std::exchange(other.freeString_, nullptr)),
      hadText_(std::exchange(other.hadText_, false)),
      textCopied_(std::exchange(other.textCopied_, false)),
      released_(std::exchange(other.released_, false)),
      consumed_(std::exchange(other.consumed_, true)),
      text_(std::move(other.text_)) {
    other.wipeText();
}

LiteBridgeString& LiteBridgeString::operator=(LiteBridgeString&& other) noexcept {
    if (this == &other) return *this;
    // This object frees its own raw string and wipes its text before taking the other's, so
    // nothing it held is left behind.
    drop();
    wipeText();
    raw_ = std::exchange(other.raw_, nullptr);
    freeString_ = std::exchange(other.freeString_, nullptr);
    hadText_ = std::exchange(other.hadText_, false);
    textCopied_ = std::exchange(other.textCopied_, false);
    released_ = std::exchange(other.released_, false);
    consumed_ = std::exchange(other.consumed_, true);
    text_ = std::move(other.text_);
    other.wipeText();
    return *this;
}

void LiteBridgeString::drop() {
    if (!raw_) return;
    cacheText();
    release();
}

void LiteBridgeString::wipeText() { secureClear(text_); }

void LiteBridgeString::cacheText() {
    // textCopied_ keeps a second call from reading the raw string again.
    if (!raw_ || textCopied_) return;
    text_.assign(raw_);
    textCopied_ = true;
}

void LiteBridgeString::release() {
    if (!raw_) return;
    // Without freeString the pointer is only forgotten, and released_ stays false.
    if (freeString_) {
        freeString_(raw_);
        released_ = true;
    }
    raw_ = nullptr;
}

LiteBridgeResult LiteBridgeString::toResult() {
    // consumed is checked first, so a second call reports that even after the release. A null from
    // the backend and an already released pointer follow.
    if (consumed_) return failure("lite bridge string result already consumed");
    consumed_ = true;
    if (!hadText_) return failure("lite bridge returned a null string");
    if (!raw_) return failure("lite bridge string was already released");
    if (!freeString_) {
        // Not ours to free, and nothing to free it with.
        raw_ = nullptr;
        return failure("lite bridge freeString function is unavailable");
    }
    // The text is copied out, then the raw string is freed, and the member copy is wiped, so only
    // the returned result holds the text.
    cacheText();
    release();
    std::string copy = text_;
    wipeText();
    // Only an exact prefix at byte 0 counts. "Error: no wallet" becomes the error, while " Error:"
    // with a leading space is a success because nothing is trimmed here.
    if (std::string_view(copy).substr(0, kErrorPrefix.size()) == kErrorPrefix) return failure(std::move(copy));
    return {true, std::move(copy), {}};
}

LiteBridgeResult takeBridgeText(char* raw, LiteBridgeString::FreeFn freeString) {
    // The local's destructor finds raw_ already null after toResult, so the string is freed once.
    LiteBridgeString text(raw, freeString);
    return text.toResult();
}

std::string trimCopy(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// ---- LiteClientBridge ----

LiteClientBridge::LiteClientBridge() : message_(kNotLinked) {}

LiteClientBridge::LiteClientBridge(std::string message) : message_(std::move(message)) {}

LiteClientBridge::LiteClientBridge(const LiteBackendApi& api, std::string message)
    : api_(api), message_(std::move(message)) {}

LiteClientBridge::LiteClientBridge(const LiteBackendApi& api)
    : api_(api.complete() ? api : LiteBackendApi{}), message_(api.complete() ? "" : kIncomplete) {}

LiteClientBridge::~LiteClientBridge() { shutdown(); }

LiteClientBridge::LiteClientBridge(LiteClientBridge&& other) noexcept
    : api_(std::exchange(other.api_, LiteBackendApi{})),
      message_(std::exchange(other.message_, std::string())),
      closed_(std::exchange(other.closed_, true)) {}

LiteClientBridge& LiteClientBridge::operator=(LiteClientBridge&& other) noexcept {
    if (this == &other) return *this;
    shutdown();
    api_ = std::exchange(other.api_, LiteBackendApi{});
    message_ = std::exchange(other.message_, std::string());
    closed_ = std::exchange(other.closed_, true);
    return *this;
}

bool LiteClientBridge::isUsable() const { return api_.complete(); }

int LiteClientBridge::walletExists(const std::string& chainName) const {
    if (!isUsable()) return 0;
    // Only the low byte is kept; 0x101 gives 1.
    return api_.walletExists(chainName.c_str()) & 0xFF;
}

int LiteClientBridge::probeServer(const std::string& serverUrl) const {
    if (!isUsable()) return 0;
    return api_.probeServer(serverUrl.c_str());
}

LiteBridgeResult LiteClientBridge::create(bool flag, const std::string& serverUrl) const {
    if (!isUsable()) return unavailableResult();
    return takeBridgeText(api_.create(flag, serverUrl.c_str()), api_.freeString);
}

LiteBridgeResult LiteClientBridge::restore(bool flag, const std::string& serverUrl, const std::string& seedPhrase,
                                           std::uint64_t birthday, std::uint64_t number, bool walletExists) const {
    if (!isUsable()) return unavailableResult();
    return takeBridgeText(api_.restore(flag, serverUrl.c_str(), seedPhrase.c_str(), birthday, number, walletExists),
                          api_.freeString);
}

LiteBridgeResult LiteClientBridge::open(bool flag, const std::string& serverUrl) const {
    if (!isUsable()) return unavailableResult();
    return takeBridgeText(api_.open(flag, serverUrl.c_str()), api_.freeString);
}

LiteBridgeResult LiteClientBridge::execute(const std::string& command, const std::string& arguments) const {
    if (!isUsable()) return unavailableResult();
    if (command.empty()) return failure("lite command is empty");
    // An empty command is refused before the backend is called.
    return takeBridgeText(api_.execute(command.c_str(), arguments.c_str()), api_.freeString);
}

// There is no usability check here. With an empty table freeString is null, so the string is
// forgotten and the result reports freeString unavailable.
LiteBridgeResult LiteClientBridge::adoptString(char* raw) const { return takeBridgeText(raw, api_.freeString); }

LiteBridgeResult LiteClientBridge::unavailableResult() const {
    return failure(message_.empty() ? "lite backend is unavailable" : message_);
}

void LiteClientBridge::shutdown() {
    // The first call sets closed_, so later calls, the destructor's included, return at once.
    if (closed_) return;
    closed_ = true;
    if (api_.complete()) api_.shutdown();
}

}  // namespace quorvex::wallet
