// The refresh service's job side: tickets, staleness, job runs on a real RPC
// worker, and the call-source labels.
#include "services/network_refresh_service.h"

#include "log_capture.h"
#include "rpc/rpc_worker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using Job = NetworkRefreshService::Job;
using Ticket = NetworkRefreshService::EnqueueResult;
using Stats = NetworkRefreshService::JobStats;

// Each case builds a fresh service and compares the whole six-figure JobStats record. Reading the
// table, the first figure counts accepted runs, the third is 1 only after a refusal while in
// flight, the fourth is 1 only after a refusal for the backlog, and the sixth echoes the depth
// passed in. For example, depth 2 against limit 3 is accepted and records {1,0,0,0,0,2}, while
// depth 3 against limit 3 is refused and records {0,0,0,1,0,3}.
TEST(Tickets, StartRules) {
    struct Case {
        const char* name;
        bool alreadyInFlight;
        std::uint64_t depth;
        std::uint64_t limit;
        bool accepted;
        Stats stats;  // of the job afterwards
    };
    // "already in flight" means one accepted run before the attempt.
    const Case cases[] = {
        {"idle job, empty queue", false, 0, 3, true, {1, 0, 0, 0, 0, 0}},
        {"queue one below the limit", false, 2, 3, true, {1, 0, 0, 0, 0, 2}},
        {"queue at the limit", false, 3, 3, false, {0, 0, 0, 1, 0, 3}},
        {"queue above the limit", false, 9, 2, false, {0, 0, 0, 1, 0, 9}},
        {"limit 0 never refuses", false, 1000, 0, true, {1, 0, 0, 0, 0, 1000}},
        {"refused while in flight", true, 0, 3, false, {1, 0, 1, 0, 0, 0}},
        {"backlog is tested before in flight", true, 5, 3, false, {1, 0, 0, 1, 0, 5}},
    };
    // A new service per case keeps the counters and in-flight flags of one case out of the next.
    for (const Case& c : cases) {
        NetworkRefreshService service;
        Ticket first;
        // Depth 0 with limit 0 is always accepted, because a limit of 0 never refuses. This puts
        // the Peers job in flight before the attempt under test, and it is the run counted in the
        // first figure of the in-flight cases.
        if (c.alreadyInFlight) first = service.tryBegin(Job::Peers, 0, 0);
        // The backlog test comes before the in-flight test. In the last case, depth 5 against
        // limit 3 is counted as a backlog refusal even though a run is already in flight.
        const Ticket t = service.tryBegin(Job::Peers, c.depth, c.limit);
        EXPECT_EQ(t.accepted, c.accepted) << c.name;
        EXPECT_EQ(t.job, Job::Peers) << c.name;
        EXPECT_EQ(service.jobStats(Job::Peers), c.stats) << c.name;
        // The flag is set either by this attempt or by the earlier one. A refusal never clears a
        // flag that an earlier run set.
        EXPECT_EQ(service.isInFlight(Job::Peers), c.accepted || c.alreadyInFlight) << c.name;
        // A refused ticket carries the current generation: that of the run in
        // flight, or 0 before any run.
        if (!t.accepted) {
            // A refused ticket does not advance the generation. It reports the in-flight run's
            // number, 1 here, or 0 when nothing has started yet.
            EXPECT_EQ(t.generation, c.alreadyInFlight ? first.generation : 0u) << c.name;
        }
        // Other jobs are untouched.
        EXPECT_FALSE(service.isInFlight(Job::Core)) << c.name;
    }
}

