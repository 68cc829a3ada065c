/*
 * A scriptable console executor for tests: every query returns the public field that matches it,
 * so a test sets fields before the page runs and reads them afterwards. Submitted lines pile up in
 * order in submitted. Each poll takes one entry from the front of results. Each drain emits all of
 * pendingOutput and then clears it, so every queued line shows once.
 */
#pragma once
// A console back end that records what the page asks of it and hands back
// what the test queued.
#include "ui/pages/console/console_commands.h"
#include "ui/pages/console/console_executor.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::test {

class FakeConsoleExecutor final : public ui::ConsoleCommandExecutor {
public:
    bool connected = true;
    bool busy = false;
    bool fullNode = true;
    ui::ConsoleOutputFilters filters;
    const ui::ConsoleCommandCatalog* catalog = nullptr;  // none: no reference
    ui::ConsoleStatusLine statusLine{"Running", 0xff4caf50, false};
    std::vector<ui::ConsoleStatusLine> details;
    std::vector<std::string> submitted;
    // Each pair is a result's text and its error flag, handed out front first by pollResult.
    std::deque<std::pair<std::string, bool>> results;
    std::vector<std::pair<std::string, ui::ConsoleChannel>> pendingOutput;

    bool isConnected() const override { return connected; }
    bool isBusy() const override { return busy; }
    void submit(const std::string& line) override { submitted.push_back(line); }
    // On an empty queue it returns false and leaves both out-parameters as they were.
    bool pollResult(std::string& text, bool& isError) override {
        if (results.empty()) return false;
        text = results.front().first;
        isError = results.front().second;
        results.pop_front();
        return true;
    }
    void drainOutput(const ui::ConsoleEmit& emit) override {
        for (const auto& [text, channel] : pendingOutput) emit(text, channel);
        pendingOutput.clear();
    }
    bool isFullNode() const override { return fullNode; }
    const std::vector<ui::ConsoleCommandCategory>* commandCatalog() const override { return catalog; }
    ui::ConsoleOutputFilters outputFilters() const override { return filters; }
    // Always the same two lines, whatever catalog holds, so help output is predictable in tests.
    void printHelp(const ui::ConsoleEmit& emit) override {
        emit("Available commands:", ui::ConsoleChannel::Info);
        emit("  help", ui::ConsoleChannel::Plain);
    }
    std::vector<ui::ConsoleStatusLine> statusDetails() const override { return details; }
    ui::ConsoleStatusLine status() const override { return statusLine; }
};

}  // namespace quorvex::test
