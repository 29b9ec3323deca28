/*
 * Drives PDFWidget as a whole reading area against real PDF files. Each test first writes a book
 * into a temporary folder with placeBook. openArea then builds the area inside a fresh container
 * and calls initPDF, and show puts it on screen. The tests steer the page list through its scroll
 * bars, wheel, keys, zoom buttons and the contents tree. They then check the current row, the
 * position given back, the renderer's kept tiles and pixels grabbed once the renderer is idle.
 * Positions are page indexes times kPage.
 */
#include "qtreader/src/page/PDFWidget.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/PDFContentListView.h"
#include "qtreader/src/page/pdf/PDFPageRenderer.h"
#include "qtreader/src/page/pdf/PDFService.h"
#include "qtreader/src/page/ui/CatalogWidget.h"
#include "tests/qtreader/page/pdf/TestPdfFiles.h"
#include "tests/support/FakeReaderMainWindow.h"
#include "tests/support/TestFiles.h"

namespace {

// A position is the page index times kPage; an offset inside a page, such as 3 * kPage + 700002,
// still reports 3 * kPage.
constexpr qint64 kPage = 100000000000LL; // the position number of page 1 (0-based)

class PDFWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake main window is rooted at the temporary folder, which is where placeBook writes
        // books.
        m_window = std::make_unique<FakeReaderMainWindow>(QString::fromStdString(m_folder.path()));
        m_entity.bookId = 1234;
        m_entity.bookName = QStringLiteral("Test book");
    }

    void TearDown() override
    {
        // Deleting the containers deletes the splitters and areas they parent.
        m_containers.clear();
        // Splitters of areas deleted on their own go with the next deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes `bytes` the shelf item's file, below the storage folder as the library keeps books.
    void placeBook(const std::string& name, const std::string& bytes)
    {
        // The file lands at reader/bp/<name> under the folder, and bookPath repeats that path from
        // the folder's root with a leading slash.
        m_folder.writeFile("reader/bp/" + name, bytes);
        m_entity.bookPath = QStringLiteral("/reader/bp/") + QString::fromStdString(name);
    }
    // This manual has 36 pages, rows 0 to 35, as the position tests expect.
    void placeManual() { placeBook("manual.pdf", readWholeFile(testDataPath("pdf/libtasn1.pdf"))); }
    // The letter file has three pages of 612 by 792 points, a green rectangle on page 1 and a
    // three-entry contents tree.
    void placeLetter() { placeBook("letter.pdf", testpdf::letterPdf(true)); }

    // A PDF area built as the factory builds it, in a new container of `size`.
    PDFWidget* openArea(qint64 savedPosition, QSize size = QSize(1200, 800))
    {
        // The test owns the container; the area is parented to it and is deleted with it.
        m_containers.push_back(std::make_unique<QWidget>());
        QWidget* container = m_containers.back().get();
        container->resize(size);
        auto* area = new PDFWidget(savedPosition, &m_entity, m_window.get(), &m_user, nullptr, container);
        // Opens the book and fills the page list and contents tree; the tests read rows straight
        // after this call.
        area->initPDF();
        return area;
    }
    // The area sits in a splitter, and that splitter sits in the container, hence two hops up.
    QWidget* containerOf(PDFWidget* area) { return area->parentWidget()->parentWidget(); }
    void show(PDFWidget* area)
    {
        // Processing events lets the first-show handling, such as scrolling to the saved page, run
        // before the test checks.
        containerOf(area)->show();
        QCoreApplication::processEvents();
    }

    static PDFContentListView* listOf(PDFWidget* area)
    {
        return area->findChild<PDFContentListView*>(QStringLiteral("pdfPageList"));
    }
    static int currentRow(PDFWidget* area)
    {
        const QModelIndex current = listOf(area)->currentIndex();
        // -1 stands for no current index, matching the case tables.
        return current.isValid() ? current.row() : -1;
    }
    static bool rowVisible(PDFWidget* area, int row)
    {
        PDFContentListView* list = listOf(area);
        // A row counts as visible if any part of it overlaps the viewport.
        return list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect());
    }
    // The list's view once every tile it shows has been drawn: the pages are drawn on the renderer's thread.
    static QImage settledShot(PDFWidget* area)
    {
        // The grab comes before the idle check: if the renderer is still idle after grabbing, the
        // paint asked for no new tiles and the image shows finished ones. The worst case is 50
        // waits of 5 seconds.
        for (int round = 0; round < 50; ++round) {
            const QImage shot = listOf(area)->viewport()->grab().toImage();
            if (area->pageRenderer()->isIdle()) {
                return shot;
            }
            // The wait's result is dropped; the next round grabs and checks again.
            static_cast<void>(QTest::qWaitFor([area]() { return area->pageRenderer()->isIdle(); }, 5000));
        }
        // After 50 rounds a null image is returned, so the pixel checks that follow fail as well.
        ADD_FAILURE() << "the page tiles never settled";
        return QImage();
    }
    CatalogWidget* treeOf(PDFWidget* area)
    {
        // The contents tree is the splitter's other pane, so it is searched from the container
        // rather than from the area.
        return containerOf(area)->findChild<CatalogWidget*>(QStringLiteral("catalogTree"));
    }

    TempFolder m_folder;
    FileEntity m_entity;
    User m_user;
    std::unique_ptr<FakeReaderMainWindow> m_window;
    std::vector<std::unique_ptr<QWidget>> m_containers;
};

