/*
 * Answers simulated JSON-RPC calls and runs the node's background behaviour. The param helpers
 * read positional arguments and convert them leniently. Node::call counts each request, refuses it
 * during warm-up, and can delay it, fail it or flag it for a malformed answer through steering
 * tables set by setSteer. Before that, handlers are registered with add. The warm-up thread from
 * startWarmup writes each start-up phase to the log. The thread from startBackground handles
 * scheduled crashes, timed mining and tip logging until requestStop sets stop_. Each group of
 * shared state has its own mutex: steering, counts, warm-up, stop, crash, tip and rescan.
 */
#include "node/node.h"

#include "common/encoding.h"
#include "node/wallet.h"

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace quorvex::simnode {

// Returns a shared static null when params is not an array or is too short, so a missing argument
// looks the same as an explicit null.
const json& param(const json& params, size_t i) {
    static const json null;
    if (!params.is_array() || i >= params.size()) return null;
    return params[i];
}

// An explicit JSON null counts as absent.
bool hasParam(const json& params, size_t i) { return !param(params, i).is_null(); }

// All numeric kinds, and any type not listed, are reported as "number".
static std::string typeName(const json& v) {
    switch (v.type()) {
    case json::value_t::string: return "string";
    case json::value_t::boolean: return "bool";
    case json::value_t::object: return "object";
    case json::value_t::array: return "array";
    case json::value_t::null: return "null";
    default: return "number";
    }
}

int64_t intParam(const json& params, size_t i, int64_t def) {
    const json& v = param(params, i);
    if (v.is_null()) return def;
    if (v.is_number_integer()) return v.get<int64_t>();
    // Floats are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (v.is_number_float()) return static_cast<int64_t>(v.get<double>());
    if (v.is_string()) {
        try {
            size_t used = 0;
            int64_t n = std::stoll(v.get<std::string>(), &used);
            // The whole string must be used. stoll skips leading spaces and counts them, so " 12"
            // passes while "12 " and "12x" fail.
            if (used == v.get<std::string>().size()) return n;
        } catch (...) {
        }
    }
    // Booleans, arrays and objects end up here, as do strings that are out of range or not
    // numbers.
    throw RpcError(RPC_TYPE_ERROR, "JSON value is not an integer as expected");
}

double numParam(const json& params, size_t i, double def) {
    const json& v = param(params, i);
    if (v.is_null()) return def;
    // Accepts integers and floats alike, so 3 gives 3.0.
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        try {
            size_t used = 0;
            double d = std::stod(v.get<std::string>(), &used);
            if (used == v.get<std::string>().size()) return d;
        } catch (...) {
        }
    }
    throw RpcError(RPC_TYPE_ERROR, "Expected type number, got " + typeName(v));
}

std::string strParam(const json& params, size_t i, const std::string& def) {
    const json& v = param(params, i);
    if (v.is_null()) return def;
    // Numbers are never turned into strings; they throw below.
    if (v.is_string()) return v.get<std::string>();
    throw RpcError(RPC_TYPE_ERROR, "Expected type string, got " + typeName(v));
}

bool boolParam(const json& params, size_t i, bool def) {
    const json& v = param(params, i);
    if (v.is_null()) return def;
    if (v.is_boolean()) return v.get<bool>();
    // Any non-zero integer is true; floats are not accepted.
    if (v.is_number_integer()) return v.get<int64_t>() != 0;
    if (v.is_string()) {
        // Matching ignores case, so "TRUE" and "Yes" both work.
        std::string s = toLower(v.get<std::string>());
        if (s == "true" || s == "1" || s == "yes") return true;
        if (s == "false" || s == "0" || s == "no") return false;
    }
    throw RpcError(RPC_TYPE_ERROR, "Expected type bool, got " + typeName(v));
}

Node::Node() { startedAt = nowSeconds(); }

Node::~Node() = default;

void Node::add(const std::string& name, const std::string& category, const std::string& help, Handler h) {
    // Registering a name again replaces its earlier handler and help.
    methods_[name] = {category, help, std::move(h)};
}

bool Node::hasMethod(const std::string& name) const { return methods_.count(name) > 0; }

std::string Node::helpText(const std::string& method) const {
    if (!method.empty()) {
        auto it = methods_.find(method);
        // An unknown method gets a text answer, not an RPC error.
        if (it == methods_.end()) return "help: unknown command: " + method;
        return it->second.help;
    }
    std::map<std::string, std::vector<std::string>> byCat;
    for (auto& [name, m] : methods_)
        if (!startsWith(name, "sim_")) byCat[m.category].push_back(m.help.substr(0, m.help.find('\n')));
    std::string out;
    for (auto& [cat, lines] : byCat) {
        if (!out.empty()) out += "\n";
        out += "== " + cat + " ==\n";
        for (auto& l : lines) out += l + "\n";
    }
    // Removes the final newline.
    if (!out.empty()) out.pop_back();
    return out;
}

