#pragma once
// The persistent user configuration behind settings.json: one plain record
// with a public field per setting (the field name is the JSON key). Callers
// change a field and call save() at once; the record has no lock and lives on
// the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvex {

class Settings {
public:
    // Written by every save; a file with another version is re-saved at start-up.
    static constexpr const char* kSettingsVersion = "2.0.2";

    struct BlockedConversation {
        std::string cid;
        std::string name;
        bool operator==(const BlockedConversation&) const = default;
    };

    struct AddressMeta {
        std::string label;
        std::string icon;
        int order = -1; // position in user-sorted lists; -1 none
        bool mining = false;
        bool operator==(const AddressMeta&) const = default;
        // Nothing to remember: such entries are not written.
        bool empty() const { return label.empty() && icon.empty() && order < 0 && !mining; }
    };

    struct LiteServer {
        std::string url;
        std::string label;
        bool enabled = true;
        bool operator==(const LiteServer&) const = default;
    };

    struct LiteWalletSettings {
        LiteWalletSettings();
        int server_selection_mode = 0; // 0 sticky, 1 random
        std::string sticky_server_url;
        std::string chain_name = "main";
        std::uint64_t random_selection_seed = 0;
        bool persist_selected_server = true;
        std::string rollout_override = "auto";
        std::string install_id;
        std::vector<LiteServer> servers;
        std::set<std::string> hidden_servers;
        bool operator==(const LiteWalletSettings&) const = default;
    };

    struct PortfolioEntry {
        std::string label;
        std::vector<std::string> addresses;
        std::string icon;
        std::uint32_t color = 0;
        int outline_opacity = 25;
        int price_basis = 0;
        double manual_price = 0.0;
        std::string manual_currency = "USD";
        bool show_qrvx = true;
        bool show_value = true;
        bool show_24h = false;
        bool show_sparkline = false;
        int sparkline_interval = 4;
        std::string scope;
        int grid_col = -1;
        int grid_row = -1;
        int grid_w = 8;
        int grid_h = 3;
        bool operator==(const PortfolioEntry&) const = default;
    };

    Settings();
    ~Settings();
    Settings(const Settings&) = default;
    Settings& operator=(const Settings&) = default;

    // The eight built-in light-wallet servers, all enabled.
    static std::vector<LiteServer> defaultLiteServers();
    // settings.json in the program data folder.
    static std::string getDefaultPath();

    bool load();
    // True when the file was opened and read; false when missing, unreadable
    // or unparsable. A file that is there but cannot be read or parsed, or
    // whose top level is not an object, is renamed to <path>.corrupt-<secs>;
    // when it cannot be moved, this record never saves over it (Unmoved).
    // Members of names it does not know are skipped however deep they nest,
    // and a value it cannot use costs that setting only: it keeps its
    // default and the file as it was is copied to <path>.corrupt-<secs>.
    bool loadFrom(const std::string& filePath);
    // saveTo on path (the default path when empty); a failure is handed to
    // the reporter below. False while savesHeld.
    bool save();
    // Writes the whole record atomically; the record itself is not changed.
    // A text that is not valid UTF-8 is written with U+FFFD in place of its
    // bad bytes instead of failing the whole file. A path that is a symbolic
    // link is written through to the file it points to.
    bool saveTo(const std::string& filePath) const;
    // Told the path of every failed save, so the program can show it; one
    // for the process, empty by default. Main thread only.
    static void setSaveFailureReporter(std::function<void(const std::string& path)> reporter);

    // The JSON object that saveTo writes.
    nlohmann::json toJson() const;

    // Sets whether cid is in hidden_chat_cids: appended once, or every copy
    // removed. Not saved: the caller saves.
    void toggleChatListMembership(const std::string& cid, bool member);
    // Sets whether an entry for cid is in blocked_chat_convs; an entry already
    // there keeps its first name. Not saved: the caller saves.
    void toggleChatListMembership(const std::string& cid, const std::string& name, bool member);

    // ---- in memory ----
    std::string path;
    // While set, save writes nothing and returns false (demonstration data
    // of a screenshot sweep stands in some fields); saveTo still writes.
    bool savesHeld = false;

