// The mining controls card: header row (title, count, memory estimate,
// stepper, idle switches, benchmark and miner update items, activity dot),
// the thread grid below it, and the start/stop block to its right.
#include "ui/pages/mining/mining_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "ui/pages/mining/mining_panel_draw.h"
#include "i18n/i18n.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_controls_rules.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/logger.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;
using mining_draw::schemaSize;
using mining_draw::sectionSize;
using mining_draw::sizeOf;
using mining_draw::textWidth;
using mining_draw::withAlpha;
namespace cr = controls_rules;

constexpr const char* kGlyphRemove = "\xEE\x85\x9B";     // U+E15B
constexpr const char* kGlyphAdd = "\xEE\x85\x85";        // U+E145
constexpr const char* kGlyphSchedule = "\xEE\xA2\xB5";   // U+E8B5
constexpr const char* kGlyphTune = "\xEE\x90\xA9";       // U+E429
constexpr const char* kGlyphPower = "\xEE\xA2\xAC";      // U+E8AC
constexpr const char* kGlyphMonitor = "\xEE\xBD\x9B";    // U+EF5B
constexpr const char* kGlyphArrowBack = "\xEE\x97\x84";  // U+E5C4
constexpr const char* kGlyphCheck = "\xEE\x97\x8A";      // U+E5CA
constexpr const char* kGlyphSpeed = "\xEE\xA7\xA4";      // U+E9E4
constexpr const char* kGlyphBuild = "\xEE\xA8\xBC";      // U+EA3C

// Holds the last non-empty version the wallet state reported. It keeps being shown after the
// report goes empty, until forgetReportedMinerVersion or the testing reset clears it.
std::string g_reportedMinerVersion;  // the last version the miner reported

// Rewritten at the start of each renderMiningControls call and filled while drawing.
// lastMiningControlsLayout hands it out afterwards, for example to tests that need the rectangles.
MiningControlsLayout& layoutRecord() {
    static MiningControlsLayout layout;
    return layout;
}


// The empty id together with these flags asks whether any popup is open at any level, not just a
// named one.
bool anyPopupOpen() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// Hover for custom-drawn parts: blind under overlays, modals and popups.
bool hoverable(ImVec2 min, ImVec2 max) { return !anyPopupOpen() && IsMouseHoveringRectUnblocked(min, max); }

// The pulse of the activity dot and of the active block's glyph.
float normalPulse(double t, bool lowSpec) {
    const float base = sectionSize("animations", "pulse-base-normal", 0.6f);
    // Low-spec mode freezes the pulse at its base. Otherwise, with the defaults, it swings between
    // 0.2 and 1.0 at 3 rad/s.
    if (lowSpec) return base;
    return base + sectionSize("animations", "pulse-amp-normal", 0.4f) *
                      std::sin(sectionSize("animations", "pulse-speed-normal", 3.0f) * static_cast<float>(t));
}

// Everything the drawing helpers share within one frame.
struct Ctx {
    App* app = nullptr;
    const MiningControlsView* v = nullptr;
    const ColorScheme* cs = nullptr;
    ImDrawList* dl = nullptr;
    double t = 0.0;
    bool lowSpec = false;
    // Set by any helper that draws a moving element, so SetAnimationFlag is called once at the end
    // of the frame.
    bool animate = false;  // something pulses: keep the loop drawing
    float captionSize = 0.0f;
    float subtitleSize = 0.0f;
    float overlineSize = 0.0f;
    ImFont* iconSmall = nullptr;
    float iconSmallSize = 0.0f;
    float rowTop = 0.0f;     // header row
    float rowHeight = 0.0f;  // header row height
    float rowMid() const { return rowTop + rowHeight * 0.5f; }
};

// The glyph is centred using its measured width and the font size as its height. Without a font or
// size, it uses the small icon font.
void drawGlyph(const Ctx& c, ImVec2 centre, ImU32 colour, const char* glyph, ImFont* font = nullptr, float size = 0.0f) {
    ImFont* f = font ? font : c.iconSmall;
    const float sz = size > 0.0f ? size : c.iconSmallSize;
    const float w = textWidth(f, sz, glyph);
    c.dl->AddText(f, sz, ImVec2(centre.x - w * 0.5f, centre.y - sz * 0.5f), colour, glyph);
}

// An invisible button over a rectangle; reports hover the unblocked way and,
// with a tooltip key, shows the hand cursor and the tooltip on hover.
struct Hit {
    bool hovered = false;
    bool clicked = false;
};
Hit hitArea(const char* id, ImVec2 min, ImVec2 max, const char* tooltipKey = nullptr) {
    ImGui::SetCursorScreenPos(min);
    Hit h;
    // Each side is at least 1 pixel, because ImGui asserts on zero-size invisible buttons.
    h.clicked = ImGui::InvisibleButton(id, ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)));
    h.hovered = hoverable(min, max);
    // A click the unblocked-hover test rejects, such as one under a popup, is dropped even if
    // ImGui registered it.
    if (!h.hovered) h.clicked = false;
    if (h.hovered && tooltipKey) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr(tooltipKey));
    }
    return h;
}

// A header-row toggle square right-aligned at x; returns its left edge.
float iconToggle(const Ctx& c, const char* id, float right, bool on, const char* glyph, ImU32 onColour,
                 ImU32 offColour, int pillAlpha, const char* tooltipOn, const char* tooltipOff, bool& flip) {
    // The square is the small icon size plus 8 scaled pixels, centred vertically on the header
    // row.
    const float side = c.iconSmallSize + 8.0f * c.v->s;
    const ImVec2 min(right - side, c.rowMid() - side * 0.5f);
    const ImVec2 max(right, min.y + side);
    const Hit h = hitArea(id, min, max, on ? tooltipOn : tooltipOff);
    if (on && pillAlpha > 0) c.dl->AddRectFilled(min, max, withAlpha(c.cs->primary, pillAlpha), side * 0.5f);
    drawGlyph(c, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), on ? onColour : offColour, glyph);
    // Only reports the click; the caller flips the setting and saves it.
    flip = h.clicked;
    return min.x;
}

void saveSettings(App& app) {
    // The save result is ignored, so a failed save leaves the in-memory setting changed.
    if (app.settings) (void)app.settings->save();
}

// A combo without arrow ending at right, centred on the row; returns its left.
template <typename Fill>
float rowCombo(const Ctx& c, const char* id, float right, const char* preview, const char* tooltipKey, Fill fill) {
    // The width comes from the schema (64 units scaled by default). The combo is centred
    // vertically on the row using the ImGui frame height.
    const float w = sectionSize("components.settings-page", "idle-combo-width", 64.0f) * c.v->s;
    const float x = right - w;
    ImGui::SetCursorScreenPos(ImVec2(x, c.rowMid() - ImGui::GetFrameHeight() * 0.5f));
    ImGui::SetNextItemWidth(w);
    if (ImGui::BeginCombo(id, preview, ImGuiComboFlags_NoArrowButton)) {
        // The choices are built only while the combo is open.
        fill();
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) Tooltip("%s", tr(tooltipKey));
    return x;
}

