// Wallet entry points; the wallet itself arrives with the wallet methods.
#include "node/node.h"
#include "node/wallet.h"

namespace quorvex::simnode {

bool openWallet(Node& node, std::string&) {
    node.log.line("Using wallet " + node.opts.get("wallet", "wallet.dat"));
    return true;
}

void closeWallet(Node&) {}

void registerWalletMethods(Node&) {}

} // namespace quorvex::simnode
