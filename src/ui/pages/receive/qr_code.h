#pragma once
// QR codes as textures, and the popup that shows one address large. The
// caller that asked for a texture owns it and gives it back with
// releaseQRTexture; nothing is cached. Main thread only.
#include <string>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Null (ImTextureID_Invalid) for empty text, text too long for a code, or
// no texture back end. width and height (may be null) get the side on success.
ImTextureID generateQRTexture(const char* text, int* width, int* height);
// size x size at the cursor; a grey placeholder square without a texture.
void DrawQRCode(ImTextureID texture, float size);
void releaseQRTexture(ImTextureID texture);

class QRPopupDialog {
public:
    static void show(const std::string& address, const std::string& label);
    static bool isOpen();
    static void close();
    static void render(App* app);

    // For tests and the sweep.
    static ImTextureID texture();
    static const std::string& address();
};

}  // namespace quorvex::ui
