/*
 * Reads, creates and completes the node's configuration file and reads its cookie, producing a
 * ConnectionConfig. autoDetectConfig drives the sequence. It first makes sure the data folder
 * exists. It then either completes an existing file and parses it, or writes a new one with random
 * credentials and parses that. It falls back to the cookie when no password was found, and fills
 * in default host and port. Files are read through a size-capped reader and rewritten whole
 * through an atomic write, and every local buffer that may hold credentials is wiped through
 * StringWiper. isLocalHost is the shared test for whether a host is this machine.
 */
#include "rpc/connection.h"

#include "rpc/node_hosts.h"
#include "rpc/wipe.h"
#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/store_file.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace quorvex::rpc {

namespace fs = std::filesystem;

namespace {

// Lengths of the generated rpcuser and rpcpassword; with 62 symbols, 32 characters carry about 190
// bits (32 × log2 62 ≈ 32 × 5.95).
constexpr std::size_t kUserLength = 16;
constexpr std::size_t kPasswordLength = 32;
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Only ASCII A–Z are folded; every other byte, UTF-8 included, passes unchanged, so results do not
// depend on the locale.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

// Removes every trailing character found in chars; a string made only of such characters becomes
// empty, because npos maps to erase(0).
void trimRight(std::string& s, std::string_view chars) {
    const auto end = s.find_last_not_of(chars);
    s.erase(end == std::string::npos ? 0 : end + 1);
}

void trimLeft(std::string& s, std::string_view chars) {
    const auto begin = s.find_first_not_of(chars);
    s.erase(0, begin == std::string::npos ? s.size() : begin);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Characters drawn one by one, uniformly from the 62-character alphabet.
std::string randomToken(std::size_t length) {
    std::string token;
    token.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        token.push_back(kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))]);
    return token;
}

// A node configuration is a few hundred bytes; far larger is not one.
constexpr std::size_t kConfFileCap = 1 * util::kMiB;
// readAuthCookie uses only the first line; a file above 4096 bytes is refused before any parsing.
constexpr std::size_t kCookieFileCap = 4096;

// The whole file; false when it can't be opened or is above the cap (error
// says why). The caller wipes content.
bool readWholeFile(const std::string& path, std::string& content, std::string* error = nullptr) {
    return util::readFileBounded(path, kConfFileCap, content, error) == util::ReadStatus::Ok;
}

// Splits on '\n' only, so a '\r' stays on its line and callers trim it. A final newline adds no
// empty line, but inner empty lines are kept: "a\n\nb\n" gives "a", "", "b". The views point into
// content, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A key counts only at the very start of a line, as "key=" or "key =": an indented line, a
// commented "#key=1" or "keyx=1" does not match.
bool hasKeyLine(const std::vector<std::string_view>& lines, std::string_view key) {
    const std::string plain = std::string(key) + "=";
    const std::string spaced = std::string(key) + " =";
    for (auto line : lines)
        if (startsWith(line, plain) || startsWith(line, spaced)) return true;
    return false;
}

// Adds block to the end of the file. The file is replaced as a whole through a
// temporary file, so a crash never leaves half a block behind; every existing
// byte is kept. A linked configuration is written at its target.
bool appendBlock(const std::string& confPath, const std::string& original, const std::string& block) {
    std::string target = confPath;
    std::error_code ec;
    if (fs::is_symlink(confPath, ec)) {
        auto resolved = fs::canonical(confPath, ec);
        // A dangling or unresolvable link leaves ec set, so nothing is written and the caller logs
        // the failure.
        if (ec) return false;
        target = resolved.string();
    }
    std::string content;
    StringWiper contentWiper(content);
    content.reserve(original.size() + block.size());
    content.append(original).append(block);
    return util::Platform::writeFileAtomic(target, content);
}

} // namespace

const char* authSourceName(AuthSource source) {
    switch (source) {
    case AuthSource::Missing: return "missing";
    case AuthSource::Config: return "config";
    case AuthSource::Cookie: return "cookie";
    }
    // Reached only for values outside the three enumerators, such as an integer cast to
    // AuthSource.
    return "unknown";
}