// Generations count accepted starts per service from 1 upward. A ticket is current only while its
// generation is the latest for its job and invalidateAll has not run since it was issued.
TEST(Tickets, CompletionReleaseAndInvalidation) {
    NetworkRefreshService service;

    const Ticket a = service.tryBegin(Job::Core);
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.generation, 1u);
    // Completing the current ticket returns true, clears the flag and adds one to completed.
    EXPECT_TRUE(service.complete(a));
    EXPECT_FALSE(service.isInFlight(Job::Core));
    // A completed ticket is no longer current once a new run started.
    const Ticket b = service.tryBegin(Job::Core);
    // The second accepted start on the Core job gets generation 2, so ticket a can no longer
    // complete anything.
    EXPECT_EQ(b.generation, 2u);

    // Released: startable again, no completion counted.
    service.release(b);
    EXPECT_FALSE(service.isInFlight(Job::Core));
    // Still 1, from ticket a: release frees the job without counting the run as completed.
    EXPECT_EQ(service.jobStats(Job::Core).completed, 1u);

    // Invalidated: every flag cleared, the old ticket stale, the flag left
    // alone by its late completion, a new run possible at once.
    const Ticket c = service.tryBegin(Job::Core);
    const Ticket d = service.tryBegin(Job::Addresses);
    // The flags of both jobs are cleared at once, while c and d are still outstanding.
    service.invalidateAll();
    EXPECT_FALSE(service.isInFlight(Job::Core));
    EXPECT_FALSE(service.isInFlight(Job::Addresses));
    const Ticket e = service.tryBegin(Job::Core);
    ASSERT_TRUE(e.accepted);
    // c belongs to the run before the invalidation, so completing it returns false. It must not
    // clear the flag that e set, which the next line checks.
    EXPECT_FALSE(service.complete(c));
    EXPECT_TRUE(service.isInFlight(Job::Core));
    // d is stale in the same way. Its late completion leaves the Addresses job idle and is counted
    // once under stale.
    EXPECT_FALSE(service.complete(d));
    EXPECT_FALSE(service.isInFlight(Job::Addresses));
    EXPECT_EQ(service.jobStats(Job::Core).stale, 1u);
    EXPECT_EQ(service.jobStats(Job::Addresses).stale, 1u);
    // e started after the invalidation, so it is current and completes normally.
    EXPECT_TRUE(service.complete(e));

    // A refused ticket completes nothing.
    service.tryBegin(Job::Mining);
    // The first Mining ticket is accepted and not kept. This second attempt is refused because
    // that run is still in flight.
    const Ticket refused = service.tryBegin(Job::Mining);
    EXPECT_FALSE(service.complete(refused));
    // A refused ticket has no run behind it, so completing it leaves the first run's flag in
    // place.
    EXPECT_TRUE(service.isInFlight(Job::Mining));
    // clearInFlight drops the flag without any ticket. It is the only way to free the job here,
    // because the accepted ticket was discarded.
    service.clearInFlight(Job::Mining);
    EXPECT_FALSE(service.isInFlight(Job::Mining));
}

// The limits are fixed per job. Price has 0, which, as StartRules shows, means its backlog never
// causes a refusal.
TEST(Tickets, BacklogLimitsPerJob) {
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::Core), 3u);
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::Addresses), 3u);
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::Transactions), 3u);
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::Mining), 2u);
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::Peers), 2u);
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::Price), 0u);
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::Encryption), 3u);
    EXPECT_EQ(NetworkRefreshService::backlogLimit(Job::ConnectionInit), 3u);
}

// Runs every queued task to its end and leaves the callbacks for the drain.
void finishQueue(rpc::RPCWorker& worker) {
    worker.start();
    worker.stop();
}

