// The block detail overlay and its two node fetches.
#include "ui/pages/explorer/explorer_detail.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/explorer/explorer_rules.h"
#include "ui/pages/explorer/explorer_shared.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/pages/explorer/explorer_view.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using json = nlohmann::json;
using util::tr;

// Icon-font code points written as UTF-8 bytes; they render only with the icon font.
constexpr const char* kExpandLess = "\xEE\x97\x8E";  // U+E5CE
constexpr const char* kExpandMore = "\xEE\x97\x8F";  // U+E5CF
constexpr const char* kCloseGlyph = "\xEE\x97\x8D";  // U+E5CD

// Where the last drawn frame's overlay put things: reset at the start of each RenderBlockDetail,
// filled by the drawing code below, and read back through lastExplorerDetailLayout.
ExplorerDetailLayout& layoutRecord() {
    static ExplorerDetailLayout layout;
    return layout;
}

ExplorerDetailState& detailState() { return explorerPageState().detail; }

// A null app or client counts as not connected.
bool clientConnected(const App* app) { return app && app->rpcClient && app->rpcClient->isConnected(); }

// Copies a row's transaction id and says so.
void copyWithToast(const std::string& text) {
    ImGui::SetClipboardText(text.c_str());
    NotificationManager::instance().success(tr("copied_to_clipboard"), notificationDuration("duration-success", 2.5f));
}

// A chevron button of the header; true when clicked.
bool navButton(const char* glyph, const char* id, const char* tooltipKey, float side, ImVec2& min, ImVec2& max) {
    // Text after "##" only forms the ImGui id, so the button shows just the glyph while each
    // button keeps a distinct id.
    const std::string label = std::string(glyph) + "##" + id;
    const bool clicked = GlassButton(label.c_str(), ImVec2(side, side), IconFont(IconSize::Medium));
    // The button's rectangle is written back for the layout record.
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
    // AllowWhenDisabled keeps the tooltip while the chevrons are disabled during loading.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Tooltip("%s", tr(tooltipKey));
    return clicked;
}

// The lines under the expanded row: loading, or the transaction's id, size
// and outputs.
void drawExpandedTx(const ExplorerDetailState& s, const std::string& txid, float contentWidth,
                    std::vector<std::string>& lines) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& type = Typography::instance();
    // While the row's transaction is loading, the single "loading" line is drawn and recorded
    // instead of the details.
    if (explorer::txRowLoading(s, txid)) {
        ImGui::PushStyleColor(ImGuiCol_Text, cs.onSurfaceDisabled);
        ImGui::TextUnformatted(tr("loading"));
        ImGui::PopStyleColor();
        lines.emplace_back(tr("loading"));
        return;
    }
    const json* tx = explorer::shownTx(s, txid);
    // No fetched transaction for this id yet: nothing is drawn under the row.
    if (!tx) return;
    type.textColored(TypeStyle::Caption, cs.onSurfaceMedium, tr("explorer_txid"));
    {
        FontScope body(TypeStyle::Body2);
        ImGui::PushStyleColor(ImGuiCol_Text, explorerSecondaryLight());
        ImGui::TextWrapped("%s", txid.c_str());
        ImGui::PopStyleColor();
    }
    // Every drawn line is also appended to lines, in the same order, for the layout record.
    lines.push_back(txid);
    const explorer::TxView view = explorer::readTxView(*tx);
    char buf[256];
    if (view.hasSize) {
        std::snprintf(buf, sizeof(buf), "%s: %s", tr("explorer_tx_size"), formatByteSize(view.size).c_str());
        type.textColored(TypeStyle::Caption, cs.onSurfaceMedium, buf);
        lines.emplace_back(buf);
    }
    if (view.hasOutputs) {
        std::snprintf(buf, sizeof(buf), "%s (%d):", tr("explorer_tx_outputs"), view.outputCount);
        type.textColored(TypeStyle::Caption, cs.onSurfaceMedium, buf);
        lines.emplace_back(buf);
        ImFont* body2 = type.getFont(TypeStyle::Body2);
        FontScope body(TypeStyle::Body2);
        for (const explorer::TxOutput& o : view.outputs) {
            // An output without an address is labelled shielded; others are cut to half the
            // content width.
            const std::string address = o.address.empty()
                                            ? std::string(tr("shielded"))
                                            : truncateHashToWidth(o.address, body2, contentWidth * 0.5f);
            std::snprintf(buf, sizeof(buf), "[%d] %s  %.8f QRVX", o.n, address.c_str(), o.value);
            ImGui::TextUnformatted(buf);
            lines.emplace_back(buf);
        }
        // readTxView may list fewer outputs than it counts; the remainder is summarised in one
        // line.
        if (view.outputCount > static_cast<int>(view.outputs.size())) {
            const std::string more = explorerShowingFirstLine(view.outputCount);
            ImGui::TextDisabled("%s", more.c_str());
            lines.push_back(more);
        }
    }
    ImGui::Spacing();
}

