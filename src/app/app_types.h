#pragma once
// Small value types of the App that pages and dialogs use without pulling in
// the whole App.
#include <array>
#include <cstdint>

#include <imgui.h>

namespace quorvex {

// The page shown in the content area. 9 and 11 are hidden entries: the
// sidebar skips them, only direct assignment reaches them.
enum class NavPage : std::int32_t {
    Overview = 0,
    Send = 1,
    Receive = 2,
    History = 3,
    Contacts = 4,
    Chat = 5,
    Mining = 6,
    Market = 7,
    Console = 8,
    ConsoleAlias = 9,
    Network = 10,
    LiteServers = 11,
    Explorer = 12,
    Settings = 13,
};

// One row of the navigation table: the label shows through its key and falls
// back to the text when the key is absent; a row with a section label starts
// a new section.
struct NavItem {
    const char* label;
    NavPage page;
    const char* sectionLabel;  // null: no new section here
    const char* labelKey;
    const char* sectionKey;  // null with sectionLabel
};

// Row i is page i.
inline constexpr std::array<NavItem, 14> kNavItems = {{
    {"Overview", NavPage::Overview, nullptr, "overview", nullptr},
    {"Send", NavPage::Send, nullptr, "send", nullptr},
    {"Receive", NavPage::Receive, nullptr, "receive", nullptr},
    {"History", NavPage::History, nullptr, "history", nullptr},
    {"Contacts", NavPage::Contacts, nullptr, "contacts", nullptr},
    {"Chat", NavPage::Chat, nullptr, "chat", nullptr},
    {"Mining", NavPage::Mining, "TOOLS", "mining", "tools"},
    {"Market", NavPage::Market, nullptr, "market", nullptr},
    {"Console", NavPage::Console, "ADVANCED", "console", "advanced"},
    {"Console", NavPage::ConsoleAlias, "ADVANCED", "console", "advanced"},
    {"Network", NavPage::Network, nullptr, "network", nullptr},
    {"Network", NavPage::LiteServers, nullptr, "network", nullptr},
    {"Explorer", NavPage::Explorer, nullptr, "explorer", nullptr},
    {"Settings", NavPage::Settings, nullptr, "settings", nullptr},
}};

// What the main window hands the sidebar each frame; the sidebar reads the
// counts and sets exitRequested when Exit is clicked.
struct SidebarStatus {
    int pendingTxCount = 0;  // History badge
    bool miningActive = false;  // Mining dot
    int peerCount = 0;
    int chatUnread = 0;  // Chat badge
    bool exitRequested = false;
    ImTextureID logoTexture = ImTextureID_Invalid;
    int logoWidth = 0;
    int logoHeight = 0;
    ImTextureID backgroundTexture = ImTextureID_Invalid;
};

// Phase of the first-run wizard. The main window draws the wizard for every
// value other than None and Done; 6 has no name and is drawn like Encryption.
enum class WizardPhase : std::int32_t {
    None = 0,
    BootstrapOffer = 1,
    BootstrapRunning = 2,
    BootstrapFailed = 3,
    Appearance = 4,
    Encryption = 5,
    PinSetup = 7,
    Done = 8,
};

} // namespace quorvex
