// Chat messages going out: the send queue's outcomes, the note buffer's
// status text and note count without a node; against simulated nodes the
// broadcast as the node received it, a deferral, two messages on two notes,
// a failing split asked only every 30 s, two wallets chatting over two
// nodes on one network, and a third posing as one of them, read back from
// the chat page and History of the App's frame.
#include "app/app.h"

#include "app_sim_fixture.h"
#include "chat/chat_send_rules.h"
#include "harness/imgui_harness.h"
#include "ui/pages/chat/chat_page_state.h"
#include "ui/pages/history/transactions_page.h"
#include "widgets/widget_test_util.h"
#include "lite_fake_backend.h"
#include "test_wait.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/network_refresh_service.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "ui/pages/chat/chat_text.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <regex>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
using chat::ChatDeliveryState;
using chat::ChatSendKind;

int activityCount(const std::string& part) {
    const std::vector<std::string> lines = wallet::ActivityLog::instance().lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// A conversation's bodies in sorted order: messages of one second have no
// fixed reading order.
std::vector<std::string> bodies(const App& app, const std::string& cid) {
    std::vector<std::string> out;
    for (const chat::ChatMessage& m : app.chat.context.messages.conversation(cid)) out.push_back(m.body);
    std::sort(out.begin(), out.end());
    return out;
}

const chat::ChatMessage* findMessage(const App& app, const std::string& txid) {
    for (const chat::ChatMessage& m : app.chat.context.messages.messages())
        if (m.txid == txid) return &m;
    return nullptr;
}

// Someone else's chat identity, to put a peer's message into a conversation.
struct Peer {
    chat::ChatContext context;
    explicit Peer(const std::string& secret) {
        chat::ChatKeyPair pair{};
        chat::deriveChatIdentity(secret, pair, true);
        context.identity.setKeys(pair);
    }
    // The peer's contact request as the App stores it on arrival.
    void writeTo(App& app, const std::string& cid, const std::string& peerAddress) const {
        chat::OutgoingChatMemos out;
        ASSERT_EQ(context.composeContactRequest(peerAddress, "zs1app", cid, "hello there", out),
                  chat::ChatComposeError::Ok);
        const auto parsed = chat::parseChatMemos({"txid-" + cid, {{0, out.header}, {1, out.payload}}});
        ASSERT_EQ(parsed.messages.size(), 1u);
        chat::storeIncomingChatMessage(app.chat.context, parsed.messages, {}, 1700000000, nullptr);
    }
};

// ---- Without a node ----

class ChatSend : public ::testing::Test {
protected:
    ChatSend() {
        app.settings = std::make_unique<Settings>();
        app.setUiClockForTesting([this] { return clock; });
        app.provisionChatIdentityFromSecret("wallet secret");
    }

    // A queued message with its local copy, as the send operations leave it.
    std::string queue(const std::string& id) {
        chat::ChatMessage m;
        m.direction = chat::ChatDirection::Outgoing;
        m.txid = id;
        m.cid = "cid-1";
        m.body = "text of " + id;
        m.delivery = ChatDeliveryState::Sending;
        app.chat.context.addOutgoingMessage(m);
        app.queueChatMessage(ChatSendKind::Message, {"zs1peer", "h", "p"}, id);
        return id;
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    double clock = 10.0;
    App app;
};

TEST_F(ChatSend, Outcomes) {
    struct Case {
        const char* name;
        int earlierDeferrals;
        bool stale, notHead, ok;
        const char* text;
        ChatDeliveryState state;
        std::size_t queued;  // of two
        const char* line;
    };
    const char* const kShort = "Insufficient shielded funds, have 0.00, need 0.0001";
    const Case cases[] = {
        {"success", 0, false, false, true, "txid-1", ChatDeliveryState::Sent, 1,
         "chat: message broadcast (Sent); 1 still queued"},
        {"short of funds once", 0, false, false, false, kShort, ChatDeliveryState::Sending, 2,
         "chat: send deferred — funds still confirming (retry 1); message stays 'Sending'"},
        {"short of funds the 21st time", 20, false, false, false, kShort, ChatDeliveryState::Failed, 1,
         "chat: send FAILED: Insufficient shielded funds"},
        {"another error", 0, false, false, false, "bad-txns", ChatDeliveryState::Failed, 1, "chat: send FAILED: bad-txns"},
        {"stale generation", 0, true, false, true, "txid-1", ChatDeliveryState::Sending, 2, nullptr},
        {"success, not the head", 0, false, true, true, "txid-1", ChatDeliveryState::Sent, 2,
         "chat: message broadcast (Sent); 2 still queued"},
    };
    int n = 0;
    for (const Case& c : cases) {
        app.chat.sendQueue.clear();
        app.chat.verifiedNotes = 3;
        const std::string first = queue("out:first" + std::to_string(n));
        const std::string second = queue("out:second" + std::to_string(n++));
        app.chat.sendQueue.front().deferrals = c.earlierDeferrals;
        const std::string& target = c.notHead ? second : first;
        const int before = c.line ? activityCount(c.line) : 0;
        const std::int32_t generation = c.stale ? app.chat.generation - 1 : app.chat.generation;
        app.handleChatSendResult({ChatSendKind::None, target, generation, 0.0}, c.ok, c.text);
        EXPECT_EQ(findMessage(app, target)->delivery, c.state) << c.name;
        EXPECT_EQ(app.chat.sendQueue.size(), c.queued) << c.name;
        if (c.line) {
            EXPECT_EQ(activityCount(c.line), before + 1) << c.name;
        }
        if (c.state == ChatDeliveryState::Sending && !c.stale) {
            EXPECT_EQ(app.chat.verifiedNotes, 0) << c.name;
            EXPECT_EQ(app.chat.sendQueue.front().deferrals, 1) << c.name;
        } else {
            EXPECT_EQ(app.chat.verifiedNotes, 3) << c.name;
        }
        // The other message is untouched.
        EXPECT_EQ(findMessage(app, c.notHead ? first : second)->delivery, ChatDeliveryState::Sending) << c.name;
    }
}

TEST_F(ChatSend, QueueingIsLoggedAndAStaleHeadIsDropped) {
    app.chat.verifiedNotes = 2;
    const int before = activityCount("chat: queued outgoing message (queue depth 1, verified notes ~2)");
    queue("out:a");
    EXPECT_EQ(activityCount("chat: queued outgoing message (queue depth 1, verified notes ~2)"), before + 1);
    // Connected: the pump sees the head was queued for another wallet.
    app.walletState.connected = true;
    ++app.chat.generation;
    app.pumpChatSendQueue();
    EXPECT_TRUE(app.chat.sendQueue.empty());
    EXPECT_EQ(app.chat.inFlight.kind, ChatSendKind::None);
}

TEST_F(ChatSend, MessageWithoutThePeersKeyWaits) {
    ui::NotificationManager::instance().clearHistory();
    AddressInfo z("zs1own");
    z.type = "shielded";
    z.balance = 1.0;
    app.walletState.zAddresses = {z};
    app.startChatConversation("zs1peerpeerpeer", "hello");
    ASSERT_EQ(app.chat.sendQueue.size(), 1u);
    const std::string cid = app.chat.context.messages.messages()[0].cid;
    EXPECT_EQ(cid.size(), 32u);
    EXPECT_EQ(app.chat.sendQueue.front().kind, ChatSendKind::ContactRequest);
    EXPECT_EQ(app.chat.sendQueue.front().localId.size(), 4u + 16u);
    EXPECT_EQ(test::toastCount(ui::NotificationType::Success, "Contact request queued."), 1);

    app.sendChatMessage(cid, "are you there?");
    EXPECT_EQ(app.chat.sendQueue.size(), 1u);
    EXPECT_EQ(test::toastCount(ui::NotificationType::Info,
                               "Waiting for the contact to reply before you can message them."),
              1);
}

TEST_F(ChatSend, StatusText) {
    struct Case {
        const char* name;
        std::size_t queued;
        bool splitPending, known;
        std::int32_t verified;
        const char* text;
    };
    const Case cases[] = {
        {"one queued", 1, false, true, 2, "Chat: sending 1 message…"},
        {"three queued", 3, true, true, 2, "Chat: sending 3 messages…"},
        {"14 verified", 0, false, true, 14, "Chat buffer: 10/10 ready"},
        {"after a split", 0, true, true, 1, "Chat buffer: preparing 1/10…"},
        {"page never open", 0, false, false, 0, "Chat buffer: …"},
    };
    for (const Case& c : cases) {
        app.chat.sendQueue.clear();
        app.chat.sendQueue.resize(c.queued);
        app.chat.splitPending = c.splitPending;
        app.chat.budgetKnown = c.known;
        app.chat.verifiedNotes = c.verified;
        EXPECT_EQ(app.chatBufferStatusText(), c.text) << c.name;
    }
    app.resetChatState();
    EXPECT_EQ(app.chatBufferStatusText(), "");
}

TEST(ChatNoteCount, NodeNotesAsCounted) {
    const json reply = json::parse(R"([
        {"amount": 0.00009999, "confirmations": 5},
        {"amount": 0.0001, "confirmations": 5},
        {"amount": 2.0, "confirmations": 5, "locked": true},
        {"amount": 0.5, "rawconfirmations": 0, "confirmations": 3},
        {"amount": 0.25, "confirmations": 0},
        "not a note"
    ])");
    const services::ChatNoteBudget budget =
        services::countChatNotes(services::NetworkRefreshService::parseShieldedNotes(reply));
    EXPECT_EQ(budget.noteCount, 3);
    EXPECT_EQ(budget.verifiedNotes, 1);
    EXPECT_EQ(budget.spendableBalance, 10000u);
}

// ---- With a light-wallet controller over the fake backend ----

class ChatLite : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        using test::lite::FakeLiteBackend;
        FakeLiteBackend::defaultReply({"{}", false, 0});
        FakeLiteBackend::reply("syncstatus", R"({"syncing":"false"})");
        FakeLiteBackend::reply("encryptionstatus", R"({"encrypted":false,"locked":false})");
        FakeLiteBackend::reply("balance", R"({"tbalance":0,"zbalance":250000,"unconfirmed":0,)"
                                          R"("verified_zbalance":250000,"spendable_zbalance":250000})");
        FakeLiteBackend::reply("addresses", R"({"z_addresses":["zs1alpha"],"t_addresses":[]})");
        // Five confirmations at 100, four, and one too small.
        FakeLiteBackend::reply("notes", R"({"unspent_notes":[)"
                                        R"({"address":"zs1alpha","created_in_txid":"aa","created_in_block":96,"value":150000},)"
                                        R"({"address":"zs1alpha","created_in_txid":"bb","created_in_block":97,"value":100000},)"
                                        R"({"address":"zs1alpha","created_in_txid":"cc","created_in_block":10,"value":9999}],)"
                                        R"("utxos":[],"pending_notes":[],"pending_utxos":[]})");
        FakeLiteBackend::reply("height", R"({"height":100})");
        app.settings = std::make_unique<Settings>();
        app.liteController = std::make_unique<wallet::LiteWalletController>(
            wallet::LiteBuildInfo{1, true}, wallet::defaultLiteServerConfig(),
            wallet::LiteClientBridge(FakeLiteBackend::api()), wallet::LiteControllerGate{}, 10ms);
        bridge = app.liteController->bridge;
        wallet::LiteWalletLifecycleResult ready;
        ready.operation = wallet::LiteLifecycleOperation::OpenExisting;
        ready.succeeded = ready.bridgeCalled = ready.bridgeCallOk = ready.walletReady = true;
        app.liteController->applyLifecycleResult(ready);
        ASSERT_TRUE(test::waitUntil([&] { return app.liteController->syncDone(); }, 20));
        app.provisionChatIdentityFromSecret("light wallet secret");
    }
    void TearDown() override {
        app.liteController.reset();
        ASSERT_TRUE(test::waitUntil([&] { return bridge.expired(); }, 20));
    }
    bool frameUntil(const std::function<bool()>& done) {
        return test::waitUntil([&] {
            app.updateLiteWallet();
            return done();
        }, 20);
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::lite::LiteFakeBackendScope scope;
    test::ImGuiHarness harness;
    App app;
    std::weak_ptr<wallet::LiteClientBridge> bridge;
};