// One transaction row; expands, collapses, copies.
void drawTxRow(App* app, ExplorerDetailState& s, int index, float contentWidth, float rowHeight, float rounding) {
    const ColorScheme& cs = GetColorScheme();
    const ExplorerMetrics m = explorerMetrics();
    const float xs = m.xs, xl = m.xl;
    const std::string& txid = s.block.txids[static_cast<std::size_t>(index)];
    ImDrawList* dl = ImGui::GetWindowDrawList();

    ImGui::PushID(index);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Both mouse buttons are accepted so a right click registers on the row as well as a left one.
    ImGui::InvisibleButton("##txRow", ImVec2(contentWidth, rowHeight),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const ImVec2 max = ImGui::GetItemRectMax();
    const bool hovered = ImGui::IsItemHovered();
    const bool leftClick = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool rightClick = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    // Each drawn row's index and screen rectangle go into the layout record.
    layoutRecord().rows.push_back({index, min, max});
    if (hovered) {
        // onSurface's colour with its alpha byte replaced by 10 of 255, a faint hover fill.
        dl->AddRectFilled(min, max, (cs.onSurface & 0x00FFFFFFu) | (10u << 24), rounding);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", txid.c_str());
    }
    const bool expanded = s.expandedTx == index;
    ImFont* iconFont = IconFont(IconSize::Small);
    const float iconSize = FontDrawSize(iconFont);
    const char* glyph = expanded ? kExpandLess : kExpandMore;
    dl->AddText(iconFont ? iconFont : ImGui::GetFont(), iconSize,
                ImVec2(min.x, min.y + (rowHeight - iconSize) * 0.5f), cs.onSurfaceMedium, glyph);
    ImFont* body2 = Typography::instance().getFont(TypeStyle::Body2);
    const float body2Size = FontDrawSize(body2);
    // Width left after the chevron and 3·xl, which leaves room for the copy glyph drawn on hover.
    const std::string shown = truncateHashToWidth(txid, body2, contentWidth - iconSize - 3.0f * xl);
    dl->AddText(body2 ? body2 : ImGui::GetFont(), body2Size,
                ImVec2(min.x + iconSize + xs, min.y + (rowHeight - body2Size) * 0.5f), explorerSecondaryLight(),
                shown.c_str());
    if (hovered) {
        const ImVec2 copy = CalcTextSizeIn(iconFont, kExplorerCopyGlyph);
        dl->AddText(iconFont ? iconFont : ImGui::GetFont(), iconSize,
                    ImVec2(max.x - xl - copy.x, min.y + (rowHeight - iconSize) * 0.5f), cs.onSurfaceMedium,
                    kExplorerCopyGlyph);
    }
    // clickTxRow updates the expansion; the node is asked only when it returns true.
    if (leftClick && explorer::clickTxRow(s, index)) fetchTxDetail(app, txid);
    if (rightClick) copyWithToast(txid);

    // Re-read after the click so a row expanded this frame shows its lines at once.
    if (s.expandedTx == index) {
        ImGui::Indent(xl);
        drawExpandedTx(s, txid, contentWidth, layoutRecord().expandedLines);
        ImGui::Unindent(xl);
    }
    ImGui::PopID();
}

// Shown when a fetch runs before any detail is open; spec.open points at detailLoading, so closing
// the dialog or pressing Escape clears it.
void drawLoadingOverlay(ExplorerDetailState& s) {
    OverlayDialogSpec spec;
    spec.title = tr("loading");
    spec.open = &s.detailLoading;
    spec.variant = 1;
    spec.maxWidth = 300.0f;
    spec.idSuffix = "explorerloading";
    if (!BeginOverlayDialog(spec)) return;
    layoutRecord().loadingOverlay = true;
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) s.detailLoading = false;
    ImGui::Spacing();
    drawExplorerLoadingText();
    EndOverlayDialog();
}

