/*
 * Holds the console page's logic apart from drawing. The constructor registers one tab in a static
 * pointer guarded by instanceMutex, so RPC trace lines from any thread can reach it, while log
 * lines and command results go into the output buffer. On the main thread, submitConsoleCommand
 * echoes a redacted line, handles the built-ins and the two-step stop, and passes everything else
 * to the executor; results come back through appendCommandResult as one batch. Each frame,
 * syncVisibleLines drains the buffer and counts new filtered lines, then rebuildVisibleLines
 * recomputes the visible index list only when its key changes. The selection and copy helpers read
 * stored lines and report any secret line, so a copy of one can be routed elsewhere.
 */
#include "ui/pages/console/console_tab.h"

#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/wipe.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_command_line.h"
#include "ui/pages/console/console_executor.h"
#include "ui/pages/console/console_input.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace quorvex::ui {

// The constructor sets this and the destructor clears it, both under instanceMutex. traceHook
// reads it under the same lock, so the hook cannot call into a tab whose destructor has already
// cleared it.
ConsoleTab* ConsoleTab::instance = nullptr;
std::mutex ConsoleTab::instanceMutex;

namespace {

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// Local wall-clock time as HH:MM:SS. localtime_r fills a local tm instead of a shared static,
// because trace lines come from RPC threads. The 16-byte buffer holds the eight characters plus
// the terminator. If strftime reports zero, a fixed 00:00:00 is returned instead.
std::string localClockText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    if (std::strftime(text, sizeof(text), "%H:%M:%S", &local) == 0) return "00:00:00";
    return text;
}

// Only A to Z are lowered, by adding 32 ('Q' 81 becomes 'q' 113). Every other byte, including
// multibyte UTF-8, is left as it was. The argument is taken by value, so the caller's text is
// unchanged.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

// Runs on whatever thread made the call. A call racing the tab's destructor
// either finishes first or finds no tab and drops its line.
void traceHook(const std::string& source, const std::string& method) {
    // The lock is held across addRpcTraceLine, so the destructor cannot reset instance mid-call.
    // The buffer's own lock is taken inside it, which matches the declared order: instanceMutex
    // first.
    std::lock_guard<std::mutex> lock(ConsoleTab::instanceMutex);
    if (ConsoleTab::instance) ConsoleTab::instance->addRpcTraceLine(source, method);
}

}  // namespace

// Reserves exactly the result's length: the three inputs plus six fixed characters. For example,
// time 12:00:01, source rpc and method getinfo give "[12:00:01] [rpc] getinfo".
std::string formatRpcTraceLine(const std::string& time, const std::string& source, const std::string& method) {
    std::string line;
    line.reserve(time.size() + source.size() + method.size() + 6);
    line += '[';
    line += time;
    line += "] [";
    line += source;
    line += "] ";
    line += method;
    return line;
}

ConsoleTab::ConsoleTab() {
    {
        // The tab is registered before the hook is installed, so the first trace call already
        // finds it.
        std::lock_guard<std::mutex> lock(instanceMutex);
        instance = this;
    }
    rpc::RPCClient::setTraceCallback(traceHook);
    // Tracing starts in whatever state the trace toggle holds; when the toggle is off, the client
    // produces no trace calls.
    rpc::RPCClient::setTraceEnabled(consoleShowRpcTrace);
    loadColors();
    output.push(tr("console_welcome"), ConsoleChannel::Info);
    output.push(tr("console_type_help"), ConsoleChannel::Info);
    // An empty Plain line separates the welcome text from the output that follows.
    output.push(std::string(), ConsoleChannel::Plain);
}

ConsoleTab::~ConsoleTab() {
    wipeReferenceFields();  // the popup may still be open when the program ends
    // Tracing is turned off and the hook removed before the registration goes. A hook call already
    // inside the lock finishes before instance is reset.
    rpc::RPCClient::setTraceEnabled(false);
    rpc::RPCClient::setTraceCallback({});
    std::lock_guard<std::mutex> lock(instanceMutex);
    // The registration is cleared only if it still points here, so another tab's registration is
    // left alone.
    if (instance == this) instance = nullptr;
}

