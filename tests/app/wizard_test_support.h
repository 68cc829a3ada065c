#pragma once
// A fixture for the first-run wizard in a headless ImGui: an App with
// settings in a HOME of its own, the texts the step cards drew in the latest
// frame, and clicks on the controls the wizard recorded.
#include "app/app.h"

#include "app/first_run_wizard_state.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::test {

// The centre of a control the wizard recorded in the latest frame.
inline ImVec2 wizardControlCentre(const App& app, const std::string& id) {
    const auto it = app.wizardControlRects.find(id);
    EXPECT_NE(it, app.wizardControlRects.end()) << id;
    if (it == app.wizardControlRects.end()) return {};
    return {(it->second.first.x + it->second.second.x) * 0.5f, (it->second.first.y + it->second.second.y) * 0.5f};
}

class WizardHarnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        FirstRunWizardState& st = firstRunWizardState();
        st.contentHeight = 0.0f;
        st.scrollOffset = 0.0f;
        st.bootstrapCardMinHeight = 0.0f;
        st.textObserver = [this](const char* text) { drawn.emplace_back(text); };
        app.settings = std::make_unique<Settings>();
        harness.setDisplaySize(ImVec2(1280.0f, 1000.0f));
    }
    void TearDown() override { firstRunWizardState().textObserver = {}; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            drawn.clear();
            harness.runFrame(ui);
        }
    }
    bool shows(const std::string& text) const { return std::find(drawn.begin(), drawn.end(), text) != drawn.end(); }
    bool showsPrefix(const std::string& prefix) const {
        return std::any_of(drawn.begin(), drawn.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
    ImVec2 centreOf(const std::string& id) const { return wizardControlCentre(app, id); }
    // Clicks the control and lets the layout settle (it follows a step change a frame later).
    void click(const std::string& id) {
        harness.click(centreOf(id), ui);
        frames(3);
    }

    TempDir home;
    ScopedHome scopedHome{home.path()};
    App app;
    ImGuiHarness harness;
    std::vector<std::string> drawn;  // by the step cards, in the latest frame
    ImGuiHarness::Ui ui = [this] { app.renderFirstRunWizard(); };
};

}  // namespace quorvex::test
