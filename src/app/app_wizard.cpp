// The first-run wizard's window: header, the three step cards in two
// balanced columns, wheel scrolling with a passive indicator, and the
// restart from the settings page. The Appearance card's content is in
// app_wizard_appearance.cpp.
#include "app/app.h"

#include "app/first_run_wizard_state.h"
#include "app/wizard_rules.h"
#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "ui/widgets/wizard_step_indicator.h"
#include "util/logger.h"

#include <imgui.h>

#include <algorithm>

namespace quorvex {

// A function-local static: one state object shared by all the wizard code, built on the first
// call.
FirstRunWizardState& firstRunWizardState() {
    static FirstRunWizardState state;
    return state;
}

namespace {

using util::tr;
namespace wr = wizard_rules;

// Schema section that the wizard's fonts and logo size are looked up in.
constexpr const char* kSection = "screens.first-run";
constexpr const char* kIconDone = "\xee\xa1\xac";      // U+E86C
constexpr const char* kIconActive = "\xee\xa0\xb7";    // U+E837
constexpr const char* kIconUpcoming = "\xee\xa0\xb6";  // U+E836

// Replaces only the alpha byte of a packed colour. Unlike wizardAlpha it does not clamp, so
// callers here pass 0..255 (120, 180, 40, 55).
ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

}  // namespace

// Each text font comes from the schema label of the same key, or the given typography style when
// that font cannot be resolved. The icon font falls back to Body2, then to the caption font.
WizardFonts wizardFonts() {
    ui::UISchema& schema = ui::UISchema::instance();
    ui::Typography& type = ui::Typography::instance();
    auto pick = [&](const char* key, ui::TypeStyle fallback) {
        ImFont* f = schema.resolveFont(schema.label(kSection, key).font);
        return f ? f : type.getFont(fallback);
    };
    WizardFonts f;
    f.title = pick("title", ui::TypeStyle::H5);
    f.subtitle = pick("subtitle", ui::TypeStyle::Body1);
    f.caption = pick("trust-warning", ui::TypeStyle::Caption);
    f.icon = type.iconFont(ui::IconSize::Small);
    if (!f.icon) f.icon = type.getFont(ui::TypeStyle::Body2);
    if (!f.icon) f.icon = f.caption;
    return f;
}

// Same alpha swap as withAlpha but clamped first, e.g. 300 becomes 255 and -5 becomes 0.
ImU32 wizardAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

// Draws the text and returns its height so callers can stack lines. A width that is zero, negative
// or NaN fails the > 0 test and draws one unwrapped line. The observer receives the unwrapped
// text.
float wizardText(ImFont* font, ImVec2 pos, ImU32 colour, const char* text, float wrapWidth) {
    const float size = ui::FontDrawSize(font);
    if (const auto& observe = firstRunWizardState().textObserver) observe(text);
    if (!(wrapWidth > 0.0f)) {
        ImGui::GetWindowDrawList()->AddText(font, size, pos, colour, text);
        return ui::CalcTextSizeIn(font, text).y;
    }
    // Broken at blanks only: the host names in the trust warning stay whole.
    const std::string lines = ui::wrapWholeWords(text, font, size, wrapWidth);
    ImGui::GetWindowDrawList()->AddText(font, size, pos, colour, lines.c_str());
    return ui::CalcTextSizeIn(font, lines.c_str()).y;
}

WizardCardStyle wizardCardStyle() {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    WizardCardStyle s;
    s.u = ui::Layout::currentEffectiveScale();
    s.fonts = wizardFonts();
    s.subtitle = ui::FontDrawSize(s.fonts.subtitle);
    s.caption = ui::FontDrawSize(s.fonts.caption);
    s.text = scheme.onSurface;
    // The secondary colour is onSurface at alpha 180, the same tone the headers use for captions.
    s.secondary = wizardAlpha(scheme.onSurface, 180);
    return s;
}

WizardButtonStyle wizardPrimaryButtonStyle() {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    return {true, scheme.primary, scheme.primaryVariant, scheme.onPrimary};
}

// Places a button at an absolute screen position and records its rectangle in rects under id. It
// reports true only for a press while enabled.
bool wizardButton(WizardControlRects& rects, const char* label, const char* id, ImVec2 pos, ImVec2 size,
                  const WizardButtonStyle& style, bool enabled) {
    const float u = ui::Layout::currentEffectiveScale();
    ImGui::SetCursorScreenPos(pos);
    // Counts the pushed colours so the pop at the end matches: 3 for the grey disabled look, 4 for
    // a custom style, 0 otherwise.
    int colours = 0;
    if (!enabled) {
        const ImU32 grey = IM_COL32(128, 128, 128, 128);
        ImGui::PushStyleColor(ImGuiCol_Button, grey);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, grey);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, grey);
        colours = 3;
    } else if (style.custom) {
        ImGui::PushStyleColor(ImGuiCol_Button, style.button);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, style.hovered);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, style.hovered);
        ImGui::PushStyleColor(ImGuiCol_Text, style.text);
        colours = 4;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f * u);
    // DisabledAlpha 1 stops ImGui from fading the disabled button further on top of the grey
    // colours.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled(!enabled);
    bool pressed = false;
    {
        ui::FontScope font(ui::TypeStyle::Button);
        // With "###", the ImGui ID depends only on id, so a changed or translated label keeps the
        // same button identity and press state.
        pressed = ImGui::Button((std::string(label) + "###" + id).c_str(), size);
        rects[id] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        // The surface is painted after the button is submitted, from its active and hovered state.
        ui::DrawButtonSurface(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                              8.0f * u, ImGui::IsItemActive(), ImGui::IsItemHovered());
    }
    ImGui::EndDisabled();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(colours);
    return pressed && enabled;
}

