#pragma once
// The wallets dialog's list: the wallet files of the node data folder and of
// the extra folders, each read within a fixed budget on a background thread
// into a shared batch; and the link that opens a wallet outside the data
// folder in place.
#include "ui/pages/wallets/wallets_rules.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex::ui::wallets {

struct WalletRow {
    std::string name;
    std::string folder;
    std::string canonicalPath;
    bool inDataDir = false;
    std::uint64_t sizeBytes = 0;
};

// Shared by the dialog and one probe thread; lives as long as its longest holder.
struct ProbeBatch {
    std::mutex mutex;
    std::vector<ProbeResult> results;
    std::atomic<bool> cancel{false};
};

// The canonical path, else the weakly canonical one, else the path as given.
std::string canonicalPathOf(const std::string& path);

// Appends the kept files of the data folder (direct entries) and then of an
// extra folder (recursive walk) to rows; seen holds the canonical paths
// already listed. Never throws.
void listDataFolder(const std::string& folder, std::vector<WalletRow>& rows, std::unordered_set<std::string>& seen);
void listExtraFolder(const std::string& folder, std::vector<WalletRow>& rows, std::unordered_set<std::string>& seen);

// The file readers of the probe loop; tests replace them.
struct Readers {
    // Summary with a byte cap: ok, complete, and the result it gives; bytes read.
    struct Summary {
        bool ok = false;
        bool complete = false;
        ProbeResult result;  // as a full summary fills it
        std::uint64_t bytesRead = 0;
    };
    struct Probe {
        bool isBerkeleyDb = false;
        bool complete = false;
        bool encrypted = false;
        bool hasHdSeed = false;
        std::uint64_t bytesScanned = 0;
    };
    std::function<Summary(const std::string& path, std::uint64_t cap)> summarize;
    std::function<Probe(const std::string& path, std::uint64_t cap)> probe;
};
// The page reader and the probe of the wallet library.
Readers realReaders();

using WorkList = std::vector<std::pair<std::string, std::size_t>>;  // path, row index
// Reads each file within the scan's budget and stores its result in the batch.
void runProbeLoop(const WorkList& work, ProbeBatch& batch, const Readers& readers);

// Opening an outside wallet in place: the link in the data folder named
// linkName, to the file at canonicalPath (source: the row's path).
struct LinkOps {
    std::function<bool(const std::string& target, const std::string& link)> hardLink;
    std::function<bool(const std::string& target, const std::string& link)> symbolicLink;
};
LinkOps realLinkOps();
enum class LinkOutcome { Linked, SourceMissing, Failed };
LinkOutcome linkInPlace(const std::string& dataFolder, const std::string& source, const std::string& canonicalPath,
                        const std::string& linkName, const LinkOps& ops);

}  // namespace quorvex::ui::wallets
