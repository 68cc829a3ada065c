// Every size a theme may name, at its limit on either side, through the
// App's real frame in a 1280 x 800 window: the sidebar's Settings item opens
// Settings, the page draws, its Theme list is on screen, opens on a click and
// lets the user pick another theme. The limits are what such a window holds in the size's direction: a
// height up to the window's 800, any other size up to its 1280, type up to
// 64 px and its scale up to 2; the effects whose drawing grows with a number
// (particles, glare discs, glow rings, line widths) have their own. Beyond
// them the base theme's value stands.
#include "app/app.h"
#include "app/app_sidebar.h"
#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "test_support.h"
#include "ui/pages/settings/settings_appearance_tab.h"
#include "ui/pages/settings/settings_page.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

constexpr float kWindowWidth = 1280.0f;
constexpr float kWindowHeight = 800.0f;

using Step = std::variant<std::string, std::size_t>;

// One number of the built-in schema: where it sits and the largest
// magnitude a theme may give it.
struct SizeMember {
    std::vector<Step> path;
    std::string name;
    double limit = 0.0;
};

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Which way a size runs, by its name (or, for a plain `size`, its element's
// name): heights, tops, bottoms and y's run down the window.
bool runsDown(const std::string& name) {
    return contains(name, "height") || contains(name, "top") || contains(name, "bottom") ||
           (name.size() > 2 && name.compare(name.size() - 2, 2, "-y") == 0);
}

double limitFor(const std::vector<Step>& path) {
    const std::string& section = std::get<std::string>(path.front());
    if (section == "effects" && path.size() > 1) {
        for (const ui::UISchema::EffectLimit& e : ui::UISchema::kEffectLimits) {
            if (std::get<std::string>(path[1]) == e.element) return e.limit;
        }
    }
    std::string key, owner;
    for (const Step& s : path) {
        if (const auto* k = std::get_if<std::string>(&s)) {
            owner = key;
            key = *k;
        }
    }
    if (section == "fonts") return key == "scale" ? 2.0 : 64.0;
    // The second of a two-number pair ([width, height], padding [x, y]).
    if (const auto* i = std::get_if<std::size_t>(&path.back())) return *i == 1 ? kWindowHeight : kWindowWidth;
    const bool generic = key == "size" || key == "thickness" || key == "radius" || key == "opacity";
    return runsDown(generic ? owner : key) ? kWindowHeight : kWindowWidth;
}

void collect(const toml::node& node, std::vector<Step>& path, std::vector<SizeMember>& out) {
    if (node.is_integer() || node.is_floating_point()) {
        SizeMember m;
        m.path = path;
        for (const Step& s : path) {
            if (!m.name.empty()) m.name += '.';
            if (const auto* k = std::get_if<std::string>(&s)) m.name += *k;
            else m.name += std::to_string(std::get<std::size_t>(s));
        }
        m.limit = limitFor(path);
        out.push_back(std::move(m));
    } else if (const toml::table* t = node.as_table()) {
        for (auto&& [k, v] : *t) {
            path.emplace_back(std::string(k.str()));
            collect(v, path, out);
            path.pop_back();
        }
    } else if (const toml::array* a = node.as_array()) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            path.emplace_back(i);
            collect(*a->get(i), path, out);
            path.pop_back();
        }
    }
}

toml::table builtinDocument() {
    static const toml::table doc = toml::parse(ui::builtinUiSchemaText());
    return doc;
}

// Every size of the built-in schema; the figures of [business] and
// [security] (megabytes, seconds) are no sizes.
const std::vector<SizeMember>& sizeMembers() {
    static const std::vector<SizeMember> members = [] {
        std::vector<SizeMember> out;
        const toml::table doc = builtinDocument();
        for (auto&& [k, v] : doc) {
            const std::string section(k.str());
            if (section == "business" || section == "security" || section == "theme") continue;
            std::vector<Step> path{section};
            collect(v, path, out);
        }
        return out;
    }();
    return members;
}

toml::node* nodeAt(toml::table& doc, const std::vector<Step>& path) {
    toml::node* node = &doc;
    for (const Step& s : path) {
        if (!node) return nullptr;
        if (const auto* k = std::get_if<std::string>(&s)) {
            toml::table* t = node->as_table();
            node = t ? t->get(*k) : nullptr;
        } else {
            toml::array* a = node->as_array();
            node = a ? a->get(std::get<std::size_t>(s)) : nullptr;
        }
    }
    return node;
}

void setNumber(toml::table& doc, const std::vector<Step>& path, double value) {
    toml::node* node = nodeAt(doc, path);
    ASSERT_NE(node, nullptr);
    if (toml::value<double>* f = node->as_floating_point()) *f = value;
    else if (toml::value<std::int64_t>* i = node->as_integer()) *i = static_cast<std::int64_t>(value);
}

