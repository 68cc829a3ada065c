// The "Your Addresses" block: search and toggles, the new-address buttons, a
// glass panel of address rows fading at its scrolled edges, and the count
// line. The rows come from the model in address_list_model.h.
#include "ui/pages/balance/address_list.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/address_list_actions.h"
#include "ui/pages/balance/address_list_model.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/pages/send/send_page.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/address_label_dialog.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "util/logger.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

// The schema section key used in every schema lookup of this file.
constexpr const char* kBalance = "tabs.balance";

// Glyphs for the icon font `f.icon`; `kPickaxe` is drawn only with a pickaxe font.
constexpr const char* kStar = "\uE838";
constexpr const char* kStarBorder = "\uE83A";
constexpr const char* kVisibility = "\uE8F4";
constexpr const char* kVisibilityOff = "\uE8F5";
constexpr const char* kShield = "\uE9E0";
constexpr const char* kCircle = "\uEF4A";
constexpr const char* kPickaxe = "\uE001";
// Used for the arc angles in `fillRectCorners`.
constexpr float kPi = 3.14159265358979f;

// Rebuilt on every `RenderSharedAddressList` call and exposed through `lastAddressList`. It
// records the rectangles of the controls and visible rows, plus what the panel showed.
AddressListRecord g_record;

// Filled once per frame in `RenderSharedAddressList`; each size is read from its font with
// `fontSize`.
struct Fonts {
    ImFont* body2 = nullptr;
    ImFont* caption = nullptr;
    ImFont* icon = nullptr;  // smallest Material icon font, else Body2
    float body2Size = 0.0f;
    float captionSize = 0.0f;
    float iconSize = 0.0f;
};

// The palette colours of the rows, read once per frame.
struct RowColors {
    ImU32 shielded, transparent;
    ImU32 favoriteFill, favoriteBorder, favoriteIcon, favoriteOutline;
    ImU32 buttonFill, buttonFillHover, buttonBorder, buttonBorderHover;
    ImU32 rowSelect, divider, shadow;
    ImU32 rowHover;
};

ImU32 textShadowColor() {
    // Resolved once per schema generation.
    static std::uint32_t generation = ~0u;
    static ImU32 color = 0;
    UISchema& schema = UISchema::instance();
    if (generation != schema.generation()) {
        generation = schema.generation();
        color = schema.resolveColor("var(--text-shadow)", IM_COL32(0, 0, 0, 120));
    }
    return color;
}

// Each colour comes from a schema variable, with a palette or fixed colour as the fallback. Only
// the shadow colour is cached.
RowColors rowColors() {
    const ColorScheme& cs = GetColorScheme();
    const UISchema& schema = UISchema::instance();
    const auto c = [&](const char* var, ImU32 fallback) { return schema.resolveColor(var, fallback); };
    RowColors r{};
    r.shielded = c("var(--accent-shielded)", cs.success);
    r.transparent = c("var(--accent-transparent)", cs.warning);
    r.favoriteFill = c("var(--favorite-fill)", IM_COL32(255, 200, 50, 40));
    r.favoriteBorder = c("var(--favorite-border)", IM_COL32(255, 200, 50, 100));
    r.favoriteIcon = c("var(--favorite-icon)", IM_COL32(255, 200, 50, 255));
    r.favoriteOutline = c("var(--favorite-outline)", IM_COL32(255, 200, 50, 120));
    r.buttonFill = c("var(--row-button-fill)", IM_COL32(255, 255, 255, 12));
    r.buttonFillHover = c("var(--row-button-fill-hover)", IM_COL32(255, 255, 255, 25));
    r.buttonBorder = c("var(--row-button-border)", IM_COL32(255, 255, 255, 25));
    r.buttonBorderHover = c("var(--row-button-border-hover)", IM_COL32(255, 255, 255, 50));
    r.rowSelect = c("var(--row-select)", IM_COL32(255, 255, 255, 20));
    r.divider = c("var(--sidebar-divider)", IM_COL32(255, 255, 255, 15));
    r.shadow = textShadowColor();
    r.rowHover = c("var(--row-hover)", IM_COL32(255, 255, 255, 10));
    return r;
}

float textWidth(ImFont* font, float size, const char* text) {
    // A null font measures as 0, so callers' width sums stay defined.
    return font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x : 0.0f;
}

// Floors the top-left corner so centred text lands on whole pixels; nothing is drawn with a null
// font.
void drawCentred(ImDrawList* dl, ImFont* font, float size, const ImVec2& centre, ImU32 color, const char* text) {
    if (!font) return;
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    dl->AddText(font, size, ImVec2(std::floor(centre.x - ts.x * 0.5f), std::floor(centre.y - ts.y * 0.5f)), color,
                text);
}

// A filled rectangle whose corners each have their own radius.
void fillRectCorners(ImDrawList* dl, const ImVec2& a, const ImVec2& b, ImU32 color, float tl, float tr, float br,
                     float bl) {
    // Half the shorter side, so opposite corners cannot overlap. The 3*s wide selection bar at s =
    // 1 gives a limit of 1.5, so a radius of 2 is drawn as 1.5.
    const float limit = std::max(0.0f, std::min(b.x - a.x, b.y - a.y) * 0.5f);
    tl = std::clamp(tl, 0.0f, limit);
    tr = std::clamp(tr, 0.0f, limit);
    br = std::clamp(br, 0.0f, limit);
    bl = std::clamp(bl, 0.0f, limit);
    // The arcs run top-left, top-right, bottom-right, bottom-left, with angles measured in ImGui's
    // y-down space. `PathFillConvex` closes the path and fills it.
    dl->PathArcTo(ImVec2(a.x + tl, a.y + tl), tl, kPi, kPi * 1.5f);
    dl->PathArcTo(ImVec2(b.x - tr, a.y + tr), tr, kPi * 1.5f, kPi * 2.0f);
    dl->PathArcTo(ImVec2(b.x - br, b.y - br), br, 0.0f, kPi * 0.5f);
    dl->PathArcTo(ImVec2(a.x + bl, b.y - bl), bl, kPi * 0.5f, kPi);
    dl->PathFillConvex(color);
}

