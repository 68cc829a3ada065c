/*
 * Draws the block information dialog over one process-wide Dialog that pairs the rules' State with
 * the hit areas of the last frame. show() resets the state and render() draws it each frame. On
 * "Get Block Info", postLookup marks the state loading and posts two RPC calls to the worker,
 * whose main-thread callback passes the block or error to applyLookup; that fills the state
 * through block_info::applyLookup. Stepping to a neighbour only changes the height and hides the
 * result, and a new lookup waits for the next button press.
 */
#include "ui/pages/explorer/block_info_dialog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/byte_sizes.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace bi = block_info;
using json = nlohmann::json;

// kSection names the schema section for every size and position read here; kCallSource labels the
// worker's RPC calls through rpc::ScopedCallSource while they run.
constexpr const char* kSection = "dialogs.block-info";
constexpr const char* kCallSource = "Explorer / Block info";

constexpr ImVec4 kErrorColour(1.0f, 0.4f, 0.4f, 1.0f);
constexpr ImVec4 kHashColour(0.6f, 0.8f, 1.0f, 1.0f);
constexpr ImVec4 kMerkleColour(0.7f, 0.7f, 0.7f, 1.0f);

// The single instance behind every static BlockInfoDialog method, built on first use by dialog().
struct Dialog {
    bi::State state;
    BlockInfoDialog::HitAreas hits;
};

Dialog& dialog() {
    static Dialog d;
    return d;
}

// A schema value of 0 or less means unset, so the fallback is used; e.g. a window width of 0 gives
// 550.
float positiveOr(float value, float fallback) { return value > 0.0f ? value : fallback; }
int positiveOr(int value, int fallback) { return value > 0 ? value : fallback; }

// Stores the last drawn item's rectangle into one HitAreas pair.
void keepItem(ImVec2& min, ImVec2& max) {
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
}

// getblockhash, then getblock with the hash it gave, on the worker.
void postLookup(App* app) {
    // Runs before posting, so the button is disabled and any old block is hidden until the answer
    // arrives.
    bi::beginLookup(dialog().state);
    // The client pointer and the height are captured by value, so a height typed while loading
    // does not change which block is fetched; the answer still fills the state whatever the field
    // shows then.
    rpc::RPCClient* client = app->rpcClient.get();
    const int height = dialog().state.height;
    app->rpcWorker->post([client, height]() -> rpc::RPCWorker::MainThreadCallback {
        json block;
        std::string error;
        bool unexpectedHash = false;
        try {
            rpc::ScopedCallSource source(kCallSource);
            // A non-string hash leaves block null and sets unexpectedHash, whose translated text
            // then stands as the error; an exception from either call leaves block null and its
            // message as the error.
            const json hash = client->call("getblockhash", json::array({height}));
            if (hash.is_string()) {
                block = client->call("getblock", json::array({hash}));
            } else {
                unexpectedHash = true;
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Runs on the main thread. A non-empty error gets the prefix in applyLookup, and an empty
        // error with a null block shows the invalid-answer text.
        return [block = std::move(block), error = std::move(error), unexpectedHash] {
            BlockInfoDialog::applyLookup(block, unexpectedHash ? tr("grpa_unexpected_getblockhash_result") : error);
        };
    });
}

// A clickable hash line in the hash colour with its tooltip; true on a click.
bool hashLine(const std::string& text, const char* tooltip, ImVec2& min, ImVec2& max, bool wrapped) {
    // The colour is pushed and popped around the text only, so the hover and click tests below
    // still refer to this text item.
    ImGui::PushStyleColor(ImGuiCol_Text, kHashColour);
    if (wrapped) ImGui::TextWrapped("%s", text.c_str());
    else ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    keepItem(min, max);
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tooltip);
    }
    return ImGui::IsItemClicked();
}

void labelValue(const char* label, float valueX, const char* value) {
    ImGui::TextUnformatted(label);
    ImGui::SameLine(valueX);
    ImGui::TextUnformatted(value);
}

