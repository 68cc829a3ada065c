// The conversation list's dialogs: a new conversation (recipient, contact
// pick, first message) and the blocked conversations with their Unblock.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_page.h"
#include "ui/pages/chat/chat_page_parts.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/read_only_field.h"
#include "util/amount_address.h"
#include "util/settings.h"

namespace quorvex::ui::chat_parts {

namespace {

using util::tr;

// Converts a packed colour to the float form that ImGui's coloured-text calls take.
ImVec4 colour(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }


// Fills a combo with the address-book entries that pickableContact accepts for the current wallet
// scope; picking one copies its address into the recipient buffer, and snprintf cuts it to the
// buffer's size.
void drawContactPick(App* app, ChatPageState& st) {
    const std::string scope = app->walletScopeKey();
    const std::vector<std::string> knownScopes = app->knownWalletScopes();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Returns early while the combo is closed, since EndCombo may only follow a BeginCombo that
    // returned true.
    if (!ImGui::BeginCombo("##newzpick", tr("chat_pick_contact"), ImGuiComboFlags_HeightLarge)) return;
    bool any = false;
    for (std::size_t i = 0; i < app->addressBook.entries.size(); ++i) {
        const AddressBookEntry& e = app->addressBook.entries[i];
        if (!chat_page::pickableContact(e, scope, knownScopes)) continue;
        any = true;
        // The entry index is the ImGui ID, so two entries with the same label and address remain
        // separate selectables.
        ImGui::PushID(static_cast<int>(i));
        const std::string item = e.label + "   " + elideMiddle(e.address, 16, 8);
        if (ImGui::Selectable(item.c_str()))
            std::snprintf(st.newChatAddress, sizeof st.newChatAddress, "%s", e.address.c_str());
        ImGui::PopID();
    }
    // When no entry qualified, a muted hint stands in for the empty list.
    if (!any) ImGui::TextColored(colour(GetColorScheme().onSurfaceMedium), "%s", tr("chat_no_z_contacts"));
    ImGui::EndCombo();
}

}  // namespace

// The conversation starts only when app is non-null, but both buffers are wiped and the dialog
// closes in every case.
void sendNewChatRequest(App* app, ChatPageState& st) {
    if (app) app->startChatConversation(st.newChatAddress, st.newChatMessage);
    WipeSecretInput(st.newChatAddress, sizeof st.newChatAddress);
    WipeSecretInput(st.newChatMessage, sizeof st.newChatMessage);
    st.newChatOpen = false;
}

void drawNewChatDialog(App* app, float s) {
    ChatPageState& st = chatPageState();
    if (!beginChatDialog("chat_new_title", &st.newChatOpen, 520.0f, "chatnewconvo")) return;
    const ColorScheme& cs = GetColorScheme();
    const float density = Layout::densityScale();
    ImGui::TextUnformatted(tr("chat_new_zaddr"));
    ImGui::SetNextItemWidth(-FLT_MIN);
    EditableField("##newz", st.newChatAddress, sizeof st.newChatAddress);
    const bool shielded = util::isShieldedAddress(st.newChatAddress);
    // The warning waits until something is typed, so an empty field is not flagged.
    if (st.newChatAddress[0] != '\0' && !shielded) {
        ImGui::PushStyleColor(ImGuiCol_Text, colour(cs.warning));
        ImGui::TextWrapped("%s", tr("chat_new_needs_zaddr"));
        ImGui::PopStyleColor();
    }
    drawContactPick(app, st);
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * density));
    ImGui::TextUnformatted(tr("chat_new_message"));
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText("##newm", st.newChatMessage, sizeof st.newChatMessage);
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingMd * density));

    const float gap = LayoutTokens::spacingSm * density;
    // Both buttons get this width: the Send label plus frame padding on both sides plus 24, at
    // least 130 scaled. For a 60 px label with 8 px padding, 60 + 16 + 24 = 100, so at s = 1 the
    // width is 130.
    const float w =
        std::max(ImGui::CalcTextSize(tr("chat_new_send")).x + 2.0f * ImGui::GetStyle().FramePadding.x + 24.0f, 130.0f * s);
    // Centres the pair by moving right half of the width left over after two buttons and the gap;
    // 0 when the dialog is narrower than that.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, (ImGui::GetContentRegionAvail().x - 2.0f * w - gap) * 0.5f));
    const bool ready = shielded && st.newChatMessage[0] != '\0';
    ImGui::BeginDisabled(!ready);
    pushButtonColours(cs.primary);
    const bool send = GlassButton(tr("chat_new_send"), ImVec2(w, 0.0f));
    // Pops the three colours pushButtonColours pushed.
    ImGui::PopStyleColor(3);
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, gap);
    if (GlassButton(tr("chat_cancel"), ImVec2(w, 0.0f))) st.newChatOpen = false;
    EndOverlayDialog();
    // The send runs after EndOverlayDialog, so the dialog's Begin and End are paired before
    // sendNewChatRequest clears newChatOpen.
    if (send && ready) sendNewChatRequest(app, st);
}

// Without settings there is nothing to list, so the flag is cleared and no dialog is drawn.
void drawBlockedDialog(App* app) {
    ChatPageState& st = chatPageState();
    Settings* settings = app->settings.get();
    if (!settings) {
        st.blockedOpen = false;
        return;
    }
    if (!beginChatDialog("chat_blocked_title", &st.blockedOpen, 500.0f, "chatblocked")) return;
    const ColorScheme& cs = GetColorScheme();
    ImGui::PushStyleColor(ImGuiCol_Text, colour(cs.onSurfaceMedium));
    ImGui::TextWrapped("%s", tr("chat_blocked_desc"));
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * Layout::densityScale()));
    // A copy: the list changes only after the rows are drawn.
    const std::vector<Settings::BlockedConversation> entries = settings->blocked_chat_convs;
    const float unblockW = ImGui::CalcTextSize(tr("chat_unblock")).x + 2.0f * ImGui::GetStyle().FramePadding.x + 16.0f;
    std::string clicked;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Settings::BlockedConversation& e = entries[i];
        ImGui::PushID(static_cast<int>(i));
        const float rowRight = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        ImGui::AlignTextToFramePadding();
        // Entries with no name show their cid shortened by elideMiddle.
        const std::string name = e.name.empty() ? elideMiddle(e.cid, 10, 6) : e.name;
        ImGui::TextUnformatted(name.c_str());
        // Places the button so its right edge meets the row's right edge; the position never goes
        // below 0.
        ImGui::SameLine(std::max(0.0f, rowRight - unblockW));
        // Only the clicked cid is kept here; chatUnblockConversation runs after the loop and after
        // EndOverlayDialog.
        if (GlassButton(tr("chat_unblock"), ImVec2(unblockW, 0.0f))) clicked = e.cid;
        ImGui::PopID();
    }
    EndOverlayDialog();
    if (!clicked.empty()) chatUnblockConversation(app, clicked);
}

}  // namespace quorvex::ui::chat_parts
