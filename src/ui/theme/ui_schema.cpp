/*
 * Keeps the program's UI theme. TOML text from a file, an overlay file or an embedded string is
 * parsed, and in the two file paths numbers no screen can use are dropped. The result is read into
 * a palette, theme flags, breakpoints, global widget defaults and an index of element tables keyed
 * by dotted names such as "tabs.balance.classic". loadFile and loadFromString do a full load that
 * first clears the index and the style cache; mergeOverlay reads over what is already loaded and
 * falls back to loadFile when nothing is. get parses an indexed table into an ElementStyle once
 * and caches it until the next load or merge, while the typed getters start from their widget
 * kind's global default, take the element's own set values and, for buttons, an @compact or
 * @expanded override chosen by the main viewport's size. Each successful load or merge raises
 * generation_ by one.
 */
#include "ui/theme/ui_schema.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <locale.h>
#include <optional>
#include <sstream>

#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/utf8_text.h"

namespace quorvex::ui {

// Sections whose elements sit two tables down (section, group, element); readDocument indexes them
// with indexNestedSection, and elementDepth places their elements at depth 3.
const char* const UISchema::kNestedSections[5] = {"tabs", "dialogs", "components", "screens", "banners"};

// Sections whose elements sit directly under the section table; besides tables, their plain
// numbers, strings and arrays are turned into one-key element tables by indexFlatSection.
const char* const UISchema::kFlatSections[23] = {
    "business", "animations", "console", "backdrop", "shutdown", "notifications",
    "status-bar", "qr-code", "content-area", "style", "responsive", "spacing",
    "spacing-tokens", "button", "dialog", "input", "fonts", "inline-dialogs",
    "sidebar", "panels", "typography", "effects", "security"};

namespace {

// A double holds every integer up to 2^53 exactly, so integers outside +-2^53 are treated as
// absent or as 0 rather than rounded.
constexpr std::int64_t kMaxExactInteger = std::int64_t{1} << 53;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Removes a leading UTF-8 byte-order mark so the TOML parser sees the text from its first real
// character; text without one is returned unchanged.
std::string_view stripBom(std::string_view text) {
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

const char* darkWord(bool dark) { return dark ? "dark" : "light"; }

// Outcome of one parse: on success ok is true and table holds the document; otherwise error holds
// the parser's description with its position.
struct Parsed {
    bool ok = false;
    toml::table table;
    std::string error;
};

Parsed parseText(std::string_view text, std::string_view source) {
    Parsed result;
    try {
        // source names the text in the parser's error positions; on bad text toml::parse throws
        // parse_error and ok stays false.
        result.table = toml::parse(stripBom(text), source);
        result.ok = true;
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << e.description();
        const auto& begin = e.source().begin;
        if (begin.line > 0) msg << " (line " << begin.line << ", column " << begin.column << ")";
        result.error = msg.str();
    }
    return result;
}

// A schema is tens of kilobytes; anything far beyond that is not one.
constexpr std::size_t kSchemaFileCap = 4 * util::kMiB;

// Reads at most kSchemaFileCap bytes; on TooLarge the error text is the one readFileBounded wrote,
// on any other failure it is replaced with a generic open failure.
bool readWholeFile(const std::string& path, std::string& out, std::string& error) {
    switch (util::readFileBounded(path, kSchemaFileCap, out, &error)) {
    case util::ReadStatus::Ok: return true;
    case util::ReadStatus::TooLarge: return false;
    default: error = "File could not be opened for reading"; return false;
    }
}

// A number as the generic record takes it: integers beyond +-2^53 count as absent.
bool namedNumber(const toml::node& node, float& out) {
    // Example: 300 gives 300.0f and true; 2^53 + 1 gives false, so the caller keeps its field's
    // value; a floating value is just narrowed to float.
    if (auto* i = node.as_integer()) {
        const std::int64_t v = i->get();
        if (v > kMaxExactInteger || v < -kMaxExactInteger) return false;
        out = static_cast<float>(v);
        return true;
    }
    if (auto* f = node.as_floating_point()) {
        out = static_cast<float>(f->get());
        return true;
    }
    // Strings, booleans, arrays and tables are not numbers here.
    return false;
}

// A number that becomes a property or a size: integers beyond +-2^53 give 0.
double numberOrZero(const toml::node& node) {
    // Same bound as namedNumber, but an out-of-range integer becomes 0.0 instead of being skipped,
    // since the callers always insert a value.
    if (auto* i = node.as_integer()) {
        const std::int64_t v = i->get();
        if (v > kMaxExactInteger || v < -kMaxExactInteger) return 0.0;
        return static_cast<double>(v);
    }
    if (auto* f = node.as_floating_point()) return f->get();
    return 0.0;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Numbers in colour texts are read the same whatever the process locale.
double strtodC(const char* text, char** end) {
    // Created once, on the first call; under a locale whose decimal separator is a comma, plain
    // strtod would stop at the '.' of "0.5". If newlocale fails, strtod under the process locale
    // is used.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale) return strtod_l(text, end, cLocale);
    return std::strtod(text, end);
}

// Builds "section.key", the form under which index_ and cache_ hold elements.
std::string dottedName(std::string_view section, std::string_view key) {
    std::string name;
    name.reserve(section.size() + 1 + key.size());
    name.append(section);
    name.push_back('.');
    name.append(key);
    return name;
}

// Theme numbers no screen can use: not finite, or beyond what the smallest
// window the program opens in (1280 x 800) can hold: no size larger than
// that window, no type larger than a few times the base's. The type sizes
// and the type scale also build the font atlas, and a size of 0 makes no
// font at all. The figures of [business] and [security] are no sizes
// (megabytes, seconds) and keep a wider bound.
constexpr double kMaxFigure = 100000.0;

// Whether the size at this dotted place runs down the window, by its name,
// or for a plain size, thickness, radius or opacity by its element's name.
bool runsDown(std::string_view where) {
    // Example: "effects.ember-rise-count.size" loses ".size" and is judged by "ember-rise-count",
    // which runs across; "sidebar.header-height" and "spacing.padding-y" are judged by their last
    // part and run down.
    std::string_view name = where;
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view last = name.substr(dot + 1);
        if ((last == "size" || last == "thickness" || last == "radius" || last == "opacity")) {
            name = name.substr(0, dot);
            dot = name.rfind('.');
        }
    }
    // With no dot left, the whole text is the name.
    if (dot != std::string_view::npos) name = name.substr(dot + 1);
    const auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
    return has("height") || has("top") || has("bottom") || name == "y" ||
           (name.size() > 2 && name.substr(name.size() - 2) == "-y");
}

// Text before the first dot, or all of it when there is none: the section of a dotted place.
std::string_view firstPart(std::string_view where) { return where.substr(0, where.find('.')); }

// Text after the last dot: "fonts.scale" gives "scale".
std::string_view lastPart(std::string_view where) {
    const std::size_t dot = where.rfind('.');
    return dot == std::string_view::npos ? where : where.substr(dot + 1);
}

// The element of a number in a flat section: "effects.ember-rise-count.size"
// is ember-rise-count's.
std::string_view secondPart(std::string_view where) {
    // A place with no dot has no element and gives an empty view, which matches no effect limit.
    const std::size_t dot = where.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view rest = where.substr(dot + 1);
    return rest.substr(0, rest.find('.'));
}

// second: the number is the second of a pair such as [width, height] or a
// padding [x, y], which runs down the window.
bool unusableNumber(std::string_view where, double v, bool second) {
    return !UISchema::themeNumberUsable(where, v, second);
}

// Unlike namedNumber and numberOrZero, integers of any size pass here, so the usability test sees
// the full value.
std::optional<double> numberOf(const toml::node& node) {
    if (auto* i = node.as_integer()) return static_cast<double>(i->get());
    if (auto* f = node.as_floating_point()) return f->get();
    return std::nullopt;
}

// Counts every unusable number found in one document and keeps the text of the first, for the
// single warning dropUnusableNumbers logs.
struct UnusableNumbers {
    std::size_t count = 0;
    std::string first;  // "fonts.scale = 1e+30"
    void note(const std::string& where, double v) {
        // count rises on every call; only the first call formats its value into first.
        if (count++ > 0) return;
        char value[48];
        std::snprintf(value, sizeof value, "%g", v);
        first = where + " = " + value;
    }
};

// Declared ahead because it and arrayHoldsUnusable call each other.
bool dropUnusable(toml::table& table, std::string_view section, const std::string& path, int depth,
                  UnusableNumbers& found);

// True when the array holds an unusable number, or a table that does (the
// array then goes whole: its positions mean something).
bool arrayHoldsUnusable(toml::array& array, std::string_view section, const std::string& path, int depth,
                        UnusableNumbers& found) {
    bool holds = false;
    // Exactly two numbers form a pair such as [width, height]; only then is the second element
    // judged against the height bound.
    const bool pair = array.size() == 2 && numberOf(*array.get(0)) && numberOf(*array.get(1));
    for (std::size_t i = 0; i < array.size(); ++i) {
        toml::node& element = *array.get(i);
        // Each bad number is counted and the scan goes on, so the count covers the whole array.
        if (const std::optional<double> v = numberOf(element); v && unusableNumber(path, *v, pair && i == 1)) {
            found.note(path, *v);
            holds = true;
        } else if (toml::table* t = element.as_table()) {
            // A table inside an array sits one level deeper, so a bad number in it counts as being
            // in an element; holds is or-ed after the call so the walk is never cut short.
            holds = dropUnusable(*t, section, path, depth + 1, found) || holds;
        } else if (toml::array* inner = element.as_array()) {
            // A nested array keeps the same depth and path as its parent array.
            holds = arrayHoldsUnusable(*inner, section, path, depth, found) || holds;
        }
    }
    return holds;
}

// Where a section keeps its elements: [sidebar] width, [tabs.balance] classic.
int elementDepth(std::string_view section) {
    // Depth counts tables from the document: document 0, section 1, then element 2 for flat
    // sections, or group 2 and element 3 for nested ones. An empty section name, as at the
    // document itself, gives 2.
    for (const char* nested : UISchema::kNestedSections) {
        if (section == nested) return 3;
    }
    return 2;
}

// Leaves out what holds an unusable number: above the elements ([fonts],
// [sidebar]) the key alone; in an element, the whole element, which a theme
// replaces whole: the one loaded before (the base's) then stands. True when
// this table is to go.
bool dropUnusable(toml::table& table, std::string_view section, const std::string& path, int depth,
                  UnusableNumbers& found) {
    // Keys to erase are gathered here and erased after the loop, since erasing while iterating the
    // table would break the iteration.
    std::vector<std::string> drop;
    bool goes = false;
    const int elements = elementDepth(section);
    for (auto&& [k, node] : table) {
        const std::string key(k.str());
        // where is the dotted place of this key, which themeNumberUsable reads; at the document
        // the key itself starts the path.
        const std::string where = path.empty() ? key : path + "." + key;
        // At the document each top-level key is its own section; below it the section passed down
        // stays.
        const std::string_view inSection = section.empty() ? std::string_view(k.str()) : section;
        bool bad = false;
        if (const std::optional<double> v = numberOf(node)) {
            bad = unusableNumber(where, *v, false);
            if (bad) found.note(where, *v);
        } else if (toml::table* t = node.as_table()) {
            bad = dropUnusable(*t, inSection, where, depth + 1, found);
        } else if (toml::array* a = node.as_array()) {
            bad = arrayHoldsUnusable(*a, inSection, where, depth, found);
        }
        if (!bad) continue;
        // Trace for [sidebar] with panel.width = 1e9: in panel (depth 2, element depth 2) the
        // number sets goes, so panel's call returns true; in sidebar (depth 1) panel is then
        // erased whole. A bad width directly in [sidebar] erases only that key.
        if (depth >= elements) goes = true;
        else drop.push_back(key);
    }
    for (const std::string& key : drop) table.erase(key);
    return goes;
}

// A theme (a file from anywhere) cannot make the window unusable: numbers no
// screen can use are left out, so what is loaded below keeps its own (the
// base theme's, under a theme), and one warning names the first of them.
void dropUnusableNumbers(toml::table& doc, const std::string& source) {
    UnusableNumbers found;
    // The document starts at depth 0 with no section and no path.
    dropUnusable(doc, {}, {}, 0, found);
    if (found.count == 0) return;
    std::string name = source;
    // The warning names the theme by its [theme] name when that is a string, else by the source
    // path.
    if (const toml::node* theme = doc.get("theme"); theme && theme->is_table()) {
        if (const toml::node* n = theme->as_table()->get("name"); n && n->is_string()) name = n->as_string()->get();
    }
    QLOG("[UISchema] Warning: theme '%s' has %zu unusable number(s) (first: %s); the base theme's values stand",
         util::printableText(name).c_str(), found.count, found.first.c_str());
}

// Shared default style returned for unknown elements; as a function-local static it is built once
// on first use and the reference stays valid.
const ElementStyle& emptyStyle() {
    static const ElementStyle empty;
    return empty;
}

}  // namespace

bool UISchema::themeNumberUsable(std::string_view where, double v, bool second) {
    // Infinities and NaN are never usable, whatever the section.
    if (!std::isfinite(v)) return false;
    const std::string_view section = firstPart(where);
    const std::string_view key = lastPart(where);
    // Font numbers may not be 0, since a size of 0 makes no font; the scale and the sizes have
    // separate upper bounds.
    if (section == "fonts") return v != 0.0 && v <= (key == "scale" ? kMaxFontScale : kMaxFontSize);
    if (section == "business" || section == "security") return std::fabs(v) <= kMaxFigure;
    // An effects element listed in kEffectLimits uses its own bound; any other falls through to
    // the size bounds below.
    if (section == "effects") {
        const std::string_view element = secondPart(where);
        for (const EffectLimit& e : kEffectLimits) {
            if (e.element == element) return std::fabs(v) <= e.limit;
        }
    }
    // Example: "sidebar.width" = 2000 is tested against kMaxSize, while the second of a [w, h]
    // pair, or any place whose name runs down, is tested against kMaxHeight.
    return std::fabs(v) <= (second || runsDown(where) ? kMaxHeight : kMaxSize);
}

// --- colours -------------------------------------------------------------

bool parseHexColor(std::string_view text, ImU32& out) {
    // Accepts "#RRGGBB" and "#RRGGBBAA", the same digits after 0x or 0X, or bare digits; anything
    // else, three-digit forms included, returns false and leaves out untouched.
    if (text.empty()) return false;
    if (text[0] == '#') {
        text.remove_prefix(1);
    } else if (text.size() > 2 && (startsWith(text, "0x") || startsWith(text, "0X"))) {
        text.remove_prefix(2);
    }
    if (text.size() != 6 && text.size() != 8) return false;
    for (char c : text) {
        if (!isHexDigit(c)) return false;
    }
    // Every character is a hex digit by now and there are at most eight, so the value fits in the
    // 32 bits an unsigned long always has.
    const unsigned long value = std::strtoul(std::string(text).c_str(), nullptr, 16);
    unsigned r, g, b, a;
    // Example: "#FF8000" gives r 255, g 128, b 0 with alpha 255; "#11223344" gives r 0x11, g 0x22,
    // b 0x33 and a 0x44.
    if (text.size() == 6) {
        r = (value >> 16) & 0xFF;
        g = (value >> 8) & 0xFF;
        b = value & 0xFF;
        a = 0xFF;
    } else {
        r = (value >> 24) & 0xFF;
        g = (value >> 16) & 0xFF;
        b = (value >> 8) & 0xFF;
        a = value & 0xFF;
    }
    out = IM_COL32(r, g, b, a);
    return true;
}

bool parseRgbaColor(std::string_view text, ImU32& out) {
    // Texts of ten characters or fewer are rejected outright; the numbers are read between the
    // first '(' and the last ')'.
    if (text.size() <= 10) return false;
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || open >= close) return false;
    const std::string inner(text.substr(open + 1, close - open - 1));

