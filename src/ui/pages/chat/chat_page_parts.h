#pragma once
// What the chat page's files share: the header and its dialogs drawn by the
// page frame, the list's dialogs, and the glyphs. Main thread only.
#include <imgui.h>

#include "ui/pages/chat/chat_page_state.h"

namespace quorvex {
class App;
}

namespace quorvex::ui::chat_parts {

inline constexpr const char* kGlyphLock = "\xEE\xA2\x97";           // U+E897 lock
inline constexpr const char* kGlyphForum = "\xEE\x82\xBF";          // U+E0BF forum
inline constexpr const char* kGlyphChatBubble = "\xEE\x83\x8B";     // U+E0CB chat_bubble_outline
inline constexpr const char* kGlyphPersonAdd = "\xEE\x9F\xBE";      // U+E7FE person_add
inline constexpr const char* kGlyphEdit = "\xEE\x8F\x89";           // U+E3C9 edit
inline constexpr const char* kGlyphDownload = "\xEE\x8B\x84";       // U+E2C4 file_download
inline constexpr const char* kGlyphMuted = "\xEE\x9F\xB6";          // U+E7F6 notifications_off
inline constexpr const char* kGlyphNotify = "\xEE\x9F\xB4";         // U+E7F4 notifications
inline constexpr const char* kGlyphVisible = "\xEE\xA3\xB4";        // U+E8F4 visibility
inline constexpr const char* kGlyphInvisible = "\xEE\xA3\xB5";      // U+E8F5 visibility_off
inline constexpr const char* kGlyphDeleteForever = "\xEE\xA4\xAE";  // U+E92E delete_forever
inline constexpr const char* kGlyphSettings = "\xEE\xA2\xB8";       // U+E8B8 settings
inline constexpr const char* kGlyphWarning = "\xEE\x80\x82";        // U+E002 warning
inline constexpr const char* kGlyphCloudOff = "\xEE\x8B\x81";       // U+E2C1 cloud_off
inline constexpr const char* kGlyphVerified = "\xEE\xA3\xA8";       // U+E8E8 verified_user

// Button, hovered and active colours from one colour (alpha 0xCD, full,
// 0xEB); the caller pops three.
void pushButtonColours(ImU32 base);

// Opens one of the page's overlay dialogs (Escape closes it); on true the
// caller draws the content and calls EndOverlayDialog.
bool beginChatDialog(const char* titleKey, bool* open, float width, const char* idSuffix);

// The open conversation's header at the cursor, full width; s is the
// layout scale. Leaves the cursor below it.
void drawHeader(App* app, const ChatConversationSummary& summary, float s);
// The dialogs, each while its flag is set.
void drawNewChatDialog(App* app, float s);
// Send request: the conversation starts through the App, the typed address
// and message are wiped and the dialog closes.
void sendNewChatRequest(App* app, ChatPageState& st);
void drawDeleteDialog(App* app);
// The confirmation of "trust this key" over another trusted key.
void drawTrustDialog(App* app);
void drawBlockedDialog(App* app);
void drawSettingsDialog(App* app);

}  // namespace quorvex::ui::chat_parts
