/*
 * Sends JSON-RPC 1.0 requests to the node over a single libcurl easy handle and turns replies into
 * results or exceptions. connect builds the handle, URL and Basic credential. It then probes with
 * getinfo to decide between connected, warming up and failed. Each call variant takes the
 * recursive mutex, checks the handle, sends through postRequest and interprets the reply through
 * parseReply and parseResponse; callOrdered parses on its own to keep key order. Request bodies
 * and raw replies are always wiped, and sensitive calls wipe the parsed document too. The
 * unlock-needed counter and the trace hook are process-wide, shared through atomics and a separate
 * mutex.
 */
#include "rpc/rpc_client.h"

#include "rpc/call_source.h"
#include "rpc/connection.h"
#include "rpc/wipe.h"
#include "util/base64.h"
#include "util/bounded_json.h"
#include "util/logger.h"
#include "util/utf8_text.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace quorvex::rpc {

namespace {

// Sent as the "id" of every request; no code here compares it with the reply's id.
constexpr const char* kRequestId = "Corvalune";
// Connect time-outs in seconds, chosen in connect by whether isLocalHost accepts the host.
constexpr long kLocalConnectTimeout = 2;
constexpr long kRemoteConnectTimeout = 10;
// Whole-request time-outs in seconds for the getinfo probe in connect, replacing
// kDefaultTimeoutSeconds for that one call.
constexpr int kLocalProbeTimeout = 8;
constexpr int kRemoteProbeTimeout = 30;

// A failed probe whose message contains any of these case-sensitive words counts as warm-up, just
// like error code -28.
constexpr std::array<std::string_view, 6> kWarmupPhrases = {"Loading",   "Verifying", "Activating",
                                                            "Rewinding", "Rescanning", "Pruning"};

// curl_global_init and sodium_init run once per process, whichever client is constructed first.
std::once_flag gGlobalInitOnce;

// Counts node answers asking for the wallet to be unlocked, across all clients; read through
// unlockNeededAnswers.
std::atomic<std::uint64_t> gUnlockNeededAnswers{0};

// The node's RPC_WALLET_UNLOCK_NEEDED.
constexpr int kUnlockNeededCode = -13;

// The switch and the hook are process-wide. The mutex guards only the callback object, never its
// execution.
std::atomic<bool> gTraceEnabled{false};
std::mutex gTraceMutex;
RPCClient::TraceCallback gTraceCallback;

bool looksLikeWarmup(const std::string& text) {
    for (auto phrase : kWarmupPhrases)
        if (text.find(phrase) != std::string::npos) return true;
    return false;
}

// The request object. The library keeps members sorted by key, which is
// exactly the wire order: id, jsonrpc, method, params.
json buildRequest(const std::string& method, const json& params) {
    json request = json::object();
    request["id"] = kRequestId;
    request["jsonrpc"] = "1.0";
    request["method"] = method;
    request["params"] = params;
    return request;
}

// Header lines may hold the Basic credential: zero them before libcurl frees them.
void freeHeaderList(curl_slist*& list) {
    // strlen stops at the terminating zero, so each header's full text is zeroed. The pointer is
    // then nulled, making a second call a no-op.
    for (curl_slist* node = list; node; node = node->next)
        if (node->data) sodium_memzero(node->data, std::strlen(node->data));
    curl_slist_free_all(list);
    list = nullptr;
}

} // namespace

// Its address is handed to libcurl as callback data for write and progress, so the destructor
// frees the handle before resetting transfer_.
struct RPCClient::Transfer {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    std::string url;

    // Valid only while a transfer runs.
    std::string* response = nullptr;
    // Ceiling on one reply body; write refuses the piece that would cross it, and libcurl then
    // fails the transfer with a write error.
    std::size_t limit = kMaxResponseBytes;
    std::atomic<bool>* abort = nullptr;

