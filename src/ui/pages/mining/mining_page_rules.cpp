/*
 * Pure decisions of the mining page frame. Each function takes a plain struct of facts and returns
 * a value for the frame to apply, with no ImGui or App access.
 */
#include "ui/pages/mining/mining_page_rules.h"

#include "ui/pages/mining/mining_texts.h"

namespace quorvex::ui::mining_page_rules {

// Solo mining shows the node's process limit; otherwise a saved pool count above zero is used;
// otherwise the count is 1. For example, pool_threads 0 while not mining solo gives 1.
int startThreads(const ThreadStartFacts& f) {
    if (f.soloMining) return clampThreadCount(f.genProcLimit, f.hardwareThreads);
    if (f.poolThreadsSetting > 0) return clampThreadCount(f.poolThreadsSetting, f.hardwareThreads);
    return 1;
}

// A running pool miner's count wins over the solo limit. The manager's start count is preferred,
// and the reported count is used only when the start count is below 1.
std::optional<int> idleFollowThreads(const IdleFollowFacts& f) {
    if (!f.mineWhenIdle || !f.idleThreadScaling || f.gridDragActive || f.benchmarkRunning) return std::nullopt;
    int shown = 0;
    if (f.poolMode && f.poolMinerRunning) shown = f.managerThreads >= 1 ? f.managerThreads : f.reportedThreads;
    else if (f.soloMining) shown = f.genProcLimit;
    if (shown < 1) return std::nullopt;
    return clampThreadCount(shown, f.hardwareThreads);
}

// For example, two spaces, then pool:3333, then a newline gives pool:3333. Text made only of
// blanks gives an empty string.
std::string trimPoolText(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlank);
    return std::string(text.substr(first, last - first + 1));
}

CommitPlan commitPlan(const CommitFacts& f) {
    CommitPlan p;
    p.commit = f.dirty && !f.anyItemActive;
    p.restart = p.commit && f.poolMinerRunning;
    return p;
}

bool payoutIsForeign(std::string_view payout, const std::vector<AddressInfo>& walletAddresses) {
    const std::string text = trimPoolText(payout);
    // Only texts of at least 11 characters that start with zs or R count as addresses, so shorter
    // or other text never triggers the warning.
    const bool looksLikeAddress = text.size() >= 11 && (text.rfind("zs", 0) == 0 || text.front() == 'R');
    if (!looksLikeAddress || walletAddresses.empty()) return false;
    for (const AddressInfo& a : walletAddresses)
        if (a.address == text) return false;
    return true;
}

PoolStatusLine poolStatusLine(const PoolStatusFacts& f) {
    PoolStatusLine line;
    line.shown = f.poolMode && f.poolMinerRunning && f.minerOutputEmpty;
    if (!line.shown) return line;
    line.connected = f.connected;
    if (!f.connected) line.textKey = "mining_connecting";
    else if (!f.poolUrl.empty()) line.text = f.poolUrl;
    else line.textKey = "mining_connected";
    return line;
}

}  // namespace quorvex::ui::mining_page_rules