// The small square buttons at a row's right end.
void drawRowButton(ImDrawList* dl, const RectF& r, ImU32 fill, ImU32 border, const Fonts& f, ImU32 glyphColor,
                   const char* glyph, float s) {
    const ImVec2 a(r.x, r.y);
    const ImVec2 b(r.x + r.w, r.y + r.h);
    dl->AddRectFilled(a, b, fill, 6.0f * s);
    dl->AddRect(a, b, border, 6.0f * s, 0, 1.0f * s);
    // The glyph is centred in the button with the icon font at its own size.
    drawCentred(dl, f.icon, f.iconSize, ImVec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f), glyphColor, glyph);
}

// Uses the unblocked hover test, so a window or popup above the list stops it from counting as
// hovered.
bool hovering(const RectF& r) { return IsMouseHoveringRectUnblocked(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h)); }

// A font of the four pickaxe slots, or null when none loaded for that size.
ImFont* pickaxeFontFor(const Typography& typo, float size) {
    ImFont* font = typo.pickaxeFont(size);
    for (int i = 0; i < 4; ++i)
        if (font && font == typo.pickaxeSlot(static_cast<IconSize>(i))) return font;
    return nullptr;
}

// P, R, V and G are passed unchanged to `layoutAddressRow`. R is also the kind icon's offset from
// `iconX` and sets where the divider starts. `addressTruncate` keeps 32 unless the table style's
// address column gives a positive value.
struct RowGeometry {
    float x = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float P = 0.0f, R = 0.0f, V = 0.0f, G = 0.0f;
    float xs = 0.0f, md = 0.0f, lg = 0.0f;
    float s = 1.0f;
    float outerRounding = 0.0f;
    int addressTruncate = 32;
};

