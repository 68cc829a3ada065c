/*
 * Implements the contacts page's rules as plain functions over the book's entries and an injected
 * width function, so none of it needs a frame. Filtering joins a search test with a scope test,
 * and ordering sorts entry indexes by lower-cased column text while keeping book order among ties.
 * ContactsView caches that work by a ContactsViewKey: an equal key returns at once, a new search
 * or wallet only filters again, and a changed book or sort sorts again. The other functions turn
 * one input into one result: arrow steps, shortened addresses, clamped settings, avatar specs,
 * frame picks, copy names, save decisions and avatar folder checks.
 */
#include "ui/pages/contacts/contacts_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ui/pages/send/send_rules.h"
#include "ui/widgets/address_label_dialog.h"
#include "util/fnv1a.h"
#include "util/time_format.h"
#include "util/utf8_text.h"

namespace quorvex::ui::contacts {

namespace {

// Only A–Z are folded; bytes of 0x80 and up pass through, so UTF-8 letters keep their case and
// compare by their bytes.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Any column other than 1 or 2 falls back to the label.
const std::string& columnText(const AddressBookEntry& e, int column) {
    if (column == 1) return e.address;
    if (column == 2) return e.notes;
    return e.label;
}

// Each key is lowered once per index, not once per comparison. Descending swaps the operands
// instead of negating the test, so the order stays strict and equal keys ("Bob" and "bob") keep
// their input order both ways.
void stableOrder(std::vector<std::int64_t>& indexes, const std::vector<AddressBookEntry>& entries, int column,
                 bool descending) {
    std::vector<std::pair<std::string, std::int64_t>> keyed;
    keyed.reserve(indexes.size());
    for (const std::int64_t i : indexes) keyed.emplace_back(lowered(columnText(entries[static_cast<std::size_t>(i)], column)), i);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    // The vector keeps its size; only its order is rewritten.
    for (std::size_t k = 0; k < keyed.size(); ++k) indexes[k] = keyed[k].second;
}

}  // namespace

// An empty search returns before any field is read.
bool matchesSearch(const AddressBookEntry& entry, std::string_view search) {
    if (search.empty()) return true;
    return util::containsIgnoreCase(entry.label, search) || util::containsIgnoreCase(entry.address, search) ||
           util::containsIgnoreCase(entry.notes, search);
}

bool isGlobalScope(const std::string& scope) { return scope.empty() || scope == "global"; }

bool scopeVisible(const std::string& scope, const std::string& walletKey,
                  const std::vector<std::string>& knownWalletKeys) {
    // rfind at 0 tests the prefix: any scope not starting "w:" is shown, whatever wallet is open.
    if (isGlobalScope(scope) || scope.rfind("w:", 0) != 0) return true;
    // An empty walletKey never matches here, so with no wallet open a "w:" scope shows only when
    // knownWalletKeys lacks it. Example: scope "w:abc" hides when "w:abc" is in knownWalletKeys
    // and shows when it is not.
    if (!walletKey.empty() && scope == walletKey) return true;
    return std::find(knownWalletKeys.begin(), knownWalletKeys.end(), scope) == knownWalletKeys.end();
}

// Uses the same two tests as ContactsView::update, in book order and with no sort.
std::vector<std::int64_t> filterEntries(const std::vector<AddressBookEntry>& entries, std::string_view search,
                                        const std::string& walletKey, const std::vector<std::string>& knownWalletKeys) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (matchesSearch(entries[i], search) && scopeVisible(entries[i].scope, walletKey, knownWalletKeys))
            out.push_back(static_cast<std::int64_t>(i));
    }
    return out;
}

void orderByLabel(std::vector<std::int64_t>& indexes, const std::vector<AddressBookEntry>& entries) {
    stableOrder(indexes, entries, 0, false);
}

void orderByColumn(std::vector<std::int64_t>& indexes, const std::vector<AddressBookEntry>& entries, int column,
                   bool descending) {
    // An out-of-range column sorts by label; -1 never arrives here because update skips the sort
    // for it.
    stableOrder(indexes, entries, column < 0 || column > 2 ? 0 : column, descending);
}

// Notes are not sampled. A '\0' follows every field, so label "ab" and address "c" differ from "a"
// and "bc".
ContactsViewKey viewKey(const AddressBook& book, std::string_view search, const std::string& walletKey,
                        const std::vector<std::string>& knownWalletKeys, int column, bool descending) {
    ContactsViewKey key;
    key.revision = book.revision;
    key.size = book.entries.size();
    key.storage = book.entries.data();
    if (!book.entries.empty()) {
        // For a book of 5 entries this samples 0, 2 and 4; for 1 entry it samples entry 0 three
        // times.
        for (const std::size_t i : {std::size_t{0}, book.entries.size() / 2, book.entries.size() - 1}) {
            const AddressBookEntry& e = book.entries[i];
            key.sample.append(e.label).push_back('\0');
            key.sample.append(e.address).push_back('\0');
            key.sample.append(e.scope).push_back('\0');
        }
    }
    key.search = std::string(search);
    key.walletKey = walletKey;
    key.knownWalletKeys = knownWalletKeys;
    key.column = column;
    key.descending = descending;
    return key;
}

