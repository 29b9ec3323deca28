/*
 * Implements the page-layout fixture and the text helpers its tests compare pages with. SetUp
 * builds settings in the test's folder, a fixed-width reading service sized to the screen, the
 * book loader and the layout bound to that service. A book comes either from XHTML through
 * LayoutBook or from records written into a book model by openBlock. m_bookResults follows
 * whichever book is open, and scriptPages wraps it so that page starts come from the test. show()
 * fills the service's page index record and prepare() lays out the spread from it.
 */
#include "tests/qtreader/service/text/PageLayoutTest.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <QSize>

#include "engine/foundation/text/BookModel.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"
#include "tests/support/EngineTestPlatform.h"

PageLayoutTest::PageLayoutTest() = default;

PageLayoutTest::~PageLayoutTest() = default;

void PageLayoutTest::SetUp()
{
    installEngineTestPlatform();
    m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                             QSettings::IniFormat);
    m_service = std::make_unique<FixedWidthReadService>(m_settings.get(), kCharWidth);
    m_service->config().setReaderAreaSize(QSize(kScreenWidth, kScreenHeight));
    m_book = std::make_unique<LayoutBook>(m_folder, m_service.get());
    m_layout = std::make_unique<TextPageService>(m_service.get());
}

void PageLayoutTest::TearDown()
{
    // The spread is emptied while the layout, book and service it was laid out from still exist.
    pair().clear();
    m_layout.reset();
    m_book.reset();
    closeBlockBook();
    m_pages.reset();
    m_service.reset();
}

void PageLayoutTest::closeBlockBook()
{
    // The service is detached first so it holds no pointers to the builder and results released
    // next.
    m_service->attachBook(nullptr, nullptr);
    m_blockBuilder.reset();
    m_blockResults.reset();
    // Only a book made by openBlock has an id; a second call finds it cleared and skips the model.
    if (!m_blockBook.bookId.empty()) {
        clearBookModel(m_blockBook);
        m_blockBook.bookId.clear();
    }
}

void PageLayoutTest::openParagraphs(const std::vector<std::string>& texts)
{
    std::string body;
    for (const std::string& text : texts) {
        body += "<div>" + text + "</div>\n";
    }
    openChapters({chapterOf(body)});
}

void PageLayoutTest::openChapters(const std::vector<std::string>& chapters)
{
    closeBlockBook();
    // On failure the assertion returns at once, leaving m_bookResults as it was.
    ASSERT_TRUE(m_book->openChapters(chapters));
    m_bookResults = m_service->getParseFinishData();
}

void PageLayoutTest::openBlock(const std::function<void(TextBlockWriter&, BookModel&)>& write)
{
    closeBlockBook();
    // The counter runs across all tests in the process, so each call asks getBookModel for an id
    // not used before, e.g. "page-layout-book-1", then "-2".
    static int opened = 0;
    m_blockBook.bookId = "page-layout-book-" + std::to_string(++opened);
    const std::shared_ptr<BookModel> model = getBookModel(m_blockBook);
    model->getHtmlFileNames() = {"ch0.xhtml"};
    // One file and one block entry: the records go to block 0, the cache file "0.cache" below.
    model->initBlockEntries(1);
    const std::string folder = m_folder.filePath(m_blockBook.bookId);
    std::filesystem::create_directories(folder);
    {
        TextBlockWriter block(model.get(), folder + "/0.cache", 0);
        write(block, *model);
        block.finish();
    }
    m_blockResults = std::make_unique<QTBookParseFinishData>(m_blockBook);
    m_blockBuilder = std::make_unique<ParagraphBuilder>(m_blockResults.get(), QString::fromStdString(folder));
    m_service->attachBook(m_blockResults.get(), m_blockBuilder.get());
    // scriptPages wraps these results, so it must come after openBlock.
    m_bookResults = m_blockResults.get();
}

