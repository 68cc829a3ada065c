#include "ui/pages/console/console_tab.h"

#include "i18n/i18n.h"
#include "rpc/rpc_client.h"

#include <ctime>
#include <utility>

namespace quorvex::ui {

ConsoleTab* ConsoleTab::instance = nullptr;
std::mutex ConsoleTab::instanceMutex;

namespace {

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

std::string localClockText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    if (std::strftime(text, sizeof(text), "%H:%M:%S", &local) == 0) return "00:00:00";
    return text;
}

// Runs on whatever thread made the call. A call racing the tab's destructor
// either finishes first or finds no tab and drops its line.
void traceHook(const std::string& source, const std::string& method) {
    std::lock_guard<std::mutex> lock(ConsoleTab::instanceMutex);
    if (ConsoleTab::instance) ConsoleTab::instance->addRpcTraceLine(source, method);
}

}  // namespace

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
        std::lock_guard<std::mutex> lock(instanceMutex);
        instance = this;
    }
    rpc::RPCClient::setTraceCallback(traceHook);
    rpc::RPCClient::setTraceEnabled(consoleShowRpcTrace);
    output.push(tr("console_welcome"), ConsoleChannel::Info);
    output.push(tr("console_type_help"), ConsoleChannel::Info);
    output.push(std::string(), ConsoleChannel::Plain);
}

ConsoleTab::~ConsoleTab() {
    rpc::RPCClient::setTraceEnabled(false);
    rpc::RPCClient::setTraceCallback({});
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (instance == this) instance = nullptr;
}

void ConsoleTab::addLine(std::string text, ConsoleChannel channel) { output.push(std::move(text), channel); }

void ConsoleTab::addRpcTraceLine(const std::string& source, const std::string& method) {
    output.push(formatRpcTraceLine(localClockText(), source, method), ConsoleChannel::RpcTrace);
}

std::function<void(const std::string&, LogChannel)> ConsoleTab::logReceiver() {
    return [this](const std::string& line, LogChannel channel) { addLine(line, consoleChannelFor(channel)); };
}

}  // namespace quorvex::ui
