// Wiping a text that held a secret.
#include "wallet/secure_clear.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::wallet {
namespace {

// The saved data pointer is read after the clear. That read means something only because the
// ASSERT first proves the buffer was neither freed nor moved, and a failed ASSERT ends the test
// before the loop runs.
TEST(SecureClear, ZeroesTheOldBytesAndKeepsTheBuffer) {
    std::string secret = "abandon ability able about above absent absorb abstract absurd abuse access accident";
    const std::size_t length = secret.size();
    const std::size_t capacity = secret.capacity();
    const char* data = secret.data();
    secureClear(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(secret.capacity(), capacity);
    ASSERT_EQ(secret.data(), data) << "the buffer stays";
    for (std::size_t i = 0; i < length; ++i) EXPECT_EQ(data[i], '\0') << i;
}

TEST(SecureClear, ReachesBytesAShorterContentLeftBehind) {
    std::string secret = "a passphrase long enough to live on the heap, not in the string";
    const char* data = secret.data();
    const std::size_t length = secret.size();
    // Shrinking to 3 characters keeps the heap buffer, so the clear must wipe past size() to reach
    // every original byte, not just the three still in the string.
    secret.resize(3);
    secureClear(secret);
    for (std::size_t i = 0; i < length; ++i) EXPECT_EQ(data[i], '\0') << i;
}

TEST(SecureClear, EmptyAndShortStrings) {
    std::string empty;
    secureClear(empty);
    EXPECT_TRUE(empty.empty());
    std::string pin = "1234";  // held inside the string object itself
    const char* data = pin.data();
    secureClear(pin);
    EXPECT_TRUE(pin.empty());
    // All four digits in the inline buffer must read as zero, not only the first.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(data[i], '\0');
}

}  // namespace
}  // namespace quorvex::wallet