float idleDelayCombo(const Ctx& c, const char* id, float right) {
    Settings& st = *c.app->settings;
    return rowCombo(c, id, right, cr::idleDelayLabel(st.mine_idle_delay), "tt_idle_delay", [&] {
        for (const cr::IdleDelayChoice& choice : cr::kIdleDelayChoices) {
            if (ImGui::Selectable(choice.label, st.mine_idle_delay == choice.seconds)) {
                // The choice is stored through storedIdleDelay, not as its raw seconds, while the
                // check above compares against the raw seconds.
                st.mine_idle_delay = cr::storedIdleDelay(choice.seconds);
                saveSettings(*c.app);
            }
        }
    });
}

float idleThreadsCombo(const Ctx& c, const char* id, float right, int& setting, int preview, const char* tooltipKey) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", preview);
    return rowCombo(c, id, right, text, tooltipKey, [&] {
        // Offers every count from 1 to the hardware thread count and writes the pick straight into
        // the referenced setting.
        for (int n = 1; n <= c.v->hardwareThreads; ++n) {
            char item[16];
            std::snprintf(item, sizeof(item), "%d", n);
            if (ImGui::Selectable(item, n == preview)) {
                setting = n;
                saveSettings(*c.app);
            }
        }
    });
}

// Idle toggles and combos, right to left from right; returns the left edge.
float drawIdleControls(const Ctx& c, float right) {
    Settings& st = *c.app->settings;
    const float step = 4.0f * c.v->s;
    bool flip = false;
    // The idle toggle is always drawn first at the far right. The other idle controls appear only
    // while idle mining is on.
    float x = iconToggle(c, "##IdleMining", right, st.mine_when_idle, kGlyphSchedule, c.cs->primary,
                         c.cs->onSurfaceDisabled, 60, "mining_idle_on_tooltip", "mining_idle_off_tooltip", flip);
    // These are the last item's rectangle, which is the toggle's invisible button from hitArea.
    layoutRecord().idleToggleMin = ImGui::GetItemRectMin();
    layoutRecord().idleToggleMax = ImGui::GetItemRectMax();
    if (flip) {
        st.mine_when_idle = !st.mine_when_idle;
        saveSettings(*c.app);
    }
    if (!st.mine_when_idle) return x;

    // Read before the toggle below can flip it, so the combos drawn this frame follow the old
    // value and the new choice shows from the next frame.
    const bool scaling = st.idle_thread_scaling;
    x = iconToggle(c, "##IdleScaleMode", x - step, scaling, scaling ? kGlyphTune : kGlyphPower, c.cs->primary,
                   c.cs->onSurfaceMedium, 40, "mining_idle_scale_on_tooltip", "mining_idle_scale_off_tooltip", flip);
    if (flip) {
        st.idle_thread_scaling = !st.idle_thread_scaling;
        saveSettings(*c.app);
    }
    x = iconToggle(c, "##IdleGpuAware", x - step, st.idle_gpu_aware, kGlyphMonitor, c.cs->primary,
                   c.cs->onSurfaceDisabled, 40, "mining_idle_gpu_on_tooltip", "mining_idle_gpu_off_tooltip", flip);
    if (flip) {
        st.idle_gpu_aware = !st.idle_gpu_aware;
        saveSettings(*c.app);
    }

    // Without scaling, only the delay combo follows.
    if (!scaling) return idleDelayCombo(c, "##IdleDelay", x - step);
    const int hw = c.v->hardwareThreads;
    // With scaling, the layout from the right is: delay, the idle-threads combo, an arrow glyph,
    // then the active-threads combo.
    x = idleDelayCombo(c, "##IdleDelayScale", x - step);
    x = idleThreadsCombo(c, "##IdleThreadsIdle", x - step, st.idle_threads_idle,
                         cr::idleThreadsIdlePreview(st.idle_threads_idle, hw), "mining_idle_threads_idle_tooltip");
    const float arrowW = textWidth(c.iconSmall, c.iconSmallSize, kGlyphArrowBack);
    drawGlyph(c, ImVec2(x - step - arrowW * 0.5f, c.rowMid()), c.cs->onSurfaceDisabled, kGlyphArrowBack);
    x -= step + arrowW;
    return idleThreadsCombo(c, "##IdleThreadsActive", x - step, st.idle_threads_active,
                            cr::idleThreadsActivePreview(st.idle_threads_active, hw),
                            "mining_idle_threads_active_tooltip");
}

// One of the benchmark item's square glyph buttons, its right edge at right.
Hit benchButton(const Ctx& c, const char* id, float right, float side, const char* glyph, ImU32 colour,
                const char* tooltipKey, bool hoverDisc = false) {
    const ImVec2 min(right - side, c.rowMid() - side * 0.5f);
    const ImVec2 max(right, min.y + side);
    const Hit h = hitArea(id, min, max, tooltipKey);
    // The last benchmark button drawn this frame is the one recorded. Only one of the start,
    // cancel and dismiss buttons is drawn per frame.
    layoutRecord().benchButtonMin = min;
    layoutRecord().benchButtonMax = max;
    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    // The hover disc is drawn only for buttons that pass hoverDisc; the start button passes it
    // only when a payout is accepted.
    if (h.hovered && hoverDisc) c.dl->AddCircleFilled(centre, side * 0.5f, c.cs->hoverOverlay);
    drawGlyph(c, centre, colour, glyph);
    return h;
}

// What the benchmark button's press is decided on, this frame.
cr::BenchmarkPressFacts benchmarkPressFacts(App& app, const MiningControlsView& v) {
    cr::BenchmarkPressFacts f;
    f.poolMode = v.poolMode;
    f.payoutAccepted = cr::payoutAccepted(v.payout);
    // The process as well as the picture: a miner just started counts before
    // its first figures arrive.
    f.now = cr::miningNow(app.walletState.poolMining || app.isPoolMinerRunning(), app.walletState.generate);
    const cr::BenchmarkArm& arm = *v.benchmarkArm;
    f.armed = arm.armed;
    f.armedWith = arm.armedWith;
    // The arm's age is measured on the UI clock, the same clock that recorded armedAt.
    f.armedAgeSeconds = app.uiTime() - arm.armedAt;
    return f;
}

