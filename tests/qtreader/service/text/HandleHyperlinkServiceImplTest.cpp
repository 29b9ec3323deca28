/*
 * Tests the hyperlink service on books opened in a headless reading area. Links whose targets
 * count as notes call showNotes with the target paragraph's text and leave the page where it was.
 * Links from the contents page jump to their target page. Plain words, null areas, web links and
 * links freed by a new layout are refused. A zone at the top of each page leads back to where a
 * followed link was pressed. The fixture builds the press itself, by scanning the decoded
 * paragraphs for a link with a given address and wrapping one character of it in an ElementArea
 * that the fixture owns.
 */
#include "qtreader/src/service/text/HandleHyperlinkServiceImpl.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMutexLocker>
#include <QString>
#include <gtest/gtest.h>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/support/HeadlessReadingArea.h"
#include "tests/support/TestFiles.h"

namespace {

// Returns the link of a word or image element, chosen by getKind before the static_cast; a null
// element and any other kind give null.
TextHyperlink* linkOf(TextElement* element)
{
    if (element == nullptr) {
        return nullptr;
    }
    if (element->getKind() == TextElement::kWord) {
        return static_cast<TextWordElement*>(element)->link.data();
    }
    if (element->getKind() == TextElement::kImage) {
        return static_cast<TextImageElement*>(element)->link.data();
    }
    return nullptr;
}

// internallinks.epub with its navigation document first in the spine as the guide's contents page (named with a
// folder: the engine finds the contents page by the file name after the last "/"), and a web link.
std::string linkBook(const TempFolder& folder)
{
    // Reads the members of a bundled test book, patches the package and one chapter as strings,
    // and writes a new EPUB into the folder.
    EpubMembers members = readTestBookMembers("epub/internallinks.epub");
    std::string package = memberContent(members, "OEBPS/package.opf");
    // The nav itemref goes right after the opening spine tag, making it the first spine item; the
    // next replace swaps the 10 characters of "</package>" for a guide naming it as the contents
    // page.
    const std::string spine = "<spine toc=\"ncx\">";
    package.replace(package.find(spine), spine.size(), spine + "<itemref idref=\"nav\"/>");
    package.replace(package.find("</package>"), 10,
                    "<guide><reference type=\"toc\" title=\"toc\" href=\"./nav.xhtml\"/></guide></package>");
    setMember(members, "OEBPS/package.opf", package);
    std::string list = memberContent(members, "OEBPS/loft.xhtml");
    // Swaps the 7 characters of "</body>" for a paragraph holding one external link; a missing
    // marker would make find return npos and replace throw std::out_of_range.
    list.replace(list.find("</body>"), 7, "<p><a href=\"http://example.com/web\">web</a></p></body>");
    setMember(members, "OEBPS/loft.xhtml", list);
    // The returned path is that of the written book, ready for open.
    return writeEpub(folder, "links.epub", members);
}

// A press on a link of an opened book, as the pointer handling makes it: the area of one character of the link.
class HandleHyperlinkServiceImplTest : public ::testing::Test
{
protected:
    // Waits in turn for the first page, the parse task and the whole book's parse, so hyperlink
    // addresses, positions and page indexes are all known before a test reads them.
    void open(const std::string& path, int32_t pageMode = 1, const QSize& size = QSize(1000, 700))
    {
        m_area = std::make_unique<HeadlessReadingArea>(path, QString::fromStdString(m_folder.filePath("data")),
                                                       pageMode, size);
        m_area->openBook();
        ASSERT_TRUE(m_area->waitForPages(1)) << m_area->openError();
        ASSERT_TRUE(m_area->waitForParseTask());
        ASSERT_TRUE(m_area->waitForBookParsed());
    }

    AbstractReadPaintService& reader() { return *m_area->readService(); }
    ParseFinishData& results() { return *reader().getParseFinishData(); }

