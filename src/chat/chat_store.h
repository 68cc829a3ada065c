#pragma once
// The encrypted chat database: chat_messages.sqlite in the program data
// folder holds the messages of every wallet opened on this computer. Each row
// is keyed by a wallet tag and a dedup hash, both derived from the wallet's
// chat secret, and holds the message JSON sealed with XChaCha20-Poly1305, so
// the file shows neither texts, txids nor which wallet a row belongs to. A
// second table keeps tombstones of deleted messages, so harvesting the same
// memos again does not bring them back.
//
// The labels, statements and message JSON are a stored format: changing any
// of them makes existing databases unreadable. A third table holds the keys
// pinned for contacts' addresses; older builds leave it alone. Main thread only; nothing
// here throws. Rows that do not open are skipped and left in the file.
#include "chat/chat_messages.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct sqlite3;

namespace quorvex::chat {

// chat_messages.sqlite in the program data folder.
std::string chatDatabasePath();

class ChatStore {
public:
    // BLAKE2b keys of the storage key and the wallet id, and the start of
    // every row's additional data. Never change them.
    static constexpr std::string_view kStorageLabel = "Corvalune chat store key v1";
    static constexpr std::string_view kWalletIdLabel = "Corvalune chat wallet tag v1";
    static constexpr std::string_view kAdditionalDataPrefix = "Corvalune chat sealed row v1";
    static_assert(kStorageLabel.size() == 27);
    static_assert(kWalletIdLabel.size() == 28);
    static_assert(kAdditionalDataPrefix.size() == 28);
    static constexpr std::size_t kKeyBytes = 32;
    static constexpr std::size_t kNonceBytes = 24;
    static constexpr std::size_t kTagBytes = 16;

    // Opens nothing yet.
    ChatStore();
    explicit ChatStore(std::string path);
    // Wipes the key, forgets the wallet and closes the database.
    ~ChatStore();
    ChatStore(const ChatStore&) = delete;
    ChatStore& operator=(const ChatStore&) = delete;

    // Opens the database once (folder 0700, files 0600, WAL, tables); a file
    // SQLite calls damaged leaves it closed with damaged() set.
    bool open();
    // One statement without parameters; failures are logged.
    bool exec(const char* sql);
    bool createTables();

    // Derives the storage key and wallet tag from the chat secret, opens the
    // database and reloads the tombstones; false leaves the store locked.
    bool unlock(std::string_view secret);
    // Forgets key, tag and tombstones; the database stays open.
    void lock();
    bool isUnlocked() const { return unlocked_; }
    const std::string& walletTag() const { return walletTag_; }

    // 64 hex digits of "<txid>:<position>" keyed with the storage key.
    std::string dedupHash(const std::string& txid, std::uint64_t position) const;
    bool isDeleted(const ChatMessage& message) const;
    // A new row only: an existing or tombstoned message gives false.
    bool insertMessage(const ChatMessage& message);
    // Writes the row over in place (it keeps its load order).
    bool upsertMessage(const ChatMessage& message);
    // The current wallet's messages in insertion order.
    std::vector<ChatMessage> loadMessages();
    // In one transaction; with recordTombstones the messages stay deleted.
    bool deleteMessages(const std::vector<ChatMessage>& messages, bool recordTombstones);
    void reloadTombstones();
    // Deletes every row and tombstone of the current wallet.
    void clearWallet();
    void close();

    // The key pinned for a contact's address, sealed like a message row
    // under a hash of the address; written over when it changes.
    bool savePin(const std::string& address, const std::string& key);
    // Writes messages and pins back in one transaction (into a fresh file
    // after a damaged one was set aside).
    bool restore(const std::vector<ChatMessage>& messages,
                 const std::unordered_map<std::string, std::string>& pins);
    // The current wallet's pins: (address, key) pairs.
    std::vector<std::pair<std::string, std::string>> loadPins();

    // SQLite found the file is not a database or is malformed (since the
    // last set-aside); damageText says what it reported.
    bool damaged() const { return damaged_; }
    const std::string& damageText() const { return damageText_; }
    // Closes the database and keeps the damaged file (and its -wal and -shm
    // files) under "<path>.corrupt-<unix seconds>", so the next open
    // starts a fresh one; an unlocked store stays unlocked. Nothing is
    // deleted. keptAs gets the new name.
    bool setAsideDamaged(std::string& keptAs, std::string& error);

    const std::string& path() const { return path_; }

    // The stored JSON of a message (compact, keys in byte order); the
    // reader refuses anything but an object of the right member types.
    static std::string encodeMessage(const ChatMessage& message);
    static bool decodeMessage(std::string_view text, ChatMessage& out);
    // The additional data of every row: the prefix and the wallet tag.
    std::string additionalData() const;

private:
    bool encryptPayload(const std::string& plaintext, std::vector<unsigned char>& nonce,
                        std::vector<unsigned char>& ciphertext) const;
    bool decryptPayload(const std::vector<unsigned char>& nonce, const std::vector<unsigned char>& ciphertext,
                        std::string& plaintext) const;
    bool sealRow(const std::string& plaintext, const std::string& additionalData, std::vector<unsigned char>& nonce,
                 std::vector<unsigned char>& ciphertext) const;
    bool openRow(const std::vector<unsigned char>& nonce, const std::vector<unsigned char>& ciphertext,
                 const std::string& additionalData, std::string& plaintext) const;
    std::string pinHash(const std::string& address) const;
    bool writeRow(const ChatMessage& message, const char* sql);
    void forgetWallet();
    // Notes a result code that says the file is damaged; returns rc.
    int noteResult(int rc);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::array<unsigned char, kKeyBytes> storageKey_{};
    std::string walletTag_;
    bool unlocked_ = false;
    std::unordered_set<std::string> tombstones_;
    bool damaged_ = false;
    std::string damageText_;
};

}  // namespace quorvex::chat
