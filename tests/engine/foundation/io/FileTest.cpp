/*
 * Exercises File: the name parts and archive type taken from the path, type hints, on-disk info,
 * input and output streams, directory services, removal and container lookup. Each test installs
 * the engine test platform and clears its capturing logger, so log checks count only lines written
 * by that test. gtest builds a fresh fixture for each test, so every test also gets its own
 * TempFolder. Paths holding "?" are read as members of a container, and the tests cover containers
 * that are plain files, missing, or nested far too deep.
 */
#include "engine/foundation/io/File.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/OutputStream.h"
#include "tests/engine/foundation/io/StreamReading.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installer hands back the logger, and clearing it here keeps lines from earlier setup
        // out of the counts.
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
};

TEST_F(FileTest, NamePartsAndArchiveTypeComeFromThePath)
{
    struct Case
    {
        std::string path;
        std::string name;
        std::string baseName;
        std::string extension;
        // The archive type follows exact extension bytes: "A.EPUB" gives 0 even though extension()
        // reports "epub". A member path gets an archive type only when the member itself ends in
        // an archive extension, as with "inner.epub".
        int32_t archiveType;
    };
    const Case cases[] = {
        {"C:/b/a.epub", "a.epub", "a", "epub", File::kZip},
        {"/books/a.zip", "a.zip", "a", "zip", File::kZip},
        {"C:/b/A.EPUB", "A.EPUB", "A", "epub", 0}, // the archive test compares exact bytes
        {"C:/b/notes.txt.gz", "notes.txt.gz", "notes.txt", "gz", File::kGzip},
        {"C:/b/a.epub?OEBPS/ch1.xhtml", "OEBPS/ch1.xhtml", "OEBPS/ch1", "xhtml", 0},
        {"/b/a.zip?inner.epub?Text/Ch1.XHTML", "Text/Ch1.XHTML", "Text/Ch1", "xhtml", 0},
        {"/b/a.zip?inner.epub", "inner.epub", "inner", "epub", File::kZip},
        {"/b/README", "README", "README", "readme", 0},
        {"/b/.hidden", ".hidden", ".hidden", "", 0},
        {"/b/dir/", "/b/dir/", "/b/dir/", "/b/dir/", 0}, // a trailing "/" keeps the whole path as the name
        {"plain.txt", "plain.txt", "plain", "txt", 0},
        {"a.epub?", "a.epub?", "a", "epub?", 0},
        {"", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const File file(c.path);
        EXPECT_EQ(file.path(), c.path);
        EXPECT_EQ(file.name(), c.name);
        EXPECT_EQ(file.baseName(), c.baseName);
        EXPECT_EQ(file.extension(), c.extension);
        EXPECT_EQ(file.archiveType(), c.archiveType);
    }
}

TEST_F(FileTest, TypeHintIsKeptAndArchiveTypeCanBeForced)
{
    // The second constructor argument is the hint. A one-argument File reports no hint.
    File book(m_folder.filePath("book.bin"), "epub");
    EXPECT_EQ(book.typeHint(), "epub");
    EXPECT_TRUE(book.hintGiven());
    EXPECT_FALSE(File("x").hintGiven());

    // setArchiveType replaces the type that would come from the path.
    book.setArchiveType(File::kZip);
    EXPECT_EQ(book.archiveType(), File::kZip);
}

TEST_F(FileTest, InfoOfPlainFilesAndFolders)
{
    const std::string path = m_folder.writeFile("chapter.txt", "twelve bytes");
    File file(path);
    EXPECT_TRUE(file.exists());
    EXPECT_FALSE(file.info().isDirectory);
    // "twelve bytes" is 6 + 1 + 5 = 12 characters.
    EXPECT_EQ(file.info().size, 12u);
    EXPECT_GT(file.info().lastModified, 0u);

    File folder(m_folder.path());
    EXPECT_TRUE(folder.exists());
    EXPECT_TRUE(folder.info().isDirectory);

    File missing(m_folder.filePath("missing.txt"));
    EXPECT_FALSE(missing.exists());
    // A missing file still answers info(), with size 0.
    EXPECT_EQ(missing.info().size, 0u);
}

TEST_F(FileTest, InputStreamReadsAPlainFile)
{
    const std::string path = m_folder.writeFile("chapter.txt", "some text");
    File file(path);
    // The stream comes back unopened, so open() must succeed before readAll.
    std::unique_ptr<InputStream> stream = file.inputStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(readAll(*stream), "some text");
}

TEST_F(FileTest, FolderHasNoInputStream)
{
    File folder(m_folder.path());
    // A folder gets no stream at all, rather than a stream that fails to open.
    EXPECT_EQ(folder.inputStream(), nullptr);
}

TEST_F(FileTest, MemberOfAContainerThatIsNoArchiveIsOpenedAsAPlainPath)
{
    // A file whose name holds the archive delimiter: its "container" is an ordinary file, so the whole path is
    // looked up and opened as it stands. The container's own stream is made and dropped on the way.
    const std::string container = m_folder.writeFile("plain.txt", "container bytes");
    const std::string member = m_folder.writeFile("plain.txt?inner", "member bytes");
    File file(member);
    EXPECT_TRUE(file.exists());
    std::unique_ptr<InputStream> stream = file.inputStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(readAll(*stream), "member bytes");

    File absent(container + "?absent");
    EXPECT_FALSE(absent.exists());
    std::unique_ptr<InputStream> absentStream = absent.inputStream();
    // An absent member still gets a stream object. The failure shows only at open(), and it leaves
    // exactly one line tagged UnixFileInputStream in the log.
    ASSERT_NE(absentStream, nullptr);
    EXPECT_FALSE(absentStream->open());
    EXPECT_EQ(m_log->linesWithTag("UnixFileInputStream").size(), 1u);
}

TEST_F(FileTest, MemberOfAMissingContainerDoesNotExist)
{
    File member(m_folder.filePath("missing.epub") + "?OEBPS/ch1.xhtml");
    EXPECT_FALSE(member.exists());
    EXPECT_FALSE(member.info().isDirectory);
}

TEST_F(FileTest, DeeplyNestedArchivesAreTreatedAsMissing)
{
    std::string path = m_folder.writeFile("outer.zip", "not really a zip");
    // Far deeper than any real book: without the limit every level would build its container again.
    for (int level = 0; level < 20000; ++level) {
        path += "?n.zip";
    }
    File file(path + "?x.html");
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(file.inputStream(), nullptr);
}

TEST_F(FileTest, OutputStreamOnlyForPlainFilesUnlessForced)
{
    struct Case
    {
        const char* name;
        std::string path;
        bool force;
        bool expectStream;
    };
    const Case cases[] = {
        {"plain file", m_folder.filePath("cache.bin"), false, true},
        {"archive without force", m_folder.filePath("book.epub"), false, false},
        {"archive with force", m_folder.filePath("book.epub"), true, true},
        {"gzip without force", m_folder.filePath("notes.gz"), false, false},
        {"member", m_folder.filePath("book.epub") + "?x.html", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File file(c.path);
        EXPECT_EQ(file.outputStream(c.force) != nullptr, c.expectStream);
    }
}

TEST_F(FileTest, OutputStreamAppendsToTheFile)
{
    const std::string path = m_folder.writeFile("block0.cache", "ab");
    File file(path);
    std::unique_ptr<OutputStream> stream = file.outputStream(false);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->open(path));
    // Both write overloads return 1 on success, and the bytes are appended after the existing
    // "ab".
    EXPECT_EQ(stream->write(std::string("cd")), 1);
    EXPECT_EQ(stream->write("ef", 2), 1);
    stream->close();
    EXPECT_EQ(readWholeFile(path), "abcdef");
}

TEST_F(FileTest, DirectoryOfAFolderAFileAndAMissingPath)
{
    File folder(m_folder.path());
    std::unique_ptr<DirectoryService> directory = folder.directory(false);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->itemPath("a.css"), m_folder.path() + "/a.css");

    File plain(m_folder.writeFile("plain.txt", "x"));
    // A plain file yields no directory service even when asked to create one.
    EXPECT_EQ(plain.directory(true), nullptr);

    File missing(m_folder.filePath("new"));
    EXPECT_EQ(missing.directory(false), nullptr);
    // Asking with create set returns a service aimed at the missing path. The exists() check below
    // shows that nothing is made on disk.
    std::unique_ptr<DirectoryService> created = missing.directory(true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->path(), m_folder.filePath("new"));
    EXPECT_FALSE(missing.exists()); // nothing is made on disk
}

