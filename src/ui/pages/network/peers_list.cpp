// The network page's list panel: connected-peer rows with their tooltip and
// menu, ban rows with Unban, the empty states, the edge fade over both draw
// lists and "Clear All Bans".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

#include "app/app.h"
#include "i18n/i18n.h"
#include "main/acrylic.h"
#include "services/record_display.h"
#include "ui/pages/network/peers_draw.h"
#include "ui/theme/theme_materials.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "util/known_hosts.h"

namespace quorvex::ui::peers_draw {

namespace {

using util::tr;
namespace pr = peers_rules;

// Icon-font glyphs as UTF-8 byte strings. The first three go to RenderEmptyState for the
// not-connected, no-peers and no-bans states. The last is drawn with the icon14 font as a peer
// row's seed badge.
constexpr const char* kCloudOff = "\xEE\x8B\x81";  // U+E2C1
constexpr const char* kNoPeers = "\xEE\x87\xA2";   // U+E1E2
constexpr const char* kNoBans = "\xEE\x85\x8B";    // U+E14B
constexpr const char* kSeedGlyph = "\xEF\x88\x85";  // U+F205
// Handed to App::banPeer by the peer menu's ban item: 86400 seconds is one day, in line with that
// item's peers_ban_24h label key.
constexpr int kBanSeconds = 86400;

// Keeps the colour's RGB and replaces the alpha bits with a clamped value. Alpha 300 becomes 255
// and -5 becomes 0. Every pill, badge and accent tint below goes through it.
ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

// The rows use alpha 15 for hover and separators and alpha 20 for the selected row.
ImU32 white(int alpha) { return IM_COL32(255, 255, 255, alpha); }

// Built once, the first time a peer row is drawn.
const std::unordered_set<std::string>& seedNodeHosts() {
    // The seed host views are copied into owned strings in a hash set. drawPeerLine1's test on a
    // row's host is then a single lookup.
    static const std::unordered_set<std::string> hosts = [] {
        std::unordered_set<std::string> set;
        for (std::string_view host : util::hosts::kSeedNodeHosts) set.emplace(host);
        return set;
    }();
    return hosts;
}

// The translation with a fixed id, so an item keeps its identity in every
// language.
std::string labelWithId(const char* key, const char* id) { return std::string(tr(key)) + "##" + id; }

// Reads the rectangle of the last submitted item, so it must follow its MenuItem directly. It runs
// whether or not the item was clicked.
void rememberMenuItem(PeersPageLayout& layout) {
    layout.menuItemMin.push_back(ImGui::GetItemRectMin());
    layout.menuItemMax.push_back(ImGui::GetItemRectMax());
}

// The peer and ban menus share this opener: right mouse button and theme material index 3. Items
// and EndAcrylicPopup may follow only when it returns true.
bool beginRowMenu(const char* id) {
    return ImGuiAcrylic::BeginAcrylicPopupContextItem(id, ImGuiPopupFlags_MouseButtonRight, GetThemeMaterials()[3]);
}

void peerTooltip(const Frame& f, const PeerInfo& p, const pr::PeerRowFigures& figures) {
    ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_PopupBg];
    // Only this tooltip gets an 85% opaque background. The pushed colour and padding are popped
    // after EndTooltip, in reverse order.
    background.w = 0.85f;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * f.s, 4.0f * f.s));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, background);
    if (ImGui::BeginTooltip()) {
        // Cell padding is in unscaled pixels, unlike the window padding above, which is multiplied
        // by f.s.
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 3.0f));
        if (ImGui::BeginTable("##PeerTT", 2, ImGuiTableFlags_SizingFixedFit)) {
            // The label column goes through pr::tooltipLabel and is drawn in the disabled colour.
            // The value column shows the text as given.
            const auto row = [](const char* key, const char* value) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextDisabled("%s", pr::tooltipLabel(tr(key)).c_str());
                ImGui::TableSetColumnIndex(1);
                ImGui::TextUnformatted(value);
            };
            // One scratch buffer serves every numeric row. Each write is consumed by row() before
            // the next snprintf overwrites it.
            char text[96];
            std::snprintf(text, sizeof(text), "%d", p.id);
            row("peers_tt_id", text);
            row("peers_tt_services", p.services.c_str());
            std::snprintf(text, sizeof(text), "%d", p.startingheight);
            row("peers_tt_start_height", text);
            row("peers_tt_sent", figures.bytesSent.c_str());
            row("peers_tt_received", figures.bytesReceived.c_str());
            // Headers then blocks, for example "1200 / 1198".
            std::snprintf(text, sizeof(text), "%d / %d", p.synced_headers, p.synced_blocks);
            row("peers_tt_synced", text);
            // The cipher row exists only for peers that report a TLS cipher.
            if (!p.tls_cipher.empty()) row("peers_tt_tls_cipher", p.tls_cipher.c_str());
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::EndTooltip();
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

