/*
 * Keeps the process-wide toast queue and a bounded history, and draws the toasts as glass pills
 * above the status bar. add stamps each toast with the steady clock and records a history entry
 * with the wall clock and its action. It also logs warnings and errors, forwards them to the sink
 * and then trims the queue. render runs every frame: it drops finished toasts from the front and
 * stacks the held toasts and the newest one upward through DrawToast, which returns each pill's
 * height. Both clocks can be replaced through the clock_ hooks, and all geometry comes from schema
 * sizes times the display and user font scale.
 */
#include "ui/widgets/notifications.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <utility>
#include <vector>

#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

constexpr const char* kSection = "components.notifications";

// Per-kind schema keys and fallbacks: the duration entry, the accent and text colour variables,
// and the icon glyph drawn in the icon font.
struct KindInfo {
    const char* durationKey;
    float durationFallback;
    const char* accentVar;
    ImU32 accentFallback;
    const char* textVar;
    ImU32 textFallback;
    const char* icon;  // Material Icons, UTF-8
};

// Anything but Success, Warning and Error is drawn as Info.
const KindInfo& kindInfo(NotificationType type) {
    static const KindInfo kInfo{"duration-info", 1.0f,
                                "var(--toast-info-accent)", IM_COL32(100, 160, 220, 255),
                                "var(--toast-info-text)", IM_COL32(215, 235, 255, 255),
                                "\xEE\xA2\x8E"};
    static const KindInfo kSuccess{"duration-success", 2.5f,
                                   "var(--toast-success-accent)", IM_COL32(50, 180, 80, 255),
                                   "var(--toast-success-text)", IM_COL32(180, 255, 180, 255),
                                   "\xEE\xA1\xAC"};
    static const KindInfo kWarning{"duration-warning", 3.5f,
                                   "var(--toast-warning-accent)", IM_COL32(204, 166, 50, 255),
                                   "var(--toast-warning-text)", IM_COL32(255, 230, 130, 255),
                                   "\xEE\x80\x82"};
    static const KindInfo kError{"duration-error", 4.0f,
                                 "var(--toast-error-accent)", IM_COL32(204, 64, 64, 255),
                                 "var(--toast-error-text)", IM_COL32(255, 153, 153, 255),
                                 "\xEE\x80\x80"};
    switch (type) {
        case NotificationType::Success: return kSuccess;
        case NotificationType::Warning: return kWarning;
        case NotificationType::Error: return kError;
        default: return kInfo;
    }
}

// Size of a notifications entry, or the fallback when unset (negative).
float sectionSize(const char* key, float fallback) {
    // Only a negative size counts as unset, so a schema value of 0 is kept here, unlike in
    // notificationDuration.
    const float v = UISchema::instance().get(kSection, key).size;
    return v < 0.0f ? fallback : v;
}

// A colour with its alpha multiplied by the fade, through float RGBA.
ImU32 faded(ImU32 color, float fade) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(color);
    v.w *= fade;
    return ImGui::ColorConvertFloat4ToU32(v);
}

// Written as a negated >=, so a NaN elapsed time or duration counts as still running.
bool running(float elapsed, float duration) { return !(elapsed >= duration); }

}  // namespace

NotificationManager& NotificationManager::instance() {
    static NotificationManager manager;
    return manager;
}

