/*
 * Collects the explorer page's shared drawing helpers, each computing its answer from the current
 * scale, schema, theme or App on every call. The two palette colours are the exception: each keeps
 * a function-local cache that resolves the schema variable again only when the schema's generation
 * moves. The layout record is one function-local instance handed to every caller, so all of the
 * page's pieces fill the same record.
 */
#include "ui/pages/explorer/explorer_view.h"
#include "util/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/app.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/explorer/explorer_page.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

namespace quorvex::ui {

namespace {

// A palette colour, resolved again only when the schema changes.
struct PaletteColour {
    const char* text;
    ImU32 ColorScheme::*fallback;
    std::uint32_t generation = 0;
    bool known = false;
    ImU32 colour = 0;

    // known starts false, so the first call resolves even when the schema's generation is still 0.
    // After that, only a changed generation forces a fresh lookup, which falls back to the theme's
    // colour through the member pointer.
    ImU32 get() {
        const UISchema& schema = UISchema::instance();
        if (!known || generation != schema.generation()) {
            colour = schema.resolveColor(text, GetColorScheme().*fallback);
            generation = schema.generation();
            known = true;
        }
        return colour;
    }
};

}  // namespace

ImU32 explorerSecondaryLight() {
    static PaletteColour c{"var(--secondary-light)", &ColorScheme::secondaryLight};
    return c.get();
}

ImU32 explorerPrimaryLight() {
    static PaletteColour c{"var(--primary-light)", &ColorScheme::primaryLight};
    return c.get();
}

ExplorerMetrics explorerMetrics() {
    ExplorerMetrics m;
    // The scale is never below 0.01, so a zero or negative scale never reaches callers. The
    // padding and gap are taken as Layout gives them, without the density factor.
    m.S = std::max(0.01f, Layout::currentEffectiveScale());
    m.density = Layout::densityScale();
    m.xs = LayoutTokens::spacingXs * m.density;
    m.sm = LayoutTokens::spacingSm * m.density;
    m.md = LayoutTokens::spacingMd * m.density;
    m.xl = LayoutTokens::spacingXl * m.density;
    m.pad = Layout::cardInnerPadding();
    m.gap = Layout::cardGap();
    return m;
}

float explorerSchemaSize(const char* key, float fallback) {
    const float v = UISchema::instance().get(kExplorerSection, key).size;
    // Zero or negative counts as unset.
    return v > 0.0f ? v : fallback;
}

void drawExplorerLoadingText() {
    static const char* const kDots[] = {"", ".", "..", "..."};
    // The dots advance three steps a second over four states: at 1.0 s the index is 3 (three
    // dots), and at 1.5 s it wraps to 0.
    const int dots = static_cast<int>(ImGui::GetTime() * 3.0) % 4;
    ImGui::PushStyleColor(ImGuiCol_Text, GetColorScheme().onSurfaceDisabled);
    ImGui::Text("%s%s", util::tr("loading"), kDots[dots]);
    ImGui::PopStyleColor();
}

std::string explorerShowingFirstLine(int total) {
    char buf[128];
    // The translation service keeps this text to one integer conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof(buf), util::tr("grpa_showing_first_100_of"), total);
#pragma GCC diagnostic pop
    // snprintf cuts a longer translation to 127 bytes.
    return buf;
}

bool explorerClientConnected(const App* app) { return app && app->rpcClient && app->rpcClient->isConnected(); }

bool explorerMayCallNode(const App* app) {
    return app && app->rpcClient && app->rpcWorker && !app->sweepRunning;
}

std::string explorerStyled(TypeStyle style, const char* text) {
    const std::string out = text ? text : "";
    return Typography::instance().getStyleMetrics(style).uppercase ? util::upperCaseText(out) : out;
}

ExplorerPageLayout& explorerPageLayoutRecord() {
    static ExplorerPageLayout layout;
    return layout;
}

}  // namespace quorvex::ui
