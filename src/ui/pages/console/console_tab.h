#pragma once
// The console page's object. The App owns one for its whole run. Other parts
// of the program reach it only through addLine (the log and notification
// sinks) and the RPC trace hook that the tab installs on the RPC client.
#include "app/app_rules.h"
#include "ui/pages/console/console_store.h"

#include <functional>
#include <mutex>
#include <string>

namespace quorvex::ui {

class ConsoleTab {
public:
    // Registers the tab, installs the trace hook with tracing set from the
    // RPC toggle, and pushes the welcome lines. Main thread.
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

    // The live tab that trace lines go to, under instanceMutex. Lock order:
    // instanceMutex, then the store's mutex.
    static ConsoleTab* instance;
    static std::mutex instanceMutex;

    // First member: everything the page shows.
    ConsoleOutputBuffer output;
};

// "[" + time + "] [" + source + "] " + method.
std::string formatRpcTraceLine(const std::string& time, const std::string& source, const std::string& method);

}  // namespace quorvex::ui