// Applies a press of the benchmark button decided on f.
void applyBenchmarkPress(App& app, const cr::BenchmarkPressStep& step, const cr::BenchmarkPressFacts& f,
                         MiningBenchmark& bench, cr::BenchmarkArm& arm, int selectedThreads, int hardwareThreads) {
    switch (step.action) {
    case cr::BenchmarkPress::NeedsPayout:
        // Every branch replaces the arm, which also clears any confirming flag set while waiting
        // for the node.
        arm = {};
        NotificationManager::instance().push(tr(step.textKey), NotificationType::Warning,
                                             notificationDuration("duration-warning", 3.5f));
        break;
    case cr::BenchmarkPress::Arm:
        // The candidates are computed at arming time so that the warning can state the estimated
        // length of the whole run.
        bench.reset();
        bench.start(hardwareThreads);
        arm = {};
        arm.armed = true;
        arm.armedAt = app.uiTime();
        arm.armedWith = f.now;
        // Shown for as long as the next press would start the run.
        NotificationManager::instance().push(benchmarkArmText(bench, step.textKey), NotificationType::Warning,
                                             static_cast<float>(cr::kBenchmarkArmSeconds));
        break;
    case cr::BenchmarkPress::Start:
        arm = {};
        // These are recorded before solo mining is stopped below, because finishing or completing
        // the run relies on them to decide what comes back. When pool mining counts, solo is not
        // marked.
        bench.wasPoolMining = f.now == cr::MiningNow::Pool;
        bench.wasSoloMining = app.walletState.generate && !bench.wasPoolMining;
        // Setting StartStep makes the next tick start the pool miner with the first candidate.
        // savedThreads keeps the user's count for a cancelled or inconclusive run.
        bench.phase = MiningBenchmark::StartStep;
        bench.savedThreads = selectedThreads;
        QLOG("[Mining] Benchmark started: %zu thread counts from %d, %s\n", bench.candidates.size(),
             bench.candidates.empty() ? 0 : bench.candidates.front(),
             bench.wasPoolMining ? "pool mining resumes after it"
                                 : (bench.wasSoloMining ? "solo mining paused until it ends" : "nothing was mining"));
        if (app.walletState.generate) stopSoloMining(app);
        break;
    }
}

// The confirming press asks the node first: solo mining switched from
// outside since the first press (through its CLI) may not be in the last
// refresh yet, and the run must follow the warning that fits and bring back
// only what it stopped. The press is decided again on the node's answer,
// with the facts of the moment it was made. False when the node cannot be
// asked; the press is then decided on what the wallet knows.
bool confirmWithTheNode(App& app, const cr::BenchmarkPressFacts& press, int hardwareThreads) {
    // The press facts are copied into the callback, so the arm state and age from the moment of
    // the press are kept. The payout, mode and mining state are read again when the answer comes,
    // and the node's optional value itself is not read here.
    return app.readSoloMining([&app, press, hardwareThreads](std::optional<bool>) {
        MiningPageState& page = miningPageState();
        cr::BenchmarkArm& arm = page.benchmarkArm;
        // confirming is cleared whenever the arm is reset, so a late answer after leaving the page
        // or switching mode does nothing.
        if (!arm.confirming) return;  // dropped meanwhile: the page was left, or the mode switched
        cr::BenchmarkPressFacts f = press;
        f.poolMode = page.poolMode;
        f.payoutAccepted = cr::payoutAccepted(page.payoutBuffer);
        f.now = cr::miningNow(app.walletState.poolMining || app.isPoolMinerRunning(), app.walletState.generate);
        applyBenchmarkPress(app, cr::benchmarkPress(f), f, page.benchmark, arm, page.selectedThreads,
                            hardwareThreads);
    });
}

// The benchmark item, right-aligned at right; leftLimit is where the row's
// left part ends. Returns its left edge.
float drawBenchmarkItem(Ctx& c, float right, float leftLimit) {
    const MiningControlsView& v = *c.v;
    MiningBenchmark& bench = *v.benchmark;
    App& app = *c.app;
    const float s = v.s;
    cr::BenchmarkArm& arm = *v.benchmarkArm;
    const cr::BenchmarkPressFacts press = benchmarkPressFacts(app, v);
    // Seen every frame: a start or stop of mining, or the few seconds gone,
    // and the next press warns again. A press waiting for the node's word
    // is decided by that word.
    if (arm.armed && !arm.confirming && !cr::benchmarkArmHolds(press)) arm = {};

    if (bench.isRunning()) {
        // The cancel button sits left of the bar, inside the same free width.
        const float side = c.iconSmallSize + 4.0f * s;
        // The free width runs from the stepper's right edge to here, minus the cancel button and a
        // 4-pixel gap.
        const float free = right - leftLimit - side - 4.0f * s;
        // The bar is capped at 180 pixels (scaled horizontally) and never goes negative. It sits
        // on the bottom edge of the header row.
        const float barW = std::max(0.0f, std::min(free - 10.0f * s, 180.0f * v.hScale));
        const float barH = 4.0f * s;
        const float barX = right - barW;
        const float barY = c.rowTop + c.rowHeight - barH;
        c.dl->AddRectFilled(ImVec2(barX, barY), ImVec2(right, barY + barH), withAlpha(c.cs->onSurface, 30), 2.0f * s);
        // progress() is clamped again, so a bad estimate cannot draw past the bar.
        const float filled = barW * std::clamp(bench.progress(), 0.0f, 1.0f);
        if (filled > 0.0f)
            c.dl->AddRectFilled(ImVec2(barX, barY), ImVec2(barX + filled, barY + barH), c.cs->primary, 2.0f * s);
        const std::string text = benchmarkProgressText(bench, tr(benchmarkLabelKey(bench)));
        const float tw = textWidth(v.caption, c.captionSize, text.c_str());
        // Centred over the bar; a longer text (a language that writes it at
        // length) reaches further left, as far as the free width goes, and
        // the cancel button moves left of it; only then is it cut short.
        const float itemW = std::min(std::max(barW, tw), std::max(free - 10.0f * s, barW));
        const float itemX = right - itemW;
        const float textLeft = itemX - 4.0f * s;
        // A short text is centred over the bar. A long text is right-aligned, but not further left
        // than textLeft, and the clip rectangle below cuts whatever is left over.
        const float tx = tw <= barW ? barX + (barW - tw) * 0.5f : std::max(right - tw, textLeft);
        const float ty = barY - 2.0f * s - c.captionSize;
        c.dl->PushClipRect(ImVec2(textLeft, ty), ImVec2(right, ty + c.captionSize + 2.0f * s), true);
        c.dl->AddText(v.caption, c.captionSize, ImVec2(tx, ty), c.cs->onSurfaceMedium, text.c_str());
        c.dl->PopClipRect();

        layoutRecord().benchText = text;
        const Hit h = benchButton(c, "##BenchCancel", itemX - 4.0f * s, side, mining_draw::kIconClose, c.cs->onSurfaceMedium,
                                  "mining_benchmark_cancel");
        // Cancelling here restarts the previous pool miner with its own notice (announce true).
        if (h.clicked) (void)finishMiningBenchmark(app, bench, true);
        return itemX - 4.0f * s - side;
    }

    // A finished run with a result shows it until it is dismissed. An inconclusive run
    // (bestThreads 0) shows nothing here.
    if (bench.phase == MiningBenchmark::Done && bench.bestThreads >= 1) {
        char text[160];
        std::snprintf(text, sizeof(text), tr("mining_benchmark_result_line"), tr("mining_benchmark_result"),
                      bench.bestThreads, bench.bestHashrate);
        const float tw = textWidth(v.caption, c.captionSize, text);
        const float tx = right - tw;
        c.dl->AddText(v.caption, c.captionSize, ImVec2(tx, c.rowMid() - c.captionSize * 0.5f),
                      withAlpha(c.cs->success, 220), text);
        const float side = c.iconSmallSize + 4.0f * s;
        const Hit h = benchButton(c, "##BenchDismiss", tx - 4.0f * s, side, kGlyphCheck,
                                  withAlpha(c.cs->success, 200), "mining_benchmark_dismiss");
        // Dismissing resets the benchmark to Idle, which brings back the start button.
        if (h.clicked) bench.reset();
        return tx - 4.0f * s - side;
    }

    // Outside pool mode, nothing is drawn once no run or result is left to show.
    if (!v.poolMode) return right;
    const float side = c.iconSmallSize + 8.0f * s;
    // Without a payout the button says why it cannot run, on hover and on a press.
    const bool payout = press.payoutAccepted;
    const Hit h = benchButton(c, "##BenchStart", right, side, kGlyphSpeed,
                              payout ? c.cs->onSurfaceMedium : c.cs->onSurfaceDisabled,
                              payout ? "mining_benchmark_tooltip" : "mining_benchmark_needs_payout", payout);
    // One press at a time: the last one still waits for the node.
    if (!h.clicked || arm.confirming) return right - side;
    const cr::BenchmarkPressStep step = cr::benchmarkPress(press);
    // Only a confirming Start asks the node. If the node can be asked, the decision waits for the
    // callback. If it cannot, or for any other step, the press is applied right away on what the
    // wallet knows.
    if (step.action == cr::BenchmarkPress::Start && confirmWithTheNode(app, press, v.hardwareThreads)) {
        arm.confirming = true;
        return right - side;
    }
    applyBenchmarkPress(app, step, press, bench, arm, *v.selectedThreads, v.hardwareThreads);
    return right - side;
}

