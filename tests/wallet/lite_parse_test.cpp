// The seven light-wallet reply parsers by tables: each case gives the reply
// text and either the refusal (code, path, message) or the payload.
#include "wallet/lite_parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::wallet {
namespace {

using Code = LiteParseErrorCode;

// One refused reply: its text and the expected code, JSON path and message.
struct Refusal {
    std::string text;
    Code code;
    std::string path;
    std::string message;
};

// A refused reply: the kind set, not ok, one issue equal to the error.
void expectRefused(const LiteParseResult& r, LiteResponseKind kind, const Refusal& c) {
    // Besides the error itself, exactly one issue must exist, carrying the same path and message
    // as the error.
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.error.code, c.code) << liteParseErrorCodeName(r.error.code);
    EXPECT_EQ(r.error.path, c.path);
    EXPECT_EQ(r.error.message, c.message);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].path, c.path);
    EXPECT_EQ(r.issues[0].message, c.message);
}

// An accepted reply sets its kind, has a None code with an empty path and message, and records no
// issues.
void expectAccepted(const LiteParseResult& r, LiteResponseKind kind) {
    EXPECT_TRUE(r.ok) << r.error.path << ": " << r.error.message;
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.error.code, Code::None);
    EXPECT_TRUE(r.error.path.empty());
    EXPECT_TRUE(r.error.message.empty());
    EXPECT_TRUE(r.issues.empty());
}

// Feeds every row's text to one parser and checks each refusal under that parser's kind.
template <typename Parse>
void runRefusals(Parse parse, LiteResponseKind kind, const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) expectRefused(parse(c.text), kind, c);
}

// Messages shared by many refusals. The same wording is expected from every parser for the same
// fault.
const char* kNotJson = "response is not valid JSON";
const char* kObject = "expected a JSON object";
const char* kArray = "expected a JSON array";
const char* kString = "expected a string";
const char* kSigned = "expected a signed integer-compatible value";
const char* kUnsigned = "expected an unsigned integer-compatible value";

TEST(LiteParse, TextsThatAreNotOneJsonValueFailForEveryKind) {
    // Empty text, blanks, two values, a trailing value, comments, truncated JSON and a partial
    // literal are all refused by all seven parsers. Each refusal is InvalidJson at "$", and the
    // kind is still set.
    const std::vector<std::string> texts = {"", "   ", "{} {}", "[1] 2", "{\"a\":1 /* c */}", "// c\n{}",
                                            "{\"tbalance\": 1", "nul"};
    for (const std::string& t : texts) {
        const Refusal c{t, Code::InvalidJson, "$", kNotJson};
        expectRefused(parseLiteInfo(t), LiteResponseKind::Info, c);
        expectRefused(parseLiteHeight(t), LiteResponseKind::Height, c);
        expectRefused(parseLiteBalance(t), LiteResponseKind::Balance, c);
        expectRefused(parseLiteAddresses(t), LiteResponseKind::Addresses, c);
        expectRefused(parseLiteNotes(t), LiteResponseKind::Notes, c);
        expectRefused(parseLiteTransactions(t), LiteResponseKind::List, c);
        expectRefused(parseLiteSyncStatus(t), LiteResponseKind::SyncStatus, c);
    }
    // Nesting far beyond any reply is refused before it is built.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    expectRefused(parseLiteTransactions(deep), LiteResponseKind::List, {deep, Code::InvalidJson, "$", kNotJson});
    // Brackets inside a string do not count as nesting. A syncing value other than "true" or "1"
    // needs no block counts, so this reply is accepted.
    const std::string quoted = R"({"syncing":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})";
    expectAccepted(parseLiteSyncStatus(quoted), LiteResponseKind::SyncStatus);
}

// One table for every integer field: the same value in a signed field
// ("datetime" of a receive) and an unsigned one ("tbalance").
TEST(LiteParse, IntegerRuleIsTheSameForEveryField) {
    struct Case {
        std::string json;
        std::optional<std::int64_t> asSigned;
        std::optional<std::uint64_t> asUnsigned;
    };
    // A field accepts a JSON integer, or a string holding one with optional leading whitespace, a
    // leading plus and leading zeros. Trailing whitespace, an empty sign, decimals, exponents, hex
    // and trailing letters are refused, as are booleans and containers. Any minus sign, even "-0",
    // refuses the unsigned form. For example, 9223372036854775808 is one past INT64_MAX, so only
    // the unsigned field takes it.
    const std::vector<Case> cases = {
        {"42", 42, 42u},
        {"\"42\"", 42, 42u},
        {"\"  42\"", 42, 42u},
        {"\"\\t\\n42\"", 42, 42u},
        {"\"+5\"", 5, 5u},
        {"\"-0\"", 0, std::nullopt},
        {"\"007\"", 7, 7u},
        {"\"42 \"", std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt},
        {"\"-\"", std::nullopt, std::nullopt},
        {"\"4.0\"", std::nullopt, std::nullopt},
        {"\"1e3\"", std::nullopt, std::nullopt},
        {"\"0x10\"", std::nullopt, std::nullopt},
        {"\"12abc\"", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"1e2", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"[]", std::nullopt, std::nullopt},
        {"{}", std::nullopt, std::nullopt},
        {"-1", -1, std::nullopt},
        {"\"-1\"", -1, std::nullopt},
        {"9223372036854775807", INT64_MAX, 9223372036854775807u},
        {"-9223372036854775808", INT64_MIN, std::nullopt},
        {"\"-9223372036854775808\"", INT64_MIN, std::nullopt},
        {"9223372036854775808", std::nullopt, 9223372036854775808u},
        {"18446744073709551615", std::nullopt, UINT64_MAX},
        {"\"18446744073709551615\"", std::nullopt, UINT64_MAX},
        {"18446744073709551616", std::nullopt, std::nullopt},  // 2^64 arrives as a float
        {"\"18446744073709551616\"", std::nullopt, std::nullopt},
        {"-9223372036854775809", std::nullopt, std::nullopt},
    };
    // Each value is placed as the datetime of a single list entry (signed) and as tbalance in an
    // otherwise valid balance (unsigned). A failure path names only the field, with no array
    // index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const LiteTransactionsResult tx =
            parseLiteTransactions(R"([{"txid":"t","datetime":)" + c.json + R"(,"address":"zs1","amount":1}])");
        if (c.asSigned) {
            expectAccepted(tx, LiteResponseKind::List);
            ASSERT_EQ(tx.transactions.size(), 1u);
            EXPECT_EQ(tx.transactions[0].datetime, *c.asSigned);
        } else {
            expectRefused(tx, LiteResponseKind::List, {c.json, Code::InvalidFieldValue, "$.'datetime'", kSigned});
        }
        const LiteBalanceResult bal = parseLiteBalance(
            R"({"tbalance":)" + c.json +
            R"(,"zbalance":0,"unconfirmed":0,"verified_zbalance":0,"spendable_zbalance":0})");
        if (c.asUnsigned) {
            expectAccepted(bal, LiteResponseKind::Balance);
            EXPECT_EQ(bal.tbalance, *c.asUnsigned);
        } else {
            expectRefused(bal, LiteResponseKind::Balance, {c.json, Code::InvalidFieldValue, "$.'tbalance'", kUnsigned});
        }
    }
    // Null counts as absent.
    expectRefused(parseLiteTransactions(R"([{"txid":"t","datetime":null}])"), LiteResponseKind::List,
                  {"", Code::MissingField, "$.'datetime'", "missing required integer field"});
}

TEST(LiteParse, Info) {
    // {"difficulty":1.5} is refused for difficulty rather than for the missing height, so the
    // optional field is checked first. A null height counts as missing.
    runRefusals(parseLiteInfo, LiteResponseKind::Info,
                {
                    {"[]", Code::ExpectedObject, "$", kObject},
                    {"{}", Code::MissingField, "$.'latest_block_height'",
                     "info response is missing latest_block_height"},
                    {R"({"version":1,"latest_block_height":5})", Code::InvalidFieldType, "$.'version'", kString},
                    {R"({"difficulty":1.5})", Code::InvalidFieldValue, "$.'difficulty'", kSigned},
                    {R"({"latest_block_height":"x"})", Code::InvalidFieldValue, "$.'latest_block_height'", kSigned},
                    {R"({"latest_block_height":null})", Code::MissingField, "$.'latest_block_height'",
                     "info response is missing latest_block_height"},
                });
    // The height may come as a numeric string. Every optional member stays empty when absent.
    const LiteInfoResult only = parseLiteInfo(R"({"latest_block_height":"812345"})");
    expectAccepted(only, LiteResponseKind::Info);
    EXPECT_EQ(only.info.latestBlockHeight, 812345);
    EXPECT_FALSE(only.info.chainName || only.info.version || only.info.vendor || only.info.difficulty ||
                 only.info.longestChain || only.info.notarized);
    // The unknown "extra" key is ignored rather than refused.
    const LiteInfoResult full = parseLiteInfo(
        R"({"chain_name":"main","version":"v1.2","vendor":"V","latest_block_height":10,"difficulty":7,)"
        R"("longestchain":11,"notarized":9,"extra":[1]})");
    expectAccepted(full, LiteResponseKind::Info);
    EXPECT_EQ(full.info.chainName, "main");
    EXPECT_EQ(full.info.version, "v1.2");
    EXPECT_EQ(full.info.vendor, "V");
    EXPECT_EQ(full.info.difficulty, 7);
    EXPECT_EQ(full.info.longestChain, 11);
    EXPECT_EQ(full.info.notarized, 9);
}

TEST(LiteParse, Height) {
    const char* bad = "height field is not an integer-compatible value";
    // A reply is a bare integer, a numeric string or an object. Other scalars such as 5.5 or "5 "
    // are refused as not an object. A present but invalid height field is refused rather than
    // passed over for a later field.
    runRefusals(parseLiteHeight, LiteResponseKind::Height,
                {
                    {"{}", Code::MissingField, "$", "height response has no recognized height field"},
                    {R"({"height":null})", Code::MissingField, "$", "height response has no recognized height field"},
                    {"[5]", Code::ExpectedObject, "$", kObject},
                    {"5.5", Code::ExpectedObject, "$", kObject},
                    {"\"5 \"", Code::ExpectedObject, "$", kObject},
                    {R"({"height":"abc","block_height":9})", Code::InvalidFieldValue, "$.'height'", bad},
                    {R"({"latest_block_height":true})", Code::InvalidFieldValue, "$.'latest_block_height'", bad},
                });
    struct Case {
        std::string text;
        std::int64_t height;
    };
    // A null height falls through to latest_block_height. A valid "8" in height wins over
    // latest_block_height 7. block_height is taken when it is the only field.
    for (const Case& c : std::vector<Case>{{"812345", 812345},
                                           {"\"812345\"", 812345},
                                           {"-3", -3},
                                           {R"({"height":null,"latest_block_height":7})", 7},
                                           {R"({"height":"8","latest_block_height":7})", 8},
                                           {R"({"block_height":12})", 12}}) {
        const LiteHeightResult r = parseLiteHeight(c.text);
        expectAccepted(r, LiteResponseKind::Height);
        EXPECT_EQ(r.height, c.height) << c.text;
    }
}

TEST(LiteParse, Balance) {
    const std::string four = R"({"tbalance":1,"zbalance":2,"unconfirmed":3,"verified_zbalance":4)";
    // All five fields are required, unsigned, and checked in a fixed order. With only zbalance
    // present, the missing tbalance is reported, and the four-field reply fails on
    // spendable_zbalance.
    runRefusals(parseLiteBalance, LiteResponseKind::Balance,
                {
                    {"[]", Code::ExpectedObject, "$", kObject},
                    {R"({"tbalance":-1})", Code::InvalidFieldValue, "$.'tbalance'", kUnsigned},
                    {R"({"tbalance":1.5})", Code::InvalidFieldValue, "$.'tbalance'", kUnsigned},
                    {R"({"tbalance":false})", Code::InvalidFieldValue, "$.'tbalance'", kUnsigned},
                    {R"({"tbalance":"-5"})", Code::InvalidFieldValue, "$.'tbalance'", kUnsigned},
                    {R"({"zbalance":1})", Code::MissingField, "$.'tbalance'", "missing required unsigned integer field"},
                    {four + "}", Code::MissingField, "$.'spendable_zbalance'", "missing required unsigned integer field"},
                });
    const LiteBalanceResult partial = parseLiteBalance(four + "}");
    // Parsing stops at the first bad field but keeps the values already stored, so a refused
    // result can hold partial data.
    EXPECT_EQ(partial.verifiedZbalance, 4u) << "fields before the failing one are stored";
    // spendable_zbalance arrives as a string, which the integer rule accepts.
    const LiteBalanceResult r = parseLiteBalance(four + R"(,"spendable_zbalance":"500000000"})");
    expectAccepted(r, LiteResponseKind::Balance);
    EXPECT_EQ(r.tbalance, 1u);
    EXPECT_EQ(r.zbalance, 2u);
    EXPECT_EQ(r.unconfirmed, 3u);
    EXPECT_EQ(r.verifiedZbalance, 4u);
    EXPECT_EQ(r.spendableZbalance, 500000000u);
}

TEST(LiteParse, Addresses) {
    // Both arrays are required, and each item must be a string. An item's path carries its index,
    // such as [1] for the second z address.
    runRefusals(parseLiteAddresses, LiteResponseKind::Addresses,
                {
                    {"\"zs1\"", Code::ExpectedObject, "$", kObject},
                    {R"({"z_addresses":["zs1",5],"t_addresses":[]})", Code::InvalidFieldType, "$.'z_addresses'[1]",
                     "expected a string array item"},
                    {R"({"z_addresses":[]})", Code::MissingField, "$.'t_addresses'", "missing required array field"},
                    {R"({"z_addresses":"zs1","t_addresses":[]})", Code::ExpectedArray, "$.'z_addresses'", kArray},
                });
    const LiteAddressesResult r = parseLiteAddresses(R"({"z_addresses":["zs1a","zs1b"],"t_addresses":[]})");
    expectAccepted(r, LiteResponseKind::Addresses);
    EXPECT_EQ(r.zAddresses, (std::vector<std::string>{"zs1a", "zs1b"}));
    EXPECT_TRUE(r.tAddresses.empty());
}

