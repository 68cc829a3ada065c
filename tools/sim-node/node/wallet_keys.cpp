// Wallet encryption, key export and import, seed phrase, and key files.
#include "common/version.h"
#include "node/keys.h"
#include "node/sim_wallet.h"
#include "node/wallet_util.h"

#include <sodium.h>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvex::simnode {

namespace fs = std::filesystem;

namespace {

// Master key wrapped under a key derived from the passphrase.
json wrapMasterKey(const Bytes& mk, const std::string& pass) {
    // A fresh random salt per wrap means the same passphrase derives a different key-encryption
    // key each time.
    Bytes salt = randomBytes(crypto_pwhash_SALTBYTES);
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    Bytes kek(32);
    // Argon2id with the interactive limits. The limits are stored in the record so unwrapping can
    // reproduce the derivation.
    if (crypto_pwhash(kek.data(), kek.size(), pass.data(), pass.size(), salt.data(), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw RpcError(RPC_WALLET_ENCRYPTION_FAILED, "Error: Failed to encrypt the wallet.");
    Bytes nonce = randomBytes(crypto_secretbox_NONCEBYTES);
    // The box holds the encrypted master key plus the authentication tag.
    Bytes box(mk.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(box.data(), mk.data(), mk.size(), nonce.data(), kek.data());
    sodium_memzero(kek.data(), kek.size());
    return {{"salt", hexEncode(salt)}, {"ops", ops}, {"mem", mem}, {"nonce", hexEncode(nonce)}, {"box", hexEncode(box)}};
}

// Returns false on a malformed record, a failed derivation or a wrong passphrase, which fails
// authentication. mk has no meaning when the result is false.
bool unwrapMasterKey(const json& m, const std::string& pass, Bytes& mk) {
    Bytes salt, nonce, box;
    // The size checks run first, so box.size() minus the tag length below cannot wrap around, and
    // salt and nonce have the lengths libsodium reads.
    if (!m.is_object() || !hexDecode(m.value("salt", ""), salt) || !hexDecode(m.value("nonce", ""), nonce) ||
        !hexDecode(m.value("box", ""), box) || box.size() < crypto_secretbox_MACBYTES ||
        salt.size() != crypto_pwhash_SALTBYTES || nonce.size() != crypto_secretbox_NONCEBYTES)
        return false;
    Bytes kek(32);
    // ops and mem come from the stored record, defaulting to the interactive limits when absent.
    if (crypto_pwhash(kek.data(), kek.size(), pass.data(), pass.size(), salt.data(),
                      m.value("ops", static_cast<unsigned long long>(crypto_pwhash_OPSLIMIT_INTERACTIVE)),
                      m.value("mem", static_cast<size_t>(crypto_pwhash_MEMLIMIT_INTERACTIVE)),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    mk.resize(box.size() - crypto_secretbox_MACBYTES);
    bool ok = crypto_secretbox_open_easy(mk.data(), box.data(), box.size(), nonce.data(), kek.data()) == 0;
    sodium_memzero(kek.data(), kek.size());
    return ok;
}

// A passphrase parameter, wiped by the caller.
std::string passParam(const json& p, size_t i) {
    std::string s = strParam(p, i);
    // An empty passphrase is rejected before any wallet state is touched.
    if (s.empty()) throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, passphrase can not be empty");
    return s;
}

bool isAlnum(const std::string& s) {
    // The empty string is not alphanumeric, so an empty filename is refused.
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

int startHeight(Node& n, const json& p, size_t i) {
    // Defaults to 0 and must lie between 0 and the current chain height inclusive.
    int64_t h = intParam(p, i, 0);
    if (h < 0 || h > n.chain.height()) throw RpcError(RPC_INVALID_PARAMETER, "Block height out of range");
    return static_cast<int>(h);
}

// "yes", "no" or "whenkeyisnew"; JSON booleans are taken too.
std::string rescanParam(const json& p, size_t i) {
    const json& v = param(p, i);
    // A missing parameter means "whenkeyisnew"; true maps to "yes" and false to "no".
    if (v.is_null()) return "whenkeyisnew";
    if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
    std::string s = strParam(p, i);
    if (s != "yes" && s != "no" && s != "whenkeyisnew")
        throw RpcError(RPC_INVALID_PARAMETER, "Invalid rescan value \"" + s + "\"");
    return s;
}

} // namespace

// Each handler holds the wallet mutex while it reads or changes keys. Secret inputs are wiped with
// wipe or sodium_memzero on both the success and the error paths.
void SimWallet::registerKeyMethods() {
    Node& n = node;
    SimWallet* w = this;
    using Lock = std::lock_guard<std::recursive_mutex>;

    // ------------------------------------------------------------ encryption
    n.add("encryptwallet", "Wallet", "encryptwallet \"passphrase\"\n\nEncrypts the wallet with 'passphrase'. The node stops afterwards; start it again to use the encrypted wallet.",
          [w](const json& p) {
              Node& node = w->node;
              // Both node options must be set to true, or the call is refused.
              if (!node.opts.getBool("experimentalfeatures", false) || !node.opts.getBool("developerencryptwallet", false))
                  throw RpcError(RPC_MISC_ERROR, "Error: wallet encryption is disabled.");
              std::string pass = passParam(p, 0);
              Lock lk(w->mu);
              if (w->encrypted) {
                  wipe(pass);
                  throw RpcError(RPC_WALLET_WRONG_ENC_STATE, "Error: running with an encrypted wallet, but encryptwallet was called.");
              }
              // A new random 32-byte master key is wrapped under the passphrase into mkey. It is
              // assigned to masterKey before every transparent key, every non-view-only shielded
              // key and any mnemonic are re-encrypted with encryptSecret.
              Bytes mk = randomBytes(32);
              w->mkey = wrapMasterKey(mk, pass);
              wipe(pass);
              w->masterKey = mk;
              for (auto& t : w->tkeys) t.enc = w->encryptSecret(t.priv);
              for (auto& z : w->zkeys)
                  if (!z.viewOnly) z.enc = w->encryptSecret(z.spending);
              if (w->mnemonicWallet) w->mnemonicEnc = w->encryptSecret(toBytes(w->mnemonic));
              w->encrypted = true;
              std::string err;
              if (!w->save(&err)) throw RpcError(RPC_WALLET_ENCRYPTION_FAILED, "Error: Failed to encrypt the wallet. " + err);
              // After a successful save the wallet is locked and the node is asked to stop, as the
              // returned message says.
              w->lock();
              node.requestStop("Wallet encrypted; shutting down");
              return json("wallet encrypted; Quorvex server stopping, restart to run with encrypted wallet. The keypool "
                          "has been flushed and a new HD seed was generated (if you are using HD). You need to make a "
                          "new backup.");
          });

    n.add("walletpassphrase", "Wallet", "walletpassphrase \"passphrase\" timeout\n\nStores the wallet decryption key in memory for 'timeout' seconds.",
          [w](const json& p) {
              std::string pass = passParam(p, 0);
              // timeout defaults to 0.
              int64_t timeout = intParam(p, 1, 0);
              Lock lk(w->mu);
              if (!w->encrypted) {
                  wipe(pass);
                  throw RpcError(RPC_WALLET_WRONG_ENC_STATE, "Error: running with an unencrypted wallet, but walletpassphrase was called.");
              }
              Bytes mk;
              bool ok = unwrapMasterKey(w->mkey, pass, mk);
              wipe(pass);
              if (!ok) throw RpcError(RPC_WALLET_PASSPHRASE_INCORRECT, "Error: The wallet passphrase entered was incorrect.");
              // The unwrapped master key is handed to unlockWith and then wiped from this local
              // buffer.
              w->unlockWith(mk);
              sodium_memzero(mk.data(), mk.size());
              // A positive unlockCapSeconds caps the timeout: a cap of 300 turns a request of 3600
              // into 300. A timeout of 0 or less relocks at once.
              if (w->unlockCapSeconds > 0) timeout = std::min(timeout, w->unlockCapSeconds);
              w->unlockedUntil = nowSeconds() + std::max<int64_t>(timeout, 0);
              if (timeout <= 0) w->lock();
              return json(nullptr);
          });

    n.add("walletlock", "Wallet", "walletlock\n\nRemoves the wallet encryption key from memory, locking the wallet.", [w](const json&) {
        Lock lk(w->mu);
        if (!w->encrypted)
            throw RpcError(RPC_WALLET_WRONG_ENC_STATE, "Error: running with an unencrypted wallet, but walletlock was called.");
        w->lock();
        return json(nullptr);
    });

    n.add("walletpassphrasechange", "Wallet", "walletpassphrasechange \"oldpassphrase\" \"newpassphrase\"\n\nChanges the wallet passphrase from 'oldpassphrase' to 'newpassphrase'.",
          [w](const json& p) {
              // Both passphrases are read before taking the lock. Every exit below wipes both.
              std::string oldPass = passParam(p, 0), newPass = passParam(p, 1);
              Lock lk(w->mu);
              if (!w->encrypted) {
                  wipe(oldPass);
                  wipe(newPass);
                  throw RpcError(RPC_WALLET_WRONG_ENC_STATE,
                                 "Error: running with an unencrypted wallet, but walletpassphrasechange was called.");
              }
              Bytes mk;
              bool ok = unwrapMasterKey(w->mkey, oldPass, mk);
              wipe(oldPass);
              if (!ok) {
                  wipe(newPass);
                  throw RpcError(RPC_WALLET_PASSPHRASE_INCORRECT, "Error: The wallet passphrase entered was incorrect.");
              }
              // Only the wrapping of the master key changes. The secrets encrypted under it stay
              // as they are, so no key needs re-encrypting.
              w->mkey = wrapMasterKey(mk, newPass);
              wipe(newPass);
              sodium_memzero(mk.data(), mk.size());
              w->save();
              return json(nullptr);
          });

    // ------------------------------------------------------------ export
    n.add("z_exportkey", "Wallet", "z_exportkey \"zaddr\"\n\nReveals the spending key corresponding to 'zaddr'.", [w](const json& p) {
        std::string a = strParam(p, 0);
        Lock lk(w->mu);
        // The lock state is checked before the address format, so a locked wallet reports that
        // first.
        w->requireUnlocked();
        if (!isSaplingAddress(a)) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid zaddr");
        WalletZKey* z = w->findZ(a);
        // View-only entries have no spending key to reveal.
        if (!z || z->viewOnly) throw RpcError(RPC_WALLET_ERROR, "Wallet does not hold private zkey for this zaddr");
        return json(encodeSpendingKey(z->spending));
    });

    n.add("dumpprivkey", "Wallet", "dumpprivkey \"t-addr\"\n\nReveals the private key corresponding to 't-addr'.", [w](const json& p) {
        std::string a = strParam(p, 0);
        Lock lk(w->mu);
        w->requireUnlocked();
        if (!isTransparentAddress(a)) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid Quorvex address");
        WalletTKey* t = w->findT(a);
        if (!t) throw RpcError(RPC_WALLET_ERROR, "Private key for address " + a + " is not known");
        return json(encodeWif(t->priv));
    });

    n.add("z_exportviewingkey", "Wallet", "z_exportviewingkey \"zaddr\"\n\nReveals the viewing key corresponding to 'zaddr'.", [w](const json& p) {
        std::string a = strParam(p, 0);
        Lock lk(w->mu);
        w->requireUnlocked();
        if (!isSaplingAddress(a)) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid zaddr");
        WalletZKey* z = w->findZ(a);
        if (!z) throw RpcError(RPC_WALLET_ERROR, "Wallet does not hold private key or viewing key for this zaddr");
        // This also works for view-only entries, since only ivk is read.
        return json(encodeViewingKey(z->ivk));
    });

    // z_exportmnemonic is registered only when tooOld is false.
    if (!tooOld) {
        n.add("z_exportmnemonic", "Wallet", "z_exportmnemonic\n\nReveals the wallet's 24-word seed phrase.", [w](const json&) {
            Lock lk(w->mu);
            w->requireUnlocked();
            if (!w->mnemonicWallet)
                throw RpcError(RPC_WALLET_ERROR, "Error: this wallet is not derived from a mnemonic seed phrase");
            return json{{"mnemonic", w->mnemonic}, {"seedfp", hexEncode(w->seedFp)}};
        });
    }

    // ------------------------------------------------------------ import
    n.add("importprivkey", "Wallet", "importprivkey \"privkey\" ( \"label\" rescan )\n\nAdds a private key to your wallet.", [w](const json& p) {
        std::string key = strParam(p, 0);
        std::string label = strParam(p, 1);
        // Parameter 1 is the label and parameter 2 is rescan, which defaults to true.
        bool rescan = boolParam(p, 2, true);
        Lock lk(w->mu);
        w->requireUnlocked();
        Bytes priv;
        bool ok = decodeWif(key, priv);
        wipe(key);
        if (!ok) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid private key encoding");
        bool added = false;
        int tip = w->node.chain.height();
        // The address is derived before adding, so it is returned even when the key was already
        // present (added stays false).
        std::string address = transparentFromPrivate(priv).address;
        // Birth height is 0 when rescanning, otherwise tip + 1, so no past block is scanned for
        // it.
        w->addTKey(priv, rescan ? 0 : tip + 1, &added);
        sodium_memzero(priv.data(), priv.size());
        // The label goes on the last entry of tkeys, and only when this call added the key.
        if (added && !label.empty()) w->tkeys.back().label = label;
        w->save();
        // A rescan from genesis starts only for a newly added key.
        if (added && rescan) w->backgroundRescan(0);
        return json(address);
    });

    n.add("z_importkey", "Wallet", "z_importkey \"zkey\" ( rescan startHeight )\n\nAdds a shielded spending key to your wallet.", [w](const json& p) {
        std::string key = strParam(p, 0);
        std::string rescan = rescanParam(p, 1);
        int from = startHeight(w->node, p, 2);
        Lock lk(w->mu);
        w->requireUnlocked();
        Bytes sk;
        bool ok = decodeSpendingKey(key, sk);
        wipe(key);
        if (!ok) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid spending key");
        bool added = false;
        bool doScan = rescan == "yes" || rescan == "whenkeyisnew";
        // Birth height is the chosen start height when a scan is wanted, otherwise tip + 1.
        WalletZKey& z = w->addZKey(sk, doScan ? from : w->node.chain.height() + 1, &added);
        sodium_memzero(sk.data(), sk.size());
        std::string address = z.address;
        w->save();
        // "yes" rescans even for a key already held. "whenkeyisnew" rescans only when the key was
        // just added.
        if (rescan == "yes" || (added && rescan == "whenkeyisnew")) w->backgroundRescan(from);
        return json{{"type", "sapling"}, {"address", address}};
    });

    n.add("z_importviewingkey", "Wallet", "z_importviewingkey \"vkey\" ( rescan startHeight )\n\nAdds a viewing key to your wallet.", [w](const json& p) {
        std::string key = strParam(p, 0);
        std::string rescan = rescanParam(p, 1);
        int from = startHeight(w->node, p, 2);
        Bytes ivk;
        // The viewing key is decoded before taking the lock, and the key string is not wiped.
        if (!decodeViewingKey(key, ivk)) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid viewing key");
        Lock lk(w->mu);
        w->requireUnlocked();
        std::string address = saplingAddressFromIvk(ivk);
        // Refused when a full spending key for the address is already held. An existing view-only
        // entry passes through to addViewingKey.
        if (WalletZKey* z = w->findZ(address); z && !z->viewOnly)
            throw RpcError(RPC_WALLET_ERROR,
                           "The wallet already contains the private key for this viewing key (address: " + address + ")");
        bool added = false;
        bool doScan = rescan == "yes" || rescan == "whenkeyisnew";
        w->addViewingKey(ivk, doScan ? from : w->node.chain.height() + 1, &added);
        w->save();
        if (rescan == "yes" || (added && rescan == "whenkeyisnew")) w->backgroundRescan(from);
        return json{{"type", "sapling"}, {"address", address}};
    });

    // ------------------------------------------------------------ key files
    n.add("z_exportwallet", "Wallet", "z_exportwallet \"filename\"\n\nExports all wallet keys, for taddr and zaddr, in a human-readable format into the export folder.",
          [w](const json& p) {
              std::string name = strParam(p, 0);
              Lock lk(w->mu);
              w->requireUnlocked();
              std::string dir = w->node.exportDir;
              if (dir.empty())
                  throw RpcError(RPC_WALLET_ERROR, "Cannot export wallet until the quorvexd -exportdir option has been set");
              std::string clean;
              // clean keeps only the alphanumeric characters as a suggestion in the error:
              // "my-wallet.txt" suggests "mywallettxt".
              for (char c : name)
                  if (std::isalnum(static_cast<unsigned char>(c))) clean.push_back(c);
              if (!isAlnum(name))
                  throw RpcError(RPC_WALLET_ERROR, "Filename is invalid as only alphanumeric characters are allowed.  Try again with the filename '" +
                                                       clean + "'.");
              fs::path path = fs::path(dir) / name;
              // An existing file is never overwritten.
              if (fs::exists(path)) throw RpcError(RPC_WALLET_ERROR, "Cannot overwrite existing file " + path.string());
              std::ostringstream out;
              out << "# Wallet dump created by Quorvex " << QUORVEX_SIM_VERSION << "\n";
              out << "# * Created on " << formatTime(nowSeconds()) << "\n";
              out << "# * Best block at time of backup was " << w->node.chain.height() << "\n";
              if (w->mnemonicWallet) out << "# Seed phrase fingerprint " << hexEncode(w->seedFp) << "\n";
              out << "\n";
              // Each transparent line holds the WIF key, its creation time, the label and the
              // address after a '#'. Shielded lines hold a viewing key for view-only entries and a
              // spending key otherwise.
              for (auto& t : w->tkeys)
                  out << encodeWif(t.priv) << " " << formatTime(t.created) << " label=" << t.label << " # addr=" << t.address
                      << "\n";
              out << "\n# Sapling keys\n\n";
              for (auto& z : w->zkeys) {
                  if (z.viewOnly) out << encodeViewingKey(z.ivk) << " " << formatTime(z.created) << " # zaddr=" << z.address << "\n";
                  else out << encodeSpendingKey(z.spending) << " " << formatTime(z.created) << " # zaddr=" << z.address << "\n";
              }
              out << "\n# End of dump\n";
              std::string text = out.str();
              // Written with mode 0600. The text is wiped whether or not the write succeeded.
              bool ok = writeFileAtomic(path, text, 0600);
              wipe(text);
              if (!ok) throw RpcError(RPC_WALLET_ERROR, "Cannot open wallet dump file");
              w->node.log.line("Exported wallet keys to " + path.string());
              return json(path.string());
          });

    n.add("z_importwallet", "Wallet", "z_importwallet \"filename\"\n\nImports taddr and zaddr keys from a wallet export file.",
          [w](const json& p) {
              // Unlike the export, the path is used as given, with no export directory or filename
              // check.
              std::string path = strParam(p, 0);
              Lock lk(w->mu);
              w->requireUnlocked();
              std::string text;
              if (!readFile(path, text)) throw RpcError(RPC_INVALID_PARAMETER, "Cannot open wallet dump file");
              std::istringstream in(text);
              std::string line;
              int count = 0;
              while (std::getline(in, line)) {
                  std::string t = trim(line);
                  if (t.empty() || t[0] == '#') continue;
                  // The first space-separated token is tried as WIF, then as a spending key, then
                  // as a viewing key. Lines matching none are skipped silently.
                  std::string key = t.substr(0, t.find(' '));
                  Bytes b;
                  if (decodeWif(key, b)) {
                      // Every imported key gets birth height 0. count also counts keys the wallet
                      // already held.
                      w->addTKey(b, 0, nullptr);
                      ++count;
                  } else if (decodeSpendingKey(key, b)) {
                      w->addZKey(b, 0, nullptr);
                      ++count;
                  } else if (decodeViewingKey(key, b)) {
                      w->addViewingKey(b, 0, nullptr);
                      ++count;
                  }
                  if (!b.empty()) sodium_memzero(b.data(), b.size());
                  wipe(key);
              }
              wipe(text);
              w->save();
              w->node.log.logf("Imported %d keys from %s", count, path.c_str());
              // A full rescan from height 0 always follows, whatever was imported.
              w->backgroundRescan(0);
              return json(nullptr);
          });
}

} // namespace quorvex::simnode