// A repeat of the stored key does no work and reports false.
bool ContactsView::update(const std::vector<AddressBookEntry>& entries, const ContactsViewKey& key) {
    if (built_ && key == key_) return false;
    // The whole book in the asked order is kept while the book and the sort
    // stay: a search letter then costs one pass, not a sort. Filtering a
    // stable order keeps it, so this is the order a filter then a sort gives.
    const bool sameSort = built_ && key.revision == key_.revision && key.size == key_.size &&
                          key.storage == key_.storage && key.sample == key_.sample && key.column == key_.column &&
                          key.descending == key_.descending;
    // Only search, walletKey or knownWalletKeys changed: sorted_ is reused, and only the filter
    // below runs.
    if (!sameSort) {
        sorted_.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) sorted_[i] = static_cast<std::int64_t>(i);
        // Column -1 leaves sorted_ as 0..n-1, the book order.
        if (key.column >= 0) orderByColumn(sorted_, entries, key.column, key.descending);
    }
    order_.clear();
    // Filtering in sorted_ order gives the same result as filtering first and then sorting.
    for (const std::int64_t i : sorted_) {
        const AddressBookEntry& e = entries[static_cast<std::size_t>(i)];
        if (matchesSearch(e, key.search) && scopeVisible(e.scope, key.walletKey, key.knownWalletKeys)) order_.push_back(i);
    }
    key_ = key;
    built_ = true;
    ++builds_;
    return true;
}

// Example: order {4, 1, 7}. Down from 1 gives 7, Down from 7 stays on 7, Up from 4 stays on 4, and
// a selection of 9 (not shown) gives 4.
std::int64_t arrowStep(const std::vector<std::int64_t>& order, std::int64_t selected, bool down) {
    if (order.empty()) return -1;
    const auto it = std::find(order.begin(), order.end(), selected);
    if (it == order.end()) return order.front();
    const auto pos = static_cast<std::size_t>(it - order.begin());
    if (down) return order[std::min(pos + 1, order.size() - 1)];
    return order[pos == 0 ? 0 : pos - 1];
}

// shortForm is computed first because three exits return it. Lengths are counted in bytes.
std::string shortenRowAddress(const std::string& address, float room, int front, int back, const WidthFn& width) {
    const std::string shortForm = util::truncateHeadTail(address, front, back);
    if (width(address) <= room) return address;
    if (room <= 0.0f) return shortForm;
    const auto length = static_cast<int>(address.size());
    // Example: 8 bytes with front 4 and back 4 leave no middle to cut.
    if (length <= front + back) return shortForm;
    int head = length / 2;
    int tail = length - head;
    for (;;) {
        std::string candidate = address.substr(0, static_cast<std::size_t>(head)) + "\xE2\x80\xA6" +
                                address.substr(address.size() - static_cast<std::size_t>(tail));
        if (width(candidate) <= room) return candidate;
        // Example: 10 bytes, front 4, back 4. (5,5) fails and 8 ≥ 9 is false, so head becomes 4.
        // (4,5) then fails and 8 ≥ 8 holds, so shortForm is returned.
        if (front + back >= head + tail - 1) return shortForm;
        if (head >= tail)
            --head;
        else
            --tail;
    }
}

// 3 gives 0, -1 gives 0, 2 stays 2.
int storedChoice(int index) { return index < 0 || index >= 3 ? 0 : index; }

// 0.5 becomes 0.8 and 2.0 becomes 1.5.
float clampListScale(float scale) { return std::clamp(scale, 0.8f, 1.5f); }

bool isLightColour(ImU32 colour) {
    const float r = static_cast<float>(colour & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    return 0.299f * r + 0.587f * g + 0.114f * b > 0.5f;
}

// A table row with an empty glyph stays a badge. "pickaxe" is accepted even when the table lookup
// fails. For "img:", isSafeAvatar is given the whole spec but name keeps only the part after the
// prefix.
AvatarSpec parseAvatarSpec(const std::string& spec) {
    AvatarSpec out;
    if (spec.rfind("icon:", 0) == 0) {
        const std::string name = spec.substr(5);
        const int row = FindMaterialIcon(name);
        if (name == "pickaxe" || (row >= 0 && MaterialIconTable[static_cast<std::size_t>(row)].glyph[0] != '\0')) {
            out.kind = AvatarKind::Icon;
            out.name = name;
        }
    } else if (spec.rfind("img:", 0) == 0 && AddressBook::isSafeAvatar(spec)) {
        out.kind = AvatarKind::Image;
        out.name = spec.substr(4);
    }
    return out;
}

ImU32 badgeColour(bool shielded, bool light) {
    // Each channel rounds to the nearest step: 0.55 × 255 + 0.5 = 140.75, which truncates to 140.
    // Alpha is always opaque.
    auto pack = [](float r, float g, float b) {
        return IM_COL32(static_cast<int>(r * 255.0f + 0.5f), static_cast<int>(g * 255.0f + 0.5f),
                        static_cast<int>(b * 255.0f + 0.5f), 255);
    };
    if (shielded) return light ? pack(0.10f, 0.55f, 0.38f) : pack(0.35f, 0.80f, 0.60f);
    return light ? pack(0.72f, 0.48f, 0.05f) : pack(0.95f, 0.72f, 0.30f);
}

FramePick pickFrame(const std::vector<float>& delays, float totalDuration, bool animate, double time) {
    FramePick pick;
    if (delays.empty()) return pick;
    pick.index = 0;
    // !(total > 0) also rejects a NaN total.
    if (!animate || delays.size() == 1 || !(totalDuration > 0.0f)) return pick;
    pick.redraw = true;
    const double t = std::fmod(time, static_cast<double>(totalDuration));
    double sum = 0.0;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        sum += static_cast<double>(delays[i]);
        if (sum > t) {
            pick.index = static_cast<int>(i);
            return pick;
        }
    }
    // Reached when the delays add up to no more than t; frame 0 is shown, with redraw still set.
    return pick;
}