// A whole copy of the built-in schema as a user theme; what differs is set
// by the row.
std::string themeText(const toml::table& doc) {
    toml::table copy = doc;
    if (toml::table* theme = copy["theme"].as_table()) {
        theme->insert_or_assign("name", "Limit");
        theme->erase("images");
    }
    std::ostringstream out;
    out << copy;
    return out.str();
}

struct Row {
    std::string what;
    std::function<std::string()> text;  // the theme file, written when the row runs
    bool stands = true;                 // no number of it is left out
};

// A member at its limit, one side per row.
Row memberRow(const SizeMember& m, double sign) {
    // Type has no negative size: on that side the base theme's stands.
    const bool fonts = std::get<std::string>(m.path.front()) == "fonts";
    return {m.name + (sign > 0 ? " = +" : " = -") + std::to_string(m.limit),
            [&m, sign] {
                toml::table doc = builtinDocument();
                setNumber(doc, m.path, sign * m.limit);
                return themeText(doc);
            },
            !(fonts && sign < 0)};
}

// The smallest limit of any member: a value all of them take.
double smallestLimit() {
    double smallest = kWindowHeight;
    for (const SizeMember& m : sizeMembers()) {
        if (std::get<std::string>(m.path.front()) != "fonts") smallest = std::min(smallest, m.limit);
    }
    return smallest;
}

// Every member at once at the same value, or at its own limit (factor).
Row everyMemberRow(const std::string& what, double value, double factor) {
    return {what,
            [value, factor] {
                toml::table doc = builtinDocument();
                for (const SizeMember& m : sizeMembers()) {
                    if (std::get<std::string>(m.path.front()) == "fonts") continue;
                    setNumber(doc, m.path, factor != 0.0 ? factor * m.limit : value);
                }
                return themeText(doc);
            },
            factor != 0.0 || std::abs(value) <= smallestLimit()};
}

Row contentMarginRow(double value) {
    return {"components.content-area.margin-top = " + std::to_string(value),
            [value] {
                toml::table doc = builtinDocument();
                setNumber(doc,
                          {std::string("components"), std::string("content-area"), std::string("margin-top"),
                           std::string("size")},
                          value);
                return themeText(doc);
            },
            std::abs(value) <= kWindowHeight};
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = [] {
        std::vector<Row> out;
        // The values of the report first.
        out.push_back(contentMarginRow(1280.0));
        out.push_back(contentMarginRow(700.0));
        out.push_back(contentMarginRow(-1280.0));
        out.push_back(everyMemberRow("every size at its own limit", 0.0, 1.0));
        out.push_back(everyMemberRow("every size at minus its own limit", 0.0, -1.0));
        out.push_back(everyMemberRow("every size at 700", 700.0, 0.0));
        out.push_back(everyMemberRow("every size at -1", -1.0, 0.0));
        out.push_back(everyMemberRow("every size at 1280", 1280.0, 0.0));
        for (const SizeMember& m : sizeMembers()) {
            out.push_back(memberRow(m, 1.0));
            out.push_back(memberRow(m, -1.0));
        }
        return out;
    }();
    return table;
}

constexpr int kShards = 32;

