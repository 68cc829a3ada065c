// The settings page's Node & Security tab: the node's data folder and the
// wallet file's size, the detected RPC connection, the wallet's encryption,
// auto-lock and PIN, the node programs with update and reinstall, node
// maintenance, pool hosting and, last, the debug section.
#include "ui/pages/settings/settings_node_tab.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/settings/settings_node_rules.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/error_text.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace rules = settings_node;

// Section of the UI schema that holds this tab's sizes.
constexpr const char* kSection = "components.settings-page";
constexpr ImVec4 kGreen(0.3f, 1.0f, 0.5f, 1.0f);
constexpr ImVec4 kOrange(1.0f, 0.7f, 0.3f, 1.0f);
constexpr ImVec4 kExposeWarn(0.95f, 0.75f, 0.25f, 1.0f);

float schemaOr(const char* key, float fallback) {
    const float v = UISchema::instance().get(kSection, key).size;
    // A missing or non-positive schema size counts as unset, so the fallback is used.
    return v > 0.0f ? v : fallback;
}

void tooltipOnHover(const char* key) {
    // AllowWhenDisabled keeps tooltips working over disabled pills, which is where a user most
    // needs the reason.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Tooltip("%s", tr(key));
}

void textColoured(ImU32 colour, const char* text, bool wrapped = false) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    if (wrapped) ImGui::TextWrapped("%s", text);
    else ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

void sectionGap() { ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingMd * Layout::densityScale())); }

// Pills of one section on a line while they fit, 8 dp apart.
class PillFlow {
public:
    // The gap is 8 dp scaled by the effective UI scale; used_ starts at 0 so the first pill always
    // begins a line.
    explicit PillFlow(float width) : width_(width), gap_(8.0f * Layout::currentEffectiveScale()) {}
    bool pill(const char* id, const char* labelKey, const char* icon, int variant, bool enabled,
              const char* tooltipKey) {
        const std::string label = std::string(tr(labelKey)) + id;
        // The width is measured before drawing, so the line decision is made before the pill
        // exists.
        const float w = pillButtonWidth(label.c_str(), icon);
        // Example with width 400, gap 8: used 150 and a 120 px pill give 278 ≤ 400, same line; a
        // further 130 px pill gives 416 > 400, so it starts a new line and used becomes 130.
        if (used_ > 0.0f && used_ + gap_ + w <= width_) {
            ImGui::SameLine(0.0f, gap_);
            used_ += gap_ + w;
        } else {
            // The first pill, or one that does not fit, is left to ImGui's default layout, which
            // puts it on the next line.
            used_ = w;
        }
        ImGui::BeginDisabled(!enabled);
        const bool clicked = PillButton(id, tr(labelKey), icon, variant);
        ImGui::EndDisabled();
        observeSettingsItem(id);
        tooltipOnHover(tooltipKey);
        // A click on a disabled pill is never reported, even if PillButton returned true.
        return clicked && enabled;
    }

private:
    float width_;
    float gap_;
    float used_ = 0.0f;
};

bool ownsNode(const App* app) {
    // The wallet owns the node only when it runs the embedded daemon and the controller does not
    // report an external one; a missing controller counts as owned.
    return app->useEmbeddedDaemon && !(app->daemonController && app->daemonController->isExternalDaemon());
}

rules::MaintenanceFacts maintenanceFacts(const App* app, const SettingsNodeTabState& tab) {
    rules::MaintenanceFacts f;
    f.connected = app->walletState.connected;
    // A null client reads as not connected rather than being dereferenced.
    f.clientConnected = app->rpcClient && app->rpcClient->isConnected();
    f.hasWorker = app->rpcWorker != nullptr;
    f.ownsNode = ownsNode(app);
    f.bundledAvailable = tab.bundled.available;
    return f;
}

std::string walletFilePath(const App* app) {
    // A null settings object means no active name, so the default file name is used.
    const std::string name = rules::walletFileName(app->settings ? app->settings->active_wallet_file : std::string());
    // The wallet file is looked for inside the node's data folder.
    return (std::filesystem::path(util::Platform::getDaemonDataDir()) / name).string();
}

void readWalletSize(const App* app, SettingsNodeTabState& tab) {
    tab.walletBytes = rules::walletFileBytes(walletFilePath(app));
}

