#pragma once
// The node's configuration file QUORVEX.conf and its .cookie: where the RPC
// interface listens and with which credentials.
#include <cstdint>
#include <string>

namespace quorvex::rpc {

enum class AuthSource : std::int32_t {
    Missing = 0,  // no credentials found
    Config = 1,   // rpcuser or rpcpassword in QUORVEX.conf
    Cookie = 2,   // the node's .cookie file
};

// "missing", "config", "cookie"; "unknown" for anything else.
const char* authSourceName(AuthSource source);

struct ConnectionConfig {
    std::string host = "127.0.0.1";
    std::string port = "21769";
    std::string rpcuser;
    std::string rpcpassword;
    std::string dataDir;
    bool useTls = false;
    bool allowPlaintext = false;
    AuthSource authSource = AuthSource::Missing;
    // Non-empty when the node data folder could not be created; the record then
    // carries only defaults.
    std::string error;

    ConnectionConfig() = default;
    ConnectionConfig(const ConnectionConfig&) = default;
    ConnectionConfig(ConnectionConfig&&) = default;
    ConnectionConfig& operator=(const ConnectionConfig&) = default;
    ConnectionConfig& operator=(ConnectionConfig&&) = default;
    // The copies of the credentials die with the record.
    ~ConnectionConfig();

    // Plain-text RPC to a host that is not this machine.
    bool isPlaintextRemote() const;
    bool allowsPlaintext() const { return allowPlaintext; }
};

namespace Connection {

inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr const char* kDefaultPort = "21769";
inline constexpr const char* kConfFileName = "QUORVEX.conf";
inline constexpr const char* kCookieFileName = ".cookie";

// Reads (creating or completing when needed) the configuration of the default
// node data folder; falls back to the cookie when it holds no password.
ConnectionConfig autoDetectConfig();

// Node data folder without a trailing separator; empty when unknown.
std::string getDefaultDataDir();
// QUORVEX.conf in the node data folder; empty when the folder is unknown.
std::string getDefaultConfPath();

// Writes a new configuration file (owner-only from the first byte) with
// random credentials. False when nothing was written.
bool createDefaultConfig(const std::string& confPath);
// Add the keys the wallet relies on when they are missing; existing lines
// stay as they are. False when the file can't be read or extended.
bool ensureExportDir(const std::string& confPath);
bool ensureEncryptionFlags(const std::string& confPath);

// Defaults overlaid with what the file sets; defaults when it can't be read.
ConnectionConfig parseConfFile(const std::string& confPath);
// "1", "true", "yes", "on" in any case.
bool parseBool(const std::string& value);

// The node's "user:password" cookie in directory; true when usable.
bool readAuthCookie(const std::string& directory, std::string& user, std::string& password);
bool applyCookieAuth(ConnectionConfig& config, const std::string& directory);
// After an HTTP 401: a copy of current with the cookie's credentials. Never
// retries a record that already came from the cookie.
bool tryCookieFallback(const ConnectionConfig& current, ConnectionConfig& out);

// localhost, ::1 and 127.x.x.x in their plain spellings; brackets and letter
// case are ignored.
bool isLocalHost(const std::string& host);

} // namespace Connection

} // namespace quorvex::rpc
