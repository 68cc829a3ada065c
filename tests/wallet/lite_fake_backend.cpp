/*
 * Stands in for the light-wallet backend's C entry points, recording every call and answering from
 * a script that tests fill through FakeLiteBackend. All state lives in one process-wide Script
 * guarded by a single mutex, so controller threads can call in concurrently. String replies are
 * copied into malloc'd buffers that stay tracked until fakeFreeString releases them, which lets
 * tests count leaks and bad frees; reset frees whatever is left and clears the script. Replies are
 * looked up by command and server URL and queued per key, with the last queued reply repeating.
 */
#include "lite_fake_backend.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace quorvex::test::lite {

namespace {

// handedOut and freed are full histories, while outstanding holds only buffers not yet freed.
struct Script {
    std::mutex lock;
    // (command, server URL) → queued replies; the last one stays.
    std::map<std::pair<std::string, std::string>, std::deque<FakeReply>> replies;
    // Used when no queue matches or a matched queue is empty.
    FakeReply fallback{"Error: unscripted", false, 0};
    std::map<std::string, bool> exists;
    std::map<std::string, int> probes;
    std::vector<FakeCall> calls;
    std::vector<const void*> handedOut;
    std::vector<const void*> freed;
    std::set<const void*> outstanding;
    int badFrees = 0;
    int shutdowns = 0;
};

Script& script() {
    static Script s;
    return s;
}

// The reply for a call, taken off its queue; logs the call first.
FakeReply take(FakeCall call) {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    // execute calls are keyed by their command text and every other entry by its entry name, so
    // scripting sync or save covers execute calls, while create or open cover those entries.
    const std::string command = call.entry == "execute" ? call.command : call.entry;
    auto it = s.replies.find({command, call.serverUrl});
    // A reply scripted with an empty URL serves any URL that has no queue of its own.
    if (it == s.replies.end()) it = s.replies.find({command, ""});
    // The call is recorded before answering, even when the fallback is used.
    s.calls.push_back(std::move(call));
    if (it == s.replies.end() || it->second.empty()) return s.fallback;
    FakeReply r = it->second.front();
    // Popping only while more remain means the last scripted reply repeats for every later call.
    if (it->second.size() > 1) it->second.pop_front();
    return r;
}

char* answer(FakeCall call) {
    const FakeReply r = take(std::move(call));
    // The delay runs after the lock is released, so other calls proceed while this one is held up.
    if (r.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
    // A null reply returns nullptr and is never tracked.
    if (r.null) return nullptr;
    char* text = static_cast<char*>(std::malloc(r.text.size() + 1));
    // Copies the terminator too; the buffer must be released through fakeFreeString.
    std::memcpy(text, r.text.c_str(), r.text.size() + 1);
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    s.handedOut.push_back(text);
    s.outstanding.insert(text);
    return text;
}

// A null pointer is recorded as an empty string.
std::string str(const char* text) { return text ? text : ""; }

extern "C" {

std::uint8_t fakeWalletExists(const char* chainName) {
    FakeCall c;
    c.entry = "walletExists";
    c.chainName = str(chainName);
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    const auto it = s.exists.find(c.chainName);
    // An unscripted chain name reads as not existing.
    const bool exists = it != s.exists.end() && it->second;
    s.calls.push_back(std::move(c));
    // Only the lowest byte counts: higher bits are noise a caller must ignore.
    return exists ? 0x01 : 0x00;
}

char* fakeCreate(bool flag, const char* serverUrl) {
    FakeCall c;
    c.entry = "create";
    c.flag = flag;
    c.serverUrl = str(serverUrl);
    return answer(std::move(c));
}

char* fakeRestore(bool flag, const char* serverUrl, const char* seedPhrase, std::uint64_t birthday,
                  std::uint64_t number, bool walletExists) {
    FakeCall c;
    c.entry = "restore";
    c.flag = flag;
    c.serverUrl = str(serverUrl);
    c.seedPhrase = str(seedPhrase);
    c.birthday = birthday;
    c.number = number;
    c.existsFlag = walletExists;
    return answer(std::move(c));
}

char* fakeOpen(bool flag, const char* serverUrl) {
    FakeCall c;
    c.entry = "open";
    c.flag = flag;
    c.serverUrl = str(serverUrl);
    return answer(std::move(c));
}

char* fakeExecute(const char* command, const char* arguments) {
    FakeCall c;
    c.entry = "execute";
    c.command = str(command);
    c.arguments = str(arguments);
    return answer(std::move(c));
}

void fakeFreeString(char* text) {
    Script& s = script();
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.freed.push_back(text);
        // Every attempt is logged in freed, good or bad, so freeStringCount counts both.
        if (s.outstanding.erase(text) == 0) {
            // Never handed out, or freed before: leave it alone.
            ++s.badFrees;
            return;
        }
    }
    // free runs outside the lock; the pointer was already taken off outstanding, so a second free
    // of it counts as bad.
    std::free(text);
}

int fakeProbeServer(const char* serverUrl) {
    FakeCall c;
    c.entry = "probeServer";
    c.serverUrl = str(serverUrl);
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    const auto it = s.probes.find(c.serverUrl);
    // An unscripted URL probes as 0.
    const int result = it == s.probes.end() ? 0 : it->second;
    s.calls.push_back(std::move(c));
    return result;
}

void fakeShutdown() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    FakeCall c;
    c.entry = "shutdown";
    s.calls.push_back(std::move(c));
    ++s.shutdowns;
}

}  // extern "C"

}  // namespace

