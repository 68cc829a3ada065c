// The compact settings window: General, Connection, Wallet and Explorer tabs
// over its own edit copy, then Save and Cancel.
#include "ui/pages/settings/settings_window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "i18n/i18n.h"
#include "main/acrylic.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/pages/settings/settings_page_rules.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/skin_combo.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/error_text.h"

namespace quorvex::ui {

namespace rules = settings_window_rules;

namespace settings_window_rules {

// Clamps to 0..4 and snaps small positive values to zero so a barely moved slider counts as off.
// Acrylic is enabled only above 0.001. Example: 0.1 gives blur 0 and off; 0.2 gives blur 0.2 and
// on; 5 gives blur 4 and on.
BlurValue blurFromSlider(float value) {
    float blur = std::clamp(value, 0.0f, 4.0f);
    if (blur > 0.0f && blur < 0.15f) blur = 0.0f;
    return {blur, blur > 0.001f};
}

float clampNoise(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Both slider captions come from settings_rules::sliderText with the slider's maximum (4 for blur,
// 1 for noise) and "Off" as the zero word.
std::string blurText(float blur) { return settings_rules::sliderText(blur, 4.0f, "Off"); }

std::string noiseText(float noise) { return settings_rules::sliderText(noise, 1.0f, "Off"); }

// An empty code is looked up as "en". A code that is not in the list falls back to index 0, as
// does "en" when it is missing.
int languageIndexOf(const std::string& code, const LanguageList& languages) {
    const std::string wanted = code.empty() ? std::string("en") : code;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].first == wanted) return static_cast<int>(i);
    }
    return 0;
}

// Copies the edit copy into Settings, ready for save. The theme is set from the skin already
// stored on s, not from st.
void applyToSettings(const SettingsWindowState& st, const LanguageList& languages, Settings& s) {
    s.theme = s.skin_id;
    s.fetch_prices = st.fetchPrices;
    s.save_ztxs = st.saveZtxs;
    s.auto_shield = st.autoShield;
    s.use_tor = st.useTor;
    s.allow_custom_fees = st.allowCustomFees;
    // strnlen stops at the buffer size, so a buffer that is not terminated cannot be read past its
    // end.
    s.tx_explorer_url = std::string(st.txExplorerUrl, strnlen(st.txExplorerUrl, sizeof st.txExplorerUrl));
    s.address_explorer_url =
        std::string(st.addressExplorerUrl, strnlen(st.addressExplorerUrl, sizeof st.addressExplorerUrl));
    // An out-of-range index leaves the stored language unchanged.
    if (st.languageIndex >= 0 && static_cast<std::size_t>(st.languageIndex) < languages.size())
        s.language = languages[static_cast<std::size_t>(st.languageIndex)].first;
    s.acrylic_enabled = st.acrylicEnabled;
    s.blur_multiplier = st.blur;
    // Quality is 1 whenever any blur is set and 0 otherwise.
    s.acrylic_quality = st.blur > 0.001f ? 1 : 0;
    // Only turning reduced transparency on writes opacity, as 1.0. Leaving it off keeps the
    // previous ui_opacity.
    if (st.reduceTransparency) s.ui_opacity = 1.0f;
    s.gradient_background = st.simpleBackground;
    s.noise_opacity = st.noiseOpacity;
}

// Throws the library's type_error with id 302, which nlohmann::json raises for a value of the
// wrong type, carrying the reply's type name.
[[noreturn]] void notAnObject(const nlohmann::json& reply) {
    throw nlohmann::json::type_error::create(302, std::string("type must be object, but is ") + reply.type_name(),
                                             &reply);
}

// A non-object reply throws. A missing version gives "unknown", a string is returned as is, and a
// number is written in decimal; any other type throws from get<long long>.
std::string versionText(const nlohmann::json& reply) {
    if (!reply.is_object()) notAnObject(reply);
    const auto it = reply.find("version");
    if (it == reply.end()) return "unknown";
    if (it->is_string()) return it->get<std::string>();
    return std::to_string(it->get<long long>());
}