std::shared_ptr<BookModel> PageLayoutTest::blockModel()
{
    return getBookModel(m_blockBook);
}

void PageLayoutTest::scriptPages(std::vector<Position> starts)
{
    // The current builder is kept; only the page starts are replaced.
    ParagraphBuilder* builder = m_service->getParagraphBuilder();
    auto pages = std::make_unique<ScriptedPageStarts>(m_bookResults, std::move(starts));
    m_service->attachBook(pages.get(), builder);
    // The old scripted starts are released only after the service points at the new ones.
    m_pages = std::move(pages);
}

void PageLayoutTest::show(int32_t first, int32_t second, int32_t third)
{
    // A negative number leaves that page's address default; show(3) sets the first page to (0, 3)
    // and leaves the other two default.
    const auto address = [](int32_t page) { return page < 0 ? PageAddress() : PageAddress(0, page); };
    PageIndexRecord* record = m_service->getPageIndexRecord();
    record->setFirstPage(address(first));
    record->setSecondPage(address(second));
    record->setThirdPage(address(third));
}

bool PageLayoutTest::prepare(int32_t pageMode)
{
    pair().clear();
    // Any mode but 1, including 0 or 3, prepares a double page.
    return pageMode == 1 ? m_layout->prepareSinglePage(&pair()) : m_layout->prepareDoublePage(&pair());
}

TextParagraphService* PageLayoutTest::paragraph(int32_t index, int32_t block)
{
    // The position is block, paragraph index, element 0.
    return m_service->getTextParagraphService(Position(block, index, 0));
}

std::string chapterOf(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>\n"
        + body + "</body></html>\n";
}

QString nonBlank(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Spaces, tabs and newlines all drop out, so line breaks and stretched blanks do not
        // change a comparison.
        if (!c.isSpace()) {
            result += c;
        }
    }
    return result;
}

namespace {

void appendWord(const ElementArea& area, std::string* text)
{
    // Null areas and elements of other kinds add nothing.
    if (!area.element.isNull() && area.element->getKind() == TextElement::kWord) {
        *text += static_cast<const TextWordElement*>(area.element.data())->text;
    }
}

} // namespace

QString pageText(const TextPage& page)
{
    std::string text;
    for (const QPointer<TextLine>& line : page.lines) {
        if (line.isNull()) {
            continue;
        }
        // A table line's cell words come before any words of the line's own areas.
        if (line->table != nullptr) {
            for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                    for (const QPointer<ElementArea>& area : cellLine) {
                        if (!area.isNull()) {
                            appendWord(*area, &text);
                        }
                    }
                }
            }
        }
        for (const QPointer<ElementArea>& area : line->textElementAreaList) {
            if (area.isNull()) {
                continue;
            }
            // The hyphen of a cut word is no element of its paragraph.
            const bool hyphen = line->paragraph.isNull()
                || line->paragraph->getParagraphElement(area->getElementIndex()) != area->element;
            if (!hyphen) {
                appendWord(*area, &text);
            }
        }
    }
    return nonBlank(QString::fromStdString(text));
}

void expectSameText(const QString& expected, const QString& actual)
{
    if (expected == actual) {
        return;
    }
    int i = 0;
    const int common = std::min(expected.size(), actual.size());
    // i stops at the first differing character or the end of the shorter text; "abcd" against
    // "abXd" gives 2, and a prefix gives the shorter length.
    while (i < common && expected[i] == actual[i]) {
        ++i;
    }
    // The window opens 30 characters before the difference, clamped at 0, and shows 60; a
    // difference at 100 shows characters 70 to 129.
    const int from = std::max(0, i - 30);
    ADD_FAILURE() << "the texts differ at character " << i << " (" << expected.size() << " expected, " << actual.size()
                  << " laid out)\n  expected:  ..." << expected.mid(from, 60).toStdString() << "...\n  laid out:  ..."
                  << actual.mid(from, 60).toStdString() << "...";
}
