// The explorer's search bar: the field with its query rules, the lookup of a
// hash as a block or a transaction, and the recent-blocks pager.
#include <algorithm>
#include <cstdint>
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
#include "ui/pages/explorer/explorer_detail.h"
#include "ui/pages/explorer/explorer_page.h"
#include "ui/pages/explorer/explorer_rules.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/pages/explorer/explorer_view.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

using json = nlohmann::json;
using util::tr;

constexpr const char* kSearchGlyph = "\xEE\xA2\xB6";  // U+E8B6

// getblock [hash], else getrawtransaction [hash, 1], on the worker; the
// answer anchors the table and opens the block, or the transaction's block.
void navigateToHash(App* app, const std::string& hash) {
    rpc::RPCClient* client = app->rpcClient.get();
    // The serial is read when the task is posted, so applyLookup can tell whether a later search
    // replaced this one by the time the answer arrives.
    const std::uint64_t serial = explorerPageState().lookupSerial;
    app->rpcWorker->post([app, client, hash, serial]() -> rpc::RPCWorker::MainThreadCallback {
        explorer::LookupAnswer answer;
        try {
            rpc::ScopedCallSource source("Explorer tab / Search");
            answer.block = client->call("getblock", json::array({hash}));
            answer.foundBlock = true;
        } catch (const std::exception&) {
            try {
                rpc::ScopedCallSource source("Explorer tab / Search");
                answer.tx = client->call("getrawtransaction", json::array({hash, 1}));
                answer.foundTx = true;
            } catch (const std::exception&) {
            }
        }
        // When both calls fail, foundBlock and foundTx stay false, which applyLookup reports as
        // not found; the returned closure carries the answer back and applies it to the page
        // state.
        return [app, hash, serial, answer = std::move(answer)] {
            const int height = explorer::applyLookup(explorerPageState(), hash, answer, serial);
            // The block fetch is posted only if the client is still connected when the answer is
            // applied; the table anchor moves either way.
            if (height != explorer::kNothingToOpen && explorerClientConnected(app)) fetchBlockDetail(app, height);
        };
    });
}

// The pager at the bar's right end; its width.
float pagerWidth(float side, const std::string& text) {
    // This matches drawPager's layout: button, spacing, caption, spacing, button.
    return 2.0f * side + CalcTextSizeIn(Typography::instance().getFont(TypeStyle::Caption), text.c_str()).x +
           2.0f * ImGui::GetStyle().ItemSpacing.x;
}

void drawPager(ExplorerPageState& st, float x, float y, float side, const std::string& text) {
    ExplorerPageLayout& layout = explorerPageLayoutRecord();
    ImFont* icon = IconFont(IconSize::Small);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    // Prev is disabled on page 0 and Next on the last page, so clicks keep recentPage within
    // range.
    ImGui::BeginDisabled(st.recentPage < 1);
    if (GlassButton((std::string(kExplorerChevronLeft) + "##RecentBlocksSearchPrev").c_str(), ImVec2(side, side), icon)) {
        --st.recentPage;
    }
    ImGui::EndDisabled();
    // Each button's rectangle is recorded in the layout record right after it is drawn.
    layout.prevMin = ImGui::GetItemRectMin();
    layout.prevMax = ImGui::GetItemRectMax();
    ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
    const ImVec2 textSize = CalcTextSizeIn(caption, text.c_str());
    // The current font is used when the caption font is missing.
    ImGui::GetWindowDrawList()->AddText(caption ? caption : ImGui::GetFont(), FontDrawSize(caption),
                                        ImVec2(x + side + spacing, y + (side - textSize.y) * 0.5f),
                                        GetColorScheme().onSurfaceMedium, text.c_str());
    ImGui::SetCursorScreenPos(ImVec2(x + side + textSize.x + 2.0f * spacing, y));
    ImGui::BeginDisabled(st.recentPage >= st.recentMaxPage);
    if (GlassButton((std::string(kExplorerChevronRight) + "##RecentBlocksSearchNext").c_str(), ImVec2(side, side), icon)) {
        ++st.recentPage;
    }
    ImGui::EndDisabled();
    layout.nextMin = ImGui::GetItemRectMin();
    layout.nextMax = ImGui::GetItemRectMax();
}

}  // namespace

