#pragma once
// Check of the Sapling proving parameters beside the node before it starts:
// each file's SHA-256 against the digest of the copy the program carries. A
// successful check is remembered in ".sapling_verified" (one "size:time"
// stamp per file), so later starts hash nothing while the files stay as they
// were.
#include <string>
#include <vector>

namespace quorvex::rpc {

struct SaplingParam {
    std::string file;    // bare file name
    std::string sha256;  // expected digest, 64 lower-case hex digits
};
using SaplingParamList = std::vector<SaplingParam>;

namespace Connection {

inline constexpr const char* kSaplingStampFile = ".sapling_verified";

// True when every listed file exists in dir and matches its digest. The
// digests of the copies the program carries, and the folder they go to, are
// handed in from above (daemon/bundled_sapling_params.h).
bool verifySaplingParams(const std::string& dir, const SaplingParamList& params);
// first + '/' + second.
std::string joinPath(const std::string& first, const std::string& second);

// "size:modification time" of a file; "" when its size can't be read.
std::string saplingFileStamp(const std::string& path);

}  // namespace Connection

}  // namespace quorvex::rpc