    double values[4] = {0, 0, 0, 0};
    const char* p = inner.c_str();
    // Reads four numbers separated by optional blanks and commas; a missing number fails the whole
    // colour. Example: "rgba(255, 128, 0, 0.5)" gives 255, 128, 0 and 0.5.
    for (double& v : values) {
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        v = strtodC(p, &end);
        if (end == p) return false;
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == ',') ++p;
    }
    // Colour channels are clamped to 0..255 and truncated, NaN giving 0.
    auto channel = [](double v) -> unsigned {
        if (std::isnan(v) || v < 0.0) return 0;
        if (v > 255.0) return 255;
        return static_cast<unsigned>(v);
    };
    // Alpha is a fraction: 0.5 gives 127 (127.5 truncated), anything above 1 gives 255.
    auto alpha = [](double v) -> unsigned {
        if (std::isnan(v) || v < 0.0) return 0;
        if (v > 1.0) return 255;
        return static_cast<unsigned>(v * 255.0);
    };
    out = IM_COL32(channel(values[0]), channel(values[1]), channel(values[2]), alpha(values[3]));
    return true;
}

// Pointer into the palette's map, or null when the name is absent.
const ImU32* Palette::find(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? nullptr : &it->second;
}

ImU32 Palette::resolve(std::string_view text, ImU32 fallback) const {
    if (text.empty()) return fallback;
    if (text == "transparent") return 0;
    // Example: "var( accent )" looks up "accent" after trimming spaces; a missing ')' or an
    // unknown name gives the fallback. Texts of six characters or fewer are never read as
    // references.
    if (text.size() > 6 && startsWith(text, "var(")) {
        std::string_view rest = text.substr(4);
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos) return fallback;
        std::string_view name = rest.substr(0, close);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        const ImU32* color = find(std::string(name));
        return color ? *color : fallback;
    }
    ImU32 color = 0;
    // An rgba text that fails to parse gives the fallback, not 0.
    if (text[0] != '#' && startsWith(text, "rgba(")) {
        return parseRgbaColor(text, color) ? color : fallback;
    }
    // Hex needs an explicit '#' or 0x prefix here, so a bare "FF8000" gives the fallback even
    // though parseHexColor accepts it; palette entries in parseTheme do accept bare digits.
    if (text[0] == '#' || (text.size() >= 3 && (startsWith(text, "0x") || startsWith(text, "0X")))) {
        return parseHexColor(text, color) ? color : fallback;
    }
    return fallback;
}

