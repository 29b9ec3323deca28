/*
 * Tests ZipEntryCache, the table of an archive's members that ZipEntryCache::cache builds once per
 * path and hands out as a shared pointer. Archives come either from real books or from
 * ZipTestArchive. Results are checked against referenceMembers and against the scan's log lines
 * under kScanTag. The cases cover sizes and data offsets, data descriptors, duplicate and Unicode
 * names, junk between headers, unreadable archives, removal, and many threads asking at once.
 * Every archive path goes into m_archives, so the ZipArchiveTest fixture drops it from the
 * process-wide registry after each test.
 */
#include "engine/foundation/zip/ZipEntryCache.h"

#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/foundation/zip/ZipArchiveTest.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TestFiles.h"

namespace {

// This is the tag of the log lines the cache builder writes while scanning. scanLines counts these
// lines to see how many headers one scan read and whether it stepped over junk.
const std::string kScanTag = "ZipEntryCacheBuilder::build ";

class ZipEntryCacheTest : public ZipArchiveTest
{
protected:
    static std::vector<std::string> namesOf(const ZipEntryCache& cache)
    {
        std::vector<std::string> names;
        cache.collectFileNames(names);
        return names;
    }

    // Counts the lines under kScanTag whose message equals message exactly. For example, N+1
    // 'entryName : ' lines mean N+1 headers were read.
    std::size_t scanLines(const std::string& message) const
    {
        std::size_t count = 0;
        for (const LogLine& line : m_log->linesWithTag(kScanTag)) {
            count += line.message == message ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ZipEntryCacheTest, RealBooksListEveryMemberWithItsSize)
{
    for (const char* book : kBooks) {
        SCOPED_TRACE(book);
        // The log is cleared for each book, so the counts below see only this book's scan.
        m_log->clear();
        const std::string path = copyBook(book);
        const std::map<std::string, std::string> reference = referenceMembers(readWholeFile(path));
        // The first cache call scans the archive and registers it. copyBook already put the path
        // into m_archives for TearDown.
        const std::shared_ptr<const ZipEntryCache> cache = ZipEntryCache::cache(path);
        ASSERT_NE(cache, nullptr);

        std::vector<std::string> expected;
        for (const auto& member : reference) {
            expected.push_back(member.first);
            const ZipEntryInfo* info = cache->info(member.first);
            ASSERT_NE(info, nullptr) << member.first;
            EXPECT_EQ(info->uncompressedSize, member.second.size()) << member.first;
        }
        // Both listings are in byte order: the reference is a std::map, and collectFileNames must
        // give the same order.
        EXPECT_EQ(namesOf(*cache), expected);
        // The central directory is read record by record as headers of its own, then the end record.
        EXPECT_EQ(scanLines("entryName : "), reference.size() + 1);
        EXPECT_EQ(scanLines("junk steps : "), 0u);
    }
}

TEST_F(ZipEntryCacheTest, DataDescriptorEntriesGetTrueSizesAndDataOffsets)
{
    const std::map<std::string, std::string> members
        = referenceMembers(readWholeFile(testDataPath("epub/wasteland.epub")));
    ZipTestArchive archive;
    std::map<std::string, uint32_t> dataOffsets;
    for (const auto& member : members) {
        ZipTestMember written;
        written.name = member.first;
        written.content = member.second;
        written.dataDescriptor = true;
        // add returns where the member's data starts. The cache must report that offset even
        // though the sizes are written in the descriptor after the data.
        dataOffsets[member.first] = archive.add(written);
    }
    const std::shared_ptr<const ZipEntryCache> cache
        = ZipEntryCache::cache(writeArchive("descriptors.epub", archive.finish()));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(namesOf(*cache).size(), members.size());
    for (const auto& member : members) {
        SCOPED_TRACE(member.first);
        const ZipEntryInfo* info = cache->info(member.first);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->uncompressedSize, member.second.size());
        // For descriptor entries the compressed size stays 0, while the uncompressed size still
        // matches the content.
        EXPECT_EQ(info->compressedSize, 0u);
        EXPECT_EQ(info->dataOffset, dataOffsets[member.first]);
    }
    // Every descriptor and every central record is a header of its own; then the end record.
    EXPECT_EQ(scanLines("entryName : "), 2 * members.size() + 1);
}

TEST_F(ZipEntryCacheTest, StoredEntryWithDifferingLocalSizesTakesTheUncompressedSize)
{
    ZipTestArchive archive;
    // The mimetype content is 20 bytes long. The local header claims a compressed size of 3, but
    // the stored data still takes 20 bytes.
    ZipTestMember stored = zipMember("mimetype", "application/epub+zip", 0);
    stored.localCompressedSize = 3;
    archive.add(stored);
    archive.add(zipMember("after.txt", "found after it", 8));
    const std::shared_ptr<const ZipEntryCache> cache
        = ZipEntryCache::cache(writeArchive("sizes.zip", archive.finish()));
    ASSERT_NE(cache, nullptr);
    const ZipEntryInfo* info = cache->info("mimetype");
    ASSERT_NE(info, nullptr);
    // For this stored entry both sizes come out as the uncompressed 20. The check that after.txt
    // is found confirms the scan went on past the stored data.
    EXPECT_EQ(info->compressedSize, 20u);
    EXPECT_EQ(info->uncompressedSize, 20u);
    EXPECT_NE(cache->info("after.txt"), nullptr);
}

TEST_F(ZipEntryCacheTest, FirstOfTwoEntriesWithOneNameWins)
{
    ZipTestArchive archive;
    // Both entries share one name. The listing holds it once, and info points at the first entry:
    // offset first, and size 5, the length of 'first'.
    const uint32_t first = archive.add(zipMember("a.txt", "first", 0));
    archive.add(zipMember("a.txt", "the second one", 0));
    const std::shared_ptr<const ZipEntryCache> cache
        = ZipEntryCache::cache(writeArchive("twice.zip", archive.finish()));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(namesOf(*cache), std::vector<std::string> {"a.txt"});
    ASSERT_NE(cache->info("a.txt"), nullptr);
    EXPECT_EQ(cache->info("a.txt")->dataOffset, first);
    EXPECT_EQ(cache->info("a.txt")->uncompressedSize, 5u);
}

// Names an archive stores decomposed (a kana and its voiced mark apart, as some file systems keep names) are found
// by the composed names a package document gives, and composed names by decomposed ones; a name stored both ways
// finds each entry by its own bytes.
TEST_F(ZipEntryCacheTest, NamesAreFoundByTheirComposedForm)
{
    ZipTestArchive archive;
    archive.add(zipMember("xhtml/\u30CF\u3099\u30C3\u30AF.xhtml", "stored decomposed", 0)); // バック
    archive.add(zipMember("xhtml/caf\u00E9.xhtml", "stored composed", 0));
    archive.add(zipMember("n\u0303o.txt", "decomposed", 0));
    archive.add(zipMember("\u00F1o.txt", "composed", 0));
    const std::shared_ptr<const ZipEntryCache> cache
        = ZipEntryCache::cache(writeArchive("composed.zip", archive.finish()));
    ASSERT_NE(cache, nullptr);
    struct Case
    {
        const char* name;
        uint32_t size; // of the entry found; 0: none
    };
    // The sizes are content lengths: 'stored decomposed' is 17, 'stored composed' 15, 'decomposed'
    // 10 and 'composed' 8. Since both ñ forms are stored, each must find the entry stored with its
    // own bytes, not the other one.
    const Case cases[] = {
        {"xhtml/\u30D0\u30C3\u30AF.xhtml", 17}, // composed
        {"xhtml/\u30CF\u3099\u30C3\u30AF.xhtml", 17}, // as stored
        {"xhtml/cafe\u0301.xhtml", 15}, // decomposed
        {"xhtml/caf\u00E9.xhtml", 15},
        {"xhtml/\u30CF\u30C3\u30AF.xhtml", 0}, // without the mark: another name
        {"xhtml/cafe.xhtml", 0},
        {"n\u0303o.txt", 10},
        {"\u00F1o.txt", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZipEntryInfo* info = cache->info(c.name);
        // Checks that an entry is found exactly when a size is expected. A lookup that misses, or
        // finds something for a name that should have none, fails here before the size is
        // compared.
        ASSERT_EQ(info != nullptr, c.size != 0);
        if (info != nullptr) {
            EXPECT_EQ(info->uncompressedSize, c.size);
        }
    }
    // The listing keeps the names as stored.
    EXPECT_EQ(namesOf(*cache).size(), 4u);
}

TEST_F(ZipEntryCacheTest, NamesHoldingTheArchiveDelimiterAreLeftOut)
{
    ZipTestArchive archive;
    // '?' is the delimiter of member paths, so a name holding it could not be addressed. The scan
    // is expected to skip it and write one log line naming it.
    archive.add(zipMember("what?.html", "cannot be named by a member path", 8));
    archive.add(zipMember("ok.html", "fine", 8));
    const std::shared_ptr<const ZipEntryCache> cache
        = ZipEntryCache::cache(writeArchive("delim.zip", archive.finish()));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(namesOf(*cache), std::vector<std::string> {"ok.html"});
    EXPECT_EQ(scanLines("entry name holds the archive delimiter, skipped : what?.html"), 1u);
}

TEST_F(ZipEntryCacheTest, JunkIsSteppedOverFourBytesAtATimeAndLoggedOnce)
{
    struct Case
    {
        const char* name;
        std::size_t junk;
        bool entryFound;
    };
    // 65536 bytes of junk keep the header on a four-byte boundary, but 4096+3 bytes do not, and
    // there the entry is expected to stay unfound.
    const Case cases[] = {
        {"aligned junk", 64 * 1024, true},
        {"junk that leaves the header off the four-byte grid", 4 * 1024 + 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        ZipTestArchive archive;
        archive.addBytes(std::string(c.junk, 'x'));
        archive.add(zipMember("ch1.html", "<p>one</p>", 8));
        const std::shared_ptr<const ZipEntryCache> cache
            = ZipEntryCache::cache(writeArchive(std::string(c.name) + ".zip", archive.localPart()));
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->info("ch1.html") != nullptr, c.entryFound);
        EXPECT_EQ(scanLines("entryName : "), 1u);
        const std::vector<LogLine> lines = m_log->linesWithTag(kScanTag);
        ASSERT_FALSE(lines.empty());
        // The junk is reported once, as the last line, whose value counts the steps.
        EXPECT_EQ(lines.back().message, "junk steps : ");
        ASSERT_TRUE(lines.back().hasValue);
        if (c.entryFound) {
            // Each step covers four bytes, so 65536 / 4 = 16384 steps.
            EXPECT_EQ(lines.back().value, static_cast<int32_t>(c.junk / 4));
        }
        EXPECT_LE(lines.size(), 3u);
    }
}

TEST_F(ZipEntryCacheTest, CorruptDataBehindADescriptorEndsTheScan)
{
    ZipTestArchive archive;
    archive.add(zipMember("ok.txt", "before the fault", 8));
    ZipTestMember corrupt = zipMember("bad.txt", "never readable", 8);
    corrupt.dataDescriptor = true;
    // bad.txt has a descriptor and 300 bytes of 0xFF as its data. The expected listing keeps
    // bad.txt and ok.txt but loses lost.txt, which lies behind it.
    corrupt.data = std::string(300, '\xFF');
    archive.add(corrupt);
    archive.add(zipMember("lost.txt", "after the fault", 8));
    const std::shared_ptr<const ZipEntryCache> cache
        = ZipEntryCache::cache(writeArchive("corrupt.zip", archive.finish()));
    ASSERT_NE(cache, nullptr);
    // Finding the end of the broken deflate data reads through the rest of the archive.
    EXPECT_EQ(namesOf(*cache), (std::vector<std::string> {"bad.txt", "ok.txt"}));
}

TEST_F(ZipEntryCacheTest, AnArchiveThatCannotBeReadIsNotRegistered)
{
    const std::string path = m_folder.filePath("later.zip");
    // The path goes into m_archives before the call, so TearDown removes it even though this first
    // scan fails.
    m_archives.push_back(path);
    // A missing file gives no cache and exactly one log line, the open failure.
    EXPECT_EQ(ZipEntryCache::cache(path), nullptr);
    ASSERT_EQ(m_log->linesWithTag(kScanTag).size(), 1u);
    EXPECT_EQ(m_log->linesWithTag(kScanTag)[0].message, "z open fail ...");

    // A later call scans again.
    ZipTestArchive archive;
    archive.add(zipMember("x.txt", "now there", 0));
    m_folder.writeFile("later.zip", archive.finish());
    // The failed scan was not registered, so this call scans the newly written file and finds
    // x.txt.
    const std::shared_ptr<const ZipEntryCache> cache = ZipEntryCache::cache(path);
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(cache->info("x.txt"), nullptr);

    // A folder has no stream at all: nothing is logged.
    m_log->clear();
    // A folder yields no stream at all, so the builder never logs.
    EXPECT_EQ(ZipEntryCache::cache(m_folder.path()), nullptr);
    EXPECT_TRUE(m_log->linesWithTag(kScanTag).empty());
}

TEST_F(ZipEntryCacheTest, RemoveUnregistersWhileHoldersKeepTheirCache)
{
    ZipTestArchive first;
    first.add(zipMember("old.txt", "old", 0));
    const std::string path = writeArchive("book.epub", first.finish());
    const std::shared_ptr<const ZipEntryCache> held = ZipEntryCache::cache(path);
    ASSERT_NE(held, nullptr);
    // A second call returns the same pointer instead of scanning again.
    EXPECT_EQ(ZipEntryCache::cache(path), held); // registered: not scanned again

    // remove only unregisters the path; held keeps its shared pointer to the old table.
    ZipEntryCache::remove(path);
    ZipTestArchive second;
    second.add(zipMember("new.txt", "new", 0));
    m_folder.writeFile("book.epub", second.finish());
    // After the file is rewritten, the next call scans anew: fresh is a different object that
    // knows only new.txt.
    const std::shared_ptr<const ZipEntryCache> fresh = ZipEntryCache::cache(path);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    EXPECT_NE(fresh->info("new.txt"), nullptr);
    EXPECT_EQ(fresh->info("old.txt"), nullptr);
    // The removed table is still whole for whoever holds it.
    EXPECT_NE(held->info("old.txt"), nullptr);
    EXPECT_EQ(namesOf(*held), std::vector<std::string> {"old.txt"});
    ZipEntryCache::remove("never registered"); // nothing to do
}

TEST_F(ZipEntryCacheTest, EightThreadsAskingAtOnceScanTheArchiveOnce)
{
    const std::string path = copyBook("epub/israelsailing.epub");
    const std::size_t members = referenceMembers(readWholeFile(path)).size();
    constexpr int kThreads = 8;
    // The promise works as a start gate. All eight threads wait on the shared future and call
    // cache together once set_value runs.
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<std::shared_ptr<const ZipEntryCache>>> results;
    for (int i = 0; i < kThreads; ++i) {
        results.push_back(std::async(std::launch::async, [start, path] {
            start.wait();
            return ZipEntryCache::cache(path);
        }));
    }
    go.set_value();
    std::vector<std::shared_ptr<const ZipEntryCache>> caches;
    for (auto& result : results) {
        caches.push_back(result.get());
    }
    ASSERT_NE(caches[0], nullptr);
    for (const auto& cache : caches) {
        // Every thread must get the very same object, not a copy from a second scan.
        EXPECT_EQ(cache, caches[0]);
    }
    // One scan: one line per central record and one for the end record.
    EXPECT_EQ(scanLines("entryName : "), members + 1);
}

TEST_F(ZipEntryCacheTest, LookupsAndRemovalsFromManyThreadsAreSafe)
{
    ZipTestArchive archive;
    archive.add(zipMember("a.txt", "alpha", 8));
    archive.add(zipMember("b.txt", "beta", 0));
    const std::string path = writeArchive("shared.zip", archive.finish());
    constexpr int kReaders = 4;
    constexpr int kRounds = 200;
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<int>> readers;
    for (int i = 0; i < kReaders; ++i) {
        // Each reader counts the rounds in which it got a cache holding both names and listing
        // exactly two. The test expects all 200 of its rounds to count while the remover keeps
        // unregistering the path.
        readers.push_back(std::async(std::launch::async, [start, path] {
            start.wait();
            int found = 0;
            for (int round = 0; round < kRounds; ++round) {
                const std::shared_ptr<const ZipEntryCache> cache = ZipEntryCache::cache(path);
                if (cache != nullptr && cache->info("a.txt") != nullptr && cache->info("b.txt") != nullptr) {
                    std::vector<std::string> names;
                    cache->collectFileNames(names);
                    found += names.size() == 2 ? 1 : 0;
                }
            }
            return found;
        }));
    }
    // Because removal only unregisters, readers may start new scans between removals. Each of
    // those scans must still give a full table.
    std::future<void> remover = std::async(std::launch::async, [start, path] {
        start.wait();
        for (int round = 0; round < kRounds; ++round) {
            ZipEntryCache::remove(path);
        }
    });
    go.set_value();
    remover.get();
    for (auto& reader : readers) {
        EXPECT_EQ(reader.get(), kRounds);
    }
}

} // namespace
