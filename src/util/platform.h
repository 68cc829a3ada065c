#pragma once
// Data folders, safe whole-file writes and the few shell actions.
// Linux layout: $XDG_CONFIG_HOME (default ~/.config) takes the place of the
// roaming application-data folder.
#include <cstdint>
#include <string>

namespace quorvex::util {

class Platform {
public:
    // Program data folder, with a trailing '/'.
    static std::string getConfigDir();
    // Node data folder (Velmora/QUORVEX), with a trailing '/'.
    static std::string getDaemonDataDir();
    // Program data folder without a trailing separator.
    static std::string getAppDataPath();
    // The light-wallet family's folder, with a trailing '/'.
    static std::string getLiteWalletDir();
    // $HOME, then the password database, then "/"; no trailing separator.
    static std::string getHomeDir();
    // Folder of the running program; "." when it can't be read.
    static std::string getExecutableDir();

    // Creates the folder tree (new folders 0700). True when it exists afterwards.
    static bool ensureDirectory(const std::string& path, std::string* error = nullptr);
    // Replaces the file through path + ".tmp" (0600), fsync and rename. True
    // when the file now holds exactly content; false leaves the target intact.
    static bool writeFileAtomic(const std::string& path, const std::string& content);
    // True when the file is gone (also when it was missing in an existing folder).
    static bool deleteFile(const std::string& path);
    static std::uint64_t getFileSize(const std::string& path);
    static std::string formatFileSize(std::uint64_t bytes);

    // Hands an http(s) address to the desktop opener; other schemes are refused.
    static bool openUrl(const std::string& url);
    // Opens a folder in the file manager, creating it first when asked.
    static bool openFolder(const std::string& path, bool createIfMissing = true);

    // The program that openUrl/openFolder start ("xdg-open"); tests point it elsewhere.
    static void setOpenerForTesting(const std::string& program);

private:
    static std::string configBase();  // $XDG_CONFIG_HOME or home + "/.config", no trailing '/'
    static bool spawnDetached(const std::string& program, const std::string& arg);
};

} // namespace quorvex::util