// --- store -----------------------------------------------------------------

UISchema& UISchema::instance() {
    // Allocated once and never deleted, so its destructor never runs at exit.
    static UISchema* schema = new UISchema();  // lives until the process ends
    return *schema;
}

// Cleared so a full load starts from an empty index; the cache goes with it because its styles
// were parsed from the old index.
void UISchema::resetForFullLoad() {
    index_.clear();
    cache_.clear();
    backgroundImage_.clear();
    logoImage_.clear();
    // Palette, theme name, dark flag, breakpoints and typed defaults stay: a
    // file that lacks them keeps the values in force.
}

void UISchema::readDocument(const toml::table& doc) {
    // A section missing from the document, or not a table, leaves what was read before.
    if (const toml::node* n = doc.get("theme"); n && n->is_table()) parseTheme(*n->as_table());
    if (const toml::node* n = doc.get("breakpoints"); n && n->is_table()) parseBreakpoints(*n->as_table(), breakpoints_);
    if (const toml::node* n = doc.get("globals"); n && n->is_table()) parseGlobals(*n->as_table());
    // Each listed section is indexed under its own name; top-level keys in neither list are not
    // indexed at all.
    for (const char* name : kNestedSections) {
        if (const toml::node* n = doc.get(name); n && n->is_table()) indexNestedSection(*n->as_table(), name);
    }
    for (const char* name : kFlatSections) {
        if (const toml::node* n = doc.get(name); n && n->is_table()) indexFlatSection(*n->as_table(), name);
    }
}

