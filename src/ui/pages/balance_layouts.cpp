/*
 * Keeps a process-wide list of the balance page's layout choices and its default layout id, read
 * from tabs.balance.layouts in the UI schema. The getters load lazily while g_loaded is false, and
 * invalidateBalanceLayouts clears that flag so the next getter reads again. When the schema gives
 * no usable option, the ten built-in ids are listed instead, each enabled and with a capitalised
 * name. balanceLayoutName maps an index to a built-in id without touching the loaded list.
 */
#include "ui/pages/balance_layouts.h"

#include <cctype>

#include <toml++/toml.h>

#include "ui/theme/ui_schema.h"

namespace quorvex::ui {

namespace {

// This order fixes the index that balanceLayoutName maps to an id.
const char* const kBuiltinIds[kBuiltinBalanceLayoutCount] = {
    "classic", "donut", "consolidated", "dashboard", "vertical-stack",
    "vertical-2x2", "shield", "timeline", "two-row", "minimal"};

// Set up before main and kept for the whole run.
std::vector<BalanceLayoutOption> g_options;
// Kept as the default while no schema names a selected or default layout.
std::string g_defaultLayout = "classic";
bool g_loaded = false;

// A missing enabled key, or one that is neither boolean nor integer, leaves the option enabled; an
// integer enables it when nonzero.
bool optionEnabled(const toml::table& entry) {
    const toml::node* n = entry.get("enabled");
    if (!n) return true;
    if (const auto* b = n->as_boolean()) return b->get();
    if (const auto* i = n->as_integer()) return i->get() != 0;
    return true;
}

}  // namespace

void loadBalanceLayouts() {
    // Cleared on each load so that a reload does not append duplicates. g_defaultLayout is not
    // reset here, so a reload whose schema names no layout keeps the previous id.
    g_options.clear();
    if (const toml::table* layouts = UISchema::instance().findTable("tabs.balance", "layouts")) {
        // selected takes precedence over default.
        if (const auto* selected = layouts->get_as<std::string>("selected")) {
            g_defaultLayout = selected->get();
        } else if (const auto* fallback = layouts->get_as<std::string>("default")) {
            g_defaultLayout = fallback->get();
        }
        if (const toml::array* options = layouts->get_as<toml::array>("options")) {
            for (const toml::node& element : *options) {
                const toml::table* entry = element.as_table();
                if (!entry) continue;
                const auto* id = entry->get_as<std::string>("id");
                const auto* name = entry->get_as<std::string>("name");
                // Entries without a string id or name are skipped silently; duplicate ids are kept
                // as listed.
                if (!id || !name) continue;
                g_options.push_back({id->get(), name->get(), optionEnabled(*entry)});
            }
        }
    }
    // Also applies when the layouts table exists but none of its entries was usable.
    if (g_options.empty()) {
        for (const char* id : kBuiltinIds) {
            std::string name = id;
            // Only the first letter is raised, so "vertical-stack" becomes "Vertical-stack".
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            g_options.push_back({id, name, true});
        }
    }
    g_loaded = true;
}

const std::vector<BalanceLayoutOption>& getBalanceLayouts() {
    if (!g_loaded) loadBalanceLayouts();
    return g_options;
}

const std::string& getDefaultBalanceLayout() {
    if (!g_loaded) loadBalanceLayouts();
    return g_defaultLayout;
}

void invalidateBalanceLayouts() { g_loaded = false; }

std::string balanceLayoutName(int index) {
    if (index < 0 || index >= kBuiltinBalanceLayoutCount) return "classic";
    return kBuiltinIds[index];
}

}  // namespace quorvex::ui