void ConsoleTab::addLine(std::string text, ConsoleChannel channel) { output.push(std::move(text), channel); }

void ConsoleTab::addRpcTraceLine(const std::string& source, const std::string& method) {
    output.push(formatRpcTraceLine(localClockText(), source, method), ConsoleChannel::RpcTrace);
}

std::function<void(const std::string&, LogChannel)> ConsoleTab::logReceiver() {
    // The lambda captures this, so it must not outlive the tab. Each log channel is mapped to its
    // console channel before the line is queued.
    return [this](const std::string& line, LogChannel channel) { addLine(line, consoleChannelFor(channel)); };
}

void ConsoleTab::loadColors() { loadConsoleColors(); }

void ConsoleTab::clear() {
    // Resets everything tied to line indices: the selection and the visible list. Both keys go to
    // -1 so the next rebuild and layout pass recompute, and bumping visibleVersion marks the list
    // as changed. A pending stop question is dropped as well.
    output.clear();
    visibleLines.clear();
    selection = ConsoleSelection{};
    ++visibleVersion;
    filterKey = -1;
    layoutKey = -1;
    stopConfirmPending = false;
    output.push(tr("console_cleared"), ConsoleChannel::Info);
}

bool ConsoleTab::submitConsoleCommand(ConsoleCommandExecutor& executor, const std::string& line) {
    if (line.empty()) return false;
    // Secrets never reach the echo or the history.
    const std::string shown = redactConsoleCommand(line);
    output.push("> " + shown, ConsoleChannel::Command);
    ConsoleHistory::push(history, shown);
    // -1 means a new line is being edited, so history browsing starts over.
    historyPos = -1;

    // The built-in word comes from the unredacted line. Any word other than stop cancels a pending
    // stop question, so only two stops in a row reach the executor.
    const std::string word = firstConsoleWord(line).first;
    if (word != "stop") stopConfirmPending = false;
    // The not-connected text differs between a full-node executor and a lite one.
    const auto notConnected = [&] {
        output.push(tr(executor.isFullNode() ? "console_not_connected" : "console_not_connected_lite"),
                    ConsoleChannel::Error);
    };
    const auto run = [&] {
        if (executor.isConnected()) {
            executor.submit(line);
        } else {
            notConnected();
        }
    };

    // Built-ins are handled here and never reach the executor, even while disconnected; quit and
    // exit only print a note. Stop on an executor that is not a full node goes straight to run().
    if (word == "clear" || word == "cls") {
        clear();
        selection = ConsoleSelection{};
    } else if (word == "help") {
        executor.printHelp([this](const std::string& text, ConsoleChannel channel) { output.push(text, channel); });
    } else if (word == "quit" || word == "exit") {
        output.push(tr("console_quit_note"), ConsoleChannel::Info);
    } else if (word != "stop" || !executor.isFullNode()) {
        run();
    } else if (stopConfirmPending) {
        stopConfirmPending = false;
        run();
    } else {
        // Stopping the node disconnects the wallet: ask once more.
        stopConfirmPending = true;
        output.push(tr("console_stop_confirm_node"), ConsoleChannel::Warning);
    }
    // Every non-empty line counts as handled, whatever branch took it.
    return true;
}

void ConsoleTab::appendCommandResult(const std::string& text, bool isError, bool secret) {
    std::vector<ConsoleResultLine> lines = formatConsoleResult(text, isError);
    // spans is indexed in step with lines, one fold span per result line.
    const std::vector<std::int32_t> spans = computeJsonFoldSpans(lines);
    // One batch: nothing from another thread lands inside a result.
    std::vector<ConsoleLine> batch;
    batch.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line carries its fold span, starts expanded, and takes the secret flag of the whole
        // result.
        batch.push_back(ConsoleLine{std::move(lines[i].text), consoleChannelFor(lines[i].kind), spans[i], false, secret});
    }
    output.pushLines(std::move(batch));
}

