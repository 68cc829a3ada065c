#pragma once
// The console page's object. The App owns one for its whole run and draws it
// with render() on the console page. Other parts of the program reach it only
// through addLine (the log and notification sinks) and the RPC trace hook
// that the tab installs on the RPC client.
#include "app/app_rules.h"
#include "ui/pages/console/console_store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ImGuiInputTextCallbackData;

namespace quorvex::ui {

class ConsoleCommandExecutor;

// A place in the stored text: store line index and byte column.
struct ConsoleTextPos {
    std::int32_t line = -1;
    std::int32_t column = 0;
};

struct ConsoleSelection {
    ConsoleTextPos start;
    ConsoleTextPos end;
    bool active = false;
    bool dragging = false;
};

class ConsoleTab {
public:
    static constexpr std::size_t kInputSize = 4096;
    static constexpr std::size_t kFilterSize = 128;
    static constexpr std::size_t kRefSearchSize = 128;

    // Registers the tab, installs the trace hook with tracing set from the
    // RPC toggle, loads the colours and pushes the welcome lines. Main thread.
    ConsoleTab();
    // Tracing off, hook removed, registration cleared. Main thread.
    ~ConsoleTab();
    ConsoleTab(const ConsoleTab&) = delete;
    ConsoleTab& operator=(const ConsoleTab&) = delete;

    // Any thread.
    void addLine(std::string text, ConsoleChannel channel);
    // "[HH:MM:SS] [source] method" on RpcTrace; only the trace hook calls it.
    void addRpcTraceLine(const std::string& source, const std::string& method);
    // The receiver the App hands to its console mirror: log and notification
    // lines land here on their console channels. Valid while the tab lives.
    std::function<void(const std::string&, LogChannel)> logReceiver();

    // ---- The page (main thread, inside an ImGui frame) ----
    // One frame: colours, queued run, executor output and results, the
    // store's drain, then status, toolbar, output and input.
    void render(ConsoleCommandExecutor& executor);
    // Every frame, whatever the page: closes the command reference when there
    // is no executor or no catalog to show.
    void renderCommandReferencePopup(ConsoleCommandExecutor* executor);

    // ---- Page logic (main thread) ----
    // Recomputes the colour slots from the current theme and schema.
    void loadColors();
    // Empties the store and the view and says so.
    void clear();
    // Echo (redacted), history, built-ins, the stop question, else the
    // executor. False only for an empty line.
    bool submitConsoleCommand(ConsoleCommandExecutor& executor, const std::string& line);
    // A finished result as classified, foldable lines.
    void appendCommandResult(const std::string& text, bool isError);
    // Drains the store: shifts the selection by the dropped lines and counts
    // the new lines that pass the filter while not following.
    void syncVisibleLines();
    // Rebuilds the visible-line list when the store, the filter text or a
    // toggle changed.
    void rebuildVisibleLines();
    // The selected part of the visible lines, joined by "\n"; empty without
    // a selection.
    std::string selectedText() const;
    // The text Copy puts on the clipboard: the selection, else every stored
    // line followed by "\n".
    std::string copyText() const;
    // Set by the App when the page opens with focus-on-open on.
    void requestInputFocus() { inputFocusRequest = true; }

    // The live tab that trace lines go to, under instanceMutex. Lock order:
    // instanceMutex, then the store's mutex.
    static ConsoleTab* instance;
    static std::mutex instanceMutex;

    // First member: everything the page shows.
    ConsoleOutputBuffer output;

    // ---- Input line ----
    std::vector<std::string> history;  // as echoed (redacted), oldest first
    std::int32_t historyPos = -1;      // -1: editing a new line
    char inputBuffer[kInputSize] = {};
    bool stopConfirmPending = false;
    bool inputFocusRequest = false;
    // A command for the page to run at its next frame (the reference popup).
    std::string pendingRun;

    // ---- Output view ----
    bool following = true;
    float holdOff = 0.0f;  // seconds before following may resume
    std::int32_t newLineCount = 0;
    ConsoleSelection selection;
    char filterBuffer[kFilterSize] = {};
    std::int32_t matchCount = 0;
    std::vector<std::uint32_t> visibleLines;  // store indices, in store order
    bool foldingEnabled = true;
    bool filterTextActive = false;
    std::string filterLower;
    std::int64_t filterKey = -1;
    std::int64_t visibleVersion = 0;
    std::int64_t layoutKey = -1;

    // ---- Command reference ----
    bool refOpen = false;
    char refSearch[kRefSearchSize] = {};

private:
    void renderStatusDetails(ConsoleCommandExecutor& executor);
    void renderToolbar(ConsoleCommandExecutor& executor);
    void renderOutput();
    // Following resumes once the hold-off ran out and the view is at the bottom.
    void updateFollow();
    void renderInput(ConsoleCommandExecutor& executor);
    // Enter: the trimmed line is submitted; true when it was handled.
    bool submitTypedLine(ConsoleCommandExecutor& executor);
    // Zeroes the whole input buffer and pendingRun after a line that carried
    // a secret.
    void wipeInput();
    static int inputCallback(ImGuiInputTextCallbackData* data);
    int onInputCallback(ImGuiInputTextCallbackData* data);

    // Output region geometry of the last frame, for following.
    float outputScrollY_ = 0.0f;
    float outputScrollMaxY_ = 0.0f;
    float outputFontSize_ = 0.0f;
};

// "[" + time + "] [" + source + "] " + method.
std::string formatRpcTraceLine(const std::string& time, const std::string& source, const std::string& method);

}  // namespace quorvex::ui
