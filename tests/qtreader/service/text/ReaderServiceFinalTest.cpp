#include "qtreader/src/service/text/ReaderServiceFinal.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QRect>
#include <QRegularExpression>
#include <QVector>
#include <gtest/gtest.h>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/HandleHyperlinkService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextTableCell.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/HeadlessReadingArea.h"
#include "tests/support/TestFiles.h"

namespace {

// Paragraph p of the text book holds line p − 1 (the first line is also the title paragraph 0); its word elements
// start at index 2, one per character.
const std::vector<const char*> kLines = {
    "甲乙，丙丁，戊己。", // 0: the first line is the book's heading (paragraph 1 stands empty in its place)
    "他说“天地玄黄", // 2
    "读《三国》和（注）了", // 3
    "say well-known words", // 4
    "the café opens", // 5
    "http://a.example", // 6
    "https://b.example", // 7
    "www.c.example", // 8
    "plain.example", // 9
    "the children’s toys", // 10
    "said ‘no’ then", // 11
};
constexpr int32_t kFirstLine = 0;
constexpr int32_t kWideParagraph = 12; // long enough to run over the first page
constexpr int32_t kFirstWord = 2;

std::string pointerBook(const TempFolder& folder)
{
    std::string text;
    for (const char* line : kLines) {
        text += std::string(line) + "\r\n";
    }
    for (int i = 0; i < 60; ++i) {
        text += "天地玄黄宇宙洪荒日月盈昃辰宿列张";
    }
    text += "\r\n尾声。\r\n";
    return folder.writeFile("pointer.txt", text);
}

// A small EPUB whose first chapter starts with a paragraph holding a link ("go") and one holding two pictures.
std::string pictureBook(const TempFolder& folder)
{
    EpubMembers members = smallBook(3);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    setMember(members, "OEBPS/Images/dot.png", png.toStdString());
    std::string package = memberContent(members, "OEBPS/content.opf");
    const std::string css = "<item id=\"css\"";
    package.replace(package.find(css), 0, "<item id=\"dot\" href=\"Images/dot.png\" media-type=\"image/png\"/>");
    setMember(members, "OEBPS/content.opf", package);
    setMember(members, "OEBPS/Text/ch1.xhtml",
              xhtmlChapter("Chapter 1",
                           {"<a href=\"ch2.xhtml\">go</a> there now",
                            "<img src=\"../Images/dot.png\" alt=\"\"/><img src=\"../Images/dot.png\" "
                            "alt=\"\"/>",
                            "After the pictures."}));
    return writeEpub(folder, "pictures.epub", members);
}

int64_t numberOf(int32_t paragraph, int32_t element, int32_t block = 0)
{
    return Position(block, paragraph, element).getCurrentNumber();
}

QString lastCursor(const QStringList& calls)
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->startsWith(QStringLiteral("setReaderCursor:"))) {
            return *it;
        }
    }
    return QString();
}

// The pointer and keys through the reading core of a book laid out offscreen, as the reading area forwards them.
// Every test also checks that the reading area was never called back while the reading core's lock was held.
class ReaderServiceFinalTest : public ::testing::Test
{
protected:
    void open(const std::string& path, int32_t pageMode = 1, const QSize& size = QSize(1000, 1400))
    {
        m_area = std::make_unique<HeadlessReadingArea>(path, QString::fromStdString(m_folder.filePath("data")),
                                                       pageMode, size);
        m_area->openBook();
        ASSERT_TRUE(m_area->waitForPages(1)) << m_area->openError();
        ASSERT_TRUE(m_area->waitForParseTask());
        ASSERT_TRUE(m_area->waitForBookParsed());
        m_area->checkLockFree(&m_area->facade()->mutex);
    }
    void openPointerBook(int32_t pageMode = 1, const QSize& size = QSize(1000, 1400))
    {
        open(pointerBook(m_folder), pageMode, size);
    }

    void TearDown() override
    {
        if (m_area != nullptr) {
            EXPECT_TRUE(m_area->callsUnderLock.isEmpty()) << m_area->callsUnderLock.join(' ').toStdString();
        }
    }

    ReaderServiceFinal& input() { return *m_area->facade()->getReaderServiceFinal(); }
    ConfigCoreService& config() { return m_area->readerConfig(); }
    ReadAreaConfig geometry() { return config().getReadAreaConfig(); }
    QMutex& lock() { return m_area->facade()->mutex; }

    // The centre of the area of the element at `number`, which must be on the spread.
    QPoint at(int64_t number)
    {
        QMutexLocker locker(&lock());
        const QPointer<ElementArea> area = input().getTextPagePair()->findArea(number);
        EXPECT_FALSE(area.isNull()) << number;
        return area.isNull() ? QPoint(-1000, -1000)
                             : QPoint((area->left + area->right) / 2, (area->top + area->bottom) / 2);
    }
    QPoint at(int32_t paragraph, int32_t element) { return at(numberOf(paragraph, element)); }

    // The first area on the spread whose element passes `test`.
    QPointer<ElementArea> findArea(const std::function<bool(const ElementArea&)>& test)
    {
        QMutexLocker locker(&lock());
        for (const auto& entry : input().getTextPagePair()->areaMap) {
            if (!entry.second.isNull() && !entry.second->element.isNull() && test(*entry.second)) {
                return entry.second;
            }
        }
        return nullptr;
    }
    static QPoint centre(const ElementArea& area)
    {
        return QPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    }

    // (start, end) numbers of the selection; none when it has no start.
    std::optional<std::pair<int64_t, int64_t>> selection()
    {
        QMutexLocker locker(&lock());
        const TextSelection* current = input().getTextSelection();
        if (current->getStartPosition() == nullptr || current->getEndPosition() == nullptr) {
            return std::nullopt;
        }
        return std::make_pair(current->getStartPosition()->getCurrentNumber(),
                              current->getEndPosition()->getCurrentNumber());
    }
    QString selectedText()
    {
        QMutexLocker locker(&lock());
        return input().getSelectedText();
    }

    void click(const QPoint& point)
    {
        input().mousePressEvent(point.x(), point.y(), QStringLiteral("1"));
        input().mouseReleaseEvent(point.x(), point.y());
    }
    void drag(const std::vector<QPoint>& path)
    {
        input().mousePressEvent(path.front().x(), path.front().y(), QStringLiteral("1"));
        for (const QPoint& point : path) {
            input().mouseMoveEvent(point.x(), point.y());
        }
        input().copySelection(path.back().x(), path.back().y());
    }

    // Puts a highlight of `kind` over elements `first` to `last` of `paragraph` into the store and on the spread.
    QPointer<Stress> addMark(int32_t kind, int32_t paragraph, int32_t first, int32_t last, const std::string& note = {})
    {
        QPointer<Stress> record = new Stress;
        record->stressType = kind;
        record->startPosition = Position(0, paragraph, first);
        record->endPosition = Position(0, paragraph, last);
        record->commentcontent = note;
        QMutexLocker locker(&lock());
        input().getStressService()->addTextStress(record);
        return record;
    }

    PageAddress firstPage()
    {
        QMutexLocker locker(&lock());
        return input().getPageIndexRecord()->firstPage;
    }

    TempFolder m_folder;
    std::unique_ptr<HeadlessReadingArea> m_area;
};

