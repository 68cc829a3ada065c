/*
 * Reads, writes and queries the JSON record of installed updates kept in a program folder, as a
 * map from file name to entry. Each query starts from read, which treats a missing, oversized or
 * malformed file as an empty record, so callers never see a parse failure. write replaces the
 * whole file atomically, or deletes it when the record is empty. drop is a read-modify-write on
 * top of both. The two checks compare SHA-256 digests of the file on disk with the entry and with
 * the carried program.
 */
#include "updates/installed_updates.h"

#include "util/bounded_json.h"
#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/sha256_hex.h"

#include <nlohmann/json.hpp>

namespace quorvex::util::installed_updates {

namespace {

using json = nlohmann::json;

// A handful of entries: anything larger is no record of ours.
constexpr std::size_t kRecordCap = 64 * 1024;

std::string pathIn(const std::string& folder) { return folder + "/" + kFileName; }

std::string textOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Record read(const std::string& folder) {
    Record record;
    std::string text;
    if (readFileBounded(pathIn(folder), kRecordCap, text, nullptr, false) != ReadStatus::Ok) return record;
    const json doc = parseJsonBoundedOrDiscarded(text);
    if (!doc.is_object()) return record;
    auto files = doc.find("files");
    if (files == doc.end() || !files->is_object()) return record;
    // Entries that are not objects are skipped; the others keep their JSON key as the file name.
    for (auto it = files->begin(); it != files->end(); ++it) {
        if (!it->is_object()) continue;
        Entry e;
        e.sha256 = textOf(*it, "sha256");
        e.tag = textOf(*it, "tag");
        auto pending = it->find("pending");
        // Anything but a clear false counts as pending: when in doubt, the carried program.
        e.pending = pending != it->end() && !(pending->is_boolean() && !pending->get<bool>());
        // Only a well-formed digest can ever match a file.
        if (e.sha256.size() != 64) e.sha256.clear();
        record[it.key()] = e;
    }
    return record;
}

bool write(const std::string& folder, const Record& record) {
    // Deleting the file keeps the rule that an empty record and no file read the same.
    if (record.empty()) return Platform::deleteFile(pathIn(folder));
    json files = json::object();
    for (const auto& [name, e] : record) {
        json entry = {{"sha256", e.sha256}, {"tag", e.tag}};
        if (e.pending) entry["pending"] = true;
        files[name] = entry;
    }
    if (Platform::writeFileAtomic(pathIn(folder), json{{"files", files}}.dump(2) + "\n")) return true;
    QLOG("[updater] Could not write %s\n", pathIn(folder).c_str());
    return false;
}

bool drop(const std::string& folder, const std::vector<std::string>& names) {
    Record record = read(folder);
    bool changed = false;
    // A write happens only when some name was present. An unreadable record reads as empty, so it
    // is left on disk rather than replaced with an empty one.
    for (const auto& name : names) changed = record.erase(name) > 0 || changed;
    return !changed || write(folder, record);
}

bool recordedProgramIsCurrent(const ProgramFacts& f) {
    if (!f.exists || f.digest.empty()) return false;
    // A pending entry, or one whose digest was cleared by read, never matches here. Such a file is
    // current only when it is byte-identical to the carried program.
    if (!f.entry.pending && !f.entry.sha256.empty() && f.digest == f.entry.sha256) return true;
    return !f.carriedDigest.empty() && f.digest == f.carriedDigest;
}

bool holdsRecordedUpdate(const std::string& folder, const std::string& name) {
    const Record record = read(folder);
    auto it = record.find(name);
    if (it == record.end() || it->second.pending || it->second.sha256.empty()) return false;
    // The whole file is hashed. A digestless or pending entry returns false before any read.
    return sha256OfFile(folder + "/" + name) == it->second.sha256;
}

}  // namespace quorvex::util::installed_updates
