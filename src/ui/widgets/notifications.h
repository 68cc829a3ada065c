#pragma once
// Toast notifications: one process-wide queue that every page pushes its
// outcomes to. The newest running toast is drawn as a glass pill over the
// status bar; every push is also kept in a 100-entry alert history. Warnings
// and errors go to the debug log and to a sink (the console).
// Main thread only: work on other threads reports through callbacks that run
// on the main thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include <imgui.h>

namespace quorvex::ui {

// Stored in the history and compared by the status bar: values are fixed.
enum class NotificationType : std::int32_t {
    Info = 0,
    Success = 1,
    Warning = 2,
    Error = 3,
};

struct Notification {
    std::string message;
    NotificationType type = NotificationType::Info;
    std::int64_t createdNs = 0;  // steady clock
    float durationSec = 0.0f;
    // A notice about one of the user's own files: it stays on screen for its
    // whole time (later toasts are drawn above it, and the queue's cap drops
    // other toasts first) and its text wraps instead of being cut, so a path
    // in it can be read whole.
    bool holds = false;
};

struct NotificationHistoryEntry {
    std::string message;
    NotificationType type = NotificationType::Info;
    std::int64_t time = 0;  // wall clock, seconds since the epoch
    std::function<void()> action;
    std::string actionLabel;
};

// Time sources; an empty entry reads the real clock. Tests inject their own.
struct NotificationClock {
    std::function<std::int64_t()> steadyNs;
    std::function<std::int64_t()> wallSeconds;
};

class NotificationManager {
public:
    static NotificationManager& instance();

    // The program uses instance(); tests keep their own.
    NotificationManager() = default;
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    static constexpr std::size_t kHistoryLimit = 100;

    void push(const std::string& message, NotificationType type, float durationSec,
              std::function<void()> action = {}, const std::string& actionLabel = {});
    // A negative duration takes the kind's standard one from the schema.
    void info(const std::string& message, float durationSec = -1.0f);
    void success(const std::string& message, float durationSec = -1.0f);
    void warning(const std::string& message, float durationSec = -1.0f);
    void error(const std::string& message, float durationSec = -1.0f);
    // A warning that holds (see Notification::holds).
    void fileWarning(const std::string& message, float durationSec = -1.0f);

    // Draws the newest running toast on the foreground draw list. Call once
    // per frame after everything else is drawn.
    void render();
    bool hasActiveToasts() const;

    // Receives "[WARN] message" / "[ERROR] message" and whether it is an error.
    void setSink(std::function<void(const std::string& line, bool isError)> sink);

    const std::deque<NotificationHistoryEntry>& history() const { return history_; }
    void clearHistory() { history_.clear(); }
    std::uint64_t totalPushed() const { return totalPushedCount_; }
    const std::deque<Notification>& toasts() const { return toasts_; }
    std::size_t maxVisible() const { return maxVisible_; }

    void setClock(NotificationClock clock) { clock_ = std::move(clock); }

private:
    void add(const std::string& message, NotificationType type, float durationSec, std::function<void()> action,
             const std::string& actionLabel, bool holds);
    std::int64_t steadyNow() const;
    std::int64_t wallNow() const;
    float elapsedSec(const Notification& toast, std::int64_t now) const;

    std::deque<Notification> toasts_;
    std::size_t maxVisible_ = 5;
    std::function<void(const std::string&, bool)> sink_;
    std::deque<NotificationHistoryEntry> history_;
    std::uint64_t totalPushedCount_ = 0;
    NotificationClock clock_;
};

// Size of components.notifications.<key> when above 0, else the fallback.
float notificationDuration(const char* key, float fallback);

// --- pure pieces of the toast renderer ---------------------------------------

// Progress k (0..1) and fade f: opaque for the first 70 % of the time, then
// linear to nothing; k 1 and f 0 once the time is up.
struct ToastFade {
    float progress = 0.0f;
    float fade = 1.0f;
};
ToastFade computeToastFade(float elapsedSec, float durationSec);

// Inputs of the pill layout. Lengths marked unscaled are schema values at
// 100 % and get multiplied by scale; font widths are pixels already.
struct ToastPillMetrics {
    float scale = 1.0f;
    float statusBarHeight = 30.0f;    // unscaled; 0 or less counts as 30
    float marginY = 3.0f;             // unscaled
    float paddingX = 12.0f;           // unscaled
    float rounding = 12.0f;           // unscaled
    float progressBarHeight = 2.0f;   // unscaled
    float iconWidth = 0.0f;           // pixels
    float textWidth = 100.0f;         // pixels (of the widest line)
    int textLines = 1;                // a wrapped message: more lines, a taller pill
    float lineHeight = 0.0f;          // pixels
    float lift = 0.0f;                // pixels the pill sits above its place (a stack)
};

struct ToastPill {
    ImVec2 min;
    ImVec2 max;
    float rounding = 0.0f;
    float paddingX = 0.0f;
    float gap = 0.0f;
    float progressBarHeight = 0.0f;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

// Centred in the work area, inset in the bottom strip where the status bar
// sits, never wider than half the work area. Extra text lines make it grow
// upwards from there; a lift raises the whole pill.
ToastPill computeToastPill(const ImVec2& workPos, const ImVec2& workSize, const ToastPillMetrics& metrics);

// Length of the progress bar of a pill at progress k.
float toastProgressBarWidth(float pillWidth, float progress);

// Where a toast is drawn: raised above the ones below it, and whether its
// text wraps within the pill.
struct ToastPlacement {
    float lift = 0.0f;
    bool wrap = false;
};

// Draws one toast pill on the foreground draw list, as render() draws the
// toasts on screen; the screenshot sweep draws a surface's toast with it.
// Returns the pill's height.
float DrawToast(const std::string& message, NotificationType type, const ToastFade& fade = {},
                const ToastPlacement& place = {});

}  // namespace quorvex::ui
