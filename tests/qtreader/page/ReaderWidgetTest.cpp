#include "qtreader/src/page/ReaderWidget.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/Position.h"
#include "engine/qt/PlatformSingletons.h"
#include "engine/qt/TextHyperlink.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/ServerDatabase.h"
#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/HintService.h"
#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/Widget.h"
#include "qtreader/src/chars/CharTable.h"
#include "qtreader/src/chars/CharsDataResource.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/NaviMenuAction.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/page/UpdateReaderThread.h"
#include "qtreader/src/page/ui/BookMarkUIService.h"
#include "qtreader/src/page/ui/BookNoteListUIService.h"
#include "qtreader/src/page/ui/BookTranslateUIService.h"
#include "qtreader/src/page/ui/CatalogUIService.h"
#include "qtreader/src/page/ui/NaviListenBookControlWidgetService.h"
#include "qtreader/src/page/ui/ReaderMindUIService.h"
#include "qtreader/src/page/ui/ReaderProgressUIService.h"
#include "qtreader/src/page/ui/SeachTextUIService.h"
#include "qtreader/src/page/ui/SelectionPopupPlacement.h"
#include "qtreader/src/page/ui/StressUIService.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/bookservice/NoteServer.h"
#include "tests/support/FakeReaderMainWindow.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr qint64 kBlock = 100000000000LL; // the position number of block 1
constexpr int kWaitMs = 60000; // generous: a whole book paginates under the sanitizers

QString resourcePath(const QString& name)
{
    return QStringLiteral(LUMIVEL_SOURCE_DIR "/engine/formats/txt/resources/") + name;
}

// What a paint left on the area, against the page background.
struct Paint
{
    Paint(const QImage& image, const QColor& background)
        : image(image.convertToFormat(QImage::Format_RGB32))
        , background(background.rgb())
    { }

    // Whether any pixel inside `area` (or the whole image) is not the background.
    bool inkIn(const QRect& area) const
    {
        const QRect clipped = area.intersected(image.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            for (int x = clipped.left(); x <= clipped.right(); ++x) {
                if (image.pixel(x, y) != background) {
                    return true;
                }
            }
        }
        return false;
    }
    bool ink() const { return inkIn(image.rect()); }

    QImage image;
    QRgb background;
};

// Holds an area's contents loader back (setContentsLoadGateForTest) until open() or the end of its scope, so that a
// failed check never leaves a closing area waiting for its loader.
class ContentsGate
{
public:
    ContentsGate()
        : m_opened(m_open.get_future().share())
    { }
    ~ContentsGate() { open(); }
    ContentsGate(const ContentsGate&) = delete;
    ContentsGate& operator=(const ContentsGate&) = delete;

    std::function<void()> waiter() const
    {
        return [opened = m_opened]() { opened.wait(); };
    }
    void open()
    {
        if (!m_isOpen) {
            m_isOpen = true;
            m_open.set_value();
        }
    }

private:
    std::promise<void> m_open;
    const std::shared_future<void> m_opened;
    bool m_isOpen = false;
};

// Every entry of a contents tree below its root, in reading order.
void collectEntries(const Catalog* entry, std::vector<const Catalog*>* entries)
{
    if (entry == nullptr || entry->getChildren() == nullptr) {
        return;
    }
    for (const std::unique_ptr<Catalog>& child : *entry->getChildren()) {
        entries->push_back(child.get());
        collectEntries(child.get(), entries);
    }
}

// One parse that ran to its end: where it started (-1 from a content file) and its result code.
struct ParseEnd
{
    qlonglong position;
    int code;
};

class ReaderWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What the application's start-up installs before any book opens.
        initPlatformSingletons();
        m_storage = QString::fromStdString(m_folder.path());
        DataBase::setReaderDataBasePath(m_storage + QStringLiteral("/lumivel.db"));
        EngineSettings::setTxtParseConfig("第", {"节", "章", "篇", "卷", "部"},
                                          {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"});
        // The reader window copies the chapter template into the storage folder when it is created.
        QFile::copy(resourcePath(QStringLiteral("xhtml.temp")), m_storage + QStringLiteral("/xhtml.temp"));
        m_settings = std::make_unique<QSettings>(m_storage + QStringLiteral("/ReaderConfig.ini"), QSettings::IniFormat);
        m_config = std::make_unique<ConfigCoreService>(QStringLiteral("-1"), m_settings.get());
        m_config->load();
        m_config->setIsShowBookMarkHelp(false);
        m_window = std::make_unique<FakeReaderMainWindow>(m_storage);
        m_window->config = m_config.get();
        m_entity.bookId = 4321;
        m_entity.bookName = QStringLiteral("Test book");
    }

    void TearDown() override
    {
        m_containers.clear();
        // Splitters of deleted areas go with the next deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataBase::setReaderDataBasePath(QString());
    }

    // Makes a copy of the shared test book the shelf item's file, below the storage folder as the library keeps
    // books; `bytes` replaces its content when given.
    void placeBook(const std::string& relative, const std::optional<std::string>& bytes = std::nullopt)
    {
        const std::string name = relative.substr(relative.rfind('/') + 1);
        m_folder.writeFile("reader/bp/" + name, bytes ? *bytes : readWholeFile(testDataPath(relative)));
        m_entity.bookPath = QStringLiteral("/reader/bp/") + QString::fromStdString(name);
    }

    // An area built as the reading-area factory builds it, in a new container; not shown yet.
    ReaderWidget* makeArea(int pageMode = 1, QSize size = QSize(1000, 700), ReaderAccountInfo* account = nullptr)
    {
        m_config->setPageNum(pageMode);
        m_containers.push_back(std::make_unique<QWidget>());
        QWidget* container = m_containers.back().get();
        container->resize(size);
        auto* area = new ReaderWidget(&m_entity, m_window.get(), &m_user, account, container);
        m_parseEnds.clear();
        QObject::connect(area, &ReaderWidget::parseEnded, [this](qlonglong position, int code) {
            m_parseEnds.push_back({position, code});
        });
        return area;
    }
    static QWidget* containerOf(ReaderWidget* area) { return area->parentWidget()->parentWidget(); }
    // Shows the tab: the first resize opens the book.
    static void show(ReaderWidget* area) { containerOf(area)->show(); }
    void close(ReaderWidget* area)
    {
        for (auto it = m_containers.begin(); it != m_containers.end(); ++it) {
            if (it->get() == containerOf(area)) {
                m_containers.erase(it);
                break;
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static bool waitForFirstPage(ReaderWidget* area)
    {
        return QTest::qWaitFor([area]() { return area->isInteractionOn(); }, kWaitMs);
    }
    static bool waitForPagination(ReaderWidget* area)
    {
        return QTest::qWaitFor([area]() { return area->isBookParseFinished(); }, kWaitMs);
    }
    bool waitForParseEnds(std::size_t count)
    {
        return QTest::qWaitFor([this, count]() { return m_parseEnds.size() >= count; }, kWaitMs);
    }

    Paint grab(ReaderWidget* area) const
    {
        return Paint(area->grab().toImage(), QColor(m_window->pageStyle()->splitterColor));
    }

    // The contents entries of the open book.
    static std::vector<const Catalog*> entriesOf(ReaderWidget* area)
    {
        std::vector<const Catalog*> entries;
        collectEntries(area->catalogService()->catalogList(), &entries);
        return entries;
    }

    TempFolder m_folder;
    QString m_storage;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    std::unique_ptr<FakeReaderMainWindow> m_window;
    FileEntity m_entity;
    User m_user;
    std::vector<std::unique_ptr<QWidget>> m_containers;
    std::vector<ParseEnd> m_parseEnds;
};

struct OpenedBook
{
    const char* file;
    int pageMode;
};

std::ostream& operator<<(std::ostream& out, const OpenedBook& book)
{
    return out << book.file << " in " << book.pageMode << "-page mode";
}

class ReaderWidgetFirstPageTest : public ReaderWidgetTest, public ::testing::WithParamInterface<OpenedBook>
{
};

TEST_P(ReaderWidgetFirstPageTest, ShowsTheBackgroundThenTheFirstPageThenAnnouncesTheWholeBook)
{
    placeBook(GetParam().file);
    ReaderWidget* area = makeArea(GetParam().pageMode);
    QSignalSpy finished(area, &ReaderWidget::finish);
    show(area);
    // The contents are unknown before the parse.
    EXPECT_EQ(area->catalogService()->catalogList(), nullptr);
    EXPECT_EQ(area->catalogService()->catalogByIndex(0), nullptr);
    EXPECT_EQ(area->catalogService()->catalogByPosition(0), nullptr);
    EXPECT_FALSE(area->catalogService()->pageIndexByHtmlName("x.xhtml").has_value());

    // Nothing is laid out before the opening task reports on the interface thread: the background alone and, in
    // two-page mode, the gutter picture about the middle.
    const Paint before = grab(area);
    const int pageWidth = area->width() / GetParam().pageMode;
    const QRect gutter(pageWidth - 40, 0, 60, area->height());
    if (GetParam().pageMode == 2) {
        EXPECT_TRUE(before.inkIn(gutter));
        EXPECT_FALSE(before.inkIn(QRect(0, 0, gutter.left(), area->height())));
        EXPECT_FALSE(before.inkIn(QRect(gutter.right() + 1, 0, area->width(), area->height())));
    } else {
        EXPECT_FALSE(before.ink());
    }
    EXPECT_EQ(finished.count(), 0);

    ASSERT_TRUE(waitForFirstPage(area));
    EXPECT_TRUE(grab(area).ink());
    EXPECT_NE(area->catalogService()->catalogList(), nullptr);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
    EXPECT_TRUE(area->isBookParseFinished());
    EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Books, ReaderWidgetFirstPageTest,
                         ::testing::Values(OpenedBook {"epub/wasteland.epub", 1},
                                           OpenedBook {"epub/moby-dick-epub2-single-file.epub", 2},
                                           OpenedBook {"txt/sanguo-utf8.txt", 1}));

TEST_F(ReaderWidgetTest, ATxtBookOpensWhenItsStyleSheetCannotBeCopied)
{
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* area = makeArea();
    // A folder where the copy should go: neither removed nor overwritten.
    ASSERT_TRUE(QDir().mkpath(area->cachePath() + QStringLiteral("Txt.css")));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    EXPECT_TRUE(grab(area).ink());
    EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
}

// A book that cannot be opened is named to the reader with what is wrong in plain words (the engine's own text
// goes to the log), and the tab stays empty; it reports no reading position, so that closing it keeps the one the
// reader had.
TEST_F(ReaderWidgetTest, ABookThatCannotBeOpenedIsNamedWithWhatIsWrongAndTheTabStaysEmpty)
{
    const std::string whole = readWholeFile(testDataPath("epub/wasteland.epub"));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut to a third", whole.substr(0, whole.size() / 3)},
        {"a text file", "Shopping list: bread, milk.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window->messages.clear();
        placeBook("epub/wasteland.epub", c.bytes);
        ReaderWidget* area = makeArea();
        QSignalSpy finished(area, &ReaderWidget::finish);
        show(area);
        ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_window->messages.isEmpty(); }, kWaitMs));
        const QString message = m_window->messages.first();
        EXPECT_TRUE(message.startsWith(QStringLiteral("\"Test book\" cannot be opened: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("it is not a complete EPUB book; the file may be damaged.")))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("EpubService"))) << message.toStdString();
        EXPECT_LT(area->getCurrentReadPosition(), 0);
        // Everything the opening started has ended; nothing was laid out.
        area->closeReaderWindow();
        EXPECT_FALSE(area->isInteractionOn());
        EXPECT_FALSE(grab(area).ink());
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(area->catalogService()->catalogList(), nullptr);
        close(area);
    }
}

// A real book whose archive lacks every chapter its package names (a preview that ships only its package, contents
// and style sheets) is named with what is wrong, instead of opening on no page with a parse error.
TEST_F(ReaderWidgetTest, ABookWithoutAnyOfItsChaptersIsNamedWithWhatIsWrong)
{
    placeBook("epub/kusamakura-preview.epub");
    ReaderWidget* area = makeArea();
    QSignalSpy finished(area, &ReaderWidget::finish);
    show(area);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_window->messages.isEmpty(); }, kWaitMs));
    EXPECT_EQ(m_window->messages.first(),
              QStringLiteral("\"Test book\" cannot be opened: it holds no chapter to show; the book is incomplete or "
                             "damaged."));
    EXPECT_LT(area->getCurrentReadPosition(), 0);
    area->closeReaderWindow();
    EXPECT_EQ(m_window->messages.size(), 1) << m_window->messages.join('\n').toStdString();
    EXPECT_FALSE(area->isInteractionOn());
    EXPECT_FALSE(grab(area).ink());
    EXPECT_EQ(finished.count(), 0);
    close(area);
}

