#pragma once
// Typed element styles: one record per widget kind, read from an element
// table of the UI schema. Colours stay colour texts and fonts stay font-role
// names; callers turn them into colours and fonts with UISchema::resolveColor
// and UISchema::resolveFont when they draw.
//
// Every field has an "unset" value (0 or -1 for numbers, "" for texts); a
// record whose fields all hold it is blank. Readers store whatever a present
// key of a usable type holds; the UISchema getters decide which of those
// values win over the defaults.
#include <map>
#include <string>

#include <imgui.h>
#include <toml++/toml.h>

namespace quorvex::ui {

struct ElementColors {
    std::string color;             // "color"
    std::string background;        // "background"
    std::string backgroundHover;   // "background-hover"
    std::string backgroundActive;  // "background-active"
    std::string borderColor;       // "border-color"
};

struct ButtonStyle {
    float width = 0.0f;
    float height = 0.0f;
    std::string font;
    ImVec2 padding{0.0f, 0.0f};
    float opacity = -1.0f;
    float borderRadius = -1.0f;
    float borderWidth = -1.0f;
    float minWidth = -1.0f;
    std::string align;
    ElementColors colors;
    float gap = 0.0f;
};

// What a button's "@compact" / "@expanded" sub-table may change.
struct ButtonBreakpointOverride {
    float width = 0.0f;
    float height = 0.0f;
    std::string font;
    ImVec2 padding{0.0f, 0.0f};
};

struct InputStyle {
    float width = 0.0f;  // negative: the available width less that much
    float height = 0.0f;
    int lines = 0;
    std::string font;
    ImVec2 padding{0.0f, 0.0f};
    float borderRadius = -1.0f;
    float borderWidth = -1.0f;
    ElementColors colors;
    std::string borderColorFocus;
    std::string placeholderColor;
    float widthRatio = -1.0f;
    float maxWidth = -1.0f;
};

struct LabelStyle {
    std::string font;
    std::string color;
    float opacity = -1.0f;
    std::string align;
    int truncate = 0;         // characters after which the caller shortens the text
    float position = -1.0f;   // horizontal offset in the caller's row
};

struct CheckboxStyle {
    std::string font;
    std::string color;
    std::string checkColor;
    std::string background;
};

struct ComboStyle {
    float width = 0.0f;
    std::string font;
    std::string color;
    std::string background;
    float borderRadius = -1.0f;
    int truncate = 0;
};

struct SliderStyle {
    float width = 0.0f;
    std::string trackColor;
    std::string fillColor;
    std::string thumbColor;
    float thumbRadius = -1.0f;
};

struct WindowStyle {
    float width = 0.0f;
    float height = 0.0f;
    ImVec2 padding{0.0f, 0.0f};
    float borderRadius = -1.0f;
    float borderWidth = -1.0f;
    std::string background;
    std::string borderColor;
    std::string titleFont;
};

struct SeparatorStyle {
    std::string color;
    float thickness = -1.0f;
    ImVec2 margin{0.0f, 0.0f};
};

struct TableColumnStyle {
    float width = -1.0f;
    std::string font;
    std::string align;
    int truncate = 0;
};

struct TableStyle {
    float minHeight = -1.0f;
    float heightRatio = -1.0f;
    float bottomReserve = -1.0f;
    float rowHeight = -1.0f;
    std::string headerFont;
    std::string cellFont;
    std::string borderColor;
    std::string stripeColor;
    std::map<std::string, TableColumnStyle> columns;  // by name, byte order
};

// The window-size classes' limits; -1 = not set.
struct Breakpoints {
    struct Limits {
        float maxWidth = -1.0f;
        float maxHeight = -1.0f;
        float minWidth = -1.0f;
        float minHeight = -1.0f;
    };
    Limits compact;
    Limits expanded;
};

// Readers: copy every listed key that is present with a usable type into the
// record; anything else leaves the field as it was. They never log.
void parseElementColors(const toml::table& table, ElementColors& out);
void parseButtonStyle(const toml::table& table, ButtonStyle& out);
void parseButtonBreakpointOverride(const toml::table& table, ButtonBreakpointOverride& out);
void parseInputStyle(const toml::table& table, InputStyle& out);
void parseLabelStyle(const toml::table& table, LabelStyle& out);
void parseCheckboxStyle(const toml::table& table, CheckboxStyle& out);
void parseComboStyle(const toml::table& table, ComboStyle& out);
void parseSliderStyle(const toml::table& table, SliderStyle& out);
void parseWindowStyle(const toml::table& table, WindowStyle& out);
void parseSeparatorStyle(const toml::table& table, SeparatorStyle& out);
void parseTableStyle(const toml::table& table, TableStyle& out);
void parseBreakpoints(const toml::table& table, Breakpoints& out);

// Value conversions shared with the schema store. Each returns false (and
// leaves out alone) when the node is missing or of an unusable type.
namespace schema_value {
// Integer (within +-2^53) or floating point, stored as float.
bool readFloat(const toml::node* node, float& out);
// Integer, integral finite float, or boolean (1/0), within 32-bit range.
bool readInt(const toml::node* node, int& out);
// TOML strings only.
bool readText(const toml::node* node, std::string& out);
// [x, y, ...] (at least two elements; each set only when a number) or one
// number for both.
bool readPair(const toml::node* node, ImVec2& out);
}  // namespace schema_value

}  // namespace quorvex::ui
