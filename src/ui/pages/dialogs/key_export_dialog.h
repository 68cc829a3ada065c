#pragma once
// The dialog that shows one wallet address's private or viewing key. The key
// is asked of the node only on "Reveal Key", a private key stays masked until
// shown, and the key and its QR code are wiped and released on every way the
// dialog closes or reopens. Opened from the address list's menu; the App
// draws it every frame. Static state, main thread only.
#include <string>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

class KeyExportDialog {
public:
    // keyType 0: private key, 1: viewing key. Starts without a key.
    static void show(const std::string& address, int keyType);
    static bool isOpen();
    static void close();
    static void render(App* app);

    // For tests and the sweep.
    static bool isFetching();
    static bool isRevealed();
    static const std::string& key();
    static const std::string& errorText();
    static ImTextureID qrTexture();
    // The number of the fetch a result must carry to be shown.
    static unsigned currentFetch();
    // Applies a fetch's answer as the worker's result does: shown only when
    // it carries the current number while open; key is wiped either way.
    static void applyFetchResult(unsigned fetchNumber, std::string& key, const std::string& error);
    // The "Show" / "Hide" toggle.
    static void setRevealed(bool revealed);

    // Where the last frame drew the buttons and the key box, for tests.
    struct HitAreas {
        ImVec2 revealMin, revealMax;  // "Reveal Key" or "Retry"
        ImVec2 toggleMin, toggleMax;  // "Show" / "Hide"
        ImVec2 keyMin, keyMax;
        ImVec2 closeMin, closeMax;
    };
    static const HitAreas& hitAreas();
};

}  // namespace quorvex::ui
