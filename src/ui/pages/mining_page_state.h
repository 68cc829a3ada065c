#pragma once
// The mining page's own state: what must survive leaving and re-entering the
// page (the edit buffers, the thread count, the benchmark). One instance for
// the whole process, never reset on disconnect or wallet switch. Main thread
// only.
#include <string>

#include "ui/pages/mining_benchmark.h"

namespace quorvex::ui {

struct MiningPageState {
    bool initialised = false;  // poolMode and the buffers came from the settings
    bool poolMode = false;
    char poolUrlBuffer[256] = {};
    char payoutBuffer[256] = "x";
    bool settingsDirty = false;  // a buffer changed and is not saved yet
    bool payoutDefaulted = false;
    bool releaseCheckStarted = false;
    std::string latestMinerVersion;
    bool threadsInitialised = false;
    int selectedThreads = 0;
    bool gridDragActive = false;
    MiningBenchmark benchmark;
    // The benchmark button was pressed once and waits for the confirming press.
    bool benchmarkArmed = false;
};

// The process's one instance; the pool address buffer starts with the
// built-in pool.
MiningPageState& miningPageState();

}  // namespace quorvex::ui