    // Appends a piece of the body; refusing it (returning 0) fails the transfer.
    static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        std::string& out = *t->response;
        // Written to avoid overflow: n is checked alone, then against the room left, never as
        // out.size() + n. With limit 100 and 90 held, a 20-byte piece fails because 90 > 80.
        if (n > t->limit || out.size() > t->limit - n) return 0;
        if (out.capacity() - out.size() < n) {
            // Grow by hand so the old buffer is wiped rather than left behind.
            std::string grown;
            // Doubling keeps growth amortised, and each outgrown buffer is zeroed before the swap
            // hands it to grown for release.
            grown.reserve(std::max(out.size() + n, out.capacity() * 2));
            grown.append(out);
            grown.append(data, n);
            wipeString(out);
            out.swap(grown);
        } else {
            out.append(data, n);
        }
        return n;
    }

    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        // A non-zero return makes libcurl abort the transfer; the flag is atomic, so another
        // thread may set it during curl_easy_perform.
        return t->abort && t->abort->load() ? 1 : 0;
    }
};

RpcError::RpcError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
RpcError::~RpcError() = default;

TransportError::TransportError(const std::string& message, bool requestSent)
    : std::runtime_error(message), requestSent_(requestSent) {}
TransportError::~TransportError() = default;

void RPCClient::globalInit() {
    std::call_once(gGlobalInitOnce, [] {
        curl_global_init(CURL_GLOBAL_ALL);
        if (sodium_init() < 0) QLOG("[ERROR] libsodium failed to initialize\n");
    });
}

RPCClient::RPCClient() : transfer_(std::make_unique<Transfer>()) {
    globalInit();
    // Binds the progress callback to this client's abort_ flag for the client's whole life.
    transfer_->abort = &abort_;
}

RPCClient::~RPCClient() {
    // The credential is wiped first, then the headers are zeroed and the handle freed. Transfer
    // goes last, once libcurl no longer points at it.
    wipeString(credential_);
    freeHandle();
    transfer_.reset();
}

void RPCClient::freeHandle() {
    freeHeaderList(transfer_->headers);
    if (transfer_->handle) {
        curl_easy_cleanup(transfer_->handle);
        transfer_->handle = nullptr;
    }
}

void RPCClient::setResponseLimitForTesting(std::size_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    transfer_->limit = bytes;
}