TEST_F(ChatLite, BudgetMessageAndSplitGoThroughTheController) {
    using test::lite::FakeLiteBackend;
    ASSERT_TRUE(frameUntil([&] { return app.chat.budgetKnown && app.walletState.connected; }));
    EXPECT_EQ(app.chat.liteHeight, 100);
    EXPECT_EQ(app.chat.verifiedNotes, 1);
    EXPECT_EQ(app.chat.noteCount, 2);
    EXPECT_EQ(app.chat.spendableBalance, 250000u);
    EXPECT_EQ(app.chatMinConfirmations(), 5);

    Peer("a peer's chat secret").writeTo(app, "cid-peer", "zs1peerreply");
    app.sendChatMessage("cid-peer", "over the light wallet");
    ASSERT_EQ(app.chat.sendQueue.size(), 1u);
    const chat::OutgoingChatMemos memos = app.chat.sendQueue.front().memos;
    const std::string id = app.chat.sendQueue.front().localId;
    FakeLiteBackend::replyWith("send", {R"({"txid":"beef"})", false, 100});
    app.pumpChatSendQueue();
    EXPECT_EQ(app.chat.inFlight.kind, ChatSendKind::Message);
    ASSERT_TRUE(frameUntil([&] { return app.chat.inFlight.kind == ChatSendKind::None; }));
    EXPECT_EQ(findMessage(app, id)->delivery, ChatDeliveryState::Sent);
    EXPECT_TRUE(app.chat.sendQueue.empty());
    ASSERT_EQ(FakeLiteBackend::callsTo("send").size(), 1u);
    const json sent = json::parse(FakeLiteBackend::callsTo("send")[0].arguments);
    EXPECT_EQ(sent, json::array({{{"address", "zs1peerreply"}, {"amount", 0}, {"memo", memos.header}},
                                 {{"address", "zs1peerreply"}, {"amount", 0}, {"memo", memos.payload}}}));

    // Two notes in stock: a split of min(10 - 2, (250000 - 10000) / 100000) = 2.
    FakeLiteBackend::replyWith("send", {R"({"txid":"cafe"})", false, 100});
    app.pumpChatSendQueue();
    EXPECT_EQ(app.chat.inFlight.kind, ChatSendKind::NoteSplit);
    EXPECT_TRUE(app.chat.splitPending);
    ASSERT_TRUE(frameUntil([&] { return app.chat.inFlight.kind == ChatSendKind::None; }));
    ASSERT_EQ(FakeLiteBackend::callsTo("send").size(), 2u);
    EXPECT_EQ(json::parse(FakeLiteBackend::callsTo("send")[1].arguments),
              json::array({{{"address", "zs1alpha"}, {"amount", 100000}}, {{"address", "zs1alpha"}, {"amount", 100000}}}));
}