void peerMenu(const Frame& f, const PeerInfo& p, const std::string& host) {
    if (!beginRowMenu("##peerMenu")) return;
    // peers_peer_label is a format string that receives the peer's full address.
    ImGui::Text(tr("peers_peer_label"), p.addr.c_str());
    ImGui::Separator();
    if (ImGui::MenuItem(labelWithId("copy_address", "copyAddr").c_str())) ImGui::SetClipboardText(p.addr.c_str());
    rememberMenuItem(*f.layout);
    // Copies the host passed in, that is the result of peerAddressHost, not the full p.addr copied
    // by the item above.
    if (ImGui::MenuItem(labelWithId("peers_copy_ip", "copyIp").c_str())) ImGui::SetClipboardText(host.c_str());
    rememberMenuItem(*f.layout);
    ImGui::Separator();
    // The ban uses the host string, not p.addr, and lasts kBanSeconds. The request goes to
    // App::banPeer.
    if (ImGui::MenuItem(labelWithId("peers_ban_24h", "ban").c_str())) f.app->banPeer(host, kBanSeconds);
    rememberMenuItem(*f.layout);
    ImGuiAcrylic::EndAcrylicPopup();
}

// Line 1 of a peer row: ping dot, address, seed badge, direction pill, ping.
void drawPeerLine1(const Frame& f, const PeerInfo& p, const pr::PeerRowFigures& figures, const std::string& host,
                   float tx, float y1, float right, bool& seed) {
    const ColorScheme& cs = *f.cs;
    const ImU32 pingColour = toneColour(cs, figures.pingTone);
    // The radius grows with the width factor but not with f.s. With the fallbacks and w = 1 it is
    // 2.5 + 1 = 3.5 pixels.
    const float dotR = schemaSize("ping-dot-radius-base", 2.5f) + f.w * schemaSize("ping-dot-radius-scale", 1.0f);
    f.dl->AddCircleFilled(ImVec2(tx + f.s * schemaSize("ping-dot-x-offset", 4.0f), y1 + f.body2Size * 0.5f), dotR,
                          pingColour);

    const float addrX = tx + f.s * schemaSize("address-x-offset", 14.0f);
    // cr is the right limit for the address text. It sits left of the ping column by the width of
    // "0000ms" plus sm, and that column ends 3 * xl in from the row edge. A four-digit ping
    // therefore never overlaps the address.
    const float cr = right - 3.0f * f.xl - textWidth(f.caption, f.captionSize, "0000ms") - f.sm;
    // The clip's right edge is kept at or past addrX, so a very narrow row gives an empty clip
    // rather than an inverted one.
    const ImVec4 clip(addrX, y1, std::max(addrX, cr), y1 + f.body2Size + 2.0f * f.s);
    f.dl->AddText(f.body2, f.body2Size, ImVec2(addrX, y1), cs.onSurface, p.addr.c_str(), nullptr, 0.0f, &clip);
    // addrEnd is capped at the clip edge, so the seed badge follows a cut-off address at the cut
    // instead of its full length.
    const float addrEnd = std::min(addrX + textWidth(f.body2, f.body2Size, p.addr.c_str()), std::max(addrX, cr));

    // seed is an out-parameter; drawPeerRow stores it in layout.seedBadge.
    seed = seedNodeHosts().count(host) > 0;
    if (seed) {
        // The badge sits sm after the address but never starts later than one icon width before
        // cr.
        const float x = std::min(addrEnd + f.sm, cr - f.icon14Size);
        f.dl->AddText(f.icon14, f.icon14Size, ImVec2(x, y1 + (f.body2Size - f.icon14Size) * 0.5f),
                      withAlpha(cs.success, 200), kSeedGlyph);
    }

    // The direction pill uses the success colour for inbound peers and the secondary colour for
    // outbound ones. The fill uses alpha 30 and the text alpha 200.
    const char* dir = tr(p.inbound ? "peers_dir_in" : "peers_dir_out");
    const ImU32 dirColour = p.inbound ? cs.success : cs.secondary;
    const float dirW = textWidth(f.caption, f.captionSize, dir);
    // The pill's text starts its own width plus xl left of the row's right edge.
    const float tl = right - dirW - f.xl;
    const float pillPad = f.s * schemaSize("dir-pill-padding", 4.0f);
    f.dl->AddRectFilled(ImVec2(tl - pillPad, y1 + f.s * schemaSize("dir-pill-y-offset", 1.0f)),
                        ImVec2(tl + dirW + pillPad, y1 + f.captionSize + f.s * schemaSize("dir-pill-y-bottom", 3.0f)),
                        withAlpha(dirColour, 30), f.s * schemaSize("dir-pill-rounding", 3.0f));
    f.dl->AddText(f.caption, f.captionSize, ImVec2(tl, y1 + 2.0f * f.s), withAlpha(dirColour, 200), dir);

    const char* ping = figures.ping.c_str();
    const float pingW = textWidth(f.caption, f.captionSize, ping);
    // The ping is right-aligned to the right - 3 * xl line that cr reserves room for, in the ping
    // tone's colour.
    f.dl->AddText(f.caption, f.captionSize, ImVec2(right - 3.0f * f.xl - pingW, y1 + 2.0f), pingColour, ping);
    f.layout->pingText.push_back(figures.ping);
}

