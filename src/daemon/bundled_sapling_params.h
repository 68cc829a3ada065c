#pragma once
// The Sapling check over the copies this program carries: their digests and
// the folder they are extracted to belong to the embedded files, which hand
// them to the check of rpc/sapling_params.h.
#include "rpc/sapling_params.h"

#include <string>

namespace quorvex::rpc::Connection {

// verifySaplingParams of the built-in table in getSaplingParamsDir().
bool verifyBundledSaplingParams();
// The daemon directory, where the parameters are extracted.
std::string getSaplingParamsDir();
// sapling-spend.params and sapling-output.params with the digests of the
// copies this build carries (empty digests when it carries none, which
// makes every check fail).
const SaplingParamList& builtinSaplingParams();

}  // namespace quorvex::rpc::Connection
