#pragma once
// What the program remembers about each wallet file it has had open, and the
// extra folders searched for wallet files: wallets.json in the program data
// folder. Main thread only; the store never saves by itself.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

struct WalletIndexEntry {
    std::string file;        // wallet file name inside the node data folder; the key
    std::string name;        // display name; the file name when empty in callers
    std::string identity;    // 64 hex digits of the wallet's address-set digest
    std::string scopeId;     // "w:" + 32 hex digits, made on first use
    double balance = -1.0;   // coins; -1 never seen
    std::int64_t addresses = -1;
    std::int64_t lastOpened = 0;  // Unix seconds; 0 never
    std::int64_t size = 0;        // bytes; 0 not recorded
    bool syncedHere = false;
};

class WalletIndex {
public:
    std::vector<WalletIndexEntry> entries;
    std::vector<std::string> extraFolders;
    std::string path;  // set by load; by save only while empty
    // While set, save writes nothing and returns false (demonstration data
    // of a screenshot sweep stands in the entries).
    bool savesHeld = false;

    static std::string getDefaultPath();

    // True when the file is absent or was read completely. A file that failed
    // to load is set aside before the next save, so no save replaces it.
    bool load();
    bool save();

    // First entry with exactly this file name; valid until entries change.
    WalletIndexEntry* find(const std::string& file);
    // Updates or appends; false when the stored entry is already equal.
    bool upsert(const WalletIndexEntry& entry);
    bool addExtraFolder(const std::string& folder);
    bool removeExtraFolder(const std::string& folder);

private:
    std::string unreadableFile_;
};

} // namespace quorvex
