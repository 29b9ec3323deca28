/*
 * Exercises the book search panel over a real plain-text book opened in a headless reading area.
 * The English translation is installed once for the whole suite, so status texts can be compared.
 * SetUp opens the book, waits for its first page and its parse task, builds the panel in a 300 px
 * column and sends message boxes to a recorder that answers with m_answer. Tests drive the panel
 * through its input and runSeach, wait for its Finished state, and check the history and its six
 * chips, search ids and thread counts, result rows and their jumps, theme colours, and the
 * question asked on hiding. Searches run on worker threads, so the tests also check that those
 * threads are stopped and joined before the reading area goes.
 */
#include "qtreader/src/page/ui/SeachTextUIService.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/ButtonIconText2.h"
#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/Stress.h"
#include "tests/support/HeadlessReadingArea.h"
#include "tests/support/TestFiles.h"

namespace {

// In the text book: three times in the whole book, twice on its first page, hundreds of times.
const QString kThreeHits = QStringLiteral("丹凤眼");
// Row and result counts in the tests depend on these hits in this book.
const QString kFirstPageHit = QStringLiteral("长江");
const QString kManyHits = QStringLiteral("吕布");

class SeachTextUIServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        AppResourceService::initResources();
        // Kept for the whole suite and removed before it is deleted in TearDownTestSuite.
        s_english = new QTranslator();
        ASSERT_TRUE(s_english->load(QStringLiteral(":/language/language/lang_English.qm")));
        QCoreApplication::installTranslator(s_english);
    }
    static void TearDownTestSuite()
    {
        QCoreApplication::removeTranslator(s_english);
        delete s_english;
        s_english = nullptr;
    }

    void SetUp() override
    {
        // The book is copied into the temporary folder, and the reader's data folder is created
        // there too, so each test starts from fresh files.
        m_area = std::make_unique<HeadlessReadingArea>(m_folder.copyTestBook("txt/sanguo-utf8.txt"),
                                                       QString::fromStdString(m_folder.filePath("data")), 1,
                                                       QSize(800, 600));
        m_area->openBook();
        // If no page arrives, the test fails with the reading area's open error.
        ASSERT_TRUE(m_area->waitForPages(1)) << m_area->openError();
        ASSERT_TRUE(m_area->waitForParseTask());
        m_column.setFixedWidth(300);
        m_panel = std::make_unique<SearchTextUIService>(m_area.get(), nullptr, &m_area->popups(), m_area->readService(),
                                                        &m_column, nullptr);
        // Records each box as "title: text" and answers with m_answer, which is No unless a test
        // sets it, so no modal box blocks.
        m_panel->setMessageBoxRunner([this](QMessageBox* box) {
            m_boxes << box->windowTitle() + ": " + box->text();
            return m_answer;
        });
        m_panel->initSearchUI();
        // As the reading area does before its tab closes.
        m_area->setCloseHook([this]() {
            // TearDown resets m_panel first, so the hook can find it null if the area closes
            // afterwards.
            if (m_panel != nullptr) {
                m_panel->stopSeach();
            }
        });
    }
    void TearDown() override
    {
        // The panel goes first, as it was given pointers into the reading area.
        m_panel.reset();
        m_area.reset();
    }

    ConfigCoreService& config() { return m_area->readerConfig(); }
    StressServiceImpl* store() { return m_area->readService()->getStressService(); }

    void search(const QString& text)
    {
        m_panel->input()->setText(text);
        m_panel->runSeach();
    }
    bool waitForFinish(int timeoutMs = 60000)
    {
        // Polls the state and processes events in the meantime, for up to 60 s by default.
        return QTest::qWaitFor([this]() { return m_panel->state() == SearchTextUIService::Finished; }, timeoutMs);
    }
    // The texts of the visible chips, "-" for a hidden one, in chip order.
    QStringList chipTexts() const
    {
        QStringList texts;
        for (ButtonIconText2* chip : m_panel->chips()) {
            texts << (chip->isHidden() ? QStringLiteral("-") : chip->textButton->text());
        }
        return texts;
    }

    static QTranslator* s_english;
    TempFolder m_folder;
    std::unique_ptr<HeadlessReadingArea> m_area;
    QWidget m_column;
    std::unique_ptr<SearchTextUIService> m_panel;
    QStringList m_boxes;
    int m_answer = QMessageBox::No;
};

QTranslator* SeachTextUIServiceTest::s_english = nullptr;