void readBinaryInfo(SettingsNodeTabState& tab) {
    // Both infos are read together and the loaded flag is set, so the tab does not read them again
    // each frame.
    tab.installed = EmbeddedResources::getInstalledDaemonInfo();
    tab.bundled = EmbeddedResources::getBundledDaemonInfo();
    tab.binaryInfoLoaded = true;
}

// getinfo on the worker; the answer is a toast.
void testConnection(App* app, const SettingsNodeTabState& tab) {
    // Without a connected client and a worker, the user gets a warning toast at once and nothing
    // is posted.
    if (!rules::connectionTestRuns(maintenanceFacts(app, tab))) {
        NotificationManager::instance().warning(tr("settings_not_connected"),
                                                notificationDuration("duration-warning", 3.5f));
        return;
    }
    // The raw client pointer is captured for the worker job; the job returns a callback that shows
    // the toast.
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client]() -> rpc::RPCWorker::MainThreadCallback {
        // Labels the RPC call with its origin for as long as the job's scope lasts.
        rpc::ScopedCallSource source("Settings / Test connection");
        try {
            // The answer is discarded; success only means the call returned without throwing.
            client->call("getinfo", nlohmann::json::array());
            return [] {
                NotificationManager::instance().success(tr("settings_rpc_ok"),
                                                        notificationDuration("duration-success", 2.5f));
            };
        } catch (const std::exception& e) {
            // The message is built in the job and captured by value, so the callback keeps no
            // reference to the exception.
            std::string message = util::prefixedError(tr("settings_rpc_error_prefix"), e.what());
            return [message] {
                NotificationManager::instance().error(message, notificationDuration("duration-error", 4.0f));
            };
        }
    });
}

// ---- Node ----

void drawDataFolderRow(float width) {
    const ColorScheme& cs = GetColorScheme();
    const float dp = Layout::currentEffectiveScale();
    const std::string dir = util::Platform::getDaemonDataDir();
    ImGui::TextUnformatted(tr("settings_data_dir"));
    ImGui::SameLine();

    const float button = ImGui::GetFrameHeight();
    // Space for the path is the column width minus what the label used (cursor x made relative to
    // the content start), the copy button and one spacing; never less than 40 dp.
    const float room = std::max(40.0f * dp, width - ImGui::GetCursorPosX() + ImGui::GetWindowContentRegionMin().x -
                                                button - ImGui::GetStyle().ItemSpacing.x);
    ImFont* font = ImGui::GetFont();
    // The middle of a long path is cut so both its start and its end stay visible.
    const std::string shown = truncateMiddle(util::Platform::shownPath(dir), font, ImGui::GetFontSize(), room);
    const ImVec2 size = ImGui::CalcTextSize(shown.c_str());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The clickable area matches the shown text; at least 1 px wide so an empty string still makes
    // a valid item.
    const bool clicked = ImGui::InvisibleButton("##datadir", ImVec2(std::max(size.x, 1.0f), size.y));
    observeSettingsItem("##datadir");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Drawn on the draw list in the primary colour so the path looks like a link, with an
    // underline on hover.
    dl->AddText(at, cs.primary, shown.c_str());
    if (ImGui::IsItemHovered()) {
        dl->AddLine(ImVec2(at.x, at.y + size.y), ImVec2(at.x + size.x, at.y + size.y), cs.primary, 1.0f);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // The tooltip shows the full, untruncated path.
        Tooltip("%s\n%s", util::Platform::shownPath(dir).c_str(), tr("tt_open_dir"));
    }
    if (clicked) util::Platform::openFolder(dir);

    ImGui::SameLine();
    const ImVec2 copyAt = ImGui::GetCursorScreenPos();
    // A square button as tall as a frame, drawn by hand below.
    const bool copy = ImGui::InvisibleButton("##copydir", ImVec2(button, button));
    observeSettingsItem("##copydir");
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        dl->AddRectFilled(copyAt, ImVec2(copyAt.x + button, copyAt.y + button), withAlphaByte(cs.onSurface, 0x1e),
                          4.0f * dp);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr("copy"));
    }
    ImFont* icon = IconFont(IconSize::Small);
    const char* glyph = "\xEE\x85\x8D";  // U+E14D
    const ImVec2 g = CalcTextSizeIn(icon, glyph);
    // The glyph is centred in the square from its measured size.
    dl->AddText(icon, FontDrawSize(icon), ImVec2(copyAt.x + (button - g.x) * 0.5f, copyAt.y + (button - g.y) * 0.5f),
                cs.onSurfaceMedium, glyph);
    // The full folder path is copied, not the truncated text.
    if (copy) ImGui::SetClipboardText(dir.c_str());
}