// Miner update item (pool mode, no benchmark); returns its left edge.
float drawMinerUpdateItem(const Ctx& c, float right) {
    const MiningControlsView& v = *c.v;
    App& app = *c.app;
    const float s = v.s;
    // The button is greyed out and ignores clicks while the pool miner runs, and its tooltip asks
    // the user to stop mining first.
    const bool minerRuns = app.walletState.poolMining;
    const std::string installed = shownMinerVersion(app);
    const cr::MinerUpdate state = cr::minerUpdateState(installed, v.latestMinerVersion);
    // The colours are fixed here rather than taken from the colour scheme.
    const ImU32 green = IM_COL32(120, 190, 130, 255);
    const ImU32 amber = IM_COL32(214, 158, 74, 255);

    char label[96];
    // There are three labels: up to date shows the releases label, available shows the short
    // update text with the latest version, and any other state shows the plain update button text.
    if (state == cr::MinerUpdate::UpToDate)
        std::snprintf(label, sizeof(label), "%s", tr("xmrig_releases"));
    else if (state == cr::MinerUpdate::Available)
        std::snprintf(label, sizeof(label), "%s %s", tr("xmrig_update_short"), v.latestMinerVersion.c_str());
    else
        std::snprintf(label, sizeof(label), "%s", tr("xmrig_update_button"));

    const float tw = textWidth(v.caption, c.captionSize, label);
    const float w = tw + 16.0f * s;
    const float h = c.captionSize + 6.0f * s;
    const ImVec2 min(right - w, c.rowMid() - h * 0.5f);
    const ImVec2 max(right, min.y + h);
    const Hit hit = hitArea("##XmrigUpdateBtn", min, max, minerRuns ? "xmrig_stop_mining_first" : "xmrig_update_title");
    layoutRecord().updateMin = min;
    layoutRecord().updateMax = max;
    const ImU32 fill = minerRuns ? withAlpha(c.cs->onSurface, 12)
                                 : (hit.hovered ? c.cs->hoverOverlay : withAlpha(c.cs->onSurface, 28));
    c.dl->AddRectFilled(min, max, fill, 0.3f * h);
    const ImU32 textColour = minerRuns                                   ? c.cs->onSurfaceDisabled
                             : state == cr::MinerUpdate::UpToDate ? green
                             : state == cr::MinerUpdate::Available ? amber
                                                                   : c.cs->onSurfaceMedium;
    c.dl->AddText(v.caption, c.captionSize, ImVec2(min.x + 8.0f * s, c.rowMid() - c.captionSize * 0.5f), textColour,
                  label);
    if (hit.clicked && !minerRuns) {
        // The dialog gets the version stored in settings, or an empty string when there are no
        // settings.
        XmrigUpdateDialog::show(&app, app.settings ? app.settings->xmrig_version : std::string());
    }

    char current[96];
    std::snprintf(current, sizeof(current), "%s %s", tr("xmrig_current"),
                  installed.empty() ? tr("xmrig_none") : installed.c_str());
    const float cw = textWidth(v.caption, c.captionSize, current);
    const ImU32 currentColour = state == cr::MinerUpdate::UpToDate    ? green
                                : state == cr::MinerUpdate::Available ? amber
                                                                      : c.cs->onSurfaceDisabled;
    // The installed version text sits 6 scaled pixels left of the button, and its left edge is
    // what this item returns.
    const float cx = min.x - 6.0f * s - cw;
    c.dl->AddText(v.caption, c.captionSize, ImVec2(cx, c.rowMid() - c.captionSize * 0.5f), currentColour, current);
    return cx;
}

// The solo activity dot and its label; returns the left edge.
float drawActivityItem(Ctx& c, float right) {
    const MiningControlsView& v = *c.v;
    // The dot radius is the schema radius plus 2 pixels scaled horizontally.
    const float r = schemaSize("active-dot-radius", 3.0f) + 2.0f * v.hScale;
    const float pulse = normalPulse(c.t, c.lowSpec);
    if (!c.lowSpec) c.animate = true;
    const ImVec2 centre(right - r, c.rowMid());
    c.dl->AddCircleFilled(centre, r, withAlpha(c.cs->success, static_cast<int>(255.0f * pulse)));
    const char* label = tr("mining_active");
    // The label starts at a fixed offset of 60 horizontally scaled pixels left of the dot, not at
    // an offset measured from its text width.
    const float lx = centre.x - 60.0f * v.hScale;
    c.dl->AddText(v.caption, c.captionSize, ImVec2(lx, c.rowMid() - c.captionSize * 0.5f),
                  withAlpha(c.cs->success, 200), label);
    return lx;
}

