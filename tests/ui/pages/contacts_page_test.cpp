// The contacts page: its rules by tables, the avatar texture cache with a
// fake decoder and uploader, then the page in a headless ImGui.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "../harness/imgui_harness.h"
#include "app/app.h"
#include "ui/pages/contacts/contact_avatars.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/contacts/contacts_page.h"
#include "ui/pages/contacts/contacts_rules.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace cr = quorvex::ui::contacts;

const std::string kOwnKey = "w:0123456789abcdef0123456789abcdef";
const std::string kOtherKey = "w:ffffffffffffffffffffffffffffffff";

// Builds an entry in the field order label, address, notes, scope, avatar. The default scope
// "global" is shown for every wallet, as the scope table below checks.
AddressBookEntry entry(std::string label, std::string address, std::string notes = "", std::string scope = "global",
                       std::string avatar = "") {
    return {std::move(label), std::move(address), std::move(notes), std::move(scope), std::move(avatar)};
}

// ---- rules ----

TEST(ContactsRules, SearchLooksAtLabelAddressAndNotesInAnyCase) {
    // Only index 3 lacks "abc" in any case. Index 0 has it in the label, index 1 in the address
    // and index 2 in the notes.
    const std::vector<AddressBookEntry> book = {
        entry("xabcx", "t1aaaa"), entry("plain", "zs1xxABCyy"), entry("other", "t1bbbb", "has AbC inside"),
        entry("nothing", "t1cccc", "notes"),
    };
    // The result holds indices into the book in book order, not copies of the entries.
    EXPECT_EQ(cr::filterEntries(book, "ABC", "", {}), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(cr::filterEntries(book, "", "", {}), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_TRUE(cr::filterEntries(book, "zzz", "", {}).empty());
}

TEST(ContactsRules, ScopeRule) {
    // The keys of the wallets the index knows.
    const std::vector<std::string> both = {kOwnKey, kOtherKey};
    const std::vector<std::string> ownOnly = {kOwnKey};
    struct Case {
        const char* scope;
        std::string key;
        std::vector<std::string> known;
        bool shown;
    };
    // Scopes "global", empty and text not shaped like a key are shown for any active wallet key,
    // including none. A key scope is hidden while the index knows that key and it differs from the
    // active key. Once the index no longer lists it, the contact is shown again.
    const Case cases[] = {
        {"global", kOwnKey, both, true},         {"", kOwnKey, both, true},
        {"legacy text", kOwnKey, both, true},    {kOwnKey.c_str(), kOwnKey, both, true},
        {kOtherKey.c_str(), kOwnKey, both, false}, {kOtherKey.c_str(), "", both, false},
        {"global", "", both, true},
        // The index no longer knows the wallet of the key: the contact stays in reach.
        {kOtherKey.c_str(), kOwnKey, ownOnly, true}, {kOtherKey.c_str(), "", {}, true},
        {kOwnKey.c_str(), kOwnKey, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cr::scopeVisible(c.scope, c.key, c.known), c.shown) << c.scope << " / " << c.key << " / " << c.known.size();
}

TEST(ContactsRules, OrderIsStableByLowerCasedLabelOrByATableColumn) {
    const std::vector<AddressBookEntry> book = {
        entry("beta", "t1c", "n2"), entry("Alpha", "t1a", "n3"), entry("alpha", "t1B", "n1"), entry("", "t1d"),
    };
    std::vector<std::int64_t> order = {0, 1, 2, 3};
    // Lower-cased labels: the empty label (3) sorts first. "Alpha" (1) and "alpha" (2) compare
    // equal and keep book order, then "beta" (0).
    cr::orderByLabel(order, book);
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 1, 2, 0})) << "equal labels keep book order";
    order = {0, 1, 2, 3};
    // Column 1 is the address, lower-cased: t1c, t1a, t1b, t1d. Descending gives t1d (3), t1c (0),
    // t1b (2), t1a (1).
    cr::orderByColumn(order, book, 1, true);
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 0, 2, 1})) << "address descending, lower-cased";
    order = {0, 1, 2, 3};
    // Column 2 is the notes: n2, n3, n1 and an empty note. Ascending puts the empty note (3)
    // first, then n1 (2), n2 (0), n3 (1).
    cr::orderByColumn(order, book, 2, false);
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 2, 0, 1})) << "notes ascending";
}

