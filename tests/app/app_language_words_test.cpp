// The wallet's own texts are drawn in the user's language. The mining page
// (pool mode with the miner's figures, a benchmark under way, the pool list
// with its statistics and the earnings; solo mode with its block estimate)
// and the market page (price chart with its time axis and change range) are
// drawn with the shipped fonts in each of the eight carried languages, the
// text is read back from the drawn glyphs, and no word of the English texts
// shows that the language's own texts never use (data such as pool hosts and
// addresses aside). A figure or unit formatted past the language table
// ("~1.4 days", "(3 txn)", "7d", "N/A") is caught here.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "i18n/embedded_languages.h"
#include "i18n/english_table.h"
#include "i18n/i18n.h"
#include "mining/known_pools.h"
#include "test_support.h"
#include "ui/pages/market/market_page.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_page.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

#include "../ui/pages/market/market_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <ctime>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fx = test::market;

// Lower-case words of two or more ASCII letters, and units glued to a number
// ("7d", "16h", "5m") as "0" and the unit; a printf conversion counts as a
// number, so "~%.0fd" gives "0d" as "~5d" does.
std::set<std::string> wordsOf(const std::string& text) {
    static const std::regex conversion(R"(%[-+ #0]*[0-9*]*(\.[0-9*]+)?(hh|h|ll|l|z|j|t)?[diouxXeEfFgGcsp])");
    const std::string plain = std::regex_replace(text, conversion, "0");
    std::set<std::string> words;
    std::string word;
    std::string glue;  // a unit keeps its case: "5m" minutes, "$2.88M" millions
    bool glued = false;
    char before = ' ';
    for (const char c : plain + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            if (word.empty()) glued = std::isdigit(static_cast<unsigned char>(before));
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            glue += c;
        } else {
            if (glued && !word.empty()) {
                words.insert("0" + glue);
            } else if (word.size() >= 2) {
                words.insert(word);
            }
            word.clear();
            glue.clear();
        }
        before = c;
    }
    return words;
}

// Units and names every language writes as they are, and the capital
// letters after a figure of compact sums and interval chips ("$2.88M", "1D").
const std::set<std::string> kUniversal = {"kh", "mh", "gh", "th", "kb", "mb", "gb", "tb", "qrvx", "usd", "btc",
                                          "usdt", "0K", "0M", "0B", "0D", "0H", "0W", "0Y", "0S", "0J"};

std::set<std::string> englishWords() {
    std::set<std::string> words;
    for (std::size_t i = 0; i < i18n::kEnglishTextCount; ++i) {
        for (const std::string& w : wordsOf(i18n::kEnglishTexts[i].text)) words.insert(w);
    }
    return words;
}

// Every word of a carried language's own texts: a loan word it uses itself
// ("Pool", "Mining" in German) is its own. A text left as the English one
// lends its word only when it is that one word ("Live", "Shares"); a longer
// one, or one with a figure in it ("(%d txn)"), was merely not translated.
std::set<std::string> languageWords(const std::string& code) {
    std::map<std::string, std::string> english;
    for (std::size_t i = 0; i < i18n::kEnglishTextCount; ++i)
        english[i18n::kEnglishTexts[i].key] = i18n::kEnglishTexts[i].text;
    nlohmann::json doc;
    for (std::size_t i = 0; i < i18n::kEmbeddedLanguageCount; ++i) {
        const i18n::EmbeddedLanguage& lang = i18n::kEmbeddedLanguages[i];
        if (code == lang.code && lang.data)
            doc = nlohmann::json::parse(lang.data, lang.data + lang.size);
    }
    EXPECT_TRUE(doc.is_object()) << code;
    std::set<std::string> words;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string()) continue;
        const std::string text = value.get<std::string>();
        const std::set<std::string> found = wordsOf(text);
        const auto en = english.find(key);
        const bool loanWord = found.size() == 1 && text.find('%') == std::string::npos;
        if (en != english.end() && en->second == text && !loanWord) continue;
        words.insert(found.begin(), found.end());
    }
    return words;
}

