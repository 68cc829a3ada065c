#pragma once
// What the shield / merge / consolidate dialog decides, apart from drawing:
// which inputs a merge spends, the selectors it sends, the clamps of its
// fields, how addresses are shortened, what it reads from the node's input
// listings and operation status, and when its buttons and warnings apply.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui::shield {

inline constexpr int kModeShield = 0;
inline constexpr int kModeMerge = 1;

inline constexpr int kSourceTransparent = 0;
inline constexpr int kSourceShielded = 1;
inline constexpr int kSourceBoth = 2;

inline constexpr int kDefaultInputLimit = 50;
inline constexpr double kDefaultFee = 0.0001;
// Seconds between status polls, and between a failed tally and its retry.
inline constexpr double kPollSeconds = 2.0;
inline constexpr double kTallyRetrySeconds = 2.0;

// The merge source after a tally: consolidation prefers notes, and a source
// without inputs moves to one that has some.
int correctSource(int source, int transparentCount, int shieldedCount, bool consolidate);

// z_mergetoaddress's first parameter for a source.
std::vector<std::string> sourceSelectors(int source);

double clampFee(double fee);        // 0..1
int clampInputLimit(int limit);     // 1..100
// The input limit an opening starts with: the schema size truncated, 50
// below 1 (a missing entry reads -1).
int inputLimitFromSchema(float size);

// Combo preview and entries: longer than maxLength shows front + "..." + back.
std::string shortenAddress(std::string_view address, int maxLength, int front, int back);
// The confirm step's destination: above 20 characters its first 10, "…" and
// its last 8.
std::string shortenConfirmDestination(std::string_view address);

struct InputTally {
    int transparentCount = 0;
    int shieldedCount = 0;
    double transparentTotal = 0.0;
    double shieldedTotal = 0.0;
    std::string error;  // empty when both listings were read
};

// Adds the spendable confirmed entries of a listunspent (transparent) or
// z_listunspent answer. A non-array counts as none; an entry that is not an
// object or a non-boolean "spendable" sets the error and stops the count.
void addInputs(const nlohmann::json& listing, bool transparent, InputTally& tally);

struct SourceInputs {
    int count = 0;
    double total = 0.0;
};
SourceInputs inputsOf(int source, const InputTally& tally);

// The batch warning: a loaded tally with more inputs in the source than the limit.
bool showBatchWarning(bool tallyLoaded, int inputLimit, int sourceCount);

// Whether this frame posts the tally: merge mode, neither loaded nor loading,
// no operation yet, a worker, and 2 s past the last failure (never failed: < 0).
struct TallyFacts {
    int mode = kModeShield;
    bool loaded = false;
    bool loading = false;
    bool operationStarted = false;
    bool hasWorker = false;
    double now = 0.0;
    double lastFailure = -1.0;
};
bool tallyDue(const TallyFacts& f);

struct ButtonFacts {
    int mode = kModeShield;
    bool hasDestination = false;
    bool connected = false;
    bool syncing = false;
    bool tallyLoaded = false;
    int sourceCount = 0;
    bool submitting = false;  // a submission has not been answered yet
};
bool mainButtonEnabled(const ButtonFacts& f);
// Text key of the disabled main button's tooltip; null while enabled.
const char* disabledTooltipKey(const ButtonFacts& f);

enum class PollOutcome { Nothing, Success, Failed };
struct PollReading {
    PollOutcome outcome = PollOutcome::Nothing;
    std::string message;  // the node's failure message; empty: unknown
};
// z_getoperationstatus answer for one id; an error text or no entry reads nothing.
PollReading readPollResult(const nlohmann::json& result, const std::string& error);

}  // namespace quorvex::ui::shield
