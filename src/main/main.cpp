// Program entry: prepares, in a fixed order, everything the frame loop needs
// (data folder, single-instance lock, logs, crash handler, SDL, the
// borderless window with its OpenGL context, ImGui, fonts, acrylic, icon,
// style, window size and the App), or runs the seed-creation self-test.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "daemon/seed_create_smoke.h"
#include "main/app_shell_install.h"
#include "main/frame_loop.h"
#include "main/gl_context.h"
#include "main/imgui_settings_file.h"
#include "util/perf_log.h"
#include "main/scroll_fade_gl.h"
#include "main/shell_rules.h"
#include "main/textures.h"
#include "main/window_chrome.h"
#include "platform/crash_handler.h"
#include "platform/gl_loader.h"
#include "platform/message_box.h"
#include "platform/std_streams.h"
#include "rpc/rpc_client.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/toolkit_errors.h"
#include "util/logger.h"
#include "util/payment_uri.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/single_instance.h"

#if QUORVEX_HAVE_ACRYLIC
#include "main/acrylic.h"
#endif

namespace {

using namespace quorvex;

constexpr const char* kProgramName = "Corvalune";
constexpr const char* kProgramVersion = "2.0.2";
constexpr const char* kAppId = "Quorvex.Corvalune.Wallet";
constexpr const char* kStartupErrorTitle = "Corvalune - Startup Error";
constexpr const char* kGraphicsErrorTitle = "Corvalune - Graphics Error";

// Released by the exit handlers when start-up fails after taking it; the
// normal run releases it itself before _exit.
util::SingleInstance g_singleInstance("corvalune");
// ImGui keeps a pointer to these characters for the whole run.
std::string g_imguiIniPath;

// What a start that cannot write its data folder says, once.
std::string unwritableFolderText(const std::string& dataDir, const std::string& why) {
    return std::string(kProgramName) + " cannot write to its data folder " + dataDir + ": " + why +
           ".\nMake the folder writable for your user and start " + kProgramName + " again.";
}

std::string checkLogText(const std::string& dataDir) {
    return "Please check the debug log at\n" + dataDir + "/quorvex-debug.log";
}

void setWindowIcon(SDL_Window* window) {
    const std::string diskPath = util::Platform::getExecutableDir() + "/res/img/logos/logo_Corvalune.png";
    int w = 0, h = 0;
    unsigned char* pixels = ui::LoadImageFileRGBA(diskPath, &w, &h);
    if (!pixels) {
        const EmbeddedResources::EmbeddedResource* logo = EmbeddedResources::getEmbeddedResource("logo_Corvalune.png");
        if (logo && logo->data && logo->size > 0)
            pixels = ui::LoadImageFromMemory(logo->data, static_cast<std::size_t>(logo->size), &w, &h);
    }
    if (!pixels) {
        QLOG("Warning: Could not load window icon from %s or embedded\n", diskPath.c_str());
        return;
    }
    if (SDL_Surface* surface = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_RGBA32, pixels, w * 4)) {
        SDL_SetWindowIcon(window, surface);
        SDL_DestroySurface(surface);
        QLOG("Window icon set (%dx%d)\n", w, h);
    }
    ui::FreeImagePixels(pixels);
}

// QUORVEX_WIN_GEOM: the smallest display that holds the size, else the
// largest; the window goes 10 pixels inside its usable area.
void applyGeometryOverride(SDL_Window* window, int width, int height) {
    int count = 0;
    SDL_DisplayID* ids = SDL_GetDisplays(&count);
    std::vector<shell::DisplayArea> displays;
    for (int i = 0; ids && i < count; ++i) {
        SDL_Rect r;
        shell::DisplayArea d;
        d.readable = SDL_GetDisplayUsableBounds(ids[i], &r);
        if (d.readable) d.usable = {r.x, r.y, r.w, r.h};
        displays.push_back(d);
    }
    SDL_free(ids);
    const int chosen = shell::chooseDisplayForGeometry(displays, width, height);
    if (chosen < 0) return;
    const shell::Rect& u = displays[static_cast<std::size_t>(chosen)].usable;
    SDL_SetWindowMinimumSize(window, shell::kGeometryMinWidth, shell::kGeometryMinHeight);
    SDL_SetWindowPosition(window, u.x + 10, u.y + 10);
    SDL_SetWindowSize(window, width, height);
    shell::g_geometryOverride = true;
}

