/*
 * Pure rules for the wallets dialog: which file names are listed, how deep the walk goes, how a
 * typed name becomes a new wallet file name, which badges a row shows, and how its details line is
 * built and cut to a width. The functions share no state. The text cutters treat strings as UTF-8
 * and never split a multi-byte character. externalLinkName and isExternalLinkName work as a pair,
 * so the links made for outside wallets are hidden from the data folder list and cannot be created
 * by name.
 */
#include "ui/pages/wallets/wallets_rules.h"

#include "util/fnv1a.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quorvex::ui::wallets {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr const char* kSeparator = "  \xC2\xB7  ";
constexpr const char* kDash = "\xE2\x80\x94";  // U+2014

// At least one character must come before .dat, so a file named just .dat is not kept.
bool endsWithDat(std::string_view name) { return name.size() > 4 && name.ends_with(".dat"); }

// A UTF-8 continuation byte has the bit pattern 10xxxxxx, which the mask on the top two bits
// detects.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte length of text without its last UTF-8 character.
std::size_t withoutLastCharacter(std::string_view text) {
    std::size_t n = text.size();
    if (n == 0) return 0;
    // Steps back from the last byte over continuation bytes to the lead byte. For "ab" followed by
    // a 3-byte character (5 bytes), n goes 4, 3, 2, and the function returns 2.
    --n;
    while (n > 0 && isContinuationByte(text[n])) --n;
    return n;
}

// Byte offset of the second UTF-8 character.
std::size_t afterFirstCharacter(std::string_view text) {
    if (text.empty()) return 0;
    // Starts after the lead byte and skips its continuation bytes; a one-character string returns
    // its own size.
    std::size_t n = 1;
    while (n < text.size() && isContinuationByte(text[n])) ++n;
    return n;
}

bool isSeparatorChar(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Folds the 64-bit FNV-1a hash to 32 bits by XOR of its two halves, so both halves affect the
// result.
std::uint32_t foldedHash(std::string_view text) {
    const std::uint64_t h = util::fnv1a64(text);
    return static_cast<std::uint32_t>(h >> 32) ^ static_cast<std::uint32_t>(h);
}

std::string externalLinkName(std::string_view canonicalPath) {
    char buf[32];
    // Eight hex digits of the folded hash, so the same canonical path always gives the same link
    // name and reopening the wallet reuses its link; snprintf cuts the name rather than overflow
    // buf.
    std::snprintf(buf, sizeof buf, "%s%08x.dat", kExternalPrefix, static_cast<unsigned>(foldedHash(canonicalPath)));
    return buf;
}

bool isExternalLinkName(std::string_view name) { return name.starts_with(kExternalPrefix); }

// Data folder files must start with wallet and end in .dat; external link names are left out, so a
// linked outside wallet does not appear as a second row under its link name.
bool keepDataFolderName(std::string_view name) {
    return endsWithDat(name) && name.starts_with("wallet") && !isExternalLinkName(name);
}

// Any .dat name is kept except the listed node files and names starting with blk or rev.
bool keepExtraFolderName(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kNodeFiles = {"peers.dat",   "banlist.dat", "fee_estimates.dat",
                                                                   "mempool.dat", "asmap.dat",   "zindex.dat"};
    if (!endsWithDat(name)) return false;
    if (std::find(kNodeFiles.begin(), kNodeFiles.end(), name) != kNodeFiles.end()) return false;
    return !name.starts_with("blk") && !name.starts_with("rev");
}

// Depth follows the iterator, which gives 0 to the extra folder's direct entries.
bool entersFolderAt(int depth) { return depth <= kMaxDepth; }

bool isSkippedFolder(std::string_view name) {
    return name == "blocks" || name == "chainstate" || name == "database" || name == "indexes" || name == "index";
}

// Trims bytes below 33 at both ends, keeps only the part after the last slash or backslash, drops
// one .dat, keeps letters, digits, - and _, and adds a wallet- prefix unless the name already
// starts with wallet. For example, " ../My Coins.dat " becomes "My Coins", then "MyCoins", then
// "wallet-MyCoins.dat". A name with nothing left gives an empty string.
std::string newWalletFileName(std::string_view input) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) < 33) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) < 33) input.remove_suffix(1);
    const std::size_t slash = input.find_last_of("/\\");
    if (slash != std::string_view::npos) input.remove_prefix(slash + 1);
    if (endsWithDat(input)) input.remove_suffix(4);
    std::string kept;
    for (const char c : input) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit || c == '-' || c == '_') kept.push_back(c);
    }
    if (kept.empty()) return {};
    if (!kept.starts_with("wallet")) kept = "wallet-" + kept;
    return kept + ".dat";
}

CreateVerdict createVerdict(const std::string& fileName, bool exists) {
    // Empty means the typed name had nothing usable. An external link name is refused, so a new
    // wallet cannot take a link's name.
    if (fileName.empty() || isExternalLinkName(fileName)) return CreateVerdict::Invalid;
    if (exists) return CreateVerdict::Exists;
    return CreateVerdict::Create;
}