void drawBlock(int nodeBlocks, float valueX) {
    bi::State& s = dialog().state;
    BlockInfoDialog::HitAreas& hits = dialog().hits;
    UISchema& schema = UISchema::instance();

    ImGui::TextUnformatted(tr("block_hash"));
    // Wrapped so a full hash fits the dialog's width; a click copies it and shows a success
    // notification.
    if (hashLine(s.hash, tr("click_to_copy"), hits.hashMin, hits.hashMax, true)) {
        ImGui::SetClipboardText(s.hash.c_str());
        NotificationManager::instance().push(tr("block_hash_copied"), NotificationType::Success,
                                             notificationDuration("duration-success", 2.5f));
    }
    ImGui::Spacing();

    ImGui::TextUnformatted(tr("block_timestamp"));
    ImGui::SameLine(valueX);
    // A time below 1, which includes an absent one read as 0, shows as unknown instead of the
    // epoch.
    if (s.time < 1) {
        ImGui::TextDisabled("%s", tr("unknown"));
    } else {
        ImGui::TextUnformatted(util::formatDateTime(static_cast<std::time_t>(s.time), true).c_str());
    }
    // One buffer is reused for each number; snprintf truncates anything longer than its 64 bytes.
    char text[64];
    std::snprintf(text, sizeof(text), "%d", s.confirmations);
    labelValue(tr("confirmations"), valueX, text);
    std::snprintf(text, sizeof(text), "%d", s.transactionCount);
    labelValue(tr("block_transactions"), valueX, text);
    labelValue(tr("block_size"), valueX, formatBlockSize(s.size).c_str());
    std::snprintf(text, sizeof(text), "%.4f", s.difficulty);
    labelValue(tr("difficulty"), valueX, text);
    labelValue(tr("block_bits"), valueX, s.bits.c_str());

    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::TextUnformatted(tr("block_merkle_root"));
    ImGui::PushStyleColor(ImGuiCol_Text, kMerkleColour);
    ImGui::TextWrapped("%s", s.merkleRoot.c_str());
    ImGui::PopStyleColor();
    ImGui::Spacing();

    // Neighbour hashes longer than limit are shortened; with the fallbacks 50, 20 and 20, a
    // 64-character hash shows its first 20 characters, "..." and its last 20, while one of 50 or
    // fewer shows whole.
    const int limit = positiveOr(schema.label(kSection, "hash-label").truncate, 50);
    const int head = positiveOr(schema.label(kSection, "hash-front-label").truncate, 20);
    const int tail = positiveOr(schema.label(kSection, "hash-back-label").truncate, 20);
    if (!s.previousHash.empty()) {
        ImGui::TextUnformatted(tr("block_previous"));
        const std::string shown = bi::shortNeighbourHash(s.previousHash, limit, head, tail);
        // A click on the previous hash at height 0 does nothing; otherwise it lowers the field by
        // one and hides the result without posting a lookup.
        if (hashLine(shown, tr("block_click_prev"), hits.previousHashMin, hits.previousHashMax, false) &&
            bi::canStepPrevious(s.height)) {
            s.valid = false;
            s.height -= 1;
        }
    }
    if (!s.nextHash.empty()) {
        ImGui::TextUnformatted(tr("block_next"));
        const std::string shown = bi::shortNeighbourHash(s.nextHash, limit, head, tail);
        // The next step is refused at the node's height: at height 300 with nodeBlocks 300 the
        // click changes nothing.
        if (hashLine(shown, tr("block_click_next"), hits.nextHashMin, hits.nextHashMax, false) &&
            bi::canStepNext(s.height, nodeBlocks, s.nextHash)) {
            s.valid = false;
            s.height += 1;
        }
    }
}

}  // namespace

// Goes through bi::open, so a negative height becomes 0 and any earlier error or result is
// dropped.
void BlockInfoDialog::show(int height) { bi::open(dialog().state, height); }

bool BlockInfoDialog::isOpen() { return dialog().state.open; }

void BlockInfoDialog::close() { dialog().state.open = false; }

const bi::State& BlockInfoDialog::state() { return dialog().state; }

const BlockInfoDialog::HitAreas& BlockInfoDialog::hitAreas() { return dialog().hits; }

// Called by postLookup's callback and by tests; the translated prefix and invalid-answer text are
// looked up on each call.
void BlockInfoDialog::applyLookup(const json& result, const std::string& error) {
    bi::applyLookup(dialog().state, result, error, tr("grpa_error_prefix"), tr("grpa_invalid_response_from_daemon"));
}

