// What the connected main window costs, against the empty window that the
// frame drew before it (header logo, shortcuts, the App's two dialogs, the
// window-wide effects and the toasts), in one run on a real OpenGL context
// at 1280 x 800 with the App on the Overview page and connected to the
// simulated node on a free port:
//
//   * frame time: --frames frames drawn back to back (update, render, GL
//     submission, glFinish and the buffer swap), mean and 95th percentile in
//     ms, the process CPU time per frame (llvmpipe's rasterising threads
//     included), and the time of the window's own drawing code alone;
//   * idle: --seconds of the frame loop's idle rule (wait up to 200 ms, draw
//     when the App has RPC work or the 2 s heartbeat is due, go on drawing
//     while the App or an effect is busy), as process CPU seconds (every
//     thread of the wallet, RPC workers included; the node is a process of
//     its own) per wall-clock second, and the frames drawn.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/main_window_bench [--seconds 20] [--frames 600]
//
// or `cmake --build build --target bench_main_window`.
#include "rpc/rpc_client.h"
#include "../../tests/app/app_sim_fixture.h"
#include "../../tests/main/gl_wallet_look.h"

#include "app/app.h"
#include "main/app_shell_install.h"
#include "main/shell_rules.h"
#include "main/theme_effects.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvex;
namespace qt = quorvex::test;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

enum class Variant { Empty, MainWindow };

const char* nameOf(Variant v) { return v == Variant::Empty ? "empty window" : "main window"; }

// What App::render drew before the main window existed.
void emptyFrame(App& app) {
    app.ensureHeaderLogo();
    app.handleGlobalShortcuts();
    app.announceDeletedChainEntries();
    app.renderDaemonStopConfirm();
    ui::ExportTransactionsDialog::render(&app);
    if (app.effects.drawViewportEffects) app.effects.drawViewportEffects();
    ui::NotificationManager::instance().render();
}

class Bench {
public:
    bool open() {
        if (!window_.open(kWidth, kHeight, "main window bench")) {
            std::fprintf(stderr, "no OpenGL 3.3 context: %s\n", window_.error().c_str());
            return false;
        }
        if (!qt::loadWalletLook(window_)) {
            std::fprintf(stderr, "schema or fonts did not load\n");
            return false;
        }
        sim_ = std::make_unique<qt::AppSim>();
        shell::installAppShellHooks(sim_->app);
        sim_->node().env["QUORVEX_SIM_INIT_BLOCKS"] = "120";
        if (!sim_->startNode()) {
            std::fprintf(stderr, "the simulated node did not start: %s\n", sim_->node().stderrText().c_str());
            return false;
        }
        app().tryConnect();
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            frame(Variant::MainWindow);
            const WalletState& ws = app().walletState;
            if (ws.connected && !ws.warmingUp && ws.encryptionStateKnown && ws.blocks > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::fprintf(stderr, "not connected within 60 s: %s\n", app().connectionStatus.c_str());
        return false;
    }

    App& app() { return sim_->app; }

    void frame(Variant v) {
        window_.render([&] {
            ui::ThemeEffects::instance().beginFrame();
            app().update();
            const auto t = Clock::now();
            if (v == Variant::Empty) {
                emptyFrame(app());
            } else {
                app().render();
            }
            renderSeconds_ += since(t);
        });
        window_.gl().Finish();
        window_.present();
    }

    void frameTimes(Variant v, int frames) {
        for (int i = 0; i < 30; ++i) frame(v);  // warm-up
        std::vector<double> ms;
        ms.reserve(static_cast<std::size_t>(frames));
        const double cpu0 = cpuSeconds();
        renderSeconds_ = 0.0;
        for (int i = 0; i < frames; ++i) {
            const auto t = Clock::now();
            frame(v);
            ms.push_back(since(t) * 1000.0);
        }
        const double cpu = cpuSeconds() - cpu0;
        double sum = 0.0;
        for (double m : ms) sum += m;
        std::sort(ms.begin(), ms.end());
        std::printf("%-12s frame time over %d frames: mean %.3f ms, p95 %.3f ms, CPU %.3f ms per frame; "
                    "of it drawing the window (no GL) %.3f ms\n",
                    nameOf(v), frames, sum / frames, ms[static_cast<std::size_t>(frames * 95 / 100)],
                    cpu * 1000.0 / frames, renderSeconds_ * 1000.0 / frames);
    }

    void idle(Variant v, double seconds) {
        for (int i = 0; i < 30; ++i) frame(v);
        const auto start = Clock::now();
        const double cpu0 = cpuSeconds();
        auto last = Clock::now();
        bool keepDrawing = true;
        int frames = 0;
        while (since(start) < seconds) {
            if (!keepDrawing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(shell::kIdleWaitMs));
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
                if (!shell::idleWantsFrame(pendingWork(), ms, false)) continue;
            }
            ui::ClearAnimationFlag();
            frame(v);
            ++frames;
            last = Clock::now();
            keepDrawing = shell::isBusy(busyState(), {});
        }
        const double wall = since(start);
        const double cpu = cpuSeconds() - cpu0;
        std::printf("%-12s idle %.1f s: %d frames, %.3f CPU s = %.4f CPU s per wall s\n", nameOf(v), wall, frames, cpu,
                    cpu / wall);
    }

private:
    shell::PendingWork pendingWork() {
        shell::PendingWork w;
        w.rpcWork = app().hasPendingRpcWork();
        w.sendSubmitting = app().isSendSubmitting();
        w.pendingSends = app().pendingSendCount();
        w.pendingOperations = app().hasPendingOperations();
        w.transactionRefresh = app().isTransactionRefreshInFlight();
        w.activeToasts = ui::NotificationManager::instance().hasActiveToasts();
        return w;
    }

    shell::BusyState busyState() {
        shell::BusyState b;
        b.sendSubmitting = app().isSendSubmitting();
        b.pendingSends = app().pendingSendCount();
        b.pendingOperations = app().hasPendingOperations();
        b.transactionRefresh = app().isTransactionRefreshInFlight();
        b.themeEffectAnimating = ui::ThemeEffects::instance().animates();
        b.activeToasts = ui::NotificationManager::instance().hasActiveToasts();
        b.animationActive = ui::AnimationFlagSet();
        return b;
    }

    // The window outlives the App, whose textures it holds.
    qt::GlTestWindow window_;
    std::unique_ptr<qt::AppSim> sim_;
    double renderSeconds_ = 0.0;  // inside the variant's drawing, summed
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    int frames = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(20, std::atoi(argv[i + 1]));
    }
    Bench bench;
    if (!bench.open()) return 1;
    std::printf("connected to the simulated node at height %d, page Overview, %dx%d\n",
                bench.app().walletState.blocks, kWidth, kHeight);
    for (Variant v : {Variant::Empty, Variant::MainWindow}) bench.frameTimes(v, frames);
    for (Variant v : {Variant::Empty, Variant::MainWindow}) bench.idle(v, seconds);
    return 0;
}
