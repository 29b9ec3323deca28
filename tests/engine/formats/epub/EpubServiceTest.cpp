/*
 * Checks EpubService and BookDataService on EPUB archives, some built in a temporary folder by
 * helpers and some copied from the shared test books. The tests cover finding the package
 * document, init failures and their messages, the guide's start file, and repeated preparation.
 * They also cover contents from the NCX or the navigation document, image and SVG spine items,
 * broken archives, name forms, and imported sheets. Last come metadata without a client and
 * end-to-end pagination and text checks of every shared book. OpenedBook holds one open book and
 * runs init, initParseInfo and initParseComponent in order. The fixture's static counter gives
 * every book a fresh id, and its captured log lets tests read values the service logs. Engine
 * state is kept per book id and per archive path, so tests reusing a path remove its cached entry
 * table.
 */
#include "engine/formats/epub/EpubService.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/BookTextProbe.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/FixedWidthLocalService.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextRecordDecoder.h"

namespace fs = std::filesystem;

namespace {

// The numbers agree with the margins: screen width 640 minus 20 on each side gives read width 600,
// and screen height 900 minus 20 above and below gives read height 860.
ReadAreaConfig pageConfig()
{
    ReadAreaConfig config;
    config.screenWidth = 640;
    config.screenHeight = 900;
    config.readWidth = 600;
    config.readHeight = 860;
    config.textSize = 20;
    config.lineSpace = 4;
    config.leftRightSpace = 20;
    config.upDownSpace = 20;
    config.wordSpace = 1;
    return config;
}

// One opened book as the reader side holds it: its record, client service and book data service.
class OpenedBook
{
public:
    // The cache folder is created before the client that writes into it. The service keeps the
    // addresses of m_info, m_client and m_error, so all three must outlive it.
    OpenedBook(const std::string& bookId, const std::string& path, const std::string& cacheFolder)
    {
        m_info.bookId = bookId;
        m_info.bookPath = path;
        fs::create_directories(cacheFolder);
        m_client = std::make_unique<RecordingClientService>(cacheFolder, pageConfig());
        m_service = std::make_unique<BookDataService>(&m_info, "", m_client.get(), PlatformType::Mac, &m_error, false);
    }
    // close may run twice, from a test and from the destructor: resetting m_service makes the
    // second call do nothing.
    ~OpenedBook() { close(); }

    // init, initParseInfo and initParseComponent, as the reader's opening task runs them.
    bool open()
    {
        // A failed init returns before preparation, so m_prepared stays -1 and the reason is left
        // in m_message.
        if (!m_service->init(&m_message)) {
            return false;
        }
        // initParseInfo's result is kept for tests. The shared books give 0 when the spine yields
        // content files and 1 when the archive lacks every document its spine names.
        m_prepared = m_service->initParseInfo();
        m_service->initParseComponent();
        return true;
    }
    void close()
    {
        if (m_service) {
            m_service->clear();
            m_service.reset();
        }
    }

    BookDataService& service() { return *m_service; }
    RecordingClientService& client() { return *m_client; }
    BookInfo& info() { return m_info; }
    std::shared_ptr<BookModel> model() { return getBookModel(m_info); }
    const std::string& message() const { return m_message; }
    const std::string& error() const { return m_error; }
    int32_t prepared() const { return m_prepared; }

private:
    BookInfo m_info;
    std::string m_error;
    std::string m_message;
    // -1 until open gets as far as initParseInfo.
    int32_t m_prepared = -1;
    std::unique_ptr<RecordingClientService> m_client;
    std::unique_ptr<BookDataService> m_service;
};

class EpubServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    // s_counter is static, so ids never repeat within one run, and books of different tests never
    // share the engine state kept under an id.
    std::string nextId() { return "epub-service-test-" + std::to_string(++s_counter); }

    std::unique_ptr<OpenedBook> openBook(const std::string& path)
    {
        auto book
            = std::make_unique<OpenedBook>(nextId(), path, m_folder.path() + "/cache" + std::to_string(s_counter));
        return book;
    }

    // The value logged with the first line whose message starts with `prefix`; -1 when there is none.
    int32_t loggedValue(const std::string& prefix) const
    {
        for (const LogLine& line : m_log->lines()) {
            // rfind with start 0 only matches at position 0, so this is a starts-with test; lines
            // without a value are skipped.
            if (line.hasValue && line.message.rfind(prefix, 0) == 0) {
                return line.value;
            }
        }
        return -1;
    }