void RenderExplorerSearch(App* app, float width) {
    ExplorerPageState& st = explorerPageState();
    ExplorerPageLayout& layout = explorerPageLayoutRecord();
    const ColorScheme& cs = GetColorScheme();
    const ExplorerMetrics m = explorerMetrics();
    const float S = m.S, xs = m.xs, sm = m.sm;
    const float barHeight = explorerSchemaSize("search-bar-height", 32.0f) * S;
    const float buttonWidth = explorerSchemaSize("search-button-width", 100.0f) * S;
    const float pad = m.pad;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;

    // The pager's text after clamping the page into range.
    st.recentPage = std::clamp(st.recentPage, 0, std::max(0, st.recentMaxPage));
    // For example, recentPage 0 with recentMaxPage 2 shows "1 / 3", and a negative max page shows
    // "1 / 1".
    char pagerText[48];
    std::snprintf(pagerText, sizeof(pagerText), "%d / %d", st.recentPage + 1, std::max(0, st.recentMaxPage) + 1);
    layout.pager = pagerText;
    ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
    // The pager buttons are square: at least 24 px scaled, and 8 px scaled taller than the
    // caption.
    const float side = std::max(24.0f * S, FontDrawSize(caption) + 8.0f * S);
    const float pager = pagerWidth(side, pagerText);

    ImFont* icon = IconFont(IconSize::Medium);
    const ImVec2 iconSize = CalcTextSizeIn(icon, kSearchGlyph);
    // room is the width left after the icon, the button, the pager and four pads; the input takes
    // the smallest of its schema width, 65% of the bar and room, but never less than 80 px.
    const float room = width - iconSize.x - buttonWidth - pager - 4.0f * pad;
    const float inputWidth =
        std::max(80.0f, std::min({explorerSchemaSize("search-input-width", 400.0f) * S, 0.65f * width, room}));

    ImGui::Dummy(ImVec2(0.0f, xs));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(icon ? icon : ImGui::GetFont(), FontDrawSize(icon),
                                        ImVec2(start.x, start.y + (barHeight - iconSize.y) * 0.5f),
                                        cs.onSurfaceMedium, kSearchGlyph);
    ImGui::Dummy(ImVec2(iconSize.x, barHeight));
    ImGui::SameLine();

    const float fontSize = ImGui::GetFontSize();
    // The vertical frame padding centres the text in a field of barHeight.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (barHeight - fontSize) * 0.5f)));
    ImGui::SetNextItemWidth(inputWidth);
    const bool enter = ImGui::InputText("##ExplorerSearch", st.searchBuffer, sizeof(st.searchBuffer),
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    // IsItemEdited is read right after InputText so that it refers to the field.
    const bool edited = ImGui::IsItemEdited();
    layout.inputMin = ImGui::GetItemRectMin();
    layout.inputMax = ImGui::GetItemRectMax();
    ImGui::PopStyleVar();
    ImGui::SameLine();
    const std::string buttonLabel = std::string(tr("explorer_search")) + "##ExplorerSearchButton";
    const bool clicked = GlassButton(buttonLabel.c_str(), ImVec2(buttonWidth, barHeight),
                                     Typography::instance().getFont(TypeStyle::Button));
    layout.buttonMin = ImGui::GetItemRectMin();
    layout.buttonMax = ImGui::GetItemRectMax();

    // The query is trimmed every frame before stepSearchBar compares it with lastSearch, so
    // leading and trailing spaces never start a new search.
    st.searchQuery = explorer::trimSpaces(st.searchBuffer);
    // Without an app the chain height is 0, which the rules treat as unknown.
    const int chainHeight = app ? app->walletState.blocks : 0;
    const bool submitted = enter || clicked;
    if (explorer::stepSearchBar(st, edited, submitted, ImGui::GetTime()) == explorer::SearchStep::Run) {
        const explorer::SearchAction action =
            explorer::runSearch(st, chainHeight, explorerClientConnected(app), app && app->rpcWorker, submitted);
        if (action == explorer::SearchAction::Lookup) {
            // runSearch has already set lookupPending, so when the node may not be called it is
            // cleared here and the loading text does not stay.
            if (explorerMayCallNode(app)) navigateToHash(app, st.searchQuery);
            else st.detail.lookupPending = false;
        } else if (action == explorer::SearchAction::OpenBlock && explorerMayCallNode(app)) {
            // runSearch set searchTargetHeight to the clamped height.
            fetchBlockDetail(app, st.searchTargetHeight);
        }
    }

    // The loading text follows the button on the same line, vertically centred in the bar.
    if (st.detail.lookupPending) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + (barHeight - fontSize) * 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, cs.onSurfaceDisabled);
        ImGui::TextUnformatted(tr("loading"));
        ImGui::PopStyleColor();
        layout.loadingShown = true;
    }

    // The pager is right-aligned to the bar but never placed left of the search button's right
    // edge.
    const float pagerX = std::max(layout.buttonMax.x + spacing, start.x + width - pager);
    drawPager(st, pagerX, start.y + (barHeight - side) * 0.5f, side, pagerText);
    // The pager was placed at an absolute position, so the cursor is moved back to below the bar.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + barHeight + ImGui::GetStyle().ItemSpacing.y));

    if (!st.detail.lastError.empty()) {
        layout.error = st.detail.lastError;
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.4f, 1.0f));
        // The wrap position is window-relative, so the bar's right edge is converted from screen
        // space.
        ImGui::PushTextWrapPos(start.x - ImGui::GetWindowPos().x + width);
        ImGui::TextUnformatted(st.detail.lastError.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ImGui::Dummy(ImVec2(width, sm));
}

}  // namespace quorvex::ui