// Draws one row, back to front: favourite outline, selection bar and fill, the two buttons, kind
// icon, kind line, amount, label, address, USD value, copy flash and divider. Its only state write
// ends the copy flash. `rowPointer` runs first, so the hover fill lies under this content.
void drawRow(App* app, ImDrawList* dl, const AddressListEntry& e, int i, int count, float top, const RowGeometry& g,
             const Fonts& f, const RowColors& colors, AddressListState& st) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const float s = g.s;
    const ImVec2 rowMin(g.x, top);
    const ImVec2 rowMax(g.x + g.width, top + g.height);
    // A hidden row is greyed whatever its kind.
    const ImU32 kind = e.hidden ? cs.onSurfaceDisabled : (e.isShielded ? colors.shielded : colors.transparent);
    const bool selected = st.selectedIndex == i;

    if (e.favorite)
        dl->AddRect(ImVec2(rowMin.x + 2.0f * s, rowMin.y + 2.0f * s), ImVec2(rowMax.x - 2.0f * s, rowMax.y - 2.0f * s),
                    colors.favoriteOutline, 4.0f * s, 0, 1.5f * s);
    if (selected) {
        // The bar follows the panel's corners on the first and last row.
        const float r = 2.0f * s;
        // The bar is 3*s wide at the left edge. On the first row its top-left corner takes the
        // panel's rounding, and on the last row its bottom-left corner does.
        fillRectCorners(dl, rowMin, ImVec2(rowMin.x + 3.0f * s, rowMax.y), kind, i == 0 ? g.outerRounding : r, r, r,
                        i == count - 1 ? g.outerRounding : r);
        dl->AddRectFilled(rowMin, rowMax, colors.rowSelect, 4.0f * s);
    }

    const AddressRowLayout l = layoutAddressRow(g.x, top, g.width, g.height, g.P, g.R, g.V, g.G);

    const bool favHover = hovering(l.favoriteButton);
    drawRowButton(dl, l.favoriteButton,
                  e.favorite ? colors.favoriteFill : (favHover ? colors.buttonFillHover : colors.buttonFill),
                  e.favorite ? colors.favoriteBorder : (favHover ? colors.buttonBorderHover : colors.buttonBorder), f,
                  e.favorite ? colors.favoriteIcon : (favHover ? cs.onSurface : cs.onSurfaceDisabled),
                  e.favorite ? kStar : kStarBorder, s);
    const bool hideHover = hovering(l.hideButton);
    drawRowButton(dl, l.hideButton, hideHover ? colors.buttonFillHover : colors.buttonFill,
                  hideHover ? colors.buttonBorderHover : colors.buttonBorder, f,
                  hideHover ? cs.onSurface : cs.onSurfaceDisabled, e.hidden ? kVisibility : kVisibilityOff, s);

    // Kind icon: the user's pick when it can be drawn, else shield or circle.
    const ImVec2 iconCentre(l.iconX + g.R, l.textTop + f.body2Size * 0.5f);
    // An icon named "pickaxe" with no matching pickaxe slot goes through `FindMaterialIcon` like
    // any other name.
    ImFont* pickaxe = e.icon == "pickaxe" ? pickaxeFontFor(typo, f.iconSize) : nullptr;
    const int iconRow = pickaxe ? -1 : FindMaterialIcon(e.icon);
    // An unknown name gives row -1 and an empty glyph, so the shield or circle is drawn in the
    // kind colour.
    const char* iconGlyph = iconRow >= 0 ? MaterialIconTable[static_cast<std::size_t>(iconRow)].glyph : "";
    if (pickaxe) {
        drawCentred(dl, pickaxe, f.iconSize, iconCentre, cs.onSurfaceMedium, kPickaxe);
    } else if (iconGlyph[0] != '\0') {
        drawCentred(dl, f.icon, f.iconSize, iconCentre, cs.onSurfaceMedium, iconGlyph);
    } else {
        drawCentred(dl, f.icon, f.iconSize, iconCentre, kind, e.isShielded ? kShield : kCircle);
    }

    const std::string kindLine = addressKindLine(e);
    dl->AddText(f.caption, f.captionSize, ImVec2(l.textX, l.textTop), kind, kindLine.c_str());

    const double balance = e.info ? e.info->balance : 0.0;
    char amount[64];
    // The balance is printed with a fixed 8 decimals; 64 bytes leave room for large values.
    std::snprintf(amount, sizeof amount, "%.8f", balance);
    const float amountW = textWidth(f.body2, f.body2Size, amount);
    const float amountX = l.textRight - amountW;
    // `!(balance > 0.0)` also sends zero, negative and NaN balances to the disabled colour.
    const ImU32 amountColor = (e.hidden || !(balance > 0.0)) ? cs.onSurfaceDisabled
                              : e.isShielded                 ? colors.shielded
                                                             : cs.onSurface;
    // The shadow is drawn 1 px down and right, and only when the window is translucent.
    if (IsWindowTranslucent())
        dl->AddText(f.body2, f.body2Size, ImVec2(amountX + 1.0f, l.textTop + 1.0f), colors.shadow, amount);
    dl->AddText(f.body2, f.body2Size, ImVec2(amountX, l.textTop), amountColor, amount);

    if (!e.label.empty()) {
        // The label starts after the kind line plus `lg`, and may run up to `md` before the
        // amount.
        const float left = l.textX + textWidth(f.caption, f.captionSize, kindLine.c_str()) + g.lg;
        const float room = amountX - g.md - left;
        if (room > 0.0f) {
            const std::string label = truncateMiddle(e.label, f.caption, f.captionSize, room);
            // Drawn only if the truncated label really fits, so a very narrow gap leaves the label
            // out instead of overlapping the amount.
            if (textWidth(f.caption, f.captionSize, label.c_str()) <= room)
                dl->AddText(f.caption, f.captionSize, ImVec2(left, l.textTop), cs.onSurfaceMedium, label.c_str());
        }
    }

    const float addressY = l.textTop + f.body2Size + g.xs;
    const std::string& address = e.info ? e.info->address : std::string();
    // The full address is shown when it fits between `textX` and `textRight`; otherwise it is cut
    // in the middle to `addressTruncate` characters.
    const std::string shown = textWidth(f.caption, f.captionSize, address.c_str()) <= l.textRight - l.textX
                                  ? address
                                  : util::truncateMiddle(address, g.addressTruncate);
    dl->AddText(f.caption, f.captionSize, ImVec2(l.textX, addressY), cs.onSurfaceMedium, shown.c_str());

    // An empty result draws nothing on the right of the address line.
    const std::string usd = formatUsdValue(balance, app->walletState.market.usd);
    if (!usd.empty())
        dl->AddText(f.caption, f.captionSize,
                    ImVec2(l.textRight - textWidth(f.caption, f.captionSize, usd.c_str()), addressY),
                    cs.onSurfaceDisabled, usd.c_str());

    if (st.copiedIndex == i) {
        // Seconds since the copy, mapped to an opacity. While that is positive, the animation flag
        // keeps frames coming; at 0 the index is cleared and the flash stops.
        const float alpha = copyFlashAlpha(static_cast<float>(ImGui::GetTime()) - st.copiedAt);
        if (alpha > 0.0f) {
            drawCentred(dl, f.caption, f.captionSize,
                        ImVec2((rowMin.x + rowMax.x) * 0.5f, (rowMin.y + rowMax.y) * 0.5f),
                        withAlpha(cs.success, static_cast<int>(alpha * 255.0f)), util::tr("copied"));
            SetAnimationFlag();
        } else {
            st.copiedIndex = -1;
        }
    }

    // No divider under the last row or the selected row. It starts past the padding and icon
    // column and stops `lg` short of the right edge.
    if (i != count - 1 && !selected)
        dl->AddLine(ImVec2(g.x + g.P + 2.0f * g.R, rowMax.y), ImVec2(g.x + g.width - g.lg, rowMax.y), colors.divider,
                    1.0f);
}

const std::string& entryAddress(const AddressListEntry& e) {
    // A static empty string keeps the returned reference valid when `info` is null.
    static const std::string none;
    return e.info ? e.info->address : none;
}

void copyRow(AddressListState& st, const std::string& address, int i) {
    ImGui::SetClipboardText(address.c_str());
    st.copiedIndex = i;
    st.copiedAt = static_cast<float>(ImGui::GetTime());
}

// Clears the press and any drag, but keeps `selectedIndex` and the copy flash.
void resetPress(AddressListState& st) {
    st.pressedIndex = -1;
    st.dropTargetIndex = -1;
    st.dragging = false;
    st.dropOnEdge = false;
}