    bool logged(const std::string& text) const
    {
        for (const LogLine& line : m_log->lines()) {
            // Unlike loggedValue, this matches the text anywhere in a message and ignores values.
            if (line.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static int s_counter;
    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
};

int EpubServiceTest::s_counter = 0;

// --- finding the package document ---

TEST_F(EpubServiceTest, PackageLookupFollowsTheContainerOrScansForAnOpf)
{
    struct Case
    {
        const char* name;
        EpubMembers members;
        const char* expectedEntry; // "" when the lookup fails
        const char* failurePrefix;
    };
    const std::string rootfiles = "<?xml version=\"1.0\"?><container><rootfiles>";
    // The first rootfile that has a full-path wins, even over a later one naming a different
    // package. Without any full-path, the lookup takes the first .opf in byte order of the names,
    // so "a/content.opf" beats "b.opf" though it is written after it. The prefixed element is not
    // taken as a rootfile, so the scan picks "x.opf", which sorts before "y.opf".
    const Case cases[] = {
        {"container",
         {{"META-INF/container.xml", containerXml("OPS/book.opf")}, {"OPS/book.opf", "<package/>"}},
         "OPS/book.opf",
         ""},
        {"first rootfile with a full-path",
         {{"META-INF/container.xml",
           rootfiles
               + "<rootfile/><rootfile full-path=\"b.opf\"/>"
                 "<rootfile full-path=\"a.opf\"/></rootfiles></container>"},
          {"a.opf", "<package/>"},
          {"b.opf", "<package/>"}},
         "b.opf",
         ""},
        {"no full-path: first .opf in byte order",
         {{"META-INF/container.xml", rootfiles + "<rootfile/></rootfiles></container>"},
          {"b.opf", "<package/>"},
          {"a/content.opf", "<package/>"}},
         "a/content.opf",
         ""},
        {"prefixed rootfile is not one",
         {{"META-INF/container.xml",
           rootfiles
               + "<c:rootfile xmlns:c=\"urn:c\" full-path=\"x.opf\"/>"
                 "</rootfiles></container>"},
          {"y.opf", "<package/>"},
          {"x.opf", "<package/>"}},
         "x.opf",
         ""},
        {"no container", {{"OEBPS/content.opf", "<package/>"}}, "", "META-INF/container.xml is not exist !! path :"},
        {"no opf anywhere",
         {{"META-INF/container.xml", rootfiles + "</rootfiles></container>"}, {"a.xhtml", "<html/>"}},
         "",
         "Can't find OPF !!"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeEpub(m_folder, "lookup" + std::to_string(++n) + ".epub", c.members);
        BookInfo info;
        info.bookId = nextId();
        info.bookPath = path;
        std::string errorText;
        // The service needs no client to find the package; it is made here only for
        // getOPFFileService.
        EpubService service(&info, nullptr, PlatformType::Mac, &errorText, 0);
        File book(path);
        std::string failure;
        // On success the package's path is the archive path, "?", then the entry; on failure the
        // path is empty and the failure text starts with a fixed prefix.
        const File opf = service.getOPFFileService(book, &failure);
        EXPECT_EQ(book.archiveType(), File::kZip);
        if (c.expectedEntry[0] != '\0') {
            EXPECT_EQ(opf.path(), path + "?" + c.expectedEntry);
        } else {
            EXPECT_EQ(opf.path(), "");
            EXPECT_EQ(failure.rfind(c.failurePrefix, 0), 0u) << failure;
        }
        // Each case writes a new archive; removing its cached entry table keeps it from lasting
        // past the case.
        ZipEntryCache::remove(path);
    }
}

TEST_F(EpubServiceTest, InitFailsWithAMessageForBooksItCannotOpen)
{
    struct Case
    {
        const char* name;
        std::string path;
        const char* message;
        const char* errorTextPrefix;
    };
    EpubMembers noContainer = smallBook();
    removeMember(noContainer, "META-INF/container.xml");
    EpubMembers missingPackage = smallBook();
    removeMember(missingPackage, "OEBPS/content.opf");
    // A missing file fails at reading the archive. A file of plain text is read as an archive that
    // has no container, so it gets the same message and prefix as a zip without one.
    const Case cases[] = {
        {"no such file", m_folder.filePath("missing.epub"), "EpubService init error, can't read the epub archive", ""},
        {"no container", writeEpub(m_folder, "no-container.epub", noContainer),
         "EpubService init error, can't find opf file in the epub", "META-INF/container.xml is not exist !! path :"},
        {"not a zip", m_folder.writeFile("text.epub", "just some text, no archive at all\n"),
         "EpubService init error, can't find opf file in the epub", "META-INF/container.xml is not exist !! path :"},
        {"package missing", writeEpub(m_folder, "no-package.epub", missingPackage),
         "EpubService init error, can't find opf file in the epub", "OPF file is not exist !! path :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedBook book(nextId(), c.path, m_folder.path() + "/cache-init");
        EXPECT_FALSE(book.open());
        EXPECT_EQ(book.message(), c.message);
        // An empty prefix matches any error text, so the first case checks only the message.
        EXPECT_EQ(book.error().rfind(c.errorTextPrefix, 0), 0u) << book.error();
    }
}

TEST_F(EpubServiceTest, PackageOutsideAnArchiveFailsAndLeavesTheMessageAsItWas)
{
    // A loose package on disk is its own package, but no content path can be made from it.
    const std::string path = m_folder.writeFile("content.opf", opfDocument("", "", "", ""));
    BookInfo info;
    info.bookId = nextId();
    info.bookPath = path;
    std::string errorText;
    EpubService service(&info, nullptr, PlatformType::Mac, &errorText, 0);
    // The preset text shows init leaves the caller's message unchanged here; the reason reaches
    // only the log.
    std::string message = "the caller's text";
    EXPECT_FALSE(service.init(&message));
    EXPECT_EQ(message, "the caller's text");
    EXPECT_TRUE(logged("opf filePrefix is empty !!"));
    // The model records the package path before init fails.
    EXPECT_EQ(getBookModel(info)->getOpfFilePath(), path);
    service.clear();
}

// --- the package: reading order, contents page, style sheets ---

TEST_F(EpubServiceTest, GuideContentsPageGivesTheStartFile)
{
    struct Case
    {
        const char* guide;
        int32_t startFileIndex;
    };
    // A toc reference whose href holds a '/' gives the spine index of that file: "Text/ch2.xhtml"
    // is the second content file, so 1, and the fragment is ignored. An href without '/', a type
    // in other case, or no guide at all leaves the index at -1.
    const Case cases[] = {
        {"<reference type=\"toc\" href=\"Text/ch2.xhtml#top\"/>", 1},
        {"<reference type=\"toc\" href=\"ch2.xhtml\"/>", -1}, // no "/": no index
        {"<reference type=\"TOC\" href=\"Text/ch2.xhtml\"/>", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guide);
        EpubMembers members = smallBook();
        std::string opf = memberContent(members, "OEBPS/content.opf");
        // 10 is the length of "</package>": the guide goes in just before the package closes.
        opf.replace(opf.find("</package>"), 10, std::string("<guide>") + c.guide + "</guide></package>");
        setMember(members, "OEBPS/content.opf", opf);
        OpenedBook book(nextId(), writeEpub(m_folder, "guide.epub", members), m_folder.path() + "/cache-guide");
        ASSERT_TRUE(book.open()) << book.message();
        EXPECT_EQ(book.model()->getStartFileIndex(), c.startFileIndex);
        book.close();
        // Every case writes "guide.epub" again. The book is closed first, then the path's cached
        // table is dropped, so the next case reads the new archive.
        ZipEntryCache::remove(m_folder.filePath("guide.epub"));
    }
}

TEST_F(EpubServiceTest, PreparingTwiceListsEveryContentFileOnce)
{
    OpenedBook book(nextId(), writeEpub(m_folder, "twice.epub", smallBook()), m_folder.path() + "/cache-twice");
    ASSERT_TRUE(book.open()) << book.message();
    const std::vector<std::string> names = book.model()->getHtmlFileNames();
    const std::size_t sheets = book.model()->getStyleFileVectorForRelease().size();
    // smallBook lists three content files in its spine.
    ASSERT_EQ(names.size(), 3u);

    // A second preparation must not append again: file names, their index map and the style sheets
    // stay as after the first.
    EXPECT_EQ(book.service().initParseInfo(), 0);
    EXPECT_EQ(book.model()->getHtmlFileNames(), names);
    EXPECT_EQ(book.model()->getHtmlFileIndexMap().size(), 3u);
    EXPECT_EQ(book.model()->getStyleFileVectorForRelease().size(), sheets);

    const Catalog* root = book.service().readCatalog();
    ASSERT_NE(root, nullptr);
    // A second readCatalog returns the root already built rather than building another.
    EXPECT_EQ(book.service().readCatalog(), root);
    EXPECT_EQ(root->getChildCount(), 3u);
    EXPECT_EQ(book.model()->getCatalogList().size(), 3u);
    EXPECT_EQ(book.model()->getCatalogIndexMap().size(), 4u); // the root and three entries
}

// --- contents ---

// A book whose NCX navMap is `navMap` and whose spine is `spineFiles` (entry names below "OEBPS/").
std::string writeContentsBook(const TempFolder& folder, const std::string& name, const std::string& navMap,
                              const std::vector<std::string>& spineFiles, const std::string& ncxName = "toc.ncx")
{
    // The NCX is the first manifest item and the spine's toc attribute names it. Spine files get
    // ids f1, f2, and so on in the order given, each with a one-paragraph chapter, so the block of
    // a file is its place in spineFiles.
    EpubMembers members;
    members.emplace_back("mimetype", "application/epub+zip");
    members.emplace_back("META-INF/container.xml", containerXml("OEBPS/content.opf"));
    std::string manifest = "<item id=\"ncx\" href=\"" + ncxName + "\" media-type=\"application/x-dtbncx+xml\"/>";
    std::string spine;
    int n = 0;
    for (const std::string& file : spineFiles) {
        const std::string id = "f" + std::to_string(++n);
        manifest += "<item id=\"" + id + "\" href=\"" + file + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        members.emplace_back("OEBPS/" + file, xhtmlChapter(file, {"Text of " + file}));
    }
    members.emplace_back("OEBPS/content.opf",
                         opfDocument("<dc:title>Contents</dc:title>", manifest, " toc=\"ncx\"", spine));
    members.emplace_back("OEBPS/" + ncxName,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
                             + navMap + "</navMap></ncx>\n");
    return writeEpub(folder, name, members);
}

std::string navPoint(const std::string& attributes, const std::string& label, const std::string& src,
                     const std::string& children = std::string())
{
    // Callers pass attributes with a leading space, as in " playOrder=\"1\"", since none is added
    // here.
    return "<navPoint" + attributes + "><navLabel><text>" + label + "</text></navLabel><content src=\"" + src + "\"/>"
        + children + "</navPoint>";
}

// Titles of a level, in order.
std::vector<std::string> titlesOf(const Catalog& parent)
{
    std::vector<std::string> titles;
    // A leaf entry may have no children list at all; it gives an empty list of titles.
    if (parent.getChildren() != nullptr) {
        for (const auto& child : *parent.getChildren()) {
            titles.push_back(child->getTitle());
        }
    }
    return titles;
}

std::vector<std::string> titlesOf(const std::vector<Catalog*>& list)
{
    std::vector<std::string> titles;
    for (const Catalog* entry : list) {
        titles.push_back(entry->getTitle());
    }
    return titles;
}

// The reading area reads the contents on a thread of its own while the parse runs, and painting looks for the
// entry of the page it shows meanwhile, and the contents panel may ask for the root or an entry: no look may read the
// entries while they are being made (under ThreadSanitizer it reported the list read while it grew).
TEST_F(EpubServiceTest, TheEntryOfAPageIsLookedForWhileTheContentsAreMade)
{
    std::string navMap;
    std::vector<std::string> files;
    // Two hundred entries make the build long enough for the painter's looks to overlap it.
    for (int i = 0; i < 200; ++i) {
        const std::string file = "c" + std::to_string(i) + ".xhtml";
        files.push_back(file);
        navMap += navPoint(std::string(), "Chapter " + std::to_string(i), file);
    }
    OpenedBook book(nextId(), writeContentsBook(m_folder, "busy.epub", navMap, files), m_folder.path() + "/cache-busy");
    ASSERT_TRUE(book.open()) << book.message();
    // Opening leaves the contents unbuilt, so the readCatalog below is the call that builds them.
    ASSERT_FALSE(book.model()->contentsMade());

    std::atomic<bool> made {false};
    std::atomic<int32_t> looks {0};
    // The painter repeats every kind of look the readers make, until the main thread says the
    // build is done; the do-while makes at least one pass.
    std::thread painter([&book, &made, &looks]() {
        BookParserFinishedData results(book.info());
        do {
            static_cast<void>(results.getCatalogByPageIndex(PageAddress(0, 0)));
            static_cast<void>(results.getCatalogByNumber(0));
            static_cast<void>(results.getCatalogById(100));
            if (const Catalog* root = results.getCatalogRoot(); root != nullptr) {
                static_cast<void>(root->getChildCount());
            }
            looks.fetch_add(1);
        } while (!made.load());
    });
    // The build starts only after the painter has looked once, so the two surely overlap.
    while (looks.load() == 0) {
        std::this_thread::yield();
    }
    const Catalog* root = book.service().readCatalog();
    made.store(true);
    painter.join();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(book.model()->contentsMade());
    EXPECT_EQ(book.model()->getCatalogList().size(), 200u);
}

TEST_F(EpubServiceTest, ContentsFollowPlayOrderAcrossTwoLevels)
{
    const std::string navMap
        = navPoint(" playOrder=\"1\"", "one", "a.xhtml",
                   navPoint(" playOrder=\"2\"", "two", "a.xhtml#s2") + navPoint(" playOrder=\"3\"", "three", "b.xhtml"))
        + navPoint(" playOrder=\"4\"", "four", "c.xhtml", navPoint(" playOrder=\"5\"", "five", "c.xhtml#s5"))
        + navPoint(" playOrder=\"6\"", "six", "d.xhtml");
    OpenedBook book(nextId(),
                    writeContentsBook(m_folder, "order.epub", navMap, {"a.xhtml", "b.xhtml", "c.xhtml", "d.xhtml"}),
                    m_folder.path() + "/cache-order");
    ASSERT_TRUE(book.open()) << book.message();
    const Catalog* root = book.service().readCatalog();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getId(), 0);
    EXPECT_EQ(root->getParentId(), -1);
    EXPECT_EQ(titlesOf(*root), (std::vector<std::string> {"one", "four", "six"}));
    EXPECT_EQ(titlesOf(*(*root->getChildren())[0]), (std::vector<std::string> {"two", "three"}));
    EXPECT_EQ(titlesOf(*(*root->getChildren())[1]), (std::vector<std::string> {"five"}));
    const std::vector<Catalog*>& list = book.model()->getCatalogList();
    EXPECT_EQ(titlesOf(list), (std::vector<std::string> {"one", "two", "three", "four", "five", "six"}));

    struct Expected
    {
        int32_t id, parentId, orderNumber, level, block;
        const char* href;
    };
    // Ids count entries in reading order from 1, since the root is 0 with parent -1, and order
    // numbers are ids minus one. The level is the depth below the root. The block is the spine
    // index of the href's file: a=0, b=1, c=2, d=3, so "two" at "a.xhtml#s2" stays in block 0.
    // Hrefs are resolved against the package's folder, hence "OEBPS/".
    const Expected expected[] = {
        {1, 0, 0, 0, 0, "OEBPS/a.xhtml"}, {2, 1, 1, 1, 0, "OEBPS/a.xhtml#s2"}, {3, 1, 2, 1, 1, "OEBPS/b.xhtml"},
        {4, 0, 3, 0, 2, "OEBPS/c.xhtml"}, {5, 4, 4, 1, 2, "OEBPS/c.xhtml#s5"}, {6, 0, 5, 0, 3, "OEBPS/d.xhtml"},
    };
    ASSERT_EQ(list.size(), 6u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]->getId(), expected[i].id);
        EXPECT_EQ(list[i]->getParentId(), expected[i].parentId);
        EXPECT_EQ(list[i]->getOrderNumber(), expected[i].orderNumber);
        EXPECT_EQ(list[i]->getLevel(), expected[i].level);
        EXPECT_EQ(list[i]->getBlockIndex(), expected[i].block);
        EXPECT_EQ(list[i]->getHref(), expected[i].href);
        // The index map keyed by id holds the same objects as the reading-order list.
        EXPECT_EQ(book.model()->getCatalogIndexMap().at(expected[i].id), list[i]);
    }
}

TEST_F(EpubServiceTest, ContentsOrderLabelsAndTagNames)
{
    struct Case
    {
        const char* name;
        std::string navMap;
        std::vector<std::string> topTitles;
        std::vector<std::string> readingOrder;
    };
    // Siblings are sorted by playOrder, read as hexadecimal. Without playOrder, document order
    // stays and the reading order visits a child before its parent's next sibling. An empty label
    // becomes "..." while a blank one becomes "". Tags match by local name whatever the prefix,
    // but "NavPoint" in other case is not a navPoint.
    const Case cases[] = {
        {"siblings out of playOrder",
         navPoint(" playOrder=\"3\"", "third", "a.xhtml") + navPoint(" playOrder=\"2\"", "second", "a.xhtml")
             + navPoint(" playOrder=\"1\"", "first", "a.xhtml"),
         {"first", "second", "third"},
         {"first", "second", "third"}},
        {"playOrder is hexadecimal", // "a" is 10, "9" is 9
         navPoint(" playOrder=\"a\"", "ten", "a.xhtml") + navPoint(" playOrder=\"9\"", "nine", "a.xhtml"),
         {"nine", "ten"},
         {"nine", "ten"}},
        {"no playOrder keeps document order",
         navPoint("", "x", "a.xhtml", navPoint("", "x1", "a.xhtml")) + navPoint("", "y", "a.xhtml"),
         {"x", "y"},
         {"x", "x1", "y"}},
        {"empty and blank labels",
         navPoint("", "", "a.xhtml") + navPoint("", "  ", "a.xhtml"),
         {"...", ""},
         {"...", ""}},
        {"prefixed tags count, other case does not",
         "<ncx:navPoint xmlns:ncx=\"urn:n\"><ncx:navLabel><ncx:text>prefixed</ncx:text></ncx:navLabel>"
         "<ncx:content src=\"a.xhtml\"/></ncx:navPoint>"
             + std::string("<NavPoint><navLabel><text>wrong case</text></navLabel></NavPoint>"),
         {"prefixed"},
         {"prefixed"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path
            = writeContentsBook(m_folder, "labels" + std::to_string(++n) + ".epub", c.navMap, {"a.xhtml"});
        OpenedBook book(nextId(), path, m_folder.path() + "/cache-labels");
        ASSERT_TRUE(book.open()) << book.message();
        const Catalog* root = book.service().readCatalog();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(titlesOf(*root), c.topTitles);
        EXPECT_EQ(titlesOf(book.model()->getCatalogList()), c.readingOrder);
    }
}

TEST_F(EpubServiceTest, ContentsAndLinksFindTheirBlockByExactFileName)
{
    // "1.xhtml" is contained in "11.xhtml": only the exact name tells the two apart. The third entry points
    // into a file listed before its previous sibling's file, where a search from that sibling would not reach.
    const std::string navMap = navPoint(" playOrder=\"1\"", "eleven", "Text/11.xhtml")
        + navPoint(" playOrder=\"2\"", "one", "Text/1.xhtml#s1") + navPoint(" playOrder=\"3\"", "zero", "Text/0.xhtml");
    OpenedBook book(
        nextId(), writeContentsBook(m_folder, "exact.epub", navMap, {"Text/0.xhtml", "Text/11.xhtml", "Text/1.xhtml"}),
        m_folder.path() + "/cache-exact");
    ASSERT_TRUE(book.open()) << book.message();
    ASSERT_NE(book.service().readCatalog(), nullptr);
    const std::vector<Catalog*>& list = book.model()->getCatalogList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->getBlockIndex(), 1);
    EXPECT_EQ(list[1]->getBlockIndex(), 2);
    EXPECT_EQ(list[2]->getBlockIndex(), 0);

    struct Case
    {
        const char* address;
        int32_t block;
    };
    // A fragment leaves the block as the file gives it; an address of no spine file starts at
    // block 0.
    const Case links[] = {
        {"OEBPS/Text/1.xhtml", 2},
        {"OEBPS/Text/1.xhtml#s1", 2},
        {"OEBPS/Text/11.xhtml", 1},
        {"somewhere/else.xhtml", 0},
    };
    for (const Case& link : links) {
        SCOPED_TRACE(link.address);
        // The log is cleared before each parse, so loggedValue finds this parse's line and not an
        // earlier one.
        m_log->clear();
        EXPECT_EQ(book.service().startParseFromFile(link.address), 0) << book.error();
        EXPECT_EQ(loggedValue("EpubService::startParse "), link.block);
    }
}

// One contents entry as the contents panel, the position jumps and the notes keyed by entry id read it.
struct ContentsRecord
{
    // id through href hold what contentsOf copies from one Catalog entry; operator== and
    // operator<< let EXPECT_EQ compare whole lists and print the records that differ.
    int32_t id;
    int32_t parentId;
    int32_t level;
    int32_t order;
    int32_t block;
    std::string title;
    std::string href;

    bool operator==(const ContentsRecord& other) const
    {
        return id == other.id && parentId == other.parentId && level == other.level && order == other.order
            && block == other.block && title == other.title && href == other.href;
    }
};

std::ostream& operator<<(std::ostream& out, const ContentsRecord& r)
{
    return out << "{" << r.id << " parent " << r.parentId << " level " << r.level << " order " << r.order << " block "
               << r.block << " \"" << r.title << "\" " << r.href << "}";
}

// The contents in reading order, then the ids of the root's children in the order the panel shows them.
std::vector<ContentsRecord> contentsOf(OpenedBook& book, std::vector<int32_t>* topLevelIds)
{
    // readCatalog runs before the list is read, so the list holds the built contents; a null root
    // reports a failure and returns an empty list, which then fails the caller's comparison.
    const Catalog* root = book.service().readCatalog();
    std::vector<ContentsRecord> records;
    if (root == nullptr) {
        ADD_FAILURE() << "no contents root";
        return records;
    }
    for (const Catalog* entry : book.model()->getCatalogList()) {
        records.push_back({entry->getId(), entry->getParentId(), entry->getLevel(), entry->getOrderNumber(),
                           entry->getBlockIndex(), entry->getTitle(), entry->getHref()});
    }
    // The output list is cleared first, so it holds only this book's top-level ids.
    topLevelIds->clear();
    if (const auto* children = root->getChildren()) {
        for (const auto& child : *children) {
            topLevelIds->push_back(child->getId());
        }
    }
    return records;
}

// The book without its NCX: the spine names none, the manifest lists none and the archive holds none; the
// EPUB 3 navigation document stays.
EpubMembers withoutNcx(const std::string& relative)
{
    // The steps: find the package through the container, then remove the spine's toc attribute,
    // then the manifest item with that id, then the archive member its href names.
    EpubMembers members = readTestBookMembers(relative);
    const std::string container = memberContent(members, "META-INF/container.xml");
    // 11 is the length of `full-path="`; the name runs to the next quote, and the package's folder
    // is everything up to and including its last '/'.
    const std::size_t fullPath = container.find("full-path=\"") + 11;
    const std::string opfName = container.substr(fullPath, container.find('"', fullPath) - fullPath);
    const std::string opfFolder = opfName.substr(0, opfName.rfind('/') + 1);
    std::string opf = memberContent(members, opfName);

    const std::size_t spine = opf.find("<spine");
    const std::size_t toc = opf.find(" toc=\"", spine);
    // The toc attribute must lie inside the spine's start tag, before its first '>'.
    EXPECT_LT(toc, opf.find('>', spine)) << relative;
    const std::size_t idStart = toc + 6;
    const std::string tocId = opf.substr(idStart, opf.find('"', idStart) - idStart);
    // 6 is the length of ` toc="`. The erase runs from the leading space through the closing
    // quote. For id "ncx", toc at 10 and idStart at 16, it removes 16 + 3 + 1 - 10 = 10
    // characters, exactly ` toc="ncx"`.
    opf.erase(toc, idStart + tocId.size() + 1 - toc);

    const std::size_t idAttribute = opf.find("id=\"" + tocId + "\"");
    // Searching back from the id attribute finds the start of its item tag, wherever the id stands
    // among the attributes.
    const std::size_t item = opf.rfind("<item", idAttribute);
    const std::size_t itemEnd = opf.find('>', item) + 1;
    const std::string itemTag = opf.substr(item, itemEnd - item);
    const std::size_t href = itemTag.find("href=\"") + 6;
    // The href is relative to the package, so the package's folder is put before it to get the
    // member name.
    const std::string ncxName = opfFolder + itemTag.substr(href, itemTag.find('"', href) - href);
    opf.erase(item, itemEnd - item);
    setMember(members, opfName, opf);
    removeMember(members, ncxName);
    return members;
}

// EPUB 3 books whose NCX is gone get the same contents from their navigation document: the same entries, ids,
// parents, levels, reading order, blocks, titles and targets as the NCX gave (each of these books' two lists
// agree entry for entry). The book still paginates.
TEST_F(EpubServiceTest, BooksWithoutAnNcxTakeTheSameContentsFromTheNavigationDocument)
{
    // Six EPUB 3 books whose navigation document and NCX give the same contents.
    const char* const books[] = {"wasteland.epub",     "page-blanche.epub",  "regime-anticancer-arabic.epub",
                                 "israelsailing.epub", "internallinks.epub", "haruko-html-jpeg.epub"};
    for (const char* file : books) {
        SCOPED_TRACE(file);
        const std::string relative = std::string("epub/") + file;
        std::vector<int32_t> ncxTop;
        std::vector<ContentsRecord> fromNcx;
        {
            // The first opening keeps the book's NCX; its contents are taken before it closes at
            // the end of the block.
            OpenedBook original(nextId(), m_folder.copyTestBook(relative), m_folder.path() + "/cache-ncx-" + file);
            ASSERT_TRUE(original.open()) << original.message();
            fromNcx = contentsOf(original, &ncxTop);
        }
        ASSERT_FALSE(fromNcx.empty());

        OpenedBook navOnly(nextId(), writeEpub(m_folder, std::string("nav-only-") + file, withoutNcx(relative)),
                           m_folder.path() + "/cache-nav-" + file);
        ASSERT_TRUE(navOnly.open()) << navOnly.message();
        // Removing the NCX leaves the spine alone, so preparation still succeeds.
        EXPECT_EQ(navOnly.prepared(), 0);
        std::vector<int32_t> navTop;
        // Clearing the log here makes the check below see only lines from building these contents.
        m_log->clear();
        EXPECT_EQ(contentsOf(navOnly, &navTop), fromNcx);
        EXPECT_EQ(navTop, ncxTop);
        EXPECT_TRUE(logged("EpubService::makeCatalog contents from the nav document : "));
        // Built once: a second read adds nothing.
        static_cast<void>(navOnly.service().readCatalog());
        EXPECT_EQ(navOnly.model()->getCatalogList().size(), fromNcx.size());
        // Pagination without an NCX is checked on one of the books.
        if (std::string(file) == "wasteland.epub") {
            EXPECT_EQ(navOnly.service().startParse(0), 0) << navOnly.error();
            EXPECT_GT(navOnly.model()->getPageCount(), 0);
        }
    }
}

// Where a navigation document's list is shaped otherwise than the book's NCX, the contents follow the list: its
// nesting, and headings without a link of their own (a span) that lead where their first entry leads.
TEST_F(EpubServiceTest, NavigationDocumentContentsKeepTheListsNestingAndHeadings)
{
    struct Case
    {
        const char* file;
        std::size_t entries;
        std::size_t topLevel;
        int32_t checkedId; // an entry to look at closely
        const char* title;
        int32_t parentId;
        int32_t level;
        const char* href;
    };
    const Case cases[] = {
        // Ten sections below the title, where the NCX lists eleven entries side by side.
        {"georgia-pls-ssml.epub", 10, 1, 10, "History", 1, 1, "EPUB/georgia.xhtml#d10e304"},
        // Authors as span headings over their stories (the NCX leaves them out), a hidden list included.
        {"childrens-literature.epub", 31, 1, 4, "Abram S. Isaacs", 1, 1, "EPUB/s04.xhtml#pgepubid00503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OpenedBook book(
            nextId(), writeEpub(m_folder, std::string("nav-only-") + c.file, withoutNcx(std::string("epub/") + c.file)),
            m_folder.path() + "/cache-nav-" + c.file);
        ASSERT_TRUE(book.open()) << book.message();
        std::vector<int32_t> top;
        const std::vector<ContentsRecord> records = contentsOf(book, &top);
        EXPECT_EQ(records.size(), c.entries);
        EXPECT_EQ(top.size(), c.topLevel);
        const auto checked = std::find_if(records.begin(), records.end(),
                                          [&c](const ContentsRecord& r) { return r.id == c.checkedId; });
        ASSERT_NE(checked, records.end());
        EXPECT_EQ(checked->title, c.title);
        EXPECT_EQ(checked->parentId, c.parentId);
        EXPECT_EQ(checked->level, c.level);
        EXPECT_EQ(checked->href, c.href);
        // findHtmlIndex searching from block 0 gives the spine index of the href's file; the
        // entry's block must equal it, and a positive value puts it past the first document.
        EXPECT_EQ(checked->block, EpubService::findHtmlIndex(*book.model(), c.href, 0));
        EXPECT_GT(checked->block, 0);
    }
}

// Fixture books whose spines name PNG pages: each page is read through its XHTML fallback; a page whose chain
// runs in a circle or has no fallback is left out, and the book still opens and paginates.
TEST_F(EpubServiceTest, ImageSpineItemsAreReadThroughTheirXhtmlFallbacks)
{
    const auto png = [](const std::string& id, const std::string& fallback) {
        // An empty fallback leaves the attribute out, so such an item has nothing to fall back to.
        return "<item id=\"" + id + "\" href=\"Images/" + id + ".png\" media-type=\"image/png\""
            + (fallback.empty() ? std::string() : " fallback=\"" + fallback + "\"") + "/>";
    };
    const auto itemref = [](const std::string& id) { return "<itemref idref=\"" + id + "\"/>"; };
    struct Case
    {
        const char* name;
        std::string pages; // manifest items of the PNG pages
        std::string spine;
        std::vector<std::string> names;
    };
    // In the first case each picture leads to its chapter. In the second, p1 and p2 name only each
    // other and never reach a document, so both drop out. In the third, p1 has no fallback and
    // drops out; the chapters named by the spine keep their order.
    const Case cases[] = {
        {"only PNG items with XHTML fallbacks",
         png("p1", "ch1") + png("p2", "ch2") + png("p3", "ch3"),
         itemref("p1") + itemref("p2") + itemref("p3"),
         {"OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch2.xhtml", "OEBPS/Text/ch3.xhtml"}},
        {"a fallback cycle",
         png("p1", "p2") + png("p2", "p1"),
         itemref("p1") + itemref("ch2") + itemref("ch3"),
         {"OEBPS/Text/ch2.xhtml", "OEBPS/Text/ch3.xhtml"}},
        {"no fallback",
         png("p1", ""),
         itemref("p1") + itemref("ch2") + itemref("ch3"),
         {"OEBPS/Text/ch2.xhtml", "OEBPS/Text/ch3.xhtml"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EpubMembers members = smallBook();
        // The manifest is rebuilt whole: the NCX first, the case's picture items, then three
        // chapter items always listed so fallbacks can reach them.
        std::string manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>" + c.pages;
        for (int chapter = 1; chapter <= 3; ++chapter) {
            const std::string id = "ch" + std::to_string(chapter);
            manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            // The picture members hold only the 8-byte PNG signature; pages are read through their
            // fallbacks, not their picture data.
            setMember(members, "OEBPS/Images/p" + std::to_string(chapter) + ".png",
                      std::string("\x89PNG\r\n\x1A\n", 8));
        }
        setMember(members, "OEBPS/content.opf",
                  opfDocument("<dc:title>Pages</dc:title>", manifest, " toc=\"ncx\"", c.spine));
        const std::string number = std::to_string(++n);
        OpenedBook book(nextId(), writeEpub(m_folder, "pages" + number + ".epub", members),
                        m_folder.path() + "/cache-pages" + number);
        ASSERT_TRUE(book.open()) << book.message();
        EXPECT_EQ(book.prepared(), 0);
        EXPECT_EQ(book.model()->getHtmlFileNames(), c.names);
        EXPECT_EQ(book.service().startParse(0), 0) << book.error();
        EXPECT_GT(book.model()->getPageCount(), 0);
    }
}

// SVG documents of the spine are picture pages: a book of SVG pages only is read (it had "no content file"),
// and in a book that mixes them with XHTML chapters each keeps its place. The picture's size comes from the
// platform, as a JPEG's does.
TEST_F(EpubServiceTest, SvgSpineItemsAreShownAsPicturePages)
{
    // The SVG states a width of 300 and height of 400, and the size service below reports the same
    // numbers for both pages.
    const std::string svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" "
                            "height=\"400\"><text x=\"10\" y=\"20\">Title</text></svg>";
    const auto svgItem = [](const std::string& id) {
        return "<item id=\"" + id + "\" href=\"Images/" + id + ".svg\" media-type=\"image/svg+xml\"/>";
    };
    const auto itemref = [](const std::string& id) { return "<itemref idref=\"" + id + "\"/>"; };
    struct Case
    {
        const char* name;
        std::string spine;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"SVG pages only", itemref("s1") + itemref("s2"), {"OEBPS/Images/s1.svg", "OEBPS/Images/s2.svg"}},
        {"SVG among XHTML chapters",
         itemref("s1") + itemref("ch2") + itemref("s2"),
         {"OEBPS/Images/s1.svg", "OEBPS/Text/ch2.xhtml", "OEBPS/Images/s2.svg"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EpubMembers members = smallBook();
        std::string manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
            + svgItem("s1") + svgItem("s2");
        for (int chapter = 1; chapter <= 3; ++chapter) {
            const std::string id = "ch" + std::to_string(chapter);
            manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        }
        setMember(members, "OEBPS/Images/s1.svg", svg);
        setMember(members, "OEBPS/Images/s2.svg", svg);
        setMember(members, "OEBPS/content.opf",
                  opfDocument("<dc:title>Pictures</dc:title>", manifest, " toc=\"ncx\"", c.spine));
        const std::string number = std::to_string(++n);
        OpenedBook book(nextId(), writeEpub(m_folder, "svg" + number + ".epub", members),
                        m_folder.path() + "/cache-svg" + number);
        // The factory is set before open, so the book gets a local service that reports the
        // pictures' sizes.
        book.client().setLocalServiceFactory([] {
            auto service = std::make_unique<FixedWidthLocalService>();
            service->setImageSize("OEBPS/Images/s1.svg", ImageSize {300, 400});
            service->setImageSize("OEBPS/Images/s2.svg", ImageSize {300, 400});
            return service;
        });
        ASSERT_TRUE(book.open()) << book.message();
        EXPECT_EQ(book.prepared(), 0);
        EXPECT_EQ(book.model()->getHtmlFileNames(), c.names);
        EXPECT_EQ(book.service().startParse(0), 0) << book.error();
        for (std::size_t block = 0; block < c.names.size(); ++block) {
            SCOPED_TRACE(c.names[block]);
            const auto index = static_cast<int32_t>(block);
            // Every block, picture or chapter, must have at least one page.
            ASSERT_NE(book.model()->getBlockPageMap(index), nullptr);
            EXPECT_GT(book.model()->getBlockPageMap(index)->pageCount, 0);
            // Only picture pages are checked for image path and original size.
            if (c.names[block].find(".svg") != std::string::npos) {
                EXPECT_NE(book.model()->getImagePath(index, 0).find(c.names[block]), std::string::npos)
                    << book.model()->getImagePath(index, 0);
                ImageSize size;
                ASSERT_TRUE(book.model()->getImageOriginalSize(index, 0, &size));
                EXPECT_EQ(size.width, 300);
                EXPECT_EQ(size.height, 400);
            }
        }
    }
}

TEST_F(EpubServiceTest, ContentsAreBuiltWhileAParseRuns)
{
    // The reader builds the contents on a pool thread while the first parse runs on its own.
    OpenedBook book(nextId(), m_folder.copyTestBook("epub/internallinks.epub"), m_folder.path() + "/cache-both");
    ASSERT_TRUE(book.open()) << book.message();
    // Position(count / 2, 0, 0) is the start of the middle content file, so the parse starts there
    // and runs both ways.
    const int64_t middle = Position(book.model()->getHtmlFileCount() / 2, 0, 0).getCurrentNumber();
    std::future<int32_t> parse
        = std::async(std::launch::async, [&book, middle]() { return book.service().startParse(middle); });
    std::future<const Catalog*> contents
        = std::async(std::launch::async, [&book]() -> const Catalog* { return book.service().readCatalog(); });
    const Catalog* root = contents.get();
    EXPECT_EQ(parse.get(), 0) << book.error();
    ASSERT_NE(root, nullptr);
    // The book's NCX holds 18 entries.
    EXPECT_EQ(book.model()->getCatalogList().size(), 18u);
    EXPECT_GT(book.model()->getPageCount(), 0);
}

// --- broken books ---

TEST_F(EpubServiceTest, BrokenBooksGiveAResultAndAMessageNeverACrash)
{
    const EpubMembers original = readTestBookMembers("epub/wasteland.epub");
    // The container comes second in this book, so cuts reach its package, contents and chapters.
    const std::string whole = readWholeFile(testDataPath("epub/israelsailing.epub"));

    // Truncated archives: the table of members ends where the bytes end.
    for (const double fraction : {0.0, 0.001, 0.05, 0.3, 0.6, 0.9, 0.999}) {
        SCOPED_TRACE(fraction);
        const std::string path = m_folder.writeFile(
            "cut" + std::to_string(static_cast<int>(fraction * 1000)) + ".epub",
            whole.substr(0, static_cast<std::size_t>(static_cast<double>(whole.size()) * fraction)));
        OpenedBook book(nextId(), path, m_folder.path() + "/cache-cut");
        // A cut that will not open must still leave a message. One that opens must parse to 0 or
        // kParseFailed, with error text in the latter case, and reading the contents must not
        // crash.
        if (!book.open()) {
            EXPECT_FALSE(book.message().empty());
            continue;
        }
        const int32_t result = book.service().startParse(0);
        EXPECT_TRUE(result == 0 || result == BookDataService::kParseFailed) << result;
        if (result != 0) {
            EXPECT_FALSE(book.error().empty());
        }
        static_cast<void>(book.service().readCatalog());
    }

    // A spine item whose file is missing: the book is read without it.
    {
        EpubMembers members = readTestBookMembers("epub/israelsailing.epub");
        removeMember(members, "OEBPS/chapter3.xhtml");
        OpenedBook book(nextId(), writeEpub(m_folder, "missing-item.epub", members), m_folder.path() + "/cache-item");
        ASSERT_TRUE(book.open()) << book.message();
        EXPECT_TRUE(logged("OPFService spine item missing from the archive : "));
        const std::vector<std::string>& names = book.model()->getHtmlFileNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "OEBPS/chapter3.xhtml"), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "OEBPS/chapter4.xhtml"), 1);
        EXPECT_EQ(book.service().startParse(0), 0) << book.error();
        EXPECT_GT(book.model()->getPageCount(), 0);
    }

    // A malformed chapter: what comes before the fault is read, the rest of the book too.
    {
        EpubMembers members = original;
        std::string chapter = memberContent(members, "EPUB/wasteland-content.xhtml");
        chapter.insert(chapter.size() / 2, "<p><b>unclosed</p></section>");
        setMember(members, "EPUB/wasteland-content.xhtml", chapter);
        OpenedBook book(nextId(), writeEpub(m_folder, "malformed.epub", members), m_folder.path() + "/cache-bad");
        ASSERT_TRUE(book.open()) << book.message();
        EXPECT_EQ(book.service().startParse(0), 0) << book.error();
        EXPECT_GT(book.model()->getPageCount(), 0);
    }

    // A package that gives no content file: the book opens with nothing to read, and a parse says so, and why.
    const std::string wellFormedPackage = memberContent(original, "EPUB/wasteland.opf");
    // The text before the first itemref is joined to the text from "</spine>" on, dropping every
    // itemref.
    const std::string emptySpine = wellFormedPackage.substr(0, wellFormedPackage.find("<itemref"))
        + wellFormedPackage.substr(wellFormedPackage.find("</spine>"));
    const struct
    {
        const char* name;
        std::string package;
        const char* reason;
    } packages[] = {
        {"bytes that are no XML", std::string("\x00\x01\x02 not xml", 12), "its package document cannot be read"},
        {"plain text", "The Waste Land, a package of no markup at all.\n", "its package document cannot be read"},
        {"another kind of document", "<html><body><p>Not a package.</p></body></html>",
         "its package document cannot be read"},
        {"a package whose spine is empty", emptySpine, "its spine names no document to show"},
    };
    int n = 0;
    for (const auto& c : packages) {
        SCOPED_TRACE(c.name);
        EpubMembers members = original;
        setMember(members, "EPUB/wasteland.opf", c.package);
        const std::string folder = m_folder.path() + "/cache-opf" + std::to_string(++n);
        OpenedBook book(nextId(), writeEpub(m_folder, "bad-opf" + std::to_string(n) + ".epub", members), folder);
        // Opening still succeeds with any of these packages; the failure and its reason show at
        // the parse.
        ASSERT_TRUE(book.open()) << book.message();
        EXPECT_EQ(book.service().startParse(0), BookDataService::kParseFailed);
        EXPECT_EQ(book.error(), std::string("EpubService parse error, the book has no content file: ") + c.reason);
    }
}

// Content files named in Japanese, with voiced kana (デジ, "\u30C6\u3099\u30B7\u3099" decomposed): the package
// and contents give the names composed (the second chapter's percent-encoded); the archive stores them composed,
// or decomposed as some file systems keep names. Either way every chapter is read and its contents entry lands on
// it.
TEST_F(EpubServiceTest, ContentFilesAreFoundWhetherTheArchiveStoresTheirNamesComposedOrNot)
{
    const std::string composed = "\u30C7\u30B8"; // デジ
    const std::string decomposed = "\u30C6\u3099\u30B7\u3099";
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored composed" : "stored decomposed");
        EpubMembers members;
        for (auto [name, content] : smallBook(2)) {
            for (const char* file : {"toc.ncx", "content.opf"}) {
                if (name == std::string("OEBPS/") + file) {
                    // 7 is the length of "Text/ch": every chapter reference in the NCX and the
                    // package becomes "Text/" followed by the composed name.
                    for (std::size_t at; (at = content.find("Text/ch")) != std::string::npos;) {
                        content.replace(at, 7, "Text/" + composed);
                    }
                    const std::size_t second = content.find("Text/" + composed + "2");
                    if (second != std::string::npos && name == "OEBPS/content.opf") {
                        // second + 5 skips "Text/", so only the name part of the second chapter is
                        // replaced, and only in the package.
                        content.replace(second + 5, composed.size(), "%E3%83%87%E3%82%B8");
                    }
                }
            }
            // 13 is the length of "OEBPS/Text/ch"; the chapter's number and extension after it are
            // kept behind the new name.
            if (name.compare(0, 13, "OEBPS/Text/ch") == 0) {
                name = "OEBPS/Text/" + (stored ? composed : decomposed) + name.substr(13);
            }
            members.emplace_back(name, content);
        }
        const std::string file = stored ? "composed.epub" : "decomposed.epub";
        OpenedBook book(nextId(), writeEpub(m_folder, file, members), m_folder.path() + "/cache-" + file);
        ASSERT_TRUE(book.open()) << book.message();
        ASSERT_EQ(book.model()->getHtmlFileNames().size(), 3u) << book.message();
        EXPECT_EQ(book.service().startParse(0), 0) << book.error();
        EXPECT_GT(book.model()->getPageCount(), 0);
        ASSERT_NE(book.service().readCatalog(), nullptr);
        const std::vector<Catalog*>& list = book.model()->getCatalogList();
        ASSERT_EQ(list.size(), 3u);
        // Each of the three entries lands in the block of its own chapter, in order.
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->getBlockIndex(), static_cast<int32_t>(i));
        }
    }
}

