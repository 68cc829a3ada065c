// Fuzz entry: any byte string is a light-wallet backend's reply to each of
// its read commands and to the wallet commands whose replies are mapped.
// The parsers never throw; a refusal carries exactly one issue, a success
// none; whatever a list reply yields maps into a snapshot bundle (where a
// send's amount is negated) without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wallet/lite_bundle.h"
#include "wallet/lite_parse.h"
#include "wallet/lite_refresh.h"
#include "wallet/lite_replies.h"

namespace {

using namespace quorvex::wallet;

template <typename Result>
void check(const Result& r) {
    if (r.ok != r.issues.empty()) __builtin_trap();
    if (!r.ok && r.issues.size() != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(parseLiteInfo(text));
    check(parseLiteHeight(text));
    check(parseLiteBalance(text));
    check(parseLiteAddresses(text));
    check(parseLiteSyncStatus(text));

    LiteSyncSnapshot snapshot;
    const LiteNotesResult notes = parseLiteNotes(text);
    check(notes);
    if (notes.ok) {
        snapshot.hasNotes = true;
        snapshot.unspentNotes = notes.notes.unspentNotes;
        snapshot.utxos = notes.notes.utxos;
        snapshot.pendingNotes = notes.notes.pendingNotes;
        snapshot.pendingUtxos = notes.notes.pendingUtxos;
    }
    const LiteTransactionsResult list = parseLiteTransactions(text);
    check(list);
    if (list.ok) {
        snapshot.hasTransactions = true;
        snapshot.transactions = list.transactions;
    }
    (void)mapLiteRefreshData(snapshot);

    LiteBridgeResult call;
    call.ok = true;
    call.output = text;
    (void)mapLiteCommandReply(call);
    (void)mapLiteBroadcastReply(call);
    return 0;
}