void drawNodeSection(const SettingsNodeTabState& tab, float width) {
    settingsCardHeading("node");
    drawDataFolderRow(width);

    ImGui::TextUnformatted(tr("settings_wallet_size_label"));
    ImGui::SameLine();
    // Zero covers a missing file, a non-regular entry and an empty file alike.
    if (tab.walletBytes == 0) {
        ImGui::TextDisabled("%s", tr("settings_not_found"));
    } else {
        ImGui::TextUnformatted(util::Platform::formatFileSize(tab.walletBytes).c_str());
    }
    observeSettingsItem("wallet_size");

    PillFlow pills(width);
    // Warning, text and consolidate pill appear only above the size limit.
    if (rules::walletSizeWarns(tab.walletBytes)) {
        textColoured(GetColorScheme().warning, tr("wallet_size_warn"), true);
        observeSettingsItem("wallet_size_warn");
        tooltipOnHover("tt_wallet_size_warn");
        if (pills.pill("##walletconsolidate", "wallet_size_consolidate", "\xEE\x82\xB3", PillNeutral, true, "tt_merge"))
            ShieldDialog::openConsolidate();
        // A new flow after the consolidate pill makes the folder pills start on their own line
        // below it.
        pills = PillFlow(width);
    }
    if (pills.pill("##openapp", "settings_open_app_dir", "\xEE\x8B\x87", PillNeutral, true, "tt_open_app_dir"))
        util::Platform::openFolder(util::Platform::getAppDataPath());
    if (pills.pill("##opendata", "settings_open_data_dir", "\xEE\x8B\x88", PillNeutral, true, "tt_open_data_dir"))
        util::Platform::openFolder(util::Platform::getDaemonDataDir());
}

// ---- RPC connection ----

// A label at x and its read-only field after the column's widest label.
void readOnlyField(const char* labelKey, const char* id, char* buf, std::size_t size, float x, float labelWidth,
                   float fieldWidth, const char* tooltipKey, bool masked) {
    // x is window-relative, like the cursor position it sets.
    ImGui::SetCursorPosX(x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(labelKey));
    // Window-relative like x: an offset given to SameLine would count from the card's group.
    ImGui::SameLine();
    ImGui::SetCursorPosX(x + labelWidth);
    ImGui::SetNextItemWidth(fieldWidth);
    if (masked) {
        // The password field is read-only and masked, drawn through the secret input widget.
        SecretInputText(id, buf, size, ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_Password);
    } else {
        ImGui::InputText(id, buf, size, ImGuiInputTextFlags_ReadOnly);
    }
    observeSettingsItem(id);
    tooltipOnHover(tooltipKey);
}