// A sheet the book reaches only through another sheet's "@import" (its manifest does not list it) never decides how
// a chapter's text splits into elements, even where a chapter links it itself: opened before imports were read, such
// a book kept the hidden run in its paragraph, and the positions stored in it count those elements.
TEST_F(EpubServiceTest, ASheetReachedOnlyByAnImportLeavesTheElementsOfTheChaptersLinkingIt)
{
    EpubMembers members;
    for (auto [name, content] : smallBook(1)) {
        if (name == "OEBPS/Styles/book.css") {
            // book.css imports extra.css, which the manifest never lists; the chapter also links
            // extra.css directly.
            content = "@import \"extra.css\";\n" + content;
        } else if (name == "OEBPS/Text/ch1.xhtml") {
            content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                      "<title>One</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/extra.css\"/>"
                      "</head><body><p>a<span class=\"n\">b</span>c</p></body></html>\n";
        }
        members.emplace_back(name, content);
    }
    // This sheet hides the span holding "b".
    members.emplace_back("OEBPS/Styles/extra.css", "span.n { display: none }\n");
    OpenedBook book(nextId(), writeEpub(m_folder, "imported.epub", members), m_folder.path() + "/cache-imported");
    ASSERT_TRUE(book.open()) << book.message();
    ASSERT_EQ(book.service().startParse(0), 0) << book.error();
    const std::shared_ptr<BookModel> model = book.model();
    std::vector<int64_t> addresses;
    for (int32_t p = 0; p < model->getParagraphCount(0); ++p) {
        addresses.push_back(model->getParagraphAddress(0, p));
    }
    const std::vector<std::u16string> paragraphs = BookTextProbe::paragraphTexts(
        readWholeFile(book.client().getCachePath() + "0.cache"), addresses);
    ASSERT_EQ(paragraphs.size(), 1u);
    // A single paragraph "abc" means the span stayed in its paragraph; the element split, and so
    // stored positions, are as if the hidden rule were not applied.
    EXPECT_TRUE(paragraphs[0] == u"abc") << paragraphs[0].size() << " units";
}

