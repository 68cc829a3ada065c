#pragma once
// What the receive tests share: a texture back end that only counts, the
// built-in schema and fresh tokens, and the page drawn in a 1000 x 700 window.
#include <algorithm>
#include <memory>
#include <vector>

#include <imgui.h>

#include "app/app.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/pages/receive/receive_page.h"
#include "ui/pages/receive/request_payment_dialog.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex::test {

// Hands out ids 1, 2, 3 ... and remembers which were given back.
struct CountingGpu {
    static CountingGpu& instance() {
        static CountingGpu g;
        return g;
    }
    int created = 0;
    std::vector<ImTextureID> live;
    std::vector<ImTextureID> released;
    int lastSide = 0;

    static bool create(const unsigned char*, int w, int, ImTextureID* out) {
        CountingGpu& g = instance();
        *out = static_cast<ImTextureID>(++g.created);
        g.live.push_back(*out);
        g.lastSide = w;
        return true;
    }
    static void release(ImTextureID id) {
        CountingGpu& g = instance();
        g.released.push_back(id);
        g.live.erase(std::remove(g.live.begin(), g.live.end(), id), g.live.end());
    }
    static void install() {
        instance() = CountingGpu{};
        ui::TextureHooks hooks;
        hooks.createTexture = &create;
        hooks.releaseTexture = &release;
        ui::SetTextureHooks(hooks);
    }
};

inline void resetReceiveWorld() {
    ui::QRPopupDialog::close();
    ui::RequestPaymentDialog::close();
    ui::resetReceivePage();
    ui::detail::ResetOverlayState();
}

inline void loadReceiveLook() {
    ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "receive-test");
    ui::Layout::resetTokens();
    ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
}

inline AddressInfo makeAddress(const std::string& address, const char* type, double balance) {
    AddressInfo a(address);
    a.type = type;
    a.balance = balance;
    return a;
}

// The wallet's lists as the refresh leaves them: shielded, then transparent.
inline void setAddresses(App& app, std::vector<AddressInfo> z, std::vector<AddressInfo> t) {
    app.walletState.zAddresses = std::move(z);
    app.walletState.tAddresses = std::move(t);
    app.walletState.rebuildAddressList();
}

// The page in a 1000 x 700 window at the origin, then the dialogs.
inline void drawReceivePage(App& app) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 700));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    ui::RenderReceiveTab(&app);
    ImGui::End();
    ui::QRPopupDialog::render(&app);
    ui::RequestPaymentDialog::render(&app);
}

// The filter segment i (0 All, 1 Z, 2 T) of the last frame.
inline ImVec2 filterSegment(int i) {
    const ui::ReceiveLayout& r = ui::lastReceiveLayout();
    const float third = (r.filterMax.x - r.filterMin.x) / 3.0f;
    return ImVec2(r.filterMin.x + third * (static_cast<float>(i) + 0.5f), (r.filterMin.y + r.filterMax.y) * 0.5f);
}

}  // namespace quorvex::test
