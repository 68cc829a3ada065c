#pragma once
// The worker-thread halves of the key import and the key sweep. Each runs all
// its node calls in one go (no other task of the worker runs in between),
// takes the key copy it is handed and wipes it whatever happens.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace quorvex::key_tasks {

using json = nlohmann::json;

// The node as these tasks see it. call throws a std::exception on a node or
// transport error; params may be left as they are after the call.
class KeyNode {
public:
    virtual ~KeyNode() = default;
    virtual json call(const std::string& method, json& params) = 0;
    // The import itself, which rescans the chain: it may take as long as a
    // rescan does.
    virtual json callImport(const std::string& method, json& params) { return call(method, params); }
};

// Thrown by callImport when the import went out and no answer came back: the
// node may well go on importing and rescanning.
class ImportStillRunning : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImportOutcome {
    std::string error;    // empty on success
    std::string address;  // may be empty when the node names none
    // No answer in time: not a failure, the node goes on with the import.
    bool stillRunning = false;
};

// Imports key (wiped afterwards) as a viewing, shielded or transparent key.
ImportOutcome runImport(KeyNode& node, std::string& key, bool viewing, bool shielded, int startHeight);

struct SweepRequest {
    int startHeight = 0;
    int destinationMode = 0;  // 0: a new shielded address of the wallet
    std::string destination;
    bool shielded = false;
    double fee = 0.0001;
};

struct SweepOutcome {
    std::string error;  // a marker or a failure text; empty when the send can go
    std::string address;
    std::string destination;
    double amount = 0.0;
    std::string amountText;
    double fee = 0.0;
};

// Imports the spending key (wiped afterwards), finds its address and balance
// and picks the destination; the send itself is the caller's.
SweepOutcome runSweep(KeyNode& node, std::string& key, const SweepRequest& request);

}  // namespace quorvex::key_tasks
