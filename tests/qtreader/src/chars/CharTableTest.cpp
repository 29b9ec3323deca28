/*
 * Tests CharTable, which parses a JSON object whose members map a character to five elements:
 * readings, simplified form, comma-separated traditional forms and two 0/1 flags. A load replaces
 * the whole table only when every member is well formed, so a failed load keeps the previous
 * table. Entries handed out earlier keep reading the table they came from. loadOnce pulls text
 * through a reader callback until one load succeeds, and callers that arrive during a running load
 * wait and share its outcome. The last test drives the process-wide functions from two threads.
 */
#include "qtreader/src/chars/CharTable.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Builds one member as the table file holds it, e.g. member("a","b","","c",1,0) gives
// "a":["b","","c",1,0]; values go in verbatim, so they must hold no quote or backslash.
std::string member(const std::string& name, const std::string& readings, const std::string& simplified,
                   const std::string& traditional, int commonSimplified, int commonTraditional)
{
    return "\"" + name + "\":[\"" + readings + "\",\"" + simplified + "\",\"" + traditional + "\","
        + std::to_string(commonSimplified) + "," + std::to_string(commonTraditional) + "]";
}

std::string document(const std::vector<std::string>& members)
{
    std::string text = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Each member goes on its own line, with a comma before every member but the first:
        // members m and n give {\nm,\nn\n}\n.
        text += (i == 0 ? "\n" : ",\n") + members[i];
    }
    return text + "\n}\n";
}

// The third member has only empty fields and zero flags and must still load; an empty name is what
// gets rejected.
const std::string kSmallTable = document({
    member("发", "fā,fà", "", "發,髮", 1, 0),
    member("國", "guó", "国", "", 0, 1),
    member("㐀", "", "", "", 0, 0),
});

// Reads a fixed text and counts how often it was asked to.
struct CountingReader
{
    std::string text;
    bool ok = true;
    // Atomic because the reader may run on a loader thread while the test reads the count.
    std::atomic<int> calls {0};

    CharTable::TextReader reader()
    {
        // Captures this, so the CountingReader must outlive every call of the returned reader.
        return [this](std::string* out, std::string* error) {
            ++calls;
            if (!ok) {
                *error = "cannot read";
                return false;
            }
            *out = text;
            return true;
        };
    }
};

TEST(CharTableTest, EmptyUntilTheFirstLoad)
{
    CharTable table;
    EXPECT_FALSE(table.isLoaded());
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find("发"), nullptr);
}

TEST(CharTableTest, LookupsGiveTheMembersOfTheDocument)
{
    struct Case
    {
        const char* character;
        bool found;
        const char* pinyin;
        const char* simplified;
        std::vector<std::string> traditional;
        bool commonSimplified;
        bool commonTraditional;
    };
    // Readings stay one element despite a comma, the simplified form is one element even when
    // empty, and traditional forms are split, with an empty string giving none; a non-member, the
    // empty string and two members joined all miss.
    const Case cases[] = {
        {"发", true, "fā,fà", "", {"發", "髮"}, true, false},
        {"國", true, "guó", "国", {}, false, true},
        {"㐀", true, "", "", {}, false, false},
        {"A", false, "", "", {}, false, false},
        {"1", false, "", "", {}, false, false},
        {"", false, "", "", {}, false, false},
        {"发國", false, "", "", {}, false, false},
    };
    CharTable table;
    std::string error;
    ASSERT_TRUE(table.load(kSmallTable, &error)) << error;
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const CharTable::Entry entry = table.find(c.character);
        if (!c.found) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_THAT(entry->pinyin, ElementsAre(c.pinyin));
        EXPECT_THAT(entry->simplified, ElementsAre(c.simplified));
        EXPECT_EQ(entry->traditional, c.traditional);
        EXPECT_EQ(entry->commonSimplified, c.commonSimplified);
        EXPECT_EQ(entry->commonTraditional, c.commonTraditional);
    }
}

TEST(CharTableTest, ReloadRebuildsTheTableAndKeepsEntriesAlreadyHandedOut)
{
    CharTable table;
    ASSERT_TRUE(table.load(kSmallTable));
    // Held across the reload; it must still read the old values afterwards.
    const CharTable::Entry before = table.find("发");
    ASSERT_NE(before, nullptr);

    // The second load replaces the table wholesale: 國 is dropped and 发 gets new values.
    ASSERT_TRUE(table.load(document({member("发", "fa", "", "髮", 0, 1), member("干", "gān", "", "幹,乾", 1, 1)})));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find("國"), nullptr);
    const CharTable::Entry after = table.find("发");
    ASSERT_NE(after, nullptr);
    EXPECT_THAT(after->traditional, ElementsAre("髮"));
    EXPECT_THAT(table.find("干")->traditional, ElementsAre("幹", "乾"));
    // The entry taken before the reload still reads the first table.
    EXPECT_THAT(before->traditional, ElementsAre("發", "髮"));
    EXPECT_THAT(before->pinyin, ElementsAre("fā,fà"));
}

