#pragma once
// Address and key text encodings: Bech32 (BIP-173) and Base58Check.
#include "common/util.h"

#include <string>

namespace quorvex::simnode {

// Bech32 over 8-bit data (converted to 5-bit groups). No length limit: Sapling
// keys are far longer than the 90 characters of BIP-173.
std::string bech32Encode(const std::string& hrp, const Bytes& data);
bool bech32Decode(const std::string& text, std::string& hrp, Bytes& data);

std::string base58CheckEncode(const Bytes& payload);
bool base58CheckDecode(const std::string& text, Bytes& payload);

} // namespace quorvex::simnode
