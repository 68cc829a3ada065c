#include "util/address_book.h"

#include "util/logger.h"
#include "util/platform.h"
#include "util/store_file.h"
#include "util/utf8_text.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>
#include <filesystem>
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

} // namespace

std::string AddressBook::getDefaultPath() {
    return (std::filesystem::path(Platform::getConfigDir()) / "addressbook.json").string();
}

bool AddressBook::isSafeAvatar(const std::string& avatar) {
    if (avatar.compare(0, 4, "img:") != 0) return true;
    const std::string name = avatar.substr(4);
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

bool AddressBook::load() {
    path = getDefaultPath();
    try {
        json root;
        bool repairedBytes = false;
        std::string original;
        if (!util::readStoreFile(path, root, &repairedBytes, &original)) return true;
        if (repairedBytes) QLOG("Address book: bytes that are not UTF-8 were read as U+FFFD\n");
        if (const char* why = unknownShape(root)) throw std::runtime_error(why);

        std::vector<AddressBookEntry> loaded;
        std::size_t skipped = 0;
        std::size_t unsafeAvatars = 0;
        if (const auto list = root.find("entries"); list != root.end()) {
            loaded.reserve(list->size());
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
                    loaded.push_back(std::move(entry));
                } catch (...) {
                    ++skipped;
                }
            }
        }
        entries = std::move(loaded);
        root = json();  // the parsed file is not needed any more
        if (skipped > 0) QLOG("Address book: skipped %zu malformed entr%s\n", skipped, skipped == 1 ? "y" : "ies");
        if (unsafeAvatars > 0) QLOG("Address book: ignored %zu unsafe avatar file name(s)\n", unsafeAvatars);
        QLOG("Address book loaded: %zu entries\n", entries.size());
        ++revision;
        unreadableFile_.clear();
        if (skipped > 0) keepSkipped(original);
        return true;
    } catch (const std::exception& e) {
        QLOG("Error loading address book: %s\n", e.what());
        // Set aside at once under a name of its own: the user is told where
        // the contacts are, and no later save can replace them.
        std::string keptAs, error;
        if (util::setAsideUnreadable(path, &keptAs, &error)) {
            if (!keptAs.empty()) {
                QLOG("Address book: unreadable file kept as %s\n", keptAs.c_str());
                keptAside_ = keptAs;
                keptWhole_ = true;
            }
            unreadableFile_.clear();
        } else {
            // Moved aside before the next save instead; until then it stays.
            QLOG("Could not set aside unreadable address book %s: %s\n", path.c_str(), error.c_str());
            unreadableFile_ = path;
            keptAside_ = path;
            keptWhole_ = true;
        }
        return false;
    }
}

void AddressBook::keepSkipped(const std::string& original) {
    std::string copy, error;
    if (util::keepCopy(path, original, &copy, &error)) {
        QLOG("Address book: the file as it was, with the entries it could not read, kept as %s\n", copy.c_str());
        keptAside_ = copy;
        keptWhole_ = false;
        // The book is written at once without them: the copy holds them, and
        // the next start has nothing more to say.
        save();
        return;
    }
    // The whole file is moved aside before the next save instead.
    QLOG("Could not keep a copy of address book %s: %s\n", path.c_str(), error.c_str());
    unreadableFile_ = path;
    keptAside_ = path;
    keptWhole_ = false;
}

std::optional<std::string> AddressBook::takeKeptAside(bool* whole) {
    if (whole) *whole = keptWhole_;
    return std::exchange(keptAside_, std::nullopt);
}

bool AddressBook::save() {
    if (savesHeld) return false;
    try {
        if (path.empty()) path = getDefaultPath();

        json root;
        root["entries"] = json::array();
        for (const auto& entry : entries) {
            json item;
            item["label"] = entry.label;
            item["address"] = entry.address;
            item["notes"] = entry.notes;
            item["scope"] = entry.scope.empty() ? std::string("global") : entry.scope;
            if (!entry.avatar.empty()) item["avatar"] = entry.avatar;
            root["entries"].push_back(std::move(item));
        }
        const std::string text = root.dump(2, ' ', false, json::error_handler_t::strict);

        if (!util::writeStoreFile(path, text, unreadableFile_, "address book")) return false;
        QLOG("Address book saved: %zu entries\n", entries.size());
        return true;
    } catch (const std::exception& e) {
        QLOG("Error saving address book: %s\n", e.what());
        return false;
    }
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
    entries[index] = entry;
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