bool RPCClient::connect(const std::string& host, const std::string& port, const std::string& user,
                        const std::string& password, bool useTls) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    host_ = host;
    port_ = port;
    // Cleared before the probe so a failed reconnect never reports the previous node's info.
    daemonInfo_ = nullptr;

    {
        std::string userPass;
        StringWiper userPassWiper(userPass);
        userPass.reserve(user.size() + 1 + password.size());
        userPass.append(user).append(":").append(password);
        if (!credential_.empty()) wipeString(credential_);
        // Base64 of "user:password"; this long-lived copy is wiped on disconnect, on destruction
        // and on the next connect.
        credential_ = util::base64Encode(userPass);  // moved in: no stray copy
    }

    transfer_->url = std::string(useTls ? "https://" : "http://") + host + ":" + port + "/";
    if (util::Logger::instance().verbose) QLOG("Connecting to quorvexd at %s\n", transfer_->url.c_str());

    // The earlier handle and its headers go before a new one is made, so a client holds one handle
    // at a time.
    freeHandle();
    transfer_->handle = curl_easy_init();
    if (!transfer_->handle) {
        QLOG("Failed to initialize curl\n");
        return false;
    }
    CURL* h = transfer_->handle;

    transfer_->headers = curl_slist_append(nullptr, "Content-Type: text/plain");
    {
        std::string auth = "Authorization: Basic " + credential_;
        StringWiper authWiper(auth);
        transfer_->headers = curl_slist_append(transfer_->headers, auth.c_str());
    }

    const bool local = Connection::isLocalHost(host);
    curl_easy_setopt(h, CURLOPT_URL, transfer_->url.c_str());
    // Restricts the handle to the HTTP and HTTPS schemes.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, transfer_->headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, transfer_.get());
    // An abort left from an earlier request is cleared so the probe below is not cancelled at
    // once.
    abort_.store(false);
    // Progress callbacks are off by default in libcurl; turning them on is what lets abort_ stop a
    // running transfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, transfer_.get());
    // Each request starts from this overall limit; callWithTimeout changes it for one request and
    // then puts this value back.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kDefaultTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, local ? kLocalConnectTimeout : kRemoteConnectTimeout);
    // Peer certificate and host name are checked whenever the URL is https.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Worker threads call in here: time-outs must not rely on signals.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A proxy from the environment must never see the credential of a local node.
    if (local) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");

    // Shared reset for both failure paths; lastConnectError_ is set by the catch branch, not here.
    auto probeFailed = [this] {
        connected_ = false;
        warmingUp_ = false;
        warmupStatus_.clear();
        daemonInfo_ = nullptr;
    };

    try {
        json result = callWithTimeout("getinfo", json::array(), local ? kLocalProbeTimeout : kRemoteProbeTimeout);
        // A reply without "version" is a failure, and get<int> throws on a non-integer version,
        // which lands in the catch below.
        if (result.is_object() && result.contains("version")) {
            const int version = result.at("version").get<int>();
            connected_ = true;
            warmingUp_ = false;
            warmupStatus_.clear();
            lastConnectError_.clear();
            daemonInfo_ = std::move(result);
            QLOG("Connected to quorvexd v%d\n", version);
            return true;
        }
        probeFailed();
        return false;
    } catch (const std::exception& e) {
        lastConnectError_ = e.what();
        const auto* nodeError = dynamic_cast<const RpcError*>(&e);
        // Error code -28 or a warm-up phrase means the node answered but is still starting:
        // connect returns true with connected_ and warmingUp_ set and daemonInfo_ empty.
        if ((nodeError && nodeError->code() == -28) || looksLikeWarmup(lastConnectError_)) {
            connected_ = true;
            warmingUp_ = true;
            warmupStatus_ = lastConnectError_;
            QLOG("Daemon warming up: %s\n", warmupStatus_.c_str());
            return true;
        }
        QLOG("Connection failed: %s\n", lastConnectError_.c_str());
        probeFailed();
        return false;
    }
}

void RPCClient::disconnect() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    connected_ = false;
    warmingUp_ = false;
    warmupStatus_.clear();
    daemonInfo_ = nullptr;
    freeHandle();
    wipeString(credential_);
}

// Atomic reads without the mutex, so these can be polled from any thread while a call holds the
// lock.
bool RPCClient::isConnected() const { return connected_.load(); }

bool RPCClient::isWarmingUp() const { return warmingUp_.load(); }

std::string RPCClient::getWarmupStatus() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return warmupStatus_;
}

std::string RPCClient::getLastConnectError() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return lastConnectError_;
}

json RPCClient::getDaemonInfo() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return daemonInfo_;
}

std::string RPCClient::getUrl() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return transfer_->url;
}

void RPCClient::requireHandle() const {
    // Each call path checks this first; after disconnect or a failed curl_easy_init the handle is
    // null.
    if (!transfer_->handle) throw std::runtime_error("Not connected");
}