// The shown order is built again only when something it depends on
// changed; a frame of an unchanged book walks nothing.
TEST(ContactsRules, TheShownOrderIsBuiltOnlyWhenItsKeyChanges) {
    AddressBook book;
    book.savesHeld = true;  // the file is not what this is about
    // Entry 0 is scoped to the other wallet, so it is hidden while the own key is active and the
    // index knows both keys.
    book.entries = {entry("beta", "t1b", "", kOtherKey), entry("Alpha", "t1a"), entry("gamma", "t1g", "pays rent")};
    cr::ContactsView view;
    std::vector<std::string> known = {kOwnKey, kOtherKey};
    // Captures book and known by reference, so the edits made by later cases reach every key built
    // afterwards.
    const auto key = [&](std::string_view search, const std::string& wallet, int column, bool desc) {
        return cr::viewKey(book, search, wallet, known, column, desc);
    };
    // update returns true only when it rebuilt the order. The first call always builds, because
    // the view has no key yet.
    EXPECT_TRUE(view.update(book.entries, key("", kOwnKey, 0, false)));
    EXPECT_EQ(view.order(), (std::vector<std::int64_t>{1, 2})) << "by label, the other wallet's contact hidden";
    EXPECT_FALSE(view.update(book.entries, key("", kOwnKey, 0, false)));

    struct Case {
        const char* change;
        std::function<void()> apply;
        std::function<cr::ContactsViewKey()> next;
        std::vector<std::int64_t> order;
    };
    // Each case changes one input. "RENT" matches the notes "pays rent" of entry 2. Under the
    // other wallet all three show by label: Alpha, beta, gamma. Column 1 descending sorts
    // addresses t1g, t1b, t1a. Column -1 keeps book order. The last case assigns entries directly,
    // with the same key arguments as the case before, and the view must still rebuild.
    const std::vector<Case> cases = {
        {"search", [] {}, [&] { return key("RENT", kOwnKey, 0, false); }, {2}},
        {"wallet", [] {}, [&] { return key("", kOtherKey, 0, false); }, {1, 0, 2}},
        {"column", [] {}, [&] { return key("", kOtherKey, 1, true); }, {2, 0, 1}},
        {"book order", [] {}, [&] { return key("", kOtherKey, -1, false); }, {0, 1, 2}},
        {"the index forgets the other wallet", [&] { known = {kOwnKey}; },
         [&] { return key("", kOwnKey, 0, false); }, {1, 0, 2}},
        {"a change through the book", [&] { book.remove(0); }, [&] { return key("", kOtherKey, -1, false); }, {0, 1}},
        {"a book replaced in memory", [&] { book.entries = {entry("x", "t1x"), entry("y", "t1y")}; },
         [&] { return key("", kOtherKey, -1, false); }, {0, 1}},
    };
    // Each case is applied before its key is built. A second update with the same key must report
    // no rebuild.
    for (const Case& c : cases) {
        c.apply();
        EXPECT_TRUE(view.update(book.entries, c.next())) << c.change;
        EXPECT_EQ(view.order(), c.order) << c.change;
        EXPECT_FALSE(view.update(book.entries, c.next())) << c.change << ": once";
    }
    // One build for the first update plus one for each case: 8 in all.
    EXPECT_EQ(view.builds(), 1 + static_cast<int>(cases.size()));
}

TEST(ContactsRules, ArrowKeysWalkTheShownOrder) {
    const std::vector<std::int64_t> order = {4, 1, 7};
    struct Case {
        std::int64_t selected;
        bool down;
        std::int64_t next;
    };
    // With no selection (-1), or a selection missing from the order (9), either arrow picks the
    // first shown entry (4). Down at the last entry (7) and Up at the first (4) stay put.
    const Case cases[] = {{-1, true, 4}, {-1, false, 4}, {9, true, 4}, {4, true, 1},
                          {7, true, 7},  {1, false, 4},  {4, false, 4}};
    for (const Case& c : cases) EXPECT_EQ(cr::arrowStep(order, c.selected, c.down), c.next) << c.selected;
    // An empty order yields -1, no selection, whatever was selected.
    EXPECT_EQ(cr::arrowStep({}, 3, true), -1);
}

