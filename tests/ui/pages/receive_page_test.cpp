// The receive page, its picker, the QR codes and the request dialog: the
// rules by tables, the QR image read back by a real decoder, then the page
// and the dialogs in a headless ImGui with a texture back end that counts.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "receive_fixture.h"
#include "test_support.h"
#include "ui/pages/receive/receive_rules.h"
#include "util/payment_uri.h"
#include "util/platform.h"

namespace quorvex::ui {
namespace {

namespace rr = receive;
namespace fs = std::filesystem;

// A shielded-style address of 78 characters and a transparent one of 35; RequestRules checks both
// lengths before shortening them.
const std::string kZ = "zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7abcdefg";
const std::string kT = "t1Xk9exampleTransparentAddr00000001";

// ---- QR pixels ----

TEST(ReceiveQr, SidesOfTheSmallestAndLargestCodes) {
    // Scale 4 with a quiet zone of 2 modules. A version 1 code is 21 modules wide, so (21 + 2*2) *
    // 4 = 100 pixels.
    const rr::QrPixels v1 = rr::buildQrPixels("1", 4, 2);
    EXPECT_EQ(v1.side, 100);
    EXPECT_EQ(v1.rgba.size(), 100u * 100u * 4u);
    // 2300 bytes need the largest version, 177 modules wide: (177 + 4) * 4 = 724 pixels.
    const rr::QrPixels v40 = rr::buildQrPixels(std::string(2300, 'a'), 4, 2);
    EXPECT_EQ(v40.side, 724);
}

TEST(ReceiveQr, QuietZoneIsWhiteAndModulesBlackOnWhite) {
    const rr::QrPixels px = rr::buildQrPixels("qrvx:" + kZ, 4, 2);
    ASSERT_FALSE(px.empty());
    const int side = px.side;
    // The quiet zone in pixels: 2 modules of 4 pixels each.
    const int zone = 2 * 4;
    // Returns a pointer to pixel (x, y) in the row-major RGBA buffer.
    const auto at = [&](int x, int y) { return &px.rgba[(static_cast<std::size_t>(y) * side + x) * 4]; };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* p = at(x, y);
            ASSERT_EQ(p[3], 255) << x << "," << y;
            // Every pixel is opaque and either pure black or pure white, with no grey from
            // scaling.
            ASSERT_TRUE((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255));
            if (x < zone || y < zone || x >= side - zone || y >= side - zone) {
                ASSERT_EQ(p[0], 255) << x << "," << y;
            }
        }
    }
    // The finder pattern's corner module sits right inside the quiet zone.
    EXPECT_EQ(at(zone, zone)[0], 0);
    // zone and zone + 3 are the first and last pixel of the same 4-pixel corner module, so the
    // whole module is dark.
    EXPECT_EQ(at(zone + 3, zone + 3)[0], 0);
}

// Empty text is not treated as an error: it gives no image and no log line.
TEST(ReceiveQr, EmptyTextGivesNothingAndNoLog) {
    test::LogCapture log;
    EXPECT_TRUE(rr::buildQrPixels("", 4, 2).empty());
    EXPECT_TRUE(log.lines().empty());
}

// The text is grown to at least 4000 characters, more than the largest code holds, so generation
// has to fail.
TEST(ReceiveQr, TooLongTextLogsOneLineWithoutTheText) {
    test::LogCapture log;
    const std::string secret = "SECRETKEYMATERIAL";
    std::string text;
    while (text.size() < 4000) text += secret;
    EXPECT_TRUE(rr::buildQrPixels(text, 4, 2).empty());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 returning 0 means the line starts with the prefix.
    EXPECT_EQ(lines[0].rfind("QR generation failed: ", 0), 0u) << lines[0];
    // The text that failed must not appear in the log.
    EXPECT_EQ(lines[0].find(secret), std::string::npos);
}

TEST(ReceiveQr, SchemaSizesAsWholeModules) {
    // Per these cases, a negative size gives the fallback of 4, a fractional size is cut down to
    // whole modules, and 0 stays 0.
    EXPECT_EQ(rr::schemaModuleCount(-1.0f, 4), 4);
    EXPECT_EQ(rr::schemaModuleCount(3.9f, 4), 3);
    EXPECT_EQ(rr::schemaModuleCount(0.0f, 2), 0);
}