void BlockInfoDialog::render(App* app) {
    bi::State& s = dialog().state;
    if (!s.open) return;
    HitAreas& hits = dialog().hits;
    // Cleared every frame, so any control not drawn in this frame reports an empty area.
    hits = HitAreas{};

    UISchema& schema = UISchema::instance();
    OverlayDialogSpec spec;
    spec.title = tr("block_info_title");
    // The overlay writes through this pointer, so its own close clears the same flag as the Close
    // button.
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = positiveOr(schema.window(kSection, "window").width, 550.0f);
    spec.scrimAlpha = 0.92f;
    spec.provisionalHeight = 0.94f;
    spec.idSuffix = "blockinfo";
    if (!BeginOverlayDialog(spec)) return;

    const float scale = Layout::currentEffectiveScale();
    // Without an App the node height is 0, which clampHeight and canStepNext treat as unknown.
    const int nodeBlocks = app ? app->walletState.blocks : 0;
    const ButtonStyle closeStyle = schema.button(kSection, "close-button");
    ImFont* buttonFont = schema.resolveFont(closeStyle.font);

    ImGui::TextUnformatted(tr("block_height"));
    ImGui::SetNextItemWidth(positiveOr(schema.input(kSection, "height-input").width, 150.0f) * scale);
    // Step 1 and fast step 100; the clamp after it keeps the value between 0 and a known node
    // height, e.g. 500 typed with 300 blocks becomes 300.
    ImGui::InputInt("##Height", &s.height, 1, 100);
    keepItem(hits.heightMin, hits.heightMax);
    s.height = bi::clampHeight(s.height, nodeBlocks);
    if (nodeBlocks > 0) {
        ImGui::SameLine();
        ImGui::TextDisabled(tr("grpa_current_block_paren"), nodeBlocks);
    }

    ImGui::SameLine();
    // Disabled while loading. The click test below checks loading again, along with a connected
    // client and a worker, and a click without them does nothing.
    ImGui::BeginDisabled(s.loading);
    // A fixed id keeps the button's state across a language switch.
    const std::string getLabel = std::string(tr("block_get_info")) + "##blockinfo_get";
    const bool getClicked = GlassButton(getLabel.c_str(), ImVec2(0.0f, 0.0f), buttonFont);
    keepItem(hits.getInfoMin, hits.getInfoMax);
    ImGui::EndDisabled();
    if (getClicked && !s.loading && app && app->rpcClient && app->rpcClient->isConnected() && app->rpcWorker) {
        postLookup(app);
    }
    if (s.loading) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", tr("loading"));
    }

    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    if (!s.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
        ImGui::TextWrapped("%s", s.error.c_str());
        ImGui::PopStyleColor();
    }

    // The value column is the schema's position as it stands, not scaled.
    if (s.valid) drawBlock(nodeBlocks, positiveOr(schema.label(kSection, "label").position, 150.0f));

    ImGui::Spacing();
    ImGui::Spacing();
    if (s.valid) {
        // Both decided before either click moves the height.
        const bool showPrevious = bi::canStepPrevious(s.height);
        const bool showNext = bi::canStepNext(s.height, nodeBlocks, s.nextHash);
        // At most one step applies per frame; the height change, error clear and hidden result
        // come after both buttons are drawn.
        int step = 0;
        if (showPrevious) {
            const std::string label = std::string(tr("block_nav_prev")) + "##blockinfo_prev";
            if (GlassButton(label.c_str(), ImVec2(0.0f, 0.0f), buttonFont)) step = -1;
            keepItem(hits.previousMin, hits.previousMax);
        }
        if (showNext) {
            if (showPrevious) ImGui::SameLine();
            const std::string label = std::string(tr("block_nav_next")) + "##blockinfo_next";
            if (GlassButton(label.c_str(), ImVec2(0.0f, 0.0f), buttonFont)) step = 1;
            keepItem(hits.nextMin, hits.nextMax);
        }
        if (step != 0) {
            s.height += step;
            s.error.clear();
            s.valid = false;
        }
    }

    ImGui::Spacing();
    const float closeWidth = positiveOr(closeStyle.width, 100.0f) * scale;
    // Centres the Close button: with 400 pixels available and a 100-pixel button the cursor moves
    // right by 150, and it never moves left when the row is narrower.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - closeWidth) * 0.5f));
    const std::string closeLabel = std::string(tr("close")) + "##blockinfo_close";
    const bool closeClicked = GlassButton(closeLabel.c_str(), ImVec2(closeWidth, 0.0f), buttonFont);
    keepItem(hits.closeMin, hits.closeMax);
    // EndOverlayDialog still runs in this frame; from the next frame render returns before
    // drawing.
    if (closeClicked) s.open = false;

    EndOverlayDialog();
}

}  // namespace quorvex::ui
