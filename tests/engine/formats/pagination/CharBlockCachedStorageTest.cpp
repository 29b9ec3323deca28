#include "engine/formats/pagination/CharBlockCachedStorage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

class CharBlockCachedStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_book.bookId = "char-block-storage-test";
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        model->getHtmlFileNames() = {"a.xhtml", "b.xhtml", "c.xhtml"};
        m_folder.writeFile("0.cache", std::string("\x01\x00\x02\x00hi", 6));
        m_folder.writeFile("2.cache", "");
    }

    void TearDown() override { clearBookModel(m_book); }

    TempFolder m_folder;
    BookInfo m_book;
    CapturingLogger* m_log = nullptr;
};

TEST_F(CharBlockCachedStorageTest, LoadsABlockWholeOnceAndKeepsIt)
{
    BookParserFinishedData results(m_book);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");

    const BlockData* block = storage.getBlockData(0);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->size, 6);
    EXPECT_EQ(std::memcmp(block->data.get(), "\x01\x00\x02\x00hi", 6), 0);

    // A block file does not change while its book is open: the first load stays.
    m_folder.writeFile("0.cache", "changed on disk");
    EXPECT_EQ(storage.getBlockData(0), block);
    EXPECT_EQ(storage.getBlockData(0)->size, 6);

    const BlockData* empty = storage.getBlockData(2);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0);
}

// Blocks of every size around the read buffer's are read whole, byte for byte, and end with a 0.
TEST_F(CharBlockCachedStorageTest, LargeBlocksAreReadWhole)
{
    for (const std::size_t size : {65535u, 65536u, 65537u, 300001u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        }
        m_folder.writeFile("1.cache", bytes);
        BookParserFinishedData results(m_book);
        CharBlockCachedStorage storage(&results, m_folder.path() + "/");
        const BlockData* block = storage.getBlockData(1);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->size, static_cast<int32_t>(size));
        EXPECT_EQ(std::memcmp(block->data.get(), bytes.data(), size), 0);
        EXPECT_EQ(block->data[size], 0);
    }
}

// The store keeps every block it loaded while the book is open: a small block holds a buffer of about its size,
// not one sized for a large block (a book of many short chapters holds them all).
TEST_F(CharBlockCachedStorageTest, SmallBlocksHoldBuffersOfTheirSize)
{
    for (const std::size_t size : {1u, 100u, 4000u, 30000u}) {
        SCOPED_TRACE(size);
        m_folder.writeFile("1.cache", std::string(size, 'a'));
        BookParserFinishedData results(m_book);
        CharBlockCachedStorage storage(&results, m_folder.path() + "/");
        const BlockData* block = storage.getBlockData(1);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->size, static_cast<int32_t>(size));
        EXPECT_EQ(block->data[size], 0);
        EXPECT_EQ(block->capacity, size + 1);
    }
}

TEST_F(CharBlockCachedStorageTest, BlocksOutsideTheBookOrWithoutFileGiveNone)
{
    BookParserFinishedData results(m_book);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");
    m_log->clear();

    EXPECT_EQ(storage.getBlockData(1), nullptr); // no file: no log line
    EXPECT_TRUE(m_log->linesWithTag("CharBlockCachedStorage").empty());

    for (int32_t block : {3, -1}) {
        SCOPED_TRACE(block);
        m_log->clear();
        EXPECT_EQ(storage.getBlockData(block), nullptr);
        const std::vector<LogLine> lines = m_log->linesWithTag("CharBlockCachedStorage");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message,
                  "CharBlockCachedStorage loadBlockData blockIndex + 1 > blockCount blockIndex : "
                      + std::to_string(block) + " blockCount :3");
    }
}

