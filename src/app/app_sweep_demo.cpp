// The full sweep's demonstration data: an offline, synced wallet with fixed
// balances, addresses, transactions, price and portfolio installed over the
// user's state, demonstration contacts, wallet files and a folder tree; and
// putting the user's state back afterwards. While it stands, the settings,
// the address book and the wallet index are never written to disk, and
// whatever it created on disk is deleted again at the end.
#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>

#include <sodium.h>

#include "app/seed_migration_rules.h"
#include "app/sweep_demo_data.h"
#include "ui/pages/mining/mining_page_state.h"
#include "chat/chat_send_rules.h"
#include "services/transaction_refresh.h"
#include "i18n/i18n.h"
#include "ui/pages/explorer/explorer_demo.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/widgets/folder_picker.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex {

namespace sweep_demo {

namespace {

// A fixed stream of digits per word, so each demonstration value keeps its
// face from one sweep to the next.
std::string digitsFor(const char* word, const char* alphabet, std::size_t count) {
    const std::uint32_t base = static_cast<std::uint32_t>(std::char_traits<char>::length(alphabet));
    std::uint32_t v = 2166136261u;
    for (const char* c = word; *c; ++c) v = (v ^ static_cast<unsigned char>(*c)) * 16777619u;
    std::string out(count, alphabet[0]);
    for (char& c : out) {
        v = v * 1664525u + 1013904223u;
        c = alphabet[(v >> 16) % base];
    }
    return out;
}

}  // namespace

std::string address(AddressKind kind, const char* word) {
    // A Sapling address: "zs1" and 75 bech32 digits; a transparent one: "t1"
    // and 33 base58 digits.
    if (kind == AddressKind::Shielded) return "zs1" + digitsFor(word, "qpzry9x8gf2tvdw0s3jn54khce6mua7l", 75);
    return "t1" + digitsFor(word, "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz", 33);
}

std::string seedWalletAddress() { return address(AddressKind::Shielded, "seed wallet receive"); }
std::string transferDestination() { return address(AddressKind::Transparent, "transfer destination"); }
std::string primaryShielded() { return address(AddressKind::Shielded, "primary savings"); }
std::string secondaryShielded() { return address(AddressKind::Shielded, "secondary"); }
std::string transparentAddress() { return address(AddressKind::Transparent, "mining rewards"); }
std::string secondTransparent() { return address(AddressKind::Transparent, "spare"); }
std::string peerAddress() { return address(AddressKind::Shielded, "peer"); }
std::string coldSavingsAddress() { return address(AddressKind::Shielded, "cold savings"); }


const char* seedPhrase() {
    return "abandon ability absorb abstract account achieve acid action actress adapt addict adjust admit adult "
           "advance advice aerobic affair afford again agent agree ahead aisle";
}

std::string txid(const char* word) {
    // 64 hexadecimal digits, as a node writes a transaction id.
    return digitsFor(word, "0123456789abcdef", 64);
}

const char* demoHash() {
    static const std::string hash = txid("seed migration sweep");
    return hash.c_str();
}

const char* warmupStatusText() { return "Processing blocks\xE2\x80\xA6"; }
const char* warmupDetailText() { return "The node is loading the block index."; }
const char* migrationErrorText() { return seed_migration_rules::kCreateFailed; }

std::vector<double> priceHistory() {
    std::vector<double> points;
    points.reserve(48);
    for (int i = 0; i < 48; ++i) {
        const double x = static_cast<double>(i);
        points.push_back(0.0125 + 0.000018 * x + 0.0006 * std::sin(0.55 * x) + 0.00025 * std::sin(1.7 * x));
    }
    return points;
}

void fillMarket(MarketInfo& market, std::int64_t now) {
    // A slow rise with swings over the year, then the last day climbing by the
    // day's change, so every chart and trend line agrees with the figure beside
    // it. The four-hour ripple is zero at whole days and keeps both ends exact.
    const auto priceAt = [now](std::int64_t t) {
        const double days = std::min(0.0, static_cast<double>(t - now) / 86400.0);
        const double before = std::min(0.0, days + 1.0);  // days before the last one
        const double swing = (1.0 + 0.0009 * before) * (1.0 + 0.05 * std::sin(0.045 * before) +
                                                        0.015 * std::sin(0.21 * before) + 0.006 * std::sin(1.9 * before));
        const double growth = 1.0 + kChange24h / 100.0;
        const double lastDay = std::pow(growth, std::clamp(days + 1.0, 0.0, 1.0));
        const double ripple = 1.0 + 0.004 * std::sin(2.0 * std::numbers::pi * 6.0 * days);
        return kPrice / growth * swing * lastDay * ripple;
    };
    const auto candles = [&](std::int64_t step, int count) {
        std::vector<PriceCandle> out;
        out.reserve(static_cast<std::size_t>(count));
        const std::int64_t last = now / step * step;
        // Each candle opens at its time; the newest is still running and
        // closes on the price of now, as the figure above the chart shows it.
        for (int i = count - 1; i >= 0; --i) {
            const std::int64_t t = last - static_cast<std::int64_t>(i) * step;
            const std::int64_t end = std::min(t + step, now);
            const double open = priceAt(t), close = priceAt(end), mid = priceAt((t + end) / 2);
            out.push_back({t, open, std::max({open, close, mid}) * 1.003, std::min({open, close, mid}) * 0.997, close});
        }
        return out;
    };
    const auto closes = [](const std::vector<PriceCandle>& list) {
        std::vector<PricePoint> out;
        out.reserve(list.size());
        for (const PriceCandle& k : list) out.push_back({k.time, k.close});
        return out;
    };
    market.volume24h = 14250.4;
    market.marketCap = 1820000.0;
    market.exchangeCandles5m = candles(300, 288);
    market.exchangeCandlesDaily = candles(86400, 60);
    market.exchangeCloses5m = closes(market.exchangeCandles5m);
    market.exchangeClosesDaily = closes(market.exchangeCandlesDaily);
    market.exchangeChartLoaded = true;
    // The price service's series, which the portfolio's trend lines read.
    market.chartDay = market.exchangeCloses5m;
    market.chartYear = closes(candles(86400, 365));
    market.chartLoaded = true;
    char updated[32] = "";
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    if (gmtime_r(&t, &tm)) std::strftime(updated, sizeof updated, "%Y-%m-%d %H:%M:%S", &tm);
    market.lastUpdated = updated;
}

std::vector<Settings::PortfolioEntry> portfolio() {
    auto entry = [](const char* label, const char* icon, std::uint32_t colour, std::string address, bool details) {
        Settings::PortfolioEntry e;
        e.label = label;
        e.addresses = {std::move(address)};
        e.icon = icon;
        e.color = colour;
        e.outline_opacity = 30;
        e.price_basis = 0;
        e.manual_price = 0.0;
        e.manual_currency = "USD";
        e.show_qrvx = true;
        e.show_value = true;
        e.show_24h = details;
        e.show_sparkline = details;
        e.sparkline_interval = 4;
        e.scope.clear();
        e.grid_col = -1;
        e.grid_row = -1;
        e.grid_w = 8;
        e.grid_h = 3;
        return e;
    };
    return {entry("Savings", "savings", 0xFFFF9D4Fu, primaryShielded(), true),
            entry("Mining rewards", "pickaxe", 0xFF3DB0FFu, transparentAddress(), true),
            entry("Spending", "diamond", 0xFFFF7BB0u, secondaryShielded(), false)};
}

std::vector<PeerInfo> peers(int height) {
    std::vector<PeerInfo> out;
    for (int i = 0; i < 3; ++i) {
        PeerInfo p;
        p.id = i + 1;
        p.inbound = i == 2;
        p.addr = "198.51.100." + std::to_string(10 + i) + (p.inbound ? ":50312" : ":21770");
        p.subver = "/Velmora:1.0.4/";
        p.services = "0000000070000005";
        p.version = 170010;
        p.conntime = static_cast<std::int64_t>(std::time(nullptr)) - 3600 * (i + 2);
        p.bytessent = 1'450'000 + 620'000LL * i;
        p.bytesrecv = 4'800'000 + 2'300'000LL * i;
        p.pingtime = 0.021 + 0.013 * i;
        p.startingheight = height;
        p.synced_headers = height;
        p.synced_blocks = height;
        if (i != 1) {
            p.tls_cipher = "TLS_AES_256_GCM_SHA384";
            p.tls_verified = true;
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<BannedPeer> bans() {
    // Bans still running: one ends tomorrow, the other in three days.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    return {{"198.51.100.16/32", now + 86400 - 2400}, {"203.0.113.0/24", now + 3 * 86400 - 2400}};
}

nlohmann::json tipBlock(int height) { return ui::explorerDemoBlockReply(height, height); }

std::string exchangeDeposit() { return address(AddressKind::Transparent, "exchange deposit"); }

std::vector<DemoAddress> addresses() {
    return {{primaryShielded(), true, 12.0},
            {secondaryShielded(), true, 0.5},
            {transparentAddress(), false, 3.25},
            {secondTransparent(), false, 0.0}};
}

std::vector<DemoContact> contacts() {
    return {{"exchange deposit", exchangeDeposit(), "deposits to the exchange account", "icon:account_balance"},
            {"Alice", peerAddress(), "paid for the hardware", ""},
            {"cold savings", coldSavingsAddress(), "long-term storage", ""}};
}

std::vector<TransactionInfo> history() {
    // Each entry has the time of the block that confirmed it, so its age
    // agrees with its confirmations and the explorer; the pending one came in
    // after the tip.
    const auto tx = [](const char* word, const char* type, double amount, int confs, std::string address,
                       const char* memo) {
        TransactionInfo t;
        t.txid = txid(word);
        t.type = type;
        t.amount = amount;
        t.timestamp = confs > 0 ? ui::explorerDemoBlockTime(kTipHeight - confs + 1, kTipHeight)
                                : ui::explorerDemoBlockTime(kTipHeight, kTipHeight) + 25;
        t.confirmations = confs;
        t.address = std::move(address);
        t.memo = memo;
        return t;
    };
    // Newest first, as every refresh keeps the list; sends carry a negative
    // amount, as the node reports them.
    return {
        tx("invoice-1042", "receive", kPending, 0, secondaryShielded(), "invoice 1042"),
        tx("block-3124281", "mined", 1.0, 42, transparentAddress(), ""),
        tx("from-exchange", "receive", 0.5, 60, secondaryShielded(), ""),
        tx("block-3124233", "mined", 1.0, 90, transparentAddress(), ""),
        tx("to-alice", "send", -2.5, 120, peerAddress(), ""),
        tx("block-3124023", "mined", 1.25, 300, transparentAddress(), ""),
        tx("first-deposit", "receive", 14.5, 340, primaryShielded(), "welcome to Quorvex"),
    };
}

void showDemoSeedPhrase(std::string& text) {
    if (text == seedPhrase()) return;
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
    text = seedPhrase();
}

}  // namespace sweep_demo

namespace {

namespace fs = std::filesystem;

// The console's lines as they stood before the sweep rewrote their paths.
std::vector<std::string>& consoleTextsBeforeSweep() {
    static std::vector<std::string> texts;
    return texts;
}

void showConsolePathsInUsualForm(ui::ConsoleOutputBuffer& output) {
    std::vector<std::string>& before = consoleTextsBeforeSweep();
    before.clear();
    for (ui::ConsoleLine& line : output.lines) {
        before.push_back(line.text);
        line.text = util::Platform::shownPathsIn(line.text);
    }
    ++output.generation;
}

// Lines still where they were (none trimmed away meanwhile) get their own
// text back; those that arrived during the sweep stay as shown.
void giveConsolePathsBack(ui::ConsoleOutputBuffer& output) {
    std::vector<std::string>& before = consoleTextsBeforeSweep();
    for (std::size_t i = 0; i < before.size() && i < output.lines.size(); ++i) {
        ui::ConsoleLine& line = output.lines[i];
        if (line.text == util::Platform::shownPathsIn(before[i])) line.text = std::move(before[i]);
    }
    before.clear();
    ++output.generation;
}

// A folder text from the platform layer (trailing separator or not).
fs::path folderOf(const std::string& dir) {
    fs::path p(dir);
    return p.has_filename() ? p : p.parent_path();
}

// Creates folder with its missing parents and lists each folder it made,
// outermost first.
void createTrackedFolder(const fs::path& folder, std::vector<fs::path>& created) {
    std::error_code ec;
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    fs::create_directories(folder, ec);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::is_directory(*it, ec)) created.push_back(*it);
    }
}

// Writes size zero bytes to file unless something of that name exists; an
// existing file is never touched.
void writeTrackedZeros(const fs::path& file, std::size_t size, std::vector<fs::path>& created) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return;
    if (util::Platform::writeFileAtomic(file.string(), std::string(size, '\0'))) created.push_back(file);
}

void upsertDemoWallet(WalletIndex& index, const std::string& file, double balance, std::int64_t addresses,
                      std::int64_t lastOpened) {
    WalletIndexEntry e;
    e.file = file;
    e.name = file;
    e.balance = balance;
    e.addresses = addresses;
    e.lastOpened = lastOpened;
    e.size = 0;
    e.syncedHere = true;
    index.upsert(e);
}

// The open wallet was opened at the start of this session.
std::int64_t sweepOpenedAt() { return static_cast<std::int64_t>(std::time(nullptr)) - 25 * 60; }

constexpr const char* kManyWallets[] = {"wallet.dat",       "wallet-savings.dat",   "wallet-cold.dat",
                                        "wallet-trading.dat", "wallet-mining.dat", "wallet-donations.dat",
                                        "wallet-2023.dat",  "wallet-payroll.dat"};

// The fields of the wallet picture that the demonstration overwrites.
void copyDemoFields(const WalletState& from, WalletState& to) {
    to.connected = from.connected;
    to.warmingUp = from.warmingUp;
    to.nodeStarting = from.nodeStarting;
    to.encrypted = from.encrypted;
    to.locked = from.locked;
    to.encryptionStateKnown = from.encryptionStateKnown;
    to.warmupStatus = from.warmupStatus;
    to.warmupDetail = from.warmupDetail;
    to.longestChain = from.longestChain;
    to.notarized = from.notarized;
    to.blocks = from.blocks;
    to.headers = from.headers;
    to.verificationProgress = from.verificationProgress;
    to.syncing = from.syncing;
    to.bestBlockHash = from.bestBlockHash;
    to.version = from.version;
    to.protocolVersion = from.protocolVersion;
    to.p2pPort = from.p2pPort;
    to.networkHashrate = from.networkHashrate;
    to.difficulty = from.difficulty;
    to.miningBlocks = from.miningBlocks;
    to.nodeMemoryMB = from.nodeMemoryMB;
    to.peers = from.peers;
    to.bannedPeers = from.bannedPeers;
    to.shieldedBalance = from.shieldedBalance;
    to.transparentBalance = from.transparentBalance;
    to.totalBalance = from.totalBalance;
    to.unconfirmedBalance = from.unconfirmedBalance;
    to.addresses = from.addresses;
    to.zAddresses = from.zAddresses;
    to.tAddresses = from.tAddresses;
    to.transactions = from.transactions;
    to.market = from.market;
}

AddressInfo demoAddress(std::string address, const char* type, double balance) {
    AddressInfo a(std::move(address));
    a.type = type;
    a.balance = balance;
    a.confirmedBalance = balance;
    a.spendable = true;
    return a;
}


}  // namespace

