// Address book: duplicate rule, file reading and writing, legacy scopes and
// the keeping of a file that could not be read.
#include "util/address_book.h"
#include "util/platform.h"

#include "address_book_gate.h"
#include "log_capture.h"
#include "store_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

using quorvex::AddressBook;
using quorvex::AddressBookEntry;
namespace fs = std::filesystem;
namespace qt = quorvex::test;

namespace {

const std::string kWalletA = "w:0123456789abcdef0123456789abcdef";
const std::string kWalletB = "w:fedcba9876543210fedcba9876543210";

// Notes stay at their default; scope defaults to "global", the same scope a default-constructed
// entry has.
AddressBookEntry entry(const std::string& label, const std::string& address, const std::string& scope = "global",
                       const std::string& avatar = "") {
    AddressBookEntry e;
    e.label = label;
    e.address = address;
    e.scope = scope;
    e.avatar = avatar;
    return e;
}

// Fixture: each test gets a fresh temporary directory made the home through ScopedHome, so
// getDefaultPath points inside it, and a LogCapture whose lines the tests match exactly, trailing
// newline included. tmp_ is declared before home_, so it is built first and home_ can take its
// path.
class AddressBookTest : public ::testing::Test {
protected:
    AddressBookTest() : home_(tmp_.path()) {}

    // Computed on each call from the home in force, so it follows this test's ScopedHome.
    std::string file() const { return AddressBook::getDefaultPath(); }
    void writeBook(const std::string& text) { qt::writeStore(file(), text); }
    bool logged(const std::string& line) { return log_.has(line); }
    // Copies kept beside the book file; tests that count them remove old ones first, so a count of
    // one refers to the current case.
    std::vector<std::string> corruptCopies() { return qt::corruptCopiesOf(file()); }

    qt::TempDir tmp_;
    qt::ScopedHome home_;
    qt::LogCapture log_;
};

} // namespace

TEST_F(AddressBookTest, DefaultEntryAndPath) {
    AddressBookEntry e;
    EXPECT_EQ(e.scope, "global");
    EXPECT_TRUE(e.label.empty() && e.address.empty() && e.notes.empty() && e.avatar.empty());
    EXPECT_EQ(file(), quorvex::util::Platform::getConfigDir() + "addressbook.json");
}

// Read from the table: an address clashes when either scope is "global" or "", or when both scopes
// are equal; two different wallet scopes, or "legacy" and "other", may hold the same address.
TEST_F(AddressBookTest, DuplicateRuleByScope) {
    struct Case {
        std::string storedScope, newScope;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {kWalletA, "global", false}, {"global", kWalletA, false}, {kWalletA, kWalletB, true},
        {kWalletA, kWalletA, false}, {"", kWalletA, false},       {kWalletA, "", false},
        {"legacy", "other", true},   {"legacy", "legacy", false},
    };
    for (const auto& c : cases) {
        // A book that is never loaded starts with no entries, so only this case's stored entry can
        // clash with the second add.
        AddressBook book;
        ASSERT_TRUE(book.add(entry("one", "zs1same", c.storedScope)));
        EXPECT_EQ(book.add(entry("two", "zs1same", c.newScope)), c.accepted)
            << "'" << c.storedScope << "' then '" << c.newScope << "'";
        // A refused add leaves the list at its single entry.
        EXPECT_EQ(book.entries.size(), c.accepted ? 2u : 1u);
    }
}