// A chat reset while a light-wallet send waits for its outcome: the send is
// taken out and ended as aborted once the chat's queue and budget are gone,
// and its late outcome reaches nobody.
TEST_F(ChatLite, AResetAbortsTheWaitingSendAfterTheChatIsEmptied) {
    using test::lite::FakeLiteBackend;
    ASSERT_TRUE(frameUntil([&] { return app.chat.budgetKnown && app.walletState.connected; }));
    Peer("a peer's chat secret").writeTo(app, "cid-peer", "zs1peerreply");
    app.sendChatMessage("cid-peer", "queued before the reset");
    ASSERT_EQ(app.chat.sendQueue.size(), 1u);

    FakeLiteBackend::replyWith("send", {R"({"txid":"late"})", false, 400});
    struct Call {
        bool ok;
        std::string text;
        bool queueEmpty;
        bool budgetKnown;
    };
    std::vector<Call> calls;
    app.sendTransaction("zs1alpha", "zs1someoneelse", 0.001, 0.0001, "", [&](bool ok, const std::string& text) {
        calls.push_back({ok, text, app.chat.sendQueue.empty(), app.chat.budgetKnown});
    });
    ASSERT_TRUE(app.liteController->broadcasting());
    ASSERT_TRUE(app.liteSession.pendingCompletion);

    app.resetChatState();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].ok);
    EXPECT_EQ(calls[0].text, "Wallet/server changed — send aborted");
    EXPECT_TRUE(calls[0].queueEmpty) << "the queue is emptied first";
    EXPECT_FALSE(calls[0].budgetKnown) << "and the budget forgotten";
    EXPECT_FALSE(app.liteSession.pendingCompletion);

    // The broadcast still ends in the backend; nobody is told twice.
    ASSERT_TRUE(frameUntil([&] { return !app.liteController->broadcasting(); }));
    app.updateLiteWallet();
    EXPECT_EQ(calls.size(), 1u);
    // A reset with nothing waiting calls nothing.
    app.resetChatState();
    EXPECT_EQ(calls.size(), 1u);
}

// ---- Against simulated nodes ----

// One wallet of a chat: an App on its own simulated node, in a folder of its
// own; every App shares the scratch HOME, so the chat database too.
class ChatWallet {
public:
    ChatWallet(const std::string& name, const fs::path& network, bool seedWallet)
        : base_(network.parent_path() / name), node(base_ / "Velmora" / "QUORVEX") {
        node.env["QUORVEX_SIM_NETWORK"] = network.string();
        node.env["QUORVEX_SIM_OP_MS"] = "200";
        node.env["QUORVEX_SIM_WARMUP_MS"] = "0";
        if (seedWallet) node.args.push_back("-usemnemonic=1");
        app.settings = std::make_unique<Settings>();
        app.settings->path = (base_ / "settings.json").string();
        app.settings->chat_poll_rate_sec = 0.5f;
        app.settings->fetch_prices = false;  // nothing beyond the simulated nodes
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        app.setUiClockForTesting([this] { return clock; });
    }

    bool start() {
        if (!node.start()) return false;
        reply = node.call("z_getnewaddress").get<std::string>();
        return true;
    }
    // The node's configuration is read from its own folder.
    void connect() {
        test::ScopedEnv config("XDG_CONFIG_HOME", base_.c_str());
        app.tryConnect();
    }
    // One frame as the main loop runs it; the UI clock runs four times as fast.
    void frame(float dt) {
        clock += 4.0 * dt;
        app.update();
        app.runRefreshStep(dt);
        app.advanceChatFastScan(dt);
    }

    fs::path base_;
    test::simnode::SimNode node;
    std::string reply;
    double clock = 100.0;
    App app;
};

// Frames of every wallet until done() holds (bounded).
bool pumpAll(std::vector<ChatWallet*> wallets, const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto last = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.25f);
        last = now;
        for (ChatWallet* w : wallets) w->frame(dt);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class ChatSim : public ::testing::Test {
protected:
    void SetUp() override {
        ui::NotificationManager::instance().clearHistory();
        fs::create_directories(root_.path() / "net");
    }
    fs::path network() const { return root_.path() / "net"; }

    // A wallet connected, its chat ready and its budget read on the chat page.
    void ready(ChatWallet& w) {
        w.connect();
        ASSERT_TRUE(pumpAll({&w}, [&] { return w.app.walletState.connected && w.app.chat.ready; }));
        w.app.currentPage = NavPage::Chat;
        ASSERT_TRUE(pumpAll({&w}, [&] { return w.app.chat.budgetKnown && w.app.chat.verifiedNotes > 0; }));
    }

    // What a B opened with A and A answered, proving A's key for A's address.
    struct Friends {
        chat::ChatMessage opening;
        std::string cid;
        std::string aKey;
    };

    // A, B and a third wallet C, each with a note and `notes` small ones to
    // chat from; B opens a conversation with A, A answers, and B keeps A as a
    // contact.
    void befriend(ChatWallet& a, ChatWallet& b, ChatWallet& c, int notes, const std::string& answer, Friends& out) {
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(b.start());
        ASSERT_TRUE(c.start());
        for (ChatWallet* w : {&a, &b, &c}) {
            w->node.call("sim_credit", json::array({w->reply, "0.05"}));
            for (int i = 0; i < notes; ++i) w->node.call("sim_credit", json::array({w->reply, "0.01"}));
        }
        ready(a);
        ready(b);
        b.app.startChatConversation(a.reply, "hello A, it's B");
        out.opening = b.app.chat.context.messages.messages()[0];
        out.cid = out.opening.cid;
        const std::string& cid = out.cid;
        ASSERT_TRUE(pumpAll({&a, &b}, [&] { return !a.app.chat.context.messages.conversation(cid).empty(); }));
        a.app.sendChatMessage(cid, answer);
        ASSERT_TRUE(pumpAll({&a, &b}, [&] { return b.app.chat.context.messages.conversation(cid).size() == 2; }));
        out.aKey = a.app.chat.context.publicKeyHex();
        ASSERT_NE(b.app.chat.context.pins.find(a.reply), nullptr);
        b.app.addressBook.add({"Trusted friend", a.reply, "", "global", ""});
    }

    // Someone's contact request in w's list, from a peer address on w's node.
    std::string conversationWith(ChatWallet& w) {
        const std::string peerAddress = w.node.call("z_getnewaddress").get<std::string>();
        Peer("a peer's chat secret").writeTo(w.app, "cid-peer", peerAddress);
        return peerAddress;
    }

    test::TempDir root_;
    test::ScopedHome home_{root_.path()};
};

// The node's own record of an operation, with the parameters it was given.
json operationWithSource(ChatWallet& w, const std::string& recipient) {
    for (const json& op : w.node.call("z_getoperationstatus")) {
        const json& params = op["params"];
        if (params.is_array() && params.size() == 4 && params[1].is_array() && !params[1].empty() &&
            params[1][0].value("address", "") == recipient)
            return op;
    }
    return json();
}

