#pragma once
// What the block information dialog decides apart from drawing: the height
// field's clamp, when the neighbour steps are offered, how a neighbour hash
// is shortened, and how a lookup's answer fills the dialog. Pure functions
// over plain values; main thread only for the state.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvex::ui::block_info {

// The dialog's state, one per process.
struct State {
    bool open = false;
    int height = 1;  // the height field, never below 0 (the genesis block)
    bool loading = false;
    bool valid = false;  // the fields below hold the last lookup's block
    std::string error;   // shown above the result; empty for none

    std::string hash;
    std::int64_t time = 0;
    int confirmations = 0;
    int transactionCount = 0;
    int size = 0;  // bytes
    double difficulty = 0.0;
    std::string bits;
    std::string merkleRoot;
    std::string previousHash;
    std::string nextHash;
};

// Opens for a height (0 at least): no error, nothing loading, nothing shown.
void open(State& s, int height);

// The height field after a frame: below 0 becomes 0; above the node's height
// becomes that height while the node's height is known (above 0).
int clampHeight(int height, int nodeBlocks);

// The step to the previous block exists above the genesis block; the step to the next
// one needs a next hash and a height below the node's (or an unknown node
// height).
bool canStepPrevious(int height);
bool canStepNext(int height, int nodeBlocks, const std::string& nextHash);

// A neighbour hash longer than limit as its first head characters, "..." and
// its last tail characters; else whole.
std::string shortNeighbourHash(const std::string& hash, int limit, int head, int tail);

// A lookup is posted: error emptied, loading, nothing shown.
void beginLookup(State& s);

// The lookup's answer. error (already with its prefix when it came from the
// lookup) wins; a null result is an invalid answer; else the block's fields,
// missing keys 0 or empty. A result that is not an object, or a field of the
// wrong type, throws nlohmann's error after loading was cleared.
// errorPrefix and invalidText are the translated texts.
void applyLookup(State& s, const nlohmann::json& result, const std::string& error, const std::string& errorPrefix,
                 const std::string& invalidText);

}  // namespace quorvex::ui::block_info
