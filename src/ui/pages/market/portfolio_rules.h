#pragma once
// What the portfolio decides without drawing: which entries the open wallet
// shows, an entry's balance, value, amount, change and sparkline, the wallet
// totals, and the manager's editor: loading, validity, changes, saving,
// deleting, the colour swatches and the address checklist. Balances are
// summed and compared in whole base units. Pure functions.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/wallet_records.h"
#include "ui/widgets/scroll_fade.h"
#include "util/settings.h"

namespace quorvex::ui {

// The manager's editor; lives for the whole run (see the portfolio manager).
struct PortfolioEditorState {
    bool open = false;
    int editingIndex = -1;  // into portfolio_entries; -1 none
    int detailTab = 0;      // 0 Appearance, 1 Price, 2 Addresses
    char label[64] = {};
    std::vector<std::string> addresses;
    std::string icon;
    std::uint32_t color = 0;
    int outlineOpacity = 25;
    char addressSearch[64] = {};
    int typeFilter = 0;  // 0 all, 1 shielded, 2 transparent
    bool fundedOnly = false;
    char iconSearch[64] = {};
    float customColour[3] = {0.31f, 0.62f, 1.0f};
    int priceBasis = 0;  // 0 USD, 1 BTC, 2 QRVX only, 3 manual
    double manualPrice = 0.0;
    char currency[12] = "USD";
    bool showQrvx = true;
    bool showValue = true;
    bool show24h = false;
    bool showSparkline = false;
    int sparklineInterval = 4;
    ScrollFadeShader iconGridFade;
    ScrollFadeShader addressListFade;
    int armedDelete = -1;
};

namespace portfolio_rules {

using Entry = Settings::PortfolioEntry;

// ---- Visibility ----

// An empty scope shows in every wallet; any other only while that wallet
// (a non-empty hash) is open.
bool entryVisible(const std::string& scope, const std::string& walletHash);
std::vector<int> visibleEntries(const std::vector<Entry>& entries, const std::string& walletHash);
int firstVisibleEntry(const std::vector<Entry>& entries, const std::string& walletHash);

// ---- Figures ----

// The base units of the wallet records whose address is one of addresses;
// each record counts once, addresses not in the wallet add nothing.
std::int64_t entryUnits(const std::vector<std::string>& addresses, const std::vector<AddressInfo>& wallet);
std::int64_t coinUnits(double coins);  // a non-number counts 0
double unitsToCoins(std::int64_t units);

struct EntryFigures {
    std::int64_t units = 0;
    double balance = 0.0;
    bool hasValue = false;
    std::string valueText;  // "—" without a value
    std::string amountText;
    bool hasChange = false;
    double change = 0.0;
    std::string changeText;
    bool hasSeries = false;
    std::vector<double> series;
};

// The value of a balance by price basis: "$%.2f" (USD price), "%.8f BTC"
// (BTC price), "%.2f <currency>" (manual price); empty when there is none.
std::string valueText(int priceBasis, double balance, const MarketInfo& market, double manualPrice,
                      const std::string& currency);
// The figures of one entry for a balance in base units. The series is asked
// for only with withSeries (it costs a pass over the market charts).
EntryFigures entryFigures(const Entry& entry, std::int64_t units, const MarketInfo& market, bool withSeries = true);

// Show sparkline with a market price basis: the rows' trend column.
bool wantsTrend(const Entry& entry);

// Removes entries without addresses, in any scope; true when any went.
bool pruneEmptyEntries(std::vector<Entry>& entries);

// Shielded over total, 0..1; 0 without a total.
double shieldedRatio(std::int64_t shieldedUnits, std::int64_t totalUnits);
// "$%.2f USD" from 1 up, "$%.6f USD" below.
std::string walletValueText(double usdValue);

// The value block's figures of the wallet's totals. A total the node's
// figures did not give (refused, with no good one before) is shown as "—"
// in each figure's place, with no BTC value and no shielded share.
struct WalletTotalTexts {
    std::string value;  // "$… USD" (only with a USD price)
    std::string btc;    // "≈ %.8f BTC", empty without a BTC price or a total
    std::string total;  // "%.8f QRVX"
    std::string split;  // "Z %.4f  ·  T %.4f"
    bool ratioBar = false;  // a total above 0 to share out
};
WalletTotalTexts walletTotalTexts(bool known, std::int64_t totalUnits, std::int64_t shieldedUnits,
                                  std::int64_t transparentUnits, double usdPrice, double btcPrice);

// ---- The editor ----

inline constexpr std::size_t kLabelBytes = 63;
inline constexpr std::size_t kCurrencyBytes = 11;

// The label buffer without leading and trailing bytes up to 0x20.
std::string editorLabel(const PortfolioEditorState& editor);
bool editorValid(const PortfolioEditorState& editor);
// The text key of the first condition that keeps Save off; null when valid.
const char* missingConditionKey(const PortfolioEditorState& editor);
// Everything but scope and grid equal; "" in the buffer compares as "USD",
// a NaN price never matches.
bool entryMatchesEditor(const Entry& entry, const PortfolioEditorState& editor);
bool editorDirty(const PortfolioEditorState& editor, const std::vector<Entry>& entries);
// The editor's fields as an entry (for the preview's figures).
Entry editorEntry(const PortfolioEditorState& editor);

// Loads entry index, or the new-entry values when there is none; clears the
// address search and filters either way.
void loadEditor(PortfolioEditorState& editor, const std::vector<Entry>& entries, int index);
// Writes a valid, changed editor into entries (appends a new one with the
// wallet hash as its scope); true when entries changed.
bool saveEditor(PortfolioEditorState& editor, std::vector<Entry>& entries, const std::string& walletHash);
// The entry the editor shows after deleting entry deleted.
int indexAfterDelete(int editing, int deleted, int newCount);
// A master-list row carries its delete glyph while selected, while hovered,
// and while its glyph is held down: a press blocks the row's own hover until
// the release, and a glyph gone by then never reports its click.
bool deleteGlyphShown(bool selected, bool hovered, bool glyphHeld);
// A new entry as the Add button makes it.
Entry newEntry(const std::string& label, const std::string& scope);

// Copies text into a buffer of size bytes, cut between characters.
void copyCut(char* buffer, std::size_t size, const std::string& text);
// A typed manual price that is not a finite number or is negative is 0.
double saneManualPrice(double price);
int clampPercent(int value);

// ---- Colours ----

inline constexpr int kPaletteCount = 25;
// Palette colour k (1..25) as stored: alpha, blue, green, red from the top.
std::uint32_t paletteColour(int k);
// Swatch k: 0 for none, else paletteColour(k).
std::uint32_t swatchValue(int k);
bool isCustomColour(std::uint32_t colour);
std::uint32_t packColour(float r, float g, float b);
void unpackColour(std::uint32_t colour, float rgb[3]);
// How many of the 26 swatches fit a row of width A before the custom one.
int swatchesThatFit(float width, float s);

// ---- The address checklist ----

struct PickerRow {
    const AddressInfo* info = nullptr;
    int index = 0;  // in the wallet's list
    std::string label;
    std::int64_t units = 0;
    bool selected = false;
};
// Selected rows first, each group by balance, larger first.
bool addressPickerOrder(const PickerRow& a, const PickerRow& b);
// The wallet records that pass the type, funded and search filters, in
// checklist order; labelOf gives an address's label.
std::vector<PickerRow> pickerRows(const std::vector<AddressInfo>& wallet, const PortfolioEditorState& editor,
                                  const std::function<std::string(const std::string&)>& labelOf);
// Appends the shown addresses not yet in the list, in their order.
void selectShown(PortfolioEditorState& editor, const std::vector<PickerRow>& rows);
// Removes a listed address (its first occurrence) or appends it.
void toggleAddress(PortfolioEditorState& editor, const std::string& address);

}  // namespace portfolio_rules

}  // namespace quorvex::ui