    // An area on the first character of the first link whose address is `address` (empty: the first character
    // without a link) in block `block` (-1: any block).
    QPointer<ElementArea> areaOf(const std::string& address, int32_t block = -1)
    {
        // Blocks, paragraphs and elements are scanned in order, and the first match wins, so the
        // same address appearing twice always gives its earliest word.
        const int32_t blocks = results().getHtmlFileCount();
        for (int32_t b = 0; b < blocks; ++b) {
            if (block >= 0 && b != block) {
                continue;
            }
            for (int32_t p = 0; p < results().getParagraphCount(b); ++p) {
                TextParagraphService* paragraph = reader().getTextParagraphService(Position(b, p, 0));
                // A block position with no paragraph service skips that paragraph, since the null
                // test sits in the loop condition.
                for (int32_t e = 0; paragraph != nullptr && e < paragraph->getParagraphElementCount(); ++e) {
                    TextElement* element = paragraph->getParagraphElement(e).data();
                    // Only word elements are matched, so a link carried only by an image is never
                    // found here.
                    if (element == nullptr || element->getKind() != TextElement::kWord) {
                        continue;
                    }
                    TextHyperlink* link = linkOf(element);
                    // With an empty address any word without a link matches; otherwise the link's
                    // address is looked up from its block index and link number.
                    const bool wanted = address.empty() ? link == nullptr
                                                        : link != nullptr
                            && results().getHyperlinkAddress(link->blockIndex, link->linkNumber) == address;
                    if (wanted) {
                        // The area is owned by m_areas and lives until the fixture is destroyed;
                        // callers hold it through a QPointer.
                        auto* area = new ElementArea;
                        area->init(Position(b, p, e), element);
                        m_areas.emplace_back(area);
                        return area;
                    }
                }
            }
        }
        // A non-fatal failure followed by null; callers then stop the test with
        // ASSERT_FALSE(area.isNull()).
        ADD_FAILURE() << "no link to " << address;
        return nullptr;
    }

    PageAddress firstPage()
    {
        // The page record is read under the facade's mutex, as every read of it in these tests is.
        QMutexLocker lock(&m_area->facade()->mutex);
        return reader().getPageIndexRecord()->firstPage;
    }

    // The area goes through unchanged, so a null area reaches the service as null.
    bool handle(const QPointer<ElementArea>& area) { return reader().getHyperlinkService()->handleTextHyperlink(area); }

