// The operation poll's reader of "z_getoperationstatus" replies.
#include "services/network_refresh_service.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex::services {
namespace {

using json = nlohmann::json;
using Map = std::unordered_map<std::string, std::string>;
using Ids = std::vector<std::string>;

// Builds replies to the node's z_getoperationstatus call and checks what
// NetworkRefreshService::parseOperationStatus makes of them for a list of tracked operation ids.
// op gives an entry with an id and a status. succeeded adds a result object holding the txid, and
// failedWith adds an error object with code -6 and a message, so each case states its reply in a
// line. The table compares all five parts of the returned OperationStatusResult per case, and the
// second test shows which wrongly typed members of tracked entries throw.
json op(const std::string& id, const std::string& status) { return {{"id", id}, {"status", status}}; }

json succeeded(const std::string& id, const json& txid) {
    json e = op(id, "success");
    e["result"] = {{"txid", txid}};
    return e;
}

json failedWith(const std::string& id, const std::string& status, const std::string& message) {
    json e = op(id, status);
    e["error"] = {{"code", -6}, {"message", message}};
    return e;
}

TEST(OperationStatusParse, Table) {
    struct Case {
        const char* name;
        json reply;
        Ids tracked;
        Ids completed;
        Ids missing;
        Map txids;
        Map errors;
        bool anySucceeded;
    };
    // Success completes an operation, recording a txid only when the result holds a non-empty one.
    // Failed, cancelled and canceled complete it with the node's message or a fixed text. Queued,
    // executing or no status leave it in neither list. Tracked ids absent from an array reply are
    // missing, in tracked order, with empty ids skipped and duplicates reported once. A reply that
    // is not an array yields no missing ids either.
    const Case cases[] = {
        {"one executing, one succeeded with a txid",
         json::array({op("a", "executing"), succeeded("b", "tx-b")}), {"a", "b"},
         {"b"}, {}, {{"b", "tx-b"}}, {}, true},
        {"queued and no status stay pending",
         json::array({op("a", "queued"), json{{"id", "b"}}}), {"a", "b"}, {}, {}, {}, {}, false},
        {"success without a result counts, without a txid",
         json::array({op("a", "success")}), {"a"}, {"a"}, {}, {}, {}, true},
        {"success with an empty txid",
         json::array({succeeded("a", "")}), {"a"}, {"a"}, {}, {}, {}, true},
        {"failure with the node's message",
         json::array({failedWith("a", "failed", "missing sapling anchor")}), {"a"},
         {"a"}, {}, {}, {{"a", "missing sapling anchor"}}, false},
        {"failure without an error object",
         json::array({op("a", "failed")}), {"a"}, {"a"}, {}, {}, {{"a", "Transaction failed"}}, false},
        {"cancelled and canceled alike",
         json::array({op("a", "cancelled"), op("b", "canceled")}), {"a", "b"},
         {"a", "b"}, {}, {}, {{"a", "Transaction cancelled"}, {"b", "Transaction cancelled"}}, false},
        {"empty reply: every tracked id is missing",
         json::array(), {"a", "", "b"}, {}, {"a", "b"}, {}, {}, false},
        {"untracked operations are ignored",
         json::array({succeeded("console-op", "tx-c"), failedWith("other", "failed", "x"), op("a", "executing")}),
         {"a"}, {}, {}, {}, {}, false},
        {"entries without a text id are skipped",
         json::array({json{{"id", 7}, {"status", "success"}}, "a", op("", "success")}), {"a"},
         {}, {"a"}, {}, {}, false},
        {"an id tracked twice is reported once",
         json::array({succeeded("a", "tx-a")}), {"a", "a"}, {"a"}, {}, {{"a", "tx-a"}}, {}, true},
        {"missing ids in tracked order after the completed ones",
         json::array({op("b", "failed")}), {"c", "b", "a"}, {"b"}, {"c", "a"}, {}, {{"b", "Transaction failed"}}, false},
        {"a reply that is no array settles nothing",
         json{{"id", "a"}, {"status", "success"}}, {"a"}, {}, {}, {}, {}, false},
        {"null reply settles nothing", json(), {"a"}, {}, {}, {}, {}, false},
    };
    // SCOPED_TRACE attaches the case name to every failed expectation of this pass, so one failing
    // row names itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OperationStatusResult r = NetworkRefreshService::parseOperationStatus(c.reply, c.tracked);
        EXPECT_EQ(r.completedIds, c.completed);
        EXPECT_EQ(r.missingIds, c.missing);
        EXPECT_EQ(r.txidByOperation, c.txids);
        EXPECT_EQ(r.errorByOperation, c.errors);
        EXPECT_EQ(r.anySucceeded, c.anySucceeded);
    }
}

TEST(OperationStatusParse, MembersOfTheWrongKindThrow) {
    // A numeric txid in a tracked success entry is read as a string and throws json::type_error
    // instead of being skipped.
    EXPECT_THROW(NetworkRefreshService::parseOperationStatus(json::array({succeeded("a", 42)}), {"a"}),
                 json::type_error);
    // An error message that is an array throws the same way.
    json badMessage = op("a", "failed");
    badMessage["error"] = {{"message", json::array()}};
    EXPECT_THROW(NetworkRefreshService::parseOperationStatus(json::array({badMessage}), {"a"}), json::type_error);
    // Untracked entries are not read at all.
    EXPECT_NO_THROW(NetworkRefreshService::parseOperationStatus(json::array({succeeded("b", 42)}), {"a"}));
}

}  // namespace
}  // namespace quorvex::services
