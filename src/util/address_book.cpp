#include "util/address_book.h"

#include "util/bounded_json.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/signal_stack.h"
#include "util/store_file.h"
#include "util/utf8_text.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace quorvex {

using util::Platform;
using json = nlohmann::json;

namespace {

// The file is written as strict UTF-8: an entry that is not would fail this
// save and every later one.
bool isWritable(const AddressBookEntry& e) {
    return util::isValidUtf8(e.label) && util::isValidUtf8(e.address) && util::isValidUtf8(e.notes) &&
           util::isValidUtf8(e.scope) && util::isValidUtf8(e.avatar);
}

bool scopesOverlap(const std::string& listed, const std::string& given) {
    return listed.empty() || listed == "global" || given.empty() || given == "global" || listed == given;
}

// Reads one optional text member: a string as it is, null as empty text, a
// number as its JSON text (a label 42 is "42"). False for a member that holds
// no text (a boolean, an array, an object).
bool readText(json& obj, const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (it->is_string()) {
        // Moved out: the parsed file is dropped right after the load.
        out = std::move(it->get_ref<std::string&>());
    } else if (it->is_null()) {
        out.clear();
    } else if (it->is_number()) {
        out = it->dump();
    } else {
        return false;
    }
    return true;
}

// The one form of the file this wallet reads: an object whose `entries` is
// a list. An empty object is an empty book; anything else (a plain list of
// contacts, `entries` as an object, other members without `entries`) may
// hold contacts this wallet would lose by writing its own form over it.
const char* unknownShape(const json& root) {
    if (!root.is_object()) return "the file holds no address book object";
    const auto list = root.find("entries");
    if (list == root.end()) return root.empty() ? nullptr : "the file has no entries list";
    if (!list->is_array()) return "the file's entries are not a list";
    return nullptr;
}

// The members this version reads from a contact; any other is kept as it is.
constexpr const char* kKnownMembers[] = {"label", "address", "notes", "scope", "avatar"};

// A kept object's text back as an object (the text came from a bounded
// parse; anything else counts as no members).
json objectFrom(const std::string& text) {
    if (text.empty()) return json::object();
    json value = util::parseJsonBoundedOrDiscarded(text);
    return value.is_object() ? value : json::object();
}

std::mutex gGateLock;
std::function<void(const char*)> gWorkerGate;

void passGate(const char* job) {
    std::function<void(const char*)> gate;
    {
        std::lock_guard<std::mutex> hold(gGateLock);
        gate = gWorkerGate;
    }
    if (gate) gate(job);
}

} // namespace

struct AddressBook::Loaded {
    bool ok = true;       // what load returns
    bool parsed = false;  // a file was there and was read
    std::vector<AddressBookEntry> entries;
    std::string otherMembers;
    std::optional<std::string> keptAside;
    bool keptWhole = true;
    // Entries were skipped and the file as it was is kept in a copy: the book
    // is saved without them at once.
    bool saveWithoutSkipped = false;
};

// The worker of a book loaded in the background: one thread, one job at a
// time, the load first. Only the newest copy waiting to be written is kept:
// an older one not yet begun would be replaced by it on the disk anyway.
struct AddressBook::Worker {
    struct Copy {
        std::uint64_t number = 0;
        std::string path;
        std::vector<AddressBookEntry> entries;
        std::string otherMembers;
    };
    struct Written {
        std::uint64_t number = 0;
        bool ok = false;
        SaveFailure failure;
    };

    explicit Worker(std::string& unreadable) : unreadableFile(unreadable) {
        thread = util::startThread([this] { run(); });
    }
    ~Worker() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [this] { return stop || loadPath || nextCopy; });
            if (loadPath) {
                const std::string from = std::move(*loadPath);
                loadPath.reset();
                busy = true;
                hold.unlock();
                passGate("load");
                Loaded result = readFile(from, unreadableFile);
                hold.lock();
                loaded = std::move(result);
            } else if (nextCopy) {
                Copy copy = std::move(*nextCopy);
                nextCopy.reset();
                busy = true;
                hold.unlock();
                passGate("save");
                Written result;
                result.number = copy.number;
                result.failure.path = copy.path;
                result.ok = writeFile(copy.path, copy.entries, copy.otherMembers, unreadableFile,
                                      &result.failure.reason);
                copy = Copy{};  // freed here, not under the lock
                hold.lock();
                written.push_back(std::move(result));
            } else {
                return;  // stopped with nothing left to do
            }
            busy = false;
            idle.notify_all();
        }
    }

    void waitIdle() {
        std::unique_lock<std::mutex> hold(lock);
        idle.wait(hold, [this] { return !busy && !loadPath && !nextCopy; });
    }

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<std::string> loadPath;
    std::optional<Copy> nextCopy;
    bool busy = false;
    bool stop = false;
    std::optional<Loaded> loaded;
    std::vector<Written> written;
    // The book's: only this thread touches it while the worker exists.
    std::string& unreadableFile;
    std::thread thread;
};