// A row without a wallet result shows only the loaded wallet's seed status, and only when it is
// the active row. Otherwise seedKind decides first: 1 gives SeedPhrase, 2 gives Legacy, and any
// other nonzero value gives only Encrypted. A seedKind of 0 falls back to the active row's status
// and then to the flags. For example, seedKind 0 on a row that is encrypted, complete and not hd
// gives Encrypted then Legacy.
std::vector<Badge> badgesFor(bool hasResult, const ProbeResult& r, bool activeRow, WalletSeedStatus status) {
    const bool knownSeed = activeRow && status == WalletSeedStatus::Seed;
    const bool knownLegacy = activeRow && status == WalletSeedStatus::Legacy;
    if (!hasResult || !r.isWallet) {
        if (knownSeed) return {Badge::SeedPhrase};
        if (knownLegacy) return {Badge::Legacy};
        return {};
    }
    std::vector<Badge> out;
    const int s = r.seedKind;
    if (s == 1 || (s == 0 && knownSeed)) {
        out.push_back(Badge::SeedPhrase);
        if (r.encrypted) out.push_back(Badge::Encrypted);
    } else if (s == 2 || (s == 0 && knownLegacy)) {
        if (r.encrypted) out.push_back(Badge::Encrypted);
        out.push_back(Badge::Legacy);
    } else if (s != 0) {
        if (r.encrypted) out.push_back(Badge::Encrypted);
    } else if (r.encrypted) {
        out.push_back(Badge::Encrypted);
        if (r.complete && !r.hd) out.push_back(Badge::Legacy);
    } else if (r.hd) {
        out.push_back(Badge::HdWallet);
    } else {
        // An unencrypted non-HD file is called Legacy only after a complete read; a partial read
        // shows Unknown.
        out.push_back(r.complete ? Badge::Legacy : Badge::Unknown);
    }
    return out;
}

// Keeps the last two folder names, with kEllipsis and a slash in front when more came before.
// "/home/u/wallets/" is trimmed, then lastPart is wallets, parent is u and previous is 5, so the
// result is kEllipsis + "/u/wallets". "/wallets" has an empty parent and gives "wallets".
std::string shortFolder(std::string folder) {
    while (!folder.empty() && isSeparatorChar(folder.back())) folder.pop_back();
    const std::size_t last = folder.find_last_of("/\\");
    if (last == std::string::npos) return folder;
    const std::string lastPart = folder.substr(last + 1);
    const std::string before = folder.substr(0, last);
    const std::size_t previous = before.find_last_of("/\\");
    const std::string parent = previous == std::string::npos ? before : before.substr(previous + 1);
    if (parent.empty()) return lastPart;
    const std::string prefix = previous != std::string::npos && previous > 0 ? std::string(kEllipsis) + "/" : "";
    return prefix + parent + "/" + lastPart;
}

// Joins the parts with kSeparator in a fixed order: the folder (outside rows only), the size, the
// address or key count, transactions and created time, the balance, and last opened. The
// last-opened part is always added, so the line never ends in a separator.
std::string detailsLine(const DetailsFacts& f) {
    std::vector<std::string> parts;
    char buf[160];
    if (f.outside) parts.push_back(shortFolder(f.folder));
    parts.push_back(f.sizeText);
    // A negative index count means unknown and falls through to the read key count, which is shown
    // only when above zero.
    if (f.hasIndexEntry && f.indexAddressCount >= 0) {
        std::snprintf(buf, sizeof buf, "%lld %s", f.indexAddressCount, f.addressesWord.c_str());
        parts.push_back(buf);
    } else if (f.hasResult && f.result.detailed && f.result.keyCount > 0) {
        std::snprintf(buf, sizeof buf, "%d %s", f.result.keyCount, f.keysWord.c_str());
        parts.push_back(buf);
    }
    if (f.hasResult && f.result.detailed) {
        std::snprintf(buf, sizeof buf, "%d %s", f.result.txCount, f.txsWord.c_str());
        parts.push_back(buf);
        if (f.result.createdTime > 0) parts.push_back(f.createdWord + " " + f.createdText);
    }
    if (f.balanceRefused) {
        parts.push_back(std::string(kDash) + " QRVX");
    } else if (f.hasIndexEntry && f.indexBalance >= 0.0) {
        std::snprintf(buf, sizeof buf, "%.4f %s", f.indexBalance, "QRVX");
        parts.push_back(buf);
    }
    parts.push_back(f.indexLastOpened > 0 ? f.lastOpenedText : f.neverOpened);
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += kSeparator;
        line += parts[i];
    }
    return line;
}

// Drops whole characters from the end and measures the remaining text plus kEllipsis each time,
// until it fits or one character is left; that last case can still be wider than maxWidth.
std::string cutToWidth(const std::string& text, float maxWidth, const std::function<float(std::string_view)>& width) {
    if (width(text) <= maxWidth) return text;
    std::string_view kept(text);
    std::string cut = text + kEllipsis;
    while (true) {
        const std::size_t shorter = withoutLastCharacter(kept);
        if (shorter == 0) break;  // one character stays
        kept = kept.substr(0, shorter);
        cut = std::string(kept) + kEllipsis;
        if (width(cut) <= maxWidth) break;
    }
    return cut;
}

// Mirrors cutToWidth: drops characters from the front and puts kEllipsis before the rest, so the
// end of the text stays visible.
std::string cutFrontToWidth(const std::string& text, float maxWidth,
                            const std::function<float(std::string_view)>& width) {
    if (width(text) <= maxWidth) return text;
    std::string_view kept(text);
    std::string cut = kEllipsis + text;
    while (true) {
        const std::size_t start = afterFirstCharacter(kept);
        if (start >= kept.size()) break;  // one character stays
        kept = kept.substr(start);
        cut = kEllipsis + std::string(kept);
        if (width(cut) <= maxWidth) break;
    }
    return cut;
}

}  // namespace quorvex::ui::wallets
