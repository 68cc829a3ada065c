/*
 * Reads style values for UI elements from toml++ tables into the style records. The schema_value
 * readers each convert one node, accepting a few numeric forms and returning false when the node
 * is missing or of another type; the parse functions call them key by key through wrappers that
 * drop that result. A missing or wrong-typed key therefore keeps the record's existing value, so a
 * caller can fill a record with defaults or a base style first and parse a table over it. Only
 * parseTableStyle builds entries from scratch, one TableColumnStyle per column sub-table.
 */
#include "ui/theme/element_styles.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace quorvex::ui {

namespace schema_value {

namespace {
// Integers beyond this lose precision as doubles; they count as missing.
constexpr std::int64_t kMaxExactInteger = std::int64_t{1} << 53;
}  // namespace

// Integers and floating-point numbers both become float; any other node type, or an integer whose
// magnitude exceeds 2^53, leaves out untouched.
bool readFloat(const toml::node* node, float& out) {
    if (!node) return false;
    if (auto* i = node->as_integer()) {
        const std::int64_t v = i->get();
        if (v > kMaxExactInteger || v < -kMaxExactInteger) return false;
        out = static_cast<float>(v);
        return true;
    }
    if (auto* f = node->as_floating_point()) {
        out = static_cast<float>(f->get());
        return true;
    }
    return false;
}

// Integers must fit in int; floating-point values must be finite, whole and within int's range, so
// 3.0 gives 3 while 3.5 or 1e12 is refused; a boolean gives 1 or 0.
bool readInt(const toml::node* node, int& out) {
    if (!node) return false;
    if (auto* i = node->as_integer()) {
        const std::int64_t v = i->get();
        if (v > INT_MAX || v < INT_MIN) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (auto* f = node->as_floating_point()) {
        const double v = f->get();
        if (!std::isfinite(v) || std::trunc(v) != v) return false;
        if (v > static_cast<double>(INT_MAX) || v < static_cast<double>(INT_MIN)) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (auto* b = node->as_boolean()) {
        out = b->get() ? 1 : 0;
        return true;
    }
    return false;
}

// Only a TOML string is accepted; numbers are not turned into text.
bool readText(const toml::node* node, std::string& out) {
    if (!node) return false;
    if (auto* s = node->as_string()) {
        out = s->get();
        return true;
    }
    return false;
}

// An array of at least two entries sets x and y from its first two, each only when it is numeric,
// and returns true even if neither was; a single number sets both axes, so padding = 4 means (4,
// 4).
bool readPair(const toml::node* node, ImVec2& out) {
    if (!node) return false;
    if (auto* arr = node->as_array()) {
        // Shorter arrays are refused and leave out untouched.
        if (arr->size() < 2) return false;
        float v = 0.0f;
        if (readFloat(arr->get(0), v)) out.x = v;
        if (readFloat(arr->get(1), v)) out.y = v;
        return true;
    }
    float v = 0.0f;
    if (readFloat(node, v)) {
        out = ImVec2(v, v);
        return true;
    }
    return false;
}

}  // namespace schema_value

namespace {

using schema_value::readFloat;
using schema_value::readInt;
using schema_value::readPair;
using schema_value::readText;

// These drop the reader's result, so a missing or unreadable key keeps whatever out already held.
void readFloatKey(const toml::table& t, const char* key, float& out) { readFloat(t.get(key), out); }
void readIntKey(const toml::table& t, const char* key, int& out) { readInt(t.get(key), out); }
void readTextKey(const toml::table& t, const char* key, std::string& out) { readText(t.get(key), out); }
void readPairKey(const toml::table& t, const char* key, ImVec2& out) { readPair(t.get(key), out); }

// A missing key or one that is not a table leaves all four limits unchanged.
void readLimits(const toml::node* node, Breakpoints::Limits& out) {
    const toml::table* t = node ? node->as_table() : nullptr;
    if (!t) return;
    readFloatKey(*t, "max-width", out.maxWidth);
    readFloatKey(*t, "max-height", out.maxHeight);
    readFloatKey(*t, "min-width", out.minWidth);
    readFloatKey(*t, "min-height", out.minHeight);
}

}  // namespace

// Shared by button and input styles, which read these keys from their own table rather than a
// nested one.
void parseElementColors(const toml::table& t, ElementColors& out) {
    readTextKey(t, "color", out.color);
    readTextKey(t, "background", out.background);
    readTextKey(t, "background-hover", out.backgroundHover);
    readTextKey(t, "background-active", out.backgroundActive);
    readTextKey(t, "border-color", out.borderColor);
}

void parseButtonStyle(const toml::table& t, ButtonStyle& out) {
    readFloatKey(t, "width", out.width);
    readFloatKey(t, "height", out.height);
    readTextKey(t, "font", out.font);
    readPairKey(t, "padding", out.padding);
    readFloatKey(t, "opacity", out.opacity);
    readFloatKey(t, "border-radius", out.borderRadius);
    readFloatKey(t, "border-width", out.borderWidth);
    readFloatKey(t, "min-width", out.minWidth);
    readTextKey(t, "align", out.align);
    parseElementColors(t, out.colors);
    readFloatKey(t, "gap", out.gap);
}

// Only size, font and padding can be overridden per breakpoint; other keys of the table are
// ignored.
void parseButtonBreakpointOverride(const toml::table& t, ButtonBreakpointOverride& out) {
    readFloatKey(t, "width", out.width);
    readFloatKey(t, "height", out.height);
    readTextKey(t, "font", out.font);
    readPairKey(t, "padding", out.padding);
}

void parseInputStyle(const toml::table& t, InputStyle& out) {
    readFloatKey(t, "width", out.width);
    readFloatKey(t, "height", out.height);
    readIntKey(t, "lines", out.lines);
    readTextKey(t, "font", out.font);
    readPairKey(t, "padding", out.padding);
    readFloatKey(t, "border-radius", out.borderRadius);
    readFloatKey(t, "border-width", out.borderWidth);
    parseElementColors(t, out.colors);
    readTextKey(t, "border-color-focus", out.borderColorFocus);
    readTextKey(t, "placeholder-color", out.placeholderColor);
    readFloatKey(t, "width-ratio", out.widthRatio);
    readFloatKey(t, "max-width", out.maxWidth);
}

void parseLabelStyle(const toml::table& t, LabelStyle& out) {
    readTextKey(t, "font", out.font);
    readTextKey(t, "color", out.color);
    readFloatKey(t, "opacity", out.opacity);
    readTextKey(t, "align", out.align);
    readIntKey(t, "truncate", out.truncate);
    readFloatKey(t, "position", out.position);
}

void parseCheckboxStyle(const toml::table& t, CheckboxStyle& out) {
    readTextKey(t, "font", out.font);
    readTextKey(t, "color", out.color);
    readTextKey(t, "check-color", out.checkColor);
    readTextKey(t, "background", out.background);
}

void parseComboStyle(const toml::table& t, ComboStyle& out) {
    readFloatKey(t, "width", out.width);
    readTextKey(t, "font", out.font);
    readTextKey(t, "color", out.color);
    readTextKey(t, "background", out.background);
    readFloatKey(t, "border-radius", out.borderRadius);
    readIntKey(t, "truncate", out.truncate);
}

void parseSliderStyle(const toml::table& t, SliderStyle& out) {
    readFloatKey(t, "width", out.width);
    readTextKey(t, "track-color", out.trackColor);
    readTextKey(t, "fill-color", out.fillColor);
    readTextKey(t, "thumb-color", out.thumbColor);
    readFloatKey(t, "thumb-radius", out.thumbRadius);
}

void parseWindowStyle(const toml::table& t, WindowStyle& out) {
    readFloatKey(t, "width", out.width);
    readFloatKey(t, "height", out.height);
    readPairKey(t, "padding", out.padding);
    readFloatKey(t, "border-radius", out.borderRadius);
    readFloatKey(t, "border-width", out.borderWidth);
    readTextKey(t, "background", out.background);
    readTextKey(t, "border-color", out.borderColor);
    readTextKey(t, "title-font", out.titleFont);
}

void parseSeparatorStyle(const toml::table& t, SeparatorStyle& out) {
    readTextKey(t, "color", out.color);
    readFloatKey(t, "thickness", out.thickness);
    readPairKey(t, "margin", out.margin);
}

void parseTableStyle(const toml::table& t, TableStyle& out) {
    readFloatKey(t, "min-height", out.minHeight);
    readFloatKey(t, "height-ratio", out.heightRatio);
    readFloatKey(t, "bottom-reserve", out.bottomReserve);
    readFloatKey(t, "row-height", out.rowHeight);
    readTextKey(t, "header-font", out.headerFont);
    readTextKey(t, "cell-font", out.cellFont);
    readTextKey(t, "border-color", out.borderColor);
    readTextKey(t, "stripe-color", out.stripeColor);

    // Without a columns table the existing columns are kept.
    const toml::node* columnsNode = t.get("columns");
    const toml::table* columns = columnsNode ? columnsNode->as_table() : nullptr;
    if (!columns) return;
    // toml++ keeps keys ordered, so columns are visited in name order.
    for (auto&& [name, node] : *columns) {
        const toml::table* c = node.as_table();
        // Entries that are not tables are skipped.
        if (!c) continue;
        // Each column starts from TableColumnStyle's defaults, not from an entry already in
        // out.columns, and the assignment below replaces any entry of that name.
        TableColumnStyle column;
        readFloatKey(*c, "width", column.width);
        readTextKey(*c, "font", column.font);
        readTextKey(*c, "align", column.align);
        readIntKey(*c, "truncate", column.truncate);
        out.columns[std::string(name.str())] = column;
    }
}

// Each limit set is read only from its own sub-table; other keys of t are ignored.
void parseBreakpoints(const toml::table& t, Breakpoints& out) {
    readLimits(t.get("compact"), out.compact);
    readLimits(t.get("expanded"), out.expanded);
}

}  // namespace quorvex::ui