// Example: "/pics/Cat.PNG" becomes "Cat-" plus 8 hex digits plus ".PNG". The hash covers the whole
// path, so the same name picked from two folders gives two copies.
std::string avatarCopyName(const std::string& pickedPath) {
    // Paths are UTF-8 bytes on this platform: the narrow forms are UTF-8.
    const std::filesystem::path p(pickedPath);
    const std::string stem = p.stem().string();
    const std::string extension = p.extension().string();
    // Sixteen bytes hold the 8 digits and the terminator.
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(util::fnv1a64(pickedPath) & 0xFFFFFFFFu));
    return stem.substr(0, util::utf8CutLength(stem, 40)) + "-" + hash + extension;
}

bool saveEnabled(std::string_view label, std::string_view address) {
    return !send_rules::trimClipboardText(label).empty() && !send_rules::trimClipboardText(address).empty();
}

// Scope precedence: the global flag, then the open wallet's key, then the edited entry's own scope
// (empty becomes "global"). Otherwise ok stays false. Only label and address are trimmed; notes
// and avatar are kept as given.
SaveDecision decideSave(const SaveFacts& f) {
    SaveDecision d;
    d.entry.label = send_rules::trimClipboardText(f.label);
    d.entry.address = send_rules::trimClipboardText(f.address);
    d.entry.notes = f.notes;
    d.entry.avatar = f.avatar;
    if (f.global) {
        d.entry.scope = "global";
    } else if (!f.walletKey.empty()) {
        d.entry.scope = f.walletKey;
    } else if (f.editMode && f.selectionValid) {
        d.entry.scope = f.selectedScope.empty() ? std::string("global") : f.selectedScope;
    } else {
        return d;
    }
    d.ok = true;
    return d;
}

// Stops at one byte even if it is still too wide. Example: only "a" fits "abc": "c" and then "b"
// go, giving "a" plus the ellipsis.
std::string cutToWidth(const std::string& text, float room, const WidthFn& width) {
    std::string t = text;
    bool cut = false;
    while (t.size() > 1 && width(t) > room) {
        std::size_t end = t.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) --end;
        t.resize(end);
        cut = true;
    }
    return cut ? t + "\xE2\x80\xA6" : t;
}

// Example: 9 bytes start at (4,5), then go to (4,4), (3,4) and (3,3); a sum of 6 ends the loop,
// and the fixed 3 + 3 form is returned.
std::string shortenPreviewAddress(const std::string& address, float room, const WidthFn& width) {
    if (address.size() < 9 || width(address) <= room) return address;
    std::size_t head = address.size() / 2;
    std::size_t tail = address.size() - head;
    while (head + tail >= 7) {
        std::string candidate = address.substr(0, head) + "\xE2\x80\xA6" + address.substr(address.size() - tail);
        if (width(candidate) <= room) return candidate;
        if (head >= tail)
            --head;
        else
            --tail;
    }
    return address.substr(0, 3) + "\xE2\x80\xA6" + address.substr(address.size() - 3);
}

// Every filesystem call takes an error_code, so a missing folder, a failed step or a bad entry
// ends or skips without throwing. The extension is matched on the lower-cased full path, so
// "A.PNG" counts, and the sort makes the listing independent of directory order.
std::vector<std::string> listAvatarFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    static constexpr std::string_view kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp",
                                                       ".tga", ".psd", ".pnm",  ".ppm", ".pgm", ".pic"};
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!fs::is_regular_file(it->path(), fe)) continue;
        const std::string path = it->path().string();
        const std::string low = lowered(path);
        for (const std::string_view ext : kExtensions) {
            if (low.size() > ext.size() && low.compare(low.size() - ext.size(), ext.size(), ext) == 0) {
                out.push_back(path);
                break;
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// canonical needs both paths to exist and resolves links and "..", so the resolved location
// decides. Only direct children pass, not files in subfolders.
bool insideAvatarFolder(const std::string& folder, const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::canonical(folder, ec);
    if (ec) return false;
    const fs::path target = fs::canonical(file, ec);
    if (ec || target.empty()) return false;
    return target.parent_path() == dir;
}

}  // namespace quorvex::ui::contacts