namespace {
// A missing key gives 0, a bool gives 1 or 0, and a float is cut toward zero (12.9 becomes 12).
// Anything else goes through get<long long>, which throws for a string.
long long heightMember(const nlohmann::json& reply, const char* key) {
    const auto it = reply.find(key);
    if (it == reply.end()) return 0;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_number_float()) return static_cast<long long>(it->get<double>());
    return it->get<long long>();
}
}  // namespace

// A non-object reply throws. Otherwise each missing height reads as 0, so an empty object gives
// the range 0 to 0.
RescanRange rescanRange(const nlohmann::json& reply) {
    if (!reply.is_object()) notAnObject(reply);
    return {heightMember(reply, "start_height"), heightMember(reply, "stop_height")};
}

}  // namespace settings_window_rules

namespace {

using util::tr;
using json = nlohmann::json;

constexpr const char* kSection = "dialogs.settings";
constexpr const char* kCustomMark = "\xEE\x90\xA9";  // U+E429
constexpr const char* kRefresh = "\xEE\x97\x95";     // U+E5D5
constexpr ImU32 kCustomMarkColour = IM_COL32(102, 204, 255, 255);

// The single edit copy shared by every function in this file. It is built on first use and lives
// until exit.
SettingsWindowState& record() {
    static SettingsWindowState r;
    return r;
}

// Copies at most size - 1 bytes and always writes a terminator, so size must be at least 1.
// Example: size 8 and "abcdefghij" leave "abcdefg".
void copyInto(char* buffer, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Writes through a volatile pointer so the zeroing is kept even when the buffer is reset or left
// unused right afterwards.
void wipeBuffer(char* buffer, std::size_t size) {
    volatile char* p = buffer;
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// Uses the schema font named by the style and falls back to the typography button font when it
// does not resolve.
ImFont* buttonFont(const ButtonStyle& style) {
    ImFont* font = UISchema::instance().resolveFont(style.font);
    return font ? font : Typography::instance().getFont(TypeStyle::Button);
}

// Draws dimmed wrapped help text, indented by two spaces unless indent is false.
void note(const char* key, bool indent = true) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (indent)
        ImGui::TextWrapped("  %s", tr(key));
    else
        ImGui::TextWrapped("%s", tr(key));
    ImGui::PopStyleColor();
}

void gapLine() {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
}

void heading(const char* key) { ImGui::TextUnformatted(tr(key)); }

// A label, then the control at x with the given width.
void rowLabel(const char* key, float x, float width) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(key));
    ImGui::SameLine(x);
    ImGui::SetNextItemWidth(width);
}

// The '##' suffix keeps the checkbox id the same when the language changes. Returns true only on
// the frame the value flips.
bool checkbox(const char* key, const char* id, bool* value) {
    const std::string label = std::string(tr(key)) + "##" + id;
    const bool changed = ImGui::Checkbox(label.c_str(), value);
    observeSettingsItem(id);
    return changed;
}

bool iconButton(const char* glyph, const char* id) {
    ImFont* icons = IconFont(IconSize::Small);
    const std::string label = std::string(glyph) + "##" + id;
    return GlassButton(label.c_str(), ImVec2(0.0f, 0.0f), icons);
}

