// The address job on a scripted node: call order, ownership, balances and
// their fallback, notes; and the decisions of its main-thread step: the chat
// note budget, the wallet identity and hash, the address-set change and the
// wallet index entry.
#include "services/address_refresh_rules.h"
#include "services/network_refresh_service.h"
#include "services/transaction_history_cache.h"
#include "services/wallet_state.h"

#include "../util/text_rules_support.h"
#include "log_capture.h"
#include "scripted_gateway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using json = nlohmann::json;
using test::ScriptedGateway;

// The exact parameter array the job sends with z_listunspent. The scripted gateway answers a call
// only when method and params both match, so tests that replace or fail this call must reuse the
// same array.
const json kUnspentParams = json::array({0, 9999999, false});

// Builds an AddressInfo from its text alone, with every other field at the constructor's defaults,
// so parseUnspent cases start from plain entries.
AddressInfo addr(const std::string& a) { return AddressInfo(a); }

// Addresses of this coin's forms (the job leaves out listed texts that are none).
const std::string kZa = test::saplingLike("zs", 1), kZb = test::saplingLike("zs", 2), kZc = test::saplingLike("zs", 3);
// Differing first arguments give three distinct transparent texts. Each must pass the job's
// Base58Check filter, or it would be left out of the lists.
const std::string kT = test::transparentLike(0x1c), kR1 = test::transparentLike(0x1d), kR2 = test::transparentLike(0x1e);

// A node with two shielded and one transparent address.
ScriptedGateway twoShieldedNode() {
    // Replies are keyed by method and params, and each call is recorded in g.calls as the method
    // name followed by the dumped params. Tests copy this node and then re-register single calls
    // to change one answer.
    ScriptedGateway g;
    g.on("z_listaddresses", json::array(), json::array({kZa, kZb}));
    // kZa is owned and kZb is not, so with no known ownership the job marks only kZb as not
    // spendable.
    g.on("z_validateaddress", json::array({kZa}), {{"isvalid", true}, {"ismine", true}});
    g.on("z_validateaddress", json::array({kZb}), {{"isvalid", true}, {"ismine", false}});
    // The only shielded note is 1.25 at 2 confirmations for kZa. It counts in both kZa's balance
    // and its confirmed balance, and it becomes the single entry in shieldedNotes.
    g.on("z_listunspent", kUnspentParams,
         json::array({{{"address", kZa}, {"amount", 1.25}, {"confirmations", 2}, {"locked", false}}}));
    g.on("getaddressesbyaccount", json::array({""}), json::array({kT}));
    // 4.0 at 0 confirmations goes into kT's balance only, so its confirmed balance stays 0.
    g.on("listunspent", json::array({0}), json::array({{{"address", kT}, {"amount", 4.0}, {"confirmations", 0}}}));
    return g;
}

