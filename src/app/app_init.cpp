// App start-up: App::init, the node update check, the console mirror and the
// small rules they follow.
#include "app/app.h"
#include "app/app_settings_notice.h"

#include "daemon/embedded_resources.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/shipped_images.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/theme/user_themes.h"
#include "ui/widgets/address_label_dialog.h"
#include "ui/widgets/notifications.h"
#include "mining/known_pools.h"
#include "util/logger.h"
#include "util/outside_url.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <imgui.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultWalletFile = "wallet.dat";
constexpr const char* kDefaultSkinId = "quorvex";
constexpr float kMaxUserFontScale = 1.5f;
constexpr float kMissingWalletToastSeconds = 20.0f;
// Long enough to read a path.
constexpr float kKeptAsideToastSeconds = 20.0f;

using util::tr;

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace

// ---- Rules ----

LogChannel classifyLogLine(std::string_view line) {
    for (const char* word : {"[ERROR]", "error", "Error", "failed", "Failed"}) {
        if (contains(line, word)) return LogChannel::Error;
    }
    for (const char* word : {"[WARN]", "warn"}) {
        if (contains(line, word)) return LogChannel::Warning;
    }
    return LogChannel::App;
}

std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

std::optional<float> savedFontScaleToApply(float saved) {
    if (!(saved > 1.0f)) return std::nullopt;  // also NaN
    return std::min(saved, kMaxUserFontScale);
}

SavedLook savedLookToApply(bool lowSpecMode, float blur, float uiOpacity, float noiseOpacity) {
    const auto within = [](float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
    SavedLook look;
    look.noiseOpacity = within(noiseOpacity, 0.0f, 1.0f);
    if (lowSpecMode) return look;
    look.blur = within(blur, 0.0f, kMaxAcrylicBlur);
    look.uiOpacity = within(uiOpacity, 0.3f, 1.0f);
    return look;
}

UiTomlRefresh refreshUiTomlOnDisk(const std::string& path, std::string_view builtinText, std::uintmax_t* diskSize) {
    if (diskSize) *diskSize = 0;
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (ec || !exists) return UiTomlRefresh::Missing;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return UiTomlRefresh::Kept;
    if (diskSize) *diskSize = size;
    if (size == builtinText.size()) return UiTomlRefresh::Kept;
    return util::Platform::writeFileAtomic(path, std::string(builtinText)) ? UiTomlRefresh::Rewritten
                                                                            : UiTomlRefresh::WriteFailed;
}

bool isBareFileName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    return !contains(name, "..");
}

std::string joinFolderAndName(std::string_view folder, std::string_view name) {
    std::string out(folder);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (out != "/") out += '/';
    out += name;
    return out;
}

// ---- Console mirror ----

ConsoleMirror::~ConsoleMirror() { uninstall(); }

void ConsoleMirror::install(Receiver receiver) {
    if (!receiver) return;
    uninstall();
    ui::NotificationManager::instance().setSink(
        [receiver](const std::string& line, bool isError) { forwardNotification(receiver, line, isError); });
    logListener_ =
        util::Logger::instance().addListener([receiver](const std::string& line) { forwardLogLine(receiver, line); });
    installed_ = true;
}

void ConsoleMirror::uninstall() {
    if (!installed_) return;
    // The logger waits for a listener call in flight before it returns.
    util::Logger::instance().removeListener(logListener_);
    ui::NotificationManager::instance().setSink({});
    installed_ = false;
}

void ConsoleMirror::forwardLogLine(const Receiver& receiver, const std::string& line) {
    const LogChannel channel = classifyLogLine(line);
    const std::string_view text = trimLineEnd(line);
    // The screenshot sweep's own report stays in the log: in the console it
    // would show in the sweep's pictures of the console.
    if (text.empty() || text.starts_with("[Sweep]")) return;
    // Its pictures show the data folders in their usual form, not its own.
    receiver(util::Platform::shownPathsIn(std::string(text)), channel);
}

void ConsoleMirror::forwardNotification(const Receiver& receiver, const std::string& line, bool isError) {
    receiver(line, isError ? LogChannel::Error : LogChannel::Warning);
}

SkinImageHook::~SkinImageHook() { uninstall(); }

void SkinImageHook::install(Hook hook) {
    ui::SkinManager::instance().setImageCallback(std::move(hook));
    installed_ = true;
}

void SkinImageHook::uninstall() {
    if (!installed_) return;
    ui::SkinManager::instance().setImageCallback({});
    installed_ = false;
}

void App::installConsoleMirror(ConsoleMirror::Receiver receiver) { consoleMirror.install(std::move(receiver)); }