namespace {

// The gaps are in unscaled units; the header painters multiply them by the scale u.
struct CardHeader {
    const char* step;   // "wiz_stepN"
    const char* title;  // the step's name
    float captionGap;   // title line below the caption line, before the caption size
    float titleGap;     // rule below the title line, before the title size
    float ruleGap;      // content below the rule
};

// Header of an active or upcoming card; returns where the content starts.
float drawOpenHeader(ImDrawList* dl, const WizardFonts& f, const CardHeader& h, bool active, float left, float top,
                     float width, float u) {
    // The header is laid out top-down. For example, with u 1, top 100, caption size 12, title size
    // 20 and gaps 6/10/14: the caption sits at 124, the title at 142, the rule at 172, and the
    // content starts at 186.
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const ImU32 secondary = withAlpha(scheme.onSurface, 180);
    const float x = left + 24.0f * u;
    const float y = top + 24.0f * u;
    const char* icon = active ? kIconActive : kIconUpcoming;
    dl->AddText(f.icon, ui::FontDrawSize(f.icon), ImVec2(x, y), secondary, icon);
    const float iconW = ui::CalcTextSizeIn(f.icon, icon).x;
    const float captionSize = ui::FontDrawSize(f.caption);
    dl->AddText(f.caption, captionSize, ImVec2(x + iconW + 4.0f * u, y), secondary, tr(h.step));
    const float titleY = y + h.captionGap * u + captionSize;
    const float titleSize = ui::FontDrawSize(f.title);
    dl->AddText(f.title, titleSize, ImVec2(x, titleY), scheme.onSurface, tr(h.title));
    const float ruleY = titleY + h.titleGap * u + titleSize;
    // The rule spans the card's width less 24u padding on each side and is 1u thick.
    dl->AddRectFilled(ImVec2(x, ruleY), ImVec2(left + width - 24.0f * u, ruleY + 1.0f * u),
                      withAlpha(scheme.onSurface, 40));
    return ruleY + h.ruleGap * u;
}

// One-line header of a done card; returns the card's bottom.
float drawDoneHeader(ImDrawList* dl, const WizardFonts& f, const CardHeader& h, float left, float top, float u) {
    // A done card shrinks to one line of icon, step caption and title. Its bottom is y + caption +
    // 28u; with top 100, u 1 and caption 12 that gives 164.
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const ImU32 secondary = withAlpha(scheme.onSurface, 180);
    const float x = left + 24.0f * u;
    const float y = top + 24.0f * u;
    dl->AddText(f.icon, ui::FontDrawSize(f.icon), ImVec2(x, y), secondary, kIconDone);
    const float iconW = ui::CalcTextSizeIn(f.icon, kIconDone).x;
    const float captionSize = ui::FontDrawSize(f.caption);
    const float captionX = x + iconW + 4.0f * u;
    dl->AddText(f.caption, captionSize, ImVec2(captionX, y), secondary, tr(h.step));
    // The title starts 12u after the caption's measured width, on the same baseline row.
    const float nameX = captionX + ui::CalcTextSizeIn(f.caption, tr(h.step)).x + 12.0f * u;
    dl->AddText(f.subtitle, ui::FontDrawSize(f.subtitle), ImVec2(nameX, y), secondary, tr(h.title));
    return y + 4.0f * u + captionSize + 24.0f * u;
}

// Centred by shifting left half the measured width. The size is returned so the caller can advance
// y by its height.
ImVec2 centredText(ImDrawList* dl, ImFont* font, float centreX, float y, ImU32 colour, const char* text) {
    const ImVec2 size = ui::CalcTextSizeIn(font, text);
    dl->AddText(font, ui::FontDrawSize(font), ImVec2(centreX - size.x * 0.5f, y), colour, text);
    return size;
}

}  // namespace