// --- the metadata side of the service ---

TEST_F(EpubServiceTest, WithoutAClientServiceNothingIsPaginatedButMetadataAndCoverWork)
{
    const std::string path = m_folder.copyTestBook("epub/wasteland.epub");
    BookInfo info;
    info.bookId = nextId();
    info.bookPath = path;
    std::string errorText;
    EpubService service(&info, nullptr, PlatformType::Windows, &errorText, 0);
    // The cover is found before init runs, and init does not change it.
    const std::string coverBeforeInit = service.getCoverPath();
    EXPECT_EQ(coverBeforeInit, path + "?EPUB/wasteland-cover.jpg");
    std::string message;
    ASSERT_TRUE(service.init(&message)) << message;
    EXPECT_EQ(service.getCoverPath(), coverBeforeInit);
    EXPECT_TRUE(service.readMetainfo());
    EXPECT_EQ(info.bookTitle, "The Waste Land");
    EXPECT_EQ(info.author, "T.S. Eliot");
    EXPECT_EQ(info.language, "en");
    // Without a client, readModel and startParse return -1; a cancel still returns 0 and marks the
    // model over.
    EXPECT_EQ(service.readModel(0), -1);
    EXPECT_EQ(service.startParse("EPUB/wasteland-content.xhtml", "", ""), -1);
    EXPECT_EQ(service.cancelReadModel(), 0);
    EXPECT_TRUE(getBookModel(info)->getOver());
    service.clear();
}