// ---- Start-up ----

void App::announceSettingsKeptAside() {
    if (!settings || settings->keptAside == Settings::KeptAside::None) return;
    // The file this load set aside is gone from settings.json, so the next
    // start has nothing to say: the notice comes once.
    // A file that could not be moved is still there and is told again at
    // every start, until it can be read or moved.
    const char* key = "settings_values_reset";
    if (settings->keptAside == Settings::KeptAside::WholeFile) key = "settings_set_aside";
    if (settings->keptAside == Settings::KeptAside::Unmoved) key = "settings_not_saved_over";
    char text[1024];
    std::snprintf(text, sizeof text, tr(key), settings->keptAsidePath.c_str());
    ui::NotificationManager::instance().fileWarning(text, kKeptAsideToastSeconds);
}

void App::announceAddressBookKeptAside() {
    bool whole = true;
    const std::optional<std::string> kept = addressBook.takeKeptAside(&whole);
    if (!kept) return;
    char text[1024];
    std::snprintf(text, sizeof text, tr(whole ? "contacts_set_aside" : "contacts_some_set_aside"), kept->c_str());
    ui::NotificationManager::instance().fileWarning(text, kKeptAsideToastSeconds);
}

void noticeFailedSettingsSaves() {
    Settings::setSaveFailureReporter(
        [](const std::string&) { ui::NotificationManager::instance().error(util::tr("settings_save_failed")); });
}

