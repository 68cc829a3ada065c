#pragma once
// The UI schema store: the base ui.toml plus at most one theme merged over it,
// indexed by dotted element name ("tabs.balance.sparkline-height"), with the
// theme's identity, palette, breakpoints and the typed-style defaults.
// Main thread only; only instance() is safe to call from anywhere.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>
#include <toml++/toml.h>

#include "ui/theme/element_styles.h"

namespace quorvex::ui {

// The generic style of one element. Numbers are -1 when the element has none.
struct ElementStyle {
    std::string color;
    std::string background;
    float thickness = -1.0f;
    float radius = -1.0f;
    float opacity = -1.0f;
    float size = -1.0f;
    float height = -1.0f;
    std::map<std::string, std::string> extraTexts;
    std::map<std::string, float> extraNumbers;
};

// Window-size class of the main viewport.
enum class Breakpoint : int { Compact = 0, Normal = 1, Expanded = 2 };

// Colour variables of the active theme ("--primary" -> colour in ImU32 packing).
class Palette {
public:
    // The element colour grammar: "", "transparent", "var(--name)", "rgba(...)",
    // "#RRGGBB[AA]" / "0x..."; anything unreadable gives the fallback.
    ImU32 resolve(std::string_view text, ImU32 fallback) const;

    bool contains(const std::string& name) const { return colors_.count(name) != 0; }
    const ImU32* find(const std::string& name) const;
    void set(const std::string& name, ImU32 color) { colors_[name] = color; }
    std::size_t size() const { return colors_.size(); }
    void clear() { colors_.clear(); }
    const std::unordered_map<std::string, ImU32>& entries() const { return colors_; }

private:
    std::unordered_map<std::string, ImU32> colors_;
};

// "#RRGGBB", "#RRGGBBAA", "0x..." or bare 6/8 hex digits; red in the low byte.
bool parseHexColor(std::string_view text, ImU32& out);
// "<word>(r, g, b, a)" with a in 0..1; only texts longer than 10 characters.
bool parseRgbaColor(std::string_view text, ImU32& out);

class UISchema {
public:
    // The process-wide store, created on first use.
    static UISchema& instance();

    // Tests and tools may keep their own store; the program uses instance().
    UISchema() = default;
    UISchema(const UISchema&) = delete;
    UISchema& operator=(const UISchema&) = delete;

    // Replaces the whole schema with a file / a text. A text is kept for
    // reloadBase(). On a parse error the store is left as it was.
    bool loadFile(const std::string& path);
    bool loadFromString(std::string_view text, const std::string& displayName);
    // Merges a theme file over what is loaded (a full load when nothing is).
    bool mergeOverlay(const std::string& path);
    // Loads the base again (file, else the kept text); drops any overlay.
    bool reloadBase();

    // Generic style of section + "." + key. The reference stays valid until
    // the next load, merge or reload; a missing element gives a shared empty
    // style (numbers -1) that callers must not change.
    const ElementStyle& get(std::string_view section, std::string_view key);
    // The stored table of section + "." + key, or null.
    const toml::table* findTable(std::string_view section, std::string_view key) const;
    // A colour text through the active palette.
    ImU32 resolveColor(std::string_view text, ImU32 fallback) const { return palette_.resolve(text, fallback); }
    // The font of a font-role name ("h1" ... "overline"); null for "", while
    // no fonts are loaded, and (with a warning) for unknown names.
    ImFont* resolveFont(std::string_view name) const;
    // Compact, Normal or Expanded for the main viewport (Normal without an
    // ImGui context).
    Breakpoint currentBreakpoint() const;
    Breakpoint breakpointFor(float width, float height) const;
    // Size of element style.<name> when it is 0 or more, else fallback.
    float lookupStyleFloat(std::string_view name, float fallback);

    // Typed styles: the kind's defaults, then the element's own keys, and for
    // buttons the "@compact"/"@expanded" sub-table of the current breakpoint.
    ButtonStyle button(std::string_view section, std::string_view key) const;
    InputStyle input(std::string_view section, std::string_view key) const;
    LabelStyle label(std::string_view section, std::string_view key) const;
    CheckboxStyle checkbox(std::string_view section, std::string_view key) const;
    ComboStyle combo(std::string_view section, std::string_view key) const;
    SliderStyle slider(std::string_view section, std::string_view key) const;
    WindowStyle window(std::string_view section, std::string_view key) const;
    SeparatorStyle separator(std::string_view section, std::string_view key) const;
    TableStyle table(std::string_view section, std::string_view key) const;

    // Read accessors.
    bool isLoaded() const { return loaded_; }
    std::uint32_t generation() const { return generation_; }
    bool isDark() const { return dark_; }
    const std::string& themeName() const { return themeName_; }
    const std::string& backgroundImage() const { return backgroundImage_; }
    const std::string& logoImage() const { return logoImage_; }
    const std::string& basePath() const { return basePath_; }
    const std::string& currentPath() const { return currentPath_; }
    const std::string& overlayPath() const { return overlayPath_; }
    bool hasEmbeddedText() const { return !embeddedText_.empty(); }
    const std::string& embeddedText() const { return embeddedText_; }
    const Palette& palette() const { return palette_; }
    const Breakpoints& breakpoints() const { return breakpoints_; }
    std::size_t elementCount() const { return index_.size(); }
    // Dotted names of every element, sorted.
    std::vector<std::string> elementNames() const;

