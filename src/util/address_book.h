#pragma once
// The user's contacts, kept in addressbook.json in the program data folder.
// Main thread only; every change rewrites the whole file at once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct AddressBookEntry {
    std::string label;
    std::string address;
    std::string notes;
    std::string scope = "global";  // "global", "w:<32 hex>" or an older form
    std::string avatar;            // "", "icon:<name>" or "img:<file name>"
};

class AddressBook {
public:
    std::vector<AddressBookEntry> entries;
    std::uint64_t revision = 0;  // raised on every parsed load and every change
    std::string path;            // set by load; by save only while empty
    // While set, save writes nothing and returns false (demonstration data
    // of a screenshot sweep stands in the entries).
    bool savesHeld = false;

    static std::string getDefaultPath();

    // True when the file is absent or was parsed; false when it could not be
    // read or is not of the one form this wallet reads (an object whose
    // `entries` is a list), in which case the file is set aside at once
    // (renamed to "<path>.corrupt-<unix seconds>"; failing that, before the
    // next save) and the book stays as it was. Bytes that are not UTF-8 read
    // as U+FFFD; a null text member reads as empty, a number as its text.
    // Entries that still cannot be read (no text address, a member of
    // another type) are not loaded: the file as it was is copied to
    // "<path>.corrupt-<unix seconds>" and the book is saved without them.
    bool load();
    // Where the last load kept a file it could not read, once: the App tells
    // the user. Empty once taken, and when nothing was set aside. whole says
    // whether the whole book was set aside (else some entries were).
    std::optional<std::string> takeKeptAside(bool* whole = nullptr);
    bool save();

    // False when the address clashes (isDuplicate), the avatar is unsafe, a
    // text is not valid UTF-8 (nothing changes then), or the file could not
    // be written (the change stays in memory for the next save).
    bool add(const AddressBookEntry& entry);
    bool update(std::size_t index, const AddressBookEntry& entry);
    bool remove(std::size_t index);
    // What the latest add, update or remove came to, so that a page can tell
    // "not saved" from "refused" (a clash, an unsafe avatar, no such entry).
    enum class Change { Saved, Refused, NotSaved };
    Change lastChange = Change::Saved;

    int findByAddress(const std::string& address) const;
    // Same address with overlapping scopes; the entry at skipIndex is not
    // considered (-1 considers all).
    bool isDuplicate(const std::string& address, const std::string& scope, int skipIndex) const;
    // Moves scopes that are not empty, not "global" and not "w:..." to scope.
    int adoptLegacyScopes(const std::string& scope);

    // An "img:" avatar must name a plain file in the avatar folder: no folder
    // separators, no "..", not empty. Other forms are not file names.
    static bool isSafeAvatar(const std::string& avatar);

private:
    bool saveChange();
    // Keeps the file as it was beside it and saves the entries that loaded.
    void keepSkipped(const std::string& original);
    // The file that failed to load, set aside (renamed) before the next save
    // so that save never replaces contacts it could not read.
    std::string unreadableFile_;
    std::optional<std::string> keptAside_;
    bool keptWhole_ = true;
};

} // namespace quorvex