// enqueue runs the body on the worker thread and hands the step the body returns to the main
// thread, where drainResults runs it. The service completes the run before it invokes the step.
TEST(JobRuns, CompleteComesBeforeTheStep) {
    NetworkRefreshService service;
    rpc::RPCWorker worker;
    std::vector<std::string> seen;
    bool flagDuringStep = true;
    std::uint64_t completedDuringStep = 0;

    // The arguments are the job, the worker that runs the body, the body itself, and the backlog
    // limit that tryBegin applies.
    const Ticket t = service.enqueue(
        Job::Transactions, worker,
        [&]() -> std::function<void()> {
            seen.push_back("body");
            // The step captures by reference, so it reads the service's state at the moment
            // drainResults calls it, not at the moment the body ran.
            return [&] {
                flagDuringStep = service.isInFlight(Job::Transactions);
                completedDuringStep = service.jobStats(Job::Transactions).completed;
                seen.push_back("step");
            };
        },
        3);
    ASSERT_TRUE(t.accepted);
    EXPECT_TRUE(service.isInFlight(Job::Transactions));

    finishQueue(worker);
    EXPECT_EQ(seen, std::vector<std::string>{"body"});
    // The worker only queues the callback. The run ends when the main thread drains it, so the
    // flag survives the worker finishing.
    EXPECT_TRUE(service.isInFlight(Job::Transactions)) << "only the main thread ends a run";

    worker.drainResults();
    EXPECT_EQ(seen, (std::vector<std::string>{"body", "step"}));
    // Inside the step the flag is already false and completed is already 1. Code in a step may
    // therefore start the same job again.
    EXPECT_FALSE(flagDuringStep);
    EXPECT_EQ(completedDuringStep, 1u);
}

// A run that becomes stale while it is still queued has its body executed by the worker, but its
// step is discarded when the result is drained.
TEST(JobRuns, StaleStepNeverRuns) {
    NetworkRefreshService service;
    rpc::RPCWorker worker;
    int steps = 0;
    auto body = [&]() -> std::function<void()> { return [&] { ++steps; }; };

    ASSERT_TRUE(service.enqueue(Job::Core, worker, body, 3).accepted);
    service.invalidateAll();  // say, a disconnect while the run is queued
    // A new run may start at once; only its step is applied.
    ASSERT_TRUE(service.enqueue(Job::Core, worker, body, 3).accepted);

    finishQueue(worker);
    worker.drainResults();
    // Both bodies ran on the worker, but only the second, current run's step is applied.
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(service.isInFlight(Job::Core));
    const Stats stats = service.jobStats(Job::Core);
    EXPECT_EQ(stats.started, 2u);
    EXPECT_EQ(stats.completed, 1u);
    // Two starts split into one completion and one stale result, so stale runs are not counted as
    // completed.
    EXPECT_EQ(stats.stale, 1u);
}

// Whether the body throws a std::exception, throws anything else, or returns an empty step, the
// run still ends on the main thread as a completion, and the job can be started again.
TEST(JobRuns, ThrowingBodyLeavesTheJobStartable) {
    struct Case {
        const char* name;
        std::function<std::function<void()>()> body;
        const char* logged;
    };
    const Case cases[] = {
        {"standard exception", []() -> std::function<void()> { throw std::runtime_error("node gone"); },
         "node gone"},
        {"anything else", []() -> std::function<void()> { throw 42; }, "unknown exception"},
        {"empty step", []() -> std::function<void()> { return {}; }, nullptr},
    };
    for (const Case& c : cases) {
        // A capture per case, so the text checked below comes only from that case's failure.
        test::LogCapture log;
        NetworkRefreshService service;
        rpc::RPCWorker worker;
        ASSERT_TRUE(service.enqueue(Job::Mining, worker, c.body, 2).accepted) << c.name;
        finishQueue(worker);
        // A failed body does not end the run on the worker. Only the posted callback does that.
        EXPECT_TRUE(service.isInFlight(Job::Mining)) << c.name;
        // Exactly one callback is posted even when the body threw, so drainResults returns 1 in
        // every case.
        EXPECT_EQ(worker.drainResults(), 1u) << c.name;
        EXPECT_FALSE(service.isInFlight(Job::Mining)) << c.name;
        // A throwing body counts as completed, not stale, because its ticket is still current.
        EXPECT_EQ(service.jobStats(Job::Mining).completed, 1u) << c.name;
        // The empty-step case logs nothing that is checked. A thrown non-exception value is logged
        // with the generic text.
        if (c.logged) {
            EXPECT_TRUE(log.containsText(c.logged)) << c.name;
        }
        // Being accepted again with limit 2 on an empty queue shows that the in-flight flag was
        // released.
        EXPECT_TRUE(service.enqueue(Job::Mining, worker, c.body, 2).accepted) << c.name;
    }
}