TEST(ReceiveQr, AUriWrittenAsPngIsReadBackByZbar) {
    const std::string zbar = util::Platform::findExecutableOnPath("zbarimg");
    if (zbar.empty()) GTEST_SKIP() << "zbarimg not installed (scripts/deps.sh adds zbar-tools)";
    test::TempDir tmp;
    // A full URI with both amount and memo, the longest kind of payload the page encodes.
    const std::string uri = util::buildPaymentUri(kZ, 1.5, "", "thanks for the coffee");
    const rr::QrPixels px = rr::buildQrPixels(uri, 4, 2);
    ASSERT_FALSE(px.empty());
    const std::string path = (tmp / "qr.png").string();
    ASSERT_NE(stbi_write_png(path.c_str(), px.side, px.side, 4, px.rgba.data(), px.side * 4), 0);
    int code = -1;
    std::string out = util::Platform::runCommand({zbar, "--raw", "-q", path}, false, &code);
    // Exit code 0 means zbarimg found a code.
    EXPECT_EQ(code, 0);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, uri);
}

// ---- Payment request rules ----

TEST(ReceiveRules, Payload) {
    struct Case {
        const char* what;
        std::string address;
        bool shielded;
        double amount;
        std::string memo;
        std::string expected;
    };
    // Amounts carry eight decimals. A zero amount gives the bare address without a scheme, a
    // transparent address loses its memo, and the memo is percent-encoded, a space as %20 and & as
    // %26.
    const Case cases[] = {
        {"amount 0: the bare address", kZ, true, 0.0, "hi", kZ},
        {"shielded with memo", kZ, true, 1.5, "hi", "qrvx:" + kZ + "?amount=1.50000000&memo=hi"},
        {"transparent: no memo", kT, false, 1.5, "hi", "qrvx:" + kT + "?amount=1.50000000"},
        {"shielded, empty memo", kZ, true, 2.0, "", "qrvx:" + kZ + "?amount=2.00000000"},
        {"memo is encoded", kZ, true, 1.0, "a b&c", "qrvx:" + kZ + "?amount=1.00000000&memo=a%20b%26c"},
        {"no address: nothing, with or without an amount", "", true, 1.0, "hi", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rr::receivePayload(c.address, c.shielded, c.amount, c.memo), c.expected) << c.what;
}

TEST(ReceiveRules, DollarsAndCoins) {
    struct Case {
        const char* what;
        rr::AmountPair got;
        double amount, usd;
    };
    // editDollars divides by the price: 10 / 0.5 = 20 coins. editCoins multiplies, 3 * 0.5 = 1.5,
    // ignoring the old 99; with no price the old dollar figure of 7 stays. pickChip in USD mode
    // buys 100 / 0.5 = 200 coins.
    const Case cases[] = {
        {"10 USD at 0.5 is 20 coins", rr::editDollars(10.0, 0.5), 20.0, 10.0},
        {"negative dollars become 0", rr::editDollars(-4.0, 0.5), 0.0, 0.0},
        {"coins follow into dollars", rr::editCoins(3.0, 99.0, 0.5), 3.0, 1.5},
        {"negative coins become 0", rr::editCoins(-3.0, 99.0, 0.5), 0.0, 0.0},
        {"no price: dollars stay", rr::editCoins(3.0, 7.0, 0.0), 3.0, 7.0},
        {"chip in USD mode", rr::pickChip(100.0, true, 0.0, 0.5), 200.0, 100.0},
        {"chip in coins", rr::pickChip(1000.0, false, 0.0, 0.5), 1000.0, 500.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.got.amount, c.amount) << c.what;
        EXPECT_DOUBLE_EQ(c.got.amountUsd, c.usd) << c.what;
    }
    // USD mode needs both the flag and a positive price.
    EXPECT_TRUE(rr::usdModeActive(true, 0.5));
    EXPECT_FALSE(rr::usdModeActive(true, 0.0));
    EXPECT_FALSE(rr::usdModeActive(false, 0.5));
}

TEST(ReceiveRules, AmountHints) {
    // In USD mode the hint shows coins with four decimals. Otherwise it shows dollars at 0.5: 0.01
    // coins is $0.005 with six decimals, and 1 coin is $0.50 with two. No price or no amount gives
    // no hint.
    EXPECT_EQ(rr::amountHint(true, 20.0, 0.5), "\xE2\x89\x88 20.0000 QRVX");
    EXPECT_EQ(rr::amountHint(false, 0.01, 0.5), "\xE2\x89\x88 $0.005000");
    EXPECT_EQ(rr::amountHint(false, 1.0, 0.5), "\xE2\x89\x88 $0.50");
    EXPECT_EQ(rr::amountHint(false, 1.0, 0.0), "");
    EXPECT_EQ(rr::amountHint(false, 0.0, 0.5), "");
}

TEST(ReceiveRules, ChipActivity) {
    struct Case {
        double value;
        bool usd;
        double amount, amountUsd;
        bool active;
    };
    // In coins, 1000.00000002 already misses the chip while 0.1 + 1e-10 still matches. In USD,
    // 1000.0005 matches and 1000.002 does not. In coins mode the dollar field is ignored, so 10
    // USD does not light the 10 chip when the amount is 1.
    const Case cases[] = {
        {1000.0, false, 1000.0, 0.0, true},      {1000.0, false, 1000.00000002, 0.0, false},
        {1000.0, true, 0.0, 1000.0005, true},    {1000.0, true, 1000.0, 1000.002, false},
        {0.1, false, 0.1 + 1e-10, 0.0, true},    {10.0, false, 1.0, 10.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rr::chipActive(c.value, c.usd, c.amount, c.amountUsd), c.active)
            << c.value << (c.usd ? " usd " : " coins ") << c.amount << "/" << c.amountUsd;
    }
}

TEST(ReceiveRules, ShareCarriesTheWholeUriHoweverLong) {
    // 600 percent signs each become %25, which is 1800 characters, so the URI passes 1024.
    const std::string memo(600, '%');
    const std::string uri = rr::receivePayload(kZ, true, 1.5, memo);
    ASSERT_GT(uri.size(), 1024u);
    const std::string text = rr::shareText("PAYMENT REQUEST", "Amount", 1.5, "Address", kZ, uri);
    EXPECT_EQ(text, "PAYMENT REQUEST\nAmount: 1.50000000 QRVX\nAddress: " + kZ + "\nURI: " + uri);
    // The URI is cut out of the share text and parsed, and the memo comes back whole.
    EXPECT_EQ(util::parsePaymentUri(text.substr(text.find("URI: ") + 5)).memo, memo);
}

TEST(ReceiveRules, MemoCounterAndGeneratingDots) {
    EXPECT_FALSE(rr::memoNearLimit(510, 512));
    // The counter is near the limit from 511 of 512 characters on.
    EXPECT_TRUE(rr::memoNearLimit(511, 512));
    const struct {
        double t;
        const char* label;
    } cases[] = {{0.0, "Generating"}, {0.34, "Generating."}, {0.67, "Generating.."}, {1.0, "Generating..."},
                 {1.34, "Generating"}};
    // The cases fit one more dot every third of a second, back to none after three. At 1.34 s,
    // 1.34 * 3 = 4.02, a fourth step, so no dots show.
    for (const auto& c : cases) EXPECT_EQ(rr::generatingLabel("Generating", c.t), c.label) << c.t;
}

TEST(ReceiveRules, RecentRows) {
    std::vector<TransactionRow> txs;
    // Indexes 0 to 7: send, receive, mined, generate, receive three times, mined.
    for (const char* type : {"send", "receive", "mined", "generate", "receive", "receive", "receive", "mined"}) {
        TransactionRow t;
        t.type = type;
        txs.push_back(t);
    }
    // Only receive and mined rows count, in list order: 1, 2, 4 and 5 for the first four, and six
    // in all. Send at 0 and generate at 3 are left out.
    EXPECT_EQ(rr::recentReceivedRows(txs, 4), (std::vector<std::size_t>{1, 2, 4, 5}));
    EXPECT_EQ(rr::recentReceivedRows(txs, 100).size(), 6u);
    // 10 pixels over 22-pixel rows fit no row, yet the limit is 4; 220 / 22 gives 10.
    EXPECT_EQ(rr::recentRowLimit(10.0f, 22.0f), 4);
    EXPECT_EQ(rr::recentRowLimit(220.0f, 22.0f), 10);
}

// ---- Picker rules ----

TEST(ReceivePicker, AutomaticPickIsTheFirstHighestBalance) {
    struct Case {
        const char* what;
        std::vector<double> balances;
        int expected;
    };
    // An empty list gives -1. Among equal balances the earlier index wins, including when all are
    // zero.
    const Case cases[] = {
        {"empty", {}, -1},
        {"all zero: the first", {0, 0, 0}, 0},
        {"highest", {1, 5, 2}, 1},
        {"equal top: the earlier", {1, 5, 5}, 1},
    };
    for (const Case& c : cases) {
        std::vector<AddressInfo> list;
        for (double b : c.balances) list.push_back(test::makeAddress("a" + std::to_string(list.size()), "shielded", b));
        EXPECT_EQ(rr::highestBalanceIndex(list), c.expected) << c.what;
    }
}

TEST(ReceivePicker, BadgeBookkeeping) {
    rr::FirstSeen seen;
    std::vector<AddressInfo> list = {test::makeAddress("a", "shielded", 0), test::makeAddress("b", "transparent", 0)};
    // The first call records the addresses already present as not new.
    rr::noteAddresses(seen, list, 5.0);
    EXPECT_FALSE(rr::isNewAddress(seen, "a", 5.0, 10.0)) << "present at the start";
    list.push_back(test::makeAddress("c", "transparent", 0));
    rr::noteAddresses(seen, list, 7.0);
    // c appeared at 7.0. With a 10-second window it is new up to 16.9 and no longer new at 17.0.
    EXPECT_TRUE(rr::isNewAddress(seen, "c", 7.0, 10.0));
    EXPECT_TRUE(rr::isNewAddress(seen, "c", 16.9, 10.0));
    EXPECT_FALSE(rr::isNewAddress(seen, "c", 17.0, 10.0)) << "ten seconds from the first frame listing it";
    // A shorter list leaves the times alone; growing again keeps c's time.
    list.pop_back();
    rr::noteAddresses(seen, list, 8.0);
    list.push_back(test::makeAddress("c", "transparent", 0));
    rr::noteAddresses(seen, list, 9.0);
    // c keeps its first time, 7.0, after dropping out at 8.0 and returning at 9.0.
    EXPECT_DOUBLE_EQ(seen.times["c"], 7.0);
    // An empty list then a full one: nothing badged.
    rr::noteAddresses(seen, {}, 10.0);
    list.push_back(test::makeAddress("d", "shielded", 0));
    rr::noteAddresses(seen, list, 11.0);
    EXPECT_FALSE(rr::isNewAddress(seen, "d", 11.0, 10.0));
    EXPECT_FALSE(rr::isNewAddress(seen, "c", 11.0, 10.0));
}

TEST(ReceivePicker, FilterSortAndEntryText) {
    const std::vector<AddressInfo> list = {test::makeAddress(kZ, "shielded", 1.0), test::makeAddress("zs1b", "shielded", 3.0),
                                           test::makeAddress(kT, "transparent", 2.0)};
    // Results are indexes into the original list, richest first: zs1b at 3.0 (1), kT at 2.0 (2),
    // kZ at 1.0 (0). Each filter keeps only its own kind.
    EXPECT_EQ(rr::filteredByBalance(list, rr::FilterAll), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(rr::filteredByBalance(list, rr::FilterShielded), (std::vector<int>{1, 0}));
    EXPECT_EQ(rr::filteredByBalance(list, rr::FilterTransparent), (std::vector<int>{2}));
    EXPECT_TRUE(rr::filteredByBalance({list[0]}, rr::FilterTransparent).empty());
    // Of the three filters, only T asks for a transparent new address; All asks for a shielded
    // one.
    EXPECT_TRUE(rr::newAddressShielded(rr::FilterAll));
    EXPECT_TRUE(rr::newAddressShielded(rr::FilterShielded));
    EXPECT_FALSE(rr::newAddressShielded(rr::FilterTransparent));
    // 300 / 14 is 21.4, cut to 21 characters. 100 / 14 is about 7, raised to the floor of 15.
    EXPECT_EQ(rr::pickerCharLimit(300.0f, 14.0f, 15.0f), 21);
    EXPECT_EQ(rr::pickerCharLimit(100.0f, 14.0f, 15.0f), 15);
    // With 15 characters the address keeps 6 at each end around "...", since 6 + 3 + 6 = 15. Then
    // come the balance with eight decimals and the badge.
    EXPECT_EQ(rr::pickerEntryLabel(list[2], 15, "  [NEW]"),
              "[T] t1Xk9e...000001  \xE2\x80\x94  2.00000000 QRVX  [NEW]");
}

TEST(ReceivePicker, TheFilterShowsOnlyItsKind) {
    // A mixed list: the picker's selection always passes the filter when
    // anything does.
    const std::vector<AddressInfo> list = {test::makeAddress(kT, "transparent", 9.0),
                                           test::makeAddress(kZ, "shielded", 1.0),
                                           test::makeAddress("zs1b", "shielded", 3.0)};
    struct Case {
        const char* what;
        int selected;
        int filter;
        int shown;
        bool passes;
    };
    // Index 2, zs1b at 3.0, is the richest shielded address, so Z moves there from a transparent
    // selection or from none. T moves to index 0, the only transparent address, even from the
    // out-of-range 7.
    const Case cases[] = {
        {"All keeps a transparent selection", 0, rr::FilterAll, 0, true},
        {"Z moves off a transparent selection to the richest shielded", 0, rr::FilterShielded, 2, true},
        {"Z keeps a shielded selection", 1, rr::FilterShielded, 1, true},
        {"T moves off a shielded selection", 1, rr::FilterTransparent, 0, true},
        {"nothing selected yet under Z", -1, rr::FilterShielded, 2, true},
        {"out of range under T", 7, rr::FilterTransparent, 0, true},
    };
    for (const Case& c : cases) {
        const int shown = rr::selectionForFilter(list, c.selected, c.filter);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(rr::passesFilter(list, shown, c.filter), c.passes) << c.what;
    }
    // Nothing of the kind: the selection stays, and does not pass.
    const std::vector<AddressInfo> onlyT = {list[0]};
    // With nothing of the kind, the selection is left as it was and reported as failing; -1 fails
    // even under All.
    EXPECT_EQ(rr::selectionForFilter(onlyT, 0, rr::FilterShielded), 0);
    EXPECT_FALSE(rr::passesFilter(onlyT, 0, rr::FilterShielded));
    EXPECT_FALSE(rr::passesFilter(onlyT, -1, rr::FilterAll));
}

// ---- Request dialog rules ----

TEST(RequestRules, ShorteningUriAndDirtyRule) {
    ASSERT_EQ(kZ.size(), 78u);
    // 78 characters exceed 50, so the first 20 and the last 20 (78 - 58) stay around "...". 35
    // characters fit within 40 and stay whole.
    EXPECT_EQ(rr::shortenAddress(kZ, 50, 20, 20), kZ.substr(0, 20) + "..." + kZ.substr(58));
    ASSERT_EQ(kT.size(), 35u);
    EXPECT_EQ(rr::shortenAddress(kT, 40, 17, 17), kT);

    struct Case {
        const char* what;
        rr::RequestFacts f;
        bool rebuild;
        std::string uri;
    };
    // The facts are address, amount, label, memo and a dirty flag. A rebuild needs both dirty and
    // an address, but the URI is built regardless. A negative amount is left out, and a
    // transparent address keeps its label but drops its memo.
    const Case cases[] = {
        {"address only", {kZ, 0.0, "", "", true}, true, "qrvx:" + kZ},
        {"amount and memo", {kZ, 2.0, "", "thanks", true}, true, "qrvx:" + kZ + "?amount=2.00000000&memo=thanks"},
        {"transparent drops the memo", {kT, 2.0, "Shop", "thanks", true}, true,
         "qrvx:" + kT + "?amount=2.00000000&label=Shop"},
        {"negative amount: none", {kZ, -1.0, "", "", true}, true, "qrvx:" + kZ},
        {"no address: stays dirty", {"", 2.0, "", "", true}, false, ""},
        {"clean: no rebuild", {kZ, 2.0, "", "", false}, false, "qrvx:" + kZ + "?amount=2.00000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rr::rebuildRequest(c.f), c.rebuild) << c.what;
        EXPECT_EQ(rr::requestUri(c.f), c.uri) << c.what;
    }
}

// ---- The page and dialogs in the harness ----

class ReceivePage : public ::testing::Test {
protected:
    void SetUp() override {
        test::loadReceiveLook();
        // Each test starts with a fresh counter, so created and live count only that test's
        // textures.
        test::CountingGpu::install();
        test::resetReceiveWorld();
        app.settings = std::make_unique<Settings>();
    }
    void TearDown() override {
        test::resetReceiveWorld();
        // Hooks are global; they are cleared so later tests do not call into the counter.
        SetTextureHooks({});
    }
    void connectWithAddresses() {
        app.walletState.connected = true;
        // Shielded at 1.0 comes first and transparent at 4.0 second, so the richest address is
        // index 1.
        test::setAddresses(app, {test::makeAddress(kZ, "shielded", 1.0)}, {test::makeAddress(kT, "transparent", 4.0)});
    }

    test::ImGuiHarness imgui;
    App app;
    // One frame's UI: the page in its window, then the two dialogs.
    std::function<void()> ui = [this] { test::drawReceivePage(app); };
};

TEST_F(ReceivePage, WaitingCardWhenDisconnectedAndSkeletonWithoutAddresses) {
    // Disconnected shows Waiting; connected without addresses shows Skeleton with no texture; with
    // addresses it shows the card.
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastReceiveLayout().view, ReceiveLayout::Waiting);
    app.walletState.connected = true;
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastReceiveLayout().view, ReceiveLayout::Skeleton);
    EXPECT_EQ(test::CountingGpu::instance().created, 0) << "no QR without an address";
    connectWithAddresses();
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastReceiveLayout().view, ReceiveLayout::Card);
}