TEST(LiteParse, Notes) {
    const std::string note = R"({"address":"zs1","created_in_txid":"aa","value":5})";
    const std::string three = R"({"unspent_notes":[)" + note + R"(],"utxos":[],"pending_notes":[])";
    // The four arrays are read in order (unspent_notes, utxos, pending_notes, pending_utxos), and
    // the first fault is reported. For example, {"unspent_notes":[3]} fails on its element before
    // the missing utxos. Inside a note, created_in_txid and value are required, spent must be
    // boolean and created_in_block must be signed. Note paths name only the field.
    runRefusals(
        parseLiteNotes, LiteResponseKind::Notes,
        {
            {"[]", Code::ExpectedObject, "$", kObject},
            {three + "}", Code::MissingField, "$.'pending_utxos'", "missing required spendable output array"},
            {R"({"unspent_notes":[],"utxos":[)" + note + R"(,{"address":"t1","created_in_txid":"bb"}]})",
             Code::MissingField, "$.'value'", "missing required unsigned integer field"},
            {R"({"unspent_notes":[3]})", Code::ExpectedObject, "$.'unspent_notes'[0]", kObject},
            {R"({"unspent_notes":{}})", Code::ExpectedArray, "$.'unspent_notes'", kArray},
            {R"({"unspent_notes":[{"address":"zs1","created_in_txid":"aa","value":1,"spent":"no"}]})",
             Code::InvalidFieldType, "$.'spent'", "expected a boolean"},
            {R"({"unspent_notes":[{"address":"zs1","created_in_txid":"aa","created_in_block":1.5,"value":1}]})",
             Code::InvalidFieldValue, "$.'created_in_block'", kSigned},
            {R"({"unspent_notes":[{"address":"zs1","value":1}]})", Code::MissingField, "$.'created_in_txid'",
             "missing required string field"},
        });
    const LiteNotesResult partial = parseLiteNotes(three + "}");
    // Three arrays were filled before the missing pending_utxos stopped the parse.
    EXPECT_EQ(partial.notes.unspentNotes.size(), 1u) << "the first three arrays were filled";
    const LiteNotesResult r = parseLiteNotes(
        R"({"unspent_notes":[{"address":"zs1","created_in_txid":"aa","created_in_block":12,"value":"5"},)"
        R"({"address":"zs2","created_in_txid":"ab","value":6,"spent":true}],)"
        R"("utxos":[{"address":"t1","created_in_txid":"ac","value":7,"unconfirmed_spent":true}],)"
        R"("pending_notes":[)" +
        note + R"(],"pending_utxos":[)" + note + "]}");
    expectAccepted(r, LiteResponseKind::Notes);
    const LiteNotesSnapshot& n = r.notes;
    // value "5" as a string is accepted. A note is spendable unless marked spent or
    // unconfirmed_spent. Every pending note and pending utxo is pending and not spendable, and
    // each array sets its own kind.
    ASSERT_EQ(n.unspentNotes.size(), 2u);
    ASSERT_EQ(n.utxos.size(), 1u);
    ASSERT_EQ(n.pendingNotes.size(), 1u);
    ASSERT_EQ(n.pendingUtxos.size(), 1u);
    EXPECT_EQ(n.unspentNotes[0].txid, "aa");
    EXPECT_EQ(n.unspentNotes[0].createdInBlock, 12);
    EXPECT_EQ(n.unspentNotes[0].value, 5u);
    EXPECT_TRUE(n.unspentNotes[0].spendable);
    EXPECT_FALSE(n.unspentNotes[1].spendable) << "spent";
    EXPECT_FALSE(n.unspentNotes[1].createdInBlock.has_value());
    EXPECT_EQ(n.utxos[0].kind, LiteNoteKind::Utxo);
    EXPECT_FALSE(n.utxos[0].spendable) << "unconfirmed spent";
    for (const LiteNote* p : {&n.pendingNotes[0], &n.pendingUtxos[0]}) {
        EXPECT_TRUE(p->pending);
        EXPECT_FALSE(p->spendable);
    }
    EXPECT_EQ(n.pendingUtxos[0].kind, LiteNoteKind::PendingUtxo);
}