// While pagination writes a block file, only the part the book model says may be read is loaded (the bytes after
// it may still change); more of it is loaded when more may be read, the whole file once it is closed, and a block
// written anew is loaded again even though a complete copy was kept.
TEST_F(CharBlockCachedStorageTest, ABlockBeingWrittenIsLoadedAsFarAsItMayBeReadAndAgainWhenItGrows)
{
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    model->initBlockEntries(3);
    BookParserFinishedData results(m_book);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");
    ASSERT_EQ(storage.getBlockData(0)->size, 6); // complete: loaded whole

    model->beginBlockFile(0);
    m_folder.writeFile("0.cache", "first-part|half-written");
    const BlockData* block = storage.getBlockData(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 0);
    EXPECT_FALSE(block->complete);

    model->publishBlockPart(0, {{0, 0}}, 11);
    block = storage.getBlockData(0);
    ASSERT_EQ(block->size, 11);
    EXPECT_EQ(std::string(block->data.get(), 11), "first-part|");
    EXPECT_EQ(block->data[11], 0);
    EXPECT_EQ(storage.getBlockData(0), block); // nothing more may be read: the copy stays

    m_folder.writeFile("0.cache", "first-part|second-part|end");
    model->publishBlockPart(0, {{0, 0}, {1, 11}}, 23);
    EXPECT_EQ(std::string(storage.getBlockData(0)->data.get()), "first-part|second-part|");

    const ParagraphAddressMap addresses = {{0, 0}, {1, 11}, {2, 23}};
    model->endBlockFile(0, &addresses);
    block = storage.getBlockData(0);
    EXPECT_TRUE(block->complete);
    EXPECT_EQ(std::string(block->data.get()), "first-part|second-part|end");
    EXPECT_EQ(results.getParagraphCount(0), 3);
    EXPECT_EQ(storage.getBlockData(0), block);
}

// A part loaded while the file is written stays as it is in the file until the file is written anew, so the store
// reads only the bytes after it when more may be read: bytes of the part that differ on disk (pagination never
// changes them) are not read again. A recording begun anew is read from its start.
TEST_F(CharBlockCachedStorageTest, APartIsReadOnFromItsEndUntilTheFileIsWrittenAnew)
{
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    model->initBlockEntries(3);
    BookParserFinishedData results(m_book);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");

    model->beginBlockFile(0);
    m_folder.writeFile("0.cache", "first-part|half-written");
    model->publishBlockPart(0, {{0, 0}}, 11);
    ASSERT_EQ(std::string(storage.getBlockData(0)->data.get()), "first-part|");

    m_folder.writeFile("0.cache", "FIRST-PART|second-part|end");
    model->publishBlockPart(0, {{0, 0}, {1, 11}}, 23);
    const BlockData* block = storage.getBlockData(0);
    ASSERT_EQ(block->size, 23);
    EXPECT_EQ(std::string(block->data.get()), "first-part|second-part|");

    const ParagraphAddressMap addresses = {{0, 0}, {1, 11}, {2, 23}};
    model->endBlockFile(0, &addresses);
    block = storage.getBlockData(0);
    EXPECT_TRUE(block->complete);
    EXPECT_EQ(std::string(block->data.get()), "first-part|second-part|end");

    model->beginBlockFile(0);
    m_folder.writeFile("0.cache", "FIRST-PART|again");
    model->publishBlockPart(0, {{0, 0}}, 11);
    EXPECT_EQ(std::string(storage.getBlockData(0)->data.get()), "FIRST-PART|");
}

// A block file removed from disk while its book is laid out and read (the cache folder cleaned by hand) cannot be
// read on: the part loaded before stays, whole paragraphs that can still be shown, rather than no block at all.
TEST_F(CharBlockCachedStorageTest, APartWhoseFileIsGoneStaysAsItWas)
{
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    model->initBlockEntries(3);
    BookParserFinishedData results(m_book);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");
    model->beginBlockFile(0);
    m_folder.writeFile("0.cache", "first-part|second-part|end");
    model->publishBlockPart(0, {{0, 0}}, 11);
    ASSERT_EQ(storage.getBlockData(0)->size, 11);

    std::remove(m_folder.filePath("0.cache").c_str());
    model->publishBlockPart(0, {{0, 0}, {1, 11}}, 23);
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended);
        if (ended) {
            const ParagraphAddressMap addresses = {{0, 0}, {1, 11}, {2, 23}};
            model->endBlockFile(0, &addresses);
            storage.readOnLoadedParts();
        }
        const BlockData* block = storage.getBlockData(0);
        ASSERT_NE(block, nullptr);
        EXPECT_FALSE(block->complete);
        EXPECT_EQ(std::string(block->data.get()), "first-part|");
    }
}

