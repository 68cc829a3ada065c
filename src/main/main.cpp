// Program entry for now: the data folder, the debug log and the seed-creation
// self-test. The window and the App come with the shell.
#include "daemon/seed_create_smoke.h"
#include "rpc/rpc_client.h"
#include "util/logger.h"
#include "util/platform.h"

#include <cstdio>
#include <string>

namespace {
constexpr const char* kProgramName = "Corvalune";
constexpr const char* kProgramVersion = "2.0.2";
} // namespace

int main() {
    using namespace quorvex;
    std::string error;
    const std::string dataDir = util::Platform::getAppDataPath();
    if (!util::Platform::ensureDirectory(dataDir, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    util::Logger::instance().init(dataDir + "/quorvex-debug.log");
    rpc::RPCClient::globalInit();
    QLOG("%s v%s", kProgramName, kProgramVersion);

    if (daemon::isSeedCreateSmokeRequested()) return daemon::runSeedCreateSmoke();

    std::printf("%s v%s\n", kProgramName, kProgramVersion);
    return 0;
}