    // ---- persisted, in file-key order of the record ----
    std::string theme = "quorvex";
    std::string skin_id = "quorvex";
    std::string chat_reply_zaddr;
    std::vector<std::string> muted_chat_cids;
    std::vector<std::string> hidden_chat_cids;
    std::vector<BlockedConversation> blocked_chat_convs;
    bool chat_emoji_color = true;
    float chat_poll_rate_sec = 2.5f;
    int chat_bubble_style = 0;
    int chat_bubble_accent = 0;
    int chat_density = 0;
    float chat_font_scale = 1.0f;
    int chat_time_format = 0;
    bool chat_enter_sends = true;
    int time_format = 0;
    bool save_ztxs = true;
    bool auto_shield = true;
    bool use_tor = false;
    bool allow_custom_fees = false;
    double default_fee = 0.0001;
    bool fetch_prices = true;
    std::string tx_explorer_url;
    std::string address_explorer_url;
    std::string language = "en";
    bool acrylic_enabled = true;
    int acrylic_quality = 2;
    float blur_multiplier = 0.1f;
    float noise_opacity = 0.5f;
    bool gradient_background = false;
    float ui_opacity = 0.5f;
    float window_opacity = 0.9f;
    std::string balance_layout = "classic";
    int portfolio_style = 0;
    int contacts_view_mode = 0;
    int contacts_avatar_shape = 0;
    float contacts_list_scale = 1.0f;
    bool animate_avatars = true;
    bool scanline_enabled = true;
    bool console_line_accents = true;
    bool console_text_color = true;
    float console_zoom = 1.0f;
    bool console_auto_focus = false;
    std::set<std::string> hidden_addresses;
    std::set<std::string> favorite_addresses;
    std::map<std::string, AddressMeta> address_meta;
    bool wizard_completed = false;
    bool seed_backup_reminded = false;
    bool large_wallet_warned = false;
    std::set<std::string> empty_wallet_warning_acked;
    bool encryption_pending = false;
    std::int64_t daemon_update_prompted_size = 0;
    // Not checked here: the node code validates it before it forms a path.
    std::string active_wallet_file = "wallet.dat";
    bool seed_migration_pending = false;
    std::string seed_migration_dest;
    std::string seed_migration_temp_dir;
    std::string seed_migration_sweep_txid;
    std::string seed_migration_sweep_opid;
    bool seed_migration_sweep_submitted = false;
    int auto_lock_timeout = 900;
    int unlock_duration = 600;
    bool pin_enabled = false;
    bool keep_daemon_running = false;
    bool stop_external_daemon = false;
    int max_connections = 0;
    bool stratum_host_enabled = false;
    std::string stratum_allowip;
    LiteWalletSettings lite_wallet;
    std::vector<PortfolioEntry> portfolio_entries;
    bool verbose_logging = false;
    std::set<std::string> debug_categories;
    bool theme_effects_enabled = true;
    bool low_spec_mode = false;
    bool reduce_motion = false;
    std::string selected_exchange;
    std::string selected_pair = "QRVX/USDT";
    int chart_interval = 4;
    int chart_style = 1;
    std::string pool_url;
    std::string pool_algo = "rx/velmora";
    std::string pool_worker;
    int pool_threads = 0;
    bool pool_tls = false;
    bool pool_hugepages = true;
    bool pool_mode = false;
    int pool_select_mode = 0; // 0 manual, 1 automatic balancing
    std::string xmrig_version;
    // The public keys that sign miner and node releases; the build's keys
    // unless the file names others (written only then).
    std::string xmrig_signing_key;
    std::string daemon_signing_key;
    bool mine_when_idle = false;
    int mine_idle_delay = 120;
    bool idle_thread_scaling = false;
    int idle_threads_active = 0;
    int idle_threads_idle = 0;
    bool idle_gpu_aware = true;
    std::vector<std::string> saved_pool_urls;
    std::vector<std::string> saved_pool_workers;
    float font_scale = 1.0f;
    int window_width = 0;
    int window_height = 0;

    // ---- loader state, in memory ----
    std::string loadedVersion;
    bool needsResave = false;
    // A load that only looks (the window size read before the App exists):
    // it sets nothing aside, copies nothing and logs nothing.
    bool readOnly = false;
    // What the last load kept of a file it could not use as it was: the
    // whole file moved aside (the defaults stand), a copy of a file whose
    // unusable values went back to their defaults, or the file left where it
    // is because it could not be moved (keptAsidePath is the file itself and
    // no save writes over it). The App announces it.
    enum class KeptAside { None, WholeFile, Copy, Unmoved };
    KeptAside keptAside = KeptAside::None;
    std::string keptAsidePath;

    bool operator==(const Settings&) const = default;

private:
    // False when the member is there with a value that is not text (the
    // field keeps its value).
    static bool readString(const nlohmann::json& j, const char* key, std::string& field);
    static void readBool(const nlohmann::json& j, const char* key, bool& field);
    static void readInt(const nlohmann::json& j, const char* key, int& field);
    static void readFloat(const nlohmann::json& j, const char* key, float& field);
    // A choice stored as an index: anything outside 0..last falls back to the first.
    static void readChoice(const nlohmann::json& j, const char* key, int& field, int last);
    // The value is pulled into [lo, hi] whether or not the key was read.
    static void readFloatClamped(const nlohmann::json& j, const char* key, float& field, float lo, float hi);

    // Renames a file the loader cannot use to <path>.corrupt-<secs>; marks it
    // Unmoved when that fails.
    void setAsideWhole(const std::string& filePath, const char* why);
    // Reads every key of a parsed document; wrongly typed values of the keys
    // listed in `typeErrors` keep their defaults.
    void readDocument(const nlohmann::json& doc, std::vector<std::string>& typeErrors);
};

} // namespace quorvex