// A shelf item whose file has gone (deleted or moved behind the shelf's back) is named with what is wrong; the
// opening ends there instead of leaving the tab waiting for pages.
TEST_F(ReaderWidgetTest, ABookWhoseFileIsGoneIsNamedWithWhatIsWrong)
{
    for (const char* book : {"txt/sanguo-utf8.txt", "epub/wasteland.epub"}) {
        SCOPED_TRACE(book);
        m_window->messages.clear();
        placeBook(book);
        ASSERT_TRUE(QFile::remove(m_storage + m_entity.bookPath));
        ReaderWidget* area = makeArea();
        show(area);
        ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_window->messages.isEmpty(); }, kWaitMs));
        EXPECT_EQ(m_window->messages.first(),
                  QStringLiteral("\"Test book\" cannot be opened: the file cannot be read, or it is not an e-book of "
                                 "this kind."));
        area->closeReaderWindow();
        EXPECT_EQ(m_window->messages.size(), 1) << m_window->messages.join('\n').toStdString();
        EXPECT_TRUE(m_parseEnds.empty());
        EXPECT_FALSE(area->isInteractionOn());
        close(area);
    }
}

TEST_F(ReaderWidgetTest, ABookOfExpandingEntitiesIsGivenUpWithTheEnginesMessage)
{
    // The Waste Land with a billion laughs in its content document.
    EpubMembers members = readTestBookMembers("epub/wasteland.epub");
    std::string content = memberContent(members, "EPUB/wasteland-content.xhtml");
    content.insert(content.find("<html"), billionLaughsDoctype() + "\n");
    content.insert(content.find("<body>") + 6, "<p>&l9;</p>");
    setMember(members, "EPUB/wasteland-content.xhtml", content);
    TempFolder built;
    placeBook("epub/wasteland.epub", readWholeFile(writeEpub(built, "wasteland.epub", members)));
    ReaderWidget* area = makeArea();
    show(area);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_window->messages.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(m_window->messages.first().contains(QStringLiteral("amplification")))
        << m_window->messages.first().toStdString();
    ASSERT_TRUE(waitForParseEnds(1));
    EXPECT_EQ(m_parseEnds.front().code, 402);
    EXPECT_FALSE(area->isInteractionOn());
}

TEST_F(ReaderWidgetTest, WithoutAThemeNothingIsBuiltAndNothingHappens)
{
    placeBook("epub/wasteland.epub");
    m_window->setPageStyle(nullptr);
    ReaderWidget* area = makeArea();
    EXPECT_EQ(area->readerService(), nullptr);
    show(area);
    area->grab();
    area->startChangeConfig(0);
    area->startChangeConfig(std::string("wasteland-content.xhtml"));
    area->entryPageByNumber(0);
    area->repaintReader();
    QCoreApplication::processEvents();
    area->closeReaderWindow();
    EXPECT_EQ(area->getCurrentReadPosition(), 0);
    EXPECT_TRUE(m_parseEnds.empty());
    EXPECT_TRUE(m_window->messages.isEmpty());
}

struct StartCase
{
    const char* name;
    qint64 cloud;
    qint64 local;
    std::optional<qint64> answer;
    bool asked;
    qint64 start;
};

TEST_F(ReaderWidgetTest, TheBookStartsWhereThePositionRuleSays)
{
    const std::vector<StartCase> cases = {
        {"no cloud position", 0, 5 * kBlock, 2 * kBlock, false, 5 * kBlock},
        {"equal positions", 5 * kBlock, 5 * kBlock, 2 * kBlock, false, 5 * kBlock},
        {"cloud chosen", 2 * kBlock, 5 * kBlock, 2 * kBlock, true, 2 * kBlock},
        {"no answer", 2 * kBlock, 5 * kBlock, std::nullopt, true, 5 * kBlock},
    };
    placeBook("txt/sanguo-utf8.txt");
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_window->cloudPositions[m_entity.bookId] = c.cloud;
        m_window->localPositions[m_entity.bookId] = c.local;
        ReaderWidget* area = makeArea();
        int asked = 0;
        area->setReadPositionChooser([&](qint64 cloud, qint64 local, const QString&, PageStyle* style) {
            ++asked;
            EXPECT_EQ(cloud, c.cloud);
            EXPECT_EQ(local, c.local);
            EXPECT_EQ(style, m_window->pageStyle());
            return c.answer;
        });
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(area->getCurrentReadPosition(), c.start);
        close(area);
    }
}

TEST_F(ReaderWidgetTest, AContentsJumpReparsesBeforeFullPaginationAndTurnsAtOnceAfter)
{
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* area = makeArea();
    show(area);
    // The contents list is there once the first page is reported, which may come after the whole book is laid out.
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    ASSERT_TRUE(waitForParseEnds(1));
    const std::vector<const Catalog*> entries = entriesOf(area);
    ASSERT_GE(entries.size(), 4u);
    const Catalog* chapter = entries[3];

    // Paginated: the page turns inside the call, without a parse.
    const std::size_t parses = m_parseEnds.size();
    area->entryPageByCatalog(chapter);
    const qint64 turned = area->getCurrentReadPosition();
    EXPECT_EQ(turned / kBlock, chapter->getBlockIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_parseEnds.size(), parses);

    // A re-parse is under way (so the book is not paginated): the jump parses again from the chapter's file.
    area->startChangeConfig(0);
    ASSERT_FALSE(area->isBookParseFinished());
    area->entryPageByCatalog(chapter);
    EXPECT_FALSE(area->isInteractionOn());
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    // The book counts as paginated when the engine says so; the jump's parse reports its end only after that, and
    // the replaced re-parse (if it had started) reported its own before the jump's parse began.
    ASSERT_TRUE(QTest::qWaitFor(
        [this]() {
            return std::any_of(m_parseEnds.begin(), m_parseEnds.end(),
                               [](const ParseEnd& end) { return end.position == -1; });
        },
        kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_parseEnds.back().position, -1);
    EXPECT_EQ(m_parseEnds.back().code, 0);
    EXPECT_EQ(area->getCurrentReadPosition(), turned);
}

TEST_F(ReaderWidgetTest, OfQuickReparsesOnlyTheLastOneRuns)
{
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* area = makeArea();
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    const std::vector<const Catalog*> entries = entriesOf(area);
    ASSERT_GE(entries.size(), 6u);
    ASSERT_TRUE(waitForParseEnds(1));
    m_parseEnds.clear();

    ReaderService* facade = area->readerService();
    ASSERT_TRUE(facade->isParseFinish);
    {
        // While the lock is held the first re-parse cannot get past its start, so the pool's one thread stays
        // busy with it and the next re-parse waits in the queue. The first thing a parse task does is clear the
        // task flag: then it runs. (No events are processed meanwhile: painting would wait for the lock.)
        QMutexLocker lock(&facade->mutex);
        area->startChangeConfig(entries[1]->getHref());
        QDeadlineTimer safetyNet(kWaitMs);
        while (facade->isParseFinish && !safetyNet.hasExpired()) {
            QThread::yieldCurrentThread();
        }
        ASSERT_FALSE(facade->isParseFinish);
        area->startChangeConfig(entries[3]->getHref());
        area->startChangeConfig(entries[5]->getHref());
    }
    ASSERT_TRUE(waitForParseEnds(2));
    ASSERT_TRUE(waitForPagination(area));
    QCoreApplication::processEvents();
    // The running one was cancelled, the queued one never started, the last one paginated the book.
    ASSERT_EQ(m_parseEnds.size(), 2u);
    EXPECT_EQ(m_parseEnds[0].code, 1000);
    EXPECT_EQ(m_parseEnds[1].code, 0);
    EXPECT_EQ(area->getCurrentReadPosition() / kBlock, entries[5]->getBlockIndex());
    EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
}

TEST_F(ReaderWidgetTest, APagePreparationQueuedBeforeAReparseDoesNothing)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea();
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ReaderService* facade = area->readerService();
    PageAddress page;
    {
        QMutexLocker lock(&facade->mutex);
        page = facade->getReaderServiceFinal()->getPageIndexRecord()->firstPage;
    }

    struct Case
    {
        const char* name;
        bool reparse;
        int updates;
    };
    for (const Case& c : {Case {"no re-parse", false, 1}, Case {"re-parse in between", true, 0}}) {
        SCOPED_TRACE(c.name);
        UpdateReaderThread task(facade, facade->getReaderServiceFinal());
        task.setAutoDelete(false);
        task.setPageIndex(page);
        QSignalSpy updates(&task, &UpdateReaderThread::updateContent);
        if (c.reparse) {
            // The re-parse cannot lay a page out again before the task runs: parses are refused meanwhile.
            facade->setCancelRequested(true);
            area->startChangeConfig(0);
        }
        task.run();
        EXPECT_EQ(updates.count(), c.updates);
    }
}

