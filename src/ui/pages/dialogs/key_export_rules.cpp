/*
 * Holds the decisions behind the key dialogs. These include classifying an address by length and
 * first letter, choosing the node call for one key, masking and grouping a key for display, and
 * naming the key file. KeyFileText builds the file text as a header, then one section per address
 * kind, then one block per key. appendKeySections drives a caller-supplied KeyFetch over the
 * shielded list and then the transparent one, and exportOutcome turns the final counts into the
 * status and toast. keyFromLiteExport digs one key out of a light-wallet JSON answer. Every
 * intermediate copy of a key is wiped with secureClear once used.
 */
#include "ui/pages/dialogs/key_export_rules.h"

#include "app/key_rules.h"
#include "i18n/i18n.h"
#include "util/bounded_json.h"
#include "wallet/secure_clear.h"
#include "ui/widgets/small_widgets.h"

#include <cstdio>
#include <exception>

namespace quorvex::ui::key_export {

namespace {

// Every text of a parsed answer held key material: zero them all.
void wipeStrings(nlohmann::json& doc) {
    // Strings are zeroed in place. Arrays and objects are walked recursively through their values;
    // object member names are not touched.
    if (doc.is_string()) {
        wallet::secureClear(doc.get_ref<std::string&>());
    } else if (doc.is_structured()) {
        for (auto& item : doc) wipeStrings(item);
    }
}

// localtime_r fills a caller-owned tm. strftime returns 0 when the result does not fit in 64
// bytes, which gives an empty string.
std::string localTime(std::time_t now, const char* format) {
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof(buf), format, &local);
    return std::string(buf, n);
}

// The format must take exactly two ints. Results longer than 319 characters are cut off by
// snprintf, which always ends the buffer with a terminator.
std::string formatted(const char* format, int a, int b) {
    char buf[320];
    std::snprintf(buf, sizeof(buf), format, a, b);
    return buf;
}

}  // namespace

// A 'z' first letter or a length over 50 counts as shielded. For example, a 35-character address
// starting with 't' is transparent, while any 78-character address is shielded whatever its first
// letter.
bool isShieldedAddress(std::string_view address) {
    return address.size() > 50 || (!address.empty() && address.front() == 'z');
}

bool isTooShortAddress(std::string_view address) { return address.size() <= 25; }

// There are four cases. A viewing key for a transparent address is refused with no call; a viewing
// key for a shielded address uses z_exportviewingkey; a private key uses z_exportkey for shielded
// addresses and dumpprivkey otherwise.
FetchPlan fetchPlan(std::string_view address, int keyType) {
    const bool shielded = isShieldedAddress(address);
    if (keyType == kViewingKey) {
        if (!shielded) return {nullptr, nullptr, "key_export_viewing_keys_zonly"};
        return {"z_exportviewingkey", kExportViewingKeyLabel, nullptr};
    }
    return {shielded ? "z_exportkey" : "dumpprivkey", kExportKeyLabel, nullptr};
}

std::string maskedKey(std::string_view key) { return std::string(key.size(), '*'); }

// Searches for a '1' starting from index 1, and takes everything before it as a prefix only if
// every character there is a lowercase letter or '-'. "secret-extended-key-main1qxyzabcd" becomes
// "secret-extended-key-main", a space, then "1qxy zabc d". A string starting with a digit or an
// uppercase letter is grouped in fours from its first character.
std::string groupKeyDisplay(std::string_view display) {
    const std::size_t one = display.find('1', 1);
    bool prefixed = one != std::string_view::npos;
    for (std::size_t i = 0; prefixed && i < one; ++i) {
        const char c = display[i];
        prefixed = (c >= 'a' && c <= 'z') || c == '-';
    }
    if (!prefixed) return insertSpacesEvery(display, 4);
    std::string out(display.substr(0, one));
    out += ' ';
    out += insertSpacesEvery(display.substr(one), 4);
    return out;
}

std::string defaultKeyFileName(std::time_t now) {
    return "quorvex_keys_" + localTime(now, "%Y%m%d_%H%M%S") + ".txt";
}

// The header carries the generation time in local time.
KeyFileText::KeyFileText(std::time_t now) {
    text_ = "# Quorvex Wallet - Private Keys Export\n# Generated: " + localTime(now, "%Y-%m-%d %H:%M:%S") +
            "\n# KEEP THIS FILE SECURE!\n\n";
}

