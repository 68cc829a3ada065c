// The encrypted chat database on files of its own: one wallet's rows, the
// tombstones, damaged rows, the locked store, a folder that cannot be made,
// file modes, and the fixed values no release may change.
#include "chat/chat_store.h"

#include "log_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvex::chat {
namespace {

// Exercises ChatStore against a real SQLite file in a fresh temporary folder. Each test builds a
// store on path(), unlocks it with a secret, and writes and reads ChatMessage rows. It then checks
// the results through the store's own calls and through RawDb, a second connection that reads,
// rewrites and inserts raw rows. Damaged rows are sealed by hand with the same key derivation and
// additional data the store exposes, so loadMessages can be shown to skip them without deleting
// them. Other tests pin the message JSON layout, the tombstone rules, the locked state, file
// modes, and how an unreadable database file is set aside.
constexpr const char* kSecret = "abandon ability able about above absent absorb abstract absurd abuse access accident";

// The body is derived from the txid, so bodies() can be compared by txid alone. Position defaults
// to 0, which is why tests find a row with dedupHash(txid, 0).
ChatMessage message(const std::string& txid, const std::string& cid, std::int64_t ts, std::uint64_t pos = 0) {
    ChatMessage m;
    m.txid = txid;
    m.cid = cid;
    m.timestamp = ts;
    m.position = pos;
    m.peerAddress = "zs1peer";
    m.peerKey = std::string(64, 'a');
    m.body = "the body of " + txid;
    return m;
}

// Keeps only the bodies, in the order loadMessages returned them, so one vector comparison checks
// both content and row order.
std::vector<std::string> bodies(const std::vector<ChatMessage>& list) {
    std::vector<std::string> out;
    for (const ChatMessage& m : list) out.push_back(m.body);
    return out;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, which
// the journal check in the damaged-file test relies on.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A second connection to the database, for looking at and damaging rows.
class RawDb {
public:
    // Opens the same file as the store on a separate connection, so it sees what the store has
    // committed. The destructor closes it.
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // On failure the SQL text is printed with the assertion. The assertion returns only from this
    // helper, not from the calling test.
    void exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Returns the first column of the first row. When no row matches it returns -1, so a missing
    // row cannot be mistaken for a count of 0.
    std::int64_t integer(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
    // Copies the first column of the first row as bytes. When no row matches, the vector stays
    // empty.
    std::vector<unsigned char> blob(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        std::vector<unsigned char> out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
            out.assign(p, p + sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Replaces only the ciphertext of the row with this dedup hash, leaving its nonce and wallet
    // tag as they were. SQLITE_TRANSIENT makes SQLite copy the bytes before the vector can go
    // away.
    void setPayload(const std::string& hash, const std::vector<unsigned char>& payload) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "UPDATE chat_messages SET payload = ? WHERE dedup_hash = ?", -1, &st, nullptr);
        sqlite3_bind_blob(st, 1, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    // Binds the four columns in table order: wallet tag, dedup hash, nonce, payload. Any text
    // serves as the hash, so hand-made rows carry readable names such as "array".
    void insert(const std::string& tag, const std::string& hash, const std::vector<unsigned char>& nonce,
                const std::vector<unsigned char>& payload) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO chat_messages VALUES (?, ?, ?, ?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, tag.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        // An empty blob, not NULL: the columns are NOT NULL.
        static const unsigned char none = 0;
        sqlite3_bind_blob(st, 3, nonce.empty() ? &none : nonce.data(), static_cast<int>(nonce.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 4, payload.empty() ? &none : payload.data(), static_cast<int>(payload.size()),
                          SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }

private:
    sqlite3* db_ = nullptr;
};

// A fresh TempDir per test. The database sits in a "data" subfolder that the store has to create
// itself; the file-mode test checks that folder's mode.
class ChatStoreTest : public ::testing::Test {
protected:
    std::string path() const { return (dir / "data" / "chat_messages.sqlite").string(); }
    test::TempDir dir;
};

// If a label, the key derivation or the additional-data layout changed, rows written earlier would
// no longer open. The size check follows from the layout: the 28-character row label plus the 64
// hex digits of walletTag gives 92 bytes.
TEST_F(ChatStoreTest, KnownAnswersPinTheLabels) {
    // Computed outside this code: BLAKE2b-256 of the secret keyed with each
    // label, and of "ab12:1" keyed with the storage key.
    ChatStore store(path());
    ASSERT_TRUE(store.unlock(kSecret));
    EXPECT_EQ(store.walletTag(), "dc0ba50dc602cf52074ed0768a69a65e603ce4a06e005ef369214194cfb59e44");
    EXPECT_EQ(store.dedupHash("ab12", 1), "44596547dc5454fda6cf6b31740289f2088516c91bcfb053816aa3a4a5468195");
    EXPECT_EQ(store.additionalData().size(), 92u);
    EXPECT_EQ(store.additionalData(), "Corvalune chat sealed row v1" + store.walletTag());
    EXPECT_EQ(ChatStore::kStorageLabel, "Corvalune chat store key v1");
    EXPECT_EQ(ChatStore::kWalletIdLabel, "Corvalune chat wallet tag v1");
}

// Keys come out in sorted order under short names. Outgoing, Cont and Failed each encode as 1. The
// largest uint64 position and a negative timestamp both survive the round trip unchanged.
TEST_F(ChatStoreTest, MessageJsonLayout) {
    ChatMessage m = message("t1", "c1", -7, 18446744073709551615ull);
    m.direction = ChatDirection::Outgoing;
    m.kind = ChatMemoKind::Cont;
    m.delivery = ChatDeliveryState::Failed;
    const std::string text = ChatStore::encodeMessage(m);
    EXPECT_EQ(text, "{\"b\":\"the body of t1\",\"cid\":\"c1\",\"d\":1,\"dl\":1,\"k\":1,\"p\":\"" + std::string(64, 'a') +
                        "\",\"pos\":18446744073709551615,\"ts\":-7,\"txid\":\"t1\",\"z\":\"zs1peer\"}");
    ChatMessage back;
    ASSERT_TRUE(ChatStore::decodeMessage(text, back));
    EXPECT_EQ(back, m);

    struct Case {
        const char* name;
        const char* json;
        bool ok;
    };
    // decodeMessage rejects anything but a single JSON object, and any member of the wrong type or
    // range. It accepts an empty object, leaving every member at its default, and accepts "dl"
    // given as a boolean.
    for (const Case& c : {Case{"array", "[1]", false}, Case{"not JSON", "{", false},
                          Case{"trailing text", "{} x", false}, Case{"d as text", "{\"d\":\"1\"}", false},
                          Case{"pos negative", "{\"pos\":-1}", false}, Case{"ts fraction", "{\"ts\":1.5}", false},
                          Case{"b number", "{\"b\":3}", false}, Case{"dl true", "{\"dl\":true}", true},
                          Case{"empty object", "{}", true}}) {
        ChatMessage out;
        EXPECT_EQ(ChatStore::decodeMessage(c.json, out), c.ok) << c.name;
    }
    // A boolean true in "dl" is read as Failed, matching the numeric 1 written for Failed.
    ChatMessage flag;
    ASSERT_TRUE(ChatStore::decodeMessage("{\"dl\":true}", flag));
    EXPECT_EQ(flag.delivery, ChatDeliveryState::Failed);
    // Odd bytes in a body are written, not refused.
    ChatMessage odd = message("t2", "c1", 1);
    odd.body = "bad \xFF byte";
    ChatMessage oddBack;
    // Only the success of the round trip is checked here; the body after decoding is not compared.
    EXPECT_TRUE(ChatStore::decodeMessage(ChatStore::encodeMessage(odd), oddBack));
}

// Rows are scoped by wallet tag. Unlocking the same open store with another secret switches the
// tag: the first wallet's rows vanish, and the same txid is accepted again as a separate row.
// Unlocking back restores exactly the original two rows.
TEST_F(ChatStoreTest, OneWalletsRowsAndAnother) {
    {
        ChatStore store(path());
        ASSERT_TRUE(store.unlock(kSecret));
        EXPECT_TRUE(store.insertMessage(message("t1", "c1", 10)));
        EXPECT_TRUE(store.insertMessage(message("t2", "c1", 11, 1)));
    }
    ChatStore store(path());
    ASSERT_TRUE(store.unlock(kSecret));
    const std::string tag = store.walletTag();
    EXPECT_EQ(bodies(store.loadMessages()), (std::vector<std::string>{"the body of t1", "the body of t2"}));
    // Load order follows insertion order here, and position 1 is kept through sealing and
    // decoding.
    EXPECT_EQ(store.loadMessages()[1].position, 1u);

    ASSERT_TRUE(store.unlock("another wallet"));
    EXPECT_NE(store.walletTag(), tag);
    EXPECT_TRUE(store.loadMessages().empty());
    EXPECT_TRUE(store.insertMessage(message("t1", "c1", 10)));  // the same txid is another row there

    ASSERT_TRUE(store.unlock(kSecret));
    EXPECT_EQ(store.walletTag(), tag);
    EXPECT_EQ(store.loadMessages().size(), 2u);
}

// insertMessage refuses a row whose dedup hash already exists and leaves it untouched.
// upsertMessage re-seals it in place, so "b" keeps its place between "a" and "c".
TEST_F(ChatStoreTest, InsertKeepsAndUpsertReplacesInPlace) {
    ChatStore store(path());
    ASSERT_TRUE(store.unlock(kSecret));
    for (const char* t : {"a", "b", "c"}) ASSERT_TRUE(store.insertMessage(message(t, "c1", 1)));
    RawDb raw(path());
    const std::string hashB = store.dedupHash("b", 0);
    // The rowid is captured to show the upsert updates the row in place. A delete followed by an
    // insert would give a new rowid and move "b" to the end of the load order.
    const std::int64_t rowid = raw.integer("SELECT rowid FROM chat_messages WHERE dedup_hash = '" + hashB + "'");
    const std::vector<unsigned char> nonce = raw.blob("SELECT nonce FROM chat_messages WHERE dedup_hash = '" + hashB + "'");

    ChatMessage changed = message("b", "c1", 1);
    changed.body = "edited";
    EXPECT_FALSE(store.insertMessage(changed));
    // The nonce is unchanged, so the refused insert did not re-seal the row.
    EXPECT_EQ(raw.blob("SELECT nonce FROM chat_messages WHERE dedup_hash = '" + hashB + "'"), nonce);
    EXPECT_EQ(bodies(store.loadMessages())[1], "the body of b");

    EXPECT_TRUE(store.upsertMessage(changed));
    EXPECT_EQ(raw.integer("SELECT rowid FROM chat_messages WHERE dedup_hash = '" + hashB + "'"), rowid);
    // A fresh nonce shows the row was sealed again rather than left as it was.
    EXPECT_NE(raw.blob("SELECT nonce FROM chat_messages WHERE dedup_hash = '" + hashB + "'"), nonce);
    EXPECT_EQ(bodies(store.loadMessages()), (std::vector<std::string>{"the body of a", "edited", "the body of c"}));
}

// deleteMessages(list, true) removes rows and records tombstones that make insertMessage refuse
// the same message, even after a reopen. With false it only removes the rows. clearWallet drops
// the wallet's rows and its tombstones, both in memory and on disk.
TEST_F(ChatStoreTest, TombstonesBlockInsertsAndSurviveARestart) {
    const ChatMessage a = message("a", "c1", 1), b = message("b", "c1", 2);
    {
        ChatStore store(path());
        ASSERT_TRUE(store.unlock(kSecret));
        ASSERT_TRUE(store.insertMessage(a));
        ASSERT_TRUE(store.insertMessage(b));
        // An empty list succeeds while the store is unlocked; the locked-store test shows it fails
        // when locked.
        EXPECT_TRUE(store.deleteMessages({}, true));
        ASSERT_TRUE(store.deleteMessages({a}, true));
        ASSERT_TRUE(store.deleteMessages({b}, false));
        EXPECT_TRUE(store.isDeleted(a));
        EXPECT_FALSE(store.isDeleted(b));
        EXPECT_FALSE(store.insertMessage(a));
        EXPECT_TRUE(store.insertMessage(b));  // no tombstone: it may come back
        EXPECT_TRUE(store.loadMessages().size() == 1);
    }
    ChatStore store(path());
    ASSERT_TRUE(store.unlock(kSecret));
    EXPECT_TRUE(store.isDeleted(a));
    EXPECT_FALSE(store.insertMessage(a));
    // upsertMessage ignores the tombstone. The count of 2 is "b" from before the restart plus "a"
    // written again.
    EXPECT_TRUE(store.upsertMessage(a));  // the send path's write is not held back
    EXPECT_EQ(store.loadMessages().size(), 2u);

    store.clearWallet();
    EXPECT_FALSE(store.isDeleted(a));
    EXPECT_TRUE(store.loadMessages().empty());
    ChatStore reopened(path());
    ASSERT_TRUE(reopened.unlock(kSecret));
    EXPECT_FALSE(reopened.isDeleted(a));
}

// Adds hand-made rows under the wallet's own tag, each failing one check: a sealed JSON array, a
// 23-byte nonce, a 15-byte payload shorter than the 16-byte tag, an empty row, a row copied under
// another tag, and a payload with one flipped bit. loadMessages skips them all. The file then
// holds 9 rows: good, flip, array, nonce23, payload15, empty, sparse, sending and the copy.
TEST_F(ChatStoreTest, DamagedRowsAreSkippedAndLeftInTheFile) {
    ChatStore store(path());
    ASSERT_TRUE(store.unlock(kSecret));
    ASSERT_TRUE(store.insertMessage(message("good", "c1", 1)));
    ASSERT_TRUE(store.insertMessage(message("flip", "c1", 2)));

    // The storage key as the store derives it, to seal rows of our own.
    std::array<unsigned char, 32> key{};
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(kSecret), std::strlen(kSecret),
                       reinterpret_cast<const unsigned char*>(ChatStore::kStorageLabel.data()),
                       ChatStore::kStorageLabel.size());
    const std::string ad = store.additionalData();
    // Seals text with XChaCha20-Poly1305 under a random 24-byte nonce, using the store's
    // additional data, so the output is the text length plus 16 bytes. The nonce is overwritten on
    // each call, so each insert must take it before the next seal.
    const auto seal = [&](const std::string& text, std::vector<unsigned char>& nonce) {
        nonce.assign(24, 0);
        randombytes_buf(nonce.data(), nonce.size());
        std::vector<unsigned char> out(text.size() + 16);
        crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                                                   text.size(), reinterpret_cast<const unsigned char*>(ad.data()),
                                                   ad.size(), nullptr, nonce.data(), key.data());
        return out;
    };
    RawDb raw(path());
    const std::string tag = store.walletTag();
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> sealedArray = seal("[1,2]", nonce);
    raw.insert(tag, "array", nonce, sealedArray);
    std::vector<unsigned char> shortNonce(23, 1);
    // The payload was sealed with a 24-byte nonce, but the row stores shortNonce, so the nonce
    // length check rejects it.
    raw.insert(tag, "nonce23", shortNonce, seal("{}", nonce));
    // Reuses the nonce from the previous seal. Fifteen bytes cannot hold the 16-byte tag, so this
    // row can never authenticate.
    raw.insert(tag, "payload15", nonce, std::vector<unsigned char>(15, 2));
    raw.insert(tag, "empty", {}, {});
    // Carries only txid and cid, so it loads with defaults: position 0 and delivery Sent.
    std::vector<unsigned char> sparse = seal("{\"txid\":\"sparse\",\"cid\":\"c2\"}", nonce);
    raw.insert(tag, "sparse", nonce, sparse);
    // Saved as Sending with no operation id and no sent txid, which decodes as Failed.
    ChatMessage sending = message("sending", "c3", 3);
    sending.delivery = ChatDeliveryState::Sending;
    std::vector<unsigned char> sendingRow = seal(ChatStore::encodeMessage(sending), nonce);
    raw.insert(tag, "sending", nonce, sendingRow);
    // A good row copied under another wallet's tag does not open there.
    raw.exec("INSERT INTO chat_messages SELECT '" + std::string(64, 'f') +
             "', dedup_hash, nonce, payload FROM chat_messages WHERE dedup_hash = '" + store.dedupHash("good", 0) + "'");
    const std::string flipHash = store.dedupHash("flip", 0);
    std::vector<unsigned char> flipped = raw.blob("SELECT payload FROM chat_messages WHERE dedup_hash = '" + flipHash + "'");
    ASSERT_FALSE(flipped.empty());
    // Flipping one bit in the middle of the ciphertext makes authentication fail for that row
    // alone.
    flipped[flipped.size() / 2] ^= 0x01;
    raw.setPayload(flipHash, flipped);

    const std::vector<ChatMessage> loaded = store.loadMessages();
    std::vector<std::string> ids;
    for (const ChatMessage& m : loaded) ids.push_back(m.txid);
    // The three surviving rows keep their insertion order.
    EXPECT_EQ(ids, (std::vector<std::string>{"good", "sparse", "sending"}));
    EXPECT_EQ(loaded[1].position, 0u);
    EXPECT_EQ(loaded[1].delivery, ChatDeliveryState::Sent);  // no "dl": 0
    // Stored while it was being sent: comes back failed, the row untouched.
    EXPECT_EQ(loaded[2].delivery, ChatDeliveryState::Failed);
    // The change to Failed happens only when the row is decoded; the stored payload stays byte for
    // byte the same.
    EXPECT_EQ(raw.blob("SELECT payload FROM chat_messages WHERE dedup_hash = 'sending'"), sendingRow);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM chat_messages"), 9);  // nothing was deleted
}

// Before unlock, and again after lock(), every write fails, reads come back empty and isDeleted is
// false. lock() clears the tag but leaves the database open, so unlocking again finds the
// tombstone written earlier.
TEST_F(ChatStoreTest, LockedStoreAnswers) {
    ChatStore store(path());
    const ChatMessage m = message("t1", "c1", 1);
    EXPECT_FALSE(store.isUnlocked());
    EXPECT_FALSE(store.insertMessage(m));
    EXPECT_FALSE(store.upsertMessage(m));
    EXPECT_FALSE(store.deleteMessages({m}, true));
    // The same empty list that succeeds when unlocked fails here, so the locked check comes before
    // the empty-list shortcut.
    EXPECT_FALSE(store.deleteMessages({}, true));
    EXPECT_TRUE(store.loadMessages().empty());
    EXPECT_FALSE(store.isDeleted(m));

    ASSERT_TRUE(store.unlock(kSecret));
    ASSERT_TRUE(store.insertMessage(m));
    ASSERT_TRUE(store.deleteMessages({m}, true));
    store.lock();
    EXPECT_TRUE(store.walletTag().empty());
    EXPECT_FALSE(store.isDeleted(m));
    EXPECT_FALSE(store.insertMessage(m));
    EXPECT_TRUE(store.loadMessages().empty());
    ASSERT_TRUE(store.unlock(kSecret));  // the database stayed open
    EXPECT_TRUE(store.isDeleted(m));
}

// A regular file sits where the "data" folder would be created, so making the folder fails. open,
// exec and unlock then all fail, every other call answers as if locked, and the failure is logged.
TEST_F(ChatStoreTest, AFolderThatCannotBeMadeFailsEveryCall) {
    {
        // The temporary stream is closed when this statement ends, before the store tries to use
        // the path.
        std::ofstream(dir / "file") << "x";
    }
    test::LogCapture log;
    ChatStore store((dir / "file" / "chat_messages.sqlite").string());
    EXPECT_FALSE(store.open());
    EXPECT_FALSE(store.exec("SELECT 1"));
    EXPECT_FALSE(store.unlock(kSecret));
    EXPECT_FALSE(store.isUnlocked());
    EXPECT_TRUE(store.walletTag().empty());
    EXPECT_FALSE(store.insertMessage(message("t1", "c1", 1)));
    EXPECT_TRUE(store.loadMessages().empty());
    EXPECT_TRUE(log.hasPrefix("Failed to create chat database directory: "));
}

// The folder must be mode 0700 and the database and its -wal and -shm files mode 0600. The store
// is still open, so the journal files exist. Their bytes together must not contain the txid, body,
// cid, peer address or tombstoned txid in clear text.
TEST_F(ChatStoreTest, FilesAreOwnerOnlyAndHoldNoClearText) {
    ChatStore store(path());
    ASSERT_TRUE(store.unlock(kSecret));
    ChatMessage m = message("4f1c0ffee5badc0ffee5badc0ffee5ba", "conversation-seven", 1);
    m.body = "meet me at the old harbour";
    ASSERT_TRUE(store.insertMessage(m));
    // This tombstone is for a message that was never inserted. Its txid must still not appear in
    // clear in any of the files.
    ASSERT_TRUE(store.deleteMessages({message("gone-message-txid", "c1", 1)}, true));

    struct stat folder {};
    ASSERT_EQ(::stat((dir / "data").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    std::string bytes;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string file = path() + suffix;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
        bytes += readFile(file);
    }
    for (const std::string& clear : {m.txid, m.body, m.cid, std::string("zs1peer"), std::string("gone-message-txid")})
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    // The wallet tag is stored as plain text, so finding it shows the byte search over the three
    // files does find text that is there.
    EXPECT_NE(bytes.find(store.walletTag()), std::string::npos);
}

// A message stored as Sending comes back as Sending only if it carries an operation id or a sent
// txid that can be checked. Without either it comes back as Failed. The "op" and "tx" keys are
// written only when their value is non-empty.
TEST_F(ChatStoreTest, SendingComesBackFailedUnlessTheNodeCanBeAskedAboutIt) {
    struct Case {
        const char* name;
        std::string operationId, sentTxid;
        ChatDeliveryState loaded;
    };
    const std::vector<Case> cases = {
        {"neither", "", "", ChatDeliveryState::Failed},
        {"an operation", "opid-1", "", ChatDeliveryState::Sending},
        {"a transaction", "", "ab12", ChatDeliveryState::Sending},
        {"both", "opid-1", "ab12", ChatDeliveryState::Sending},
    };
    for (const Case& k : cases) {
        ChatMessage m = message("out:1", "c1", 1);
        m.direction = ChatDirection::Outgoing;
        m.delivery = ChatDeliveryState::Sending;
        m.operationId = k.operationId;
        m.sentTxid = k.sentTxid;
        const std::string text = ChatStore::encodeMessage(m);
        EXPECT_EQ(text.find("\"op\"") != std::string::npos, !k.operationId.empty()) << k.name;
        EXPECT_EQ(text.find("\"tx\"") != std::string::npos, !k.sentTxid.empty()) << k.name;
        ChatMessage back;
        ASSERT_TRUE(ChatStore::decodeMessage(text, back)) << k.name;
        EXPECT_EQ(back.delivery, k.loaded) << k.name;
        EXPECT_EQ(back.operationId, k.operationId) << k.name;
        EXPECT_EQ(back.sentTxid, k.sentTxid) << k.name;
    }
    // Rows without the new members keep their old form.
    EXPECT_EQ(ChatStore::encodeMessage(message("t", "c", 1)),
              R"({"b":"the body of t","cid":"c","d":0,"dl":0,"k":0,"p":")" + std::string(64, 'a') +
                  R"(","pos":0,"ts":1,"txid":"t","z":"zs1peer"})");
    ChatMessage wrongType;
    // "op" must be a string; a number makes the whole decode fail.
    EXPECT_FALSE(ChatStore::decodeMessage(R"({"op":5})", wrongType));
}

// savePin replaces the value saved for an address and keeps that address at its first position in
// loadPins. Pins are scoped by wallet tag. A pin row copied into the message table does not decode
// as a message. Neither the address nor the key appears in clear in the files.
TEST_F(ChatStoreTest, PinsAreSealedApartFromMessages) {
    ChatStore store(path());
    ASSERT_TRUE(store.unlock(kSecret));
    const std::string key(64, 'd');
    ASSERT_TRUE(store.savePin("zs1pinnedcontactaddress", key));
    ASSERT_TRUE(store.savePin("zs1pinnedcontactaddress", std::string(64, 'e')));  // written over
    ASSERT_TRUE(store.savePin("zs1another", key));
    std::vector<std::pair<std::string, std::string>> pins = store.loadPins();
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0], std::make_pair(std::string("zs1pinnedcontactaddress"), std::string(64, 'e')));
    EXPECT_EQ(pins[1], std::make_pair(std::string("zs1another"), key));
    // A pin's row moved among the messages does not open as a message.
    RawDb raw(path());
    // Columns are copied by position: wallet_tag, address_hash, nonce and payload fill the message
    // table's four columns.
    raw.exec("INSERT INTO chat_messages SELECT wallet_tag, address_hash, nonce, payload FROM chat_pins");
    EXPECT_TRUE(store.loadMessages().empty());
    // Another wallet sees none of them.
    ChatStore other(path());
    ASSERT_TRUE(other.unlock("another wallet's secret"));
    EXPECT_TRUE(other.loadPins().empty());
    // Both stores are closed before the files are read. Only the main file and the -wal file are
    // searched here.
    store.close();
    other.close();
    std::string bytes;
    for (const char* suffix : {"", "-wal"}) bytes += readFile(path() + suffix);
    EXPECT_EQ(bytes.find("zs1pinnedcontactaddress"), std::string::npos);
    EXPECT_EQ(bytes.find(key), std::string::npos);
}

// A chat database that SQLite cannot read is kept under a dated name with
// its journal files, and a fresh one takes its place.
TEST_F(ChatStoreTest, DamagedFileIsSetAsideForAFreshOne) {
    // A good database of some pages to cut short.
    std::string good;
    {
        // Two hundred rows make the file larger than 16384 bytes, so cutting it in half drops
        // whole pages.
        ChatStore store(path());
        ASSERT_TRUE(store.unlock(kSecret));
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(store.insertMessage(message("t" + std::to_string(i), "c1", i)));
        store.close();
        good = readFile(path());
        ASSERT_GT(good.size(), 16384u);
    }
    std::string random(40000, '\0');
    randombytes_buf(random.data(), random.size());
    struct Case {
        const char* name;
        std::string bytes;
        bool withWal;
    };
    const std::vector<Case> cases = {
        {"random bytes", random, false},
        {"random bytes with a journal", random, true},
        {"cut to its first half", good.substr(0, good.size() / 2), false},
        {"cut inside its header", good.substr(0, 60), false},
    };
    for (const Case& k : cases) {
        std::filesystem::remove_all(dir / "data");
        std::filesystem::create_directories(dir / "data");
        {
            std::ofstream(path(), std::ios::binary) << k.bytes;
            if (k.withWal) std::ofstream(path() + "-wal", std::ios::binary) << "not a journal";
        }
        test::LogCapture log;
        ChatStore store(path());
        // Unlock may succeed on a damaged file and the damage may only show when rows are read, or
        // unlock may fail. Either way damaged() must be true afterwards.
        if (store.unlock(kSecret)) store.loadMessages();
        ASSERT_TRUE(store.damaged()) << k.name;
        EXPECT_FALSE(store.damageText().empty()) << k.name;
        EXPECT_FALSE(store.insertMessage(message("new", "c2", 1))) << k.name << ": nothing written into it";

        std::string keptAs, error;
        // The damaged file is renamed to path() plus ".corrupt-" and a suffix, with its bytes
        // unchanged, and the new name is returned through keptAs.
        ASSERT_TRUE(store.setAsideDamaged(keptAs, error)) << k.name << ": " << error;
        EXPECT_EQ(keptAs.rfind(path() + ".corrupt-", 0), 0u) << keptAs;
        EXPECT_EQ(readFile(keptAs), k.bytes) << k.name << ": kept as it was";
        // SQLite drops a journal that is not one when it lets go of the
        // file; one it left would have gone with the file. None stays beside
        // the fresh one.
        EXPECT_NE(readFile(path() + "-wal"), "not a journal") << k.name;
        EXPECT_FALSE(store.damaged());

        // After setAsideDamaged the store may already be unlocked on the fresh file, or may still
        // need unlocking.
        if (!store.isUnlocked()) {
            ASSERT_TRUE(store.unlock(kSecret)) << k.name;
        }
        ASSERT_TRUE(store.insertMessage(message("new", "c2", 1))) << k.name;
        EXPECT_EQ(bodies(store.loadMessages()), std::vector<std::string>{"the body of new"}) << k.name;
        EXPECT_FALSE(store.damaged()) << k.name;
        store.close();
        // A second damage the same second gets a name of its own.
        std::ofstream(path(), std::ios::binary) << k.bytes;
        ChatStore again(path());
        if (again.unlock(kSecret)) again.loadMessages();
        ASSERT_TRUE(again.damaged()) << k.name;
        std::string keptAgain;
        ASSERT_TRUE(again.setAsideDamaged(keptAgain, error)) << k.name;
        EXPECT_NE(keptAgain, keptAs);
    }
}

}  // namespace
}  // namespace quorvex::chat