AddressBook::AddressBook() = default;

AddressBook::~AddressBook() {
    if (worker_) (void)finishWrites();
}

void AddressBook::setWorkerGateForTesting(std::function<void(const char* job)> gate) {
    std::lock_guard<std::mutex> hold(gGateLock);
    gWorkerGate = std::move(gate);
}

std::string AddressBook::getDefaultPath() {
    return (std::filesystem::path(Platform::getConfigDir()) / "addressbook.json").string();
}

bool AddressBook::isSafeAvatar(const std::string& avatar) {
    if (avatar.compare(0, 4, "img:") != 0) return true;
    const std::string name = avatar.substr(4);
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

AddressBook::Loaded AddressBook::readFile(const std::string& path, std::string& unreadableFile) {
    Loaded out;
    try {
        json root;
        bool repairedBytes = false;
        std::string original;
        if (!util::readStoreFile(path, root, &repairedBytes, &original)) return out;
        if (repairedBytes) QLOG("Address book: bytes that are not UTF-8 were read as U+FFFD\n");
        if (const char* why = unknownShape(root)) throw std::runtime_error(why);

        std::size_t skipped = 0;
        std::size_t unsafeAvatars = 0;
        if (const auto list = root.find("entries"); list != root.end()) {
            out.entries.reserve(list->size());
            for (auto& element : *list) {
                try {
                    AddressBookEntry entry;
                    // An element without a text address is no contact this
                    // wallet can show, but it may be one the user keeps.
                    if (!element.is_object() || !readText(element, "label", entry.label) ||
                        !readText(element, "address", entry.address) || !readText(element, "notes", entry.notes) ||
                        !readText(element, "scope", entry.scope) || !readText(element, "avatar", entry.avatar) ||
                        entry.address.empty()) {
                        ++skipped;
                        continue;
                    }
                    if (!isSafeAvatar(entry.avatar)) {
                        // Keep the contact; the picture name could point outside its folder.
                        entry.avatar.clear();
                        ++unsafeAvatars;
                    }
                    // A newer version's members go back into the file with the contact.
                    for (const char* known : kKnownMembers) element.erase(known);
                    if (!element.empty())
                        entry.otherMembers = element.dump(-1, ' ', false, json::error_handler_t::replace);
                    out.entries.push_back(std::move(entry));
                } catch (...) {
                    ++skipped;
                }
            }
            root.erase("entries");
        }
        if (!root.empty()) out.otherMembers = root.dump(-1, ' ', false, json::error_handler_t::replace);
        root = json();  // the parsed file is not needed any more
        out.parsed = true;
        if (skipped > 0) QLOG("Address book: skipped %zu malformed entr%s\n", skipped, skipped == 1 ? "y" : "ies");
        if (unsafeAvatars > 0) QLOG("Address book: ignored %zu unsafe avatar file name(s)\n", unsafeAvatars);
        QLOG("Address book loaded: %zu entries\n", out.entries.size());
        unreadableFile.clear();
        if (skipped > 0) {
            std::string copy, error;
            out.keptWhole = false;
            if (util::keepCopy(path, original, &copy, &error)) {
                QLOG("Address book: the file as it was, with the entries it could not read, kept as %s\n",
                     copy.c_str());
                out.keptAside = copy;
                // The book is written at once without them: the copy holds
                // them, and the next start has nothing more to say.
                out.saveWithoutSkipped = true;
            } else {
                // The whole file is kept aside by the save that replaces it instead.
                QLOG("Could not keep a copy of address book %s: %s\n", path.c_str(), error.c_str());
                unreadableFile = path;
                out.keptAside = path;
            }
        }
        return out;
    } catch (const std::exception& e) {
        QLOG("Error loading address book: %s\n", e.what());
        out = Loaded{};
        out.ok = false;
        // Set aside at once under a name of its own: the user is told where
        // the contacts are, and no later save can replace them.
        std::string keptAs, error;
        if (util::setAsideUnreadable(path, &keptAs, &error)) {
            if (!keptAs.empty()) {
                QLOG("Address book: unreadable file kept as %s\n", keptAs.c_str());
                out.keptAside = keptAs;
            }
            unreadableFile.clear();
        } else {
            // Kept aside by the save that replaces it instead; until then it stays.
            QLOG("Could not set aside unreadable address book %s: %s\n", path.c_str(), error.c_str());
            unreadableFile = path;
            out.keptAside = path;
        }
        return out;
    }
}

void AddressBook::applyLoad(Loaded&& loaded, bool keepCurrent) {
    if (loaded.keptAside) {
        keptAside_ = std::move(loaded.keptAside);
        keptWhole_ = loaded.keptWhole;
    }
    if (loaded.parsed) {
        if (keepCurrent && !entries.empty()) {
            // Contacts added while the file was read follow the loaded ones.
            for (const AddressBookEntry& added : entries) {
                for (const AddressBookEntry& e : loaded.entries) {
                    if (e.address == added.address && scopesOverlap(e.scope, added.scope)) {
                        QLOG("Address book: a contact added while the book loaded shares its address with a "
                             "loaded one; both are kept\n");
                        break;
                    }
                }
            }
            loaded.entries.insert(loaded.entries.end(), std::make_move_iterator(entries.begin()),
                                  std::make_move_iterator(entries.end()));
        }
        entries = std::move(loaded.entries);
        otherMembers_ = std::move(loaded.otherMembers);
        ++revision;
    }
    if (loaded.saveWithoutSkipped) save();
}

bool AddressBook::load() {
    path = getDefaultPath();
    Loaded loaded = readFile(path, unreadableFile_);
    const bool ok = loaded.ok;
    applyLoad(std::move(loaded), false);
    return ok;
}

void AddressBook::loadInBackground() {
    if (worker_) return;
    path = getDefaultPath();
    worker_ = std::make_unique<Worker>(unreadableFile_);
    loading_ = true;
    {
        std::lock_guard<std::mutex> hold(worker_->lock);
        worker_->loadPath = path;
    }
    worker_->wake.notify_all();
}

AddressBook::BackgroundNews AddressBook::takeBackgroundNews() {
    BackgroundNews news;
    if (!worker_) return news;
    std::optional<Loaded> loaded;
    std::vector<Worker::Written> written;
    {
        std::lock_guard<std::mutex> hold(worker_->lock);
        loaded = std::move(worker_->loaded);
        worker_->loaded.reset();
        written.swap(worker_->written);
    }
    news.writesFinished = written.size();
    for (Worker::Written& w : written) {
        // Each write holds every change before it: only the newest counts.
        if (w.ok) {
            news.saveFailed.reset();
        } else {
            news.saveFailed = std::move(w.failure);
        }
        if (w.number == savesPosted_) unwritten_ = !w.ok;
    }
    if (loaded) {
        loading_ = false;
        news.loaded = true;
        const bool changedMeanwhile = saveDeferred_;
        saveDeferred_ = false;
        const bool saves = loaded->saveWithoutSkipped;
        applyLoad(std::move(*loaded), true);
        // Written only after the load, so the file never holds them alone.
        if (changedMeanwhile && !saves) save();
    }
    return news;
}

bool AddressBook::hasBackgroundNews() const {
    if (!worker_) return false;
    std::lock_guard<std::mutex> hold(worker_->lock);
    return worker_->loaded.has_value() || !worker_->written.empty();
}

void AddressBook::waitForWorker() {
    if (worker_) worker_->waitIdle();
}

AddressBook::BackgroundNews AddressBook::finishWrites() {
    BackgroundNews news;
    if (!worker_) return news;
    const auto takeNewer = [&] {
        waitForWorker();
        BackgroundNews newer = takeBackgroundNews();
        news.loaded = news.loaded || newer.loaded;
        if (newer.writesFinished > 0) news.saveFailed = std::move(newer.saveFailed);
        news.writesFinished += newer.writesFinished;
    };
    takeNewer();  // a load that finished is taken; what changed meanwhile is written
    takeNewer();
    // The last write failed (a full disk, say): once more before the end,
    // not again for the same changes.
    if (unwritten_ && !savesHeld && savesPosted_ != retriedAt_) {
        save();
        retriedAt_ = savesPosted_;
        takeNewer();
    }
    if (news.saveFailed) {
        QLOG("Address book: changes of this session could not be written to %s: %s\n",
             news.saveFailed->path.c_str(), news.saveFailed->reason.c_str());
    }
    return news;
}

std::optional<std::string> AddressBook::takeKeptAside(bool* whole) {
    if (whole) *whole = keptWhole_;
    return std::exchange(keptAside_, std::nullopt);
}

bool AddressBook::writeFile(const std::string& path, const std::vector<AddressBookEntry>& entries,
                            const std::string& otherMembers, std::string& unreadableFile, std::string* error) {
    try {
        json root = objectFrom(otherMembers);
        json list = json::array();
        list.get_ref<json::array_t&>().reserve(entries.size());
        for (const auto& entry : entries) {
            json item = objectFrom(entry.otherMembers);
            item["label"] = entry.label;
            item["address"] = entry.address;
            item["notes"] = entry.notes;
            item["scope"] = entry.scope.empty() ? std::string("global") : entry.scope;
            if (entry.avatar.empty()) {
                item.erase("avatar");
            } else {
                item["avatar"] = entry.avatar;
            }
            list.push_back(std::move(item));
        }
        root["entries"] = std::move(list);
        const std::string text = root.dump(2, ' ', false, json::error_handler_t::strict);
        root = json();

        if (!util::writeStoreFile(path, text, unreadableFile, "address book", error)) return false;
        QLOG("Address book saved: %zu entries\n", entries.size());
        return true;
    } catch (const std::exception& e) {
        QLOG("Error saving address book: %s\n", e.what());
        if (error) *error = e.what();
        return false;
    }
}

bool AddressBook::save() {
    if (savesHeld) return false;
    if (path.empty()) path = getDefaultPath();
    if (!worker_) return writeFile(path, entries, otherMembers_, unreadableFile_, nullptr);
    unwritten_ = true;
    if (loading_) {
        // Never before the load: the file would hold only this session's contacts.
        saveDeferred_ = true;
        return true;
    }
    Worker::Copy copy;
    copy.number = ++savesPosted_;
    copy.path = path;
    copy.entries = entries;
    copy.otherMembers = otherMembers_;
    std::optional<Worker::Copy> replaced;
    {
        std::lock_guard<std::mutex> hold(worker_->lock);
        // A copy not yet begun is replaced: this one holds its changes too.
        replaced = std::move(worker_->nextCopy);
        worker_->nextCopy = std::move(copy);
    }
    worker_->wake.notify_all();
    return true;
}

bool AddressBook::saveChange() {
    const bool saved = save();
    lastChange = saved ? Change::Saved : Change::NotSaved;
    return saved;
}

bool AddressBook::add(const AddressBookEntry& entry) {
    if (!isWritable(entry)) {
        lastChange = Change::NotSaved;
        return false;
    }
    if (isDuplicate(entry.address, entry.scope, -1) || !isSafeAvatar(entry.avatar)) {
        lastChange = Change::Refused;
        return false;
    }
    entries.push_back(entry);
    ++revision;
    return saveChange();
}

bool AddressBook::update(std::size_t index, const AddressBookEntry& entry) {
    if (index >= entries.size()) {
        lastChange = Change::Refused;
        return false;
    }
    if (!isWritable(entry)) {
        lastChange = Change::NotSaved;
        return false;
    }
    if (isDuplicate(entry.address, entry.scope, static_cast<int>(index)) || !isSafeAvatar(entry.avatar)) {
        lastChange = Change::Refused;
        return false;
    }
    AddressBookEntry& stored = entries[index];
    stored.label = entry.label;
    stored.address = entry.address;
    stored.notes = entry.notes;
    stored.scope = entry.scope;
    stored.avatar = entry.avatar;
    ++revision;
    return saveChange();
}

bool AddressBook::remove(std::size_t index) {
    if (index >= entries.size()) {
        lastChange = Change::Refused;
        return false;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    ++revision;
    return saveChange();
}

int AddressBook::findByAddress(const std::string& address) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].address == address) return static_cast<int>(i);
    return -1;
}

bool AddressBook::isDuplicate(const std::string& address, const std::string& scope, int skipIndex) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<int>(i) == skipIndex) continue;
        if (entries[i].address == address && scopesOverlap(entries[i].scope, scope)) return true;
    }
    return false;
}

int AddressBook::adoptLegacyScopes(const std::string& scope) {
    if (scope.empty()) return 0;
    int changed = 0;
    for (auto& entry : entries) {
        if (entry.scope.empty() || entry.scope == "global" || entry.scope.compare(0, 2, "w:") == 0) continue;
        entry.scope = scope;
        ++changed;
    }
    if (changed > 0) {
        ++revision;
        save();
    }
    return changed;
}

} // namespace quorvex
