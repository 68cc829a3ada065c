#include "main/app_shell_install.h"

#include "app/app.h"
#include "main/textures.h"
#include "main/theme_effects_hooks.h"

namespace quorvex::shell {

void installAppShellHooks(App& app) {
    app.textures.loadFromMemory = [](const void* data, std::size_t size, ImTextureID& texture, int& width,
                                     int& height) {
        return ui::LoadTextureFromMemory(static_cast<const unsigned char*>(data), size, &texture, &width, &height);
    };
    app.textures.loadFromFile = [](const std::string& path, ImTextureID& texture, int& width, int& height) {
        return ui::LoadTextureFromFile(path, &texture, &width, &height);
    };
    app.textures.loadFromSvg = [](const std::string& svg, int widthPx, ImU32 colourA, ImU32 colourB,
                                  ImTextureID& texture, int& width, int& height) {
        return ui::LoadTextureFromSvg(svg.c_str(), widthPx, colourA, colourB, &texture, &width, &height);
    };
    app.textures.release = [](ImTextureID texture) { ui::ReleaseTexture(texture); };
    // The widgets' own decoding and textures (picker thumbnails).
    ui::InstallWidgetTextureHooks();

    // Effect switches, low-spec flag and the window-wide effects; the glass
    // panels and the skin manager get theirs here too.
    ui::installThemeEffects(app.effects);
}

}  // namespace quorvex::shell
