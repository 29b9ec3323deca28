#include "engine/foundation/text/AnchorTable.h"

#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Allocations this program may still make before one fails; negative: no limit. Single-threaded: only the test
// that sets it allocates meanwhile.
int s_allocationsLeft = -1;

} // namespace

void* operator new(std::size_t size)
{
    if (s_allocationsLeft == 0) {
        throw std::bad_alloc();
    }
    if (s_allocationsLeft > 0) {
        --s_allocationsLeft;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// Not inlined: GCC would otherwise see the free() of a block that came from operator new at each call and, at -O2,
// stop the build with a mismatched-allocation warning although the block came from malloc in operator new above.
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

struct Record
{
    std::string key;
    PageAddress page;
    Position position;
};

// What the table must hold: the position of each key's first record and the page of its last.
struct Expected
{
    Position position;
    PageAddress page;
};

void recordInto(AnchorTable* table, std::map<std::string, Expected>* expected, const Record& record)
{
    table->record(record.key, record.page, record.position);
    const auto entry = expected->try_emplace(record.key, Expected {record.position, record.page});
    if (!entry.second) {
        entry.first->second.page = record.page;
    }
}

void expectHolds(const AnchorTable& table, const std::map<std::string, Expected>& expected)
{
    EXPECT_EQ(table.size(), expected.size());
    for (const auto& [key, place] : expected) {
        SCOPED_TRACE(key);
        const std::optional<AnchorTable::Place> found = table.find(key);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->position, place.position);
        EXPECT_EQ(found->position.getCurrentNumber(), place.position.getCurrentNumber());
        EXPECT_EQ(found->position.getParagraphNumber(), place.position.getParagraphNumber());
        EXPECT_EQ(found->page, place.page);
    }
}

// Keys as a book gives them: "file#id" and bare file names, recorded again (a row's anchors are placed when the
// row is laid out), with keys that are prefixes of one another, differ in one byte, are empty or hold a NUL.
std::vector<Record> bookRecords(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        const int block = static_cast<int>(random() % 40);
        std::string key = "OEBPS/text/part-" + std::to_string(block) + ".xhtml";
        if (random() % 8 != 0) {
            key += "#t" + std::to_string(random() % (count + 1));
        }
        records.push_back({key, PageAddress(block, static_cast<int32_t>(random() % 50)),
                           Position(block, static_cast<int32_t>(random() % 1000), 0)});
    }
    records.push_back({"", PageAddress(0, 0), Position(0, 0, 0)});
    records.push_back({std::string("a\0b", 3), PageAddress(0, 1), Position(0, 1, 0)});
    records.push_back({"a", PageAddress(0, 2), Position(0, 2, 0)});
    records.push_back({"ab", PageAddress(0, 3), Position(0, 3, 0)});
    records.push_back({"a", PageAddress(0, 4), Position(0, 9, 0)});
    Position wide;
    wide.setCurrentNumber(Position::kWideNumberBase + 12345); // a position given by its number keeps it
    records.push_back({"wide", PageAddress(1, 1), wide});
    return records;
}

// Recorded in any amount, the table holds what the ordered map it replaces held, and finds nothing else.
TEST(AnchorTableTest, HoldsWhatAnOrderedMapHolds)
{
    for (const int count : {0, 1, 7, 8, 9, 100, 5000}) {
        SCOPED_TRACE(count);
        AnchorTable table;
        std::map<std::string, Expected> expected;
        for (const Record& record : bookRecords(count, static_cast<unsigned>(count))) {
            recordInto(&table, &expected, record);
        }
        expectHolds(table, expected);
        for (const char* missing : {"OEBPS/text/part-1.xhtml#", "b", "a\0", "OEBPS/text/part-99.xhtml#t1"}) {
            if (expected.count(missing) == 0) {
                EXPECT_FALSE(table.find(missing)) << missing;
            }
        }
        table.clear();
        EXPECT_TRUE(table.empty());
        EXPECT_FALSE(table.find("a"));
        recordInto(&table, &expected, {"a", PageAddress(3, 3), Position(3, 3, 3)});
        EXPECT_EQ(table.find("a")->page, PageAddress(3, 3));
    }
}

