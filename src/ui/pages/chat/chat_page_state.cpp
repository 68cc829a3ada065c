/*
 * Keeps the chat page's one state record as a function-local static, shared by every caller for
 * the rest of the process. It also resets that record on a chat reset: typed buffers are wiped at
 * their full declared size, and cached message bodies are wiped before the vector is dropped.
 */
#include "ui/pages/chat/chat_page_state.h"

#include "ui/widgets/secret_input.h"

namespace quorvex::ui {

ChatPageState& chatPageState() {
    static ChatPageState state;
    return state;
}

void resetChatCompose() {
    ChatPageState& st = chatPageState();
    // Typed texts may be private: wiped whole, not just emptied.
    WipeSecretInput(st.composeText, sizeof st.composeText);
    WipeSecretInput(st.newChatAddress, sizeof st.newChatAddress);
    WipeSecretInput(st.newChatMessage, sizeof st.newChatMessage);
    WipeSecretInput(st.renameText, sizeof st.renameText);
    st.selectedCid.clear();
    st.scrollRequestCid.clear();
    st.composeOwnerCid.clear();
    st.renameCid.clear();
    st.deleteCid.clear();
    st.deleteName.clear();
    st.threadCid.clear();
    st.renameFocusRequest = false;
    st.newChatOpen = false;
    st.settingsOpen = false;
    st.deleteOpen = false;
    st.blockedOpen = false;
    st.trustOpen = false;
    st.trustAddress.clear();
    st.trustNewKey.clear();
    st.trustOldKey.clear();
    // Bodies are wiped in place first, because clearing the vector alone would free them without
    // overwriting their text.
    for (chat::ChatMessage& m : st.threadMessages) chat::wipeText(m.body);
    st.conversations.clear();
    st.threadMessages.clear();
    st.hiddenCount = 0;
    // -1 is the value both caches treat as stale, so the next frame rebuilds the list and reloads
    // the open thread.
    st.listCacheKey = -1;
    st.threadRevision = -1;
}

}  // namespace quorvex::ui