TEST_F(AddressBookTest, UpdateSkipsItselfAndRefusesClashes) {
    AddressBook book;
    ASSERT_TRUE(book.add(entry("a", "zs1a", kWalletA)));
    ASSERT_TRUE(book.add(entry("b", "zs1b", kWalletA)));
    auto before = book.revision;

    // Updating an entry with a copy of itself plus a new label is accepted: the clash check skips
    // the index being updated.
    auto renamed = book.entries[0];
    renamed.label = "alice";
    EXPECT_TRUE(book.update(0, renamed));
    EXPECT_EQ(book.entries[0].label, "alice");
    // Revision counts accepted changes only: the rename raises it by one, and the refused update
    // and remove below leave it there.
    EXPECT_EQ(book.revision, before + 1);

    // Entry 1 moved onto "zs1a" with global scope clashes with entry 0, so the update is refused
    // and entry 1 keeps its label.
    EXPECT_FALSE(book.update(1, entry("b2", "zs1a", "global")));
    EXPECT_EQ(book.entries[1].label, "b");
    // Index 2 is past the end of two entries: update and remove both return false.
    EXPECT_FALSE(book.update(2, entry("x", "zs1x")));
    EXPECT_FALSE(book.remove(2));
    EXPECT_EQ(book.revision, before + 1);

    // After removing index 0 the remaining entry shifts to index 0; findByAddress returns that
    // index, or -1 for an address no longer present.
    EXPECT_TRUE(book.remove(0));
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].label, "b");
    EXPECT_EQ(book.findByAddress("zs1b"), 0);
    EXPECT_EQ(book.findByAddress("zs1a"), -1);
}

TEST_F(AddressBookTest, SavesSortedTwoSpaceJsonAndReadsItBack) {
    AddressBook book;
    // The empty scope given here is written as "global" below.
    ASSERT_TRUE(book.add(entry("Ünïcode", "zs1abc", "", "icon:account_balance")));
    ASSERT_TRUE(book.add(entry("plain", "t1xyz", kWalletA)));
    // Keys are in alphabetical order at every level with a two-space indent; an empty avatar is
    // left out while empty notes are written.
    const std::string expected =
        "{\n"
        "  \"entries\": [\n"
        "    {\n"
        "      \"address\": \"zs1abc\",\n"
        "      \"avatar\": \"icon:account_balance\",\n"
        "      \"label\": \"Ünïcode\",\n"
        "      \"notes\": \"\",\n"
        "      \"scope\": \"global\"\n"
        "    },\n"
        "    {\n"
        "      \"address\": \"t1xyz\",\n"
        "      \"label\": \"plain\",\n"
        "      \"notes\": \"\",\n"
        "      \"scope\": \"" + kWalletA + "\"\n"
        "    }\n"
        "  ]\n"
        "}";
    // add saves at once: both entries are in the file with no explicit save call.
    EXPECT_EQ(qt::readFile(file()), expected);
    EXPECT_TRUE(logged("Address book saved: 2 entries\n"));
    // The file is readable and writable by its owner only.
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    AddressBook again;
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.entries.size(), 2u);
    EXPECT_EQ(again.entries[0].scope, "global");
    EXPECT_EQ(again.entries[0].label, "Ünïcode");
    // Reading a file leaves revision at 1; a missing file leaves it at 0.
    EXPECT_EQ(again.revision, 1u);
    EXPECT_TRUE(logged("Address book loaded: 2 entries\n"));
}

TEST_F(AddressBookTest, MissingFileIsAnEmptyBook) {
    AddressBook book;
    EXPECT_TRUE(book.load());
    EXPECT_TRUE(book.entries.empty());
    // A missing file is no error: load returns true, the book stays empty and path is set to the
    // default.
    EXPECT_EQ(book.revision, 0u);
    EXPECT_EQ(book.path, file());
}