void App::installSweepDemoData() {
    namespace demo = sweep_demo;
    sweepSaved = SweepSaveArea{};
    util::Platform::setShowsUsualFolders(true);
    console.syncVisibleLines();  // lines still waiting would come in unchanged
    showConsolePathsInUsualForm(console.output);
    copyDemoFields(walletState, sweepSaved.wallet);
    sweepSaved.connectionStatus = connectionStatus;
    sweepSaved.saved = true;
    // Nothing the demonstration puts in place may reach the user's files.
    if (settings) {
        sweepSaved.settingsSaved = true;
        sweepSaved.activeWalletFile = settings->active_wallet_file;
        sweepSaved.contactsViewMode = settings->contacts_view_mode;
        settings->savesHeld = true;
    }
    sweepSaved.walletIndexEntries = walletIndex.entries;
    sweepSaved.walletIndexFolders = walletIndex.extraFolders;
    walletIndex.savesHeld = true;
    addressBook.savesHeld = true;

    WalletState& w = walletState;
    w.connected = true;
    w.warmingUp = false;
    w.nodeStarting = false;
    w.encrypted = false;
    w.locked = false;
    w.encryptionStateKnown = true;
    w.warmupStatus.clear();
    w.warmupDetail.clear();
    // The status bar's two sides read one state: connected.
    connectionStatus = util::tr("connected");

    w.shieldedBalance = demo::kShielded;
    w.transparentBalance = demo::kTransparent;
    w.totalBalance = demo::kShielded + demo::kTransparent;
    w.unconfirmedBalance = demo::kPending;

    w.blocks = demo::kTipHeight;
    w.headers = demo::kTipHeight;
    w.verificationProgress = 1.0;
    w.syncing = false;
    w.longestChain = w.blocks;
    // The chain figures agree with the explorer's demonstration blocks.
    w.notarized = w.blocks - 12;
    w.bestBlockHash = ui::explorerDemoHash(w.blocks);
    w.version = 1'000'450;
    w.protocolVersion = 170010;
    w.p2pPort = 21770;
    w.networkHashrate = 1.52e6;
    w.difficulty = 18642.3921;
    w.miningBlocks = w.blocks;
    w.nodeMemoryMB = 812.4;
    // One machine in every mining picture, not the one the sweep runs on.
    ui::miningPageState().demoMemory =
        ui::MiningMemoryFigures{demo::kMachineMemoryMB, demo::kMachineUsedMB, demo::kWalletMemoryMB, w.nodeMemoryMB};
    w.peers = demo::peers(w.blocks);
    w.bannedPeers = demo::bans();

    wizardPhase = WizardPhase::None;
    walletSeedStatus = WalletSeedStatus::Legacy;

    // The whole record comes back afterwards: none of the user's tickers,
    // errors or loading state shows in a picture.
    w.market = MarketInfo{};
    w.market.usd = demo::kPrice;
    w.market.change24h = demo::kChange24h;
    w.market.priceHistory = demo::priceHistory();
    demo::fillMarket(w.market, static_cast<std::int64_t>(std::time(nullptr)));

    w.zAddresses.clear();
    w.tAddresses.clear();
    for (const demo::DemoAddress& a : demo::addresses()) {
        const char* type = a.shielded ? "shielded" : "transparent";
        (a.shielded ? w.zAddresses : w.tAddresses).push_back(demoAddress(a.address, type, a.balance));
    }
    w.addresses.clear();
    w.rebuildAddressList();

    w.transactions = demo::history();
    // Kept as every refresh keeps the list: newest first, so the recent
    // block leads with the pending receive.
    services::sortNewestFirst(w.transactions);

    if (settings) {
        sweepSaved.portfolioEntries = settings->portfolio_entries;
        sweepSaved.portfolioStyle = settings->portfolio_style;
        sweepSaved.portfolioSaved = true;
        settings->portfolio_entries = demo::portfolio();
        settings->portfolio_style = 0;
        sweepSaved.addressMeta = settings->address_meta;
        settings->address_meta[demo::primaryShielded()].label = "Savings";
        settings->address_meta[demo::transparentAddress()].label = "Mining rewards";
        settings->address_meta[demo::secondaryShielded()].label = "Spending";
    }
    installSweepOpenWallet();
    // The chat page shows the demonstration conversations, with the note
    // buffer full rather than still being read.
    seedDemoChat();
    sweepSaved.chatVerifiedNotes = chat.verifiedNotes;
    sweepSaved.chatBudgetKnown = chat.budgetKnown;
    chat.verifiedNotes = chat::kChatNotesAimed;
    chat.budgetKnown = true;
}

