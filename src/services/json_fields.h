#pragma once
// Optional readers for the members of node replies. A member counts only when
// the value is a JSON object holding the key with a value of the expected
// kind: texts must be strings, figures numbers, flags booleans. Anything else
// (a figure given as text, a null, a missing key, a reply that is no object)
// reads as absent. Reading never throws.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace quorvex::services::json_fields {

// The member itself, or null when value is no object or lacks the key.
inline const nlohmann::json* member(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

inline std::optional<std::string> text(const nlohmann::json& value, const char* key) {
    const nlohmann::json* m = member(value, key);
    if (!m || !m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

inline std::optional<double> number(const nlohmann::json& value, const char* key) {
    const nlohmann::json* m = member(value, key);
    if (!m || !m->is_number()) return std::nullopt;
    return m->get<double>();
}

// Any JSON number as a 64-bit integer: a fraction cut toward zero, values
// beyond the range held at its ends, not-a-number as 0.
inline std::int64_t toInt64(const nlohmann::json& n) {
    if (n.is_number_unsigned()) {
        const std::uint64_t u = n.get<std::uint64_t>();
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return u > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    if (n.is_number_integer()) return n.get<std::int64_t>();
    const double d = n.get<double>();
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

inline std::optional<std::int64_t> int64(const nlohmann::json& value, const char* key) {
    const nlohmann::json* m = member(value, key);
    if (!m || !m->is_number()) return std::nullopt;
    return toInt64(*m);
}

// As int64, held within the range of int.
inline std::optional<int> integer(const nlohmann::json& value, const char* key) {
    const std::optional<std::int64_t> v = int64(value, key);
    if (!v) return std::nullopt;
    if (*v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (*v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(*v);
}

inline std::optional<bool> flag(const nlohmann::json& value, const char* key) {
    const nlohmann::json* m = member(value, key);
    if (!m || !m->is_boolean()) return std::nullopt;
    return m->get<bool>();
}

}  // namespace quorvex::services::json_fields