// Each case starts with a and b at 99. parseUnspent returns how many entries it left out as
// impossible money. Every amount goes into balance, and only entries with at least one
// confirmation go into confirmedBalance. For example, 1.5 at 0 confirmations plus 2.0 at 3 gives a
// balance of 3.5 and a confirmed balance of 2.0.
TEST(ParseUnspent, SumsPerAddress) {
    struct Case {
        const char* name;
        json reply;
        double balance, confirmed;  // of "a"
        // Cases that omit this field expect no impossible entries. A missing address or a non-text
        // address is skipped without being counted.
        std::size_t impossible = 0;  // entries left out as no money
    };
    const Case cases[] = {
        {"unconfirmed and confirmed",
         json::array({{{"address", "a"}, {"amount", 1.5}, {"confirmations", 0}},
                      {{"address", "a"}, {"amount", 2.0}, {"confirmations", 3}}}),
         3.5, 2.0},
        {"amount as text skipped",
         json::array({{{"address", "a"}, {"amount", "9.0"}, {"confirmations", 3}},
                      {{"address", "a"}, {"amount", 1.0}, {"confirmations", 1}}}),
         1.0, 1.0, 1},
        {"negative and beyond the supply left out",
         json::array({{{"address", "a"}, {"amount", -5.0}, {"confirmations", 3}},
                      {{"address", "a"}, {"amount", 1e308}, {"confirmations", 3}},
                      {{"address", "a"}, {"amount", 0.1}, {"confirmations", 1}},
                      {{"address", "a"}, {"amount", 0.2}, {"confirmations", 1}}}),
         0.3, 0.3, 2},
        {"no address skipped", json::array({{{"amount", 5.0}, {"confirmations", 3}}}), 0.0, 0.0},
        {"address of another kind skipped", json::array({{{"address", 7}, {"amount", 5.0}}}), 0.0, 0.0},
        {"missing confirmations count as none", json::array({{{"address", "a"}, {"amount", 0.5}}}), 0.5, 0.0},
        {"addresses only in the reply ignored", json::array({{{"address", "elsewhere"}, {"amount", 8.0}}}), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<AddressInfo> list = {addr("a"), addr("b")};
        list[0].balance = list[1].balance = 99.0;  // replaced, not added to
        // The "-5, 1e308, 0.1, 0.2" case counts two impossible entries and keeps 0.1 + 0.2 = 0.3
        // in both figures, since each of those two has one confirmation.
        EXPECT_EQ(NetworkRefreshService::parseUnspent(list, c.reply), c.impossible) << c.name;
        ASSERT_EQ(list.size(), 2u) << c.name;
        EXPECT_DOUBLE_EQ(list[0].balance, c.balance) << c.name;
        EXPECT_DOUBLE_EQ(list[0].confirmedBalance, c.confirmed) << c.name;
        // b never appears in any reply yet ends at 0, so every listed address is zeroed before the
        // sums start.
        EXPECT_EQ(list[1].balance, 0.0) << c.name;
    }

    // Not an array: nothing changes.
    std::vector<AddressInfo> list = {addr("a")};
    list[0].balance = 7.0;
    // The non-array check comes before the reset, so a reply of the wrong shape keeps the balances
    // already held.
    NetworkRefreshService::parseUnspent(list, json::object());
    EXPECT_EQ(list[0].balance, 7.0);
}

// Every parsed element becomes a transparent, spendable entry, and a non-array reply yields an
// empty list. A non-text element throws instead of being skipped. fetchAddresses turns that throw
// into an empty transparent list, as the FailedListsClearListsOk case shows.
TEST(ParseAddressList, TextsOnly) {
    const std::vector<AddressInfo> list = NetworkRefreshService::parseAddressList(json::array({kR1, kR2}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].address, kR2);
    EXPECT_EQ(list[1].type, "transparent");
    EXPECT_TRUE(list[1].spendable);
    EXPECT_TRUE(NetworkRefreshService::parseAddressList(json::object()).empty());
    EXPECT_ANY_THROW(NetworkRefreshService::parseAddressList(json::array({kR1, 3})));
}

// Only Base58Check texts of a 21-byte payload are transparent addresses:
// the rest are left out and counted.
TEST(ParseAddressList, TextsThatAreNoTransparentAddressAreLeftOutAndCounted) {
    // Swapping the last character breaks the checksum. Choosing between y and z guarantees the new
    // character differs from the old one.
    const std::string broken = kR1.substr(0, kR1.size() - 1) + (kR1.back() == 'z' ? "y" : "z");
    // Of these eight texts only kR1 and kR2 pass. The six left out are the made-up text, the
    // broken checksum, the shielded kZa, the empty text, kR1 with a line feed, and a valid
    // checksum over a 22-byte payload. Order among the kept texts is preserved.
    const json reply = json::array({"t1Hostile00000000000000000000000001", kR1, broken, kZa, "", kR1 + "\n",
                                    test::transparentLike(0x1c, 22), kR2});
    // The count of left-out texts comes back through this optional out-pointer, while the return
    // value holds only the kept addresses.
    std::size_t leftOut = 0;
    const std::vector<AddressInfo> list = NetworkRefreshService::parseAddressList(reply, &leftOut);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].address, kR1);
    EXPECT_EQ(list[1].address, kR2);
    EXPECT_EQ(leftOut, 6u);
}

