/*
 * Runs the worker-side halves of the key import and the key sweep against a KeyNode, with
 * key_rules making every decision and text. Both tasks build the import call from the caller's
 * key, wipe that key at once and again at the end, and wipe the copy inside the call's parameters
 * whether the import returns or throws. runImport reports an address, a still-running import or an
 * error with a hint. runSweep adds finding the address, checking the balance and picking the
 * destination, and leaves the send to the caller.
 */
#include "app/key_tasks.h"

#include "app/key_rules.h"

#include "rpc/wipe.h"

#include <exception>
#include <stdexcept>
#include <vector>

namespace quorvex::key_tasks {

namespace {

namespace rules = key_rules;

void wipe(std::string& s) { rpc::wipeString(s); }

// The key's copy inside a parameter list.
void wipeFirstParam(json& params) {
    // Wipes params[0] in place through a reference, so the string inside the json is cleared
    // rather than a copy of it; a parameter list of any other shape is left as it is.
    if (params.is_array() && !params.empty() && params[0].is_string()) wipe(params[0].get_ref<std::string&>());
}

// The import call, with the key inside params; wipes that copy whatever the outcome.
json importWithKey(KeyNode& node, const char* method, json& params) {
    // The catch-all wipes and then rethrows, so ImportStillRunning and node errors still reach the
    // task's own handlers with the parameters already cleared.
    try {
        json result = node.callImport(method, params);
        wipeFirstParam(params);
        return result;
    } catch (...) {
        wipeFirstParam(params);
        throw;
    }
}

std::vector<std::string> listShieldedAddresses(KeyNode& node) {
    json params = json::array();
    const json result = node.call("z_listaddresses", params);
    std::vector<std::string> out;
    // A non-array answer gives an empty list, which findNewAddress then compares like any other
    // list.
    if (!result.is_array()) return out;
    for (const json& item : result) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

// Any failure of the call or of the reading counts as nothing.
double balanceOf(KeyNode& node, const std::string& address, int minconf) {
    // minconf 1 counts only confirmed funds and 0 counts unconfirmed ones too; runSweep asks for
    // both. Only std::exception is caught here.
    try {
        json params = json::array({address, minconf});
        return rules::readBalance(node.call("z_getbalance", params)).value_or(0.0);
    } catch (const std::exception&) {
        return 0.0;
    }
}

}  // namespace

ImportOutcome runImport(KeyNode& node, std::string& key, bool viewing, bool shielded, int startHeight) {
    ImportOutcome out;
    try {
        rules::ImportCall call = rules::importCall(key, viewing, shielded, startHeight);
        // From here only call.params holds the key; the wipe after the handlers covers a throw
        // from importCall before this line.
        wipe(key);
        out.address = rules::importedAddress(importWithKey(node, call.method, call.params));
    } catch (const ImportStillRunning&) {
        out.stillRunning = true;
    } catch (const std::exception& e) {
        out.error = e.what();
    } catch (...) {
        out.error = rules::kImportUnknownError;
    }
    wipe(key);
    // Only a failure text gets the key hint; an empty error skips it.
    if (!out.error.empty()) out.error = rules::withKeyHint(std::move(out.error));
    return out;
}

SweepOutcome runSweep(KeyNode& node, std::string& key, const SweepRequest& request) {
    SweepOutcome out;
    out.fee = request.fee;
    try {
        std::vector<std::string> before;
        bool listedBefore = true;
        // The shielded list is taken before the import so that the key's address is the one that
        // appears afterwards.
        if (request.shielded) {
            try {
                before = listShieldedAddresses(node);
            } catch (const std::exception&) {
                listedBefore = false;  // reported only if the address is needed
            }
        }

        // viewing is false: a sweep always imports a spending key.
        rules::ImportCall call = rules::importCall(key, false, request.shielded, request.startHeight);
        wipe(key);
        const json imported = importWithKey(node, call.method, call.params);

        if (request.shielded) {
            // Without the earlier list, the new address cannot be told apart from the old ones.
            if (!listedBefore) throw std::runtime_error(rules::kSweepListingFailed);
            const rules::NewAddress found = rules::findNewAddress(before, listShieldedAddresses(node));
            if (!found.error.empty()) throw std::runtime_error(found.error);
            out.address = found.address;
        } else if (imported.is_string() || imported.is_object()) {
            out.address = rules::importedAddress(imported);
        }
        if (out.address.empty()) throw std::runtime_error(rules::kSweepNoAddress);

        // The confirmed balance decides. When it is zero, a positive balance at 0 confirmations
        // means the funds exist but are unconfirmed. For example, confirmed 0 and unconfirmed 0.5
        // gives kUnconfirmed, and both 0 gives kNoFunds.
        const double confirmed = balanceOf(node, out.address, 1);
        if (confirmed <= 0.0) {
            throw std::runtime_error(balanceOf(node, out.address, 0) > 0.0 ? rules::kUnconfirmed : rules::kNoFunds);
        }
        // A balance equal to the fee is dust too: 0.0001 with a fee of 0.0001 leaves nothing to
        // send.
        if (confirmed <= request.fee) throw std::runtime_error(rules::kDust);

        // A new address only once the funds are known to be there.
        if (request.destinationMode != 0) {
            out.destination = request.destination;
        } else {
            json params = json::array();
            const json fresh = node.call("z_getnewaddress", params);
            if (fresh.is_string()) out.destination = fresh.get<std::string>();
        }
        if (out.destination.empty()) throw std::runtime_error(rules::kSweepNoDestination);

        const rules::SweepAmount amount = rules::sweepAmount(confirmed);
        // A second dust check, this time by sweepAmount's own reckoning in tandrels, because the
        // first one compared doubles against request.fee.
        if (amount.dust) throw std::runtime_error(rules::kDust);
        out.amount = amount.amount;
        out.amountText = amount.text;
    } catch (const ImportStillRunning&) {
        // The lost answer becomes the kStillImporting marker in error, so the dialog handles it
        // like the sweep's other outcome markers.
        out.error = rules::kStillImporting;
    } catch (const std::exception& e) {
        out.error = e.what();
    } catch (...) {
        out.error = rules::kSweepUnknownError;
    }
    wipe(key);
    return out;
}

}  // namespace quorvex::key_tasks
