// The decrypt workflow's daemon adapter starts and stops the App's own node
// (the simulated one, on the default RPC port). Runs under a CTest lock.
#include "app/app.h"
#include "app/app_security_adapters.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvex {
namespace {

namespace qt = quorvex::test;

bool nodeAnswers() {
    const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
    rpc::RPCClient client;
    return client.connect(config.host, config.port, config.rpcuser, config.rpcpassword) && !client.isWarmingUp();
}

TEST(SecurityDaemonAdapterNode, StartsAndStopsTheAppsNode) {
    qt::disableCoreFiles();
    ASSERT_FALSE(daemon::EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
    qt::TempDir home;
    qt::ScopedHome scopedHome(home.path());
    qt::ScopedEnv noWarmup("QUORVEX_SIM_WARMUP_MS", "0");
    App app;
    app.settings = std::make_unique<Settings>();

    // The App has written the node's config before it starts the node. Without
    // one the node and the first query would each write their own, and the
    // query could keep the credentials the node never read.
    (void)rpc::Connection::autoDetectConfig();
    WalletSecurityDaemonAdapter adapter(app, util::AsyncTaskManager::Token());
    ASSERT_TRUE(adapter.usesEmbeddedDaemon());
    adapter.startDaemon();
    ASSERT_NE(app.daemonController, nullptr);
    ASSERT_TRUE(app.daemonController->isRunning()) << app.daemonStatusText();
    const pid_t pid = app.daemonController->daemon()->processId();
    ASSERT_TRUE(qt::waitUntil(nodeAnswers));

    adapter.stopDaemon();
    EXPECT_FALSE(app.daemonController->isRunning());
    EXPECT_TRUE(qt::processGone(pid));
    EXPECT_TRUE(qt::waitUntil([] { return !daemon::EmbeddedDaemon::isDefaultPortInUse(); }));
}

}  // namespace
}  // namespace quorvex