// Merging adds the other table's keys this one lacks, with their places; keys both have keep this table's.
TEST(AnchorTableTest, MergeKeepsTheEntriesItHas)
{
    AnchorTable forward;
    AnchorTable backward;
    std::map<std::string, Expected> expectedForward;
    std::map<std::string, Expected> expectedBackward;
    for (const Record& record : bookRecords(3000, 1)) {
        recordInto(&forward, &expectedForward, record);
    }
    for (const Record& record : bookRecords(3000, 2)) {
        recordInto(&backward, &expectedBackward, record);
    }
    forward.merge(backward);
    std::map<std::string, Expected> merged = expectedForward;
    merged.insert(expectedBackward.begin(), expectedBackward.end());
    expectHolds(forward, merged);
    expectHolds(backward, expectedBackward);
}

// Keys that share all but one byte (every byte value, NUL too), long keys and the empty key are told apart, and a
// merge is the same whatever the tables held: into itself, from or into an empty table, into a cleared one.
TEST(AnchorTableTest, TellsNearKeysApartAndMergesEdgeTables)
{
    std::vector<Record> records;
    const std::string longKey(70000, 'k');
    for (int byte = 0; byte < 256; ++byte) {
        records.push_back(
            {std::string("OEBPS/a.xhtml#n") + static_cast<char>(byte), PageAddress(0, byte), Position(0, byte, 0)});
    }
    for (const char last : {'\0', 'k', 'x'}) {
        records.push_back({longKey + last, PageAddress(1, last), Position(1, last, 0)});
    }
    records.push_back({longKey, PageAddress(2, 0), Position(2, 0, 0)});
    records.push_back({"", PageAddress(2, 1), Position(2, 1, 0)});
    AnchorTable full;
    std::map<std::string, Expected> expected;
    for (const Record& record : records) {
        recordInto(&full, &expected, record);
    }
    expectHolds(full, expected);
    EXPECT_FALSE(full.find(longKey + "kk"));
    EXPECT_FALSE(full.find("OEBPS/a.xhtml#"));

    AnchorTable self = full;
    self.merge(self);
    expectHolds(self, expected);
    AnchorTable fromEmpty = full;
    fromEmpty.merge(AnchorTable());
    expectHolds(fromEmpty, expected);
    AnchorTable intoEmpty;
    intoEmpty.merge(full);
    expectHolds(intoEmpty, expected);
    AnchorTable intoCleared = full;
    intoCleared.record("gone", PageAddress(9, 9), Position(9, 9, 0));
    intoCleared.clear();
    EXPECT_FALSE(intoCleared.find("gone"));
    EXPECT_FALSE(intoCleared.find(""));
    intoCleared.merge(full);
    expectHolds(intoCleared, expected);
}

// A key's part up to its first '#' is kept once per table and numbered: keys of seventeen thousand files (numbers of
// one, two and three bytes), keys with more than one '#', with nothing before or after it, or without one, are told
// apart by both parts, and a merge brings keys over from a table that numbered its files in another order.
TEST(AnchorTableTest, KeysOfOneFileShareItsName)
{
    const auto fileOf = [](int file) { return "OEBPS/Text/section-" + std::to_string(file) + ".xhtml"; };
    std::vector<Record> forwardRecords;
    std::vector<Record> backwardRecords;
    const int files = 17000;
    for (int file = 0; file < files; ++file) {
        const int32_t block = file % 1000;
        forwardRecords.push_back(
            {fileOf(file) + "#p" + std::to_string(file % 3), PageAddress(block, 1), Position(block, file % 500, 0)});
        backwardRecords.push_back({fileOf(files - 1 - file) + "#q", PageAddress(block, 2), Position(block, 7, 0)});
    }
    for (const char* key : {"#", "#x", "x#", "x", "x##", "a#b#c", "a#b", "a#b#", "a##c", "OEBPS/Text/section-1.xhtml",
                            "OEBPS/Text/section-1.xhtml#"}) {
        forwardRecords.push_back({key, PageAddress(5, 5), Position(5, 5, 5)});
    }
    AnchorTable forward;
    AnchorTable backward;
    std::map<std::string, Expected> expectedForward;
    std::map<std::string, Expected> expectedBackward;
    for (const Record& record : forwardRecords) {
        recordInto(&forward, &expectedForward, record);
    }
    for (const Record& record : backwardRecords) {
        recordInto(&backward, &expectedBackward, record);
    }
    expectHolds(forward, expectedForward);
    expectHolds(backward, expectedBackward);
    for (const std::string& missing : {fileOf(1) + "#p2", fileOf(2) + "#q", fileOf(files) + "#p0", std::string("a#"),
                                       std::string("#b#c"), std::string("a#b#c#"), std::string("x#x")}) {
        EXPECT_FALSE(forward.find(missing)) << missing;
    }
    forward.merge(backward);
    std::map<std::string, Expected> merged = expectedForward;
    merged.insert(expectedBackward.begin(), expectedBackward.end());
    expectHolds(forward, merged);
}