TEST_F(PDFWidgetTest, OpensAtTheSavedPageAndGivesItBackAsPosition)
{
    placeManual();
    struct Case
    {
        const char* name;
        qint64 saved;
        int row; // -1: no current row
        qint64 position;
    };
    // The manual's rows run 0 to 35, so 36 * kPage is one past the end: there is no current row
    // and the position falls back to 0.
    const Case cases[] = {
        {"page 3", 3 * kPage, 3, 3 * kPage},       {"first page", 0, 0, 0},
        {"last page", 35 * kPage, 35, 35 * kPage}, {"inside page 3", 3 * kPage + 7 * 100000 + 2, 3, 3 * kPage},
        {"one past the end", 36 * kPage, -1, 0},   {"far past the end", 999 * kPage, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFWidget* area = openArea(c.saved);
        EXPECT_EQ(listOf(area)->model()->rowCount(), 36);
        EXPECT_EQ(currentRow(area), c.row);
        // The position comes from the current page alone, whole pages only.
        EXPECT_EQ(area->getCurrentReadPosition(), c.position);
    }
}

TEST_F(PDFWidgetTest, FirstShowScrollsToTheSavedPage)
{
    placeManual();
    PDFWidget* area = openArea(10 * kPage);
    show(area);
    // After the first show page 10 is on screen and the first page is scrolled away.
    EXPECT_TRUE(rowVisible(area, 10));
    EXPECT_FALSE(rowVisible(area, 0));
    EXPECT_EQ(area->getCurrentReadPosition(), 10 * kPage);
}

// Reading by scrolling moves the place kept: the page at the top of the view, or the next one once little of
// the top page is left; a hidden tab keeps it, and the book opens there again.
TEST_F(PDFWidgetTest, ThePageInViewIsThePositionKept)
{
    placeManual();
    PDFWidget* area = openArea(0);
    show(area);
    PDFContentListView* list = listOf(area);
    struct Case
    {
        const char* name;
        int row;
        double scrolledOut; // part of the row above the view's top
        int page;
    };
    // A quarter of page 20 scrolled out still keeps page 20, but three quarters moves the place to
    // page 21.
    const Case cases[] = {
        {"top of page 20", 20, 0.0, 20},
        {"a quarter of page 20 read", 20, 0.25, 20},
        {"three quarters of page 20 read", 20, 0.75, 21},
        {"back to page 3", 3, 0.1, 3},
        {"last page", 35, 0.0, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect row = list->visualRect(list->model()->index(c.row, 0));
        // visualRect is in viewport coordinates, so adding the scroll value gives the row's top in
        // the list's content.
        const int top = list->verticalScrollBar()->value() + row.top();
        // For a row height h, the row's top ends up scrolledOut * h above the viewport; at 0.75
        // three quarters of the page is hidden.
        list->verticalScrollBar()->setValue(top + static_cast<int>(c.scrolledOut * row.height()));
        EXPECT_EQ(area->getCurrentReadPosition(), c.page * kPage);
    }
    list->verticalScrollBar()->setValue(list->visualRect(list->model()->index(27, 0)).top()
                                        + list->verticalScrollBar()->value());
    // Hiding the container keeps the position of the page scrolled to, page 27.
    containerOf(area)->hide();
    EXPECT_EQ(area->getCurrentReadPosition(), 27 * kPage);

    PDFWidget* reopened = openArea(area->getCurrentReadPosition());
    show(reopened);
    EXPECT_EQ(reopened->getCurrentReadPosition(), 27 * kPage);
    // The row 10 pixels below the reopened view's top is page 27, so the reopened book shows that
    // page.
    EXPECT_EQ(listOf(reopened)->indexAt(QPoint(listOf(reopened)->viewport()->width() / 2, 10)).row(), 27);
}

// Zooming in and out keeps the point of the page under the view's centre where it is.
TEST_F(PDFWidgetTest, ZoomKeepsThePageUnderTheCentre)
{
    placeManual();
    PDFWidget* area = openArea(10 * kPage);
    show(area);
    PDFContentListView* list = listOf(area);
    // Scrolling a third of a view down puts the centre inside page 10 rather than on a row border.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + list->viewport()->height() / 3);
    const auto pointUnderCentre = [&]() {
        // The centre as it is now: the sideways scroll bar comes at the larger sizes.
        const QPoint centre = list->viewport()->rect().center();
        const QModelIndex index = list->indexAt(centre);
        const QRect row = list->visualRect(index);
        // The row under the centre and how far down that row the centre lies, as a fraction of the
        // row's height.
        return std::make_pair(index.row(), double(centre.y() - row.top()) / row.height());
    };
    const auto before = pointUnderCentre();
    ASSERT_EQ(before.first, 10);
    // The steps add up to one step down, so zooming in and back out is checked in both directions.
    for (const int steps : {1, 3, 2, -4, -3}) {
        SCOPED_TRACE(steps);
        for (int i = 0; i < std::abs(steps); ++i) {
            if (steps > 0) {
                area->toLarge();
            } else {
                area->toSmall();
            }
        }
        const auto after = pointUnderCentre();
        // The resolution is printed when a check fails, to tell which zoom step moved the page.
        EXPECT_EQ(after.first, 10) << "dpi " << area->pdfService()->getDpi();
        EXPECT_NEAR(after.second, before.second, 0.02);
    }
}

// A wheel notch and the arrow keys scroll a few lines, Page Up and Page Down about a view; none of them makes
// another page current.
TEST_F(PDFWidgetTest, WheelAndKeysScrollReadableSteps)
{
    placeManual();
    PDFWidget* area = openArea(5 * kPage);
    show(area);
    PDFContentListView* list = listOf(area);
    QScrollBar* bar = list->verticalScrollBar();
    const int view = list->viewport()->height();
    struct Case
    {
        const char* name;
        int key; // 0: one wheel notch down (+1) or up (-1) by `notch`
        int notch;
        int least;
        int most;
    };
    // One notch down and the arrow keys should move 60 to 100 pixels, Page Down and Page Up
    // between three quarters of a view and a whole view.
    const Case cases[] = {
        {"wheel down", 0, -1, 60, 100},   {"wheel up", 0, 1, -100, -60},      {"Down", Qt::Key_Down, 0, 60, 100},
        {"Up", Qt::Key_Up, 0, -100, -60}, {"Page Down", Qt::Key_PageDown, 0, view * 3 / 4, view},
        {"Page Up", Qt::Key_PageUp, 0, -view, -view * 3 / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = bar->value();
        if (c.key == 0) {
            const QPoint at = list->viewport()->rect().center();
            // An angle of 120 in y is one standard notch; with no pixel delta the view scrolls by
            // the angle.
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * c.notch),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &wheel);
        } else {
            QTest::keyClick(list, static_cast<Qt::Key>(c.key));
        }
        const int moved = bar->value() - before;
        EXPECT_GE(moved, c.least);
        EXPECT_LE(moved, c.most);
        // Scrolling must not change the current page from the saved page 5.
        EXPECT_EQ(currentRow(area), 5);
    }
}

// A page wider than the view can be scrolled sideways to both its edges; a page that fits stays centred with no
// sideways scrolling.
TEST_F(PDFWidgetTest, PagesWiderThanTheViewScrollSideways)
{
    placeLetter();
    PDFWidget* area = openArea(1 * kPage);
    show(area);
    PDFContentListView* list = listOf(area);
    QScrollBar* sideways = list->horizontalScrollBar();
    // At the starting resolution the page fits the view, so there is no sideways range.
    EXPECT_EQ(sideways->maximum(), 0);
    // Each toLarge raises the resolution one step until 288 dots per inch, four pixels per point.
    while (area->pdfService()->getDpi() < 288) {
        area->toLarge();
    }
    QCoreApplication::processEvents();
    // 612 points times 4 is 2448 pixels, the page's width at 288 dots per inch.
    const int pageWidth = static_cast<int>(612 * 4 + 0.5);
    ASSERT_GT(pageWidth, list->viewport()->width());
    EXPECT_TRUE(sideways->isVisible());
    // The sideways range is the page width less the view, with no margin beside the page.
    EXPECT_EQ(sideways->maximum(), pageWidth - list->viewport()->width());

    // The left edge with the page's rectangle, then the right edge, whose white margin ends the page.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value()
                                        + list->visualRect(list->model()->index(1, 0)).top()
                                        + static_cast<int>((testpdf::kPageHeight - testpdf::kRectangleY
                                                            - testpdf::kRectangleHeight / 2) * 4)
                                        - list->viewport()->height() / 2);
    // The vertical scroll above puts the rectangle's centre row in the middle of the view; the
    // sideways bar now starts at the left edge.
    sideways->setValue(0);
    const int y = list->viewport()->height() / 2;
    QImage shot = settledShot(area);
    // At sideways value 0 the page starts at x 0, so 10 points inside the rectangle is green and
    // 10 points to its left is white.
    EXPECT_EQ(shot.pixelColor(static_cast<int>((testpdf::kRectangleX + 10) * 4), y), QColor(0, 128, 0));
    EXPECT_EQ(shot.pixelColor(static_cast<int>((testpdf::kRectangleX - 10) * 4), y), QColor(Qt::white));
    sideways->setValue(sideways->maximum());
    shot = settledShot(area);
    // At the largest sideways value, two pixels from the view's right edge is the page's white
    // margin.
    EXPECT_EQ(shot.pixelColor(list->viewport()->width() - 2, y), QColor(Qt::white));
}