void copyCut(char* dst, std::size_t size, const std::string& src) {
    const std::size_t n = std::min(src.size(), size - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

void drawRpcSection(App* app, SettingsPageState& st, float width) {
    // The toggle only reports a click; the open flag is flipped here and kept in the page state.
    if (settingsSectionToggle("##RpcToggle", "rpc_connection", st.rpcDetailsOpen, "tt_rpc_toggle", width)) {
        st.rpcDetailsOpen = !st.rpcDetailsOpen;
    }
    if (!st.rpcDetailsOpen) return;

    const rpc::ConnectionConfig& config = app->connectionConfig;
    // Refilled from the App's connection config on every frame the section is open, so the fields
    // always mirror the config and edits have nowhere to go.
    copyCut(st.rpcHost, sizeof st.rpcHost, config.host);
    copyCut(st.rpcPort, sizeof st.rpcPort, config.port);
    copyCut(st.rpcUser, sizeof st.rpcUser, config.rpcuser);
    st.plaintextRemote = config.isPlaintextRemote();

    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Two equal columns separated by one item spacing.
    const float half = (width - spacing) * 0.5f;
    // Each column's labels share the width of its wider label plus a spacing, so host and user
    // fields, and port and password fields, line up.
    const auto labelWidth = [&](const char* a, const char* b) {
        return std::max(ImGui::CalcTextSize(tr(a)).x, ImGui::CalcTextSize(tr(b)).x) + spacing;
    };
    const float leftLabel = labelWidth("rpc_host", "rpc_user");
    const float rightLabel = labelWidth("rpc_port", "rpc_pass");
    // Fields keep at least 60 px even when the labels take most of the column.
    const float leftField = std::max(60.0f, half - leftLabel);
    const float rightField = std::max(60.0f, half - rightLabel);
    const float left = ImGui::GetCursorPosX();
    // The right column starts one half plus the spacing from the left column.
    const float right = left + half + spacing;

    readOnlyField("rpc_host", "##RPCHost", st.rpcHost, sizeof st.rpcHost, left, leftLabel, leftField, "tt_rpc_host",
                  false);
    ImGui::SameLine();
    readOnlyField("rpc_port", "##RPCPort", st.rpcPort, sizeof st.rpcPort, right, rightLabel, rightField,
                  "tt_rpc_port", false);
    readOnlyField("rpc_user", "##RPCUser", st.rpcUser, sizeof st.rpcUser, left, leftLabel, leftField, "tt_rpc_user",
                  false);
    ImGui::SameLine();
    // The password sits in the page's buffer only for the draw of its field.
    copyCut(st.rpcPassword, sizeof st.rpcPassword, config.rpcpassword);
    readOnlyField("rpc_pass", "##RPCPassword", st.rpcPassword, sizeof st.rpcPassword, right, rightLabel, rightField,
                  "tt_rpc_pass", true);
    WipeSecretInput(st.rpcPassword, sizeof st.rpcPassword);

    ImGui::TextDisabled("%s", tr("settings_auto_detected"));
    if (st.plaintextRemote) {
        textColoured(GetColorScheme().warning, tr("rpc_plaintext_remote_warning"), true);
        observeSettingsItem("rpc_plaintext_warning");
    }
}

// ---- Security ----

float buttonWidth(float columnWidth, const char* const* keys, int count) {
    // Width is the widest translated label plus padding on both sides, at least the schema's
    // minimum and at most half the column less a small gap. Example: column 600 with gap 8 caps at
    // 292; a 150 px label with padding 24 gives 198; a 60 px label gives the 130 minimum.
    const float padding = schemaOr("wallet-btn-padding", 24.0f);
    float widest = 0.0f;
    ImFont* font = Typography::instance().getFont(TypeStyle::Button);
    for (int i = 0; i < count; ++i) widest = std::max(widest, CalcTextSizeIn(font, tr(keys[i])).x);
    const float half = columnWidth * 0.5f - LayoutTokens::spacingSm * Layout::densityScale();
    return std::min(half, std::max(schemaOr("wallet-btn-min-width", 130.0f), widest + 2.0f * padding));
}

bool securityButton(const char* key, const char* id, float width, const char* tooltipKey) {
    // The "##" suffix keeps the id fixed across languages.
    const std::string label = std::string(tr(key)) + "##" + id;
    const bool clicked = GlassButton(label.c_str(), ImVec2(width, 0.0f), Typography::instance().getFont(TypeStyle::Button));
    observeSettingsItem(id);
    tooltipOnHover(tooltipKey);
    return clicked;
}

void iconAndText(const char* glyph, const char* key, const ImVec4& colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    {
        // Only the glyph uses the icon font; the scope restores the font before the text.
        FontScope icon(IconFont(IconSize::Small));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(glyph);
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(key));
    ImGui::PopStyleColor();
}

void openEncryptDialog(App* app) {
    // Resets the dialog to its first step and clears earlier status and secrets before it opens,
    // so no previous attempt shows through.
    app->encryptDialogStep = 0;
    app->securityStatusText.clear();
    app->encryptPinStatusText.clear();
    app->wipeEncryptDialogSecrets();
    app->encryptDialogOpen = true;
}

void openPinDialog(App* app, bool App::*flag) {
    // All three PIN dialogs share one status line, cleared before any of them opens.
    app->pinDialogStatusText.clear();
    app->*flag = true;
}

void drawSecuritySection(App* app, float width) {
    settingsCardHeading("security");
    const bool encrypted = app->walletState.encrypted;
    const bool locked = app->walletState.locked;
    const char* walletKeys[] = {"settings_encrypt_wallet", "settings_change_passphrase", "settings_lock_now"};
    // One width for all three wallet buttons so they line up whichever ones show.
    const float w = buttonWidth(width, walletKeys, 3);

    if (!encrypted) {
        if (securityButton("settings_encrypt_wallet", "sec_encrypt", w, "tt_encrypt")) openEncryptDialog(app);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        textColoured(IM_COL32(255, 255, 255, 128), tr("settings_not_encrypted"));
    } else {
        if (securityButton("settings_change_passphrase", "sec_change", w, "tt_change_pass"))
            app->openChangePassphraseDialog();
        ImGui::SameLine();
        if (locked) {
            iconAndText("\xEE\xA2\x97", "settings_locked", kOrange);  // U+E897
        } else {
            if (securityButton("settings_lock_now", "sec_lock", w, "tt_lock")) app->lockWallet();
            ImGui::SameLine();
            iconAndText("\xEE\xA2\x98", "settings_unlocked", kGreen);  // U+E898
        }
        // The remove-encryption button joins the row only when the column is at least 740 dp wide;
        // otherwise it wraps below.
        if (width >= 740.0f * Layout::currentEffectiveScale()) ImGui::SameLine();
        if (securityButton("settings_remove_encryption", "sec_decrypt", w, "tt_remove_encrypt"))
            app->openDecryptWalletDialog();
    }

    // The seed reminder sends the user here to back the phrase up.
    if (securityButton("seed_backup_button", "sec_seed", w, "tt_seed_backup")) app->openSeedBackupDialog();

    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * Layout::densityScale()));
    {
        FontScope caption(TypeStyle::Caption);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(tr("settings_auto_lock"));
    }
    ImGui::SameLine();
    const float rest = width - (ImGui::GetCursorPosX() - ImGui::GetWindowContentRegionMin().x);
    ImGui::SetNextItemWidth(std::max(schemaOr("security-combo-width", 120.0f), rest));
    // With no settings the combo shows "off" and picks are ignored.
    const int stored = app->settings ? app->settings->auto_lock_timeout : 0;
    const int shown = rules::autoLockIndex(stored);
    // The preview shows the translated name of the matching choice, or "off" for an unknown stored
    // value.
    if (ImGui::BeginCombo("##autolock", tr(rules::kAutoLockKeys[static_cast<std::size_t>(shown)]))) {
        for (std::size_t i = 0; i < rules::kAutoLockKeys.size(); ++i) {
            const bool selected = static_cast<int>(i) == shown;
            const bool picked = ImGui::Selectable(tr(rules::kAutoLockKeys[i]), selected);
            observeSettingsItem(rules::kAutoLockKeys[i]);
            if (picked && app->settings) {
                // Saved immediately, not with the page save.
                app->settings->auto_lock_timeout = rules::kAutoLockSeconds[i];
                app->settings->save();
            }
        }
        ImGui::EndCombo();
    }
    observeSettingsItem("##autolock");
    tooltipOnHover("tt_auto_lock");

    const char* pinKeys[] = {"settings_set_pin", "settings_change_pin", "settings_remove_pin"};
    const float pw = buttonWidth(width, pinKeys, 3);
    // Three cases: no PIN before encryption, change and remove when a PIN vault exists, else set.
    if (!encrypted) {
        ImGui::AlignTextToFramePadding();
        textColoured(IM_COL32(255, 255, 255, 77), tr("settings_encrypt_first_pin"));
    } else if (app->hasPinVault()) {
        if (securityButton("settings_change_pin", "sec_pin_change", pw, "tt_change_pin"))
            openPinDialog(app, &App::pinChangeDialogOpen);
        ImGui::SameLine();
        if (securityButton("settings_remove_pin", "sec_pin_remove", pw, "tt_remove_pin"))
            openPinDialog(app, &App::pinRemoveDialogOpen);
        ImGui::SameLine();
        iconAndText("\xEE\x82\xBC", "settings_pin_active", kGreen);  // U+E0BC
    } else {
        if (securityButton("settings_set_pin", "sec_pin_set", pw, "tt_set_pin"))
            openPinDialog(app, &App::pinSetupDialogOpen);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        textColoured(IM_COL32(255, 255, 255, 128), tr("settings_quick_unlock_pin"));
    }
}