bool Node::takeSteer(std::map<std::string, SteerEntry>& table, const std::string& method, SteerEntry& out) {
    std::lock_guard<std::mutex> lk(steerMu_);
    auto it = table.find(method);
    // The wildcard "*" is used only when the method has no entry of its own.
    if (it == table.end()) it = table.find("*");
    if (it == table.end()) return false;
    // The copy is made before the countdown, so out shows the count as it was before this call.
    out = it->second;
    // A positive count falls by one per use and the entry is erased when it reaches zero; zero or
    // less means the entry never runs out. With remaining=2, two calls are steered and then the
    // entry is gone.
    if (it->second.remaining > 0 && --it->second.remaining == 0) table.erase(it);
    return true;
}

void Node::setSteer(const std::string& table, const std::string& method, const SteerEntry& e) {
    std::lock_guard<std::mutex> lk(steerMu_);
    // Any name other than "fail" or "delay" goes to the malform table.
    auto& t = table == "fail" ? fail_ : table == "delay" ? delay_ : malform_;
    t[method] = e;
}

void Node::clearSteer(const std::string& method) {
    std::lock_guard<std::mutex> lk(steerMu_);
    if (method.empty()) {
        fail_.clear();
        delay_.clear();
        malform_.clear();
    } else {
        // Removes only the exact name, so clearing "*" removes only the wildcard entries.
        fail_.erase(method);
        delay_.erase(method);
        malform_.erase(method);
    }
}

int64_t Node::callCount(const std::string& method) {
    std::lock_guard<std::mutex> lk(countMu_);
    auto it = calls_.find(method);
    return it == calls_.end() ? 0 : it->second;
}

json Node::callCounts() {
    std::lock_guard<std::mutex> lk(countMu_);
    json out = json::object();
    for (auto& [name, n] : calls_) out[name] = n;
    return out;
}

json Node::call(const std::string& method, const json& params, std::string& malform) {
    auto it = methods_.find(method);
    // A "sim_" name that is not registered is handled like an ordinary method: it is counted and
    // refused.
    bool control = startsWith(method, "sim_") && it != methods_.end();
    if (!control) {
        std::lock_guard<std::mutex> lk(countMu_);
        // Unknown methods and calls refused during warm-up are still counted.
        ++calls_[method];
    }
    // Like the real node, warm-up is answered before the method is even looked up.
    std::string phrase;
    // "stop" is exempt, so the node can be stopped mid warm-up.
    if (!control && method != "stop" && inWarmup(&phrase)) throw RpcError(RPC_IN_WARMUP, phrase);
    if (it == methods_.end()) throw RpcError(RPC_METHOD_NOT_FOUND, "Method not found");
    if (!control) {
        SteerEntry e;
        // Each table is checked once per call in this order. A delay entry's count goes down even
        // if a fail entry then throws.
        if (takeSteer(delay_, method, e) && e.ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(e.ms));
        if (takeSteer(fail_, method, e)) throw RpcError(e.code, e.message);
        // Only the kind is passed back to the caller; the handler still runs normally.
        if (takeSteer(malform_, method, e)) malform = e.kind;
    }
    return it->second.handler(params);
}

// ---- warm-up ----

namespace {
std::vector<std::string> warmupPhases(const Options& o) {
    std::vector<std::string> p = {"Loading block index...", "Verifying blocks...", "Loading wallet..."};
    // The rescan phase is added only for these options. It always sits second from last, which the
    // rescan progress code in warmupThread relies on.
    if (o.getBool("rescan", false) || o.has("zapwallettxes") || o.getBool("salvagewallet", false))
        p.push_back("Rescanning...");
    p.push_back("Activating best chain...");
    return p;
}
} // namespace

