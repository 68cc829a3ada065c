/*
 * Implements the portfolio's drawing-free rules. Entries are filtered by scope against the open
 * wallet's hash, and their balances are summed in whole base units from the wallet's address
 * records. Those units are then formatted into value, amount, change and sparkline figures. The
 * editor side runs as a cycle: loadEditor copies an entry into the fixed-size editor buffers,
 * missingConditionKey and entryMatchesEditor decide whether Save applies, and saveEditor writes
 * the fields back onto the stored record. Colours are stored with alpha in the top byte and red in
 * the low byte throughout.
 */
#include "ui/pages/market/portfolio_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "services/market_series.h"
#include "ui/pages/market/market_rules.h"
#include "util/amount_address.h"
#include "util/time_format.h"
#include "util/utf8_text.h"

namespace quorvex::ui::portfolio_rules {

namespace {

// Shown in place of any figure that has no value.
constexpr const char* kDash = "\xE2\x80\x94";  // U+2014

// Turns a 0xRRGGBB literal into the stored layout, e.g. 0x4F9DFF gives red 0x4F low, green 0x9D,
// blue 0xFF next, so 0xFFFF9D4F.
constexpr std::uint32_t rgb(std::uint32_t hex) {
    return 0xFF000000u | ((hex >> 16) & 0xFFu) | (hex & 0xFF00u) | ((hex & 0xFFu) << 16);
}

// The position here is swatch number k minus one. isCustomColour compares stored colours against
// these values, so changing one turns colours saved with the old value into custom colours.
constexpr std::array<std::uint32_t, kPaletteCount> kPalette = {
    rgb(0x4F9DFF), rgb(0x3DDC84), rgb(0xFFB03D), rgb(0xFF6B6B), rgb(0xB07BFF),
    rgb(0x4FD6D6), rgb(0xFF8FC7), rgb(0xC7CED6), rgb(0x6C7BFF), rgb(0x74C0FC),
    rgb(0x3DD6F5), rgb(0x63E6BE), rgb(0x2FB380), rgb(0xA8E05F), rgb(0xB5B84D),
    rgb(0xF5C542), rgb(0xFF9F45), rgb(0xFF8A65), rgb(0xE64980), rgb(0xFF8B94),
    rgb(0xE599F7), rgb(0x9775FA), rgb(0xB197FC), rgb(0xB08968), rgb(0x8FA3B8),
};

// Only USD (0) and BTC (1) come from market data, so only they get a 24h change and a trend
// series.
bool marketBasis(int basis) { return basis == 0 || basis == 1; }

// strnlen keeps the read inside the buffer even if it lacks a terminator.
std::string bufferText(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

// An empty currency field reads as "USD", both when building an entry and when comparing one.
std::string editorCurrency(const PortfolioEditorState& e) {
    const std::string text = bufferText(e.currency, sizeof e.currency);
    return text.empty() ? std::string("USD") : text;
}

// Rounds to the nearest byte and clamps out-of-range input, e.g. 0.5 gives 127.5 + 0.5, so 128.
int channel(float f) { return std::clamp(static_cast<int>(f * 255.0f + 0.5f), 0, 255); }

}  // namespace

// With no wallet hash, only unscoped entries show.
bool entryVisible(const std::string& scope, const std::string& walletHash) {
    return scope.empty() || (!walletHash.empty() && scope == walletHash);
}

std::vector<int> visibleEntries(const std::vector<Entry>& entries, const std::string& walletHash) {
    std::vector<int> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entryVisible(entries[i].scope, walletHash)) out.push_back(static_cast<int>(i));
    }
    return out;
}

int firstVisibleEntry(const std::vector<Entry>& entries, const std::string& walletHash) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entryVisible(entries[i].scope, walletHash)) return static_cast<int>(i);
    }
    return -1;
}

// A failed conversion counts as zero units, so the record adds nothing to sums.
std::int64_t coinUnits(double coins) { return util::coinsToTandrels(coins).value_or(0); }