wallet::LiteBackendApi FakeLiteBackend::api() {
    wallet::LiteBackendApi a;
    a.walletExists = fakeWalletExists;
    a.create = fakeCreate;
    a.restore = fakeRestore;
    a.open = fakeOpen;
    a.execute = fakeExecute;
    a.freeString = fakeFreeString;
    a.probeServer = fakeProbeServer;
    a.shutdown = fakeShutdown;
    return a;
}

// Entry indices follow the field order 0 through 7; any other index leaves every entry set.
wallet::LiteBackendApi FakeLiteBackend::apiWithout(int entry) {
    wallet::LiteBackendApi a = api();
    switch (entry) {
        case 0: a.walletExists = nullptr; break;
        case 1: a.create = nullptr; break;
        case 2: a.restore = nullptr; break;
        case 3: a.open = nullptr; break;
        case 4: a.execute = nullptr; break;
        case 5: a.freeString = nullptr; break;
        case 6: a.probeServer = nullptr; break;
        case 7: a.shutdown = nullptr; break;
        default: break;
    }
    return a;
}

void FakeLiteBackend::reset() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    // Texts a test left unfreed go now, so no test sees another's.
    for (const void* p : s.outstanding) std::free(const_cast<void*>(p));
    s.replies.clear();
    s.fallback = {"Error: unscripted", false, 0};
    s.exists.clear();
    s.probes.clear();
    s.calls.clear();
    s.handedOut.clear();
    s.freed.clear();
    s.outstanding.clear();
    s.badFrees = 0;
    s.shutdowns = 0;
}

void FakeLiteBackend::replyWith(const std::string& command, const FakeReply& reply, const std::string& serverUrl) {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    // Appends, so replies queued for the same key are served in order.
    s.replies[{command, serverUrl}].push_back(reply);
}

void FakeLiteBackend::reply(const std::string& command, const std::string& text, const std::string& serverUrl) {
    replyWith(command, {text, false, 0}, serverUrl);
}

void FakeLiteBackend::replyNull(const std::string& command, const std::string& serverUrl) {
    // A null reply carries no text; answer returns nullptr for it.
    replyWith(command, {{}, true, 0}, serverUrl);
}

void FakeLiteBackend::defaultReply(const FakeReply& reply) {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    // Replaces the fallback until the next reset, which restores the unscripted error.
    s.fallback = reply;
}

void FakeLiteBackend::walletExists(const std::string& chainName, bool exists) {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    s.exists[chainName] = exists;
}

void FakeLiteBackend::probeResult(const std::string& serverUrl, int result) {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    s.probes[serverUrl] = result;
}

std::vector<FakeCall> FakeLiteBackend::calls() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    // Returns a copy, so callers can read it while calls keep arriving.
    return s.calls;
}

std::vector<FakeCall> FakeLiteBackend::callsTo(const std::string& entryOrCommand) {
    std::vector<FakeCall> out;
    for (FakeCall& c : calls()) {
        // Matches either an entry name or the command of an execute call; callsTo("save") finds
        // the execute calls whose command is save.
        if (c.entry == entryOrCommand || (c.entry == "execute" && c.command == entryOrCommand)) out.push_back(std::move(c));
    }
    return out;
}

std::vector<const void*> FakeLiteBackend::handedOut() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    return s.handedOut;
}

std::vector<const void*> FakeLiteBackend::freed() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    return s.freed;
}

// Counts every free attempt, bad ones included.
int FakeLiteBackend::freeStringCount() { return static_cast<int>(freed().size()); }

int FakeLiteBackend::outstandingStrings() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    return static_cast<int>(s.outstanding.size());
}

int FakeLiteBackend::badFrees() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    return s.badFrees;
}

int FakeLiteBackend::shutdownCount() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    return s.shutdowns;
}

}  // namespace quorvex::test::lite