// Callers hold mutex_ and have already checked the handle. The trace hook fires once per request,
// before the body is built.
RPCClient::Reply RPCClient::postRequest(const std::string& method, const json& params) {
    notifyTrace(method);
    std::string body;
    StringWiper bodyWiper(body);  // parameters may carry passphrases or keys
    {
        json request = buildRequest(method, params);
        JsonWiper requestWiper(request);
        body = request.dump();
    }

    Reply reply;
    CURL* h = transfer_->handle;
    // POSTFIELDS keeps the pointer rather than a copy, so body must outlive perform. The option is
    // reset to null afterwards so the handle keeps no pointer to wiped memory.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // write appends here only during perform; the pointer is cleared right after.
    transfer_->response = &reply.body;
    const CURLcode rc = curl_easy_perform(h);
    transfer_->response = nullptr;
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    if (rc != CURLE_OK) {
        wipeString(reply.body);
        // Only a connection that never opened is sure not to have delivered the request.
        const bool sent = rc != CURLE_COULDNT_CONNECT && rc != CURLE_COULDNT_RESOLVE_HOST &&
                          rc != CURLE_COULDNT_RESOLVE_PROXY && rc != CURLE_UNSUPPORTED_PROTOCOL &&
                          rc != CURLE_URL_MALFORMAT;
        // requestSent tells callers whether the node may already have acted; a time-out after
        // connecting, for example, reports true.
        throw TransportError(std::string("RPC request failed: ") + curl_easy_strerror(rc), sent);
    }
    long status = 0;
    // A status that cannot be read becomes 0, which parseResponse treats as non-200.
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
    reply.status = status;
    return reply;
}

namespace {

// The longest node message an error carries; the rest is cut.
constexpr std::size_t kMaxNodeMessageBytes = 1024;

// Only an integer "code" inside an error object counts; anything else gives 0.
template <typename Json>
int errorCodeOf(const Json& error) {
    if (error.is_object()) {
        auto it = error.find("code");
        if (it != error.end() && it->is_number_integer()) return it->template get<int>();
    }
    return 0;
}

// The node's own message, bounded: the "message" of an error object, or an
// error that is a bare text. The error object itself is never printed whole.
template <typename Json>
std::string nodeMessage(const Json& error, bool* present = nullptr) {
    const Json* text = nullptr;
    if (error.is_object()) {
        auto it = error.find("message");
        if (it != error.end() && it->is_string()) text = &*it;
    } else if (error.is_string()) {
        text = &error;
    }
    if (present) *present = text != nullptr;
    if (!text) return {};
    return util::cutUtf8(text->template get_ref<const std::string&>(), kMaxNodeMessageBytes);
}

// What stands in for a missing or empty message: the code alone.
std::string noMessage(int code) { return "code " + std::to_string(code) + ", no message"; }

// "RPC error: " and the node's message, or its code when it sent none.
template <typename Json>
std::string describeNodeError(const Json& error) {
    // {"code":-5,"message":"x"} gives "RPC error: x", while {"code":-5} gives "RPC error: code -5,
    // no message".
    std::string message = nodeMessage(error);
    if (message.empty()) message = noMessage(errorCodeOf(error));
    return "RPC error: " + message;
}

} // namespace

// A 200 body must be valid JSON, since parseJsonBounded throws otherwise. Any other status is
// parsed leniently, so a non-JSON body still yields an HTTP error.
json RPCClient::parseResponse(long status, const std::string& body, bool wipe) {
    if (status == 200) {
        json doc = util::parseJsonBounded(body);
        // With wipe set, every string in the document is zeroed when the function leaves, by
        // return or by throw.
        struct WipeIf {
            json& doc;
            bool on;
            ~WipeIf() {
                if (on) wipeJsonStrings(doc);
            }
        } docWiper{doc, wipe};

        if (doc.is_object()) {
            auto it = doc.find("error");
            // A non-null "error" wins even with status 200, and its code travels on the exception
            // to noteNodeError.
            if (it != doc.end() && !it->is_null()) throw RpcError(describeNodeError(*it), errorCodeOf(*it));
        }
        // Arrays and other non-objects throw the library's type error here.
        json& result = doc["result"];
        if (wipe) return result;  // a copy; the document is wiped on the way out
        return std::move(result);
    }

    const json doc = util::parseJsonBoundedOrDiscarded(body);
    if (!doc.is_discarded() && doc.is_object()) {
        auto it = doc.find("error");
        if (it != doc.end() && it->is_object()) {
            const json& error = *it;
            const int code = errorCodeOf(error);
            bool hasMessage = false;
            std::string message = nodeMessage(error, &hasMessage);
            // Unlike the 200 path, a present message is thrown without the "RPC error: " prefix;
            // an empty message string still counts as present.
            if (hasMessage) throw RpcError(message, code);
            throw RpcError("RPC error: " + noMessage(code), code);
        }
    }
    // Covers an unparsable body, a non-object and an error that is not an object: status 401 with
    // an HTML page gives "RPC error: HTTP 401" with code 0.
    throw RpcError("RPC error: HTTP " + std::to_string(status), 0);
}