bool UISchema::loadFile(const std::string& path) {
    std::string text;
    Parsed parsed;
    // A read failure leaves parsed.ok false with the read's error, so it is logged below as a
    // parse error.
    if (readWholeFile(path, text, parsed.error)) parsed = parseText(text, path);
    if (!parsed.ok) {
        QLOG("[UISchema] TOML parse error in %s: %s", path.c_str(), parsed.error.c_str());
        return false;
    }
    // Unusable numbers are dropped before anything is read, so the store never takes them from a
    // file.
    dropUnusableNumbers(parsed.table, path);

    // Reset only after a good parse: a file that fails leaves the earlier theme fully in force.
    resetForFullLoad();
    readDocument(parsed.table);

    currentPath_ = path;
    // The first file loaded becomes the base that reloadBase returns to; later loads don't move
    // it.
    if (basePath_.empty()) basePath_ = path;
    overlayPath_.clear();
    loaded_ = true;
    ++generation_;
    watch_.reloadPending = false;

    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    // If the time cannot be read the stored times stay as they were; the base time moves only when
    // this file is the base.
    if (!ec) {
        watch_.currentFileTime = time;
        if (path == basePath_) watch_.baseFileTime = time;
    }

    QLOG("[UISchema] Loaded: %s (theme: %s, %s, %zu elements, gen=%u)", path.c_str(), themeName_.c_str(),
         darkWord(dark_), index_.size(), static_cast<unsigned>(generation_));
    return true;
}

bool UISchema::loadFromString(std::string_view text, const std::string& displayName) {
    // The string is parsed first, so on failure nothing stored changes.
    Parsed parsed = parseText(text, displayName);
    if (!parsed.ok) {
        QLOG("[UISchema] TOML parse error (%s): %s", displayName.c_str(), parsed.error.c_str());
        return false;
    }
    // Copy before reading: the text may be our own embeddedText_ (reloadBase).
    std::string kept(text);
    embeddedText_ = std::move(kept);

    // Unlike loadFile this leaves basePath_ and the file times alone, so reloadBase still prefers
    // a base file whenever one was loaded.
    resetForFullLoad();
    readDocument(parsed.table);

    overlayPath_.clear();
    currentPath_ = displayName;
    ++generation_;
    loaded_ = true;
    watch_.reloadPending = false;

    QLOG("[UISchema] Loaded from %s (theme: %s, %s, %zu elements)", displayName.c_str(), themeName_.c_str(),
         darkWord(dark_), index_.size());
    return true;
}

