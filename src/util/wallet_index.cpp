#include "util/wallet_index.h"

#include "util/bounded_json.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/store_file.h"
#include "util/utf8_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quorvex {

using util::Platform;
using json = nlohmann::json;

namespace {

// The deepest the index nests: the root, `entries`, one wallet. Anything
// below is nothing it reads.
constexpr int kIndexDepth = 3;

bool isIndexMember(std::string_view name) { return name == "entries" || name == "extraFolders"; }

// The one form this wallet writes: an object whose `entries` is a list; an
// object without `entries` is read only when it holds nothing but
// `extraFolders`. Anything else (a plain list of wallets, `entries` as an
// object, other members without `entries`) may hold wallets this wallet
// would lose by writing its own form over it.
const char* otherShape(const json& root, const util::SkippedMembers& skipped) {
    if (!root.is_object()) return "the file holds no wallet index object";
    const auto list = root.find("entries");
    if (list == root.end()) return skipped.unknown > 0 ? "the file has no entries list" : nullptr;
    if (!list->is_array()) return "the file's entries are not a list";
    return nullptr;
}

// Integers may be stored as floating-point numbers: cut toward zero, clamped.
std::int64_t toInt64(const json& value) {
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isnan(d)) return 0;
        if (d >= 9.2233720368547748e18) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
}

// The members of one stored wallet. A member of another type keeps its
// default and is counted: it costs that member, not the wallet.
class MemberReader {
public:
    MemberReader(const json& object, std::size_t& unread) : object_(object), unread_(unread) {}

    void text(const char* key, std::string& out) {
        if (const json* v = find(key)) {
            if (v->is_string()) out = v->get<std::string>();
            else ++unread_;
        }
    }
    void number(const char* key, double& out) {
        if (const json* v = find(key)) {
            if (v->is_number()) out = v->get<double>();
            else ++unread_;
        }
    }
    void number(const char* key, std::int64_t& out) {
        if (const json* v = find(key)) {
            if (v->is_number()) out = toInt64(*v);
            else ++unread_;
        }
    }
    void flag(const char* key, bool& out) {
        if (const json* v = find(key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else ++unread_;
        }
    }

private:
    const json* find(const char* key) const {
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }
    const json& object_;
    std::size_t& unread_;
};

} // namespace

std::string WalletIndex::getDefaultPath() {
    return (std::filesystem::path(Platform::getConfigDir()) / "wallets.json").string();
}

bool WalletIndex::load() {
    path = getDefaultPath();
    entries.clear();
    extraFolders.clear();
    try {
        std::string bytes;
        if (!util::readStoreBytes(path, bytes)) return true;
        // Members that could not be used as they are, each left at its default.
        std::size_t unread = 0;
        const bool repair = !util::isValidUtf8(bytes);
        if (repair) QLOG("Wallet index: bytes that are not UTF-8 were read as U+FFFD\n");
        util::SkippedMembers skipped;
        // A number beyond a double reads as null, and nesting below the
        // index's own reads as nothing: one such member costs that member.
        const json root =
            util::parseKnownMembers(repair ? util::repairUtf8(bytes) : bytes, isIndexMember, kIndexDepth, &skipped);
        const char* shape = otherShape(root, skipped);

        // The folders are taken even from a file set aside: the wallets
        // dialog keeps searching them.
        const auto folders = root.is_object() ? root.find("extraFolders") : root.end();
        if (root.is_object() && folders != root.end()) {
            if (!folders->is_array()) {
                ++unread;
            } else {
                for (const auto& folder : *folders) {
                    if (!folder.is_string()) ++unread;
                    else if (!folder.get_ref<const std::string&>().empty()) extraFolders.push_back(folder.get<std::string>());
                }
            }
        }
        if (shape) throw std::runtime_error(shape);

        if (const auto list = root.find("entries"); list != root.end()) {
            for (const auto& element : *list) {
                if (!element.is_object()) {
                    ++unread;
                    continue;
                }
                WalletIndexEntry entry;
                MemberReader read(element, unread);
                read.text("file", entry.file);
                // No file name, no wallet: an element without one is dropped.
                if (entry.file.empty()) continue;
                entry.name = entry.file;
                read.text("name", entry.name);
                read.text("identity", entry.identity);
                read.text("scopeId", entry.scopeId);
                read.number("balance", entry.balance);
                read.number("addresses", entry.addresses);
                read.number("lastOpened", entry.lastOpened);
                read.number("size", entry.size);
                read.flag("syncedHere", entry.syncedHere);
                entries.push_back(std::move(entry));
            }
        }
        QLOG("Wallet index loaded: %zu wallets, %zu extra folders\n", entries.size(), extraFolders.size());
        unreadableFile_.clear();
        if (unread > 0) QLOG("Wallet index: left out %zu member(s) that could not be read\n", unread);
        if (unread > 0 || repair) keepUnreadMembers(bytes);
        return true;
    } catch (const std::exception& e) {
        QLOG("Error loading wallet index: %s\n", e.what());
        // Set aside at once under a name of its own: the user is told where
        // the wallets are, and no later save can replace them.
        std::string keptAs, error;
        keptWhole_ = true;
        if (util::setAsideUnreadable(path, &keptAs, &error)) {
            if (!keptAs.empty()) {
                QLOG("Wallet index: unreadable file kept as %s\n", keptAs.c_str());
                keptAside_ = keptAs;
            }
            unreadableFile_.clear();
        } else {
            // Moved aside before the next save instead; until then it stays.
            QLOG("Could not set aside unreadable wallet index %s: %s\n", path.c_str(), error.c_str());
            unreadableFile_ = path;
            keptAside_ = path;
        }
        return false;
    }
}