TEST_F(ReaderWidgetTest, ClosingDuringPaginationStopsEverythingSilently)
{
    // Each round closes the tab at another moment: during the opening, just after it, at the first page, or
    // while the rest of the book paginates.
    std::mt19937 random(20261212);
    for (const char* book : {"epub/moby-dick-epub2-single-file.epub", "txt/sanguo-full-utf8.txt"}) {
        SCOPED_TRACE(book);
        placeBook(book);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            ReaderWidget* area = makeArea(round % 2 + 1);
            show(area);
            const int moment = std::uniform_int_distribution<int>(0, 3)(random);
            if (moment >= 1) {
                // The opening may or may not have reported by now.
                QCoreApplication::processEvents();
            }
            if (moment >= 2) {
                ASSERT_TRUE(waitForFirstPage(area));
            }
            if (moment == 3) {
                const int spins = std::uniform_int_distribution<int>(1, 50)(random);
                for (int i = 0; i < spins; ++i) {
                    QCoreApplication::processEvents();
                }
            }
            close(area);
            QCoreApplication::processEvents();
        }
    }
    EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
}

TEST_F(ReaderWidgetTest, ClosingTheTabMidSearchJoinsTheSearchFirst)
{
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* area = makeArea();
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    area->showPanel(NaviMenuAction::Seach);
    SearchTextUIService* panel = area->searchPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(area->isPanelShow(NaviMenuAction::RightPanel));
    // A query with hundreds of hits, replaced a few times: the last one still walks the book when the tab closes.
    for (const char* query : {"吕布", "曹操", "玄德", "吕布"}) {
        panel->input()->setText(QString::fromUtf8(query));
        panel->runSeach();
        EXPECT_LE(panel->liveThreadCount(), 2);
    }
    ASSERT_TRUE(QTest::qWaitFor([panel]() { return !panel->results().isEmpty(); }, 60000));
    close(area);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
}

TEST_F(ReaderWidgetTest, EveryPageStylePaintsItsBackgroundAndPanelColours)
{
    // Set LUMIVEL_SHOT_DIR to keep a picture of the tab in each style.
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    placeBook("epub/wasteland.epub");
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        m_window->useStyle(QString::fromLatin1(key));
        const PageStyle* style = m_window->pageStyle();
        ReaderWidget* area = makeArea(2, QSize(1300, 800));
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        const Paint page = grab(area);
        EXPECT_TRUE(page.ink());
        // The top left corner is page margin in the theme's page colour.
        EXPECT_EQ(page.image.pixel(2, 2), QColor(style->splitterColor).rgb());
        const QImage tab = containerOf(area)->grab().toImage();
        // The left column, beside the page, is in the theme's panel colour.
        EXPECT_EQ(tab.pixel(area->x() - 20, tab.height() - 5), QColor(style->panelBackgroundColor).rgb());
        if (!shots.isEmpty()) {
            tab.save(shots + QStringLiteral("/reader-style-") + QString::fromLatin1(key) + QStringLiteral(".png"));
        }
        close(area);
    }
}

// The marks of a logged-in user's book, against the stand-in note service on 127.0.0.1 port 0.
class ReaderWidgetMarksTest : public ReaderWidgetTest
{
protected:
    void SetUp() override
    {
        ReaderWidgetTest::SetUp();
        DataBase::setReaderDataBasePath(m_table.path());
    }

    // The book's rows: "stressType|upload|deleted" by start.
    QStringList rows() const
    {
        return m_table.sql(QStringLiteral("SELECT stressType, upload, deleted FROM StressStress WHERE bookId = '4321' "
                                          "ORDER BY startNumber"));
    }
    static bool waitForIdle(ReaderWidget* area)
    {
        return QTest::qWaitFor([area]() { return area->isBookMarkIdle(); }, kWaitMs);
    }
    static bool leftPageHasBookMark(ReaderWidget* area)
    {
        QMutexLocker lock(&area->readerService()->mutex);
        return area->readerService()->getReaderServiceFinal()->getStressService()->hasPageBookMark(1);
    }

    HighlightTable m_table;
    NoteServer m_note;
    ReaderAccountInfo m_account = NoteServer::account();
};

TEST_F(ReaderWidgetMarksTest, AGuestLoadsNoMarksAndHasNothingToSave)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(2, QSize(1300, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_note.server().requestCount("/reader/bookmark/fetch_new.shtml"), 0);
    EXPECT_FALSE(area->hasUnsavedData());
}

// A guest's marks are neither kept nor pushed: a page bookmark asks to log in, as a highlight does.
TEST_F(ReaderWidgetMarksTest, AGuestsPageBookmarkAsksToLogIn)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(2, QSize(1300, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    m_window->messages.clear();
    area->toggleBookMark(1);
    ASSERT_TRUE(waitForIdle(area));
    EXPECT_EQ(m_window->messages, QStringList {"Please, login first"});
    EXPECT_FALSE(leftPageHasBookMark(area));
    EXPECT_TRUE(area->bookMarkUIService()->rowOrder().isEmpty());
    EXPECT_EQ(m_table.sql(QStringLiteral("SELECT count(*) FROM StressStress")), QStringList {"0"});
    EXPECT_EQ(m_note.server().requestCount("/reader/bookmark/pushMark_new.shtml"), 0);
}

TEST_F(ReaderWidgetMarksTest, PageBookmarksToggleAndWaitForTheServiceWhenItIsAway)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(2, QSize(1300, 800), &m_account);
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    // The fetch after the contents asked for everything of this book.
    ASSERT_TRUE(QTest::qWaitFor(
        [this]() { return m_note.server().requestCount("/reader/bookmark/fetch_new.shtml") > 0; }, kWaitMs));
    EXPECT_TRUE(m_note.lastFields("/reader/bookmark/fetch_new.shtml").contains(QStringLiteral("lastUpdateTimes=0")));

    // Two quick right clicks make one bookmark.
    area->toggleBookMark(1);
    area->toggleBookMark(1);
    EXPECT_TRUE(leftPageHasBookMark(area)) << "shown before the service answers";
    ASSERT_TRUE(waitForIdle(area));
    EXPECT_EQ(rows(), QStringList {"1|1|0"});
    EXPECT_EQ(area->bookMarkUIService()->rowOrder().size(), 1);
    EXPECT_EQ(m_note.marks("4321").size(), 1);
    EXPECT_FALSE(area->hasUnsavedData());

    // The next one removes it.
    area->toggleBookMark(1);
    EXPECT_FALSE(leftPageHasBookMark(area));
    ASSERT_TRUE(waitForIdle(area));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(area->bookMarkUIService()->rowOrder().isEmpty());

    // With the service away, both a new bookmark and its removal stay here for the next push.
    m_note.stop();
    area->toggleBookMark(1);
    ASSERT_TRUE(waitForIdle(area));
    EXPECT_TRUE(leftPageHasBookMark(area));
    EXPECT_EQ(rows(), QStringList {"1|0|0"});
    EXPECT_EQ(area->bookMarkUIService()->rowOrder().size(), 1) << "a failed save still lists the bookmark";
    EXPECT_TRUE(area->hasUnsavedData());
    area->toggleBookMark(1);
    ASSERT_TRUE(waitForIdle(area));
    EXPECT_FALSE(leftPageHasBookMark(area));
    EXPECT_EQ(rows(), QStringList {"1|0|1"});
    EXPECT_TRUE(area->hasUnsavedData());

    // Back again: saving sends the deletion, and closing the tab at once does not stop it.
    m_note.start();
    area->saveData();
    close(area);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return rows().isEmpty(); }, kWaitMs));
    // The push's answer reaches the interface thread, which frees what the push held.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QStringList marks = m_note.marks("4321");
    ASSERT_EQ(marks.size(), 1);
    EXPECT_TRUE(marks.first().endsWith(QStringLiteral("|1"))) << marks.first().toStdString();
}

TEST_F(ReaderWidgetTest, TheColumnsStartAsTheSettingsSayAndShowTheirPanels)
{
    placeBook("epub/wasteland.epub");
    for (const bool leftShown : {true, false}) {
        SCOPED_TRACE(leftShown);
        m_config->setLeftPanelStatus(leftShown);
        ReaderWidget* area = makeArea(2, QSize(1300, 800));
        show(area);
        EXPECT_EQ(area->isPanelShow(0), leftShown);
        EXPECT_FALSE(area->isPanelShow(1));
        close(area);
    }

    // Which column and which right-column panel each panel type shows, from a start with the left column hidden.
    m_config->setLeftPanelStatus(false);
    const struct
    {
        int type;
        bool left;
        bool right;
        const char* panel; // the one right-column panel shown, if any
    } cases[] = {
        {0, true, false, nullptr},         {1, false, true, "bookMarkPanel"}, {2, false, false, nullptr},
        {3, false, true, "noteListPanel"}, {4, false, true, "bookMarkPanel"}, {5, false, true, "newWordPanel"},
        {6, false, true, "searchPanel"},
    };
    const char* const panels[] = {"bookMarkPanel", "noteListPanel", "newWordPanel", "searchPanel"};
    // One tab for every case: each starts with both columns hidden.
    ReaderWidget* area = makeArea(2, QSize(1300, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        area->hidePanel(NaviMenuAction::LeftPanel);
        ASSERT_FALSE(area->isPanelShow(NaviMenuAction::LeftPanel));
        // The bookmark panel was the last one shown: showing the column again shows it again.
        area->showPanel(NaviMenuAction::BookMark);
        area->hidePanel(NaviMenuAction::RightPanel);
        area->showPanel(test.type);
        EXPECT_EQ(area->isPanelShow(NaviMenuAction::LeftPanel), test.left);
        EXPECT_EQ(area->isPanelShow(NaviMenuAction::RightPanel), test.right);
        for (const char* name : panels) {
            QWidget* panel = containerOf(area)->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(panel, nullptr) << name;
            const bool shown = test.panel != nullptr && std::strcmp(test.panel, name) == 0;
            EXPECT_EQ(panel->isVisible(), shown) << name;
        }
    }
    close(area);
}

TEST_F(ReaderWidgetTest, TranslationMarksAreNewWordRowsAndOtherMarksButBookmarksAreNoteRows)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    const std::vector<const Catalog*> entries = entriesOf(area);
    ASSERT_GE(entries.size(), 2u);
    const Catalog* chapter = entries[1];
    const int64_t start = chapter->getBlockIndex() * kBlock;
    // Marks as the highlight store keeps them: in memory and filed by chapter.
    const auto mark = [&](int64_t offset, int32_t type) {
        auto* made = new Stress();
        made->stressType = type;
        made->catalogId = chapter->getId();
        made->content = "word";
        made->commentcontent = "Wort";
        made->setStartNumber(start + offset);
        made->setEndNumber(start + offset + 3);
        const QPointer<Stress> kept(made);
        area->addTextStress(kept);
        return kept;
    };
    const QPointer<Stress> loaded = mark(1, 6);
    area->makeNoteLists();
    BookTranslateUIService* words = area->newWordUIService();
    ASSERT_NE(words->row(loaded->getStartNumber()), nullptr) << "the list is built from the loaded marks";

    BookNoteListUIService* notes = area->noteListUIService();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->row(loaded->getStartNumber()).row.isNull());
    const struct
    {
        int offset;
        int32_t type;
        bool wordRow;
        bool noteRow;
    } cases[] = {{10, 6, true, false}, {20, 5, false, true}, {30, 2, false, true}, {40, 1, false, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        const QPointer<Stress> added = mark(test.offset, test.type);
        area->addStressItem(added);
        EXPECT_EQ(words->row(added->getStartNumber()) != nullptr, test.wordRow);
        EXPECT_EQ(!notes->row(added->getStartNumber()).row.isNull(), test.noteRow);
        area->removeStressItem(added);
        EXPECT_EQ(words->row(added->getStartNumber()), nullptr);
        EXPECT_TRUE(notes->row(added->getStartNumber()).row.isNull());
    }
    EXPECT_NE(words->row(loaded->getStartNumber()), nullptr);
}