bool UISchema::mergeOverlay(const std::string& path) {
    // With nothing loaded there is nothing to merge onto; loadFile then also makes this overlay
    // the base path.
    if (!loaded_) {
        QLOG("[UISchema] mergeOverlay called before base load \u2014 falling back to full load");
        return loadFile(path);
    }
    std::string text, error;
    if (!readWholeFile(path, text, error)) {
        // A file too large to read names itself and its cap.
        QLOG("[UISchema] Failed to open overlay: %s", error.rfind(path, 0) == 0 ? error.c_str() : path.c_str());
        return false;
    }
    Parsed parsed = parseText(text, path);
    if (!parsed.ok) {
        QLOG("[UISchema] TOML parse error in overlay %s: %s", path.c_str(), parsed.error.c_str());
        return false;
    }
    dropUnusableNumbers(parsed.table, path);

    // No reset: index entries keep the base's tables, and an overlay element with the same dotted
    // name replaces its table whole; theme, breakpoints and globals are read only where the
    // overlay has those tables.
    readDocument(parsed.table);

    overlayPath_ = path;
    currentPath_ = path;
    ++generation_;
    // Cached styles may come from replaced tables, so the cache is dropped and get reparses on
    // demand.
    cache_.clear();
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    // Only the current file time moves; the base file's time stays as loadFile set it.
    if (!ec) watch_.currentFileTime = time;

    QLOG("[UISchema] Merged overlay: %s (theme: %s, %s)", path.c_str(), themeName_.c_str(), darkWord(dark_));
    return true;
}

bool UISchema::reloadBase() {
    // A file base wins over embedded text; embeddedText_ is passed to loadFromString, which copies
    // it before replacing it.
    if (!basePath_.empty()) return loadFile(basePath_);
    if (!embeddedText_.empty()) return loadFromString(embeddedText_, "embedded-reload");
    QLOG("[UISchema] reloadBase: no base path or embedded data available");
    return false;
}

void UISchema::parseTheme(const toml::table& theme) {
    // The name goes into log lines: no control character reaches them.
    if (const toml::node* n = theme.get("name"); n && n->is_string())
        themeName_ = util::printableText(n->as_string()->get());

    // dark accepts an integer (nonzero is dark) or a boolean; any other type leaves the flag as it
    // was.
    if (const toml::node* n = theme.get("dark")) {
        if (auto* i = n->as_integer()) dark_ = i->get() != 0;
        else if (auto* b = n->as_boolean()) dark_ = b->get();
    }

    // A palette table replaces the whole palette, so names a new theme omits are gone; a
    // non-string entry is skipped silently, a string that is no colour is logged and skipped.
    if (const toml::node* n = theme.get("palette"); n && n->is_table()) {
        Palette fresh;
        for (auto&& [k, v] : *n->as_table()) {
            auto* s = v.as_string();
            if (!s) continue;
            const std::string& text = s->get();
            const std::string name(k.str());
            ImU32 color = 0;
            // Hex is tried first; parseRgbaColor needs parentheses, so a malformed hex text fails
            // there too and lands in the warning.
            if (parseHexColor(text, color) || parseRgbaColor(text, color)) {
                fresh.set(name, color);
            } else if (text == "transparent") {
                fresh.set(name, 0);
            } else {
                QLOG("[UISchema] Warning: unparseable palette color '%s': %s", name.c_str(), text.c_str());
            }
        }
        palette_ = std::move(fresh);
    }

    // Elevation colours are added over the palette just built, replacing entries of the same name;
    // only hex texts count, and others are skipped without a warning.
    if (const toml::node* n = theme.get("elevation"); n && n->is_table()) {
        Palette merged = palette_;
        for (auto&& [k, v] : *n->as_table()) {
            auto* s = v.as_string();
            ImU32 color = 0;
            if (s && parseHexColor(s->get(), color)) merged.set(std::string(k.str()), color);
        }
        palette_ = std::move(merged);
    }

    // Image paths are stored as given; only string values replace earlier ones, and
    // resetForFullLoad clears them on a full load.
    if (const toml::node* n = theme.get("images"); n && n->is_table()) {
        const toml::table& images = *n->as_table();
        if (const toml::node* bg = images.get("background_image"); bg && bg->is_string())
            backgroundImage_ = bg->as_string()->get();
        if (const toml::node* logo = images.get("logo"); logo && logo->is_string())
            logoImage_ = logo->as_string()->get();
    }
}

void UISchema::parseGlobals(const toml::table& globals) {
    // Returns null when the key is missing or not a table, so that widget kind is skipped.
    auto kind = [&](const char* name) -> const toml::table* {
        const toml::node* n = globals.get(name);
        return n ? n->as_table() : nullptr;
    };
    // Each kind parses into its own member of globals_, which is the starting value of the typed
    // getter for that widget.
    if (auto* t = kind("button")) parseButtonStyle(*t, globals_.button);
    if (auto* t = kind("input")) parseInputStyle(*t, globals_.input);
    if (auto* t = kind("label")) parseLabelStyle(*t, globals_.label);
    if (auto* t = kind("table")) parseTableStyle(*t, globals_.table);
    if (auto* t = kind("checkbox")) parseCheckboxStyle(*t, globals_.checkbox);
    if (auto* t = kind("combo")) parseComboStyle(*t, globals_.combo);
    if (auto* t = kind("slider")) parseSliderStyle(*t, globals_.slider);
    if (auto* t = kind("window")) parseWindowStyle(*t, globals_.window);
    if (auto* t = kind("separator")) parseSeparatorStyle(*t, globals_.separator);
}

