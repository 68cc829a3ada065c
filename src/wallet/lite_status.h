#pragma once
// The two small records every light-wallet component shares: what the running
// program offers the light wallet, and the status a component reports in.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quorvex::wallet {

struct LiteBuildInfo {
    // 1: a build that carries the light wallet; anything else is a full-node build.
    std::uint32_t buildKind = 0;
    bool backendPresent = false;  // a backend library is linked in

    bool isLiteBuild() const { return buildKind == kLiteBuild; }
    static constexpr std::uint32_t kLiteBuild = 1;
};

enum class LiteStatusCode : std::int32_t {
    Unavailable = 0,  // the component cannot work
    Ready = 1,        // ready, or the last step succeeded
    Busy = 2,         // lifecycle work is under way
    Syncing = 3,      // a sync was started or is reported in progress
    Synced = 4,       // the sync is reported complete
    Failed = 5,       // the step failed
};

struct LiteStatus {
    LiteStatusCode code = LiteStatusCode::Unavailable;
    std::string message;
    // Set only when the status comes from a sync status.
    std::optional<std::int32_t> syncedBlocks;
    std::optional<std::int32_t> totalBlocks;
    double progress = 0.0;  // 0..1; 0 unless from a sync status
};

// A status without sync figures.
inline LiteStatus liteStatus(LiteStatusCode code, std::string message) {
    LiteStatus s;
    s.code = code;
    s.message = std::move(message);
    return s;
}

}  // namespace quorvex::wallet