// The press of earlier frames once the button is up: a click copies and
// selects, a drop between rows reorders. Runs before the rows are drawn.
void finishPress(App* app, const AddressRows& rows, AddressListState& st, float rowsTop, float rowHeight) {
    // Waits until the left button is up. A press still held is handled by the drag test and
    // `rowPointer`.
    if (st.pressedIndex < 0 || ImGui::IsMouseDown(ImGuiMouseButton_Left)) return;
    const int count = static_cast<int>(rows.size());
    const int pressed = st.pressedIndex;
    // `pressed < count` skips a press whose row vanished because the list shrank between press and
    // release.
    if (pressed < count && !st.dragging) {
        copyRow(st, rows.addresses()[static_cast<std::size_t>(pressed)], pressed);
        st.selectedIndex = pressed;
    } else if (pressed < count) {
        const AddressListEntry from = rows.entry(app, static_cast<std::size_t>(pressed));
        // A centre drop needs a real target other than the dragged row, and must not be on the
        // row's edge band.
        const bool centreDrop = !st.dropOnEdge && st.dropTargetIndex >= 0 && st.dropTargetIndex < count &&
                                st.dropTargetIndex != pressed;
        const double confirmed = from.info ? from.info->confirmedBalance : 0.0;
        // A centre drop with confirmed funds is a transfer; anything else moves the row.
        if (centreDrop && confirmed > 1e-9) {
            const AddressListEntry to = rows.entry(app, static_cast<std::size_t>(st.dropTargetIndex));
            TransferFundsRequest request;
            request.fromAddress = entryAddress(from);
            request.toAddress = entryAddress(to);
            request.fromBalance = confirmed;
            request.toBalance = to.info ? to.info->balance : 0.0;
            request.fromShielded = from.isShielded;
            request.toShielded = to.isShielded;
            AddressTransferDialog::show(app, request);
        } else {
            const float y = ImGui::GetIO().MousePos.y;
            // The rows whose middle lies above the pointer.
            const int k = std::clamp(static_cast<int>(std::ceil((y - rowsTop) / std::max(1.0f, rowHeight) - 0.5f)),
                                     0, count);
            const std::vector<std::string> order = reorderedAddresses(rows.addresses(), pressed, k);
            // An empty order from `reorderedAddresses` leaves the stored order alone.
            if (!order.empty()) app->setAddressOrder(order);
        }
    }
    // Every release ends the press, including one whose row no longer exists.
    resetPress(st);
}

