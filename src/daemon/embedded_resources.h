#pragma once
// Files the program carries inside itself: the node's programs, the miner, the
// wallet rebuild tool, the Sapling parameters and the AS map (written into the
// daemon directory), the shipped themes (written by the skin manager) and the
// images (decoded straight from memory).
//
// The three tables are read-only data assembled at build time (see
// cmake/EmbedResources.cmake). The program links the full data set, tests a
// small one; a binary that links none sees three empty tables.
#include <cstdint>
#include <string>

namespace quorvex::EmbeddedResources {

struct EmbeddedResource {
    const unsigned char* data;  // first byte; null in a table's end row
    std::uint64_t size;         // length in bytes (a 0 byte follows in memory)
    const char* name;           // bare file name, compared exactly
};

struct EmbeddedDaemonInfo {
    bool available = false;
    std::uint64_t size = 0;
    std::string version;
};

struct InstalledDaemonInfo {
    bool exists = false;
    std::string path;
    std::uint64_t size = 0;
    std::string version;
    std::int64_t modifiedTime = 0;  // seconds since 1970-01-01 UTC
};

// File names of the core files as they are written on this platform.
inline constexpr const char* kSaplingSpendName = "sapling-spend.params";
inline constexpr const char* kSaplingOutputName = "sapling-output.params";
inline constexpr const char* kAsmapName = "asmap.dat";
inline constexpr const char* kDaemonName = "quorvexd";
inline constexpr const char* kCliName = "quorvex-cli";
inline constexpr const char* kTxName = "quorvex-tx";
inline constexpr const char* kWalletRebuildName = "quorvex-wallet-rebuild";
inline constexpr const char* kXmrigName = "xmrig";

// --- lookup and folder ---
// Whether this program carries any embedded files (false without a data set).
bool hasEmbeddedResources();
// A core row (pointer into the table), else a per-thread copy of an image row
// that the next image lookup on this thread overwrites; null when neither
// table has the name. Themes are not searched.
const EmbeddedResource* getEmbeddedResource(const std::string& name);
// <program data>/quorvex; creates nothing.
std::string getDaemonDirectory();
// The theme table as EmbeddedResource entries ending with an all-zero entry;
// built once, valid for the whole run.
const EmbeddedResource* getEmbeddedThemes();
// SHA-256 (64 lower-case hex digits) of an embedded core file, computed when
// the program was built; empty when the file is not embedded.
std::string getEmbeddedSha256(const std::string& name);

// --- extraction ---
// Programs the updaters recorded (util/installed_updates.h) are judged by
// their digest: current when they are the recorded update or the carried
// program, else written again from the build. Everything else follows the
// size rule, and the node's programs are only written where none is.
// Whether target must be (re)written: missing, another size, or a recorded
// program that is neither the update nor the carried one.
bool needsExtraction(const EmbeddedResource* resource, const std::string& target);
// Writes the whole file through a temporary file and a rename (programs 0755,
// other files 0644). A running program is first moved aside to target.old.
bool extractResource(const EmbeddedResource* resource, const std::string& target);
bool needsResourceExtraction();
bool extractEmbeddedResources();
bool reextractBundledDaemon();
bool forceExtractXmrig();
int extractBundledThemes(const std::string& folder);
int updateStaleBundledThemes(const std::string& folder);

// --- finding programs (never in the working folder) ---
std::string getDaemonPath();
std::string getXmrigPath();
std::string getWalletRebuildHelperPath();

// --- node version information ---
std::string extractVersionString(const unsigned char* data, std::size_t length);
EmbeddedDaemonInfo getBundledDaemonInfo();
InstalledDaemonInfo getInstalledDaemonInfo();
// The installed node is an update the node updater put in place and recorded.
bool installedDaemonIsRecordedUpdate();

}  // namespace quorvex::EmbeddedResources
