#pragma once
// The address label dialog's state, the icon table it offers and the call
// that opens it for one address. An icon is stored by its row name; whatever
// draws an address's icon looks the name up here. Main thread only.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct MaterialIcon {
    const char* name;
    // UTF-8 of the Material Icons code point; empty for "pickaxe", which is
    // drawn from the pickaxe font instead.
    const char* glyph;
};

inline constexpr std::size_t kMaterialIconCount = 146;
// In the order the dialog's grid shows them.
extern const std::array<MaterialIcon, kMaterialIconCount> MaterialIconTable;

// Index of the first row named exactly name; -1 when none is.
int FindMaterialIcon(std::string_view name);

// Where the dialog reads an address's stored label and icon name. The App
// installs its own; until then, or for a null entry, both read as empty.
struct AddressMetadataReaders {
    std::string (*label)(App* app, const std::string& address) = nullptr;
    std::string (*icon)(App* app, const std::string& address) = nullptr;
};
void SetAddressMetadataReaders(const AddressMetadataReaders& readers);
const AddressMetadataReaders& GetAddressMetadataReaders();

class AddressLabelDialog {
public:
    static inline bool open = false;
    static inline App* app = nullptr;
    static inline std::string address;
    static inline bool shielded = false;
    static inline char labelBuffer[128] = {};  // at most 127 bytes, always terminated
    static inline char iconSearch[64] = {};
    static inline int selectedIcon = -1;       // row of MaterialIconTable, -1 for none
    // Where the last frame drew Save, for tests.
    static inline float saveButtonRect[4] = {};  // min x, min y, max x, max y

    // Opens the dialog for address with its current label (cut to 127
    // bytes) and icon, read through the installed readers.
    static void show(App* app, const std::string& address, bool shielded);
    // Draws the dialog while open with an App (defined with the pages,
    // which act through the App).
    static void render();
};

}  // namespace quorvex::ui