// Line 2, laid out from the right: ban score, TLS mark, the peer's version.
void drawPeerLine2(const Frame& f, const PeerInfo& p, const pr::PeerRowFigures& figures, float tx, float y2,
                   float right, bool& tls) {
    const ColorScheme& cs = *f.cs;
    // R works as a right-to-left cursor. It starts lg inside the row and moves left past the ban
    // score when one is shown. The version clip and the TLS badge then fit before it.
    float R = right - f.lg;
    // Zero-initialised, so a row without a score pushes an empty string. banScoreText stays at one
    // entry per drawn row, as versionText does.
    char score[96] = {};
    float scoreX = 0.0f;
    const bool showScore = !figures.banScore.empty();
    if (showScore) {
        std::snprintf(score, sizeof(score), tr("peers_ban_score_text"), figures.banScore.c_str());
        scoreX = R - textWidth(f.caption, f.captionSize, score);
        R = scoreX - f.lg;
    }
    f.layout->banScoreText.push_back(score);
    f.layout->versionText.push_back(p.subver);

    tls = !p.tls_cipher.empty();
    const char* noTls = tr("peers_no_tls");
    // With TLS the badge width follows the width factor with a floor (fallbacks: 28 * w, at least
    // 20). Without TLS the width of the translated no-TLS text is used.
    const float bw = tls ? std::max(f.w * schemaSize("tls-badge-width", 28.0f), schemaSize("tls-badge-min-width", 20.0f))
                         : textWidth(f.caption, f.captionSize, noTls);
    const float subX = tx + f.s * schemaSize("address-x-offset", 14.0f);
    // c2 ends the version's clip, leaving room for the badge and sm before R. It is never left of
    // subX.
    const float c2 = std::max(subX, R - bw - f.sm);
    const ImVec4 clip(subX, y2, c2, y2 + f.captionSize + 2.0f * f.s);
    f.dl->AddText(f.caption, f.captionSize, ImVec2(subX, y2), cs.onSurfaceDisabled, p.subver.c_str(), nullptr, 0.0f,
                  &clip);
    // The badge starts sm after the version text when that fits. When the version is cut off, it
    // starts at the clip edge plus sm.
    const float bx = std::min(c2 + f.sm, subX + textWidth(f.caption, f.captionSize, p.subver.c_str()) + f.sm);
    if (tls) {
        f.dl->AddRectFilled(ImVec2(bx, y2), ImVec2(bx + bw, y2 + f.captionSize + 2.0f * f.s), withAlpha(cs.success, 25),
                            f.s * schemaSize("tls-badge-rounding", 3.0f));
        f.dl->AddText(f.caption, f.captionSize, ImVec2(bx + 4.0f * f.s, y2 + f.s), withAlpha(cs.success, 200), "TLS");
    } else {
        f.dl->AddText(f.caption, f.captionSize, ImVec2(bx, y2), withAlpha(cs.error, 140), noTls);
    }
    if (showScore) {
        f.dl->AddText(f.caption, f.captionSize, ImVec2(scoreX, y2), toneColour(cs, figures.banScoreTone), score);
    }
}

