/*
 * Reads the wallet's settings record from a JSON file and writes it back. loadFrom reads the file
 * up to a size cap, repairs bytes that are not UTF-8, parses only the top-level names isKnownKey
 * accepts, and passes the object to readDocument. There each setting takes the file's value only
 * when its type is usable and otherwise keeps its current value. A file that can't be read or
 * parsed is set aside whole, and one with bad values is copied before a repaired record may
 * replace it. When neither can be done, keptAside becomes Unmoved and save and saveTo refuse to
 * write that path.
 */
#include "util/settings.h"

#include "util/bounded_json.h"
#include "util/bounded_read.h"
#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/outside_url.h"
#include "util/platform.h"
#include "util/signing_keys.h"
#include "util/store_file.h"
#include "util/utf8_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace quorvex {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A settings file is a few kilobytes; one far larger is not ours to read.
constexpr std::size_t kSettingsFileCap = 16 * util::kMiB;
// The deepest the record nests (lite_wallet.servers[i], portfolio
// addresses) is four levels; anything below six is nothing it reads.
constexpr int kSettingsDepth = 6;

// Legacy integer forms of `balance_layout`.
const char* const kLegacyBalanceLayouts[] = {"classic",        "donut",  "consolidated", "dashboard", "vertical-stack",
                                             "shield",         "timeline", "two-row",    "minimal"};

// Returns a pointer into j for key, or null when key is absent or j is not an object. Callers use
// it to tell a missing member from one of the wrong type.
const json* member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Low 32 bits of any JSON integer, signed or unsigned.
int lowBits32(const json& v) {
    // Two's-complement truncation: 4294967297 (2^32 + 1) gives 1, -1 stays -1, and unsigned
    // 4294967295 becomes -1.
    const std::uint64_t raw = v.is_number_unsigned() ? v.get<std::uint64_t>()
                                                     : static_cast<std::uint64_t>(v.get<std::int64_t>());
    return static_cast<int>(static_cast<std::uint32_t>(raw));
}

// A double narrowed to float; magnitudes beyond float become infinities
// rather than undefined behaviour.
float toFloat(double d) {
    // NaN passes through unchanged. For example, 1e39 becomes +infinity and -1e39 becomes
    // -infinity.
    if (std::isnan(d) || std::fabs(d) <= static_cast<double>(FLT_MAX)) return static_cast<float>(d);
    return d > 0 ? HUGE_VALF : -HUGE_VALF;
}

double numberAsDouble(const json& v) { return v.get<double>(); }

std::uint32_t toUint32(const json& v) {
    if (v.is_number_integer()) return static_cast<std::uint32_t>(static_cast<unsigned>(lowBits32(v)));
    const double d = v.get<double>();
    if (!std::isfinite(d)) return 0;
    if (d >= 0 && d < 4294967296.0) return static_cast<std::uint32_t>(d);
    if (d > -9.2e18 && d < 9.2e18) return static_cast<std::uint32_t>(static_cast<std::int64_t>(d));
    return 0;
}

// Replaces the list only when the member is an array, dropping non-string elements. An absent or
// non-array member leaves the list as it was and records no type error.
void readStringList(const json& doc, const char* key, std::vector<std::string>& field) {
    const json* v = member(doc, key);
    if (!v || !v->is_array()) return;
    field.clear();
    for (const auto& e : *v)
        if (e.is_string()) field.push_back(e.get<std::string>());
}

// Works like readStringList, but duplicates collapse and the order becomes sorted.
void readStringSet(const json& doc, const char* key, std::set<std::string>& field) {
    const json* v = member(doc, key);
    if (!v || !v->is_array()) return;
    field.clear();
    for (const auto& e : *v)
        if (e.is_string()) field.insert(e.get<std::string>());
}

// The top-level names the loader reads: those it writes, the ones written
// only sometimes, and the legacy name it still converts.
bool isKnownKey(std::string_view key) {
    // Built once from a default Settings. It holds every name toJson writes for defaults, plus
    // names written only under a condition (window size, signing keys), the legacy
    // reduced_transparency and settings_version. A member added to toJson is therefore known
    // without touching this list.
    static const std::set<std::string, std::less<>> known = [] {
        std::set<std::string, std::less<>> names;
        const json written = Settings().toJson();
        for (const auto& item : written.items()) names.insert(item.key());
        for (const char* name : {"window_width", "window_height", "xmrig_signing_key", "daemon_signing_key",
                                 "reduced_transparency", "settings_version"})
            names.insert(name);
        return names;
    }();
    return known.count(key) > 0;
}

} // namespace

// sticky_server_url starts as the first built-in server's URL, so front() needs the built-in list
// to be non-empty.
Settings::LiteWalletSettings::LiteWalletSettings() : servers(Settings::defaultLiteServers()) {
    sticky_server_url = servers.front().url;
}

// Host-dependent values come from util's built-in constants and key functions; no other field is
// set here.
Settings::Settings()
    : tx_explorer_url(util::hosts::kExplorerTxUrl),
      address_explorer_url(util::hosts::kExplorerAddressUrl),
      selected_exchange(util::hosts::kFirstExchangeName),
      pool_url(util::builtinPoolUrl()),
      xmrig_signing_key(util::builtXmrigSigningKey()),
      daemon_signing_key(util::builtDaemonSigningKey()) {}