// Unlike most fields in this window, a theme change is applied and saved at once. Cancel restores
// savedSkinId to undo it.
void themeRow(App* app, float x, float width) {
    SkinManager& skins = SkinManager::instance();
    const SkinInfo* active = skins.findById(skins.activeSkinId());
    // When the active id matches no known skin, the preview shows a fixed name.
    const std::string preview = active ? active->name : std::string("Quorvex");
    rowLabel("theme", x, width);
    if (ImGui::BeginCombo("##Theme", preview.c_str())) {
        const std::string picked = SkinComboItems(skins, tr("settings_builtin"), tr("settings_custom"),
                                                  tr("swin_invalid_suffix"), ImGui::GetStyle().ItemSpacing.y);
        ImGui::EndCombo();
        // picked is empty unless the user chose an entry this frame.
        if (!picked.empty()) {
            // Stored whatever the activation says; the skin manager logs a refusal.
            skins.setActiveSkin(picked);
            if (app && app->settings) {
                app->settings->skin_id = picked;
                app->settings->save();
            }
        }
    } else if (ImGui::IsItemHovered()) {
        Tooltip("%s", tr("tt_theme_hotkey"));
    }
    // Skins that are not shipped with the app get a coloured marker with its own tooltip.
    if (active && !active->shipped) {
        ImGui::SameLine();
        ImFont* icons = IconFont(IconSize::Small);
        if (icons) ImGui::PushFont(icons, FontDrawSize(icons));
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kCustomMarkColour), "%s", kCustomMark);
        if (icons) ImGui::PopFont();
        if (ImGui::IsItemHovered()) Tooltip("%s", tr("tt_custom_theme"));
    }
    ImGui::SameLine();
    // Rescans the skins and confirms with a notice. The list inside the combo picks up the change
    // when it is next opened.
    const bool refresh = iconButton(kRefresh, "swin_refresh");
    themeFolderTooltipOnHover();
    if (refresh) {
        skins.refresh();
        NotificationManager::instance().info(tr("swin_theme_list_refreshed"));
    }
}

