#pragma once
// Small helpers shared by the simulated node's programs.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::simnode {

using Bytes = std::vector<uint8_t>;

std::string hexEncode(const uint8_t* data, size_t len);
inline std::string hexEncode(const Bytes& b) { return hexEncode(b.data(), b.size()); }
bool hexDecode(const std::string& hex, Bytes& out);
bool isHex(const std::string& s);

Bytes sha256(const Bytes& data);
Bytes sha256d(const Bytes& data);
Bytes blake2b(const Bytes& data, size_t outLen, const std::string& personal = {});
Bytes toBytes(const std::string& s);

Bytes randomBytes(size_t n);
std::string randomAlnum(size_t n);

int64_t nowSeconds();
int64_t nowMillis();
std::string formatTime(int64_t unixSeconds); // "YYYY-MM-DD HH:MM:SS", local time

bool readFile(const std::filesystem::path& p, std::string& out);
// Temp file + rename; mode applied before the rename.
bool writeFileAtomic(const std::filesystem::path& p, const std::string& content, unsigned mode = 0600);
// path + tag + 16 random letters and digits: a temporary name beside path.
std::string unpredictableSibling(const std::string& path, const char* tag);

std::string trim(const std::string& s);
std::string toLower(std::string s);
bool startsWith(const std::string& s, const std::string& prefix);
std::vector<std::string> split(const std::string& s, char sep);

// The key=value lines of a config file in file order: '#' lines and lines
// without '=' are skipped, keys lose trailing blanks, values are left as
// written. A file that cannot be read has none.
std::vector<std::pair<std::string, std::string>> readConfLines(const std::string& path);

std::string base64Encode(const std::string& in);
bool base64Decode(const std::string& in, std::string& out);

// Amount helpers: the chain counts in tandrels (1e-8 coin).
std::string formatAmount(int64_t tandrels); // "1.50000000"
double amountToDouble(int64_t tandrels);

// Wipes a string's bytes before it goes away.
void wipe(std::string& s);

} // namespace quorvex::simnode
