#pragma once
// Pure decisions of the bootstrap dialog, kept apart so tables can test them.
#include <cstdint>

namespace quorvex::ui::bootstrap_rules {

// The node line under the progress: what the embedded node is doing while
// the snapshot downloads.
struct NodeLine {
    const char* textKey = nullptr;
    // Dot colour as ImGui packs it (red in the low byte, alpha in the high byte).
    std::uint32_t dotColour = 0;
};

constexpr std::uint32_t packColour(unsigned r, unsigned g, unsigned b, unsigned a) {
    return (a << 24) | (b << 16) | (g << 8) | r;
}

inline constexpr std::uint32_t kDotAmber = packColour(255, 167, 38, 200);
inline constexpr std::uint32_t kDotGreen = packColour(76, 175, 80, 200);
inline constexpr std::uint32_t kDotGrey = packColour(120, 120, 120, 160);

// running: the App's node controller says the process runs; stopping: the
// App's node status text says "Stopping" (it may outlive the process).
constexpr NodeLine nodeLine(bool running, bool stopping) {
    if (running) return stopping ? NodeLine{"bootstrap_daemon_stopping", kDotAmber} : NodeLine{"bootstrap_daemon_running", kDotGreen};
    return NodeLine{"bootstrap_daemon_stopped", stopping ? kDotAmber : kDotGrey};
}

// The progress bar's filled fraction from the run's percent.
constexpr float barFraction(float percent) {
    const float f = percent / 100.0f;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

}  // namespace quorvex::ui::bootstrap_rules