void drawDetailOverlay(App* app, ExplorerDetailState& s) {
    const float modalWidth = explorerSchemaSize("detail-modal-width", 700.0f);
    OverlayDialogSpec spec;
    spec.title = tr("explorer_block_detail");
    spec.open = &s.detailOpen;
    spec.variant = 1;
    spec.maxWidth = modalWidth;
    spec.scrimAlpha = 0.92f;
    spec.provisionalHeight = 0.9f;
    spec.idSuffix = "explorerdetail";
    if (!BeginOverlayDialog(spec)) return;
    ExplorerDetailLayout& layout = layoutRecord();
    layout.detailOverlay = true;
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) s.detailOpen = false;

    const ColorScheme& cs = GetColorScheme();
    const Typography& type = Typography::instance();
    const ExplorerMetrics m = explorerMetrics();
    const float S = m.S, xs = m.xs, sm = m.sm, md = m.md, xl = m.xl;
    const float contentWidth = ImGui::GetContentRegionAvail().x;
    const float startX = ImGui::GetCursorPosX();
    const ExplorerBlockDetail& b = s.block;
    char buf[256];

    // Header with the chevrons and the close button.
    std::snprintf(buf, sizeof(buf), "%s #%d", tr("explorer_block_detail"), b.height);
    type.textColored(TypeStyle::Subtitle1, cs.primary, buf);
    // Height 0 has no previous block, and a next chevron appears only when the node gave a next
    // hash.
    layout.prevShown = b.height > 0;
    layout.nextShown = !b.nextHash.empty();
    {
        ImFont* icon = IconFont(IconSize::Medium);
        const float side = FontDrawSize(icon) + 2.0f * xs;
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        const int buttons = 1 + (layout.prevShown ? 1 : 0) + (layout.nextShown ? 1 : 0);
        const float needed = static_cast<float>(buttons) * side + static_cast<float>(buttons - 1) * spacing;
        // Right-aligns one to three buttons: three at side 30 with spacing 8 need 3·30 + 2·8 =
        // 106, but the row never starts closer than 3·xl to the right edge.
        ImGui::SameLine(startX + contentWidth - std::max(3.0f * xl, needed));
        // The chevrons cannot request another block while a fetch is in flight; the close button
        // lies outside this block and stays usable.
        ImGui::BeginDisabled(s.detailLoading);
        int step = 0;
        if (layout.prevShown &&
            navButton(kExplorerChevronLeft, "prevBlock", "explorer_prev_block", side, layout.prevMin, layout.prevMax)) {
            step = -1;
        }
        if (layout.prevShown) ImGui::SameLine();
        if (layout.nextShown &&
            navButton(kExplorerChevronRight, "nextBlock", "explorer_next_block", side, layout.nextMin, layout.nextMax)) {
            step = 1;
        }
        if (layout.nextShown) ImGui::SameLine();
        ImGui::EndDisabled();
        // Visible, not only Escape or a click beside the card.
        if (navButton(kCloseGlyph, "closeBlock", "close", side, layout.closeMin, layout.closeMax)) {
            s.detailOpen = false;
        }
        // The step runs after the buttons, and only when connected, fetching the shown height plus
        // or minus one.
        if (step != 0 && clientConnected(app)) fetchBlockDetail(app, b.height + step);
    }
    // While the next block loads, only the header and a loading text show, not the old block's
    // fields.
    if (s.detailLoading) {
        drawExplorerLoadingText();
        EndOverlayDialog();
        return;
    }

    // The hash with its copy button.
    ImFont* smallIcon = IconFont(IconSize::Small);
    const float smallIconSize = FontDrawSize(smallIcon);
    type.textColored(TypeStyle::Caption, cs.onSurfaceMedium, tr("explorer_block_hash"));
    ImFont* body2 = type.getFont(TypeStyle::Body2);
    {
        // Leaves room for the card padding and the copy icon placed on the same line.
        const std::string hash =
            truncateHashToWidth(b.hash, body2, contentWidth - 2.0f * LayoutTokens::cardInnerPadding * S - smallIconSize);
        FontScope body(TypeStyle::Body2);
        ImGui::PushStyleColor(ImGuiCol_Text, explorerSecondaryLight());
        ImGui::TextWrapped("%s", hash.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::SameLine();
    const ImVec2 copyAt = ImGui::GetCursorScreenPos();
    CopyableHash("cpHash", b.hash, copyAt.x, copyAt.y, true);

    // The two-column grid and the merkle root.
    ImGui::Spacing();
    ImFont* caption = type.getFont(TypeStyle::Caption);
    ImFont* sub1 = type.getFont(TypeStyle::Subtitle1);
    const float captionSize = FontDrawSize(caption);
    const float sub1Size = FontDrawSize(sub1);
    const float body2Size = FontDrawSize(body2);
    const float labelColumn = explorerSchemaSize("label-column", 160.0f) * S;
    const float rowStep = captionSize + sub1Size + xs + sm;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A time of 0 or less shows an empty value.
    const std::string timestamp = b.time > 0 ? util::formatDateTime(static_cast<std::time_t>(b.time), true) : "";
    const std::string size = formatByteSize(b.size);
    // The right column starts at half the width, or after the left values
    // where a narrow window leaves them no room.
    float leftValues = 0.0f;
    for (const std::string* v : {&timestamp, &size, &b.bits}) {
        leftValues = std::max(leftValues, CalcTextSizeIn(sub1, v->c_str()).x);
    }
    // E.g. contentWidth 600 gives 300, but labelColumn 160 + leftValues 180 + xl 16 = 356 wins and
    // shifts the right column.
    const float rightX = std::max(contentWidth * 0.5f, labelColumn + leftValues + xl);
    auto cell = [&](int row, bool right, const char* labelKey, const std::string& value) {
        const float y = origin.y + static_cast<float>(row) * rowStep;
        const float labelX = origin.x + (right ? rightX : 0.0f);
        // Right-hand labels get only 70% of the label column before their values.
        const float valueX = labelX + (right ? 0.7f * labelColumn : labelColumn);
        dl->AddText(caption ? caption : ImGui::GetFont(), captionSize,
                    ImVec2(labelX, y + (sub1Size - captionSize) * 0.5f), cs.onSurfaceMedium, tr(labelKey));
        dl->AddText(sub1 ? sub1 : ImGui::GetFont(), sub1Size, ImVec2(valueX, y), cs.onSurface, value.c_str());
    };
    cell(0, false, "block_timestamp", timestamp);
    std::snprintf(buf, sizeof(buf), "%d", b.confirmations);
    cell(0, true, "confirmations", buf);
    cell(1, false, "block_size", size);
    std::snprintf(buf, sizeof(buf), "%.4f", b.difficulty);
    cell(1, true, "difficulty", buf);
    cell(2, false, "block_bits", b.bits);
    // The merkle root sits below the three grid rows, at row 3.
    const float merkleY = origin.y + 3.0f * rowStep;
    dl->AddText(caption ? caption : ImGui::GetFont(), captionSize, ImVec2(origin.x, merkleY), cs.onSurfaceMedium,
                tr("explorer_block_merkle"));
    const float rootY = merkleY + captionSize + xs;
    const std::string root = truncateHashToWidth(b.merkleRoot, body2, contentWidth - smallIconSize - md);
    dl->AddText(body2 ? body2 : ImGui::GetFont(), body2Size, ImVec2(origin.x, rootY), cs.onSurfaceMedium,
                root.c_str());
    const float copyWidth = CalcTextSizeIn(smallIcon, kExplorerCopyGlyph).x + 2.0f * sm;
    CopyableHash("cpMerkle", b.merkleRoot, origin.x + contentWidth - xl - copyWidth, rootY, true);
    // Draw-list text does not move the cursor, so a Dummy reserves the grid's and merkle root's
    // height for what follows.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(contentWidth, rootY + body2Size + xs - origin.y));

    // The transaction list.
    ImGui::Spacing();
    const int count = static_cast<int>(b.txids.size());
    std::snprintf(buf, sizeof(buf), "%s (%d)", tr("explorer_block_txs"), count);
    layout.countLine = buf;
    type.textColored(TypeStyle::Overline, cs.primary, buf);
    ImGui::Spacing();
    const float rowHeight = explorerSchemaSize("tx-row-height", 28.0f) * S;
    const float rounding = explorerSchemaSize("row-rounding", 4.0f) * S;
    // At most kMaxListedRows rows are drawn; the rest is summarised by the showing-first line.
    const int shown = std::min(count, explorer::kMaxListedRows);
    // The list scrolls inside the card, which stays whole in the window.
    const float listRoom = std::max(OverlayDialogRoomBelow(), 3.0f * rowHeight);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, listRoom));
    // AutoResizeY grows the child with its rows up to that cap; ImGui's own wheel scrolling is off
    // and SmoothScrollCurrentWindow runs inside the child each frame.
    if (ImGui::BeginChild("##blockTxs", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY,
                          ImGuiWindowFlags_NoScrollWithMouse)) {
        SmoothScrollCurrentWindow(12.0f);
        const float listWidth = ImGui::GetContentRegionAvail().x;
        for (int i = 0; i < shown; ++i) drawTxRow(app, s, i, listWidth, rowHeight, rounding);
        if (count > shown) {
            layout.moreLine = explorerShowingFirstLine(count);
            ImGui::TextDisabled("%s", layout.moreLine.c_str());
        }
    }
    ImGui::EndChild();
    EndOverlayDialog();
}

}  // namespace