// The node's lists read and empty: not "Loading addresses..." for good, but
// what the home page says, with its two buttons.
TEST_F(ReceivePage, AWalletWithoutAnAddressSaysSoAndOffersBothKinds) {
    app.walletState.connected = true;
    imgui.runFrames(2, ui);
    ASSERT_EQ(lastReceiveLayout().view, ReceiveLayout::Skeleton) << "the lists are not read yet";
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "Loading addresses..."));

    // A refresh time marks the lists as read; with both still empty the view becomes NoAddresses.
    app.walletState.lastAddressRefresh = 1700000000;
    imgui.runFrames(2, ui);
    const ReceiveLayout& r = lastReceiveLayout();
    ASSERT_EQ(r.view, ReceiveLayout::NoAddresses);
    EXPECT_EQ(r.emptyText, "No addresses yet");
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "No addresses yet"));
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "New Z-Address"));
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "New T-Address"));
    EXPECT_FALSE(test::textDrawn(ImGui::GetDrawData(), "Loading addresses"));
    EXPECT_EQ(test::CountingGpu::instance().created, 0) << "no QR without an address";

    ASSERT_GT(r.newTMax.x, r.newTMin.x);
    // The click runs through the frame loop, so the button's handler asks for an address during
    // those frames.
    imgui.click(test::centreOf(r.newTMin, r.newTMax), ui);
    EXPECT_TRUE(receiveSelectionState().generating) << "a transparent address is asked for";
}

