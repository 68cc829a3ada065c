// quorvex-sim-pool over its socket: logins, jobs, the share rules (unknown
// jobs, duplicate nonces, every K-th rejected), keep-alives and its counters.
#include "sim_pool_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::test::simpool {
namespace {

// Returns the error message, or "" when the answer has no error object, e.g. an accepted answer
// with a null error. Accepted and refused answers can then be compared the same way.
std::string errorOf(const json& answer) {
    if (!answer.is_object() || !answer.contains("error") || !answer["error"].is_object()) return {};
    return answer["error"].value("message", "");
}

// Builds a submit with a fixed 64-character result of 'a's, so only the session, job and nonce
// vary.
json submit(StratumClient& client, const std::string& session, const std::string& job, const std::string& nonce) {
    return client.call("submit",
                       {{"id", session}, {"job_id", job}, {"nonce", nonce}, {"result", std::string(64, 'a')}});
}

TEST(SimPool, LoginHandsOutAJob) {
    // --diff 1000 fixes the target checked below, and --algo is echoed back in the job.
    SimPool pool({"--diff", "1000", "--algo", "cn-pico"});
    StratumClient client(pool.port());
    // A login without a login field is refused before any session exists.
    EXPECT_EQ(errorOf(client.call("login", {{"pass", "x"}})), "Missing login");

    const json answer = client.call("login", {{"login", "zs1payout"}, {"pass", ""}, {"agent", "test"}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    EXPECT_TRUE(answer["error"].is_null());
    const json& result = answer["result"];
    // Session ids are "sim-" plus a counter, so the first accepted login on a fresh pool is sim-1.
    EXPECT_EQ(result["id"], "sim-1");
    EXPECT_EQ(result["status"], "OK");
    EXPECT_EQ(result["extensions"], json::array({"algo", "keepalive"}));
    const json& job = result["job"];
    EXPECT_EQ(job["job_id"], "1");
    EXPECT_EQ(job["algo"], "cn-pico");
    EXPECT_EQ(job["target"], "37894100") << "0xffffffff / 1000 = 0x00418937, little endian";
    EXPECT_EQ(job["height"], 1001);
    // The blob is hex, two characters per byte.
    EXPECT_EQ(job["blob"].get<std::string>().size(), 152u) << "76 bytes";
    // cn-pico jobs carry no seed_hash, unlike the rx/0 jobs in the next test.
    EXPECT_FALSE(job.contains("seed_hash"));

    const json next = client.call("getjob", {{"id", "sim-1"}});
    EXPECT_EQ(next["result"]["job_id"], "2");
    EXPECT_NE(next["result"]["blob"], job["blob"]);
    EXPECT_EQ(errorOf(client.call("getjob", {{"id", "sim-9"}})), "Unauthenticated");
    EXPECT_EQ(client.call("keepalived", {{"id", "sim-1"}})["result"]["status"], "KEEPALIVED");
    EXPECT_EQ(errorOf(client.call("mine_harder")), "Unknown method");
    EXPECT_EQ(errorOf(client.sendLine("not json")), "Parse error");
    // Only the accepted login counts; the refused one at the start does not.
    EXPECT_EQ(pool.stats(), (json{{"logins", 1}, {"accepted", 0}, {"rejected", 0}}));
}

// Two separate pool processes started with the same arguments must give the same login an
// identical first job.
TEST(SimPool, JobsAreTheSameOnEveryRun) {
    SimPool a({"--algo", "rx/0"});
    SimPool b({"--algo", "rx/0"});
    StratumClient ca(a.port()), cb(b.port());
    const json ja = ca.call("login", {{"login", "u"}})["result"]["job"];
    const json jb = cb.call("login", {{"login", "u"}})["result"]["job"];
    EXPECT_EQ(ja, jb);
    EXPECT_EQ(ja["seed_hash"].get<std::string>().size(), 64u) << "RandomX jobs name their key block";
}

TEST(SimPool, ShareRules) {
    SimPool pool({"--reject-every", "3"});
    StratumClient miner(pool.port());
    StratumClient other(pool.port());
    // Two logins on separate connections get separate sessions and jobs.
    const json mine = miner.call("login", {{"login", "a"}})["result"];
    const json theirs = other.call("login", {{"login", "b"}})["result"];
    const std::string session = mine["id"], job = mine["job"]["job_id"];
    const std::string otherJob = theirs["job"]["job_id"];

    struct Step {
        std::string job, nonce, error;  // error empty: accepted
    };
    // With --reject-every 3, every third share that passes the job and duplicate checks is
    // rejected as low difficulty. Duplicates and bad job ids do not advance this count, so nonces
    // 6, 7 and 8 are the 4th, 5th and 6th counted shares.
    const std::vector<Step> steps = {
        {job, "00000001", ""},
        {job, "00000002", ""},
        {job, "00000003", "Low difficulty share"},  // the 3rd counted share
        {job, "00000002", "Duplicate share"},
        {"999", "00000004", "Invalid job id"},
        {otherJob, "00000005", "Invalid job id"},  // another miner's job
        {job, "00000006", ""},
        {job, "00000007", ""},
        {job, "00000008", "Low difficulty share"},  // the 6th
    };
    for (const Step& s : steps) {
        const json answer = submit(miner, session, s.job, s.nonce);
        EXPECT_EQ(errorOf(answer), s.error) << s.job << " " << s.nonce << ": " << answer.dump();
        if (s.error.empty()) {
            EXPECT_EQ(answer["result"]["status"], "OK");
        }
    }
    // A session id that was never issued is refused even with a valid job.
    EXPECT_EQ(errorOf(submit(miner, "sim-77", job, "00000009")), "Unauthenticated");
    // Accepted are nonces 1, 2, 6 and 7. Rejected are the five errors in the table; the
    // unauthenticated submit is not counted.
    EXPECT_EQ(pool.stats(), (json{{"logins", 2}, {"accepted", 4}, {"rejected", 5}}));
}

}  // namespace
}  // namespace quorvex::test::simpool
