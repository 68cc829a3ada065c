#pragma once
// The catalogue of selectable themes ("skins"): the base theme (the built-in
// schema, id "quorvex"), the themes shipped in res/themes and the user's own
// in <program data>/themes. It validates, describes and orders them, activates
// one into the UI schema, resolves its background and logo images, and
// imports and removes user themes. Main thread only.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorvex::ui {

class UISchema;

struct SkinInfo {
    std::string id;              // file stem, folder name, or "quorvex"
    std::string name;            // [theme] name when a string, else the id
    std::string author;          // [theme] author when a string
    std::string path;            // the theme's .toml (theme.toml of a folder theme)
    std::string directory;       // the folder of a folder theme, else empty
    std::string backgroundPath;  // resolved background image
    std::string logoPath;        // resolved logo image
    bool dark = true;
    bool shipped = false;
    bool valid = false;
    std::string validationError;
};

struct ValidationResult {
    bool valid = false;
    std::string error;
};

// Writers of the shipped theme files carried in the program; the App installs
// the embedded-resource functions. Each returns how many files it wrote.
struct BundledThemeWriters {
    // Rewrites files of the folder that are missing or of another size.
    std::function<int(const std::string& folder)> updateStale;
    // Creates the folder and writes every file into it.
    std::function<int(const std::string& folder)> extract;
};

class SkinManager {
public:
    using ImageCallback = std::function<void(const std::string& backgroundPath, const std::string& logoPath)>;

    static constexpr const char* kBaseSkinId = "quorvex";

    // The process-wide manager over UISchema::instance(), created on first use.
    static SkinManager& instance();

    // Tests keep their own manager over their own store.
    explicit SkinManager(UISchema& schema);
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // Catalogue.
    void refresh();
    const std::vector<SkinInfo>& skins() const { return skins_; }
    // First entry in catalogue order with this id (exact, case-sensitive).
    const SkinInfo* findById(const std::string& id) const;
    const std::string& activeSkinId() const { return activeSkinId_; }
    bool gradientMode() const { return gradientMode_; }

    static ValidationResult validateTheme(const std::string& path);
    // res/themes beside the program (stale files rewritten), else res/themes
    // in the working folder, else <program data>/bundled-themes (written anew).
    static std::string getBundledThemesDir();
    // <program data>/themes; touches nothing on disk.
    static std::string getUserThemesDir();

    // Activation and images. A failed activation leaves the previous skin
    // active and on screen.
    bool setActiveSkin(const std::string& id);
    void setGradientMode(bool enabled);
    void reapplyImages(const std::string& id);
    void setImageCallback(ImageCallback callback) { imageCallback_ = std::move(callback); }

    // User themes on disk; both refresh the catalogue when they succeed.
    bool importSkin(const std::string& sourcePath);
    bool removeSkin(const std::string& id);

    // Image folder of an entry (null: the shipped image folder).
    static std::filesystem::path imageDirFor(const SkinInfo* entry);
    // Whether an entry's images come from the shipped image folder, where the
    // images carried in the program stand for files (see shipped_images.h).
    static bool usesShippedImages(const SkinInfo* entry);
    // Gradient variant of a background, else the generic dark/light gradient,
    // else the variant's relative text. With shippedImages a carried image
    // counts as present in imageDir.
    static std::string resolveGradientBackground(const std::string& background, const std::filesystem::path& imageDir,
                                                 bool dark, bool shippedImages = false);

    // Wiring and test seams.
    static void setBundledThemeWriters(BundledThemeWriters writers);
    // Replaces util::Platform::getExecutableDir() as the program folder;
    // empty restores it.
    static void setProgramDirOverride(std::string dir);
    static std::string programDir();

private:
    void scanDirectory(const std::string& dir, bool shipped);
    SkinInfo* findMutable(const std::string& id);
    void applyImages(SkinInfo* entry, const std::filesystem::path& imageDir);

    UISchema& schema_;
    std::vector<SkinInfo> skins_;
    std::string activeSkinId_ = kBaseSkinId;
    bool gradientMode_ = false;
    ImageCallback imageCallback_;
    // The active skin's look came from the built-in fallback, not its file.
    bool activeViaBuiltin_ = false;
};

// A theme id that may become a file or folder name: not empty, not "." or
// "..", no path separator.
bool IsSafeThemeId(const std::string& id);

}  // namespace quorvex::ui