// Walks section, group, element: [tabs.balance.classic] is stored as "tabs.balance.classic", and a
// table inside it such as hover as "tabs.balance.classic.hover". Non-table entries at group or
// element level are skipped, and deeper tables are reachable only inside their parent's copy.
void UISchema::indexNestedSection(const toml::table& section, const std::string& sectionName) {
    for (auto&& [groupKey, groupNode] : section) {
        const toml::table* group = groupNode.as_table();
        if (!group) continue;
        const std::string groupName = sectionName + "." + std::string(groupKey.str());
        for (auto&& [elementKey, elementNode] : *group) {
            const toml::table* element = elementNode.as_table();
            if (!element) continue;
            const std::string elementName = groupName + "." + std::string(elementKey.str());
            // The table is copied into the index, replacing any earlier entry of that name.
            index_[elementName] = *element;
            for (auto&& [innerKey, innerNode] : *element) {
                if (const toml::table* inner = innerNode.as_table())
                    index_[elementName + "." + std::string(innerKey.str())] = *inner;
            }
        }
    }
}

void UISchema::indexFlatSection(const toml::table& section, const std::string& sectionName) {
    // Example under [sidebar]: width = 240 becomes "sidebar.width" with size 240; accent =
    // "var(gold)" gets a color key; title = "h2" a font key; icon = [24, 24] width 24 and height
    // 24.
    for (auto&& [k, node] : section) {
        const std::string name = sectionName + "." + std::string(k.str());
        if (const toml::table* t = node.as_table()) {
            for (auto&& [innerKey, innerNode] : *t) {
                if (const toml::table* inner = innerNode.as_table())
                    index_[name + "." + std::string(innerKey.str())] = *inner;
            }
            index_[name] = *t;
        } else if (node.is_integer() || node.is_floating_point()) {
            toml::table element;
            element.insert("size", numberOrZero(node));
            index_[name] = std::move(element);
        } else if (auto* s = node.as_string()) {
            const std::string& text = s->get();
            toml::table element;
            // A string counts as a colour only by its prefix; any other text, a 0x hex included,
            // is stored as a font name.
            const bool isColor = startsWith(text, "var(") || startsWith(text, "#") || startsWith(text, "rgba");
            element.insert(isColor ? "color" : "font", text);
            index_[name] = std::move(element);
        } else if (auto* arr = node.as_array(); arr && arr->size() >= 2) {
            toml::table element;
            element.insert("width", numberOrZero(*arr->get(0)));
            element.insert("height", numberOrZero(*arr->get(1)));
            index_[name] = std::move(element);
        }
        // Booleans, dates, times and short arrays are not elements.
    }
}

// Walks every key once: the two colour texts, five named numbers, then anything else by type into
// extraTexts or extraNumbers; booleans, arrays and tables are ignored.
void UISchema::parseElementStyle(const toml::table& table, ElementStyle& style) {
    for (auto&& [k, node] : table) {
        const std::string_view key = k.str();
        if (key == "color" || key == "background") {
            // A colour given as a non-string is ignored and the style keeps its default.
            if (auto* s = node.as_string()) (key == "color" ? style.color : style.background) = s->get();
            continue;
        }
        float* named = nullptr;
        if (key == "thickness") named = &style.thickness;
        else if (key == "radius") named = &style.radius;
        else if (key == "opacity") named = &style.opacity;
        else if (key == "size") named = &style.size;
        else if (key == "height") named = &style.height;
        if (named) {
            float v = 0.0f;
            // An out-of-range or non-numeric value leaves the field's default rather than writing
            // 0.
            if (namedNumber(node, v)) *named = v;
            continue;
        }
        if (auto* s = node.as_string()) {
            style.extraTexts[std::string(key)] = s->get();
        } else if (node.is_integer() || node.is_floating_point()) {
            // Extra numbers beyond +-2^53 are stored as 0.
            style.extraNumbers[std::string(key)] = static_cast<float>(numberOrZero(node));
        }
    }
}

std::vector<std::string> UISchema::elementNames() const {
    std::vector<std::string> names;
    names.reserve(index_.size());
    for (const auto& entry : index_) names.push_back(entry.first);
    // Sorted so callers get the names in a fixed order whatever order the index iterates in.
    std::sort(names.begin(), names.end());
    return names;
}

const toml::table* UISchema::lookup(const std::string& dotted) const {
    auto it = index_.find(dotted);
    return it == index_.end() ? nullptr : &it->second;
}

const ElementStyle& UISchema::get(std::string_view section, std::string_view key) {
    std::string name = dottedName(section, key);
    // A cache hit skips the parse; entries live until the next load or merge clears cache_.
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    const toml::table* table = lookup(name);
    if (!table) return emptyStyle();  // not cached: a later load may add it
    ElementStyle style;
    parseElementStyle(*table, style);
    // emplace stores the parsed style and the reference returned is to the stored copy, not the
    // local.
    return cache_.emplace(std::move(name), std::move(style)).first->second;
}

const toml::table* UISchema::findTable(std::string_view section, std::string_view key) const {
    return lookup(dottedName(section, key));
}

