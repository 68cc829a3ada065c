#pragma once
// Long light-wallet replies for the benchmarks: a `list` of n sends with
// three outputs each and a `notes` reply of n unspent notes.
#include <cstdio>
#include <string>

namespace lite_bench {

inline std::string hex64(int i) {
    char buf[65];
    std::snprintf(buf, sizeof(buf), "%064x", i * 2654435761u);
    return buf;
}

inline std::string shielded(int i) { return "zs1" + std::string(70, 'q') + std::to_string(100000 + i % 50); }

// Sends with three outputs, 78-character addresses and a memo on each output.
inline std::string listReply(int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += R"({"txid":")" + hex64(i) + R"(","datetime":)" + std::to_string(1700000000 + i) +
               R"(,"block_height":)" + std::to_string(100000 + i) + R"(,"unconfirmed":false,"outgoing_metadata":[)";
        for (int j = 0; j < 3; ++j) {
            if (j) out += ',';
            out += R"({"address":")" + shielded(i + j) + R"(","value":)" + std::to_string(100000000 + j) +
                   R"(,"memo":"payment )" + std::to_string(i) + R"( part )" + std::to_string(j) + "\"}";
        }
        out += "]}";
    }
    return out + "]";
}

inline std::string notesReply(int n) {
    std::string out = R"({"unspent_notes":[)";
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += R"({"address":")" + shielded(i) + R"(","created_in_txid":")" + hex64(i) +
               R"(","created_in_block":)" + std::to_string(100000 + i) + R"(,"value":)" +
               std::to_string(50000000 + i) + R"(,"spent":false,"unconfirmed_spent":false})";
    }
    return out + R"(],"utxos":[],"pending_notes":[],"pending_utxos":[]})";
}

}  // namespace lite_bench
