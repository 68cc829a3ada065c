/*
 * Shared helpers for the simulated node: hex, hashing and randomness through libsodium, clocks and
 * time formatting, whole-file reads and atomic writes, string and config-line parsing, base64, and
 * amount formatting. A file-scope object runs sodium_init during static initialization and aborts
 * the process if it fails.
 */
#include "common/util.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::simnode {

namespace {
struct SodiumInit {
    SodiumInit() {
        if (sodium_init() < 0) std::abort();
    }
} sodiumInit;
} // namespace

// Two lowercase digits per byte, high nibble first: 0xa5 gives "a5".
std::string hexEncode(const uint8_t* data, size_t len) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (size_t i = 0; i < len; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

static int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Unlike hexDecode, this refuses the empty string.
bool isHex(const std::string& s) {
    if (s.empty() || s.size() % 2) return false;
    for (char c : s)
        if (hexVal(c) < 0) return false;
    return true;
}

bool hexDecode(const std::string& hex, Bytes& out) {
    if (hex.size() % 2) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexVal(hex[i]), lo = hexVal(hex[i + 1]);
        // On a bad digit, out keeps the bytes decoded so far.
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

Bytes toBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes sha256(const Bytes& data) {
    Bytes out(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(out.data(), data.data(), data.size());
    return out;
}

Bytes sha256d(const Bytes& data) { return sha256(sha256(data)); }

// A non-empty personal string is cut to libsodium's personalization length or zero-padded up to
// it; an empty one uses the plain hash with no personalization.
Bytes blake2b(const Bytes& data, size_t outLen, const std::string& personal) {
    Bytes out(outLen);
    if (personal.empty()) {
        crypto_generichash(out.data(), outLen, data.data(), data.size(), nullptr, 0);
    } else {
        uint8_t pers[crypto_generichash_blake2b_PERSONALBYTES] = {0};
        std::memcpy(pers, personal.data(), std::min(personal.size(), sizeof pers));
        crypto_generichash_blake2b_salt_personal(out.data(), outLen, data.data(), data.size(), nullptr, 0,
                                                 nullptr, pers);
    }
    return out;
}

Bytes randomBytes(size_t n) {
    Bytes out(n);
    randombytes_buf(out.data(), n);
    return out;
}

std::string randomAlnum(size_t n) {
    static const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    // randombytes_uniform gives each of the 62 characters the same chance.
    for (size_t i = 0; i < n; ++i) out.push_back(alphabet[randombytes_uniform(62)]);
    return out;
}

// Wall-clock Unix seconds. nowMillis uses the steady clock, so it measures intervals and cannot be
// compared with calendar times.
int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Formats in the local time zone, for example "2024-01-31 12:00:00".
std::string formatTime(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Reads the whole file as raw bytes; it returns false only when the file cannot be opened.
bool readFile(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::string unpredictableSibling(const std::string& path, const char* tag) {
    return path + tag + randomAlnum(16);
}

bool writeFileAtomic(const std::filesystem::path& p, const std::string& content, unsigned mode) {
    // A fresh name nobody can guess, created only if nothing is there: a
    // planted file or link at a known name is never written through.
    std::string tmp = unpredictableSibling(p.string(), ".tmp.");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        // A write of zero bytes is also treated as failure, so the loop cannot spin, and the
        // partial temporary file is removed.
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    ::fchmod(fd, mode);
    ::fsync(fd);
    ::close(fd);
    // The temporary file sits beside the target in the same directory, so rename replaces the
    // target in one step.
    if (::rename(tmp.c_str(), p.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string toLower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Empty fields are kept: "a,,b" gives "a", "", "b", and "" gives one empty field.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    out.push_back(cur);
    return out;
}

// Skips empty lines, lines starting with '#' and lines with no '='. Trailing blanks are trimmed
// from the key but leading ones stay; the value after the first '=' is returned raw for the caller
// to trim.
std::vector<std::pair<std::string, std::string>> readConfLines(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t' || key.back() == '\r')) key.pop_back();
        out.emplace_back(std::move(key), line.substr(eq + 1));
    }
    return out;
}

std::string base64Encode(const std::string& in) {
    // The encoded length includes the terminating NUL, which the resize below removes.
    std::string out(sodium_base64_encoded_len(in.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool base64Decode(const std::string& in, std::string& out) {
    // The decoded data is never longer than the text, so in.size() bytes is enough.
    out.assign(in.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), in.data(), in.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        out.clear();
        return false;
    }
    out.resize(len);
    return true;
}

std::string formatAmount(int64_t tandrels) {
    bool neg = tandrels < 0;
    // Negating x + 1 and then adding 1 keeps INT64_MIN from overflowing; -150000000 prints as
    // "-1.50000000".
    uint64_t v = neg ? static_cast<uint64_t>(-(tandrels + 1)) + 1 : static_cast<uint64_t>(tandrels);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu.%08llu", neg ? "-" : "", static_cast<unsigned long long>(v / 100000000),
                  static_cast<unsigned long long>(v % 100000000));
    return buf;
}

// Divides by 1e8, so a double loses exact units above 2^53.
double amountToDouble(int64_t tandrels) { return static_cast<double>(tandrels) / 1e8; }

void wipe(std::string& s) {
    // sodium_memzero is not optimized away, unlike a plain store; the string is then emptied.
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

} // namespace quorvex::simnode
