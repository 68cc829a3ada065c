#pragma once
// The version text the wallet's binary scan looks for: the first "v<d>.<d>.<d>"
// in the file. It lives in its own note section, which the linker puts near the
// start of the executable, ahead of any other text that might look alike.
#define QUORVEX_SIM_VERSION "v1.0.4-0123abcd"
#define QUORVEX_SIM_VERSION_NUMBER 1000450

#define QUORVEX_SIM_VERSION_TAG(progname)                                          \
    extern "C" {                                                                   \
    __attribute__((used, section(".note.quorvex.version"), aligned(4)))            \
    const char quorvex_sim_version_tag[] = progname " " QUORVEX_SIM_VERSION;       \
    }