// Texts in the node's lists of shielded and transparent addresses that are
// no address of this coin are none of the wallet's: left out, counted, and
// never asked about (each used to cost a "z_validateaddress" every refresh).
TEST(FetchAddresses, ListedTextsThatAreNoAddressAreLeftOutUnasked) {
    // Same last-character swap as above, using q and p so the shielded text's checksum is broken.
    const std::string zBroken = kZb.substr(0, kZb.size() - 1) + (kZb.back() == 'q' ? "p" : "q");
    // A text with another prefix, which the test expects the job to keep and to ask the node
    // about.
    const std::string testnet = test::saplingLike("ztestsapling", 4);
    std::string upper = kZc;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ScriptedGateway g = twoShieldedNode();
    // Ten listed texts. Four are kept: kZa, kZb, testnet and the all-upper-case kZc. Six are left
    // out: the made-up text, zBroken, the transparent kT, the empty text, the zc form and kZa with
    // a trailing space.
    g.on("z_listaddresses", json::array(),
         json::array({kZa, "zs1hostile" + std::string(68, '0'), zBroken, kT, "", test::saplingLike("zc", 5), kZb,
                      testnet, upper, kZa + " "}));
    // These two texts survive the filter, so the job validates them. twoShieldedNode scripts no
    // reply for them, which is why they are added here.
    g.on("z_validateaddress", json::array({testnet}), {{"isvalid", true}, {"ismine", true}});
    g.on("z_validateaddress", json::array({upper}), {{"isvalid", true}, {"ismine", true}});
    // Only kT is kept from the account list. The made-up text, the shielded kZc and "R" add three
    // more to the left-out count, giving 6 + 3 = 9.
    g.on("getaddressesbyaccount", json::array({""}),
         json::array({"t1Hostile" + std::string(26, '0'), kT, kZc, "R"}));
    // An empty ownership map means every kept shielded text is asked about exactly once.
    const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, {});
    std::vector<std::string> shielded;
    for (const AddressInfo& a : r.zAddresses) shielded.push_back(a.address);
    EXPECT_EQ(shielded, (std::vector<std::string>{kZa, kZb, testnet, upper}));
    ASSERT_EQ(r.tAddresses.size(), 1u);
    EXPECT_EQ(r.tAddresses[0].address, kT);
    EXPECT_EQ(r.madeUpListed, 6u + 3u);
    EXPECT_TRUE(r.listsOk) << "a list with such texts is still read";
    std::vector<std::string> asked;
    // rfind(prefix, 0) == 0 is a starts-with test on each recorded call.
    for (const std::string& call : g.calls)
        if (call.rfind("z_validateaddress", 0) == 0) asked.push_back(call);
    // One validate call per kept text, in list order. None are made for the six texts that were
    // left out.
    EXPECT_EQ(asked, (std::vector<std::string>{"z_validateaddress[\"" + kZa + "\"]", "z_validateaddress[\"" + kZb + "\"]",
                                               "z_validateaddress[\"" + testnet + "\"]",
                                               "z_validateaddress[\"" + upper + "\"]"}));
}

TEST(FetchAddresses, CallOrderAndResult) {
    ScriptedGateway g = twoShieldedNode();
    const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, {});
    const std::vector<std::string> calls = {
        "z_listaddresses[]",           "z_validateaddress[\"" + kZa + "\"]", "z_validateaddress[\"" + kZb + "\"]",
        "z_listunspent[0,9999999,false]", R"(getaddressesbyaccount[""])", "listunspent[0]"};
    // The fixed order is: shielded list, validation of each shielded address, shielded notes,
    // transparent list, then transparent unspent outputs.
    EXPECT_EQ(g.calls, calls);
    EXPECT_TRUE(r.listsOk);
    ASSERT_EQ(r.zAddresses.size(), 2u);
    EXPECT_EQ(r.zAddresses[0].type, "shielded");
    EXPECT_DOUBLE_EQ(r.zAddresses[0].balance, 1.25);
    EXPECT_DOUBLE_EQ(r.zAddresses[0].confirmedBalance, 1.25);
    ASSERT_EQ(r.tAddresses.size(), 1u);
    EXPECT_DOUBLE_EQ(r.tAddresses[0].balance, 4.0);
    EXPECT_EQ(r.tAddresses[0].confirmedBalance, 0.0);
    ASSERT_EQ(r.shieldedNotes.size(), 1u);
    EXPECT_EQ(r.shieldedNotes[0].confirmations, 2);
    // The job records its own duration, and any real run takes more than zero milliseconds.
    EXPECT_GT(r.fetchMs, 0.0);
}

