/*
 * Prepares the user's theme folders at start-up. It makes sure the themes folder and the example
 * theme's img folder exist. It writes the example theme.toml from the built-in schema text when
 * that file is absent, or older than the program file, and copies each listed image the example
 * lacks. The example text comes from plain text replacement on the built-in schema, so its layout
 * and comments carry over unchanged. Parse errors are caught, and the filesystem checks report
 * through error codes.
 */
#include "ui/theme/user_themes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <toml++/toml.h>

#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/shipped_images.h"
#include "util/logger.h"
#include "util/platform.h"

namespace fs = std::filesystem;

namespace quorvex::ui {

namespace {

// Written before the schema text in the example file, so a user opening it sees how to install the
// theme and which image and colour formats apply.
constexpr const char* kExampleHeader =
    "# === Quorvex Wallet Theme File ===\n"
    "# Copy this entire folder into the 'themes' folder to use it.\n"
    "# The folder name becomes the theme ID.\n"
    "#\n"
    "# === Images ===\n"
    "# Place image files in the 'img' subfolder.\n"
    "# Specify custom filenames below, or use the defaults:\n"
    "#   backgrounds/gradient/dark_gradient.png    - background gradient overlay\n"
    "#   logos/logo_Corvalune_dark.png - sidebar logo (128x128 recommended)\n"
    "#\n"
    "# === Colors ===\n"
    "# Colors use CSS-style formats: #RRGGBB, #RRGGBBAA, or rgba(r,g,b,a)\n"
    "# Palette variables can be referenced elsewhere with var(--name)\n"
    "\n";

struct ExampleImage {
    const char* source;  // below res/img
    const char* target;  // in the example's img folder
};
// Each row is copied only when its target is missing, so an image the user has replaced survives
// later starts.
constexpr ExampleImage kExampleImages[] = {
    {"backgrounds/gradient/dark_gradient.png", "dark_gradient.png"},
    {"logos/logo_Corvalune_dark.png", "logo_Corvalune_dark.png"},
    {"logos/logo_Corvalune_light.png", "logo_Corvalune_light.png"},
};

// Replaces quoted right after the first `key`, when it starts within 79
// characters of it.
void replaceQuotedAfter(std::string& text, const std::string& key, const std::string& quoted,
                        const std::string& replacement) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return;
    const std::size_t q = text.find(quoted, at);
    // The quoted text must begin at most 79 characters after the start of the key. For example, a
    // key at 10 and a quote at 95 give 85, so the text is left unchanged.
    if (q == std::string::npos || q - at > 79) return;
    text.replace(q, quoted.size(), replacement);
}

// Reads [theme].author from the built-in text so that the exact quoted author string can be
// searched for. Unparsable text, or a missing or non-string author, gives an empty result, which
// skips the author replacement.
std::string builtinAuthor(std::string_view text) {
    try {
        toml::table doc = toml::parse(text);
        if (auto author = doc["theme"]["author"].value<std::string>()) return *author;
    } catch (const toml::parse_error&) {
    }
    return {};
}

// Gives false instead of throwing when the time can't be read, so a missing program file means no
// refresh.
bool fileTime(const fs::path& p, fs::file_time_type& out) {
    std::error_code ec;
    out = fs::last_write_time(p, ec);
    return !ec;
}

// Reads the whole file, then writes it in one atomic step. A failed open or a read error writes
// nothing and gives false.
bool copyPlain(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    return util::Platform::writeFileAtomic(to.string(), buffer.str());
}

}  // namespace

std::string exampleThemeText(std::string_view builtinText) {
    std::string text(builtinText);
    replaceQuotedAfter(text, "name = ", "\"Quorvex\"", "\"Example Theme\"");
    const std::string author = builtinAuthor(builtinText);
    if (!author.empty()) replaceQuotedAfter(text, "author = ", "\"" + author + "\"", "\"Your Name\"");
    return kExampleHeader + text;
}

void ensureUserThemes() { ensureUserThemes(util::Platform::getExecutableDir(), util::Platform::getAppDataPath()); }

void ensureUserThemes(const std::string& programDir, const std::string& appDataDir) {
    const fs::path appData(appDataDir);
    const fs::path themesDir = appData / "themes";
    const fs::path exampleDir = appData / "example" / "example_theme";
    const fs::path imageDir = exampleDir / "img";

    std::string error;
    if (!util::Platform::ensureDirectory(themesDir.string(), &error) ||
        !util::Platform::ensureDirectory(imageDir.string(), &error)) {
        QLOG("Warning: Could not create Corvalune directories: %s", error.c_str());
        return;
    }
    QLOG("Corvalune: Config directory: %s", appDataDir.c_str());

    // A newer program refreshes the example once; later edits by the user
    // stay until the next update of the program.
    const fs::path themeFile = exampleDir / "theme.toml";
    std::error_code ec;
    // An existence check that fails with an error counts as no file, so the example is written.
    bool write = !fs::exists(themeFile, ec);
    if (!write) {
        fs::file_time_type programTime, themeTime;
        // Both times must be readable. If either read fails, the existing theme file is left as it
        // is.
        write = fileTime(fs::path(programDir) / kProgramFileName, programTime) && fileTime(themeFile, themeTime) &&
                programTime > themeTime;
    }
    if (write && util::Platform::writeFileAtomic(themeFile.string(), exampleThemeText(builtinUiSchemaText()))) {
        QLOG("Corvalune: Created example theme: %s", themeFile.string().c_str());
    }

    // From res/img when it is on disk, else the copy the program carries.
    const fs::path shippedImages = fs::path(programDir) / "res" / "img";
    for (const auto& image : kExampleImages) {
        const fs::path from = shippedImages / image.source;
        const fs::path to = imageDir / image.target;
        std::error_code e1, e2;
        if (fs::exists(to, e2)) continue;
        bool copied = false;
        if (fs::exists(from, e1)) {
            copied = copyPlain(from, to);
        } else if (const auto bytes = ShippedImage(ImageFileName(image.source))) {
            copied = util::Platform::writeFileAtomic(to.string(), std::string(*bytes));
        }
        if (copied) QLOG("Corvalune: Copied %s to example theme", image.target);
    }
}

}  // namespace quorvex::ui
