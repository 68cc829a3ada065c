#include "util/wallet_index.h"

#include "util/logger.h"
#include "util/platform.h"
#include "util/store_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>

namespace quorvex {

using util::Platform;
using json = nlohmann::json;

namespace {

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
    return value.get<std::int64_t>();  // throws for any non-number
}

} // namespace

std::string WalletIndex::getDefaultPath() {
    return (std::filesystem::path(Platform::getConfigDir()) / "wallets.json").string();
}

bool WalletIndex::load() {
    path = getDefaultPath();
    entries.clear();
    extraFolders.clear();
    try {
        json root;
        if (!util::readStoreFile(path, root)) return true;

        if (root.is_object()) {
            auto list = root.find("entries");
            if (list != root.end() && list->is_array()) {
                for (const auto& element : *list) {
                    WalletIndexEntry entry;
                    entry.file = element.value("file", std::string());
                    if (entry.file.empty()) continue;
                    entry.name = element.value("name", entry.file);
                    entry.identity = element.value("identity", std::string());
                    entry.scopeId = element.value("scopeId", std::string());
                    if (auto it = element.find("balance"); it != element.end()) entry.balance = it->get<double>();
                    if (auto it = element.find("addresses"); it != element.end()) entry.addresses = toInt64(*it);
                    if (auto it = element.find("lastOpened"); it != element.end()) entry.lastOpened = toInt64(*it);
                    if (auto it = element.find("size"); it != element.end()) entry.size = toInt64(*it);
                    if (auto it = element.find("syncedHere"); it != element.end())
                        entry.syncedHere = it->get<bool>();
                    entries.push_back(std::move(entry));
                }
            }
            auto folders = root.find("extraFolders");
            if (folders != root.end() && folders->is_array()) {
                for (const auto& folder : *folders)
                    if (folder.is_string() && !folder.get_ref<const std::string&>().empty())
                        extraFolders.push_back(folder.get<std::string>());
            }
        }
        QLOG("Wallet index loaded: %zu wallets, %zu extra folders\n", entries.size(), extraFolders.size());
        unreadableFile_.clear();
        return true;
    } catch (const std::exception& e) {
        QLOG("Error loading wallet index: %s\n", e.what());
        unreadableFile_ = path;
        return false;
    }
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