// A stepper button; returns whether an enabled press happened.
bool stepperButton(const Ctx& c, const char* id, ImVec2 min, float side, bool enabled, const char* glyph,
                   const char* tooltipKey) {
    const ImVec2 max(min.x + side, min.y + side);
    const Hit h = hitArea(id, min, max);
    // Only the id "##ThreadMinus" counts as the minus button; any other id records its rectangle
    // as the plus button.
    const bool minus = std::string(id) == "##ThreadMinus";
    (minus ? layoutRecord().minusMin : layoutRecord().plusMin) = min;
    (minus ? layoutRecord().minusMax : layoutRecord().plusMax) = max;
    const bool hot = h.hovered && enabled;
    const float rounding = schemaSize("cell-rounding", 4.0f);
    c.dl->AddRectFilled(min, max, withAlpha(c.cs->onSurface, hot ? 25 : 8), rounding);
    c.dl->AddRect(min, max, withAlpha(c.cs->onSurface, !enabled ? 15 : (h.hovered ? 80 : 35)), rounding, 0, 1.0f);
    drawGlyph(c, ImVec2(min.x + side * 0.5f, min.y + side * 0.5f),
              withAlpha(c.cs->onSurface, !enabled ? 30 : (h.hovered ? 160 : 80)), glyph);
    // The hand cursor and the tooltip appear only when the button is enabled, so a button at its
    // limit shows neither.
    if (hot) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr(tooltipKey));
    }
    return h.clicked && enabled;
}

// The stepper centred in the card on the header row; returns its right edge.
float drawStepper(const Ctx& c, float cardX, float cardW) {
    const MiningControlsView& v = *c.v;
    App& app = *c.app;
    const float s = v.s;
    int& selected = *v.selectedThreads;
    const int hw = std::max(v.hardwareThreads, 1);
    const float side = ImGui::GetFrameHeight();
    const float fieldW = 46.0f * s;
    // The total width is two square buttons the height of an ImGui frame, a 46-pixel field and two
    // 2-pixel gaps, centred in the card.
    const float total = side + 2.0f * s + fieldW + 2.0f * s + side;
    const float x0 = cardX + (cardW - total) * 0.5f;
    const float y0 = c.rowMid() - side * 0.5f;

    if (stepperButton(c, "##ThreadMinus", ImVec2(x0, y0), side, selected > 1, kGlyphRemove,
                      "mining_threads_minus_tooltip")) {
        // The result is clamped to 1..hardware threads and applied only when it changes, so a
        // repeated press at a limit saves and restarts nothing.
        const int n = std::clamp(selected - 1, 1, hw);
        if (n != selected) {
            selected = n;
            applyThreadCount(app, n, v.poolMode);
        }
    }

    char shown[16];
    std::snprintf(shown, sizeof(shown), "%d", selected);
    const float textW = ImGui::CalcTextSize(shown).x;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(std::max((fieldW - textW) * 0.5f, style.FramePadding.x), style.FramePadding.y));
    ImGui::SetCursorScreenPos(ImVec2(x0 + side + 2.0f * s, y0));
    ImGui::SetNextItemWidth(fieldW);
    int typed = selected;
    // A step of 0 hides ImGui's built-in +/- buttons. EnterReturnsTrue means a typed value counts
    // only when Enter is pressed.
    const bool entered = ImGui::InputInt("##ThreadCountInput", &typed, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopStyleVar();
    layoutRecord().fieldMin = ImGui::GetItemRectMin();
    layoutRecord().fieldMax = ImGui::GetItemRectMax();
    if (ImGui::IsItemHovered()) Tooltip("%s", tr("mining_threads_input_tooltip"));
    if (entered) {
        // A typed 0 becomes 1, and a typed 999 becomes the hardware thread count.
        const int n = std::clamp(typed, 1, hw);
        if (n != selected) {
            selected = n;
            applyThreadCount(app, n, v.poolMode);
        }
    }

    const float plusX = x0 + side + 2.0f * s + fieldW + 2.0f * s;
    if (stepperButton(c, "##ThreadPlus", ImVec2(plusX, y0), side, selected < hw, kGlyphAdd,
                      "mining_threads_plus_tooltip")) {
        const int n = std::clamp(selected + 1, 1, hw);
        if (n != selected) {
            selected = n;
            applyThreadCount(app, n, v.poolMode);
        }
    }
    return plusX + side;
}

struct GridGeometry {
    float cell = 0.0f;
    float cellGap = 0.0f;
    int columns = 1;
    int rows = 1;
};

GridGeometry gridGeometry(const MiningControlsView& v, float gridWidth, int cells) {
    GridGeometry g;
    const float s = v.s;
    // The cell side is the schema size times the vertical scale, clamped between the scaled
    // minimum and maximum.
    g.cell = std::clamp(schemaSize("cell-size", 26.0f) * v.vScale, schemaSize("cell-min-size", 18.0f) * s,
                        schemaSize("cell-max-size", 42.0f) * s);
    g.cellGap = std::max(schemaSize("cell-gap-ratio", 0.2f) * g.cell, schemaSize("cell-gap-min", 2.0f));
    // Each column is counted with a gap after it. For example, a 300-pixel width with 26-pixel
    // cells and 5.2-pixel gaps fits 9 columns, and 16 cells then need 2 rows.
    const int fit = static_cast<int>(std::floor(gridWidth / (g.cell + g.cellGap)));
    // There is always at least 1 column, and never more columns than cells.
    g.columns = std::max(1, std::min(fit, cells));
    g.rows = (cells + g.columns - 1) / g.columns;
    return g;
}

