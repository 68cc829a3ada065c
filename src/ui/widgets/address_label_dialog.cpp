/*
 * Defines the icon table the address label dialog offers, the name lookup over it, the
 * process-wide slot for the label and icon reader functions, and AddressLabelDialog::show. show
 * resets the dialog's static state, then fills the label buffer and the selected icon through
 * whatever readers are installed. A stored label or icon therefore appears only after
 * SetAddressMetadataReaders has run. Icons are matched by row name, so renaming a row makes
 * addresses that stored the old name open with no icon selected.
 */
#include "ui/widgets/address_label_dialog.h"

#include "util/utf8_text.h"

namespace quorvex::ui {

// Code points from the Material Icons font the program embeds. "volunteer"
// is that font's volunteer_activism; the stored name stays "volunteer".
const std::array<MaterialIcon, kMaterialIconCount> MaterialIconTable = {{
    {"savings", "\uE2EB"},
    {"account_balance", "\uE84F"},
    {"account_balance_wallet", "\uE850"},
    {"wallet", "\uF8FF"},
    {"payments", "\uEF63"},
    {"credit_card", "\uE870"},
    {"local_atm", "\uE53E"},
    {"diamond", "\uEAD5"},
    {"attach_money", "\uE227"},
    {"currency_bitcoin", "\uEBC5"},
    {"currency_exchange", "\uEB70"},
    {"balance", "\uEAF6"},
    {"calculate", "\uEA5F"},
    {"trending_up", "\uE8E5"},
    {"euro", "\uEA15"},
    {"leaderboard", "\uF20C"},
    {"paid", "\uF041"},
    {"sell", "\uF05B"},
    {"receipt", "\uE8B0"},
    {"percent", "\uEB58"},
    {"price_change", "\uF04A"},
    {"price_check", "\uF04B"},
    {"toll", "\uE8E0"},
    {"money", "\uE57D"},
    {"show_chart", "\uE6E1"},
    {"candlestick_chart", "\uEAD4"},
    {"bar_chart", "\uE26B"},
    {"pie_chart", "\uE6C4"},
    {"area_chart", "\uE770"},
    {"stacked_bar_chart", "\uE9E6"},
    {"waterfall_chart", "\uEA00"},
    {"scatter_plot", "\uE268"},
    {"query_stats", "\uE4FC"},
    {"speed", "\uE9E4"},
    {"donut_large", "\uE917"},
    {"pickaxe", ""},
    {"hardware", "\uEA59"},
    {"construction", "\uEA3C"},
    {"handyman", "\uF10B"},
    {"build", "\uE869"},
    {"carpenter", "\uF1F8"},
    {"plumbing", "\uF107"},
    {"home_repair_service", "\uF100"},
    {"precision_manufacturing", "\uF049"},
    {"factory", "\uEBBC"},
    {"warehouse", "\uEBB8"},
    {"inventory", "\uE179"},
    {"recycling", "\uE760"},
    {"oil_barrel", "\uEC15"},
    {"offline_bolt", "\uE932"},
    {"thunderstorm", "\uEBDB"},
    {"terminal", "\uEB8E"},
    {"storage", "\uE1DB"},
    {"memory", "\uE322"},
    {"developer_board", "\uE30D"},
    {"shield", "\uE9E0"},
    {"security", "\uE32A"},
    {"lock", "\uE897"},
    {"swap_horiz", "\uE8D4"},
    {"verified", "\uEF76"},
    {"verified_user", "\uE8E8"},
    {"key", "\uE73C"},
    {"badge", "\uEA67"},
    {"store", "\uE8D1"},
    {"storefront", "\uEA12"},
    {"shopping_bag", "\uF1CC"},
    {"business", "\uE0AF"},
    {"work", "\uE8F9"},
    {"real_estate_agent", "\uE73A"},
    {"gavel", "\uE90E"},
    {"local_shipping", "\uE558"},
    {"home", "\uE88A"},
    {"apartment", "\uEA40"},
    {"cottage", "\uE587"},
    {"landscape", "\uE3F7"},
    {"account_circle", "\uE853"},
    {"face", "\uE87C"},
    {"manage_accounts", "\uF02E"},
    {"groups", "\uF233"},
    {"mood", "\uE7F2"},
    {"rocket_launch", "\uEB9B"},
    {"flight", "\uE539"},
    {"directions_car", "\uE531"},
    {"travel_explore", "\uE2DB"},
    {"explore", "\uE87A"},
    {"location_on", "\uE0C8"},
    {"map", "\uE55B"},
    {"luggage", "\uF235"},
    {"anchor", "\uF1CD"},
    {"public", "\uE80B"},
    {"language", "\uE894"},
    {"forest", "\uEA99"},
    {"park", "\uEA63"},
    {"water_drop", "\uE798"},
    {"beach_access", "\uEB3E"},
    {"energy_savings_leaf", "\uEC1A"},
    {"solar_power", "\uEC0F"},
    {"favorite", "\uE87D"},
    {"star", "\uE838"},
    {"celebration", "\uEA65"},
    {"casino", "\uEB40"},
    {"auto_awesome", "\uE65F"},
    {"emoji_events", "\uEA23"},
    {"military_tech", "\uEA3F"},
    {"flag", "\uE153"},
    {"bolt", "\uEA0B"},
    {"tungsten", "\uF07D"},
    {"lightbulb", "\uE0F0"},
    {"insights", "\uF092"},
    {"hub", "\uE9F4"},
    {"token", "\uEA25"},
    {"electric_bolt", "\uEC1C"},
    {"science", "\uEA4B"},
    {"biotech", "\uEA3A"},
    {"category", "\uE574"},
    {"label", "\uE892"},
    {"school", "\uE80C"},
    {"local_hospital", "\uE548"},
    {"local_florist", "\uE545"},
    {"coffee", "\uEFEF"},
    {"restaurant", "\uE56C"},
    {"wine_bar", "\uF1E8"},
    {"liquor", "\uEA60"},
    {"outdoor_grill", "\uEA47"},
    {"nightlife", "\uEA62"},
    {"sports_bar", "\uF1F3"},
    {"pets", "\uE91D"},
    {"fitness_center", "\uEB43"},
    {"spa", "\uEB4C"},
    {"self_improvement", "\uEA78"},
    {"psychology", "\uEA4A"},
    {"sports_soccer", "\uEA2F"},
    {"sports_esports", "\uEA28"},
    {"hiking", "\uE50A"},
    {"palette", "\uE40A"},
    {"museum", "\uEA36"},
    {"church", "\uEAAE"},
    {"surfing", "\uE515"},
    {"redeem", "\uE8B1"},
    {"handshake", "\uEBCB"},
    {"healing", "\uE3F3"},
    {"volunteer", "\uEA70"},
    {"stadium", "\uEB90"},
    {"temple_buddhist", "\uEAB3"},
    {"theater_comedy", "\uEA66"},
    {"watch", "\uE334"},
}};

namespace {

// A function-local static, so the readers exist on first use from any caller, whatever order
// static objects are created in. Both entries start null.
AddressMetadataReaders& readers() {
    static AddressMetadataReaders r;
    return r;
}

}  // namespace

// A linear scan in table order that returns the first exact, case-sensitive match. For example,
// "wallet" gives 3, while a name not in the table, or an empty one, gives -1.
int FindMaterialIcon(std::string_view name) {
    for (std::size_t i = 0; i < MaterialIconTable.size(); ++i)
        if (name == MaterialIconTable[i].name) return static_cast<int>(i);
    return -1;
}

// Copies both pointers over any earlier set. A struct with null entries makes later opens read an
// empty label and no icon.
void SetAddressMetadataReaders(const AddressMetadataReaders& r) { readers() = r; }
const AddressMetadataReaders& GetAddressMetadataReaders() { return readers(); }

// All state is static, so opening for a second address overwrites the first one's. The search text
// is cleared and the selection reset before the stored values are read.
void AddressLabelDialog::show(App* appIn, const std::string& addressIn, bool shieldedIn) {
    open = true;
    app = appIn;
    address = addressIn;
    shielded = shieldedIn;
    selectedIcon = -1;
    iconSearch[0] = '\0';

    const AddressMetadataReaders& r = readers();
    // A null reader gives an empty label here instead of a call through a null pointer.
    const std::string label = r.label ? r.label(appIn, addressIn) : std::string();
    // Cut at a whole character: half of one would make the save fail.
    util::copyToBuffer(labelBuffer, label);

    const std::string icon = r.icon ? r.icon(appIn, addressIn) : std::string();
    // An empty or unknown stored name leaves the selection at -1, so the grid shows nothing
    // selected.
    selectedIcon = FindMaterialIcon(icon);
}

}  // namespace quorvex::ui
