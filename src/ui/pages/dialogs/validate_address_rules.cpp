/*
 * Holds the validate-address dialog's decisions, with no drawing or RPC calls. prepareAddress
 * trims and classifies the typed text before it is sent, and clipboardFill caps pasted text to the
 * input buffer. readReply takes the two flags out of the node's JSON. resultLines and typeText
 * build the translated lines the dialog draws.
 */
#include "ui/pages/dialogs/validate_address_rules.h"

#include "i18n/i18n.h"
#include "util/error_text.h"

#include <algorithm>
#include <cstdio>

namespace quorvex::ui::validate_address {

namespace {

// Only space, tab, CR and LF are trimmed; other whitespace stays in the address.
bool isStripped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

PreparedAddress prepareAddress(std::string_view input) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && isStripped(input[begin])) ++begin;
    while (end > begin && isStripped(input[end - 1])) --end;
    PreparedAddress out;
    out.address.assign(input.substr(begin, end - begin));
    out.kind = !out.address.empty() && out.address.front() == 'z' ? AddressKind::Shielded : AddressKind::Transparent;
    return out;
}

std::string clipboardFill(std::string_view clipboard) {
    // At most 511 bytes, leaving room for the buffer's terminator.
    std::size_t length = std::min(clipboard.size(), kInputSize - 1);
    if (length < clipboard.size()) {
        // Back off over continuation bytes so the cut falls between characters.
        std::size_t start = length;
        while (start > 0 && (static_cast<unsigned char>(clipboard[start]) & 0xC0) == 0x80) --start;
        length = start;
    }
    return std::string(clipboard.substr(0, length));
}

Reply readReply(const nlohmann::json& result) {
    Reply reply;
    // A null, array or other non-object result gives the default reply: invalid, with no error.
    if (!result.is_object()) return reply;
    const auto flag = [&result](const char* key) {
        const auto it = result.find(key);
        return it != result.end() && it->is_boolean() && it->get<bool>();
    };
    reply.valid = flag("isvalid");
    reply.mine = flag("ismine");
    return reply;
}

std::vector<ResultLine> resultLines(const Reply& reply, const std::string& typeText) {
    using util::tr;
    std::vector<ResultLine> lines;
    if (!reply.error.empty()) {
        // An error short-circuits to one unlabelled Bad line.
        lines.push_back({"", util::formattedError(tr("error_format"), reply.error), Tone::Bad});
        return lines;
    }
    lines.push_back({tr("validate_status"), reply.valid ? tr("validate_valid") : tr("validate_invalid"),
                     reply.valid ? Tone::Good : Tone::Bad});
    // An invalid address gives only the status line; a valid one adds the kind and ownership
    // lines.
    if (reply.valid) {
        lines.push_back({tr("validate_type"), typeText, Tone::Plain});
        lines.push_back({tr("validate_ownership"), reply.mine ? tr("validate_is_mine") : tr("validate_not_mine"),
                         reply.mine ? Tone::Good : Tone::Muted});
    }
    return lines;
}

std::string typeText(AddressKind kind) {
    return util::tr(kind == AddressKind::Shielded ? "validate_shielded_type" : "validate_transparent_type");
}

}  // namespace quorvex::ui::validate_address