// ---- Node binary, updates, maintenance ----

void drawBinarySection(const SettingsNodeTabState& tab, float width) {
    const ColorScheme& cs = GetColorScheme();
    const float dp = Layout::currentEffectiveScale();
    // The heading's position is taken before it is drawn so the status word can be placed
    // right-aligned on the same line.
    const ImVec2 headingAt = ImGui::GetCursorScreenPos();
    settingsCardHeading("daemon_binary");
    const rules::DaemonStatus status =
        rules::daemonStatus(tab.bundled.available, tab.installed.exists, tab.installed.size, tab.bundled.size);
    if (const char* key =
            rules::daemonStatusKey(status, DaemonUpdateDialog::checkState(tab.installed.version))) {
        ImFont* overline = Typography::instance().getFont(TypeStyle::Overline);
        const char* word = tr(key);
        const ImVec2 size = CalcTextSizeIn(overline, word);
        const std::string_view k(key);
        // Green for up to date, muted for not checked, the warning colour for every other word.
        const ImU32 colour = k == "daemon_status_ok"            ? cs.success
                             : k == "daemon_status_not_checked" ? cs.onSurfaceMedium
                                                                : cs.warning;
        // Drawn on the draw list, so it adds no layout line under the heading.
        ImGui::GetWindowDrawList()->AddText(overline, FontDrawSize(overline),
                                            ImVec2(headingAt.x + width - size.x, headingAt.y), colour, word);
    }

    const std::string unknown = tr("unknown");
    std::string installed;
    if (tab.installed.exists) {
        // An em dash stands for an unknown date.
        std::string date = "\xE2\x80\x94";
        if (tab.installed.modifiedTime > 0) {
            const std::time_t t = static_cast<std::time_t>(tab.installed.modifiedTime);
            std::tm local{};
            char buf[16];
            // The date replaces the dash only when local conversion and formatting both succeed;
            // "YYYY-MM-DD" needs 11 of the 16 bytes.
            if (localtime_r(&t, &local) && std::strftime(buf, sizeof buf, "%Y-%m-%d", &local) > 0) date = buf;
        }
        // Version, size and date joined by middle dots; an empty version reads as the translated
        // "unknown".
        installed = (tab.installed.version.empty() ? unknown : tab.installed.version) + "  \xC2\xB7  " +
                    util::Platform::formatFileSize(tab.installed.size) + "  \xC2\xB7  " + date;
    }
    std::string bundled;
    // Only a bundled binary gets a line; an empty string makes the row show its absent text.
    if (tab.bundled.available) {
        bundled = (tab.bundled.version.empty() ? unknown : tab.bundled.version) + "  \xC2\xB7  " +
                  util::Platform::formatFileSize(tab.bundled.size);
    }

    const float pad = 8.0f * dp;
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The box is two text lines tall plus padding above and below.
    const ImVec2 max(min.x + width, min.y + 2.0f * pad + 2.0f * line);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, withAlphaByte(cs.onSurface, 0x08), 8.0f * dp);
    dl->AddRect(min, max, withAlphaByte(cs.onSurface, 0x14), 8.0f * dp);
    const float labelWidth =
        std::max(ImGui::CalcTextSize(tr("daemon_installed")).x, ImGui::CalcTextSize(tr("daemon_bundled")).x) + 12.0f * dp;
    // Rows are placed by screen position inside the box, values starting after the wider of the
    // two labels.
    const auto row = [&](int i, const char* labelKey, const std::string& value, const char* absentKey, const char* id) {
        ImGui::SetCursorScreenPos(ImVec2(min.x + pad, min.y + pad + static_cast<float>(i) * line));
        textColoured(cs.onSurfaceMedium, tr(labelKey));
        ImGui::SetCursorScreenPos(ImVec2(min.x + pad + labelWidth, min.y + pad + static_cast<float>(i) * line));
        if (value.empty()) ImGui::TextDisabled("%s", tr(absentKey));
        else ImGui::TextUnformatted(value.c_str());
        observeSettingsItem(id);
    };
    row(0, "daemon_installed", installed, "daemon_not_installed", "daemon_installed");
    row(1, "daemon_bundled", bundled, "daemon_none_bundled", "daemon_bundled");
    // The cursor is moved below the box and the dummy makes ImGui count the box's space in the
    // layout.
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y));
    ImGui::Dummy(ImVec2(width, 0.0f));
}

