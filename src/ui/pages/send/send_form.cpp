// The send form of the whole run and the ways outside code changes it.
#include <imgui.h>

#include "app/sweep_demo_data.h"
#include "ui/pages/send/send_page.h"

namespace quorvex::ui {

namespace {

// Returns 0 when no ImGui context exists, so the form calls below can run before the UI is set up
// or outside a frame.
double uiNow() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

}  // namespace

SendFormState& sendForm() {
    // A function-local static gives one form for the whole process, built on first call and shared
    // by every caller, so edits persist from frame to frame.
    static SendFormState form;
    return form;
}

void clearSendForm() { send_rules::clearForm(sendForm(), uiNow()); }

void setSendFromAddress(const std::string& address) { send_rules::setFromAddress(sendForm(), address); }

// With fill true this loads a fixed demo payment and opens the confirmation. With false it empties
// the three text buffers, zeroes the amount and closes the confirmation, and the fee field is not
// touched.
void fillSendFormDemo(bool fill) {
    SendFormState& form = sendForm();
    if (fill) {
        send_rules::copyToBuffer(form.fromAddress, sweep_demo::primaryShielded());
        send_rules::copyToBuffer(form.toAddress, sweep_demo::peerAddress());
        form.amount = 2.5;
        form.fee = kDefaultSendFee;
        send_rules::copyToBuffer(form.memo, "thanks!");
        form.showConfirm = true;
        return;
    }
    form.showConfirm = false;
    form.memo[0] = '\0';
    form.toAddress[0] = '\0';
    form.fromAddress[0] = '\0';
    form.amount = 0.0;
}

}  // namespace quorvex::ui
