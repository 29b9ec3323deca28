#include "engine/formats/pagination/BookDataCacheService.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextModel.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

uint32_t u32At(const std::string& bytes, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::string u32Bytes(uint32_t value)
{
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// 32-bit FNV-1a of `bytes`; the header carries that of the whole file without the check sum's own four bytes.
uint32_t fnv1a(const std::string& bytes)
{
    uint32_t sum = 2166136261u;
    for (const char c : bytes) {
        sum = (sum ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return sum;
}

// What every block file of the fixture holds.
const std::string kBlockRecords = "records";

uint32_t blockSum(const std::string& bytes)
{
    return TextModel::blockCheckSum(0, bytes.data(), bytes.size());
}

// A book of `blockCount` blocks whose model, book file and block files live in a temporary folder.
class BookDataCacheServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        static int counter = 0;
        m_book.bookId = "cache-test-" + std::to_string(++counter);
        m_book.bookPath = m_folder.writeFile("book.txt", "the book's bytes");
        m_cacheFolder = m_folder.path() + "/cache/";
        m_cachePath = m_cacheFolder + "book.p";
        makeModel(2);
    }

    void TearDown() override { clearBookModel(m_book); }

    // A fresh model of `blockCount` blocks (with address maps) and a block file for each block, which the model
    // knows as written completely (as a parse's text model leaves it).
    std::shared_ptr<BookModel> makeModel(int32_t blockCount)
    {
        clearBookModel(m_book);
        m_model = getBookModel(m_book);
        for (int32_t block = 0; block < blockCount; ++block) {
            m_model->getHtmlFileNames().push_back("ch" + std::to_string(block) + ".xhtml");
            m_folder.writeFile("cache/" + std::to_string(block) + ".cache", kBlockRecords);
        }
        m_model->initBlockEntries(blockCount);
        for (int32_t block = 0; block < blockCount; ++block) {
            m_model->beginBlockFile(block);
            m_model->endBlockFile(block, nullptr, static_cast<int64_t>(kBlockRecords.size()), blockSum(kBlockRecords));
        }
        return m_model;
    }

    // The entries of `blockCount` block files holding kBlockRecords, as a cache file ends with them.
    static std::string blockTable(uint32_t blockCount)
    {
        std::string table;
        for (uint32_t block = 0; block < blockCount; ++block) {
            table += u32Bytes(static_cast<uint32_t>(kBlockRecords.size())) + u32Bytes(blockSum(kBlockRecords));
        }
        return table;
    }

    BookDataCacheService service() { return BookDataCacheService(m_model.get(), m_cachePath, m_cacheFolder); }

    // Two blocks of 3 and 2 paragraphs.
    void fillExampleTable()
    {
        ASSERT_TRUE(m_model->setParagraphAddresses(0, {{0, 0}, {1, 120}, {2, 260}}));
        ASSERT_TRUE(m_model->setParagraphAddresses(1, {{0, 0}, {1, 64}}));
    }

    // Saves the example table, then gives `block` (created when missing) the `addresses`, which the cache file
    // cannot hold: saving fails and the file saved before stays as it was.
    void expectNotSavedAndOldCacheKept(int32_t block, ParagraphAddressMap addresses)
    {
        makeModel(2);
        fillExampleTable();
        ASSERT_TRUE(service().saveToCache());
        const std::string before = readWholeFile(m_cachePath);
        if (block >= 2) {
            m_model->initBlockEntries(block + 1);
        }
        ASSERT_TRUE(m_model->setParagraphAddresses(block, std::move(addresses)));
        EXPECT_FALSE(service().saveToCache());
        EXPECT_EQ(readWholeFile(m_cachePath), before);
    }

    // The 40-byte header a valid cache of the current book file carries before `records` (8 bytes each) and the
    // `table` of its block files (and whatever follows it) that end the file.
    std::string validHeader(uint32_t blockCount, const std::string& records = std::string(), std::string table = "-")
    {
        if (table == "-") {
            table = blockTable(blockCount);
        }
        struct stat status = {};
        EXPECT_EQ(stat(m_book.bookPath.c_str(), &status), 0);
        std::string header = u32Bytes(1) + u32Bytes(BookDataCacheService::kFormatVersion)
            + u32Bytes(static_cast<uint32_t>(status.st_size)) + u32Bytes(static_cast<uint32_t>(status.st_mtime))
            + u32Bytes(blockCount) + u32Bytes(static_cast<uint32_t>(records.size() / 8)) + std::string(16, '\0');
        header.replace(24, 4, u32Bytes(fnv1a(header.substr(0, 24) + header.substr(28) + records + table)));
        return header;
    }

    TempFolder m_folder;
    BookInfo m_book;
    std::string m_cacheFolder;
    std::string m_cachePath;
    std::shared_ptr<BookModel> m_model;
};

TEST_F(BookDataCacheServiceTest, TwoBlocksOfThreeAndTwoParagraphsGiveNinetySixBytesAndLoadBack)
{
    fillExampleTable();
    ASSERT_TRUE(service().saveToCache());

    const std::string bytes = readWholeFile(m_cachePath);
    ASSERT_EQ(bytes.size(), 96u);
    EXPECT_EQ(u32At(bytes, 0), 1u);
    EXPECT_EQ(u32At(bytes, 4), BookDataCacheService::kFormatVersion);
    // Book size, time, block count, record count, check sum, zeros.
    EXPECT_EQ(bytes.substr(8, 32), validHeader(2, bytes.substr(40, 40)).substr(8, 32));
    // Each block file's size and check sum after the records.
    EXPECT_EQ(bytes.substr(80), blockTable(2));
    EXPECT_EQ(u32At(bytes, 80), 7u);
    EXPECT_EQ(u32At(bytes, 84), 0x9C9D5846u); // CRC-32 of "records"
    EXPECT_EQ(u32At(bytes, 20), 5u);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {1, 120}, {2, 260}, {100000, 0}, {100001, 64}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(u32At(bytes, 40 + 8 * i), expected[i].first);
        EXPECT_EQ(u32At(bytes, 44 + 8 * i), expected[i].second);
    }
    EXPECT_FALSE(std::filesystem::exists(m_cachePath + ".tmp"));

    // The next opening trusts it and gets the same table back.
    const std::map<int32_t, ParagraphAddressMap> saved = m_model->getAddressTable();
    makeModel(2);
    const BookDataCacheService::CheckResult check = service().checkCache();
    EXPECT_EQ(check.type, BookDataCacheService::kCacheFile);
    EXPECT_EQ(check.version, BookDataCacheService::kFormatVersion);
    ASSERT_TRUE(service().loadCache());
    EXPECT_EQ(m_model->getAddressTable(), saved);

    m_model->setCacheLoaded(true);
    EXPECT_EQ(service().checkCache().type, BookDataCacheService::kCacheMemory);
}

TEST_F(BookDataCacheServiceTest, FilesThatAreNotCompleteCachesAreNotTrusted)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int32_t type;
        bool remains;
    };
    const std::vector<Case> cases = {
        {"39 bytes", std::string(39, '\x01'), BookDataCacheService::kCacheNone, false},
        {"interrupted save: mark 0", std::string(4, '\0') + validHeader(2).substr(4) + u32Bytes(0) + u32Bytes(0),
         BookDataCacheService::kCacheNone, true},
        {"exactly the header", validHeader(2), BookDataCacheService::kCacheFile, true},
        {"the header and the block files", validHeader(2) + blockTable(2), BookDataCacheService::kCacheFile, true},
        // Block files of a build that parsed books differently would be laid out against pages counted anew.
        {"an earlier build's version",
         validHeader(2).substr(0, 4) + u32Bytes(BookDataCacheService::kFormatVersion - 1) + validHeader(2).substr(8),
         BookDataCacheService::kCacheNone, true},
        {"a later build's version",
         validHeader(2).substr(0, 4) + u32Bytes(BookDataCacheService::kFormatVersion + 1) + validHeader(2).substr(8),
         BookDataCacheService::kCacheNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.writeFile("cache/book.p", c.bytes);
        EXPECT_EQ(service().checkCache().type, c.type);
        EXPECT_EQ(std::filesystem::exists(m_cachePath), c.remains);
    }
    // A later build's file is not loaded either; the header alone loads no paragraph.
    EXPECT_FALSE(service().loadCache());
    m_folder.writeFile("cache/book.p", validHeader(2) + blockTable(2));
    ASSERT_TRUE(service().loadCache());
    EXPECT_EQ(m_model->getParagraphCount(0), 0);
    EXPECT_EQ(m_model->getParagraphCount(1), 0);

    std::filesystem::remove(m_cachePath);
    EXPECT_EQ(service().checkCache().type, BookDataCacheService::kCacheNone);
    EXPECT_FALSE(service().loadCache());
}

