/*
 * Checks how OPFService turns a package document into a BookModel. The spine becomes the ordered
 * list of archive entry names plus a map from each name to its first position. Spine items that
 * are not XHTML go through manifest fallbacks, and tags match by lower-cased name either bare or
 * in the OPF namespace. handleCss parses the manifest's style sheets, and the sheets they import,
 * into the model's caches. The fixture builds each archive on the fly and keeps every service it
 * creates in a list until the test ends, while handing the model back through a shared pointer.
 */
#include "engine/formats/epub/OPFService.h"

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

using ::testing::ElementsAre;

class OPFServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { m_log = &installEngineTestPlatform(); }

    // Writes an archive holding the OPF at `opfEntry` and an empty member for every name of `files`, and reads
    // the OPF into a fresh book model.
    std::shared_ptr<BookModel> readPackage(const std::string& opfEntry, const std::string& opf,
                                           const std::vector<std::string>& files, OPFService** service = nullptr)
    {
        EpubMembers members;
        // The OPF goes in first; every other name gets a stub XHTML body, since the spine tests
        // only need each entry to exist.
        members.emplace_back(opfEntry, opf);
        for (const std::string& file : files) {
            members.emplace_back(file, "<html/>");
        }
        const std::string path = writeEpub(m_folder, "book" + std::to_string(++m_books) + ".epub", members);
        BookInfo info;
        // Each model gets its own book id and the path of the archive just written.
        info.bookId = "opf-service-test-" + std::to_string(m_books);
        info.bookPath = path;
        auto model = std::make_shared<BookModel>(info);
        // The service is handed the model as a raw pointer, so the service is stored in m_services
        // and the model is returned, keeping both alive for the whole test.
        m_services.push_back(std::make_unique<OPFService>(path + "?" + opfEntry, model.get()));
        // A failed init is recorded as a test failure, but the model is still returned, so the
        // case's later checks still run.
        EXPECT_EQ(m_services.back()->init(), OPFService::kOk);
        if (service != nullptr) {
            *service = m_services.back().get();
        }
        return model;
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    int m_books = 0;
    // Owns every service made by readPackage until the fixture is destroyed.
    std::vector<std::unique_ptr<OPFService>> m_services;
};

// Builds a manifest item; the media type defaults to XHTML, so chapters need only an id and an
// href.
std::string item(const std::string& id, const std::string& href, const std::string& type = "application/xhtml+xml")
{
    return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + type + "\"/>";
}

// Like item, but with a fallback attribute naming another manifest id, which is how the tests
// build fallback chains.
std::string fallbackItem(const std::string& id, const std::string& href, const std::string& type,
                         const std::string& fallback)
{
    return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + type + "\" fallback=\"" + fallback + "\"/>";
}

std::string itemref(const std::string& id)
{
    return "<itemref idref=\"" + id + "\"/>";
}

