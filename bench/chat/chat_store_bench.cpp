// The chat database with a long history: messages written once, then rounds
// of a fresh store's unlock followed by loadMessages (what provisioning does
// when a wallet opens), with the file size. Works in a scratch folder unless
// a folder is given; the user's database is never touched.
//   chat_store_bench [messages=10000] [rounds=5] [folder]
#include "chat/chat_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using quorvex::chat::ChatMessage;
using quorvex::chat::ChatStore;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Adds the database file and its SQLite write-ahead log; a missing file sets the error code
// instead of throwing and simply adds nothing.
double sizeMiB(const std::string& path) {
    double total = 0;
    for (const char* suffix : {"", "-wal"}) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path + suffix, ec);
        if (!ec) total += static_cast<double>(bytes);
    }
    return total / (1024.0 * 1024.0);
}

// Texts as long as a message may be (up to 239 bytes), 50 conversations.
std::vector<ChatMessage> history(int n) {
    // Fixed seed 7 gives the same bodies and lengths on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(1, 239);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<ChatMessage> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ChatMessage m;
        m.direction = i % 3 == 0 ? quorvex::chat::ChatDirection::Outgoing : quorvex::chat::ChatDirection::Incoming;
        // Seven digits plus 57 letters make a 64-character txid, distinct for each i below
        // 9,000,000.
        m.txid = std::to_string(1000000 + i) + std::string(57, 'a');
        // Messages go round-robin over the 50 conversations, so each holds about n / 50.
        m.cid = "conversation-" + std::to_string(i % 50);
        m.peerAddress = "zs1" + std::string(75, 'q');
        m.peerKey = std::string(64, 'b');
        m.body.resize(static_cast<std::size_t>(length(rng)));
        for (char& c : m.body) c = static_cast<char>(letter(rng));
        m.timestamp = 1700000000 + i;
        m.position = 1;
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument reads as 0 and is raised to 1, as is any smaller count.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // A third argument selects that folder and keeps it: it is neither cleared before the run nor
    // removed after. Without it the scratch folder is wiped first, so each run starts from an
    // empty database.
    const bool keep = argc > 3;
    const std::filesystem::path folder =
        keep ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path() / "quorvex-chat-bench";
    if (!keep) std::filesystem::remove_all(folder);
    const std::string path = (folder / "chat_messages.sqlite").string();
    const std::string secret = "bench wallet seed phrase words";

    {
        ChatStore store(path);
        if (!store.unlock(secret)) {
            std::fprintf(stderr, "unlock failed\n");
            return 1;
        }
        const auto t0 = Clock::now();
        // history(n) is built after t0, so generating the messages counts in the insert time.
        for (const ChatMessage& m : history(n)) store.insertMessage(m);
        std::printf("insert %d messages: %.1f ms\n", n, msSince(t0));
    }
    std::printf("file: %.2f MiB\n", sizeMiB(path));
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        // A fresh store each round pays the full unlock again, and the unlock is timed together
        // with the load.
        ChatStore store(path);
        const auto t0 = Clock::now();
        if (!store.unlock(secret)) return 1;
        const std::size_t loaded = store.loadMessages().size();
        times.push_back(msSince(t0));
        // A short load ends the run with an error rather than reporting a time for fewer messages.
        if (loaded != static_cast<std::size_t>(n)) {
            std::fprintf(stderr, "loaded %zu of %d\n", loaded, n);
            return 1;
        }
    }
    // After sorting, the median is at size / 2 (index 2 of 5 rounds) and the best is the first.
    std::sort(times.begin(), times.end());
    std::printf("unlock + load %d messages: median %.1f ms, best %.1f ms (%d rounds)\n", n, times[times.size() / 2],
                times.front(), rounds);
    if (!keep) std::filesystem::remove_all(folder);
    return 0;
}