TEST_F(AddressBookTest, MalformedElementsAreSkippedAndCounted) {
    struct Case {
        std::string json;
        std::size_t loaded;
        std::string skippedLine;  // empty: no such line
    };
    // An element that is no contact the wallet can read (not an object, no
    // text address, a member that is no text) is skipped and counted; the
    // file as it was is then kept beside the book. A null member reads as
    // empty and a number as its text.
    const std::vector<Case> cases = {
        {R"({"entries":["text", 5, {"label":"no address"}]})", 0, "Address book: skipped 3 malformed entries\n"},
        {R"({"entries":[true]})", 0, "Address book: skipped 1 malformed entry\n"},
        {R"({"entries":[{"address":"zs1a","label":7},{"address":"zs1b"}]})", 2, ""},
        {R"({"entries":[{"address":"zs1a","label":[7]},{"address":"zs1b"}]})", 1,
         "Address book: skipped 1 malformed entry\n"},
        {R"({"entries":[{"address":"zs1a","scope":null}]})", 1, ""},
        {R"({})", 0, ""},
        {R"({"entries":[{"address":"zs1a"}]} trailing text)", 1, ""},
    };
    // From the table: a number label loads as text while an array label is skipped; {} loads
    // nothing without a copy; text after the closing brace does not stop the load.
    for (const auto& c : cases) {
        // Earlier copies are removed so that the single copy found belongs to this case.
        for (const auto& old : corruptCopies()) fs::remove(old);
        writeBook(c.json);
        // Cleared after writing so the expected lines come from this load only.
        log_.clear();
        AddressBook book;
        EXPECT_TRUE(book.load()) << c.json;
        EXPECT_EQ(book.entries.size(), c.loaded) << c.json;
        // Every case reads a file, so revision is 1 even when nothing loaded.
        EXPECT_EQ(book.revision, 1u) << c.json;
        if (!c.skippedLine.empty()) {
            EXPECT_TRUE(logged(c.skippedLine)) << c.json;
            const auto copies = corruptCopies();
            ASSERT_EQ(copies.size(), 1u) << c.json;
            EXPECT_EQ(qt::readFile(copies[0]), c.json);
            bool whole = true;
            // takeKeptAside returns the copy's path and sets whole to false, since only some
            // elements were dropped, unlike a file of another shape where it is true.
            EXPECT_EQ(book.takeKeptAside(&whole), copies[0]);
            EXPECT_FALSE(whole);
            // The first load wrote the book back without the skipped elements, so a second load
            // skips nothing and has no copy to report.
            AddressBook again;
            EXPECT_TRUE(again.load());
            EXPECT_EQ(again.entries.size(), c.loaded) << "saved without them at once";
            EXPECT_EQ(again.takeKeptAside(), std::nullopt) << "told once";
        } else {
            EXPECT_TRUE(corruptCopies().empty()) << c.json;
        }
        // The log says "entries" for every count, 0 and 1 included.
        EXPECT_TRUE(logged("Address book loaded: " + std::to_string(c.loaded) + " entries\n")) << c.json;
    }
    // A number becomes its text (7 gives "7", 1.5 gives "1.5") and a null scope becomes "" rather
    // than the "global" a missing scope key gets.
    AddressBook numbers;
    writeBook(R"({"entries":[{"address":"zs1a","label":7,"notes":1.5,"scope":null}]})");
    ASSERT_TRUE(numbers.load());
    ASSERT_EQ(numbers.entries.size(), 1u);
    EXPECT_EQ(numbers.entries[0].label, "7");
    EXPECT_EQ(numbers.entries[0].notes, "1.5");
    EXPECT_EQ(numbers.entries[0].scope, "");
}

// A file of another form (a plain list of contacts, entries as an object, a
// top level that is no object) is kept whole, as an unparsable one is: a
// new book starts and nothing is written over it.
TEST_F(AddressBookTest, AFileOfAnotherShapeIsSetAsideWhole) {
    // Each content parses but is no object with an "entries" array: load returns false and the
    // file is moved aside with whole set to true.
    for (const std::string& content :
         {std::string(R"([{"label":"Ana","address":"t1ana"},{"label":"Ben","address":"t1ben"}])"),
          std::string(R"({"entries":{"a":{"label":"Ana","address":"t1ana"}}})"), std::string("null"),
          std::string(R"({"contacts":[{"label":"Ana","address":"t1ana"}]})")}) {
        SCOPED_TRACE(content);
        for (const auto& old : corruptCopies()) fs::remove(old);
        writeBook(content);
        AddressBook book;
        EXPECT_FALSE(book.load());
        EXPECT_TRUE(book.entries.empty());
        const auto copies = corruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(qt::readFile(copies[0]), content);
        // Moved rather than copied: nothing is at the book path until the next save.
        EXPECT_FALSE(fs::exists(file()));
        bool whole = false;
        EXPECT_EQ(book.takeKeptAside(&whole), copies[0]);
        EXPECT_TRUE(whole);
        // This add writes a new book file; the copy aside keeps the old bytes.
        ASSERT_TRUE(book.add(entry("new", "zs1new")));
        EXPECT_EQ(qt::readFile(copies[0]), content);
    }
}