// Holds mutex_ from send to parse, so requests on one client never interleave on the shared
// handle. The raw reply is wiped on return.
json RPCClient::call(const std::string& method, const json& params) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    requireHandle();
    Reply reply = postRequest(method, params);
    StringWiper rawWiper(reply.body);
    return parseReply(reply, false);
}

void RPCClient::callWithCallbacks(const std::string& method, const json& params, OnSuccess onSuccess,
                                  OnError onError) {
    try {
        json result = call(method, params);  // the lock is released before the callbacks run
        if (onSuccess) onSuccess(result);
    } catch (const std::exception& e) {
        // Every std::exception, RpcError and TransportError included, reaches onError as text;
        // without onError it is only logged.
        if (onError) onError(e.what());
        else QLOG("RPC error (%s): %s\n", method.c_str(), e.what());
    }
}

void RPCClient::callSensitiveWithCallbacks(const std::string& method, json params, OnSuccess onSuccess,
                                           OnError onError) {
    // params is taken by value so this copy can be wiped. The result is wiped once onSuccess
    // returns, so a callback must copy whatever it keeps.
    JsonWiper paramsWiper(params);
    try {
        json result = callSensitive(method, params);
        JsonWiper resultWiper(result);
        if (onSuccess) onSuccess(result);
    } catch (const std::exception& e) {
        if (onError) onError(e.what());
        else QLOG("RPC error (%s): %s\n", method.c_str(), e.what());
    }
}

// Like call, except that parsing zeroes the document's strings and the caller receives a separate
// copy of the result.
json RPCClient::callSensitive(const std::string& method, const json& params) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    requireHandle();
    Reply reply = postRequest(method, params);
    StringWiper rawWiper(reply.body);
    return parseReply(reply, true);
}

std::string RPCClient::callString(const std::string& method, const json& params) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    requireHandle();
    Reply reply = postRequest(method, params);
    StringWiper rawWiper(reply.body);
    json result = parseReply(reply, true);
    JsonWiper resultWiper(result);
    // Only a string result is accepted; the returned text is copied out before the result is
    // wiped.
    if (!result.is_string()) throw std::runtime_error("RPC result is not a string");
    return result.get<std::string>();
}

json RPCClient::callWithTimeout(const std::string& method, const json& params, int timeoutSeconds) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    requireHandle();
    CURL* h = transfer_->handle;
    // The time-out covers this one request; RestoreTimeout puts kDefaultTimeoutSeconds back even
    // when postRequest or parsing throws.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    struct RestoreTimeout {
        CURL* h;
        ~RestoreTimeout() { curl_easy_setopt(h, CURLOPT_TIMEOUT, kDefaultTimeoutSeconds); }
    } restore{h};
    Reply reply = postRequest(method, params);
    StringWiper rawWiper(reply.body);
    return parseReply(reply, false);
}