Settings::~Settings() = default;

// One entry per built-in server, each enabled, in built-in order. readDocument uses this list to
// restore built-ins a file lacks.
std::vector<Settings::LiteServer> Settings::defaultLiteServers() {
    std::vector<LiteServer> list;
    list.reserve(util::hosts::kBuiltinLiteServers.size());
    for (const auto& s : util::hosts::kBuiltinLiteServers) list.push_back({std::string(s.url), std::string(s.label), true});
    return list;
}

// settings.json inside the platform config directory.
std::string Settings::getDefaultPath() {
    return (fs::path(util::Platform::getConfigDir()) / "settings.json").string();
}

bool Settings::load() { return loadFrom(getDefaultPath()); }

namespace {

// Function-local static, empty until setSaveFailureReporter is called; save() calls it only when
// it is set.
std::function<void(const std::string&)>& saveFailureReporter() {
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

}  // namespace

// Replaces any earlier reporter; an empty function turns reporting off.
void Settings::setSaveFailureReporter(std::function<void(const std::string& path)> reporter) {
    saveFailureReporter() = std::move(reporter);
}

// Checks run in order. When saves are held, false is returned with no report; an empty path
// becomes the default path.
bool Settings::save() {
    if (savesHeld) return false;
    if (path.empty()) path = getDefaultPath();
    // Told once at start-up: this run never writes over a file it could not read.
    if (keptAside == KeptAside::Unmoved && path == keptAsidePath) return false;
    // Only a failed write reaches the reporter; the refusals above are silent.
    if (saveTo(path)) return true;
    // The change stays in memory only: the user has to know.
    if (const auto& report = saveFailureReporter()) report(path);
    return false;
}

// ---- readers ----

bool Settings::readString(const json& j, const char* key, std::string& field) {
    // Returns false only when the member exists and is not a string. An absent member leaves field
    // unchanged and counts as fine.
    const json* v = member(j, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    field = v->get<std::string>();
    return true;
}

// A value of another type is ignored silently, unlike readString, and is not recorded as a type
// error.
void Settings::readBool(const json& j, const char* key, bool& field) {
    if (const json* v = member(j, key); v && v->is_boolean()) field = v->get<bool>();
}

// Only JSON integers count, so 2.5 is ignored. A value beyond 32 bits keeps its low bits through
// lowBits32.
void Settings::readInt(const json& j, const char* key, int& field) {
    if (const json* v = member(j, key); v && v->is_number_integer()) field = lowBits32(*v);
}

// Accepts integers and doubles alike, narrowed with toFloat.
void Settings::readFloat(const json& j, const char* key, float& field) {
    if (const json* v = member(j, key); v && v->is_number()) field = toFloat(numberAsDouble(*v));
}

// Any value outside 0..last becomes 0, not the previous value; for example, chat_bubble_style 7
// with last 2 gives 0. The check also runs when the member is absent.
void Settings::readChoice(const json& j, const char* key, int& field, int last) {
    readInt(j, key, field);
    if (field < 0 || field > last) field = 0;
}

// Clamps whatever the field holds afterwards, whether it was read or not. For example,
// chat_poll_rate_sec 20 gives 15 and 0.1 gives 0.5.
void Settings::readFloatClamped(const json& j, const char* key, float& field, float lo, float hi) {
    readFloat(j, key, field);
    if (field >= hi) field = hi;
    if (field <= lo) field = lo;
}

// ---- loading ----

bool Settings::loadFrom(const std::string& filePath) {
    // Each call resets the path and the kept-aside state, so a block from an earlier load does not
    // carry over.
    path = filePath;
    keptAside = KeptAside::None;
    keptAsidePath.clear();
    std::string bytes, readError;
    const util::ReadStatus read = util::readFileBounded(filePath, kSettingsFileCap, bytes, &readError);
    // A missing file is not an error: nothing is logged or set aside and the fields keep their
    // values. path still names the file, so a later save creates it.
    if (read == util::ReadStatus::Missing) return false;
    auto& log = util::Logger::instance();
    if (read == util::ReadStatus::Unreadable) {
        // There but not ours to read (another user's file, a folder): the
        // user's settings may be in it, so no save may replace it.
        if (readOnly) return false;
        log.log("Failed to read settings: %s\n", readError.c_str());
        setAsideWhole(filePath, "could not be read");
        return false;
    }

    // Values the file holds that cannot be used as they are: each costs its
    // own setting, which keeps its default.
    std::vector<std::string> typeErrors;
    std::vector<std::string> repairs;
    try {
        // An oversized file takes the same route as one that won't parse and ends up set aside
        // whole.
        if (read == util::ReadStatus::TooLarge) throw std::runtime_error(readError + " (not read)");
        // The text may be repaired below; bytes stays as read, so keepCopy saves the original.
        std::string text = bytes;
        if (!util::isValidUtf8(text)) {
            // Another editor's bytes (Latin-1 "Jos\xE9") read as U+FFFD.
            text = util::repairUtf8(text);
            repairs.push_back("bytes that are not UTF-8 were read as U+FFFD");
        }
        util::SkippedMembers skipped;
        // Names that isKnownKey rejects are counted in skipped, and kSettingsDepth bounds how deep
        // the parse goes.
        const json doc = util::parseKnownMembers(text, isKnownKey, kSettingsDepth, &skipped);
        // An array, null or a bare value holds no setting this wallet knows
        // how to read; rewriting it with the defaults would lose whatever it is.
        if (!doc.is_object()) throw std::runtime_error(std::string("the file holds ") + doc.type_name() + ", not an object");
        // Unknown members are only logged. They do not count as repairs, so on their own they
        // never cause a copy or a re-save.
        if (skipped.unknown > 0 && !readOnly)
            log.log("[INFO] Settings: skipped %d member(s) this version does not know\n", skipped.unknown);
        // Numbers too large to read count as a repair, which leads to the copy below.
        if (skipped.outOfRange > 0)
            repairs.push_back(std::to_string(skipped.outOfRange) + " number(s) too large to read kept their defaults");
        readDocument(doc, typeErrors);
        // An absent or non-string version leaves loadedVersion as it was, and the version check
        // below compares that value.
        if (const json* v = member(doc, "settings_version"); v && v->is_string()) loadedVersion = v->get<std::string>();
    } catch (const std::exception& e) {
        // In read-only mode, a file that won't parse returns false before any logging or setting
        // aside.
        if (readOnly) return false;
        log.log("Failed to parse settings: %s\n", e.what());
        setAsideWhole(filePath, "could not be parsed");
        return false;
    }

    // Reached only with a parsed object. Read-only loads take the values but neither log nor copy.
    if ((!typeErrors.empty() || !repairs.empty()) && !readOnly) {
        // The rest of the file is good; keep a copy of the original for the
        // user and let the App rewrite the repaired record.
        for (const auto& key : typeErrors)
            log.log("[ERROR] Settings: '%s' has a value of the wrong type — kept its default\n", key.c_str());
        for (const auto& what : repairs) log.log("[ERROR] Settings: %s\n", what.c_str());
        std::string copy, error;
        // On success, needsResave asks for the repaired record to be written, while the copy keeps
        // the original bytes.
        if (util::keepCopy(filePath, bytes, &copy, &error)) {
            log.log("[ERROR] Settings: original file kept as %s; other settings loaded, will re-save\n", copy.c_str());
            keptAside = KeptAside::Copy;
            keptAsidePath = copy;
            needsResave = true;
        } else {
            // Without a copy the repaired record must not replace the file.
            log.log("[ERROR] Settings: could not keep a copy of %s (%s); it is not saved over\n", filePath.c_str(),
                    error.c_str());
            // Unmoved with this path makes save and saveTo refuse to write it for the rest of the
            // run.
            keptAside = KeptAside::Unmoved;
            keptAsidePath = filePath;
        }
    }

    // Any version mismatch, including a missing version, asks for a re-save unless the file is
    // Unmoved. The flag is set even in read-only mode; only the log is skipped.
    if (loadedVersion != kSettingsVersion && keptAside != KeptAside::Unmoved) {
        if (!readOnly)
            log.log("Settings version %s differs from wallet %s — will re-save\n",
                    loadedVersion.empty() ? "(none)" : loadedVersion.c_str(), kSettingsVersion);
        needsResave = true;
    }
    return true;
}

// Asks util to move the file away under a new name. If that fails, the file stays where it is and
// is marked Unmoved so nothing writes over it.
void Settings::setAsideWhole(const std::string& filePath, const char* why) {
    auto& log = util::Logger::instance();
    std::string keptAs, error;
    if (util::setAsideUnreadable(filePath, &keptAs, &error)) {
        // Kept whole under a name of its own, never replaced by the defaults.
        if (!keptAs.empty()) {
            log.log("Quarantined corrupt settings to %s\n", keptAs.c_str());
            keptAside = KeptAside::WholeFile;
            keptAsidePath = keptAs;
        }
        // A success that names no new file leaves keptAside as loadFrom reset it.
        return;
    }
    log.log("[ERROR] Settings: %s %s and could not be set aside (%s); it is not saved over\n", filePath.c_str(), why,
            error.c_str());
    keptAside = KeptAside::Unmoved;
    keptAsidePath = filePath;
}

// Each member is read on its own, so one bad value costs only its own setting. Wrong-typed text
// members and a few others are recorded in typeErrors by name, while most readers skip a wrong
// type silently.
void Settings::readDocument(const json& doc, std::vector<std::string>& typeErrors) {
    if (!doc.is_object()) return;
    const json& j = doc;
    // A text member of another type may be what a newer version wrote (a
    // theme by number, a language as an object): the setting keeps its
    // value and the file as it was is kept, as for every value it cannot use.
    const auto text = [&typeErrors](const json& obj, const char* key, std::string& field, const char* within = nullptr) {
        if (!readString(obj, key, field)) typeErrors.push_back(within ? std::string(within) + "." + key : std::string(key));
    };

    text(j, "theme", theme);
    readBool(j, "save_ztxs", save_ztxs);
    readBool(j, "auto_shield", auto_shield);
    readBool(j, "use_tor", use_tor);
    readBool(j, "allow_custom_fees", allow_custom_fees);
    // Any JSON number, integer or not, is kept without clamping.
    if (const json* v = member(j, "default_fee"); v && v->is_number()) default_fee = numberAsDouble(*v);
    readBool(j, "fetch_prices", fetch_prices);
    text(j, "tx_explorer_url", tx_explorer_url);
    text(j, "address_explorer_url", address_explorer_url);
    text(j, "language", language);
    text(j, "skin_id", skin_id);
    text(j, "chat_reply_zaddr", chat_reply_zaddr);
    readStringList(j, "muted_chat_cids", muted_chat_cids);
    readStringList(j, "hidden_chat_cids", hidden_chat_cids);
    // Replaces the list when the member is an array. Entries without a string cid are dropped; a
    // wrong-typed name is recorded and the entry is kept with an empty name. Duplicate cids are
    // kept as read.
    if (const json* v = member(j, "blocked_chat_convs"); v && v->is_array()) {
        blocked_chat_convs.clear();
        for (const auto& e : *v) {
            if (!e.is_object()) continue;
            auto cid = e.find("cid");
            if (cid == e.end() || !cid->is_string()) continue;
            BlockedConversation conv{cid->get<std::string>(), {}};
            if (auto name = e.find("name"); name != e.end()) {
                if (name->is_string()) conv.name = name->get<std::string>();
                else typeErrors.push_back("blocked_chat_convs.name");
            }
            blocked_chat_convs.push_back(std::move(conv));
        }
    }
    readBool(j, "chat_emoji_color", chat_emoji_color);
    readFloatClamped(j, "chat_poll_rate_sec", chat_poll_rate_sec, 0.5f, 15.0f);
    readChoice(j, "chat_bubble_style", chat_bubble_style, 2);
    readChoice(j, "chat_bubble_accent", chat_bubble_accent, 5);
    readChoice(j, "chat_density", chat_density, 1);
    readFloatClamped(j, "chat_font_scale", chat_font_scale, 0.8f, 1.5f);
    readChoice(j, "chat_time_format", chat_time_format, 2);
    readBool(j, "chat_enter_sends", chat_enter_sends);
    readChoice(j, "time_format", time_format, 1);
    readBool(j, "acrylic_enabled", acrylic_enabled);
    // acrylic_quality, blur_multiplier and noise_opacity get no range check here.
    readInt(j, "acrylic_quality", acrylic_quality);
    readFloat(j, "blur_multiplier", blur_multiplier);
    readFloat(j, "noise_opacity", noise_opacity);
    readBool(j, "gradient_background", gradient_background);
    // ui_opacity takes precedence when present; true maps to 1.0 and false to 0.0.
    if (const json* v = member(j, "ui_opacity")) {
        if (v->is_number()) ui_opacity = toFloat(numberAsDouble(*v));
        else if (v->is_boolean()) ui_opacity = v->get<bool>() ? 1.0f : 0.0f;
        else typeErrors.push_back("ui_opacity");
    } else if (const json* legacy = member(j, "reduced_transparency")) {
        // The legacy flag is read only when ui_opacity is absent. true sets 1.0, and false leaves
        // the current value.
        if (!legacy->is_boolean()) typeErrors.push_back("reduced_transparency");
        else if (legacy->get<bool>()) ui_opacity = 1.0f;
    }
    readFloat(j, "window_opacity", window_opacity);
    // A string is taken as is. An integer 0..8 maps through kLegacyBalanceLayouts, so 3 gives
    // "dashboard". Negatives and larger integers are ignored without error, and a float such as
    // 2.0 is a type error.
    if (const json* v = member(j, "balance_layout")) {
        if (v->is_string()) {
            balance_layout = v->get<std::string>();
        } else if (v->is_number_integer()) {
            const bool neg = v->is_number_integer() && !v->is_number_unsigned() && v->get<std::int64_t>() < 0;
            if (!neg) {
                const std::uint64_t idx = v->is_number_unsigned() ? v->get<std::uint64_t>()
                                                                  : static_cast<std::uint64_t>(v->get<std::int64_t>());
                if (idx <= 8) balance_layout = kLegacyBalanceLayouts[idx];
            }
        } else {
            typeErrors.push_back("balance_layout");
        }
    }
    readChoice(j, "portfolio_style", portfolio_style, 2);
    readChoice(j, "contacts_view_mode", contacts_view_mode, 2);
    readChoice(j, "contacts_avatar_shape", contacts_avatar_shape, 2);
    readFloatClamped(j, "contacts_list_scale", contacts_list_scale, 0.8f, 1.5f);
    readBool(j, "animate_avatars", animate_avatars);
    readBool(j, "scanline_enabled", scanline_enabled);
    readBool(j, "console_line_accents", console_line_accents);
    readBool(j, "console_text_color", console_text_color);
    readFloat(j, "console_zoom", console_zoom);
    // Written in negated form so that NaN also resets; any zoom outside 0.25..4 becomes 1.0.
    if (!(console_zoom >= 0.25f && console_zoom <= 4.0f)) console_zoom = 1.0f;
    readBool(j, "console_auto_focus", console_auto_focus);
    readStringSet(j, "hidden_addresses", hidden_addresses);
    readStringSet(j, "favorite_addresses", favorite_addresses);
    // Replaces the map when the member is an object. Every key gets an entry, holding a default
    // AddressMeta when its value is not an object.
    if (const json* v = member(j, "address_meta"); v && v->is_object()) {
        address_meta.clear();
        for (auto it = v->begin(); it != v->end(); ++it) {
            AddressMeta meta;
            const json& e = it.value();
            if (e.is_object()) {
                if (auto f = e.find("label"); f != e.end() && f->is_string()) meta.label = f->get<std::string>();
                if (auto f = e.find("icon"); f != e.end() && f->is_string()) meta.icon = f->get<std::string>();
                // order goes through lowBits32; toJson writes it back only when it is 0 or more.
                if (auto f = e.find("order"); f != e.end() && f->is_number_integer()) meta.order = lowBits32(*f);
                if (auto f = e.find("mining"); f != e.end() && f->is_boolean()) meta.mining = f->get<bool>();
            }
            address_meta[it.key()] = std::move(meta);
        }
    }
    readBool(j, "wizard_completed", wizard_completed);
    readBool(j, "seed_backup_reminded", seed_backup_reminded);
    readBool(j, "large_wallet_warned", large_wallet_warned);
    readStringSet(j, "empty_wallet_warning_acked", empty_wallet_warning_acked);
    readBool(j, "encryption_pending", encryption_pending);
    // Unsigned values are cast to int64 as they are; floats are ignored.
    if (const json* v = member(j, "daemon_update_prompted_size"); v && v->is_number_integer())
        daemon_update_prompted_size = v->is_number_unsigned() ? static_cast<std::int64_t>(v->get<std::uint64_t>())
                                                              : v->get<std::int64_t>();
    text(j, "active_wallet_file", active_wallet_file);
    readBool(j, "seed_migration_pending", seed_migration_pending);
    text(j, "seed_migration_dest", seed_migration_dest);
    text(j, "seed_migration_temp_dir", seed_migration_temp_dir);
    text(j, "seed_migration_sweep_txid", seed_migration_sweep_txid);
    text(j, "seed_migration_sweep_opid", seed_migration_sweep_opid);
    readBool(j, "seed_migration_sweep_submitted", seed_migration_sweep_submitted);
    readInt(j, "auto_lock_timeout", auto_lock_timeout);
    readInt(j, "unlock_duration", unlock_duration);
    readBool(j, "pin_enabled", pin_enabled);
    readBool(j, "keep_daemon_running", keep_daemon_running);
    readBool(j, "stop_external_daemon", stop_external_daemon);
    readInt(j, "max_connections", max_connections);
    readBool(j, "stratum_host_enabled", stratum_host_enabled);
    text(j, "stratum_allowip", stratum_allowip);

    if (const json* lw = member(j, "lite_wallet"); lw && lw->is_object()) {
        LiteWalletSettings& l = lite_wallet;
        if (const json* v = member(*lw, "server_selection_mode"))
            l.server_selection_mode = (v->is_string() && (*v == "random" || *v == "Random")) ? 1 : 0;
        text(*lw, "sticky_server_url", l.sticky_server_url, "lite_wallet");
        text(*lw, "chain_name", l.chain_name, "lite_wallet");
        // An unknown chain name falls back to main and asks for a re-save, even on a read-only
        // load.
        if (l.chain_name != "main" && l.chain_name != "test" && l.chain_name != "regtest") {
            l.chain_name = "main";
            needsResave = true;
        }
        if (const json* v = member(*lw, "random_selection_seed"); v && v->is_number_integer()) {
            if (v->is_number_unsigned()) l.random_selection_seed = v->get<std::uint64_t>();
            else {
                const std::int64_t s = v->get<std::int64_t>();
                // Negative seeds become 0.
                l.random_selection_seed = s < 0 ? 0 : static_cast<std::uint64_t>(s);
            }
        }
        readBool(*lw, "persist_selected_server", l.persist_selected_server);
        // Replaces the list when the member is an array. Non-object entries are dropped, and
        // fields missing from an entry keep LiteServer's defaults.
        if (const json* v = member(*lw, "servers"); v && v->is_array()) {
            l.servers.clear();
            for (const auto& e : *v) {
                if (!e.is_object()) continue;
                LiteServer s;
                if (auto f = e.find("url"); f != e.end() && f->is_string()) s.url = f->get<std::string>();
                if (auto f = e.find("label"); f != e.end() && f->is_string()) s.label = f->get<std::string>();
                if (auto f = e.find("enabled"); f != e.end() && f->is_boolean()) s.enabled = f->get<bool>();
                l.servers.push_back(std::move(s));
            }
            // Built-in servers the file lacks come back, in built-in order.
            for (auto& builtin : defaultLiteServers()) {
                // Matched by URL only. For example, a file with [custom, B] and built-ins [A, B,
                // C] gives [custom, B, A, C].
                bool present = false;
                for (const auto& s : l.servers)
                    if (s.url == builtin.url) { present = true; break; }
                if (!present) l.servers.push_back(std::move(builtin));
            }
        }
        if (const json* v = member(*lw, "rollout_override"); v && v->is_string()) {
            const std::string s = v->get<std::string>();
            // Only force_on and force_off are kept; any other string becomes auto, and a
            // non-string leaves the field alone.
            l.rollout_override = (s == "force_on" || s == "force_off") ? s : "auto";
        }
        text(*lw, "install_id", l.install_id, "lite_wallet");
        readStringSet(*lw, "hidden_servers", l.hidden_servers);
    }

    readBool(j, "verbose_logging", verbose_logging);
    readStringSet(j, "debug_categories", debug_categories);
    readBool(j, "theme_effects_enabled", theme_effects_enabled);
    readBool(j, "low_spec_mode", low_spec_mode);
    readBool(j, "reduce_motion", reduce_motion);
    text(j, "selected_exchange", selected_exchange);
    text(j, "selected_pair", selected_pair);
    readInt(j, "chart_interval", chart_interval);
    readInt(j, "chart_style", chart_style);
    text(j, "pool_url", pool_url);
    // A pool_url equal to the bare host constant is replaced by the full built-in URL.
    if (pool_url == util::hosts::kPoolHost) pool_url = util::builtinPoolUrl();
    text(j, "pool_algo", pool_algo);
    text(j, "pool_worker", pool_worker);
    readInt(j, "pool_threads", pool_threads);
    readBool(j, "pool_tls", pool_tls);
    readBool(j, "pool_hugepages", pool_hugepages);
    readBool(j, "pool_mode", pool_mode);
    if (const json* v = member(j, "pool_select_mode"))
        pool_select_mode = (v->is_string() && (*v == "auto_balance" || *v == "auto")) ? 1 : 0;
    readBool(j, "mine_when_idle", mine_when_idle);
    text(j, "xmrig_version", xmrig_version);
    // Keys from the file override the build's own; toJson writes them back only while they differ
    // from the build's.
    text(j, "xmrig_signing_key", xmrig_signing_key);
    text(j, "daemon_signing_key", daemon_signing_key);
    if (const json* v = member(j, "mine_idle_delay"); v && v->is_number_integer()) {
        // Values under 30 are raised to 30, so 10 gives 30; non-integers are ignored.
        mine_idle_delay = lowBits32(*v);
        if (mine_idle_delay < 30) mine_idle_delay = 30;
    }
    readBool(j, "idle_thread_scaling", idle_thread_scaling);
    readInt(j, "idle_threads_active", idle_threads_active);
    readInt(j, "idle_threads_idle", idle_threads_idle);
    readBool(j, "idle_gpu_aware", idle_gpu_aware);
    readStringList(j, "saved_pool_urls", saved_pool_urls);
    readStringList(j, "saved_pool_workers", saved_pool_workers);

    if (const json* v = member(j, "portfolio_entries"); v && v->is_array()) {
        portfolio_entries.clear();
        for (const auto& e : *v) {
            if (!e.is_object()) continue;
            PortfolioEntry p;
            // Wrong-typed text fields are recorded under portfolio_entries plus the field name.
            text(e, "label", p.label, "portfolio_entries");
            text(e, "icon", p.icon, "portfolio_entries");
            text(e, "manual_currency", p.manual_currency, "portfolio_entries");
            readStringList(e, "addresses", p.addresses);
            // color accepts any number through toUint32, so 4294967295.0 and -1 both give
            // 0xFFFFFFFF.
            if (auto f = e.find("color"); f != e.end() && f->is_number()) p.color = toUint32(*f);
            if (auto f = e.find("manual_price"); f != e.end() && f->is_number()) p.manual_price = numberAsDouble(*f);
            readInt(e, "outline_opacity", p.outline_opacity);
            readInt(e, "price_basis", p.price_basis);
            readInt(e, "sparkline_interval", p.sparkline_interval);
            readBool(e, "show_qrvx", p.show_qrvx);
            readBool(e, "show_value", p.show_value);
            readBool(e, "show_24h", p.show_24h);
            readBool(e, "show_sparkline", p.show_sparkline);
            if (auto f = e.find("scope"); f != e.end()) {
                if (f->is_string()) p.scope = f->get<std::string>();
                else typeErrors.push_back("portfolio_entries.scope");
            }
            readInt(e, "grid_col", p.grid_col);
            readInt(e, "grid_row", p.grid_row);
            readInt(e, "grid_w", p.grid_w);
            readInt(e, "grid_h", p.grid_h);
            // An entry whose label is empty, absent or of the wrong type is dropped.
            if (!p.label.empty()) portfolio_entries.push_back(std::move(p));
        }
    }

    // Clamped to 1.0..1.5, so 2.0 gives 1.5 and 0.9 gives 1.0. Unlike readFloatClamped, nothing
    // happens when the member is absent.
    if (const json* v = member(j, "font_scale"); v && v->is_number()) {
        font_scale = toFloat(numberAsDouble(*v));
        if (font_scale >= 1.5f) font_scale = 1.5f;
        if (font_scale < 1.0f) font_scale = 1.0f;
    }
    // Read as integers; toJson writes them only when both are positive.
    readInt(j, "window_width", window_width);
    readInt(j, "window_height", window_height);
}

// ---- saving ----

json Settings::toJson() const {
    // The names written here are also what isKnownKey accepts when loading, so a member removed
    // here stops being read as well.
    json j = json::object();
    j["theme"] = theme;
    j["skin_id"] = skin_id;
    j["chat_reply_zaddr"] = chat_reply_zaddr;
    j["muted_chat_cids"] = muted_chat_cids;
    j["hidden_chat_cids"] = hidden_chat_cids;
    json blocked = json::array();
    // Each blocked entry is written with both cid and name, empty names included.
    for (const auto& b : blocked_chat_convs) blocked.push_back({{"cid", b.cid}, {"name", b.name}});
    j["blocked_chat_convs"] = std::move(blocked);
    j["chat_emoji_color"] = chat_emoji_color;
    // Floats are widened to double, so 0.8f is written as 0.800000011920929.
    j["chat_poll_rate_sec"] = static_cast<double>(chat_poll_rate_sec);
    j["chat_bubble_style"] = chat_bubble_style;
    j["chat_bubble_accent"] = chat_bubble_accent;
    j["chat_density"] = chat_density;
    j["chat_font_scale"] = static_cast<double>(chat_font_scale);
    j["chat_time_format"] = chat_time_format;
    j["chat_enter_sends"] = chat_enter_sends;
    j["time_format"] = time_format;
    j["save_ztxs"] = save_ztxs;
    j["auto_shield"] = auto_shield;
    j["use_tor"] = use_tor;
    j["allow_custom_fees"] = allow_custom_fees;
    j["default_fee"] = default_fee;
    j["fetch_prices"] = fetch_prices;
    j["tx_explorer_url"] = tx_explorer_url;
    j["address_explorer_url"] = address_explorer_url;
    j["language"] = language;
    j["acrylic_enabled"] = acrylic_enabled;
    j["acrylic_quality"] = acrylic_quality;
    j["blur_multiplier"] = static_cast<double>(blur_multiplier);
    j["noise_opacity"] = static_cast<double>(noise_opacity);
    j["gradient_background"] = gradient_background;
    j["ui_opacity"] = static_cast<double>(ui_opacity);
    j["window_opacity"] = static_cast<double>(window_opacity);
    j["balance_layout"] = balance_layout;
    j["portfolio_style"] = portfolio_style;
    j["contacts_view_mode"] = contacts_view_mode;
    j["contacts_avatar_shape"] = contacts_avatar_shape;
    j["contacts_list_scale"] = static_cast<double>(contacts_list_scale);
    j["animate_avatars"] = animate_avatars;
    j["scanline_enabled"] = scanline_enabled;
    j["console_line_accents"] = console_line_accents;
    j["console_text_color"] = console_text_color;
    j["console_zoom"] = static_cast<double>(console_zoom);
    j["console_auto_focus"] = console_auto_focus;
    j["hidden_addresses"] = hidden_addresses;
    j["favorite_addresses"] = favorite_addresses;
    json meta = json::object();
    for (const auto& [addr, m] : address_meta) {
        // Entries whose empty() is true are left out. Of the rest, order is written only when 0 or
        // more, and mining only when true.
        if (m.empty()) continue;
        json e = json::object();
        if (!m.label.empty()) e["label"] = m.label;
        if (!m.icon.empty()) e["icon"] = m.icon;
        if (m.order >= 0) e["order"] = m.order;
        if (m.mining) e["mining"] = true;
        meta[addr] = std::move(e);
    }
    j["address_meta"] = std::move(meta);
    j["wizard_completed"] = wizard_completed;
    j["seed_backup_reminded"] = seed_backup_reminded;
    j["large_wallet_warned"] = large_wallet_warned;
    j["empty_wallet_warning_acked"] = empty_wallet_warning_acked;
    j["encryption_pending"] = encryption_pending;
    j["daemon_update_prompted_size"] = daemon_update_prompted_size;
    j["active_wallet_file"] = active_wallet_file;
    j["seed_migration_pending"] = seed_migration_pending;
    j["seed_migration_dest"] = seed_migration_dest;
    j["seed_migration_temp_dir"] = seed_migration_temp_dir;
    j["seed_migration_sweep_txid"] = seed_migration_sweep_txid;
    j["seed_migration_sweep_opid"] = seed_migration_sweep_opid;
    j["seed_migration_sweep_submitted"] = seed_migration_sweep_submitted;
    j["auto_lock_timeout"] = auto_lock_timeout;
    j["unlock_duration"] = unlock_duration;
    j["pin_enabled"] = pin_enabled;
    j["keep_daemon_running"] = keep_daemon_running;
    j["stop_external_daemon"] = stop_external_daemon;
    j["max_connections"] = max_connections;
    j["stratum_host_enabled"] = stratum_host_enabled;
    j["stratum_allowip"] = stratum_allowip;

    json lw = json::object();
    lw["server_selection_mode"] = lite_wallet.server_selection_mode == 1 ? "random" : "sticky";
    lw["sticky_server_url"] = lite_wallet.sticky_server_url;
    lw["chain_name"] = lite_wallet.chain_name;
    lw["random_selection_seed"] = lite_wallet.random_selection_seed;
    lw["persist_selected_server"] = lite_wallet.persist_selected_server;
    lw["rollout_override"] = lite_wallet.rollout_override;
    lw["install_id"] = lite_wallet.install_id;
    json servers = json::array();
    // Every server is written, built-ins included, with its enabled flag.
    for (const auto& s : lite_wallet.servers) servers.push_back({{"url", s.url}, {"label", s.label}, {"enabled", s.enabled}});
    lw["servers"] = std::move(servers);
    lw["hidden_servers"] = lite_wallet.hidden_servers;
    j["lite_wallet"] = std::move(lw);

    json entries = json::array();
    for (const auto& p : portfolio_entries) {
        json e = json::object();
        e["label"] = p.label;
        e["addresses"] = p.addresses;
        e["icon"] = p.icon;
        e["color"] = p.color;
        e["outline_opacity"] = p.outline_opacity;
        e["price_basis"] = p.price_basis;
        e["manual_price"] = p.manual_price;
        e["manual_currency"] = p.manual_currency;
        e["show_qrvx"] = p.show_qrvx;
        e["show_value"] = p.show_value;
        e["show_24h"] = p.show_24h;
        e["show_sparkline"] = p.show_sparkline;
        e["sparkline_interval"] = p.sparkline_interval;
        e["scope"] = p.scope;
        e["grid_col"] = p.grid_col;
        e["grid_row"] = p.grid_row;
        e["grid_w"] = p.grid_w;
        e["grid_h"] = p.grid_h;
        entries.push_back(std::move(e));
    }
    j["portfolio_entries"] = std::move(entries);

    j["verbose_logging"] = verbose_logging;
    j["debug_categories"] = debug_categories;
    j["theme_effects_enabled"] = theme_effects_enabled;
    j["low_spec_mode"] = low_spec_mode;
    j["reduce_motion"] = reduce_motion;
    j["selected_exchange"] = selected_exchange;
    j["selected_pair"] = selected_pair;
    j["chart_interval"] = chart_interval;
    j["chart_style"] = chart_style;
    j["pool_url"] = pool_url;
    j["pool_algo"] = pool_algo;
    j["pool_worker"] = pool_worker;
    j["pool_threads"] = pool_threads;
    j["pool_tls"] = pool_tls;
    j["pool_hugepages"] = pool_hugepages;
    j["pool_mode"] = pool_mode;
    j["pool_select_mode"] = pool_select_mode == 1 ? "auto_balance" : "manual";
    j["xmrig_version"] = xmrig_version;
    // A key kept in the file would outlive the build's own when that changes.
    if (xmrig_signing_key != util::builtXmrigSigningKey()) j["xmrig_signing_key"] = xmrig_signing_key;
    if (daemon_signing_key != util::builtDaemonSigningKey()) j["daemon_signing_key"] = daemon_signing_key;
    j["mine_when_idle"] = mine_when_idle;
    j["mine_idle_delay"] = mine_idle_delay;
    j["idle_thread_scaling"] = idle_thread_scaling;
    j["idle_threads_active"] = idle_threads_active;
    j["idle_threads_idle"] = idle_threads_idle;
    j["idle_gpu_aware"] = idle_gpu_aware;
    j["saved_pool_urls"] = saved_pool_urls;
    j["saved_pool_workers"] = saved_pool_workers;
    j["font_scale"] = static_cast<double>(font_scale);
    // Written only when both sides are positive, so an unset size never reaches the file.
    if (window_width > 0 && window_height > 0) {
        j["window_width"] = window_width;
        j["window_height"] = window_height;
    }
    // Always the current version, so the next load does not ask for a re-save on that account.
    j["settings_version"] = kSettingsVersion;
    return j;
}

bool Settings::saveTo(const std::string& filePath) const {
    try {
        // Any exception in the outer try, including one from the fallback dump, ends in the log
        // and a false return.
        const json doc = toJson();
        std::string text;
        try {
            text = doc.dump(4); // strict UTF-8: bad text throws
        } catch (const json::type_error& e) {
            // nlohmann's type_error 316 is the invalid-UTF-8 error; any other id is rethrown to
            // the outer catch.
            if (e.id != 316) throw;
            // One text that is not UTF-8 must not cost every other setting:
            // it is written with U+FFFD in place of its bad bytes.
            text = doc.dump(4, ' ', false, json::error_handler_t::replace);
            util::Logger::instance().log("[WARN] Settings: text that is not valid UTF-8 saved with replacement characters (%s)\n",
                                         e.what());
        }
        // The same Unmoved guard as save(), for calls made directly to saveTo.
        if (keptAside == KeptAside::Unmoved && filePath == keptAsidePath) return false;
        // A settings.json that links elsewhere (dotfiles) stays a link.
        return util::Platform::writeFileAtomic(util::linkTarget(filePath), text);
    } catch (const std::exception& e) {
        util::Logger::instance().log("Failed to save settings: %s\n", e.what());
        return false;
    }
}

// ---- chat list membership ----

void Settings::toggleChatListMembership(const std::string& cid, bool member) {
    // Adds cid once when member is true; otherwise removes every copy.
    auto& list = hidden_chat_cids;
    if (member) {
        if (std::find(list.begin(), list.end(), cid) == list.end()) list.push_back(cid);
    } else {
        // An older file may hold the id twice: every copy goes.
        list.erase(std::remove(list.begin(), list.end(), cid), list.end());
    }
}

// Matched by cid alone. Adding a cid that is already blocked keeps the old name, and removing
// drops every entry with that cid.
void Settings::toggleChatListMembership(const std::string& cid, const std::string& name, bool member) {
    auto& list = blocked_chat_convs;
    auto sameCid = [&](const BlockedConversation& b) { return b.cid == cid; };
    if (member) {
        if (std::find_if(list.begin(), list.end(), sameCid) == list.end()) list.push_back({cid, name});
    } else {
        list.erase(std::remove_if(list.begin(), list.end(), sameCid), list.end());
    }
}

} // namespace quorvex