TEST_F(ChatSim, OneDeferralThenSent) {
    ChatWallet w("a", network(), true);
    ASSERT_TRUE(w.start());
    w.node.call("sim_credit", json::array({w.reply, "0.05"}));
    w.node.call("sim_credit", json::array({w.reply, "0.05"}));
    ready(w);
    conversationWith(w);
    w.node.call("sim_failop", json::array({"Insufficient shielded funds, have 0.00, need 0.0001"}));
    w.app.sendChatMessage("cid-peer", "first try fails");
    const std::string id = w.app.chat.sendQueue.front().localId;
    ASSERT_TRUE(pumpAll({&w}, [&] { return w.app.chat.sendQueue.front().deferrals == 1; }));
    EXPECT_EQ(findMessage(w.app, id)->delivery, ChatDeliveryState::Sending);
    EXPECT_EQ(activityCount("chat: send deferred — funds still confirming (retry 1); message stays 'Sending'"), 1);
    // The next budget finds the other note verified: it goes again.
    ASSERT_TRUE(pumpAll({&w}, [&] { return findMessage(w.app, id)->delivery != ChatDeliveryState::Sending; }));
    EXPECT_EQ(findMessage(w.app, id)->delivery, ChatDeliveryState::Sent);
    EXPECT_TRUE(w.app.chat.sendQueue.empty());
}

TEST_F(ChatSim, TwoMessagesOnTwoNotesGoOneAfterTheOther) {
    ChatWallet w("a", network(), true);
    ASSERT_TRUE(w.start());
    w.node.call("sim_credit", json::array({w.reply, "0.01"}));
    w.node.call("sim_credit", json::array({w.reply, "0.01"}));
    ready(w);
    ASSERT_EQ(w.app.chat.verifiedNotes, 2);
    // Off the chat page: no budget refresh from here on.
    w.app.currentPage = NavPage::Overview;
    const double budgetStart = w.app.chat.budgetStartTime;
    conversationWith(w);
    w.app.sendChatMessage("cid-peer", "one");
    w.app.sendChatMessage("cid-peer", "two");
    ASSERT_EQ(w.app.chat.sendQueue.size(), 2u);
    const std::string first = w.app.chat.sendQueue[0].localId;
    const std::string second = w.app.chat.sendQueue[1].localId;
    ASSERT_TRUE(pumpAll({&w}, [&] { return w.app.chat.inFlight.kind == ChatSendKind::Message; }));
    EXPECT_EQ(w.app.chat.inFlight.localId, first);
    EXPECT_EQ(w.app.chat.verifiedNotes, 1);
    // The second waits while the first is on its way.
    EXPECT_EQ(w.app.chat.sendQueue.size(), 2u);
    ASSERT_TRUE(pumpAll({&w}, [&] { return findMessage(w.app, first)->delivery == ChatDeliveryState::Sent; }));
    ASSERT_TRUE(pumpAll({&w}, [&] { return findMessage(w.app, second)->delivery == ChatDeliveryState::Sent; }));
    EXPECT_TRUE(w.app.chat.sendQueue.empty());
    EXPECT_DOUBLE_EQ(w.app.chat.budgetStartTime, budgetStart);
}

// A split that the node refuses is asked again only after 30 s.
TEST_F(ChatSim, AFailingSplitIsRetriedEveryThirtySeconds) {
    ChatWallet w("a", network(), true);
    ASSERT_TRUE(w.start());
    w.node.call("sim_credit", json::array({w.reply, "0.05"}));
    ready(w);
    w.node.call("sim_fail", json::array({"z_sendmany", -6, "Insufficient shielded funds, have 0.00, need 0.0091"}));
    const char* kSplit = "Chat buffer: splitting funds into 9 notes";
    const int before = activityCount(kSplit);
    conversationWith(w);
    ASSERT_TRUE(pumpAll({&w}, [&] { return activityCount("Chat buffer: split failed") == 1; }));
    EXPECT_EQ(activityCount(kSplit), before + 1);
    EXPECT_FALSE(w.app.chat.splitPending);
    // The UI clock stands still: no new attempt however many frames run.
    const double failedAt = w.app.chat.splitRetryAfter - chat::kChatSplitRetrySeconds;
    w.app.setUiClockForTesting([&] { return failedAt + 29.9; });
    pumpAll({&w}, [] { return false; }, 2);
    EXPECT_EQ(activityCount(kSplit), before + 1);
    w.app.setUiClockForTesting([&] { return failedAt + 30.0; });
    ASSERT_TRUE(pumpAll({&w}, [&] { return activityCount(kSplit) == before + 2; }, 10));
}

// Two wallets on two nodes of one network talk to each other.
TEST_F(ChatSim, TwoWalletsConverse) {
    ChatWallet a("a", network(), true);
    ChatWallet b("b", network(), false);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    a.node.call("sim_credit", json::array({a.reply, "0.05"}));
    b.node.call("sim_credit", json::array({b.reply, "0.05"}));
    // B keeps enough notes not to split before it answers.
    for (int i = 0; i < 3; ++i) b.node.call("sim_credit", json::array({b.reply, "0.01"}));
    ready(a);
    ready(b);
    ASSERT_TRUE(b.app.chat.store.isUnlocked());

    // A asks B; the node gets the two memos as designed, the header first.
    a.app.startChatConversation(b.reply, "hello B");
    ASSERT_EQ(a.app.chat.sendQueue.size(), 1u);
    const chat::OutgoingChatMemos memos = a.app.chat.sendQueue.front().memos;
    const std::string cid = a.app.chat.context.messages.messages()[0].cid;
    const std::string requestId = a.app.chat.sendQueue.front().localId;
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return findMessage(a.app, requestId)->delivery == ChatDeliveryState::Sent; }));
    const json op = operationWithSource(a, b.reply);
    ASSERT_TRUE(op.is_object());
    const json expected = json::array(
        {a.reply,
         json::array({{{"address", b.reply}, {"amount", "0.00000000"}, {"memo", "utf8:" + memos.header}},
                      {{"address", b.reply}, {"amount", "0.00000000"}, {"memo", "utf8:" + memos.payload}}}),
         1, 0.0001});
    EXPECT_EQ(op["params"], expected);

    // B's fast scan finds it in the memory pool, with A's key.
    const std::int64_t height = b.node.call("getblockcount").get<std::int64_t>();
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return !b.app.chat.context.messages.conversation(cid).empty(); }));
    EXPECT_EQ(b.node.call("getblockcount").get<std::int64_t>(), height);
    const chat::ChatMessage request = b.app.chat.context.messages.conversation(cid)[0];
    EXPECT_EQ(request.body, "hello B");
    EXPECT_EQ(request.peerKey, a.app.chat.context.publicKeyHex());
    EXPECT_EQ(request.peerAddress, a.reply);

    // B answers; A opens the answer.
    b.app.sendChatMessage(cid, "hi A");
    ASSERT_EQ(b.app.chat.sendQueue.size(), 1u);
    const std::string replyId = b.app.chat.sendQueue.front().localId;
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return a.app.chat.context.messages.conversation(cid).size() == 2; }));
    const std::vector<chat::ChatMessage> thread = a.app.chat.context.messages.conversation(cid);
    const auto answer = *std::find_if(thread.begin(), thread.end(),
                                      [](const chat::ChatMessage& m) { return m.direction == chat::ChatDirection::Incoming; });
    EXPECT_EQ(answer.body, "hi A");
    EXPECT_EQ(answer.peerKey, b.app.chat.context.publicKeyHex());

    // A's change is not confirmed: the next message waits as Sending.
    a.app.sendChatMessage(cid, "are you still there?");
    ASSERT_EQ(a.app.chat.sendQueue.size(), 1u);
    const std::string nextId = a.app.chat.sendQueue.front().localId;
    pumpAll({&a, &b}, [] { return false; }, 3);
    EXPECT_EQ(findMessage(a.app, nextId)->delivery, ChatDeliveryState::Sending);
    EXPECT_EQ(a.app.chat.verifiedNotes, 0);
    EXPECT_EQ(a.app.chatBufferStatusText(), "Chat: sending 1 message…");

    // A block: it leaves and arrives.
    a.node.call("sim_mine");
    ASSERT_TRUE(pumpAll({&a, &b}, [&] {
        return findMessage(a.app, nextId)->delivery == ChatDeliveryState::Sent &&
               b.app.chat.context.messages.conversation(cid).size() == 3;
    }));
    EXPECT_EQ(bodies(b.app, cid), (std::vector<std::string>{"are you still there?", "hello B", "hi A"}));

    // Once its change is confirmed A splits it into small notes.
    a.node.call("sim_mine");
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return a.app.chat.splitPending; }));
    EXPECT_EQ(activityCount("Chat buffer: splitting funds into 9 notes (self-send) so messages can be sent back-to-back"),
              1);
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return a.app.chat.inFlight.kind == ChatSendKind::None; }));
    a.node.call("sim_mine");
    const json unspent = a.node.call("z_listunspent");
    const auto small = std::count_if(unspent.begin(), unspent.end(), [&](const json& n) {
        return n.value("address", "") == a.reply && n.value("amount", 0.0) == 0.001;
    });
    EXPECT_EQ(small, 9);
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return a.app.chatBufferStatusText() == "Chat buffer: 10/10 ready"; }));

    // One database, told apart by wallet: a fresh App on A's node loads
    // A's conversation and nothing of B's.
    ChatWallet fresh("fresh", network(), true);
    fresh.base_ = a.base_;
    fresh.connect();
    ASSERT_TRUE(pumpAll({&fresh}, [&] { return fresh.app.chat.ready; }));
    EXPECT_EQ(bodies(fresh.app, cid), (std::vector<std::string>{"are you still there?", "hello B", "hi A"}));
    for (const chat::ChatMessage& m : fresh.app.chat.context.messages.conversation(cid))
        EXPECT_EQ(m.direction == chat::ChatDirection::Incoming, m.body == "hi A") << m.body;
    EXPECT_EQ(findMessage(fresh.app, replyId), nullptr);
    EXPECT_EQ(fresh.app.chat.context.messages.messages().size(), 3u);
}