TEST(JobRuns, RefusedRunPostsNothing) {
    NetworkRefreshService service;
    rpc::RPCWorker worker;  // not started: posted tasks wait in the queue
    int bodies = 0;
    auto body = [&]() -> std::function<void()> {
        ++bodies;
        return {};
    };
    // Two placeholder tasks fill the queue. Without start() the worker never runs them, so the
    // pending count is exactly what enqueue sees.
    for (int i = 0; i < 2; ++i) worker.post([]() -> rpc::RPCWorker::MainThreadCallback { return {}; });

    // Two queued tasks reach the peer job's limit of 2.
    EXPECT_FALSE(service.enqueue(Job::Peers, worker, body, NetworkRefreshService::backlogLimit(Job::Peers)).accepted);
    // A refusal posts no task, so the queue still holds only the two placeholders.
    EXPECT_EQ(worker.pendingTaskCount(), 2u);
    EXPECT_EQ(service.jobStats(Job::Peers).skippedBacklog, 1u);
    // The refusal records the depth it saw, 2, which reached the Peers limit of 2.
    EXPECT_EQ(service.jobStats(Job::Peers).lastQueueDepth, 2u);

    // The address job allows 3: accepted; then refused while in flight.
    EXPECT_TRUE(service.enqueue(Job::Addresses, worker, body, 3).accepted);
    // Limit 0 skips the backlog test, so this refusal comes from the in-flight Addresses run
    // alone.
    EXPECT_FALSE(service.enqueue(Job::Addresses, worker, body, 0).accepted);
    // Three tasks: the two placeholders plus the one accepted Addresses run.
    EXPECT_EQ(worker.pendingTaskCount(), 3u);

    finishQueue(worker);
    worker.drainResults();
    // Only the accepted run's body executes. The placeholders return empty callbacks and the
    // refused enqueues posted nothing.
    EXPECT_EQ(bodies, 1);
}

// The body owns a unique_ptr, so the lambda can only be moved. Since a std::function needs a
// copyable target, the test compiling and passing shows that enqueue takes the body by move.
TEST(JobRuns, MoveOnlyBodyIsAccepted) {
    NetworkRefreshService service;
    rpc::RPCWorker worker;
    int applied = 0;
    auto result = std::make_unique<int>(7);
    auto body = [&applied, result = std::move(result)]() -> std::function<void()> {
        const int value = *result;
        // The step copies the int out of the unique_ptr, so it does not depend on the body's
        // capture once the body has run.
        return [&applied, value] { applied = value; };
    };
    // Price's limit is 0, so the backlog is never consulted for it.
    ASSERT_TRUE(service.enqueue(Job::Price, worker, std::move(body), 0).accepted);
    finishQueue(worker);
    worker.drainResults();
    EXPECT_EQ(applied, 7);
}

// Pages 0 to 13 map to fixed tab names: 8 and 9 both give the Console tab, and 13 gives Settings
// without the word tab. Any other page, such as 42 or -1, gives App. A non-empty operation is
// appended after " / ". An empty or null operation leaves only the place name.
TEST(CallSource, LabelsByPage) {
    struct Case {
        int page;
        const char* operation;
        const char* label;
    };
    const Case cases[] = {
        {0, "Core refresh", "Overview tab / Core refresh"},
        {1, "Address refresh", "Send tab / Address refresh"},
        {2, "", "Receive tab"},
        {3, "Recent transaction poll", "History tab / Recent transaction poll"},
        {4, "", "Contacts tab"},
        {5, "", "Chat tab"},
        {6, "Mining refresh", "Mining tab / Mining refresh"},
        {7, "", "Market tab"},
        {8, "", "Console tab"},
        {9, "", "Console tab"},
        {10, "Peer refresh", "Network tab / Peer refresh"},
        {11, "", "Network tab"},
        {12, "", "Explorer tab"},
        {13, "", "Settings"},
        {42, "Core refresh", "App / Core refresh"},
        {-1, nullptr, "App"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetworkRefreshService::callSourceForPage(c.page, c.operation), c.label) << c.page;
    }
}

}  // namespace
}  // namespace quorvex::services
