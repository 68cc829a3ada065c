// The stand-in switch as the program meets it: QUORVEX_SIM_WEB is set in this
// test's environment (see CMakeLists.txt) and read once.
#include "util/outside_url.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quorvex::util;

TEST(OutsideUrlFromEnvironment, ReadsTheVariableOnce) {
    ASSERT_NE(std::getenv("QUORVEX_SIM_WEB"), nullptr);
    EXPECT_EQ(outsideUrl("https://api.coingecko.com/api/v3/ping"), "http://127.0.0.1:18090/api.coingecko.com/api/v3/ping");
    setenv("QUORVEX_SIM_WEB", "http://127.0.0.1:1", 1);
    EXPECT_EQ(simWebBase(), "http://127.0.0.1:18090");
    EXPECT_EQ(outsideUrl("https://a.example/b"), "http://127.0.0.1:18090/a.example/b");
}
