#pragma once
// The console page's object. The App owns one for its whole run and draws it
// with render() on the console page. Other parts of the program reach it only
// through addLine (the log and notification sinks) and the RPC trace hook
// that the tab installs on the RPC client.
#include "app/app_rules.h"
#include "ui/pages/console/console_commands.h"
#include "ui/pages/console/console_output_layout.h"
#include "ui/pages/console/console_store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ImDrawList;
struct ImFont;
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

// A text row the output drew this frame, for the stripes: screen top and
// bottom and its running row number.
struct ConsoleStripeRow {
    float top = 0.0f;
    float bottom = 0.0f;
    std::uint32_t row = 0;
};

// What the output region recorded while drawing its last frame; hit testing,
// following and the effects after the region work from it.
struct ConsoleOutputFrame {
    float originX = 0.0f;  // text origin, screen
    float originY = 0.0f;
    float gutter = 0.0f;
    float lineHeight = 0.0f;  // one text row
    float fontSize = 0.0f;    // zoomed console font size
    float scrollY = 0.0f;
    float scrollMaxY = 0.0f;
    float viewMinX = 0.0f;  // the region's inner rectangle, screen
    float viewMinY = 0.0f;
    float viewMaxX = 0.0f;
    float viewMaxY = 0.0f;
    ImFont* font = nullptr;
    // The vertices the view drew into the region's draw list: [vtxStart, vtxEnd).
    ImDrawList* drawList = nullptr;
    int vtxStart = 0;
    int vtxEnd = 0;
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
    // A finished result as classified, foldable lines; a secret's lines
    // arrive marked as such.
    void appendCommandResult(const std::string& text, bool isError, bool secret = false);
    // The wallet locked: every line that holds a secret goes, a line of
    // notice in its place; the selection and the right-clicked word go too.
    void forgetSecrets();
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
    // What copyText takes holds part of a secret line.
    bool copyTextHoldsSecret() const;
    // The selection runs over a secret line.
    bool selectionHoldsSecret() const;
    // From (0, 0) to the end of the last stored line; nothing when the store
    // is empty.
    void selectAll();
    // Store line and byte column under a screen point, measured with the
    // output's font of the last frame, or with the given measure.
    ConsoleTextPos screenToTextPos(float x, float y) const;
    ConsoleTextPos screenToTextPos(float x, float y, const ConsoleTextMeasure& measure) const;
    // Set by the App when the page opens with focus-on-open on.
    void requestInputFocus() { inputFocusRequest = true; }
    // Where a copy that holds a secret goes: the App's clipboard that clears
    // itself. Without one, such a copy goes to the clipboard as any other.
    std::function<void(const std::string&)> secretClipboard;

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
    // A submitted line disables the field while it runs (or waits for the
    // PIN check); the field takes the keys back once it is enabled again.
    bool refocusWhenIdle = false;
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
    ConsoleLayoutCache layout;
    std::string contextWord;  // under the last right click
    bool contextWordSecret = false;  // taken from a secret line
    std::vector<ConsoleStripeRow> stripeRows;
    ConsoleOutputFrame outputFrame;

    // ---- Command reference ----
    bool refOpen = false;
    char refSearch[kRefSearchSize] = {};
    std::int32_t refSelCategory = -1;  // selected row: category index, row index
    std::int32_t refSelCommand = -1;
    const ConsoleCommandInfo* refConfirmRow = nullptr;  // its run awaits a yes
    const ConsoleCommandInfo* refDetailRow = nullptr;   // whose fields are shown
    char refParamValues[kConsoleParamFields][kConsoleParamSize] = {};

    // The reference popup for one frame (console_reference.cpp).
    void renderCommandReference(ConsoleCommandExecutor& executor);
    void renderCommandDetail(const ConsoleCommandInfo& row, const char* categoryLabel, bool fullNode);
    // Zeroes the parameter fields and ImGui's copies of them: a field may
    // hold a passphrase or a key.
    void wipeReferenceFields();

private:
    void renderStatusDetails(ConsoleCommandExecutor& executor);
    void renderToolbar(ConsoleCommandExecutor& executor);
    void renderOutput();
    void handleOutputMouse(bool hovered);
    void paintOutput(const ConsoleTextMeasure& measure, bool hovered);
    void renderContextMenu();
    void renderNewLinesBadge();
    // Following resumes once the hold-off ran out and the view is at the bottom.
    void updateFollow();
    // After the region closed: the edge fade, the stripes and the moving band.
    void applyOutputEffects();
    void renderInput(ConsoleCommandExecutor& executor);
    // Enter: the trimmed line is submitted; true when it was handled.
    bool submitTypedLine(ConsoleCommandExecutor& executor);
    // Zeroes the whole input buffer and pendingRun after a line that carried
    // a secret.
    void wipeInput();
    // A copy to the clipboard, through secretClipboard when it holds a secret.
    void copyOut(const std::string& text, bool secret);
    static int inputCallback(ImGuiInputTextCallbackData* data);
    int onInputCallback(ImGuiInputTextCallbackData* data);

    // Closes the reference with its search text and pending question.
    void closeReference();
    // Writes a line into the input and closes the reference.
    void insertFromReference(const std::string& line);
    bool refShown_ = false;  // the reference was drawn since it last closed
    bool refKeyMoved_ = false;  // Up or Down moved the selection this frame

};

// "[" + time + "] [" + source + "] " + method.
std::string formatRpcTraceLine(const std::string& time, const std::string& source, const std::string& method);

}  // namespace quorvex::ui
