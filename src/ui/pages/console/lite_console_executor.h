#pragma once
// The console's back end for a wallet in light-wallet mode: lines go to the
// light-wallet controller as console commands, and the console shows the
// wallet's activity log. The program carries no light-wallet back end, so
// nothing creates this executor yet; it reaches the controller and the
// App's light-wallet status through a LiteConsoleSource.
#include "ui/pages/console/console_executor.h"
#include "wallet/lite_console_result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::ui {

// What the light-wallet sync shows in the console's status details.
struct LiteSyncFacts {
    std::int32_t syncedHeight = 0;
    std::int32_t tipHeight = 0;
    double progress = 0.0;  // 0 to 1 (clamped when shown)
    bool syncing = false;
    std::string lastError;
};

// The controller's console side and the App's light-wallet fields. Main
// thread; the controller's operations only count while hasController().
class LiteConsoleSource {
public:
    virtual ~LiteConsoleSource() = default;
    virtual bool hasController() const = 0;
    virtual bool connected() const = 0;
    virtual bool consoleCommandRunning() const = 0;
    virtual bool openAttemptRunning() const = 0;
    // False without a back end, while a command runs, or for a blank line.
    virtual bool runConsoleCommand(std::string line) = 0;
    // Moves a finished result out; false (out untouched) when there is none.
    virtual bool takeConsoleResult(wallet::LiteConsoleResult& out) = 0;
    virtual LiteSyncFacts syncFacts() const = 0;
    virtual wallet::ActivityLog& activityLog() = 0;
};

// The toolbar status: no back end, connected, connecting, not connected.
ConsoleStatusLine liteConsoleStatus(bool hasController, bool connected, bool opening, const ColorScheme& scheme);
// The sync line of a connected controller and the last error of one that is
// missing or not connected; each only when it applies.
std::vector<ConsoleStatusLine> liteConsoleStatusDetails(bool connectedController, const LiteSyncFacts& facts,
                                                        const ColorScheme& scheme);

class LiteConsoleExecutor final : public ConsoleCommandExecutor {
public:
    explicit LiteConsoleExecutor(std::unique_ptr<LiteConsoleSource> source);
    ~LiteConsoleExecutor() override;
    LiteConsoleExecutor(const LiteConsoleExecutor&) = delete;
    LiteConsoleExecutor& operator=(const LiteConsoleExecutor&) = delete;

    bool isConnected() const override;
    bool isBusy() const override;
    // The controller's refusal (a command still running, a blank line) drops
    // the line without a message.
    void submit(const std::string& line) override;
    bool pollResult(std::string& text, bool& isError) override;
    void drainOutput(const ConsoleEmit& emit) override;
    bool isFullNode() const override { return false; }
    const std::vector<ConsoleCommandCategory>* commandCatalog() const override;
    ConsoleOutputFilters outputFilters() const override;
    void printHelp(const ConsoleEmit& emit) override;
    std::vector<ConsoleStatusLine> statusDetails() const override;
    ConsoleStatusLine status() const override;

private:
    std::unique_ptr<LiteConsoleSource> source_;
    std::int64_t activityCursor = -1;  // -1: show the lines still retained
};

}  // namespace quorvex::ui
