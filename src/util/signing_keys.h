#pragma once
// The release-signing public keys this build pins (standard Base64 of a
// 32-byte Ed25519 key, 44 characters), set when the program is configured
// (QUORVEX_XMRIG_SIGNING_KEY, QUORVEX_DAEMON_SIGNING_KEY). Empty: no key is
// pinned at build time. Only public halves ever live here.
#include <string>

namespace quorvex::util {

const char* builtXmrigSigningKey();
const char* builtDaemonSigningKey();

// The key an updater trusts: the one pinned at build time whenever there is
// one, so a settings.json written by someone else cannot swap it; else the
// setting's (xmrig_signing_key / daemon_signing_key). Empty: none at all.
std::string effectiveSigningKey(const char* built, const std::string& setting);

}  // namespace quorvex::util
