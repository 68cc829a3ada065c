/*
 * Returns the keys set at build time and picks the one an updater uses.
 */
#include "util/signing_keys.h"

#ifndef QUORVEX_XMRIG_SIGNING_KEY
#define QUORVEX_XMRIG_SIGNING_KEY ""
#endif
#ifndef QUORVEX_DAEMON_SIGNING_KEY
#define QUORVEX_DAEMON_SIGNING_KEY ""
#endif

namespace quorvex::util {

const char* builtXmrigSigningKey() { return QUORVEX_XMRIG_SIGNING_KEY; }
const char* builtDaemonSigningKey() { return QUORVEX_DAEMON_SIGNING_KEY; }

std::string effectiveSigningKey(const char* built, const std::string& setting) {
    // A non-null, non-empty build key wins; otherwise the setting is returned unchanged.
    if (built && *built) return built;
    return setting;
}

}  // namespace quorvex::util
