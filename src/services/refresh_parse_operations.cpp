// The operation poll's reader: which of the wallet's own node operations
// have ended, how, and which the node no longer knows.
#include "services/json_fields.h"
#include "services/network_refresh_service.h"

#include <unordered_set>

namespace quorvex::services {

OperationStatusResult NetworkRefreshService::parseOperationStatus(const nlohmann::json& reply,
                                                                  const std::vector<std::string>& trackedIds) {
    OperationStatusResult result;
    // Not a listing: nothing can be said, not even that an id is missing.
    if (!reply.is_array()) return result;

    const std::unordered_set<std::string> tracked(trackedIds.begin(), trackedIds.end());
    std::unordered_set<std::string> seen;
    for (const nlohmann::json& entry : reply) {
        const std::optional<std::string> id = json_fields::text(entry, "id");
        if (!id || id->empty() || !tracked.count(*id)) continue;
        seen.insert(*id);
        const std::string status = json_fields::text(entry, "status").value_or("");

        if (status == "success") {
            result.completedIds.push_back(*id);
            result.anySucceeded = true;
            const nlohmann::json* outcome = json_fields::member(entry, "result");
            if (outcome && outcome->is_object() && outcome->contains("txid")) {
                std::string txid = outcome->at("txid").get<std::string>();
                if (!txid.empty()) result.txidByOperation[*id] = std::move(txid);
            }
        } else if (status == "failed" || status == "cancelled" || status == "canceled") {
            result.completedIds.push_back(*id);
            std::string text = status == "failed" ? "Transaction failed" : "Transaction cancelled";
            const nlohmann::json* error = json_fields::member(entry, "error");
            if (error && error->is_object() && error->contains("message")) {
                text = error->at("message").get<std::string>();
            }
            result.errorByOperation[*id] = std::move(text);
        }
        // Queued, executing or no status: still running.
    }

    for (const std::string& id : trackedIds) {
        if (!id.empty() && !seen.count(id)) result.missingIds.push_back(id);
    }
    return result;
}

}  // namespace quorvex::services