    const ButtonStyle& buttonDefaults() const { return globals_.button; }
    const InputStyle& inputDefaults() const { return globals_.input; }
    const LabelStyle& labelDefaults() const { return globals_.label; }
    const TableStyle& tableDefaults() const { return globals_.table; }
    const CheckboxStyle& checkboxDefaults() const { return globals_.checkbox; }
    const ComboStyle& comboDefaults() const { return globals_.combo; }
    const SliderStyle& sliderDefaults() const { return globals_.slider; }
    const WindowStyle& windowDefaults() const { return globals_.window; }
    const SeparatorStyle& separatorDefaults() const { return globals_.separator; }

    // File-watch state for the hot reload, which polls and re-reads the files
    // between frames. Loads and merges record the file times here.
    struct WatchState {
        float pollInterval = 0.5f;  // seconds between file-time checks
        double lastPollTime = 0.0;  // ImGui time of the last check
        std::filesystem::file_time_type currentFileTime{};
        std::filesystem::file_time_type baseFileTime{};
        bool reloadPending = false;
        bool fontsChanged = false;  // a reload changed a [fonts] size
    };
    WatchState& watch() { return watch_; }
    const WatchState& watch() const { return watch_; }

    // Typography installs these once its fonts exist: whether fonts are
    // loaded, and the font of a type-style index (see fontRoleIndex).
    struct FontHooks {
        std::function<bool()> loaded;
        std::function<ImFont*(int typeStyle)> font;
    };
    void setFontHooks(FontHooks hooks) { fontHooks_ = std::move(hooks); }

    // Type-style index of a font-role name: "h1".."h6" 0-5, "subtitle1" 6,
    // "subtitle2" 7, "body1" 8, "body2" 9, "button" 10, "caption" 11,
    // "overline" 12, "button-sm" 13, "button-lg" 14; -1 for anything else.
    static int fontRoleIndex(std::string_view name);

    // Steps of a load, public for the tests of the format.
    void parseTheme(const toml::table& theme);
    void parseGlobals(const toml::table& globals);
    void indexNestedSection(const toml::table& section, const std::string& sectionName);
    void indexFlatSection(const toml::table& section, const std::string& sectionName);
    static void parseElementStyle(const toml::table& table, ElementStyle& style);

    // Reading order of the flat sections.
    // What a 1280 x 800 window holds: the largest type size and type scale
    // a font is built at (a few times the base's 20 and 1.0), the largest
    // height (a size whose name says it runs down the window: a height, a
    // top, a bottom, a y, the second of a pair) and the largest size of
    // anything else. A theme's larger ones are left out at load, and the
    // base theme's values stand.
    static constexpr float kMaxFontSize = 64.0f;
    static constexpr float kMaxFontScale = 2.0f;
    static constexpr float kMaxSize = 1280.0f;
    static constexpr float kMaxHeight = 800.0f;
    // Effect numbers whose drawing grows with them (particles times their
    // size, glare discs, glow rings, line widths): a software renderer fills
    // every pixel of them each frame. A theme may ask for several times what
    // the shipped themes use, no more.
    struct EffectLimit {
        std::string_view element;
        float limit;
    };
    static constexpr EffectLimit kEffectLimits[] = {
        {"ember-rise-count", 64.0f},        {"ember-rise-particle-size", 16.0f}, {"sandstorm-count", 400.0f},
        {"sandstorm-particle-size", 16.0f}, {"sandstorm-streak-length", 16.0f},  {"specular-glare-count", 4.0f},
        {"specular-glare-radius", 1.0f},    {"glow-pulse-radius", 64.0f},        {"edge-trace-thickness", 16.0f},
        {"gradient-border-thickness", 16.0f}};
    // Whether a theme may give the number at this dotted place
    // ("effects.ember-rise-count.size", "sidebar.width"): finite and within
    // its limit above. second: the second of a pair ([width, height], a
    // padding [x, y]), which runs down the window.
    static bool themeNumberUsable(std::string_view where, double value, bool second);
    static const char* const kNestedSections[5];
    static const char* const kFlatSections[23];

private:
    struct Globals {
        ButtonStyle button;
        InputStyle input;
        LabelStyle label;
        TableStyle table;
        CheckboxStyle checkbox;
        ComboStyle combo;
        SliderStyle slider;
        WindowStyle window;
        SeparatorStyle separator;
    };

    void readDocument(const toml::table& doc);
    void resetForFullLoad();
    const toml::table* lookup(const std::string& dotted) const;

    bool loaded_ = false;
    std::string currentPath_;
    std::string basePath_;
    std::string overlayPath_;
    std::string embeddedText_;
    WatchState watch_;

    std::string themeName_;
    bool dark_ = true;
    std::string backgroundImage_;
    std::string logoImage_;
    Palette palette_;
    std::uint32_t generation_ = 0;
    Breakpoints breakpoints_;
    Globals globals_;

    std::unordered_map<std::string, toml::table> index_;
    std::unordered_map<std::string, ElementStyle> cache_;

    FontHooks fontHooks_;
};

}  // namespace quorvex::ui