TEST_F(ReaderWidgetTest, TheReadAloudBarIsMadeOnFirstUseThenToggledAndGoesWithTheTab)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    EXPECT_EQ(area->listenBar(), nullptr);
    area->showPanel(NaviMenuAction::Listen);
    NaviListenBookControlWidgetService* bar = area->listenBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->widget(), nullptr);
    EXPECT_TRUE(bar->widget()->isVisible());
    area->showPanel(NaviMenuAction::Listen);
    EXPECT_EQ(area->listenBar(), bar);
    EXPECT_FALSE(bar->widget()->isVisible());
    area->showPanel(NaviMenuAction::Listen);
    EXPECT_TRUE(bar->widget()->isVisible());
    close(area);
}

TEST_F(ReaderWidgetTest, TheContentsFillOnceAndTheHintTakesTheThemesText)
{
    placeBook("epub/wasteland.epub");
    for (const char* key : {"2", "4"}) {
        SCOPED_TRACE(key);
        m_window->useStyle(QString::fromLatin1(key));
        ReaderWidget* area = makeArea(1, QSize(1000, 800));
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        ASSERT_TRUE(waitForPagination(area));
        auto* tree = containerOf(area)->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([tree]() { return tree->topLevelItemCount() > 0; }, kWaitMs));
        const int entries = tree->topLevelItemCount();
        area->makeCatalogUI();
        area->makeCatalogUI();
        EXPECT_EQ(tree->topLevelItemCount(), entries) << "later fills change nothing";
        ASSERT_NE(area->hintService(), nullptr);
        EXPECT_TRUE(area->hintService()->getHintLabel()->styleSheet().contains(area->pageStyle()->textColor));
        close(area);
    }
}

TEST_F(ReaderWidgetTest, ColumnsChangedBeforeTheTabShowsOpenTheBookOnce)
{
    placeBook("epub/wasteland.epub");
    const std::function<void(ReaderWidget*)> changes[] = {
        [](ReaderWidget* area) { area->showPanel(NaviMenuAction::BookMark); },
        [](ReaderWidget* area) { area->showPanel(NaviMenuAction::LeftPanel); },
        [](ReaderWidget* area) { area->hidePanel(NaviMenuAction::LeftPanel); },
        [](ReaderWidget* area) { area->readerSizeChangeConfig(); },
    };
    int index = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(index++);
        ReaderWidget* area = makeArea(2, QSize(1300, 800));
        // Nothing is open yet: the change only sets the size the first parse lays the book out with.
        change(area);
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        ASSERT_TRUE(waitForPagination(area));
        ASSERT_TRUE(waitForParseEnds(1));
        QCoreApplication::processEvents();
        ASSERT_EQ(m_parseEnds.size(), 1u);
        EXPECT_EQ(m_parseEnds.front().code, 0);
        EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
        close(area);
    }
}

TEST_F(ReaderWidgetMarksTest, TheBookmarkPanelLooksFinishedInEveryPageStyle)
{
    // Set LUMIVEL_SHOT_DIR to keep a picture of the tab in each style.
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    placeBook("epub/wasteland.epub");
    m_config->setLeftPanelStatus(true);
    // The grey and the dark style by default (each opens the book once); all four when pictures are kept.
    const std::vector<const char*> keys
        = shots.isEmpty() ? std::vector<const char*> {"1", "4"} : std::vector<const char*> {"1", "2", "3", "4"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        m_window->useStyle(QString::fromLatin1(key));
        ReaderWidget* area = makeArea(2, QSize(1400, 800), &m_account);
        area->showPanel(4);
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        if (std::strcmp(key, "1") == 0) {
            area->toggleBookMark(1);
            ASSERT_TRUE(waitForIdle(area));
        } else {
            // The bookmark made in the first style was loaded at opening; its row comes once the note service's
            // answer has been merged (a toggle before that would remove it).
            ASSERT_TRUE(
                QTest::qWaitFor([area]() { return !area->bookMarkUIService()->rowOrder().isEmpty(); }, kWaitMs));
        }
        // A row added to a shown list shows with the next events.
        QCoreApplication::processEvents();
        EXPECT_EQ(area->bookMarkUIService()->rowOrder().size(), 1);
        EXPECT_TRUE(grab(area).ink());
        area->showProgress();
        const QImage tab = containerOf(area)->grab().toImage();
        const QColor panel(m_window->pageStyle()->panelBackgroundColor);
        // The bottom of the right column is panel, in the theme's panel colour.
        EXPECT_EQ(tab.pixel(tab.width() - 100, tab.height() - 3), panel.rgb());
        if (!shots.isEmpty()) {
            tab.save(shots + QStringLiteral("/reader-bookmarks-") + QString::fromLatin1(key) + QStringLiteral(".png"));
        }
        close(area);
    }
}

// ---- Traditional characters.

// Gives a reading area the character table's text, counting the reads: a few characters of the test book with
// their traditional forms (loading the whole generated table takes long under the sanitizers; its content is
// tested with the table), or the compiled-in resource at `path`.
struct CountingCharsReader
{
    CharTable::TextReader reader()
    {
        return [this](std::string* text, std::string*) {
            ++reads;
            *text = R"({"国":["guó","","國",1,0],"刘":["liú","","劉",1,0],"张":["zhāng","","張",1,0],)"
                    R"("关":["guān","","關",1,0],"为":["wéi,wèi","","為,爲",1,0],"汉":["hàn","","漢",1,0]})";
            return true;
        };
    }
    CharTable::TextReader reader(const QString& path)
    {
        return [this, path](std::string* text, std::string* error) {
            ++reads;
            return CharsDataResource::read(text, error, path);
        };
    }
    std::atomic<int> reads {0};
};

class ReaderWidgetTraditionalTest : public ReaderWidgetTest
{
protected:
    static bool waitForCharsData(ReaderWidget* area)
    {
        return QTest::qWaitFor([area]() { return !area->isCharsDataLoading(); }, kWaitMs);
    }
};

TEST_F(ReaderWidgetTraditionalTest, TheButtonLoadsTheTableOnceThenTogglesThePage)
{
    // Each test runs in a process of its own; run by hand after another test, the table may be loaded already.
    const bool loadedBefore = isCharsDataLoaded();
    CountingCharsReader counter;
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* area = makeArea();
    area->setCharsDataReaderForTest(counter.reader());
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    area->nextPageByClick(); // past the title page, to the first chapter
    ASSERT_TRUE(QTest::qWaitFor([area]() { return area->isInteractionOn(); }, kWaitMs));
    const QImage simplified = grab(area).image;

    area->showPanel(NaviMenuAction::SimpleTraditional);
    if (!loadedBefore) {
        EXPECT_TRUE(area->isCharsDataLoading());
        EXPECT_FALSE(area->isTraditional()) << "the page stays as it was until the table is loaded";
        // A second press during the load starts nothing.
        area->showPanel(NaviMenuAction::SimpleTraditional);
        EXPECT_EQ(m_window->loadingStarts, 1);
    }
    ASSERT_TRUE(waitForCharsData(area));
    EXPECT_TRUE(area->isTraditional());
    EXPECT_EQ(counter.reads, loadedBefore ? 0 : 1);
    EXPECT_EQ(m_window->loadingStops, m_window->loadingStarts) << "the animation stops when the load reports";
    EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
    const QImage traditional = grab(area).image;
    EXPECT_NE(traditional, simplified) << "the page is repainted in traditional characters";

    area->showPanel(NaviMenuAction::SimpleTraditional);
    EXPECT_FALSE(area->isTraditional());
    EXPECT_EQ(grab(area).image, simplified);
    area->showPanel(NaviMenuAction::SimpleTraditional);
    EXPECT_TRUE(area->isTraditional()) << "a loaded table switches at once";
    EXPECT_FALSE(area->isCharsDataLoading());
    EXPECT_EQ(grab(area).image, traditional);
    EXPECT_EQ(counter.reads, loadedBefore ? 0 : 1);
}

TEST_F(ReaderWidgetTraditionalTest, TheFirstPressUnderTheBlockingAnimationLoadsTheTableAndEndsTheAnimation)
{
    if (isCharsDataLoaded()) {
        GTEST_SKIP() << "the table is loaded in this process already; run this test alone";
    }
    // The real window's animation is modal: the load has to be under way before it shows, or nothing ends it.
    m_window->modalLoading = true;
    m_window->modalLoadingLimitMs = 8000;
    CountingCharsReader counter;
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* area = makeArea();
    area->setCharsDataReaderForTest(counter.reader());
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));

    area->showPanel(NaviMenuAction::SimpleTraditional);
    EXPECT_FALSE(m_window->loadingGaveUp) << "the animation waited for a load that never started";
    EXPECT_EQ(m_window->loadingStarts, 1);
    EXPECT_EQ(m_window->loadingStops, 1);
    ASSERT_TRUE(waitForCharsData(area));
    EXPECT_TRUE(area->isTraditional());
    EXPECT_EQ(counter.reads, 1);
}

TEST_F(ReaderWidgetTraditionalTest, TwoAreasSwitchingAtOnceShareOneLoad)
{
    const bool loadedBefore = isCharsDataLoaded();
    CountingCharsReader counter;
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* first = makeArea();
    ReaderWidget* second = makeArea();
    for (ReaderWidget* area : {first, second}) {
        area->setCharsDataReaderForTest(counter.reader());
        area->showPanel(NaviMenuAction::SimpleTraditional);
    }
    for (ReaderWidget* area : {first, second}) {
        ASSERT_TRUE(waitForCharsData(area));
        EXPECT_TRUE(area->isTraditional());
    }
    EXPECT_EQ(counter.reads, loadedBefore ? 0 : 1);
    EXPECT_EQ(m_window->loadingStops, m_window->loadingStarts);
    EXPECT_TRUE(m_window->messages.isEmpty()) << m_window->messages.join('\n').toStdString();
}