// A book kept elsewhere and linked in is written through the link.
TEST_F(AddressBookTest, ALinkedBookStaysALink) {
    // The real file lives under a separate folder of the temp dir, and the book path is made a
    // symlink to it.
    const fs::path elsewhere = tmp_.path() / "dotfiles" / "book.json";
    qt::writeStore(elsewhere.string(), R"({"entries":[{"label":"Ana","address":"t1ana"}]})");
    fs::create_directories(fs::path(file()).parent_path());
    fs::create_symlink(elsewhere, file());
    AddressBook book;
    ASSERT_TRUE(book.load());
    ASSERT_TRUE(book.add(entry("Ben", "t1ben")));
    // The save wrote through the link: the path is still a symlink and the target holds the new
    // contact.
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_NE(qt::readFile(elsewhere).find("t1ben"), std::string::npos);
}

TEST_F(AddressBookTest, ScopeKeyMissingOrEmpty) {
    // A missing scope key reads as "global" while an explicit "" stays "" in memory.
    writeBook(R"({"entries":[{"address":"zs1a"},{"address":"zs1b","scope":""}]})");
    AddressBook book;
    ASSERT_TRUE(book.load());
    ASSERT_EQ(book.entries.size(), 2u);
    EXPECT_EQ(book.entries[0].scope, "global");
    EXPECT_EQ(book.entries[1].scope, "");
    ASSERT_TRUE(book.save());
    // On save the "" scope of the last entry is written as "global".
    EXPECT_NE(qt::readFile(file()).find("\"scope\": \"global\"\n    }\n  ]"), std::string::npos);
}

TEST_F(AddressBookTest, EmptyAddressIsSavedButDroppedOnLoad) {
    AddressBook book;
    // add accepts an empty address and saves it; the load below drops it.
    ASSERT_TRUE(book.add(entry("nobody", "")));
    AddressBook again;
    ASSERT_TRUE(again.load());
    EXPECT_TRUE(again.entries.empty());
}

TEST_F(AddressBookTest, LegacyScopesAdoption) {
    AddressBook book;
    for (const auto& scope : {std::string("global"), std::string(""), kWalletB, std::string("legacy")})
        book.entries.push_back(entry("x", "zs1" + scope, scope));
    // An empty wallet id adopts nothing, leaves revision alone and writes no file.
    EXPECT_EQ(book.adoptLegacyScopes(""), 0);
    EXPECT_EQ(book.revision, 0u);
    EXPECT_FALSE(fs::exists(file()));

    // Only the "legacy" entry takes the given scope; "global", "" and another wallet's scope stay;
    // the one adoption raises revision to 1 and saves.
    EXPECT_EQ(book.adoptLegacyScopes(kWalletA), 1);
    EXPECT_EQ(book.entries[0].scope, "global");
    EXPECT_EQ(book.entries[1].scope, "");
    EXPECT_EQ(book.entries[2].scope, kWalletB);
    EXPECT_EQ(book.entries[3].scope, kWalletA);
    EXPECT_EQ(book.revision, 1u);
    EXPECT_TRUE(fs::exists(file()));
}