// Parses with ordered_json so the returned text keeps the node's key order. Its errors are plain
// runtime_error rather than RpcError, yet they still feed noteNodeError.
std::string RPCClient::callOrdered(const std::string& method, const json& params) {
    using ojson = nlohmann::ordered_json;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    requireHandle();
    Reply reply = postRequest(method, params);
    StringWiper rawWiper(reply.body);

    if (reply.status != 200) {
        const ojson doc = util::parseJsonBoundedOrDiscarded<ojson>(reply.body);
        if (!doc.is_discarded() && doc.is_object()) {
            auto it = doc.find("error");
            if (it != doc.end() && it->is_object()) {
                bool hasMessage = false;
                std::string message = nodeMessage(*it, &hasMessage);
                noteNodeError(errorCodeOf(*it), message);
                // Without a message, control falls through to the HTTP status error below.
                if (hasMessage) throw std::runtime_error(message);
            }
        }
        throw std::runtime_error("RPC error: HTTP " + std::to_string(reply.status));
    }

    ojson doc = util::parseJsonBounded<ojson>(reply.body);
    struct Wipe {
        ojson& doc;
        ~Wipe() { wipeJsonStrings(doc); }
    } docWiper{doc};

    if (doc.is_object()) {
        auto it = doc.find("error");
        if (it != doc.end() && !it->is_null()) {
            std::string message = describeNodeError(*it);
            noteNodeError(errorCodeOf(*it), message);
            throw std::runtime_error(message);
        }
    }
    const ojson& result = doc["result"];
    // null becomes the text "null" and a string comes back without quotes; any other value is
    // pretty-printed with four-space indents.
    if (result.is_null()) return "null";
    if (result.is_string()) return result.get<std::string>();
    return result.dump(4);
}

// Adapts a single (result, error) callback to the success and error pair: success passes an empty
// error, failure a null result.
std::pair<OnSuccess, OnError> RPCClient::splitUnified(UnifiedCallback callback) {
    OnSuccess onSuccess = [callback](const json& result) {
        if (callback) callback(result, std::string());
    };
    OnError onError = [callback](const std::string& error) {
        if (callback) callback(json(), error);
    };
    return {std::move(onSuccess), std::move(onError)};
}

// Every node error passes through noteNodeError before being rethrown; TransportError and JSON
// parse errors are not counted.
json RPCClient::parseReply(const Reply& reply, bool wipe) {
    try {
        return parseResponse(reply.status, reply.body, wipe);
    } catch (const RpcError& e) {
        noteNodeError(e.code(), e.what());
        throw;
    }
}

// Either the code or one of the two message phrases suffices.
bool RPCClient::isUnlockNeeded(int code, const std::string& message) {
    return code == kUnlockNeededCode || message.find("walletpassphrase first") != std::string::npos ||
           message.find("enter the wallet passphrase") != std::string::npos;
}

void RPCClient::noteNodeError(int code, const std::string& message) {
    if (isUnlockNeeded(code, message)) gUnlockNeededAnswers.fetch_add(1);
}

std::uint64_t RPCClient::unlockNeededAnswers() { return gUnlockNeededAnswers.load(); }

void RPCClient::setTraceCallback(TraceCallback callback) {
    TraceCallback previous;
    {
        std::lock_guard<std::mutex> lock(gTraceMutex);
        previous = std::exchange(gTraceCallback, std::move(callback));
    }
    // previous is released here, outside the lock.
}

void RPCClient::setTraceEnabled(bool enabled) { gTraceEnabled.store(enabled); }

bool RPCClient::isTraceEnabled() { return gTraceEnabled.load(); }

// When tracing is off this costs one atomic load. The hook is copied under the lock and called
// outside it, so it may install a new callback without deadlock.
void RPCClient::notifyTrace(const std::string& method) {
    if (!gTraceEnabled.load()) return;
    TraceCallback hook;
    {
        std::lock_guard<std::mutex> lock(gTraceMutex);
        hook = gTraceCallback;
    }
    if (!hook) return;
    std::string source = currentCallSource();
    // Calls made outside any ScopedCallSource are labelled "App".
    if (source.empty()) source = "App";
    hook(source, method);
}

} // namespace quorvex::rpc