// The text is wiped on destruction, so it cannot outlive the object even if the caller never calls
// wipe().
KeyFileText::~KeyFileText() { wipe(); }

void KeyFileText::beginSection(bool shielded) {
    text_ += shielded ? "# === Z-Addresses (Shielded) ===\n\n" : "# === T-Addresses (Transparent) ===\n\n";
}

// Only keys that are actually appended are counted, which is what exported() reports.
void KeyFileText::addKey(const std::string& address, const std::string& key) {
    key_rules::appendKeyBlock(text_, "# Address: ", address, key);
    ++exported_;
}

void KeyFileText::wipe() { wallet::secureClear(text_); }

void appendKeySections(KeyFileText& file, const KeyFetch& fetch, const std::vector<std::string>& shielded,
                       const std::vector<std::string>& transparent) {
    // An empty list adds no section header at all.
    const auto section = [&](const std::vector<std::string>& list, bool isShielded) {
        if (list.empty()) return;
        file.beginSection(isShielded);
        const char* method = isShielded ? "z_exportkey" : "dumpprivkey";
        for (const std::string& address : list) {
            std::string key;
            try {
                key = fetch(method, address);
            } catch (const std::exception&) {
                continue;  // no spending key, or locked: counted as missing
            }
            file.addKey(address, key);
            // The local copy is wiped once it has been appended; the file text keeps the only
            // remaining copy.
            wallet::secureClear(key);
        }
    };
    section(shielded, true);
    section(transparent, false);
}

// Four cases. All keys fetched and the file written gives a complete result. Some keys fetched and
// the file written gives a partial result that still shows the path. Keys fetched but the file not
// written is an error. No keys fetched is an error whatever written says. For example, 3 of 5
// written is partial; 5 of 5 not written is a write failure.
ExportOutcome exportOutcome(int exported, int total, bool written, const std::string& path) {
    ExportOutcome out;
    if (exported > 0 && written && exported >= total) {
        out.complete = true;
        out.showPath = true;
        out.toast = NotificationType::Success;
        // The toast outlives the dialog: it says where the file went.
        char text[1024];
        // The translated text must take one %s for the path; results longer than 1023 bytes are
        // cut off.
        std::snprintf(text, sizeof(text), util::tr("export_keys_success_toast"), path.c_str());
        out.toastText = text;
        out.toastSeconds = 5.0f;
    } else if (exported > 0 && written) {
        out.showPath = true;
        out.status = formatted(util::tr("export_keys_partial"), exported, total);
        out.toast = NotificationType::Warning;
        out.toastText = formatted(util::tr("export_keys_partial_toast"), exported, total);
    } else if (exported > 0) {
        out.status = util::tr("export_keys_write_fail");
        out.toast = NotificationType::Error;
        out.toastText = out.status;
    } else {
        out.status = formatted(util::tr("export_keys_none_result"), total, 0);
        out.toast = NotificationType::Error;
        out.toastText = util::tr("export_keys_none_toast");
    }
    return out;
}

// For example, given [{"address":A,...},{"address":B,...}] and B, the second entry is used. A
// single object is used as it stands. Anything else gives an empty key.
std::string keyFromLiteExport(const std::string& answer, const std::string& address, int keyType) {
    nlohmann::json doc = util::parseJsonBoundedOrDiscarded(answer);
    const nlohmann::json* entry = nullptr;
    if (doc.is_array()) {
        for (const auto& e : doc) {
            const auto it = e.is_object() ? e.find("address") : e.end();
            if (e.is_object() && it != e.end() && it->is_string() && it->get_ref<const std::string&>() == address) {
                entry = &e;
                break;
            }
        }
        // When no entry matches, the first entry is used as a fallback, but only if it is an
        // object.
        if (!entry && !doc.empty() && doc.front().is_object()) entry = &doc.front();
    } else if (doc.is_object()) {
        entry = &doc;
    }
    std::string key;
    if (entry) {
        const auto it = entry->find(keyType == kViewingKey ? "viewing_key" : "private_key");
        if (it != entry->end() && it->is_string()) key = it->get<std::string>();
    }
    // A discarded parse holds no strings to wipe; every parsed string is zeroed before doc is
    // destroyed.
    if (!doc.is_discarded()) wipeStrings(doc);
    return key;
}

}  // namespace quorvex::ui::key_export
