// The memo chat's note buffer as the status bar reports it on the Chat page.
#include "app/app.h"

#include "chat/chat_send_rules.h"
#include "i18n/i18n.h"

#include <algorithm>
#include <cstdio>

namespace quorvex {

// Builds the status line from the queue, split and budget state; an empty string means the status
// is hidden.
std::string App::chatBufferStatusText() const {
    chat::ChatBufferFacts f;
    f.identityReady = chat.context.identity.ready;
    f.queued = chat.sendQueue.size();
    f.splitPending = chat.splitPending;
    f.budgetKnown = chat.budgetKnown;
    // Verified notes pass through shownChatNotes before display, and are shown against the aimed
    // count.
    const int shown = chat::shownChatNotes(chat.verifiedNotes);
    const int aimed = chat::kChatNotesAimed;
    // The queue size is clamped before the cast to int, so a queue of 12000 is shown as 9999.
    const int queued = static_cast<int>(std::min<std::size_t>(f.queued, 9999));
    // snprintf truncates a longer translation to fit the 128-byte buffer, with a terminating null.
    char text[128];
    switch (chat::chatBufferStatus(f)) {
    case chat::ChatBufferStatus::Hidden: return {};
    case chat::ChatBufferStatus::SendingOne:
        std::snprintf(text, sizeof text, util::tr("chat_buffer_sending_one"), queued);
        break;
    case chat::ChatBufferStatus::Sending: std::snprintf(text, sizeof text, util::tr("chat_buffer_sending"), queued); break;
    case chat::ChatBufferStatus::Preparing:
        std::snprintf(text, sizeof text, util::tr("chat_buffer_preparing"), shown, aimed);
        break;
    case chat::ChatBufferStatus::Ready: std::snprintf(text, sizeof text, util::tr("chat_buffer_ready"), shown, aimed); break;
    // The loading text is passed as an argument rather than as the format, so a percent sign in it
    // prints as written.
    case chat::ChatBufferStatus::Loading: std::snprintf(text, sizeof text, "%s", util::tr("chat_buffer_loading")); break;
    }
    return text;
}

}  // namespace quorvex