// --- every shared test book, end to end ---

struct RealBook
{
    const char* file;
    int32_t contentsEntries; // navPoints of the NCX
    int32_t topLevelEntries;
    const char* firstTitle;
    const char* firstChildTitle; // "" when the first entry has no children
    const char* lastTitle; // last entry in reading order
    bool hasContent = true; // false: the archive lacks every file of the spine
};

// Expected contents per shared book: entry counts, the first top-level title, the first child's
// title, and the last title in reading order.
const RealBook kRealBooks[] = {
    {"childrens-literature.epub", 22, 1, "SECTION IV FAIRY STORIES\xE2\x80\x94MODERN FANTASTIC TALES", "BIBLIOGRAPHY",
     "204 THE KING OF THE GOLDEN RIVER OR THE BLACK BROTHERS"},
    {"georgia-pls-ssml.epub", 10, 10, "GEORGIA", "", "History"},
    {"haruko-html-jpeg.epub", 2, 2,
     "\xE3\x83\x8F\xE3\x83\xAB\xE3\x82\xB3\xE3\x81\x95\xE3\x82\x93\xE3\x81\xAE\xE5\xBD"
     "\xBC\xE6\xB0\x8F/Haruko San No Kareshi",
     "",
     "\xE3\x81\x93\xE3\x81\xAE\xE6\x96\x87\xE6\x9B\xB8\xE3\x81\xAB\xE3\x81\xA4\xE3\x81\x84\xE3\x81\xA6/About this "
     "document"},
    {"internallinks.epub", 18, 6,
     "EPUB\xE3\x83\xAA\xE3\x83\xBC\xE3\x83\x80\xE3\x81\xAE\xE6\x95\xB0\xE5\xBC\x8F\xE3\x82\xB5\xE3\x83\x9D\xE3\x83\xBC"
     "\xE3\x83\x88\xE2\x80\x95iBooks3.0\xE3\x81\xAEMathML\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x81\x8C\xE3\x81\x8B\xE3\x81\xAA"
     "\xE3\x82\x8A\xE9\x80\xB2\xE5\x8C\x96",
     "iBooks3.0\xE3\x81\xAB\xE3\x82\x88\xE3\x82\x8B\xE8\xA1\xA8\xE7\xA4\xBA\xE4\xBE\x8B",
     "\xE5\x9B\xB3\xE8\xA1\xA8\xE4\xB8\x80\xE8\xA6\xA7"},
    {"israelsailing.epub", 12, 12, "\xD7\x93\xD7\xA3 \xD7\xA4\xD7\xAA\xD7\x99\xD7\x97\xD7\x94", "",
     "\xD7\x97\xD7\x95\xD7\x96\xD7\xA8\xD7\x99\xD7\x9D \xD7\x9C\xD7\x94\xD7\xA8\xD7\xA6\xD7\x9C\xD7\x99\xD7\x94"},
    // The preview ships the package, contents and style sheets but none of the chapters its spine names.
    {"kusamakura-preview.epub", 2, 2, "\xE8\xA1\xA8\xE7\xB4\x99", "", "\xE4\xB8\x80", false},
    {"moby-dick-epub2-single-file.epub", 142, 142, "Moby-Dick", "", "Epilogue"},
    {"page-blanche.epub", 2, 2,
     "D\xC3\xA9"
     "dicace",
     "", "Commencer la lecture"},
    {"regime-anticancer-arabic.epub", 3, 3, "Couverture", "", "Commencer la lecture"},
    {"wasteland.epub", 6, 6, "I. THE BURIAL OF THE DEAD", "", "NOTES ON \"THE WASTE LAND\""},
};