// Returns with no state change when the app, client or worker is missing. Otherwise it marks the
// detail loading on the main thread, then on the worker asks the node for the hash at the height
// and then for that block. Any exception's message goes along with a null result, and the returned
// callback applies either on the main thread.
void fetchBlockDetail(App* app, int height) {
    if (!app || !app->rpcClient || !app->rpcWorker) return;
    explorer::beginBlockDetail(detailState());
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client, height]() -> rpc::RPCWorker::MainThreadCallback {
        json result;
        std::string error;
        try {
            rpc::ScopedCallSource source("Explorer tab / Block detail");
            const std::string hash = client->call("getblockhash", json::array({height})).get<std::string>();
            result = client->call("getblock", json::array({hash}));
        } catch (const std::exception& e) {
            error = e.what();
            result = nullptr;
        }
        return [result = std::move(result), error = std::move(error)] {
            explorer::applyBlockDetail(detailState(), result, error);
        };
    });
}

// Like fetchBlockDetail but for one transaction: any failure gives a null result and no message,
// and the txid travels with the answer so applyTxDetail can match it to its row.
void fetchTxDetail(App* app, const std::string& txid) {
    if (!app || !app->rpcClient || !app->rpcWorker) return;
    explorer::beginTxDetail(detailState(), txid);
    rpc::RPCClient* client = app->rpcClient.get();
    app->rpcWorker->post([client, txid]() -> rpc::RPCWorker::MainThreadCallback {
        json result;
        try {
            rpc::ScopedCallSource source("Explorer tab / Transaction detail");
            result = client->call("getrawtransaction", json::array({txid, 1}));
        } catch (...) {
            result = nullptr;
        }
        // Mutable so the result can be moved into applyTxDetail rather than copied.
        return [txid, result = std::move(result)]() mutable {
            explorer::applyTxDetail(detailState(), txid, std::move(result));
        };
    });
}

// Each frame clears the layout record first, so a closed overlay leaves it empty. Loading without
// an open detail shows only the small loading dialog; an open detail shows the full overlay, which
// handles loading itself.
void RenderBlockDetail(App* app) {
    ExplorerDetailState& s = detailState();
    ExplorerDetailLayout& layout = layoutRecord();
    layout = {};
    if (!s.detailLoading && !s.detailOpen) return;
    if (s.detailLoading && !s.detailOpen) {
        drawLoadingOverlay(s);
        return;
    }
    drawDetailOverlay(app, s);
}

const ExplorerDetailLayout& lastExplorerDetailLayout() { return layoutRecord(); }

}  // namespace quorvex::ui