class LanguageWords : public ::testing::Test {
protected:
    void SetUp() override {
        ui::userFontScale = 1.0f;
        ASSERT_TRUE(ui::Typography::instance().reload(imgui.io(), 1.0f));
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "words-test"));
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        ui::detail::ResetOverlayState();
        ui::resetMarketPage();
        ui::resetPortfolioManager();
        // The page's miner actions reach no miner here.
        ui::setMiningActionsForTesting({[](App&, int) {}, [](App&) {}, [](App&, int) {}, [](App&) {},
                                        [](App&, int) {}});
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        app.settings->path = (home.path() / "settings.json").string();
        app.settings->chart_interval = 3;  // a week: days on the time axis, "7d" on the change
        fillWallet();
    }
    void TearDown() override {
        ui::setMiningActionsForTesting({});
        ui::miningPageState().benchmark.reset();
        ui::resetMarketPage();
        util::I18n::instance().loadLanguage("en");
    }

    void fillWallet() {
        WalletState& w = app.walletState;
        fx::fillWallet(w);
        fx::fillMarket(w.market, static_cast<std::int64_t>(std::time(nullptr)), true);
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        for (int i = 0; i < 3; ++i) {
            TransactionInfo payout;
            payout.txid = std::string(63, 'a') + static_cast<char>('0' + i);
            payout.type = "receive";
            payout.amount = 0.75;
            payout.memo = "Mining Pool payout";
            payout.timestamp = now - 600 * (i + 1);
            payout.confirmations = 12;
            w.transactions.push_back(payout);
        }
        w.poolConnected = true;
        w.poolUrl = app.settings->pool_url;
        w.poolHashrate10s = 2210.0;
        w.sharesAccepted = 57;
        w.poolUptime = 3125;
        w.minerThreads = 4;
        w.networkHashrate = 1.5e6;
        w.localHashrate = 1840.0;
        w.difficulty = 1250.5;
        w.miningBlocks = 48211;
        for (int i = 0; i < 40; ++i) {
            w.poolHashrateHistory.push_back(2000.0 + 20.0 * (i % 9));
            w.hashrateHistory.push_back(1800.0 + 15.0 * (i % 7));
        }
        if (const util::KnownPool* pool = util::findKnownPoolByUrl(app.settings->pool_url))
            app.mining.poolStats.recordHashrate(pool->id, 3.25e6);

        ui::MiningPageState& page = ui::miningPageState();
        page.initialised = true;
        page.payoutDefaulted = true;
        page.threadsInitialised = true;
        page.releaseCheckStarted = true;
        page.selectedThreads = 4;
        std::snprintf(page.payoutBuffer, sizeof page.payoutBuffer, "%s", fx::kSavings.c_str());
        std::snprintf(page.poolUrlBuffer, sizeof page.poolUrlBuffer, "%s", app.settings->pool_url.c_str());
    }

    // What is on screen that the wallet did not write: addresses and pool hosts.
    std::set<std::string> dataWords() const {
        std::set<std::string> words;
        for (const util::KnownPool& pool : util::mergeKnownPools(app.settings->pool_url, app.settings->saved_pool_urls)) {
            for (const std::string& w : wordsOf(pool.name + " " + pool.stratumUrl)) words.insert(w);
        }
        for (const AddressInfo& a : app.walletState.addresses) {
            for (const std::string& w : wordsOf(a.address)) words.insert(w);
        }
        for (const std::string& w : wordsOf(app.walletState.poolUrl)) words.insert(w);
        return words;
    }

    std::vector<std::string> draw(const std::function<void()>& page) {
        const auto frame = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1240, 800));
            ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            page();
            ImGui::End();
        };
        imgui.runFrames(4, frame);
        return test::drawnTextRuns();
    }

    std::vector<std::string> miningPool() {
        app.walletState.poolMining = true;
        app.walletState.generate = false;
        ui::MiningPageState& page = ui::miningPageState();
        page.poolMode = true;
        page.benchmark.reset();
        page.benchmark.start(8);
        page.benchmark.phase = ui::MiningBenchmark::Stabilize;
        page.benchmark.phaseElapsed = 96.0f;
        return draw([this] { ui::RenderMiningTab(&app); });
    }
    std::vector<std::string> miningSolo() {
        app.walletState.poolMining = false;
        app.walletState.generate = true;
        app.walletState.genProcLimit = 4;
        ui::MiningPageState& page = ui::miningPageState();
        page.benchmark.reset();
        page.poolMode = false;
        return draw([this] { ui::RenderMiningTab(&app); });
    }
    std::vector<std::string> market() {
        return draw([this] { ui::RenderMarketTab(&app); });
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::ImGuiHarness imgui{test::ImGuiHarnessOptions{.displaySize = ImVec2(1240, 800), .defaultFont = false}};
    App app;
};

// English first: the reading works and sees the texts the other languages
// must replace.
TEST_F(LanguageWords, TheReadingSeesTheEnglishTexts) {
    ASSERT_TRUE(util::I18n::instance().loadLanguage("en"));
    std::string all;
    for (const auto& runs : {miningPool(), miningSolo(), market()}) {
        for (const std::string& r : runs) all += r + "\n";
    }
    for (const char* shown : {"(3 txn)", "52m 5s", "Stabilizing", "EST. BLOCK", "7d", "3.25 MH/s"})
        EXPECT_NE(all.find(shown), std::string::npos) << shown << " in\n" << all;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(~[0-9.]+ (days|hrs|min|weeks))"))) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(~[0-9]+d)"))) << all;
}

TEST_F(LanguageWords, EveryCarriedLanguageDrawsItsOwnWords) {
    const std::set<std::string> english = englishWords();
    const std::set<std::string> data = dataWords();
    for (const char* code : {"es", "zh", "ru", "de", "fr", "pt", "ja", "ko"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        const std::set<std::string> own = languageWords(code);
        const std::string na = util::tr("grpc_na");
        for (const auto& [surface, runs] : {std::pair{"mining, pool", miningPool()},
                                            std::pair{"mining, solo", miningSolo()}, std::pair{"market", market()}}) {
            for (const std::string& run : runs) {
                for (const std::string& w : wordsOf(run)) {
                    EXPECT_FALSE(english.count(w) && !own.count(w) && !data.count(w) && !kUniversal.count(w))
                        << surface << ": English word \"" << w << "\" in \"" << run << "\"";
                }
                if (na != "N/A") {
                    EXPECT_EQ(run.find("N/A"), std::string::npos) << surface << ": " << run;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvex
