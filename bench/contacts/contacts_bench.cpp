// The contacts page over 100,000 contacts. BM_AddressBookLoad times
// AddressBook::load of a 60 MB addressbook.json (what App::init waits for).
// The page benchmarks time one frame of the page drawn in a headless ImGui
// (CPU only: building the draw lists) in the cards, list and table views;
// after a change of the search text (the filter and order run again); and
// while the Add Address dialog is open and a letter is typed into its
// address field each frame. Each reports the median and 95th percentile of
// its frames in milliseconds and the rows the last frame submitted.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "page_frames.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/contacts/contacts_page.h"
#include "util/address_book.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kContacts = 100'000;

AddressBookEntry contact(int i) {
    char label[64];
    std::snprintf(label, sizeof label, "Contact %06d %s", (i * 7919) % kContacts,
                  i % 3 ? "Moreau" : "Lindqvist");
    char address[96];
    std::snprintf(address, sizeof address, "zs1%08x%08x%08x%08x%08x%08x%08x%08x%03d", i * 2654435761u, i, ~i,
                  i ^ 0x5bd1e995, i * 31u, i * 131u, i * 1031u, i * 8191u, i % 1000);
    AddressBookEntry e;
    e.label = label;
    e.address = address;
    e.notes = std::string("Met at the spring market; pays for the co-op's seed order every quarter, usually in two "
                          "parts. Prefers shielded payments and a memo with the invoice number. ") +
              std::string(300, 'n');
    e.scope = "global";
    if (i % 5 == 0) e.avatar = "icon:account_balance";
    return e;
}

// A scratch home with a 100,000-contact addressbook.json, made once.
const std::string& scratchHome() {
    static const std::string home = [] {
        std::string pattern = (fs::temp_directory_path() / "contacts-bench-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        std::string dir = made ? made : "/tmp";
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        AddressBook book;
        book.entries.reserve(kContacts);
        for (int i = 0; i < kContacts; ++i) book.entries.push_back(contact(i));
        book.save();
        return dir;
    }();
    return home;
}

void BM_AddressBookLoad(benchmark::State& state) {
    scratchHome();
    std::vector<double> ms;
    std::size_t loaded = 0;
    for (auto _ : state) {
        AddressBook book;
        const auto start = Clock::now();
        book.load();
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
        loaded = book.entries.size();
    }
    page_frames::report(state, ms);
    state.counters["contacts"] = static_cast<double>(loaded);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(AddressBook::getDefaultPath())) / 1e6;
}
BENCHMARK(BM_AddressBookLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

struct PageBench {
    test::ImGuiHarness harness;
    App app;
    std::function<void()> ui;

    explicit PageBench(int view) {
        page_frames::useBuiltinLook();
        ui::resetContactsPage();
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        app.settings->contacts_view_mode = view;
        app.addressBook.savesHeld = true;
        app.addressBook.entries.reserve(kContacts);
        for (int i = 0; i < kContacts; ++i) app.addressBook.entries.push_back(contact(i));
        ++app.addressBook.revision;
        ui = page_frames::fullWindow(harness, [this] { ui::RenderContactsTab(&app); });
        harness.runFrames(3, ui);
    }
};

void measureFrames(benchmark::State& state, PageBench& bench, const std::function<void()>& change) {
    page_frames::measure(state, bench.harness, bench.ui, change);
    state.counters["rows_submitted"] = static_cast<double>(ui::lastContactsLayout().rows.size());
    state.counters["contacts"] = static_cast<double>(bench.app.addressBook.entries.size());
}

void BM_ContactsPageCards(benchmark::State& state) {
    PageBench bench(ui::ContactsCards);
    measureFrames(state, bench, {});
}
BENCHMARK(BM_ContactsPageCards)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ContactsPageList(benchmark::State& state) {
    PageBench bench(ui::ContactsList);
    measureFrames(state, bench, {});
}
BENCHMARK(BM_ContactsPageList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ContactsPageTable(benchmark::State& state) {
    PageBench bench(ui::ContactsTable);
    measureFrames(state, bench, {});
}
BENCHMARK(BM_ContactsPageTable)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each frame follows one more or one less letter in the search field.
void BM_ContactsPageSearchTyping(benchmark::State& state) {
    PageBench bench(ui::ContactsCards);
    bool longer = false;
    measureFrames(state, bench, [&] {
        std::snprintf(ui::contactsPageState().searchText, sizeof ui::contactsPageState().searchText, "%s",
                      longer ? "moreau" : "morea");
        longer = !longer;
    });
}
BENCHMARK(BM_ContactsPageSearchTyping)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The Add Address dialog open over the page, one more letter in its address
// field each frame (what typing shows after).
void BM_ContactsAddAddressTyping(benchmark::State& state) {
    PageBench bench(ui::ContactsCards);
    ui::openAddContact();
    bench.harness.runFrames(2, bench.ui);
    std::string typed;
    measureFrames(state, bench, [&] {
        typed += static_cast<char>('a' + typed.size() % 26);
        if (typed.size() > 90) typed.clear();
        std::snprintf(ui::contactEditorState().address, sizeof ui::contactEditorState().address, "zs1%s",
                      typed.c_str());
    });
}
BENCHMARK(BM_ContactsAddAddressTyping)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
