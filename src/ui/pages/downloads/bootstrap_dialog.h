#pragma once
// The chain-snapshot dialog opened from the settings page: explains what
// happens, stops the embedded node, drives one util::Bootstrap from the
// bootstrap host or its mirror and ends on a success screen (restart the
// node) or a failure screen (retry). One dialog per process, static state,
// main thread only. Closing it while a download runs keeps the run and
// App::bootstrapInProgress; the next show() returns to its progress.
#include <functional>
#include <string>

namespace quorvex {
class App;
}

namespace quorvex::ui {

class BootstrapDialog {
public:
    enum class Screen : int { Intro = 0, Progress = 1, Success = 2, Failed = 3 };

    // Opens the dialog: resumes a run in progress, else starts afresh at the intro.
    static void show(App* app);
    // Hides the dialog; a run goes on and shows again on the next show().
    static void close();
    // Once per frame from the App's dialog sequence.
    static void render(App* app);
    // Stops the node, sets App::bootstrapInProgress and starts a fresh run
    // from url (empty: the main host). Nothing without an App.
    static void startDownload(const std::string& url);
    // Asks a running download to stop (program exit); the partial archive
    // stays for a later resume.
    static void cancelRun();

    // The screenshot sweep: the dialog open on one screen with fixed
    // demonstration values, in a state of its own. Nothing is downloaded, no
    // node is stopped or started, and a real run and its dialog state are
    // left as they are; endDemo() returns to them.
    static void showDemo(App* app, Screen screen);
    static void endDemo();
    static bool demoShown();

    static bool isOpen();
    static Screen screen();
    static const std::string& errorText();
    static bool cancelRequested();
    static bool nodeWasRunning();
    static bool hasRun();
    // A run exists and has reached its final state.
    static bool runFinished();

    // Test seam: called with a button's name ("download", "mirror", "cancel",
    // "restart", "close", "retry") right after it is drawn.
    static void setItemObserverForTesting(std::function<void(const char*)> observer);

private:
    static void renderIntro(float s);
    static void renderProgress(float s);
    static void renderSuccess(float s);
    static void renderResult(float s);
};

}  // namespace quorvex::ui