// The shared-book tests reuse EpubServiceTest's id counter, log and folder, and take a RealBook as
// parameter.
class EpubRealBookTest : public EpubServiceTest, public ::testing::WithParamInterface<RealBook>
{
};

TEST_P(EpubRealBookTest, OpensBuildsContentsAndPaginatesTheSameFromStartAndMiddle)
{
    const RealBook& book = GetParam();
    const std::string path = m_folder.copyTestBook(std::string("epub/") + book.file);
    const std::string bookId = nextId();

    int32_t pageCount = 0;
    int64_t middle = 0;
    PageAddress middlePage;
    {
        OpenedBook opened(bookId, path, m_folder.path() + "/cache-start");
        ASSERT_TRUE(opened.open()) << opened.message();
        // initParseInfo gives 0 when there are content files and 1 when the archive lacks all of
        // them.
        EXPECT_EQ(opened.prepared(), book.hasContent ? 0 : 1);
        EXPECT_EQ(opened.model()->getHtmlFileCount() > 0, book.hasContent);
        if (!book.hasContent) {
            // The preparation says what is wrong, naming the documents the archive lacks.
            EXPECT_EQ(opened.error().rfind("EpubService parse error, the book has no content file: the archive lacks "
                                           "every document its spine names (",
                                           0),
                      0u)
                << opened.error();
            EXPECT_NE(opened.error().find("EPUB/xhtml/\xE4\xB8\x80.xhtml"), std::string::npos) << opened.error();
        }

        const Catalog* root = opened.service().readCatalog();
        ASSERT_NE(root, nullptr);
        const std::vector<Catalog*>& list = opened.model()->getCatalogList();
        ASSERT_EQ(static_cast<int32_t>(list.size()), book.contentsEntries);
        ASSERT_EQ(static_cast<int32_t>(root->getChildCount()), book.topLevelEntries);
        const Catalog& first = *(*root->getChildren())[0];
        EXPECT_EQ(first.getTitle(), book.firstTitle);
        EXPECT_EQ(list.front(), &first);
        EXPECT_EQ(list.back()->getTitle(), book.lastTitle);
        if (book.firstChildTitle[0] != '\0') {
            ASSERT_GT(first.getChildCount(), 0u);
            EXPECT_EQ((*first.getChildren())[0]->getTitle(), book.firstChildTitle);
            EXPECT_EQ((*first.getChildren())[0]->getLevel(), 1);
            // list[1] being the first child shows the reading order goes down into a parent's
            // children before its next sibling.
            EXPECT_EQ(list[1], (*first.getChildren())[0].get()); // reading order visits the child next
        }
        for (const Catalog* entry : list) {
            EXPECT_GE(entry->getBlockIndex(), 0);
            // std::max keeps the upper bound at 0 when there are no content files, so entries of a
            // book without content must have block 0.
            EXPECT_LE(entry->getBlockIndex(), std::max(0, opened.model()->getHtmlFileCount() - 1));
        }
        if (!book.hasContent) {
            // A parse says so too, and still says why.
            const std::string prepared = opened.error();
            // A parse fails and leaves the error text as the preparation wrote it.
            EXPECT_EQ(opened.service().startParse(0), BookDataService::kParseFailed);
            EXPECT_EQ(opened.error(), prepared);
            return;
        }

        ASSERT_EQ(opened.service().startParse(0), 0) << opened.error();
        pageCount = opened.model()->getPageCount();
        ASSERT_GT(pageCount, 0);
        // A parse from the start reports its finish once.
        ASSERT_EQ(opened.client().finishParseCodes().size(), 1u);

        // The page at index pageCount / 2 + 1 gives the middle start: its start position is folded
        // into the key the second opening starts from.
        middlePage = opened.model()->getPageAddressByPageIndex(pageCount / 2 + 1);
        Position start;
        ASSERT_TRUE(opened.model()->getPageStartPosition(middlePage, &start));
        middle = start.getCurrentNumber();
        EXPECT_FALSE(logged("position index overflow")) << "a page start reached the position key limit";
        EXPECT_TRUE(fs::exists(opened.client().getParagraphCachePath()));
    }

    // A fresh opening without any cache, from the middle: both pagination directions run.
    OpenedBook reopened(bookId, path, m_folder.path() + "/cache-middle");
    ASSERT_TRUE(reopened.open()) << reopened.message();
    ASSERT_EQ(reopened.service().startParse(middle), 0) << reopened.error();
    EXPECT_EQ(reopened.model()->getPageCount(), pageCount);
    ASSERT_FALSE(reopened.client().finishedParts().empty());
    // The first finished part is the page the parse started at, and the total page count matches
    // the parse from the start.
    EXPECT_EQ(reopened.client().finishedParts().front(), middlePage);
}