// A file that does not parse is never replaced by an empty book: it is set
// aside at once, under a name the user is told, and only once.
TEST_F(AddressBookTest, UnreadableFileIsSetAsideOnceAtLoad) {
    const std::string broken = R"({"entries":[{"address":"zs1precious"})";
    // The truncated JSON and an empty file both fail to parse.
    for (const std::string& content : {broken, std::string()}) {
        for (const auto& old : corruptCopies()) fs::remove(old);
        writeBook(content);
        AddressBook book;
        EXPECT_FALSE(book.load());
        EXPECT_TRUE(book.entries.empty());
        // Unlike a file with malformed elements, a file that does not parse leaves revision at 0.
        EXPECT_EQ(book.revision, 0u);
        auto copies = corruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(qt::readFile(copies[0]), content);
        EXPECT_FALSE(fs::exists(file()));
        // The log line names the path of the copy.
        EXPECT_TRUE(logged("Address book: unreadable file kept as " + copies[0] + "\n"));
        EXPECT_EQ(book.takeKeptAside(), copies[0]);
        EXPECT_EQ(book.takeKeptAside(), std::nullopt) << "told once";

        // The first add after the failed load writes a new file; the second makes no further copy
        // and the copy keeps its bytes.
        ASSERT_TRUE(book.add(entry("new", "zs1new")));
        EXPECT_NE(qt::readFile(file()).find("zs1new"), std::string::npos);
        ASSERT_TRUE(book.add(entry("newer", "zs1newer")));
        EXPECT_EQ(corruptCopies().size(), 1u);
        EXPECT_EQ(qt::readFile(copies[0]), content);
    }
}

// Another editor's Latin-1 byte costs that character, not the book.
TEST_F(AddressBookTest, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
    // One byte outside UTF-8 in a label and two in a note.
    writeBook("{\"entries\":[{\"label\":\"Jos\xE9\",\"address\":\"zs1jose\"},"
              "{\"label\":\"Ana\",\"address\":\"zs1ana\",\"notes\":\"caf\xE9 \xFF\"}]}");
    AddressBook book;
    ASSERT_TRUE(book.load());
    ASSERT_EQ(book.entries.size(), 2u);
    // Each such byte becomes the three-byte replacement sequence; the rest of the text is kept.
    EXPECT_EQ(book.entries[0].label, "Jos\xEF\xBF\xBD");
    EXPECT_EQ(book.entries[1].notes, "caf\xEF\xBF\xBD \xEF\xBF\xBD");
    // Not counted as malformed: no copy and nothing to report, only a log line.
    EXPECT_TRUE(corruptCopies().empty());
    EXPECT_EQ(book.takeKeptAside(), std::nullopt);
    EXPECT_TRUE(logged("Address book: bytes that are not UTF-8 were read as U+FFFD\n"));
    // The book saves again (strict UTF-8) and reads back the same.
    ASSERT_TRUE(book.add(entry("Zoë", "zs1zoe")));
    // After the add's save, the replaced characters read back unchanged.
    AddressBook again;
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.entries.size(), 3u);
    EXPECT_EQ(again.entries[0].label, "Jos\xEF\xBF\xBD");
}

// From the table: empty and the "icon:" name are accepted; "img:" names are refused when empty or
// holding "..", "/" or "\\", and "img:ab12cd.png" is accepted; add gives the same answer as
// isSafeAvatar.
TEST_F(AddressBookTest, UnsafeAvatarNamesAreRefused) {
    struct Case {
        std::string avatar;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"", true},           {"icon:account_balance", true}, {"img:ab12cd.png", true},
        {"img:../x.png", false}, {"img:a/b.png", false},      {"img:a\\b.png", false},
        {"img:..", false},    {"img:", false},                {"img:x..png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressBook::isSafeAvatar(c.avatar), c.safe) << c.avatar;
        AddressBook book;
        EXPECT_EQ(book.add(entry("x", "zs1x", "global", c.avatar)), c.safe) << c.avatar;
    }

    AddressBook book;
    ASSERT_TRUE(book.add(entry("x", "zs1x")));
    // An update with a refused avatar leaves the stored entry as it was.
    EXPECT_FALSE(book.update(0, entry("x", "zs1x", "global", "img:../../etc/passwd")));
    EXPECT_TRUE(book.entries[0].avatar.empty());

    // On load an entry with a refused avatar is kept with its avatar cleared rather than skipped.
    writeBook(R"({"entries":[{"address":"zs1a","avatar":"img:../../secret"}]})");
    AddressBook loaded;
    ASSERT_TRUE(loaded.load());
    ASSERT_EQ(loaded.entries.size(), 1u);
    EXPECT_TRUE(loaded.entries[0].avatar.empty());
}