class ThemeLimits : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        fs::create_directories(prog() / "res" / "themes");
        ui::SkinManager::setProgramDirOverride(prog().string());
        harness_.setDisplaySize(ImVec2(kWindowWidth, kWindowHeight));
        app_ = std::make_unique<App>();
        app_->textures.loadFromMemory = [](const void*, std::size_t, ImTextureID& t, int& w, int& h) {
            t = 7;
            w = h = 2;
            return true;
        };
        app_->textures.loadFromFile = [](const std::string&, ImTextureID& t, int& w, int& h) {
            t = 8;
            w = h = 2;
            return true;
        };
        app_->textures.release = [](ImTextureID) {};
        ASSERT_TRUE(app_->init());
        app_->wizardPhase = WizardPhase::None;
        app_->walletState.encryptionStateKnown = true;
        app_->setCurrentPage(NavPage::Settings);
        ui::settingsPageState().activeTab = 0;
    }
    void TearDown() override {
        app_.reset();
        ui::SkinManager::setProgramDirOverride("");
    }

    fs::path prog() const { return root_.path() / "prog"; }
    static fs::path themeFile() { return fs::path(util::Platform::getAppDataPath()) / "themes" / "limit" / "theme.toml"; }

    // One row: the theme is activated as Settings activates a picked one,
    // frames run, and the user opens the Theme list and picks the base theme.
    void check(const Row& row) {
        SCOPED_TRACE(row.what);
        fs::create_directories(themeFile().parent_path());
        test::writeFile(themeFile(), row.text());
        test::LogCapture log;
        ui::SkinManager& skins = ui::SkinManager::instance();
        skins.refresh();
        ASSERT_TRUE(skins.setActiveSkin("limit"));
        if (row.stands) {
            for (const std::string& line : log.lines())
                EXPECT_NE(line.rfind("[UISchema] Warning: theme ", 0), 0u) << "a number at its limit stands: " << line;
        }
        const test::ImGuiHarness::Ui frame = [&] { app_->render(); };
        // From another page, Settings is on the sidebar and answers a click.
        // The sidebar eases to its new width: it settles first.
        app_->setCurrentPage(NavPage::Receive);
        ImVec2 lastItem(-1.0f, -1.0f);
        SidebarGeometry geo;
        const auto settings = static_cast<std::size_t>(NavPage::Settings);
        for (int i = 0; i < 300; ++i) {
            harness_.runFrame(frame);
            ImGuiWindow* sidebar = test::drawnWindow("##Sidebar");
            ASSERT_NE(sidebar, nullptr);
            geo = sidebarGeometry(sidebar->Pos, sidebar->Size.x, sidebar->Size.y, app_->sidebarCollapsed);
            const ImVec2 at = geo.itemMin[settings];
            if (i >= 2 && at.x == lastItem.x && at.y == lastItem.y) break;
            lastItem = at;
        }
        {
            const ImVec2 min = geo.itemMin[settings];
            const ImVec2 max = geo.itemMax[settings];
            EXPECT_GE(min.x, 0.0f);
            EXPECT_GE(min.y, 0.0f);
            EXPECT_LE(max.x, kWindowWidth);
            EXPECT_LE(max.y, kWindowHeight);
            ASSERT_GE(max.x - min.x, 20.0f) << "the Settings item is wide enough to hit";
            ASSERT_GE(max.y - min.y, 12.0f) << "the Settings item is tall enough to hit";
            harness_.click(test::centreOf(min, max), frame);
            ASSERT_EQ(app_->currentPage, NavPage::Settings) << "the Settings item opens Settings";
        }
        // The page settles too.
        ImVec2 last(-1.0f, -1.0f);
        for (int i = 0; i < 300; ++i) {
            harness_.runFrame(frame);
            const ImVec2 at = ui::settingsAppearanceLayout().themeComboMin;
            if (i >= 2 && at.x == last.x && at.y == last.y) break;
            last = at;
        }
        // A list a failed row left open closes first.
        if (test::drawnWindow("##Combo_")) {
            harness_.pressKey(ImGuiKey_Escape, frame);
            harness_.runFrames(2, frame);
        }

        // The page drew: its body is a window of some size inside the window.
        const ui::SettingsPageLayout& page = ui::settingsPageLayout();
        EXPECT_GE(page.bodyMax.y - page.bodyMin.y, 100.0f) << "the page body has room";
        EXPECT_GE(page.bodyMin.y, 0.0f);
        EXPECT_LE(page.bodyMin.y, kWindowHeight - 100.0f);
        EXPECT_TRUE(test::textDrawn(harness_.drawData(), "Appearance")) << "the tabs are drawn";

        // The Theme list's box is on screen in the body: what of it shows
        // there is most of it and big enough to hit.
        const ui::SettingsAppearanceLayout& tab = ui::settingsAppearanceLayout();
        const ImVec2 box(tab.themeComboMax.x - tab.themeComboMin.x, tab.themeComboMax.y - tab.themeComboMin.y);
        const ImVec2 min(std::max({tab.themeComboMin.x, page.bodyMin.x, 0.0f}),
                         std::max({tab.themeComboMin.y, page.bodyMin.y, 0.0f}));
        const ImVec2 max(std::min({tab.themeComboMax.x, page.bodyMax.x, kWindowWidth}),
                         std::min({tab.themeComboMax.y, page.bodyMax.y, kWindowHeight}));
        ASSERT_GE(max.x - min.x, std::max(20.0f, box.x * 0.5f)) << "wide enough to hit";
        ASSERT_GE(max.y - min.y, std::max(10.0f, box.y * 0.5f)) << "tall enough to hit";

        // A click opens it, and the base theme can be picked from it.
        harness_.click(test::centreOf(min, max), frame);
        harness_.runFrames(2, frame);
        ImGuiWindow* list = test::drawnWindow("##Combo_");
        ASSERT_NE(list, nullptr) << "the list opened";
        const ui::SkinInfo* base = skins.findById(ui::SkinManager::kBaseSkinId);
        ASSERT_NE(base, nullptr);
        bool picked = false;
        for (const test::DrawnTextBox& box : test::drawnTextBoxes(harness_.drawData())) {
            if (box.text != base->name) continue;
            const ImVec2 at = test::centreOf(box.min, box.max);
            if (at.x < list->Pos.x || at.y < list->Pos.y || at.x > list->Pos.x + list->Size.x ||
                at.y > list->Pos.y + list->Size.y)
                continue;
            EXPECT_GE(at.y, 0.0f);
            EXPECT_LE(at.y, kWindowHeight);
            harness_.click(at, frame);
            picked = true;
            break;
        }
        ASSERT_TRUE(picked) << "the base theme is listed";
        EXPECT_EQ(skins.activeSkinId(), ui::SkinManager::kBaseSkinId) << "picked from the list";
        harness_.runFrames(2, frame);
    }

    test::TempDir root_;
    test::ScopedHome home_{root_.path() / "home"};
    test::ImGuiHarness harness_;
    std::unique_ptr<App> app_;
};