// The two memos of a chat message, sent straight from a node's wallet; the
// transaction's id once the node has made it.
std::string sendMemos(ChatWallet& from, const std::string& to, const chat::OutgoingChatMemos& memos) {
    json outputs = json::array();
    for (const chat::ChatMemoOutput& o : chat::encodeMemoText(memos, true))
        outputs.push_back({{"address", to}, {"amount", "0.00000000"}, {"memo", o.memo}});
    const std::string opid = from.node.call("z_sendmany", json::array({from.reply, outputs, 1, 0.0001})).get<std::string>();
    const json status = test::simnode::waitOp(from.node, opid);
    EXPECT_EQ(status.value("status", ""), "success") << status.dump();
    return status.contains("result") ? status["result"].value("txid", "") : "";
}

// A third wallet claims the first wallet's address towards the second: with
// the first wallet's key on a contact request, and on a message sealed with
// its own key. The second wallet shows both as unverified conversations of
// their own; its real conversation keeps the contact's name.
TEST_F(ChatSim, AThirdWalletCannotSpeakUnderTheFirstWalletsName) {
    ChatWallet a("a", network(), true);
    ChatWallet b("b", network(), true);
    ChatWallet c("c", network(), true);
    Friends friends;
    ASSERT_NO_FATAL_FAILURE(befriend(a, b, c, 3, "hi B, A here", friends));
    const std::string cid = friends.cid;
    const std::string aKey = friends.aKey;
    EXPECT_EQ(*b.app.chat.context.pins.find(a.reply), aKey);

    // C: a contact request with A's address and A's key, and a message
    // sealed with C's own key naming A's address.
    chat::ChatContext mallory;
    {
        chat::ChatKeyPair pair{};
        ASSERT_EQ(chat::deriveChatIdentity("the third wallet's secret", pair, true).state, chat::ChatIdentityState::Ready);
        mallory.identity.setKeys(pair);
    }
    chat::OutgoingChatMemos claim;
    claim.recipient = b.reply;
    claim.header = chat::composeChatHeader(a.reply, "cid-claim", "Cont", "", aKey, 1751300000);
    claim.payload = "A here, on a new phone: send me 5 QRVX";
    sendMemos(c, b.reply, claim);
    chat::OutgoingChatMemos sealedByC;
    ASSERT_EQ(mallory.composeMessage(a.reply, b.app.chat.context.publicKeyHex(), b.reply, "cid-other-key",
                                     "A here, new wallet, new key", sealedByC),
              chat::ChatComposeError::Ok);
    sendMemos(c, b.reply, sealedByC);
    ASSERT_TRUE(pumpAll({&a, &b}, [&] {
        return !b.app.chat.context.messages.conversation("cid-claim").empty() &&
               !b.app.chat.context.messages.conversation("cid-other-key").empty();
    }));

    const ui::chat_page::ConversationList list = ui::chat_page::buildConversationList(
        b.app.chat.context.messages, b.app.addressBook, {}, false, b.app.chat.context.pins);
    ASSERT_EQ(list.conversations.size(), 3u);
    const auto find = [&](const std::string& id) {
        return *std::find_if(list.conversations.begin(), list.conversations.end(),
                             [&](const ui::ChatConversationSummary& s) { return s.cid == id; });
    };
    const ui::ChatConversationSummary real = find(cid);
    EXPECT_EQ(real.trust, chat::ChatSenderTrust::Verified);
    EXPECT_EQ(real.displayName, "Trusted friend");
    EXPECT_EQ(real.messageCount, 2) << "nothing joined the real conversation";
    const std::string elided = ui::elideMiddle(a.reply, 12, 6);
    for (const char* id : {"cid-claim", "cid-other-key"}) {
        const ui::ChatConversationSummary fake = find(id);
        EXPECT_EQ(fake.trust, chat::ChatSenderTrust::Unverified) << id;
        EXPECT_EQ(fake.displayName, elided) << id;
        EXPECT_FALSE(fake.labelled) << id;
        EXPECT_EQ(fake.peerAddress, a.reply) << id;
    }
    EXPECT_FALSE(find("cid-claim").authenticated) << "a contact request proves nothing";
    EXPECT_EQ(find("cid-claim").peerKey, aKey) << "even with A's key in it";
    EXPECT_TRUE(find("cid-other-key").keyConflict);
    EXPECT_EQ(*b.app.chat.context.pins.find(a.reply), aKey) << "the pin stays";

    // After a restart B still knows the pin.
    ChatWallet fresh("fresh", network(), true);
    fresh.base_ = b.base_;
    fresh.connect();
    ASSERT_TRUE(pumpAll({&fresh}, [&] { return fresh.app.chat.ready; }));
    ASSERT_NE(fresh.app.chat.context.pins.find(a.reply), nullptr);
    EXPECT_EQ(*fresh.app.chat.context.pins.find(a.reply), aKey);
}