void WalletIndex::keepUnreadMembers(const std::string& original) {
    keptWhole_ = false;
    std::string copy, error;
    if (util::keepCopy(path, original, &copy, &error)) {
        QLOG("Wallet index: the file as it was kept as %s\n", copy.c_str());
        keptAside_ = copy;
        // Written at once without them: the copy holds them, and the next
        // start has nothing more to say.
        save();
        return;
    }
    // The whole file is moved aside before the next save instead.
    QLOG("Could not keep a copy of wallet index %s: %s\n", path.c_str(), error.c_str());
    unreadableFile_ = path;
    keptAside_ = path;
}

std::optional<std::string> WalletIndex::takeKeptAside(bool* whole) {
    if (whole) *whole = keptWhole_;
    return std::exchange(keptAside_, std::nullopt);
}

bool WalletIndex::save() {
    if (savesHeld) return false;
    try {
        if (path.empty()) path = getDefaultPath();

        json root;
        root["entries"] = json::array();
        for (const auto& entry : entries) {
            json item;
            item["file"] = entry.file;
            item["name"] = entry.name;
            item["identity"] = entry.identity;
            item["scopeId"] = entry.scopeId;
            // A non-finite balance would be written as null and break the next
            // load of the whole index; it is stored as "never seen" instead.
            item["balance"] = std::isfinite(entry.balance) ? entry.balance : -1.0;
            item["addresses"] = entry.addresses;
            item["lastOpened"] = entry.lastOpened;
            item["size"] = entry.size;
            item["syncedHere"] = entry.syncedHere;
            root["entries"].push_back(std::move(item));
        }
        root["extraFolders"] = extraFolders;
        const std::string text = root.dump(2, ' ', false, json::error_handler_t::strict);

        return util::writeStoreFile(path, text, unreadableFile_, "wallet index");
    } catch (const std::exception& e) {
        QLOG("Error saving wallet index: %s\n", e.what());
        return false;
    }
}

WalletIndexEntry* WalletIndex::find(const std::string& file) {
    for (auto& entry : entries)
        if (entry.file == file) return &entry;
    return nullptr;
}

bool WalletIndex::upsert(const WalletIndexEntry& entry) {
    WalletIndexEntry* stored = find(entry.file);
    if (!stored) {
        entries.push_back(entry);
        return true;
    }
    // A balance that is not a number never compares equal, so it always counts as a change.
    if (stored->name == entry.name && stored->identity == entry.identity && stored->scopeId == entry.scopeId &&
        stored->balance == entry.balance && stored->addresses == entry.addresses &&
        stored->lastOpened == entry.lastOpened && stored->size == entry.size &&
        stored->syncedHere == entry.syncedHere)
        return false;
    *stored = entry;
    return true;
}

bool WalletIndex::addExtraFolder(const std::string& folder) {
    if (folder.empty()) return false;
    if (std::find(extraFolders.begin(), extraFolders.end(), folder) != extraFolders.end()) return false;
    extraFolders.push_back(folder);
    return true;
}

bool WalletIndex::removeExtraFolder(const std::string& folder) {
    auto it = std::find(extraFolders.begin(), extraFolders.end(), folder);
    if (it == extraFolders.end()) return false;
    extraFolders.erase(it);
    return true;
}

} // namespace quorvex