// Hrefs are resolved against the OPF's folder into archive entry names, percent-decoded and with
// "." and ".." segments removed. For example, "OEBPS/opf/" plus "../Text/ch.xhtml" gives
// "OEBPS/Text/ch.xhtml".
TEST_F(OPFServiceTest, SpineBecomesTheReadingOrderOfEntryNames)
{
    struct Case
    {
        const char* name;
        std::string opfEntry;
        std::string manifest;
        std::string spine;
        std::vector<std::string> files;
        std::vector<std::string> expected;
    };
    // Each case lists the archive's extra entries in files. Leaving one out, as in the
    // missing-file case, checks that a spine item whose entry is absent is dropped. An unknown
    // idref is skipped, and linear="no" still counts.
    const Case cases[] = {
        {"package at the archive root",
         "content.opf",
         item("a", "text/ch1.xhtml"),
         itemref("a"),
         {"text/ch1.xhtml"},
         {"text/ch1.xhtml"}},
        {"percent-encoded href",
         "OEBPS/content.opf",
         item("a", "Text/Chapter%201.xhtml"),
         itemref("a"),
         {"OEBPS/Text/Chapter 1.xhtml"},
         {"OEBPS/Text/Chapter 1.xhtml"}},
        {"dot segments name the folder they stand in",
         "OEBPS/content.opf",
         item("a", "./Text/ch1.xhtml") + item("b", "Text/./ch2.xhtml"),
         itemref("a") + itemref("b"),
         {"OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch2.xhtml"},
         {"OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch2.xhtml"}},
        {"href walking up",
         "OEBPS/opf/content.opf",
         item("a", "../Text/ch.xhtml"),
         itemref("a"),
         {"OEBPS/Text/ch.xhtml"},
         {"OEBPS/Text/ch.xhtml"}},
        {"unknown idref is skipped",
         "OEBPS/content.opf",
         item("a", "a.xhtml") + item("b", "b.xhtml"),
         itemref("a") + itemref("nothing") + itemref("b"),
         {"OEBPS/a.xhtml", "OEBPS/b.xhtml"},
         {"OEBPS/a.xhtml", "OEBPS/b.xhtml"}},
        {"linear no counts too",
         "OEBPS/content.opf",
         item("a", "a.xhtml"),
         "<itemref idref=\"a\" linear=\"no\"/>",
         {"OEBPS/a.xhtml"},
         {"OEBPS/a.xhtml"}},
        {"file missing from the archive is left out",
         "OEBPS/content.opf",
         item("a", "a.xhtml") + item("b", "b.xhtml"),
         itemref("a") + itemref("b"),
         {"OEBPS/b.xhtml"},
         {"OEBPS/b.xhtml"}},
        {"first href of an id wins",
         "OEBPS/content.opf",
         item("a", "a.xhtml") + item("a", "b.xhtml"),
         itemref("a"),
         {"OEBPS/a.xhtml", "OEBPS/b.xhtml"},
         {"OEBPS/a.xhtml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = readPackage(c.opfEntry, opfDocument("", c.manifest, "", c.spine), c.files);
        EXPECT_EQ(model->getHtmlFileNames(), c.expected);
        // No expected list here repeats a name, so each name's index equals its position in the
        // reading order.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(model->getHtmlFileIndexMap().at(c.expected[i]), static_cast<int32_t>(i));
        }
    }
}

// A spine item the XHTML reader cannot page (an image, a foreign type) is read through its manifest fallbacks
// until an XHTML item comes, else from the first SVG document of the chain; one whose chain has neither, or runs
// in a circle, is left out with a warning.
TEST_F(OPFServiceTest, SpineItemsThatAreNoXhtmlAreReadThroughTheirFallbacks)
{
    struct Case
    {
        const char* name;
        std::string manifest;
        std::string spine;
        std::vector<std::string> expected;
        bool warned;
    };
    // chapter is a plain XHTML item added to most cases so the spine still holds a readable page
    // after a dropped item.
    const std::string chapter = item("ch", "ch.xhtml");
    const Case cases[] = {
        {"image with an XHTML fallback",
         fallbackItem("p1", "p1.png", "image/png", "x1") + item("x1", "p1.xhtml") + chapter,
         itemref("p1") + itemref("ch"),
         {"OEBPS/p1.xhtml", "OEBPS/ch.xhtml"},
         false},
        {"chain through a foreign type",
         fallbackItem("p1", "p1.png", "image/png", "f1") + fallbackItem("f1", "p1.foo", "application/x-foo", "x1")
             + item("x1", "p1.xhtml"),
         itemref("p1"),
         {"OEBPS/p1.xhtml"},
         false},
        {"fallback cycle",
         fallbackItem("a", "a.png", "image/png", "b") + fallbackItem("b", "b.png", "image/png", "a") + chapter,
         itemref("a") + itemref("ch"),
         {"OEBPS/ch.xhtml"},
         true},
        {"no fallback",
         item("p1", "p1.png", "image/png") + chapter,
         itemref("p1") + itemref("ch"),
         {"OEBPS/ch.xhtml"},
         true},
        {"fallback naming no item",
         fallbackItem("p1", "p1.png", "image/png", "gone") + chapter,
         itemref("p1") + itemref("ch"),
         {"OEBPS/ch.xhtml"},
         true},
        {"item without a media type is read as it is",
         "<item id=\"x\" href=\"ch.xhtml\"/>",
         itemref("x"),
         {"OEBPS/ch.xhtml"},
         false},
        // SVG documents are shown as picture pages, in books of SVG only as among XHTML chapters.
        {"SVG documents only",
         item("s1", "s1.svg", "image/svg+xml") + item("s2", "s2.svg", "image/svg+xml"),
         itemref("s1") + itemref("s2"),
         {"OEBPS/s1.svg", "OEBPS/s2.svg"},
         false},
        {"SVG among XHTML",
         item("s1", "s1.svg", "image/svg+xml") + chapter,
         itemref("s1") + itemref("ch"),
         {"OEBPS/s1.svg", "OEBPS/ch.xhtml"},
         false},
        {"an XHTML fallback wins over SVG",
         fallbackItem("s1", "s1.svg", "image/svg+xml", "x1") + item("x1", "p1.xhtml"),
         itemref("s1"),
         {"OEBPS/p1.xhtml"},
         false},
        {"SVG as the fallback of an image",
         fallbackItem("p1", "p1.png", "image/png", "s1") + item("s1", "s1.svg", "image/svg+xml"),
         itemref("p1"),
         {"OEBPS/s1.svg"},
         false},
    };
    // One shared file list covers every href any case names. An item is therefore left out only
    // for its media type or fallback chain, never for a missing entry.
    const std::vector<std::string> files = {"OEBPS/ch.xhtml", "OEBPS/p1.xhtml", "OEBPS/p1.png", "OEBPS/p1.foo",
                                            "OEBPS/a.png",    "OEBPS/b.png",    "OEBPS/s1.svg", "OEBPS/s2.svg"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per case lets the warning check see only this case's lines.
        m_log->clear();
        const auto model = readPackage("OEBPS/content.opf", opfDocument("", c.manifest, "", c.spine), files);
        EXPECT_EQ(model->getHtmlFileNames(), c.expected);
        bool warned = false;
        for (const LogLine& line : m_log->lines()) {
            // rfind from position 0 tests for a prefix: a warning counts only if its message
            // starts with this text.
            warned = warned || line.message.rfind("OPFService spine item without XHTML content : ", 0) == 0;
        }
        EXPECT_EQ(warned, c.warned);
    }
}

// A name listed twice in the spine appears twice in the reading order, but the index map keeps its
// first position, 0, rather than the later 2.
TEST_F(OPFServiceTest, FileListedTwiceKeepsItsFirstIndex)
{
    const auto model = readPackage(
        "OEBPS/content.opf",
        opfDocument("", item("a", "a.xhtml") + item("b", "b.xhtml"), "", itemref("a") + itemref("b") + itemref("a")),
        {"OEBPS/a.xhtml", "OEBPS/b.xhtml"});
    EXPECT_EQ(model->getHtmlFileNames(),
              (std::vector<std::string> {"OEBPS/a.xhtml", "OEBPS/b.xhtml", "OEBPS/a.xhtml"}));
    EXPECT_EQ(model->getHtmlFileIndexMap(),
              (std::map<std::string, int32_t> {{"OEBPS/a.xhtml", 0}, {"OEBPS/b.xhtml", 1}}));
}

TEST_F(OPFServiceTest, TagsMatchLowerCasedBareOrInTheOpfNamespace)
{
    struct Case
    {
        const char* name;
        std::string opf;
        std::vector<std::string> names;
        const char* ncx;
        const char* guideToc;
    };
    const std::string manifest
        = "<manifest>" + item("a", "a.xhtml") + item("ncx", "toc.ncx", "application/x-dtbncx+xml") + "</manifest>";
    // In "bound prefix", insert(1, "opf:") puts the prefix right after '<', giving "<opf:item
    // ...", so every tag reaches the OPF namespace through a prefix. With "x:" bound to another
    // namespace, nothing matches and the spine stays empty. Attribute values are not lower-cased,
    // so guide type "TOC" yields no contents page.
    const Case cases[] = {
        {"upper-case Spine with a toc",
         "<package xmlns=\"http://www.idpf.org/2007/opf\">" + manifest
             + "<Spine toc=\"ncx\"><itemref idref=\"a\"/></Spine>"
               "<guide><reference type=\"toc\" href=\"Text/toc.xhtml#t\"/></guide></package>",
         {"OEBPS/a.xhtml"},
         "OEBPS/toc.ncx",
         "Text/toc.xhtml#t"},
        {"bound prefix",
         "<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\"><opf:manifest>"
             + item("a", "a.xhtml").insert(1, "opf:")
             + "</opf:manifest><opf:spine><opf:itemref idref=\"a\"/></opf:spine></opf:package>",
         {"OEBPS/a.xhtml"},
         "",
         ""},
        {"unbound prefix",
         "<package xmlns:x=\"urn:other\"><x:manifest>" + item("a", "a.xhtml").insert(1, "x:")
             + "</x:manifest><x:spine><x:itemref idref=\"a\"/></x:spine></package>",
         {},
         "",
         ""},
        {"guide type TOC is not the contents page",
         "<package>" + manifest + "<spine><itemref idref=\"a\"/></spine>"
             + "<guide><reference type=\"TOC\" href=\"toc.xhtml\"/></guide></package>",
         {"OEBPS/a.xhtml"},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OPFService* service = nullptr;
        // Both entries exist in the archive, so only tag matching decides each outcome.
        const auto model = readPackage("OEBPS/content.opf", c.opf, {"OEBPS/a.xhtml", "OEBPS/toc.ncx"}, &service);
        EXPECT_EQ(model->getHtmlFileNames(), c.names);
        EXPECT_EQ(service->getNcxEntryName(), c.ncx);
        // The guide href comes back as written, fragment included, while the spine's toc id is
        // resolved through the manifest into an entry name.
        EXPECT_EQ(service->getGuideTocHref(), c.guideToc);
    }
}

TEST_F(OPFServiceTest, UnreadablePackageIsReported)
{
    BookInfo info;
    info.bookId = "opf-service-unreadable";
    info.bookPath = m_folder.filePath("none.epub");
    BookModel model(info);
    OPFService service(info.bookPath + "?content.opf", &model);
    // With no archive, init reports kOpfUnreadable and the model's spine stays empty.
    EXPECT_EQ(service.init(), OPFService::kOpfUnreadable);
    EXPECT_TRUE(model.getHtmlFileNames().empty());
}

TEST_F(OPFServiceTest, StyleSheetsAreParsedIntoTheModelsCache)
{
    EpubMembers members;
    // Two manifest items name the same sheet and a third names an entry the archive lacks.
    members.emplace_back("OEBPS/content.opf",
                         opfDocument("",
                                     item("css", "Styles/book.css", "text/css")
                                         + item("again", "Styles/book.css", "text/css")
                                         + item("gone", "Styles/missing.css", "text/css"),
                                     "", ""));
    members.emplace_back("OEBPS/Styles/book.css",
                         "@font-face { font-family: 'Body'; src: url('../Fonts/body.ttf'); }\n"
                         "p.note { font-size: 0.8em; background-image: url(../Images/bg.png); }\n");
    const std::string path = writeEpub(m_folder, "css.epub", members);
    BookInfo info;
    info.bookId = "opf-service-css";
    info.bookPath = path;
    BookModel model(info);
    OPFService service(path + "?OEBPS/content.opf", &model);
    ASSERT_EQ(service.init(), OPFService::kOk);
    ASSERT_EQ(service.handleCss(), OPFService::kOk);

    // Parsed twice (two items), kept once; the missing sheet leaves nothing.
    EXPECT_EQ(model.getStyleFileVectorForRelease().size(), 2u);
    ASSERT_EQ(model.getStyleFileCache().size(), 1u);
    // The cache is keyed by the sheet's full "archive?member" path.
    const StyleMap& sheet = model.getStyleFileCache().at(path + "?OEBPS/Styles/book.css");
    const auto note = sheet.find("p.note");
    ASSERT_NE(note, sheet.end());
    // Styles that come from a parsed sheet carry a styleSheetFlag of 1.
    EXPECT_EQ(note->second->styleSheetFlag(), 1);
    // A url() is resolved against the sheet's own folder: "OEBPS/Styles/" plus "../Images/bg.png"
    // gives "OEBPS/Images/bg.png" behind the archive path.
    EXPECT_EQ(note->second->backgroundImage(), path + "?OEBPS/Images/bg.png");
    // The first sheet's map is the one kept: its styles are owned by the first list.
    bool ownedByFirst = false;
    for (const auto& style : *model.getStyleFileVectorForRelease().front()) {
        ownedByFirst = ownedByFirst || style.get() == note->second;
    }
    EXPECT_TRUE(ownedByFirst);
    // The font-face map is read under the model's font mutex.
    MutexLock lock(model.getFontMutex());
    // The family 'Body' is stored lower-cased, and its src is resolved against the sheet's folder
    // like the background image.
    EXPECT_EQ(model.getFontFaceMap().at("body"), path + "?OEBPS/Fonts/body.ttf");
}

// The sheets the manifest's sheets import are read too, once each, from the archive only: a loop, a missing sheet,
// an address with a scheme, one walking above the archive's root and one for print add nothing more.
TEST_F(OPFServiceTest, TheSheetsAStyleSheetImportsAreReadOnceEachFromTheArchive)
{
    EpubMembers members;
    members.emplace_back("OEBPS/content.opf", opfDocument("", item("css", "Styles/main.css", "text/css"), "", ""));
    members.emplace_back("OEBPS/Styles/main.css",
                         "@charset \"utf-8\";\n@import url(\"base.css\");\n@import '../Extra/more.css' screen;\n"
                         "@import \"print.css\" print;\n@import \"missing.css\";\n"
                         "@import \"http://example.com/x.css\";\n@import \"../../../../etc/hostname\";\n"
                         "p.main { color: #000001 }\n");
    members.emplace_back("OEBPS/Styles/base.css", "@import \"main.css\";\np.base { color: #000002 }\n");
    members.emplace_back("OEBPS/Extra/more.css", "@import url(../Styles/base.css);\np.more { color: #000003 }\n");
    members.emplace_back("OEBPS/Styles/print.css", "p.print { color: #000004 }\n");
    const std::string path = writeEpub(m_folder, "imports.epub", members);
    BookInfo info;
    info.bookId = "opf-service-imports";
    info.bookPath = path;
    BookModel model(info);
    OPFService service(path + "?OEBPS/content.opf", &model);
    ASSERT_EQ(service.init(), OPFService::kOk);
    ASSERT_EQ(service.handleCss(), OPFService::kOk);

    // The expected order below is sorted by key, not the order in which the sheets are reached.
    std::vector<std::string> cached;
    for (const auto& [sheet, map] : model.getStyleFileCache()) {
        cached.push_back(sheet);
    }
    const std::string styles = path + "?OEBPS/Styles/";
    EXPECT_THAT(cached, ElementsAre(path + "?OEBPS/Extra/more.css", styles + "base.css", styles + "main.css"));
    // Exactly three sheets were parsed (main, base and more): the print sheet is neither parsed
    // nor listed as an import, and the loop back to main does not parse it again.
    EXPECT_EQ(model.getStyleFileVectorForRelease().size(), 3u);
    const auto& imports = model.getStyleFileImports();
    ASSERT_EQ(imports.count(styles + "main.css"), 1u);
    const std::vector<std::string>& mainImports = imports.at(styles + "main.css");
    // main's imports keep the missing sheet even though only sheets that were found reach the
    // cache. The http address does not appear, and the fourth entry is checked only to stay under
    // the archive's path.
    ASSERT_EQ(mainImports.size(), 4u);
    EXPECT_EQ(mainImports[0], styles + "base.css");
    EXPECT_EQ(mainImports[1], path + "?OEBPS/Extra/more.css");
    EXPECT_EQ(mainImports[2], styles + "missing.css");
    EXPECT_EQ(mainImports[3].rfind(path + "?", 0), 0u) << mainImports[3];
    // The loop from base back to main is recorded as an import, but, as the count of three shows,
    // main is not parsed a second time.
    EXPECT_THAT(imports.at(styles + "base.css"), ElementsAre(styles + "main.css"));
    EXPECT_THAT(imports.at(path + "?OEBPS/Extra/more.css"), ElementsAre(styles + "base.css"));
    // Imported sheets are flagged like manifest sheets.
    EXPECT_EQ(model.getStyleFileCache().at(styles + "base.css").at("p.base")->styleSheetFlag(), 1);
}

// A sheet imported by an address that names the importing sheet's own folder ("./", also inside the address) is
// read like one named plainly, and the importing sheet's cache entry lists it where the cache holds it.
TEST_F(OPFServiceTest, ASheetImportedFromTheSameFolderByADotAddressIsRead)
{
    EpubMembers members;
    members.emplace_back("OEBPS/content.opf", opfDocument("", item("css", "Styles/main.css", "text/css"), "", ""));
    members.emplace_back("OEBPS/Styles/main.css",
                         "@import \"./base.css\";\n@import \"./sub/./deep.css\";\np.main { color: #000001 }\n");
    members.emplace_back("OEBPS/Styles/base.css", "p.base { color: #000002 }\n");
    members.emplace_back("OEBPS/Styles/sub/deep.css", "p.deep { color: #000003 }\n");
    const std::string path = writeEpub(m_folder, "dot-import.epub", members);
    BookInfo info;
    info.bookId = "opf-service-dot-import";
    info.bookPath = path;
    BookModel model(info);
    OPFService service(path + "?OEBPS/content.opf", &model);
    ASSERT_EQ(service.init(), OPFService::kOk);
    ASSERT_EQ(service.handleCss(), OPFService::kOk);
    const auto& cache = model.getStyleFileCache();
    const auto& imports = model.getStyleFileImports();
    const std::string styles = path + "?OEBPS/Styles/";
    ASSERT_EQ(imports.count(styles + "main.css"), 1u);
    // "./base.css" and "./sub/./deep.css" lose their dot segments, so the imports list names the
    // same keys the cache uses.
    EXPECT_THAT(imports.at(styles + "main.css"), ElementsAre(styles + "base.css", styles + "sub/deep.css"));
    EXPECT_TRUE(cache.count(styles + "base.css") && cache.at(styles + "base.css").count("p.base"));
    EXPECT_TRUE(cache.count(styles + "sub/deep.css") && cache.at(styles + "sub/deep.css").count("p.deep"));
}

} // namespace