TEST_F(ReceivePage, PicksTheHighestBalanceAndRebuildsTheQrOnlyWhenThePayloadChanges) {
    connectWithAddresses();
    imgui.runFrames(5, ui);
    const auto& gpu = test::CountingGpu::instance();
    EXPECT_EQ(receiveSelectionState().selectedIndex, 1) << "the transparent address holds the most";
    // No amount has been set, so the payload is the bare transparent address.
    EXPECT_EQ(paymentRequestState().qrPayload, kT);
    EXPECT_EQ(gpu.live.size(), 1u);
    const int built = gpu.created;

    imgui.runFrames(5, ui);
    EXPECT_EQ(gpu.created, built) << "same text, same texture";

    // A memo without an amount leaves the payload bare, so no new texture is built.
    std::snprintf(paymentRequestState().memo, sizeof paymentRequestState().memo, "%s", "hi");
    imgui.runFrames(2, ui);
    EXPECT_EQ(gpu.created, built) << "a memo without an amount changes nothing";

    paymentRequestState().amount = 1.5;
    imgui.runFrames(2, ui);
    EXPECT_EQ(paymentRequestState().qrPayload, "qrvx:" + kT + "?amount=1.50000000");
    // Setting the amount changes the payload. Exactly one texture is built and the previous one is
    // released, leaving one live.
    EXPECT_EQ(gpu.created, built + 1);
    EXPECT_EQ(gpu.live.size(), 1u) << "the old texture was given back";

    receiveSelectionState().selectedIndex = 0;
    // Switches to the shielded address; its payload now carries the memo, since shielded addresses
    // keep it.
    paymentRequestState().qrPayload.clear();
    imgui.runFrames(2, ui);
    EXPECT_EQ(paymentRequestState().qrPayload, "qrvx:" + kZ + "?amount=1.50000000&memo=hi");

    // An index past the end of the list is brought back to 0 within two frames.
    receiveSelectionState().selectedIndex = 7;  // after a wallet switch
    imgui.runFrames(2, ui);
    EXPECT_EQ(receiveSelectionState().selectedIndex, 0);
}

