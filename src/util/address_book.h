#pragma once
// The user's contacts, kept in addressbook.json in the program data folder.
// The book in memory is the main thread's; every change rewrites the whole
// file. A book loaded in the background (the App's) reads and writes the
// file on a worker thread of its own: the window keeps drawing while a large
// book loads or saves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    // Members of the contact this version does not know (a newer version's
    // "tags" or "phone"), as the text of a JSON object: written back as they
    // were read. Empty when there are none.
    std::string otherMembers;
};

class AddressBook {
public:
    std::vector<AddressBookEntry> entries;
    std::uint64_t revision = 0;  // raised on every parsed load and every change
    std::string path;            // set by load; by save only while empty
    // While set, save writes nothing and returns false (demonstration data
    // of a screenshot sweep stands in the entries).
    bool savesHeld = false;

    AddressBook();
    // A book loaded in the background first finishes its writes (see finishWrites).
    ~AddressBook();
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    static std::string getDefaultPath();

    // True when the file is absent or was parsed; false when it could not be
    // read or is not of the one form this wallet reads (an object whose
    // `entries` is a list), in which case the file is set aside at once
    // (renamed to "<path>.corrupt-<unix seconds>"; failing that, when the
    // next save has written its replacement) and the book stays as it was.
    // Bytes that are not UTF-8 read as U+FFFD; a null text member reads as
    // empty, a number as its text. Entries that still cannot be read (no
    // text address, a member of another type) are not loaded: the file as it
    // was is copied to "<path>.corrupt-<unix seconds>" and the book is saved
    // without them. Members this version does not know, of a contact or of
    // the whole book, are kept for the next save.
    bool load();
    // Where the last load kept a file it could not read, once: the App tells
    // the user. Empty once taken, and when nothing was set aside. whole says
    // whether the whole book was set aside (else some entries were).
    std::optional<std::string> takeKeptAside(bool* whole = nullptr);
    // Writes the book now; in the background, hands a copy of it to the
    // worker and returns true (the outcome comes with takeBackgroundNews).
    bool save();

    // The App's start: the file is read on the worker while frames are
    // drawn, and from then on every save is written there, in order, a newer
    // copy replacing one not yet begun. Changes made during the load are
    // kept: the loaded contacts come first, then those added meanwhile.
    void loadInBackground();
    // From loadInBackground until takeBackgroundNews has taken the loaded book.
    bool loading() const { return loading_; }
    struct SaveFailure {
        std::string path;
        std::string reason;  // the system's words ("No space left on device")
    };
    struct BackgroundNews {
        bool loaded = false;  // the loaded book was taken into entries just now
        std::size_t writesFinished = 0;
        // The newest finished write failed (the file stays as it was).
        std::optional<SaveFailure> saveFailed;
    };
    // Main thread, once a frame: takes what the worker finished.
    BackgroundNews takeBackgroundNews();
    // The worker holds a finished load or write not yet taken.
    bool hasBackgroundNews() const;
    // Blocks until the worker has done all it was given (tests, shutdown).
    void waitForWorker();
    // Shutdown: takes a finished load, writes again what a failed write left
    // unwritten, and waits for the last write. What failed is returned.
    BackgroundNews finishWrites();
    // Tests: called on the worker before each job ("load", "save"); a test
    // holds the worker there to show what the window does meanwhile.
    static void setWorkerGateForTesting(std::function<void(const char* job)> gate);

    // False when the address clashes (isDuplicate), the avatar is unsafe, a
    // text is not valid UTF-8 (nothing changes then), or the file could not
    // be written (the change stays in memory for the next save).
    bool add(const AddressBookEntry& entry);
    // Takes the five known fields; members this version does not know stay.
    bool update(std::size_t index, const AddressBookEntry& entry);
    bool remove(std::size_t index);
    // What the latest add, update or remove came to, so that a page can tell
    // "not saved" from "refused" (a clash, an unsafe avatar, no such entry).
    // In the background a change is Saved once it is handed to the worker.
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
    struct Worker;
    // What a load read, and the file work it did (on whichever thread ran it).
    struct Loaded;

    static Loaded readFile(const std::string& path, std::string& unreadableFile);
    static bool writeFile(const std::string& path, const std::vector<AddressBookEntry>& entries,
                          const std::string& otherMembers, std::string& unreadableFile, std::string* error);
    bool saveChange();
    void applyLoad(Loaded&& loaded, bool keepCurrent);

    // Members of the whole book this version does not know, as JSON object text.
    std::string otherMembers_;
    // The file that failed to load, kept aside when the next save has written
    // its replacement. Touched only by the thread doing the file work.
    std::string unreadableFile_;
    std::optional<std::string> keptAside_;
    bool keptWhole_ = true;

    std::unique_ptr<Worker> worker_;  // set by loadInBackground
    bool loading_ = false;
    bool saveDeferred_ = false;       // a change during the load, saved after it
    std::uint64_t savesPosted_ = 0;   // copies handed to the worker
    bool unwritten_ = false;          // the newest copy is not known to be on the disk
    std::uint64_t retriedAt_ = 0;     // the copy finishWrites last wrote again
};

} // namespace quorvex