// Reading on the loaded parts up front brings each to what may be read now, so that the next use reads no file:
// bytes written on disk after that (pagination never does so) are not seen. Blocks loaded whole stay as they were.
TEST_F(CharBlockCachedStorageTest, LoadedPartsAreReadOnUpFront)
{
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    model->initBlockEntries(3);
    BookParserFinishedData results(m_book);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");
    const BlockData* whole = storage.getBlockData(2);
    ASSERT_NE(whole, nullptr);

    model->beginBlockFile(0);
    m_folder.writeFile("0.cache", "first-part|second-part|end");
    model->publishBlockPart(0, {{0, 0}}, 11);
    ASSERT_EQ(storage.getBlockData(0)->size, 11);
    const ParagraphAddressMap addresses = {{0, 0}, {1, 11}, {2, 23}};
    model->endBlockFile(0, &addresses);

    storage.readOnLoadedParts();
    m_folder.writeFile("0.cache", "first-part|SECOND-PART|END");
    m_folder.writeFile("2.cache", "not read");
    const BlockData* block = storage.getBlockData(0);
    EXPECT_TRUE(block->complete);
    EXPECT_EQ(std::string(block->data.get()), "first-part|second-part|end");
    EXPECT_EQ(storage.getBlockData(2), whole);
    EXPECT_EQ(whole->size, 0);
}