// Clamping keeps the preview index valid. With no languages, max(count - 1, 0) keeps the clamp
// bounds ordered at 0..0 and the preview is empty.
void languageRow(SettingsWindowState& st, float x, float width) {
    util::I18n& i18n = util::I18n::instance();
    const auto& languages = i18n.getAvailableLanguages();
    const int count = static_cast<int>(languages.size());
    const int current = std::clamp(st.languageIndex, 0, std::max(count - 1, 0));
    rowLabel("language", x, width);
    const char* preview = count > 0 ? languages[static_cast<std::size_t>(current)].second.c_str() : "";
    // With the combo closed nothing below runs.
    if (!ImGui::BeginCombo("##Language", preview, ImGuiComboFlags_HeightLargest)) return;
    int picked = -1;
    for (int i = 0; i < count; ++i) {
        ImGui::PushID(i);
        if (ImGui::Selectable(languages[static_cast<std::size_t>(i)].second.c_str(), i == current)) picked = i;
        if (i == current) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::EndCombo();
    if (picked < 0) return;
    // Shown at once; stored by Save.
    i18n.loadLanguage(languages[static_cast<std::size_t>(picked)].first);
    st.languageIndex = picked;
}

// The sliders and appearance checkboxes take effect immediately through ImGuiAcrylic and
// SkinManager but change only the edit copy. They are written to Settings only on Save.
void generalTab(App* app, SettingsWindowState& st) {
    UISchema& schema = UISchema::instance();
    const float x = schema.label(kSection, "label").position;
    const float width = schema.combo(kSection, "combo").width;

    themeRow(app, x, width);
    ImGui::Spacing();
    languageRow(st, x, width);
    note("settings_language_note");

    gapLine();
    heading("settings_visual_effects");
    ImGui::Spacing();

    rowLabel("settings_acrylic_level", x, width);
    // After a drag, the value is passed through blurFromSlider, so a tiny blur is snapped to 0 and
    // acrylic turns off with it.
    if (SliderValueBesideThumb("##AcrylicBlur", &st.blur, 0.0f, 4.0f, rules::blurText(st.blur),
                               ImGuiSliderFlags_AlwaysClamp)) {
        const rules::BlurValue v = rules::blurFromSlider(st.blur);
        st.blur = v.blur;
        st.acrylicEnabled = v.acrylicEnabled;
        ImGuiAcrylic::SetBlurFromSlider(st.blur);
    }
    observeSettingsItem("AcrylicBlur");
    note("tt_blur");
    ImGui::Spacing();

    rowLabel("settings_noise_opacity", x, width);
    if (SliderValueBesideThumb("##NoiseOpacity", &st.noiseOpacity, 0.0f, 1.0f, rules::noiseText(st.noiseOpacity),
                               ImGuiSliderFlags_AlwaysClamp)) {
        st.noiseOpacity = rules::clampNoise(st.noiseOpacity);
        ImGuiAcrylic::SetNoiseOpacity(st.noiseOpacity);
    }
    observeSettingsItem("NoiseOpacity");
    note("tt_noise");
    ImGui::Spacing();

    if (checkbox("settings_reduce_transparency", "reduce_trans", &st.reduceTransparency))
        ImGuiAcrylic::SetReducedTransparency(st.reduceTransparency);
    note("settings_solid_colors_desc");
    ImGui::Spacing();
    if (checkbox("simple_background", "simple_bg", &st.simpleBackground))
        SkinManager::instance().setGradientMode(st.simpleBackground);
    note("settings_gradient_desc");

    gapLine();
    heading("settings_privacy");
    ImGui::Spacing();
    // These checkboxes edit only the edit copy; applyToSettings stores them on Save.
    checkbox("settings_save_shielded_local", "save_ztx_w", &st.saveZtxs);
    note("settings_save_shielded_desc");
    ImGui::Spacing();
    checkbox("settings_auto_shield_funds", "auto_shld_w", &st.autoShield);
    note("settings_auto_shield_desc");
    ImGui::Spacing();
    checkbox("settings_use_tor_network", "tor_w", &st.useTor);
    note("settings_tor_desc");

    gapLine();
    heading("settings_other");
    ImGui::Spacing();
    checkbox("custom_fees", "fees_w", &st.allowCustomFees);
    checkbox("fetch_prices", "prices_w", &st.fetchPrices);
}

// Shows an error notice made of the translated prefix plus the RPC error text.
void notifyFailure(const char* key, const std::string& error) {
    NotificationManager::instance().error(util::prefixedError(tr(key), error));
}

// Main thread, on the main client: the frame waits for the node's answer.
void testConnection(App* app) {
    if (!app || !app->rpcClient) {
        NotificationManager::instance().error(tr("swin_rpc_client_not_initialized"));
        return;
    }
    // The call-source label lives for this scope, so it covers the getInfo call below.
    const rpc::ScopedCallSource source("Settings / Test connection");
    app->rpcClient->getInfo([](const json& result, const std::string& error) {
        if (!error.empty()) {
            notifyFailure("swin_connection_failed", error);
            return;
        }
        // A reply of the wrong shape throws; the client hands that to the
        // error branch above.
        NotificationManager::instance().success(std::string(tr("swin_connection_successful")) +
                                                rules::versionText(result));
    });
}

void rescan(App* app) {
    if (!app || !app->rpcClient) {
        NotificationManager::instance().error(tr("swin_rpc_client_not_initialized"));
        return;
    }
    // On success the notice reports the start and stop heights from the reply, and a height that
    // is missing shows as 0.
    app->rpcClient->rescan(0, [](const json& result, const std::string& error) {
        if (!error.empty()) {
            notifyFailure("swin_rescan_failed", error);
            return;
        }
        const rules::RescanRange range = rules::rescanRange(result);
        NotificationManager::instance().success(std::string(tr("swin_rescan_started_from_block")) +
                                                std::to_string(range.start) + tr("swin_rescan_to") +
                                                std::to_string(range.stop));
    });
}

void connectionTab(App* app, SettingsWindowState& st) {
    UISchema& schema = UISchema::instance();
    const float x = schema.label(kSection, "connection-label").position;
    const float width = schema.combo(kSection, "combo").width;
    heading("settings_rpc_connection");
    note("settings_configure_rpc", false);
    gapLine();
    rowLabel("rpc_host", x, width);
    // InputText edits the fixed buffer in place and never writes past sizeof of the field.
    ImGui::InputText("##RPCHost", st.rpcHost, sizeof st.rpcHost);
    rowLabel("rpc_port", x, schema.input(kSection, "port-input").width);
    ImGui::InputText("##RPCPort", st.rpcPort, sizeof st.rpcPort);
    ImGui::Spacing();
    rowLabel("rpc_user", x, width);
    ImGui::InputText("##RPCUser", st.rpcUser, sizeof st.rpcUser);
    rowLabel("rpc_pass", x, width);
    // The Password flag masks the typed characters on screen.
    ImGui::InputText("##RPCPassword", st.rpcPassword, sizeof st.rpcPassword, ImGuiInputTextFlags_Password);
    gapLine();
    note("settings_rpc_note", false);
    ImGui::Spacing();
    const bool test = GlassButton(tr("test_connection"), ImVec2(0.0f, 0.0f), UISchema::instance().resolveFont("button"));
    observeSettingsItem("test_connection");
    if (test) testConnection(app);
}

// The file name comes from settings and is reduced to its last component. Example: "../x/w.dat"
// becomes "w.dat". An empty or missing name becomes "wallet.dat".
std::string walletFilePath(const App* app) {
    std::string name = app && app->settings ? app->settings->active_wallet_file : std::string();
    // Only a name inside the data folder: this path is shown, never formed elsewhere.
    name = std::filesystem::path(name).filename().string();
    if (name.empty()) name = "wallet.dat";
    // The name is appended straight to the data directory string, with no separator added.
    return util::Platform::getDaemonDataDir() + name;
}

void walletTab(App* app, SettingsWindowState& st) {
    const ButtonStyle style = UISchema::instance().button(kSection, "wallet-button");
    ImFont* font = buttonFont(style);
    heading("settings_wallet_maintenance");
    gapLine();
    const bool rescanClicked = GlassButton(tr("rescan"), ImVec2(style.width, 0.0f), font);
    observeSettingsItem("rescan");
    if (rescanClicked) rescan(app);
    ImGui::SameLine();
    note("settings_rescan_desc");
    ImGui::Spacing();
    const std::string clearLabel = std::string(tr("settings_clear_ztx_long")) + "##swin_clear";
    if (GlassButton(clearLabel.c_str(), ImVec2(style.width, 0.0f), font)) st.confirmClearHistory = true;
    observeSettingsItem("swin_clear");
    ImGui::SameLine();
    note("settings_clear_ztx_desc");

    gapLine();
    heading("settings_wallet_info");
    ImGui::Spacing();
    const std::string path = walletFilePath(app);
    // A size of 0 is treated as not found, so an empty file shows the not-found note.
    const std::uint64_t size = util::Platform::getFileSize(path);
    if (size != 0)
        ImGui::TextWrapped(tr("settings_wallet_file_size"), util::Platform::formatFileSize(size).c_str());
    else
        note("settings_wallet_not_found", false);
    observeSettingsItem("wallet_size");
    // The translated text is used as the format string, with the path filling its %s.
    ImGui::TextWrapped(tr("settings_wallet_location"), path.c_str());
    observeSettingsItem("wallet_location");
}

void explorerTab(SettingsWindowState& st) {
    heading("settings_block_explorer_urls");
    note("settings_configure_explorer", false);
    gapLine();
    heading("transaction_url");
    // A width of -1 stretches the field to the right edge of the window.
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("##TxExplorer", st.txExplorerUrl, sizeof st.txExplorerUrl);
    observeSettingsItem("TxExplorer");
    heading("address_url");
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("##AddrExplorer", st.addressExplorerUrl, sizeof st.addressExplorerUrl);
    ImGui::Spacing();
    note("settings_explorer_hint", false);
}

// The height of the Save and Cancel row with the line above it, as last drawn.
float g_footerHeight = 0.0f;

// The open tab's content scrolls within the room the window leaves it, so
// Save and Cancel stay whole on a short screen.
void beginTabBody() {
    // The footer height measured on the previous frame is used. Before the first measurement,
    // three frame rows stand in for it.
    const float footer = g_footerHeight > 0.0f ? g_footerHeight : 3.0f * ImGui::GetFrameHeightWithSpacing();
    const float above = ImGui::GetCursorScreenPos().y - ImGui::GetWindowPos().y;
    // Room is the viewport height minus a 32 px margin, the space above the cursor, the footer and
    // the window padding. Example: 800 - 32 - 120 - 60 - 8 = 580.
    const float room = ImGui::GetMainViewport()->Size.y - 32.0f - above - footer - ImGui::GetStyle().WindowPadding.y;
    // The limit never drops below four frame heights, so the tab stays usable on a very short
    // screen.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, std::max(room, 4.0f * ImGui::GetFrameHeight())));
    // AutoResizeY lets the child grow to fit its content up to that limit; beyond it, the content
    // scrolls. endTab closes the child.
    ImGui::BeginChild("##swin_body", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY);
}

// Returns true when the tab is selected, after opening its scrolling body. Only then must the
// caller call endTab.
bool tab(const char* key, const char* id) {
    // The '###' makes the id ignore the translated text, so the selected tab stays the same after
    // a language change.
    const std::string label = std::string(tr(key)) + "###" + id;
    const bool open = ImGui::BeginTabItem(label.c_str());
    observeSettingsItem(id);
    if (open) {
        ImGui::Spacing();
        beginTabBody();
    }
    return open;
}

// Closes the body child from beginTabBody before the tab item, in the reverse of the order they
// were opened.
void endTab() {
    ImGui::EndChild();
    ImGui::EndTabItem();
}

// Copies the edit copy into Settings and writes it. The window closes only after a successful
// write.
void save(App* app, SettingsWindowState& st, bool* open) {
    Settings* settings = app ? app->settings.get() : nullptr;
    if (settings) {
        rules::applyToSettings(st, util::I18n::instance().getAvailableLanguages(), *settings);
        if (!settings->save()) {
            // Not written: say so and keep the edits on screen.
            NotificationManager::instance().error(std::string(tr("seed_backup_save_failed")) + settings->path);
            return;
        }
    }
    NotificationManager::instance().success(tr("swin_settings_saved"));
    *open = false;
}

// Reloads the edit copy from Settings, which drops the unsaved edits that loadSettingsWindowState
// covers. It also restores and stores the skin that was active when the copy was loaded.
void cancel(App* app, bool* open) {
    Settings* settings = app ? app->settings.get() : nullptr;
    loadSettingsWindowState(settings);
    const std::string& saved = settingsWindowState().savedSkinId;
    if (settings && !saved.empty()) {
        SkinManager::instance().setActiveSkin(saved);
        settings->skin_id = saved;
        settings->save();
    }
    *open = false;
}

// Reports success when the file was cleared or did not exist; otherwise it shows the info notice.
void clearHistory() {
    const std::string dir = util::Platform::getDaemonDataDir();
    std::error_code ec;
    // Nothing to delete is as good as deleted here.
    const bool missing = !std::filesystem::exists(std::filesystem::path(dir) / "ztx_history.json", ec);
    if (missing || clearShieldedHistoryFile(dir))
        NotificationManager::instance().success(tr("swin_ztx_history_cleared"));
    else
        NotificationManager::instance().info(tr("swin_no_history_file_found"));
}

}  // namespace