TEST_F(ReaderWidgetTraditionalTest, AMissingOrMalformedTableKeepsSimplifiedSaysSoAndStopsTheAnimation)
{
    if (isCharsDataLoaded()) {
        GTEST_SKIP() << "the table is loaded in this process already; run this test alone";
    }
    CountingCharsReader counter;
    placeBook("txt/sanguo-utf8.txt");
    ReaderWidget* area = makeArea();
    area->setCharsDataReaderForTest(counter.reader(QStringLiteral(":/config/config/missing.json")));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    const QImage simplified = grab(area).image;

    area->showPanel(NaviMenuAction::SimpleTraditional);
    ASSERT_TRUE(area->isCharsDataLoading());
    EXPECT_EQ(m_window->loadingStarts, 1);
    ASSERT_TRUE(waitForCharsData(area));
    EXPECT_EQ(counter.reads, 1);
    EXPECT_FALSE(area->isTraditional());
    EXPECT_FALSE(isCharsDataLoaded());
    EXPECT_EQ(m_window->loadingStops, 1);
    EXPECT_EQ(m_window->messages, QStringList {ReaderWidget::tr("The traditional characters could not be loaded.")});
    EXPECT_EQ(grab(area).image, simplified);

    // A later press tries again; a malformed table fails the same way and leaves no table behind.
    area->setCharsDataReaderForTest([&counter](std::string* text, std::string*) {
        ++counter.reads;
        *text = R"({"国":["guó","","國",1]})";
        return true;
    });
    area->showPanel(NaviMenuAction::SimpleTraditional);
    EXPECT_TRUE(area->isCharsDataLoading());
    ASSERT_TRUE(waitForCharsData(area));
    EXPECT_EQ(counter.reads, 2);
    EXPECT_FALSE(area->isTraditional());
    EXPECT_FALSE(isCharsDataLoaded());
    EXPECT_EQ(findCharData("国"), nullptr);
    EXPECT_EQ(m_window->loadingStops, 2);
    EXPECT_EQ(m_window->messages.size(), 2);
}

} // namespace

namespace {

// The areas of the first page laid out, in position order.
std::vector<QPointer<ElementArea>> laidOutAreas(ReaderWidget* area)
{
    std::vector<QPointer<ElementArea>> areas;
    for (const auto& entry : area->currentPages()->areaMap) {
        if (!entry.second.isNull()) {
            areas.push_back(entry.second);
        }
    }
    return areas;
}

// The first page's first word and a word of the same line more than 20 px right of it: a drag between them selects
// a stretch of that line. Either stays null when the page has none.
void twoWordsOfTheFirstLine(ReaderWidget* area, QPointer<ElementArea>* first, QPointer<ElementArea>* last)
{
    for (const QPointer<ElementArea>& word : laidOutAreas(area)) {
        if (word->element.isNull() || word->element->getKind() != TextElement::kWord) {
            continue;
        }
        if (first->isNull()) {
            *first = word;
        } else if (word->top == (*first)->top && word->left > (*first)->right + 20) {
            *last = word;
            return;
        }
    }
}

// Drags with the left button from the middle of `from` to the middle of `to`, as a reader selects; the dialog the
// release shows (the selection menu), or null.
QDialog* dragAcross(ReaderWidget* area, const ElementArea& from, const ElementArea& to)
{
    const QPoint down((from.left + from.right) / 2, (from.top + from.bottom) / 2);
    const QPoint up((to.left + to.right) / 2, (to.top + to.bottom) / 2);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, down);
    QMouseEvent move(QEvent::MouseMove, up, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, up);
    for (QDialog* dialog : area->findChildren<QDialog*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST_F(ReaderWidgetTest, TheSelectionMenuOpensBesideItsMarkInEveryStyleAndClosesWithThePopups)
{
    // Set LUMIVEL_SHOT_DIR to keep a picture of the menu over the page in each style.
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    placeBook("epub/wasteland.epub");
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        m_window->useStyle(QString::fromLatin1(key));
        ReaderWidget* area = makeArea(1, QSize(1000, 800));
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        const std::vector<QPointer<ElementArea>> areas = laidOutAreas(area);
        ASSERT_GT(areas.size(), 20U);
        const QPointer<ElementArea> start = areas.at(10);
        const QPointer<ElementArea> end = areas.at(18);
        Stress mark;
        mark.content = "selected words";
        mark.setStartNumber(start->getCurrentNumber());
        mark.setEndNumber(end->getCurrentNumber());

        area->showSelectMenu(&mark, false);
        EXPECT_TRUE(area->isShowSelectMenu());
        QDialog* menu = nullptr;
        for (QDialog* dialog : area->findChildren<QDialog*>()) {
            menu = dialog->isVisible() ? dialog : menu;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->pos(),
                  SelectionPopupPlacement::place(area->pageGeometry(), 1, 210, 326, start.data(), end.data()));
        if (!shots.isEmpty()) {
            containerOf(area)->grab().save(shots + QStringLiteral("/selection-menu-") + QString::fromLatin1(key)
                                           + QStringLiteral(".png"));
        }
        area->popupCloseService()->runClose();
        EXPECT_FALSE(area->isShowSelectMenu());
        close(area);
    }
}

TEST_F(ReaderWidgetTest, ADraggedSelectionStartsAtTheWordWhereTheButtonWentDown)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    // Two words of one line, far enough apart that the first move lands on the second.
    QPointer<ElementArea> pressed;
    QPointer<ElementArea> reached;
    for (const QPointer<ElementArea>& word : laidOutAreas(area)) {
        if (word->element.isNull() || word->element->getKind() != TextElement::kWord) {
            continue;
        }
        if (pressed.isNull()) {
            pressed = word;
        } else if (word->top == pressed->top && word->left > pressed->right + 20) {
            reached = word;
            break;
        }
    }
    ASSERT_FALSE(pressed.isNull());
    ASSERT_FALSE(reached.isNull());
    const QPoint down((pressed->left + pressed->right) / 2, (pressed->top + pressed->bottom) / 2);
    const QPoint over((reached->left + reached->right) / 2, (reached->top + reached->bottom) / 2);

    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, down);
    QMouseEvent move(QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    {
        QMutexLocker lock(&area->readerService()->mutex);
        const TextSelection* selection = area->readerService()->getReaderServiceFinal()->getTextSelection();
        ASSERT_NE(selection->getStartPosition(), nullptr);
        EXPECT_EQ(*selection->getStartPosition(), static_cast<const Position&>(*pressed));
        ASSERT_NE(selection->getEndPosition(), nullptr);
        EXPECT_EQ(*selection->getEndPosition(), static_cast<const Position&>(*reached));
    }
    // The button goes up again: the pointer of the cases run after this one in the process moves with no button.
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, over);
    close(area);
}

TEST_F(ReaderWidgetTest, TheSliderTurnsToItsPageAndNamesTheChapter)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(2, QSize(1300, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    QCoreApplication::processEvents();
    ReaderProgressUIService* progress = area->progressUIService();
    const int total = progress->slider()->maximum();
    ASSERT_GT(total, 10);

    for (const int page : {1, 7, total - 1}) {
        SCOPED_TRACE(page);
        progress->value(page);
        const Catalog* entry = area->catalogService()->catalogByPosition(area->getCurrentReadPosition());
        const QString title = entry != nullptr ? QString::fromStdString(entry->getTitle()) : QString();
        EXPECT_EQ(progress->label()->text(), title + QStringLiteral("  %1/%2").arg(page).arg(total));
    }
    // The area's own update of the slider shows a page without turning to it.
    progress->value(7);
    const qint64 shown = area->getCurrentReadPosition();
    progress->setProgress(2, total);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->getCurrentReadPosition(), shown);
    EXPECT_EQ(progress->slider()->value(), 2);
    EXPECT_TRUE(progress->label()->text().endsWith(QStringLiteral("  2/%1").arg(total)));

    // The first page, whose short title page is followed by the start of the first part (the part's id leads to
    // its heading there): named after the entry that starts on it.
    progress->value(0);
    const Catalog* first = area->catalogService()->catalogByPosition(area->getCurrentReadPosition());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(progress->label()->text(),
              QString::fromStdString(first->getTitle()) + QStringLiteral("  0/%1").arg(total));

    // In two-page mode the bar spans both pages and the gap between them.
    area->showProgress();
    EXPECT_FALSE(progress->bar()->isHidden());
    EXPECT_EQ(progress->bar()->width(), 2 * m_config->getReadAreaConfig().screenWidth + 4);
}

// Contents that arrive after the pages (a large contents file, a busy pool): the moment they arrive, the progress
// label names the chapter of the page shown and the contents panel marks its entry, as the next look at the bar and
// the next paint would, with no page turn in between; also on a page turned to while they were still being read.
TEST_F(ReaderWidgetTest, ContentsArrivingAfterThePagesNameAndMarkTheShownChapterAtOnce)
{
    for (const OpenedBook& book : {OpenedBook {"epub/wasteland.epub", 2}, OpenedBook {"txt/sanguo-utf8.txt", 1}}) {
        SCOPED_TRACE(::testing::PrintToString(book));
        placeBook(book.file);
        ContentsGate gate;
        ReaderWidget* area = makeArea(book.pageMode, QSize(1300, 800));
        area->setContentsLoadGateForTest(gate.waiter());
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        ASSERT_TRUE(waitForPagination(area));
        QCoreApplication::processEvents();
        ReaderProgressUIService* progress = area->progressUIService();
        const int total = progress->slider()->maximum();
        ASSERT_GT(total, 10);
        area->entryPageByPageIndex(total / 2);
        grab(area);
        auto* tree = containerOf(area)->findChild<QTreeWidget*>(QStringLiteral("catalogTree"));
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 0);

        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([tree]() { return tree->topLevelItemCount() > 0; }, kWaitMs));
        const QString label = progress->label()->text();
        const QTreeWidgetItem* marked = tree->currentItem();
        const std::vector<const Catalog*> entries = entriesOf(area);
        const Catalog* chapter = area->catalogService()->catalogByPosition(area->getCurrentReadPosition());
        ASSERT_NE(chapter, nullptr);
        EXPECT_NE(chapter, entries.front());
        EXPECT_TRUE(label.startsWith(QString::fromStdString(chapter->getTitle()) + QStringLiteral("  ")))
            << label.toStdString();
        ASSERT_NE(marked, nullptr);
        EXPECT_NE(marked, tree->topLevelItem(0));

        area->showProgress();
        area->hideProgress();
        grab(area);
        EXPECT_EQ(progress->label()->text(), label);
        EXPECT_EQ(tree->currentItem(), marked);
        close(area);
    }
}