void App::restoreSweepState() {
    giveConsolePathsBack(console.output);
    ui::miningPageState().demoMemory.reset();
    util::Platform::setShowsUsualFolders(false);
    if (!sweepSaved.saved) return;
    // Not probed: the probe asks the user's node again.
    walletSeedStatus = WalletSeedStatus::NotProbed;
    copyDemoFields(sweepSaved.wallet, walletState);
    connectionStatus = std::move(sweepSaved.connectionStatus);

    if (sweepSaved.portfolioSaved && settings) {
        settings->portfolio_entries = std::move(sweepSaved.portfolioEntries);
        const int style = sweepSaved.portfolioStyle;
        settings->portfolio_style = style >= 0 && style <= 2 ? style : 0;
        settings->address_meta = std::move(sweepSaved.addressMeta);
    }
    if (sweepSavedContacts) restoreSweepContacts();
    if (sweepSaved.settingsSaved && settings) {
        settings->active_wallet_file = sweepSaved.activeWalletFile;
        settings->contacts_view_mode = sweepSaved.contactsViewMode;
    }
    walletIndex.entries = std::move(sweepSaved.walletIndexEntries);
    walletIndex.extraFolders = std::move(sweepSaved.walletIndexFolders);

    // Newest first, so files go before their folders; a folder that holds
    // anything else by now stays.
    std::error_code ec;
    for (auto it = sweepCreatedPaths.rbegin(); it != sweepCreatedPaths.rend(); ++it) fs::remove(*it, ec);
    sweepCreatedPaths.clear();

    if (settings) settings->savesHeld = false;
    walletIndex.savesHeld = false;
    addressBook.savesHeld = false;
    clearDemoChat();
    chat.verifiedNotes = sweepSaved.chatVerifiedNotes;
    chat.budgetKnown = sweepSaved.chatBudgetKnown;
    sweepSaved = SweepSaveArea{};
}

