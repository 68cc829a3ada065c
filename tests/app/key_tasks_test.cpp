// The worker halves of the key import and sweep against a scripted node: the
// calls they make and in which order, what they hand back, and that every
// copy of the key is zero when its memory is given back (this program's
// allocator, app_wipe_alloc.cpp, copies a watched block as it is freed).
#include "app/key_rules.h"
#include "app/key_tasks.h"
#include "app_wipe_alloc.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::key_tasks {
namespace {

namespace rules = key_rules;

// Checks n bytes one by one; n of zero counts as all zero.
bool allZero(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Answers from a script: per method a queue of results; a result that is a
// string starting with "!" is thrown as an error. Records every call.
class ScriptedNode final : public KeyNode {
public:
    // The last answer of a queue is never popped, so a one-answer queue answers every repeat of
    // its method.
    std::map<std::string, std::deque<json>> script;
    std::vector<std::string> calls;          // "method params"
    bool watchKeyParam = false;              // watch the key's copy in the import's params (slot 1)

    std::vector<std::string> importCalls;    // methods sent with the import's long limit

    // A front answer of "~" is recorded in calls and thrown as ImportStillRunning without being
    // taken off the queue; any other import is recorded here and then answered by call(), so it
    // shows in both lists.
    json callImport(const std::string& method, json& params) override {
        importCalls.push_back(method);
        auto& queue = script[method];
        // "~": no answer in time, the node goes on importing.
        if (!queue.empty() && queue.front().is_string() && queue.front().get<std::string>() == "~") {
            calls.push_back(method + " " + params.dump());
            throw ImportStillRunning("RPC request failed: Timeout was reached");
        }
        return call(method, params);
    }

    // Unscripted methods throw, and an answer text starting with "!" is thrown as runtime_error
    // carrying the rest, so "!down" becomes the error "down".
    json call(const std::string& method, json& params) override {
        calls.push_back(method + " " + params.dump());
        if (watchKeyParam && method.find("import") != std::string::npos) {
            const std::string& key = params[0].get_ref<const std::string&>();
            // Watches the params' own copy of the key, capacity plus one so the terminating byte
            // is covered, while the task still holds it.
            wipe_watch::watch(1, key.data(), key.capacity() + 1);
        }
        auto& queue = script[method];
        if (queue.empty()) throw std::runtime_error("unscripted " + method);
        json answer = queue.front();
        if (queue.size() > 1) queue.pop_front();
        if (answer.is_string() && answer.get<std::string>().rfind("!", 0) == 0) {
            throw std::runtime_error(answer.get<std::string>().substr(1));
        }
        return answer;
    }
};

// The spending key is 25 + 144 = 169 characters; the transparent one 1 + 51 = 52.
const std::string kSpendingKey = "secret-extended-key-main1" + std::string(144, 'q');
const std::string kWif = "L" + std::string(51, 'w');

// Each import makes exactly one call, chosen by kind, and the key string is emptied whatever the
// answer; an answer naming no address gives neither address nor error, while a node error comes
// back with the hint added.
TEST(KeyTasks, ImportHandsBackTheAddressOrTheHintedError) {
    struct Case {
        const char* name;
        bool viewing, shielded;
        int height;
        json answer;
        const char* call;
        const char* address;
        std::string error;
    };
    const std::string hint =
        " — check the key is for Quorvex (not another coin or network) and has no missing or altered characters.";
    const Case cases[] = {
        {"spending", false, true, 12, json{{"type", "sapling"}, {"address", "zs1a"}}, R"(z_importkey ["K","yes",12])",
         "zs1a", ""},
        {"viewing", true, true, 0, json{{"address", "zs1v"}}, R"(z_importviewingkey ["K","yes"])", "zs1v", ""},
        {"transparent", false, false, 40, json("R1"), R"(importprivkey ["K","",true])", "R1", ""},
        {"no address named", false, true, 0, json(true), R"(z_importkey ["K","yes"])", "", ""},
        {"node error", false, true, 0, json("!Invalid spending key"), R"(z_importkey ["K","yes"])", "",
         "Invalid spending key" + hint},
    };
    for (const Case& c : cases) {
        ScriptedNode node;
        // Only the method the kind should choose is scripted, so a wrong choice throws as
        // unscripted.
        node.script[c.viewing ? "z_importviewingkey" : c.shielded ? "z_importkey" : "importprivkey"] = {c.answer};
        std::string key = "K";
        const ImportOutcome out = runImport(node, key, c.viewing, c.shielded, c.height);
        EXPECT_EQ(node.calls, std::vector<std::string>{c.call}) << c.name;
        EXPECT_EQ(out.address, c.address) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
        EXPECT_TRUE(key.empty()) << c.name;
    }
}

// Every import goes out with the rescan's long limit; one that got no answer
// in time is under way, not failed, and the key copy is wiped all the same.
TEST(KeyTasks, AnImportWithoutAnAnswerInTimeIsStillRunning) {
    struct Case {
        const char* name;
        bool viewing, shielded;
        const char* method;
    };
    const Case cases[] = {
        {"spending", false, true, "z_importkey"},
        {"viewing", true, true, "z_importviewingkey"},
        {"transparent", false, false, "importprivkey"},
    };
    for (const Case& c : cases) {
        ScriptedNode node;
        // "~" makes the import time out; the outcome is still running, not an error.
        node.script[c.method] = {json("~")};
        std::string key = "K";
        const ImportOutcome out = runImport(node, key, c.viewing, c.shielded, 0);
        EXPECT_TRUE(out.stillRunning) << c.name;
        EXPECT_EQ(out.error, "") << c.name;
        EXPECT_EQ(node.importCalls, std::vector<std::string>{c.method}) << c.name;
        EXPECT_TRUE(key.empty()) << c.name;
    }

    // An answered import also passes through callImport, with stillRunning false.
    ScriptedNode answered;
    answered.script["z_importkey"] = {json{{"address", "zs1a"}}};
    std::string key = "K";
    EXPECT_FALSE(runImport(answered, key, false, true, 0).stillRunning);
    EXPECT_EQ(answered.importCalls, std::vector<std::string>{"z_importkey"});

    // A sweep cannot go on without the key's funds: it says the import runs.
    ScriptedNode sweeping;
    sweeping.script["z_listaddresses"] = {json::array({"zs1own"})};
    sweeping.script["z_importkey"] = {json("~")};
    SweepRequest request;
    request.shielded = true;
    std::string sweepKey = kSpendingKey;
    const SweepOutcome swept = runSweep(sweeping, sweepKey, request);
    EXPECT_EQ(swept.error, rules::kStillImporting);
    EXPECT_EQ(rules::sweepFailureText(swept.error),
              "The node is still importing the key and rescanning the chain \xE2\x80\x94 sweep again once it is done.");
    EXPECT_TRUE(sweepKey.empty());
}

// Empty expected strings mean the outcome's field must be empty; address is the one exception,
// checked only as the loop below allows.
struct SweepCase {
    const char* name;
    bool shielded = true;
    int destinationMode = 0;
    std::map<std::string, std::deque<json>> script;
    std::string error;
    std::string address;
    std::string destination;
    std::string amountText;
    std::vector<std::string> methods;  // the calls in order
};

// A shielded sweep lists addresses, imports, lists again and takes the one new address; a
// transparent sweep takes the address from the import's answer and skips both listings. Then comes
// the balance, and a new destination only in mode 0, since mode 1 uses the chosen one.
TEST(KeyTasks, SweepStepsAndOutcomes) {
    const json before = json::array({"zs1own"});
    const json after = json::array({"zs1own", "zs1key"});
    const json imported = json{{"type", "sapling"}, {"address", "zs1key"}};
    // Traced cases: an empty key is asked twice, confirmed then unconfirmed, giving kNoFunds;
    // confirmed zero then 2.0 gives kUnconfirmed; a failing balance call, repeated by the
    // one-answer queue, counts as zero; 0.0001 equals the fee, so dust after one balance call; a
    // failed first listing still lets the import run but stops before listing again; a refused
    // import passes the node's text through with no hint; a null new address gives
    // kSweepNoDestination.
    const std::vector<SweepCase> cases = {
        {"funded to a new address", true, 0,
         {{"z_listaddresses", {before, after}}, {"z_importkey", {imported}}, {"z_getbalance", {json("1.5")}},
          {"z_getnewaddress", {json("zs1new")}}},
         "", "zs1key", "zs1new", "1.49990000",
         {"z_listaddresses", "z_importkey", "z_listaddresses", "z_getbalance", "z_getnewaddress"}},
        {"funded to a chosen address", true, 1,
         {{"z_listaddresses", {before, after}}, {"z_importkey", {imported}}, {"z_getbalance", {json(0.00010001)}}},
         "", "zs1key", "zs1chosen", "0.00000001",
         {"z_listaddresses", "z_importkey", "z_listaddresses", "z_getbalance"}},
        {"empty: no new address made", true, 0,
         {{"z_listaddresses", {before, after}}, {"z_importkey", {imported}}, {"z_getbalance", {json(0), json(0)}}},
         rules::kNoFunds, "zs1key", "", "",
         {"z_listaddresses", "z_importkey", "z_listaddresses", "z_getbalance", "z_getbalance"}},
        {"unconfirmed", true, 0,
         {{"z_listaddresses", {before, after}},
          {"z_importkey", {imported}},
          {"z_getbalance", {json("0.00000000"), json("2.0")}}},
         rules::kUnconfirmed, "zs1key", "", "",
         {"z_listaddresses", "z_importkey", "z_listaddresses", "z_getbalance", "z_getbalance"}},
        {"balance call fails: counts as nothing", true, 0,
         {{"z_listaddresses", {before, after}}, {"z_importkey", {imported}}, {"z_getbalance", {json("!boom")}}},
         rules::kNoFunds, "zs1key", "", "",
         {"z_listaddresses", "z_importkey", "z_listaddresses", "z_getbalance", "z_getbalance"}},
        {"dust", true, 0,
         {{"z_listaddresses", {before, after}}, {"z_importkey", {imported}}, {"z_getbalance", {json(0.0001)}}},
         rules::kDust, "zs1key", "", "", {"z_listaddresses", "z_importkey", "z_listaddresses", "z_getbalance"}},
        {"already held", true, 0,
         {{"z_listaddresses", {after, after}}, {"z_importkey", {imported}}},
         rules::kAlready, "", "", "", {"z_listaddresses", "z_importkey", "z_listaddresses"}},
        {"listing failed before the import", true, 0,
         {{"z_listaddresses", {json("!down"), after}}, {"z_importkey", {imported}}},
         rules::kSweepListingFailed, "", "", "", {"z_listaddresses", "z_importkey"}},
        {"import refused", true, 0,
         {{"z_listaddresses", {before}}, {"z_importkey", {json("!Invalid spending key")}}},
         "Invalid spending key", "", "", "", {"z_listaddresses", "z_importkey"}},
        {"transparent key", false, 0,
         {{"importprivkey", {json("R1")}}, {"z_getbalance", {json(3)}}, {"z_getnewaddress", {json("zs1new")}}},
         "", "R1", "zs1new", "2.99990000", {"importprivkey", "z_getbalance", "z_getnewaddress"}},
        {"no destination", false, 0,
         {{"importprivkey", {json("R1")}}, {"z_getbalance", {json(3)}}, {"z_getnewaddress", {json()}}},
         rules::kSweepNoDestination, "R1", "", "", {"importprivkey", "z_getbalance", "z_getnewaddress"}},
    };
    for (const SweepCase& c : cases) {
        ScriptedNode node;
        node.script = c.script;
        SweepRequest request;
        request.shielded = c.shielded;
        request.destinationMode = c.destinationMode;
        request.destination = c.destinationMode ? "zs1chosen" : "";
        std::string key = c.shielded ? kSpendingKey : kWif;
        const SweepOutcome out = runSweep(node, key, request);
        std::vector<std::string> methods;
        // Only the method names are compared: each record is cut at its first space.
        for (const std::string& call : node.calls) methods.push_back(call.substr(0, call.find(' ')));
        EXPECT_EQ(methods, c.methods) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
        // The address is checked when one is expected or the sweep should succeed; failing cases
        // with no expected address leave it unchecked.
        if (!c.address.empty() || c.error.empty()) {
            EXPECT_EQ(out.address, c.address) << c.name;
        }
        EXPECT_EQ(out.destination, c.destination) << c.name;
        EXPECT_EQ(out.amountText, c.amountText) << c.name;
        // Every outcome, failures included, reports the 0.0001 fee.
        EXPECT_DOUBLE_EQ(out.fee, 0.0001) << c.name;
        // The caller's key is emptied on every path.
        EXPECT_TRUE(key.empty()) << c.name;
    }
}

// A default request takes the transparent path here; its balance is asked with 1 confirmation and
// then with 0 once the first answer is zero.
TEST(KeyTasks, BalanceIsAskedConfirmedThenUnconfirmed) {
    ScriptedNode node;
    node.script = {{"importprivkey", {json("R1")}}, {"z_getbalance", {json(0), json(0)}}};
    std::string key = kWif;
    (void)runSweep(node, key, SweepRequest{});
    ASSERT_EQ(node.calls.size(), 3u);
    EXPECT_EQ(node.calls[1], R"(z_getbalance ["R1",1])");
    EXPECT_EQ(node.calls[2], R"(z_getbalance ["R1",0])");
}

// Both copies of the key (the task's and the one in the call's parameters)
// are zero when freed, whether the node accepted the key or not.
TEST(KeyTasks, KeyCopiesAreZeroWhenFreed) {
    // All four pairings of accepted or refused key with import or sweep.
    for (const bool fail : {false, true}) {
        for (const bool sweep : {false, true}) {
            ScriptedNode node;
            node.watchKeyParam = true;
            // The listing's two answers differ, so a shielded sweep finds zs1key as the new
            // address.
            node.script = {{"z_listaddresses", {json::array({"zs1own"}), json::array({"zs1own", "zs1key"})}},
                           {"z_importkey", {fail ? json("!Invalid spending key") : json{{"address", "zs1key"}}}},
                           {"z_getbalance", {json(1)}},
                           {"z_getnewaddress", {json("zs1new")}}};
            auto key = std::make_unique<std::string>(kSpendingKey);
            // capacity() + 1 covers the whole buffer including the terminator.
            const std::size_t size = key->capacity() + 1;
            // Slot 0 is the caller's buffer; slot 1 is the params copy watched inside the scripted
            // node.
            ASSERT_TRUE(wipe_watch::watch(0, key->data(), size));
            if (sweep) {
                SweepRequest request;
                request.shielded = true;
                (void)runSweep(node, *key, request);
            } else {
                (void)runImport(node, *key, false, true, 0);
            }
            // The params copy must already be freed when the task returns, and its key bytes must
            // read zero.
            ASSERT_TRUE(wipe_watch::freed(1)) << fail << sweep;
            EXPECT_TRUE(allZero(wipe_watch::copyOf(1), kSpendingKey.size())) << fail << sweep;
            // Freeing the caller's string here lets slot 0 confirm its whole buffer was zero at
            // release, not just that the string was empty.
            key.reset();
            ASSERT_TRUE(wipe_watch::freed(0)) << fail << sweep;
            EXPECT_TRUE(allZero(wipe_watch::copyOf(0), size)) << fail << sweep;
        }
    }
}

}  // namespace
}  // namespace quorvex::key_tasks
