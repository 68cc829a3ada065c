// The pending encryption's secrets are zero when their memory goes back: on
// replacement, on clearing and when the controller dies; and a consumed
// request leaves nothing. This program's allocator (app_wipe_alloc.cpp) copies
// a watched block at the moment it is freed.
#include "app_wipe_alloc.h"
#include "services/wallet_security_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvex::services {
namespace {

// Longer than any in-object string buffer, so the texts live on the heap.
const std::string kPassphrase(200, 'p');
const std::string kPin(40, '7');

bool freedAsZeros(std::size_t slot, std::size_t length) {
    if (!wipe_watch::freed(slot)) return false;
    const unsigned char* copy = wipe_watch::copyOf(slot);
    for (std::size_t i = 0; i < length; ++i) {
        if (copy[i] != 0) return false;
    }
    return true;
}

// Watches the heap buffers of the pending passphrase and PIN.
void watchPending(const WalletSecurityController& controller) {
    ASSERT_TRUE(wipe_watch::watch(0, controller.pendingEncryption().passphrase.data(), kPassphrase.size()));
    ASSERT_TRUE(wipe_watch::watch(1, controller.pendingEncryption().pin.data(), kPin.size()));
}

TEST(SecurityWipe, ReplacedPendingSecretsAreZeroed) {
    WalletSecurityController controller;
    controller.setPendingEncryption(kPassphrase, kPin);
    watchPending(controller);
    controller.setPendingEncryption(std::string(300, 'q'), std::string(50, '8'));
    EXPECT_TRUE(freedAsZeros(0, kPassphrase.size()));
    EXPECT_TRUE(freedAsZeros(1, kPin.size()));
}

TEST(SecurityWipe, ClearedPendingSecretsAreZeroed) {
    WalletSecurityController controller;
    controller.setPendingEncryption(kPassphrase, kPin);
    const char* passphrase = controller.pendingEncryption().passphrase.data();
    controller.clearPendingEncryption();
    // Cleared in place: the buffer may be kept, but it holds no secret.
    for (std::size_t i = 0; i < kPassphrase.size(); ++i) ASSERT_EQ(passphrase[i], '\0') << i;
}

TEST(SecurityWipe, DestroyedControllerZeroesItsSecrets) {
    auto controller = std::make_unique<WalletSecurityController>();
    controller->setPendingEncryption(kPassphrase, kPin);
    watchPending(*controller);
    controller.reset();
    EXPECT_TRUE(freedAsZeros(0, kPassphrase.size()));
    EXPECT_TRUE(freedAsZeros(1, kPin.size()));
}

TEST(SecurityWipe, RequestCopiesAndMovesLeaveNothing) {
    WalletSecurityController controller;
    controller.setPendingEncryption(kPassphrase, kPin);
    {
        auto request = std::make_unique<EncryptRequest>(controller.copyPendingEncryption());
        ASSERT_TRUE(wipe_watch::watch(0, request->passphrase.data(), kPassphrase.size()));
        EncryptRequest moved(std::move(*request));
        EXPECT_TRUE(request->passphrase.empty());
        ASSERT_TRUE(wipe_watch::watch(1, moved.pin.data(), kPin.size()));
    }
    // The moved buffer went with the second request, which wiped it.
    EXPECT_TRUE(freedAsZeros(0, kPassphrase.size()));
    EXPECT_TRUE(freedAsZeros(1, kPin.size()));
}

}  // namespace
}  // namespace quorvex::services
