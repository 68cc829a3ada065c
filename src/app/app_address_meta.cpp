// The user's own data about the wallet's addresses: hidden, favourite, label,
// icon, order and the mining flag, all kept in the settings. Every change
// saves the settings (also when it changed nothing); without a settings
// object queries give their defaults and changes do nothing.
#include "app/app.h"

#include "services/address_metadata.h"
#include "util/settings.h"
#include "util/utf8_text.h"

#include <utility>

namespace quorvex {

namespace {

// The entry of address, or null when it has none.
const Settings::AddressMeta* findMeta(const Settings* settings, const std::string& address) {
    // Without settings there is nothing to search, so every query built on this returns its
    // default.
    if (!settings) return nullptr;
    // A plain lookup: unlike the setters' operator[], it never adds an entry for an address that
    // has none.
    auto it = settings->address_meta.find(address);
    return it == settings->address_meta.end() ? nullptr : &it->second;
}

}  // namespace

void App::hideAddress(const std::string& address) {
    if (!settings) return;
    settings->hidden_addresses.insert(address);
    settings->save();
}

void App::unhideAddress(const std::string& address) {
    if (!settings) return;
    settings->hidden_addresses.erase(address);
    settings->save();
}

bool App::isAddressHidden(const std::string& address) const {
    return settings && settings->hidden_addresses.count(address) > 0;
}

// The size of the hidden set; 0 when there are no settings.
int App::hiddenAddressCount() const { return settings ? static_cast<int>(settings->hidden_addresses.size()) : 0; }

void App::favoriteAddress(const std::string& address) {
    if (!settings) return;
    settings->favorite_addresses.insert(address);
    settings->save();
}

void App::unfavoriteAddress(const std::string& address) {
    if (!settings) return;
    settings->favorite_addresses.erase(address);
    settings->save();
}

bool App::isAddressFavorite(const std::string& address) const {
    return settings && settings->favorite_addresses.count(address) > 0;
}

std::string App::getAddressLabel(const std::string& address) const {
    const Settings::AddressMeta* meta = findMeta(settings.get(), address);
    return meta ? meta->label : std::string();
}

std::string App::getAddressIcon(const std::string& address) const {
    const Settings::AddressMeta* meta = findMeta(settings.get(), address);
    return meta ? meta->icon : std::string();
}

int App::getAddressSortOrder(const std::string& address) const {
    const Settings::AddressMeta* meta = findMeta(settings.get(), address);
    // -1 means the address has no entry at all.
    return meta ? meta->order : -1;
}

bool App::isMiningAddress(const std::string& address) const {
    const Settings::AddressMeta* meta = findMeta(settings.get(), address);
    return meta && meta->mining;
}

// Text that is not valid UTF-8 is refused before anything is stored. Otherwise the result is what
// save returns, so false can also mean the label is set in memory but not written.
bool App::setAddressLabel(const std::string& address, const std::string& label) {
    if (!settings || !util::isValidUtf8(address) || !util::isValidUtf8(label)) return false;
    // operator[] makes an entry for an address that had none.
    settings->address_meta[address].label = label;
    return settings->save();
}

bool App::setAddressIcon(const std::string& address, const std::string& icon) {
    if (!settings || !util::isValidUtf8(address) || !util::isValidUtf8(icon)) return false;
    settings->address_meta[address].icon = icon;
    return settings->save();
}

// Unlike the label and icon setters, the result of saving is dropped here.
void App::setAddressSortOrder(const std::string& address, int order) {
    if (!settings) return;
    settings->address_meta[address].order = order;
    settings->save();
}

void App::setAddressOrder(const std::vector<std::string>& addresses) {
    if (!settings) return;
    // Each address gets its list position: for {B, A}, B gets 0 and A gets 1. An address listed
    // twice keeps its last index, and addresses not listed keep their old order.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        settings->address_meta[addresses[i]].order = static_cast<int>(i);
    }
    settings->save();
}

void App::swapAddressSortOrder(const std::string& a, const std::string& b) {
    if (!settings) return;
    // An address with no entry gets a default one here, so swapping moves that default order onto
    // the other address.
    Settings::AddressMeta& first = settings->address_meta[a];
    Settings::AddressMeta& second = settings->address_meta[b];
    // When a and b are the same address, both references name one entry and its order stays as it
    // was.
    std::swap(first.order, second.order);
    settings->save();
}

int App::nextAddressSortOrder() const {
    return settings ? services::nextAddressSortOrder(settings->address_meta) : 0;
}

void App::setMiningAddress(const std::string& address, bool mining) {
    if (!settings) return;
    // The mark is saved before rewards are reclassified, and the address list below is built from
    // the updated metadata.
    settings->address_meta[address].mining = mining;
    settings->save();
    // Payments to a mining address read as mined, and back when unmarked.
    if (services::reclassifyMiningRewards(walletState.transactions,
                                          services::miningAddresses(settings->address_meta))) {
        // The history cache is rewritten only when reclassifyMiningRewards reports that it changed
        // a transaction.
        storeTransactionHistoryCache();
    }
}

}  // namespace quorvex
