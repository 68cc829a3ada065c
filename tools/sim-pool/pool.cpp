/*
 * Answers the pool's JSON request lines, one at a time, without touching sockets. handleLine
 * parses a line, handle dispatches on the method name, and newJob and submit keep the state that
 * later requests depend on. Login creates a session from a counter and hands out its first job,
 * and getjob hands out more jobs. Each job id is stored with the session that owns it, and each
 * nonce that passes the job check is stored under its job. Refusals are thrown and then turned
 * into an error reply with code -1 that still carries the request's id.
 */
#include "pool.h"

#include <cstdio>
#include <stdexcept>

namespace quorvex::simpool {

namespace {

// A request the pool refuses; its text goes back as the error message.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Wraps a result in the shape handle returns; handleLine later takes the result member back out.
json ok(json result) { return json{{"result", std::move(result)}}; }

std::string hexByte(unsigned value) {
    char buf[3];
    // Masking to the low byte keeps the output to two hex digits, which fit the three-byte buffer
    // with its terminator.
    std::snprintf(buf, sizeof buf, "%02x", value & 0xffu);
    return buf;
}

// 32 bytes from a seed, as 64 hex digits: a stand-in for a block hash.
std::string hash32(std::uint64_t seed) {
    std::string out;
    // The seed is spread by a multiply and an add; then each of the 32 rounds mixes x and emits
    // its low byte, so the same seed always gives the same 64 digits.
    std::uint64_t x = seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL;
    for (int i = 0; i < 32; ++i) {
        x ^= x >> 29;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 32;
        out += hexByte(static_cast<unsigned>(x));
    }
    return out;
}

// A 76-byte hashing blob laid out like the coin's block header: versions,
// a timestamp varint, the previous hash, the 4-byte nonce at offset 39, the
// tree root and the transaction count.
std::string blobFor(std::uint64_t job) {
    // In bytes, 2 + 5 + 32 puts the zeroed nonce at offset 39, and 4 + 32 + 1 then brings the
    // total to 76. The root uses job + 1000000 so that it differs from the same job's previous
    // hash.
    return "0c0c" + std::string("80c6c0e006") + hash32(job) + "00000000" + hash32(job + 1000000) + "01";
}

const std::string& textParam(const json& params, const char* key) {
    static const std::string empty;
    const auto it = params.find(key);
    // A missing key and a non-string value both read as the static empty string, so callers only
    // test for empty. Otherwise the reference points into params and is valid only while params
    // is.
    return it != params.end() && it->is_string() ? it->get_ref<const std::string&>() : empty;
}

}  // namespace

Pool::Pool(PoolOptions options) : options_(std::move(options)) {}

std::string Pool::targetHex(std::uint64_t diff) {
    // Difficulty 0 and 1 both give the full 32-bit target; diff 1000 gives 4294967, which is
    // 0x418937.
    const std::uint64_t target = diff <= 1 ? 0xffffffffULL : 0xffffffffULL / diff;
    std::string out;
    // Least significant byte first, so 0x418937 is written as 37894100.
    for (int i = 0; i < 4; ++i) out += hexByte(static_cast<unsigned>(target >> (8 * i)));
    return out;
}

json Pool::newJob(const std::string& session) {
    // Job ids start at 1 and are shared by all sessions; job 1 has height 1001.
    const std::uint64_t n = nextJob_++;
    const std::string id = std::to_string(n);
    // Stored so that submit can refuse a share on a job that was given to another session.
    jobOwner_[id] = session;
    json job = {{"blob", blobFor(n)},
                {"job_id", id},
                {"target", targetHex(options_.diff)},
                {"algo", options_.algo},
                {"height", 1000 + n}};
    // RandomX algorithms hash with a key block; a fixed one serves here.
    if (options_.algo.rfind("rx/", 0) == 0) job["seed_hash"] = hash32(0);
    return job;
}

json Pool::submit(const json& params) {
    const std::string& session = textParam(params, "id");
    // An unknown session, or a missing or empty nonce, is refused without counting as a rejected
    // share; the other three refusals are counted.
    if (!sessions_.count(session)) throw Refusal("Unauthenticated");
    const std::string& jobId = textParam(params, "job_id");
    const auto owner = jobOwner_.find(jobId);
    if (owner == jobOwner_.end() || owner->second != session) {
        ++stats_.rejected;
        throw Refusal("Invalid job id");
    }
    const std::string& nonce = textParam(params, "nonce");
    if (nonce.empty()) throw Refusal("Invalid nonce");
    // The nonce is kept even when the share is later refused by rejectEvery, so sending it again
    // is treated as a duplicate.
    if (!nonces_[jobId].insert(nonce).second) {
        ++stats_.rejected;
        throw Refusal("Duplicate share");
    }
    ++submits_;
    // Only shares with a new nonce move the count: with rejectEvery 3, the 3rd, 6th and 9th such
    // shares are refused.
    if (options_.rejectEvery > 0 && submits_ % options_.rejectEvery == 0) {
        ++stats_.rejected;
        throw Refusal("Low difficulty share");
    }
    ++stats_.accepted;
    return ok({{"status", "OK"}});
}

json Pool::handle(const std::string& method, const json& params) {
    if (method == "login") {
        if (textParam(params, "login").empty()) throw Refusal("Missing login");
        // Sessions are named sim-1, sim-2 and so on from a counter that only goes up.
        const std::string session = "sim-" + std::to_string(nextSession_++);
        sessions_.insert(session);
        ++stats_.logins;
        return ok({{"id", session},
                   {"job", newJob(session)},
                   {"extensions", json::array({"algo", "keepalive"})},
                   {"status", "OK"}});
    }
    if (method == "getjob") {
        const std::string& session = textParam(params, "id");
        if (!sessions_.count(session)) throw Refusal("Unauthenticated");
        return ok(newJob(session));
    }
    if (method == "submit") return submit(params);
    if (method == "keepalived") return ok({{"status", "KEEPALIVED"}});
    if (method == "sim_stats") {
        return ok({{"logins", stats_.logins}, {"accepted", stats_.accepted}, {"rejected", stats_.rejected}});
    }
    throw Refusal("Unknown method");
}

std::string Pool::handleLine(const std::string& line) {
    // With exceptions turned off, bad JSON yields a discarded value that is not an object, so it
    // gets the same parse error as an array or a number.
    const json request = json::parse(line, nullptr, false);
    json reply = {{"id", nullptr}, {"jsonrpc", "2.0"}};
    if (!request.is_object()) {
        reply["error"] = {{"code", -32700}, {"message", "Parse error"}};
        return reply.dump();
    }
    const auto id = request.find("id");
    // A request without an id is a notification: it gets no answer.
    if (id == request.end()) return {};
    reply["id"] = *id;
    const auto method = request.find("method");
    const auto params = request.find("params");
    const json noParams = json::object();
    try {
        if (method == request.end() || !method->is_string()) throw Refusal("Missing method");
        const json result =
            handle(method->get<std::string>(), params != request.end() && params->is_object() ? *params : noParams);
        reply["error"] = nullptr;
        // Every branch of handle returns through ok, so the result member is present here.
        reply["result"] = result.at("result");
    } catch (const Refusal& e) {
        reply["error"] = {{"code", -1}, {"message", e.what()}};
    }
    return reply.dump();
}

}  // namespace quorvex::simpool