TEST_F(BookDataCacheServiceTest, CacheOfAnotherStateOfTheBookIsStale)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"book file changed", [this]() { m_folder.writeFile("book.txt", "the book's bytes, edited"); }},
        {"book file gone", [this]() { std::filesystem::remove(m_book.bookPath); }},
        {"block file missing", [this]() { std::filesystem::remove(m_cacheFolder + "1.cache"); }},
        {"block count differs", [this]() { makeModel(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_book.bookPath = m_folder.writeFile("book.txt", "the book's bytes");
        makeModel(2);
        fillExampleTable();
        ASSERT_TRUE(service().saveToCache());
        ASSERT_EQ(service().checkCache().type, BookDataCacheService::kCacheFile);
        c.change();
        EXPECT_EQ(service().checkCache().type, BookDataCacheService::kCacheNone);
        // The load refuses it on its own, whatever was checked before it.
        EXPECT_FALSE(service().loadCache());
    }
}

TEST_F(BookDataCacheServiceTest, LoadSkipsUnknownBlocksAndKeepsAddressesThatExist)
{
    const std::string records = u32Bytes(0) + u32Bytes(10) + u32Bytes(1) + u32Bytes(20) + u32Bytes(500000)
        + u32Bytes(30) + u32Bytes(100000) + u32Bytes(0x80000000u);
    const std::string blocks = blockTable(2) + "abc";
    m_folder.writeFile("cache/book.p", validHeader(2, records, blocks) + records + blocks);
    ASSERT_TRUE(m_model->insertParagraphAddress(0, 1, 99));

    ASSERT_TRUE(service().loadCache());
    const std::map<int32_t, ParagraphAddressMap> table = m_model->getAddressTable();
    EXPECT_EQ(table.at(0), (ParagraphAddressMap {{0, 10}, {1, 99}}));
    // A stored address is a signed 32-bit value.
    EXPECT_EQ(table.at(1), (ParagraphAddressMap {{0, -2147483648LL}}));
    EXPECT_EQ(table.count(5), 0u);
}

// The writer puts a block's paragraphs in increasing order. A file that gives them in another order (made by
// something else: it may hold a hundred thousand paragraphs of a block backwards, each going to the front of the
// block's sorted addresses) loads nothing; a block's paragraphs in order after another block's stay valid.
TEST_F(BookDataCacheServiceTest, ACacheWhoseParagraphsGoBackwardsLoadsNothing)
{
    const auto record = [](uint32_t key, uint32_t address) { return u32Bytes(key) + u32Bytes(address); };
    struct Case
    {
        const char* name;
        std::string records;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"in order", record(0, 0) + record(1, 10) + record(100000, 0) + record(100001, 5), true},
        {"blocks interleaved, each in order", record(100000, 0) + record(0, 0) + record(100001, 5) + record(1, 10),
         true},
        {"backwards", record(2, 20) + record(1, 10) + record(0, 0), false},
        {"a paragraph twice", record(0, 0) + record(1, 10) + record(1, 10), false},
        {"second block backwards", record(0, 0) + record(100001, 5) + record(100000, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeModel(2);
        const std::string blocks = blockTable(2);
        m_folder.writeFile("cache/book.p", validHeader(2, c.records, blocks) + c.records + blocks);
        EXPECT_EQ(service().loadCache(), c.loads);
        EXPECT_EQ(m_model->getParagraphCount(0) + m_model->getParagraphCount(1), c.loads ? 4 : 0);
    }
}

// The file is not flushed to the disk before its rename: after a crash it may be cut short or hold zeros where
// records were. Such a file loads nothing, so the parse records the book again instead of trusting a part of it.
TEST_F(BookDataCacheServiceTest, ATornCacheLoadsNothing)
{
    fillExampleTable();
    ASSERT_TRUE(service().saveToCache());
    const std::string whole = readWholeFile(m_cachePath);
    ASSERT_EQ(whole.size(), 96u);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string flipped = whole;
    flipped[52] = static_cast<char>(flipped[52] ^ 0x01);
    const std::vector<Case> cases = {
        {"cut inside a record", whole.substr(0, 60)},
        {"cut after two records", whole.substr(0, 56)},
        {"only the header", whole.substr(0, 40)},
        {"records zeroed", whole.substr(0, 40) + std::string(56, '\0')},
        {"block files' entries zeroed", whole.substr(0, 80) + std::string(16, '\0')},
        {"one address changed", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeModel(2);
        m_folder.writeFile("cache/book.p", c.bytes);
        EXPECT_FALSE(service().loadCache());
        EXPECT_EQ(m_model->getParagraphCount(0), 0);
        EXPECT_EQ(m_model->getParagraphCount(1), 0);
    }
    makeModel(2);
    m_folder.writeFile("cache/book.p", whole);
    ASSERT_TRUE(service().loadCache());
    EXPECT_EQ(m_model->getParagraphCount(0), 3);
    EXPECT_EQ(m_model->getParagraphCount(1), 2);
}

// A file is loaded only as it was saved: cut anywhere, or with any one byte changed (header or records), it loads
// nothing, whether a crash or another writer did it.
TEST_F(BookDataCacheServiceTest, ACacheLoadsOnlyExactlyAsItWasSaved)
{
    fillExampleTable();
    ASSERT_TRUE(service().saveToCache());
    const std::string whole = readWholeFile(m_cachePath);
    ASSERT_EQ(whole.size(), 96u);
    std::vector<std::pair<std::string, std::string>> changed;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        changed.emplace_back("cut to " + std::to_string(size), whole.substr(0, size));
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        changed.emplace_back("byte " + std::to_string(at) + " changed", bytes);
    }
    changed.emplace_back("a byte added", whole + '\0');
    changed.emplace_back("a record added", whole + u32Bytes(2) + u32Bytes(300));
    for (const auto& c : changed) {
        SCOPED_TRACE(c.first);
        makeModel(2);
        m_folder.writeFile("cache/book.p", c.second);
        EXPECT_FALSE(service().loadCache());
        EXPECT_EQ(m_model->getParagraphCount(0) + m_model->getParagraphCount(1), 0);
    }
}

// Block files are not flushed to the disk either: after a crash one may be cut short, hold zeros where its records
// were, or hold what a later, stopped parse began to write, while the paragraph cache is whole. The cache records
// each block file's size and check sum, and loads nothing (the book is recorded again) unless every block file
// holds exactly that.
TEST_F(BookDataCacheServiceTest, ACacheWhoseBlockFileChangedLoadsNothing)
{
    fillExampleTable();
    ASSERT_TRUE(service().saveToCache());
    const std::string cache = readWholeFile(m_cachePath);
    std::string zeros(kBlockRecords.size(), '\0');
    std::string changed = kBlockRecords;
    changed[3] = static_cast<char>(changed[3] ^ 0x01);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cut short", kBlockRecords.substr(0, 4)},
        {"emptied", ""},
        {"zeros in place of its bytes", zeros},
        {"its last byte zero", kBlockRecords.substr(0, 6) + '\0'},
        {"one byte changed", changed},
        {"a byte added", kBlockRecords + 'x'},
        {"another block's records twice", kBlockRecords + kBlockRecords},
    };
    for (const int32_t block : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("block " + std::to_string(block) + " " + c.first);
            makeModel(2);
            m_folder.writeFile("cache/" + std::to_string(block) + ".cache", c.second);
            EXPECT_EQ(readWholeFile(m_cachePath), cache);
            EXPECT_FALSE(service().loadCache());
            EXPECT_EQ(m_model->getParagraphCount(0) + m_model->getParagraphCount(1), 0);
        }
    }
    makeModel(2);
    ASSERT_TRUE(service().loadCache());
    EXPECT_EQ(m_model->getParagraphCount(0), 3);
    EXPECT_EQ(m_model->getParagraphCount(1), 2);
}