TEST_F(ReceivePage, ExplorerHandsPrefixAndAddressToTheOpener) {
    test::TempDir tmp;
    const fs::path script = tmp / "opener";
    const fs::path record = tmp / "record";
    const std::string partial = (tmp / "record.partial").string();
    // The opener script writes its first argument to a side file and then renames it, so the
    // record file appears only with its whole content.
    test::writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + partial + "\" && mv \"" + partial + "\" \"" +
                                record.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    // The platform's opener is global; it is set back to xdg-open at the end of the test.
    util::Platform::setOpenerForTesting(script.string());

    app.settings->address_explorer_url = "https://explorer.quorvex.example/address/";
    connectWithAddresses();
    imgui.runFrames(3, ui);
    const ReceiveLayout& r = lastReceiveLayout();
    ASSERT_GT(r.explorerMax.x, r.explorerMin.x);
    imgui.click(test::centreOf(r.explorerMin, r.explorerMax), ui);
    // The opener runs apart from the test, so the record is polled for up to five seconds, 500
    // waits of 10 ms.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
    // The explorer prefix followed by the selected address, the transparent one as the richest.
    EXPECT_EQ(test::readFile(record), "https://explorer.quorvex.example/address/" + kT);
    util::Platform::setOpenerForTesting("xdg-open");
}