void drawUpdatesSection(App* app, SettingsPageState& st, SettingsNodeTabState& tab, float width) {
    settingsCardHeading("daemon_updates_label");
    const rules::MaintenanceEnabled enabled = rules::maintenanceEnabled(maintenanceFacts(app, tab));
    PillFlow pills(width);
    if (pills.pill("##dupd", "daemon_update_check", "\xEE\x98\xAA", PillPrimary, true, "tt_daemon_update_check"))
        DaemonUpdateDialog::show(app, tab.installed.exists ? tab.installed.version : std::string());
    if (pills.pill("##drefresh", "refresh", "\xEE\x97\x95", PillNeutral, true, "tt_daemon_refresh")) {
        // Refresh re-reads both binaries and the wallet file size.
        readBinaryInfo(tab);
        readWalletSize(app, tab);
    }
    // Enabled only when the wallet owns the node and carries one; a click raises the reinstall
    // confirmation.
    if (pills.pill("##dinst", "daemon_install_bundled", "\xEF\x82\x90", PillNeutral, enabled.installBundled,
                   "tt_daemon_install_bundled"))
        st.confirmReinstallNode = true;
}

void drawMaintenanceSection(App* app, SettingsPageState& st, SettingsNodeTabState& tab, float width) {
    settingsCardHeading("daemon_maintenance_label");
    const rules::MaintenanceEnabled enabled = rules::maintenanceEnabled(maintenanceFacts(app, tab));
    PillFlow pills(width);
    if (pills.pill("##dtest", "test_connection", "\xEE\x85\x97", PillNeutral, enabled.testConnection, "tt_test_conn"))
        testConnection(app, tab);
    if (pills.pill("##drescan", "rescan", "\xEE\x97\x95", PillNeutral, enabled.rescan, "tt_rescan")) {
        // Clearing both detection flags makes the rescan dialog start a new lowest-block search
        // when it opens.
        tab.rescanDetecting = false;
        tab.rescanDetected = false;
        st.confirmRescan = true;
    }
    if (pills.pill("##drepair", "repair_wallet", "\xEE\x8F\xB3", PillNeutral, enabled.repair, "tt_repair_wallet"))
        st.confirmRepairWallet = true;

    const float sm = LayoutTokens::spacingSm * Layout::densityScale();
    ImGui::Dummy(ImVec2(0.0f, sm * 0.5f));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A thin line sets the destructive delete pill apart from the others.
    ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + width, at.y), withAlphaByte(GetColorScheme().onSurface, 0x16));
    ImGui::Dummy(ImVec2(0.0f, sm * 0.5f));
    // A separate flow puts the delete pill on its own line below the divider.
    PillFlow danger(width);
    if (danger.pill("##ddelete", "delete_blockchain", "\xEE\xA1\xB2", PillDanger, enabled.deleteChain,
                    "tt_delete_blockchain"))
        st.confirmDeleteBlockchain = true;
}