// Holders that appear in listunspent but not in the account's list are appended after the listed
// addresses, in first-seen order, and flagged holderOnly. mining gets 3.0 (101 confirmations) +
// 35.95 (0 confirmations) = 38.95 in balance and 3.0 confirmed. watch takes spendable from its
// output.
TEST(FetchAddresses, EveryAddressHoldingCoinsIsListed) {
    // The node mines to a key of its pool that the account does not list.
    const std::string listed = test::transparentLike(0x3c), mining = test::transparentLike(0x3d),
                      watch = test::transparentLike(0x3e), noAmount = test::transparentLike(0x3f),
                      absurd = test::transparentLike(0x40);
    ScriptedGateway g;
    g.on("z_listaddresses", json::array(), json::array());
    g.on("z_listunspent", json::array({0, 9999999, false}), json::array());
    g.on("getaddressesbyaccount", json::array({""}), json::array({listed}));
    g.on("listunspent", json::array({0}),
         json::array({{{"address", mining}, {"amount", 3.0}, {"confirmations", 101}},
                      {{"address", mining}, {"amount", 35.95}, {"confirmations", 0}},
                      {{"address", listed}, {"amount", 1.0}, {"confirmations", 5}},
                      {{"address", watch}, {"amount", 2.0}, {"confirmations", 5}, {"spendable", false}},
                      {{"address", noAmount}},
                      {{"address", absurd}, {"amount", -5.0}, {"confirmations", 5}}}));
    // The noAmount output neither adds a holder nor counts as impossible, so only listed, mining
    // and watch remain. The -5 output for absurd is both dropped and counted.
    const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, {});
    ASSERT_EQ(r.tAddresses.size(), 3u);
    EXPECT_EQ(r.tAddresses[0].address, listed);
    EXPECT_EQ(r.tAddresses[1].address, mining);
    EXPECT_EQ(r.tAddresses[1].type, "transparent");
    EXPECT_DOUBLE_EQ(r.tAddresses[1].balance, 38.95);
    EXPECT_DOUBLE_EQ(r.tAddresses[1].confirmedBalance, 3.0);
    EXPECT_TRUE(r.tAddresses[1].spendable);
    EXPECT_EQ(r.tAddresses[2].address, watch);
    EXPECT_FALSE(r.tAddresses[2].spendable);
    // Listed, but not what makes the wallet's identity.
    EXPECT_FALSE(r.tAddresses[0].holderOnly);
    EXPECT_TRUE(r.tAddresses[1].holderOnly);
    EXPECT_TRUE(r.tAddresses[2].holderOnly);
    EXPECT_EQ(r.impossibleEntries, 1u) << "no holder for coins of -5";
    // Every holder here is a valid transparent form, so none is counted as made up.
    EXPECT_EQ(r.madeUpHolders, 0u);

    // Without the account's list nothing is added: the old list stands.
    ScriptedGateway failed;
    failed.on("z_listaddresses", json::array(), json::array());
    failed.on("z_listunspent", json::array({0, 9999999, false}), json::array());
    // With the account list failed, listunspent is still answered, but no holder is appended and
    // the transparent list comes back empty.
    failed.failNode("getaddressesbyaccount", json::array({""}), -1, "down");
    failed.on("listunspent", json::array({0}), json::array({{{"address", mining}, {"amount", 3.0}}}));
    EXPECT_TRUE(NetworkRefreshService::fetchAddresses(failed, {}).tAddresses.empty());
}

// A holder that is no address of this coin is none of the wallet's: it is
// left out of the list and counted, however many coins the node gives it.
TEST(FetchAddresses, HoldersThatAreNoAddressOfThisCoinAreLeftOutAndCounted) {
    // listed comes from the account list and real is a valid holder. Each case swaps in one bad
    // holder with two outputs.
    const std::string listed = test::transparentLike(0x3c), real = test::transparentLike(0x3d);
    struct Case {
        const char* name;
        std::string holder;
    };
    const Case cases[] = {
        {"made up", "t1Hostile00000000000000000000000001"},
        {"a broken checksum", real.substr(0, real.size() - 1) + (real.back() == 'z' ? "y" : "z")},
        {"a payload of another length", test::transparentLike(0x3c, 22)},
        {"a shielded address", "zs1" + std::string(75, 'q')},
        {"text with a line feed", real + "\n"},
    };
    for (const Case& c : cases) {
        ScriptedGateway g;
        g.on("z_listaddresses", json::array(), json::array());
        g.on("z_listunspent", json::array({0, 9999999, false}), json::array());
        g.on("getaddressesbyaccount", json::array({""}), json::array({listed}));
        // The bad holder has two valid amounts, so it is counted once in madeUpHolders and not at
        // all in impossibleEntries.
        g.on("listunspent", json::array({0}),
             json::array({{{"address", c.holder}, {"amount", 100.0}, {"confirmations", 1}},
                          {{"address", c.holder}, {"amount", 1.0}, {"confirmations", 1}},
                          {{"address", real}, {"amount", 2.0}, {"confirmations", 1}}}));
        const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, {});
        ASSERT_EQ(r.tAddresses.size(), 2u) << c.name;
        EXPECT_EQ(r.tAddresses[0].address, listed) << c.name;
        EXPECT_EQ(r.tAddresses[1].address, real) << c.name;
        EXPECT_EQ(r.madeUpHolders, 1u) << c.name << ": one holder, however many outputs";
        EXPECT_EQ(r.impossibleEntries, 0u) << c.name;
    }
}

