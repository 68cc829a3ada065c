#pragma once
// The light-wallet servers page: a status card, one card per configured
// server with its reachability, latency, badge and "In use", the random
// switch, an add row, and hiding. Every change is saved at once. Its state
// (the probe, the inputs, the add error) lives for the whole run. Main
// thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "util/lite_server_probe.h"
#include "util/settings.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// One frame of the page; nothing without the App or its settings.
void RenderLiteServersPage(App* app);
// Probes every configured server, hidden and disabled ones too, in list order.
void startLiteServerProbe(const Settings& settings);
// One server card, drawn as hidden (no highlight, no click) when hidden is set.
void renderLiteServerCard(App* app, const Settings::LiteServer& server, bool hidden);

// The page's probe, for tests that wait on it.
util::LiteServerProbe& liteServersProbe();

// Where the last frame put the page's controls (screen pixels), for tests.
struct LiteServersPageLayout {
    struct Rect {
        ImVec2 min;
        ImVec2 max;
        ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    };
    struct Card {
        std::string url;
        bool hidden = false;
        Rect body;  // the clickable part
        Rect hide;  // the eye column
    };
    Rect randomCheckbox;
    Rect refreshButton;
    Rect urlField;
    Rect labelField;
    Rect addButton;
    Rect showHiddenCheckbox;  // zero when not drawn
    std::vector<Card> cards;  // in drawing order
};
const LiteServersPageLayout& liteServersPageLayout();
// While set, the page shows these results and starts no probe of its own
// (the screenshot sweep's servers, which nothing answers); nullopt gives the
// probe's back.
void showLiteServerResults(std::optional<std::map<std::string, util::LiteServerProbe::Result>> results);

// A fresh page: no probe started, empty inputs, no error, hidden section closed.
void resetLiteServersPageForTesting();

}  // namespace quorvex::ui