TEST_F(ReceivePage, TheFilterChoosesTheKindOfANewAddressAndNothingElse) {
    connectWithAddresses();
    imgui.runFrames(3, ui);
    const int selected = receiveSelectionState().selectedIndex;
    // Segment 2 is T. The selected transparent address already passes T, and changing the filter
    // leaves the selection as it is.
    imgui.click(test::filterSegment(2), ui);
    EXPECT_EQ(receiveSelectionState().filter, receive::FilterTransparent);
    EXPECT_EQ(receiveSelectionState().selectedIndex, selected);
    imgui.click(test::filterSegment(1), ui);
    EXPECT_EQ(receiveSelectionState().filter, receive::FilterShielded);
    imgui.click(test::filterSegment(0), ui);
    EXPECT_EQ(receiveSelectionState().filter, receive::FilterAll);
}

// Z with no shielded address: the picker says none matches, and the card
// follows it: no QR of the transparent address, no address to copy, share
// or look up, but an offer to make a shielded address.
TEST_F(ReceivePage, TheZFilterWithoutAShieldedAddressShowsNoneAndOffersOne) {
    app.walletState.connected = true;
    test::setAddresses(app, {}, {test::makeAddress(kT, "transparent", 4.0)});
    imgui.runFrames(3, ui);
    // Under All, the only address, the transparent one, makes the payload.
    ASSERT_EQ(paymentRequestState().qrPayload, kT);
    EXPECT_FALSE(lastReceiveLayout().noAddressShown);

    imgui.click(test::filterSegment(1), ui);
    imgui.runFrames(2, ui);
    // Under Z nothing matches: there is no payload, and the transparent QR's texture is released.
    EXPECT_EQ(receiveSelectionState().previewText, "No addresses match filter");
    EXPECT_TRUE(lastReceiveLayout().noAddressShown);
    EXPECT_EQ(paymentRequestState().qrPayload, "") << "not the transparent address's QR";
    EXPECT_TRUE(test::CountingGpu::instance().live.empty()) << "its texture was given back";

    // A sentinel value: if Copy wrote anything, the clipboard would change.
    ImGui::SetClipboardText("untouched");
    imgui.click(test::centreOf(lastReceiveLayout().copyMin, lastReceiveLayout().copyMax), ui);
    EXPECT_STREQ(ImGui::GetClipboardText(), "untouched") << "Copy has nothing to copy";

    const ReceiveLayout& r = lastReceiveLayout();
    ASSERT_GT(r.offerMax.x, r.offerMin.x) << "the offer is drawn";
    imgui.click(test::centreOf(r.offerMin, r.offerMax), ui);
    EXPECT_TRUE(receiveSelectionState().generating) << "a shielded address is asked for";

    // Back to All: the transparent address again.
    receiveSelectionState().generating = false;
    // generating was cleared just above so it does not carry over. This click returns the payload
    // to the transparent address.
    imgui.click(test::filterSegment(0), ui);
    imgui.runFrames(2, ui);
    EXPECT_EQ(paymentRequestState().qrPayload, kT);
    EXPECT_FALSE(lastReceiveLayout().noAddressShown);
}