// One peer row at the cursor; the cursor ends at the next row's start.
void drawPeerRow(const Frame& f, const PeerInfo& p, int index, bool last, float h, float r, float rw) {
    PeersPageLayout& layout = *f.layout;
    const float selRounding = f.s * schemaSize("row-selection-rounding", 4.0f);
    // PushID(index) gives each row its own ids, because "##peerRow" and the menu id repeat in
    // every row.
    ImGui::PushID(index);
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    // Rows are inset by r on the left and are rw wide; the caller sizes rw so the same inset
    // remains on the right.
    const ImVec2 rowMin(cursor.x + r, cursor.y);
    const ImVec2 rowMax(rowMin.x + rw, rowMin.y + h);
    const float tx = rowMin.x + f.pad;
    const float y1 = rowMin.y + f.sm;
    const float y2 = y1 + f.body2Size + f.xs;

    // selectedPeerRow is an index into the peer list. The row's InvisibleButton sets it below.
    const bool selected = index == f.state->selectedPeerRow;
    if (selected) {
        f.dl->AddRectFilled(rowMin, rowMax, white(20), selRounding);
        f.dl->AddRectFilled(rowMin, ImVec2(rowMin.x + f.s * schemaSize("row-accent-width", 3.0f), rowMax.y),
                            f.cs->primary, f.s * schemaSize("row-accent-rounding", 2.0f));
    } else if (IsMouseHoveringRectUnblocked(rowMin, rowMax)) {
        f.dl->AddRectFilled(rowMin, rowMax, white(15), selRounding);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }

    // Worked out once per row and shared by the seed check, the copy-IP item and the ban.
    const std::string host = peerAddressHost(p.addr);
    bool seed = false;
    bool tls = false;
    const pr::PeerRowFigures figures = pr::peerRowFigures(p);
    drawPeerLine1(f, p, figures, host, tx, y1, rowMax.x, seed);
    drawPeerLine2(f, p, figures, tx, y2, rowMax.x, tls);

    // The click area covers the row as drawn.
    ImGui::SetCursorScreenPos(rowMin);
    // Drawing did not move the cursor. This rw by h button takes the click and moves the cursor
    // below the row, where the separator and the final repositioning start.
    if (ImGui::InvisibleButton("##peerRow", ImVec2(rw, h))) f.state->selectedPeerRow = index;
    // Read straight after the button, because IsItemHovered refers to the last item and the menu
    // below may submit more.
    const bool hovered = ImGui::IsItemHovered();
    // These layout vectors get one entry per drawn row, in the same order, so equal indices
    // describe the same row.
    layout.rowMin.push_back(ImGui::GetItemRectMin());
    layout.rowMax.push_back(ImGui::GetItemRectMax());
    layout.rowIndex.push_back(index);
    layout.seedBadge.push_back(seed);
    layout.tlsBadge.push_back(tls);
    // The menu opener comes right after the row's button, so the right-click menu belongs to that
    // row.
    peerMenu(f, p, host);
    if (hovered) peerTooltip(f, p, figures);

    if (!last) {
        const float y = ImGui::GetCursorScreenPos().y;
        // The separator sits at the cursor's new y and is indented 18 * s past the padding. The
        // last row has none.
        f.dl->AddLine(ImVec2(cursor.x + f.pad + 18.0f * f.s, y), ImVec2(cursor.x + rw - f.pad, y), white(15), 1.0f);
    }
    // Puts x back where the row began, so the next row, or the clipper's measurement, starts at
    // the same column.
    ImGui::SetCursorScreenPos(ImVec2(cursor.x, ImGui::GetCursorScreenPos().y));
    ImGui::PopID();
}