void drawPoolCard(App* app, SettingsPageState& st) {
    // Below the minimum node version the whole card is skipped.
    if (!rules::showsPoolHosting(app->walletState.version)) return;
    const GlassCardScope card(Layout::cardInnerPadding(), Layout::cardInnerPadding(), GlassPanelSpec{});
    settingsCardHeading("stratum_host_section");
    const std::string label = std::string(tr("stratum_host")) + "##stratumhost";
    // Saved immediately on toggle.
    if (ImGui::Checkbox(label.c_str(), &st.poolHosting)) saveSettingsPageState(app->settings.get());
    observeSettingsItem("stratum_host");
    tooltipOnHover("tt_stratum_host");
    if (!st.poolHosting) return;
    ImGui::TextDisabled("    %s", tr("stratum_host_hint"));
    ImGui::SetNextItemWidth(220.0f * Layout::currentEffectiveScale());
    // Saved on every edit of the allow list.
    if (ImGui::InputTextWithHint("##stratumallowip", tr("stratum_allowip_hint"), st.poolAllowIp, sizeof st.poolAllowIp))
        saveSettingsPageState(app->settings.get());
    observeSettingsItem("##stratumallowip");
    if (rules::showsPoolExposureWarning(st.poolHosting, st.poolAllowIp)) {
        ImGui::PushStyleColor(ImGuiCol_Text, kExposeWarn);
        ImGui::TextWrapped("    %s", tr("stratum_expose_warn"));
        ImGui::PopStyleColor();
        observeSettingsItem("stratum_expose_warn");
    }
}

}  // namespace

