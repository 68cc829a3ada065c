#pragma once
// Decisions of the key dialogs: which node call shows one address's key, how
// a key is masked and grouped, the key file's name, text and outcome. Pure
// apart from translation lookups; the dialogs and their worker tasks use them.
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widgets/notifications.h"

namespace quorvex::ui::key_export {

inline constexpr int kPrivateKey = 0;
inline constexpr int kViewingKey = 1;

// Call-source labels.
inline constexpr const char* kExportKeyLabel = "Settings / Export key";
inline constexpr const char* kExportViewingKeyLabel = "Settings / Export viewing key";
inline constexpr const char* kExportAllLabel = "Settings / Export all keys";

// Shielded for the dialog: longer than 50 characters or starting with "z".
bool isShieldedAddress(std::string_view address);
// 25 characters or fewer: no reveal button, "Invalid address format".
bool isTooShortAddress(std::string_view address);

// What a reveal click does: a node call, or a refusal without one.
struct FetchPlan {
    const char* method = nullptr;  // null: refused
    const char* label = nullptr;
    const char* refusalKey = nullptr;  // translation key of the refusal
};
FetchPlan fetchPlan(std::string_view address, int keyType);

// The key in a light-wallet "export" answer: the entry whose "address" is the
// dialog's (else the first, when an object), its "viewing_key" or
// "private_key" text; empty when there is none. Parse copies are wiped.
std::string keyFromLiteExport(const std::string& answer, const std::string& address, int keyType);

// As many "*" as the key has bytes.
std::string maskedKey(std::string_view key);
// A bech32 prefix ("secret-extended-key-main") kept whole, then a space and
// the rest in groups of four; without such a prefix all of it in fours.
std::string groupKeyDisplay(std::string_view display);

// "quorvex_keys_%Y%m%d_%H%M%S.txt" in local time.
std::string defaultKeyFileName(std::time_t now);

// The key file's text, grown one section and one key at a time.
class KeyFileText {
public:
    explicit KeyFileText(std::time_t now);
    ~KeyFileText();
    KeyFileText(const KeyFileText&) = delete;
    KeyFileText& operator=(const KeyFileText&) = delete;

    void beginSection(bool shielded);
    // One key (not wiped here); counted.
    void addKey(const std::string& address, const std::string& key);
    const std::string& text() const { return text_; }
    int exported() const { return exported_; }
    // Overwrites the text with zeros and empties it.
    void wipe();

private:
    std::string text_;
    int exported_ = 0;
};

// Fetches one key; throws a std::exception on failure. The key it returns is
// wiped by the caller.
using KeyFetch = std::function<std::string(const char* method, const std::string& address)>;
// The shielded section (when shielded is not empty), then the transparent one;
// a key whose fetch throws is left out.
void appendKeySections(KeyFileText& file, const KeyFetch& fetch, const std::vector<std::string>& shielded,
                       const std::vector<std::string>& transparent);

// What the dialog shows and toasts after an export.
struct ExportOutcome {
    bool complete = false;
    bool showPath = false;  // also for a partial export, whose file stays on disk
    std::string status;     // empty for a complete export
    NotificationType toast = NotificationType::Info;
    std::string toastText;
    float toastSeconds = -1.0f;  // below 0: the schema's duration for the kind
};
// path: the file as the user is shown it; a complete export's toast names it.
ExportOutcome exportOutcome(int exported, int total, bool written, const std::string& path);

}  // namespace quorvex::ui::key_export
