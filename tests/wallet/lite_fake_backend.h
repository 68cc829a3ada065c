#pragma once
// A stand-in light-wallet backend for tests: eight C entry points over one
// process-wide script. A test scripts the replies (per command word, and for
// create/open/restore per server URL), null replies, "Error:" replies and
// delays, then reads back every call, every text handed out and freed, and
// how often shutdown ran. Any thread may call the entries at once; the
// script is read and the log written under one mutex, delays sleep outside it.
//
// LiteFakeBackendScope resets everything when it starts and when it ends.
#include <cstdint>
#include <string>
#include <vector>

#include "wallet/lite_bridge.h"

namespace quorvex::test::lite {

// One call into the backend, with every argument it received.
struct FakeCall {
    std::string entry;  // "walletExists", "create", "restore", "open", "execute", "probeServer", "shutdown"
    std::string command;    // execute: the command word
    std::string arguments;  // execute: the argument text
    std::string serverUrl;  // create, restore, open, probeServer
    std::string chainName;  // walletExists
    std::string seedPhrase; // restore
    bool flag = false;      // create, restore, open
    bool existsFlag = false;  // restore: the wallet-exists flag
    std::uint64_t birthday = 0;  // restore
    std::uint64_t number = 0;    // restore
};

// One scripted reply: a text (possibly "Error: ..."), or a null pointer.
struct FakeReply {
    std::string text;
    bool null = false;
    int delayMs = 0;  // slept before answering
};

class FakeLiteBackend {
public:
    // The complete table of the eight entries.
    static wallet::LiteBackendApi api();
    // The table without one entry (0..7 in table order).
    static wallet::LiteBackendApi apiWithout(int entry);

    static void reset();

    // Replies for an execute command word, or for "create", "open" and
    // "restore" (serverUrl empty: any server; a reply for the exact URL wins).
    // Several replies queue: each call takes the next, the last one stays.
    static void reply(const std::string& command, const std::string& text, const std::string& serverUrl = "");
    static void replyNull(const std::string& command, const std::string& serverUrl = "");
    static void replyWith(const std::string& command, const FakeReply& reply, const std::string& serverUrl = "");
    // What an unscripted call answers ("Error: unscripted" unless set).
    static void defaultReply(const FakeReply& reply);
    static void walletExists(const std::string& chainName, bool exists);
    static void probeResult(const std::string& serverUrl, int result);

    static std::vector<FakeCall> calls();
    // Calls of one entry ("execute" calls also by command word).
    static std::vector<FakeCall> callsTo(const std::string& entryOrCommand);
    // Texts handed out and texts given back, in order, by address.
    static std::vector<const void*> handedOut();
    static std::vector<const void*> freed();
    static int freeStringCount();
    // Texts handed out and not yet freed.
    static int outstandingStrings();
    // freeString calls with a pointer the fake never handed out or freed before.
    static int badFrees();
    static int shutdownCount();
};

// Resets the fake when a test starts and again when it ends.
class LiteFakeBackendScope {
public:
    LiteFakeBackendScope() { FakeLiteBackend::reset(); }
    ~LiteFakeBackendScope() { FakeLiteBackend::reset(); }
    LiteFakeBackendScope(const LiteFakeBackendScope&) = delete;
    LiteFakeBackendScope& operator=(const LiteFakeBackendScope&) = delete;
};

}  // namespace quorvex::test::lite
