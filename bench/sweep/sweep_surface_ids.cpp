// The surfaces a full sweep captures in this build, one id a line.
#include <cstdio>

#include "app/app.h"

int main() {
    quorvex::App app;
    app.sweepFull = true;
    app.buildSweepCatalog();
    for (const quorvex::SweepSurface& s : app.sweepCatalog) std::printf("%s\n", s.id.c_str());
    return 0;
}