TEST_P(ThemeLimits, SettingsDrawsAndItsThemeListAnswers) {
    const std::vector<Row>& all = rows();
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < all.size(); i += kShards) {
        check(all[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ThemeLimits, ::testing::Range(0, kShards));

class ThemeLimitValues : public ThemeLimits {
protected:
    // Every bounded effect at factor times its limit plus extra, besides
    // the sizes of the document.
    static std::string withEffects(toml::table doc, double factor, double extra) {
        toml::table* effects = doc["effects"].as_table();
        for (const ui::UISchema::EffectLimit& e : ui::UISchema::kEffectLimits) {
            effects->insert_or_assign(std::string(e.element), toml::table{{"size", factor * e.limit + extra}});
        }
        return themeText(doc);
    }
    static void activate(const std::string& id, const std::string& text) {
        const fs::path file = fs::path(util::Platform::getAppDataPath()) / "themes" / id / "theme.toml";
        fs::create_directories(file.parent_path());
        test::writeFile(file, text);
        ui::SkinManager::instance().refresh();
        ASSERT_TRUE(ui::SkinManager::instance().setActiveSkin(id));
    }
    static int themeWarnings(const test::LogCapture& log) {
        int n = 0;
        for (const std::string& line : log.lines()) n += line.rfind("[UISchema] Warning: theme ", 0) == 0;
        return n;
    }
};

// A theme with every number at its limit, the effects the built-in schema
// does not name included, loads with those numbers in force and draws; one
// beyond them leaves the base theme's, with one warning.
TEST_F(ThemeLimitValues, EveryNumberAtItsLimitIsInForce) {
    ui::UISchema& schema = ui::UISchema::instance();
    const test::ImGuiHarness::Ui frame = [&] { app_->render(); };
    {
        toml::table doc = builtinDocument();
        for (const SizeMember& m : sizeMembers()) {
            if (std::get<std::string>(m.path.front()) != "fonts") setNumber(doc, m.path, m.limit);
        }
        test::LogCapture log;
        activate("limit", withEffects(doc, 1.0, 0.0));
        EXPECT_EQ(themeWarnings(log), 0);
        for (const ui::UISchema::EffectLimit& e : ui::UISchema::kEffectLimits)
            EXPECT_FLOAT_EQ(schema.get("effects", e.element).size, e.limit) << e.element;
        EXPECT_FLOAT_EQ(schema.get("components.content-area", "margin-top").size, kWindowHeight) << "a size too";
        harness_.runFrames(3, frame);
        EXPECT_TRUE(test::textDrawn(harness_.drawData(), "Appearance")) << "Settings draws";
    }
    ASSERT_TRUE(ui::SkinManager::instance().setActiveSkin(ui::SkinManager::kBaseSkinId));
    std::vector<float> base;
    for (const ui::UISchema::EffectLimit& e : ui::UISchema::kEffectLimits)
        base.push_back(schema.get("effects", e.element).size);
    {
        test::LogCapture log;
        activate("beyond", withEffects(builtinDocument(), 1.0, 0.5));
        EXPECT_EQ(themeWarnings(log), 1);
        EXPECT_TRUE(log.containsText("has " + std::to_string(std::size(ui::UISchema::kEffectLimits)) + " unusable number(s)"));
        for (std::size_t i = 0; i < std::size(ui::UISchema::kEffectLimits); ++i) {
            const std::string_view name = ui::UISchema::kEffectLimits[i].element;
            EXPECT_FLOAT_EQ(schema.get("effects", name).size, base[i]) << name << ": the base theme's";
        }
    }
}

// The table reaches every member of the schema that is a size.
TEST(ThemeLimitsTable, HoldsEverySizeOfTheSchema) {
    EXPECT_GT(sizeMembers().size(), 1000u);
    int down = 0;
    for (const SizeMember& m : sizeMembers()) down += m.limit == kWindowHeight;
    EXPECT_GT(down, 50) << "heights are bounded by the window's height";
}

}  // namespace
}  // namespace quorvex