TEST_F(ReaderServiceFinalTest, ClickOnPunctuationSelectsTheSpanItClosesOrOpens)
{
    openPointerBook();
    struct Case
    {
        const char* name;
        int32_t paragraph;
        int32_t clicked;
        std::optional<std::pair<int32_t, int32_t>> span; // element indexes
        QString text;
    };
    const std::vector<Case> cases = {
        {"second full-width comma: back to the first", kFirstLine, 7, std::make_pair(5, 6), QStringLiteral("丙丁")},
        {"first full-width comma: back to the paragraph's start", kFirstLine, 4, std::make_pair(2, 3),
         QStringLiteral("甲乙")},
        {"full stop: back to the paragraph's start over the commas", kFirstLine, 10, std::make_pair(2, 9),
         QStringLiteral("甲乙，丙丁，戊己")},
        {"unclosed opening quote: to the paragraph's end", 2, 4, std::make_pair(5, 8), QStringLiteral("天地玄黄")},
        {"closing title mark: back to its opening one", 3, 6, std::make_pair(4, 5), QStringLiteral("三国")},
        {"opening title mark: on to its closing one", 3, 3, std::make_pair(4, 5), QStringLiteral("三国")},
        {"closing bracket: back to its opening one", 3, 10, std::make_pair(9, 9), QStringLiteral("注")},
        {"opening bracket: on to its closing one", 3, 8, std::make_pair(9, 9), QStringLiteral("注")},
        {"a hyphen is no clause mark", 4, 10, std::nullopt, QString()},
        {"a letter selects nothing", 4, 2, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(at(c.paragraph, c.clicked));
        const auto selected = selection();
        if (!c.span) {
            EXPECT_FALSE(selected.has_value());
            continue;
        }
        ASSERT_TRUE(selected.has_value());
        EXPECT_EQ(selected->first, numberOf(c.paragraph, c.span->first));
        EXPECT_EQ(selected->second, numberOf(c.paragraph, c.span->second));
        EXPECT_EQ(selectedText(), c.text);
        // The span is offered at once.
        ASSERT_FALSE(m_area->calls.isEmpty());
        EXPECT_EQ(m_area->calls.filter(QStringLiteral("showSelectMenu:")).last(),
                  QStringLiteral("showSelectMenu:%1:0").arg(numberOf(c.paragraph, c.span->first)));
    }
}

TEST_F(ReaderServiceFinalTest, ClickOnAHighlightedMarkSelectsNothing)
{
    openPointerBook();
    addMark(3, kFirstLine, 7, 7);
    click(at(kFirstLine, 7));
    EXPECT_FALSE(selection().has_value());
}

TEST_F(ReaderServiceFinalTest, DoubleClickSelectsALatinWordOrAWholeWideParagraph)
{
    openPointerBook();
    int32_t wideLast = 0;
    {
        QMutexLocker locker(&lock());
        wideLast = input().getTextParagraphService(Position(0, kWideParagraph, 0))->getParagraphElementCount() - 1;
        // The paragraph runs over the first page: its last characters are not on the spread.
        ASSERT_TRUE(input().getTextPagePair()->findArea(numberOf(kWideParagraph, wideLast)).isNull());
    }
    struct Case
    {
        const char* name;
        int32_t paragraph;
        int32_t clicked;
        int32_t first;
        int32_t last;
    };
    const std::vector<Case> cases = {
        {"a hyphen ends the word", 4, 7, 6, 9},
        {"after the hyphen", 4, 12, 11, 15},
        {"a space ends the word", 4, 3, 2, 4},
        {"an accented letter does not", 5, 7, 6, 9},
        {"an apostrophe inside a word selects the word", 10, 14, 6, 15},
        {"neither does an apostrophe", 10, 8, 6, 15},
        {"quotes around a word end it", 11, 8, 8, 9},
        {"a wide character selects its paragraph, the part off the page too", kWideParagraph, 5, kFirstWord, wideLast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_area->calls.clear();
        input().mouseDoubleClickEvent(at(c.paragraph, c.clicked).x(), at(c.paragraph, c.clicked).y());
        const auto selected = selection();
        ASSERT_TRUE(selected.has_value());
        EXPECT_EQ(selected->first, numberOf(c.paragraph, c.first));
        EXPECT_EQ(selected->second, numberOf(c.paragraph, c.last));
        EXPECT_TRUE(m_area->calls.contains(QStringLiteral("showSelectMenu:%1:0").arg(numberOf(c.paragraph, c.first))))
            << m_area->calls.join(' ').toStdString();
    }
}

TEST_F(ReaderServiceFinalTest, DragCopiesTheSelectedTextAndOffersIt)
{
    openPointerBook();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    struct Case
    {
        const char* name;
        int32_t menuMode;
        int32_t showMode;
        QString popup; // the last call that offers the selection; empty: none
    };
    const int64_t start = numberOf(4, 2);
    const std::vector<Case> cases = {
        {"menu follows, shown as the menu", 1, 1, QStringLiteral("showSelectMenu:%1:0").arg(start)},
        {"menu follows, shown as the translation", 1, 2, QStringLiteral("showTranslate:%1").arg(start)},
        {"menu on the right button", 2, 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config().setSelectionMenuMode(c.menuMode);
        config().setSelectionShowMode(c.showMode);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        m_area->calls.clear();
        drag({at(4, 2), at(4, 3), at(4, 4)});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("say"));
        const QStringList offers
            = m_area->calls.filter(QRegularExpression(QStringLiteral("^show(SelectMenu|Translate):")));
        if (c.popup.isEmpty()) {
            EXPECT_TRUE(offers.isEmpty()) << offers.join(' ').toStdString();
        } else {
            EXPECT_EQ(offers, QStringList {c.popup});
        }
        EXPECT_FALSE(input().isSelecting());
    }
}

TEST_F(ReaderServiceFinalTest, DragBackFromTheRightPageOrdersTheEndsByPage)
{
    openPointerBook(2, QSize(1600, 700));
    const int32_t w = geometry().screenWidth;
    const QPointer<ElementArea> left = findArea([w](const ElementArea& a) {
        return a.right < w && a.element->getKind() == TextElement::kWord && a.getElementIndex() >= kFirstWord;
    });
    const QPointer<ElementArea> right
        = findArea([w](const ElementArea& a) { return a.left > w && a.element->getKind() == TextElement::kWord; });
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    const int64_t leftNumber = left->getCurrentNumber();
    const int64_t rightNumber = right->getCurrentNumber();
    drag({centre(*right), centre(*right), centre(*left)});
    const auto selected = selection();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->first, leftNumber);
    EXPECT_EQ(selected->second, rightNumber);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(ReaderServiceFinalTest, ClicksOnTheGutterAndTheMarginsInTwoPageMode)
{
    openPointerBook(2, QSize(1600, 700));
    const ReadAreaConfig g = geometry();
    const int32_t w = g.screenWidth;
    const int32_t y = g.upDownSpace + g.readHeight / 2;

    // The gutter decoration cycles 1 → 2 → 0 → 1 on a click right on it; 20 px off it is no gutter click.
    config().setReadAreaSepLineStauts(1);
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        click(QPoint(w, y));
        seen.push_back(config().getReadAreaSepLineStauts());
    }
    EXPECT_EQ(seen, (std::vector<int32_t> {2, 0, 1}));
    click(QPoint(w - 20, y));
    EXPECT_EQ(config().getReadAreaSepLineStauts(), 1);

    // The right margin turns forward, the left one back.
    const PageAddress start = firstPage();
    click(QPoint(2 * w - g.leftRightSpace / 2, y));
    const PageAddress next = firstPage();
    EXPECT_FALSE(next == start);
    click(QPoint(g.leftRightSpace / 2, y));
    EXPECT_TRUE(firstPage() == start);
}

TEST_F(ReaderServiceFinalTest, WithAPopupOpenAClickOnlyClosesItAndPagesDoNotTurn)
{
    openPointerBook();
    const ReadAreaConfig g = geometry();
    const int32_t y = g.upDownSpace + g.readHeight / 2;
    const PageAddress start = firstPage();

    m_area->popups().types = {1};
    click(QPoint(g.screenWidth - g.leftRightSpace / 2, y));
    EXPECT_TRUE(firstPage() == start);
    EXPECT_TRUE(m_area->popups().types.isEmpty());
    EXPECT_GE(m_area->popups().closeRuns, 1);

    struct Case
    {
        const char* name;
        bool popup;
        bool unlockedWindow;
        bool turns;
    };
    const std::vector<Case> cases = {
        {"a popup", true, false, false},
        {"an unlocked note window", false, true, false},
        {"nothing open", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_area->popups().types = c.popup ? QList<int> {1} : QList<int> {};
        m_area->unlockedPopup = c.unlockedWindow;
        const PageAddress before = firstPage();
        input().nextPage();
        EXPECT_EQ(!(firstPage() == before), c.turns);
        input().previousPage();
        EXPECT_TRUE(firstPage() == before);
    }
}

TEST_F(ReaderServiceFinalTest, HoverSetsCursorsTipsAndPageArrows)
{
    openPointerBook();
    addMark(3, kFirstLine, 2, 3);
    addMark(2, kFirstLine, 5, 6, "a note");
    addMark(5, kFirstLine, 8, 9);
    addMark(13, 3, 2, 4);
    addMark(51, 4, 2, 4, "another note");
    addMark(10, 6, 2, 4, "a wave's note");
    addMark(52, 7, 2, 4, "a note on a wave");
    struct Case
    {
        const char* name;
        QPoint point;
        QString cursor;
        bool tip;
    };
    const std::vector<Case> cases = {
        {"plain text", at(5, 3), QStringLiteral("setReaderCursor:4"), false},
        {"a mark without a note kind", at(kFirstLine, 2), QStringLiteral("setReaderCursor:13"), false},
        {"a line with a note", at(kFirstLine, 5), QStringLiteral("setReaderCursor:13"), true},
        {"a note kind without a note", at(kFirstLine, 8), QStringLiteral("setReaderCursor:13"), false},
        {"a line with a note (51)", at(4, 3), QStringLiteral("setReaderCursor:13"), true},
        {"a wave with a note", at(6, 3), QStringLiteral("setReaderCursor:13"), true},
        {"a wave with a note (52)", at(7, 3), QStringLiteral("setReaderCursor:13"), true},
        {"the sentence read aloud", at(3, 3), QStringLiteral("setReaderCursor:0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_area->calls.clear();
        input().mouseMoveEvent(c.point.x(), c.point.y());
        EXPECT_EQ(lastCursor(m_area->calls), c.cursor);
        EXPECT_EQ(!m_area->calls.filter(QStringLiteral("showNoteTip:")).isEmpty(), c.tip);
    }
    // An open selection menu keeps the tip away.
    m_area->selectMenuShown = true;
    m_area->calls.clear();
    input().mouseMoveEvent(at(kFirstLine, 5).x(), at(kFirstLine, 5).y());
    EXPECT_TRUE(m_area->calls.filter(QStringLiteral("showNoteTip:")).isEmpty());
}

TEST_F(ReaderServiceFinalTest, HoverOverTheMarginsShowsProgressAndPageArrows)
{
    openPointerBook();
    const ReadAreaConfig g = geometry();
    const int32_t d = g.screenWidth;
    const int32_t l = g.leftRightSpace;
    const int32_t u = g.upDownSpace;
    const int32_t mid = u + g.readHeight / 2;
    struct Case
    {
        const char* name;
        QPoint point;
        QStringList expected; // the calls after the cursor and progress ones
    };
    const QString nextOn = QStringLiteral("showNextPageButton:1");
    const QString nextOff = QStringLiteral("showNextPageButton:0");
    const QString previousOn = QStringLiteral("showPreviousPageButton:1");
    const QString previousOff = QStringLiteral("showPreviousPageButton:0");
    const std::vector<Case> cases = {
        {"right margin", QPoint(d - l + 1, mid), {nextOn}},
        // Just below the top margin, where the short first line leaves the margins' inner edges free.
        {"right margin at its inner edge", QPoint(d - l, u + 1), {nextOff, previousOff}},
        {"right edge", QPoint(d - 15, mid), {nextOn}},
        {"too close to the right edge", QPoint(d - 14, mid), {nextOff, previousOff}},
        {"left margin", QPoint(6, mid), {nextOff, previousOn}},
        {"too close to the left edge", QPoint(5, mid), {nextOff, previousOff}},
        // Beside the indented first line of a paragraph (the heading above starts at the edge).
        {"left margin at its inner edge", QPoint(l, at(2, kFirstWord).y()), {nextOff, previousOff}},
        {"in the top margin", QPoint(6, u), {nextOff, previousOff}},
        {"last row beside the text", QPoint(d - 20, u + g.readHeight - 1), {nextOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_area->calls.clear();
        input().mouseMoveEvent(c.point.x(), c.point.y());
        EXPECT_EQ(m_area->calls,
                  QStringList({QStringLiteral("setReaderCursor:0"), QStringLiteral("hideProgress")}) + c.expected);
    }
    // The progress band at the bottom: the hand and the progress panel, nothing else.
    m_area->calls.clear();
    input().mouseMoveEvent(d / 2, g.screenHeight - u / 2);
    EXPECT_EQ(m_area->calls, QStringList({QStringLiteral("setReaderCursor:13"), QStringLiteral("showProgress")}));
}

TEST_F(ReaderServiceFinalTest, SelectionPopupOffersNewSelectionsAndFlagsLinks)
{
    openPointerBook();
    config().setSelectionMenuMode(1);
    config().setSelectionShowMode(1);
    struct Case
    {
        const char* name;
        int32_t paragraph;
        int32_t length;
        int link;
    };
    const std::vector<Case> cases = {
        {"http", 6, 16, 1},
        {"https", 7, 17, 1},
        {"www", 8, 13, 1},
        {"no link", 9, 13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_area->calls.clear();
        drag({at(c.paragraph, kFirstWord), at(c.paragraph, kFirstWord), at(c.paragraph, kFirstWord + c.length - 1)});
        EXPECT_EQ(
            m_area->calls.filter(QStringLiteral("showSelectMenu:")),
            QStringList {QStringLiteral("showSelectMenu:%1:%2").arg(numberOf(c.paragraph, kFirstWord)).arg(c.link)});
    }
}

TEST_F(ReaderServiceFinalTest, ASelectionWhereAHighlightStartsShowsTheHintAndNoMenu)
{
    openPointerBook();
    config().setSelectionMenuMode(1);
    addMark(3, 5, 2, 3);
    m_area->calls.clear();
    drag({at(5, 2), at(5, 2), at(5, 8)});
    EXPECT_TRUE(m_area->calls.contains(QStringLiteral("showMessage:Can't select the same position")));
    EXPECT_TRUE(m_area->calls.filter(QRegularExpression(QStringLiteral("^show(SelectMenu|Translate):"))).isEmpty());
}

TEST_F(ReaderServiceFinalTest, ClickOnAHighlightOffersItAsConfigured)
{
    openPointerBook();
    const QPointer<Stress> mark = addMark(3, 5, 2, 4);
    const QPointer<Stress> aloud = addMark(13, 4, 2, 4);
    struct Case
    {
        const char* name;
        QPoint point;
        int32_t showMode;
        QStringList offers;
    };
    const QString start = QString::number(mark->getStartNumber());
    const std::vector<Case> cases = {
        {"menu", at(5, 3), 1, {QStringLiteral("showSelectMenu:") + start + QStringLiteral(":0")}},
        {"translation", at(5, 3), 2, {QStringLiteral("showTranslate:") + start}},
        {"read aloud: nothing", at(4, 3), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config().setSelectionShowMode(c.showMode);
        m_area->calls.clear();
        click(c.point);
        EXPECT_EQ(m_area->calls.filter(QRegularExpression(QStringLiteral("^show(SelectMenu|Translate):"))), c.offers);
    }
}

TEST_F(ReaderServiceFinalTest, RightPressOffersWhatLiesThereInTheRightButtonMenuMode)
{
    openPointerBook();
    config().setSelectionShowMode(1);
    const QPointer<Stress> mark = addMark(3, 5, 2, 4);
    const QString menu = QStringLiteral("showSelectMenu:%1:0").arg(mark->getStartNumber());
    struct Case
    {
        const char* name;
        int32_t menuMode;
        bool popupOpen;
        QStringList offers;
        bool popupClosed;
    };
    const std::vector<Case> cases = {
        {"right-button mode", 2, false, {menu}, false},
        {"menu follows the drag", 1, false, {}, false},
        {"an open popup closes first", 2, true, {menu}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config().setSelectionMenuMode(c.menuMode);
        m_area->popups().types = c.popupOpen ? QList<int> {1} : QList<int> {};
        m_area->popups().closeRuns = 0;
        m_area->calls.clear();
        input().rightPressEvent(at(5, 3).x(), at(5, 3).y());
        EXPECT_EQ(m_area->calls.filter(QRegularExpression(QStringLiteral("^show(SelectMenu|Translate):"))), c.offers);
        EXPECT_EQ(m_area->popups().closeRuns > 0, c.popupClosed);
    }
}

TEST_F(ReaderServiceFinalTest, ControlKeyIsHeldUntilAnyKeyIsReleased)
{
    openPointerBook();
    struct Case
    {
        const char* name;
        QEvent::Type type;
        int key;
        bool held;
    };
    const std::vector<Case> cases = {
        {"Return does not hold", QEvent::KeyPress, Qt::Key_Return, false},
        {"Control holds", QEvent::KeyPress, Qt::Key_Control, true},
        {"another key down keeps it", QEvent::KeyPress, Qt::Key_A, true},
        {"any key up clears it", QEvent::KeyRelease, Qt::Key_A, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QKeyEvent event(c.type, c.key, Qt::NoModifier);
        if (c.type == QEvent::KeyPress) {
            input().keyPressEvent(&event);
        } else {
            input().keyReleaseEvent(&event);
        }
        EXPECT_EQ(input().isCtrlHeld(), c.held);
    }
}

// Links and pictures come from an EPUB.
class ReaderServiceFinalPictureTest : public ReaderServiceFinalTest
{
protected:
    void SetUp() override { open(pictureBook(m_folder), 1, QSize(1000, 1000)); }

    QPointer<ElementArea> linkWord()
    {
        return findArea([](const ElementArea& a) {
            return a.element->getKind() == TextElement::kWord
                && !static_cast<const TextWordElement*>(a.element.data())->link.isNull();
        });
    }
    std::vector<QPointer<ElementArea>> pictures()
    {
        std::vector<QPointer<ElementArea>> found;
        QMutexLocker locker(&lock());
        for (const auto& entry : input().getTextPagePair()->areaMap) {
            if (!entry.second.isNull() && !entry.second->element.isNull()
                && entry.second->element->getKind() == TextElement::kImage) {
                found.push_back(entry.second);
            }
        }
        return found;
    }
};

TEST_F(ReaderServiceFinalPictureTest, LinksShowTheHandAndSelectNothingOnADoubleClick)
{
    const QPointer<ElementArea> link = linkWord();
    ASSERT_FALSE(link.isNull());
    const QPoint point = centre(*link);
    m_area->calls.clear();
    input().mouseMoveEvent(point.x(), point.y());
    EXPECT_EQ(lastCursor(m_area->calls), QStringLiteral("setReaderCursor:13"));
    input().mouseDoubleClickEvent(point.x(), point.y());
    EXPECT_FALSE(selection().has_value());
}

TEST_F(ReaderServiceFinalPictureTest, PicturesOpenTheirPreviewAndADragOverThemCopiesNothing)
{
    const std::vector<QPointer<ElementArea>> found = pictures();
    ASSERT_EQ(found.size(), 2u);
    const TextImageElement* image = static_cast<const TextImageElement*>(found[1]->element.data());
    const int64_t id = static_cast<int64_t>(image->blockIndex) * 100000 + image->imageIndex;

    m_area->calls.clear();
    click(centre(*found[1]));
    EXPECT_EQ(m_area->calls.filter(QStringLiteral("showImagePreview:")),
              QStringList {QStringLiteral("showImagePreview:") + QString::number(id)});

    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    m_area->calls.clear();
    drag({centre(*found[0]), centre(*found[0]), centre(*found[1])});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(m_area->calls.filter(QRegularExpression(QStringLiteral("^show(SelectMenu|Translate):"))).isEmpty());
    EXPECT_FALSE(input().isSelecting());
}

// A chapter of one table between two paragraphs (`rows`: the table's rows).
std::string tableBook(const TempFolder& folder, const std::string& name, const std::string& rows)
{
    EpubMembers members = smallBook(1);
    setMember(members, "OEBPS/Text/ch1.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Table</title></head><body><p>Before the table.</p><table>"
                  + rows + "</table><p>After the table.</p></body></html>\n");
    return writeEpub(folder, name, members);
}

// Marks on the words of table cells, in both page modes (the parameter).
class ReaderServiceFinalTableTest : public ReaderServiceFinalTest, public ::testing::WithParamInterface<int32_t>
{
protected:
    // Calls `visit` with each cell of the spread's table rows, under the reader's lock, until it returns true.
    template<typename Visit>
    void visitSpreadCells(const Visit& visit)
    {
        QMutexLocker locker(&lock());
        TextPagePair* pair = input().getTextPagePair();
        for (const TextPage* page : {&pair->leftPage, &pair->rightPage}) {
            for (const QPointer<TextLine>& line : page->lines) {
                if (line.isNull() || line->table == nullptr) {
                    continue;
                }
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    if (visit(*cell)) {
                        return;
                    }
                }
            }
        }
    }

    // The areas of the first and the last character of the word `text` on a line of a table cell of the spread
    // (a character is an element); nulls when there is none.
    std::pair<QPointer<ElementArea>, QPointer<ElementArea>> cellWord(const std::string& text)
    {
        std::pair<QPointer<ElementArea>, QPointer<ElementArea>> found;
        visitSpreadCells([&](const TextTableCell& cell) {
            for (const std::vector<QPointer<ElementArea>>& cellLine : cell.lines) {
                for (std::size_t first = 0; first < cellLine.size(); ++first) {
                    std::string read;
                    for (std::size_t last = first; last < cellLine.size() && read.size() < text.size(); ++last) {
                        const QPointer<ElementArea>& area = cellLine[last];
                        if (area.isNull() || area->element.isNull() || area->element->getKind() != TextElement::kWord) {
                            break;
                        }
                        read += static_cast<const TextWordElement*>(area->element.data())->text;
                        if (read == text) {
                            found = {cellLine[first], area};
                            return true;
                        }
                    }
                }
            }
            return false;
        });
        return found;
    }

    // The rectangles the overlay of `record` paints on the spread.
    QVector<QRect> rectanglesOf(const Stress* record)
    {
        QMutexLocker locker(&lock());
        TextPagePair* pair = input().getTextPagePair();
        QVector<QRect> all;
        for (TextPage* page : {&pair->leftPage, &pair->rightPage}) {
            for (const QPointer<AbstractTextStressBase>& overlay : page->stresses) {
                if (!overlay.isNull() && overlay->getStress().data() == record) {
                    const std::optional<QVector<QRect>> placed = overlay->makeRectangles(page->lines);
                    all += placed.value_or(QVector<QRect>());
                }
            }
        }
        return all;
    }

    static bool covers(const QVector<QRect>& rectangles, const ElementArea& area)
    {
        return std::any_of(rectangles.begin(), rectangles.end(), [&area](const QRect& r) {
            return r.left() <= area.left && r.left() + r.width() >= area.right && r.top() < area.bottom
                && r.top() + r.height() > area.top;
        });
    }

    // A mark of `kind` over `first` to `last` (as stored: by position number), put into the store and on the
    // spread.
    QPointer<Stress> mark(int32_t kind, int64_t first, int64_t last)
    {
        QPointer<Stress> record = new Stress;
        record->stressType = kind;
        record->setStartNumber(first);
        record->setEndNumber(last);
        QMutexLocker locker(&lock());
        input().getStressService()->addTextStress(record);
        return record;
    }

    // The cells of the spread's table rows by their text: left edge and width.
    std::map<std::string, std::pair<int32_t, int32_t>> spreadCells()
    {
        std::map<std::string, std::pair<int32_t, int32_t>> cells;
        visitSpreadCells([&](const TextTableCell& cell) {
            std::string text;
            for (const std::vector<QPointer<ElementArea>>& cellLine : cell.lines) {
                for (const QPointer<ElementArea>& area : cellLine) {
                    if (!area.isNull() && !area->element.isNull() && area->element->getKind() == TextElement::kWord) {
                        text += static_cast<const TextWordElement*>(area->element.data())->text;
                    }
                }
            }
            if (!text.empty()) {
                cells[text] = {cell.x, cell.width};
            }
            return false;
        });
        return cells;
    }

    // Opens a book of one chapter whose body is `body`.
    void openChapter(const std::string& name, const std::string& body)
    {
        EpubMembers members = smallBook(1);
        setMember(members, "OEBPS/Text/ch1.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Table</title></head><body>"
                      + body + "</body></html>\n");
        open(writeEpub(m_folder, name, members), GetParam(), areaSize(700, 900));
    }

    QSize areaSize(int32_t pageWidth, int32_t height) const
    {
        return QSize(GetParam() == 2 ? 2 * pageWidth : pageWidth, height);
    }
};

TEST_P(ReaderServiceFinalTableTest, AWordInACellIsHitSelectedHighlightedAndMarkedAsASearchHit)
{
    const std::string book
        = tableBook(m_folder, "table.epub", "<tr><td>alpha beta</td><td>gamma delta</td><td>zeta</td></tr>");
    open(book, GetParam(), areaSize(700, 900));
    const auto gamma = cellWord("gamma");
    const auto delta = cellWord("delta");
    const auto zeta = cellWord("zeta");
    ASSERT_FALSE(gamma.first.isNull());
    ASSERT_FALSE(delta.first.isNull());
    ASSERT_FALSE(zeta.first.isNull());
    const int64_t gammaNumber = gamma.first->getCurrentNumber();
    const int64_t gammaEnd = gamma.second->getCurrentNumber();
    const int64_t deltaEnd = delta.second->getCurrentNumber();
    {
        QMutexLocker locker(&lock());
        EXPECT_EQ(input().getTextPagePair()->findArea(gammaNumber).data(), gamma.first.data());
        EXPECT_EQ(input().getElementAreaAt(true, centre(*delta.first)).data(), delta.first.data());
    }

    // A drag over the word selects it.
    drag({centre(*gamma.first), centre(*gamma.second)});
    ASSERT_TRUE(selection().has_value());
    EXPECT_EQ(*selection(), std::make_pair(gammaNumber, gammaEnd));
    EXPECT_EQ(selectedText(), QStringLiteral("gamma"));

    // A background highlight, an underline and a wavy line over the two words paint on them.
    const QImage plain = m_area->paint();
    for (const int32_t kind : {3, 2, 10}) {
        SCOPED_TRACE(kind);
        const QPointer<Stress> record = mark(kind, gammaNumber, deltaEnd);
        const QVector<QRect> placed = rectanglesOf(record.data());
        EXPECT_TRUE(covers(placed, *gamma.first));
        EXPECT_TRUE(covers(placed, *delta.second));
        const QImage marked = m_area->paint();
        int changed = 0;
        for (const QRect& r : placed) {
            for (int y = r.top(); y <= r.bottom() + 2; ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    changed += plain.valid(x, y) && plain.pixel(x, y) != marked.pixel(x, y) ? 1 : 0;
                }
            }
        }
        EXPECT_GT(changed, 0) << "the mark is painted on the words";
        QMutexLocker locker(&lock());
        input().getStressService()->deleteStressFromMemory(record);
        delete record.data(); // the store leaves the record to its caller
    }

    // A search hit on a word of the last cell is marked once the spread is laid out again.
    Stress* hit = new Stress;
    hit->stressType = 12;
    hit->setStartNumber(zeta.first->getCurrentNumber());
    hit->setEndNumber(zeta.second->getCurrentNumber());
    {
        QMutexLocker locker(&lock());
        input().getStressService()->addSearchResultStress(hit);
        input().preparePageByPageIndex();
    }
    const auto zetaAgain = cellWord("zeta");
    ASSERT_FALSE(zetaAgain.first.isNull());
    EXPECT_TRUE(covers(rectanglesOf(hit), *zetaAgain.first));
    EXPECT_TRUE(covers(rectanglesOf(hit), *zetaAgain.second));

    // After a restart the highlight stored by position numbers paints on the cell's words again.
    m_area->closeReaderWindow();
    m_area.reset();
    open(book, GetParam(), areaSize(700, 900));
    const auto reopened = cellWord("gamma");
    ASSERT_FALSE(reopened.first.isNull());
    const QPointer<Stress> stored = mark(3, gammaNumber, deltaEnd);
    EXPECT_TRUE(covers(rectanglesOf(stored.data()), *reopened.first));
}

TEST_P(ReaderServiceFinalTableTest, AWordInALaterCellOfARowCutOverPagesOpensThePageThatShowsIt)
{
    std::string first;
    std::string second;
    for (int i = 0; i < 120; ++i) {
        first += "a" + std::to_string(i) + " ";
        second += "b" + std::to_string(i) + " ";
    }
    open(tableBook(m_folder, "tall.epub", "<tr><td>" + first + "</td><td>" + second + "</td></tr>"), GetParam(),
         areaSize(400, 500));
    int32_t pages = 0;
    {
        QMutexLocker locker(&lock());
        pages = input().getParseFinishData()->getTotalPageCount();
    }
    // The last word of the second cell on every page that shows a part of the row, with that page.
    std::map<int64_t, std::pair<int32_t, int32_t>> shown; // number -> (block, page)
    for (int32_t page = 1; page <= pages; ++page) {
        m_area->entryPageByPageIndex(page);
        QMutexLocker locker(&lock());
        TextPagePair* pair = input().getTextPagePair();
        const PageIndexRecord& record = *input().getPageIndexRecord();
        const std::pair<const TextPage*, PageAddress> sides[]
            = {{&pair->leftPage, record.firstPage}, {&pair->rightPage, record.secondPage}};
        for (const auto& side : sides) {
            for (const QPointer<TextLine>& line : side.first->lines) {
                if (line.isNull() || line->table == nullptr || line->table->cells.size() < 2) {
                    continue;
                }
                for (const std::vector<QPointer<ElementArea>>& cellLine : line->table->cells[1]->lines) {
                    for (const QPointer<ElementArea>& area : cellLine) {
                        if (!area.isNull()) {
                            shown[area->getCurrentNumber()] = {side.second.blockIndex, side.second.pageIndex};
                        }
                    }
                }
            }
        }
    }
    // Only the last of each page's words of the second cell.
    std::map<std::pair<int32_t, int32_t>, int64_t> lastOnPage;
    for (const auto& entry : shown) {
        lastOnPage[entry.second] = entry.first;
    }
    ASSERT_GE(lastOnPage.size(), 3u) << "the row is cut over pages";
    for (const auto& entry : lastOnPage) {
        const int64_t number = entry.second;
        SCOPED_TRACE(number);
        m_area->entryPageByPageIndex(1);
        Stress* hit = new Stress;
        hit->stressType = 12;
        hit->setStartNumber(number);
        hit->setEndNumber(number);
        {
            QMutexLocker locker(&lock());
            input().getStressService()->clearSearchResultStress();
            input().getStressService()->addSearchResultStress(hit);
            ASSERT_TRUE(input().entryPageByNumber(number));
            const TextPagePair* pair = input().getTextPagePair();
            const PageIndexRecord& record = *input().getPageIndexRecord();
            const PageAddress page(entry.first.first, entry.first.second);
            EXPECT_TRUE(record.firstPage == page || (GetParam() == 2 && record.secondPage == page))
                << "the word was shown on page " << page.pageIndex << ", opened " << record.firstPage.pageIndex;
            EXPECT_FALSE(pair->findArea(number).isNull()) << "the spread shows the word";
        }
        const QPointer<ElementArea> area = [&]() {
            QMutexLocker locker(&lock());
            return input().getTextPagePair()->findArea(number);
        }();
        if (!area.isNull()) {
            EXPECT_TRUE(covers(rectanglesOf(hit), *area)) << "the search hit is marked";
        }
    }
}

// Links before a one-row table cut over pages into targets deep in its later cells (a span in the second cell, a
// paragraph in the third): followed from the note popup, and through the page of the target's address (as the
// contents and the other links go), they open a spread that shows the target.
// The words of a row cut over pages, its first part under the paragraph before it: each word of each cell is
// found on the page that shows it by its number (as a mark, a note or a reading position is), in the book as
// opened and after the page's size and the text size change in the open reading area (the book laid out again).
TEST_P(ReaderServiceFinalTableTest, TheWordsOfACutRowAreFoundOnTheirPagesAfterTheAreaOrTheTextSizeChanges)
{
    std::string first;
    std::string second;
    for (int i = 0; i < 120; ++i) {
        first += "a" + std::to_string(i) + " ";
        second += "b" + std::to_string(i) + " ";
    }
    open(tableBook(m_folder, "tall.epub",
                   "<tr><td>" + first + "</td><td>" + second + "</td></tr><tr><td>" + second + "</td><td>" + first
                       + "</td></tr>"),
         GetParam(), areaSize(400, 500));
    struct Change
    {
        QSize page; // invalid: as opened
        int32_t textSize; // 0: as it is
    };
    for (const Change& change : {Change {QSize(), 0}, Change {QSize(300, 420), 0}, Change {QSize(400, 300), 30},
                                 Change {QSize(520, 380), 14}}) {
        SCOPED_TRACE(std::to_string(change.page.width()) + "x" + std::to_string(change.page.height()) + " at "
                     + std::to_string(change.textSize));
        if (change.page.isValid()) {
            const int32_t reported = m_area->pagesReported();
            config().setReaderAreaSize(change.page);
            if (change.textSize > 0) {
                config().setTextSize(change.textSize);
            }
            m_area->startChangeConfig(0);
            ASSERT_TRUE(m_area->waitForPages(reported + 1));
            ASSERT_TRUE(m_area->waitForParseTask());
        }
        int32_t pages = 0;
        {
            QMutexLocker locker(&lock());
            pages = input().getParseFinishData()->getTotalPageCount();
        }
        // The first and the last word of each cell on each page, with the page (from 1) that shows it; every word
        // of the rows shows once, inside its page.
        std::map<int64_t, int32_t> shown;
        std::map<int64_t, int32_t> times;
        int32_t pastBottom = 0; // words shown past their page's bottom
        int32_t firstPastBottom = 0;
        for (int32_t page = 1; page <= pages; ++page) {
            m_area->entryPageByPageIndex(page);
            QMutexLocker locker(&lock());
            const TextPage& left = input().getTextPagePair()->leftPage;
            const int32_t bottom = geometry().upDownSpace + geometry().readHeight;
            for (const QPointer<TextLine>& line : left.lines) {
                if (line.isNull() || line->table == nullptr) {
                    continue;
                }
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    std::vector<int64_t> numbers;
                    for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                        for (const QPointer<ElementArea>& area : cellLine) {
                            if (!area.isNull()) {
                                numbers.push_back(area->getCurrentNumber());
                                const bool word = !area->element.isNull()
                                    && area->element->getKind() == TextElement::kWord
                                    && static_cast<const TextWordElement*>(area->element.data())->text != " ";
                                times[area->getCurrentNumber()] += word ? 1 : 0;
                                if (area->bottom > bottom && pastBottom++ == 0) {
                                    firstPastBottom = page;
                                }
                            }
                        }
                    }
                    if (!numbers.empty()) {
                        shown.emplace(numbers.front(), page);
                        shown.emplace(numbers.back(), page);
                    }
                }
            }
        }
        ASSERT_GE(shown.size(), 8u) << "the rows are cut over pages";
        EXPECT_EQ(pastBottom, 0) << "words past the bottom of their page, the first on page " << firstPastBottom;
        // (Each letter and digit is an element of its own; each cell holds the letters of `first` or `second`.)
        const auto letters = std::count_if(first.begin(), first.end(), [](char c) { return c != ' '; })
            + std::count_if(second.begin(), second.end(), [](char c) { return c != ' '; });
        EXPECT_EQ(std::count_if(times.begin(), times.end(), [](const auto& word) { return word.second == 1; }),
                  2 * letters)
            << "letters shown once";
        EXPECT_EQ(std::count_if(times.begin(), times.end(), [](const auto& word) { return word.second > 1; }), 0)
            << "letters shown more than once";
        for (const auto& [number, page] : shown) {
            m_area->entryPageByPageIndex(1);
            QMutexLocker locker(&lock());
            ASSERT_TRUE(input().entryPageByNumber(number));
            Position at;
            at.setCurrentNumber(number);
            EXPECT_FALSE(input().getTextPagePair()->findArea(number).isNull())
                << "element " << at.getElementIndex() << " of paragraph " << at.getParagraphIndex()
                << " shown on page " << page;
        }
    }
}

TEST_P(ReaderServiceFinalTableTest, ALinkIntoALaterCellOfARowCutOverPagesOpensThePageThatShowsItsTarget)
{
    std::string first;
    std::string second;
    std::string third;
    for (int i = 0; i < 240; ++i) {
        first += "a" + std::to_string(i) + " ";
    }
    // (Deep enough to lie past the first spread, which shows the row's first two parts.)
    for (int i = 0; i < 160; ++i) {
        second += (i == 120 ? "<span id=\"x\">MARK</span> " : "") + std::string("b") + std::to_string(i) + " ";
    }
    for (int i = 0; i < 140; ++i) {
        third += "c" + std::to_string(i) + " ";
    }
    third = "<p>" + third + "</p><p id=\"y\">TARGET";
    for (int i = 140; i < 150; ++i) {
        third += " c" + std::to_string(i);
    }
    third += "</p>";
    EpubMembers members = smallBook(1);
    setMember(members, "OEBPS/Text/ch1.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Table</title></head><body><p>To <a href=\"ch1.xhtml#x\">mark</a> or <a href=\"ch1.xhtml#y\">"
              "target</a>.</p><table><tr><td>"
                  + first + "</td><td>" + second + "</td><td>" + third
                  + "</td></tr></table><p>After the table.</p></body></html>\n");
    open(writeEpub(m_folder, "linked.epub", members), GetParam(), areaSize(400, 500));
    int32_t pages = 0;
    {
        QMutexLocker locker(&lock());
        pages = input().getParseFinishData()->getTotalPageCount();
    }
    struct Case
    {
        const char* target;
        const char* fragment;
    };
    for (const Case& c : {Case {"MARK", "#x"}, Case {"TARGET", "#y"}}) {
        SCOPED_TRACE(c.target);
        // The page (from 1) that shows the target: not on the first spread.
        int32_t shownOn = 0;
        for (int32_t page = 1; page <= pages && shownOn == 0; page += GetParam()) {
            m_area->entryPageByPageIndex(page);
            shownOn = cellWord(c.target).first.isNull() ? 0 : page;
        }
        ASSERT_GT(shownOn, GetParam()) << "the target lies on a later part of the row";

        // The link's area on the first page (areas are made anew with each spread).
        const auto findLink = [this, &c]() {
            m_area->entryPageByPageIndex(1);
            return findArea([this, &c](const ElementArea& a) {
                if (a.element->getKind() != TextElement::kWord) {
                    return false;
                }
                const QPointer<TextHyperlink>& to = static_cast<const TextWordElement*>(a.element.data())->link;
                const std::string address = to.isNull()
                    ? std::string()
                    : input().getParseFinishData()->getHyperlinkAddress(to->blockIndex, to->linkNumber);
                return address.size() > 2 && address.compare(address.size() - 2, 2, c.fragment) == 0;
            });
        };
        QPointer<ElementArea> link = findLink();
        ASSERT_FALSE(link.isNull());
        std::string address;
        {
            QMutexLocker locker(&lock());
            const QPointer<TextHyperlink>& hyperlink = static_cast<const TextWordElement*>(link->element.data())->link;
            address = input().getParseFinishData()->getHyperlinkAddress(hyperlink->blockIndex, hyperlink->linkNumber);
        }

        // Through the page of the target's address.
        std::optional<PageAddress> page;
        int32_t number = 0;
        {
            QMutexLocker locker(&lock());
            page = input().getParseFinishData()->getPageIndexByAddress(address);
            ASSERT_TRUE(page.has_value());
            number = input().getParseFinishData()->getGlobalPageIndex(*page);
        }
        m_area->entryPageByPageIndex(number);
        EXPECT_FALSE(cellWord(c.target).first.isNull()) << "shown on page " << shownOn << ", opened " << number;

        // From the note popup the link opens.
        link = findLink();
        ASSERT_FALSE(link.isNull());
        m_area->calls.clear();
        click(centre(*link));
        ASSERT_FALSE(m_area->calls.filter(QStringLiteral("showNotes:")).isEmpty()) << "a note reference";
        ASSERT_FALSE(link.isNull());
        input().getHyperlinkService()->gotoHyperLink(static_cast<const TextWordElement*>(link->element.data())->link,
                                                     link);
        EXPECT_FALSE(cellWord(c.target).first.isNull()) << "shown on page " << shownOn;
    }
}

// A double click on a wide character in a cell selects the paragraph it stands in within its cell (the row is one
// paragraph of the text model), in a short row and in a row cut over pages, the cell's parts off the spread too.
TEST_P(ReaderServiceFinalTableTest, DoubleClickingAWideCharacterInACellSelectsItsParagraphInTheCellOnly)
{
    open(
        tableBook(m_folder, "wide.epub", "<tr><td>甲乙丙丁</td><td>天地玄黄<p>宇宙洪荒</p></td><td>日月盈昃</td></tr>"),
        GetParam(), areaSize(700, 900));
    struct Case
    {
        const char* clicked;
        const char* selected;
    };
    const std::vector<Case> cases = {
        {"乙", "甲乙丙丁"}, // the first cell
        {"地", "天地玄黄"}, // a cell's text before a paragraph in it
        {"洪", "宇宙洪荒"}, // that paragraph
        {"月", "日月盈昃"}, // the last cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        const auto clicked = cellWord(c.clicked);
        const auto whole = cellWord(c.selected);
        ASSERT_FALSE(clicked.first.isNull());
        ASSERT_FALSE(whole.first.isNull());
        input().mouseDoubleClickEvent(centre(*clicked.first).x(), centre(*clicked.first).y());
        ASSERT_TRUE(selection().has_value());
        EXPECT_EQ(*selection(), std::make_pair(whole.first->getCurrentNumber(), whole.second->getCurrentNumber()));
        EXPECT_EQ(selectedText().toStdString(), c.selected);
    }

    // A row cut over pages: a character of the first cell on a page that shows neither end of the cell.
    std::string first = "甲乙";
    for (int i = 0; i < 100; ++i) {
        first += "天地玄黄";
    }
    first += "尾末";
    m_area->closeReaderWindow();
    m_area.reset();
    open(tableBook(m_folder, "tallwide.epub", "<tr><td>" + first + "</td><td>子丑</td></tr>"), GetParam(),
         areaSize(400, 500));
    int32_t pages = 0;
    {
        QMutexLocker locker(&lock());
        pages = input().getParseFinishData()->getTotalPageCount();
    }
    int64_t cellStart = -1;
    int64_t cellEnd = -1;
    int32_t middle = 0;
    for (int32_t page = 1; page <= pages; page += GetParam()) {
        m_area->entryPageByPageIndex(page);
        const auto start = cellWord("甲乙");
        const auto end = cellWord("尾末");
        if (!start.first.isNull()) {
            cellStart = start.first->getCurrentNumber();
        }
        if (!end.second.isNull()) {
            cellEnd = end.second->getCurrentNumber();
        }
        if (middle == 0 && start.first.isNull() && end.first.isNull() && !cellWord("天地玄黄").first.isNull()) {
            middle = page;
        }
    }
    ASSERT_GE(cellStart, 0);
    ASSERT_GE(cellEnd, 0);
    ASSERT_GT(middle, 0) << "a spread shows only a middle part of the first cell";
    m_area->entryPageByPageIndex(middle);
    const auto clicked = cellWord("玄");
    ASSERT_FALSE(clicked.first.isNull());
    input().mouseDoubleClickEvent(centre(*clicked.first).x(), centre(*clicked.first).y());
    ASSERT_TRUE(selection().has_value());
    EXPECT_EQ(*selection(), std::make_pair(cellStart, cellEnd)) << "the whole first cell, not the row";
}

// A table inside a cell of a table indented for a list item stands within its cell's column: from the cell's
// left edge to its right one.
TEST_P(ReaderServiceFinalTableTest, ATableInACellOfATableInAListItemStandsInItsCellsColumn)
{
    EpubMembers members = smallBook(1);
    setMember(members, "OEBPS/Text/ch1.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Table</title></head><body><ol><li>First item<table><tr><td>alpha</td><td>beta<table><tr>"
              "<td>inner</td><td>cell</td></tr></table>gamma</td></tr></table></li><li>Second item<table><tr><td>one"
              "<table><tr><td>deep</td></tr></table>more</td><td>two</td><td>three</td></tr></table></li></ol>"
              "<p>After the list.</p></body></html>\n");
    open(writeEpub(m_folder, "inner.epub", members), GetParam(), areaSize(700, 900));
    std::map<std::string, std::pair<int32_t, int32_t>> cells = spreadCells();
    struct Case
    {
        const char* outer;
        const char* inner;
    };
    for (const Case& c : {Case {"beta", "inner"}, Case {"beta", "cell"}, Case {"one", "deep"}}) {
        SCOPED_TRACE(c.inner);
        ASSERT_EQ(cells.count(c.outer), 1u);
        ASSERT_EQ(cells.count(c.inner), 1u);
        const auto outer = cells[c.outer];
        const auto inner = cells[c.inner];
        EXPECT_GE(inner.first, outer.first) << "the inner table starts in its cell's column";
        EXPECT_LE(inner.first + inner.second, outer.first + outer.second + 1)
            << "and ends in it (but for a pixel of a share cut short)";
    }
    // The inner tables take their cells' whole columns (but for the pixels of shares cut short).
    EXPECT_NEAR(cells["inner"].first, cells["beta"].first, 1);
    EXPECT_NEAR(cells["cell"].first + cells["cell"].second, cells["beta"].first + cells["beta"].second, 2);
    EXPECT_NEAR(cells["deep"].first, cells["one"].first, 1);
}

// A table inside a cell of a table whose cells set their own widths (in CSS and by a width attribute) stands in
// its cell's real width, and its own columns take their widths of it.
TEST_P(ReaderServiceFinalTableTest, ATableInACellOfATableWithSetWidthsStandsInTheCellsRealWidth)
{
    openChapter("widths.epub",
                "<p>Before.</p><table><tr><td style=\"width: 20%\">alpha</td><td>beta</td><td width=\"30%\">zeta</td>"
                "</tr><tr><td>one</td><td>two<table><tr><td style=\"width: 25%\">inner</td><td>cell</td></tr></table>"
                "three</td><td>four</td></tr></table><p>After.</p>");
    std::map<std::string, std::pair<int32_t, int32_t>> cells = spreadCells();
    for (const char* text : {"alpha", "beta", "zeta", "two", "inner", "cell"}) {
        ASSERT_EQ(cells.count(text), 1u) << text;
    }
    const auto alpha = cells["alpha"];
    const auto beta = cells["beta"];
    const auto zeta = cells["zeta"];
    // The outer columns: 20%, the rest, 30% (of the same table width).
    EXPECT_NEAR(alpha.second * 3, zeta.second * 2, 6) << "the width attribute sets the third column's width";
    EXPECT_NEAR(beta.second * 3, zeta.second * 5, 6);
    EXPECT_NEAR(beta.first, alpha.first + alpha.second, 1);
    EXPECT_EQ(cells["two"], beta);
    // The inner table: from the middle column's left edge to its right one, its first column a quarter of it.
    EXPECT_NEAR(cells["inner"].first, beta.first, 1);
    EXPECT_NEAR(cells["cell"].first + cells["cell"].second, beta.first + beta.second, 2);
    EXPECT_NEAR(cells["inner"].second * 4, beta.second, 4);
}

// The widths a table's col and colgroup elements set (in CSS and by width attributes, with a span) are its columns'
// widths where the cells set none; a cell's own width wins. Widths set past the table's in all are scaled down: the
// row ends at the text's right edge.
TEST_P(ReaderServiceFinalTableTest, ColumnElementsSetTheColumnsWidthsAndWidthsOverTheTablesFit)
{
    openChapter(
        "columns.epub",
        "<p>Before.</p><table><colgroup><col width=\"20%\"/><col style=\"width: 50%\"/></colgroup>"
        "<col span=\"2\" width=\"10%\"/><tr><td>alpha</td><td>beta</td><td>gamma</td><td width=\"20%\">delta"
        "</td></tr></table><p>Between.</p><table><tr><td style=\"width: 60%\">one</td><td width=\"70%\">two</td>"
        "</tr></table><p>After.</p>");
    std::map<std::string, std::pair<int32_t, int32_t>> cells = spreadCells();
    for (const char* text : {"alpha", "beta", "gamma", "delta", "one", "two"}) {
        ASSERT_EQ(cells.count(text), 1u) << text;
    }
    // 20%, 50%, 10% from the cols, and the last cell's own 20%: the table's width in all.
    const int32_t width = cells["delta"].first + cells["delta"].second - cells["alpha"].first;
    EXPECT_NEAR(cells["alpha"].second * 5, width, 5);
    EXPECT_NEAR(cells["beta"].second * 2, width, 2);
    EXPECT_NEAR(cells["gamma"].second * 10, width, 10);
    EXPECT_NEAR(cells["delta"].second * 5, width, 5);
    // 60% and 70%: scaled down in proportion to fill the same width, no more.
    EXPECT_EQ(cells["one"].first, cells["alpha"].first);
    EXPECT_NEAR(cells["two"].first + cells["two"].second, cells["alpha"].first + width, 2)
        << "the row ends at the text's right edge";
    EXPECT_NEAR(cells["one"].second * 7, cells["two"].second * 6, 7);
}

// A table in a cell of an outer table's first row cuts that row before its later cells are read: they still
// take their set widths, and the cell holding the inner table keeps its width above and below it.
TEST_P(ReaderServiceFinalTableTest, ATableInTheFirstRowLeavesTheCellsAfterItTheirWidths)
{
    openChapter("firstrow.epub",
                "<p>Before.</p><table><tr><td style=\"width: 20%\">alpha</td><td>beta<table><tr><td>inner</td>"
                "<td>cell</td></tr></table>gamma</td><td style=\"width: 50%\">zeta</td></tr><tr><td>one</td>"
                "<td>two</td><td>four</td></tr></table><p>After.</p>");
    std::map<std::string, std::pair<int32_t, int32_t>> cells = spreadCells();
    for (const char* text : {"alpha", "beta", "gamma", "zeta", "inner", "cell", "two", "four"}) {
        ASSERT_EQ(cells.count(text), 1u) << text;
    }
    const auto alpha = cells["alpha"];
    const auto beta = cells["beta"];
    const auto zeta = cells["zeta"];
    // Columns of 20%, 30% and 50%.
    EXPECT_NEAR(alpha.second * 5, zeta.second * 2, 5);
    EXPECT_NEAR(beta.second * 5, zeta.second * 3, 5) << "the cell holding the inner table above it";
    EXPECT_EQ(cells["gamma"], beta) << "and below it";
    EXPECT_EQ(cells["two"], beta);
    EXPECT_EQ(cells["four"], zeta);
    EXPECT_NEAR(cells["inner"].first, beta.first, 1);
    EXPECT_NEAR(cells["cell"].first + cells["cell"].second, beta.first + beta.second, 2);
}

// A table inside the cell of a table of one column, the outer table indented for a list item, stands in that
// cell: at the item's indent, as wide as the outer table.
TEST_P(ReaderServiceFinalTableTest, ATableInTheCellOfAOneColumnTableStandsInThatCell)
{
    openChapter("onecolumn.epub",
                "<ol><li>First item<table><tr><td>alpha</td></tr><tr><td>beta<table><tr><td>inner</td><td>cell</td>"
                "</tr></table>gamma</td></tr></table></li></ol><p>After the list.</p>");
    std::map<std::string, std::pair<int32_t, int32_t>> cells = spreadCells();
    for (const char* text : {"alpha", "inner", "cell"}) {
        ASSERT_EQ(cells.count(text), 1u) << text;
    }
    const auto alpha = cells["alpha"];
    EXPECT_NEAR(cells["inner"].first, alpha.first, 1);
    EXPECT_NEAR(cells["cell"].first + cells["cell"].second, alpha.first + alpha.second, 2);
}

// A table after a table that holds one in a cell, in the same chapter, is a table of its own: it stands at the
// text area's edges, whatever margins its CSS asks for, not in a cell of the table before.
TEST_P(ReaderServiceFinalTableTest, ATableAfterANestedOneStandsAtTheTextEdges)
{
    openChapter("later.epub",
                "<table><tr><td>alpha</td><td>beta<table><tr><td>inner</td><td>cell</td></tr></table>gamma</td>"
                "<td>zeta</td></tr></table><p>Between.</p><table style=\"margin-left: 20%; margin-right: 10%\">"
                "<tr><td>later</td><td>table</td></tr></table><p>After.</p>");
    std::map<std::string, std::pair<int32_t, int32_t>> cells = spreadCells();
    for (const char* text : {"alpha", "zeta", "inner", "later", "table"}) {
        ASSERT_EQ(cells.count(text), 1u) << text;
    }
    const auto alpha = cells["alpha"];
    const auto zeta = cells["zeta"];
    EXPECT_EQ(cells["later"].first, alpha.first) << "the later table starts at the text's left edge";
    EXPECT_NEAR(cells["table"].first + cells["table"].second, zeta.first + zeta.second, 2)
        << "and ends at its right edge";
    EXPECT_NEAR(cells["later"].second, cells["table"].second, 1);
}

INSTANTIATE_TEST_SUITE_P(PageModes, ReaderServiceFinalTableTest, ::testing::Values(1, 2));

// The live areas of cell `cell` of the table rows of `page`, in reading order.
std::vector<QPointer<ElementArea>> cellAreas(const TextPage& page, std::size_t cell)
{
    std::vector<QPointer<ElementArea>> areas;
    for (const QPointer<TextLine>& line : page.lines) {
        if (line.isNull() || line->table == nullptr || line->table->cells.size() <= cell) {
            continue;
        }
        for (const std::vector<QPointer<ElementArea>>& cellLine : line->table->cells[cell]->lines) {
            for (const QPointer<ElementArea>& area : cellLine) {
                if (!area.isNull()) {
                    areas.push_back(area);
                }
            }
        }
    }
    return areas;
}

// A tall row of two cells, cut over pages, between two paragraphs.
std::string tallRowBook(const TempFolder& folder)
{
    std::string first;
    std::string second;
    for (int i = 0; i < 120; ++i) {
        first += "a" + std::to_string(i) + " ";
        second += "b" + std::to_string(i) + " ";
    }
    return tableBook(folder, "tall.epub", "<tr><td>" + first + "</td><td>" + second + "</td></tr>");
}

// In two-page mode, a bookmark of the right page, which goes on with the first cell of a row cut over pages, is
// not the left page's, though the left page's second cell shows elements after the right page's start.
TEST_F(ReaderServiceFinalTest, ABookmarkOfTheRightPageGoingOnInACutRowIsNotTheLeftPagesToo)
{
    open(tallRowBook(m_folder), 2, QSize(800, 500));
    int32_t pages = 0;
    {
        QMutexLocker locker(&lock());
        pages = input().getParseFinishData()->getTotalPageCount();
    }
    std::optional<Position> rightStart;
    for (int32_t page = 1; page <= pages && !rightStart.has_value(); ++page) {
        m_area->entryPageByPageIndex(page);
        QMutexLocker locker(&lock());
        const TextPagePair* pair = input().getTextPagePair();
        if (!cellAreas(pair->leftPage, 1).empty() && !cellAreas(pair->rightPage, 0).empty()
            && pair->leftPage.shownEnd() > pair->rightPage.startPosition) {
            rightStart = pair->rightPage.startPosition;
        }
    }
    ASSERT_TRUE(rightStart.has_value()) << "a spread shows the second cell past the left page's end";
    QPointer<Stress> bookmark = new Stress;
    bookmark->stressType = 1;
    bookmark->startPosition = *rightStart;
    bookmark->endPosition = *rightStart;
    QMutexLocker locker(&lock());
    StressServiceImpl* store = input().getStressService();
    store->addTextStress(bookmark);
    EXPECT_TRUE(store->hasPageBookMark(0)) << "the right page's";
    EXPECT_FALSE(store->hasPageBookMark(1)) << "not the left page's, when put on the spread";
    input().preparePageByPageIndex();
    EXPECT_TRUE(store->hasPageBookMark(0));
    EXPECT_FALSE(store->hasPageBookMark(1)) << "not the left page's, when the spread is laid out again";
    store->deleteStressFromMemory(bookmark);
    delete bookmark.data(); // the store leaves the record to its caller
}

// In two-page mode, a drag from the second cell of a row cut over pages on the left page to its first cell going
// on on the right page selects the range between the two words in the elements' order (the second cell's words
// come after the first cell's): a selection ending before it starts would select nothing.
TEST_F(ReaderServiceFinalTest, ADragOverTheGutterInACutRowSelectsInTheElementsOrder)
{
    open(tallRowBook(m_folder), 2, QSize(800, 500));
    int32_t pages = 0;
    {
        QMutexLocker locker(&lock());
        pages = input().getParseFinishData()->getTotalPageCount();
    }
    QPointer<ElementArea> from;
    QPointer<ElementArea> to;
    for (int32_t page = 1; page <= pages && from.isNull(); ++page) {
        m_area->entryPageByPageIndex(page);
        QMutexLocker locker(&lock());
        const TextPagePair* pair = input().getTextPagePair();
        const std::vector<QPointer<ElementArea>> left = cellAreas(pair->leftPage, 1);
        const std::vector<QPointer<ElementArea>> right = cellAreas(pair->rightPage, 0);
        if (!left.empty() && !right.empty()) {
            from = left.back();
            to = right.front();
        }
    }
    ASSERT_FALSE(from.isNull()) << "a spread shows the second cell on the left and the first on the right";
    const int64_t fromNumber = from->getCurrentNumber();
    const int64_t toNumber = to->getCurrentNumber();
    ASSERT_LT(toNumber, fromNumber);
    drag({centre(*from), centre(*to)});
    ASSERT_TRUE(selection().has_value());
    EXPECT_EQ(*selection(), std::make_pair(toNumber, fromNumber));
    EXPECT_FALSE(selectedText().isEmpty());
}

} // namespace

namespace {

// A page showing only a part of a row cut over pages can be bookmarked: the mark starts at the page's start, on
// the first line of a cell the page shows.
TEST_F(ReaderServiceFinalTest, APageShowingOnlyAPartOfACutRowCanBeBookmarked)
{
    open(tallRowBook(m_folder), 1, QSize(400, 500));
    int32_t pages = 0;
    {
        QMutexLocker locker(&lock());
        pages = input().getParseFinishData()->getTotalPageCount();
    }
    // The first page that goes on with the row and shows nothing else.
    bool found = false;
    for (int32_t at = 1; at <= pages && !found; ++at) {
        m_area->entryPageByPageIndex(at);
        QMutexLocker locker(&lock());
        const TextPage& shown = input().getTextPagePair()->leftPage;
        found = shown.lines.size() == 1 && !shown.lines.front().isNull() && shown.lines.front()->table != nullptr
            && shown.startPosition.getElementIndex() > 0;
    }
    ASSERT_TRUE(found) << "a page shows only a part of the row";
    QMutexLocker locker(&lock());
    const TextPage& page = input().getTextPagePair()->leftPage;
    const std::unique_ptr<Stress> made(input().getStressService()->makePageBookMark(1).data());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->startPosition, page.startPosition);
    EXPECT_FALSE(made->content.empty());
}

} // namespace