TEST(ContactsRules, ShortenedAddressLoop) {
    // One pixel per character; the ellipsis is one character.
    auto width = [](const std::string& t) {
        float n = 0;
        for (const unsigned char c : t) n += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return n;
    };
    const std::string a = "t1abcdefghijklmnopqrstuvwxyz0123456789AB";  // 40 bytes
    ASSERT_EQ(a.size(), 40u);
    struct Case {
        const char* name;
        std::string address;
        float room;
        int front, back;
        std::string shown;
    };
    // The front and back counts are the least the loop keeps. Room 21 with 5/5 gives 10 + ellipsis
    // + 10 = 21. With 10/10 that width already exceeds the room, so the result falls back to head
    // "..." tail. Room 20 cannot split evenly, so the head loses a character: 9 + 1 + 10. Room 0
    // gives 5 + "..." + 5. The 12-character address comes back whole even at room 6.
    const Case cases[] = {
        {"fits whole", a, 40, 5, 5, a},
        {"no room: head...tail", a, 0, 5, 5, a.substr(0, 5) + "..." + a.substr(35)},
        {"short address: head...tail", "t1abcdefghij", 6, 5, 5, "t1abcdefghij"},
        {"the loop meets the room", a, 21, 5, 5, a.substr(0, 10) + "\xE2\x80\xA6" + a.substr(30)},
        {"the loop runs down to head...tail", a, 21, 10, 10, a.substr(0, 10) + "..." + a.substr(30)},
        {"odd room cuts the head first", a, 20, 2, 2, a.substr(0, 9) + "\xE2\x80\xA6" + a.substr(30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cr::shortenRowAddress(c.address, c.room, c.front, c.back, width), c.shown) << c.name;
}

TEST(ContactsRules, AvatarSpecs) {
    struct Case {
        const char* spec;
        cr::AvatarKind kind;
        const char* name;
    };
    // "icon:" needs a known icon name. "img:" needs a bare file name: empty names, "../" and
    // absolute paths fall back to a badge. So does any other prefix.
    const Case cases[] = {
        {"", cr::AvatarKind::Badge, ""},
        {"icon:account_balance", cr::AvatarKind::Icon, "account_balance"},
        {"icon:pickaxe", cr::AvatarKind::Icon, "pickaxe"},
        {"icon:no_such_icon", cr::AvatarKind::Badge, ""},
        {"icon:", cr::AvatarKind::Badge, ""},
        {"img:cat-1f258f65.png", cr::AvatarKind::Image, "cat-1f258f65.png"},
        {"img:", cr::AvatarKind::Badge, ""},
        {"img:../secret.png", cr::AvatarKind::Badge, ""},
        {"img:/home/user/cat.png", cr::AvatarKind::Badge, ""},
        {"emoji:cat", cr::AvatarKind::Badge, ""},
    };
    for (const Case& c : cases) {
        const cr::AvatarSpec s = cr::parseAvatarSpec(c.spec);
        EXPECT_EQ(s.kind, c.kind) << c.spec;
        EXPECT_EQ(s.name, c.name) << c.spec;
    }
    // A valid image spec maps to a file in the avatar folder. A rejected spec maps to the empty
    // string.
    EXPECT_EQ(contactAvatarPath("img:cat.png"), contactAvatarFolder() + "/cat.png");
    EXPECT_EQ(contactAvatarPath("img:../cat.png"), "");
}

TEST(ContactsRules, FrameByTime) {
    const std::vector<float> d = {0.1f, 0.2f, 0.3f};
    struct Case {
        std::vector<float> delays;
        float total;
        bool animate;
        double time;
        int index;
        bool redraw;
    };
    // Delays 0.1, 0.2 and 0.3 sum to 0.6. At 0.15 s the first delay has passed, so frame 1 shows.
    // At 0.35 s frame 2 shows. 0.65 s wraps to 0.05, so frame 0 shows. No animation, a single
    // frame or a zero total shows frame 0 with no redraw. No frames at all gives index -1.
    const Case cases[] = {
        {d, 0.6f, true, 0.0, 0, true},  {d, 0.6f, true, 0.05, 0, true}, {d, 0.6f, true, 0.15, 1, true},
        {d, 0.6f, true, 0.35, 2, true}, {d, 0.6f, true, 0.65, 0, true}, {d, 0.6f, false, 0.35, 0, false},
        {{0.5f}, 0.5f, true, 0.3, 0, false}, {{0.0f, 0.0f}, 0.0f, true, 0.3, 0, false}, {{}, 0.0f, true, 0.0, -1, false},
    };
    for (const Case& c : cases) {
        const cr::FramePick p = cr::pickFrame(c.delays, c.total, c.animate, c.time);
        EXPECT_EQ(p.index, c.index) << c.time;
        EXPECT_EQ(p.redraw, c.redraw) << c.time;
    }
}

TEST(ContactsRules, BadgeColoursFollowTheBackground) {
    struct Case {
        ImU32 background;
        bool shielded;
        ImU32 badge;
    };
    // Light backgrounds get the darker green (shielded) or amber. Dark backgrounds get the lighter
    // pair.
    const Case cases[] = {
        {IM_COL32(250, 250, 250, 255), true, IM_COL32(26, 140, 97, 255)},
        {IM_COL32(250, 250, 250, 255), false, IM_COL32(184, 122, 13, 255)},
        {IM_COL32(18, 18, 24, 255), true, IM_COL32(89, 204, 153, 255)},
        {IM_COL32(18, 18, 24, 255), false, IM_COL32(242, 184, 77, 255)},
        {IM_COL32(128, 128, 128, 255), true, IM_COL32(26, 140, 97, 255)},  // luminance 0.502: light
    };
    for (const Case& c : cases)
        EXPECT_EQ(contactBadgeColor(c.shielded, cr::isLightColour(c.background)), c.badge) << std::hex << c.background;
}

TEST(ContactsRules, StoredChoicesAndListScale) {
    // Stored view choices outside the tested range (3, -1) fall back to 0. The list scale is
    // clamped to 0.8 to 1.5.
    EXPECT_EQ(cr::storedChoice(2), 2);
    EXPECT_EQ(cr::storedChoice(3), 0);
    EXPECT_EQ(cr::storedChoice(-1), 0);
    EXPECT_FLOAT_EQ(cr::clampListScale(1.7f), 1.5f);
    EXPECT_FLOAT_EQ(cr::clampListScale(0.5f), 0.8f);
    EXPECT_FLOAT_EQ(cr::clampListScale(1.1f), 1.1f);
}

// ---- texture cache ----

struct FakeDecoder {
    // A single instance, so the hook functions can record into it. They are plain function
    // pointers and cannot capture.
    static FakeDecoder& get() {
        static FakeDecoder f;
        return f;
    }
    // Decode attempts per path, so the tests can tell a cache hit from a second decode.
    std::map<std::string, int> decodes;
    // Texture ids come from this counter: 1, 2, 3 and so on. They are distinct and never
    // ImTextureID_Invalid.
    int created = 0;
    // Released ids in release order. The eviction test compares them with the frame list.
    std::vector<ImTextureID> released;

    // Paths containing "missing" fail. Paths containing "anim" give min(3, limit) frames of 0.1 s
    // each, so three frames total 0.3 s. Any other path gives one frame with delay 0. Each frame
    // is 4 x 2 RGBA filled with its frame index.
    static bool load(const std::string& path, int limit, AnimatedImage& out) {
        ++get().decodes[path];
        if (path.find("missing") != std::string::npos) return false;
        const int frames = path.find("anim") != std::string::npos ? std::min(3, limit) : 1;
        out.width = 4;
        out.height = 2;
        for (int i = 0; i < frames; ++i) {
            out.frames.emplace_back(4 * 2 * 4, static_cast<unsigned char>(i));
            out.delays.push_back(frames > 1 ? 0.1f : 0.0f);
        }
        return true;
    }
    static bool create(const unsigned char*, int, int, ImTextureID* out) {
        *out = static_cast<ImTextureID>(++get().created);
        return true;
    }
    static void release(ImTextureID id) { get().released.push_back(id); }
    static void install() {
        get() = FakeDecoder{};
        TextureHooks hooks;
        hooks.loadAnimatedFrames = &load;
        hooks.createTexture = &create;
        hooks.releaseTexture = &release;
        SetTextureHooks(hooks);
    }
};

class AvatarCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the cache before the fake hooks go in, so no texture cached by an earlier test
        // is served instead of a fake decode.
        evictAllAvatarTextures();
        FakeDecoder::install();
        // Restores the default per-frame settings: load count, animate flag and redraw request.
        avatarFrameSettings() = AvatarFrameSettings{};
    }
    void TearDown() override {
        // Evicts while the fake hooks are still installed, so each release goes to the fake. The
        // hooks are cleared only after that.
        evictAllAvatarTextures();
        SetTextureHooks({});
    }
    // Only the per-frame decode count resets. Cached and failed paths stay.
    static void nextFrame() { avatarFrameSettings().loadsThisFrame = 0; }
};