// A block read on in steps of every size around the read buffer's holds, at each step, the file's bytes up to
// the readable length followed by a 0, and once complete the same bytes as a block loaded whole at once.
TEST_F(CharBlockCachedStorageTest, ABlockReadOnInStepsHoldsTheFilesBytes)
{
    std::string bytes(300001, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    m_folder.writeFile("1.cache", bytes);
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    model->initBlockEntries(3);
    BookParserFinishedData results(m_book);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");
    model->beginBlockFile(1);
    for (const int64_t readable : {0, 1, 65535, 65536, 65537, 65537, 131073, 300000}) {
        SCOPED_TRACE(readable);
        model->publishBlockPart(1, {{0, 0}}, readable);
        const BlockData* block = storage.getBlockData(1);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->size, readable);
        EXPECT_EQ(std::memcmp(block->data.get(), bytes.data(), static_cast<std::size_t>(readable)), 0);
        EXPECT_EQ(block->data[readable], 0);
    }
    const ParagraphAddressMap addresses = {{0, 0}};
    model->endBlockFile(1, &addresses);
    const BlockData* block = storage.getBlockData(1);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->complete);
    ASSERT_EQ(block->size, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(std::memcmp(block->data.get(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(block->data[bytes.size()], 0);
}

// A block read on in parts until its file is complete holds no more memory than the same file loaded whole: the
// room left for later parts is given back once nothing more can come (the store keeps its blocks while the book
// is open). Read on at a page turn and up front when the parse ends alike.
TEST_F(CharBlockCachedStorageTest, ABlockReadOnToItsEndHoldsNoMoreThanOneLoadedWhole)
{
    const std::string book = readWholeFile(testDataPath("txt/sanguo-full-utf8.txt"));
    ASSERT_GT(book.size(), 1100000u);
    struct Case
    {
        const char* name;
        std::vector<int64_t> parts; // readable lengths published one after the other
        std::size_t size; // the complete file
        bool upFront; // read on through readOnLoadedParts
    };
    const std::vector<Case> cases = {
        {"just past a doubling", {1000000, 1000100}, 1000200, false},
        {"just past a doubling, up front", {1000000, 1000100}, 1000200, true},
        {"small steps", {40000, 50000, 60000}, 70000, false},
        {"whole book", {300000, 600000, 1100000}, book.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = book.substr(0, c.size);
        m_folder.writeFile("1.cache", bytes);
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        model->initBlockEntries(3);
        BookParserFinishedData results(m_book);
        CharBlockCachedStorage storage(&results, m_folder.path() + "/");
        model->beginBlockFile(1);
        for (const int64_t readable : c.parts) {
            model->publishBlockPart(1, {{0, 0}}, readable);
            ASSERT_NE(storage.getBlockData(1), nullptr);
        }
        const ParagraphAddressMap addresses = {{0, 0}};
        model->endBlockFile(1, &addresses);
        if (c.upFront) {
            storage.readOnLoadedParts();
        }
        const BlockData* block = storage.getBlockData(1);
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(block->complete);
        ASSERT_EQ(block->size, static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(std::memcmp(block->data.get(), bytes.data(), bytes.size()), 0);
        EXPECT_EQ(block->data[bytes.size()], 0);

        CharBlockCachedStorage fresh(&results, m_folder.path() + "/");
        const BlockData* whole = fresh.getBlockData(1);
        ASSERT_NE(whole, nullptr);
        EXPECT_LE(block->capacity, whole->capacity);
        clearBookModel(m_book);
        getBookModel(m_book)->getHtmlFileNames() = {"a.xhtml", "b.xhtml", "c.xhtml"};
    }
}

// Pagination writes a block file in pieces of every size and publishes how far it may be read, closes it, and
// writes it anew (another generation, other bytes) several times over, while a second thread keeps reading the
// block and reads on its parts up front now and then: every copy the reader gets holds exactly the bytes of the
// generation it was read in, as far as it reaches, a complete one all of them, and the last copy is the last file.
TEST_F(CharBlockCachedStorageTest, ABlockReadWhileItIsWrittenAgainAndAgainIsNeverTornOrStale)
{
    const std::string book = readWholeFile(testDataPath("txt/sanguo-utf8.txt"));
    ASSERT_GT(book.size(), 300000u);
    constexpr int kGenerations = 12;
    // Generation g (the model counts from 1) holds the book from offset 997 * g on, of a length of its own.
    const auto content = [&book](uint64_t generation) {
        const std::size_t start = static_cast<std::size_t>(generation) * 997 % 50000;
        return book.substr(start, 150000 + static_cast<std::size_t>(generation) * 7919 % 100000);
    };
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    model->initBlockEntries(3);
    const std::string path = m_folder.filePath("1.cache");
    std::atomic<bool> written {false};
    std::atomic<bool> readerStopped {false};
    std::atomic<int> reads {0};
    // Writes the generations one after the other, each once the reader has read at least twice while it was
    // written (however the threads are scheduled); false when a file cannot be written.
    const auto writeAll = [&]() {
        uint32_t random = 12345;
        for (int round = 0; round < kGenerations; ++round) {
            const int readsBefore = reads.load();
            model->beginBlockFile(1);
            const uint64_t generation = model->getBlockFileState(1).generation;
            const std::string bytes = content(generation);
            // Every second time the file is emptied in place, else made anew.
            if (round % 2 == 0) {
                std::remove(path.c_str());
            }
            std::FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) {
                return false;
            }
            std::setvbuf(file, nullptr, _IONBF, 0);
            std::size_t done = 0;
            while (done < bytes.size()) {
                random = random * 1103515245u + 12345u;
                const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1 + (random >> 8) % 20000);
                if (std::fwrite(bytes.data() + done, 1, piece, file) != piece) {
                    std::fclose(file);
                    return false;
                }
                done += piece;
                if ((random >> 4) % 3 != 0) {
                    model->publishBlockPart(1, {{0, 0}}, static_cast<int64_t>(done));
                }
                std::this_thread::yield();
            }
            std::fclose(file);
            const ParagraphAddressMap addresses = {{0, 0}};
            model->endBlockFile(1, &addresses);
            while (reads.load() < readsBefore + 2 && !readerStopped.load()) {
                std::this_thread::yield();
            }
        }
        return true;
    };
    bool writtenWhole = false;
    std::thread writer([&]() {
        writtenWhole = writeAll();
        written = true;
    });

    std::vector<std::string> faults;
    int complete = 0;
    {
        BookParserFinishedData results(m_book);
        CharBlockCachedStorage storage(&results, m_folder.path() + "/");
        const auto check = [&](const BlockData* block) {
            ++reads;
            if (block == nullptr || block->generation == 0) {
                return;
            }
            const std::string bytes = content(block->generation);
            const std::size_t size = static_cast<std::size_t>(block->size);
            if (size > bytes.size() || std::memcmp(block->data.get(), bytes.data(), size) != 0
                || block->data[size] != 0) {
                faults.push_back("generation " + std::to_string(block->generation) + ": " + std::to_string(size)
                                 + " bytes not the file's");
            } else if (block->complete && size != bytes.size()) {
                faults.push_back("generation " + std::to_string(block->generation) + ": complete with "
                                 + std::to_string(size) + " of " + std::to_string(bytes.size()) + " bytes");
            }
            complete += block->complete ? 1 : 0;
        };
        while (!written && faults.size() < 5) {
            check(storage.getBlockData(1));
            if (reads % 7 == 0) {
                storage.readOnLoadedParts();
            }
        }
        readerStopped = true;
        writer.join();
        const BlockData* last = storage.getBlockData(1);
        check(last);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->complete);
        EXPECT_EQ(last->generation, model->getBlockFileState(1).generation);
    }
    EXPECT_TRUE(writtenWhole);
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_GE(reads.load(), 2 * kGenerations);
    EXPECT_GE(complete, 1);
}

// The parse results of the book, except that pagination starts writing block 0 anew (its state changes, then its
// file is emptied) right after its state was handed out once: the moment between a reader's look at the state and
// its reading of the file.
class RewrittenAfterTheStateWasTaken : public BookParserFinishedData
{
public:
    RewrittenAfterTheStateWasTaken(const BookInfo& book, TempFolder* folder)
        : BookParserFinishedData(book)
        , m_book(book)
        , m_folder(folder)
    { }

    BlockFileState getBlockFileState(int32_t block) override
    {
        const BlockFileState state = BookParserFinishedData::getBlockFileState(block);
        if (m_armed && block == 0) {
            m_armed = false;
            getBookModel(m_book)->beginBlockFile(0);
            m_folder->writeFile("0.cache", "");
        }
        return state;
    }

    bool m_armed = true;

private:
    const BookInfo m_book;
    TempFolder* const m_folder;
};

// A file that pagination empties to write it anew while it is read is taken neither as whole nor as a part that
// holds paragraphs; once it is written the next use loads it again.
TEST_F(CharBlockCachedStorageTest, AFileWrittenAnewWhileItIsReadIsNotTakenForTheBlock)
{
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    model->initBlockEntries(3);
    RewrittenAfterTheStateWasTaken results(m_book, &m_folder);
    CharBlockCachedStorage storage(&results, m_folder.path() + "/");

    const BlockData* block = storage.getBlockData(0);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->complete);
    EXPECT_EQ(block->size, 0);

    m_folder.writeFile("0.cache", std::string("\x01\x00\x02\x00hi", 6));
    const ParagraphAddressMap addresses = {{0, 0}};
    model->endBlockFile(0, &addresses);
    block = storage.getBlockData(0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->complete);
    EXPECT_EQ(block->size, 6);
}

} // namespace