bool App::init() {
    QLOG("Initializing Corvalune...\n");

    namespace res = EmbeddedResources;
    if (res::hasEmbeddedResources() && res::needsResourceExtraction()) {
        QLOG("First run - extracting bundled resources...\n");
        res::extractEmbeddedResources();
    }

    settings = std::make_unique<Settings>();
    if (!settings->load()) QLOG("Warning: Could not load settings, using defaults\n");
    noticeFailedSettingsSaves();
    announceSettingsKeptAside();

    // The emoji style the fonts are built in; fonts already built in the
    // other style are built again before the first frame.
    ui::Typography& typography = ui::Typography::instance();
    typography.colorEmoji = settings->chat_emoji_color;
    if (typography.isLoaded() && typography.builtColorEmoji() != typography.colorEmoji) fontRebuildRequested = true;

    if (settings->needsResave) {
        QLOG("[INFO] Wallet upgraded — re-saving settings with new defaults\n");
        settings->save();
        settings->needsResave = false;
    }

    util::Logger::instance().verbose = settings->verbose_logging;
    // The frame loop and the backdrop read the saved low-spec choice from here.
    if (effects.setLowSpecMode) effects.setLowSpecMode(settings->low_spec_mode);
    if (effects.setEffects) {
        const bool on = settings->theme_effects_enabled && !settings->low_spec_mode;
        effects.setEffects(on, !on);
    }
    // The saved look from the first frame on, not only once the settings
    // page has been opened.
    const SavedLook look = savedLookToApply(settings->low_spec_mode, settings->blur_multiplier, settings->ui_opacity,
                                            settings->noise_opacity);
    if (effects.setBlurFromSlider) effects.setBlurFromSlider(look.blur);
    if (effects.setUiOpacity) effects.setUiOpacity(look.uiOpacity);
    if (effects.setNoiseOpacity) effects.setNoiseOpacity(look.noiseOpacity);
    applyConsoleDisplaySettings();

    if (const std::optional<float> scale = savedFontScaleToApply(settings->font_scale)) {
        // Fonts built before this are built again once, by the first
        // pre-frame step, together with any other cause.
        ui::SetUserFontScale(*scale);
        QLOG("App: Applied saved font scale %.1fx\n", static_cast<double>(settings->font_scale));
    }

    consolidateDialogOpener = [] { ui::ShieldDialog::openConsolidate(); };
    // Carried images stand for res/img wherever the themes look for one.
    ui::SetShippedImageSource(&App::carriedImage);
    ui::SetAddressMetadataReaders(
        {[](App* app, const std::string& address) { return app ? app->getAddressLabel(address) : std::string(); },
         [](App* app, const std::string& address) { return app ? app->getAddressIcon(address) : std::string(); }});
    const std::string programDir = ui::SkinManager::programDir();
    ui::ensureUserThemes(programDir, util::Platform::getAppDataPath());

    std::string& walletFile = settings->active_wallet_file;
    if (!walletFile.empty() && walletFile != kDefaultWalletFile) {
        bool found = false;
        if (isBareFileName(walletFile)) {
            std::error_code ec;
            found = fs::exists(joinFolderAndName(util::Platform::getDaemonDataDir(), walletFile), ec) && !ec;
        } else {
            // Only a plain name inside the node's folder is ever opened.
            QLOG("[App] active wallet '%s' is not a plain file name\n", walletFile.c_str());
        }
        if (!found) {
            const std::string missing = walletFile;
            QLOG("[App] active wallet '%s' not found at startup — falling back to wallet.dat\n", missing.c_str());
            walletFile = kDefaultWalletFile;
            settings->save();
            ui::NotificationManager::instance().warning(std::string(tr("appx_last_used_wallet_not_found_prefix")) +
                                                            missing + tr("appx_last_used_wallet_not_found_suffix"),
                                                        kMissingWalletToastSeconds);
        }
    }

    vault = std::make_unique<SecureVault>(walletFile);

    const std::string_view builtin = ui::builtinUiSchemaText();
    const std::string uiTomlPath = joinFolderAndName(programDir, "res/themes/ui.toml");
    {
        std::uintmax_t diskSize = 0;
        const UiTomlRefresh outcome = refreshUiTomlOnDisk(uiTomlPath, builtin, &diskSize);
        if (outcome == UiTomlRefresh::Rewritten || outcome == UiTomlRefresh::WriteFailed) {
            QLOG("[INFO] ui.toml on disk (%ju bytes) differs from embedded (%zu bytes) — updating\n", diskSize,
                 builtin.size());
        }
        if (outcome == UiTomlRefresh::WriteFailed) QLOG("[App] Could not rewrite %s\n", uiTomlPath.c_str());
    }

    ui::UISchema& schema = ui::UISchema::instance();
    {
        std::error_code ec;
        const bool present = fs::exists(uiTomlPath, ec) && !ec;
        if (!present || !schema.loadFile(uiTomlPath)) schema.loadFromString(builtin, "embedded");
    }

    ui::SkinManager::setBundledThemeWriters({res::updateStaleBundledThemes, res::extractBundledThemes});
    ui::SkinManager& skins = ui::SkinManager::instance();
    skins.refresh();
    skinImageHook.install(
        [this](const std::string& backgroundPath, const std::string& /*logoPath*/) { loadThemeBackground(backgroundPath); });
    const std::string skinId = settings->skin_id.empty() ? std::string(kDefaultSkinId) : settings->skin_id;
    if (settings->gradient_background) skins.setGradientMode(true);
    (void)skins.setActiveSkin(skinId);
    // The fonts were built before any schema was loaded: when its [fonts]
    // differ, the first pre-frame step builds them again, so the very first
    // frame already has the schema's sizes.
    if (typography.isLoaded() && !typography.builtWithSchemaFontSizes()) ui::fontAtlasRebuildRequested = true;

    if (!settings->language.empty()) (void)util::I18n::instance().loadLanguage(settings->language);

    // The outside-service switch is read here, before any thread asks for
    // it, so its one log line has a fixed place in start-up instead of
    // landing wherever a background fetch first builds an address.
    (void)util::simWebBase();

    rpcWorker.reset();
    rpcClient = std::make_unique<rpc::RPCClient>();
    rpcWorker = std::make_unique<rpc::RPCWorker>();
    rpcWorker->start();

    // The first prices come with the first refresh step.
    refreshService.markDue(services::RefreshTimer::Price);
    // Once per run, on a thread of its own; the status tick shows the result.
    daemon::XmrigManager::startVersionDetection();
    mining.poolStats.refresh(util::knownPools());

    installConsoleMirror(console.logReceiver());

    if (isFirstRun()) {
        wizardPhase = WizardPhase::Appearance;
        QLOG("First run detected — starting wizard\n");
    } else {
        tryConnect();
    }

    // Read on the book's worker: a large book never holds the first frame.
    // The frames take it (and say what was set aside) once it is read.
    addressBook.loadInBackground();
    walletIndex.load();

    checkBundledDaemonUpdate();

    QLOG("Initialization complete\n");
    return true;
}

void App::checkBundledDaemonUpdate() {
    if (sweepDemoActive || !settings) return;
    const auto installed = EmbeddedResources::getInstalledDaemonInfo();
    const auto carried = EmbeddedResources::getBundledDaemonInfo();
    if (!installed.exists || !carried.available) return;
    if (installed.size == carried.size) return;
    // An update the user installed is newer than what we carry: offering
    // the carried node would be a downgrade.
    if (EmbeddedResources::installedDaemonIsRecordedUpdate()) return;
    if (carried.size == static_cast<std::uint64_t>(settings->daemon_update_prompted_size)) return;
    daemonUpdateBundledSize = carried.size;
    daemonUpdatePromptOpen = true;
}

}  // namespace quorvex