TEST_F(FileTest, RemoveDeletesTheFileAndForgetsTheInfo)
{
    File file(m_folder.writeFile("old.cache", "x"));
    ASSERT_TRUE(file.exists());
    EXPECT_TRUE(file.remove());
    EXPECT_FALSE(file.exists());
    // The empty read confirms the file's bytes are gone from disk.
    EXPECT_TRUE(readWholeFile(file.path()).empty());
    EXPECT_FALSE(file.remove()); // nothing left to remove
}

TEST_F(FileTest, ContainerFileIsTheTextBeforeTheLastArchiveDelimiter)
{
    EXPECT_EQ(File("/b/a.zip?inner.zip?x.html").containerFile().path(), "/b/a.zip?inner.zip");
    EXPECT_EQ(File("/b/a.epub?OEBPS/ch1.xhtml").containerFile().path(), "/b/a.epub");
    // A path with no delimiter has a container with an empty path.
    EXPECT_EQ(File("/b/a.epub").containerFile().path(), "");
}

TEST(DirectoryServiceTest, ItemPathJoinsWithTheDelimiterAndAsksTheManagerForParent)
{
    installEngineTestPlatform();
    TempFolder folder;
    File file(folder.path());
    std::unique_ptr<DirectoryService> directory = file.directory(false);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->delimiter(), "/");
    EXPECT_EQ(directory->itemPath("OEBPS/ch1.xhtml"), folder.path() + "/OEBPS/ch1.xhtml");
    // ".." is not joined as text. The directory service asks the manager for the parent, and for
    // this folder the answer is an empty string.
    EXPECT_EQ(directory->itemPath(".."), "");

    std::vector<std::string> files;
    directory->collectFiles(files, false);
    // collectFiles called with false on a freshly made folder returns nothing.
    EXPECT_TRUE(files.empty()); // folders on disk are never listed
}

} // namespace