double unitsToCoins(std::int64_t units) { return static_cast<double>(units) / static_cast<double>(util::kTandrelsPerCoin); }

std::int64_t entryUnits(const std::vector<std::string>& addresses, const std::vector<AddressInfo>& wallet) {
    if (addresses.empty()) return 0;
    // The set collapses repeated addresses in the entry, so listing one twice does not double its
    // balance.
    const std::unordered_set<std::string> wanted(addresses.begin(), addresses.end());
    std::int64_t units = 0;
    for (const AddressInfo& a : wallet) {
        if (wanted.count(a.address) != 0) units += coinUnits(a.balance);
    }
    return units;
}

// Basis 2 (QRVX only) and any price of zero or below fall through to the empty result.
std::string valueText(int basis, double balance, const MarketInfo& market, double manualPrice,
                      const std::string& currency) {
    char buf[128];
    if (basis == 0 && market.usd > 0.0) {
        std::snprintf(buf, sizeof buf, "$%.2f", market.usd * balance);
    } else if (basis == 1 && market.btc > 0.0) {
        std::snprintf(buf, sizeof buf, "%.8f BTC", market.btc * balance);
    } else if (basis == 3 && manualPrice > 0.0) {
        std::snprintf(buf, sizeof buf, "%.2f %s", manualPrice * balance, currency.c_str());
    } else {
        return {};
    }
    return buf;
}

bool wantsTrend(const Entry& entry) { return entry.show_sparkline && marketBasis(entry.price_basis); }

// Builds every text an entry row needs from its base units. A missing value becomes the dash with
// hasValue false, the amount always shows four decimals of QRVX, and a series shorter than two
// points is dropped, since no line can be drawn from it.
EntryFigures entryFigures(const Entry& entry, std::int64_t units, const MarketInfo& market, bool withSeries) {
    EntryFigures f;
    f.units = units;
    f.balance = unitsToCoins(units);
    f.valueText = valueText(entry.price_basis, f.balance, market, entry.manual_price, entry.manual_currency);
    f.hasValue = !f.valueText.empty();
    if (!f.hasValue) f.valueText = kDash;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4f %s", f.balance, "QRVX");
    f.amountText = buf;
    // A change of exactly 0.0 is treated as no data, so a perfectly flat day shows no change text.
    if (entry.show_24h && marketBasis(entry.price_basis) && market.change24h != 0.0) {
        f.hasChange = true;
        f.change = market.change24h;
        f.changeText = formatChangePercent(f.change);
    }
    if (withSeries && wantsTrend(entry)) {
        f.series = MarketSeries::valuesForRange(market, entry.sparkline_interval);
        f.hasSeries = f.series.size() >= 2;
        if (!f.hasSeries) f.series.clear();
    }
    return f;
}

// remove_if keeps the survivors in order, but every entry after a removed one moves to a lower
// index.
bool pruneEmptyEntries(std::vector<Entry>& entries) {
    const auto end = std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.addresses.empty(); });
    if (end == entries.end()) return false;
    entries.erase(end, entries.end());
    return true;
}

// E.g. 1 shielded unit of 4 total gives 0.25; shielded above total clamps to 1.
double shieldedRatio(std::int64_t shieldedUnits, std::int64_t totalUnits) {
    if (totalUnits <= 0) return 0.0;
    return std::clamp(static_cast<double>(shieldedUnits) / static_cast<double>(totalUnits), 0.0, 1.0);
}

std::string walletValueText(double usdValue) {
    char buf[96];
    // E.g. 12.3 gives "$12.30 USD" and 0.5 gives "$0.500000 USD", keeping small values readable.
    std::snprintf(buf, sizeof buf, usdValue >= 1.0 ? "$%.2f USD" : "$%.6f USD", usdValue);
    return buf;
}