// The folder part of a member path ("OEBPS/Text/a.xhtml" -> "OEBPS/Text/").
std::string memberFolder(const std::string& member)
{
    // No '/' means the member sits at the archive root, so its folder is empty.
    const std::size_t slash = member.rfind('/');
    return slash == std::string::npos ? std::string() : member.substr(0, slash + 1);
}

// `href` (no "../" above the archive root) read from `folder`.
std::string resolveMember(const std::string& folder, const std::string& href)
{
    std::vector<std::string> parts;
    std::string path = folder + href;
    std::size_t start = 0;
    // Running while start <= size also reads the part after the last '/'; std::min turns npos into
    // the end of the path.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        // ".." removes the part before it and is ignored at the root; empty and "." parts are
        // dropped. For example "OEBPS/Text/" with "../Styles/a.css" gives "OEBPS/Styles/a.css".
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

// A test book parsed from its start, with what the comparisons of its text need.
class ParsedRealBook
{
public:
    // The members are read straight from the test data, so the text can be checked against the
    // archive and not against the engine's own reading of it.
    ParsedRealBook(const RealBook& book, TempFolder& folder, const std::string& bookId)
        : m_members(readTestBookMembers(std::string("epub/") + book.file))
        , m_opened(bookId, folder.copyTestBook(std::string("epub/") + book.file), folder.path() + "/cache-text")
    { }

    // Opens and parses the book; false (with a failure) when either fails.
    bool parse()
    {
        if (!m_opened.open()) {
            ADD_FAILURE() << m_opened.message();
            return false;
        }
        // A book with no content files counts as parsed without a parse.
        if (m_opened.model()->getHtmlFileCount() == 0) {
            return true;
        }
        if (m_opened.service().startParse(0) != 0) {
            ADD_FAILURE() << m_opened.error();
            return false;
        }
        return true;
    }

    OpenedBook& opened() { return m_opened; }

    // The content of a member, or "" when the archive holds none of that name.
    std::string member(const std::string& name) const { return memberContent(m_members, name); }

    // The engine's paragraphs of a block, white space removed.
    std::vector<std::u16string> paragraphs(int32_t block)
    {
        const std::shared_ptr<BookModel> model = m_opened.model();
        std::vector<int64_t> addresses;
        for (int32_t p = 0; p < model->getParagraphCount(block); ++p) {
            addresses.push_back(model->getParagraphAddress(block, p));
        }
        // The texts are read from the block's cache file at each paragraph's address, in paragraph
        // order.
        return BookTextProbe::paragraphTexts(
            readWholeFile(m_opened.client().getCachePath() + std::to_string(block) + ".cache"), addresses);
    }

    // The visible text of a content document, with the selectors its linked sheets and style elements hide; false
    // (with the reason in *error) when the document is not well-formed.
    bool visibleText(const std::string& memberPath, BookTextProbe::VisibleText* visible, std::string* error) const
    {
        const std::string xhtml = member(memberPath);
        BookTextProbe::DocumentStyles styles;
        if (!BookTextProbe::documentStyles(xhtml, &styles, error)) {
            return false;
        }
        // Hidden selectors come from the document's style elements and from every linked sheet,
        // each resolved against the document's folder.
        std::set<std::string> hidden = BookTextProbe::hiddenSelectors(styles.styleText);
        for (const std::string& sheet : styles.linkedSheets) {
            const std::set<std::string> more
                = BookTextProbe::hiddenSelectors(member(resolveMember(memberFolder(memberPath), sheet)));
            hidden.insert(more.begin(), more.end());
        }
        return BookTextProbe::visibleText(xhtml, hidden, visible, error);
    }

private:
    EpubMembers m_members;
    OpenedBook m_opened;
};

std::string utf8(const std::u16string& units)
{
    return TextRecordDecoder::toUtf8(units);
}

// Every character a content document shows, read outside the engine, is in the paragraphs the engine recorded
// for it, in order, and nothing else is: white space aside, the two texts are equal for every document of every
// test book.
TEST_P(EpubRealBookTest, EveryVisibleCharacterReachesTheParagraphs)
{
    ParsedRealBook book(GetParam(), m_folder, nextId());
    ASSERT_TRUE(book.parse());
    const std::shared_ptr<BookModel> model = book.opened().model();
    // Blocks are the content files in spine order, so block i's document is the i-th file name.
    for (int32_t block = 0; block < model->getHtmlFileCount(); ++block) {
        const std::string& fileName = model->getHtmlFileNames()[block];
        SCOPED_TRACE(fileName);
        if (book.member(fileName).empty()) {
            continue; // a preview lists chapters it does not hold
        }
        BookTextProbe::VisibleText visible;
        std::string error;
        if (!book.visibleText(fileName, &visible, &error)) {
            // Documents that are not well-formed (HTML entities, unclosed void elements) are read only up to
            // their fault until their lenient reading lands; they are compared again then.
            std::cout << "not compared, not well-formed: " << fileName << ": " << error << std::endl;
            continue;
        }
        std::u16string engine;
        for (const std::u16string& paragraph : book.paragraphs(block)) {
            engine += paragraph;
        }
        // White space is left out of both texts, so only the characters and their order are
        // compared.
        const std::u16string expected = BookTextProbe::nonBlank(visible.text);
        if (engine != expected) {
            // at counts the leading units the two texts share.
            std::size_t at = 0;
            while (at < engine.size() && at < expected.size() && engine[at] == expected[at]) {
                ++at;
            }
            // The message shows up to 120 units from 40 before the first difference: a difference
            // at 100 is shown from 60.
            const std::size_t from = at > 40 ? at - 40 : 0;
            ADD_FAILURE() << "the paragraphs part from the document after " << at << " of " << expected.size()
                          << " characters (paragraphs hold " << engine.size()
                          << ")\n  document:   " << utf8(expected.substr(from, 120))
                          << "\n  paragraphs: " << utf8(engine.substr(from, 120));
        }
    }
}

// A contents entry leads to a page and a position whose paragraph holds the text that follows the entry's target
// in its document (the start of the document's text for an entry without a fragment).
TEST_P(EpubRealBookTest, EveryContentsEntryLandsOnItsText)
{
    ParsedRealBook book(GetParam(), m_folder, nextId());
    ASSERT_TRUE(book.parse());
    const std::shared_ptr<BookModel> model = book.opened().model();
    if (model->getHtmlFileCount() == 0) {
        return;
    }
    ASSERT_NE(book.opened().service().readCatalog(), nullptr);
    int entries = 0;
    std::map<int32_t, std::vector<std::u16string>> blocks; // the paragraphs of the blocks landed in
    std::map<std::string, BookTextProbe::VisibleText> documents; // by member path
    for (const Catalog* entry : model->getCatalogList()) {
        const std::string& href = entry->getHref();
        SCOPED_TRACE(entry->getTitle() + " -> " + href);
        // The href splits at '#' into the member path and the target id; without '#' the id is
        // empty and the whole href is the file.
        const std::size_t hash = href.find('#');
        const std::string file = href.substr(0, hash);
        const std::string id = hash == std::string::npos ? std::string() : href.substr(hash + 1);
        PageAddress page;
        Position position;
        // Both lookups must succeed and agree on the block.
        ASSERT_TRUE(model->getAddressPageIndex(href, &page));
        ASSERT_TRUE(model->getAddressPosition(href, &position));
        EXPECT_EQ(page.blockIndex, position.getBlockIndex());

        ++entries;
        // Each document's visible text is read once and kept by member path.
        auto read = documents.find(file);
        if (read == documents.end()) {
            BookTextProbe::VisibleText visible;
            std::string error;
            if (!book.visibleText(file, &visible, &error)) {
                visible.text.clear(); // see EveryVisibleCharacterReachesTheParagraphs
            }
            read = documents.emplace(file, std::move(visible)).first;
        }
        const BookTextProbe::VisibleText& visible = read->second;
        if (visible.text.empty()) {
            continue; // a document of pictures only, or one not compared
        }
        // With a fragment, the offset is where the target element's text starts; without one it is
        // 0, the start of the document's text.
        std::size_t offset = 0;
        if (!id.empty()) {
            const auto target = std::find_if(visible.targets.begin(), visible.targets.end(),
                                             [&id](const auto& t) { return t.first == id; });
            ASSERT_NE(target, visible.targets.end()) << "the document has no element " << id;
            offset = target->second;
        }
        // At most six non-blank units from the offset are enough to recognize the text.
        const std::u16string text = BookTextProbe::nonBlankFrom(visible.text, offset, 6);
        if (text.empty()) {
            continue; // nothing but pictures follow
        }
        // Each block's paragraphs are read once and kept by block index.
        std::vector<std::u16string>& paragraphs = blocks[position.getBlockIndex()];
        if (paragraphs.empty()) {
            paragraphs = book.paragraphs(position.getBlockIndex());
        }
        const auto index = static_cast<std::size_t>(position.getParagraphIndex());
        ASSERT_LT(index, paragraphs.size());
        // The text starts in the paragraph landed on (it may go on into the next one).
        const std::u16string& landedOn = paragraphs[index];
        std::u16string reach = landedOn;
        // Joining following paragraphs until reach is as long as landedOn plus text lets a match
        // that starts near the end of landedOn run on into the next paragraph.
        for (std::size_t next = index + 1; next < paragraphs.size() && reach.size() < landedOn.size() + text.size();
             ++next) {
            reach += paragraphs[next];
        }
        // The match must start inside landedOn; a match only in later paragraphs, or none at all
        // (npos), fails.
        EXPECT_LT(reach.find(text), landedOn.size())
            << "expected \"" << utf8(text) << "\" in paragraph " << index << ": " << utf8(landedOn.substr(0, 80));
    }
    EXPECT_GT(entries, 0);
}

// Names come from the file name up to its first '.', with '-' turned into '_', since test names
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SharedBooks, EpubRealBookTest, ::testing::ValuesIn(kRealBooks),
                         [](const ::testing::TestParamInfo<RealBook>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