// Keys of a few files take little more room than their ids: each file's name is kept once, not with every key.
TEST(AnchorTableTest, AFileNameIsKeptOncePerTable)
{
    AnchorTable table;
    std::size_t idBytes = 0;
    const std::size_t count = 8193;
    const std::size_t files = 16;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "t" + std::to_string(i);
        idBytes += id.size();
        const auto block = static_cast<int32_t>(i * files / count);
        table.record("OEBPS/Text/a-chapter-with-a-long-name-" + std::to_string(block) + ".xhtml#" + id,
                     PageAddress(block, 1), Position(block, 1, 0));
    }
    ASSERT_EQ(table.size(), count);
    // Places and index as in APlaceTakesTwentyFourBytes, the ids and a byte of file number each, and the names.
    EXPECT_LE(table.bytes(), 2 * count * 24 + 4 * count * sizeof(uint32_t) + 2 * (idBytes + count) + files * 256);
}

// A record whose allocation fails (the index, the places or the keys grow) leaves the table as it was: the key is
// neither counted nor half there, every earlier key is still found, and recording it again works.
TEST(AnchorTableTest, AFailedAllocationLeavesTheTableAsItWas)
{
    for (int count = 0; count < 40; ++count) {
        for (int allowed = 0; allowed < 3; ++allowed) {
            SCOPED_TRACE("keys " + std::to_string(count) + ", allocations allowed " + std::to_string(allowed));
            AnchorTable table;
            std::map<std::string, Expected> expected;
            for (int i = 0; i < count; ++i) {
                recordInto(&table, &expected, {"ch.xhtml#k" + std::to_string(i), PageAddress(0, i), Position(0, i, 0)});
            }
            const Record added {"ch.xhtml#added-after-" + std::to_string(count), PageAddress(1, 1), Position(1, 1, 0)};
            bool failed = false;
            s_allocationsLeft = allowed;
            try {
                table.record(added.key, added.page, added.position);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            s_allocationsLeft = -1;
            if (failed) {
                EXPECT_FALSE(table.find(added.key));
                expectHolds(table, expected);
            }
            recordInto(&table, &expected, added);
            expectHolds(table, expected);
        }
    }
}

// A place keeps its position as the position's number: every kind of position comes back as it was recorded,
// indices and both numbers, through a merge too -- those made from indices, the invalid one, and those set from a
// number that is not the one their indices make (a wide number of a short element, an element number in the
// paragraph digits, a negative number).
TEST(AnchorTableTest, EveryKindOfPositionComesBackWhole)
{
    std::vector<Position> positions = {Position(),
                                       Position(0, 0, 0),
                                       Position(3, 17, 99999),
                                       Position(3, 17, 100000), // a wide number
                                       Position(4095, 32767, 4194303),
                                       Position(4096, 1, 100000), // beyond the wide numbers: the formula, wrapped
                                       Position(2, 1000000, 5), // the paragraph runs into the block digits
                                       Position(-1, -1, -1),
                                       Position(7, -3, 12),
                                       Position(1, 2, -5)};
    for (const int64_t number : {Position::kWideNumberBase + 12345, Position::kWideNumberBase - 1, int64_t {-1},
                                 int64_t {-100000000000LL} - 7, int64_t {123456789012345LL}}) {
        Position fromNumber;
        fromNumber.setCurrentNumber(number);
        positions.push_back(fromNumber);
    }
    AnchorTable table;
    AnchorTable merged;
    std::map<std::string, Expected> expected;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        recordInto(&table, &expected,
                   {"text/ch.xhtml#p" + std::to_string(i), PageAddress(static_cast<int32_t>(i), 1), positions[i]});
    }
    expectHolds(table, expected);
    merged.merge(table);
    expectHolds(merged, expected);
}