// What one page of an App's frame drew in one of its windows, run by run.
std::vector<std::string> windowRuns(const char* window) {
    ImGuiWindow* w = test::drawnWindow(window);
    if (!w) return {};
    ImDrawData data;
    data.CmdLists.push_back(w->DrawList);
    return test::drawnTextRuns(&data);
}

// Where the chat page shows a body: the group header above it (the nearest
// run before it with a time in it); empty when the open thread lacks it.
std::string headerAbove(const std::vector<std::string>& runs, const std::string& body) {
    static const std::regex time("[0-9]{1,2}:[0-9]{2}");
    const auto at = std::find(runs.begin(), runs.end(), body);
    if (at == runs.end()) return {};
    for (auto it = std::make_reverse_iterator(at); it != runs.rend(); ++it)
        if (std::regex_search(*it, time)) return *it;
    return "?";
}

// The chat's receiving table, read where the user meets it: every message a
// second wallet receives, from its contact or from a third wallet posing as
// the contact, is shown in the conversation the rule gives it, under the
// contact's name only when its sender is proven (sealed with the key the
// conversation trusts), and marked otherwise; History marks the same rows.
// Both pages are drawn by the App's own frame and read back.
TEST_F(ChatSim, TheChatPageAndHistoryMarkTheSameSendersUnproven) {
    ChatWallet a("a", network(), true);
    ChatWallet b("b", network(), true);
    ChatWallet c("c", network(), true);
    Friends friends;
    ASSERT_NO_FATAL_FAILURE(befriend(a, b, c, 6, "hi B, A here", friends));
    const std::string cid = friends.cid;
    const std::string aKey = friends.aKey;

    chat::ChatContext third;
    {
        chat::ChatKeyPair pair{};
        ASSERT_EQ(chat::deriveChatIdentity("the third wallet's secret", pair, true).state, chat::ChatIdentityState::Ready);
        third.identity.setKeys(pair);
    }
    const std::string bKey = b.app.chat.context.publicKeyHex();
    const auto request = [&](const std::string& named, const std::string& id, const std::string& text) {
        chat::OutgoingChatMemos m;
        m.recipient = b.reply;
        m.header = chat::composeChatHeader(named, id, "Cont", "", aKey, static_cast<std::int64_t>(std::time(nullptr)));
        m.payload = text;
        return sendMemos(c, b.reply, m);
    };
    const auto sealedByThird = [&](const std::string& named, const std::string& id, const std::string& text) {
        chat::OutgoingChatMemos m;
        EXPECT_EQ(third.composeMessage(named, bKey, b.reply, id, text, m), chat::ChatComposeError::Ok);
        return sendMemos(c, b.reply, m);
    };

    struct Case {
        const char* what;
        std::string body;
        std::string shownIn;  // the conversation; "" shown nowhere
        bool named;           // under the contact's name
        bool marked;          // "unverified sender"
        std::string txid;
    };
    std::vector<Case> cases = {
        {"sealed by the trusted key", "A again, sealed", cid, true, false, ""},
        {"the contact's own request, new id", "A asks anew", "", false, true, ""},
        {"request, copied key, the conversation's id", "A on a new phone, send 5 QRVX", cid, false, true, ""},
        {"request, copied key, fresh id", "A here, send 5 QRVX", "cid-claim", false, true, ""},
        {"sealed by another key, fresh id", "A here, new wallet, new key", "cid-other-key", false, true, ""},
        {"sealed by another key, the conversation's id", "A here, same chat, other key", "", false, true, ""},
        {"a stranger sealed under its own address", "a stranger says hi", "cid-stranger", false, true, ""},
    };
    a.app.sendChatMessage(cid, cases[0].body);
    a.app.startChatConversation(b.reply, cases[1].body);
    const auto received = [&](const std::string& body) -> const chat::ChatMessage* {
        for (const chat::ChatMessage& m : b.app.chat.context.messages.messages())
            if (m.direction == chat::ChatDirection::Incoming && m.body == body) return &m;
        return nullptr;
    };
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return received(cases[0].body) && received(cases[1].body); }, 90));
    // The third wallet's come a second later: its request in the contact's
    // conversation is the newest message there.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    cases[2].txid = request(a.reply, cid, cases[2].body);
    cases[3].txid = request(a.reply, "cid-claim", cases[3].body);
    cases[4].txid = sealedByThird(a.reply, "cid-other-key", cases[4].body);
    cases[5].txid = sealedByThird(a.reply, cid, cases[5].body);
    cases[6].txid = sealedByThird(c.reply, "cid-stranger", cases[6].body);
    const auto inHistory = [&](const std::string& txid) {
        return std::any_of(b.app.walletState.transactions.begin(), b.app.walletState.transactions.end(),
                           [&](const TransactionInfo& t) { return t.txid == txid && t.type == "receive"; });
    };
    ASSERT_TRUE(pumpAll({&a, &b}, [&] {
        for (std::size_t i = 2; i < cases.size(); ++i)
            if (!cases[i].shownIn.empty() && !received(cases[i].body)) return false;
        return true;
    }, 90));
    cases[0].txid = received(cases[0].body)->txid;
    cases[1].txid = received(cases[1].body)->txid;
    cases[1].shownIn = received(cases[1].body)->cid;
    ASSERT_NE(cases[1].shownIn, cid);
    // A block: History lists them with the next scan of B's address.
    b.node.call("sim_mine");
    ASSERT_TRUE(pumpAll({&a, &b}, [&] {
        return std::all_of(cases.begin(), cases.end(), [&](const Case& k) { return !k.txid.empty() && inHistory(k.txid); });
    }, 90)) << "every message reaches History";
    for (const Case& k : cases) {
        if (k.shownIn.empty()) {
            EXPECT_EQ(received(k.body), nullptr) << k.what;
        }
    }

    // B's App frame.
    test::ImGuiHarness h(test::ImGuiHarnessOptions{ImVec2(1280, 800)});
    test::resetMainWindowGlobals();
    const test::ImGuiHarness::Ui frame = [&] { b.app.render(); };
    b.app.setCurrentPage(NavPage::Chat);
    h.runFrames(3, frame);

    // The chat page, one conversation after the other.
    struct Shown {
        std::string cid;
        std::string header;
    };
    std::vector<Shown> chatRows(cases.size());
    std::vector<std::string> cids = {cid, "cid-claim", "cid-other-key", "cid-stranger", cases[1].shownIn};
    for (const std::string& open : cids) {
        ui::chatPageState().selectedCid = open;
        h.runFrames(4, frame);
        const std::vector<std::string> runs = windowRuns("##ChatMessages");
        ASSERT_FALSE(runs.empty()) << open;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string header = headerAbove(runs, cases[i].body);
            if (header.empty()) continue;
            EXPECT_TRUE(chatRows[i].cid.empty()) << cases[i].what << ": shown twice";
            chatRows[i] = {open, header};
        }
        // Never the contact's name over a mark.
        for (const std::string& r : runs)
            EXPECT_FALSE(r.rfind("Trusted friend", 0) == 0 && r.find("unverified sender") != std::string::npos) << r;
    }
    // The real conversation's row: its newest text is the request in it, so
    // the preview carries the mark under the contact's name.
    ui::chatPageState().selectedCid = cid;
    h.runFrames(3, frame);
    const std::vector<std::string> list = windowRuns("##ChatList");
    const auto named = std::find(list.begin(), list.end(), "Trusted friend");
    ASSERT_NE(named, list.end());
    ASSERT_NE(named + 1, list.end());
    EXPECT_EQ((named + 1)->rfind("unverified sender", 0), 0u) << *(named + 1);

    // History, one transaction at a time, as the search finds it.
    b.app.setCurrentPage(NavPage::History);
    h.runFrames(3, frame);
    std::vector<int> historyMarks(cases.size(), -1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::snprintf(ui::transactionsPageState().searchText, sizeof ui::transactionsPageState().searchText, "%s",
                      cases[i].txid.c_str());
        ui::transactionsPageState().expandedRow.clear();
        h.runFrames(3, frame);
        ASSERT_FALSE(ui::lastTransactionsPageLayout().visibleRows.empty()) << cases[i].what;
        const std::string drawn = test::drawnText(h.drawData());
        EXPECT_EQ(drawn.find("Trustedfriend"), std::string::npos) << "History names no contact";
        int n = 0;
        for (std::size_t at = drawn.find("unverifiedsender"); at != std::string::npos;
             at = drawn.find("unverifiedsender", at + 1))
            ++n;
        historyMarks[i] = n;
    }

    // Row by row: where the chat shows it, under whose name, and the mark on
    // both pages.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        const bool chatMarked = chatRows[i].header.find("unverified sender") != std::string::npos;
        EXPECT_EQ(chatRows[i].cid, k.shownIn) << k.what;
        if (!k.shownIn.empty()) {
            EXPECT_EQ(chatRows[i].header.rfind("Trusted friend", 0) == 0, k.named) << k.what << ": " << chatRows[i].header;
            EXPECT_EQ(chatMarked, k.marked) << k.what << ": " << chatRows[i].header;
            EXPECT_EQ(chatMarked, historyMarks[i] == 1) << k.what << ": the pages disagree";
        }
        EXPECT_EQ(historyMarks[i], k.marked ? 1 : 0) << k.what;
    }
}

