/*
 * Holds the light wallet's first-run seed steps. The seed is taken into one owned text and split
 * into word views. It is then shown and confirmed by tapping shuffled tiles in word order, and
 * finally wiped.
 */
#include "app/lite_first_run.h"

#include <algorithm>
#include <cstring>

#include "app/seed_dialog_rules.h"
#include "wallet/secure_clear.h"

#include <sodium.h>

namespace quorvex::lite_first_run {

State& state() {
    static State s;
    return s;
}

void takeSeed(State& s, std::string& phrase, std::uint64_t birthday) {
    // The words are cleared first because they view the old seedText, which is cleared before the
    // new phrase is copied in; the source is cleared after that.
    s.words.clear();
    s.tiles.clear();
    wallet::secureClear(s.seedText);
    s.seedText = phrase;
    wallet::secureClear(phrase);
    s.words = seed_dialog_rules::seedWords(s.seedText);
    s.birthday = birthday;
}

void shuffleTiles(State& s, std::mt19937& rng) {
    s.tiles.clear();
    for (std::size_t i = 0; i < s.words.size(); ++i) s.tiles.push_back({i, false});
    std::shuffle(s.tiles.begin(), s.tiles.end(), rng);
    s.skipArmed = false;
    s.progress = 0;
}

bool tapTile(State& s, std::size_t tile, double now) {
    if (tile >= s.tiles.size() || s.tiles[tile].used) return false;
    const auto next = static_cast<std::size_t>(s.progress);
    // Words are compared by text, not by index, so equal words are interchangeable. With the words
    // "a b a", at progress 0 either unused tile holding "a" is accepted.
    if (next < s.words.size() && s.words[s.tiles[tile].word] == s.words[next]) {
        s.tiles[tile].used = true;
        ++s.progress;
        return true;
    }
    // A wrong tile changes neither progress nor any tile; it only moves the hint deadline to 1.5 s
    // after now.
    s.wrongWordUntil = now + 1.5;
    return false;
}

bool allConfirmed(const State& s) {
    return !s.words.empty() && static_cast<std::size_t>(s.progress) == s.words.size();
}

void clearState(State& s) {
    s.words.clear();
    s.tiles.clear();
    wallet::secureClear(s.seedText);
    wallet::secureClear(s.restoreError);
    s.step = Step::Welcome;
    s.creating = false;
    s.skipArmed = false;
    s.progress = 0;
    s.wrongWordUntil = 0.0;
    s.birthday = 0;
    s.restoreBirthday = 0;
    s.restoring = false;
}

void wipeSecrets(State& s) {
    if (!s.seedText.empty()) sodium_memzero(s.seedText.data(), s.seedText.size());
    sodium_memzero(s.restoreInput, sizeof(s.restoreInput));
}

}  // namespace quorvex::lite_first_run