int UISchema::fontRoleIndex(std::string_view name) {
    // Fixed role-to-slot table; the slot is the argument fontHooks_.font takes.
    static const std::pair<std::string_view, int> kRoles[] = {
        {"h1", 0},        {"h2", 1},         {"h3", 2},     {"h4", 3},      {"h5", 4},
        {"h6", 5},        {"subtitle1", 6},  {"subtitle2", 7}, {"body1", 8}, {"body2", 9},
        {"button", 10},   {"caption", 11},   {"overline", 12}, {"button-sm", 13},
        {"button-lg", 14}};
    // Linear search over the 15 roles; an unknown name gives -1.
    for (const auto& [role, index] : kRoles) {
        if (role == name) return index;
    }
    return -1;
}

ImFont* UISchema::resolveFont(std::string_view name) const {
    if (name.empty()) return nullptr;
    // Both hooks must be set and report loaded fonts; until then every name gives null without a
    // warning.
    if (!fontHooks_.loaded || !fontHooks_.font || !fontHooks_.loaded()) return nullptr;
    const int index = fontRoleIndex(name);
    if (index < 0) {
        QLOG("[UISchema] Warning: unknown font name '%s'", std::string(name).c_str());
        return nullptr;
    }
    return fontHooks_.font(index);
}

Breakpoint UISchema::breakpointFor(float width, float height) const {
    // Compact is tested first and wins when both match. A limit of 0 or less (or NaN) counts as
    // unset, and a breakpoint with no limit set never matches. Example: compact maxWidth 900,
    // maxHeight 0 gives Compact for 800 x 1000, since only the width is checked.
    const auto& c = breakpoints_.compact;
    if (c.maxWidth > 0.0f || c.maxHeight > 0.0f) {
        const bool widthOk = !(c.maxWidth > 0.0f) || width <= c.maxWidth;
        const bool heightOk = !(c.maxHeight > 0.0f) || height <= c.maxHeight;
        if (widthOk && heightOk) return Breakpoint::Compact;
    }
    const auto& e = breakpoints_.expanded;
    // Example: expanded minWidth 1600 gives Expanded for a 1920-wide window that did not match
    // compact; anything else is Normal.
    if (e.minWidth > 0.0f || e.minHeight > 0.0f) {
        const bool widthOk = !(e.minWidth > 0.0f) || width >= e.minWidth;
        const bool heightOk = !(e.minHeight > 0.0f) || height >= e.minHeight;
        if (widthOk && heightOk) return Breakpoint::Expanded;
    }
    return Breakpoint::Normal;
}

Breakpoint UISchema::currentBreakpoint() const {
    // Without an ImGui context or a main viewport the size is unknown and Normal is used.
    if (!ImGui::GetCurrentContext()) return Breakpoint::Normal;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    if (!viewport) return Breakpoint::Normal;
    return breakpointFor(viewport->Size.x, viewport->Size.y);
}

float UISchema::lookupStyleFloat(std::string_view name, float fallback) {
    // A negative size counts as unset and gives the fallback; 0 is returned as it stands.
    const float size = get("style", name).size;
    return size >= 0.0f ? size : fallback;
}

// --- typed getters -----------------------------------------------------------

namespace {

// The take helpers decide what counts as set in an element: a text when non-empty, a size when
// above 0, a radius, width or ratio when 0 or more; anything else keeps the inherited value.
void takeText(std::string& into, const std::string& from) {
    if (!from.empty()) into = from;
}
void takeAbove0(float& into, float from) {
    if (from > 0.0f) into = from;
}
void takeAtLeast0(float& into, float from) {
    if (from >= 0.0f) into = from;
}
// A padding is taken whole and only when its x is positive, so [0, 8] keeps the inherited padding.
void takePadding(ImVec2& into, const ImVec2& from) {
    if (from.x > 0.0f) into = from;
}

}  // namespace

ButtonStyle UISchema::button(std::string_view section, std::string_view key) const {
    // Starts from the global button; own is parsed into a default-built style and each field
    // replaces the global only when it passes its take rule.
    ButtonStyle result = globals_.button;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    ButtonStyle own;
    parseButtonStyle(*table, own);
    takeAbove0(result.width, own.width);
    takeAbove0(result.height, own.height);
    takeText(result.font, own.font);
    takePadding(result.padding, own.padding);
    // Opacity, radius, border width and min width accept 0, so a theme can switch them off; width,
    // height and gap need a positive value.
    takeAtLeast0(result.opacity, own.opacity);
    takeAtLeast0(result.borderRadius, own.borderRadius);
    takeAtLeast0(result.borderWidth, own.borderWidth);
    takeAtLeast0(result.minWidth, own.minWidth);
    takeText(result.align, own.align);
    takeText(result.colors.color, own.colors.color);
    takeText(result.colors.background, own.colors.background);
    takeText(result.colors.backgroundHover, own.colors.backgroundHover);
    takeText(result.colors.backgroundActive, own.colors.backgroundActive);
    takeText(result.colors.borderColor, own.colors.borderColor);
    takeAbove0(result.gap, own.gap);

    // The override key follows the current viewport; under Normal no override is read.
    const Breakpoint bp = currentBreakpoint();
    const char* overrideKey = bp == Breakpoint::Compact ? "@compact" : bp == Breakpoint::Expanded ? "@expanded" : nullptr;
    if (overrideKey) {
        const toml::node* n = table->get(overrideKey);
        // An override key whose value is no table is ignored; an override can change only width,
        // height, font and padding.
        if (const toml::table* sub = n ? n->as_table() : nullptr) {
            ButtonBreakpointOverride o;
            parseButtonBreakpointOverride(*sub, o);
            takeAbove0(result.width, o.width);
            takeAbove0(result.height, o.height);
            takeText(result.font, o.font);
            takePadding(result.padding, o.padding);
        }
    }
    return result;
}