TEST(LiteParse, Transactions) {
    // The top level must be an array of objects. outgoing_metadata, when present and not null,
    // must be an array of objects, with paths such as $[1].outgoing_metadata[1]. A null value
    // makes the entry a receive, which then requires an address. The final row fails because
    // INT64_MAX plus the second value of 1 overflows the sum, though each value fits alone.
    runRefusals(parseLiteTransactions, LiteResponseKind::List,
                {
                    {"{}", Code::ExpectedArray, "$", kArray},
                    {"[4]", Code::ExpectedObject, "$[0]", kObject},
                    {R"([{"txid":"a","datetime":1,"outgoing_metadata":{}}])", Code::ExpectedArray,
                     "$[0].outgoing_metadata", kArray},
                    {R"([{"txid":"a","datetime":1,"address":"z","amount":1},{"txid":"b","datetime":1,)"
                     R"("outgoing_metadata":[{"address":"z","value":1},7]}])",
                     Code::ExpectedObject, "$[1].outgoing_metadata[1]", kObject},
                    {R"([{"txid":"a","datetime":1,"outgoing_metadata":null}])", Code::MissingField, "$.'address'",
                     "missing required string field"},
                    {R"([{"datetime":1}])", Code::MissingField, "$.'txid'", "missing required string field"},
                    {R"([{"txid":"a","datetime":1,"unconfirmed":"true"}])", Code::InvalidFieldType,
                     "$.'unconfirmed'", "expected a boolean"},
                    {R"([{"txid":"a","datetime":" 1 "}])", Code::InvalidFieldValue, "$.'datetime'", kSigned},
                    {R"([{"txid":"a","datetime":1,"address":"z","amount":1,"memo":5}])", Code::InvalidFieldType,
                     "$.'memo'", kString},
                    {R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"z","value":9223372036854775807},)"
                     R"({"address":"z","value":1}]}])",
                     Code::InvalidFieldValue, "$.'value'", kSigned},
                });
    // An empty list is a valid reply with no transactions.
    expectAccepted(parseLiteTransactions("[]"), LiteResponseKind::List);

    const LiteTransactionsResult r = parseLiteTransactions(
        R"([{"txid":"s0","datetime":" 100","outgoing_metadata":[]},)"
        R"({"txid":"s1","datetime":101,"block_height":50,"amount":99,"memo":"x","position":3,)"
        R"("outgoing_metadata":[{"address":"zs1a","value":3,"memo":"hi"},{"address":"t1b","value":"4"}]},)"
        R"({"txid":"r0","datetime":102,"unconfirmed":true,"outgoing_metadata":null,"address":"zs1c",)"
        R"("amount":250000000,"memo":"thanks","position":2}])");
    expectAccepted(r, LiteResponseKind::List);
    // An entry with outgoing_metadata is a send whose amount is the sum of its outputs (3 + 4 =
    // 7). Its own amount, memo and position are dropped, while block_height is kept. An entry with
    // null metadata is a receive that keeps its address, amount, memo and position. datetime "
    // 100" is accepted because the whitespace leads.
    ASSERT_EQ(r.transactions.size(), 3u);
    const LiteTransaction& s0 = r.transactions[0];
    EXPECT_EQ(s0.kind, LiteTxKind::Send);
    EXPECT_EQ(s0.datetime, 100);
    EXPECT_EQ(s0.amount, 0);
    EXPECT_TRUE(s0.outputs.empty());
    const LiteTransaction& s1 = r.transactions[1];
    EXPECT_EQ(s1.kind, LiteTxKind::Send);
    EXPECT_EQ(s1.amount, 7) << "the outputs' sum; its own amount is ignored";
    EXPECT_TRUE(s1.memo.empty());
    EXPECT_FALSE(s1.position.has_value());
    EXPECT_EQ(s1.blockHeight, 50);
    ASSERT_EQ(s1.outputs.size(), 2u);
    EXPECT_EQ(s1.outputs[0].address, "zs1a");
    EXPECT_EQ(s1.outputs[0].memo, "hi");
    EXPECT_EQ(s1.outputs[1].value, 4);
    EXPECT_TRUE(s1.outputs[1].memo.empty());
    const LiteTransaction& r0 = r.transactions[2];
    EXPECT_EQ(r0.kind, LiteTxKind::Receive);
    EXPECT_TRUE(r0.unconfirmed);
    EXPECT_EQ(r0.address, "zs1c");
    EXPECT_EQ(r0.amount, 250000000);
    EXPECT_EQ(r0.memo, "thanks");
    EXPECT_EQ(r0.position, 2);
    EXPECT_FALSE(r0.blockHeight.has_value());
}

