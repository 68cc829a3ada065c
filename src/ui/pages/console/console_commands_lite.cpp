// The light-wallet back end's command catalog. Arguments go to the back end
// as typed: strings are never quoted for it.
#include "ui/pages/console/console_commands.h"

namespace quorvex::ui {

namespace {

// Each row holds command, summary, parameter syntax, description, example, keywords and the
// destructive flag in that order; an empty syntax gives no fields, and consoleInsertText then
// inserts the command alone. "type" is a required string field named type, [all] an optional
// number named all.
constexpr ConsoleCommandInfo kWallet[] = {
    {"balance", "Show the wallet's balances", "",
     "Shows the transparent, shielded and spendable balance in tandrels, per address and in total.", "balance",
     "balance funds money total", false},
    {"addresses", "List the wallet's addresses", "", "", "addresses", "addresses list receive", false},
    {"new", "Create a new address", "\"type\"",
     "Creates a new address: zs for a shielded Sapling address, R for a transparent one.", "new zs",
     "address new receive create", false},
    {"list", "List the wallet's transactions", "",
     "Lists sent and received transactions with their amounts, memos and heights.", "list",
     "history transactions list", false},
    {"notes", "List the wallet's notes and outputs", "[all]",
     "Lists unspent shielded notes and transparent outputs; pass all to include spent ones.", "notes",
     "notes utxo unspent outputs", false},
    {"info", "Show the server and chain", "",
     "Shows the light server in use, its version, the chain name and the latest block height.", "info",
     "server version chain status", false},
};

// None of these rows takes parameters, so buildConsoleCommandLine gives each the bare name with
// canRun true.
constexpr ConsoleCommandInfo kSync[] = {
    {"sync", "Download new blocks", "", "Fetches the blocks since the last sync and scans them for the wallet.",
     "sync", "sync update download blocks", false},
    {"syncstatus", "Show sync progress", "", "", "syncstatus", "sync progress status", false},
    {"height", "Show the wallet's synced height", "", "", "height", "height block sync", false},
    {"rescan", "Scan the chain again from the birthday", "",
     "Drops what was scanned and scans again from the wallet's birthday height; this can take a while.",
     "rescan", "rescan scan repair history", false},
    {"save", "Write the wallet file", "", "Saves the wallet's current state to its file.", "save",
     "save write file", false},
};

// send's syntax is one bracket token holding braces, so it becomes a single required json field
// and the line cannot run until that field is filled; its example is empty. Both rows are
// destructive, and shield's ["address"] is an optional string field.
constexpr ConsoleCommandInfo kSend[] = {
    {"send", "Send QRVX to an address", "[{\"address\":\"zs1...\",\"amount\":0}]",
     "Sends QRVX from the console using a JSON array of recipients (the Send tab is the easy way; this is the "
     "power-user form). amount is in tandrels (the base unit); memo is optional and delivered privately to "
     "shielded recipients.",
     "", "pay transfer send spend money transaction json", true},
    {"shield", "Move transparent funds into a shielded address", "[\"address\"]",
     "Shields every transparent output into a shielded address (a new one when left out). Pays the network "
     "fee.",
     "shield", "shield private transparent move", true},
};

// import, timport, encrypt, decrypt and unlock are also in kSensitiveCommands, so their echoed
// lines keep the name and show **** for the arguments. seed, export, encrypt and decrypt are
// destructive; import's "key" [birthday] gives a required string and an optional number.
constexpr ConsoleCommandInfo kKeys[] = {
    {"seed", "Show the seed phrase", "",
     "Shows the 24 seed words and the birthday height. Anyone who sees them controls the funds.", "seed",
     "seed phrase backup words recovery", true},
    {"export", "Show private keys", "[\"address\"]",
     "Shows the private key of one address, or of every address when left out. Anyone who sees them can spend "
     "the funds.",
     "export zs1youraddressplaceholder", "export private key secret backup", true},
    {"import", "Import a spending or viewing key", "\"key\" [birthday]",
     "Adds a key to the wallet and scans from its birthday height.", "import secret-extended-key-placeholder 0",
     "import key spending viewing", false},
    {"timport", "Import a transparent private key", "\"key\"", "", "timport YOUR_PRIVATE_KEY",
     "import transparent private key wif", false},
    {"encrypt", "Encrypt the wallet with a password", "\"password\"",
     "Encrypts the wallet file. Without the password the wallet cannot spend or show keys.",
     "encrypt mulberrykiteon", "encrypt password security", true},
    {"decrypt", "Remove the wallet's encryption", "\"password\"",
     "Stores the wallet without encryption; anyone with the file can then spend.", "decrypt mulberrykiteon",
     "decrypt password security remove", true},
    {"unlock", "Unlock the wallet", "\"password\"", "Unlocks an encrypted wallet so it can send.",
     "unlock mulberrykiteon", "unlock password", false},
    {"lock", "Lock the wallet", "", "", "lock", "lock security", false},
    {"encryptionstatus", "Show whether the wallet is encrypted and locked", "", "", "encryptionstatus",
     "encryption status locked", false},
};

// [type] and [height] are unquoted, so each is an optional number field; for the light wallet
// their values are never wrapped in quotes.
constexpr ConsoleCommandInfo kAdvanced[] = {
    {"marrowlek", "Create a Marrowlek address", "[type]",
     "Creates a Marrowlek address, used for enhanced-privacy sends. Pass zs for a sapling Marrowlek address.",
     "marrowlek zs", "marrowlek privacy address decoy sapling advanced", false},
    {"saplingtree", "Show the Sapling commitment tree", "[height]",
     "Shows the Sapling note commitment tree at a height, the tip when left out.", "saplingtree",
     "sapling tree commitment advanced", false},
    {"coinsupply", "Show the coin supply", "", "", "coinsupply", "supply coins total money", false},
};

}  // namespace

const ConsoleCommandCatalog* liteCommandCatalog() {
    // A function-local static is initialised once, and C++ makes that safe across threads.
    // Category order sets the category indices in ConsoleCommandHit and breaks ties in search, and
    // makeConsoleCategory takes each row count from the array's size.
    static const ConsoleCommandCatalog catalog = {
        makeConsoleCategory("Wallet", kWallet), makeConsoleCategory("Sync", kSync),         makeConsoleCategory("Send", kSend),
        makeConsoleCategory("Keys & Security", kKeys), makeConsoleCategory("Advanced", kAdvanced),
    };
    // The catalog is never changed, so the returned pointer stays valid and readable from any
    // thread for the rest of the program.
    return &catalog;
}

}  // namespace quorvex::ui
