/*
 * Keeps per-job bookkeeping for background refresh jobs in arrays of atomics indexed by job.
 * tryBegin admits at most one run of a job at a time and hands out a ticket stamped with a new
 * generation. complete and release clear the in-flight flag only while that generation is still
 * current, and invalidateAll bumps every generation, so tickets issued before it can no longer
 * clear a flag. jobStats reads the counters.
 */
#include "services/network_refresh_service.h"

#include "util/logger.h"

namespace quorvex::services {

std::size_t NetworkRefreshService::indexOf(Job job) {
    const auto i = static_cast<std::size_t>(static_cast<int>(job));
    // Out-of-range jobs map to kJobCount, which each caller treats as no job.
    return i < kJobCount ? i : kJobCount;
}

void NetworkRefreshService::noteBodyFailure(Job job, const char* what) {
    QLOG("[refresh] job %d failed on the worker: %s\n", static_cast<int>(job), what);
}

std::string NetworkRefreshService::callSourceForPage(int page, const char* operation) {
    const char* tab = "App";
    switch (page) {
    case 0: tab = "Overview tab"; break;
    case 1: tab = "Send tab"; break;
    case 2: tab = "Receive tab"; break;
    case 3: tab = "History tab"; break;
    case 4: tab = "Contacts tab"; break;
    case 5: tab = "Chat tab"; break;
    case 6: tab = "Mining tab"; break;
    case 7: tab = "Market tab"; break;
    // Some pages share a label: 8 and 9 are both the console and 10 and 11 the network tab, while
    // unknown pages stay "App".
    case 8:
    case 9: tab = "Console tab"; break;
    case 10:
    case 11: tab = "Network tab"; break;
    case 12: tab = "Explorer tab"; break;
    case 13: tab = "Settings"; break;
    default: break;
    }
    std::string label = tab;
    if (operation && *operation) {
        label += " / ";
        label += operation;
    }
    return label;
}

NetworkRefreshService::EnqueueResult NetworkRefreshService::tryBegin(Job job, std::uint64_t queueDepth,
                                                                     std::uint64_t maxDepth) {
    const std::size_t i = indexOf(job);
    if (i >= kJobCount) return {job, 0, false};
    // The depth is recorded before any check, so a rejected request still reports the depth it
    // saw.
    lastQueueDepth_[i].store(queueDepth);
    // A maxDepth of 0 means no limit; for example, depth 5 with a limit of 5 is skipped.
    if (maxDepth > 0 && queueDepth >= maxDepth) {
        skippedBacklog_[i].fetch_add(1);
        return {job, generation_[i].load(), false};
    }
    bool expected = false;
    // Only one caller can flip the flag from false to true, so a second tryBegin while a run is
    // open is counted as skipped.
    if (!inFlight_[i].compare_exchange_strong(expected, true)) {
        skippedInFlight_[i].fetch_add(1);
        return {job, generation_[i].load(), false};
    }
    // fetch_add returns the old value, so the ticket holds the new current generation.
    const std::uint64_t generation = generation_[i].fetch_add(1) + 1;
    started_[i].fetch_add(1);
    return {job, generation, true};
}

NetworkRefreshService::EnqueueResult NetworkRefreshService::tryBegin(Job job) { return tryBegin(job, 0, 0); }

bool NetworkRefreshService::complete(const EnqueueResult& ticket) {
    const std::size_t i = indexOf(ticket.job);
    if (!ticket.accepted || i >= kJobCount) return false;
    if (generation_[i].load() != ticket.generation) {
        // A newer run or the invalidation owns the in-flight flag now.
        stale_[i].fetch_add(1);
        return false;
    }
    inFlight_[i].store(false);
    completed_[i].fetch_add(1);
    return true;
}

void NetworkRefreshService::release(const EnqueueResult& ticket) {
    const std::size_t i = indexOf(ticket.job);
    if (!ticket.accepted || i >= kJobCount) return;
    // This works like complete but counts nothing; a stale ticket leaves the flag to whichever run
    // or invalidation owns it now.
    if (generation_[i].load() != ticket.generation) return;
    inFlight_[i].store(false);
}

bool NetworkRefreshService::isInFlight(Job job) const {
    const std::size_t i = indexOf(job);
    return i < kJobCount && inFlight_[i].load();
}

void NetworkRefreshService::clearInFlight(Job job) {
    const std::size_t i = indexOf(job);
    if (i < kJobCount) inFlight_[i].store(false);
}

void NetworkRefreshService::invalidateAll() {
    for (auto& flag : inFlight_) flag.store(false);
    for (auto& generation : generation_) generation.fetch_add(1);
}

NetworkRefreshService::JobStats NetworkRefreshService::jobStats(Job job) const {
    const std::size_t i = indexOf(job);
    if (i >= kJobCount) return {};
    return {started_[i].load(),         completed_[i].load(), skippedInFlight_[i].load(),
            skippedBacklog_[i].load(),  stale_[i].load(),     lastQueueDepth_[i].load()};
}

}  // namespace quorvex::services
