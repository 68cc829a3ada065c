#pragma once
// What the validate-address dialog decides, apart from drawing: the address
// it sends and its kind, what it reads from the node's answer, the lines it
// shows for a result, and how much of a clipboard text it takes.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui::validate_address {

inline constexpr std::size_t kInputSize = 512;  // bytes, with the terminator

enum class AddressKind : int { Transparent = 0, Shielded = 1 };

struct PreparedAddress {
    std::string address;  // stripped of blanks, CR and LF at both ends
    AddressKind kind = AddressKind::Transparent;
};

// Shielded only for a lower-case leading "z"; anything else, an empty text
// included, goes as transparent (the node answers for both alike).
PreparedAddress prepareAddress(std::string_view input);

// The part of a clipboard text that fits the input: at most kInputSize - 1
// bytes, never ending in a cut UTF-8 sequence.
std::string clipboardFill(std::string_view clipboard);

struct Reply {
    bool valid = false;
    bool mine = false;
    std::string error;  // empty when the node answered
};

// "isvalid" and "ismine" as booleans; absent or not a boolean reads false.
Reply readReply(const nlohmann::json& result);

enum class Tone : int { Plain = 0, Good = 1, Bad = 2, Muted = 3 };

struct ResultLine {
    std::string label;  // empty: the value takes the whole line
    std::string value;
    Tone tone = Tone::Plain;
};

// The lines under "Results:" for a shown result (translated texts).
std::vector<ResultLine> resultLines(const Reply& reply, const std::string& typeText);

// The translated kind shown for a valid address.
std::string typeText(AddressKind kind);

}  // namespace quorvex::ui::validate_address