// Only block files that the model saw written completely are vouched for.
TEST_F(BookDataCacheServiceTest, ABlockFileNotWrittenCompletelyInThisOpeningIsNotSavedAndTheOldCacheStays)
{
    fillExampleTable();
    ASSERT_TRUE(service().saveToCache());
    const std::string before = readWholeFile(m_cachePath);
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"being written", [this] { m_model->beginBlockFile(1); }},
        {"failed",
         [this] {
             m_model->beginBlockFile(1);
             m_model->endBlockFile(1, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        makeModel(2);
        fillExampleTable();
        c.second();
        EXPECT_FALSE(service().saveToCache());
        EXPECT_EQ(readWholeFile(m_cachePath), before);
    }
}

TEST_F(BookDataCacheServiceTest, TableTheFormatCannotHoldIsNotSavedAndTheOldCacheStays)
{
    // Each case makes its table only when it runs and hands it over: the large one costs one map.
    struct Case
    {
        const char* name;
        std::function<ParagraphAddressMap()> addresses;
    };
    const std::vector<Case> cases = {
        {"100,000 paragraphs in a block",
         [] {
             ParagraphAddressMap table;
             for (int64_t paragraph = 0; paragraph < 100000; ++paragraph) {
                 table.emplace(paragraph, paragraph);
             }
             return table;
         }},
        {"paragraph index 100,000",
         [] {
             return ParagraphAddressMap {{0, 0}, {100000, 8}};
         }},
        {"address of 2 GiB",
         [] {
             return ParagraphAddressMap {{0, 0}, {1, 2147483648LL}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNotSavedAndOldCacheKept(1, c.addresses());
    }
}

// Apart from the table above because its model needs an entry for each of 42,950 blocks.
TEST_F(BookDataCacheServiceTest, BlockWhoseKeysPass32BitsIsNotSavedAndTheOldCacheStays)
{
    // The first block whose keys (block x 100,000 + paragraph) pass 32 bits.
    expectNotSavedAndOldCacheKept(42949, {{0, 0}});
}

TEST_F(BookDataCacheServiceTest, SaveThatCannotWriteReportsFailure)
{
    fillExampleTable();
    BookDataCacheService cache(m_model.get(), m_folder.path() + "/missing-folder/book.p", m_cacheFolder);
    EXPECT_FALSE(cache.saveToCache());
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() + "/missing-folder"));
}

// Two openings of one book may save its cache at the same time: each writes a temporary file of its own, so
// neither can empty or rename the other's half-written file. Nothing is left beside the cache afterwards.
TEST_F(BookDataCacheServiceTest, SaveWritesThroughATemporaryFileOfItsOwn)
{
    fillExampleTable();
    const std::string othersTemporary = m_folder.writeFile("cache/book.p.tmp", "another saver's bytes");
    ASSERT_TRUE(service().saveToCache());
    EXPECT_EQ(readWholeFile(othersTemporary), "another saver's bytes");
    EXPECT_EQ(service().checkCache().type, BookDataCacheService::kCacheFile);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_cacheFolder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"0.cache", "1.cache", "book.p", "book.p.tmp"}));
}

