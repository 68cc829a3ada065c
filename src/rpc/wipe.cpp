#include "rpc/wipe.h"

#include <sodium.h>

namespace quorvex::rpc {

void wipeString(std::string& s) noexcept {
    // Growing to the capacity never reallocates, and makes every byte of the
    // buffer addressable, including a short-string buffer's leftovers.
    s.resize(s.capacity());
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

namespace {

template <typename Json>
void wipeWalk(Json& node) noexcept {
    if (node.is_string()) {
        auto& text = node.template get_ref<typename Json::string_t&>();
        if (!text.empty()) sodium_memzero(text.data(), text.size());
    } else if (node.is_object() || node.is_array()) {
        for (auto& child : node) wipeWalk(child);
    }
}

} // namespace

void wipeJsonStrings(nlohmann::json& doc) noexcept { wipeWalk(doc); }
void wipeJsonStrings(nlohmann::ordered_json& doc) noexcept { wipeWalk(doc); }

} // namespace quorvex::rpc