void fitWindow(SDL_Window* window, float dpi) {
    shell::Size current;
    SDL_GetWindowSize(window, &current.w, &current.h);
    shell::Size target = current;
    if (dpi > shell::kScaleThreshold) {
        target = shell::scaleForDisplay(current, dpi);
        const shell::Size min = shell::minimumWindowSize(dpi);
        SDL_SetWindowMinimumSize(window, min.w, min.h);
    }
    int gw = 0, gh = 0;
    if (const char* geom = std::getenv("QUORVEX_WIN_GEOM")) shell::parseWindowGeometry(geom, &gw, &gh);
    if (gw > 0 && gh > 0) {
        applyGeometryOverride(window, gw, gh);
        return;
    }
    shell::Rect usable;
    if (shell::usableBoundsFor(window, &usable)) target = shell::clampToUsable(target, &usable);
    if (target == current) return;
    SDL_SetWindowSize(window, target.w, target.h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    QLOG("Startup: window fitted %dx%d -> %dx%d (scale %.2f)\n", current.w, current.h, target.w, target.h,
         static_cast<double>(dpi));
}

#if QUORVEX_HAVE_ACRYLIC
ImTextureID noiseForAcrylic(int width, int height) { return ui::GetNoiseTexture(width, height, nullptr, nullptr); }

// Pages and widgets reach the blur and the grain through these seams.
void installAcrylicHooks() {
    ui::AcrylicHooks hooks;
    hooks.isEnabled = &ui::ImGuiAcrylic::IsEnabled;
    hooks.isAvailable = &ui::ImGuiAcrylic::IsAvailable;
    hooks.uiOpacity = &ui::ImGuiAcrylic::GetUiOpacity;
    hooks.noiseOpacity = &ui::ImGuiAcrylic::GetNoiseOpacity;
    hooks.drawAcrylicRect = [](ImDrawList* dl, const ImVec2& min, const ImVec2& max, const ui::AcrylicMaterial& m,
                               float rounding) { ui::ImGuiAcrylic::DrawAcrylicRect(dl, min, max, m, rounding); };
    hooks.drawNoiseOverlay = &ui::DrawNoiseOverlay;
    hooks.forceCaptureCallback = &ui::ImGuiAcrylic::GetForceCaptureCallback;
    ui::SetAcrylicHooks(hooks);
    ui::ImGuiAcrylic::SetNoiseTextureProvider(&noiseForAcrylic);
    ui::ThemeRefreshHooks refresh = ui::GetThemeRefreshHooks();
    refresh.invalidateCapture = [] { ui::ImGuiAcrylic::InvalidateCapture(); };
    ui::SetThemeRefreshHooks(refresh);
}
#endif

// What the App asks of the shell: textures, the effect switches, the
// frame-time log and, in this program, the acrylic settings.
void installAppHooks(App& app) {
    shell::installAppShellHooks(app);
#if QUORVEX_HAVE_ACRYLIC
    app.effects.setBlurFromSlider = [](float value) { ui::ImGuiAcrylic::SetBlurFromSlider(value); };
    app.effects.setUiOpacity = [](float opacity) { ui::ImGuiAcrylic::SetUiOpacity(opacity); };
    app.effects.setNoiseOpacity = [](float opacity) { ui::ImGuiAcrylic::SetNoiseOpacity(opacity); };
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const auto processStart = std::chrono::steady_clock::now();
    // Before anything holds a secret: no core file may ever carry one.
    platform::disableCoreDumps();

    // 1. Program data folder.
    std::string error;
    const std::string dataDir = util::Platform::getAppDataPath();
    if (!util::Platform::ensureDirectory(dataDir, &error)) {
        platform::showFatalError(kProgramName, error);
        return 1;
    }
    // 2. One instance per user, before any log is opened: a refused start
    // must leave the running copy's logs as they are. The self-test takes
    // no lock. Refusals are told on the terminal and in one box.
    const bool selfTest = daemon::isSeedCreateSmokeRequested();
    if (!selfTest) {
        std::string why;
        if (!g_singleInstance.tryAcquire()) {
            if (g_singleInstance.heldElsewhere()) {
                QLOG("Please close the existing instance first.\n");
                platform::showNotice(kProgramName, std::string("Another instance of ") + kProgramName +
                                                       " is already running.\nPlease close it first.");
                return 1;
            }
            why = std::strerror(g_singleInstance.failure());
        } else {
            util::Platform::canWriteIn(dataDir, &why);
        }
        if (!why.empty()) {
            platform::showFatalError(kProgramName, unwritableFolderText(dataDir, why));
            return 1;
        }
    }
    // 3-4. Logs, standard streams, crash handler.
    util::Logger::instance().init(dataDir + "/quorvex-debug.log");
    platform::redirectStdStreams(dataDir + "/quorvex-stdout.log");
    platform::installCrashHandler(dataDir + "/quorvex-crash.log");
    // 5. Identity the desktop groups our windows by.
    SDL_SetAppMetadata(kProgramName, kProgramVersion, kAppId);

    // 6. The first argument with a payment-URI scheme.
    std::string pendingPaymentUri;
    for (int i = 1; i < argc; ++i) {
        if (util::hasPaymentUriScheme(argv[i])) {
            pendingPaymentUri = argv[i];
            break;
        }
    }

    // 7.
    QLOG("%s v%s\n", kProgramName, kProgramVersion);
    QLOG("Built with Dear ImGui %s\n", IMGUI_VERSION);
    std::fflush(stdout);
    rpc::RPCClient::globalInit();

    // 8. Seed-creation self-test instead of the window.
    if (selfTest) return daemon::runSeedCreateSmoke();

    // 10. SDL. A wallet keeps no screen awake; SDL's default would also reset
    // the X idle timer every 30 s, which idle mining reads.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        std::fprintf(stderr, "Error: SDL_Init(): %s\n", SDL_GetError());
        std::fprintf(stderr, "Failed to initialize SDL!\n");
        platform::showFatalError(kStartupErrorTitle, "Failed to initialize SDL. " + checkLogText(dataDir));
        return 1;
    }

    // 11. Saved window size, never larger than the display. Only read here:
    // the App's own load sets a damaged file aside and says so.
    shell::SavedSizeChoice start;
    {
        Settings saved;
        saved.readOnly = true;
        const bool loaded = saved.load();
        shell::Rect usable;
        const bool measured = shell::primaryUsableBounds(&usable);
        start = shell::chooseStartupWindowSize(loaded, saved.window_width, saved.window_height,
                                               measured ? &usable : nullptr);
        if (start.outcome == shell::SavedSizeOutcome::Restored && start.clamped) {
            QLOG("Saved window size %dx%d does not fit the display (%dx%d) \xE2\x80\x94 using %dx%d\n",
                 saved.window_width, saved.window_height, usable.w, usable.h, start.size.w, start.size.h);
        } else if (start.outcome == shell::SavedSizeOutcome::Restored) {
            QLOG("Restored window size from settings: %dx%d\n", start.size.w, start.size.h);
        } else if (start.outcome == shell::SavedSizeOutcome::IgnoredTooSmall) {
            QLOG("Ignored saved window size %dx%d (below 1024x720 minimum) \xE2\x80\x94 using default %dx%d\n",
                 saved.window_width, saved.window_height, shell::kDefaultWindowWidth, shell::kDefaultWindowHeight);
        } else if (start.outcome == shell::SavedSizeOutcome::IgnoredTooLarge) {
            QLOG("Ignored saved window size %dx%d (no display to measure it against) \xE2\x80\x94 using default %dx%d\n",
                 saved.window_width, saved.window_height, shell::kDefaultWindowWidth, shell::kDefaultWindowHeight);
        }
    }

    // 12-16. The borderless window.
    shell::GlContext::setWindowAttributes();
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, kProgramName);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, start.size.w);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, start.size.h);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, SDL_WINDOWPOS_CENTERED);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, SDL_WINDOWPOS_CENTERED);
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_OPENGL_BOOLEAN, true);
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_BORDERLESS_BOOLEAN, true);
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, true);
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_HIGH_PIXEL_DENSITY_BOOLEAN, true);
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_HIDDEN_BOOLEAN, true);
    SDL_Window* window = SDL_CreateWindowWithProperties(props);
    SDL_DestroyProperties(props);
    if (!window) {
        std::fprintf(stderr, "Error: SDL_CreateWindowWithProperties(): %s\n", SDL_GetError());
        platform::showFatalError(kStartupErrorTitle, "Failed to create SDL window. " + checkLogText(dataDir));
        SDL_Quit();
        return 1;
    }
    QLOG("SDL window created (borderless, OpenGL)\n");
    if (shell::installHitTest(window)) QLOG("Borderless window: caption and resize borders from the hit test\n");
    SDL_ShowWindow(window);

    // 17. OpenGL 3.3 core in place of a Direct3D device and swap chain.
    shell::GlContext gl;
    if (!gl.init(window)) {
        std::fprintf(stderr, "Error: Failed to initialize OpenGL 3.3 context\n");
        platform::showFatalError(kGraphicsErrorTitle,
                                 "Failed to initialize OpenGL 3.3.\nPlease ensure your graphics drivers are up to "
                                 "date.\n\nCheck the debug log at\n" +
                                     dataDir + "/quorvex-debug.log");
        SDL_DestroyWindow(window);
        SDL_Quit();
        gl.cleanup();
        return 1;
    }
    QLOG("OpenGL 3.3 rendering backend initialized\n");
    std::fflush(stdout);

    // 18. No desktop translucency on this platform.
    bool translucent = gl.alphaCompositing;
    QLOG("GL: No alpha compositing - window is opaque\n");

    // 19. ImGui on SDL3 and OpenGL3.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // A toolkit misuse is logged (once per distinct report), never shown to the user.
    ui::routeToolkitErrors(ImGui::GetCurrentContext(), [](const char* window, const char* message) {
        static ui::ToolkitErrorOnce once;
        const std::string line = once.take(window, message);
        if (!line.empty()) QLOG("[ERROR] [ImGui] %s\n", line.c_str());
    });
    g_imguiIniPath = dataDir + "/imgui.ini";
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    shell::useImGuiSettingsFile(g_imguiIniPath);
    ImGui_ImplSDL3_InitForOpenGL(window, gl.context);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    // 20-21. Display scale and fonts. The fonts themselves are built once the
    // App has loaded the theme, the font scale and the emoji style, so the
    // atlas is built once at start-up, not again for each of them.
    float scale = SDL_GetWindowDisplayScale(window);
    if (scale <= 0.0f) scale = 1.0f;
    QLOG("Display scale: %.2f\n", static_cast<double>(scale));
    GLint maxTexture = 0;
    gl.gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (maxTexture > 0) ui::Typography::instance().setMaxTextureSize(maxTexture);

    // 22. Acrylic.
