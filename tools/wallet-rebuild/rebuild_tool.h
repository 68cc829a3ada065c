#pragma once
// The rebuild tool's program logic: two paths in, one JSON line and an exit
// code out. main() only sets the process up and calls this.
#include <cstdio>

namespace quorvex::wallet {

inline constexpr int kRebuildExitOk = 0;
inline constexpr int kRebuildExitUsage = 2;
inline constexpr int kRebuildExitUnreadable = 3;
inline constexpr int kRebuildExitNoKeys = 4;
inline constexpr int kRebuildExitDbCreate = 5;
inline constexpr int kRebuildExitOpenOutput = 6;
inline constexpr int kRebuildExitPut = 7;
inline constexpr int kRebuildExitClose = 8;

// argv[1] is the source wallet, argv[2] the output, which must not exist.
// Further arguments are ignored.
int runRebuild(int argc, char** argv, std::FILE* out, std::FILE* err);

} // namespace quorvex::wallet