// The right-click popup of one row, scoped by the id `rowPointer` pushes. `addressMenu` decides
// which items appear and which text keys they use.
void drawContextMenu(App* app, const AddressListEntry& e, int i, AddressListState& st) {
    if (!ImGui::BeginPopupContextItem("AddressContext")) return;
    const std::string& address = entryAddress(e);
    AddressMenuFacts facts;
    facts.shielded = e.isShielded;
    facts.hidden = e.hidden;
    facts.favorite = e.favorite;
    facts.mining = e.mining;
    facts.balance = e.info ? e.info->balance : 0.0;
    const AddressMenu menu = addressMenu(facts);
    if (ImGui::MenuItem(util::tr("copy_address"))) copyRow(st, address, i);
    if (ImGui::MenuItem(util::tr("send_from_this_address"))) {
        setSendFromAddress(address);
        app->setCurrentPage(NavPage::Send);
    }
    ImGui::Separator();
    if (ImGui::MenuItem(util::tr("set_label"))) AddressLabelDialog::show(app, address, e.isShielded);
    // Toggles: an address that is mining is switched off, and any other is switched on.
    if (ImGui::MenuItem(util::tr(menu.miningKey))) app->setMiningAddress(address, !e.mining);
    if (ImGui::MenuItem(util::tr("export_private_key")))
        app->openGuardedSecret(debug_gate::Secret::PrivateKey, [address] { KeyExportDialog::show(address, 0); });
    if (menu.viewingKey && ImGui::MenuItem(util::tr("export_viewing_key")))
        app->openGuardedSecret(debug_gate::Secret::ViewingKey, [address] { KeyExportDialog::show(address, 1); });
    if (ImGui::MenuItem(util::tr("show_qr_code"))) QRPopupDialog::show(address, util::tr(menu.qrLabelKey));
    ImGui::Separator();
    if (menu.hide == HideItem::Restore && ImGui::MenuItem(util::tr("restore_address"))) app->unhideAddress(address);
    if (menu.hide == HideItem::Hide && ImGui::MenuItem(util::tr("hide_address"))) app->hideAddress(address);
    if (ImGui::MenuItem(util::tr(menu.favoriteKey))) {
        if (e.favorite) app->unfavoriteAddress(address);
        else app->favoriteAddress(address);
    }
    ImGui::Separator();
    if (ImGui::BeginMenu(util::tr("portfolio_add_to"))) {
        Settings* settings = app->settings.get();
        // Null settings give an empty list, so the loop never dereferences them.
        const std::vector<int> listed =
            settings ? listedPortfolioEntries(settings->portfolio_entries, app->walletHash()) : std::vector<int>{};
        for (int index : listed) {
            Settings::PortfolioEntry& entry = settings->portfolio_entries[static_cast<std::size_t>(index)];
            const bool present =
                std::find(entry.addresses.begin(), entry.addresses.end(), address) != entry.addresses.end();
            // The entry index is the id, since several entries can share a label.
            ImGui::PushID(index);
            if (ImGui::MenuItem(entry.label.empty() ? util::tr("portfolio_new_entry") : entry.label.c_str(), nullptr,
                                present)) {
                togglePortfolioAddress(entry.addresses, address);
                (void)settings->save();
            }
            ImGui::PopID();
        }
        // A disabled placeholder item, so the submenu is never empty.
        if (listed.empty()) ImGui::MenuItem(util::tr("portfolio_no_entries"), nullptr, false, false);
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
}

// The pointer on one shown row: hover fill, the two buttons, a press, the
// drop target of a running drag, the address tooltip and the context menu.
void rowPointer(App* app, ImDrawList* dl, const AddressListEntry& e, int i, const ImVec2& rowMin, const ImVec2& rowMax,
                const RowGeometry& g, const RowColors& colors, AddressListState& st) {
    // Runs before `drawRow` for the same row.
    const float s = g.s;
    const AddressRowLayout l = layoutAddressRow(g.x, rowMin.y, g.width, g.height, g.P, g.R, g.V, g.G);
    const bool rowHover = IsMouseHoveringRectUnblocked(rowMin, rowMax);
    const bool favHover = rowHover && hovering(l.favoriteButton);
    const bool hideHover = rowHover && hovering(l.hideButton);
    const std::string& address = entryAddress(e);
    // No hover fill while dragging or on the selected row, which already has its own fill.
    if (!st.dragging && rowHover && st.selectedIndex != i) {
        dl->AddRectFilled(rowMin, rowMax, colors.rowHover, 4.0f * s);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    // A click on a button acts at once. Anywhere else it only records a press;
    // `RenderSharedAddressList` turns it into a drag, and `finishPress` settles it on release.
    if (!st.dragging && rowHover && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        if (favHover) {
            if (e.favorite) app->unfavoriteAddress(address);
            else app->favoriteAddress(address);
        } else if (hideHover) {
            if (e.hidden) app->unhideAddress(address);
            else app->hideAddress(address);
        } else {
            const float y = ImGui::GetIO().MousePos.y;
            st.pressedIndex = i;
            st.pressY = y;
            st.grabOffset = y - rowMin.y;
            st.dragging = false;
        }
    }
    if (st.dragging && rowHover && i != st.pressedIndex) {
        // `f` is the pointer's place in the row, 0 at the top and 1 at the bottom. The outer 30%
        // at each end is the edge band (reorder) and the middle 40% is the centre (transfer). In a
        // 50 px row, 10 px down gives 0.2, which is an edge.
        const float f = (ImGui::GetIO().MousePos.y - rowMin.y) / std::max(1.0f, g.height);
        st.dropTargetIndex = i;
        st.dropOnEdge = f < 0.3f || f > 0.7f;
    }

    ImGui::PushID(i);
    ImGui::SetCursorScreenPos(rowMin);
    // Covers the row but reacts only to the right button, since left presses are tracked by hand
    // above. It gives the tooltip and context menu an item to attach to.
    ImGui::InvisibleButton("##addr", ImVec2(std::max(1.0f, g.width), std::max(1.0f, g.height)),
                           ImGuiButtonFlags_MouseButtonRight);
    // Button tooltips take priority; the full address shows only when not dragging.
    if (favHover) Tooltip("%s", util::tr(e.favorite ? "remove_favorite" : "favorite_address"));
    else if (hideHover) Tooltip("%s", util::tr(e.hidden ? "restore_address" : "hide_address"));
    else if (!st.dragging && ImGui::IsItemHovered()) Tooltip("%s", address.c_str());
    drawContextMenu(app, e, i, st);
    ImGui::PopID();
}

// The drop feedback on the target row of a running drag.
void drawDropTarget(ImDrawList* dl, const ImVec2& rowMin, const ImVec2& rowMax, float s, const AddressListState& st) {
    // The primary colour's RGB, given new alphas: 230 for the edge line, 40 and 140 for the centre
    // fill and outline.
    const ImU32 primary = GetColorScheme().primary & 0x00FFFFFFu;
    if (st.dropOnEdge) {
        const float f = (ImGui::GetIO().MousePos.y - rowMin.y) / std::max(1.0f, rowMax.y - rowMin.y);
        // The line goes on the edge of whichever half the pointer is in.
        const float y = f < 0.5f ? rowMin.y : rowMax.y;
        dl->AddLine(ImVec2(rowMin.x, y), ImVec2(rowMax.x, y), primary | (230u << 24), 2.5f * s);
        dl->AddCircleFilled(ImVec2(rowMin.x, y), 3.0f * s, primary | (230u << 24));
    } else {
        dl->AddRectFilled(rowMin, rowMax, primary | (40u << 24), 4.0f * s);
        dl->AddRect(rowMin, rowMax, primary | (140u << 24), 4.0f * s, 0, 2.0f * s);
    }
}

// Up/K, Down/J, Enter and F2 while the list has the keyboard.
void handleKeys(App* app, const AddressRows& rows, AddressListState& st) {
    const ImGuiIO& io = ImGui::GetIO();
    // `addressKeysActive` decides whether the list takes the keys at all.
    if (!addressKeysActive(!rows.empty(), io.WantTextInput, io.KeyCtrl, st.dragging)) return;
    const int count = static_cast<int>(rows.size());
    // Repeat is on, so a held key keeps stepping the selection.
    if (ImGui::IsKeyPressed(ImGuiKey_UpArrow, true) || ImGui::IsKeyPressed(ImGuiKey_K, true))
        st.selectedIndex = stepAddressSelection(st.selectedIndex, count, AddressListKey::Up);
    if (ImGui::IsKeyPressed(ImGuiKey_DownArrow, true) || ImGui::IsKeyPressed(ImGuiKey_J, true))
        st.selectedIndex = stepAddressSelection(st.selectedIndex, count, AddressListKey::Down);
    // After the list shrinks the selection can be out of range; Enter and F2 then do nothing.
    const bool valid = st.selectedIndex >= 0 && st.selectedIndex < count;
    if (!valid) return;
    const std::string& address = rows.addresses()[static_cast<std::size_t>(st.selectedIndex)];
    if (ImGui::IsKeyPressed(ImGuiKey_Enter, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, true))
        copyRow(st, address, st.selectedIndex);
    if (ImGui::IsKeyPressed(ImGuiKey_F2, true))
        AddressLabelDialog::show(app, address, rows.key(static_cast<std::size_t>(st.selectedIndex)).isShielded);
}

// Multiplies the alpha of the vertices from `first` on by the edge fade.
void fadeVertices(ImDrawList* dl, int first, float top, float bottom, float band, bool fadeTop, bool fadeBottom) {
    // Only vertices from `first` on are scaled, so geometry drawn before that index keeps its
    // alpha.
    for (int v = first; v < dl->VtxBuffer.Size; ++v) {
        ImDrawVert& vert = dl->VtxBuffer.Data[v];
        const float k = addressEdgeFade(vert.pos.y, top, bottom, band, fadeTop, fadeBottom);
        if (k >= 1.0f) continue;
        const float a = static_cast<float>((vert.col >> IM_COL32_A_SHIFT) & 0xFF) * k;
        // Alpha 200 with k = 0.25 becomes 50; the +0.5 rounds to the nearest value.
        vert.col = withAlpha(vert.col, static_cast<int>(a + 0.5f));
    }
}

void centredDisabledText(const char* text) {
    const float w = ImGui::CalcTextSize(text).x;
    const float avail = ImGui::GetContentRegionAvail().x;
    // Centred only when the text is narrower than the space; otherwise it starts at the cursor.
    if (avail > w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) * 0.5f);
    ImGui::TextColored(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), "%s", text);
}

}  // namespace