void drawThreadGrid(Ctx& c, float cardX, float gridTop, float gridWidth, const GridGeometry& g,
                    const std::vector<int>& cells) {
    const MiningControlsView& v = *c.v;
    App& app = *c.app;
    int& selected = *v.selectedThreads;
    const bool solo = app.walletState.generate;
    const int count = static_cast<int>(cells.size());
    const float usedW = static_cast<float>(g.columns) * g.cell + static_cast<float>(g.columns - 1) * g.cellGap;
    // The used width leaves out the gap after the last column. The grid is centred in gridWidth,
    // but never shifted left of the padding.
    const float x0 = cardX + v.pad + std::max(0.0f, (gridWidth - usedW) * 0.5f);
    const float usedH = static_cast<float>(g.rows) * g.cell + static_cast<float>(g.rows - 1) * g.cellGap;

    // One item under the whole grid, so a press there is not a window drag.
    ImGui::SetCursorScreenPos(ImVec2(x0, gridTop));
    ImGui::InvisibleButton("##ThreadGrid", ImVec2(std::max(1.0f, usedW), std::max(1.0f, usedH)));

    auto cellMin = [&](int i) {
        const int col = i % g.columns;
        const int row = i / g.columns;
        return ImVec2(x0 + static_cast<float>(col) * (g.cell + g.cellGap),
                      gridTop + static_cast<float>(row) * (g.cell + g.cellGap));
    };
    // The first cell under the mouse wins. While any popup is open, no cell counts as hovered.
    int hovered = -1;
    if (!anyPopupOpen()) {
        for (int i = 0; i < count; ++i) {
            const ImVec2 min = cellMin(i);
            if (IsMouseHoveringRectUnblocked(min, ImVec2(min.x + g.cell, min.y + g.cell))) {
                hovered = i;
                break;
            }
        }
    }
    const bool benchRuns = v.benchmark->isRunning();
    // The hand cursor is held back while a run is going on, and benchmarkRunning is also passed in
    // so stepThreadGrid can decide whether input applies.
    if (hovered >= 0 && !benchRuns) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    cr::GridInput in;
    in.hoveredCount = hovered >= 0 ? cells[static_cast<std::size_t>(hovered)] : 0;
    in.pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    in.buttonDown = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    in.benchmarkRunning = benchRuns;
    in.popupOpen = anyPopupOpen();
    // The drag flag lives in the page state, so a drag that began on one frame carries on to later
    // frames.
    const cr::GridStep step = cr::stepThreadGrid(in, selected, *v.gridDragActive);
    *v.gridDragActive = step.dragActive;
    if (step.apply) {
        selected = step.selected;
        // Any count chosen on the grid goes through applyThreadCount, which saves it and restarts
        // running miners.
        applyThreadCount(app, selected, v.poolMode);
    }

    const float rounding = schemaSize("cell-rounding", 4.0f);
    const ImU32 heatBase = UISchema::instance().resolveColor("var(--mining-heat-glow)", c.cs->primary);
    const ImU32 onPrimary = UISchema::instance().resolveColor("var(--on-primary)", IM_COL32(255, 255, 255, 230));
    const float heatSpeed = sectionSize("animations", "heat-glow-speed", 2.5f);
    const float heatPhase = sectionSize("animations", "heat-glow-phase-offset", 0.4f);
    if (solo && !c.lowSpec) c.animate = true;
    for (int i = 0; i < count; ++i) {
        const int n = cells[static_cast<std::size_t>(i)];
        const ImVec2 min = cellMin(i);
        const ImVec2 max(min.x + g.cell, min.y + g.cell);
        const bool hot = i == hovered;
        // Cells up to the selected count are drawn as in use. In pool-only or idle mode they get a
        // flat primary fill; with solo mining on they get an animated glow.
        const bool used = n <= selected;
        ImU32 textColour = withAlpha(c.cs->onSurface, 80);
        if (!used) {
            c.dl->AddRectFilled(min, max, withAlpha(c.cs->onSurface, hot ? 25 : 8), rounding);
            c.dl->AddRect(min, max, withAlpha(c.cs->onSurface, hot ? 80 : 35), rounding, 0, 1.0f);
        } else if (!solo) {
            c.dl->AddRectFilled(min, max, withAlpha(c.cs->primary, hot ? 220 : 180), rounding);
            c.dl->AddRect(min, max, withAlpha(c.cs->primary, 255), rounding, 0,
                          schemaSize("cell-border-thickness", 1.0f));
            textColour = onPrimary;
        } else {
            // h runs from 0 to 1. Each cell's phase is shifted by its index times 0.4, so the glow
            // moves as a wave across the grid. Low-spec mode holds h at 0.5.
            const float h = c.lowSpec ? 0.5f
                                      : std::sin(static_cast<float>(c.t) * heatSpeed + static_cast<float>(i) * heatPhase) *
                                                0.5f +
                                            0.5f;
            // Moves one colour channel toward 255 by up to 30% at full h. For example, channel 100
            // at h = 1 gives 100 + 155·0.3 = 146.
            auto lift = [h](ImU32 col, int shift) {
                const float ch = static_cast<float>((col >> shift) & 0xFF);
                return static_cast<ImU32>(ch + (255.0f - ch) * 0.3f * h) << shift;
            };
            const ImU32 fill = lift(heatBase, IM_COL32_R_SHIFT) | lift(heatBase, IM_COL32_G_SHIFT) |
                               lift(heatBase, IM_COL32_B_SHIFT) |
                               (static_cast<ImU32>(180.0f + 60.0f * h) << IM_COL32_A_SHIFT);
            c.dl->AddRectFilled(min, max, fill, rounding);
            c.dl->AddRect(min, max, withAlpha(c.cs->primary, static_cast<int>(160.0f + 60.0f * h)), rounding, 0,
                          schemaSize("active-cell-border-thickness", 1.5f));
            textColour = onPrimary;
        }
        // The cell rectangles and counts are recorded in drawing order, so an index in these three
        // arrays is a grid position.
        MiningControlsLayout& rec = layoutRecord();
        rec.cellCount.push_back(n);
        rec.cellMin.push_back(min);
        rec.cellMax.push_back(max);
        char label[16];
        std::snprintf(label, sizeof(label), "%d", n);
        const float tw = textWidth(v.caption, c.captionSize, label);
        c.dl->AddText(v.caption, c.captionSize,
                      ImVec2(min.x + (g.cell - tw) * 0.5f, min.y + (g.cell - c.captionSize) * 0.5f), textColour,
                      label);
    }
}

void drawSpinner(ImDrawList* dl, ImVec2 centre, float r, double t, ImU32 primary) {
    const float stroke = std::max(0.15f * r, 2.5f);
    dl->AddCircle(centre, r, withAlpha(primary, 40), 0, stroke);
    constexpr float kTwoPi = 6.28318530718f;
    // The arc's start turns once every 1.4 s and starts a quarter turn back, which is the top of
    // the circle.
    const float start = std::fmod(static_cast<float>(t) * kTwoPi / 1.4f, kTwoPi) - kTwoPi * 0.25f;
    const float p = std::fmod(static_cast<float>(t), 1.333f);
    // u rises from 0 to 1 over 0.666 s and falls back over the next 0.666 s. This makes the arc
    // grow from 0.1 to 0.85 of a turn and shrink again.
    const float u = p < 0.666f ? p / 0.666f : (1.333f - p) / 0.666f;
    const float f = 0.1f + 0.75f * u;
    // More arc means more segments, from 4 at the shortest up to 28.
    dl->PathArcTo(centre, r, start, start + kTwoPi * f, static_cast<int>(std::floor(32.0f * f)) + 1);
    dl->PathStroke(primary, ImDrawFlags_None, stroke);
}

