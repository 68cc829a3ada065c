#pragma once
// The record of updates the updaters put in place: "installed-updates.json"
// in the folder of the extracted node and miner programs. Extraction of the
// carried programs reads it so that a verified update is kept, not undone
// by the next start, while a damaged or tampered file is still replaced.
//
// An install marks its files pending before it writes any of them and
// records their digests once it has succeeded, so a failed or interrupted
// install leaves pending marks: those files go back to the carried
// programs and no mixed set survives.
#include <map>
#include <string>
#include <vector>

namespace quorvex::util::installed_updates {

inline constexpr const char* kFileName = "installed-updates.json";

struct Entry {
    std::string sha256;  // of the file put in place; empty while pending
    std::string tag;     // the release it came from
    bool pending = false;
    bool operator==(const Entry&) const = default;
};

// By file name.
using Record = std::map<std::string, Entry>;

// The folder's record; empty when there is none or it cannot be read.
Record read(const std::string& folder);
// Writes it through a temporary file (an empty record removes the file).
bool write(const std::string& folder, const Record& record);
// Drops the named files' entries; true when nothing had to change or the write worked.
bool drop(const std::string& folder, const std::vector<std::string>& names);

// What decides whether a program the record names stays as it is.
struct ProgramFacts {
    bool exists = false;
    std::string digest;          // of the file on disk (empty: unreadable)
    std::string carriedDigest;   // of the program the build carries
    Entry entry;
};

// Current when the file is the recorded update (not pending) or the carried
// program itself; anything else is rewritten from the build.
bool recordedProgramIsCurrent(const ProgramFacts& facts);

// Whether folder/name is the update the record names, byte for byte.
bool holdsRecordedUpdate(const std::string& folder, const std::string& name);

}  // namespace quorvex::util::installed_updates