void App::installSweepDemoContacts() {
    namespace demo = sweep_demo;
    // The demonstration stands in for a book that has loaded.
    if (addressBook.loading()) {
        addressBook.waitForWorker();
        takeAddressBookNews();
    }
    if (!sweepSavedContacts) sweepSavedContacts = addressBook.entries;
    // The open wallet's scope key as the contacts page scopes a contact (the
    // wallet hash without settings).
    std::string scope = walletScopeKey();
    if (scope.empty()) scope = walletHash();
    // The second belongs to the open wallet only, the others to every wallet.
    addressBook.entries.clear();
    for (const demo::DemoContact& c : demo::contacts()) {
        addressBook.entries.push_back({c.label, c.address, c.notes, addressBook.entries.size() == 1 ? scope : "global",
                                       c.avatar});
    }
    ++addressBook.revision;
}

void App::restoreSweepContacts() {
    if (sweepSavedContacts) addressBook.entries = std::move(*sweepSavedContacts);
    sweepSavedContacts.reset();
    ++addressBook.revision;
    if (settings) settings->contacts_view_mode = 0;
}

void App::installSweepOpenWallet() {
    // The open wallet's file and its entry, as the node settings, the
    // settings window and the wallets dialog all show it: opened just now.
    const fs::path nodeDir = folderOf(util::Platform::getDaemonDataDir());
    createTrackedFolder(nodeDir, sweepCreatedPaths);
    writeTrackedZeros(nodeDir / "wallet.dat", 122880, sweepCreatedPaths);
    upsertDemoWallet(walletIndex, "wallet.dat", sweep_demo::kShielded + sweep_demo::kTransparent,
                     static_cast<std::int64_t>(sweep_demo::addresses().size()), sweepOpenedAt());
    if (settings) settings->active_wallet_file = "wallet.dat";
}