void ConsoleTab::forgetSecrets() {
    // The right-clicked word is wiped in place before its flag is cleared.
    rpc::wipeString(contextWord);
    contextWordSecret = false;
    // When no line was removed, indices are unchanged and the view state stays as it is.
    if (output.forgetSecrets(tr("console_secret_removed_on_lock")) == 0) return;
    // Line indices moved: nothing may point into the old order.
    selection = ConsoleSelection{};
    visibleLines.clear();
    ++visibleVersion;
    filterKey = -1;
    layoutKey = -1;
}

void ConsoleTab::syncVisibleLines() {
    const ConsoleDrainCounts counts = output.drainPending();
    // Returns early when nothing was added, so the selection shift below runs only for a drain
    // that brought lines.
    if (counts.added == 0) return;

    // Lines dropped from the front move every stored index down by dropped. Example: with 5
    // dropped, a selection from (3,2) to (9,4) becomes (0,0) to (4,4). If both ends had been below
    // 5, the selection would be cleared.
    if (selection.active && counts.dropped > 0) {
        const auto dropped = static_cast<std::int64_t>(counts.dropped);
        const auto moved = [dropped](ConsoleTextPos pos) {
            const std::int64_t line = pos.line - dropped;
            return line < 0 ? ConsoleTextPos{0, 0} : ConsoleTextPos{static_cast<std::int32_t>(line), pos.column};
        };
        if (selection.start.line - dropped < 0 && selection.end.line - dropped < 0) {
            selection = ConsoleSelection{};
        } else {
            selection.start = moved(selection.start);
            selection.end = moved(selection.end);
        }
    }

    // The drain's added count also covers pending lines that were let go
    // before they arrived: only the lines actually stored can be new.
    const std::size_t stored = output.lineCount();
    // For example, 10 added with 6 stored checks only the last 6, so the loop never starts below
    // index 0.
    const std::size_t fresh = std::min(counts.added, stored);
    const ConsoleLineFilter filter = currentConsoleFilter(lowerAscii(filterBuffer));
    std::int32_t passing = 0;
    for (std::size_t i = stored - fresh; i < stored; ++i) {
        if (ConsoleOutputBuffer::passesFilter(output.lineAt(i), filter)) ++passing;
    }
    // While following, the view is at the end already, so the new-lines badge count grows only
    // when following is off.
    if (!following) newLineCount += passing;
}

