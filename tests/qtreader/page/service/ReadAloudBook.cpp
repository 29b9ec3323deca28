/*
 * Builds a three-chapter EPUB from the given paragraphs and opens it with one of two readers: the
 * reading core's HeadlessReadingArea, or a FixedWidthReadService with a LayoutBook. service() and
 * lock() hide which one is open, so paragraphOf, elementOf and elementCount can find positions by
 * text in either. The area's mutex is held around each read of its parse results; the other reader
 * has no lock.
 */
#include "tests/qtreader/page/service/ReadAloudBook.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSize>
#include <gtest/gtest.h>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/qtreader/service/text/LayoutBook.h"
#include "tests/support/HeadlessReadingArea.h"

namespace {

// The chapter's XHTML: a heading and one p element per paragraph; without a title, no heading either.
std::string chapterDocument(const ReadAloudBook::Chapter& chapter)
{
    // With a title, xhtmlChapter writes the chapter; without one, a minimal XHTML page is built
    // with a fixed head title and only the paragraphs.
    if (!chapter.title.empty()) {
        return xhtmlChapter(chapter.title, chapter.paragraphs);
    }
    std::string body;
    for (const std::string& paragraph : chapter.paragraphs) {
        body += "<p>" + paragraph + "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Untitled</title></head>\n<body>\n"
        + body + "</body></html>\n";
}

} // namespace

ReadAloudBook::ReadAloudBook(const std::vector<Chapter>& chapters, Reader reader, int32_t pageMode)
{
    // Any other count is reported as a failure, and the loop still fills at most three chapter
    // files.
    EXPECT_EQ(chapters.size(), 3U);
    // smallBook(0) supplies the rest of the EPUB; ch1 to ch3 replace its chapter files.
    EpubMembers members = smallBook(0);
    for (size_t i = 0; i < chapters.size() && i < 3; ++i) {
        setMember(members, "OEBPS/Text/ch" + std::to_string(i + 1) + ".xhtml", chapterDocument(chapters[i]));
    }
    const std::string path = writeEpub(m_folder, "read-aloud.epub", members);
    if (reader == Reader::ReadingCore) {
        m_area = std::make_unique<HeadlessReadingArea>(path, QString::fromStdString(m_folder.filePath("data")),
                                                       pageMode, QSize(1000, 700));
        // Each wait is an expectation, so a failed open is reported but the constructor still
        // returns.
        m_area->openBook();
        EXPECT_TRUE(m_area->waitForPages(1)) << m_area->openError();
        EXPECT_TRUE(m_area->waitForParseTask());
        EXPECT_TRUE(m_area->waitForBookParsed());
        return;
    }
    // The application's own log and file-system objects, as the reading core's area installs them: both readers
    // may run in one test program, and those objects are installed once per process.
    initPlatformSingletons();
    // The other reader keeps its settings in the book's folder and lays out pages at 320 by 400.
    m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                             QSettings::IniFormat);
    m_service = std::make_unique<FixedWidthReadService>(m_settings.get(), 10);
    m_service->config().setReaderAreaSize(QSize(320, 400));
    m_book = std::make_unique<LayoutBook>(m_folder, m_service.get());
    EXPECT_TRUE(m_book->openBook(path));
}

ReadAloudBook::~ReadAloudBook()
{
    // The area goes first, then the book, before the service it was built on.
    m_area.reset();
    m_book.reset();
    m_service.reset();
}

AbstractReadService& ReadAloudBook::service()
{
    if (m_area != nullptr) {
        return *m_area->readService();
    }
    return *m_service;
}

QMutex* ReadAloudBook::lock()
{
    return m_area != nullptr ? &m_area->facade()->mutex : nullptr;
}

Position ReadAloudBook::paragraphOf(const QString& text)
{
    QMutexLocker locker(lock()); // no lock when null
    // Null until the book is parsed, which ends in the failure below.
    ParseFinishData* results = service().getParseFinishData();
    if (results != nullptr) {
        // Scans every block and paragraph in order, so the first paragraph whose whole text equals
        // `text` wins; a repeated paragraph returns its first copy.
        for (int32_t block = 0; block < results->getHtmlFileCount(); ++block) {
            for (int32_t paragraph = 0; paragraph < results->getParagraphCount(block); ++paragraph) {
                const std::unique_ptr<TextParagraphService> decoded
                    = service().buildTextParagraphService(Position(block, paragraph, 0));
                if (decoded != nullptr && decoded->getText() == text) {
                    return Position(block, paragraph, 0);
                }
            }
        }
    }
    ADD_FAILURE() << "no paragraph " << text.toStdString();
    return kInvalidPosition;
}

Position ReadAloudBook::elementOf(const QString& text, const std::string& character, int occurrence)
{
    // Looked up before this function takes the lock, since paragraphOf takes the lock itself.
    const Position at = paragraphOf(text);
    QMutexLocker locker(lock()); // no lock when null
    const std::unique_ptr<TextParagraphService> decoded = service().buildTextParagraphService(at);
    if (decoded != nullptr) {
        for (int32_t i = 0; i < decoded->getParagraphElementCount(); ++i) {
            const QPointer<TextElement> element = decoded->getParagraphElement(i);
            // Only word elements count, but i counts every element, so the returned third
            // coordinate is the element's index in the paragraph. occurrence drops at each
            // matching word: with 1, the first match sees 1 and leaves 0, and the second sees 0
            // and returns.
            if (!element.isNull() && element->getKind() == TextElement::kWord
                && static_cast<const TextWordElement*>(element.data())->text == character && occurrence-- == 0) {
                return Position(at.getBlockIndex(), at.getParagraphIndex(), i);
            }
        }
    }
    ADD_FAILURE() << "no " << character << " in " << text.toStdString();
    return kInvalidPosition;
}

int ReadAloudBook::elementCount(const Position& position)
{
    QMutexLocker locker(lock()); // no lock when null
    const std::unique_ptr<TextParagraphService> decoded = service().buildTextParagraphService(position);
    // 0 when the paragraph cannot be decoded.
    return decoded != nullptr ? decoded->getParagraphElementCount() : 0;
}