TEST_F(PDFWidgetTest, ChoosingAContentsEntryMakesItsPageCurrent)
{
    placeLetter();
    PDFWidget* area = openArea(1 * kPage);
    show(area);
    CatalogWidget* tree = treeOf(area);
    ASSERT_NE(tree, nullptr);
    // Expanding every entry makes the nested titles clickable.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    tree->expandAll();

    struct Case
    {
        const char* title;
        int row;
        qint64 position;
    };
    // The titles are UTF-8, so Section Ä is matched exactly. Website points outside the document:
    // the current row clears, and the position follows the page in view, still page 2 after
    // Section Ä.
    const Case cases[] = {
        {"Section B", 2, 2 * kPage},
        {"Cover", 0, 0},
        {"Section Ä", 2, 2 * kPage},
        // Outside the document: no current page, and the view stays on the page in view.
        {"Website", -1, 2 * kPage},
        {"Chapter One", 1, 1 * kPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QList<QTreeWidgetItem*> items
            = tree->findItems(QString::fromUtf8(c.title), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        // Scrolling the entry into view first makes sure the click's centre point falls inside the
        // tree's viewport.
        tree->scrollToItem(items.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(items.first()).center());
        EXPECT_EQ(currentRow(area), c.row);
        if (c.row >= 0) {
            EXPECT_TRUE(rowVisible(area, c.row));
        }
        EXPECT_EQ(area->getCurrentReadPosition(), c.position);
    }
}

TEST_F(PDFWidgetTest, ZoomRepaintsTheCurrentPageAtTheNewSize)
{
    placeLetter();
    // Tall enough to show the rectangle of a whole page at 120 dots per inch.
    PDFWidget* area = openArea(1 * kPage, QSize(1200, 1500));
    show(area);
    PDFContentListView* list = listOf(area);
    // Zooming must report a repaint of the current page through dataChanged on the list's model.
    QSignalSpy changes(list->model(), &QAbstractItemModel::dataChanged);
    auto* zoomIn = area->findChild<SvgWidget*>(QStringLiteral("pdfZoomIn"));
    auto* zoomOut = area->findChild<SvgWidget*>(QStringLiteral("pdfZoomOut"));
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_NE(zoomOut, nullptr);

    struct Case
    {
        SvgWidget* button;
        int dpi;
    };
    // Each click is one step: 96 to 120 with zoom in, then back to 96 and down to 72.
    for (const Case& c : {Case {zoomIn, 120}, Case {zoomOut, 96}, Case {zoomOut, 72}}) {
        SCOPED_TRACE(c.dpi);
        changes.clear();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(area->pdfService()->getDpi(), c.dpi);
        ASSERT_EQ(changes.count(), 1);
        // Exactly one change is reported, and it is for row 1, the current page.
        EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 1);

        list->scrollTo(list->currentIndex(), QAbstractItemView::PositionAtTop);
        const QRect row = list->visualRect(list->currentIndex());
        const double scale = c.dpi / 72.0;
        // The row height is 792 points scaled and rounded; at 120 dots per inch that is 792 * 120
        // / 72 = 1320.
        EXPECT_EQ(row.height(), static_cast<int>(792 * scale + 0.5));
        // The rectangle of page 1 is drawn where the new resolution puts it.
        const int pageWidth = static_cast<int>(612 * scale + 0.5);
        // A page narrower than the row is centred, so half the spare width comes before its left
        // edge.
        const int x = row.left() + (row.width() - pageWidth) / 2
            + static_cast<int>((testpdf::kRectangleX + testpdf::kRectangleWidth / 2) * scale);
        // PDF y counts up from the bottom, so subtracting from the page height gives the distance
        // from the row's top.
        const int y = row.top()
            + static_cast<int>((testpdf::kPageHeight - testpdf::kRectangleY - testpdf::kRectangleHeight / 2) * scale);
        // The probed pixel has to lie inside the viewport or the grab cannot show it.
        ASSERT_LT(y, list->viewport()->height());
        const QImage shot = settledShot(area);
        EXPECT_EQ(shot.pixelColor(x, y), QColor(0, 128, 0));
    }
}

// At the highest resolution a page is some 10,000 x 13,000 pixels: only the tiles in view are drawn and kept,
// and they show the page as it is.
TEST_F(PDFWidgetTest, AtTheHighestZoomOnlyThePartInViewIsDrawn)
{
    placeLetter();
    PDFWidget* area = openArea(1 * kPage);
    show(area);
    // 1152 dots per inch is 16 pixels per point: 612 by 792 points become 9792 by 12672 pixels.
    while (area->pdfService()->getDpi() < 1152) {
        area->toLarge();
    }
    PDFContentListView* list = listOf(area);
    const double scale = 1152 / 72.0;
    // The view's centre on the rectangle's centre.
    list->verticalScrollBar()->setValue(
        list->verticalScrollBar()->value() + list->visualRect(list->model()->index(1, 0)).top()
        + static_cast<int>((testpdf::kPageHeight - testpdf::kRectangleY - testpdf::kRectangleHeight / 2) * scale)
        - list->viewport()->height() / 2);
    list->horizontalScrollBar()->setValue(
        static_cast<int>((testpdf::kRectangleX + testpdf::kRectangleWidth / 2) * scale) - list->viewport()->width() / 2);
    const QImage shot = settledShot(area);
    EXPECT_EQ(shot.pixelColor(list->viewport()->rect().center()), QColor(0, 128, 0));
    const std::size_t tile = PDFPageRenderer::kTileSize;
    // The bound is the viewport plus one tile on each side, at 3 bytes a pixel.
    const std::size_t inView = (list->viewport()->width() + 2 * tile) * (list->viewport()->height() + 2 * tile) * 3;
    EXPECT_LE(area->pageRenderer()->keptBytes(), inView);
    // At least one tile must be kept, so the limit is not met by keeping nothing.
    EXPECT_GT(area->pageRenderer()->keptTiles(), 0);
}

TEST_F(PDFWidgetTest, ZoomWithoutACurrentPageStillChangesTheResolution)
{
    placeLetter();
    // 50 * kPage lies past the letter's three pages, so no row is current.
    PDFWidget* area = openArea(50 * kPage);
    ASSERT_EQ(currentRow(area), -1);
    area->toLarge();
    area->toLarge();
    // Two steps up from 96 reach 144 even with no current page.
    EXPECT_EQ(area->pdfService()->getDpi(), 144);
    EXPECT_EQ(currentRow(area), -1);
}

TEST_F(PDFWidgetTest, UnreadableFilesOpenEmptyWithOneMessage)
{
    const std::string manual = readWholeFile(testDataPath("pdf/libtasn1.pdf"));
    struct Case
    {
        std::string name;
        std::string bytes;
        const char* reason;
    };
    // Three failures: bytes that are not a PDF, a password, and a manual cut to half its size.
    const std::vector<Case> cases = {
        {"notes.pdf", "Shopping list: bread, milk.\n", "not a PDF file"},
        {"locked.pdf", testpdf::passwordProtectedPdf(), "protected by a password"},
        {"half.pdf", manual.substr(0, manual.size() / 2), "none of its pages can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window->messages.clear();
        placeBook(c.name, c.bytes);
        PDFWidget* area = openArea(2 * kPage);
        // The message waits for the current event to end: it is a modal dialog in the real window.
        EXPECT_TRUE(m_window->messages.isEmpty());
        // Once events run, exactly one message arrives, naming the file and the reason.
        QCoreApplication::processEvents();
        ASSERT_EQ(m_window->messages.size(), 1);
        EXPECT_TRUE(m_window->messages.first().contains(QString::fromStdString(c.name)));
        EXPECT_TRUE(m_window->messages.first().contains(QString::fromLatin1(c.reason)));
        EXPECT_EQ(listOf(area)->model()->rowCount(), 0);
        EXPECT_EQ(treeOf(area)->topLevelItemCount(), 0);
        EXPECT_EQ(area->getCurrentReadPosition(), 0);
        // Zoom still moves the resolution one step, from 96 to 120, on an empty area.
        area->toLarge();
        EXPECT_EQ(area->pdfService()->getDpi(), 120);
        show(area);
        // Showing the empty area adds no second message.
        EXPECT_EQ(m_window->messages.size(), 1);
    }
}

// A file cut short opens with the pages it still has, each missing page keeps its place, and one message names
// the missing pages, however far the reader scrolls or zooms.
TEST_F(PDFWidgetTest, ADamagedFileOpensWithOneMessageNamingTheMissingPages)
{
    const std::string whole = testpdf::manyPagesPdf(40);
    // Only the part before object 51 is kept, cut just after the newline that precedes it.
    placeBook("cut.pdf", whole.substr(0, whole.find("\n51 0 obj") + 1)); // pages 25 to 40 are gone
    PDFWidget* area = openArea(0);
    show(area);
    QCoreApplication::processEvents();
    PDFContentListView* list = listOf(area);
    ASSERT_EQ(list->model()->rowCount(), 40);
    // A missing page's row keeps a height of 1056 pixels, so the rows after it stay where they
    // would be.
    EXPECT_EQ(list->visualRect(list->model()->index(30, 0)).height(), 1056);
    // Steps 0, 1 and 2 scroll to the top, the middle and the end, and each zooms and repaints, so
    // missing pages are asked for many times.
    for (int step = 0; step < 3; ++step) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() * step / 2);
        area->toLarge();
        list->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(m_window->messages.size(), 1);
    EXPECT_TRUE(m_window->messages.first().contains(QStringLiteral("cut.pdf")));
    // The missing pages are named as one range, 25-40.
    EXPECT_TRUE(m_window->messages.first().contains(QStringLiteral(": 25-40."))) << m_window->messages.first().toStdString();
    // The damaged file stays open for the pages it still has.
    EXPECT_TRUE(area->pdfService()->isOpen());
}

TEST_F(PDFWidgetTest, AnswersTheReaderWindowLikeAnAreaWithoutPanels)
{
    placeLetter();
    PDFWidget* area = openArea(0);
    // The checks go through the ReaderArea interface the reader window uses.
    ReaderArea* readerArea = area;
    EXPECT_EQ(readerArea->widget(), area);
    EXPECT_EQ(readerArea->panelService(), nullptr);
    EXPECT_EQ(readerArea->pageStyle(), m_window->pageStyle());
    // It always reports unsaved data, even right after opening.
    EXPECT_TRUE(readerArea->hasUnsavedData());
    EXPECT_FALSE(readerArea->isTraditional());
    // Every panel reads as shown, and hidePanel leaves it shown.
    for (const int side : {0, 1, 7}) {
        EXPECT_TRUE(readerArea->isPanelShow(side));
        readerArea->hidePanel(side);
        EXPECT_TRUE(readerArea->isPanelShow(side));
    }
    // Each panel type from 0 to 10 is accepted without a message.
    for (int type = 0; type <= 10; ++type) {
        readerArea->showPanel(type);
    }
    readerArea->saveData();
    readerArea->repaintReader();
    readerArea->closeReaderWindow();
    readerArea->clearReader();
    readerArea->start();
    readerArea->stop();
    // None of these calls shows a message, and the position stays on the first page.
    EXPECT_TRUE(m_window->messages.isEmpty());
    EXPECT_EQ(readerArea->getCurrentReadPosition(), 0);
}

// The splitter, the area and its list follow every size of the tab, larger ones too: the list never reaches
// past the area, nor the area past the tab.
TEST_F(PDFWidgetTest, FitsTheSplitterIntoEveryTabSize)
{
    placeLetter();
    PDFWidget* area = openArea(0);
    show(area);
    auto* splitter = qobject_cast<QSplitter*>(area->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->size(), QSize(1200, 800));
    // The contents pane takes 300 pixels of the 1200-pixel tab.
    EXPECT_EQ(splitter->sizes().value(0), 300);

    // The sizes run both above and below the starting 1200 by 800 and end smaller.
    for (const QSize size : {QSize(1100, 700), QSize(1800, 1000), QSize(2400, 1300), QSize(900, 600)}) {
        SCOPED_TRACE(QString::number(size.width()).toStdString());
        containerOf(area)->resize(size);
        // The new size is applied to the container and also passed to the area.
        area->resizeReaderSize(size);
        QCoreApplication::processEvents();
        const int left = splitter->widget(0)->width();
        EXPECT_EQ(splitter->size(), size);
        // The contents pane stays 300 pixels wide, and the area fills the rest up to the tab's
        // right edge.
        EXPECT_EQ(left, 300);
        EXPECT_EQ(area->geometry().right(), size.width() - 1);
        EXPECT_EQ(area->height(), size.height());
        EXPECT_EQ(listOf(area)->size(), area->size());
        const QRect bar = listOf(area)->verticalScrollBar()->geometry();
        // The list's scroll bar stays within the list.
        EXPECT_LE(bar.right(), listOf(area)->width() - 1);
    }
}

TEST_F(PDFWidgetTest, ThemesReachTheContentsPanel)
{
    placeLetter();
    PDFWidget* area = openArea(0);
    auto* headerIcon = containerOf(area)->findChild<SvgWidget*>(QStringLiteral("catalogHeaderIcon"));
    ASSERT_NE(headerIcon, nullptr);
    // Each style key selects its own header icon, whose file name ends in that key.
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        m_window->useStyle(QString::fromLatin1(key));
        // changeStyle has the area read the window's newly chosen style.
        area->changeStyle();
        EXPECT_EQ(headerIcon->getNormalFile(),
                  QStringLiteral(":/newreader/newreader/navi_catalog_") + key + QStringLiteral(".svg"));
    }
}

TEST_F(PDFWidgetTest, GoesAwayWithItsContainerOrOnItsOwn)
{
    placeLetter();
    for (const bool containerFirst : {true, false}) {
        SCOPED_TRACE(containerFirst);
        PDFWidget* area = openArea(1 * kPage);
        show(area);
        // The QPointer turns null once the splitter is destroyed.
        QPointer<QSplitter> splitter = qobject_cast<QSplitter*>(area->parentWidget());
        if (containerFirst) {
            // Deleting the container deletes the splitter and the area with it, straight away.
            m_containers.clear();
        } else {
            // Deleting the area alone leaves the splitter until the deferred deletions run.
            delete area;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(splitter.isNull());
        }
        EXPECT_TRUE(splitter.isNull());
    }
}

} // namespace