// Only the rows in view are laid out and drawn: a node may list thousands.
void drawPeerRows(const Frame& f) {
    const WalletState& w = f.app->walletState;
    const std::vector<PeerInfo>& peers = w.peers;
    // Whole pixels: ImGui truncates each line's position, so a fractional row
    // height would make the list's length depend on its scroll position.
    const float h = std::round(f.body2Size + f.captionSize + f.lg);
    // r insets the rows on both sides: rw is the available width minus 2r, and at least 1.
    const float r = f.lg;
    const float rw = std::max(1.0f, ImGui::GetContentRegionAvail().x - 2.0f * r);
    // count is the number of rows drawn. Any peers beyond it, as reported by peersNotListed, are
    // summed up in one note after the list.
    const int count = pr::peerRowsShown(peers.size());
    ImGuiListClipper clipper;
    // No height is passed, so the clipper measures the first row itself. Each later row must
    // advance the cursor by the same amount.
    clipper.Begin(count);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            // last is judged against count, not peers.size(), so the final visible row drops its
            // separator.
            drawPeerRow(f, peers[static_cast<std::size_t>(i)], i, i + 1 == count, h, r, rw);
        }
    }
    clipper.End();
    if (const int rest = pr::peersNotListed(peers.size()); rest > 0) {
        // The node listed more than the list shows.
        char more[160];
        // The number of unlisted peers goes into the translated format string.
        std::snprintf(more, sizeof(more), tr("peers_more_not_listed"), rest);
        // Indented by r plus pad, to line up with the rows' text.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x + r + f.pad, ImGui::GetCursorScreenPos().y));
        ImGui::PushStyleColor(ImGuiCol_Text, f.cs->onSurfaceDisabled);
        ImGui::TextUnformatted(more);
        ImGui::PopStyleColor();
        // The note's text is kept in the page layout.
        f.layout->moreText = more;
    }
}

// The ban row menu: copy the banned address, then unban it. Its item ids differ from the peer
// menu's.
void banMenu(const Frame& f, const BannedPeer& ban) {
    if (!beginRowMenu("##banMenu")) return;
    if (ImGui::MenuItem(labelWithId("copy_address", "copyBan").c_str())) ImGui::SetClipboardText(ban.address.c_str());
    rememberMenuItem(*f.layout);
    if (ImGui::MenuItem(labelWithId("peers_unban", "unbanItem").c_str())) f.app->unbanPeer(ban.address);
    rememberMenuItem(*f.layout);
    ImGuiAcrylic::EndAcrylicPopup();
}