// The cases cover both how the node's reply is read and whether the job asks at all. Only a
// boolean true ismine marks an address not owned as owned. A missing or text ismine means not
// owned, while a failed call leaves the address owned. Entries in the known map skip
// z_validateaddress and take their flag from the map.
TEST(FetchAddresses, Ownership) {
    struct Case {
        const char* name;
        NetworkRefreshService::OwnershipMap known;
        std::function<void(ScriptedGateway&)> node;
        bool spendable;  // of zs1b
        // The number of z_validateaddress calls expected for this case.
        std::size_t validateCalls;
    };
    const Case cases[] = {
        {"node says not mine", {}, [](ScriptedGateway&) {}, false, 2},
        {"reply without ismine: not owned", {},
         [](ScriptedGateway& g) { g.on("z_validateaddress", json::array({kZb}), {{"isvalid", true}}); }, false, 2},
        {"ismine as text: not owned", {},
         [](ScriptedGateway& g) { g.on("z_validateaddress", json::array({kZb}), {{"ismine", "true"}}); }, false, 2},
        {"failed call: owned", {},
         [](ScriptedGateway& g) { g.failNode("z_validateaddress", json::array({kZb}), -5, "Invalid"); }, true, 2},
        {"known addresses are not asked", {{kZa, true}, {kZb, true}}, [](ScriptedGateway&) {}, true, 0},
        {"only the new one is asked", {{kZa, true}}, [](ScriptedGateway&) {}, false, 1},
    };
    for (const Case& c : cases) {
        // Collects log output for the failed-call case, so its error text stays within this case.
        test::LogCapture log;
        ScriptedGateway g = twoShieldedNode();
        // The case's registration comes after twoShieldedNode's. The cases rely on the later entry
        // for kZb being the one the gateway answers.
        c.node(g);
        const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, c.known);
        ASSERT_EQ(r.zAddresses.size(), 2u) << c.name;
        EXPECT_EQ(r.zAddresses[1].spendable, c.spendable) << c.name;
        EXPECT_TRUE(r.zAddresses[0].spendable) << c.name;
        EXPECT_EQ(std::count_if(g.calls.begin(), g.calls.end(),
                                [](const std::string& call) { return call.rfind("z_validateaddress", 0) == 0; }),
                  static_cast<long>(c.validateCalls))
            << c.name;
        EXPECT_TRUE(r.listsOk) << c.name;
    }
}

// When z_listunspent fails, each shielded address is asked z_getbalance twice: balance comes from
// the call with 0 and confirmedBalance from the call with 1. A null confirmed reply for kZb falls
// back to its unconfirmed 2.5. No unspent objects arrive, so shieldedNotes stays empty.
TEST(FetchAddresses, UnspentFallsBackToGetBalance) {
    test::LogCapture log;
    ScriptedGateway g = twoShieldedNode();
    g.failNode("z_listunspent", kUnspentParams, -32601, "Method not found");
    g.on("z_getbalance", json::array({kZa, 0}), 3.0);
    g.on("z_getbalance", json::array({kZa, 1}), 1.0);
    g.on("z_getbalance", json::array({kZb, 0}), 2.5);
    g.on("z_getbalance", json::array({kZb, 1}), json());  // null: the unconfirmed figure
    const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, {});
    EXPECT_TRUE(log.has("z_listunspent unavailable (Method not found), falling back to z_getbalance\n"));
    ASSERT_EQ(r.zAddresses.size(), 2u);
    EXPECT_DOUBLE_EQ(r.zAddresses[0].balance, 3.0);
    EXPECT_DOUBLE_EQ(r.zAddresses[0].confirmedBalance, 1.0);
    EXPECT_DOUBLE_EQ(r.zAddresses[1].balance, 2.5);
    EXPECT_DOUBLE_EQ(r.zAddresses[1].confirmedBalance, 2.5);
    EXPECT_TRUE(r.shieldedNotes.empty());
    EXPECT_TRUE(r.listsOk);

    // Both balance calls failing leave 0.
    ScriptedGateway bare = twoShieldedNode();
    // A transport failure also triggers the fallback. No z_getbalance reply is scripted, so both
    // calls fail and both balances end at 0.
    bare.failTransport("z_listunspent", kUnspentParams);
    const AddressRefreshResult zero = NetworkRefreshService::fetchAddresses(bare, {});
    EXPECT_EQ(zero.zAddresses[0].balance, 0.0);
    EXPECT_EQ(zero.zAddresses[0].confirmedBalance, 0.0);
}

