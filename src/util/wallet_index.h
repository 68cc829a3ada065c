#pragma once
// What the program remembers about each wallet file it has had open, and the
// extra folders searched for wallet files: wallets.json in the program data
// folder. Main thread only; the store saves by itself only right after a
// load that kept a copy of a file it could read in part.
#include <cstdint>
#include <optional>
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

    // True when the file is absent or was read. A file that cannot be read
    // or is not of the one form this wallet writes (an object whose `entries`
    // is a list) is set aside whole at once (renamed to
    // "<path>.corrupt-<unix seconds>"; failing that, before the next save)
    // and false is returned; the folders it lists are still taken when they
    // can be. A member of another type (a text balance, a null name, a number
    // beyond a double) costs that member only: it keeps its default, the file
    // as it was is copied to "<path>.corrupt-<unix seconds>" and the index is
    // saved without it. Bytes that are not UTF-8 read as U+FFFD, with a copy.
    bool load();
    // Where the last load kept a file it could not read, once: the App tells
    // the user. Empty once taken, and when nothing was set aside. whole says
    // whether the whole file was set aside (else a copy was kept).
    std::optional<std::string> takeKeptAside(bool* whole = nullptr);
    bool save();

    // First entry with exactly this file name; valid until entries change.
    WalletIndexEntry* find(const std::string& file);
    // Updates or appends; false when the stored entry is already equal.
    bool upsert(const WalletIndexEntry& entry);
    bool addExtraFolder(const std::string& folder);
    bool removeExtraFolder(const std::string& folder);

private:
    // Keeps the file as it was beside it and saves what was read.
    void keepUnreadMembers(const std::string& original);
    // The file that failed to load, set aside (renamed) before the next save
    // so that save never replaces wallets it could not read.
    std::string unreadableFile_;
    std::optional<std::string> keptAside_;
    bool keptWhole_ = true;
};

} // namespace quorvex
