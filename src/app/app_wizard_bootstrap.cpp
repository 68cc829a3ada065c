// The wizard's Bootstrap step: offers a chain snapshot, runs it through
// util::Bootstrap with its progress, and handles a failed or cancelled
// download. While the offer shows, a background check watches the RPC port
// for a node another program started; such a node can be asked to stop
// before its chain data is replaced.
#include "app/app.h"

#include "app/first_run_wizard_state.h"
#include "app/wizard_step_rules.h"
#include "daemon/embedded_daemon.h"
#include "i18n/i18n.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "updates/bootstrap.h"
#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/outside_url.h"
#include "util/platform.h"

#include <imgui.h>

#include <chrono>
#include <exception>
#include <string>
#include <thread>

namespace quorvex {

namespace {

using util::tr;
namespace wr = wizard_rules;
using daemon::EmbeddedDaemon;

// The UISchema section used to look up the trust warning's opacity.
constexpr const char* kSection = "screens.first-run";
constexpr const char* kWarningIcon = "\xee\x80\x82";  // U+E002
// The stop wait lasts at most kStopRounds times externalStopRoundMs, for example 30 seconds at 500
// ms per round.
constexpr int kStopRounds = 60;
// How long the outcome of a stop stays visible after the stop task ends.
constexpr double kStopResultSeconds = 5.0;

// 255 x the schema's value truncated, or the fallback when it gives none.
int schemaAlpha(float value, int fallback) { return value > 0.0f ? static_cast<int>(255.0f * value) : fallback; }

}  // namespace

// Queues a probe of the default port. Whether this app's own node runs is sampled here, on the
// calling thread, and captured; the task then combines both facts through
// wr::externalNodeReported. externalCheckRunning is set before the submit and cleared by the task
// when it ends, cancelled or not, so the render never starts a second check during one.
void App::submitExternalNodeCheck() {
    FirstRunWizardState& st = firstRunWizardState();
    const bool ownNodeRunning = isDaemonRunning();
    st.externalCheckRunning.store(true);
    tasks.submit("wizard-external-daemon-check", [ownNodeRunning](const util::AsyncTaskManager::Token& token) {
        FirstRunWizardState& s = firstRunWizardState();
        if (!token.isCancelled()) {
            const bool inUse = EmbeddedDaemon::isDefaultPortInUse();
            // A cancel between the probe and the store leaves the previous detection result as it
            // was.
            if (!token.isCancelled()) s.externalNodeDetected.store(wr::externalNodeReported(inUse, ownNodeRunning));
        }
        s.externalCheckRunning.store(false);
    });
}

// Asks a node on the default port to stop, then polls until the port is free or the rounds run
// out. The status strings are translated here and copied into the task. externalStopStatus is
// shared with the render and is only touched under externalStopMutex.
void App::submitExternalNodeStop() {
    externalStopInProgress.store(true);
    {
        std::lock_guard<std::mutex> lock(externalStopMutex);
        externalStopStatus = tr("wiz_daemon_sending_stop");
    }
    const std::string waiting = tr("wiz_daemon_waiting_stop");
    const std::string stopped = tr("wiz_daemon_stopped_ok");
    const std::string failed = tr("wiz_daemon_stop_failed");
    // Copied so the task uses the round length in effect at submit time.
    const int roundMs = externalStopRoundMs;
    tasks.submit("wizard-stop-external-daemon", [this, waiting, stopped, failed,
                                                 roundMs](const util::AsyncTaskManager::Token& token) {
        auto setStatus = [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(externalStopMutex);
            externalStopStatus = text;
        };
        {
            // Host and credentials come from the auto-detected node configuration. When
            // wr::externalStopSend answers NoCredentials or RemoteHost, only a log line is written
            // and no stop is sent.
            const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
            wr::ExternalStopFacts facts;
            facts.host = config.host;
            facts.haveUser = !config.rpcuser.empty();
            facts.havePassword = !config.rpcpassword.empty();
            switch (wr::externalStopSend(facts)) {
                case wr::ExternalStopSend::Send: {
                    rpc::RPCClient client;
                    if (client.connect(config.host, config.port, config.rpcuser, config.rpcpassword, config.useTls)) {
                        (void)sendDaemonStop(&client, "Wizard external daemon stop");
                        client.disconnect();
                    } else {
                        QLOG("[Wizard] External daemon stop: could not connect to %s:%s\n", config.host.c_str(),
                             config.port.c_str());
                    }
                    break;
                }
                case wr::ExternalStopSend::NoCredentials:
                    QLOG("[Wizard] External daemon stop: no RPC credentials, no stop sent\n");
                    break;
                case wr::ExternalStopSend::RemoteHost:
                    QLOG("[Wizard] External daemon stop: the node configuration names %s, not this machine; "
                         "no stop sent\n",
                         config.host.c_str());
                    break;
            }
        }
        // Polling runs even when no stop was sent, so a node that stops for another reason is
        // still reported as stopped.
        setStatus(waiting);
        for (int round = 0; round < kStopRounds; ++round) {
            // A cancelled task returns at once and leaves both the status and
            // externalStopInProgress as they are.
            if (token.isCancelled()) return;
            // Each probe follows a sleep, so the first check comes one full round after the stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(roundMs));
            if (!EmbeddedDaemon::isDefaultPortInUse()) {
                setStatus(stopped);
                externalStopInProgress.store(false);
                return;
            }
        }
        // The port is still busy after every round: the task reports failure and clears the flag
        // so the offer's buttons return.
        setStatus(failed);
        externalStopInProgress.store(false);
    });
}

// Picks one of four views from active and wizardPhase: the external-node warning, the offer, the
// running download or the failure. It returns the bottom y of what it drew. An inactive card shows
// only the offer text and the status line.
float App::renderWizardBootstrap(float left, float top, float width, bool active) {
    FirstRunWizardState& st = firstRunWizardState();
    const auto [u, fonts, subtitle, caption, text, secondary] = wizardCardStyle();
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float N = left;
    const float H = width;

    // The node status line at y; returns y.
    auto statusLine = [&](float y) {
        // The dot is grey unless wr::nodeStatusLine reports amber or green.
        const wr::NodeStatusLine line = wr::nodeStatusLine(isDaemonRunning(), daemonStatusText());
        ImU32 dot = IM_COL32(120, 120, 120, 160);
        if (line.dot == wr::NodeDot::Amber) dot = IM_COL32(255, 167, 38, 200);
        else if (line.dot == wr::NodeDot::Green) dot = IM_COL32(76, 175, 80, 200);
        dl->AddCircleFilled(ImVec2(N + 3.5f * u, y + caption * 0.5f), 3.5f * u, dot);
        wizardText(fonts.caption, ImVec2(N + 13.0f * u, y), wizardAlpha(text, 140), tr(line.key));
        return y;
    };
    // Stops the node, then replaces any earlier activeBootstrap with a new one writing into the
    // daemon data directory. If start throws, the exception text becomes the failure text.
    auto startDownload = [&](std::string_view url) {
        (void)stopDaemonForBootstrap();
        activeBootstrap = std::make_unique<util::Bootstrap>();
        activeBootstrap->setNodeExitWait(bootstrapNodeExitWait());
        st.bootstrapFailureText.clear();
        try {
            activeBootstrap->start(util::Platform::getDaemonDataDir(), util::outsideUrl(url));
            wizardPhase = WizardPhase::BootstrapRunning;
        } catch (const std::exception& e) {
            // No worker runs and none ever will: report it instead of waiting.
            QLOG("[Wizard] Bootstrap could not start: %s\n", e.what());
            activeBootstrap.reset();
            st.bootstrapFailureText = e.what();
            wizardPhase = WizardPhase::BootstrapFailed;
        }
    };
    // Returns the left x that centres a row of rowWidth within H.
    auto buttonRow = [&](float rowWidth) { return N + (H - rowWidth) * 0.5f; };

    // External-node check, before drawing.
    if (active && wizardPhase == WizardPhase::BootstrapOffer &&
        wr::externalCheckDue(ImGui::GetTime(), st.lastExternalCheck, st.externalCheckRunning.load())) {
        // Checks start only while the active offer shows, at times allowed by
        // wr::externalCheckDue, and never while another check runs. The timestamp is set before
        // the submit.
        st.lastExternalCheck = ImGui::GetTime();
        submitExternalNodeCheck();
    }

    // Detects the end of a stop: externalStopSeen is set while the stop runs. On the first frame
    // the stop is seen finished, the result text is kept visible until now plus
    // kStopResultSeconds.
    const bool stopRunning = externalStopInProgress.load();
    if (stopRunning) {
        st.externalStopSeen = true;
    } else if (st.externalStopSeen) {
        st.externalStopSeen = false;
        st.externalStopResultUntil = ImGui::GetTime() + kStopResultSeconds;
    }
    // Copies the status under the lock, because the task can overwrite it while the frame draws.
    auto stopStatusCopy = [this] {
        std::lock_guard<std::mutex> lock(externalStopMutex);
        return externalStopStatus;
    };
    // This warning replaces the offer while a foreign node is detected or a stop is running. A
    // stop that is still running keeps the view even if detection has since cleared.
    if (active && wizardPhase == WizardPhase::BootstrapOffer && (st.externalNodeDetected.load() || stopRunning)) {
        // External-node view.
        float y = top;
        const ImU32 warning = scheme.warning;
        wizardText(fonts.icon, ImVec2(N, y), warning, kWarningIcon);
        const float iconW = ui::CalcTextSizeIn(fonts.icon, kWarningIcon).x;
        wizardText(fonts.subtitle, ImVec2(N + iconW + 4.0f * u, y), warning, tr("wiz_ext_daemon_running"));
        y += 4.0f * u + subtitle;
        y += wizardText(fonts.caption, ImVec2(N, y), text, tr("wiz_ext_daemon_warning"), H);
        y += 12.0f * u;
        // While the stop runs, only its status shows and there are no buttons, so a second stop
        // cannot be submitted.
        if (stopRunning) return y + wizardText(fonts.caption, ImVec2(N, y), secondary, stopStatusCopy().c_str(), H);
        if (ImGui::GetTime() < st.externalStopResultUntil) {
            // How the last stop ended, for a few seconds.
            y += wizardText(fonts.caption, ImVec2(N, y), secondary, stopStatusCopy().c_str(), H) + 8.0f * u;
        }
        const ImVec2 stopSize(150.0f * u, 40.0f * u);
        const ImVec2 skipSize(100.0f * u, 40.0f * u);
        const float x = buttonRow(stopSize.x + 12.0f * u + skipSize.x);
        const WizardButtonStyle danger{true, scheme.error, IM_COL32(220, 60, 60, 255), IM_COL32(255, 255, 255, 255)};
        if (wizardButton(wizardControlRects, tr("wiz_stop_daemon"), "wiz_stop_daemon", ImVec2(x, y), stopSize,
                         danger)) {
            submitExternalNodeStop();
        }
        // Skipping here goes straight to Encryption without downloading.
        if (wizardButton(wizardControlRects, tr("wiz_skip"), "wiz_bootstrap_skip",
                         ImVec2(x + stopSize.x + 12.0f * u, y), skipSize, {})) {
            wizardPhase = WizardPhase::Encryption;
        }
        return y + stopSize.y;
    }

    // An inactive card always shows the offer, whatever the phase.
    if (!active || wizardPhase == WizardPhase::BootstrapOffer) {
        // Offer view; the upcoming card shows it without buttons.
        float y = top;
        y += wizardText(fonts.subtitle, ImVec2(N, y), text, tr("wiz_bootstrap_desc"), H);
        y += 8.0f * u;
        const ImU32 muted =
            wizardAlpha(text, schemaAlpha(ui::UISchema::instance().get(kSection, "trust-warning").opacity, 178));
        wizardText(fonts.icon, ImVec2(N, y), muted, kWarningIcon);
        const float iconW = ui::CalcTextSizeIn(fonts.icon, kWarningIcon).x;
        y += wizardText(fonts.caption, ImVec2(N + iconW + 4.0f * u, y), muted, tr("bootstrap_trust_warning"),
                        H - iconW - 4.0f * u);
        y += 12.0f * u;
        const float statusTop = statusLine(y);
        // The preview card stops after the status line, without buttons.
        if (!active) return statusTop + caption;
        y = statusTop + 10.0f * u + caption;
        const ImVec2 wide(150.0f * u, 40.0f * u);
        const ImVec2 skip(80.0f * u, 40.0f * u);
        // The row width is two wide buttons, the skip button and two 8u gaps.
        float x = buttonRow(wide.x * 2.0f + skip.x + 16.0f * u);
        if (wizardButton(wizardControlRects, tr("download"), "wiz_download", ImVec2(x, y), wide,
                         wizardPrimaryButtonStyle())) {
            startDownload(util::hosts::kBootstrapUrl);
        }
        x += wide.x + 8.0f * u;
        ImU32 mirrorFill = scheme.surface;
        // On a translucent window, the mirror fill takes its alpha from the schema's size field
        // for the inline surface, falling back to 140.
        if (ui::IsWindowTranslucent()) {
            mirrorFill = wizardAlpha(
                mirrorFill, schemaAlpha(ui::UISchema::instance().get("backdrop", "surface-inline-alpha").size, 140));
        }
        const WizardButtonStyle mirror{true, mirrorFill, scheme.primaryVariant, text};
        if (wizardButton(wizardControlRects, tr("bootstrap_mirror"), "wiz_mirror", ImVec2(x, y), wide, mirror)) {
            startDownload(util::hosts::kBootstrapMirrorUrl);
        }
        // The hover test applies to the last item, which is the mirror button.
        if (ImGui::IsItemHovered()) ui::Tooltip("%s", tr("bootstrap_mirror_tooltip"));
        x += wide.x + 8.0f * u;
        if (wizardButton(wizardControlRects, tr("wiz_skip"), "wiz_bootstrap_skip", ImVec2(x, y), skip, {})) {
            wizardPhase = WizardPhase::Encryption;
        }
        return y + wide.y;
    }

    if (wizardPhase == WizardPhase::BootstrapRunning) {
        // If the phase is Running but no Bootstrap object exists, the step moves on to Encryption
        // instead of drawing empty progress.
        if (!activeBootstrap) {
            wizardPhase = WizardPhase::Encryption;
            return top;
        }
        const util::Bootstrap::Progress progress = activeBootstrap->getProgress();
        const int state = static_cast<int>(progress.state);
        float y = top;
        wizardText(fonts.subtitle, ImVec2(N, y), text, tr(wr::downloadStateKey(state)));
        y += subtitle + 12.0f * u;
        dl->AddRectFilled(ImVec2(N, y), ImVec2(N + H, y + 8.0f * u), IM_COL32(255, 255, 255, 30), 4.0f * u);
        // Maps percent onto H: at H = 400, 25 percent fills 100 pixels. Nothing is drawn at zero.
        const float fill = progress.percent / 100.0f * H;
        if (fill > 0.0f) dl->AddRectFilled(ImVec2(N, y), ImVec2(N + fill, y + 8.0f * u), scheme.primary, 4.0f * u);
        y += 8.0f * u + 8.0f * u;
        wizardText(fonts.caption, ImVec2(N, y), secondary, progress.status.c_str());
        const std::string percent = wr::percentText(progress.percent);
        const float percentW = ui::CalcTextSizeIn(fonts.subtitle, percent.c_str()).x;
        wizardText(fonts.subtitle, ImVec2(N + H - percentW, y), text, percent.c_str());
        // The wallet-protected note adds an extra line only for states that
        // wr::showsWalletProtected accepts.
        if (wr::showsWalletProtected(state)) {
            y += 6.0f * u + subtitle;
            wizardText(fonts.caption, ImVec2(N, y), secondary, tr("bootstrap_wallet_protected"));
            y += 6.0f * u + caption;
        } else {
            y += 6.0f * u + subtitle;
        }
        const float statusTop = statusLine(y);
        y = statusTop + 6.0f * u + caption + 12.0f * u;
        const ImVec2 cancelSize(100.0f * u, 36.0f * u);
        if (wizardButton(wizardControlRects, tr("cancel"), "wiz_bootstrap_cancel", ImVec2(buttonRow(cancelSize.x), y),
                         cancelSize, {})) {
            // Cancel only signals the download; the phase changes later, once isDone reports the
            // end.
            activeBootstrap->cancel();
        }
        // Only a Completed outcome drops the object, marks reconciliation as pending and moves to
        // Encryption. Any other outcome keeps activeBootstrap so the failure view can read its
        // error.
        if (activeBootstrap->isDone()) {
            const util::Bootstrap::Progress end = activeBootstrap->getProgress();
            const wr::DownloadOutcome outcome = wr::downloadOutcome(true, static_cast<int>(end.state));
            if (outcome == wr::DownloadOutcome::Completed) {
                activeBootstrap.reset();
                bootstrapReconcilePending = true;
                wizardPhase = WizardPhase::Encryption;
            } else {
                wizardPhase = WizardPhase::BootstrapFailed;
            }
        }
        return y + cancelSize.y;
    }

    // Failure view (BootstrapFailed).
    if (activeBootstrap) {
        st.bootstrapFailureText = activeBootstrap->getProgress().error;
        activeBootstrap.reset();
    }
    // wr::failureText chooses between the stored error and the generic translated message.
    const std::string failure = wr::failureText(st.bootstrapFailureText, tr("wiz_bootstrap_failed"));
    float y = top;
    wizardText(fonts.subtitle, ImVec2(N, y), scheme.error, tr("wiz_download_failed"));
    y += 8.0f * u + subtitle;
    y += wizardText(fonts.caption, ImVec2(N, y), text, failure.c_str(), H);
    y += 16.0f * u;
    const ImVec2 size(120.0f * u, 40.0f * u);
    const float x = buttonRow(size.x * 2.0f + 12.0f * u);
    const bool retry = wizardButton(wizardControlRects, tr("retry"), "wiz_bootstrap_retry", ImVec2(x, y), size,
                                    wizardPrimaryButtonStyle());
    const bool skip = wizardButton(wizardControlRects, tr("wiz_skip"), "wiz_bootstrap_skip",
                                   ImVec2(x + size.x + 12.0f * u, y), size, {});
    if (retry) {
        // Always the primary host, also after a failed mirror download.
        startDownload(util::hosts::kBootstrapUrl);
    } else if (skip) {
        // Clearing the text means a later failure view will not show this stale error.
        st.bootstrapFailureText.clear();
        wizardPhase = WizardPhase::Encryption;
    }
    return y + size.y;
}

}  // namespace quorvex
