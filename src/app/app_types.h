#pragma once
// Small value types of the App that pages and dialogs use without pulling in
// the whole App.
#include <cstdint>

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