TEST(FetchAddresses, FailedListsClearListsOk) {
    struct Case {
        const char* name;
        std::function<void(ScriptedGateway&)> node;
        std::size_t shielded, transparent;
        bool listsOk;
        const char* logged;
        // Both flags default to true, so only the cases that break a list have to state them.
        bool shieldedOk = true, transparentOk = true;  // which list the step may apply
    };
    // A non-text shielded element keeps the entries before it, while a bad transparent element
    // empties the whole list. A shielded reply that is not an array gives no addresses yet counts
    // as read. A failed listunspent leaves both lists standing.
    const Case cases[] = {
        {"shielded list fails", [](ScriptedGateway& g) { g.failTransport("z_listaddresses", json::array()); }, 0, 1,
         false, "z_listaddresses error: RPC request failed: Couldn't connect to server\n", false},
        {"a non-text element keeps the entries before it",
         [](ScriptedGateway& g) { g.on("z_listaddresses", json::array(), json::array({kZa, 5, kZc})); }, 1, 1,
         false, nullptr, false},
        {"shielded list not an array",
         [](ScriptedGateway& g) { g.on("z_listaddresses", json::array(), json::object()); }, 0, 1, true, nullptr},
        {"transparent list fails",
         [](ScriptedGateway& g) { g.failNode("getaddressesbyaccount", json::array({""}), -1, "boom"); }, 2, 0, false,
         "getaddressesbyaccount error: boom\n", true, false},
        {"a bad transparent element empties the list",
         [](ScriptedGateway& g) { g.on("getaddressesbyaccount", json::array({""}), json::array({kR1, false})); }, 2,
         0, false, nullptr, true, false},
        {"transparent balances fail: lists stand",
         [](ScriptedGateway& g) { g.failNode("listunspent", json::array({0}), -1, "nope"); }, 2, 1, true,
         "listunspent error: nope\n"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        ScriptedGateway g = twoShieldedNode();
        c.node(g);
        const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, {});
        EXPECT_EQ(r.zAddresses.size(), c.shielded) << c.name;
        EXPECT_EQ(r.tAddresses.size(), c.transparent) << c.name;
        EXPECT_EQ(r.listsOk, c.listsOk) << c.name;
        EXPECT_EQ(r.shieldedListOk, c.shieldedOk) << c.name;
        EXPECT_EQ(r.transparentListOk, c.transparentOk) << c.name;
        // nullptr means the case checks no log line.
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << c.name;
        }
        // The job always goes on to its last call.
        EXPECT_EQ(g.calls.back(), "listunspent[0]") << c.name;
    }
}

TEST(FetchAddresses, NotesFromUnspentObjects) {
    ScriptedGateway g = twoShieldedNode();
    // Six entries. Two good notes (0.5 and 0.25) and a locked object with no fields become notes.
    // A text amount and 1e308 are counted as impossible. A bare string is skipped without being
    // counted.
    g.on("z_listunspent", kUnspentParams,
         json::array({{{"address", kZa}, {"amount", 0.5}, {"confirmations", 4}, {"rawconfirmations", 9}},
                      {{"address", kZa}, {"amount", 0.25}, {"confirmations", 4}, {"rawconfirmations", 1.5}},
                      {{"locked", true}},
                      {{"address", kZa}, {"amount", "1"}, {"locked", true}},
                      {{"address", kZa}, {"amount", 1e308}},
                      "not an object"}));
    const AddressRefreshResult r = NetworkRefreshService::fetchAddresses(g, {});
    ASSERT_EQ(r.shieldedNotes.size(), 3u);
    // rawconfirmations is preferred when it is an integer. The 1.5 on the next entry falls back to
    // confirmations, giving 4.
    EXPECT_EQ(r.shieldedNotes[0].confirmations, 9);  // raw count preferred
    EXPECT_EQ(r.shieldedNotes[1].confirmations, 4);  // a raw count that is no integer is not
    // A missing amount gives a zero-amount note rather than an impossible entry. It has no
    // address, so it adds nothing to any balance.
    EXPECT_EQ(r.shieldedNotes[2].amount, 0.0);
    EXPECT_TRUE(r.shieldedNotes[2].locked);
    EXPECT_EQ(r.shieldedNotes[2].confirmations, 0);
    // Notes whose amount cannot be money (a text, 1e308) are neither notes
    // nor balance, and are counted.
    EXPECT_EQ(r.impossibleEntries, 2u);
    // Only the two good notes on kZa are summed: 0.5 + 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(r.zAddresses[0].balance, 0.75);
}

// ---- Chat note budget ----

TEST(ChatNoteBudget, CountsUsableAndSpendableNotes) {
    // The three figures of a budget are the confirmed unlocked notes, all unlocked notes, and the
    // confirmed notes' total in base units at 1e8 per coin. A note must reach 10000 base units to
    // count. In the mixed case, 0.5 and 0.00012 are confirmed, giving 2, 3 and 50,000,000 + 12,000
    // = 50,012,000.
    struct Case {
        const char* name;
        std::vector<ShieldedNote> notes;
        ChatNoteBudget budget;
    };
    const Case cases[] = {
        {"0.0001 counts", {{0.0001, false, 1}}, {1, 1, 10000}},
        {"0.00009999 does not", {{0.00009999, false, 1}}, {0, 0, 0}},
        {"locked never does", {{5.0, true, 10}}, {0, 0, 0}},
        {"unconfirmed is usable only", {{0.5, false, 0}}, {0, 1, 0}},
        {"mixed", {{0.5, false, 2}, {0.25, false, 0}, {1.0, true, 3}, {0.00012, false, 1}}, {2, 3, 50012000}},
        {"rounded to base units", {{0.000099996, false, 1}}, {1, 1, 10000}},
    };
    for (const Case& c : cases) EXPECT_EQ(countChatNotes(c.notes), c.budget) << c.name;
}