TEST_F(AddressBookTest, FailedWriteKeepsTheChangeInMemory) {
    AddressBook book;
    // A plain file where the folder should be: the write fails even for root.
    qt::writeFile(tmp_.path() / "occupied", "x");
    // The path's parent is a regular file, so the folder cannot be created.
    book.path = (tmp_.path() / "occupied" / "addressbook.json").string();
    // add returns false yet keeps the entry and raises revision; lastChange tells this NotSaved
    // apart from Refused.
    EXPECT_FALSE(book.add(entry("x", "zs1x")));
    EXPECT_EQ(book.lastChange, AddressBook::Change::NotSaved) << "not a refusal: the page says it was not saved";
    EXPECT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.revision, 1u);
    EXPECT_TRUE(logged("Could not write address book: " + book.path + "\n"));
    EXPECT_FALSE(book.remove(0));
    EXPECT_EQ(book.lastChange, AddressBook::Change::NotSaved);

    // A duplicate is a refusal, not a failed save.
    AddressBook good;
    ASSERT_TRUE(good.add(entry("x", "zs1x")));
    EXPECT_EQ(good.lastChange, AddressBook::Change::Saved);
    // The same address in global scope clashes: Refused, not NotSaved.
    EXPECT_FALSE(good.add(entry("y", "zs1x")));
    EXPECT_EQ(good.lastChange, AddressBook::Change::Refused);
    // An index past the end is also Refused.
    EXPECT_FALSE(good.update(5, entry("y", "zs1y")));
    EXPECT_EQ(good.lastChange, AddressBook::Change::Refused);
}

TEST_F(AddressBookTest, InvalidUtf8IsRefusedAndLaterSavesStillWork) {
    AddressBook book;
    ASSERT_TRUE(book.add(entry("kept", "zs1kept")));
    // A label that is not UTF-8 is rejected before entering the list, reported as NotSaved rather
    // than Refused.
    EXPECT_FALSE(book.add(entry("bad \xff label", "zs1x")));
    EXPECT_EQ(book.lastChange, AddressBook::Change::NotSaved);
    EXPECT_EQ(book.entries.size(), 1u) << "nothing that could never be written enters the book";
    // A cut three-byte sequence is rejected on update too; the label stays.
    EXPECT_FALSE(book.update(0, entry("half \xE2\x82", "zs1kept")));
    EXPECT_EQ(book.entries[0].label, "kept");
    ASSERT_TRUE(book.add(entry("next", "zs1next"))) << "the next save still works";
    AddressBook loaded;
    ASSERT_TRUE(loaded.load());
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries[1].label, "next");

    // The writer itself stays strict.
    book.entries.push_back(entry("bad \xff label", "zs1x"));
    // Pushed straight into the list, the bad label reaches the writer, which fails and logs an
    // error.
    EXPECT_FALSE(book.save());
    EXPECT_TRUE(log_.hasPrefix("Error saving address book: "));
}