// A mark that finds no chapter when it is made (an EPUB book's contents still being read; the contents are made with
// the parse of a TXT book), kept so by an earlier session, or sent so by another device: once the contents are made
// and the pages laid out, each is listed under the chapter of its place. Only the lists change: the mark is not stamped
// anew for it, so its row and the note service keep what they had (an edit another device pushes later still wins).
TEST_F(ReaderWidgetMarksTest, MarksWithoutAChapterAreListedUnderTheChapterOfTheirPlace)
{
    // A mark saved as the note editor saves one: the store's record of the place, the area's save, its list row.
    const auto saveMark = [](ReaderWidget* area, int64_t start, int32_t type) {
        Position from;
        from.setCurrentNumber(start);
        Position to;
        to.setCurrentNumber(start + 1);
        QPointer<Stress> mark;
        {
            QMutexLocker lock(&area->readerService()->mutex);
            mark = area->readerService()->getReaderServiceFinal()->getStressService()->createStress(
                QStringLiteral("word"), from, to, "#ffe37b");
        }
        mark->stressType = type;
        mark->commentcontent = "note";
        area->saveStress(mark, nullptr, nullptr);
        area->addStressItem(mark);
        return mark;
    };
    // Where the mark at `start` is kept: "catalogId|upload" in the table, ext1 on the note service.
    const auto tableRow = [this](int64_t start) {
        return m_table
            .sql(QStringLiteral("SELECT catalogId, upload FROM StressStress WHERE bookId = ? AND startNumber = ?"),
                 {QString::number(m_entity.bookId), static_cast<qlonglong>(start)})
            .join(QLatin1Char(','));
    };
    // The mark's stamp in the table: "upload|times".
    const auto tableStamp = [this](int64_t start) {
        return m_table
            .sql(QStringLiteral("SELECT upload, times FROM StressStress WHERE bookId = ? AND startNumber = ?"),
                 {QString::number(m_entity.bookId), static_cast<qlonglong>(start)})
            .join(QLatin1Char(','));
    };
    const auto serviceChapter = [this](int64_t start) {
        std::vector<SqlRow> found;
        const bool ok = m_note.server().database().run(
            "SELECT ext1 FROM noteMark WHERE bookId = ? AND startNumber = ?",
            {std::to_string(m_entity.bookId), static_cast<std::int64_t>(start)}, &found);
        return ok && found.size() == 1 ? sqlText(found.front().front()) : std::string("none");
    };
    // The chapter a list shows the mark at `start` under; -1 when it shows none there.
    const auto noteChapter = [](ReaderWidget* area, int64_t start) {
        const BookNoteListUIService::Row row = area->noteListUIService()->row(start);
        return row.row.isNull() ? -1 : row.chapter;
    };
    const auto wordChapter = [](ReaderWidget* area, int64_t start) {
        const QWidget* row = area->newWordUIService()->row(start);
        const auto* group = row != nullptr ? qobject_cast<const Widget*>(row->parentWidget()) : nullptr;
        return group != nullptr ? group->id : -1;
    };

    const struct
    {
        OpenedBook book;
        bool contentsHeldBack;
    } cases[] = {{{"epub/wasteland.epub", 2}, true}, {{"txt/sanguo-utf8.txt", 1}, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.book));
        placeBook(test.book.file);
        ++m_entity.bookId; // each book its own marks
        // A note and a new word in the middle of the book.
        int64_t start = 0;
        int32_t chapter = 0;
        QString pushedStamp;
        {
            ContentsGate gate;
            ReaderWidget* area = makeArea(test.book.pageMode, QSize(1300, 800), &m_account);
            if (test.contentsHeldBack) {
                area->setContentsLoadGateForTest(gate.waiter());
            }
            show(area);
            ASSERT_TRUE(waitForFirstPage(area));
            ASSERT_TRUE(waitForPagination(area));
            area->entryPageByPageIndex(area->progressUIService()->slider()->maximum() / 2);
            grab(area);
            start = area->getCurrentReadPosition();
            const QPointer<Stress> note = saveMark(area, start, 5);
            const QPointer<Stress> word = saveMark(area, start + 1, 6);
            if (test.contentsHeldBack) {
                EXPECT_LE(note->catalogId, 0);
                ASSERT_TRUE(QTest::qWaitFor(
                    [&]() {
                        return tableRow(start) == QStringLiteral("0|1") && tableRow(start + 1) == QStringLiteral("0|1");
                    },
                    kWaitMs));
                pushedStamp = tableStamp(start);
                gate.open();
            }
            ASSERT_TRUE(
                QTest::qWaitFor([area]() { return area->catalogService()->catalogList() != nullptr; }, kWaitMs));
            const Catalog* entry = area->catalogService()->catalogByPosition(start);
            ASSERT_NE(entry, nullptr);
            chapter = entry->getId();
            ASSERT_GT(chapter, 0) << "a mark of no chapter is filed under 0";
            ASSERT_TRUE(QTest::qWaitFor([&]() { return noteChapter(area, start) == chapter; }, kWaitMs));
            EXPECT_EQ(note->catalogId, chapter);
            EXPECT_EQ(word->catalogId, chapter);
            EXPECT_EQ(wordChapter(area, start + 1), chapter);
            if (test.contentsHeldBack) {
                // Neither stamped anew nor pushed: the mark and its row keep the stamp of the change pushed (a fetch
                // that returns the mark may write its chapter into the row, with that same stamp).
                EXPECT_EQ(tableStamp(start), pushedStamp);
                EXPECT_EQ(pushedStamp, QStringLiteral("1|%1").arg(note->times));
                EXPECT_EQ(serviceChapter(start), "0");
            }
            close(area);
        }

        // A note an earlier session kept without a chapter, another device's note sent without one, and a note
        // kept with its chapter after both: the chapter lists its notes in reading order, as a load files them.
        const int64_t keptBefore = start + 2;
        const int64_t sent = start + 3;
        const int64_t keptWithChapter = start + 4;
        for (const auto& [at, catalogId] : {std::pair<int64_t, int32_t> {keptBefore, 0}, {keptWithChapter, chapter}}) {
            std::unique_ptr<Stress> row = makeStress("7", std::to_string(m_entity.bookId), at, at + 1, 5, "kept");
            row->catalogId = catalogId;
            row->upload = 1;
            ASSERT_TRUE(StressDBService().saveStress(row.get()));
        }
        m_note.seed(std::to_string(m_entity.bookId), 5, sent, sent + 1, QDateTime::currentMSecsSinceEpoch(), "sent", 0,
                    "from elsewhere");
        ReaderWidget* area = makeArea(test.book.pageMode, QSize(1300, 800), &m_account);
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        ASSERT_TRUE(waitForPagination(area));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return noteChapter(area, sent) == chapter; }, kWaitMs));
        EXPECT_EQ(area->noteListUIService()->rowOrder(chapter),
                  (QList<qint64> {start, keptBefore, sent, keptWithChapter}));
        EXPECT_EQ(wordChapter(area, start + 1), chapter);
        EXPECT_EQ(tableRow(keptBefore), QStringLiteral("0|1"));
        EXPECT_NE(serviceChapter(sent), std::to_string(chapter));
        close(area);
        // The pushes' answers reach the interface thread, which frees what the pushes held.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// The progress bar shows while the pointer is in the band along the page's bottom and goes when it leaves it,
// uncovering the page numbers; the automatic page turn turns one spread as a click would.
TEST_F(ReaderWidgetTest, TheProgressBarGoesWithThePointerAndTheAutomaticTurnTurnsThePage)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(2, QSize(1300, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    QCoreApplication::processEvents();
    QWidget* bar = area->progressUIService()->bar();
    const ReadAreaConfig config = m_config->getReadAreaConfig();
    const QPoint inBand(300, config.screenHeight - config.upDownSpace / 2);
    const QPoint onPage(300, config.screenHeight / 2);
    for (int round = 0; round < 2; ++round) {
        QTest::mouseMove(area, inBand);
        EXPECT_TRUE(bar->isVisible());
        QTest::mouseMove(area, onPage);
        EXPECT_FALSE(bar->isVisible());
    }

    const qint64 before = area->getCurrentReadPosition();
    area->autoPage();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return area->getCurrentReadPosition() > before; }, kWaitMs));
}

