#pragma once
// The light-wallet first run's state (one per process, main thread only) and
// its pure steps. The seed words and the tiles are views and indexes into
// the one seed text, so wiping that text wipes every copy of the phrase.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::lite_first_run {

enum class Step { Welcome = 0, ShowSeed = 1, ConfirmSeed = 2, Restore = 3 };

struct Tile {
    std::size_t word = 0;  // index into the seed words
    bool used = false;
};

struct State {
    Step step = Step::Welcome;
    bool creating = false;
    bool skipArmed = false;
    std::string seedText;
    std::vector<std::string_view> words;  // views into seedText
    std::vector<Tile> tiles;
    int progress = 0;
    double wrongWordUntil = 0.0;  // ImGui time
    std::uint64_t birthday = 0;
    char restoreInput[512] = {};
    int restoreBirthday = 0;
    bool restoring = false;
    std::string restoreError;
};

State& state();

// The seed text taken over from an export (the source is moved from) and
// split into its words.
void takeSeed(State& s, std::string& phrase, std::uint64_t birthday);
// The tiles in word order, unused, then shuffled; skip disarmed, progress 0.
void shuffleTiles(State& s, std::mt19937& rng);
// A press on a tile not yet used: accepted when its word is the next word
// (equal words are interchangeable); otherwise the hint shows for 1.5 s.
bool tapTile(State& s, std::size_t tile, double now);
bool allConfirmed(const State& s);
// Everything cleared and the seed text wiped (and with it every word). The
// restore field is the view's to wipe, with ImGui's copies of it.
void clearState(State& s);
// Zeroes the phrase shown for backup and the restore field in place (their
// lengths and the step stay); harmless to repeat.
void wipeSecrets(State& s);

}  // namespace quorvex::lite_first_run
