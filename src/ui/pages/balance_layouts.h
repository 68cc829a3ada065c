#pragma once
// The balance page's registry of layouts: the choices the UI schema lists in
// tabs.balance.layouts and the default layout id. Process-wide, main thread
// only; loaded on first use and marked stale after every schema change.
#include <string>
#include <vector>

namespace quorvex::ui {

struct BalanceLayoutOption {
    std::string id;
    std::string name;
    bool enabled = true;  // the arrow keys may step to it
};

inline constexpr int kBuiltinBalanceLayoutCount = 10;

// (Re)reads the option list and the default id from the UI schema.
void loadBalanceLayouts();
// Both load first when the registry is stale.
const std::vector<BalanceLayoutOption>& getBalanceLayouts();
// "classic" until a schema names a selected or default layout.
const std::string& getDefaultBalanceLayout();
// The next use reloads.
void invalidateBalanceLayouts();
// Built-in id 0..9; "classic" for any other index.
std::string balanceLayoutName(int index);

}  // namespace quorvex::ui