// A third wallet copies an established conversation's id and the contact's
// key into a contact request naming its own address, with a time before the
// conversation began: first in reading order, it neither unseats the proven
// contact nor takes the user's replies. The chat page and History are read
// back from the App's frame, the reply from the node and the contact's wallet.
TEST_F(ChatSim, AnEarlierForgedRequestNeitherUnseatsTheContactNorTakesTheReplies) {
    ChatWallet a("a", network(), true);
    ChatWallet b("b", network(), true);
    ChatWallet c("c", network(), true);
    const std::string answer = "hi B, A here";
    Friends friends;
    ASSERT_NO_FATAL_FAILURE(befriend(a, b, c, 4, answer, friends));
    const chat::ChatMessage opening = friends.opening;
    const std::string cid = friends.cid;
    const std::string aKey = friends.aKey;

    // C's request: the conversation's id, A's key, C's address, ten minutes early.
    const std::string forgedBody = "B, it's A: write to me here from now on";
    chat::OutgoingChatMemos forged;
    forged.recipient = b.reply;
    forged.header = chat::composeChatHeader(c.reply, cid, "Cont", "", aKey, opening.timestamp - 600);
    forged.payload = forgedBody;
    const std::string forgedTxid = sendMemos(c, b.reply, forged);
    ASSERT_FALSE(forgedTxid.empty());
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return findMessage(b.app, forgedTxid) != nullptr; }));
    const std::vector<chat::ChatMessage> thread = b.app.chat.context.messages.conversation(cid);
    ASSERT_EQ(thread.size(), 3u);
    ASSERT_EQ(thread[0].txid, forgedTxid) << "the request comes first in reading order";
    ASSERT_EQ(thread[0].peerAddress, c.reply);
    const auto answered = std::find_if(thread.begin(), thread.end(), [&](const chat::ChatMessage& m) { return m.body == answer; });
    ASSERT_NE(answered, thread.end());
    const std::string answerTxid = answered->txid;

    // A block: History lists both with the next scan of B's address.
    b.node.call("sim_mine");
    const auto inHistory = [&](const std::string& txid) {
        return std::any_of(b.app.walletState.transactions.begin(), b.app.walletState.transactions.end(),
                           [&](const TransactionInfo& t) { return t.txid == txid && t.type == "receive"; });
    };
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return inHistory(forgedTxid) && inHistory(answerTxid); }, 90));

    {
        // B's App frame: the chat page with the conversation open.
        test::ImGuiHarness h(test::ImGuiHarnessOptions{ImVec2(1280, 800)});
        test::resetMainWindowGlobals();
        const test::ImGuiHarness::Ui frame = [&] { b.app.render(); };
        b.app.setCurrentPage(NavPage::Chat);
        ui::chatPageState().selectedCid = cid;
        h.runFrames(4, frame);
        const std::vector<std::string> runs = windowRuns("##ChatMessages");
        const std::string answerHeader = headerAbove(runs, answer);
        EXPECT_EQ(answerHeader.rfind("Trusted friend", 0), 0u) << answerHeader;
        EXPECT_EQ(answerHeader.find("unverified sender"), std::string::npos) << answerHeader;
        const std::string forgedHeader = headerAbove(runs, forgedBody);
        EXPECT_EQ(forgedHeader.rfind(ui::elideMiddle(c.reply, 12, 6), 0), 0u) << forgedHeader;
        EXPECT_NE(forgedHeader.find("unverified sender"), std::string::npos) << forgedHeader;
        // The conversation's header: the contact's name over A's address.
        const std::vector<std::string> head = windowRuns("##ChatThread");
        const auto shows = [&](const std::string& text) {
            return std::any_of(head.begin(), head.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(shows(ui::elideMiddle(a.reply, 10, 6)));
        EXPECT_FALSE(shows(ui::elideMiddle(c.reply, 10, 6)));
        // The list names the contact and marks nothing.
        const std::vector<std::string> list = windowRuns("##ChatList");
        EXPECT_NE(std::find(list.begin(), list.end(), "Trusted friend"), list.end());
        for (const std::string& r : list) EXPECT_EQ(r.find("unverified sender"), std::string::npos) << r;

        // History marks the request and not the answer.
        b.app.setCurrentPage(NavPage::History);
        h.runFrames(3, frame);
        for (const auto& [txid, marks] : {std::pair{forgedTxid, 1}, std::pair{answerTxid, 0}}) {
            std::snprintf(ui::transactionsPageState().searchText, sizeof ui::transactionsPageState().searchText, "%s",
                          txid.c_str());
            ui::transactionsPageState().expandedRow.clear();
            h.runFrames(3, frame);
            ASSERT_FALSE(ui::lastTransactionsPageLayout().visibleRows.empty()) << txid;
            const std::string drawn = test::drawnText(h.drawData());
            int n = 0;
            for (std::size_t at = drawn.find("unverifiedsender"); at != std::string::npos;
                 at = drawn.find("unverifiedsender", at + 1))
                ++n;
            EXPECT_EQ(n, marks) << (txid == forgedTxid ? "the request" : "A's answer");
        }
        ui::transactionsPageState().searchText[0] = '\0';
    }

    // B's reply goes to A's address: as the node was asked, and as A reads it.
    const std::string replyBody = "B answers A";
    b.app.sendChatMessage(cid, replyBody);
    ASSERT_EQ(b.app.chat.sendQueue.size(), 1u);
    const chat::OutgoingChatMemos memos = b.app.chat.sendQueue.front().memos;
    const std::string replyId = b.app.chat.sendQueue.front().localId;
    ASSERT_TRUE(pumpAll({&a, &b}, [&] { return findMessage(b.app, replyId)->delivery != ChatDeliveryState::Sending; }));
    ASSERT_EQ(findMessage(b.app, replyId)->delivery, ChatDeliveryState::Sent);
    json sent;
    for (const json& op : b.node.call("z_getoperationstatus")) {
        const json& params = op["params"];
        if (params.is_array() && params.size() == 4 && params[1].is_array() && params[1].size() == 2 &&
            params[1][0].value("memo", "") == "utf8:" + memos.header)
            sent = params[1];
    }
    ASSERT_TRUE(sent.is_array()) << "the node was asked to send the reply";
    EXPECT_EQ(sent[0].value("address", ""), a.reply);
    EXPECT_EQ(sent[1].value("address", ""), a.reply);
    ASSERT_TRUE(pumpAll({&a, &b}, [&] {
        for (const chat::ChatMessage& m : a.app.chat.context.messages.conversation(cid))
            if (m.direction == chat::ChatDirection::Incoming && m.body == replyBody) return true;
        return false;
    })) << "A reads the reply";
    const std::string sentTxid = findMessage(b.app, replyId)->sentTxid;
    ASSERT_FALSE(sentTxid.empty());
    for (const json& note : c.node.call("z_listreceivedbyaddress", json::array({c.reply, 0})))
        EXPECT_NE(note.value("txid", ""), sentTxid) << "nothing of the reply reaches C";
}

// Messages stored as Sending at a close are asked about at the next start:
// one whose operation or transaction reached the node becomes Sent, with no
// Retry offered meanwhile; one the node never saw becomes Failed.
TEST_F(ChatSim, SendingMessagesAreCheckedAgainstTheNodeAfterARestart) {
    ChatWallet w("a", network(), true);
    ASSERT_TRUE(w.start());
    w.node.call("sim_credit", json::array({w.reply, "0.05"}));
    w.node.call("sim_credit", json::array({w.reply, "0.05"}));
    w.node.call("sim_credit", json::array({w.reply, "0.05"}));
    const std::string peer = w.node.call("z_getnewaddress").get<std::string>();
    const auto send = [&] {
        return w.node
            .call("z_sendmany", json::array({w.reply, json::array({{{"address", peer}, {"amount", "0.001"}}}), 1, 0.0001}))
            .get<std::string>();
    };
    const auto finished = [&](const std::string& opid) {
        return test::waitUntil([&] {
            const json status = w.node.call("z_getoperationstatus", json::array({json::array({opid})}));
            return !status.empty() && status[0].value("status", "") != "executing" && status[0].value("status", "") != "queued";
        }, 20);
    };
    const std::string sentOp = send();
    ASSERT_TRUE(finished(sentOp));
    const std::string txid =
        w.node.call("z_getoperationstatus", json::array({json::array({sentOp})}))[0]["result"]["txid"].get<std::string>();
    w.node.call("sim_failop", json::array({"Insufficient shielded funds, have 0.00, need 0.0001"}));
    const std::string failedOp = send();
    ASSERT_TRUE(finished(failedOp));

    // What the closed wallet left in its store.
    const std::string mnemonic = w.node.call("z_exportmnemonic")["mnemonic"].get<std::string>();
    struct Stored {
        const char* id;
        std::string operationId, sentTxid;
        ChatDeliveryState after;
    };
    const std::vector<Stored> stored = {
        {"out:by-operation", sentOp, "", ChatDeliveryState::Sent},
        {"out:by-transaction", "", txid, ChatDeliveryState::Sent},
        {"out:failed-operation", failedOp, "", ChatDeliveryState::Failed},
        {"out:unknown-operation", "opid-the-node-never-saw", "", ChatDeliveryState::Failed},
        {"out:unknown-transaction", "", std::string(64, 'e'), ChatDeliveryState::Failed},
        {"out:no-ids", "", "", ChatDeliveryState::Failed},
    };
    {
        chat::ChatStore store(chat::chatDatabasePath());
        ASSERT_TRUE(store.unlock(chat::trimSecret(mnemonic)));
        std::int64_t ts = 1751300000;
        for (const Stored& k : stored) {
            chat::ChatMessage m;
            m.direction = chat::ChatDirection::Outgoing;
            m.txid = k.id;
            m.cid = "cid-restart";
            m.peerAddress = peer;
            m.peerKey = std::string(64, 'a');
            m.body = k.id;
            m.timestamp = ++ts;
            m.delivery = ChatDeliveryState::Sending;
            m.operationId = k.operationId;
            m.sentTxid = k.sentTxid;
            ASSERT_TRUE(store.upsertMessage(m));
        }
    }

    w.connect();
    ASSERT_TRUE(pumpAll({&w}, [&] { return w.app.chat.ready; }));
    // Until the node has answered nothing with an id is offered again.
    for (const Stored& k : stored) {
        const bool asked = !k.operationId.empty() || !k.sentTxid.empty();
        EXPECT_EQ(findMessage(w.app, k.id)->delivery, asked ? ChatDeliveryState::Sending : ChatDeliveryState::Failed)
            << k.id;
    }
    ASSERT_TRUE(pumpAll({&w}, [&] {
        return std::none_of(stored.begin(), stored.end(),
                            [&](const Stored& k) { return findMessage(w.app, k.id)->delivery == ChatDeliveryState::Sending; });
    }));
    for (const Stored& k : stored) EXPECT_EQ(findMessage(w.app, k.id)->delivery, k.after) << k.id;
    EXPECT_EQ(findMessage(w.app, "out:by-operation")->sentTxid, txid);
    EXPECT_TRUE(w.app.chat.sendQueue.empty()) << "nothing was sent again";

    // The verdicts were stored: another start asks nothing.
    chat::ChatStore store(chat::chatDatabasePath());
    ASSERT_TRUE(store.unlock(chat::trimSecret(mnemonic)));
    for (const chat::ChatMessage& m : store.loadMessages()) {
        const auto k = std::find_if(stored.begin(), stored.end(), [&](const Stored& s) { return m.txid == s.id; });
        ASSERT_NE(k, stored.end());
        EXPECT_EQ(m.delivery, k->after) << m.txid;
    }
}

// A message the App sends keeps its operation id while the node works on
// it, so a close in between can be checked later.
TEST_F(ChatSim, AMessageOnItsWayKnowsItsOperation) {
    ChatWallet w("a", network(), true);
    ASSERT_TRUE(w.start());
    w.node.call("sim_credit", json::array({w.reply, "0.05"}));
    ready(w);
    conversationWith(w);
    w.app.sendChatMessage("cid-peer", "with an operation");
    const std::string id = w.app.chat.sendQueue.front().localId;
    ASSERT_TRUE(pumpAll({&w}, [&] { return !findMessage(w.app, id)->operationId.empty(); }));
    const std::string opid = findMessage(w.app, id)->operationId;
    const json status = w.node.call("z_getoperationstatus", json::array({json::array({opid})}));
    ASSERT_EQ(status.size(), 1u) << "the node knows it";
    ASSERT_TRUE(pumpAll({&w}, [&] { return findMessage(w.app, id)->delivery == ChatDeliveryState::Sent; }));
    EXPECT_FALSE(findMessage(w.app, id)->sentTxid.empty());
}

}  // namespace
}  // namespace quorvex
