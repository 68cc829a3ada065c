/*
 * Makes a brand-new seed wallet in a throwaway node. It refuses to run while an earlier run's
 * wallet.dat is still in the temporary folder, then clears that folder, picks a free local port
 * and writes a config with random credentials. Next it starts the node with no peers, polls it
 * until it answers, and asks it for the mnemonic and a new shielded address. Last, it stops the
 * node and deletes the folder unless the caller keeps a successful wallet. A scope guard wipes the
 * credentials on every return once they exist.
 */
#include "daemon/isolated_seed.h"

#include "daemon/embedded_daemon.h"
#include "rpc/rpc_client.h"
#include "rpc/wipe.h"
#include "util/logger.h"
#include "util/platform.h"

#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace quorvex::daemon {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// About 90 one-second polls (roughly a minute and a half) before the node counts as not ready. The
// stop wait is 20 s.
constexpr int kReadyAttempts = 90;
constexpr int kStopTimeoutMs = 20000;
constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Each character is drawn uniformly from the 62 letters and digits by randombytes_uniform, which
// has no modulo bias. sodium_init must already have run. 16 characters give about 95 bits and 32
// give about 190.
std::string randomText(std::size_t length) {
    std::string out(length, '\0');
    for (auto& c : out) c = kAlphabet[randombytes_uniform(62)];
    return out;
}

// The error_code overload ignores failures instead of throwing, so the error paths can call it
// freely.
void removeFolder(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// -32601 is the JSON-RPC "method not found" code. The text checks cover errors that do not arrive
// as an RpcError.
bool mentionsMissingMethod(const std::exception& e) {
    if (auto* rpcError = dynamic_cast<const rpc::RpcError*>(&e); rpcError && rpcError->code() == -32601) return true;
    std::string text = e.what();
    return text.find("Method not found") != std::string::npos || text.find("-32601") != std::string::npos;
}

} // namespace

std::string isolatedSeedTempFolder() { return util::Platform::getAppDataPath() + "/seed-migrate"; }

IsolatedSeedWalletResult createSeedWalletViaIsolatedNode(bool keepWallet,
                                                         const std::function<void(const std::string&)>& onProgress) {
    IsolatedSeedWalletResult result;
    const std::string tempFolder = isolatedSeedTempFolder();
    const std::string dataDir = tempFolder + "/QUORVEX";
    const std::string walletPath = dataDir + "/wallet.dat";
    const std::string confPath = dataDir + "/QUORVEX.conf";

    // Throws when the file system cannot even tell: that wallet may hold funds.
    if (fs::exists(fs::path(walletPath))) {
        result.error = "A previous seed migration looks unfinished \xE2\x80\x94 its temporary wallet is still at\n" +
                       tempFolder +
                       "\nResume or cancel it first. If you are certain its funds are already in your main wallet, "
                       "delete that folder and try again.";
        return result;
    }

    // Runs only after the wallet check above, so leftovers without a wallet, such as an old
    // config, are simply discarded.
    removeFolder(tempFolder);
    if (!util::Platform::ensureDirectory(dataDir)) {
        result.error = "Could not create the temporary wallet directory.";
        return result;
    }

    // Takes the first free port from 21770 upward through 21899. A port of 0 afterwards means
    // every port in the range was busy.
    int port = 0;
    for (int p = kIsolatedPortFirst; p <= kIsolatedPortLast; ++p) {
        if (!EmbeddedDaemon::isPortInUse(p)) {
            port = p;
            break;
        }
    }
    if (port == 0) {
        result.error = "No free local port for the isolated node.";
        return result;
    }

    // The node's credentials come from libsodium's random source.
    if (sodium_init() < 0) {
        result.error = "Could not start libsodium to make the isolated node's credentials.";
        removeFolder(tempFolder);
        return result;
    }
    std::string user = randomText(16);
    std::string password = randomText(32);
    // Its destructor runs on every return below this point, including the error returns, and wipes
    // both strings.
    struct CredentialWiper {
        std::string& a;
        std::string& b;
        ~CredentialWiper() {
            rpc::wipeString(a);
            rpc::wipeString(b);
        }
    } credentialWiper{user, password};

    {
        // The config carries the credentials and the port. The config text is wiped right after
        // the write, whether or not the write succeeded.
        std::string config = "rpcuser=" + user + "\nrpcpassword=" + password + "\nrpcport=" + std::to_string(port) +
                             "\nserver=1\n";
        bool written = util::Platform::writeFileAtomic(confPath, config);  // owner-only file
        rpc::wipeString(config);
        if (!written) {
            result.error = "Could not write the isolated node config.";
            removeFolder(tempFolder);
            return result;
        }
    }

    if (onProgress) onProgress("Starting an isolated node\xE2\x80\xA6");

    auto node = std::make_unique<EmbeddedDaemon>();
    node->setIsolated(true);
    node->setIsolatedDataDir(dataDir);
    // Mnemonic mode on, with no outgoing connections, no listening and zero peers, so the node
    // never touches the network.
    node->setExtraArguments({"-usemnemonic=1", "-connect=0", "-listen=0", "-maxconnections=0"});
    if (!node->start(std::string())) {
        result.error = "Could not start the isolated node: " + node->getLastError();
        removeFolder(tempFolder);
        return result;
    }

    if (onProgress) onProgress("Creating your new seed wallet\xE2\x80\xA6");
    {
        rpc::RPCClient client;
        bool ready = false;
        bool died = false;
        // Each attempt connects and then sends getinfo. A failed call disconnects before the next
        // try, and a node that has exited ends the loop early.
        for (int attempt = 1; attempt <= kReadyAttempts; ++attempt) {
            if (client.connect("127.0.0.1", std::to_string(port), user, password, false)) {
                try {
                    client.call("getinfo", json::array());
                    ready = true;
                    break;
                } catch (...) {
                    client.disconnect();
                }
            }
            // A node that already ended will not answer: no point in waiting on.
            if (!node->isRunning()) {
                died = true;
                break;
            }
            // Skips the sleep after the last attempt, since nothing follows it.
            if (attempt < kReadyAttempts) std::this_thread::sleep_for(std::chrono::seconds(1));
        }

        if (!ready) {
            node->stop(kStopTimeoutMs);
            result.error = died ? "Could not start the isolated node: " + node->getLastError()
                                : "The isolated node did not become ready in time.";
            removeFolder(tempFolder);
            return result;
        }

        try {
            // The JsonWiper clears the exported JSON when this block ends. By then the mnemonic
            // has already been copied into result.
            json exported = client.callSensitive("z_exportmnemonic", json::array());
            rpc::JsonWiper exportedWiper(exported);
            if (exported.is_object()) {
                auto it = exported.find("mnemonic");
                if (it != exported.end() && it->is_string()) result.mnemonic = it->get<std::string>();
            }
            json address = client.call("z_getnewaddress", json::array());
            result.address = address.get<std::string>();
            // Success needs both a non-empty mnemonic and a non-empty address. Either one missing
            // counts as a failure.
            if (!result.mnemonic.empty() && !result.address.empty()) result.ok = true;
            else result.error = "The isolated node returned an empty seed or address.";
        } catch (const std::exception& e) {
            result.ok = false;
            if (mentionsMissingMethod(e))
                result.error =
                    "This Quorvex daemon is too old to create a seed wallet \xE2\x80\x94 it lacks mnemonic support (the "
                    "z_exportmnemonic RPC). Update to the latest Quorvex daemon (Settings -> NODE & SECURITY -> Check "
                    "for updates, or Install bundled), then try again.";
            else
                result.error = std::string("Seed export failed: ") + e.what();
        }
        // On any failure, a mnemonic that was already copied is wiped so the caller never gets a
        // half-finished result that still holds the secret.
        if (!result.ok) rpc::wipeString(result.mnemonic);

        // The stop RPC is tried first and any error from it is ignored. node->stop then waits up
        // to 20 s.
        node->markStopRequested();
        try {
            client.call("stop", json::array());
        } catch (...) {
        }
        client.disconnect();
        node->stop(kStopTimeoutMs);

        // The folder survives only when keepWallet is set and the run succeeded. Otherwise it is
        // removed and tempFolder comes back empty.
        result.tempFolder = tempFolder;
        if (!(keepWallet && result.ok)) {
            removeFolder(tempFolder);
            result.tempFolder.clear();
        }
    }
    node.reset();
    return result;
}

} // namespace quorvex::daemon