ConnectionConfig::~ConnectionConfig() {
    wipeString(rpcuser);
    wipeString(rpcpassword);
}

// Independent of allowPlaintext; callers combine the two through allowsPlaintext.
bool ConnectionConfig::isPlaintextRemote() const { return !useTls && !Connection::isLocalHost(host); }

namespace Connection {

std::string getDefaultDataDir() {
    std::string dir = util::Platform::getDaemonDataDir();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string getDefaultConfPath() {
    const std::string dir = getDefaultDataDir();
    // Without a data folder there is no configuration file: never "/QUORVEX.conf".
    if (dir.empty()) return {};
    return dir + "/" + kConfFileName;
}

ConnectionConfig autoDetectConfig() {
    ConnectionConfig config;
    const std::string dataDir = getDefaultDataDir();
    // The folder must exist before the configuration can be created or the cookie read. On failure
    // the record keeps only defaults plus error, and no file is touched.
    if (!util::Platform::ensureDirectory(dataDir, &config.error)) {
        // ensureDirectory may fail without a message; a non-empty error is what marks the failure
        // for callers.
        if (config.error.empty()) config.error = "Cannot create directory: empty path.";
        QLOG("[ERROR] autoDetectConfig: %s\n", config.error.c_str());
        return config;
    }

    const std::string confPath = getDefaultConfPath();
    std::error_code ec;
    // symlink_status treats a link as present even when its target is missing, so such a link is
    // never replaced by a new default file; reading through it then fails and parsing yields
    // defaults.
    if (fs::exists(fs::symlink_status(confPath, ec))) {
        // Both completion steps run before parsing and each rereads the file, so the second sees
        // the first one's block. Their failures are not fatal: parsing proceeds on whatever the
        // file holds.
        ensureExportDir(confPath);
        ensureEncryptionFlags(confPath);
        config = parseConfFile(confPath);
        config.dataDir = dataDir;
    } else if (createDefaultConfig(confPath)) {
        config = parseConfFile(confPath);
        config.dataDir = dataDir;
    }

    // The cookie replaces the file's credentials only when no rpcpassword was found, so a file
    // with rpcuser alone still falls back. applyCookieAuth also fills dataDir when it is empty.
    if (config.rpcpassword.empty() && applyCookieAuth(config, dataDir))
        QLOG("Using .cookie authentication (no rpcpassword in config)\n");
    // A file line such as "rpcport=" with no value blanks the field; these lines restore the
    // defaults.
    if (config.host.empty()) config.host = kDefaultHost;
    if (config.port.empty()) config.port = kDefaultPort;
    return config;
}

bool parseBool(const std::string& value) {
    const std::string v = lowered(value);
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

bool createDefaultConfig(const std::string& confPath) {
    std::string user, password;
    StringWiper userWiper(user), passwordWiper(password);
    // Each token is drawn only after sodium_init reports success. A failure leaves that token
    // empty, which the check below turns into a false return with nothing written.
    if (sodium_init() < 0) QLOG("Failed to initialize libsodium for RPC credential generation\n");
    else user = randomToken(kUserLength);
    if (sodium_init() < 0) QLOG("Failed to initialize libsodium for RPC credential generation\n");
    else password = randomToken(kPasswordLength);
    if (user.empty() || password.empty()) {
        QLOG("Failed to generate secure RPC credentials for config file: %s\n", confPath.c_str());
        return false;
    }
    // With no data folder the path is empty, and no file is produced.
    if (confPath.empty()) {
        QLOG("Failed to create config file: %s\n", confPath.c_str());
        return false;
    }

    std::string content;
    StringWiper contentWiper(content);
    content.reserve(512);
    content += "# Quorvex configuration file\n";
    content += "# Auto-generated by Quorvex Wallet\n";
    content += "\n";
    content += "rpcuser=" + user + "\n";
    content += "rpcpassword=" + password + "\n";
    content += std::string("rpcport=") + kDefaultPort + "\n";
    content += "server=1\n";
    content += "txindex=1\n";
    // exportdir names the data folder itself, the same value ensureExportDir appends to files that
    // lack it.
    content += "exportdir=" + getDefaultDataDir() + "\n";
    content += "experimentalfeatures=1\n";
    content += "developerencryptwallet=1\n";
    for (auto host : kAddNodeHosts) content += "addnode=" + std::string(host) + "\n";

    // Written owner-only (0600) from the first byte: the file holds the RPC password.
    if (!util::Platform::writeFileAtomic(confPath, content)) {
        QLOG("Failed to create config file: %s\n", confPath.c_str());
        return false;
    }
    QLOG("Created default config file: %s\n", confPath.c_str());
    return true;
}

bool ensureExportDir(const std::string& confPath) {
    std::string content;
    StringWiper contentWiper(content);
    if (!readWholeFile(confPath, content)) return false;
    // Any existing exportdir line counts, whatever its value, and the file is left untouched.
    if (hasKeyLine(splitLines(content), "exportdir")) return true;

    // The leading newline puts the comment on its own line even when the file lacks a final
    // newline.
    const std::string block = "\n# Export directory for wallet backups (required for z_exportwallet)\nexportdir=" +
                              getDefaultDataDir() + "\n";
    if (!appendBlock(confPath, content, block)) {
        QLOG("Failed to open config for appending exportdir: %s\n", confPath.c_str());
        return false;
    }
    QLOG("Added exportdir to config: %s\n", confPath.c_str());
    return true;
}

bool ensureEncryptionFlags(const std::string& confPath) {
    std::string content;
    StringWiper contentWiper(content);
    if (!readWholeFile(confPath, content)) return false;
    const auto lines = splitLines(content);
    const bool hasExperimental = hasKeyLine(lines, "experimentalfeatures");
    const bool hasEncrypt = hasKeyLine(lines, "developerencryptwallet");
    // Only the missing flags are appended: a file holding experimentalfeatures=1 alone gains just
    // developerencryptwallet=1 under the comment.
    if (hasExperimental && hasEncrypt) return true;

    std::string block = "\n# Enable wallet encryption support\n";
    if (!hasExperimental) block += "experimentalfeatures=1\n";
    if (!hasEncrypt) block += "developerencryptwallet=1\n";
    if (!appendBlock(confPath, content, block)) {
        QLOG("Failed to open config for appending encryption flags: %s\n", confPath.c_str());
        return false;
    }
    QLOG("Added encryption flags to config: %s\n", confPath.c_str());
    return true;
}

ConnectionConfig parseConfFile(const std::string& confPath) {
    ConnectionConfig config;
    std::string content, error;
    StringWiper contentWiper(content);
    if (!readWholeFile(confPath, content, &error)) {
        // A missing file is silent; a file that exists but is too large or unreadable is logged
        // with the reader's reason.
        if (util::pathExists(confPath)) QLOG("[ERROR] Node configuration not read: %s\n", error.c_str());
        return config;
    }

    for (auto line : splitLines(content)) {
        // '#' counts only as the first byte, and keys are not trimmed on the left, so " rpcuser=x"
        // is ignored.
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key(line.substr(0, eq));
        trimRight(key, " \t\r");
        // Everything after the first '=' is the value, so a password containing '=' survives; '\r'
        // is trimmed for CRLF files.
        std::string value(line.substr(eq + 1));
        StringWiper valueWiper(value);
        trimLeft(value, " \t");
        trimRight(value, " \t\r");

        // A repeated key takes its last value. rpchost and rpcconnect both set host, so whichever
        // line comes later wins.
        if (key == "rpcuser") config.rpcuser = value;
        else if (key == "rpcpassword") config.rpcpassword = value;
        else if (key == "rpcport") config.port = value;
        else if (key == "rpchost" || key == "rpcconnect") config.host = value;
        else if (key == "rpctls" || key == "rpcssl" || key == "use_tls" || key == "rpcuse_tls")
            config.useTls = parseBool(value);
        else if (key == "rpcallowplaintext") config.allowPlaintext = parseBool(value);
    }
    // Either credential alone marks the source as Config, even when the other is empty.
    if (!config.rpcuser.empty() || !config.rpcpassword.empty()) config.authSource = AuthSource::Config;
    return config;
}

bool readAuthCookie(const std::string& directory, std::string& user, std::string& password) {
    if (directory.empty()) return false;
    std::string dir = directory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string path = dir + "/" + kCookieFileName;

    std::string content, error;
    StringWiper contentWiper(content);
    if (util::readFileBounded(path, kCookieFileCap, content, &error) != util::ReadStatus::Ok) {
        if (util::pathExists(path)) QLOG("[ERROR] Auth cookie not read: %s\n", error.c_str());
        return false;
    }
    // Only the first line is used; content without '\n' is taken whole.
    std::string line = content.substr(0, content.find('\n'));
    StringWiper lineWiper(line);
    const auto colon = line.find(':');
    // A missing colon or an empty user (":secret") makes the cookie unusable.
    if (colon == std::string::npos || colon == 0) return false;
    // The password is everything after the first colon, so it may itself contain colons.
    std::string pass = line.substr(colon + 1);
    trimRight(pass, "\r\n");
    if (pass.empty()) {
        wipeString(pass);
        return false;
    }
    // user and password change only on success, and the old password is wiped before it is
    // replaced.
    wipeString(password);
    user = line.substr(0, colon);
    password = std::move(pass);
    QLOG("Read auth cookie from: %s (user=%s)\n", path.c_str(), user.c_str());
    return true;
}

bool applyCookieAuth(ConnectionConfig& config, const std::string& directory) {
    std::string user, password;
    StringWiper userWiper(user), passwordWiper(password);
    if (!readAuthCookie(directory, user, password)) return false;
    wipeString(config.rpcuser);
    wipeString(config.rpcpassword);
    config.rpcuser = user;
    config.rpcpassword = password;
    config.authSource = AuthSource::Cookie;
    // dataDir is filled only when empty, so a record parsed from a file keeps its folder.
    if (config.dataDir.empty()) config.dataDir = directory;
    return true;
}

bool tryCookieFallback(const ConnectionConfig& current, ConnectionConfig& out) {
    if (current.authSource == AuthSource::Cookie) return false;
    // The record's own folder is preferred, and the default folder is used when it has none.
    // current is never altered: out receives the modified copy only on success.
    const std::string directory = current.dataDir.empty() ? getDefaultDataDir() : current.dataDir;
    ConnectionConfig copy = current;
    if (!applyCookieAuth(copy, directory)) return false;
    out = std::move(copy);
    return true;
}

bool isLocalHost(const std::string& host) {
    std::string h = lowered(host);
    // Brackets are stripped once, so "[::1]" is compared as "::1".
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h == "localhost" || h == "localhost." || h == "::1" || h == "0:0:0:0:0:0:0:1") return true;

    // Dotted IPv4 in 127.0.0.0/8: four parts of 1-3 digits, each at most 255.
    int parts = 0;
    int first = -1;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        // A fourth digit fails at once, so value stays at or below 999 and cannot overflow.
        while (i < h.size() && h[i] >= '0' && h[i] <= '9') {
            if (++digits > 3) return false;
            value = value * 10 + (h[i] - '0');
            ++i;
        }
        // An empty part fails, which rejects "127..0.1" as well as a leading or trailing dot.
        if (digits == 0 || value > 255) return false;
        if (++parts > 4) return false;
        if (first < 0) first = value;
        if (i == h.size()) break;
        if (h[i] != '.') return false;
        ++i;
    }
    return parts == 4 && first == 127;
}

} // namespace Connection

} // namespace quorvex::rpc