InputStyle UISchema::input(std::string_view section, std::string_view key) const {
    InputStyle result = globals_.input;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    InputStyle own;
    parseInputStyle(*table, own);
    if (own.width != 0.0f) result.width = own.width;  // negative widths count
    takeAbove0(result.height, own.height);
    // Line and truncation counts take effect only when positive.
    if (own.lines > 0) result.lines = own.lines;
    takeText(result.font, own.font);
    takePadding(result.padding, own.padding);
    takeAtLeast0(result.borderRadius, own.borderRadius);
    takeAtLeast0(result.borderWidth, own.borderWidth);
    // Hover and active backgrounds stay as the defaults give them: no input
    // widget draws them.
    takeText(result.colors.color, own.colors.color);
    takeText(result.colors.background, own.colors.background);
    takeText(result.colors.borderColor, own.colors.borderColor);
    takeText(result.borderColorFocus, own.borderColorFocus);
    takeText(result.placeholderColor, own.placeholderColor);
    // widthRatio and maxWidth accept 0.
    takeAtLeast0(result.widthRatio, own.widthRatio);
    takeAtLeast0(result.maxWidth, own.maxWidth);
    return result;
}

LabelStyle UISchema::label(std::string_view section, std::string_view key) const {
    LabelStyle result = globals_.label;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    LabelStyle own;
    parseLabelStyle(*table, own);
    takeText(result.font, own.font);
    takeText(result.color, own.color);
    takeAtLeast0(result.opacity, own.opacity);
    takeText(result.align, own.align);
    // A truncate of 0 or less keeps the inherited one; position accepts 0.
    if (own.truncate > 0) result.truncate = own.truncate;
    takeAtLeast0(result.position, own.position);
    return result;
}

CheckboxStyle UISchema::checkbox(std::string_view section, std::string_view key) const {
    CheckboxStyle result = globals_.checkbox;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    CheckboxStyle own;
    parseCheckboxStyle(*table, own);
    // Checkbox overrides are texts only; empty ones keep the global value.
    takeText(result.font, own.font);
    takeText(result.color, own.color);
    takeText(result.checkColor, own.checkColor);
    takeText(result.background, own.background);
    return result;
}

ComboStyle UISchema::combo(std::string_view section, std::string_view key) const {
    ComboStyle result = globals_.combo;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    ComboStyle own;
    parseComboStyle(*table, own);
    // Width needs a positive value, radius accepts 0, and truncate counts only when positive.
    takeAbove0(result.width, own.width);
    takeText(result.font, own.font);
    takeText(result.color, own.color);
    takeText(result.background, own.background);
    takeAtLeast0(result.borderRadius, own.borderRadius);
    if (own.truncate > 0) result.truncate = own.truncate;
    return result;
}

SliderStyle UISchema::slider(std::string_view section, std::string_view key) const {
    SliderStyle result = globals_.slider;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    SliderStyle own;
    parseSliderStyle(*table, own);
    // Width needs a positive value; the thumb radius accepts 0.
    takeAbove0(result.width, own.width);
    takeText(result.trackColor, own.trackColor);
    takeText(result.fillColor, own.fillColor);
    takeText(result.thumbColor, own.thumbColor);
    takeAtLeast0(result.thumbRadius, own.thumbRadius);
    return result;
}

WindowStyle UISchema::window(std::string_view section, std::string_view key) const {
    WindowStyle result = globals_.window;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    WindowStyle own;
    parseWindowStyle(*table, own);
    // Width and height need a positive value; radius and border width accept 0.
    takeAbove0(result.width, own.width);
    takeAbove0(result.height, own.height);
    takePadding(result.padding, own.padding);
    takeAtLeast0(result.borderRadius, own.borderRadius);
    takeAtLeast0(result.borderWidth, own.borderWidth);
    takeText(result.background, own.background);
    takeText(result.borderColor, own.borderColor);
    takeText(result.titleFont, own.titleFont);
    return result;
}

SeparatorStyle UISchema::separator(std::string_view section, std::string_view key) const {
    SeparatorStyle result = globals_.separator;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    SeparatorStyle own;
    parseSeparatorStyle(*table, own);
    takeText(result.color, own.color);
    takeAtLeast0(result.thickness, own.thickness);
    // A margin is taken whole when either part is positive, so [0, 4] replaces it but [0, 0] does
    // not.
    if (own.margin.x > 0.0f || own.margin.y > 0.0f) result.margin = own.margin;
    return result;
}

TableStyle UISchema::table(std::string_view section, std::string_view key) const {
    TableStyle result = globals_.table;
    const toml::table* table = findTable(section, key);
    if (!table) return result;

    TableStyle own;
    parseTableStyle(*table, own);
    // Heights, ratios and reserves accept 0; fonts and colours need non-empty text.
    takeAtLeast0(result.minHeight, own.minHeight);
    takeAtLeast0(result.heightRatio, own.heightRatio);
    takeAtLeast0(result.bottomReserve, own.bottomReserve);
    takeAtLeast0(result.rowHeight, own.rowHeight);
    takeText(result.headerFont, own.headerFont);
    takeText(result.cellFont, own.cellFont);
    takeText(result.borderColor, own.borderColor);
    takeText(result.stripeColor, own.stripeColor);
    // A named column replaces the default column of that name whole.
    for (const auto& [name, column] : own.columns) result.columns[name] = column;
    return result;
}

}  // namespace quorvex::ui