void Node::startWarmup(int64_t ms, const std::string& fixedPhrase) {
    {
        std::lock_guard<std::mutex> lk(warmMu_);
        warmupStartMs_ = nowMillis();
        // A length of zero or less ends the warm-up at once.
        warmupEndMs_ = warmupStartMs_ + (ms > 0 ? ms : 0);
        warmupFixed_ = fixedPhrase;
        // Marking the warm-up as already logged stops an instant warm-up from writing a "Done
        // loading" line.
        warmupLogged_ = ms <= 0;
    }
    // Wakes the thread if it is in its 200 ms idle wait, so a new warm-up is logged promptly.
    warmCv_.notify_all();
    // The thread is created only once; later calls just reset the time window.
    if (!warm_.joinable()) {
        warm_ = std::thread([this] { warmupThread(); });
        // The first phase is in the log before anyone can end the warm-up.
        std::unique_lock<std::mutex> lk(warmMu_);
        warmCv_.wait(lk, [this] { return warmupFirstPass_; });
    }
}

bool Node::inWarmup(std::string* phrase) {
    std::lock_guard<std::mutex> lk(warmMu_);
    int64_t now = nowMillis();
    // This early return also protects the division below, because the window is non-empty whenever
    // now < end.
    if (now >= warmupEndMs_) return false;
    if (phrase) {
        if (!warmupFixed_.empty()) {
            *phrase = warmupFixed_;
        } else {
            auto phases = warmupPhases(opts);
            double f = double(now - warmupStartMs_) / double(warmupEndMs_ - warmupStartMs_);
            // The window is split evenly between the phases. With 5 phases over 10000 ms, at 4500
            // ms f=0.45, so idx=2 ("Loading wallet..."). The clamp keeps f near 1 in range.
            size_t idx = std::min(phases.size() - 1, static_cast<size_t>(f * phases.size()));
            *phrase = phases[idx];
        }
    }
    return true;
}

