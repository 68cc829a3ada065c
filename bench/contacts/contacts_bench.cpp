// The contacts page over 100,000 contacts. BM_AddressBookLoad times
// AddressBook::load of a 60 MB addressbook.json, BM_AddressBookLoadOnWorker
// the same read on the book's worker (as at start-up). BM_StartWithLargeBook
// times the App's start on that file to its first frame of the contacts page,
// and to the first frame that shows the loaded book. BM_ContactsAddFrame
// times the frame in which a contact is added to the 100,000 (the contact
// editor's Add) and the frame after it.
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
#include <thread>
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
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        // The App's start asks outside services (prices, pool figures): a
        // closed loopback port answers for them, so nothing leaves the machine.
        ::setenv("QUORVEX_SIM_WEB", "http://127.0.0.1:9", 1);
        AddressBook book;
        book.entries.reserve(kContacts);
        for (int i = 0; i < kContacts; ++i) book.entries.push_back(contact(i));
        book.save();
        return dir;
    }();
    // Gone with the program: 60 MB a run would pile up in /tmp.
    static const struct Removal {
        ~Removal() {
            std::error_code ec;
            if (home != "/tmp") fs::remove_all(home, ec);
        }
    } removal;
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
// The same file read on the book's worker, as the App's start reads it,
// from loadInBackground until the loaded book is taken.
void BM_AddressBookLoadOnWorker(benchmark::State& state) {
    scratchHome();
    std::vector<double> ms;
    for (auto _ : state) {
        AddressBook book;
        const auto start = Clock::now();
        book.loadInBackground();
        book.waitForWorker();
        book.takeBackgroundNews();
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    page_frames::report(state, ms);
}
BENCHMARK(BM_AddressBookLoadOnWorker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The App's frame: its per-frame step and the contacts page.
std::function<void()> appFrame(test::ImGuiHarness& harness, App& app) {
    return page_frames::fullWindow(harness, [&app] {
        app.update();
        ui::RenderContactsTab(&app);
    });
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// From App::init on the 100,000-contact file to the first frame of the
// contacts page (first_frame_ms) and to the first frame showing the loaded
// book (book_shown_ms).
void BM_StartWithLargeBook(benchmark::State& state) {
    scratchHome();
    page_frames::useBuiltinLook();
    std::vector<double> first, shown;
    for (auto _ : state) {
        test::ImGuiHarness harness;
        ui::resetContactsPage();
        App app;
        const auto ui = appFrame(harness, app);
        const auto start = Clock::now();
        app.init();
        harness.runFrame(ui);
        first.push_back(msSince(start));
        // Paced as the window paces its frames (60 Hz), not a busy loop
        // that takes the cores the load runs on.
        auto next = Clock::now();
        while (app.addressBook.loading()) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            harness.runFrame(ui);
        }
        shown.push_back(msSince(start));
        state.SetIterationTime(first.back() / 1000.0);
        state.counters["contacts"] = static_cast<double>(app.addressBook.entries.size());
    }
    page_frames::report(state, first);
    state.counters["first_frame_ms"] = state.counters["median_ms"];
    page_frames::report(state, shown);
    state.counters["book_shown_ms"] = state.counters["median_ms"];
    state.counters["median_ms"] = state.counters["first_frame_ms"];
}
BENCHMARK(BM_StartWithLargeBook)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The frame in which the contact editor adds a contact to the loaded
// 100,000 (add_frame_ms) and the frame after it (next_frame_ms, the page
// orders the grown book). The book's own writes finish between iterations.
void BM_ContactsAddFrame(benchmark::State& state) {
    scratchHome();
    page_frames::useBuiltinLook();
    ui::resetContactsPage();
    test::ImGuiHarness harness;
    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->savesHeld = true;
    app.addressBook.loadInBackground();
    const auto ui = appFrame(harness, app);
    while (app.addressBook.loading()) harness.runFrame(ui);
    harness.runFrames(3, ui);
    std::vector<double> add, next;
    int n = 0;
    for (auto _ : state) {
        AddressBookEntry added = contact(kContacts + n++);
        bool ok = false;
        add.push_back(page_frames::frameMs(harness, [&] {
            ui();
            ok = app.addressBook.add(added);
        }));
        next.push_back(page_frames::frameMs(harness, ui));
        state.SetIterationTime(add.back() / 1000.0);
        if (!ok) state.SkipWithError("the add was refused");
        app.addressBook.waitForWorker();
        app.takeAddressBookNews();
    }
    page_frames::report(state, next);
    state.counters["next_frame_ms"] = state.counters["median_ms"];
    page_frames::report(state, add);
    state.counters["add_frame_ms"] = state.counters["median_ms"];
    state.counters["contacts"] = static_cast<double>(app.addressBook.entries.size());
}
BENCHMARK(BM_ContactsAddFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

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