// Gives other code access to the same shared edit copy.
SettingsWindowState& settingsWindowState() { return record(); }

// Zeroes the password before the struct is replaced, then reassigns every field from a
// default-constructed state.
void resetSettingsWindowState() {
    wipeBuffer(record().rpcPassword, sizeof record().rpcPassword);
    record() = SettingsWindowState{};
}

// Fills the fields held in Settings and marks the copy loaded. The RPC and acrylic fields are left
// as they are. A null pointer leaves everything unchanged.
void loadSettingsWindowState(const Settings* s) {
    if (!s) return;
    SettingsWindowState& st = record();
    st.savedSkinId = s->skin_id;
    st.saveZtxs = s->save_ztxs;
    st.autoShield = s->auto_shield;
    st.useTor = s->use_tor;
    st.allowCustomFees = s->allow_custom_fees;
    st.fetchPrices = s->fetch_prices;
    copyInto(st.txExplorerUrl, sizeof st.txExplorerUrl, s->tx_explorer_url);
    copyInto(st.addressExplorerUrl, sizeof st.addressExplorerUrl, s->address_explorer_url);
    st.languageIndex = rules::languageIndexOf(s->language, util::I18n::instance().getAvailableLanguages());
    // Set so that RenderSettingsWindow does not reload the copy, and discard edits, on every
    // frame.
    st.loaded = true;
}

