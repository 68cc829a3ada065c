#include "wallet/secure_clear.h"

#include "wallet/secure_vault.h"

namespace quorvex::wallet {

void secureClear(std::string& text) {
    // Growing to the capacity never reallocates and reaches the bytes a
    // shorter earlier content left behind.
    text.resize(text.capacity());
    SecureVault::secureZero(text.data(), text.size());
    text.clear();
}

}  // namespace quorvex::wallet