std::int64_t NotificationManager::steadyNow() const {
    // An injected clock, when set, replaces the steady clock; either way the result is in
    // nanoseconds.
    if (clock_.steadyNs) return clock_.steadyNs();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t NotificationManager::wallNow() const {
    // Wall-clock seconds, used here only for history timestamps and never for expiry.
    if (clock_.wallSeconds) return clock_.wallSeconds();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

float NotificationManager::elapsedSec(const Notification& toast, std::int64_t now) const {
    // The difference is taken exactly in integer nanoseconds and divided as a double before it is
    // narrowed to float.
    return static_cast<float>(static_cast<double>(now - toast.createdNs) / 1e9);
}

void NotificationManager::push(const std::string& message, NotificationType type, float durationSec,
                               std::function<void()> action, const std::string& actionLabel) {
    add(message, type, durationSec, std::move(action), actionLabel, false);
}

void NotificationManager::add(const std::string& message, NotificationType type, float durationSec,
                              std::function<void()> action, const std::string& actionLabel, bool holds) {
    toasts_.push_back(Notification{message, type, steadyNow(), durationSec, holds});
    history_.push_back(NotificationHistoryEntry{message, type, wallNow(), std::move(action), actionLabel});
    // The count includes toasts that are trimmed just below. The history keeps at most
    // kHistoryLimit entries, dropping the oldest first, independently of the visible queue.
    ++totalPushedCount_;
    while (history_.size() > kHistoryLimit) history_.pop_front();

    if (type == NotificationType::Error) {
        QLOG("[ERROR] Notification: %s\n", message.c_str());
    } else if (type == NotificationType::Warning) {
        QLOG("[WARN] Notification: %s\n", message.c_str());
    }
    // The sink gets only warnings and errors, with the same prefix as the log line and a flag that
    // tells the two apart.
    if (sink_ && (type == NotificationType::Warning || type == NotificationType::Error)) {
        const bool isError = type == NotificationType::Error;
        sink_((isError ? "[ERROR] " : "[WARN] ") + message, isError);
    }

    // Over the cap the oldest toast goes, but one that holds only when
    // nothing else is left to drop.
    while (toasts_.size() > maxVisible_) {
        auto victim = std::find_if(toasts_.begin(), toasts_.end(), [](const Notification& t) { return !t.holds; });
        // Example: with room for 3 and the queue [held A, B, C], adding D removes B. If all four
        // hold, A goes; if only D does not hold, D itself is dropped.
        toasts_.erase(victim == toasts_.end() ? toasts_.begin() : victim);
    }
}

void NotificationManager::info(const std::string& message, float durationSec) {
    // A negative duration asks for the schema's per-kind duration; 0 or a positive value is used
    // as given.
    if (durationSec < 0.0f) durationSec = notificationDuration("duration-info", 1.0f);
    push(message, NotificationType::Info, durationSec);
}

void NotificationManager::success(const std::string& message, float durationSec) {
    if (durationSec < 0.0f) durationSec = notificationDuration("duration-success", 2.5f);
    push(message, NotificationType::Success, durationSec);
}

void NotificationManager::warning(const std::string& message, float durationSec) {
    if (durationSec < 0.0f) durationSec = notificationDuration("duration-warning", 3.5f);
    push(message, NotificationType::Warning, durationSec);
}

void NotificationManager::error(const std::string& message, float durationSec) {
    if (durationSec < 0.0f) durationSec = notificationDuration("duration-error", 4.0f);
    push(message, NotificationType::Error, durationSec);
}

void NotificationManager::fileWarning(const std::string& message, float durationSec) {
    if (durationSec < 0.0f) durationSec = notificationDuration("duration-warning", 3.5f);
    // The same warning as above, but marked to hold: trimming drops it last, and render draws it
    // in the status-bar strip, wrapping its text instead of clipping it.
    add(message, NotificationType::Warning, durationSec, {}, {}, true);
}

bool NotificationManager::hasActiveToasts() const {
    // True while any queued toast, not only the front one, is still inside its duration.
    for (const Notification& t : toasts_)
        if (running(elapsedSec(t, steadyNow()), t.durationSec)) return true;
    return false;
}

void NotificationManager::setSink(std::function<void(const std::string&, bool)> sink) { sink_ = std::move(sink); }

void NotificationManager::render() {
    // Toasts leave from the front only: the newest stays the one drawn (faded
    // out once done) until the older ones ahead of it have run out too.
    const std::int64_t now = steadyNow();
    // Only the front is checked, so an expired toast behind a still-running older one stays queued
    // until that older one expires too.
    while (!toasts_.empty() && !running(elapsedSec(toasts_.front(), now), toasts_.front().durationSec))
        toasts_.pop_front();
    if (toasts_.empty()) return;

    // Toasts that hold stay in the status-bar strip, oldest lowest; the
    // newest toast is drawn above them instead of over them.
    std::vector<const Notification*> drawn;
    for (const Notification& t : toasts_)
        if (t.holds && running(elapsedSec(t, now), t.durationSec)) drawn.push_back(&t);
    const Notification& newest = toasts_.back();
    // A held newest toast is already in drawn; this test keeps it from being drawn twice.
    const bool newestHeld = !drawn.empty() && drawn.back() == &newest;
    // Otherwise the newest toast is added while it runs. When nothing held is showing, it is added
    // even after it expires, and then its fade is 0.
    if (!newestHeld && (drawn.empty() || running(elapsedSec(newest, now), newest.durationSec))) drawn.push_back(&newest);

    // The vertical gap between stacked pills: 4 pixels at 100 %.
    const float gap = 4.0f * Typography::instance().dpiScale * userFontScale;
    ToastPlacement place;
    for (const Notification* toast : drawn) {
        const ToastFade f = computeToastFade(elapsedSec(*toast, now), toast->durationSec);
        place.wrap = toast->holds;
        // Each pill's height plus the gap raises the next pill, so the first one drawn sits
        // lowest.
        place.lift += DrawToast(toast->message, toast->type, f, place) + gap;
    }
}

float DrawToast(const std::string& message, NotificationType kindOf, const ToastFade& f, const ToastPlacement& place) {
    const KindInfo& kind = kindInfo(kindOf);
    UISchema& schema = UISchema::instance();
    const Typography& type = Typography::instance();

    ToastPillMetrics m;
    m.scale = type.dpiScale * userFontScale;
    m.statusBarHeight = schema.window("components.status-bar", "window").height;
    m.marginY = sectionSize("pill-margin-y", 3.0f);
    m.paddingX = sectionSize("padding-x", 12.0f);
    m.rounding = sectionSize("pill-rounding", 12.0f);
    m.progressBarHeight = sectionSize("progress-bar-height", 2.0f);
    const float glassFill = sectionSize("glass-fill-alpha", 18.0f);
    const float glassBorder = sectionSize("glass-border-alpha", 35.0f);

    ImFont* iconFont = type.iconFont(IconSize::Small);
    if (!iconFont) iconFont = type.getFont(TypeStyle::Body2);
    ImFont* textFont = type.getFont(TypeStyle::Caption);
    // Widths are measured at each font's own size. Without a text font, the message counts as 100
    // pixels wide.
    m.iconWidth = iconFont ? iconFont->CalcTextSizeA(iconFont->LegacySize, FLT_MAX, 0.0f, kind.icon).x : 0.0f;
    m.textWidth = textFont ? textFont->CalcTextSizeA(textFont->LegacySize, FLT_MAX, 0.0f, message.c_str()).x
                           : 100.0f;
    m.lift = place.lift;

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The room the text has in a pill of the widest width; a message that
    // holds wraps within it instead of being cut.
    ToastPill pill = computeToastPill(vp->WorkPos, vp->WorkSize, m);
    float wrapWidth = 0.0f;
    if (place.wrap && textFont) {
        const float room = pill.width() - 2.0f * pill.paddingX - m.iconWidth - (iconFont ? pill.gap : 0.0f);
        // Example: wrapped text 39 pixels tall at a 13-pixel line height gives 3 lines. The pill
        // is then recomputed, taller by two line heights.
        if (m.textWidth > room && room > 0.0f) {
            wrapWidth = room;
            const ImVec2 wrapped = textFont->CalcTextSizeA(textFont->LegacySize, FLT_MAX, wrapWidth, message.c_str());
            m.lineHeight = textFont->LegacySize;
            m.textLines = std::max(1, static_cast<int>(wrapped.y / m.lineHeight + 0.5f));
            m.textWidth = std::min(wrapped.x, room);
            pill = computeToastPill(vp->WorkPos, vp->WorkSize, m);
        }
    }

    const ImU32 accent = faded(schema.resolveColor(kind.accentVar, kind.accentFallback), f.fade);
    const ImU32 text = faded(schema.resolveColor(kind.textVar, kind.textFallback), f.fade);

    ImDrawList* dl = ImGui::GetForegroundDrawList();
    GlassPanelSpec glass;
    glass.rounding = pill.rounding;
    // The glass alphas scale with the fade and are truncated, so 18 at fade 0.5 gives 9.
    glass.fillAlpha = static_cast<int>(glassFill * f.fade);
    glass.borderAlpha = static_cast<int>(glassBorder * f.fade);
    glass.borderWidth = 1.0f;
    DrawGlassPanel(dl, pill.min, pill.max, glass);
    dl->AddRect(pill.min, pill.max, accent, pill.rounding, 0, 1.0f);

    const float barWidth = toastProgressBarWidth(pill.width(), f.progress);
    if (barWidth > 0.0f) {
        // Clipping to a bottom strip barWidth wide and then filling the whole rounded pill gives
        // the bar corners that match the pill's.
        dl->PushClipRect(ImVec2(pill.min.x, pill.max.y - pill.progressBarHeight),
                         ImVec2(pill.min.x + barWidth, pill.max.y), true);
        dl->AddRectFilled(pill.min, pill.max, accent, pill.rounding);
        dl->PopClipRect();
    }

    float x = pill.min.x + pill.paddingX;
    // The first line sits where a one-line pill has it; more lines follow below.
    const float ph = pill.height() - static_cast<float>(m.textLines - 1) * m.lineHeight;
    if (iconFont) {
        dl->AddText(iconFont, iconFont->LegacySize, ImVec2(x, pill.min.y + (ph - iconFont->LegacySize) * 0.5f), accent,
                    kind.icon);
        x += m.iconWidth + pill.gap;
    }
    if (textFont) {
        // The clip keeps long single-line text inside the right padding; held messages wrap at
        // wrapWidth instead.
        dl->PushClipRect(ImVec2(x, pill.min.y), ImVec2(pill.max.x - pill.paddingX, pill.max.y), true);
        dl->AddText(textFont, textFont->LegacySize, ImVec2(x, pill.min.y + (ph - textFont->LegacySize) * 0.5f), text,
                    message.c_str(), nullptr, wrapWidth);
        dl->PopClipRect();
    }
    // Returned so render can lift the next pill above this one.
    return pill.height();
}

float notificationDuration(const char* key, float fallback) {
    const float v = UISchema::instance().get(kSection, key).size;
    // Here 0 or less counts as unset, so a zero duration in the schema falls back to the default.
    return v > 0.0f ? v : fallback;
}

ToastFade computeToastFade(float elapsedSec, float durationSec) {
    ToastFade out;
    // Example: 3.4 seconds elapsed of 4 gives k = 0.85, so progress is 0.85 and fade is (1 - 0.85)
    // / 0.3 = 0.5; fading starts after 70 % of the duration. A duration of 0 makes k infinite for
    // a positive elapsed time, or NaN at 0. Both fail k < 1 and take the finished branch.
    const float k = elapsedSec / durationSec;
    if (k < 1.0f) {
        out.progress = k;
        out.fade = k > 0.7f ? (1.0f - k) / 0.3f : 1.0f;
    } else {
        out.progress = 1.0f;
        out.fade = 0.0f;
    }
    return out;
}

ToastPill computeToastPill(const ImVec2& workPos, const ImVec2& workSize, const ToastPillMetrics& m) {
    const float s = m.scale;
    // The height comes from the status-bar window (30 when unset) times the scale. The pill fills
    // that height less the margin above and below.
    const float h = (m.statusBarHeight > 0.0f ? m.statusBarHeight : 30.0f) * s;
    const float margin = m.marginY * s;
    ToastPill pill;
    pill.paddingX = m.paddingX * s;
    pill.rounding = m.rounding * s;
    pill.gap = 4.0f * s;
    pill.progressBarHeight = m.progressBarHeight * s;
    // The content width is padding, icon, gap, text and padding, capped at half the work area.
    const float pw = std::min(0.5f * workSize.x, pill.paddingX + m.iconWidth + pill.gap + m.textWidth + pill.paddingX);
    const float ph = h - 2.0f * margin + static_cast<float>(std::max(0, m.textLines - 1)) * m.lineHeight;
    // Example: work-area bottom 800, margin 3, lift 0 and status bar 30 at scale 1 give a pill 24
    // pixels tall, spanning 773 to 797.
    const float bottom = workPos.y + workSize.y - margin - m.lift;
    pill.min = ImVec2(workPos.x + 0.5f * workSize.x - 0.5f * pw, bottom - ph);
    pill.max = ImVec2(pill.min.x + pw, bottom);
    return pill;
}

// The bar shrinks as progress grows: progress 0.25 on a 200-pixel pill leaves 150.
float toastProgressBarWidth(float pillWidth, float progress) { return pillWidth * (1.0f - progress); }

}  // namespace quorvex::ui
