/*
 * Pure decisions of a send. sendRefusal checks the connection, unanswered submissions and the
 * shielded source's spending key, in that order. output and outputsWithSelfOutput build z_sendmany
 * outputs. readFeeGapMessage pulls the have and need amounts out of the node's error text, and
 * decideFeeGap uses them to decide whether a retry pays its fee back to the source.
 */
#include "app/send_rules.h"

#include "util/amount_address.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorvex::send_rules {

namespace {

constexpr std::string_view kFeeGapMarker = "Insufficient shielded funds";
constexpr double kDefaultRetryFee = 0.0001;

// Only the first character is checked: any address starting with 'z' counts as shielded.
bool isShielded(std::string_view address) { return !address.empty() && address.front() == 'z'; }

// The decimal number right after the first occurrence of word, blanks
// skipped; reading stops where the number cannot go on.
std::optional<double> numberAfter(std::string_view text, std::string_view word) {
    const std::size_t at = text.find(word);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(at + word.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // Only a plain decimal: no "inf", "nan" or sign-less words.
    if (rest.empty() || !(std::isdigit(static_cast<unsigned char>(rest.front())) || rest.front() == '-' ||
                          rest.front() == '.')) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string_view> sendRefusal(const SendFacts& f) {
    if (!f.connected) return kNotConnected;
    if (f.sendsSubmitting > 0) return kAlreadySubmitting;
    if (isShielded(f.from)) {
        const std::vector<AddressInfo> none;
        // A null address list is treated as empty, so every shielded source is then refused as
        // view-only.
        const std::vector<AddressInfo>& list = f.shieldedAddresses ? *f.shieldedAddresses : none;
        const auto it = std::find_if(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == f.from; });
        // A source that is not in the list is refused the same way as one without a spending key.
        if (it == list.end() || !it->spendable) return kViewOnlySource;
    }
    return std::nullopt;
}

nlohmann::json output(const std::string& address, double amount, const std::string& memo) {
    // The text carries exactly the base units the send was decided on.
    nlohmann::json o = {{"address", address}, {"amount", util::formatBaseUnits(util::toBaseUnits(amount))}};
    // The "utf8:" prefix is added only when there is a memo; an empty memo leaves the key out.
    if (!memo.empty()) o["memo"] = "utf8:" + memo;
    return o;
}

nlohmann::json outputsWithSelfOutput(const std::string& from, const std::string& to, double amount, double fee,
                                     const std::string& memo) {
    // Recipient first, then the fee back to from, with no memo on that second output.
    return nlohmann::json::array({output(to, amount, memo), output(from, fee, "")});
}

FeeGapMessage readFeeGapMessage(std::string_view message) {
    FeeGapMessage m;
    // All three texts must appear; the numbers can still be missing, and decideFeeGap checks for
    // that.
    m.matches = message.find(kFeeGapMarker) != std::string_view::npos &&
                message.find("have ") != std::string_view::npos && message.find("need ") != std::string_view::npos;
    if (!m.matches) return m;
    m.have = numberAfter(message, "have ");
    m.need = numberAfter(message, "need ");
    return m;
}

FeeGapDecision decideFeeGap(const FeeGapFacts& f) {
    FeeGapDecision d;
    // The default decision has retry false and zero amounts.
    if (!f.message.matches || !f.message.have || !f.message.need || !f.send) return d;
    d.have = *f.message.have;
    d.need = *f.message.need;
    // The check is in base units, so an amount of 1.0 against have 1.0 counts as fitting rather
    // than failing on float noise. Only a shielded source can be retried.
    if (!isShielded(f.send->fromAddress) || util::toBaseUnits(f.send->amount) > util::toBaseUnits(d.have)) return d;
    if (f.retryBarred) return d;
    // A fee of 0 or less falls back to 0.0001.
    d.fee = f.send->fee > 0.0 ? f.send->fee : kDefaultRetryFee;
    d.retry = true;
    return d;
}

}  // namespace quorvex::send_rules