// A saver stopped between writing its temporary file and the rename (killed, or the system went down) leaves that
// file behind, and nothing else would remove it. The next save of the book removes such files; one whose saver still
// writes it (the saver holds it locked) stays, and so do files of other names.
TEST_F(BookDataCacheServiceTest, SaveRemovesTheTemporaryFilesOfStoppedSaversOnly)
{
    fillExampleTable();
    m_folder.writeFile("cache/book.p.Ab12Cd", "a stopped saver's bytes");
    m_folder.writeFile("cache/book.p.zz9999", "another stopped saver's bytes");
    const std::string running = m_folder.writeFile("cache/book.p.Qw34Er", "a running saver's bytes");
    for (const char* name : {"cache/book.p.tmp", "cache/book.p.Ab12Cd.x", "cache/other.p.Ab12Cd", "cache/book.p.Ab-2Cd",
                             "cache/book.pXAb12Cd"}) {
        m_folder.writeFile(name, "kept");
    }
    const int runningDescriptor = open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(runningDescriptor, 0);
    ASSERT_EQ(flock(runningDescriptor, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(service().saveToCache());
    const auto names = [this]() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_cacheFolder)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(names(),
              (std::vector<std::string> {"0.cache", "1.cache", "book.p", "book.p.Ab-2Cd", "book.p.Ab12Cd.x",
                                         "book.p.Qw34Er", "book.p.tmp", "book.pXAb12Cd", "other.p.Ab12Cd"}));
    EXPECT_EQ(readWholeFile(running), "a running saver's bytes");
    makeModel(2);
    ASSERT_TRUE(service().loadCache());
    EXPECT_EQ(m_model->getParagraphCount(0), 3);

    // Once its saver has stopped, the next save removes that file too.
    close(runningDescriptor);
    fillExampleTable();
    ASSERT_TRUE(service().saveToCache());
    EXPECT_FALSE(std::filesystem::exists(running));
}

TEST(BookDataCacheServiceNames, EveryTypeHasItsName)
{
    const std::vector<std::pair<int32_t, std::string>> cases
        = {{0, "None"}, {1, "file"}, {2, "Memory"}, {3, "None_1"}, {-1, "None_1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BookDataCacheService::getCacheTypeName(c.first), c.second) << c.first;
    }
}

} // namespace