bool settingsSectionToggle(const char* id, const char* labelKey, bool open, const char* tooltipKey, float width) {
    const float dp = Layout::currentEffectiveScale();
    // A transparent button across the full width gives the click and hover area; its id begins
    // with "##", so it draws no text, and the label and chevron are drawn over it.
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1.0f, 1.0f, 1.0f, 0.05f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(1.0f, 1.0f, 1.0f, 0.08f));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Button(id, ImVec2(width, ImGui::GetFrameHeight()));
    ImGui::PopStyleColor(3);
    observeSettingsItem(id);
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", util::tr(tooltipKey));
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ColorScheme& cs = GetColorScheme();
    ImFont* overline = Typography::instance().getFont(TypeStyle::Overline);
    const char* label = util::tr(labelKey);
    const ImVec2 text = CalcTextSizeIn(overline, label);
    const float h = ImGui::GetFrameHeight();
    dl->AddText(overline, FontDrawSize(overline), ImVec2(at.x + 4.0f * dp, at.y + (h - text.y) * 0.5f),
                cs.onSurfaceMedium, label);
    ImFont* icon = IconFont(IconSize::Small);
    const char* chevron = open ? "\xEE\x97\x8E" : "\xEE\x97\x8F";  // U+E5CE, U+E5CF
    const ImVec2 g = CalcTextSizeIn(icon, chevron);
    dl->AddText(icon, FontDrawSize(icon), ImVec2(at.x + width - g.x - 4.0f * dp, at.y + (h - g.y) * 0.5f),
                cs.onSurfaceMedium, chevron);
    // Only reports the click; the caller decides what opening means.
    return clicked;
}

SettingsNodeTabState& settingsNodeTabState() {
    // A function-local static: one state for the whole program, shared by the tab, the debug
    // section and the confirmations.
    static SettingsNodeTabState state;
    return state;
}

void resetSettingsNodeTabState() {
    SettingsNodeTabState& tab = settingsNodeTabState();
    // The gate is closed through the App before the state returns to defaults, which also clears
    // verifiedThisRun and the restart notice.
    App::closeCredentialGate(tab.gate);
    tab = SettingsNodeTabState{};
}

void setSettingsDebugUnlocked(bool open) {
    SettingsNodeTabState& tab = settingsNodeTabState();
    if (open) {
        App::openCredentialGate(tab.gate);
    } else {
        App::closeCredentialGate(tab.gate);
    }
}

void renderSettingsNodeTab(App* app, SettingsPageState& st) {
    if (!app) return;
    SettingsNodeTabState& tab = settingsNodeTabState();
    const int frame = ImGui::GetFrameCount();
    // True when the tab was drawn neither last frame nor this one. Example: last drawn 100, now
    // 101 gives false; now 150 gives true.
    const bool entered = tab.lastDrawnFrame != frame - 1 && tab.lastDrawnFrame != frame;
    tab.lastDrawnFrame = frame;
    // Binary info is read on the first draw and again after the update dialog signals an install.
    if (!tab.binaryInfoLoaded || DaemonUpdateDialog::takeInstalledSignal()) readBinaryInfo(tab);
    // The wallet size is read only on entering the tab, not every frame.
    if (entered) readWalletSize(app, tab);

    const float dp = Layout::currentEffectiveScale();
    // Two cards side by side only above 760 dp of width.
    const bool twoCards = ImGui::GetContentRegionAvail().x > 760.0f * dp;
    {
        SettingsCardRow cards(twoCards ? 2 : 1, Layout::cardGap(), Layout::cardInnerPadding());
        cards.beginColumn(0);
        // The inner width of one column, used for both columns.
        const float width = cards.innerWidth();
        drawNodeSection(tab, width);
        sectionGap();
        drawRpcSection(app, st, width);
        sectionGap();
        drawSecuritySection(app, width);
        if (twoCards) {
            cards.endColumn();
            cards.beginColumn(1);
        } else {
            sectionGap();
        }
        drawBinarySection(tab, width);
        sectionGap();
        drawUpdatesSection(app, st, tab, width);
        sectionGap();
        drawMaintenanceSection(app, st, tab, width);
        cards.endColumn();
        cards.finish();
    }
    ImGui::Dummy(ImVec2(0.0f, Layout::cardGap()));
    // The pool card and the debug section sit below the cards at full width.
    drawPoolCard(app, st);
    renderSettingsDebugSection(app, st);
}

}  // namespace quorvex::ui