// When known, the value is always formatted from usdPrice times the total. The BTC line appears
// only with a positive btcPrice, and ratioBar is set only for a total above zero.
WalletTotalTexts walletTotalTexts(bool known, std::int64_t totalUnits, std::int64_t shieldedUnits,
                                  std::int64_t transparentUnits, double usdPrice, double btcPrice) {
    WalletTotalTexts t;
    char buf[160];
    if (!known) {
        t.value = std::string("$") + kDash + " USD";
        t.total = std::string(kDash) + " QRVX";
        t.split = std::string("Z ") + kDash + "  \xC2\xB7  T " + kDash;
        return t;
    }
    const double total = unitsToCoins(totalUnits);
    t.value = walletValueText(usdPrice * total);
    if (btcPrice > 0.0) {
        std::snprintf(buf, sizeof buf, "\xE2\x89\x88 %.8f BTC", btcPrice * total);
        t.btc = buf;
    }
    std::snprintf(buf, sizeof buf, "%.8f %s", total, "QRVX");
    t.total = buf;
    std::snprintf(buf, sizeof buf, "Z %.4f  \xC2\xB7  T %.4f", unitsToCoins(shieldedUnits),
                  unitsToCoins(transparentUnits));
    t.split = buf;
    t.ratioBar = totalUnits > 0;
    return t;
}

