// Without rpcport the node listens on 21769, the wallet's default. Runs alone.
#include "sim_node_harness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quorvex::test;
using namespace quorvex::test::simnode;

TEST(SimNodeDefaultPort, ListensOn21769) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // The file carries credentials but no rpcport line, replacing the one SimNode wrote with its
    // free port, so only the node's own default port can make the loop below succeed.
    writeFile(node.dir() / "QUORVEX.conf", "rpcuser=tester\nrpcpassword=secret\n");
    node.launch();
    bool up = false;
    // Up to 1000 tries at 20 ms, about 20 seconds, ending early once the child has exited.
    for (int i = 0; i < 1000 && !up && node.running(); ++i) {
        up = httpPost(21769, "tester", "secret", R"({"method":"getblockcount","params":[]})").status == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up);
    httpPost(21769, "tester", "secret", R"({"method":"stop","params":[]})");
    // waitExit gives the raw waitpid status, and 0 there means a normal exit with code 0.
    EXPECT_EQ(node.waitExit(), 0);
}
