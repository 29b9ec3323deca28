/*
 * Tests PDFService against small PDFs generated by testpdf, two real manuals, deliberately broken
 * byte strings and a backend wrapper that injects failures. Each test creates a service on a file
 * in a temporary folder and makes the same opening calls as the reading area: open, then
 * countPages. After that it checks page sizes, rendered pixels, resolution steps, outline entries
 * and the documentFailed and pagesFailed signals. MessageCapture records the log lines, so tests
 * can assert which messages were written and which were kept out. Files are written through
 * m_folder, so each test starts from its own fresh folder.
 */
#include "qtreader/src/page/pdf/PDFService.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QString>
#include <gtest/gtest.h>

#include "engine/foundation/text/Catalog.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/page/pdf/TestPdfFiles.h"
#include "tests/support/TestFiles.h"

namespace {

QString qPath(const std::string& path)
{
    return QString::fromStdString(path);
}

// The entries below `root`, depth first in document order.
std::vector<const Catalog*> entriesOf(const Catalog& root)
{
    std::vector<const Catalog*> result;
    std::vector<const Catalog*> pending {&root};
    while (!pending.empty()) {
        const Catalog* entry = pending.back();
        pending.pop_back();
        if (entry != &root) {
            result.push_back(entry);
        }
        if (const auto* children = entry->getChildren()) {
            for (auto it = children->rbegin(); it != children->rend(); ++it) {
                pending.push_back(it->get());
            }
        }
    }
    return result;
}

// Assumes 3 bytes per pixel, with rows stride bytes apart. There is no bounds check, so x and y
// must lie inside the page.
testpdf::Rgb pixelAt(const PDFPage& page, int x, int y)
{
    const unsigned char* p
        = page.samples.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.stride) + x * 3;
    return {p[0], p[1], p[2]};
}

