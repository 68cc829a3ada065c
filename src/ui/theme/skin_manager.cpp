/*
 * Builds the catalogue of selectable themes, loads one of them into the UI schema, and imports or
 * deletes user themes on disk. refresh scans the bundled folder first, which holds flat .toml
 * files sharing a sibling img folder. It then scans the user folder, which holds theme folders
 * (theme.toml plus img) and loose .toml files, injects the base entry when no scan produced it,
 * and sorts. setActiveSkin, setGradientMode and removeSkin look entries up in that catalogue, so
 * refresh has to run before them. Activation merges or loads the theme file into the schema, falls
 * back to a built-in theme, or restores a snapshot of the schema. Images are then resolved and
 * handed to the image callback; imports read with a size cap and never follow symbolic links.
 */
#include "ui/theme/skin_manager.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <toml++/toml.h>

#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/shipped_images.h"
#include "ui/theme/ui_schema.h"
#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/utf8_text.h"
#include "util/platform.h"

namespace fs = std::filesystem;

namespace quorvex::ui {

namespace {

// Outcome of reading and parsing one file: table holds data only when ok is true, and error is set
// only when it is false.
struct ParsedToml {
    bool ok = false;
    toml::table table;
    std::string error;
};

// Themes are tens of kilobytes; a file far beyond that is refused unread.
constexpr std::size_t kThemeFileCap = 4 * util::kMiB;
// Whole imported theme folders, images included.
constexpr std::size_t kImportedFileCap = 64 * util::kMiB;

// Reads at most kThemeFileCap bytes, then parses. For an oversized file, the reader's own message
// is logged and kept. Any other read failure gets a fixed message instead.
ParsedToml parseTomlFile(const std::string& path) {
    ParsedToml result;
    std::string text;
    const util::ReadStatus read = util::readFileBounded(path, kThemeFileCap, text, &result.error);
    if (read == util::ReadStatus::TooLarge) {
        QLOG("[SkinManager] Not reading %s", result.error.c_str());
        return result;
    }
    if (read != util::ReadStatus::Ok) {
        result.error = "File could not be opened for reading";
        return result;
    }
    try {
        // The path is passed as the source name so that parse errors can refer to the file.
        result.table = toml::parse(text, path);
        result.ok = true;
    } catch (const toml::parse_error& e) {
        result.error = std::string(e.description());
    }
    return result;
}

// The error_code overload makes an inaccessible path read as absent instead of throwing.
bool existsAt(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The path with its links and "." / ".." resolved, as far as it exists.
fs::path resolvedPath(const fs::path& p) {
    std::error_code ec;
    // weakly_canonical resolves links along the part that exists and normalises the rest. If it or
    // absolute fails, the lexically normalised absolute path is used, and links are then left
    // unresolved.
    fs::path out = fs::weakly_canonical(fs::absolute(p, ec), ec);
    if (ec) out = fs::absolute(p, ec).lexically_normal();
    return out;
}

// Whether the resolved inner lies in (or is) the resolved outer.
bool resolvesWithin(const fs::path& inner, const fs::path& outer) {
    const fs::path a = resolvedPath(inner);
    fs::path b = resolvedPath(outer);
    // A trailing separator iterates as a final empty element ("img/" gives ..., "img", ""). That
    // element would never match inner, so it is dropped.
    if (b.has_relative_path() && b.filename().empty()) b = b.parent_path();
    auto ai = a.begin();
    // Prefix test element by element: each element of outer must equal inner's element at the same
    // position. For example, /t/img/a.png is within /t/img, but /t/imgx/a.png is not, because
    // "imgx" is not "img".
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// A theme's image comes from its own image folder only: an absolute path
// elsewhere, a "../" way out or a link that points out is refused, as an
// import leaves them out. The folder itself is no image either.
bool imageInFolder(const fs::path& imageDir, const std::string& text) {
    // Joining with an absolute text replaces imageDir entirely. Resolving after the join is what
    // catches "../x.png" and links inside the folder that point outside it.
    const fs::path joined = imageDir / text;
    // The second test refuses texts such as "" or "." that resolve to the folder itself.
    return resolvesWithin(joined, imageDir) && resolvedPath(joined) != resolvedPath(imageDir);
}

// An image text below an image folder: on disk, or, in the shipped image
// folder, carried in the program under its file name.
bool imageExists(const fs::path& imageDir, const std::string& text, bool shippedImages) {
    // Containment is checked first, so a carried image can never stand in for a text that escapes
    // the folder.
    if (!imageInFolder(imageDir, text)) return false;
    if (existsAt(imageDir / text)) return true;
    // Only the bare file name is looked up, so "backgrounds/x.png" and "x.png" find the same
    // carried image.
    return shippedImages && ShippedImage(ImageFileName(text)).has_value();
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// "a/b/" and "a/b" name the same folder; the last name must not come out empty.
fs::path withoutTrailingSeparator(fs::path p) {
    p = p.lexically_normal();
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

// Shared by every manager. An empty function counts as zero files written wherever it is called.
BundledThemeWriters& writers() {
    static BundledThemeWriters w;
    return w;
}

// Empty means no override; programDir then asks the platform.
std::string& programDirOverride() {
    static std::string dir;
    return dir;
}

// Null when [theme] is missing or is not a table, so callers need not check the node kind.
const toml::table* themeTableOf(const toml::table& doc) {
    const toml::node* n = doc.get("theme");
    return n ? n->as_table() : nullptr;
}

// The pointer refers into t and stays valid only while t lives. It is null for a missing or
// non-string value.
const std::string* stringAt(const toml::table& t, const char* key) {
    const toml::node* n = t.get(key);
    if (!n || !n->is_string()) return nullptr;
    return &n->as_string()->get();
}

// name, author, dark and the images that exist below imageDir.
void readThemeValues(const toml::table& theme, const fs::path& imageDir, SkinInfo& info, bool shippedImages = false) {
    // Shown in the theme list and logged: no control character comes along.
    if (const std::string* s = stringAt(theme, "name")) info.name = util::printableText(*s);
    if (const std::string* s = stringAt(theme, "author")) info.author = util::printableText(*s);
    // A dark value that is not a boolean is ignored, and the previous value (true by default)
    // stays.
    if (const toml::node* n = theme.get("dark"); n && n->is_boolean()) info.dark = n->as_boolean()->get();
    const toml::node* images = theme.get("images");
    if (!images || !images->is_table()) return;
    const toml::table& t = *images->as_table();
    // out is set only for a non-empty text that passes imageExists. Otherwise it keeps its
    // previous value, which is empty for a fresh SkinInfo.
    auto resolve = [&](const char* key, std::string& out) {
        const std::string* text = stringAt(t, key);
        if (!text || text->empty()) return;
        if (imageExists(imageDir, *text, shippedImages)) out = (imageDir / *text).string();
    };
    resolve("background_image", info.backgroundPath);
    resolve("logo", info.logoPath);
}

// Catalogue order: the base theme, shipped before user, dark before light,
// then names byte by byte.
bool catalogueLess(const SkinInfo& a, const SkinInfo& b) {
    const bool aBase = a.id == SkinManager::kBaseSkinId;
    const bool bBase = b.id == SkinManager::kBaseSkinId;
    // Each key falls through only when the flags are equal, which keeps this a strict weak
    // ordering. For example, a shipped light "Alpha" sorts after a shipped dark "Zeta", because
    // dark is compared before name.
    if (aBase != bBase) return aBase;
    if (a.shipped != b.shipped) return a.shipped;
    if (a.dark != b.dark) return a.dark;
    return a.name < b.name;
}

// A regular file only: a link is never followed, so an import cannot pull in
// a file from elsewhere on the machine.
bool readWholeFile(const fs::path& path, std::string& out, std::string& error) {
    // TooLarge keeps the reader's message. Missing and Unreadable fall through so that the message
    // can be replaced below.
    switch (util::readFileBounded(path.string(), kImportedFileCap, out, &error, false)) {
    case util::ReadStatus::Ok: return true;
    case util::ReadStatus::TooLarge: return false;
    case util::ReadStatus::Missing:
    case util::ReadStatus::Unreadable: break;
    }
    // A message saying the path is a link or not a regular file is kept, so the log says why the
    // file was skipped. Any other failure gets a uniform message.
    if (error.find(" is a symbolic link") == std::string::npos &&
        error.find(" is not a regular file") == std::string::npos)
        error = "cannot open " + path.string() + " for reading";
    return false;
}

// Reads the whole source into memory (up to kImportedFileCap) and writes it in one call through
// Platform::writeFileAtomic.
bool copyFileAtomic(const fs::path& from, const fs::path& to, std::string& error) {
    std::string content;
    if (!readWholeFile(from, content, error)) return false;
    if (!util::Platform::writeFileAtomic(to.string(), content)) {
        error = "cannot write " + to.string();
        return false;
    }
    return true;
}

// Copies every folder and regular file below from into to, replacing files
// that exist in both; files only in to stay. Links (to files or folders),
// devices, pipes and sockets are left out: never followed, never copied.
bool copyTree(const fs::path& from, const fs::path& to, std::string& error) {
    // The top destination folder is created even when the source turns out to be empty or
    // unlistable.
    if (!util::Platform::ensureDirectory(to.string(), &error)) return false;
    std::error_code ec;
    // With default options, the recursive iterator does not descend into linked folders.
    fs::recursive_directory_iterator it(from, ec), end;
    // Iteration stops at the first listing error, which is reported after the loop. Files already
    // copied stay in place.
    for (; !ec && it != end; it.increment(ec)) {
        // Mirrors the source layout, e.g. from/img/a.png becomes to/img/a.png.
        const fs::path target = to / it->path().lexically_relative(from);
        std::error_code kindEc;
        // symlink_status classifies the entry itself, so a link to a file or folder falls into the
        // last branch instead of being copied as its target.
        const fs::file_status kind = it->symlink_status(kindEc);
        // A folder is created before its contents, because the iterator yields a folder before
        // descending into it.
        if (fs::is_directory(kind)) {
            if (!util::Platform::ensureDirectory(target.string(), &error)) return false;
        } else if (fs::is_regular_file(kind)) {
            if (!copyFileAtomic(it->path(), target, error)) return false;
        } else {
            QLOG("[SkinManager] Import leaves out %s: not a regular file", it->path().string().c_str());
        }
    }
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

// Whether inner lies in (or is) outer, by their normalised absolute texts.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = withoutTrailingSeparator(fs::absolute(inner, ec));
    const fs::path b = withoutTrailingSeparator(fs::absolute(outer, ec));
    // Same element-wise prefix test as resolvesWithin, but links are not resolved here. Only the
    // lexical absolute forms are compared.
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// The schema as it stood before an activation, to put back when it fails.
struct SchemaSnapshot {
    bool loaded = false;
    // restoreSchema does nothing when the schema's generation still equals this value.
    std::uint32_t generation = 0;
    std::string current;
    // Overlay file merged on top of the base, or empty when there was none.
    std::string overlay;
};

// Rebuilds the previous state the way it was built. That is the base plus the previous overlay, or
// the base alone when the previous file was the base or no longer exists, or else that file on its
// own.
void restoreSchema(UISchema& schema, const SchemaSnapshot& prev) {
    if (!prev.loaded || schema.generation() == prev.generation) return;
    if (!prev.overlay.empty()) {
        schema.reloadBase();
        schema.mergeOverlay(prev.overlay);
    } else if (prev.current == schema.basePath() || !existsAt(prev.current)) {
        schema.reloadBase();
    } else {
        schema.loadFile(prev.current);
    }
}

}  // namespace

bool IsSafeThemeId(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    // The three-character set includes the NUL byte; without the explicit length, the string would
    // stop at it. This way, an id with an embedded NUL is refused too.
    return id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

SkinManager& SkinManager::instance() {
    static SkinManager* manager = new SkinManager(UISchema::instance());  // lives until the process ends
    return *manager;
}

SkinManager::SkinManager(UISchema& schema) : schema_(schema) {}

void SkinManager::setBundledThemeWriters(BundledThemeWriters w) { writers() = std::move(w); }

void SkinManager::setProgramDirOverride(std::string dir) { programDirOverride() = std::move(dir); }

std::string SkinManager::programDir() {
    return programDirOverride().empty() ? util::Platform::getExecutableDir() : programDirOverride();
}

// Search order: beside the program, then the working folder, then an extracted copy in program
// data. Only the first branch refreshes stale files, and the last one runs extract on every call
// that reaches it. When no place exists, the absent path beside the program is returned, and
// scanDirectory then logs it as missing.
std::string SkinManager::getBundledThemesDir() {
    const fs::path beside = fs::path(programDir()) / "res" / "themes";
    if (existsAt(beside)) {
        const int written = writers().updateStale ? writers().updateStale(beside.string()) : 0;
        if (written > 0) QLOG("[SkinManager] Updated %d stale theme(s) in %s", written, beside.string().c_str());
        return beside.string();
    }
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) {
        const fs::path working = cwd / "res" / "themes";
        if (existsAt(working)) return working.string();
    }
    const fs::path extracted = fs::path(util::Platform::getAppDataPath()) / "bundled-themes";
    const int written = writers().extract ? writers().extract(extracted.string()) : 0;
    if (written > 0) QLOG("[SkinManager] Extracted %d embedded bundled themes to %s", written, extracted.string().c_str());
    if (existsAt(extracted)) return extracted.string();
    return beside.string();
}

std::string SkinManager::getUserThemesDir() { return (fs::path(util::Platform::getAppDataPath()) / "themes").string(); }

// Checks run in a fixed order, and only the first failure is reported. The order is: parse, a
// [theme] table, a non-empty string name, a palette table with both required keys, and a
// root-level globals that is a table if present.
ValidationResult SkinManager::validateTheme(const std::string& path) {
    ValidationResult r;
    ParsedToml parsed = parseTomlFile(path);
    if (!parsed.ok) {
        r.error = "Invalid TOML: " + parsed.error;
        return r;
    }
    const toml::table* theme = themeTableOf(parsed.table);
    if (!theme) {
        r.error = "Missing or invalid 'theme' section";
        return r;
    }
    const std::string* name = stringAt(*theme, "name");
    if (!name || name->empty()) {
        r.error = "theme.name must be a non-empty string";
        return r;
    }
    const toml::node* palette = theme->get("palette");
    if (!palette || !palette->is_table()) {
        r.error = "Missing theme.palette table";
        return r;
    }
    // Only the presence of the key is checked, not its value.
    if (!palette->as_table()->contains("--primary")) {
        r.error = "Palette missing required '--primary' color";
        return r;
    }
    if (!palette->as_table()->contains("--background")) {
        r.error = "Palette missing required '--background' color";
        return r;
    }
    // globals lives at the document root, not inside [theme].
    if (const toml::node* g = parsed.table.get("globals"); g && !g->is_table()) {
        r.error = "'globals' must be a table";
        return r;
    }
    r.valid = true;
    return r;
}

void SkinManager::scanDirectory(const std::string& dirText, bool shipped) {
    // Normalising first lets "themes/" and "themes" give the same parent_path for the shipped img
    // folder below.
    const fs::path dir = withoutTrailingSeparator(dirText);
    if (!existsAt(dir) || !isFolder(dir)) {
        QLOG("[SkinManager] Directory does not exist: %s", dirText.c_str());
        return;
    }
    QLOG("[SkinManager] Scanning %s directory: %s", shipped ? "bundled" : "user", dirText.c_str());

    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // Entries are gathered first because the user folder is walked twice: folders, then files.
    // Their order follows the listing, and refresh sorts afterwards.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) {
        // An unreadable folder adds what was listed before the error.
        QLOG("[SkinManager] Cannot list %s: %s", dirText.c_str(), ec.message().c_str());
    }

    auto isTomlFile = [](const fs::directory_entry& e) {
        std::error_code kindEc;
        return e.is_regular_file(kindEc) && e.path().extension() == ".toml";
    };

    if (shipped) {
        // Shipped themes share one image folder beside the themes folder, e.g. res/themes gives
        // res/img.
        const fs::path imageDir = dir.parent_path() / "img";
        for (const auto& e : entries) {
            // ui.toml is skipped here; refresh points the injected base entry at it instead.
            if (!isTomlFile(e) || e.path().stem() == "ui") continue;
            const std::string fileName = e.path().filename().string();
            ParsedToml parsed = parseTomlFile(e.path().string());
            if (!parsed.ok) {
                QLOG("[SkinManager] Skipping '%s': invalid TOML", fileName.c_str());
                continue;
            }
            const toml::table* theme = themeTableOf(parsed.table);
            if (!theme) {
                QLOG("[SkinManager] Skipping '%s': no [theme] section", fileName.c_str());
                continue;
            }
            // Shipped themes skip validateTheme and are marked valid. Only a parse error or a
            // missing [theme] keeps them out.
            SkinInfo info;
            info.id = e.path().stem().string();
            info.name = info.id;
            info.path = e.path().string();
            info.shipped = true;
            info.valid = true;
            readThemeValues(*theme, imageDir, info, true);
            skins_.push_back(std::move(info));
        }
        return;
    }

    // Folder themes first.
    for (const auto& e : entries) {
        std::error_code kindEc;
        // The id is the folder name. A folder and a loose file with the same stem give two entries
        // with one id, and findById returns the first in catalogue order.
        if (!e.is_directory(kindEc)) continue;
        const std::string folderName = e.path().filename().string();
        const fs::path themeFile = e.path() / "theme.toml";
        if (!existsAt(themeFile)) {
            QLOG("[SkinManager] Skipping folder '%s': no theme.toml found", folderName.c_str());
            continue;
        }
        QLOG("[SkinManager] Found theme folder: %s (theme.toml exists)", folderName.c_str());
        // validateTheme parses the file itself, so the file is read twice; the second parse
        // supplies the display values.
        const ValidationResult v = validateTheme(themeFile.string());
        SkinInfo info;
        info.id = folderName;
        info.name = folderName;
        info.path = themeFile.string();
        info.directory = e.path().string();
        ParsedToml parsed = parseTomlFile(themeFile.string());
        // An unparsable folder theme is still listed, with valid left false, so that it can be
        // seen and removed. Unparsable loose files are dropped instead.
        if (!parsed.ok) {
            info.validationError = "Invalid TOML";
            skins_.push_back(std::move(info));
            continue;
        }
        info.valid = v.valid;
        info.validationError = v.error;
        if (const toml::table* theme = themeTableOf(parsed.table)) readThemeValues(*theme, e.path() / "img", info);
        skins_.push_back(std::move(info));
    }

    // Then single theme files.
    for (const auto& e : entries) {
        // The regular-file check inside isTomlFile keeps out folders whose names end in .toml.
        if (!isTomlFile(e)) continue;
        const std::string fileName = e.path().filename().string();
        ParsedToml parsed = parseTomlFile(e.path().string());
        if (!parsed.ok) {
            QLOG("[SkinManager] Skipping '%s': invalid TOML", fileName.c_str());
            continue;
        }
        const toml::table* theme = themeTableOf(parsed.table);
        if (!theme) {
            QLOG("[SkinManager] Skipping '%s': unrecognized TOML format", fileName.c_str());
            continue;
        }
        SkinInfo info;
        info.id = e.path().stem().string();
        info.name = info.id;
        info.path = e.path().string();
        // A loose file's images are resolved relative to the user themes folder itself.
        readThemeValues(*theme, dir, info);
        const ValidationResult v = validateTheme(info.path);
        info.valid = v.valid;
        info.validationError = v.error;
        skins_.push_back(std::move(info));
    }
}

void SkinManager::refresh() {
    // Rebuilt from scratch each time, so pointers from an earlier findById no longer point at live
    // entries.
    skins_.clear();
    scanDirectory(getBundledThemesDir(), true);
    const std::string userDir = getUserThemesDir();
    // The user folder is optional and is not created here.
    if (existsAt(userDir)) scanDirectory(userDir, false);

    // The base entry is injected only when no scanned theme already has that id; for example, a
    // quorvex.toml file would take its place.
    if (!findById(kBaseSkinId)) {
        SkinInfo base;
        base.id = kBaseSkinId;
        base.name = "Quorvex";
        base.author = std::string(kShippedThemeAuthor);
        base.dark = true;
        base.shipped = true;
        base.valid = true;
        // getBundledThemesDir runs again here and may run a writer again. base.path stays empty
        // when ui.toml is absent, and setActiveSkin then just reloads the base.
        const fs::path baseFile = fs::path(getBundledThemesDir()) / "ui.toml";
        if (existsAt(baseFile)) base.path = baseFile.string();
        skins_.push_back(std::move(base));
        QLOG("[SkinManager] Injected base theme: quorvex");
    }

    // stable_sort keeps scan order among entries that compare equal, which decides which duplicate
    // id findById returns.
    std::stable_sort(skins_.begin(), skins_.end(), catalogueLess);
    QLOG("[SkinManager] Found %zu skins", skins_.size());
}

const SkinInfo* SkinManager::findById(const std::string& id) const {
    for (const auto& s : skins_)
        if (s.id == id) return &s;
    return nullptr;
}

SkinInfo* SkinManager::findMutable(const std::string& id) {
    for (auto& s : skins_)
        if (s.id == id) return &s;
    return nullptr;
}

// --- activation and images ---------------------------------------------------

bool SkinManager::setActiveSkin(const std::string& idArg) {
    const std::string id = idArg;  // may alias activeSkinId_
    SkinInfo* entry = findMutable(id);
    if (!entry) {
        QLOG("[SkinManager] Skin not found: %s", id.c_str());
        return false;
    }
    if (!entry->valid) {
        QLOG("[SkinManager] Skin is invalid: %s (%s)", id.c_str(), entry->validationError.c_str());
        return false;
    }

    // Taken before any schema change, so that a failed attempt can be undone.
    const SchemaSnapshot before{schema_.isLoaded(), schema_.generation(), schema_.currentPath(),
                                schema_.overlayPath()};
    // Only with a base file or embedded text can a theme be merged as an overlay.
    const bool hasBase = !schema_.basePath().empty() || schema_.hasEmbeddedText();
    bool loaded = false;
    if (!entry->path.empty()) {
        // Activating the base itself just reloads it. The return value is ignored, so this case
        // always counts as loaded.
        if (!schema_.basePath().empty() && schema_.basePath() == entry->path) {
            schema_.reloadBase();
            loaded = true;
        } else {
            // Preferred route: a fresh base plus the theme as an overlay, so keys the theme leaves
            // out come from the base. If any step fails, the short circuit falls through to
            // loading the theme alone as the whole schema.
            loaded = hasBase && schema_.reloadBase() && schema_.mergeOverlay(entry->path);
            if (!loaded) loaded = schema_.loadFile(entry->path);
        }
    } else if (hasBase) {
        schema_.reloadBase();
        loaded = true;
    }

    bool viaBuiltin = false;
    if (loaded) {
        applyColorsToImGui(schema_);
    } else if (ApplyBuiltinTheme(id)) {
        QLOG("[SkinManager] Loaded via built-in theme fallback: %s", id.c_str());
        viaBuiltin = true;
    } else {
        QLOG("[SkinManager] Failed to load skin: %s", id.c_str());
        // Put back the schema and the look of the skin that stays active, so
        // what is on screen matches activeSkinId.
        restoreSchema(schema_, before);
        // A kept skin that came from the built-in fallback is re-applied from there, because the
        // schema never held its look.
        if (activeViaBuiltin_) {
            ApplyBuiltinTheme(activeSkinId_);
        } else if (before.loaded) {
            applyColorsToImGui(schema_);
        }
        QLOG("[SkinManager] Kept previous skin: %s", activeSkinId_.c_str());
        return false;
    }

    // State changes only here, after success; every failure returns above with activeSkinId_
    // unchanged.
    activeSkinId_ = id;
    activeViaBuiltin_ = viaBuiltin;
    QLOG("[SkinManager] Activated skin: %s (%s)", id.c_str(), entry->name.c_str());
    ReloadThemeEffects();
    // applyImages reads the image texts from the freshly loaded schema, so it has to follow the
    // load.
    applyImages(entry, imageDirFor(entry));
    InvalidateAcrylicCapture();
    return true;
}

// A folder theme uses <folder>/img, and a user loose file uses the folder holding it. A shipped
// file uses <themes parent>/img (res/themes/x.toml gives res/img). Null or an entry without a path
// uses the img folder beside the current bundled themes folder.
fs::path SkinManager::imageDirFor(const SkinInfo* entry) {
    if (entry && !entry->directory.empty()) return fs::path(entry->directory) / "img";
    if (entry && !entry->shipped) return fs::path(entry->path).parent_path();
    if (entry && !entry->path.empty()) return fs::path(entry->path).parent_path().parent_path() / "img";
    return withoutTrailingSeparator(getBundledThemesDir()).parent_path() / "img";
}

bool SkinManager::usesShippedImages(const SkinInfo* entry) {
    // Null counts as shipped, matching imageDirFor's fallback to the shipped image folder.
    return !entry || (entry->shipped && entry->directory.empty());
}

std::string SkinManager::resolveGradientBackground(const std::string& background, const fs::path& imageDir,
                                                   bool dark, bool shippedImages) {
    // The stem drops the folder part: "backgrounds/night.jpg" gives the candidate
    // "backgrounds/gradient/gradient_night.jpg".
    const fs::path bg(background);
    const std::string candidate =
        "backgrounds/gradient/gradient_" + bg.stem().string() + bg.extension().string();
    if (imageExists(imageDir, candidate, shippedImages)) return (imageDir / candidate).string();
    const std::string generic =
        std::string("backgrounds/gradient/") + (dark ? "dark_gradient.png" : "light_gradient.png");
    if (imageExists(imageDir, generic, shippedImages)) return (imageDir / generic).string();
    // When neither image is found, the candidate is returned relative and unjoined, unlike the
    // found cases.
    return candidate;
}

void SkinManager::applyImages(SkinInfo* entry, const fs::path& imageDir) {
    // The texts come from the schema now loaded, not from the paths readThemeValues recorded on
    // the entry.
    std::string bgText = schema_.backgroundImage();
    std::string logoText = schema_.logoImage();
    const bool shipped = usesShippedImages(entry);
    // Images named outside the image folder are refused: nothing is loaded
    // for them, and one warning names the first.
    std::size_t refused = 0;
    std::string firstRefused;
    // text points at the locals above, so clearing through it drops a refused text before
    // resolution.
    for (auto [key, text] : {std::pair{"background_image", &bgText}, std::pair{"logo", &logoText}}) {
        if (text->empty() || imageInFolder(imageDir, *text)) continue;
        // refused counts every refused image (two at most), but only the first is described.
        if (refused++ == 0) firstRefused = std::string(key) + " = '" + util::printableText(*text) + "'";
        text->clear();
    }
    if (refused > 0) {
        QLOG("[SkinManager] Warning: theme '%s' names %zu image(s) outside %s (first: %s); they are not loaded",
             util::printableText(schema_.themeName()).c_str(), refused, imageDir.string().c_str(),
             firstRefused.c_str());
    }
    auto joined = [&](const std::string& text) {
        // A contained text that is not found stays relative and reaches the callback unjoined.
        return imageExists(imageDir, text, shipped) ? (imageDir / text).string() : text;
    };
    std::string bg;
    std::string logo;
    if (!bgText.empty())
        bg = gradientMode_ ? resolveGradientBackground(bgText, imageDir, schema_.isDark(), shipped) : joined(bgText);
    if (!logoText.empty()) logo = joined(logoText);
    // With a null entry nothing is recorded, but the callback still fires.
    if (entry) {
        entry->backgroundPath = bg;
        entry->logoPath = logo;
    }
    QLOG("[SkinManager] Resolved images (gradient=%s): bg='%s', logo='%s'", gradientMode_ ? "on" : "off", bg.c_str(),
         logo.c_str());
    // Fires even when both paths are empty, so the receiver sees that no image applies.
    if (imageCallback_) imageCallback_(bg, logo);
}

void SkinManager::setGradientMode(bool enabled) {
    // The flag changes even when the active id is missing from the catalogue; then nothing is
    // re-resolved.
    if (enabled == gradientMode_) return;
    gradientMode_ = enabled;
    SkinInfo* entry = findMutable(activeSkinId_);
    if (!entry) return;
    applyImages(entry, imageDirFor(entry));
    InvalidateAcrylicCapture();
}

void SkinManager::reapplyImages(const std::string& id) {
    // An unknown id gives null: images resolve against the shipped folder and reach the callback,
    // but nothing is recorded.
    SkinInfo* entry = findMutable(id);
    applyImages(entry, imageDirFor(entry));
}

// --- import and removal ----------------------------------------------------------

bool SkinManager::importSkin(const std::string& sourcePath) {
    const fs::path userDir(getUserThemesDir());
    std::string error;
    if (!util::Platform::ensureDirectory(userDir.string(), &error)) {
        QLOG("[SkinManager] Failed to create themes directory: %s", error.c_str());
        return false;
    }

    std::error_code ec;
    // Made absolute and stripped of a trailing separator so that filename() yields the folder
    // name, e.g. "/dl/ocean/" gives "ocean".
    const fs::path source = withoutTrailingSeparator(fs::absolute(fs::path(sourcePath), ec));
    // An import copies what is there, never what a link points at.
    std::error_code linkEc;
    // symlink_status does not follow the link. On error the status is not a link, and the later
    // checks decide.
    if (fs::is_symlink(fs::symlink_status(source, linkEc))) {
        QLOG("[SkinManager] Import refused: %s is a symbolic link", sourcePath.c_str());
        return false;
    }

    if (isFolder(source)) {
        const fs::path themeFile = source / "theme.toml";
        std::error_code themeEc;
        // theme.toml itself must be a regular file, not a link.
        if (!fs::is_regular_file(fs::symlink_status(themeFile, themeEc))) {
            QLOG("[SkinManager] Import folder has no theme.toml: %s", sourcePath.c_str());
            return false;
        }
        const ValidationResult v = validateTheme(themeFile.string());
        if (!v.valid) {
            QLOG("[SkinManager] Import validation failed: %s", v.error.c_str());
            return false;
        }
        // The folder name becomes the id. An existing user theme of that name is merged over:
        // same-named files are replaced and the rest stay.
        const std::string id = source.filename().string();
        if (!IsSafeThemeId(id)) {
            QLOG("[SkinManager] Failed to copy theme folder: '%s' cannot be a theme id", id.c_str());
            return false;
        }
        const fs::path dest = userDir / id;
        // Copying a folder into itself would never end.
        if (isWithin(userDir, source)) {
            QLOG("[SkinManager] Failed to copy theme folder: %s holds the themes folder", source.string().c_str());
            return false;
        }
        std::error_code sameEc;
        // If dest does not exist, equivalent reports an error and returns false, so the copy goes
        // ahead.
        const bool same = fs::equivalent(source, dest, sameEc);  // already in place: nothing to copy
        if (!same && !copyTree(source, dest, error)) {
            QLOG("[SkinManager] Failed to copy theme folder: %s", error.c_str());
            return false;
        }
        QLOG("[SkinManager] Imported theme folder: %s \u2192 %s", sourcePath.c_str(), dest.string().c_str());
        refresh();
        return true;
    }

    // Anything that is not a folder is imported as a single file and turned into a folder theme,
    // e.g. ocean.toml becomes themes/ocean/theme.toml.
    const ValidationResult v = validateTheme(sourcePath);
    if (!v.valid) {
        QLOG("[SkinManager] Import validation failed: %s", v.error.c_str());
        return false;
    }
    const std::string id = source.stem().string();
    if (!IsSafeThemeId(id)) {
        QLOG("[SkinManager] Failed to import skin file: '%s' cannot be a theme id", id.c_str());
        return false;
    }
    const fs::path destDir = userDir / id;
    if (!util::Platform::ensureDirectory(destDir.string(), &error) ||
        !copyFileAtomic(source, destDir / "theme.toml", error)) {
        QLOG("[SkinManager] Failed to import skin file: %s", error.c_str());
        return false;
    }
    QLOG("[SkinManager] Imported skin file as folder: %s \u2192 %s", sourcePath.c_str(), destDir.string().c_str());
    refresh();
    return true;
}

bool SkinManager::removeSkin(const std::string& idArg) {
    // Copied because the calls at the end reset activeSkinId_ and rebuild skins_, either of which
    // a caller's reference may point into.
    const std::string id = idArg;
    const SkinInfo* entry = findById(id);
    if (!entry) {
        QLOG("[SkinManager] Skin not found: %s", id.c_str());
        return false;
    }
    // The injected base entry is shipped too, so it can never be removed.
    if (entry->shipped) {
        QLOG("[SkinManager] Cannot remove bundled skin: %s", id.c_str());
        return false;
    }

    // A recorded directory that is no longer a folder falls back to deleting the file path.
    const bool folderTheme = !entry->directory.empty() && isFolder(entry->directory);
    const fs::path target = folderTheme ? fs::path(entry->directory) : fs::path(entry->path);
    // Only ever delete inside the user themes folder.
    const fs::path userDir = withoutTrailingSeparator(getUserThemesDir());
    // Refuses an empty target, anything outside the user folder, and the user folder itself or any
    // parent of it. That keeps remove_all away from the whole themes folder. The comparison is
    // lexical only.
    if (target.empty() || !isWithin(target, userDir) || isWithin(userDir, target)) {
        QLOG("[SkinManager] Failed to remove skin: %s is not in %s", target.string().c_str(),
             userDir.string().c_str());
        return false;
    }

    std::error_code ec;
    if (folderTheme) {
        fs::remove_all(target, ec);
    } else {
        fs::remove(target, ec);  // already gone is no error
    }
    if (ec) {
        QLOG("[SkinManager] Failed to remove skin: %s", ec.message().c_str());
        return false;
    }
    QLOG("[SkinManager] Removed skin: %s", id.c_str());
    // The base is activated before refresh, while the catalogue still holds it; refresh then drops
    // the removed entry.
    if (id == activeSkinId_) setActiveSkin(kBaseSkinId);
    refresh();
    return true;
}

}  // namespace quorvex::ui
