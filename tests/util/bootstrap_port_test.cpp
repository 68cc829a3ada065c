// The bootstrap's wait on the node's own RPC port 21769, with a real listener.
// Fixed port: runs alone (CTest resource lock) in a private network namespace.
#include "bootstrap_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvex::test;
using namespace quorvex::test::bootstrap;

TEST_F(BootstrapTest, AListenerOnTheNodesPortKeepsTheOldChainUntilItCloses) {
    seedNodeFolder();
    serve(chainSnapshot());

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(21769);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << "port 21769 is taken";
    ASSERT_EQ(::listen(listener, 8), 0);

    // The real probe (an empty function keeps it), with a one-second limit.
    const auto held = runOnce(nullptr, 1);
    EXPECT_EQ(held.status, "Daemon is still running — stop it before using bootstrap");
    EXPECT_TRUE(readFile(archive()) == readFile(zipPath()));
    EXPECT_EQ(readFile(dataDir_ / "blocks" / "old.dat"), "old block");

    ::close(listener);
    const auto released = runOnce(nullptr, 1);
    EXPECT_EQ(released.state, Bootstrap::State::Completed) << released.status;
    EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "old.dat"));
}