TEST(CharTableTest, LoadingTheSameTextTwiceKeepsOneEntryPerMember)
{
    CharTable table;
    ASSERT_TRUE(table.load(kSmallTable));
    ASSERT_TRUE(table.load(kSmallTable));
    // A load replaces rather than adds, so the count stays at three.
    EXPECT_EQ(table.size(), 3u);
}

TEST(CharTableTest, ARepeatedNameKeepsItsLastValue)
{
    CharTable table;
    // With the same name twice, the later member wins outright, flags included, and counts once.
    ASSERT_TRUE(table.load(document({member("发", "fā", "", "發", 1, 0), member("发", "fà", "", "髮", 0, 1)})));
    EXPECT_EQ(table.size(), 1u);
    const CharTable::Entry entry = table.find("发");
    ASSERT_NE(entry, nullptr);
    EXPECT_THAT(entry->pinyin, ElementsAre("fà"));
    EXPECT_THAT(entry->traditional, ElementsAre("髮"));
    EXPECT_FALSE(entry->commonSimplified);
    EXPECT_TRUE(entry->commonTraditional);
}

TEST(CharTableTest, TraditionalFormsAreCutAtEveryComma)
{
    CharTable table;
    ASSERT_TRUE(table.load(document({member("干", "", "", "幹,乾,干", 1, 1), member("x", "", "", ",", 0, 0)})));
    EXPECT_THAT(table.find("干")->traditional, ElementsAre("幹", "乾", "干"));
    // A lone comma splits into two empty forms, unlike the empty string, which gives none.
    EXPECT_THAT(table.find("x")->traditional, ElementsAre("", ""));
}

TEST(CharTableTest, MalformedTextFailsAndLeavesThePreviousTable)
{
    // Each text is broken in one way: empty or cut short, not JSON, not an object at the top, a
    // member that is not an array, four or six elements, a nested element, a flag given as a
    // string, an empty name, or a good member followed by a bad one.
    const char* const cases[] = {
        "",
        "{",
        "{\"发\":[\"fā\",\"\",\"發\",1,0]",
        "not json",
        "\"发\"",
        "[1,2,3]",
        "{\"发\":\"發\"}",
        "{\"发\":[\"fā\",\"\",\"發\",1]}",
        "{\"发\":[\"fā\",\"\",\"發\",1,0,0]}",
        "{\"发\":[[\"fā\"],\"\",\"發\",1,0]}",
        "{\"发\":[\"fā\",\"\",{\"a\":\"發\"},1,0]}",
        "{\"发\":{\"a\":\"\",\"b\":\"\",\"c\":\"\",\"d\":1,\"e\":0}}",
        "{\"发\":[\"fā\",\"\",\"發\",\"yes\",0]}",
        "{\"\":[\"\",\"\",\"\",0,0]}",
        "{\"国\":[\"guó\",\"\",\"國\",1,0],\"发\":[\"fā\",\"\",\"發\",1]}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        CharTable fresh;
        std::string error;
        EXPECT_FALSE(fresh.load(text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fresh.isLoaded());
        EXPECT_EQ(fresh.size(), 0u);

        CharTable loaded;
        ASSERT_TRUE(loaded.load(kSmallTable));
        EXPECT_FALSE(loaded.load(text));
        EXPECT_TRUE(loaded.isLoaded());
        EXPECT_EQ(loaded.size(), 3u);
        // 国 is the valid first member of the last case, so its absence shows nothing of a failed
        // text was merged in.
        EXPECT_EQ(loaded.find("国"), nullptr);
        ASSERT_NE(loaded.find("发"), nullptr);
        EXPECT_THAT(loaded.find("发")->traditional, ElementsAre("發", "髮"));
    }
}

TEST(CharTableTest, LoadOnceReadsOnlyUntilALoadSucceeds)
{
    CharTable table;
    CountingReader broken;
    broken.ok = false;
    std::string error;
    // The reader's own error text is passed through unchanged.
    EXPECT_FALSE(table.loadOnce(broken.reader(), &error));
    EXPECT_EQ(error, "cannot read");

    CountingReader malformed;
    malformed.text = "{";
    EXPECT_FALSE(table.loadOnce(malformed.reader(), &error));
    EXPECT_FALSE(error.empty());
    // Neither a failed read nor a malformed text counts as loaded, so the next loadOnce reads
    // again.
    EXPECT_FALSE(table.isLoaded());

    CountingReader good;
    good.text = kSmallTable;
    EXPECT_TRUE(table.loadOnce(good.reader()));
    // Once loaded, loadOnce returns true without calling the reader, so good.calls stays at one.
    EXPECT_TRUE(table.loadOnce(good.reader()));
    EXPECT_EQ(broken.calls, 1);
    EXPECT_EQ(malformed.calls, 1);
    EXPECT_EQ(good.calls, 1);
    EXPECT_NE(table.find("发"), nullptr);
}

TEST(CharTableTest, CallersArrivingDuringALoadShareItsResult)
{
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "the load succeeds" : "the load fails");
        CharTable table;
        std::promise<void> started;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Announces through started that the load is under way, then blocks until the test
        // releases it.
        const auto firstReader = [&](std::string* text, std::string* error) {
            started.set_value();
            released.wait();
            if (!readable) {
                *error = "cannot read";
                return false;
            }
            *text = kSmallTable;
            return true;
        };
        auto first = std::async(std::launch::async, [&] { return table.loadOnce(firstReader); });
        started.get_future().wait();

        CountingReader second;
        second.text = kSmallTable;
        std::string secondError;
        // If the first load ended before this caller arrived, it would find the table loaded or,
        // after a failure, run its own reader, and the sharing would go untested.
        auto waiting = std::async(std::launch::async, [&] { return table.loadOnce(second.reader(), &secondError); });
        // The second caller must be parked on the running load before that load may end.
        while (table.waitingLoadsForTest() == 0) {
            std::this_thread::yield();
        }
        release.set_value();

        EXPECT_EQ(first.get(), readable);
        EXPECT_EQ(waiting.get(), readable);
        // The second caller never runs its reader. When the shared load fails it gets the first
        // load's error, and on success its error string stays empty.
        EXPECT_EQ(second.calls, 0);
        EXPECT_EQ(table.isLoaded(), readable);
        EXPECT_EQ(secondError, readable ? "" : "cannot read");
    }
}