#if QUORVEX_HAVE_ACRYLIC
    if (ui::ImGuiAcrylic::Init()) {
        QLOG("Acrylic effects initialized (OpenGL)\n");
    } else {
        QLOG("Acrylic effects not available on OpenGL (will use fallback colors)\n");
    }
    installAcrylicHooks();
#else
    QLOG("Acrylic effects not available on OpenGL (will use fallback colors)\n");
#endif
    ui::installScrollFadeHooks();

    // 23-25. Icon, theme, style scale.
    setWindowIcon(window);
    ui::ApplyDefaultTheme();
    const float dpi = scale;
    shell::g_borderlessDpi = dpi;
    if (dpi > shell::kScaleThreshold) {
        ImGui::GetStyle().ScaleAllSizes(dpi);
        QLOG("Scaled ImGui style sizes by %.2f for DPI awareness\n", static_cast<double>(dpi));
    }

    // 26-27. Window size for the display.
    fitWindow(window, dpi);
    shell::winLog("STARTUP  savedSize=%dx%d  currentDpiScale=%.3f", start.size.w, start.size.h,
                  static_cast<double>(dpi));
    shell::logWindowGeometry(window, "  startup");

    // 28. The App lives on this stack until the process ends.
    App app;
    installAppHooks(app);
    if (!app.init()) {
        std::fprintf(stderr, "Failed to initialize application!\n");
        platform::showFatalError(kStartupErrorTitle, "Failed to initialize application. " + checkLogText(dataDir));
        shell::shutdownRendering(window, &gl);
        return 1;
    }
    if (!ui::Typography::instance().load(io, scale)) {
        QLOG("Warning: Could not load typography system, using defaults\n");
        io.Fonts->AddFontDefault();
    }

    // 29. A theme background makes the window see-through.
    if (app.themeBackgroundTexture != ImTextureID_Invalid) {
        if (!translucent) {
            ui::SetWindowTranslucent(true);
            ui::applyColorsToImGui();
        }
        translucent = true;
    }

    // 30-31. Frame-time log and the payment URI of the command line.
    PerfLog::instance().init(dataDir + "/perf.log", PerfLog::kFlushInterval);
    if (!pendingPaymentUri.empty()) {
        QLOG("Processing payment URI: %s\n", pendingPaymentUri.c_str());
        app.handlePaymentUri(pendingPaymentUri);
    }

    // 33. Frames until shutdown; does not return.
    shell::ShellContext ctx;
    ctx.window = window;
    ctx.gl = &gl;
    ctx.app = &app;
    ctx.translucent = translucent;
    ctx.singleInstance = &g_singleInstance;
    ctx.processStart = processStart;
    shell::runFrameLoop(ctx);
}