// Two new decodes are allowed per frame. The third returns null but is not remembered, so it is
// tried again after nextFrame. A cached path costs no budget.
TEST_F(AvatarCache, TwoNewImagesPerFrameThenTheRest) {
    EXPECT_NE(getAvatarTexture("/a.png"), nullptr);
    EXPECT_NE(getAvatarTexture("/b.png"), nullptr);
    EXPECT_EQ(getAvatarTexture("/c.png"), nullptr) << "budget spent";
    EXPECT_FALSE(avatarTextureCached("/c.png")) << "tried again later, not remembered as failed";
    EXPECT_NE(getAvatarTexture("/a.png"), nullptr) << "a cached image costs nothing";
    nextFrame();
    AvatarTexture* c = getAvatarTexture("/c.png");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->frames.size(), 1u);
    EXPECT_EQ(c->width, 4);
    EXPECT_EQ(FakeDecoder::get().decodes["/a.png"], 1);
    EXPECT_EQ(FakeDecoder::get().decodes["/c.png"], 1);
}

// A failed decode is cached as a failure, so later frames neither retry it nor spend budget on it.
TEST_F(AvatarCache, AMissingFileIsDecodedOnce) {
    for (int frame = 0; frame < 3; ++frame) {
        nextFrame();
        EXPECT_EQ(getAvatarTexture("/missing.png"), nullptr);
    }
    EXPECT_EQ(FakeDecoder::get().decodes["/missing.png"], 1);
    EXPECT_TRUE(avatarTextureCached("/missing.png"));
    EXPECT_EQ(pickAvatarFrame(nullptr, true), ImTextureID_Invalid);
}