AddressListState& addressListState() {
    // One state shared by every frame and by the new-address callback.
    static AddressListState state;
    return state;
}

namespace {

// The rows of the latest frame; ordered again only when they changed.
AddressRows& addressRows() {
    static AddressRows rows;
    return rows;
}

}  // namespace

const AddressListRecord& lastAddressList() { return g_record; }

// Runs once per frame and draws, in order, the title, control line, glass panel with rows, edge
// fade and count line. Every rectangle and message it shows is recorded afresh in `g_record`.
void RenderSharedAddressList(App* app, float height, float width, float rounding, float hScale, float /*vScale*/,
                             float bottomReserve) {
    if (!app) return;
    AddressListState& st = addressListState();
    AddressListRecord& rec = g_record;
    // The rows' addresses are copied again only when the rows changed.
    std::vector<std::string> keptRows = std::move(rec.rows);
    rec = AddressListRecord{};
    const WalletState& w = app->walletState;
    // The new-address action drops its answer while not connected; without
    // this the button would stay busy for good.
    if (!w.connected) st.generatingShielded = false;

    UISchema& schema = UISchema::instance();
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    // Clamped so a zero or negative scale never collapses the sizes.
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    const float d = Layout::densityScale();
    const float xs = LayoutTokens::spacingXs * d;
    const float sm = LayoutTokens::spacingSm * d;
    const float md = LayoutTokens::spacingMd * d;
    const float lg = LayoutTokens::spacingLg * d;

    // 1. Styles and rows (before the connection test: the count line always
    // has its numbers).
    const ButtonStyle buttonStyle = schema.button(kBalance, "address-button");
    const InputStyle searchStyle = schema.input(kBalance, "search-input");
    const TableStyle tableStyle = schema.table(kBalance, "address-table");
    const int hiddenCount = app->hiddenAddressCount();
    // With nothing hidden the toggle is not drawn, so it is switched off here to keep it from
    // staying on unseen.
    if (hiddenCount <= 0) st.showHidden = false;
    AddressRows& rows = addressRows();
    // Returns whether the rows changed, which later decides whether their addresses are copied
    // again.
    const bool rowsChanged = rows.update(app, st.filterText, st.hideZeroBalances, st.showHidden);

    // 2. Title.
    typo.text(TypeStyle::H6, util::tr("your_addresses"));
    ImGui::Spacing();

    // 3. Control line.
    const float ratio = searchStyle.widthRatio >= 0.0f ? searchStyle.widthRatio : 0.3f;
    const float maxWidth = searchStyle.maxWidth >= 0.0f ? searchStyle.maxWidth : 250.0f;
    // 800 px available at ratio 0.3 gives 240, which wins over 250*hScale at hScale 1.
    ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x * ratio, maxWidth * hScale));
    ImGui::InputTextWithHint("##AddrSearch", util::tr("filter"), st.filterText, sizeof st.filterText);
    ImGui::SameLine(0.0f, lg);
    ImGui::Checkbox(translatedWithId("hide_zero_balances", "hide0_v2").c_str(), &st.hideZeroBalances);
    rec.hideZeroMin = ImGui::GetItemRectMin();
    rec.hideZeroMax = ImGui::GetItemRectMax();
    if (hiddenCount > 0) {
        char text[64];
        // The translated `show_hidden` text is a format that takes the count as an int.
        std::snprintf(text, sizeof text, util::tr("show_hidden"), hiddenCount);
        ImGui::SameLine(0.0f, lg);
        // The id stays while the count changes.
        ImGui::Checkbox((std::string(text) + "##show_hidden").c_str(), &st.showHidden);
        rec.showHiddenBox = true;
        rec.showHiddenMin = ImGui::GetItemRectMin();
        rec.showHiddenMax = ImGui::GetItemRectMax();
    }

    AddressButtonsFacts bf;
    bf.windowWidth = ImGui::GetWindowWidth();
    bf.s = s;
    bf.hScale = hScale;
    bf.buttonWidth = buttonStyle.width;
    bf.buttonGap = buttonStyle.gap;
    bf.buttonsPosition = schema.get(kBalance, "buttons-position").size;
    bf.minButtonsPosition = schema.get(kBalance, "min-buttons-position").size;
    bf.rightMargin = schema.get(kBalance, "button-row-right-margin").size;
    const float buttonW = newAddressButtonWidth(buttonStyle.width, s);
    ImFont* buttonFont = schema.resolveFont(buttonStyle.font.empty() ? "button" : buttonStyle.font);
    ImGui::SameLine(newAddressButtonsX(bf));
    // Both new-address buttons are disabled while syncing.
    ImGui::BeginDisabled(w.syncing);
    if (st.generatingShielded) {
        static const char* const kDots[4] = {"", ".", "..", "..."};
        // Three steps per second through four dot strings, each lasting 1/3 s. The shared
        // "##shared_z" id lets the busy and idle buttons keep one identity.
        const int dots = static_cast<int>(ImGui::GetTime() * 3.0) % 4;
        char label[96];
        std::snprintf(label, sizeof label, "%s%s##shared_z", util::tr("generating"), kDots[dots]);
        GlassButton(label, ImVec2(buttonW, 0.0f), buttonFont);
        rec.shieldedButtonLabel = label;
        SetAnimationFlag();
    } else {
        const std::string label = std::string(util::tr("new_z_address")) + "##shared_z";
        rec.shieldedButtonLabel = label;
        if (GlassButton(label.c_str(), ImVec2(buttonW, 0.0f), buttonFont)) {
            st.generatingShielded = true;
            app->createNewShieldedAddress([](const std::string& address) {
                // The lambda captures nothing, so it reaches the flag through
                // `addressListState()`.
                addressListState().generatingShielded = false;
                QLOG("Created new z-address: %s\n", address.c_str());
            });
        }
    }
    rec.shieldedButtonMin = ImGui::GetItemRectMin();
    rec.shieldedButtonMax = ImGui::GetItemRectMax();
    ImGui::SameLine();
    if (GlassButton(translatedWithId("new_t_address", "shared_t").c_str(), ImVec2(buttonW, 0.0f), buttonFont)) {
        app->createNewTransparentAddress(
            [](const std::string& address) { QLOG("Created new t-address: %s\n", address.c_str()); });
    }
    rec.transparentButtonMin = ImGui::GetItemRectMin();
    rec.transparentButtonMax = ImGui::GetItemRectMax();
    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0.0f, xs));

    // 4. Panel.
    // The count line under the panel (after the panel's own item spacing)
    // belongs to this block: the reserve is left whole for the block that
    // follows.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // With spacing 4, `sm` 8 and a 12 px caption, the count line takes 3*4 + 8 + 12 = 32 px.
    const float countLineH = 3.0f * spacing + sm + fontSize(typo.getFont(TypeStyle::Caption));
    // The count line is added to the reserve only when the caller asked for a reserve.
    const float H = addressPanelHeight(height, bottomReserve > 0.0f ? bottomReserve + countLineH : 0.0f,
                                       ImGui::GetContentRegionAvail().y, s);
    ImDrawList* pageDl = ImGui::GetWindowDrawList();
    const ImVec2 panelMin = ImGui::GetCursorScreenPos();
    const ImVec2 panelMax(panelMin.x + width, panelMin.y + H);
    rec.panelMin = panelMin;
    rec.panelMax = panelMax;
    GlassPanelSpec glass;
    glass.rounding = rounding;
    glass.fillAlpha = 18;
    glass.borderAlpha = 30;
    glass.borderWidth = 1.0f;
    DrawGlassPanel(pageDl, panelMin, panelMax, glass);
    // Taken after `DrawGlassPanel`, so the panel's own vertices are never faded.
    const int pageFirstVtx = pageDl->VtxBuffer.Size;

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(lg, sm));
    // Wheel scrolling is turned off here because `SmoothScrollCurrentWindow` handles it.
    ImGui::BeginChild("AddressList", ImVec2(width, H), ImGuiChildFlags_AlwaysUseWindowPadding,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    SmoothScrollCurrentWindow(12.0f);
    ImDrawList* listDl = ImGui::GetWindowDrawList();
    const int listFirstVtx = listDl->VtxBuffer.Size;
    ImGui::Dummy(ImVec2(0.0f, sm));

    Fonts f;
    f.body2 = typo.getFont(TypeStyle::Body2);
    f.caption = typo.getFont(TypeStyle::Caption);
    f.body2Size = fontSize(f.body2);
    f.captionSize = fontSize(f.caption);
    f.icon = typo.iconFont(IconSize::Small);
    if (!f.icon) f.icon = f.body2;
    f.iconSize = fontSize(f.icon);

    bool rowsDrawn = false;
    if (!w.connected) {
        rec.content = AddressListContent::NotConnected;
        rec.message = util::tr("not_connected");
        ImGui::Dummy(ImVec2(0.0f, 16.0f * s));
        centredDisabledText(rec.message.c_str());
    } else if (rows.empty()) {
        // Addresses that a filter or the toggles hide all are not "none yet".
        const bool noneYet = rows.addressCount() == 0 && st.filterText[0] == '\0';
        rec.content = noneYet ? AddressListContent::NoneYet : AddressListContent::NoMatch;
        rec.message = util::tr(noneYet ? "no_addresses_yet" : "no_addresses_match");
        // Pads down a quarter of the free height, and at least 15*s.
        ImGui::Dummy(ImVec2(0.0f, std::max(60.0f * s, ImGui::GetContentRegionAvail().y) * 0.25f));
        centredDisabledText(rec.message.c_str());
    } else {
        rec.content = AddressListContent::Rows;
        rowsDrawn = true;
        RowGeometry g;
        g.x = ImGui::GetCursorScreenPos().x;
        g.width = ImGui::GetContentRegionAvail().x;
        // One row is the Body2 line plus the caption line plus (lg + 2*md) of density-scaled
        // spacing.
        g.height = f.body2Size + f.captionSize + (LayoutTokens::spacingLg + 2.0f * LayoutTokens::spacingMd) * d;
        g.s = s;
        g.P = LayoutTokens::cardInnerPadding * s;
        const float iconSize = schema.get(kBalance, "address-icon-size").size;
        const float iconMin = schema.get(kBalance, "address-icon-min-size").size;
        // Both sizes absent would give a negative radius.
        g.R = std::max({hScale * iconSize, iconMin, 0.0f});
        g.V = md;
        g.G = sm;
        g.xs = xs;
        g.md = md;
        g.lg = lg;
        g.outerRounding = rounding;
        const auto column = tableStyle.columns.find("address");
        // Only a positive truncate value from the table style replaces the default.
        if (column != tableStyle.columns.end() && column->second.truncate > 0) g.addressTruncate = column->second.truncate;

        const RowColors colors = rowColors();
        const float rowsTop = ImGui::GetCursorScreenPos().y;
        const int count = static_cast<int>(rows.size());
        // The release is settled before any row is drawn, so this frame already shows the new
        // selection, copy flash or dialog.
        finishPress(app, rows, st, rowsTop, g.height);
        // A held press becomes a drag once `pressBecomesDrag` judges the pointer has moved far
        // enough from where it went down.
        if (st.pressedIndex >= 0 && !st.dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
            pressBecomesDrag(st.pressY, ImGui::GetIO().MousePos.y, s)) {
            st.dragging = true;
            st.dropTargetIndex = -1;
        }
        // Set again by the row under the pointer.
        if (st.dragging) st.dropTargetIndex = -1;
        // Copied into the strings kept from the frame before.
        if (rowsChanged || keptRows.size() != rows.size()) keptRows = rows.addresses();
        rec.rows = std::move(keptRows);
        // Only the rows in sight are laid out and drawn: a list of any
        // length is one frame's work.
        const ImVec2 clipMin = listDl->GetClipRectMin();
        const ImVec2 clipMax = listDl->GetClipRectMax();
        const float rowH = std::max(1.0f, g.height);
        // With `rowsTop` 100, row height 50 and a clip of 120..420: first = floor(20/50) = 0 and
        // end = ceil(320/50) = 7, so rows 0 to 6 are visited.
        const int first = std::clamp(static_cast<int>(std::floor((clipMin.y - rowsTop) / rowH)), 0, count);
        const int end = std::clamp(static_cast<int>(std::ceil((clipMax.y - rowsTop) / rowH)), first, count);
        for (int i = first; i < end; ++i) {
            const float top = rowsTop + static_cast<float>(i) * g.height;
            const ImVec2 rowMin(g.x, top);
            const ImVec2 rowMax(g.x + g.width, top + g.height);
            if (!ImGui::IsRectVisible(rowMin, rowMax)) continue;
            const AddressListEntry entry = rows.entry(app, static_cast<std::size_t>(i));
            // The record's row vectors stay parallel: one entry per row actually drawn.
            rec.rowIndex.push_back(i);
            rec.rowMin.push_back(rowMin);
            rec.rowMax.push_back(rowMax);
            const AddressRowLayout rl = layoutAddressRow(g.x, top, g.width, g.height, g.P, g.R, g.V, g.G);
            rec.favoriteMin.push_back(ImVec2(rl.favoriteButton.x, rl.favoriteButton.y));
            rec.favoriteMax.push_back(ImVec2(rl.favoriteButton.x + rl.favoriteButton.w, rl.favoriteButton.y + rl.favoriteButton.h));
            // Pointer handling comes first so its hover fill lies under the row; the drop feedback
            // is drawn last, on top.
            rowPointer(app, listDl, entry, i, rowMin, rowMax, g, colors, st);
            drawRow(app, listDl, entry, i, count, top, g, f, colors, st);
            if (st.dragging && st.dropTargetIndex == i) drawDropTarget(listDl, rowMin, rowMax, s, st);
        }
        if (st.dragging && st.pressedIndex >= 0 && st.pressedIndex < count) {
            const AddressListEntry dragged = rows.entry(app, static_cast<std::size_t>(st.pressedIndex));
            const std::string from = util::truncateMiddle(entryAddress(dragged), 32);
            const std::string kind = addressKindLine(dragged);
            // With no valid centre target the tooltip offers reordering; otherwise it names the
            // target address.
            if (st.dropTargetIndex < 0 || st.dropTargetIndex >= count || st.dropOnEdge) {
                Tooltip("%s\n%s\n\n%s", from.c_str(), kind.c_str(), util::tr("address_reorder_hint"));
            } else {
                const std::string to =
                    util::truncateMiddle(rows.addresses()[static_cast<std::size_t>(st.dropTargetIndex)], 32);
                Tooltip("%s\n%s\n\n%s %s", from.c_str(), kind.c_str(), util::tr("transfer_to"), to.c_str());
            }
        }
        ImGui::SetCursorScreenPos(ImVec2(g.x, rowsTop));
        // Restores the cursor and reserves the full list height, so the child's scroll range
        // covers every row even though only the visible ones were drawn.
        ImGui::Dummy(ImVec2(g.width, static_cast<float>(count) * g.height));
        // Runs after the rows, so a key press shows its selection from the next frame.
        handleKeys(app, rows, st);
    }
    ImGui::Dummy(ImVec2(0.0f, sm));
    // Read before `EndChild`, while the child is still the current window.
    const float scrollY = ImGui::GetScrollY();
    const float scrollMaxY = ImGui::GetScrollMaxY();
    ImGui::EndChild();

    // 7. Edge fade of what was drawn over the panel.
    if (rowsDrawn) {
        // The fade band is the smaller of 18% of the panel and about 1.2 row heights.
        const float band = std::min(0.18f * H, 1.2f * (f.body2Size + f.captionSize + lg + md));
        // Each edge fades only when more than 1 px of content lies beyond it.
        const bool fadeTop = scrollY > 1.0f;
        const bool fadeBottom = scrollMaxY - scrollY > 1.0f;
        if (fadeTop || fadeBottom) {
            fadeVertices(pageDl, pageFirstVtx, panelMin.y, panelMax.y, band, fadeTop, fadeBottom);
            fadeVertices(listDl, listFirstVtx, panelMin.y, panelMax.y, band, fadeTop, fadeBottom);
        }
    }

    // 8. Count line.
    ImGui::Dummy(ImVec2(0.0f, sm));
    char countLine[128];
    // Shows the rows listed against all z and t addresses.
    std::snprintf(countLine, sizeof countLine, util::tr("showing_x_of_y"), static_cast<int>(rows.size()),
                  static_cast<int>(w.zAddresses.size() + w.tAddresses.size()));
    rec.countLine = countLine;
    typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, countLine);
}

}  // namespace quorvex::ui
