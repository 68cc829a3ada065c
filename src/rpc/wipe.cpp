#include "rpc/wipe.h"

#include <sodium.h>

#include <vector>

namespace quorvex::rpc {

void wipeString(std::string& s) noexcept {
    // Growing to the capacity never reallocates, and makes every byte of the
    // buffer addressable, including a short-string buffer's leftovers.
    s.resize(s.capacity());
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

namespace {

// Without recursion, so no document can exhaust the stack here: an explicit
// list of the containers still to visit.
template <typename Json>
void wipeWalk(Json& root) noexcept {
    auto wipeText = [](Json& node) {
        auto& text = node.template get_ref<typename Json::string_t&>();
        if (!text.empty()) sodium_memzero(text.data(), text.size());
    };
    if (root.is_string()) {
        wipeText(root);
        return;
    }
    try {
        std::vector<Json*> pending;
        if (root.is_structured()) pending.push_back(&root);
        while (!pending.empty()) {
            Json* node = pending.back();
            pending.pop_back();
            for (auto& child : *node) {
                if (child.is_string()) wipeText(child);
                else if (child.is_structured()) pending.push_back(&child);
            }
        }
    } catch (...) {
        // Only the list's own memory can fail; what was reached is wiped.
    }
}

} // namespace

void wipeJsonStrings(nlohmann::json& doc) noexcept { wipeWalk(doc); }
void wipeJsonStrings(nlohmann::ordered_json& doc) noexcept { wipeWalk(doc); }

} // namespace quorvex::rpc
