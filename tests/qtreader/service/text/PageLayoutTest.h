#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_PAGELAYOUTTEST_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_PAGELAYOUTTEST_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/TextPageService.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/qtreader/service/text/LayoutBook.h"
#include "tests/qtreader/service/text/ScriptedPageStarts.h"
#include "tests/support/TestFiles.h"

class BookModel;
class ParagraphBuilder;
class QTBookParseFinishData;
class TextBlockWriter;

// A fixture for the tests of whole pages: a reading service that measures every character 10 px wide on a
// 320 x 400 px page (60 px margins: a 200 x 280 px text area, text size 18, line space 25), a small book, page
// starts the test chooses, and the layout under test.
//
//     openBlock([](TextBlockWriter& block, BookModel&) { block.paragraph(51, "abc"); });
//     scriptPages({Position(0, 0, 0)});
//     show(0);
//     ASSERT_TRUE(prepare(1));
class PageLayoutTest : public ::testing::Test
{
protected:
    static constexpr int32_t kCharWidth = 10;
    static constexpr int32_t kScreenWidth = 320;
    static constexpr int32_t kScreenHeight = 400;
    static constexpr int32_t kReadWidth = 200;
    static constexpr int32_t kTextSize = 18;
    static constexpr int32_t kLineSpace = 25;
    static constexpr int32_t kMargin = 60;

    PageLayoutTest();
    ~PageLayoutTest() override;
    void SetUp() override;
    void TearDown() override;

    // A book of one chapter, one div element per text.
    void openParagraphs(const std::vector<std::string>& texts);
    // A book of XHTML chapters.
    void openChapters(const std::vector<std::string>& chapters);
    // A book of one block whose text-model records `write` writes; pictures get their sizes through the model.
    void openBlock(const std::function<void(TextBlockWriter&, BookModel&)>& write);
    // The model of the book openBlock() wrote.
    std::shared_ptr<BookModel> blockModel();
    // From now on page (0, i) starts at starts[i].
    void scriptPages(std::vector<Position> starts);
    // The record shows pages (0, first), (0, second) and (0, third); -1 for none.
    void show(int32_t first, int32_t second = -1, int32_t third = -1);
    // Clears the spread and prepares it in page mode 1 or 2.
    bool prepare(int32_t pageMode);

    TextParagraphService* paragraph(int32_t index, int32_t block = 0);
    TextPagePair& pair() { return *m_service->getTextPagePair(); }

    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FixedWidthReadService> m_service;
    std::unique_ptr<TextPageService> m_layout;

private:
    void closeBlockBook();

    std::unique_ptr<LayoutBook> m_book;
    ParseFinishData* m_bookResults = nullptr; // the real results of the open book
    std::unique_ptr<ScriptedPageStarts> m_pages;
    BookInfo m_blockBook;
    std::unique_ptr<QTBookParseFinishData> m_blockResults;
    std::unique_ptr<ParagraphBuilder> m_blockBuilder;
};

// An XHTML chapter whose body is `body`.
std::string chapterOf(const std::string& body);
// The non-blank characters of `text`.
QString nonBlank(const QString& text);
// The text a laid-out page shows, blanks and the hyphens of cut words left out: its lines' words and its table
// cells' words, in order.
QString pageText(const TextPage& page);
// Fails with the first difference and its surroundings when the two long texts differ.
void expectSameText(const QString& expected, const QString& actual);

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_PAGELAYOUTTEST_H