// Scans every line MessageCapture has recorded so far. This makes the result depend on which
// capture is currently active in the test.
bool anyLineStartsWith(const QString& prefix)
{
    for (const QString& line : MessageCapture::messages()) {
        if (line.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// A real MuPDF backend with faults switched on by the test: a render of one page, or the page count, fails the
// way a damaged document makes them fail.
class FaultyBackend : public PdfBackend
{
public:
    FaultyBackend(int failingPage, bool failCount)
        : m_real(createMuPdfBackend())
        , m_failingPage(failingPage)
        , m_failCount(failCount)
    { }

    OpenResult open(const std::string& utf8Path) override { return m_real->open(utf8Path); }
    void close() override { m_real->close(); }
    bool isOpen() const override { return m_real->isOpen(); }
    // When the fault is on, the short-circuit returns false before the real backend is asked, so
    // count is left untouched.
    bool pageCount(int* count) override { return !m_failCount && m_real->pageCount(count); }
    bool outline(std::vector<PdfOutlineEntry>* entries) override { return m_real->outline(entries); }
    bool pageBounds(int pageIndex, PdfPageBounds* bounds) override { return m_real->pageBounds(pageIndex, bounds); }
    std::unique_ptr<PDFPage> render(int pageIndex, int dpi) override
    {
        return pageIndex == m_failingPage ? nullptr : m_real->render(pageIndex, dpi);
    }
    std::unique_ptr<PDFPage> renderRegion(int pageIndex, int dpi, int x, int y, int width, int height) override
    {
        return pageIndex == m_failingPage ? nullptr : m_real->renderRegion(pageIndex, dpi, x, y, width, height);
    }

private:
    const std::unique_ptr<PdfBackend> m_real;
    const int m_failingPage;
    const bool m_failCount;
};

class PDFServiceTest : public ::testing::Test
{
protected:
    // The letter is the testpdf multi-page document. withOutline chooses between the version with
    // a five-entry outline and the bare one.
    std::string writeLetter(bool withOutline, const std::string& name = "letter.pdf")
    {
        return m_folder.writeFile(name, testpdf::letterPdf(withOutline));
    }

    // A service over `path` after the reading area's opening calls (open, then countPages).
    std::unique_ptr<PDFService> openService(const std::string& path, int* pages = nullptr)
    {
        // The backend is not given here, so the service uses its default backend. The tests that
        // inject failures construct PDFService directly instead.
        auto service = std::make_unique<PDFService>(qPath(path));
        service->open();
        const int count = service->countPages();
        if (pages != nullptr) {
            *pages = count;
        }
        return service;
    }

    TempFolder m_folder;
};

TEST_F(PDFServiceTest, LetterPageMeasuresAndRendersAtTheStartResolution)
{
    auto service = openService(writeLetter(true));
    // 96 is the resolution a fresh service starts at. The letter's 612 by 792 point page then
    // becomes 612*96/72 = 816 by 792*96/72 = 1056 pixels.
    EXPECT_EQ(service->getDpi(), 96);
    EXPECT_EQ(service->countPages(), testpdf::kPageCount);
    EXPECT_EQ(service->pageSize(0), QSize(816, 1056));

    for (int p = 0; p < testpdf::kPageCount; ++p) {
        SCOPED_TRACE(p);
        const std::unique_ptr<PDFPage> page = service->loadPDFPage(p);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->width, 816);
        EXPECT_EQ(page->height, 1056);
        EXPECT_GE(page->stride, page->width * 3);
        // Every row takes stride bytes, including any padding after width*3, so the buffer holds
        // exactly stride*height bytes.
        ASSERT_EQ(page->samples.size(), static_cast<std::size_t>(page->stride * page->height));
        // The rectangle's centre, in pixels from the top left (the page's y axis points up).
        const double scale = 96.0 / 72.0;
        const int x = static_cast<int>((testpdf::kRectangleX + testpdf::kRectangleWidth / 2) * scale);
        const int y
            = static_cast<int>((testpdf::kPageHeight - testpdf::kRectangleY - testpdf::kRectangleHeight / 2) * scale);
        const testpdf::Rgb inside = pixelAt(*page, x, y);
        const testpdf::Rgb& expected = testpdf::kRectangleColor[p];
        EXPECT_NEAR(inside.red, expected.red, 2);
        EXPECT_NEAR(inside.green, expected.green, 2);
        EXPECT_NEAR(inside.blue, expected.blue, 2);
        const testpdf::Rgb corner = pixelAt(*page, 10, 10);
        // A sum of 765 is only possible when all three channels are 255, so the corner must be
        // pure white background.
        EXPECT_EQ(corner.red + corner.green + corner.blue, 3 * 255);
    }
    EXPECT_TRUE(service->isOpen());
}

TEST_F(PDFServiceTest, PageSizeFollowsEveryResolutionStepAndMatchesTheRenderedImage)
{
    auto service = openService(writeLetter(false));
    // The whole table, up from 18: every size is the rounded point size at that resolution.
    for (int i = 0; i < 6; ++i) {
        service->zoomOut();
    }
    for (std::size_t step = 0; step < PDFService::resolutions().size(); ++step) {
        const int dpi = PDFService::resolutions()[step];
        SCOPED_TRACE(dpi);
        ASSERT_EQ(service->getDpi(), dpi);
        // This mirrors the rounding of point size times dpi over 72. For example, at 18 dpi this
        // gives 612*18/72 = 153 and 792*18/72 = 198.
        const QSize expected(static_cast<int>(std::floor(612.0f * dpi / 72.0f + 0.5f)),
                             static_cast<int>(std::floor(792.0f * dpi / 72.0f + 0.5f)));
        EXPECT_EQ(service->pageSize(1), expected);
        // Rendering is only checked up to 144 dpi. Above that, pageSize is checked without
        // rendering the image.
        if (dpi <= 144) {
            const std::unique_ptr<PDFPage> page = service->loadPDFPage(1);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(QSize(page->width, page->height), expected);
        }
        // Each iteration steps up by one so the next table entry can be compared. The last zoomIn
        // runs past the top, which the next test shows is ignored.
        service->zoomIn();
    }
}

TEST_F(PDFServiceTest, ResolutionStepsWalkTheTableAndStopAtItsEnds)
{
    // Each case zooms in stepsIn times and then out stepsOut times, recording getDpi after every
    // step.
    struct Case
    {
        const char* name;
        int stepsIn;
        int stepsOut;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"six in from the start", 6, 0, {120, 144, 180, 216, 288, 360}},
        {"six out from the start", 0, 6, {72, 54, 36, 24, 18, 18}},
        {"in past the top",
         18,
         0,
         {120, 144, 180, 216, 288, 360, 432, 504, 576, 648, 720, 792, 864, 936, 1008, 1080, 1152, 1152}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file that does not exist is fine here, because the service is never opened: resolution
        // steps do not touch the document.
        PDFService service(QStringLiteral("/nowhere.pdf"));
        std::vector<int> seen;
        for (int i = 0; i < c.stepsIn; ++i) {
            service.zoomIn();
            seen.push_back(service.getDpi());
        }
        for (int i = 0; i < c.stepsOut; ++i) {
            service.zoomOut();
            seen.push_back(service.getDpi());
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(PDFServiceTest, OutlineBecomesContentsEntriesWithUniqueIdsAndPageIndices)
{
    auto service = openService(writeLetter(true));
    Catalog root;
    // The root takes id 0, so the entries are expected to be numbered 1 to 5 in pre-order. The
    // first section's parent id is 2, which is Chapter One's id.
    root.setId(0);
    MessageCapture capture;
    service->loadOutline(&root);

    struct Expected
    {
        const char* title;
        int page;
        const char* href; // null: an address inside the document, not checked
        int depth;
    };
    const Expected expected[] = {
        {"Cover", 0, nullptr, 0},     {"Chapter One", 1, nullptr, 0},        {"Section Ä", 2, nullptr, 1},
        {"Section B", 2, nullptr, 1}, {"Website", -1, testpdf::kWebsite, 0},
    };
    const std::vector<const Catalog*> entries = entriesOf(root);
    ASSERT_EQ(entries.size(), std::size(expected));
    std::vector<int> ids;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(entries[i]->getTitle(), expected[i].title);
        EXPECT_EQ(entries[i]->getBlockIndex(), expected[i].page);
        EXPECT_EQ(entries[i]->getLevel(), expected[i].depth);
        if (expected[i].href != nullptr) {
            EXPECT_EQ(entries[i]->getHref(), expected[i].href);
        }
        ids.push_back(entries[i]->getId());
    }
    EXPECT_EQ(ids, (std::vector<int> {1, 2, 3, 4, 5}));
    // Nesting: two top-level chapters and the website, the sections below "Chapter One".
    ASSERT_EQ(root.getChildCount(), 3u);
    EXPECT_EQ((*root.getChildren())[1]->getChildCount(), 2u);
    EXPECT_EQ((*(*root.getChildren())[1]->getChildren())[0]->getParentId(), 2);
    // Loading the outline logs a line per resolved entry starting with this prefix.
    EXPECT_TRUE(anyLineStartsWith(QStringLiteral("outline->page : ")));
}

TEST_F(PDFServiceTest, DocumentWithoutOutlineAddsNoEntries)
{
    auto service = openService(writeLetter(false));
    Catalog root;
    service->loadOutline(&root);
    // When nothing is added, getChildren returns null rather than an empty list.
    EXPECT_EQ(root.getChildren(), nullptr);
    EXPECT_TRUE(service->isOpen());
}

TEST_F(PDFServiceTest, RealManualsOpenWithTheirPagesAndOutline)
{
    struct Case
    {
        const char* book;
        int pages;
        bool hasOutline;
    };
    const Case cases[] = {
        {"pdf/libtasn1.pdf", 36, true},
        {"pdf/shared-mime-info-database.pdf", 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        int pages = 0;
        auto service = openService(m_folder.copyTestBook(c.book), &pages);
        EXPECT_EQ(pages, c.pages);
        const std::unique_ptr<PDFPage> first = service->loadPDFPage(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QSize(first->width, first->height), service->pageSize(0));

        Catalog root;
        service->loadOutline(&root);
        const std::vector<const Catalog*> entries = entriesOf(root);
        if (c.hasOutline) {
            EXPECT_FALSE(entries.empty());
        }
        for (const Catalog* entry : entries) {
            // Every resolved entry must point at a real page, from 0 up to one less than the page
            // count.
            EXPECT_GE(entry->getBlockIndex(), 0) << entry->getTitle();
            EXPECT_LT(entry->getBlockIndex(), c.pages) << entry->getTitle();
        }
    }
}

TEST_F(PDFServiceTest, BrokenFilesGiveOneMessageAndAnEmptyDocumentNeverACrash)
{
    const std::string manual = readWholeFile(testDataPath("pdf/libtasn1.pdf"));
    const std::string letter = testpdf::letterPdf(true);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logPrefix; // null: the library repairs the file, no open failure is logged
        const char* reason; // part of the message; null: no message, the recovered pages open
        int recoveredPages;
    };
    // Each case gives the file name and its bytes, the log prefix expected on open, the phrase
    // expected in the failure message, and the page count expected after recovery.
    const std::vector<Case> cases = {
        {"text.pdf", "This is a plain text file, not a PDF.\n", "cannot open document:", "not a PDF file", 0},
        {"empty.pdf", "", "cannot open document:", "not a PDF file", 0},
        {"locked.pdf", testpdf::passwordProtectedPdf(), "cannot open document:", "protected by a password", 0},
        {"manual-half.pdf", manual.substr(0, manual.size() / 2), nullptr, "none of its pages can be read", 0},
        {"letter-cut-in-page.pdf", letter.substr(0, letter.find("/Type /Page ") + 20),
         "cannot open document:", "not a PDF file", 0},
        {"letter-without-xref.pdf", letter.substr(0, letter.find("xref")), nullptr, nullptr, testpdf::kPageCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture capture;
        PDFService service(qPath(m_folder.writeFile(c.name, c.bytes)));
        QSignalSpy failures(&service, &PDFService::documentFailed);
        service.open();
        const int pages = service.countPages();
        Catalog root;
        // loadOutline is called even when opening fails, to check that it adds nothing to a closed
        // document.
        service.loadOutline(&root);
        if (c.logPrefix != nullptr) {
            EXPECT_TRUE(anyLineStartsWith(QString::fromLatin1(c.logPrefix)));
        }
        EXPECT_EQ(pages, c.recoveredPages);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(service.pageSize(p), QSize(816, 1056));
            EXPECT_NE(service.loadPDFPage(p), nullptr);
        }
        if (c.reason == nullptr) {
            EXPECT_TRUE(service.isOpen());
            EXPECT_EQ(failures.count(), 0);
            continue;
        }
        EXPECT_EQ(root.getChildren(), nullptr);
        EXPECT_EQ(service.loadPDFPage(0), nullptr);
        EXPECT_TRUE(service.pageSize(0).isEmpty());
        EXPECT_FALSE(service.isOpen());
        ASSERT_EQ(failures.count(), 1);
        // This is the first argument of the only emission, which is the message text.
        const QString message = failures.at(0).at(0).toString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason))) << message.toStdString();
    }
}

TEST_F(PDFServiceTest, AFailedCountClosesTheDocumentAFailedRenderOnlyListsThePage)
{
    const std::string path = writeLetter(true);
    {
        SCOPED_TRACE("count fails");
        // Passing -1 as the failing page means only the page count fails. open succeeds, so the
        // failure comes from the countPages call.
        PDFService service(qPath(path), std::make_unique<FaultyBackend>(-1, true));
        QSignalSpy failures(&service, &PDFService::documentFailed);
        service.open();
        EXPECT_EQ(service.countPages(), 0);
        // From now on the document is closed for good.
        EXPECT_FALSE(service.isOpen());
        for (int p = 0; p < testpdf::kPageCount; ++p) {
            EXPECT_EQ(service.loadPDFPage(p), nullptr);
            EXPECT_TRUE(service.pageSize(p).isEmpty());
        }
        Catalog root;
        service.loadOutline(&root);
        EXPECT_EQ(root.getChildren(), nullptr);
        // The later calls to loadPDFPage, pageSize and loadOutline on the closed document do not
        // emit documentFailed again.
        ASSERT_EQ(failures.count(), 1);
        EXPECT_TRUE(failures.at(0).at(0).toString().contains(QStringLiteral("none of its pages can be read")));
    }
    SCOPED_TRACE("render of page 2 fails");
    PDFService service(qPath(path), std::make_unique<FaultyBackend>(1, false));
    QSignalSpy failures(&service, &PDFService::documentFailed);
    QSignalSpy failedPages(&service, &PDFService::pagesFailed);
    service.open();
    EXPECT_EQ(service.countPages(), testpdf::kPageCount);
    // The same page is rendered twice, so the check below that pagesFailed fired once shows a page
    // is only reported the first time.
    EXPECT_EQ(service.loadPDFPage(1), nullptr);
    EXPECT_EQ(service.loadPDFPage(1), nullptr);
    // The other pages still draw.
    EXPECT_TRUE(service.isOpen());
    EXPECT_NE(service.loadPDFPage(0), nullptr);
    EXPECT_NE(service.loadPDFPage(2), nullptr);
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(failedPages.count(), 1);
    EXPECT_EQ(service.failedPages(), std::set<int>({1}));
}

// A damaged file opens with its sound pages; the pages that cannot be loaded or are drawn with parts missing are
// listed for one message, and the library's warnings stay out of the debug stream but for one count.
TEST_F(PDFServiceTest, ADamagedFileKeepsItsSoundPagesAndListsTheOthers)
{
    // With 40 pages, the objects are the catalog (1), the page tree (2), and then a contents and
    // page pair for each page.
    const std::string long40 = testpdf::manyPagesPdf(40);
    struct Case
    {
        const char* name;
        std::string bytes;
        std::set<int> failed;
        const char* pagesText;
    };
    // Cut where the contents of page 25 (object 3 + 2 * 24) begin: pages 25 to 40 are gone, and so is the
    // cross-reference table, which the library rebuilds.
    const std::size_t cut = long40.find("\n51 0 obj") + 1;
    // These are 0-based indices 24 to 39, which are reported to the user as the 1-based range
    // 25-40.
    std::set<int> lastPages;
    for (int p = 24; p < 40; ++p) {
        lastPages.insert(p);
    }
    const std::vector<Case> cases = {
        {"cut.pdf", long40.substr(0, cut), lastPages, "25-40"},
        {"missing-part.pdf", testpdf::manyPagesPdf(10, 6), {6}, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture capture;
        {
            PDFService service(qPath(m_folder.writeFile(c.name, c.bytes)));
            QSignalSpy failures(&service, &PDFService::documentFailed);
            service.open();
            const int pages = service.countPages();
            ASSERT_GT(pages, 0);
            for (int p = 0; p < pages; ++p) {
                EXPECT_EQ(service.pageSize(p), QSize(816, 1056)) << p;
                const std::unique_ptr<PDFPage> page = service.loadPDFPage(p);
                // A failed page may come back null or incomplete, so it is not checked either way.
                if (c.failed.count(p) == 0) {
                    ASSERT_NE(page, nullptr) << p;
                    EXPECT_TRUE(page->complete) << p;
                }
            }
            EXPECT_TRUE(service.isOpen());
            EXPECT_EQ(failures.count(), 0);
            EXPECT_EQ(service.failedPages(), c.failed);
            const QString message = service.failedPagesMessage();
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.name))) << message.toStdString();
            // Failed pages are listed after a colon and end with a period, for example ": 25-40."
            // for a consecutive run.
            EXPECT_TRUE(message.contains(QStringLiteral(": %1.").arg(QLatin1String(c.pagesText))))
                << message.toStdString();
        }
        int counts = 0;
        for (const QString& line : MessageCapture::messages()) {
            // The library's own warning and error lines must not reach the log. Only one summary
            // line starting "mupdf reported " may appear.
            EXPECT_FALSE(line.startsWith(QStringLiteral("mupdf warning")) || line.startsWith(QStringLiteral("mupdf error")))
                << line.toStdString();
            counts += line.startsWith(QStringLiteral("mupdf reported ")) ? 1 : 0;
        }
        EXPECT_EQ(counts, 1);
    }
}

TEST_F(PDFServiceTest, PagesOutsideTheDocumentGiveNothingAndKeepItOpen)
{
    auto service = openService(writeLetter(false));
    QSignalSpy failures(service.get(), &PDFService::documentFailed);
    // This covers a negative index, the index one past the last page, and an index far beyond the
    // end.
    for (const int page : {-1, testpdf::kPageCount, 1000}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(service->loadPDFPage(page), nullptr);
        EXPECT_TRUE(service->pageSize(page).isEmpty());
    }
    EXPECT_TRUE(service->isOpen());
    EXPECT_NE(service->loadPDFPage(0), nullptr);
    EXPECT_EQ(failures.count(), 0);
}

} // namespace