// Eviction releases every frame texture of the entry, in frame order. Evicting an unknown path
// releases nothing. An evicted path decodes afresh.
TEST_F(AvatarCache, EvictReleasesEveryFrameAndAllowsAFreshDecode) {
    AvatarTexture* anim = getAvatarTexture("/anim.gif");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->frames.size(), 3u);
    EXPECT_FLOAT_EQ(anim->totalDuration, 0.3f);
    const std::vector<ImTextureID> frames = anim->frames;
    evictAvatarTexture("/anim.gif");
    EXPECT_EQ(FakeDecoder::get().released, frames);
    EXPECT_FALSE(avatarTextureCached("/anim.gif"));
    evictAvatarTexture("/never-loaded.png");
    EXPECT_EQ(FakeDecoder::get().released.size(), 3u);
    nextFrame();
    EXPECT_NE(getAvatarTexture("/anim.gif"), nullptr);
    EXPECT_EQ(FakeDecoder::get().decodes["/anim.gif"], 2);
}

// The redraw request is raised only for a visible animation with animate on. It is read once and
// cleared by consumeContactsRedrawRequest.
TEST_F(AvatarCache, AnimationAsksForFramesOnlyWhenAllowed) {
    test::ImGuiHarness imgui;
    AvatarTexture* anim = getAvatarTexture("/anim.gif");
    ASSERT_NE(anim, nullptr);
    imgui.beginFrame();
    EXPECT_NE(pickAvatarFrame(anim, false), ImTextureID_Invalid);
    EXPECT_FALSE(avatarFrameSettings().redrawRequested) << "not visible";
    avatarFrameSettings().animate = false;
    EXPECT_EQ(pickAvatarFrame(anim, true), anim->frames.front()) << "animate_avatars off: the first frame";
    EXPECT_FALSE(avatarFrameSettings().redrawRequested);
    avatarFrameSettings().animate = true;
    pickAvatarFrame(anim, true);
    imgui.endFrame();
    EXPECT_TRUE(consumeContactsRedrawRequest());
    EXPECT_FALSE(consumeContactsRedrawRequest()) << "consumed";
}

// ---- the page ----

std::string gClipboard;
// Stands in for the platform clipboard, so Ctrl+C can be checked without a desktop.
const char* fakeClipboard(ImGuiContext*) { return gClipboard.c_str(); }
// A null text is stored as an empty string.
void setFakeClipboard(ImGuiContext*, const char* text) { gClipboard = text ? text : ""; }

class ContactsPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Loads the built-in schema and layout tokens at scale 1, so row and control positions
        // come from the built-in theme.
        UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "contacts-test");
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        // The page state, overlays and notification history are shared singletons. They are reset
        // so one test's selection, armed delete or toasts cannot leak into the next.
        resetContactsPage();
        detail::ResetOverlayState();
        NotificationManager::instance().clearHistory();
        gClipboard.clear();
        ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
        pio.Platform_GetClipboardTextFn = fakeClipboard;
        pio.Platform_SetClipboardTextFn = setFakeClipboard;
        app.settings = std::make_unique<Settings>();
        // Book indices: Carol 0, alice 1, Bob 2. Only Bob has notes.
        app.addressBook.entries = {
            entry("Carol", "t1carol000000000000000000000000000"),
            entry("alice", "zs1alice00000000000000000000000000000000000000"),
            entry("Bob", "zs1bob0000000000000000000000000000000000000000", "pays rent"),
        };
        // Runs frames so lastContactsLayout holds row and control positions before any test
        // clicks.
        imgui.runFrames(2, ui);
    }
    void TearDown() override { resetContactsPage(); }

    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderContactsTab(&app);
        ImGui::End();
    }

    // The shown row of an entry; fails the test when it is not shown.
    ImVec2 rowOf(std::int64_t index) {
        // The click point sits 40 px right of the row's left edge, on its vertical middle.
        for (const auto& r : lastContactsLayout().rows) {
            if (r.index == index) return ImVec2(r.min.x + 40.0f, (r.min.y + r.max.y) * 0.5f);
        }
        ADD_FAILURE() << "entry " << index << " not shown";
        return ImVec2(-1, -1);
    }
    std::string lastToast() {
        const auto& h = NotificationManager::instance().history();
        // The newest notification's message, or empty when none was shown.
        return h.empty() ? std::string() : h.back().message;
    }

    test::ImGuiHarness imgui;
    App app;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(ContactsPage, RowsAreOrderedByLabelAndCountedWithTheirScope) {
    // Lower-cased labels sort alice (1), Bob (2), Carol (0).
    EXPECT_EQ(lastContactsLayout().order, (std::vector<std::int64_t>{1, 2, 0}));
    EXPECT_EQ(lastContactsLayout().rows.size(), 3u);
}

