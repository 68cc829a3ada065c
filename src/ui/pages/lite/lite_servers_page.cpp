/*
 * Draws the light-wallet servers page each frame from one PageState that lasts for the whole run.
 * The page shows a status card built from the wallet state, the random switch and the refresh
 * button, the add row, then one card per configured server: visible servers first, and hidden ones
 * under a checkbox. Every click goes to the lite_servers rules, which edit the lite_wallet
 * settings and return a Change; applyChange then carries it out by saving, notifying the App,
 * restarting the probe or clearing the inputs. At the start of each frame the probe's results, or
 * shownResults while those are set, are copied into the state, and every card reads that copy.
 * Each control's screen rectangle is recorded into the layout as it is drawn, and the card list is
 * cleared at the start of every frame.
 */
#include "ui/pages/lite/lite_servers_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/lite/lite_servers_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "wallet/lite_servers.h"

namespace quorvex::ui {

namespace {

namespace rules = lite_servers;
using util::tr;

constexpr const char* kIconHide = "\xEE\xA3\xB5";    // U+E8F5, eye struck out
constexpr const char* kIconUnhide = "\xEE\xA3\xB4";  // U+E8F4, eye

// The state is created once behind pageStateSlot. probeStarted makes RenderLiteServersPage start
// the first probe only once. ImGui's input fields edit the two char arrays in place, so their
// sizes limit what can be typed, terminator included.
struct PageState {
    util::LiteServerProbe probe;
    bool probeStarted = false;
    char urlInput[256] = {};
    char labelInput[128] = {};
    const char* addErrorKey = nullptr;  // translation key; null when no error
    // Whether the hidden section is open. It survives across frames but can only be toggled while
    // at least one server is hidden.
    bool showHidden = false;
    // Taken at the start of each frame.
    rules::ProbeResults results;
    // Shown in place of the probe's while set (the screenshot sweep).
    std::optional<rules::ProbeResults> shownResults;
    LiteServersPageLayout layout;
};

// Returns the slot rather than the state, so resetLiteServersPageForTesting can swap the whole
// PageState. The function-local static is built on first use.
std::unique_ptr<PageState>& pageStateSlot() {
    static std::unique_ptr<PageState> state = std::make_unique<PageState>();
    return state;
}

// Dereferences without a check. The slot is empty only between the reset and the reassignment
// inside resetLiteServersPageForTesting.
PageState& pageState() { return *pageStateSlot(); }

// Every pixel constant on the page is multiplied by this DPI factor. For example, the 56-pixel
// status card becomes 84 pixels at a scale of 1.5.
float scale() { return Typography::instance().dpiScale; }

// The rectangle of the last submitted ImGui item, read right after each control to fill the layout
// record.
LiteServersPageLayout::Rect lastItem() { return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

// Disabled, and any value not listed in the switch, falls through to onSurfaceDisabled.
ImU32 toneColour(rules::Tone tone) {
    const ColorScheme& cs = GetColorScheme();
    switch (tone) {
        case rules::Tone::Success: return cs.success;
        case rules::Tone::Warning: return cs.warning;
        case rules::Tone::Error: return cs.error;
        case rules::Tone::Disabled: break;
    }
    return cs.onSurfaceDisabled;
}

// Runs the flags in a fixed order: save, notify the App, restart the probe over the saved list,
// clear the add fields. An all-false Change does nothing.
void applyChange(App* app, const rules::Change& change) {
    PageState& st = pageState();
    if (change.save) app->settings->save();
    if (change.notifyApp) app->onLiteServerSettingsChanged();
    if (change.restartProbe) startLiteServerProbe(*app->settings);
    // A terminator at index 0 empties each buffer; the rest of the array is left as it is.
    if (change.clearInputs) {
        st.urlInput[0] = '\0';
        st.labelInput[0] = '\0';
    }
}

// Text in a style's font at a point of the draw list.
void drawText(ImDrawList* dl, TypeStyle style, ImVec2 pos, ImU32 colour, const std::string& text) {
    // Drawing goes straight to the draw list, so it takes no layout space and does not move the
    // ImGui cursor.
    ImFont* font = Typography::instance().getFont(style);
    dl->AddText(font, FontDrawSize(font), pos, colour, text.c_str());
}

// Used to right-align texts, by subtracting this width from an edge.
float textWidth(TypeStyle style, const std::string& text) {
    return CalcTextSizeIn(Typography::instance().getFont(style), text.c_str()).x;
}

// The style's draw size in pixels, used as a line height when stacking texts on a card.
float styleSize(TypeStyle style) { return FontDrawSize(Typography::instance().getFont(style)); }

// A card's left offset when it is centred in the available width.
struct Row {
    // The full available width. Each card's closing Dummy spans this width, not just the card, so
    // the cursor advances past the whole row.
    float avail;
    float width;
    float left;
};
// Caps the card at 1000 scaled pixels and centres it. At scale 1, 1400 available gives width 1000
// and left 200, while 800 available gives width 800 and left 0. The max with 0 stops a negative
// left when avail is negative.
Row centredRow() {
    const float avail = ImGui::GetContentRegionAvail().x;
    const float width = std::min(avail, 1000.0f * scale());
    return {avail, width, std::max((avail - width) * 0.5f, 0.0f)};
}

// The status card and the server cards share these values; only the fill alpha differs (18 for
// plain cards, 34 for the server in use).
GlassPanelSpec cardSpec(int fillAlpha) {
    const float s = scale();
    GlassPanelSpec spec;
    spec.rounding = 8.0f * s;
    spec.fillAlpha = fillAlpha;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f * s;
    return spec;
}

// An ImGui button in the Button type style, with the theme's surface drawn over it from the item's
// active and hovered state. Returns the click for this frame. Both the font push and the pop are
// skipped when the style has no font.
bool toolkitButton(const char* label, const ImVec2& size) {
    ImFont* font = Typography::instance().getFont(TypeStyle::Button);
    if (font) ImGui::PushFont(font, font->LegacySize);
    const bool clicked = ImGui::Button(label, size);
    DrawButtonSurface(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                      ImGui::GetStyle().FrameRounding, ImGui::IsItemActive(), ImGui::IsItemHovered());
    if (font) ImGui::PopFont();
    return clicked;
}

// Draws everything through the draw list and then reserves the card's height with a Dummy. The
// dot, the state text, the server label, the sync line and the progress bar all come from the
// rules, applied to one snapshot of the wallet state and the frame's probe copy.
void renderStatusCard(App* app) {
    const float s = scale();
    const ColorScheme& cs = GetColorScheme();
    const Settings::LiteWalletSettings& lw = app->settings->lite_wallet;
    const Row row = centredRow();
    const float height = 56.0f * s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 min(start.x + row.left, start.y);
    const ImVec2 max(min.x + row.width, min.y + height);
    DrawGlassPanel(dl, min, max, cardSpec(18));

    const WalletState& ws = app->walletState;
    // The rules' input copies the sync fields and the last open error, so the state, key, line and
    // fraction all agree.
    rules::SyncFacts facts;
    facts.connected = ws.connected;
    facts.syncing = ws.syncing;
    facts.blocks = ws.blocks;
    facts.headers = ws.headers;
    facts.progress = ws.verificationProgress;
    facts.openError = app->liteOpenError;
    const rules::StatusState state = rules::statusState(facts);
    // Grey when disconnected, warning while syncing, success when synced.
    const ImU32 dot = state == rules::StatusState::Disconnected ? cs.onSurfaceDisabled
                      : state == rules::StatusState::Syncing      ? cs.warning
                                                                  : cs.success;
    dl->AddCircleFilled(ImVec2(min.x + 17.0f * s, min.y + 17.0f * s), 5.0f * s, dot);
    drawText(dl, TypeStyle::Subtitle2, ImVec2(min.x + 30.0f * s, min.y + 9.0f * s), cs.onSurface,
             tr(rules::statusStateKey(state)));

    // Right-aligned 12 scaled pixels in from the card's right edge by subtracting the label's
    // width.
    const std::string server = rules::statusServerLabel(lw, pageState().results);
    drawText(dl, TypeStyle::Caption, ImVec2(max.x - 12.0f * s - textWidth(TypeStyle::Caption, server), min.y + 12.0f * s),
             cs.onSurfaceMedium, server);
    drawText(dl, TypeStyle::Caption, ImVec2(min.x + 12.0f * s, min.y + 32.0f * s), cs.onSurfaceMedium,
             rules::syncLine(facts));

    // A 2.5-pixel track along the card's bottom, filled with primary for syncFraction of its
    // length. For example, progress 0.4 on a 976-pixel track fills 390.4 pixels, and a zero
    // fraction draws no fill at all.
    if (state == rules::StatusState::Syncing) {
        const float left = min.x + 12.0f * s;
        const float right = max.x - 12.0f * s;
        const float top = max.y - 6.0f * s;
        const float thick = 2.5f * s;
        const float rounding = 1.25f * s;
        dl->AddRectFilled(ImVec2(left, top), ImVec2(right, top + thick), withAlphaByte(cs.onSurface, 25), rounding);
        const float fraction = rules::syncFraction(facts.progress);
        if (fraction > 0.0f) {
            dl->AddRectFilled(ImVec2(left, top), ImVec2(left + (right - left) * fraction, top + thick), cs.primary,
                              rounding);
        }
    }
    // Only the draw list was used above, so this Dummy is what moves the cursor below the card and
    // gives the window its height.
    ImGui::Dummy(ImVec2(row.avail, height));
    ImGui::Spacing();
}

// The URL field, the label field and the Add button share one line.
void renderAddRow(App* app) {
    PageState& st = pageState();
    const float s = scale();
    // The fields split what remains after the 80-pixel button and 16 pixels of gaps, 60/40, capped
    // at 550 and 300 scaled pixels. At scale 1 with 1000 available, w is 904: the URL field gets
    // 542.4 and the label field's 361.6 is capped to 300.
    const float w = ImGui::GetContentRegionAvail().x - 80.0f * s - 16.0f * s;
    ImGui::SetNextItemWidth(std::min(0.6f * w, 550.0f * s));
    ImGui::InputTextWithHint("##LiteAddUrl", tr("lite_net_add_url_hint"), st.urlInput, sizeof(st.urlInput));
    st.layout.urlField = lastItem();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::min(0.4f * w, 300.0f * s));
    ImGui::InputTextWithHint("##LiteAddLabel", tr("lite_net_add_label_hint"), st.labelInput, sizeof(st.labelInput));
    st.layout.labelField = lastItem();
    ImGui::SameLine();
    // The ### part gives the button a fixed ID, so it stays the same whatever the translated label
    // reads.
    const std::string label = std::string(tr("lite_net_add")) + "###LiteAdd";
    const bool add = toolkitButton(label.c_str(), ImVec2(80.0f * s, 0.0f));
    st.layout.addButton = lastItem();
    if (add) {
        // The rules get the raw buffers and trim them themselves. The outcome's key replaces the
        // shown error, so a null key, after a success or a duplicate, clears an earlier error.
        const rules::AddOutcome out = rules::addServer(app->settings->lite_wallet, st.urlInput, st.labelInput);
        st.addErrorKey = out.errorKey;
        applyChange(app, out.change);
    }
}

}  // namespace

util::LiteServerProbe& liteServersProbe() { return pageState().probe; }

const LiteServersPageLayout& liteServersPageLayout() { return pageState().layout; }

// RenderLiteServersPage copies this into results each frame in place of the probe's while it is
// set. While it is set, the page also starts no probe of its own.
void showLiteServerResults(std::optional<std::map<std::string, util::LiteServerProbe::Result>> results) {
    pageState().shownResults = std::move(results);
}

// The fresh state has probeStarted false, so the next frame starts a new probe unless shown
// results are set.
void resetLiteServersPageForTesting() {
    // The old probe stops after its current URL before the new state starts.
    pageStateSlot().reset();
    pageStateSlot() = std::make_unique<PageState>();
}

// Passes the URLs in list order, duplicates included, and moves the vector into the probe's start.
void startLiteServerProbe(const Settings& settings) {
    std::vector<std::string> urls;
    urls.reserve(settings.lite_wallet.servers.size());
    for (const Settings::LiteServer& server : settings.lite_wallet.servers) urls.push_back(server.url);
    pageState().probe.start(std::move(urls));
}

// Draws the card with the draw list and places two invisible buttons over it: the body, which
// selects the server, and the eye column on the right, which toggles hiding. Both rectangles go
// into one layout Card, pushed once the eye exists. A click is applied in the frame it happens,
// but the page iterates its own copy of the list, so the card moves or changes on the next frame.
void renderLiteServerCard(App* app, const Settings::LiteServer& server, bool hidden) {
    const float s = scale();
    const ColorScheme& cs = GetColorScheme();
    Settings::LiteWalletSettings& lw = app->settings->lite_wallet;
    const rules::ProbeResults& results = pageState().results;
    const bool official = wallet::isOfficialLiteServer(server.url);
    const bool inUse = rules::inUse(lw, server.url);

    const Row row = centredRow();
    const float height = 58.0f * s;
    const float hideWidth = 44.0f * s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 min(start.x + row.left, start.y);
    const ImVec2 max(min.x + row.width, min.y + height);
    // The server in use gets a stronger fill, an optional glow from the theme hooks and a pulsing
    // border.
    DrawGlassPanel(dl, min, max, cardSpec(inUse ? 34 : 18));
    if (inUse) {
        const ThemeEffectsHooks& fx = GetThemeEffectsHooks();
        if (fx.enabled && fx.enabled() && fx.drawGlowPulse) fx.drawGlowPulse(dl, min, max, 8.0f * s);
        const double t = ImGui::GetTime();
        // The factor swings between 0.5 and 1.0, so the alpha runs from 75 to 150. sin(2t)
        // completes one cycle about every 3.14 seconds.
        const int alpha = static_cast<int>((0.25 * std::sin(2.0 * t) + 0.75) * 150.0);
        dl->AddRect(min, max, withAlphaByte(cs.primary, alpha), 8.0f * s, 0, 1.6f * s);
        SetAnimationFlag();  // the pulse moves while the window is idle
    }

    // Rewinds the cursor to the card's corner, so the invisible button covers the drawn panel.
    ImGui::SetCursorScreenPos(min);
    // The URL keeps the ID unique within the index scope the page pushes, so a URL listed twice
    // still gets two IDs.
    const std::string cardId = "##litecard_" + server.url;
    // The body stops at the eye column. The max keeps the width at least one pixel when the row is
    // narrower than that column.
    const bool clicked = ImGui::InvisibleButton(cardId.c_str(), ImVec2(std::max(row.width - hideWidth, 1.0f), height));
    LiteServersPageLayout::Card placed{server.url, hidden, lastItem(), {}};
    // Hidden cards get no hover cue. The in-use card gets the hand cursor but no extra tint over
    // its pulse.
    if (!hidden && ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (!inUse) dl->AddRectFilled(min, max, withAlphaByte(cs.onSurface, 8), 8.0f * s);
    }
    // clickCard ignores hidden cards and returns an empty Change for them.
    if (clicked) applyChange(app, rules::clickCard(lw, server.url, hidden));

    // Texts.
    const float subtitle = styleSize(TypeStyle::Subtitle2);
    const float caption = styleSize(TypeStyle::Caption);
    drawText(dl, TypeStyle::Subtitle2, ImVec2(min.x + 16.0f * s, min.y + 9.0f * s), cs.onSurface, server.label);
    drawText(dl, TypeStyle::Caption, ImVec2(min.x + 16.0f * s, min.y + 9.0f * s + subtitle + 3.0f * s),
             cs.onSurfaceMedium, rules::cardAddressLine(server.url, results));
    // The right edge for the badge and the probe text, 12 scaled pixels left of the eye column.
    const float edge = min.x + row.width - hideWidth - 12.0f * s;

    // The probe text sits right-aligned at edge on the card's second line. Its dot is 7.5 pixels
    // to its left, centred on the caption height, and is only drawn once a result exists.
    const rules::ProbeLabel probe = rules::probeLabel(results, server.url);
    const ImU32 probeColour = toneColour(probe.tone);
    const float probeX = edge - textWidth(TypeStyle::Caption, probe.text);
    const float probeY = min.y + 29.0f * s + 2.0f * s;
    drawText(dl, TypeStyle::Caption, ImVec2(probeX, probeY), probeColour, probe.text);
    if (probe.dot) dl->AddCircleFilled(ImVec2(probeX - 7.5f * s, probeY + caption * 0.5f), 3.5f * s, probeColour);

    // The official or custom badge sits right-aligned at edge on the first line, on a tinted
    // rectangle that extends 6 pixels past the text on each side. "In use" is drawn 10 pixels
    // further left.
    const std::string badge = tr(official ? "lite_net_official" : "lite_net_custom");
    const float badgeX = edge - textWidth(TypeStyle::Caption, badge);
    const ImU32 role = official ? cs.primary : cs.secondary;
    dl->AddRectFilled(ImVec2(badgeX - 6.0f * s, min.y + 8.0f * s), ImVec2(edge + 6.0f * s, min.y + 10.0f * s + caption),
                      withAlphaByte(role, official ? 40 : 30), 4.0f * s);
    drawText(dl, TypeStyle::Caption, ImVec2(badgeX, min.y + 9.0f * s), withAlphaByte(role, official ? 230 : 220), badge);
    if (inUse) {
        const std::string text = tr("lite_net_in_use");
        drawText(dl, TypeStyle::Caption, ImVec2(badgeX - 10.0f * s - textWidth(TypeStyle::Caption, text), min.y + 9.0f * s),
                 cs.success, text);
    }

    // The hide column.
    const ImVec2 hideMin(max.x - hideWidth, min.y);
    ImGui::SetCursorScreenPos(hideMin);
    const std::string hideId = "##litehide_" + server.url;
    const bool toggled = ImGui::InvisibleButton(hideId.c_str(), ImVec2(hideWidth, height));
    placed.hide = lastItem();
    pageState().layout.cards.push_back(std::move(placed));
    const bool hovered = ImGui::IsItemHovered();
    ImU32 glyphColour = hovered ? cs.onSurface : cs.onSurfaceDisabled;
    // A zero colour would draw nothing, so the idle eye falls back to the medium colour.
    if (glyphColour == 0) glyphColour = cs.onSurfaceMedium;
    ImFont* iconFont = IconFont(IconSize::Small);
    // A hidden card offers the unhide glyph, a visible one the hide glyph. Either is centred in
    // the column by its measured size.
    const char* glyph = hidden ? kIconUnhide : kIconHide;
    const ImVec2 glyphSize = CalcTextSizeIn(iconFont, glyph);
    dl->AddText(iconFont, FontDrawSize(iconFont),
                ImVec2(hideMin.x + (hideWidth - glyphSize.x) * 0.5f, hideMin.y + (height - glyphSize.y) * 0.5f),
                glyphColour, glyph);
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr(hidden ? "lite_net_unhide" : "lite_net_hide"));
    }
    // toggleHidden only edits hidden_servers and asks for a save.
    if (toggled) applyChange(app, rules::toggleHidden(lw, server.url, hidden));

    // Returns the cursor to the row's left, below the card. The 8-pixel Dummy spaces the cards and
    // records the extent of the items placed by SetCursorScreenPos.
    ImGui::SetCursorScreenPos(ImVec2(start.x, max.y));
    ImGui::Dummy(ImVec2(row.avail, 8.0f * s));
}