// A null open pointer draws nothing. The clear-history confirm and the password wipe run even
// while the window is closed.
void RenderSettingsWindow(App* app, bool* open) {
    if (!open) return;
    SettingsWindowState& st = record();
    if (*open) {
        Settings* settings = app ? app->settings.get() : nullptr;
        // Loads the copy only on the first open with settings available. The visual fields are
        // read from the live renderer and skin manager, not from Settings.
        if (!st.loaded && settings) {
            loadSettingsWindowState(settings);
            st.acrylicEnabled = ImGuiAcrylic::IsEnabled();
            st.blur = std::clamp(ImGuiAcrylic::GetBlurAmount(), 0.0f, 4.0f);
            st.noiseOpacity = rules::clampNoise(ImGuiAcrylic::GetNoiseOpacity());
            st.reduceTransparency = ImGuiAcrylic::IsReducedTransparency();
            st.simpleBackground = SkinManager::instance().gradientMode();
        }

        UISchema& schema = UISchema::instance();
        OverlayDialogSpec spec;
        spec.title = tr("settings");
        spec.open = open;
        const float width = schema.window(kSection, "window").width;
        // Falls back to 600 px when the schema gives no width.
        spec.maxWidth = width > 0.0f ? width : 600.0f;
        spec.scrimAlpha = 0.94f;
        spec.provisionalHeight = 0.85f;
        if (BeginOverlayDialog(spec)) {
            if (ImGui::BeginTabBar("SettingsTabs")) {
                if (tab("general", "swin_general")) {
                    generalTab(app, st);
                    endTab();
                }
                if (tab("settings_connection", "swin_connection")) {
                    connectionTab(app, st);
                    endTab();
                }
                if (tab("wallet", "swin_wallet")) {
                    walletTab(app, st);
                    endTab();
                }
                if (tab("explorer", "swin_explorer")) {
                    explorerTab(st);
                    endTab();
                }
                ImGui::EndTabBar();
            }
            // The cursor height here is compared with the height after the buttons to measure the
            // footer for beginTabBody on the next frame.
            const float footerTop = ImGui::GetCursorPosY();
            gapLine();
            const ButtonStyle saveStyle = schema.button(kSection, "save-button");
            const ButtonStyle cancelStyle = schema.button(kSection, "cancel-button");
            const bool saveClicked = GlassButton(tr("save"), ImVec2(saveStyle.width, 0.0f), buttonFont(saveStyle));
            observeSettingsItem("swin_save");
            ImGui::SameLine();
            const bool cancelClicked =
                GlassButton(tr("cancel"), ImVec2(cancelStyle.width, 0.0f), buttonFont(cancelStyle));
            observeSettingsItem("swin_cancel");
            g_footerHeight = ImGui::GetCursorPosY() - footerTop;
            EndOverlayDialog();
            // Save and Cancel act only after EndOverlayDialog, so closing the window never cuts
            // the dialog's Begin/End pair short.
            if (saveClicked) save(app, st, open);
            if (cancelClicked) cancel(app, open);
        }
    }

    // The confirm is drawn outside the open block, so it stays up even after the window has
    // closed. The history is cleared only on the frame the user confirms.
    if (st.confirmClearHistory) {
        bool confirmed = false;
        renderClearZtxConfirm(&st.confirmClearHistory, "settings_clearztx", &confirmed);
        if (confirmed) clearHistory();
    }
    // Typed for this run only; gone once the window is.
    if (!*open) wipeBuffer(st.rpcPassword, sizeof st.rpcPassword);
}

}  // namespace quorvex::ui