// Delete works in two steps. The first press arms the selected row, the second removes it. The
// remaining entries keep their book order and the selection is cleared.
TEST_F(ContactsPage, DeleteTwiceRemovesAndToasts) {
    imgui.click(rowOf(2), ui);
    EXPECT_EQ(contactsPageState().selectedIndex, 2);
    imgui.pressKey(ImGuiKey_Delete, ui);
    EXPECT_EQ(app.addressBook.entries.size(), 3u) << "the first press only arms";
    EXPECT_EQ(contactsPageState().pendingDeleteIndex, 2);
    imgui.pressKey(ImGuiKey_Delete, ui);
    ASSERT_EQ(app.addressBook.entries.size(), 2u);
    EXPECT_EQ(app.addressBook.entries[0].label, "Carol");
    EXPECT_EQ(app.addressBook.entries[1].label, "alice");
    EXPECT_EQ(lastToast(), "Entry deleted");
    EXPECT_EQ(contactsPageState().selectedIndex, -1);
}

// Selecting another row clears the armed delete. The next Delete only arms the new row (0) and
// shows no toast.
TEST_F(ContactsPage, DeleteThenAnotherRowThenDeleteOnlyArms) {
    imgui.click(rowOf(2), ui);
    imgui.pressKey(ImGuiKey_Delete, ui);
    imgui.click(rowOf(0), ui);
    EXPECT_EQ(contactsPageState().pendingDeleteIndex, -1) << "another row disarms";
    imgui.pressKey(ImGuiKey_Delete, ui);
    EXPECT_EQ(app.addressBook.entries.size(), 3u);
    EXPECT_EQ(contactsPageState().pendingDeleteIndex, 0);
    EXPECT_TRUE(lastToast().empty());
}

// With no selection, Down picks the first shown row. The order is alice, Bob, Carol, so further
// presses stop at Carol (0) and Up returns to Bob (2).
TEST_F(ContactsPage, DownSelectsTheFirstAndStaysAtTheLast) {
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_EQ(contactsPageState().selectedIndex, 1) << "alice is shown first";
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_EQ(contactsPageState().selectedIndex, 0) << "Carol, the last, stays";
    imgui.pressKey(ImGuiKey_UpArrow, ui);
    EXPECT_EQ(contactsPageState().selectedIndex, 2);
}

// While the search field has focus, Ctrl+C and the arrows go to the field. The selection and
// clipboard are not used, and "bo" leaves only Bob.
TEST_F(ContactsPage, CtrlCCopiesTheSelectionButNotWhileTyping) {
    imgui.click(rowOf(1), ui);
    ASSERT_EQ(contactsPageState().selectedIndex, 1);
    imgui.pressKey(ImGuiKey_C, ui, ImGuiMod_Ctrl);
    EXPECT_EQ(gClipboard, app.addressBook.entries[1].address);
    EXPECT_EQ(lastToast(), "Address copied to clipboard");

    gClipboard.clear();
    const ContactsLayout& l = lastContactsLayout();
    imgui.click(test::centreOf(l.searchMin, l.searchMax), ui);
    imgui.typeText("bo", ui);
    imgui.pressKey(ImGuiKey_C, ui, ImGuiMod_Ctrl);
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_TRUE(gClipboard.empty() || gClipboard != app.addressBook.entries[1].address) << gClipboard;
    EXPECT_EQ(contactsPageState().selectedIndex, 1) << "arrows stay in the field";
    EXPECT_EQ(lastContactsLayout().order, (std::vector<std::int64_t>{2})) << "the search filters";
}