void App::renderFirstRunWizard() {
    FirstRunWizardState& st = firstRunWizardState();
    initWizardAppearance();
    const float u = ui::Layout::currentEffectiveScale();
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const WizardFonts fonts = wizardFonts();

    // 1. Window.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    // Zero padding and a transparent background let card positions be computed straight from the
    // window's position. The backdrop is painted below at alpha 120 instead.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##FirstRunWizard", nullptr, kFlags);
    // Popped right after Begin because these style values are read when the window is begun.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 winPos = ImGui::GetWindowPos();
    const ImVec2 winSize = ImGui::GetWindowSize();
    dl->AddRectFilled(winPos, ImVec2(winPos.x + winSize.x, winPos.y + winSize.y), withAlpha(scheme.background, 120));

    // 2. Scrolling.
    wr::ScrollFacts sf;
    sf.scrollOffset = st.scrollOffset;
    sf.contentHeight = st.contentHeight;
    sf.windowHeight = winSize.y;
    sf.wheel = ImGui::GetIO().MouseWheel;
    sf.step = 60.0f * u;
    sf.appearing = ImGui::IsWindowAppearing();
    sf.popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    sf.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    // Uses last frame's content height, since this frame's is only measured at the end.
    st.scrollOffset = wr::nextScrollOffset(sf);
    // Positive only when the content is taller than the window; it gates the scroll indicator.
    const float overflow = st.contentHeight - winSize.y;
    const float centring = wr::centringOffset(st.contentHeight, winSize.y);

    // 3. Header.
    const float centreX = winPos.x + winSize.x * 0.5f;
    // Scrolling moves everything up; centringOffset moves content down when it is shorter than the
    // window.
    const float top = winPos.y + 20.0f * u - st.scrollOffset + centring;
    const float schemaLogo = ui::UISchema::instance().get(kSection, "logo").size;
    // Logo height comes from the schema when positive, else 56.
    const float logoH = schemaLogo > 0.0f ? schemaLogo : 56.0f;
    if (headerLogoTexture != ImTextureID_Invalid) {
        // Keeps the texture's aspect ratio, e.g. a 200×100 logo at height 56 is drawn 112 wide. A
        // height under 1 falls back to a square and avoids dividing by zero.
        const float logoW = headerLogoHeight < 1 ? logoH
                                                 : logoH * static_cast<float>(headerLogoWidth) /
                                                       static_cast<float>(headerLogoHeight);
        dl->AddImage(headerLogoTexture, ImVec2(centreX - logoW * 0.5f, top), ImVec2(centreX + logoW * 0.5f, top + logoH));
    }
    float y = top + logoH + 8.0f * u;
    y += centredText(dl, fonts.title, centreX, y, scheme.onSurface, tr("wiz_welcome_title")).y + 6.0f * u;
    y += centredText(dl, fonts.subtitle, centreX, y, withAlpha(scheme.onSurface, 180), tr("wiz_welcome_sub")).y;
    const float cardsTop = y + 16.0f * u;

    // 4. Card area.
    const float areaW = wr::cardAreaWidth(winSize.x, u);
    // Two columns with a 16u gutter. With areaW 816 and u 1 each column is 400, and the content
    // inside the 24u side padding is 352.
    const float colW = (areaW - 16.0f * u) * 0.5f;
    const float leftX = winPos.x + (winSize.x - areaW) * 0.5f;
    const float rightX = leftX + colW + 16.0f * u;
    const float contentW = colW - 48.0f * u;

    // 5. Channels: 0 backgrounds, 1 content, 2 overlays.
    // The draw list's own splitter: the card painter switches its channels.
    dl->ChannelsSplit(3);
    // Content goes on channel 1 first because the frames need the heights the content returns. The
    // split still lets those frames appear behind and over it.
    dl->ChannelsSetCurrent(1);

    const int step = wr::stepIndex(static_cast<int>(wizardPhase));
    const wr::CardState appearanceState = wr::cardState(wr::Card::Appearance, step);
    const wr::CardState bootstrapState = wr::cardState(wr::Card::Bootstrap, step);
    const wr::CardState encryptionState = wr::cardState(wr::Card::Encryption, step);
    const CardHeader appearanceHeader{"wiz_step1", "wiz_appearance", 6.0f, 10.0f, 14.0f};
    const CardHeader bootstrapHeader{"wiz_step2", "wiz_bootstrap", 4.0f, 6.0f, 10.0f};
    // While the encryption card is active in the PIN phase, its title changes to the PIN title.
    const bool pinTitle = encryptionState == wr::CardState::Active && wizardPhase == WizardPhase::PinSetup;
    const CardHeader encryptionHeader{"wiz_step3", pinTitle ? "wiz_pin_title" : "wiz_encryption", 4.0f, 6.0f, 10.0f};

    // 6-8. Appearance card.
    float appearanceBottom = 0.0f;
    if (appearanceState == wr::CardState::Active) {
        const float contentTop = drawOpenHeader(dl, fonts, appearanceHeader, true, leftX, cardsTop, colW, u);
        const float contentBottom = renderWizardAppearance(leftX + 24.0f * u, contentTop, contentW);
        // A card's height is the maximum of its content plus 24u and its stored minimum. It
        // therefore never shrinks between frames, even when the content gets shorter.
        const float height = std::max(contentBottom + 24.0f * u - cardsTop, st.appearanceCardMinHeight);
        st.appearanceCardMinHeight = height;
        appearanceBottom = cardsTop + height;
    } else {
        // When not active, the appearance card is drawn as the one-line done header.
        appearanceBottom = drawDoneHeader(dl, fonts, appearanceHeader, leftX, cardsTop, u);
    }

    // Bootstrap card.
    float bootstrapBottom = 0.0f;
    // Bootstrap collapses only when done; otherwise it keeps the open header, marked active or
    // upcoming.
    if (bootstrapState == wr::CardState::Done) {
        bootstrapBottom = drawDoneHeader(dl, fonts, bootstrapHeader, rightX, cardsTop, u);
    } else {
        const bool active = bootstrapState == wr::CardState::Active;
        const float contentTop = drawOpenHeader(dl, fonts, bootstrapHeader, active, rightX, cardsTop, colW, u);
        const float contentBottom = renderWizardBootstrap(rightX + 24.0f * u, contentTop, contentW, active);
        const float height = std::max(contentBottom + 24.0f * u - cardsTop, st.bootstrapCardMinHeight);
        st.bootstrapCardMinHeight = height;
        bootstrapBottom = cardsTop + height;
    }

    // Encryption card, 16u below.
    const float encryptionTop = bootstrapBottom + 16.0f * u;
    const bool encryptionActive = encryptionState == wr::CardState::Active;
    const float encryptionContentTop =
        drawOpenHeader(dl, fonts, encryptionHeader, encryptionActive, rightX, encryptionTop, colW, u);
    const float encryptionContentEnd =
        renderWizardEncryption(rightX + 24.0f * u, encryptionContentTop, contentW, encryptionActive);

    // 9. Balancing the columns, then the frames behind and over the content.
    const wr::ColumnBottoms bottoms = wr::balanceColumns(appearanceBottom, encryptionContentEnd + 24.0f * u,
                                                         appearanceState == wr::CardState::Active);
    ui::wizardStepIndicator(leftX, colW, cardsTop, bottoms.appearance, static_cast<int>(appearanceState), u);
    ui::wizardStepIndicator(rightX, colW, cardsTop, bootstrapBottom, static_cast<int>(bootstrapState), u);
    ui::wizardStepIndicator(rightX, colW, encryptionTop, bottoms.encryption, static_cast<int>(encryptionState), u);

    // 10. Merge and measure.
    dl->ChannelsMerge();
    const float lowest = std::max({bottoms.appearance, bootstrapBottom, bottoms.encryption});
    // Stored in unscrolled coordinates: adding the scroll offset and removing centring undo the
    // shifts applied to top, plus a 24u margin. For example, window y 0, lowest 900, scroll 100,
    // centring 0 and u 1 give 1024.
    st.contentHeight = lowest - winPos.y + st.scrollOffset - centring + 24.0f * u;

    // 11. Scroll indicator.
    if (overflow > 0.0f && st.contentHeight > 0.0f) {
        const float trackTop = winPos.y + 4.0f * u;
        const float trackH = winSize.y - 8.0f * u;
        const wr::Thumb thumb =
            wr::scrollThumb(trackTop, trackH, winSize.y, st.contentHeight, st.scrollOffset, overflow, 32.0f * u);
        const float right = winPos.x + winSize.x - 6.0f * u;
        dl->AddRectFilled(ImVec2(right - 3.0f * u, thumb.top), ImVec2(right, thumb.top + thumb.height),
                          withAlpha(scheme.onSurface, 55), 1.5f * u);
    }

    // 12.
    ImGui::End();
}

void App::restartWizard() {
    QLOG("[App] Restarting setup wizard \xE2\x80\x94 stopping daemon...\n");
    // The crash count is reset and the RPC connection dropped before the node is stopped, so the
    // connection logic starts from a clean state.
    if (daemonController) daemonController->resetCrashCount();
    if (rpcClient && rpcClient->isConnected()) rpcClient->disconnect();
    resetConnectionState("Wizard restart");
    if (daemonController && isDaemonRunning()) {
        // The stop runs as a task so the frame does not wait on it. A task cancelled before it
        // runs skips the stop.
        tasks.submit("wizard-restart-stop-daemon", [this](const util::AsyncTaskManager::Token& token) {
            if (!token.isCancelled()) stopEmbeddedDaemon();
        });
    }
    // The wizard returns to its first step at once, without waiting for the node to stop.
    wizardPhase = WizardPhase::Appearance;
}

}  // namespace quorvex
