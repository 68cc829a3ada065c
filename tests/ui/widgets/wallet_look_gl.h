#pragma once
// The wallet's look on a GlTestWindow: the built-in schema, the fonts within
// the context's texture limit, the default theme and the layout tokens.
#include <string>

#include "../../main/gl_test_window.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

namespace quorvex::test {

inline bool loadWalletLook(const GlTestWindow& window) {
    if (!ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "embedded")) return false;
    GLint maxTexture = 0;
    window.gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    ui::Typography::instance().setMaxTextureSize(maxTexture);
    if (!ui::Typography::instance().load(ImGui::GetIO(), 1.0f)) return false;
    ui::ApplyDefaultTheme();
    ui::Layout::refreshTokens();
    return true;
}

}  // namespace quorvex::test
