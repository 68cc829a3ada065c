#pragma once
// wallet.dat: a Berkeley DB btree file with the database "main", holding the
// wallet's records. Keys start with the record type as a length byte and the name.
#include <cstdint>
#include <map>
#include <string>

namespace quorvex::simnode {

using Records = std::map<std::string, std::string>;

std::string recordKey(const std::string& type, const std::string& id = "");
bool splitRecordKey(const std::string& key, std::string& type, std::string& id);
std::string serString(const std::string& s); // length byte + bytes (strings below 253 bytes)
std::string leU32(uint32_t v);
std::string leI64(int64_t v);
uint32_t readLeU32(const std::string& s, size_t off);
int64_t readLeI64(const std::string& s, size_t off);

// Reads every record; false with the database's reason when the file is not a wallet database.
bool readWalletFile(const std::string& path, Records& out, std::string& err);
// Writes a fresh file beside the old one and renames it over (mode 0600); a
// link is written through: beside a symbolic link's target, or in place for a
// file with more than one hard link.
bool writeWalletFile(const std::string& path, const Records& records, std::string& err);

} // namespace quorvex::simnode
