#pragma once
// The App's hooks in process-wide services, each taken out again when the App
// goes, so nothing calls into a destroyed App.
//
// ConsoleMirror: mirrors the process-wide log and the warning and error
// toasts into the console page. While installed, every logged line (any thread, under the
// logger's lock) and every warning or error notification (main thread) is
// handed to the receiver with its console channel. The receiver must accept
// lines from any thread and must not log.
#include <functional>
#include <string>

#include "app/app_rules.h"

namespace quorvex {

class ConsoleMirror {
public:
    using Receiver = std::function<void(const std::string& line, LogChannel channel)>;

    ConsoleMirror() = default;
    // Takes both sinks down again, so nothing reaches a console that is gone.
    ~ConsoleMirror();
    ConsoleMirror(const ConsoleMirror&) = delete;
    ConsoleMirror& operator=(const ConsoleMirror&) = delete;

    // Main thread. Listens to the logger and replaces the notification
    // queue's sink; a second install replaces the first.
    void install(Receiver receiver);
    // Main thread. Removes both hooks when this mirror installed them.
    void uninstall();
    bool installed() const { return installed_; }

    // The sink bodies. A log line goes out without its trailing line breaks,
    // on the channel its words call for, and not at all when nothing is left.
    static void forwardLogLine(const Receiver& receiver, const std::string& line);
    // A notification line goes out unchanged: Error for errors, else Warning.
    static void forwardNotification(const Receiver& receiver, const std::string& line, bool isError);

private:
    bool installed_ = false;
    int logListener_ = 0;
};

// The theme image hook in the skin manager (the background and logo paths of
// every skin whose images are applied).
class SkinImageHook {
public:
    using Hook = std::function<void(const std::string& backgroundPath, const std::string& logoPath)>;

    SkinImageHook() = default;
    ~SkinImageHook();
    SkinImageHook(const SkinImageHook&) = delete;
    SkinImageHook& operator=(const SkinImageHook&) = delete;

    // Main thread.
    void install(Hook hook);
    void uninstall();
    bool installed() const { return installed_; }

private:
    bool installed_ = false;
};

}  // namespace quorvex