void Node::warmupThread() {
    std::string last;
    int lastRescanStep = -1;
    const std::vector<std::string> phases = warmupPhases(opts);
    // Phases between the one last logged and `upTo` (an index into phases):
    // a busy machine can keep this thread away for longer than a phase lasts,
    // and each phase still leaves its lines, in order.
    auto skipped = [&](std::size_t upTo) {
        std::vector<std::string> out;
        auto at = std::find(phases.begin(), phases.end(), last);
        // If last is a fixed phrase, not one of the phases, nothing is replayed; if last is empty,
        // replay starts at phase 0.
        std::size_t from = at == phases.end() ? 0 : static_cast<std::size_t>(at - phases.begin()) + 1;
        if (last.empty() || at != phases.end())
            for (std::size_t i = from; i < upTo && i < phases.size(); ++i) out.push_back(phases[i]);
        return out;
    };
    auto enter = [&](const std::string& phrase) {
        log.line("init message: " + phrase);
        if (phrase == "Loading block index...") {
            int h = chain.height();
            auto tip = chain.blockAt(h);
            log.logf("Loaded best chain: hashBestChain=%s height=%d date=%s progress=1.000000",
                     tip ? tip->hash.c_str() : "", h, tip ? formatTime(tip->time).c_str() : "");
        } else if (phrase == "Verifying blocks...") {
            log.line("Verifying last 288 blocks at level 3");
        } else if (phrase == "Rescanning...") {
            int h = chain.height();
            log.logf("Rescanning last %d blocks (from block 0)...", h + 1);
            setRescan(true, 0);
        }
        // Entering any phase after the rescan closes the rescan, both in the log and in the state
        // returned by getRescan.
        if (last == "Rescanning...") {
            log.line("Done rescanning");
            log.logf(" rescan %15dms", 12);
            setRescan(false, 1);
        }
        // Remembering the phase keeps each phase's lines from being written more than once.
        last = phrase;
    };
    auto markFirstPass = [&] {
        {
            std::lock_guard<std::mutex> lk(warmMu_);
            if (warmupFirstPass_) return;
            warmupFirstPass_ = true;
        }
        warmCv_.notify_all();
    };
    while (!stop_) {
        std::string phrase;
        bool warm = inWarmup(&phrase);
        // A repeated phrase writes nothing. A new phrase first catches up on any phases it
        // skipped.
        if (warm && phrase != last) {
            auto at = std::find(phases.begin(), phases.end(), phrase);
            if (at != phases.end())
                for (const std::string& p : skipped(static_cast<std::size_t>(at - phases.begin()))) enter(p);
            enter(phrase);
        }
        if (warm && phrase == "Rescanning...") {
            std::lock_guard<std::mutex> lk(warmMu_);
            double len = double(warmupEndMs_ - warmupStartMs_) / phases.size();
            // The rescan slot is the second last one. With 5 phases over 10000 ms, len=2000 and
            // the slot starts at 6000; at 7100 ms f=0.55, so step 5 logs block h*5/10.
            double start = len * (phases.size() - 2);
            double f = (double(nowMillis() - warmupStartMs_) - start) / len;
            int step = static_cast<int>(f * 10);
            if (step != lastRescanStep && step >= 0 && step < 10) {
                lastRescanStep = step;
                int h = chain.height();
                log.logf("Still rescanning. At block %d. Progress=%.6f", h * step / 10, step / 10.0);
                std::lock_guard<std::mutex> rk(rescanMu_);
                rescanProgress_ = step / 10.0;
            }
        }
        if (!warm) {
            bool logDone = false;
            bool fixedPhrase = false;
            {
                std::lock_guard<std::mutex> lk(warmMu_);
                // The flag makes "Done loading" appear only once per warm-up.
                if (!warmupLogged_) {
                    warmupLogged_ = true;
                    logDone = true;
                    fixedPhrase = !warmupFixed_.empty();
                }
            }
            if (logDone) {
                // A fixed phrase is not one of the phases, so there is nothing to replay.
                if (!fixedPhrase)
                    for (const std::string& p : skipped(phases.size())) enter(p);
                if (last == "Rescanning...") {
                    log.line("Done rescanning");
                    setRescan(false, 1);
                }
                log.line("init message: Done loading");
                // Clearing last lets the next warm-up start again from the first phase.
                last.clear();
            }
            // Also releases startWarmup when the warm-up was already over on the first pass.
            markFirstPass();
            std::unique_lock<std::mutex> lk(warmMu_);
            // While idle it checks every 200 ms, or sooner when woken by startWarmup or
            // requestStop.
            warmCv_.wait_for(lk, std::chrono::milliseconds(200));
            continue;
        }
        markFirstPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Runs on exit too, so a startWarmup waiting on the first pass is not left blocked forever.
    markFirstPass();
}

// ---- stop ----

void Node::requestStop(const std::string& why) {
    log.line(why);
    {
        std::lock_guard<std::mutex> lk(stopMu_);
        // Setting the flag under stopMu_ means waitForStop cannot miss the wake-up between
        // checking and waiting.
        stop_ = true;
    }
    stopCv_.notify_all();
    // Wakes the warm-up thread from its idle wait so it sees stop_ at once.
    warmCv_.notify_all();
}

void Node::waitForStop() {
    std::unique_lock<std::mutex> lk(stopMu_);
    stopCv_.wait(lk, [this] { return stop_.load(); });
}

// ---- crash ----

void Node::scheduleCrash(int64_t ms, const std::string& how, const std::string& logLine) {
    std::lock_guard<std::mutex> lk(crashMu_);
    // A negative delay is treated as zero; housekeeping acts on its next pass.
    crashAtMs_ = nowMillis() + (ms > 0 ? ms : 0);
    // An empty mode becomes exit code 1.
    crashHow_ = how.empty() ? "1" : how;
    crashLine_ = logLine;
}

// ---- mining ----

std::string Node::networkAddress() const {
    Bytes payload = {0x3c};
    // The input is fixed, so every call gives the same address.
    Bytes h = blake2b(toBytes("quorvex simulated network miner"), 20);
    payload.insert(payload.end(), h.begin(), h.end());
    return base58CheckEncode(payload);
}

std::vector<Block> Node::mineBlocks(int n, const std::string& address) {
    // An empty address falls back to the network address.
    auto made = chain.mine(n, address.empty() ? networkAddress() : address);
    logNewTips();
    return made;
}

void Node::logTip(const Block& b) {
    // log2_work is derived from height: 100 gives 12 + 1 = 13.
    log.logf("UpdateTip: new best=%s  height=%d  log2_work=%.8g  tx=%d  date='%s' progress=1.000000  "
             "cache=0.0MiB(0tx)",
             b.hash.c_str(), b.height, 12.0 + b.height * 0.01, static_cast<int>(b.tx.size()),
             formatTime(b.time).c_str());
}

void Node::logNewTips() {
    std::lock_guard<std::mutex> lk(tipMu_);
    int h = chain.height();
    // The first call, or a chain that got shorter, only moves the marker and logs nothing.
    // Otherwise, with the marker at 5 and h=8, heights 6, 7 and 8 are logged.
    if (lastLoggedTip_ < 0 || h < lastLoggedTip_) lastLoggedTip_ = h; // start, or a chain that was replaced
    for (int i = lastLoggedTip_ + 1; i <= h; ++i) {
        if (auto b = chain.blockAt(i)) logTip(*b);
    }
    lastLoggedTip_ = h;
}

std::vector<Block> Node::reorgBlocks(int depth) {
    // Called before taking tipMu_, because logNewTips takes that same lock itself. It flushes
    // pending tips so they are logged before the reorg.
    logNewTips();
    std::lock_guard<std::mutex> lk(tipMu_);
    auto made = chain.reorg(depth, networkAddress());
    if (made.empty()) return made;
    // Disconnecting goes back to the fork point, then each new block connects.
    if (auto fork = chain.blockAt(made.front().height - 1)) logTip(*fork);
    for (const Block& b : made) logTip(b);
    // Taking the maximum keeps a shallow reorg from moving the marker backwards.
    lastLoggedTip_ = std::max(lastLoggedTip_, made.back().height);
    return made;
}

void Node::setRescan(bool on, double progress) {
    std::lock_guard<std::mutex> lk(rescanMu_);
    rescanOn_ = on;
    rescanProgress_ = progress;
}

void Node::getRescan(bool& on, double& progress) {
    std::lock_guard<std::mutex> lk(rescanMu_);
    on = rescanOn_;
    progress = rescanProgress_;
}

void Node::runRescan(int from, int64_t ms) {
    int tip = chain.height();
    // Clamps from into [0, tip].
    if (from < 0) from = 0;
    if (from > tip) from = tip;
    setRescan(true, 0);
    // The hook gets the clamped start height before anything is logged.
    if (rescanHook) rescanHook(from);
    log.logf("Rescanning from height %d", from);
    log.logf("Rescanning last %d blocks (from block %d)...", tip - from + 1, from);
    int64_t start = nowMillis();
    const int steps = 10;
    // Ten steps log nine progress lines. With tip 100, from 50 and i=3, the line reads block 65.
    // Stopping ends the loop early, but the final sleep and "Done rescanning" still happen.
    for (int i = 1; i < steps && !stop_; ++i) {
        // Uses integer division, so ms below 10 means no sleeping at all.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms / steps));
        double p = double(i) / steps;
        setRescan(true, p);
        log.logf("Still rescanning. At block %d. Progress=%.6f", from + static_cast<int>((tip - from) * p), p);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms / steps));
    log.line("Done rescanning");
    log.logf(" rescan %15lldms", static_cast<long long>(nowMillis() - start));
    setRescan(false, 1);
}