// After a popup closes, the keys reach the page again: Right turns the page, whatever had the focus before.
TEST_F(ReaderWidgetTest, KeysTurnPagesAgainAfterAPopupCloses)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(waitForPagination(area));
    QCoreApplication::processEvents();
    struct Case
    {
        const char* popup;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"settings panel closed by its own button",
         [area]() {
             area->setSettingDialogRunner([](QDialog* dialog) {
                 dialog->show();
                 QTest::mouseClick(dialog->findChildren<QPushButton*>().first(), Qt::LeftButton);
             });
             area->showSettingPanel();
         }},
        {"settings panel", [area]() { area->hideWordSettingPanel(); }},
        {"typeface panel", [area]() { area->hideTypeFaceSettingPanel(); }},
        {"picture menu", [area]() { area->hideImageMenu(); }},
        {"picture viewer", [area]() { area->closeImagePreView(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        containerOf(area)->setFocus();
        c.close();
        QWidget* focused = containerOf(area)->focusWidget();
        ASSERT_EQ(focused, area);
        const qint64 before = area->getCurrentReadPosition();
        QTest::keyClick(focused, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitFor([&]() { return area->getCurrentReadPosition() > before; }, kWaitMs));
    }
}

// A window too narrow for two pages opens the book on one page filling it, as a later resize to that width
// would show it; the setting stays two pages.
TEST_F(ReaderWidgetTest, ANarrowWindowOpensOnOnePage)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(2, QSize(800, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    EXPECT_LT(area->width(), 600);
    {
        QMutexLocker lock(&area->readerService()->mutex);
        EXPECT_EQ(area->readerService()->getReaderServiceFinal()->getPageIndexRecord()->pageMode, 1);
    }
    EXPECT_EQ(m_config->getReadAreaConfig().screenWidth, area->width());
    EXPECT_EQ(m_config->getPageNum(), 2);
}

TEST_F(ReaderWidgetTest, AMindMapTakesTheLeftColumnBesideOnePageAndGivesItBack)
{
    placeBook("epub/wasteland.epub");
    for (const int stored : {0, 420}) {
        SCOPED_TRACE(stored);
        m_config->setShowMindWidth(stored);
        m_config->setLeftPanelStatus(true);
        ReaderWidget* area = makeArea(2, QSize(1300, 800));
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        ASSERT_TRUE(QTest::qWaitFor([area]() { return area->catalogService()->catalogList() != nullptr; }, kWaitMs));
        const int width = containerOf(area)->width();
        const int mindWidth = stored == 0 ? width / 2 : stored;

        // The contents as a map, twice: one view in the host.
        const std::size_t parses = m_parseEnds.size();
        area->catalogUIService()->showCatalogMind();
        QCoreApplication::processEvents();
        area->catalogUIService()->showCatalogMind();
        QCoreApplication::processEvents();
        QWidget* host = containerOf(area)->findChild<QWidget*>(QStringLiteral("readerMindHost"));
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->isVisible());
        EXPECT_NE(area->mindUIService()->currentView(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host->findChildren<QGraphicsView*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        auto* split = qobject_cast<QSplitter*>(area->parentWidget());
        ASSERT_NE(split, nullptr);
        if (const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR"); !shots.isEmpty()) {
            ASSERT_TRUE(waitForParseEnds(parses + 1));
            EXPECT_TRUE(QTest::qWaitFor([&]() { return grab(area).ink(); }, kWaitMs));
            containerOf(area)->grab().save(shots + QStringLiteral("/reader-mind-%1.png").arg(stored));
        }
        // [M, W - M], less what the handles take.
        EXPECT_EQ(split->sizes().at(0), mindWidth);
        EXPECT_EQ(split->sizes().at(1), width - mindWidth - split->handleWidth());
        {
            QMutexLocker lock(&area->readerService()->mutex);
            EXPECT_EQ(area->readerService()->getReaderServiceFinal()->getPageIndexRecord()->pageMode, 1);
        }

        // Dragging the column's edge sizes the map; the panels' own width stays as it was.
        const QVariant panelsWidth = m_settings->value(QStringLiteral("-1/ReaderLeftWidth"));
        split->setSizes({mindWidth + 40, width - mindWidth - 40 - split->handleWidth()});
        area->pressHandlerMouse(nullptr);
        area->releaseHandlerMouse(nullptr);
        EXPECT_EQ(m_config->getShowMindWidth(0), mindWidth + 40);
        EXPECT_EQ(m_settings->value(QStringLiteral("-1/ReaderLeftWidth")), panelsWidth);

        area->exitMind();
        EXPECT_FALSE(host->isVisible());
        {
            QMutexLocker lock(&area->readerService()->mutex);
            EXPECT_EQ(area->readerService()->getReaderServiceFinal()->getPageIndexRecord()->pageMode, 2);
        }
        ASSERT_TRUE(waitForFirstPage(area));
        close(area);
    }
}

TEST_F(ReaderWidgetTest, BesideAMindMapAndAPanelThePageTakesTheWidthLeftAndOnePage)
{
    placeBook("epub/wasteland.epub");
    for (const int mode : {1, 2}) {
        for (const bool panelFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << mode << "-page mode, panel " << (panelFirst ? "first" : "second"));
            m_config->setShowMindWidth(0);
            m_config->setLeftPanelStatus(true);
            ReaderWidget* area = makeArea(mode, QSize(1300, 800));
            show(area);
            ASSERT_TRUE(waitForFirstPage(area));
            ASSERT_TRUE(
                QTest::qWaitFor([area]() { return area->catalogService()->catalogList() != nullptr; }, kWaitMs));
            auto* split = qobject_cast<QSplitter*>(area->parentWidget());
            ASSERT_NE(split, nullptr);
            QWidget* right = containerOf(area)->findChild<QWidget*>(QStringLiteral("readerRightColumn"));
            ASSERT_NE(right, nullptr);

            // The page fills exactly what the columns leave, and is laid out for that width on one page.
            const auto expectPageBesideColumns = [&](int pages) {
                const QList<int> sizes = split->sizes();
                const int handles = split->handleWidth() * ((sizes[0] > 0 ? 1 : 0) + (sizes[2] > 0 ? 1 : 0));
                EXPECT_EQ(sizes[0] + sizes[1] + sizes[2] + handles, split->width())
                    << sizes[0] << " " << sizes[1] << " " << sizes[2] << " handles " << handles;
                EXPECT_EQ(area->width(), sizes[1]);
                if (right->isVisible()) {
                    EXPECT_EQ(sizes[2], right->width());
                    EXPECT_LE(area->geometry().right(), right->geometry().left()) << "no text under the panel";
                }
                QMutexLocker lock(&area->readerService()->mutex);
                EXPECT_EQ(area->readerService()->getReaderServiceFinal()->getPageIndexRecord()->pageMode, pages);
                EXPECT_EQ(m_config->getReadAreaConfig().screenWidth, area->width() / pages);
            };
            const auto openPanel = [&]() {
                area->showPanel(NaviMenuAction::BookMark);
                QCoreApplication::processEvents();
                EXPECT_TRUE(right->isVisible());
            };
            const auto openMap = [&]() {
                area->catalogUIService()->showCatalogMind();
                QCoreApplication::processEvents();
            };
            if (panelFirst) {
                openPanel();
                expectPageBesideColumns(mode);
                openMap();
            } else {
                openMap();
                expectPageBesideColumns(1);
                openPanel();
            }
            expectPageBesideColumns(1);
            EXPECT_GE(area->width(), 400) << "the map gives way to keep a page readable";
            ASSERT_TRUE(waitForPagination(area));
            expectPageBesideColumns(1);
            if (const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR"); !shots.isEmpty()) {
                EXPECT_TRUE(QTest::qWaitFor([&]() { return grab(area).ink(); }, kWaitMs));
                containerOf(area)->grab().save(
                    shots + QStringLiteral("/reader-mind-panel-%1-%2.png").arg(mode).arg(panelFirst ? 1 : 0));
            }

            // Back without the map, the page takes the setting's mode again beside the panel.
            area->exitMind();
            expectPageBesideColumns(mode);
            area->hidePanel(NaviMenuAction::RightPanel);
            expectPageBesideColumns(mode);
            ASSERT_TRUE(waitForFirstPage(area));
            close(area);
        }
    }
}

TEST_F(ReaderWidgetMarksTest, APageWithTwoBookmarksLosesBoth)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(2, QSize(1300, 800), &m_account);
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    area->toggleBookMark(1);
    ASSERT_TRUE(waitForIdle(area));
    ASSERT_EQ(rows().size(), 1);
    int64_t first = 0;
    {
        QMutexLocker lock(&area->readerService()->mutex);
        std::unique_ptr<QList<QPointer<TextStress>>> onPage(
            area->readerService()->getReaderServiceFinal()->getStressService()->pageBookMarks(1));
        ASSERT_EQ(onPage->size(), 1);
        first = onPage->first()->stress->getStartNumber();
    }
    // A second bookmark a little further on the same page, as another device may have left it.
    std::unique_ptr<Stress> second = makeStress("7", "4321", first + 2, first + 3, 1, "second");
    second->commentcontent = "1";
    second->upload = 1;
    QPointer<Stress> secondMark(second.release());
    area->stressUIService()->saveLocalStress(secondMark);
    area->stressUIService()->addStressToMemory(secondMark);
    area->makeBookMarkList();
    ASSERT_EQ(rows().size(), 2);
    ASSERT_EQ(area->bookMarkUIService()->rowOrder().size(), 2);

    area->toggleBookMark(1);
    EXPECT_FALSE(leftPageHasBookMark(area));
    ASSERT_TRUE(waitForIdle(area));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(area->bookMarkUIService()->rowOrder().isEmpty());
}

TEST_F(ReaderWidgetTest, FootnoteViewerAndNoteEditorOpenBesideTheirTextAndCloseWithThePopups)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800));
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    const std::vector<QPointer<ElementArea>> areas = laidOutAreas(area);
    ASSERT_GT(areas.size(), 20U);
    const QPointer<ElementArea> link = areas.at(5);
    const auto visibleDialogs = [area]() {
        QList<QDialog*> shown;
        for (QDialog* dialog : area->findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                shown << dialog;
            }
        }
        return shown;
    };

    SCOPED_TRACE("footnote viewer");
    TextHyperlink hyperlink(1, 0, 1);
    area->showNotes(QStringLiteral("A footnote."), link, &hyperlink);
    ASSERT_EQ(visibleDialogs().size(), 1);
    EXPECT_EQ(visibleDialogs().first()->pos(),
              SelectionPopupPlacement::place(area->pageGeometry(), 1, 300, 260, link.data(), link.data()));
    area->popupCloseService()->runClose();
    EXPECT_TRUE(visibleDialogs().isEmpty()) << "hidden with the other popups";

    SCOPED_TRACE("note editor");
    auto* mark = new Stress(); // the highlight store takes it when the editor shows
    mark->content = "noted";
    mark->setStartNumber(areas.at(10)->getCurrentNumber());
    mark->setEndNumber(areas.at(12)->getCurrentNumber());
    area->showNoteDialog(mark);
    EXPECT_TRUE(area->isNoteDialogOpen(mark->getStartNumber()));
    EXPECT_TRUE(area->hasUnlockedPopup());
    EXPECT_EQ(visibleDialogs().size(), 1);
    EXPECT_EQ(mark->stressType, 5);
    EXPECT_TRUE(area->hideNoteDialog());
    EXPECT_FALSE(area->hasUnlockedPopup());
    EXPECT_TRUE(visibleDialogs().isEmpty());
    close(area);
}

TEST_F(ReaderWidgetMarksTest, AMarkFromTheSelectionMenuIsPushedAndKeptLocally)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800), &m_account);
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    const std::vector<QPointer<ElementArea>> areas = laidOutAreas(area);
    ASSERT_GT(areas.size(), 20U);
    const struct
    {
        const char* name;
        bool serviceUp;
        QStringList rows; // "stressType|upload|deleted" of the book's rows by start
    } cases[] = {{"service up", true, {"2|1|0"}}, {"service away", false, {"2|1|0", "2|0|0"}}};
    int first = 10;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (!test.serviceUp) {
            m_note.stop();
        }
        // A fresh selection's record, as the pointer rules hand it to the menu.
        auto* selected = new Stress();
        selected->userId = m_account.userId.toStdString();
        selected->bookId = "4321";
        selected->dataType = 1;
        selected->content = "selected words";
        selected->setStartNumber(areas.at(first)->getCurrentNumber());
        selected->setEndNumber(areas.at(first + 4)->getCurrentNumber());
        first += 6;
        const QPointer<Stress> mark(selected);
        area->showSelectMenu(mark, false);
        QDialog* menu = nullptr;
        for (QDialog* dialog : area->findChildren<QDialog*>()) {
            menu = dialog->isVisible() ? dialog : menu;
        }
        ASSERT_NE(menu, nullptr);
        QPushButton* underline = menu->findChild<QPushButton*>(QStringLiteral("line"));
        ASSERT_NE(underline, nullptr);
        underline->click();
        // Closing the menu commits the mark: it shows at once and goes to the note service.
        area->popupCloseService()->runClose();
        EXPECT_TRUE(area->isExistStress(mark));
        // On disk at once with upload 0; the service's answer then marks it uploaded.
        EXPECT_EQ(rows().size(), test.rows.size());
        ASSERT_TRUE(QTest::qWaitFor([&]() { return rows() == test.rows; }, kWaitMs)) << rows().join(' ').toStdString();
        EXPECT_EQ(m_note.marks("4321").size(), 1);
        EXPECT_EQ(area->hasUnsavedData(), !test.serviceUp);
    }
    m_note.start();
}