// A newer version's members, of a contact and of the whole book, go back into
// the file on every save: after an add, an edit (which hands over the five
// fields only, as the contact editor does), a remove and a load.
TEST_F(AddressBookTest, MembersOfANewerVersionAreKept) {
    // Members the book does not use sit in entries ("tags", "phone", "rank", a null "x-note") and
    // at top level ("groups", "version").
    writeBook(R"({"entries":[{"address":"zs1ana","label":"Ana","tags":["family",{"since":2019}],"phone":"+33 1 23",
                              "notes":"n","scope":"global","rank":1.5},
                             {"address":"zs1ben","label":"Ben","x-note":null}],
                  "groups":[{"name":"family","members":["zs1ana"]}],"version":2})");
    AddressBook book;
    ASSERT_TRUE(book.load());
    ASSERT_EQ(book.entries.size(), 2u);
    EXPECT_EQ(book.entries[0].label, "Ana");
    ASSERT_TRUE(book.add(entry("Dee", "zs1dee")));
    // The edit passes only the five fields: notes become "" while the entry's other members stay
    // in the file.
    ASSERT_TRUE(book.update(0, entry("Ana B.", "zs1ana")));
    ASSERT_TRUE(book.add(entry("Eve", "zs1eve")));
    // Index 3 is Eve, after the two loaded entries and Dee.
    ASSERT_TRUE(book.remove(3));

    const auto saved = nlohmann::json::parse(qt::readFile(file()));
    EXPECT_EQ(saved.at("groups"), nlohmann::json::parse(R"([{"name":"family","members":["zs1ana"]}])"));
    EXPECT_EQ(saved.at("version"), 2);
    const auto& list = saved.at("entries");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], nlohmann::json::parse(R"({"address":"zs1ana","label":"Ana B.","notes":"","scope":"global",
                                                 "tags":["family",{"since":2019}],"phone":"+33 1 23","rank":1.5})"));
    // Ben had no scope in the file and is written with "global"; his null member is kept as null.
    EXPECT_EQ(list[1], nlohmann::json::parse(R"({"address":"zs1ben","label":"Ben","notes":"","scope":"global",
                                                 "x-note":null})"));
    EXPECT_EQ(list[2], nlohmann::json::parse(R"({"address":"zs1dee","label":"Dee","notes":"","scope":"global"})"));

    AddressBook again;
    ASSERT_TRUE(again.load());
    ASSERT_TRUE(again.save());
    EXPECT_EQ(nlohmann::json::parse(qt::readFile(file())), saved) << "a second round trip changes nothing";
}

// The book loaded in the background: the load runs on the worker (held here
// at its gate), the book says it is loading, and a contact added meanwhile
// is neither written alone over the file nor lost: it follows the loaded ones.
TEST_F(AddressBookTest, AContactAddedWhileTheBookLoadsFollowsTheLoadedOnes) {
    const std::string before = R"({"entries":[{"address":"zs1ana","label":"Ana"},{"address":"zs1ben","label":"Ben"}]})";
    writeBook(before);
    // The "load" gate holds the worker at the start of the load.
    qt::AddressBookGate gate("load");
    AddressBook book;
    book.loadInBackground();
    ASSERT_TRUE(gate.waitUntilHeld());
    EXPECT_TRUE(book.loading());
    // While the worker is held, the news says nothing is loaded yet.
    EXPECT_FALSE(book.takeBackgroundNews().loaded);
    // The add is accepted and reported Saved during the load, though the file stays untouched.
    ASSERT_TRUE(book.add(entry("Dee", "zs1dee")));
    EXPECT_EQ(book.lastChange, AddressBook::Change::Saved);
    // The clash check sees only entries in memory, so an address matching a still-unloaded one is
    // accepted.
    ASSERT_TRUE(book.add(entry("Ana again", "zs1ana")));  // the loaded Ana is not known yet
    EXPECT_EQ(qt::readFile(file()), before) << "nothing is written before the load";

    gate.release();
    book.waitForWorker();
    const AddressBook::BackgroundNews news = book.takeBackgroundNews();
    EXPECT_TRUE(news.loaded);
    EXPECT_FALSE(book.loading());
    std::vector<std::string> labels;
    for (const auto& e : book.entries) labels.push_back(e.label);
    // Loaded entries come first, then the added ones in the order they were added.
    EXPECT_EQ(labels, (std::vector<std::string>{"Ana", "Ben", "Dee", "Ana again"}));
    // The second wait lets the write of the merged list finish.
    book.waitForWorker();
    EXPECT_FALSE(book.takeBackgroundNews().saveFailed);
    AddressBook reread;
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries.size(), 4u);
    EXPECT_TRUE(logged("Address book: a contact added while the book loaded shares its address with a loaded one; "
                       "both are kept\n"));
}