TEST_F(SeachTextUIServiceTest, HistoryKeepsSixNewestFirstAndChipsKeepTheirPlaces)
{
    struct Case
    {
        const char* name;
        QString before;
        QString query; // searched, unless empty
        QString removed; // deleted from the chips, unless empty
        QString after;
        QStringList chips;
    };
    // Each history entry ends with a bar. In the first case the expected list has five entries,
    // because moving c to the front also drops f. In the second, g pushes f out. In the third,
    // only the first b goes. In the fourth, x|y is saved as it is and reads back as two chips,
    // because the bar separates entries.
    const std::vector<Case> cases = {
        {"a repeated query moves to the front", "a|b|c|d|e|f|", "c", "", "c|a|b|d|e|", {"c", "a", "b", "d", "e", "-"}},
        {"a new query pushes the sixth out", "a|b|c|d|e|f|", "g", "", "g|a|b|c|d|e|", {"g", "a", "b", "c", "d", "e"}},
        {"deleting removes the first equal entry", "a|b|a|", "", "b", "a|a|", {"a", "a", "-", "-", "-", "-"}},
        {"a query holding a bar is stored as it is", "", "x|y", "", "x|y|", {"x", "y", "-", "-", "-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stopping first lets each case search afresh; a query equal to the running one would
        // start nothing.
        m_panel->stopSeach();
        config().setSeachHistory(c.before);
        if (!c.query.isEmpty()) {
            search(c.query);
        }
        if (!c.removed.isEmpty()) {
            m_panel->deleteOneSeachHistory(c.removed, nullptr);
        }
        EXPECT_EQ(config().getSeachHistory(), c.after);
        // There are always six chips, and hidden ones read as "-".
        EXPECT_EQ(chipTexts(), c.chips);
    }
}

TEST_F(SeachTextUIServiceTest, AnEmptyHistoryPartLeavesAHiddenChipInPlace)
{
    // The empty part between the two bars keeps its slot: chip two is hidden with its button
    // disabled, and b stays third.
    config().setSeachHistory(QStringLiteral("a||b|"));
    SearchTextUIService fresh(m_area.get(), nullptr, &m_area->popups(), m_area->readService(), &m_column, nullptr);
    fresh.initSearchUI();
    QStringList texts;
    for (ButtonIconText2* chip : fresh.chips()) {
        texts << (chip->isHidden() ? QStringLiteral("-") : chip->textButton->text());
    }
    EXPECT_EQ(texts, (QStringList {"a", "-", "b", "-", "-", "-"}));
    EXPECT_FALSE(fresh.chips()[1]->textButton->isEnabled());
}

TEST_F(SeachTextUIServiceTest, BlankAndRepeatedQueriesStartNothingUntilStopped)
{
    // Whitespace only: nothing starts and the id stays 0.
    search(QStringLiteral("   "));
    EXPECT_EQ(m_panel->state(), SearchTextUIService::Idle);
    EXPECT_EQ(m_panel->currentSearchId(), 0);

    // The query is trimmed of its surrounding spaces before it is kept.
    search(QStringLiteral(" ") + kThreeHits + QStringLiteral(" "));
    EXPECT_EQ(m_panel->currentQuery(), kThreeHits);
    const qlonglong first = m_panel->currentSearchId();
    EXPECT_NE(first, 0);

    // The same query while one is running keeps the same id.
    search(kThreeHits);
    EXPECT_EQ(m_panel->currentSearchId(), first);

    // Stopping joins the threads and empties the query and the input, so the same text counts as
    // new afterwards.
    m_panel->stopSeach();
    EXPECT_EQ(m_panel->liveThreadCount(), 0);
    EXPECT_EQ(m_panel->statusLabel()->text(), QStringLiteral("Seach Finish"));
    EXPECT_TRUE(m_panel->currentQuery().isEmpty());
    EXPECT_TRUE(m_panel->input()->text().isEmpty());

    search(kThreeHits);
    EXPECT_GT(m_panel->currentSearchId(), first);
    // Two searches within one millisecond still get two ids.
    m_panel->stopSeach();
    const qlonglong second = m_panel->currentSearchId();
    search(kThreeHits);
    EXPECT_GT(m_panel->currentSearchId(), second);
}

TEST_F(SeachTextUIServiceTest, HitsArriveAsNumberedRowsGoToTheStoreAndJump)
{
    search(kThreeHits);
    ASSERT_TRUE(waitForFinish());

    EXPECT_EQ(m_panel->statusLabel()->text(), QStringLiteral("Seach Finish  found  3  item"));
    // The stop button hides once the search has finished.
    EXPECT_TRUE(m_panel->stopButton()->isHidden());
    const QStringList rows = m_panel->rowTexts();
    ASSERT_EQ(rows.size(), 3);
    ASSERT_EQ(m_panel->results().size(), 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // Rows are numbered from 1 inside a span, and each result record holds its number as text
        // in content, with stress type 12.
        EXPECT_TRUE(rows[n].contains(QStringLiteral(">%1. </span>").arg(n + 1))) << rows[n].toStdString();
        EXPECT_TRUE(rows[n].contains(kThreeHits));
        ASSERT_NE(m_panel->results()[n], nullptr);
        EXPECT_EQ(m_panel->results()[n]->content, std::to_string(n + 1));
        EXPECT_EQ(m_panel->results()[n]->stressType, 12);
    }
    // Results come in book order.
    EXPECT_LT(m_panel->results()[0]->getStartNumber(), m_panel->results()[1]->getStartNumber());
    // The same three records also go into the stress store.
    EXPECT_EQ(store()->searchResultStresses().size(), 3);

    m_area->calls.clear();
    // Row 1 is the second hit: clicking it opens the page at that result's start number, then
    // repaints.
    ASSERT_TRUE(m_panel->clickRow(1));
    EXPECT_EQ(m_area->calls,
              (QStringList {QStringLiteral("entryPageByNumber:%1").arg(m_panel->results()[1]->getStartNumber()),
                            QStringLiteral("repaintReader")}));
}

// The styles the panel is shown in: a light and the dark style; every style with LUMIVEL_SHOT_DIR set, which keeps
// a picture of the panel in each. One test per style, so that they run side by side.
std::vector<const char*> shownStyles()
{
    return qEnvironmentVariableIsEmpty("LUMIVEL_SHOT_DIR") ? std::vector<const char*> {"2", "4"}
                                                           : std::vector<const char*> {"1", "2", "3", "4"};
}

class SeachTextUIServiceStyleTest : public SeachTextUIServiceTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(SeachTextUIServiceStyleTest, TheResultsTakeEachStylesColours)
{
    // initSearchUI returns the panel widget, which gets a fixed size here so its rows lay out as
    // they would in the column.
    QWidget* panel = m_panel->initSearchUI();
    m_column.resize(300, 640);
    panel->setGeometry(0, 0, 300, 640);
    m_column.show();
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    const QString key = QString::fromLatin1(GetParam());
    // The style is switched before the search, so the rows are built in it; updateStyle applies it
    // to the panel's own widgets.
    m_area->useStyle(key);
    m_panel->updateStyle();
    search(kThreeHits);
    ASSERT_TRUE(waitForFinish());
    const PageStyle* style = m_area->pageStyle();
    EXPECT_TRUE(m_panel->statusLabel()->styleSheet().contains(style->menuTextColor));
    ASSERT_NE(m_panel->resultsWidget(), nullptr);
    // Rows are found by the object name searchRow, one per hit.
    const QList<QWidget*> rows = m_panel->resultsWidget()->findChildren<QWidget*>(QStringLiteral("searchRow"));
    ASSERT_EQ(rows.size(), 3);
    for (QWidget* row : rows) {
        EXPECT_TRUE(row->styleSheet().contains(style->panelBackgroundColor));
        EXPECT_TRUE(row->styleSheet().contains(style->menuTextColor));
    }
    if (!shots.isEmpty()) {
        // Lets the layout settle before the picture is taken.
        QCoreApplication::processEvents();
        panel->grab().save(shots + QStringLiteral("/search-panel-%1.png").arg(key));
    }

    // A theme change drops the rows; the next search shows them in the new colours.
    m_area->useStyle(key == QLatin1String("4") ? QStringLiteral("2") : QStringLiteral("4"));
    m_panel->updateStyle();
    EXPECT_EQ(m_panel->resultsWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Styles, SeachTextUIServiceStyleTest, ::testing::ValuesIn(shownStyles()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Names the instances style2, style4 and so on.
                             return std::string("style") + info.param;
                         });

// The book opens with its first chapter: the first page holds the first hit of one query and none of the other.
// One test per query, so that they run side by side.
struct ShownPageCase
{
    const char* name;
    QString query;
    bool updated;
};

// Makes gtest print the case's name in its messages instead of a byte dump.
void PrintTo(const ShownPageCase& test, std::ostream* out)
{
    *out << test.name;
}

class SeachTextUIServiceShownPageTest : public SeachTextUIServiceTest,
                                        public ::testing::WithParamInterface<ShownPageCase>
{
};

TEST_P(SeachTextUIServiceShownPageTest, AHitOnTheShownPageUpdatesIt)
{
    m_area->entryPageByPageIndex(1);
    // Sets the area's shown pages to the reading core's current pair after the jump.
    m_area->pages = m_area->readService()->getTextPagePair();
    m_area->calls.clear();
    search(GetParam().query);
    ASSERT_TRUE(waitForFinish());
    // updateReader is expected only when a hit falls on the shown page.
    EXPECT_EQ(m_area->calls.contains(QStringLiteral("updateReader")), GetParam().updated);
}

INSTANTIATE_TEST_SUITE_P(Queries, SeachTextUIServiceShownPageTest,
                         ::testing::Values(ShownPageCase {"hitOnTheFirstPage", kFirstPageHit, true},
                                           ShownPageCase {"noHitOnTheFirstPage", kThreeHits, false}),
                         [](const ::testing::TestParamInfo<ShownPageCase>& info) { return info.param.name; });

TEST_F(SeachTextUIServiceTest, AReplacedSearchAddsNoRowsAndItsThreadsAreJoined)
{
    search(kManyHits);
    // Waits for the first row, so the search being replaced is partway through with results
    // already arriving.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_panel->rowTexts().isEmpty(); }, 60000));
    const qlonglong replaced = m_panel->currentSearchId();
    search(kThreeHits);
    // Only the new search's two threads live.
    EXPECT_LE(m_panel->liveThreadCount(), 2);
    ASSERT_TRUE(waitForFinish());
    // What the replaced search sent meanwhile has arrived and was dropped.
    QCoreApplication::processEvents();
    EXPECT_NE(m_panel->currentSearchId(), replaced);
    const QStringList rows = m_panel->rowTexts();
    // Only the new query's three rows remain.
    ASSERT_EQ(rows.size(), 3);
    for (const QString& row : rows) {
        EXPECT_TRUE(row.contains(kThreeHits));
    }
}

TEST_F(SeachTextUIServiceTest, ReplacingInALoopThenClosingMidSearchJoinsEverything)
{
    for (int i = 0; i < 8; ++i) {
        // Alternates two queries, so each search replaces a running one instead of repeating it
        // and being ignored.
        search(i % 2 == 0 ? kManyHits : QStringLiteral("曹操"));
        QCoreApplication::processEvents();
    }
    // Each replacement joined the one before it, so only the last search's two threads can still
    // be alive.
    EXPECT_LE(m_panel->liveThreadCount(), 2);
    // Closing the book stops and joins the running search (the close hook) before the reading core goes.
    m_area->closeReaderWindow();
    EXPECT_EQ(m_panel->liveThreadCount(), 0);
}

TEST_F(SeachTextUIServiceTest, HidingAsksTheWayBackOnlyWithARecordedPosition)
{
    struct Case
    {
        const char* name;
        qint64 position;
        int answer;
        QStringList boxes;
        bool jumped;
    };
    const QString question = QStringLiteral("Reminder: Is back before searching position");
    // With -1 no position is recorded and no box is asked. With 120 the box appears, and only Yes
    // jumps to page number 120.
    const std::vector<Case> cases = {
        {"no position", -1, QMessageBox::Yes, {}, false},
        {"yes jumps back", 120, QMessageBox::Yes, {question}, true},
        {"no stays", 120, QMessageBox::No, {question}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_area->calls.clear();
        m_answer = c.answer;
        m_panel->setBeforeSearchPosition(c.position);
        search(kThreeHits);
        // Shown so that hiding it can be checked.
        m_column.show();
        m_panel->hideSearchResultPanel();
        EXPECT_EQ(m_boxes, c.boxes);
        EXPECT_EQ(m_area->calls.contains(QStringLiteral("entryPageByNumber:120")), c.jumped);
        // Focus goes back to the reader in every case.
        EXPECT_TRUE(m_area->calls.contains(QStringLiteral("focusReader")));
        EXPECT_TRUE(m_column.isHidden());
        // Hiding stops and joins the search, drops its results and row widget, and empties the
        // status, while the recorded position stays.
        EXPECT_EQ(m_panel->liveThreadCount(), 0);
        EXPECT_TRUE(m_panel->results().isEmpty());
        EXPECT_EQ(m_panel->resultsWidget(), nullptr);
        EXPECT_TRUE(m_panel->statusLabel()->text().isEmpty());
        EXPECT_EQ(m_panel->beforeSearchPosition(), c.position);
    }
}

} // namespace
