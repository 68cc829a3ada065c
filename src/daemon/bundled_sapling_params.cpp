/*
 * Ties the Sapling parameter check to the copies embedded in this program, pairing their two file
 * names with embedded digests and checking them in the daemon directory.
 */
#include "daemon/bundled_sapling_params.h"

#include "daemon/embedded_resources.h"

namespace quorvex::rpc::Connection {

std::string getSaplingParamsDir() { return EmbeddedResources::getDaemonDirectory(); }

const SaplingParamList& builtinSaplingParams() {
    // Built on the first call only; the language makes this local static's initialization run
    // once, even with concurrent callers.
    static const SaplingParamList params = [] {
        SaplingParamList list;
        for (const char* name : {EmbeddedResources::kSaplingSpendName, EmbeddedResources::kSaplingOutputName}) {
            list.push_back(SaplingParam{name, EmbeddedResources::getEmbeddedSha256(name)});
        }
        return list;
    }();
    return params;
}

bool verifyBundledSaplingParams() { return verifySaplingParams(getSaplingParamsDir(), builtinSaplingParams()); }

}  // namespace quorvex::rpc::Connection