TEST(ChatNoteBudget, SplitSettles) {
    struct Case {
        const char* name;
        std::int32_t usable;
        double now, startedAt;
        bool settled;
    };
    // The split settles at four usable notes, or once strictly more than 1200 s have passed. 1300
    // − 100 is exactly 1200, so that case is not yet settled, but 1200.5 is.
    const Case cases[] = {
        {"three notes, just started", 3, 100.0, 90.0, false},
        {"four notes", 4, 100.0, 90.0, true},
        {"1200 s passed", 0, 1300.0, 100.0, false},
        {"more than 1200 s", 0, 1300.5, 100.0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(chatSplitSettled(c.usable, c.now, c.startedAt), c.settled) << c.name;
}

// ---- Wallet identity and hash ----

TEST(WalletIdentity, SortedPrefixedLines) {
    // The identity is a header line followed by one line per address, transparent lines prefixed
    // "t:" before shielded lines prefixed "z:", each group sorted.
    EXPECT_EQ(TransactionHistoryCache::buildWalletIdentity({"zs1b"}, {"t1a"}), "wallet-addresses-v1\nt:t1a\nz:zs1b\n");
    // The node's order does not matter; empty addresses are left out.
    EXPECT_EQ(TransactionHistoryCache::buildWalletIdentity({"zs1y", "", "zs1x"}, {"R2", "R1"}),
              TransactionHistoryCache::buildWalletIdentity({"zs1x", "zs1y"}, {"R1", "", "R2"}));
    EXPECT_EQ(TransactionHistoryCache::buildWalletIdentity({}, {}), "");
    // With no non-empty addresses there is no header either, so the identity is the empty string.
    EXPECT_EQ(TransactionHistoryCache::buildWalletIdentity({""}, {""}), "");
    // Byte order: upper case before lower case, "t:" before "z:".
    EXPECT_EQ(TransactionHistoryCache::buildWalletIdentity({"zs1a"}, {"ra", "Rb"}),
              "wallet-addresses-v1\nt:Rb\nt:ra\nz:zs1a\n");
}

TEST(WalletIdentity, KnownAnswerHash) {
    // Known answers pin the digest, so any change to the hash or its encoding fails here. The
    // empty identity has a fixed digest of its own, not an empty one.
    EXPECT_EQ(TransactionHistoryCache::walletHash("wallet-addresses-v1\nt:t1a\nz:zs1b\n"),
              "8b409879f8e6a5d24e4d0d306e7e220c6ef41e44ffac8c9117de4570f26cbf77");
    EXPECT_EQ(TransactionHistoryCache::walletHash(""),
              "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8");
}

// ---- After the result ----

TEST(AddressFollowUp, ChangeAndEmptyList) {
    const std::string idA = "wallet-addresses-v1\nt:R1\n";
    const std::string idB = "wallet-addresses-v1\nt:R2\n";
    // The set counts as changed when either the address counts or the identities differ. The last
    // case has the same identity but a different count.
    EXPECT_FALSE(addressSetChanged(1, idA, 1, idA));
    EXPECT_TRUE(addressSetChanged(1, idA, 1, idB));
    EXPECT_TRUE(addressSetChanged(0, "", 1, idA));
    EXPECT_TRUE(addressSetChanged(2, idA, 1, idA));

    struct Case {
        bool changed, empty;
        bool reset, dirty, load, store;
        bool emptyRead = false;
    };
    // Columns are changed, empty, then the expected reset, dirty, load and store, then emptyRead.
    // A change resets the shielded scan and marks transactions dirty. An empty list loads the
    // history cache instead of storing it. An unchanged empty list already read as empty is not
    // marked dirty.
    const Case cases[] = {
        {false, false, false, false, false, true},  // reordered, list known: store only
        {true, false, true, true, false, true},
        {true, true, true, true, true, false},
        {false, true, false, true, true, false},
        // An empty wallet read so by a full refresh: the poll of the newest
        // entries follows it, no full refresh again and again.
        {false, true, false, false, true, false, true},
        {true, true, true, true, true, false, true},  // new addresses are read in full
    };
    for (const Case& c : cases) {
        const AddressFollowUp f = decideAddressFollowUp(c.changed, c.empty, c.emptyRead);
        EXPECT_EQ(f.resetShieldedScan, c.reset) << c.changed << c.empty;
        EXPECT_EQ(f.markTransactionsDirty, c.dirty) << c.changed << c.empty;
        EXPECT_EQ(f.loadHistoryCache, c.load) << c.changed << c.empty;
        EXPECT_EQ(f.storeHistoryCache, c.store) << c.changed << c.empty;
    }
}

TEST(WalletIndexEntryRule, LaysFactsOverTheEntry) {
    WalletIndexFacts connected;
    connected.file = "wallet.dat";
    connected.connected = true;
    connected.walletHash = std::string(64, 'a');
    connected.totalBalance = 12.5;
    connected.addressCount = 3;
    connected.fileSize = 4096;
    connected.openedAt = 1700000000;

    // With no existing entry, the name defaults to the file name. A connected wallet with a hash
    // sets identity, balance, address count and syncedHere from the facts.
    const WalletIndexEntry fresh = walletIndexEntryFor(nullptr, connected);
    EXPECT_EQ(fresh.file, "wallet.dat");
    EXPECT_EQ(fresh.name, "wallet.dat");
    EXPECT_EQ(fresh.identity, connected.walletHash);
    EXPECT_EQ(fresh.balance, 12.5);
    EXPECT_EQ(fresh.addresses, 3);
    EXPECT_TRUE(fresh.syncedHere);
    EXPECT_EQ(fresh.size, 4096);
    EXPECT_EQ(fresh.lastOpened, 1700000000);

    // Without a wallet hash (or a connection) the wallet figures stay as found.
    WalletIndexEntry known;
    known.file = "wallet.dat";
    known.name = "Savings";
    known.scopeId = "w:0123";
    known.identity = "old";
    known.balance = 1.0;
    known.addresses = 1;
    known.lastOpened = 5;
    known.size = 10;
    WalletIndexFacts bare;
    bare.file = "wallet.dat";
    bare.connected = true;
    // Without a wallet hash the entry keeps its name, scope, identity and figures, and syncedHere
    // stays false.
    const WalletIndexEntry kept = walletIndexEntryFor(&known, bare);
    EXPECT_EQ(kept.name, "Savings");
    EXPECT_EQ(kept.scopeId, "w:0123");
    EXPECT_EQ(kept.identity, "old");
    EXPECT_EQ(kept.balance, 1.0);
    EXPECT_EQ(kept.lastOpened, 5);
    EXPECT_EQ(kept.size, 10);
    EXPECT_FALSE(kept.syncedHere);

    // No total the node's figures gave (refused, or not read): the stored
    // balance stays, the rest follows the wallet.
    WalletIndexFacts refused = connected;
    refused.totalBalance.reset();
    // An unset total keeps the stored balance, while identity and address count still follow the
    // facts. A new entry without a total gets −1.
    const WalletIndexEntry kept2 = walletIndexEntryFor(&known, refused);
    EXPECT_EQ(kept2.balance, 1.0);
    EXPECT_EQ(kept2.identity, connected.walletHash);
    EXPECT_EQ(kept2.addresses, 3);
    EXPECT_EQ(walletIndexEntryFor(nullptr, refused).balance, -1.0);

    connected.connected = false;
    // When not connected, the stored identity is kept even though a hash is present.
    EXPECT_EQ(walletIndexEntryFor(&known, connected).identity, "old");
    // A new entry starts as never seen.
    const WalletIndexEntry never = walletIndexEntryFor(nullptr, bare);
    // −1 for balance and addresses and 0 for lastOpened mark a wallet never seen.
    EXPECT_EQ(never.balance, -1.0);
    EXPECT_EQ(never.addresses, -1);
    EXPECT_EQ(never.lastOpened, 0);
}

TEST(OwnershipMap, FromShieldedList) {
    WalletState s;
    AddressInfo a("zs1a"), b("zs1b"), empty("");
    b.spendable = false;
    s.zAddresses = {a, b, empty};
    s.tAddresses = {AddressInfo("R1")};
    // Each non-empty shielded address maps to its spendable flag, and transparent and empty
    // addresses are left out. This is the same map type the Ownership cases pass as known to
    // fetchAddresses.
    const auto flags = s.collectAddressFlags();
    EXPECT_EQ(flags.size(), 2u);
    EXPECT_TRUE(flags.at("zs1a"));
    EXPECT_FALSE(flags.at("zs1b"));
}

}  // namespace
}  // namespace quorvex::services