TEST_F(ContactsPage, TableSortedByAddressDescendingDrivesTheArrows) {
    app.settings->contacts_view_mode = ContactsTable;
    // Runs frames after the view switch so the table's header positions are in the layout.
    imgui.runFrames(2, ui);
    const ContactsLayout& l = lastContactsLayout();
    const ImVec2 header = test::centreOf(l.headerMin[1], l.headerMax[1]);
    imgui.click(header, ui);
    imgui.runFrames(1, ui);
    // The first header click sorts ascending. The second sorts descending: zs1bob (2), zs1alice
    // (1), t1carol (0). The arrows follow that order.
    EXPECT_EQ(lastContactsLayout().order, (std::vector<std::int64_t>{0, 1, 2})) << "address ascending: t1c, zs1a, zs1b";
    imgui.click(header, ui);
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastContactsLayout().order, (std::vector<std::int64_t>{2, 1, 0}));
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_EQ(contactsPageState().selectedIndex, 2);
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_EQ(contactsPageState().selectedIndex, 1);
}

TEST_F(ContactsPage, TheViewSwitchIsStored) {
    const ContactsLayout& l = lastContactsLayout();
    // The view switch is three equal segments. Clicking at 1.5 thirds hits the middle one, List.
    const float third = (l.viewMax.x - l.viewMin.x) / 3.0f;
    imgui.click(ImVec2(l.viewMin.x + third * 1.5f, (l.viewMin.y + l.viewMax.y) * 0.5f), ui);
    EXPECT_EQ(app.settings->contacts_view_mode, ContactsList);
    Settings reread;
    // Reads the settings file again, so the check proves the choice was written, not only set in
    // memory.
    reread.load();
    EXPECT_EQ(reread.contacts_view_mode, ContactsList) << "saved";
}

TEST_F(ContactsPage, ALegacyScopeIsAdoptedAndSavedOnce) {
    app.settings->active_wallet_file = "wallet.dat";
    WalletIndexEntry w;
    w.file = "wallet.dat";
    w.scopeId = kOwnKey;
    // The index knows a single wallet, whose file is the active one, with the own key.
    app.walletIndex.entries = {w};
    app.addressBook.entries = {entry("old", "t1old", "", "legacy"), entry("other", "t1other", "", kOtherKey),
                               entry("g", "t1g")};
    const std::uint64_t revision = app.addressBook.revision;
    imgui.runFrames(3, ui);
    EXPECT_EQ(app.addressBook.entries[0].scope, kOwnKey);
    EXPECT_EQ(app.addressBook.entries[1].scope, kOtherKey);
    // Adopting the legacy scope changes the book once. Later frames do not bump the revision
    // again.
    EXPECT_EQ(app.addressBook.revision, revision + 1) << "one change, one save";
    EXPECT_TRUE(std::filesystem::exists(AddressBook::getDefaultPath()));
    // Labels g, old, other. "other" stays shown because its key is not in the index.
    EXPECT_EQ(lastContactsLayout().order, (std::vector<std::int64_t>{2, 0, 1}))
        << "a wallet the index does not know: its contact stays in reach";

    WalletIndexEntry second;
    second.file = "second.dat";
    second.scopeId = kOtherKey;
    app.walletIndex.entries.push_back(second);
    app.addressBook.entries.push_back(entry("older", "t1older", "", "legacy"));
    imgui.runFrames(2, ui);
    // With two wallets known, a new "legacy" entry keeps its scope. It is still shown, since such
    // a scope is visible to every wallet. Labels g, old, older give 2, 0, 3, and kOtherKey's
    // contact is hidden.
    EXPECT_EQ(app.addressBook.entries.back().scope, "legacy") << "several wallets known: left alone";
    EXPECT_EQ(lastContactsLayout().order, (std::vector<std::int64_t>{2, 0, 3})) << "the other wallet's contact is hidden";
}

