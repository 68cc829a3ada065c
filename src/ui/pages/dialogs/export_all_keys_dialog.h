#pragma once
// The dialog that writes the private keys of all wallet addresses (or of the
// shielded or transparent ones) into one 0600 text file in the program data
// folder. One worker task fetches the keys, writes the file and hands back
// only counts and the path; the keys never reach the dialog. Opened from the
// settings page; the App draws it every frame. Static state, main thread only.
#include <ctime>
#include <string>
#include <vector>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::rpc {
class RPCClient;
}

namespace quorvex::ui {

class ExportAllKeysDialog {
public:
    // Both kinds selected and a name stamped with the local time of now.
    static void show();
    static bool isOpen();
    static void close();
    static void render(App* app);

    // What one export asks for and what it comes back with.
    struct Request {
        std::vector<std::string> shielded;
        std::vector<std::string> transparent;
        std::string folder;  // with or without a trailing separator
        std::string fileName;
        std::time_t now = 0;
    };
    struct Outcome {
        int exported = 0;
        int total = 0;
        std::string path;
        bool written = false;
    };
    // The worker half: fetches every key through client under the export's
    // call-source label, writes the file when at least one key came back and
    // wipes every key and the text. Blocks for the node calls.
    static Outcome runExport(rpc::RPCClient* client, const Request& request);

    // For tests and the sweep.
    static bool isRunning();
    static bool includeShielded();
    static bool includeTransparent();
    static void setIncludes(bool shielded, bool transparent);
    static const char* fileName();
    static void setFileName(const std::string& name);
    static int exported();
    static int total();
    static const std::string& resultPath();
    static const std::string& statusText();
    // The click on "Export Keys".
    static void startExport(App* app);
    // Applies a finished export as the worker's result does.
    static void applyOutcome(const Outcome& outcome);

    // Where the last frame drew its controls, for tests.
    struct HitAreas {
        ImVec2 exportMin, exportMax;
        ImVec2 closeMin, closeMax;
        ImVec2 pathMin, pathMax;
    };
    static const HitAreas& hitAreas();
};

}  // namespace quorvex::ui