void drawStartStopBlock(Ctx& c, ImVec2 min, ImVec2 max) {
    const MiningControlsView& v = *c.v;
    App& app = *c.app;
    const WalletState& w = app.walletState;
    cr::StartStopFacts f;
    f.poolMode = v.poolMode;
    f.poolMinerRunning = w.poolMining;
    f.soloOn = w.generate;
    f.connected = w.connected;
    f.syncing = w.syncing;
    f.inFlight = app.soloRequestInFlight.load();
    f.payoutAccepted = cr::payoutAccepted(v.payout);
    const bool active = v.miningActive;
    const bool disabled = cr::startStopDisabled(f);

    const Hit h = hitArea("##MiningStartStop", min, max);
    layoutRecord().blockMin = min;
    layoutRecord().blockMax = max;
    const bool hovered = h.hovered;
    // The action fires on the press itself, not on release, and only while the block counts as
    // hovered.
    const bool clicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);

    GlassPanelSpec spec = v.cardStyle;
    if (f.inFlight) {
        // While a solo request is in flight, the fill throbs between alpha 15 and 40, or sits at
        // 27 in low-spec mode.
        spec.fillAlpha =
            c.lowSpec ? 27 : static_cast<int>(15.0f + 25.0f * (std::sin(4.0f * static_cast<float>(c.t)) * 0.5f + 0.5f));
    } else if (active) {
        const float base = sectionSize("animations", "pulse-base-glow", 0.5f);
        const float glow = c.lowSpec ? base
                                     : base + sectionSize("animations", "pulse-amp-glow", 0.5f) *
                                                  std::sin(sectionSize("animations", "pulse-speed-slow", 2.0f) *
                                                           static_cast<float>(c.t));
        // While mining, the fill glows slowly. With the defaults, the glow runs from 0 to 1, which
        // gives alpha 20 to 50.
        spec.fillAlpha = static_cast<int>(20.0f + 30.0f * glow);
    } else {
        spec.fillAlpha = hovered ? 30 : 18;
    }
    if ((f.inFlight || active) && !c.lowSpec) c.animate = true;
    DrawGlassPanel(c.dl, min, max, spec);
    // On hover, an enabled block shows a red tint when it would stop mining and a green tint when
    // it would start.
    if (hovered && !disabled)
        c.dl->AddRectFilled(min, max, active ? withAlpha(c.cs->error, 25) : withAlpha(c.cs->success, 20),
                            spec.rounding);

    const float bw = max.x - min.x;
    const float bh = max.y - min.y;
    const ImVec2 iconCentre(min.x + bw * 0.5f, min.y + bh * schemaSize("button-icon-y-ratio", 0.42f));
    const float labelTop = min.y + bh * schemaSize("button-label-y-ratio", 0.72f);
    const char* label = nullptr;
    ImU32 labelColour = 0;
    if (f.inFlight) {
        drawSpinner(c.dl, iconCentre, 0.18f * std::min(bw, bh), c.t, c.cs->primary);
        // In flight, the label reads stopping when mining was active and starting when it was not.
        label = tr(active ? "mining_stopping" : "mining_starting");
        labelColour = withAlpha(
            c.cs->primary,
            c.lowSpec ? 214 : static_cast<int>(120.0f + 135.0f * (std::sin(3.0f * static_cast<float>(c.t)) * 0.5f + 0.5f)));
    } else {
        ImFont* big = IconFont(IconSize::ExtraLarge);
        // If the extra-large icon font is missing, the H3 text font is used for the glyph.
        if (!big) big = Typography::instance().getFont(TypeStyle::H3);
        ImU32 glyphColour = c.cs->onSurfaceMedium;
        if (disabled)
            glyphColour = c.cs->onSurfaceDisabled;
        else if (active)
            glyphColour = withAlpha(c.cs->error, static_cast<int>(200.0f + 55.0f * normalPulse(c.t, c.lowSpec)));
        else if (hovered)
            glyphColour = c.cs->success;
        drawGlyph(c, iconCentre, glyphColour, active ? mining_draw::kIconClose : kGlyphBuild, big, sizeOf(big));
        label = tr(active ? "mining_stop" : "mining_mine");
        labelColour = active ? withAlpha(c.cs->error, 220) : withAlpha(c.cs->onSurface, disabled ? 50 : 160);
    }
    const float lw = textWidth(v.overline, c.overlineSize, label);
    c.dl->AddText(v.overline, c.overlineSize, ImVec2(min.x + (bw - lw) * 0.5f, labelTop), labelColour, label);

    if (hovered) {
        if (!disabled) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        const char* key = cr::startStopTooltipKey(f, active);
        char text[256];
        // Every tooltip text is passed the verification progress as a percentage, so a key may
        // format it or ignore it.
        std::snprintf(text, sizeof(text), tr(key), 100.0 * w.verificationProgress);
        Tooltip("%s", text);
    }
    // A disabled block takes no action, even though its tooltip still shows.
    if (!clicked || disabled) return;
    switch (cr::startStopAction(f)) {
    case cr::StartStopAction::StopPool: stopPoolMining(app); break;
    case cr::StartStopAction::StartPool: startPoolMining(app, *v.selectedThreads); break;
    case cr::StartStopAction::StopSolo: stopSoloMining(app); break;
    case cr::StartStopAction::StartSolo: startSoloMining(app, *v.selectedThreads); break;
    }
}

}  // namespace

MiningControlsView miningControlsView(App& app, MiningPageState& page, ImVec2 available, int hardwareThreads) {
    (void)app;
    return miningControlsView(page, miningPanelLayout(available), available, hardwareThreads);
}

MiningControlsView miningControlsView(MiningPageState& page, const MiningPanelLayout& l, ImVec2 available,
                                      int hardwareThreads) {
    MiningControlsView v;
    v.drawList = l.drawList;
    v.caption = l.caption;
    v.subtitle1 = l.subtitle;
    v.overline = l.overline;
    v.s = l.s;
    v.hScale = l.hScale;
    v.vScale = Layout::vScale(available.y);
    v.density = l.density;
    v.pad = l.pad;
    v.gap = l.gap;
    v.contentWidth = l.contentWidth;
    v.cardStyle = l.card;
    // The card height is capped at the larger of 80·s² and 26% of the layout budget.
    v.maxHeight = std::max(80.0f * v.s * v.s, 0.26f * l.budget);
    v.hardwareThreads = std::max(hardwareThreads, 1);
    v.poolMode = page.poolMode;
    v.payout = page.payoutBuffer;
    v.latestMinerVersion = page.latestMinerVersion;
    // The pointers refer into the page state, so the widgets write the benchmark, thread choice,
    // drag flag and arm straight back into it. The view must not outlive the page state.
    v.benchmark = &page.benchmark;
    v.selectedThreads = &page.selectedThreads;
    v.gridDragActive = &page.gridDragActive;
    v.benchmarkArm = &page.benchmarkArm;
    return v;
}

void applyThreadCount(App& app, int threads, bool poolMode) {
    if (app.settings) {
        // The count is saved as the pool thread count in every mode, and a failed save is ignored.
        app.settings->pool_threads = threads;
        (void)app.settings->save();
    }
    // While solo mining is on, it is started again with the new count.
    if (app.walletState.generate) startSoloMining(app, threads);
    // A running pool miner is restarted with the new count, but only in pool mode. The start uses
    // the default announcing notice.
    if (poolMode && app.walletState.poolMining) {
        stopPoolMining(app);
        startPoolMining(app, threads);
    }
}