    TempFolder m_folder;
    std::unique_ptr<HeadlessReadingArea> m_area;
    std::vector<std::unique_ptr<ElementArea>> m_areas;
};

TEST_F(HandleHyperlinkServiceImplTest, APlainWordIsNoLink)
{
    open(m_folder.copyTestBook("epub/wasteland.epub"));
    // The capture collects the messages logged while it lives, so the check below sees the
    // service's refusal.
    MessageCapture log;
    // A plain word has no link, so the service returns false and says so in the log.
    EXPECT_FALSE(handle(areaOf("")));
    EXPECT_TRUE(log.messages().contains(QStringLiteral("handleTextHyperlink hyperlink == nullptr")));
    EXPECT_FALSE(handle(nullptr));
    // No press, neither the plain word nor the null one, may open the notes popup.
    EXPECT_TRUE(m_area->calls.filter(QStringLiteral("showNotes")).isEmpty());
}

TEST_F(HandleHyperlinkServiceImplTest, NoteReferencesShowTheirTargetAndOtherLinksJump)
{
    open(linkBook(m_folder));
    // The guide added by linkBook must make the engine find a contents page; the cases from the
    // contents page rely on that block.
    const int32_t tocBlock = results().getTocPageBlockIndex();
    ASSERT_GE(tocBlock, 0);

    struct Case
    {
        const char* name;
        std::string address;
        bool fromContents;
        bool note;
    };
    // The cases expect the split by where a link is pressed: the two away from the contents page
    // show a note, and the two on it jump.
    const std::vector<Case> cases = {
        {"a superscript footnote mark", "OEBPS/xnotes.xhtml#n.0006.1.r", false, true},
        {"an anchor outside the contents page", "OEBPS/0001.xhtml#n.0001.1", false, true},
        {"a chapter file from the contents page", "OEBPS/0005.xhtml", true, false},
        {"an anchor from the contents page", "OEBPS/0007.xhtml#h.0007.Kindle", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Contents-page cases search only that block, so the same address met earlier in another
        // file is not taken instead.
        const QPointer<ElementArea> area = areaOf(c.address, c.fromContents ? tocBlock : -1);
        ASSERT_FALSE(area.isNull());
        // A jump prepares the spread again, which frees the paragraphs and with them the link.
        const int32_t linkBlock = linkOf(area->element.data())->blockIndex;
        const int32_t linkNumber = linkOf(area->element.data())->linkNumber;
        const PageAddress before = firstPage();
        // Recorded calls are cleared so each case checks only the calls made by its own press.
        m_area->calls.clear();

        EXPECT_TRUE(handle(area));
        if (c.note) {
            // For a note, the target is a position in the text, and its paragraph's text must
            // start the showNotes call followed by a colon.
            const std::optional<Position> target = results().getHyperlinkPosition(linkBlock, linkNumber);
            ASSERT_TRUE(target.has_value());
            const QString text = reader().getTextParagraphService(*target)->getText();
            EXPECT_FALSE(text.isEmpty());
            ASSERT_EQ(m_area->calls.filter(QStringLiteral("showNotes")).size(), 1);
            EXPECT_TRUE(m_area->calls.filter(QStringLiteral("showNotes"))
                            .first()
                            .startsWith(QStringLiteral("showNotes:") + text + QStringLiteral(":")));
            // Showing a note leaves the first page of the spread where it was.
            EXPECT_EQ(firstPage(), before);
        } else {
            // For a jump, the target is a page address; the area is told to enter its global page
            // index, and the spread's first page becomes that address.
            const std::optional<PageAddress> target = results().getHyperlinkPageIndex(linkBlock, linkNumber);
            ASSERT_TRUE(target.has_value());
            EXPECT_TRUE(m_area->calls.contains(QStringLiteral("entryPageByPageIndex:")
                                               + QString::number(results().getGlobalPageIndex(*target))));
            EXPECT_EQ(firstPage(), *target);
            EXPECT_TRUE(m_area->calls.filter(QStringLiteral("showNotes")).isEmpty());
        }
    }
}

TEST_F(HandleHyperlinkServiceImplTest, AWebLinkHasNoTargetInTheBook)
{
    open(linkBook(m_folder));
    // An address that points outside the book has no page index, so handling returns false and the
    // page stays put.
    const QPointer<ElementArea> web = areaOf("http://example.com/web");
    ASSERT_FALSE(web.isNull());
    const PageAddress before = firstPage();
    EXPECT_FALSE(handle(web));
    EXPECT_EQ(firstPage(), before);
    EXPECT_TRUE(m_area->calls.filter(QStringLiteral("entryPageByPageIndex")).isEmpty());
}

TEST_F(HandleHyperlinkServiceImplTest, FollowingALinkFromTheNotePopupJumpsAndRemembersWhereItWasPressed)
{
    open(linkBook(m_folder));
    // The link is followed directly, as the note popup does, rather than through
    // handleTextHyperlink.
    const QPointer<ElementArea> area = areaOf("OEBPS/0006.xhtml#f.0006.HTML目次");
    ASSERT_FALSE(area.isNull());
    const QPointer<TextHyperlink> link = linkOf(area->element.data());
    const std::optional<PageAddress> target = results().getHyperlinkPageIndex(link->blockIndex, link->linkNumber);
    ASSERT_TRUE(target.has_value());
    // The area's current number is kept to check that the return position records the press, not
    // the target.
    const int64_t pressed = area->getCurrentNumber();
    {
        QMutexLocker lock(&m_area->facade()->mutex);
        reader().getHyperlinkService()->gotoHyperLink(link, area);
        EXPECT_EQ(reader().getPageIndexRecord()->firstPage, *target);
    }
    EXPECT_EQ(reader().getHyperlinkService()->getReturnPosition().getCurrentNumber(), pressed);
    EXPECT_TRUE(m_area->calls.contains(QStringLiteral("repaintReader")));
}

TEST_F(HandleHyperlinkServiceImplTest, ALinkFreedByANewPreparationIsNotFollowed)
{
    open(linkBook(m_folder));
    // The lock is held for the whole test, so the relayout and the follow run without the facade's
    // threads in between.
    QMutexLocker lock(&m_area->facade()->mutex);
    const QPointer<ElementArea> area = areaOf("OEBPS/0006.xhtml#f.0006.HTML目次");
    ASSERT_FALSE(area.isNull());
    // The note popup keeps the link while the book is laid out anew: the paragraphs are dropped and decoded again.
    const QPointer<TextHyperlink> link = linkOf(area->element.data());
    // Dropping the cached paragraphs and preparing the page again frees the link the QPointer
    // watched, which therefore reads null.
    reader().clearParagraphCache();
    reader().preparePageByPageIndex();
    ASSERT_TRUE(link.isNull());
    const PageAddress before = reader().getPageIndexRecord()->firstPage;
    MessageCapture log;
    // Following the freed link must leave the page unchanged, keep the return position empty
    // (block -1) and log that nothing was found.
    reader().getHyperlinkService()->gotoHyperLink(link, area);
    EXPECT_EQ(reader().getPageIndexRecord()->firstPage, before);
    EXPECT_EQ(reader().getHyperlinkService()->getReturnPosition().getBlockIndex(), -1);
    EXPECT_TRUE(log.messages().contains(QStringLiteral("gotoHyperLink  Can't found it !!")));
}

// A press at (x, y) and whether it returns in one-page and in two-page mode.
struct ReturnCase
{
    int32_t x;
    int32_t y;
    bool onePage;
    bool twoPages;
};

// The parameter is the page mode: 1 for one page, 2 for two pages.
class HandleHyperlinkReturnTest : public HandleHyperlinkServiceImplTest, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(HandleHyperlinkReturnTest, AReturnZoneAtTheTopOfEachPageLeadsBack)
{
    // screenWidth 500 in both modes; upDownSpace 60.
    const int32_t mode = GetParam();
    open(linkBook(m_folder), mode, QSize(mode == 2 ? 1000 : 500, 700));
    HandleHyperlinkService* links = reader().getHyperlinkService();
    const std::string address = "OEBPS/0006.xhtml#f.0006.HTML目次";
    const QPointer<ElementArea> first = areaOf(address);
    ASSERT_FALSE(first.isNull());
    const int32_t linkBlock = first->getBlockIndex();
    {
        QMutexLocker lock(&m_area->facade()->mutex);
        // With no link followed yet there is nothing to go back to, even inside the zone.
        EXPECT_FALSE(links->returnFromHyperLink(100, 10)) << "before any link was followed";
    }
    // The cases put the zone at x 1 to 199 and y 0 to 59 of a page. In two-page mode the right
    // page starts at x 500, so (550, 10) is inside it, while 500 and 700 fall outside; in one-page
    // mode nothing beyond x 199 returns.
    const std::vector<ReturnCase> cases = {
        {100, 10, true, true},   {1, 0, true, true},      {199, 59, true, true},   {0, 10, false, false},
        {200, 10, false, false}, {100, 60, false, false}, {100, -1, false, false}, {550, 10, false, true},
        {500, 10, false, false}, {700, 10, false, false},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        QMutexLocker lock(&m_area->facade()->mutex);
        // Every jump prepares the spread again and frees the paragraphs: the link is looked up each time.
        const QPointer<ElementArea> area = areaOf(address, linkBlock);
        ASSERT_FALSE(area.isNull());
        const int64_t pressed = area->getCurrentNumber();
        PageAddress pressedPage;
        results().getPageAddressByNumber(pressed, &pressedPage);
        links->gotoHyperLink(linkOf(area->element.data()), area);
        // Each round first follows the link again, so the return position holds the press and the
        // spread is on another page.
        ASSERT_EQ(links->getReturnPosition().getCurrentNumber(), pressed);
        ASSERT_NE(reader().getPageIndexRecord()->firstPage, pressedPage);

        const bool expected = mode == 2 ? c.twoPages : c.onePage;
        EXPECT_EQ(links->returnFromHyperLink(c.x, c.y), expected);
        // A return puts the pressed page back and clears the return position; a press outside the
        // zone changes neither.
        if (expected) {
            EXPECT_EQ(reader().getPageIndexRecord()->firstPage, pressedPage);
            EXPECT_EQ(links->getReturnPosition().getBlockIndex(), -1);
        } else {
            EXPECT_NE(reader().getPageIndexRecord()->firstPage, pressedPage);
            EXPECT_EQ(links->getReturnPosition().getCurrentNumber(), pressed);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PageModes, HandleHyperlinkReturnTest, ::testing::Values(1, 2));

} // namespace