TEST(LiteParse, SyncStatus) {
    // syncing must be a string when present. Only "true" or "1" make both block counts required
    // and unsigned.
    runRefusals(parseLiteSyncStatus, LiteResponseKind::SyncStatus,
                {
                    {"[]", Code::ExpectedObject, "$", kObject},
                    {R"({"syncing":true})", Code::InvalidFieldType, "$.'syncing'", kString},
                    {R"({"syncing":"true"})", Code::MissingField, "$.'synced_blocks'",
                     "missing required unsigned integer field"},
                    {R"({"syncing":"1","synced_blocks":1,"total_blocks":-2})", Code::InvalidFieldValue,
                     "$.'total_blocks'", kUnsigned},
                });
    struct Case {
        std::string text;
        std::uint64_t synced;
        std::uint64_t total;
        double progress;
        bool complete;
    };
    // Any other syncing value, or none, reports 0 and 0 blocks, progress 1.0 and a complete sync,
    // whatever counts are given. "TRUE" falls in this group. While syncing, progress is
    // synced/total capped at 1.0: 25/100 gives 0.25, 150/100 gives 1.0 and 0/0 gives 0.0. complete
    // stays false even at 150/100.
    const std::vector<Case> cases = {
        {"{}", 0, 0, 1.0, true},
        {R"({"syncing":null})", 0, 0, 1.0, true},
        {R"({"syncing":"false","synced_blocks":5,"total_blocks":9})", 0, 0, 1.0, true},
        {R"({"syncing":"TRUE","synced_blocks":5,"total_blocks":9})", 0, 0, 1.0, true},
        {R"({"syncing":""})", 0, 0, 1.0, true},
        {R"({"syncing":"true","synced_blocks":150,"total_blocks":100})", 150, 100, 1.0, false},
        {R"({"syncing":"1","synced_blocks":0,"total_blocks":0})", 0, 0, 0.0, false},
        {R"({"syncing":"true","synced_blocks":25,"total_blocks":"100"})", 25, 100, 0.25, false},
    };
    for (const Case& c : cases) {
        const LiteSyncStatusResult r = parseLiteSyncStatus(c.text);
        SCOPED_TRACE(c.text);
        expectAccepted(r, LiteResponseKind::SyncStatus);
        EXPECT_EQ(r.syncedBlocks, c.synced);
        EXPECT_EQ(r.totalBlocks, c.total);
        EXPECT_DOUBLE_EQ(r.progress, c.progress);
        EXPECT_EQ(r.complete, c.complete);
    }
}

TEST(LiteParse, NamesAndPaths) {
    // Kind names are lowercase snake case. A cast value with no name yields "unknown".
    EXPECT_STREQ(liteResponseKindName(LiteResponseKind::List), "list");
    EXPECT_STREQ(liteResponseKindName(LiteResponseKind::SyncStatus), "syncstatus");
    EXPECT_STREQ(liteResponseKindName(static_cast<LiteResponseKind>(7)), "unknown");
    EXPECT_STREQ(liteParseErrorCodeName(Code::InvalidFieldValue), "invalid_field_value");
    EXPECT_STREQ(liteParseErrorCodeName(static_cast<Code>(-1)), "unknown");
    EXPECT_STREQ(liteNoteKindName(LiteNoteKind::PendingUtxo), "pending_utxo");
    EXPECT_STREQ(liteNoteKindName(static_cast<LiteNoteKind>(4)), "unknown");
    EXPECT_STREQ(liteTxKindName(LiteTxKind::Send), "send");
    EXPECT_STREQ(liteTxKindName(LiteTxKind::Receive), "receive");
    EXPECT_STREQ(liteTxKindName(LiteTxKind::Unknown), "unknown");
    // Field paths quote the key after "$.", and index paths append the index in brackets to the
    // given path.
    EXPECT_EQ(liteFieldPath("tbalance"), "$.'tbalance'");
    EXPECT_EQ(liteIndexPath("$.'z_addresses'", 2), "$.'z_addresses'[2]");
}

}  // namespace
}  // namespace quorvex::wallet