// ---- background ----

void Node::startBackground() { house_ = std::thread([this] { housekeeping(); }); }

void Node::housekeeping() {
    // Both timers start one full interval after housekeeping begins.
    int64_t nextMine = nowMillis() + minePaceMs.load();
    int64_t nextNet = nowMillis() + networkBlockMs.load();
    bool wasGenerating = false;
    while (!stop_) {
        int64_t now = nowMillis();
        {
            std::unique_lock<std::mutex> lk(crashMu_);
            if (crashAtMs_ >= 0 && now >= crashAtMs_) {
                if (!crashLine_.empty()) log.line(crashLine_);
                std::string how = crashHow_;
                // The lock is released before the process ends, so no thread is left waiting on
                // crashMu_.
                lk.unlock();
                if (how == "abort") std::abort();
                if (how == "segv") std::raise(SIGSEGV);
                int code = 1;
                try {
                    // "abort" and "segv" raise their signals; any other mode is read as an exit
                    // code, with 1 used when it is not a number.
                    code = std::stoi(how);
                } catch (...) {
                }
                // _exit skips destructors and atexit handlers, so the process ends as abruptly as
                // a real crash.
                _exit(code);
            }
        }
        bool gen = generate.load();
        // When generation is switched on, the first block comes one pace later rather than
        // straight away.
        if (gen && !wasGenerating) nextMine = now + minePaceMs.load();
        wasGenerating = gen;
        if (gen && now >= nextMine) {
            mineBlocks(1, minerAddress ? minerAddress() : "");
            nextMine = now + minePaceMs.load();
        }
        int64_t netMs = networkBlockMs.load();
        if (netMs > 0 && now >= nextNet) {
            // nextNet of zero means network blocks were off. The first due pass after they are
            // turned back on only sets the schedule and mines nothing.
            if (nextNet != 0) mineBlocks(1, networkAddress());
            nextNet = now + netMs;
        } else if (netMs <= 0) {
            nextNet = 0;
        }
        // Logs tips that appeared since the last pass, including blocks made outside this loop.
        logNewTips();
        if (tick) tick();
        std::unique_lock<std::mutex> lk(stopMu_);
        // Each pass waits at most 50 ms, or less if stop is requested.
        stopCv_.wait_for(lk, std::chrono::milliseconds(50), [this] { return stop_.load(); });
    }
}

} // namespace quorvex::simnode