// The positions kept whole sit in a list of each table: a merge gives a key the other table's position, not the one
// at the same place of this table's list, in both directions of a mid-book opening, and keys recorded after a
// merge take places of their own.
TEST(AnchorTableTest, AMergeKeepsEachWholePositionWithItsKey)
{
    // A paragraph index that runs into the block digits: the number reads as another position, so that none is
    // kept as its number.
    const auto whole = [](int32_t block, int32_t paragraph, int32_t element) {
        const Position position(block, 1000000 + paragraph, element);
        Position fromNumber;
        fromNumber.setCurrentNumber(position.getCurrentNumber());
        EXPECT_NE(fromNumber, position);
        return position;
    };
    for (const bool forwardFirst : {true, false}) {
        SCOPED_TRACE(forwardFirst);
        AnchorTable forward;
        AnchorTable backward;
        std::map<std::string, Expected> expectedForward;
        std::map<std::string, Expected> expectedBackward;
        for (int i = 0; i < 40; ++i) {
            const std::string shared = "text/shared.xhtml#s" + std::to_string(i);
            recordInto(&forward, &expectedForward, {shared, PageAddress(1, i), whole(1, i, 7)});
            recordInto(&backward, &expectedBackward, {shared, PageAddress(2, i), whole(2, i, 9)});
            recordInto(&backward, &expectedBackward,
                       {"text/back.xhtml#b" + std::to_string(i), PageAddress(3, i), whole(3, 40 - i, i)});
            if (i % 3 == 0) {
                // Plain places between the whole ones, so that the two counts differ from the list places.
                recordInto(&backward, &expectedBackward,
                           {"text/back.xhtml#p" + std::to_string(i), PageAddress(4, i), Position(4, i, 0)});
                recordInto(&forward, &expectedForward,
                           {"text/fwd.xhtml#f" + std::to_string(i), PageAddress(5, i), whole(5, i, 1)});
            }
        }
        AnchorTable& into = forwardFirst ? forward : backward;
        const AnchorTable& from = forwardFirst ? backward : forward;
        std::map<std::string, Expected> merged = forwardFirst ? expectedForward : expectedBackward;
        merged.insert((forwardFirst ? expectedBackward : expectedForward).begin(),
                      (forwardFirst ? expectedBackward : expectedForward).end());
        into.merge(from);
        expectHolds(into, merged);
        recordInto(&into, &merged, {"text/after.xhtml#a", PageAddress(6, 6), whole(6, 6, 6)});
        recordInto(&into, &merged, {"text/shared.xhtml#s3", PageAddress(7, 7), whole(7, 7, 7)}); // keeps its own
        expectHolds(into, merged);
        expectHolds(from, forwardFirst ? expectedBackward : expectedForward);
    }
}

// A place takes 24 bytes, and the index at most four 32-bit slots a place, so that the table of each direction
// stays small however many ids a book holds. Measured right after the places grew, when the arrays keep the most
// room they do not use yet (twice what they hold); the keys are short, so that their room cannot hide larger places.
TEST(AnchorTableTest, APlaceTakesTwentyFourBytes)
{
    AnchorTable table;
    std::size_t keyBytes = 0;
    const std::size_t count = 8193;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = "t" + std::to_string(i);
        keyBytes += key.size();
        table.record(key, PageAddress(static_cast<int32_t>(i % 90), 1), Position(static_cast<int32_t>(i % 90), 1, 0));
    }
    ASSERT_EQ(table.size(), count);
    EXPECT_LE(table.bytes(), 2 * count * 24 + 4 * count * sizeof(uint32_t) + 2 * keyBytes);
}

} // namespace