// Writes on the worker come in the order of the changes; a copy that waits
// while another is written is replaced by a newer one, so the last write
// holds every change and the file is never written from an older copy.
TEST_F(AddressBookTest, BackgroundWritesKeepTheirOrderAndTheNewestWins) {
    AddressBook book;
    book.loadInBackground();
    book.waitForWorker();
    EXPECT_TRUE(book.takeBackgroundNews().loaded);
    // The "save" gate holds each write on the worker.
    qt::AddressBookGate gate("save");
    ASSERT_TRUE(book.add(entry("A", "zs1a")));
    // The first write holds a copy with A alone.
    ASSERT_TRUE(gate.waitUntilHeld());  // the first write waits at the gate
    ASSERT_TRUE(book.add(entry("B", "zs1b")));
    ASSERT_TRUE(book.add(entry("C", "zs1c")));
    ASSERT_TRUE(book.remove(0));
    // The calling thread wrote nothing: the book file does not exist yet.
    EXPECT_FALSE(fs::exists(file())) << "the frame wrote nothing";
    gate.release();
    book.waitForWorker();
    const AddressBook::BackgroundNews news = book.takeBackgroundNews();
    // After A's copy only the newest copy (B and C) is written; the copies after B and after C
    // were replaced while waiting, as the one log line for each count shows.
    EXPECT_EQ(news.writesFinished, 2u) << "the first copy, then only the newest";
    EXPECT_FALSE(news.saveFailed);
    EXPECT_EQ(log_.count("Address book saved: 1 entries\n"), 1);
    EXPECT_EQ(log_.count("Address book saved: 2 entries\n"), 1);
    AddressBook reread;
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.entries.size(), 2u);
    EXPECT_EQ(reread.entries[0].label, "B");
    EXPECT_EQ(reread.entries[1].label, "C");
}

// A write that fails on the worker says why, and the book tries once more
// when it finishes (the user may have made room by then).
TEST_F(AddressBookTest, AFailedBackgroundWriteSaysWhyAndIsTriedAgainAtTheEnd) {
    qt::writeFile(tmp_.path() / "occupied", "x");
    const std::string blocked = (tmp_.path() / "occupied" / "addressbook.json").string();
    AddressBook book;
    book.loadInBackground();
    book.waitForWorker();
    (void)book.takeBackgroundNews();
    // The path is changed after the load, so the background write goes to a place that cannot be
    // created.
    book.path = blocked;
    // add returns true: the write happens on the worker and its failure arrives later in the news.
    ASSERT_TRUE(book.add(entry("x", "zs1x")));
    book.waitForWorker();
    const AddressBook::BackgroundNews news = book.takeBackgroundNews();
    ASSERT_TRUE(news.saveFailed);
    EXPECT_EQ(news.saveFailed->path, blocked);
    // The reason is the system's message for a file standing where a folder is needed.
    EXPECT_EQ(news.saveFailed->reason, "Not a directory");
    EXPECT_EQ(book.entries.size(), 1u) << "the change stays in memory";
    EXPECT_EQ(log_.count("Could not write address book: " + blocked + "\n"), 1);

    // finishWrites tries the write once more and returns the news, logging a second failure and a
    // closing line with the reason.
    const AddressBook::BackgroundNews last = book.finishWrites();
    ASSERT_TRUE(last.saveFailed);
    EXPECT_EQ(log_.count("Could not write address book: " + blocked + "\n"), 2) << "tried once more";
    EXPECT_TRUE(logged("Address book: changes of this session could not be written to " + blocked +
                       ": Not a directory\n"));
}