std::string shownMinerVersion(App& app) {
    // A non-empty report from the miner replaces the cached one. Without any report, the version
    // App detects is used, and then the version stored in settings.
    if (!app.walletState.minerVersion.empty()) g_reportedMinerVersion = app.walletState.minerVersion;
    if (!g_reportedMinerVersion.empty()) return g_reportedMinerVersion;
    std::string detected = App::minerVersion();
    if (!detected.empty()) return detected;
    return app.settings ? app.settings->xmrig_version : std::string();
}

void resetMinerVersionCacheForTesting() { g_reportedMinerVersion.clear(); }

void forgetReportedMinerVersion() { g_reportedMinerVersion.clear(); }

const MiningControlsLayout& lastMiningControlsLayout() { return layoutRecord(); }

void renderMiningControls(App& app, const MiningControlsView& v) {
    // Drawing needs every pointer in the view and the settings. If any is missing, nothing is
    // drawn and no space is reserved.
    if (!v.benchmark || !v.selectedThreads || !v.gridDragActive || !v.benchmarkArm || !app.settings) return;
    Ctx c;
    c.app = &app;
    c.v = &v;
    c.cs = &GetColorScheme();
    c.dl = v.drawList ? v.drawList : ImGui::GetWindowDrawList();
    c.t = app.uiTime();
    c.lowSpec = LowSpecModeActive();
    c.captionSize = sizeOf(v.caption);
    c.subtitleSize = sizeOf(v.subtitle1);
    c.overlineSize = sizeOf(v.overline);
    c.iconSmall = IconFont(IconSize::Small);
    c.iconSmallSize = sizeOf(c.iconSmall);
    const float s = v.s;
    const float W = v.contentWidth;

    // 1. Geometry.
    const std::vector<int> cells = cr::threadGridCells(v.hardwareThreads);
    const float ratio = schemaSize("btn-max-width-ratio", 0.35f);
    // The grid's width allows for a start/stop block of 35% of the width, capped at 120 scaled
    // pixels, plus the gap and both side paddings.
    const float gridWidth = W - std::min(ratio * W, schemaSize("button-max-width-clamp", 120.0f) * s) - v.gap - 2.0f * v.pad;
    const GridGeometry g = gridGeometry(v, gridWidth, static_cast<int>(cells.size()));
    const float headerH = c.captionSize + LayoutTokens::spacingXs * v.density;
    const float lg = LayoutTokens::spacingLg * v.density;
    // The card height is the padding, the header row, a large gap and the grid rows. It is then
    // kept between the schema minimum and the view's maximum.
    float cardH = 2.0f * v.pad + headerH + lg + static_cast<float>(g.rows) * g.cell +
                  static_cast<float>(g.rows - 1) * g.cellGap;
    cardH = std::max(cardH, schemaSize("control-card-min-height", 60.0f));
    cardH = std::min(cardH, v.maxHeight);
    // The block is as wide as the card is tall, making it square, unless 35% of the width is
    // smaller than the gap plus the card height. For example, with W = 1000 and cardH = 150 the
    // block is 150 wide, and with W = 400 it is 140 wide.
    const float blockW = ratio * W < v.gap + cardH ? ratio * W : cardH;
    const float cardW = W - blockW - v.gap;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 cardMin = origin;
    const ImVec2 cardMax(origin.x + cardW, origin.y + cardH);
    MiningControlsLayout& rec = layoutRecord();
    // Cleared before drawing, so the layout record only holds what this frame drew.
    rec = MiningControlsLayout{};
    rec.cardMin = cardMin;
    rec.cardMax = cardMax;
    rec.columns = g.columns;
    DrawGlassPanel(c.dl, cardMin, cardMax, v.cardStyle);

    // 2. Header row, left.
    c.rowTop = cardMin.y + v.pad;
    c.rowHeight = headerH;
    float x = cardMin.x + v.pad;
    const char* title = tr("mining_threads");
    c.dl->AddText(v.overline, c.overlineSize, ImVec2(x, c.rowTop), c.cs->onSurfaceMedium, title);
    x += textWidth(v.overline, c.overlineSize, title);
    char count[48];
    std::snprintf(count, sizeof(count), "  %d / %d", *v.selectedThreads, v.hardwareThreads);
    c.dl->AddText(v.subtitle1, c.subtitleSize, ImVec2(x, c.rowTop), c.cs->onSurface, count);
    x += textWidth(v.subtitle1, c.subtitleSize, count);
    cr::RamSizes ram;
    UISchema& schema = UISchema::instance();
    auto business = [&](const char* key, double fallback) {
        const float value = schema.get("business", key).size;
        // A schema size below zero falls back to the built-in figure.
        return value >= 0.0f ? static_cast<double>(value) : fallback;
    };
    ram.baseMB = business("ram-base-mb", 500.0);
    ram.datasetMB = business("ram-dataset-mb", 2080.0);
    ram.cacheMB = business("ram-cache-mb", 256.0);
    ram.perThreadMB = business("ram-per-thread-mb", 2.0);
    const std::string ramText = cr::ramEstimateText(*v.selectedThreads, ram);
    c.dl->AddText(v.caption, c.captionSize, ImVec2(x, c.rowTop + (c.subtitleSize - c.captionSize) * 0.5f),
                  c.cs->onSurfaceDisabled, ramText.c_str());

    // 3. Stepper.
    const float stepperRight = drawStepper(c, cardMin.x, cardW);

    // 4. Header row, right side.
    const float step = 4.0f * s;
    // Items are laid out right to left, each ending 4 scaled pixels left of the previous one. The
    // benchmark item is bounded on the left by the stepper.
    float right = drawIdleControls(c, cardMax.x - v.pad);
    right = drawBenchmarkItem(c, right - step, stepperRight);
    // The miner update item gives way to the benchmark while a run is going on.
    if (v.poolMode && !v.benchmark->isRunning()) right = drawMinerUpdateItem(c, right - step);
    if (app.walletState.generate) right = drawActivityItem(c, right - step);

    // 6. Grid.
    const float gridTop = cardMin.y + v.pad + headerH + lg;
    drawThreadGrid(c, cardMin.x, gridTop, gridWidth, g, cells);

    // 7. Start/stop block.
    const ImVec2 blockMin(cardMax.x + v.gap, cardMin.y);
    drawStartStopBlock(c, blockMin, ImVec2(blockMin.x + blockW, cardMax.y));

    if (c.animate) SetAnimationFlag();
    // Everything above was drawn at absolute positions, so the cursor goes back to the origin. The
    // two dummies then reserve the card's height and the gap that follows it in the window's
    // layout.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(W, cardH));
    ImGui::Dummy(ImVec2(0.0f, v.gap));
}

}  // namespace quorvex::ui