// Lookups on one thread while another loads and reloads the process-wide table, through the calls the page
// painter and the loader make: each lookup must see one whole table, and once the loaded flag is up, the table must
// be there. Under ThreadSanitizer this also shows the publication is free of races.
TEST(CharTableTest, LookupsDuringReloadsSeeWholeTables)
{
    constexpr int kMembers = 300;
    constexpr int kLoads = 12;
    // Names run from "!0" to "!299", the same set in both generations.
    const auto characterAt = [](int i) { return std::string(1, '!') + std::to_string(i); };
    // In generation g every field of every member says g, so a mix of two generations shows up in one entry.
    std::vector<std::string> texts;
    for (int g = 0; g < 2; ++g) {
        std::vector<std::string> members;
        const std::string tag = std::to_string(g);
        for (int i = 0; i < kMembers; ++i) {
            members.push_back(member(characterAt(i), tag, tag, tag + "," + tag, g, g));
        }
        texts.push_back(document(members));
    }

    std::atomic<bool> done {false};
    std::thread loader([&] {
        for (int n = 0; n < kLoads; ++n) {
            // Alternates the two generations through the process-wide loader, twelve loads in all.
            EXPECT_TRUE(loadCharsData(texts[n % 2]));
        }
        done = true;
    });

    long lookups = 0;
    int mixed = 0;
    int missing = 0;
    // Runs until the loader is done and at least one full pass over the names has been made.
    while (!done || lookups < kMembers) {
        // The flag is read before the lookup: if it was already up, a table was already published,
        // so a miss counts as missing.
        const bool loaded = isCharsDataLoaded();
        const CharTable::Entry entry = findCharData(characterAt(static_cast<int>(lookups % kMembers)));
        ++lookups;
        if (!entry) {
            missing += loaded ? 1 : 0;
            continue;
        }
        // Every field of generation g says g and "g,g" splits into two forms, so any field unlike
        // the first reading, or a disagreeing flag, means one entry mixed two loads.
        const std::string& tag = entry->pinyin.at(0);
        const bool flag = tag == "1";
        if (entry->simplified.at(0) != tag || entry->traditional.size() != 2 || entry->traditional[0] != tag
            || entry->traditional[1] != tag || entry->commonSimplified != flag || entry->commonTraditional != flag) {
            ++mixed;
        }
    }
    loader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(missing, 0);
    // Both generations hold the same names, so the last table has exactly kMembers entries.
    EXPECT_EQ(CharTable::instance().size(), static_cast<std::size_t>(kMembers));
}

} // namespace
