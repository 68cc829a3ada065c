#pragma once
// Dear ImGui reports a misuse it can recover from (an unbalanced Begin/End or
// push/pop, a cursor moved past a window's end to grow it, ...) by default as
// a red box beside the pointer. Routed here, the reports go to a handler
// instead: the program logs each distinct report once, the tests fail on any.
// Header-only, so a test routes its own context without linking the toolkit.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorvex::ui {

// The window that was current and ImGui's message.
using ToolkitErrorHandler = std::function<void(const char* window, const char* message)>;

namespace toolkit_errors_detail {

struct Route {
    ToolkitErrorHandler handler;
    int muted = 0;
};

inline std::unordered_map<ImGuiContext*, std::unique_ptr<Route>>& routes() {
    static std::unordered_map<ImGuiContext*, std::unique_ptr<Route>> table;
    return table;
}

inline void forward(ImGuiContext* ctx, void* userData, const char* message) {
    auto* route = static_cast<Route*>(userData);
    if (!route || route->muted > 0 || !route->handler) return;
    const ImGuiWindow* window = ctx ? ctx->CurrentWindow : nullptr;
    route->handler(window ? window->Name : "NULL", message ? message : "");
}

}  // namespace toolkit_errors_detail

// Sends ctx's recoverable-error reports to handler, with ImGui's own tooltip,
// debug log and assert off. An empty handler takes the route away and gives
// ImGui its defaults back; do that before the context is destroyed.
inline void routeToolkitErrors(ImGuiContext* ctx, ToolkitErrorHandler handler) {
    if (!ctx) return;
    auto& table = toolkit_errors_detail::routes();
    if (!handler) {
        table.erase(ctx);
        ctx->ErrorCallback = nullptr;
        ctx->ErrorCallbackUserData = nullptr;
        ctx->IO.ConfigErrorRecoveryEnableTooltip = true;
        ctx->IO.ConfigErrorRecoveryEnableDebugLog = true;
        ctx->IO.ConfigErrorRecoveryEnableAssert = true;
        return;
    }
    auto route = std::make_unique<toolkit_errors_detail::Route>();
    route->handler = std::move(handler);
    ctx->ErrorCallback = &toolkit_errors_detail::forward;
    ctx->ErrorCallbackUserData = route.get();
    ctx->IO.ConfigErrorRecovery = true;
    ctx->IO.ConfigErrorRecoveryEnableTooltip = false;
    ctx->IO.ConfigErrorRecoveryEnableDebugLog = false;
    ctx->IO.ConfigErrorRecoveryEnableAssert = false;
    table[ctx] = std::move(route);
}

// While it lives, the current context's reports are dropped: a recovery after
// an exception rewinds the stacks and reports every level it closes, the echo
// of an error that was already logged.
class MutedToolkitErrors {
public:
    MutedToolkitErrors() {
        ImGuiContext* ctx = ImGui::GetCurrentContext();
        const auto& table = toolkit_errors_detail::routes();
        const auto it = ctx ? table.find(ctx) : table.end();
        route_ = it != table.end() ? it->second.get() : nullptr;
        if (route_) ++route_->muted;
    }
    ~MutedToolkitErrors() {
        if (route_) --route_->muted;
    }
    MutedToolkitErrors(const MutedToolkitErrors&) = delete;
    MutedToolkitErrors& operator=(const MutedToolkitErrors&) = delete;

private:
    toolkit_errors_detail::Route* route_ = nullptr;
};

// One log line per distinct report (window and message): a misuse repeats
// every frame, its line must not. Past kLimit distinct reports nothing new is
// remembered, and the one line that says so is the last.
class ToolkitErrorOnce {
public:
    static constexpr std::size_t kLimit = 256;

    // The line to log for this report, or empty when it was told before.
    std::string take(const char* window, const char* message) {
        std::string line = std::string("In window '") + (window ? window : "") + "': " + (message ? message : "");
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        if (seen_.count(line)) return {};
        if (seen_.size() >= kLimit) {
            if (full_) return {};
            full_ = true;
            return "further reports not logged (" + std::to_string(kLimit) + " distinct so far)";
        }
        seen_.insert(line);
        return line;
    }

private:
    std::set<std::string> seen_;
    bool full_ = false;
};

}  // namespace quorvex::ui