void App::installSweepDemoWallets(bool many) {
    installSweepOpenWallet();
    const fs::path nodeDir = folderOf(util::Platform::getDaemonDataDir());
    const std::int64_t openedAt = sweepOpenedAt();
    if (!many) {
        writeTrackedZeros(nodeDir / "wallet-savings.dat", 65536, sweepCreatedPaths);
        upsertDemoWallet(walletIndex, "wallet-savings.dat", 250.0, 2, openedAt - 9 * 86400 - 4 * 3600);
        const fs::path extra = folderOf(util::Platform::getConfigDir()) / "extra-wallets";
        createTrackedFolder(extra, sweepCreatedPaths);
        writeTrackedZeros(extra / "my-wallet.dat", 80000, sweepCreatedPaths);
        walletIndex.addExtraFolder(extra.string());
    } else {
        // The first is the open wallet.
        for (int k = 2; k <= 8; ++k) {
            const std::string name = kManyWallets[k - 1];
            writeTrackedZeros(nodeDir / name, static_cast<std::size_t>(4096 * k + 59904), sweepCreatedPaths);
            upsertDemoWallet(walletIndex, name, 5.0 * k, k + 1, openedAt - 86400LL * (k - 1) - 3 * 3600);
        }
    }
}

void App::removeSweepDemoWalletsMany() {
    const fs::path nodeDir = folderOf(util::Platform::getDaemonDataDir());
    std::error_code ec;
    for (std::size_t k = 2; k < std::size(kManyWallets); ++k) {
        const fs::path file = nodeDir / kManyWallets[k];
        const auto it = std::find(sweepCreatedPaths.begin(), sweepCreatedPaths.end(), file);
        if (it == sweepCreatedPaths.end()) continue;
        fs::remove(file, ec);
        sweepCreatedPaths.erase(it);
    }
}

void App::installSweepDemoFolders() {
    const fs::path base = folderOf(util::Platform::getConfigDir()) / "wallet-files";
    for (const char* sub : {"Documents", "Downloads", "Backups", "wallet-archive"}) {
        createTrackedFolder(base / sub, sweepCreatedPaths);
    }
    writeTrackedZeros(base / "wallet-cold.dat", 66000, sweepCreatedPaths);
    writeTrackedZeros(base / "wallet-2023.dat", 66000, sweepCreatedPaths);
    // Runs every frame of its surface: each opens once.
    if (!ui::WalletsDialog::isOpen()) ui::WalletsDialog::show(this);
    if (ui::FolderPicker::isOpen()) return;
    std::error_code ec;
    const std::string start = fs::is_directory(base, ec) ? base.string() : util::Platform::getHomeDir();
    ui::FolderPicker::open(start, [](const std::string&) {});
}

}  // namespace quorvex