// One ban row at the cursor; the cursor ends at the next row's start.
void drawBanRow(const Frame& f, const BannedPeer& ban, int index, bool last, float h, float rw, ImFont* buttonFont) {
    PeersPageLayout& layout = *f.layout;
    const float rounding = f.s * schemaSize("banned-row-rounding", 4.0f);
    ImGui::PushID(index);
    const float x0 = ImGui::GetCursorScreenPos().x;
    // Ban rows are inset by pad, where peer rows use lg.
    const ImVec2 rowMin(x0 + f.pad, ImGui::GetCursorScreenPos().y);
    const ImVec2 rowMax(rowMin.x + rw, rowMin.y + h);
    const float tx = rowMin.x + f.pad;
    const float yt = rowMin.y + f.xs;

    const bool selected = index == f.state->selectedBanRow;
    if (selected) {
        f.dl->AddRectFilled(rowMin, rowMax, white(20), rounding);
        // The selected ban row's accent bar uses the error colour at alpha 200, where selected
        // peer rows use the primary colour.
        f.dl->AddRectFilled(rowMin, ImVec2(rowMin.x + f.s * schemaSize("row-accent-width", 3.0f), rowMax.y),
                            withAlpha(f.cs->error, 200), f.s * schemaSize("banned-accent-rounding", 2.0f));
    } else if (IsMouseHoveringRectUnblocked(rowMin, rowMax)) {
        f.dl->AddRectFilled(rowMin, rowMax, white(15), rounding);
    }
    const float dotR = schemaSize("ban-dot-radius-base", 2.0f) + f.w * schemaSize("ban-dot-radius-scale", 1.0f);
    f.dl->AddCircleFilled(ImVec2(tx + f.s * schemaSize("ban-dot-x-offset", 4.0f), yt + 0.4f * f.captionSize), dotR,
                          withAlpha(f.cs->error, 200));
    f.dl->AddText(f.caption, f.captionSize, ImVec2(tx + f.s * schemaSize("banned-address-x-offset", 14.0f), yt),
                  f.cs->onSurfaceDisabled, ban.address.c_str());
    const std::string until = formatTimestampOrNever(ban);
    // The end-of-ban text is right-aligned 5 * xl in from the row's edge. That leaves room for the
    // Unban button placed after it.
    f.dl->AddText(f.caption, f.captionSize,
                  ImVec2(rowMax.x - 5.0f * f.xl - textWidth(f.caption, f.captionSize, until.c_str()), yt),
                  f.cs->onSurfaceDisabled, until.c_str());

    // The Unban button sits xl times a schema multiplier (3.5 by default) left of the row's right
    // edge, one pixel above the text line.
    ImGui::SetCursorScreenPos(ImVec2(rowMax.x - f.xl * schemaSize("unban-btn-right-offset-multiplier", 3.5f), yt - 1.0f));
    // Vertical frame padding is zeroed so the button fits within the caption-high row.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
    if (GlassSmallButton(labelWithId("peers_unban", "unban").c_str(), buttonFont)) f.app->unbanPeer(ban.address);
    ImGui::PopStyleVar();
    layout.unbanMin.push_back(ImGui::GetItemRectMin());
    layout.unbanMax.push_back(ImGui::GetItemRectMax());

    ImGui::SetCursorScreenPos(rowMin);
    // The row's click area stops short of the Unban button (70 * s by default), so pressing Unban
    // does not also select the row. Its width is at least 1.
    const float clickW = std::max(1.0f, rw - f.s * schemaSize("banned-row-btn-reserve", 70.0f));
    if (ImGui::InvisibleButton("##bannedRow", ImVec2(clickW, h))) f.state->selectedBanRow = index;
    layout.rowMin.push_back(ImGui::GetItemRectMin());
    layout.rowMax.push_back(ImGui::GetItemRectMax());
    layout.rowIndex.push_back(index);
    banMenu(f, ban);

    if (!last) {
        // The separator follows the row's bottom edge, except after the last row.
        f.dl->AddLine(ImVec2(x0 + f.pad + 8.0f * f.s, rowMax.y), ImVec2(x0 + rw - f.pad, rowMax.y), white(15), 1.0f);
    }
    // The cursor is put exactly at the row's bottom, dropping the item spacing the button added.
    // Rows therefore stack exactly h apart, the height handed to the clipper.
    ImGui::SetCursorScreenPos(ImVec2(x0, rowMax.y));
    ImGui::PopID();
}

void drawBanRows(const Frame& f) {
    const std::vector<BannedPeer>& bans = f.app->walletState.bannedPeers;
    ImFont* buttonFont = UISchema::instance().resolveFont("button");
    // Rounded to whole pixels for the same reason as the peer row height.
    const float h = std::round(f.captionSize + f.s * schemaSize("banned-row-height-padding", 12.0f));
    const float rw = std::max(1.0f, ImGui::GetContentRegionAvail().x - 2.0f * f.pad);
    const int count = static_cast<int>(bans.size());
    ImGuiListClipper clipper;
    // Unlike the peer list, the height is given up front, which is correct only because drawBanRow
    // ends every row exactly h below its start.
    clipper.Begin(count, h);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            drawBanRow(f, bans[static_cast<std::size_t>(i)], i, i + 1 == count, h, rw, buttonFont);
        }
    }
    clipper.End();
}

PeersListContent listContent(const WalletState& w, bool banTab) {
    // Being disconnected takes precedence on both tabs. Otherwise the active tab's list chooses
    // between its rows and its empty state.
    if (!w.connected) return PeersListContent::NotConnected;
    if (banTab) return w.bannedPeers.empty() ? PeersListContent::NoBans : PeersListContent::Bans;
    return w.peers.empty() ? PeersListContent::NoPeers : PeersListContent::Peers;
}

// Every vertex from `from` on fades towards an edge with more list beyond it.
void fadeVertices(ImDrawList* list, int from, float top, float bottom, float zone, float scrollY, float scrollMaxY) {
    if (!list) return;
    // Starts at `from`, so vertices drawn before the mark keep their alpha. A negative start is
    // treated as 0.
    for (int k = std::max(0, from); k < list->VtxBuffer.Size; ++k) {
        ImDrawVert& v = list->VtxBuffer.Data[k];
        const float factor = pr::edgeFadeFactor(v.pos.y, top, bottom, zone, scrollY, scrollMaxY);
        // A factor of 1 or more leaves the vertex unchanged, which spares vertices outside the
        // fade zones.
        if (factor >= 1.0f) continue;
        // The alpha is scaled and truncated: a factor of 0.5 on alpha 200 gives 100, and on alpha
        // 3 it gives 1.
        const auto alpha = static_cast<int>(factor * static_cast<float>((v.col >> IM_COL32_A_SHIFT) & 0xFF));
        v.col = (v.col & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
    }
}

}  // namespace