// Only ASCII spaces and control bytes are trimmed; UTF-8 bytes are above 0x7F and stay. A label
// made only of spaces trims to empty and fails validity.
std::string editorLabel(const PortfolioEditorState& e) {
    const std::string text = bufferText(e.label, sizeof e.label);
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

bool editorValid(const PortfolioEditorState& e) { return missingConditionKey(e) == nullptr; }

// The check order picks which hint shows: name first, then addresses, then price. A NaN price
// fails the negated test too.
const char* missingConditionKey(const PortfolioEditorState& e) {
    if (editorLabel(e).empty()) return "portfolio_save_need_name";
    if (e.addresses.empty()) return "portfolio_save_need_address";
    if (e.priceBasis == 3 && !(e.manualPrice > 0.0)) return "portfolio_save_need_price";
    return nullptr;
}

// The label is compared trimmed, and prices are compared as exact doubles.
bool entryMatchesEditor(const Entry& entry, const PortfolioEditorState& e) {
    return entry.label == editorLabel(e) && entry.addresses == e.addresses && entry.icon == e.icon &&
           entry.color == e.color && entry.outline_opacity == e.outlineOpacity && entry.price_basis == e.priceBasis &&
           entry.manual_price == e.manualPrice && entry.manual_currency == editorCurrency(e) &&
           entry.show_qrvx == e.showQrvx && entry.show_value == e.showValue && entry.show_24h == e.show24h &&
           entry.show_sparkline == e.showSparkline && entry.sparkline_interval == e.sparklineInterval;
}

// An editor for an entry not yet saved (index -1 or out of range) never counts as dirty.
bool editorDirty(const PortfolioEditorState& e, const std::vector<Entry>& entries) {
    if (e.editingIndex < 0 || static_cast<std::size_t>(e.editingIndex) >= entries.size()) return false;
    return !entryMatchesEditor(entries[static_cast<std::size_t>(e.editingIndex)], e);
}

Entry editorEntry(const PortfolioEditorState& e) {
    Entry out;
    out.label = editorLabel(e);
    out.addresses = e.addresses;
    out.icon = e.icon;
    out.color = e.color;
    out.outline_opacity = e.outlineOpacity;
    out.price_basis = e.priceBasis;
    out.manual_price = e.manualPrice;
    out.manual_currency = editorCurrency(e);
    out.show_qrvx = e.showQrvx;
    out.show_value = e.showValue;
    out.show_24h = e.show24h;
    out.show_sparkline = e.showSparkline;
    out.sparkline_interval = e.sparklineInterval;
    return out;
}

// Leaves room for the terminator, e.g. the 64-byte label buffer takes at most 63 bytes, never
// splitting a UTF-8 character.
void copyCut(char* buffer, std::size_t size, const std::string& text) {
    if (size == 0) return;
    const std::size_t n = util::utf8CutLength(text, size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// An out-of-range index loads default Entry values but keeps the index as given. saveEditor then
// treats it as new and appends.
void loadEditor(PortfolioEditorState& e, const std::vector<Entry>& entries, int index) {
    e.editingIndex = index;
    const Entry entry = index >= 0 && static_cast<std::size_t>(index) < entries.size()
                            ? entries[static_cast<std::size_t>(index)]
                            : Entry{};
    copyCut(e.label, sizeof e.label, entry.label);
    e.addresses = entry.addresses;
    e.icon = entry.icon;
    e.color = entry.color;
    e.outlineOpacity = entry.outline_opacity;
    e.priceBasis = entry.price_basis;
    e.manualPrice = entry.manual_price;
    copyCut(e.currency, sizeof e.currency, entry.manual_currency);
    e.showQrvx = entry.show_qrvx;
    e.showValue = entry.show_value;
    e.show24h = entry.show_24h;
    e.showSparkline = entry.show_sparkline;
    e.sparklineInterval = entry.sparkline_interval;
    // Only the address filters reset. The icon search, custom colour and tab keep their state
    // across entries.
    e.addressSearch[0] = '\0';
    e.typeFilter = 0;
    e.fundedOnly = false;
}

// Fields are copied onto the existing record, so fields the editor does not hold survive. An
// existing unscoped entry becomes scoped to the open wallet once it is saved with a non-empty
// hash.
bool saveEditor(PortfolioEditorState& e, std::vector<Entry>& entries, const std::string& walletHash) {
    if (!editorValid(e)) return false;
    const bool existing = e.editingIndex >= 0 && static_cast<std::size_t>(e.editingIndex) < entries.size();
    Entry record = existing ? entries[static_cast<std::size_t>(e.editingIndex)] : Entry{};
    if (existing && entryMatchesEditor(record, e)) return false;
    const Entry fields = editorEntry(e);
    record.label = fields.label;
    record.addresses = fields.addresses;
    record.icon = fields.icon;
    record.color = fields.color;
    record.outline_opacity = fields.outline_opacity;
    record.price_basis = fields.price_basis;
    record.manual_price = fields.manual_price;
    record.manual_currency = fields.manual_currency;
    record.show_qrvx = fields.show_qrvx;
    record.show_value = fields.show_value;
    record.show_24h = fields.show_24h;
    record.show_sparkline = fields.show_sparkline;
    record.sparkline_interval = fields.sparkline_interval;
    if (record.scope.empty() && !walletHash.empty()) record.scope = walletHash;
    if (existing) {
        entries[static_cast<std::size_t>(e.editingIndex)] = std::move(record);
    } else {
        entries.push_back(std::move(record));
        // Points the editor at the appended entry, so the next save updates it instead of
        // appending again.
        e.editingIndex = static_cast<int>(entries.size()) - 1;
    }
    return true;
}

// E.g. going from 5 entries to 4: editing 3 after deleting 1 gives 2; deleting the edited last
// entry 4 gives min(4, 3), so 3; deleting the edited entry 2 gives 2, the entry that slid into its
// place.
int indexAfterDelete(int editing, int deleted, int newCount) {
    if (newCount <= 0) return -1;
    if (editing > deleted) return editing - 1;
    if (editing == deleted) return std::min(deleted, newCount - 1);
    return editing;
}

bool deleteGlyphShown(bool selected, bool hovered, bool glyphHeld) { return selected || hovered || glyphHeld; }

Entry newEntry(const std::string& label, const std::string& scope) {
    Entry e;
    e.label = label;
    e.scope = scope;
    return e;
}

double saneManualPrice(double price) { return std::isfinite(price) && price >= 0.0 ? price : 0.0; }

int clampPercent(int value) { return std::clamp(value, 0, 100); }

// Zero and out-of-range k give 0, the "no colour" value.
std::uint32_t paletteColour(int k) {
    if (k < 1 || k > kPaletteCount) return 0;
    return kPalette[static_cast<std::size_t>(k - 1)];
}

std::uint32_t swatchValue(int k) { return k == 0 ? 0u : paletteColour(k); }

// 0 means no colour, so it is never custom.
bool isCustomColour(std::uint32_t colour) {
    return colour != 0 && std::find(kPalette.begin(), kPalette.end(), colour) == kPalette.end();
}

// Uses the same byte layout as rgb, so a packed palette colour compares equal to its palette
// value.
std::uint32_t packColour(float r, float g, float b) {
    return 0xFF000000u | static_cast<std::uint32_t>(channel(r)) | (static_cast<std::uint32_t>(channel(g)) << 8) |
           (static_cast<std::uint32_t>(channel(b)) << 16);
}

void unpackColour(std::uint32_t colour, float rgbOut[3]) {
    rgbOut[0] = static_cast<float>(colour & 0xFFu) / 255.0f;
    rgbOut[1] = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    rgbOut[2] = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
}

// s scales the fixed sizes. The room before the custom swatch is width minus one swatch and 4·s,
// and never less than one swatch. E.g. s = 1 and width 200 leave 174; swatches start at 0, 27, …,
// 135 (135 + 22 ≤ 169), so 6 fit.
int swatchesThatFit(float width, float s) {
    const float w = 22.0f * s, gap = 5.0f * s;
    const float custom = std::max(width - w - 4.0f * s, w);
    int count = 0;
    for (float x = 0.0f; count < kPaletteCount + 1 && x + w <= custom - gap; x += w + gap) ++count;
    return count;
}

// Equal units compare as neither before the other, and std::sort is not stable, so equally funded
// rows need not keep wallet order.
bool addressPickerOrder(const PickerRow& a, const PickerRow& b) {
    if (a.selected != b.selected) return a.selected;
    return a.units > b.units;
}

std::vector<PickerRow> pickerRows(const std::vector<AddressInfo>& wallet, const PortfolioEditorState& e,
                                  const std::function<std::string(const std::string&)>& labelOf) {
    const std::string search = bufferText(e.addressSearch, sizeof e.addressSearch);
    const std::unordered_set<std::string> selected(e.addresses.begin(), e.addresses.end());
    std::vector<PickerRow> rows;
    for (std::size_t i = 0; i < wallet.size(); ++i) {
        const AddressInfo& a = wallet[i];
        // The type must equal the exact string; records of any other type are hidden under both
        // filters.
        if (e.typeFilter == 1 && a.type != "shielded") continue;
        if (e.typeFilter == 2 && a.type != "transparent") continue;
        PickerRow row;
        // Points into wallet, so a row is usable only while that vector stays unchanged.
        row.info = &a;
        row.index = static_cast<int>(i);
        row.units = coinUnits(a.balance);
        // Above 1e-9 coins: one base unit or more.
        if (e.fundedOnly && row.units <= 0) continue;
        row.label = labelOf ? labelOf(a.address) : std::string();
        // The search runs case-insensitively over the address and label joined by a space.
        if (!search.empty() && !util::containsIgnoreCase(a.address + " " + row.label, search)) continue;
        row.selected = selected.count(a.address) != 0;
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), addressPickerOrder);
    return rows;
}

// Adds in row order, so selected rows first and then by balance. Empty addresses and ones already
// listed are skipped.
void selectShown(PortfolioEditorState& e, const std::vector<PickerRow>& rows) {
    std::unordered_set<std::string> listed(e.addresses.begin(), e.addresses.end());
    for (const PickerRow& row : rows) {
        const std::string& address = row.info->address;
        if (address.empty() || !listed.insert(address).second) continue;
        e.addresses.push_back(address);
    }
}

// Removes only the first match; any further duplicates of the address stay in the list.
void toggleAddress(PortfolioEditorState& e, const std::string& address) {
    const auto it = std::find(e.addresses.begin(), e.addresses.end(), address);
    if (it != e.addresses.end()) {
        e.addresses.erase(it);
    } else {
        e.addresses.push_back(address);
    }
}

}  // namespace quorvex::ui::portfolio_rules
