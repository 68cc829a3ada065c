#pragma once
// Decisions of the wallets dialog: which files are listed, the name a wallet
// outside the node data folder is linked under, the name a new wallet gets,
// the badges and details of a row, and the order of the rows. Pure
// functions, tested by tables.
#include "app/seed_migration_rules.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui::wallets {

inline constexpr std::size_t kMaxEntriesPerExtraFolder = 40000;
inline constexpr int kMaxDepth = 7;  // 0 for the folder's own children
inline constexpr std::size_t kMaxRows = 200;
inline constexpr std::uint64_t kReadBudget = 0x30000000ULL;   // 768 MiB per scan
inline constexpr std::uint64_t kPerFileCap = 0x10000000ULL;   // 256 MiB per file
inline constexpr const char* kExternalPrefix = "wallet-ip-";

// The 32-bit fold (high half XOR low half) of the program's FNV-1a of text.
std::uint32_t foldedHash(std::string_view text);
// "wallet-ip-" + 8 lower-case hex digits of the fold of the canonical path + ".dat".
std::string externalLinkName(std::string_view canonicalPath);
bool isExternalLinkName(std::string_view name);

// Listing: names kept from the node data folder and from an extra folder,
// and the sub-folders an extra folder's walk never enters.
bool keepDataFolderName(std::string_view name);
bool keepExtraFolderName(std::string_view name);
bool isSkippedFolder(std::string_view name);
// A sub-folder of an extra folder at depth (0 for the folder's own children)
// is entered down to kMaxDepth.
bool entersFolderAt(int depth);

// The file name a typed new-wallet name becomes; empty when nothing usable is left.
std::string newWalletFileName(std::string_view input);
enum class CreateVerdict { Invalid, Exists, Create };
CreateVerdict createVerdict(const std::string& fileName, bool exists);

// What the probe learnt of one file; all zero: no result yet.
struct ProbeResult {
    bool isWallet = false;
    bool complete = false;
    bool encrypted = false;
    bool hd = false;
    bool detailed = false;
    std::int32_t keyCount = 0;
    std::int32_t txCount = 0;
    std::int64_t createdTime = 0;
    std::int32_t seedKind = 0;
};

enum class Badge { SeedPhrase, Encrypted, Legacy, HdWallet, Unknown };
// Up to two badges; hasResult false is the all-zero result.
std::vector<Badge> badgesFor(bool hasResult, const ProbeResult& r, bool activeRow, WalletSeedStatus status);

// The folder's last two parts, "…/" in front when more stood before them.
std::string shortFolder(std::string folder);

// The parts of a row's details line, texts already formatted by the caller.
struct DetailsFacts {
    bool outside = false;
    std::string folder;    // outside rows
    std::string sizeText;  // the file-size text
    bool hasIndexEntry = false;
    long long indexAddressCount = -1;  // below 0: unknown
    double indexBalance = -1.0;        // below 0: unknown
    bool balanceRefused = false;       // the open wallet's figures are refused: "—" for its balance
    std::int64_t indexLastOpened = 0;  // Unix seconds, 0: never
    std::string lastOpenedText;        // time-ago text of indexLastOpened
    bool hasResult = false;
    ProbeResult result;
    std::string createdText;  // "%b %Y" of result.createdTime
    // Translations.
    std::string addressesWord = "Addresses";
    std::string keysWord = "keys";
    std::string txsWord = "txs";
    std::string createdWord = "created";
    std::string neverOpened = "Never opened";
};
std::string detailsLine(const DetailsFacts& f);

// text cut from the end, whole UTF-8 characters at a time, with "…" after it
// until width(text) fits maxWidth; at least one character stays.
std::string cutToWidth(const std::string& text, float maxWidth, const std::function<float(std::string_view)>& width);
// The same cut from the front, "…" before it.
std::string cutFrontToWidth(const std::string& text, float maxWidth,
                            const std::function<float(std::string_view)>& width);


}  // namespace quorvex::ui::wallets