TEST_F(ContactsPage, WalletScopeKeyIsMadeOnceAndStored) {
    app.settings->active_wallet_file.clear();
    EXPECT_EQ(app.walletScopeKey(), "") << "no active wallet file";
    app.settings->active_wallet_file = "wallet.dat";
    const std::string key = app.walletScopeKey();
    // The key is "w:" followed by 32 lowercase hex digits, 34 characters. The next call returns
    // the same key, and the index gains an entry for the file.
    ASSERT_EQ(key.size(), 34u);
    EXPECT_EQ(key.rfind("w:", 0), 0u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef", 2), std::string::npos);
    EXPECT_EQ(app.walletScopeKey(), key);
    ASSERT_NE(app.walletIndex.find("wallet.dat"), nullptr);
    EXPECT_EQ(app.walletIndex.find("wallet.dat")->name, "wallet.dat");
}

TEST_F(ContactsPage, EmptyStatesAndCountLine) {
    app.addressBook.entries.clear();
    imgui.runFrames(2, ui);
    EXPECT_TRUE(lastContactsLayout().emptyState);
    app.addressBook.entries = {entry("only", "t1only")};
    // Writes the search buffer directly, without going through the text field.
    std::snprintf(contactsPageState().searchText, sizeof contactsPageState().searchText, "%s", "nomatch");
    imgui.runFrames(2, ui);
    EXPECT_TRUE(lastContactsLayout().emptyState);
    EXPECT_TRUE(lastContactsLayout().rows.empty());
}

// A book of 100,000 contacts: each view submits a page of rows, the ones at
// the top of the shown order, and after a scroll to the end the last ones;
// the order is built once, not every frame.
TEST_F(ContactsPage, AHundredThousandContactsSubmitOnlyTheRowsInView) {
    constexpr int kMany = 100'000;
    std::vector<AddressBookEntry> many;
    many.reserve(kMany);
    for (int i = 0; i < kMany; ++i) {
        char label[32];
        // 7919 is prime and so has no factor 2 or 5. Multiplying by it modulo 100,000 therefore
        // gives each label c000000 to c099999 once, in an order unlike book order.
        std::snprintf(label, sizeof label, "c%06d", (i * 7919) % kMany);
        many.push_back(entry(label, "zs1many" + std::to_string(i)));
    }
    app.addressBook.entries = std::move(many);
    // Marks the bulk assignment as a change of the book.
    ++app.addressBook.revision;
    // The checks repeat for each of the three views against the same book.
    for (const int view : {ContactsCards, ContactsList, ContactsTable}) {
        SCOPED_TRACE(view);
        app.settings->contacts_view_mode = view;
        imgui.runFrames(3, ui);
        const ContactsLayout& l = lastContactsLayout();
        ASSERT_EQ(l.order.size(), static_cast<std::size_t>(kMany));
        ASSERT_FALSE(l.rows.empty());
        EXPECT_LT(l.rows.size(), 60u) << "one page of rows, not the book";
        EXPECT_EQ(l.rows.front().index, l.order.front());
        // Five more frames with nothing changed must reuse the built order.
        const int builds = l.orderBuilds;
        imgui.runFrames(5, ui);
        EXPECT_EQ(lastContactsLayout().orderBuilds, builds) << "nothing changed: no new order";

        // To the end of the list: the last rows of the order are the ones drawn.
        ImGuiWindow* list = nullptr;
        // The scroll is set inside a frame, after the page is drawn, so the list window exists.
        // The table and the other views use differently named windows.
        imgui.runFrame([&] {
            frame();
            list = test::drawnWindow(view == ContactsTable ? "AddressBookTable" : "contactList");
            ASSERT_NE(list, nullptr);
            ImGui::SetScrollY(list, list->ScrollMax.y);
        });
        imgui.runFrames(3, ui);
        const ContactsLayout& end = lastContactsLayout();
        ASSERT_FALSE(end.rows.empty());
        EXPECT_LT(end.rows.size(), 60u);
        EXPECT_EQ(end.rows.back().index, end.order.back());
        // Scrolls back to the top, so the next view's checks start from its first rows.
        ImGui::SetScrollY(list, 0.0f);
    }
    // Only labels c000000 to c000099 contain "c0000". The addresses "zs1many..." do not, and the
    // notes are empty.
    std::snprintf(contactsPageState().searchText, sizeof contactsPageState().searchText, "%s", "c0000");
    const int builds = lastContactsLayout().orderBuilds;
    imgui.runFrames(3, ui);
    EXPECT_EQ(lastContactsLayout().orderBuilds, builds + 1) << "a new search: one new order";
    EXPECT_EQ(lastContactsLayout().order.size(), 100u) << "c000000 to c000099";
}

TEST_F(ContactsPage, ListScaleTypedAs17IsStoredAs15) {
    const ContactsLayout& l = lastContactsLayout();
    // Opens the settings panel. Frames run after it so the slider's position reaches the layout.
    imgui.click(test::centreOf(l.settingsMin, l.settingsMax), ui);
    imgui.runFrames(3, ui);
    ASSERT_TRUE(contactsPageState().settingsOpen);
    const ImVec2 slider = test::centreOf(lastContactsLayout().scaleMin, lastContactsLayout().scaleMax);
    ASSERT_GT(slider.x, 0.0f);
    // Ctrl+click turns the slider into a text field.
    imgui.io().AddKeyEvent(ImGuiMod_Ctrl, true);
    imgui.click(slider, ui);
    imgui.io().AddKeyEvent(ImGuiMod_Ctrl, false);
    imgui.runFrame(ui);
    // Ctrl+A selects the slider's current text, so typing replaces it. Enter stores 1.7, which the
    // page clamps to 1.5.
    imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    imgui.typeText("1.7", ui);
    imgui.pressKey(ImGuiKey_Enter, ui);
    imgui.runFrames(2, ui);
    EXPECT_FLOAT_EQ(app.settings->contacts_list_scale, 1.5f);
}

}  // namespace