// Needs the App and its settings and returns at once without them. The order is: start the first
// probe lazily unless results are shown, snapshot the results and the server list, reset this
// frame's layout, then draw the title, status card, random switch and refresh, add row and error,
// and the scrolling card list.
void RenderLiteServersPage(App* app) {
    if (!app || !app->settings) return;
    PageState& st = pageState();
    if (!st.probeStarted && !st.shownResults) {
        startLiteServerProbe(*app->settings);
        st.probeStarted = true;
    }
    Settings::LiteWalletSettings& lw = app->settings->lite_wallet;
    // One copy per frame gives every card the same results while a running probe is still adding
    // to its own.
    st.results = st.shownResults ? *st.shownResults : st.probe.results();
    st.layout.cards.clear();
    // Zeroed so the layout reports no checkbox on frames where none is drawn.
    st.layout.showHiddenCheckbox = {};
    // This frame's list: a card hidden or added by a click shows from the next frame.
    const std::vector<Settings::LiteServer> servers = lw.servers;
    const std::set<std::string> hiddenUrls = lw.hidden_servers;
    // Read once per frame, so the "random active" note follows the value the frame started with,
    // even when the switch is flipped during it.
    const bool random = rules::isRandom(lw);

    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    const float s = scale();
    const float pageLeft = ImGui::GetCursorPosX();
    const float pageAvail = ImGui::GetContentRegionAvail().x;

    typo.text(TypeStyle::H6, tr("lite_net_title"));
    typo.textColored(TypeStyle::Caption, cs.onSurfaceMedium, tr("lite_net_intro"));
    ImGui::Spacing();

    renderStatusCard(app);

    // ImGui edits a local copy; the setting changes only through setRandom.
    bool randomChecked = random;
    const bool toggledRandom = ImGui::Checkbox(tr("lite_net_use_random"), &randomChecked);
    st.layout.randomCheckbox = lastItem();
    if (toggledRandom) applyChange(app, rules::setRandom(lw, randomChecked));
    // Puts the 100-pixel refresh button 110 scaled pixels before the page's right edge, leaving a
    // 10-pixel margin.
    ImGui::SameLine(pageLeft + pageAvail - 110.0f * s);
    const bool running = st.probe.isRunning();
    if (running) SetAnimationFlag();  // results show as they come in
    // Disabled while a probe runs, when its label reads "checking". The ### keeps one ID for both
    // labels.
    ImGui::BeginDisabled(running);
    const std::string refresh = std::string(tr(running ? "lite_net_checking" : "lite_net_refresh")) + "###LiteRefresh";
    const bool refreshClicked = toolkitButton(refresh.c_str(), ImVec2(100.0f * s, 0.0f));
    st.layout.refreshButton = lastItem();
    ImGui::EndDisabled();
    if (refreshClicked) startLiteServerProbe(*app->settings);
    if (random) typo.textColored(TypeStyle::Caption, cs.primary, tr("lite_net_random_active"));

    ImGui::Spacing();
    renderAddRow(app);
    if (st.addErrorKey) typo.textColored(TypeStyle::Caption, cs.error, tr(st.addErrorKey));
    ImGui::Spacing();

    // A zero size fills the remaining space, so the cards scroll on their own while the controls
    // above stay put.
    ImGui::BeginChild("##LiteServerScroll", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
    // Indexed IDs: a settings file may list one URL twice.
    bool anyHidden = false;
    // The first pass draws visible cards only and notes whether any server is hidden. PushID with
    // the list index keeps two entries of one URL apart.
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (hiddenUrls.count(servers[i].url)) {
            anyHidden = true;
            continue;
        }
        ImGui::PushID(static_cast<int>(i));
        renderLiteServerCard(app, servers[i], false);
        ImGui::PopID();
    }
    // The checkbox appears only while some server is hidden. Its open state is kept in the page
    // state.
    if (anyHidden) {
        ImGui::Spacing();
        ImGui::Checkbox(tr("lite_net_show_hidden"), &st.showHidden);
        st.layout.showHiddenCheckbox = lastItem();
        if (st.showHidden) {
            typo.textColored(TypeStyle::Overline, cs.onSurfaceMedium, tr("lite_net_hidden_section"));
            ImGui::Spacing();
            // The second pass draws the hidden servers in list order. Each index is drawn in only
            // one of the two passes, so the IDs never repeat.
            for (std::size_t i = 0; i < servers.size(); ++i) {
                if (!hiddenUrls.count(servers[i].url)) continue;
                ImGui::PushID(static_cast<int>(i));
                renderLiteServerCard(app, servers[i], true);
                ImGui::PopID();
            }
        }
    }
    ImGui::EndChild();
}

}  // namespace quorvex::ui
