#pragma once
// The release-signing public keys this build pins (standard Base64 of a
// 32-byte Ed25519 key, 44 characters), set when the program is configured
// (QUORVEX_XMRIG_SIGNING_KEY, QUORVEX_DAEMON_SIGNING_KEY). Empty: no key is
// pinned and every update is refused. Only public halves ever live here.
namespace quorvex::util {

const char* builtXmrigSigningKey();
const char* builtDaemonSigningKey();

}  // namespace quorvex::util
