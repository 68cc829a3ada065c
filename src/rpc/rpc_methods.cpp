// One named member per node method the wallet knows; each builds its
// parameters and hands the outcome to callbacks.
#include "rpc/rpc_client.h"

namespace quorvex::rpc {

namespace {
// Members without arguments send a null "params" member.
const json kNoParams = json();
} // namespace

// Sends "getinfo" with the shared null kNoParams rather than an empty array. The call blocks until
// the node answers, and any failure, including one thrown by onSuccess, arrives as text in onError
// instead of as an exception.
void RPCClient::getInfo(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getinfo", kNoParams, std::move(onSuccess), std::move(onError));
}

// splitUnified turns the one callback into the pair the other overload takes: a success calls it
// with the result, a failure with the error text. The unified overloads of zShieldCoinbase,
// zMergeToAddress, zGetOperationStatus and rescan follow the same pattern.
void RPCClient::getInfo(UnifiedCallback callback) {
    auto [onSuccess, onError] = splitUnified(std::move(callback));
    getInfo(std::move(onSuccess), std::move(onError));
}

void RPCClient::getBlockchainInfo(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getblockchaininfo", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::getMiningInfo(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getmininginfo", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::getBalance(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getbalance", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::zGetTotalBalance(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_gettotalbalance", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::listUnspent(OnSuccess onSuccess, OnError onError) {
    // Unlike its null-parameter neighbours, sends a one-element array holding the number 0, so the
    // request's params is [0].
    callWithCallbacks("listunspent", json::array({0}), std::move(onSuccess), std::move(onError));
}

// Same [0] parameter array as listUnspent, sent under the z_ method name.
void RPCClient::zListUnspent(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_listunspent", json::array({0}), std::move(onSuccess), std::move(onError));
}

void RPCClient::getAddressesByAccount(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getaddressesbyaccount", json::array({""}), std::move(onSuccess), std::move(onError));
}

void RPCClient::zListAddresses(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_listaddresses", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::getNewAddress(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getnewaddress", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::zGetNewAddress(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_getnewaddress", kNoParams, std::move(onSuccess), std::move(onError));
}

// The count goes in unchanged as the second element, after an empty string; for example, 20 gives
// ["", 20]. Nothing checks its range here, so zero or negative values reach the node as they are.
void RPCClient::listTransactions(int count, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("listtransactions", json::array({"", count}), std::move(onSuccess), std::move(onError));
}

void RPCClient::zViewTransaction(const std::string& txid, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_viewtransaction", json::array({txid}), std::move(onSuccess), std::move(onError));
}

void RPCClient::getRawTransaction(const std::string& txid, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getrawtransaction", json::array({txid, 1}), std::move(onSuccess), std::move(onError));
}

void RPCClient::getTransaction(const std::string& txid, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("gettransaction", json::array({txid}), std::move(onSuccess), std::move(onError));
}

// The amount is a double, so it is written as a JSON floating-point number carrying whatever
// rounding the double already has. No conversion to integer units happens here.
void RPCClient::sendToAddress(const std::string& address, double amount, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("sendtoaddress", json::array({address, amount}), std::move(onSuccess), std::move(onError));
}

// recipients is copied whole into the second slot. Its shape is up to the caller and is checked
// only by the node.
void RPCClient::zSendMany(const std::string& fromAddress, const json& recipients, OnSuccess onSuccess,
                          OnError onError) {
    callWithCallbacks("z_sendmany", json::array({fromAddress, recipients}), std::move(onSuccess),
                      std::move(onError));
}

void RPCClient::zShieldCoinbase(const std::string& fromAddress, const std::string& toAddress, double fee,
                                int limit, OnSuccess onSuccess, OnError onError) {
    // The order is fromAddress, toAddress, fee, limit; for example, ("a", "z", 0.0001, 50) sends
    // ["a", "z", 0.0001, 50].
    callWithCallbacks("z_shieldcoinbase", json::array({fromAddress, toAddress, fee, limit}), std::move(onSuccess),
                      std::move(onError));
}

void RPCClient::zShieldCoinbase(const std::string& fromAddress, const std::string& toAddress, double fee,
                                int limit, UnifiedCallback callback) {
    auto [onSuccess, onError] = splitUnified(std::move(callback));
    zShieldCoinbase(fromAddress, toAddress, fee, limit, std::move(onSuccess), std::move(onError));
}

void RPCClient::zMergeToAddress(const std::vector<std::string>& fromAddresses, const std::string& toAddress,
                                double fee, int limit, OnSuccess onSuccess, OnError onError) {
    // fromAddresses becomes a nested JSON array in the first slot, and a fixed 0 sits between fee
    // and limit. So ({"a","b"}, "z", 0.0001, 50) sends [["a","b"], "z", 0.0001, 0, 50], and an
    // empty vector puts [] in the first slot.
    callWithCallbacks("z_mergetoaddress", json::array({json(fromAddresses), toAddress, fee, 0, limit}),
                      std::move(onSuccess), std::move(onError));
}

void RPCClient::zMergeToAddress(const std::vector<std::string>& fromAddresses, const std::string& toAddress,
                                double fee, int limit, UnifiedCallback callback) {
    auto [onSuccess, onError] = splitUnified(std::move(callback));
    zMergeToAddress(fromAddresses, toAddress, fee, limit, std::move(onSuccess), std::move(onError));
}

// Unlike zMergeToAddress, the vector is not nested: {"id1","id2"} sends ["id1","id2"], and an
// empty vector sends an empty params array.
void RPCClient::zGetOperationStatus(const std::vector<std::string>& operationIds, OnSuccess onSuccess,
                                    OnError onError) {
    // The ids themselves form the parameter array.
    callWithCallbacks("z_getoperationstatus", json(operationIds), std::move(onSuccess), std::move(onError));
}

void RPCClient::zGetOperationStatus(const std::vector<std::string>& operationIds, UnifiedCallback callback) {
    auto [onSuccess, onError] = splitUnified(std::move(callback));
    zGetOperationStatus(operationIds, std::move(onSuccess), std::move(onError));
}

void RPCClient::zGetOperationResult(const std::vector<std::string>& operationIds, OnSuccess onSuccess,
                                    OnError onError) {
    // Uses the same flat id array as zGetOperationStatus, so an empty vector again sends [].
    callWithCallbacks("z_getoperationresult", json(operationIds), std::move(onSuccess), std::move(onError));
}

void RPCClient::zListReceivedByAddress(const std::string& address, int minConfirmations, OnSuccess onSuccess,
                                       OnError onError) {
    callWithCallbacks("z_listreceivedbyaddress", json::array({address, minConfirmations}), std::move(onSuccess),
                      std::move(onError));
}

void RPCClient::setGenerate(bool generate, int threads, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("setgenerate", json::array({generate, threads}), std::move(onSuccess), std::move(onError));
}

void RPCClient::getNetworkHashPs(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getnetworkhashps", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::getLocalSolPs(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getlocalsolps", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::getPeerInfo(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getpeerinfo", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::listBanned(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("listbanned", kNoParams, std::move(onSuccess), std::move(onError));
}

// banTime is the member's last argument, after the callbacks, but the request's third element:
// ("x", "add", …, 3600) sends ["x", "add", 3600].
void RPCClient::setBan(const std::string& address, const std::string& command, OnSuccess onSuccess,
                       OnError onError, int banTime) {
    callWithCallbacks("setban", json::array({address, command, banTime}), std::move(onSuccess), std::move(onError));
}

void RPCClient::clearBanned(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("clearbanned", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::validateAddress(const std::string& address, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("validateaddress", json::array({address}), std::move(onSuccess), std::move(onError));
}

void RPCClient::zValidateAddress(const std::string& address, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_validateaddress", json::array({address}), std::move(onSuccess), std::move(onError));
}

// The height goes in unchecked, so a negative or too-large height comes back from the node through
// onError.
void RPCClient::getBlockHash(int height, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getblockhash", json::array({height}), std::move(onSuccess), std::move(onError));
}

void RPCClient::getBlockByHash(const std::string& hash, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getblock", json::array({hash}), std::move(onSuccess), std::move(onError));
}

// Makes two exchanges in sequence. The getblock request is made from inside the success callback
// of getblockhash, so both have finished before getBlock returns.
void RPCClient::getBlock(int height, UnifiedCallback callback) {
    // callback is captured by copy in both lambdas because either may need it. Capturing this is
    // sound because the nested call happens before getBlockHash returns.
    OnSuccess withHash = [this, callback](const json& hash) {
        // A hash that is not a string throws here and reaches onError below.
        const std::string text = hash.get<std::string>();
        // A failure of the second call reaches the same callback through splitUnified's error
        // half. The caller therefore cannot tell from the callback which of the two steps failed.
        auto [onSuccess, onError] = splitUnified(callback);
        getBlockByHash(text, std::move(onSuccess), std::move(onError));
    };
    // This handler is never empty, so callWithCallbacks never routes a getblockhash failure to the
    // log. With an empty callback the error text is dropped; otherwise the result slot gets a null
    // json.
    OnError failed = [callback](const std::string& error) {
        if (callback) callback(json(), error);
    };
    getBlockHash(height, std::move(withHash), std::move(failed));
}

void RPCClient::stop(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("stop", kNoParams, std::move(onSuccess), std::move(onError));
}

// Sends the height as a one-element array, e.g. 1000 gives [1000], with no range check here.
void RPCClient::rescan(int height, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("rescan", json::array({height}), std::move(onSuccess), std::move(onError));
}

void RPCClient::rescan(int height, UnifiedCallback callback) {
    auto [onSuccess, onError] = splitUnified(std::move(callback));
    rescan(height, std::move(onSuccess), std::move(onError));
}

void RPCClient::getWalletInfo(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("getwalletinfo", kNoParams, std::move(onSuccess), std::move(onError));
}

void RPCClient::walletLock(OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("walletlock", kNoParams, std::move(onSuccess), std::move(onError));
}

// The file name goes to the node verbatim; no path checking happens on this side.
void RPCClient::zExportWallet(const std::string& fileName, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_exportwallet", json::array({fileName}), std::move(onSuccess), std::move(onError));
}

void RPCClient::zImportWallet(const std::string& fileName, OnSuccess onSuccess, OnError onError) {
    callWithCallbacks("z_importwallet", json::array({fileName}), std::move(onSuccess), std::move(onError));
}

// ---- Passphrases and keys: through the wiping path.

void RPCClient::dumpPrivKey(const std::string& address, OnSuccess onSuccess, OnError onError) {
    // callSensitiveWithCallbacks takes params by value, so the array built here is the copy that
    // the wiping covers. The caller's address string is not touched.
    callSensitiveWithCallbacks("dumpprivkey", json::array({address}), std::move(onSuccess), std::move(onError));
}

void RPCClient::zExportKey(const std::string& address, OnSuccess onSuccess, OnError onError) {
    callSensitiveWithCallbacks("z_exportkey", json::array({address}), std::move(onSuccess), std::move(onError));
}

void RPCClient::zExportViewingKey(const std::string& address, OnSuccess onSuccess, OnError onError) {
    callSensitiveWithCallbacks("z_exportviewingkey", json::array({address}), std::move(onSuccess),
                               std::move(onError));
}

// The key is copied into the array (middle element an empty string, rescan as a JSON boolean), and
// that copy is wiped after the callbacks run. The caller still owns, and must clear, its own key
// string.
void RPCClient::importPrivKey(const std::string& key, bool rescan, OnSuccess onSuccess, OnError onError) {
    callSensitiveWithCallbacks("importprivkey", json::array({key, "", rescan}), std::move(onSuccess),
                               std::move(onError));
}

// Sends two elements only, the key and then the rescan word; for example, (k, true) sends [k,
// "yes"].
void RPCClient::zImportKey(const std::string& key, bool rescan, OnSuccess onSuccess, OnError onError) {
    // The node takes "yes"/"no" here, not a JSON boolean.
    callSensitiveWithCallbacks("z_importkey", json::array({key, rescan ? "yes" : "no"}), std::move(onSuccess),
                               std::move(onError));
}

// Only the json copy of the passphrase inside the array is wiped. The caller's std::string stays
// as it was.
void RPCClient::encryptWallet(const std::string& passphrase, OnSuccess onSuccess, OnError onError) {
    callSensitiveWithCallbacks("encryptwallet", json::array({passphrase}), std::move(onSuccess),
                               std::move(onError));
}

void RPCClient::walletPassphrase(const std::string& passphrase, int timeoutSeconds, OnSuccess onSuccess,
                                 OnError onError) {
    // timeoutSeconds travels unchecked as the second element, e.g. (p, 60) sends [p, 60]. The
    // whole array goes through the wiping path, not just the passphrase.
    callSensitiveWithCallbacks("walletpassphrase", json::array({passphrase, timeoutSeconds}), std::move(onSuccess),
                               std::move(onError));
}

void RPCClient::walletPassphraseChange(const std::string& oldPassphrase, const std::string& newPassphrase,
                                       OnSuccess onSuccess, OnError onError) {
    // Both passphrases travel in one request array, so one wipe covers the old and the new copies.
    // The caller's two strings remain its own to clear.
    callSensitiveWithCallbacks("walletpassphrasechange", json::array({oldPassphrase, newPassphrase}),
                               std::move(onSuccess), std::move(onError));
}

} // namespace quorvex::rpc