void ConsoleTab::rebuildVisibleLines() {
    // The key combines the buffer's generation, the filter text and a filter built from empty
    // text. An equal key means the current list is still valid.
    const std::int64_t key = consoleFilterKey(output.generation, filterBuffer, currentConsoleFilter({}));
    if (key == filterKey) return;

    ++visibleVersion;
    filterKey = key;
    filterTextActive = filterBuffer[0] != '\0';
    filterLower = lowerAscii(filterBuffer);

    // Folding is offered only when nothing is filtered out: no filter text, every source shown and
    // errors-only off. Otherwise lines are filtered and their fold state is ignored.
    foldingEnabled = !filterTextActive && consoleShowDaemonOutput && consoleShowRpcTrace && consoleShowAppOutput &&
                     !consoleErrorsOnly;
    visibleLines.clear();
    const std::size_t count = output.lineCount();
    if (foldingEnabled) {
        for (std::size_t i = 0; i < count;) {
            visibleLines.push_back(static_cast<std::uint32_t>(i));
            const ConsoleLine& line = output.lineAt(i);
            // A collapsed line hides its span and the closing line.
            i += (line.foldSpan > 0 && line.collapsed) ? static_cast<std::size_t>(line.foldSpan) + 1 : 1;
        }
    } else {
        const ConsoleLineFilter filter = currentConsoleFilter(filterLower);
        for (std::size_t i = 0; i < count; ++i) {
            if (ConsoleOutputBuffer::passesFilter(output.lineAt(i), filter)) visibleLines.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // matchCount is the number of visible lines only while text is filtered; otherwise it is 0.
    matchCount = filterTextActive ? static_cast<std::int32_t>(visibleLines.size()) : 0;
}

std::string ConsoleTab::selectedText() const {
    if (!selection.active) return {};
    ConsoleTextPos a;
    ConsoleTextPos b;
    // The earlier end lands in a, so a selection dragged upward reads the same as one dragged
    // downward.
    orderConsoleSelection(selection, a, b);
    const auto count = static_cast<std::int32_t>(output.lineCount());
    if (a.line < 0 || count == 0) return {};
    // Fewer visible than stored lines means filtering or folding hides some. visibleLines is in
    // store order, so binary_search can find each index. Hidden lines are skipped outright and
    // leave no blank line.
    const bool skipHidden = visibleLines.size() < output.lineCount();
    std::string text;
    bool first = true;
    for (std::int32_t i = a.line; i <= b.line && i < count; ++i) {
        if (skipHidden && !std::binary_search(visibleLines.begin(), visibleLines.end(), static_cast<std::uint32_t>(i)))
            continue;
        const std::string& line = output.lineAt(static_cast<std::size_t>(i)).text;
        // Columns are clamped to the line's length and negatives to 0, and middle lines are taken
        // whole. Example: a at (2,3) and b at (2,7) on "getblockcount" yield "bloc".
        const std::size_t from = i == a.line ? std::min(line.size(), static_cast<std::size_t>(std::max(a.column, 0))) : 0;
        const std::size_t to =
            i == b.line ? std::min(line.size(), static_cast<std::size_t>(std::max(b.column, 0))) : line.size();
        if (!first) text += '\n';
        first = false;
        if (to > from) text.append(line, from, to - from);
    }
    return text;
}

bool ConsoleTab::selectionHoldsSecret() const {
    if (!selection.active) return false;
    ConsoleTextPos a;
    ConsoleTextPos b;
    orderConsoleSelection(selection, a, b);
    const auto count = static_cast<std::int32_t>(output.lineCount());
    // Every stored line in the range is checked, including lines hidden by the filter; a negative
    // start line scans from 0.
    for (std::int32_t i = std::max(a.line, 0); i <= b.line && i < count; ++i) {
        if (output.lineAt(static_cast<std::size_t>(i)).secret) return true;
    }
    return false;
}

bool ConsoleTab::copyTextHoldsSecret() const {
    // Without a selection Copy takes every stored line, so any secret line marks the copy.
    if (selection.active) return selectionHoldsSecret();
    for (std::size_t i = 0; i < output.lineCount(); ++i) {
        if (output.lineAt(i).secret) return true;
    }
    return false;
}

void ConsoleTab::copyOut(const std::string& text, bool secret) {
    // Empty text copies nothing. Secret text goes to secretClipboard when the App set one;
    // everything else goes to ImGui's clipboard.
    if (text.empty()) return;
    if (secret && secretClipboard) {
        secretClipboard(text);
        return;
    }
    ImGui::SetClipboardText(text.c_str());
}

std::string ConsoleTab::copyText() const {
    if (selection.active) return selectedText();
    std::string text;
    // Every line, the last included, is followed by a newline.
    for (std::size_t i = 0; i < output.lineCount(); ++i) {
        text += output.lineAt(i).text;
        text += '\n';
    }
    return text;
}

void ConsoleTab::renderCommandReferencePopup(ConsoleCommandExecutor* executor) {
    // The reference closes itself without an executor or a catalog, so renderCommandReference is
    // reached only with an executor.
    if (refOpen && (!executor || !executor->commandCatalog())) refOpen = false;
    if (refOpen) renderCommandReference(*executor);
    // refShown_ still set while refOpen is false means the popup closed since it was last drawn.
    // The fields are wiped once, then the flag is reset.
    if (!refOpen && refShown_) {
        // Every way out of the popup ends here: nothing typed stays behind.
        refShown_ = false;
        wipeReferenceFields();
    }
}

}  // namespace quorvex::ui