// A book opened again lists its marks in the note panel, also when the note service answered before the contents
// were ready.
TEST_F(ReaderWidgetMarksTest, ABookOpenedAgainListsItsMarksInTheNotePanel)
{
    // A small book of three chapters: the whole book is laid out twice.
    TempFolder built;
    placeBook("epub/small.epub", readWholeFile(writeEpub(built, "small.epub", smallBook(12))));
    {
        ReaderWidget* area = makeArea(1, QSize(1000, 800), &m_account);
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        const std::vector<QPointer<ElementArea>> areas = laidOutAreas(area);
        ASSERT_GT(areas.size(), 20U);
        auto* selected = new Stress();
        selected->userId = m_account.userId.toStdString();
        selected->bookId = "4321";
        selected->dataType = 1;
        selected->content = "selected words";
        // Words at the page's end, inside the first chapter.
        selected->setStartNumber(areas.at(areas.size() - 6)->getCurrentNumber());
        selected->setEndNumber(areas.at(areas.size() - 2)->getCurrentNumber());
        ASSERT_NE(area->catalogService()->catalogByPosition(selected->getStartNumber()), nullptr);
        const QPointer<Stress> mark(selected);
        area->showSelectMenu(mark, false);
        QDialog* menu = nullptr;
        for (QDialog* dialog : area->findChildren<QDialog*>()) {
            menu = dialog->isVisible() ? dialog : menu;
        }
        ASSERT_NE(menu, nullptr);
        menu->findChild<QPushButton*>(QStringLiteral("stress"))->click();
        area->popupCloseService()->runClose();
        ASSERT_TRUE(QTest::qWaitFor([&]() { return rows() == QStringList {"3|1|0"}; }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&]() { return area->noteListUIService()->countLabel()->text() == QLatin1String("1"); }, kWaitMs));
        close(area);
    }
    const int fetches = m_note.server().requestCount("/reader/bookmark/fetch_new.shtml");
    ReaderWidget* area = makeArea(1, QSize(1000, 800), &m_account);
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() { return m_note.server().requestCount("/reader/bookmark/fetch_new.shtml") > fetches; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return area->noteListUIService()->countLabel()->text() == QLatin1String("1"); },
                                kWaitMs))
        << area->noteListUIService()->countLabel()->text().toStdString();
    close(area);
}

// A selection made with the pointer, as a logged-in reader makes it: the kind and the colour chosen in the menu show
// on the page while the menu is still open; a menu closed without a choice drops the selection and keeps nothing.
TEST_F(ReaderWidgetMarksTest, ADraggedSelectionShowsTheChosenMarkWhileItsMenuIsOpen)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800), &m_account);
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    QPointer<ElementArea> first;
    QPointer<ElementArea> last;
    twoWordsOfTheFirstLine(area, &first, &last);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(last.isNull());
    // The words' line and the room below it, where an underline goes.
    const QRect band(first->left, first->top, last->right - first->left, first->bottom - first->top + 8);
    const auto drag = [&]() { return dragAcross(area, *first, *last); };
    // The page alone, without the menu over it.
    const auto page = [&]() {
        QImage image(area->size(), QImage::Format_RGB32);
        area->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image.copy(band);
    };

    QDialog* menu = drag();
    ASSERT_NE(menu, nullptr);
    area->popupCloseService()->runClose();
    EXPECT_FALSE(area->isShowSelectMenu());
    EXPECT_TRUE(rows().isEmpty());

    menu = drag();
    ASSERT_NE(menu, nullptr);
    const QImage selected = page();
    QPushButton* underline = menu->findChild<QPushButton*>(QStringLiteral("line"));
    ASSERT_NE(underline, nullptr);
    underline->click();
    QCoreApplication::processEvents();
    const QImage underlined = page();
    EXPECT_NE(underlined, selected) << "the underline shows before the menu closes";
    QPushButton* colour = menu->findChild<QPushButton*>(QStringLiteral("3"));
    ASSERT_NE(colour, nullptr);
    colour->click();
    QCoreApplication::processEvents();
    EXPECT_NE(page(), underlined) << "the colour shows before the menu closes";
    EXPECT_TRUE(menu->isVisible());
    area->popupCloseService()->runClose();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return rows() == QStringList {"2|1|0"}; }, kWaitMs))
        << rows().join(' ').toStdString();
    close(area);
}

// A mark made from a selection and taken off the page again is kept for its deletion's push and the panels that
// still name it: a fresh selection made afterwards does not free it.
TEST_F(ReaderWidgetMarksTest, AMarkTakenOffThePageOutlivesTheNextSelection)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800), &m_account);
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    QPointer<ElementArea> first;
    QPointer<ElementArea> last;
    twoWordsOfTheFirstLine(area, &first, &last);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(last.isNull());
    const auto drag = [&]() { return dragAcross(area, *first, *last); };

    QDialog* menu = drag();
    ASSERT_NE(menu, nullptr);
    QPushButton* underline = menu->findChild<QPushButton*>(QStringLiteral("line"));
    ASSERT_NE(underline, nullptr);
    underline->click();
    area->popupCloseService()->runClose();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return rows() == QStringList {"2|1|0"}; }, kWaitMs))
        << rows().join(' ').toStdString();

    // Taken off the page as the menu's deletion takes it.
    const QPointer<Stress> removed = area->stressUIService()->removeStressFromMemory(first->getCurrentNumber(), false);
    ASSERT_FALSE(removed.isNull());
    EXPECT_EQ(removed->stressType, 2);

    ASSERT_NE(drag(), nullptr);
    EXPECT_FALSE(removed.isNull()) << "the fresh selection freed the mark taken off the page";
    area->popupCloseService()->runClose();
    close(area);
}

// A note still being written when the reader closes the book's tab is kept, as closing its editor keeps it, also
// when the editor is pinned: the window's road (unsaved rows pushed, the editors closed, the area asked, then
// closed) leaves its row, pushed once the note service answers. An editor left empty keeps nothing.
TEST_F(ReaderWidgetMarksTest, ANoteBeingWrittenIsKeptWhenTheTabCloses)
{
    const struct
    {
        const char* name;
        bool pinned;
        const char* note;
        // The first word: words without a mark yet, as each round's note is loaded again in the next.
        std::size_t first;
    } kCases[] = {
        {"a note being written", false, "a note", 10},
        {"a note being written in a pinned editor", true, "a pinned note", 20},
        {"an editor left empty", false, "", 0},
    };
    placeBook("epub/wasteland.epub");
    const std::string push = "/reader/bookmark/pushMark_new.shtml";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReaderWidget* area = makeArea(1, QSize(1000, 800), &m_account);
        show(area);
        ASSERT_TRUE(waitForFirstPage(area));
        const std::vector<QPointer<ElementArea>> areas = laidOutAreas(area);
        ASSERT_GT(areas.size(), 24U);
        auto* selected = new Stress();
        selected->userId = m_account.userId.toStdString();
        selected->bookId = "4321";
        selected->dataType = 1;
        selected->content = "selected words";
        selected->setStartNumber(areas.at(c.first)->getCurrentNumber());
        selected->setEndNumber(areas.at(c.first + 4)->getCurrentNumber());
        area->showNoteDialog(QPointer<Stress>(selected));
        QTextEdit* edit = nullptr;
        for (QDialog* dialog : area->findChildren<QDialog*>()) {
            edit = dialog->isVisible() ? dialog->findChild<QTextEdit*>() : edit;
        }
        ASSERT_NE(edit, nullptr);
        if (c.pinned) {
            SvgWidget* pin = edit->window()->findChild<SvgWidget*>(QStringLiteral("notePin"));
            ASSERT_NE(pin, nullptr);
            QTest::mouseClick(pin, Qt::LeftButton);
            ASSERT_FALSE(area->hasUnlockedPopup());
        }
        const QString note = QString::fromUtf8(c.note);
        edit->setPlainText(note);
        const QStringList rowsBefore = rows();
        const int pushesBefore = m_note.server().requestCount(push);

        // The note service answers only once the area has gone.
        m_note.server().setFault(push, ServerFault::hold());
        if (area->hasUnsavedData()) {
            area->saveData();
        }
        area->closeEditors();
        ASSERT_TRUE(area->confirmClose());
        close(area);
        const QString ofNote
            = QStringLiteral("SELECT stressType, upload, deleted FROM StressStress WHERE commentcontent = ?");
        if (note.isEmpty()) {
            EXPECT_EQ(rows(), rowsBefore);
        } else {
            EXPECT_EQ(m_table.sql(ofNote, {note}), QStringList {"5|0|0"});
        }
        m_note.server().releaseHeld();
        m_note.server().clearFault(push);
        if (note.isEmpty()) {
            EXPECT_EQ(m_note.server().requestCount(push), pushesBefore);
        } else {
            // The push's answer settles the row without the area.
            EXPECT_TRUE(
                QTest::qWaitFor([&]() { return m_table.sql(ofNote, {note}) == QStringList {"5|1|0"}; }, kWaitMs));
        }
        // Pushes and fetches still running answer on the interface thread before the next round.
        ASSERT_TRUE(QTest::qWaitFor([]() { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kWaitMs));
    }
}

// A mark chosen in the selection menu shows while the menu is open; the tab closed then keeps it, as closing the
// menu keeps it.
TEST_F(ReaderWidgetMarksTest, AMarkChosenInAnOpenMenuIsKeptWhenTheTabCloses)
{
    placeBook("epub/wasteland.epub");
    ReaderWidget* area = makeArea(1, QSize(1000, 800), &m_account);
    show(area);
    ASSERT_TRUE(waitForFirstPage(area));
    QPointer<ElementArea> first;
    QPointer<ElementArea> last;
    twoWordsOfTheFirstLine(area, &first, &last);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(last.isNull());
    QDialog* menu = dragAcross(area, *first, *last);
    ASSERT_NE(menu, nullptr);
    QPushButton* underline = menu->findChild<QPushButton*>(QStringLiteral("line"));
    ASSERT_NE(underline, nullptr);
    underline->click();
    ASSERT_TRUE(menu->isVisible());

    if (area->hasUnsavedData()) {
        area->saveData();
    }
    area->closeEditors();
    ASSERT_TRUE(area->confirmClose());
    close(area);
    EXPECT_EQ(m_table.sql(QStringLiteral("SELECT stressType, deleted FROM StressStress")), QStringList {"2|0"});
    ASSERT_TRUE(QTest::qWaitFor([]() { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kWaitMs));
}

} // namespace
