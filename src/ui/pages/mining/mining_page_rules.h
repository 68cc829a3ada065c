#pragma once
// The mining page frame's own decisions, free of ImGui and App state: the
// thread count it starts from and follows, when edited pool settings are
// committed, when a payout address belongs to another wallet, and what the
// pool status line says.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/wallet_records.h"

namespace quorvex::ui::mining_page_rules {

struct ThreadStartFacts {
    bool soloMining = false;  // the node mines (generate)
    int genProcLimit = 0;
    int poolThreadsSetting = 0;
    int hardwareThreads = 1;
};
// The count the page shows first.
int startThreads(const ThreadStartFacts& f);

struct IdleFollowFacts {
    bool mineWhenIdle = false;
    bool idleThreadScaling = false;
    bool gridDragActive = false;
    bool benchmarkRunning = false;
    bool poolMode = false;
    bool poolMinerRunning = false;
    int managerThreads = 0;   // what the miner was started with
    int reportedThreads = 0;  // what the miner reports
    bool soloMining = false;
    int genProcLimit = 0;
    int hardwareThreads = 1;
};
// The count idle scaling put into effect, for the page to show; none when the
// page keeps its own.
std::optional<int> idleFollowThreads(const IdleFollowFacts& f);

// Spaces, tabs and line ends cut from both ends of an edited pool text.
std::string trimPoolText(std::string_view text);

struct CommitFacts {
    bool dirty = false;
    bool anyItemActive = false;  // the user is still typing
    bool poolMinerRunning = false;
};
struct CommitPlan {
    bool commit = false;   // store and save the trimmed texts
    bool restart = false;  // then restart the pool miner once
};
CommitPlan commitPlan(const CommitFacts& f);

// A payout text that looks like one of the coin's addresses but is none of
// the open wallet's (mined rewards would go elsewhere). No list, no warning.
bool payoutIsForeign(std::string_view payout, const std::vector<AddressInfo>& walletAddresses);

struct PoolStatusFacts {
    bool poolMode = false;
    bool poolMinerRunning = false;
    bool minerOutputEmpty = true;
    bool connected = false;
    std::string poolUrl;  // as the miner reports it
};
struct PoolStatusLine {
    bool shown = false;
    bool connected = false;
    std::string text;  // a literal pool address, or empty for textKey
    const char* textKey = nullptr;
};
// Shown while the pool miner runs and has printed nothing yet.
PoolStatusLine poolStatusLine(const PoolStatusFacts& f);

}  // namespace quorvex::ui::mining_page_rules