TEST_F(ReceivePage, ReopeningThePopupForAnotherAddressReleasesTheFirstTexture) {
    const auto& gpu = test::CountingGpu::instance();
    QRPopupDialog::show(kZ, "Savings");
    imgui.runFrames(2, ui);
    ASSERT_EQ(gpu.live.size(), 1u);
    // Kept to compare with what is released when the popup moves to another address.
    const ImTextureID first = QRPopupDialog::texture();
    QRPopupDialog::show(kT, "");
    imgui.runFrames(2, ui);
    // Showing the popup for another address released the first texture and left one live.
    EXPECT_EQ(gpu.released, std::vector<ImTextureID>{first});
    EXPECT_EQ(gpu.live.size(), 1u);
    QRPopupDialog::close();
    imgui.runFrames(1, ui);
    // Closing plus one more frame releases the last texture.
    EXPECT_TRUE(gpu.live.empty());
    EXPECT_EQ(QRPopupDialog::texture(), ImTextureID_Invalid);
}

TEST_F(ReceivePage, TheRequestDialogFollowsItsInputsAFrameLater) {
    // Disconnected: the page behind holds no texture of its own.
    const auto& gpu = test::CountingGpu::instance();
    // With no address there is no URI and no texture, and while disconnected the page holds none
    // either.
    RequestPaymentDialog::show("");
    imgui.runFrames(2, ui);
    EXPECT_TRUE(RequestPaymentDialog::uri().empty()) << "no address chosen";
    EXPECT_EQ(RequestPaymentDialog::texture(), ImTextureID_Invalid);

    RequestPaymentDialog::selectAddress(kZ);
    RequestPaymentDialog::setAmount(2.0);
    RequestPaymentDialog::setMemo("thanks");
    // One frame is enough for the inputs to reach the URI and the texture.
    imgui.runFrames(1, ui);
    EXPECT_EQ(RequestPaymentDialog::uri(), "qrvx:" + kZ + "?amount=2.00000000&memo=thanks");
    EXPECT_NE(RequestPaymentDialog::texture(), ImTextureID_Invalid);

    RequestPaymentDialog::selectAddress(kT);
    imgui.runFrames(2, ui);
    // Selecting a transparent address empties the memo, so the URI keeps only the amount, and one
    // texture stays live.
    EXPECT_EQ(RequestPaymentDialog::memo(), "") << "emptied for a transparent address";
    EXPECT_EQ(RequestPaymentDialog::uri(), "qrvx:" + kT + "?amount=2.00000000");
    EXPECT_EQ(gpu.live.size(), 1u);

    RequestPaymentDialog::close();
    imgui.runFrames(1, ui);
    // After close and one frame, no texture is live.
    EXPECT_TRUE(gpu.live.empty());
    RequestPaymentDialog::show("");
    imgui.runFrames(1, ui);
    // A new request does not carry over the old address, amount or memo.
    EXPECT_TRUE(RequestPaymentDialog::uri().empty()) << "a new request starts empty";
}

}  // namespace
}  // namespace quorvex::ui