void renderListPanel(const Frame& f, float P) {
    const WalletState& w = f.app->walletState;
    PeersPageLayout& layout = *f.layout;
    const bool banTab = f.state->showBanned;
    // At least 1 wide, so a collapsed region still gives a valid panel and child size.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 panelMin = ImGui::GetCursorScreenPos();
    const ImVec2 panelMax(panelMin.x + width, panelMin.y + P);
    DrawGlassPanel(f.dl, panelMin, panelMax, f.panel);
    layout.panelMin = panelMin;
    layout.panelMax = panelMax;
    // Marked after the glass panel, so the fade reaches only the row graphics drawn on the page's
    // list. The panel background and everything before it stay unfaded.
    const int pageVertexStart = f.dl->VtxBuffer.Size;

    // Row graphics go to the page's draw list; keep them inside the panel.
    f.dl->PushClipRect(panelMin, panelMax, true);
    ImGui::BeginChild("##PeersList", ImVec2(width, P), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    SmoothScrollCurrentWindow(12.0f);
    // Read before any content is submitted. The fade after EndChild uses these values.
    const float scrollY = ImGui::GetScrollY();
    const float scrollMaxY = ImGui::GetScrollMaxY();
    ImDrawList* listDl = ImGui::GetWindowDrawList();

    // The top and bottom margins are whole pixels as well, for the same truncation reason as the
    // row heights.
    const float margin = std::round(f.sm);
    ImGui::Dummy(ImVec2(0.0f, margin));
    layout.content = listContent(w, banTab);
    // Exactly one of the five contents is drawn. Its kind is stored in the layout.
    switch (layout.content) {
        case PeersListContent::NotConnected: RenderEmptyState(kCloudOff, tr("not_connected")); break;
        case PeersListContent::NoPeers: RenderEmptyState(kNoPeers, tr("peers_no_connected")); break;
        case PeersListContent::NoBans: RenderEmptyState(kNoBans, tr("peers_no_banned")); break;
        case PeersListContent::Peers: drawPeerRows(f); break;
        case PeersListContent::Bans: drawBanRows(f); break;
    }
    ImGui::Dummy(ImVec2(0.0f, margin));
    ImGui::EndChild();
    // Closes the clip pushed before BeginChild, so later page drawing is not confined to the
    // panel.
    f.dl->PopClipRect();

    // The edge fade over what the panel holds, in both draw lists.
    const float zone = pr::edgeFadeZone(banTab ? f.captionSize : f.body2Size, P);
    layout.fadeZone = zone;
    layout.fadeTop = pr::fadesTop(scrollY);
    layout.fadeBottom = pr::fadesBottom(scrollY, scrollMaxY);
    // When neither edge has more list beyond it, no vertex is touched.
    if (layout.fadeTop || layout.fadeBottom) {
        fadeVertices(f.dl, pageVertexStart, panelMin.y, panelMax.y, zone, scrollY, scrollMaxY);
        // The child's own draw list holds only the list, so it is faded from its first vertex.
        fadeVertices(listDl, 0, panelMin.y, panelMax.y, zone, scrollY, scrollMaxY);
    }

    ImGui::Dummy(ImVec2(0.0f, f.sm));
    // The button appears only on the ban tab with a non-empty ban list. When disconnected it is
    // still shown but disabled, and the layout records both facts.
    if (banTab && !w.bannedPeers.empty()) {
        layout.clearBansShown = true;
        layout.clearBansEnabled = w.connected;
        ImGui::BeginDisabled(!w.connected);
        if (GlassSmallButton(labelWithId("peers_clear_all_bans", "clearBans").c_str(),
                             UISchema::instance().resolveFont("button"))) {
            f.app->clearBans();
        }
        ImGui::EndDisabled();
        // Read after EndDisabled, which submits no item, so this is still the button's rectangle.
        layout.clearBansMin = ImGui::GetItemRectMin();
        layout.clearBansMax = ImGui::GetItemRectMax();
    }
}

}  // namespace quorvex::ui::peers_draw
