// The road a user takes: the program starts, a book is added on the shelf and opened; the reader window shows its
// first page in each of the four page styles and reports its position, and closing it gives the shelf a fresh hidden
// window.
#include "VidivuVO/main/ReaderWindowShelfAdapter.h"

#include <memory>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "VidivuVO/MainWindow.h"
#include "VidivuVO/main/AppStartup.h"
#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/FileShelfUIService.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "VidivuVO/ui/LumivelMainUIService.h"
#include "VidivuVO/ui/MindNodeFileBridge.h"
#include "engine/qt/PlatformSingletons.h"
#include "platform/upload/RecordingUploadLibrary.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/src/page/ReaderWidget.h"
#include "qtreader/src/page/ReaderWidgetService.h"
#include "qtreader/src/page/ReaderWindow.h"
#include "qtreader/src/page/service/MindReaderArea.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"
#include "tests/qtreader/common/ui/HeadlessWebEngine.h"
#include "tests/support/FakeReaderMainWindow.h"

namespace {

// Colours in the page area of a grab: a page of text has many.
int colourCount(const QImage& image, const QRect& area)
{
    // Samples every third pixel in each direction; bottom() and right() are excluded by the <
    // test, so an area with left 0 and right 299 gives x = 0, 3, …, 297, that is 100 columns.
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 3) {
        for (int x = area.left(); x < area.right(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    // The number of distinct colours; an empty page gives one or a few, while text gives many.
    return colours.size();
}

class ReaderWindowShelfAdapterTest : public AppTestHome
{
};

TEST_F(ReaderWindowShelfAdapterTest, ABookAddedOnTheShelfOpensInTheReaderWindow)
{
    const std::string book = m_home.copyTestBook("epub/moby-dick-epub2-single-file.epub", "moby-dick.epub");
    RecordingUploadLibrary upload;
    bool reached = false;
    // The whole road runs inside the loop of run, from a zero-delay timer on the main window.
    const int exitCode = AppStartup::run(qApp, &upload, [&](MainWindow* window) {
        QTimer::singleShot(0, window, [&, window]() {
            // Whatever fails below, the window closes and the loop ends.
            const auto road = [&]() {
                FileShelfUIService* shelf = window->controller()->fileShelfUIService();
                // The shelf gets its reader window only after start-up work in the loop; waits up
                // to 20 s for it.
                ASSERT_TRUE(QTest::qWaitFor([shelf]() { return shelf->readerWindow() != nullptr; }, 20000));
                shelf->addFilesCommon({QString::fromStdString(book)});
                // The first row of the shelf model carries the FileEntity pointer in its display
                // role.
                FileEntity* item = shelf->model()->index(0).data(Qt::DisplayRole).value<FileEntity*>();
                ASSERT_NE(item, nullptr);
                // The cast fails unless the start-up installed the adapter as the shelf's reader
                // window.
                auto* adapter = dynamic_cast<ReaderWindowShelfAdapter*>(shelf->readerWindow());
                ASSERT_NE(adapter, nullptr) << "the start-up installs the reader window";
                ReaderWindow* reader = adapter->window();
                ASSERT_NE(reader, nullptr);

                // A window of a usual size, as a stored one would give.
                reader->configCoreService()->setReaderWindowSize(QSize(1400, 900));
                reader->resize(1400, 900);
                // Opening the book must add exactly one tab to the reader.
                shelf->runReader(item);
                ASSERT_EQ(reader->tabWidget()->count(), 1);
                auto* area = dynamic_cast<ReaderWidget*>(reader->currentTab()->area);
                ASSERT_NE(area, nullptr);
                // Both spies exist before the wait, so the layout's finish and the first position
                // report are caught whenever they come; the layout may take up to 60 s.
                QSignalSpy finished(area, &ReaderWidget::finish);
                QSignalSpy positions(area, &ReaderWidget::realSaveBookReaderPosition);
                ASSERT_TRUE(finished.wait(60000)) << "the book is laid out";
                // Forces a paint and runs the queued events so the first page is drawn before any
                // grab.
                area->repaintReader();
                QCoreApplication::processEvents();

                ThemeService themes;
                // The navigation column stays open over the page for every style.
                reader->showNavi();
                for (const QString key : {"1", "2", "3", "4"}) {
                    reader->setPageStyle(themes.pageStyle(key));
                    QCoreApplication::processEvents();
                    const QImage shot = reader->grab().toImage();
                    // Moves the area's rectangle from its parent's coordinates into the reader's:
                    // if the area sits at (10, 0) in its parent and maps to (250, 40) in the
                    // reader, the rectangle shifts by (240, 40).
                    const QRect page = area->geometry().translated(area->mapTo(reader, QPoint(0, 0)) - area->pos());
                    // More than 8 colours means the page shows text in this style; each grab is
                    // also saved as an artefact.
                    EXPECT_GT(colourCount(shot, page), 8) << "style " << key.toStdString();
                    shot.save(QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR "/reader-window-") + key
                              + QStringLiteral(".png"));
                }

                // The first painted page reported its position to the window, which keeps it on this computer.
                EXPECT_FALSE(positions.isEmpty());

                QSignalSpy closed(adapter, &ShelfReaderWindow::close);
                // Closes through QWidget, so the widget's own close runs; the adapter must then
                // emit close exactly once.
                static_cast<QWidget*>(reader)->close();
                EXPECT_EQ(closed.count(), 1);
                // After the close the shelf must hold a different reader window.
                EXPECT_NE(shelf->readerWindow(), adapter) << "the shelf made a fresh reader window";
                // Set only when every assertion above passed, since a failed ASSERT returns from
                // the lambda early.
                reached = true;
            };
            // Running the road in a lambda keeps a failing ASSERT from skipping the close below,
            // so the loop always ends.
            road();
            window->close();
        });
    });
    EXPECT_EQ(exitCode, 0);
    // Catches a road that stopped early without failing the exit code.
    EXPECT_TRUE(reached);
}

// Builds the shelf by hand instead of through AppStartup, installing the adapter, the resources,
// the singletons, the settings and the book table itself.
TEST_F(ReaderWindowShelfAdapterTest, DeletingABookOpenInTheReaderClosesItsTabBeforeTheBookIsFreed)
{
    ReaderWindowShelfAdapter::install();
    ASSERT_TRUE(AppResourceService::initResources());
    initPlatformSingletons();
    AppConfigService config;
    config.loadSettings(74);
    BookDatabase().createTable();
    RecordingHandler handler;
    auto shelf = std::make_unique<FileShelfUIService>(&config, nullptr, &handler, &handler.window);
    // Answers every message box with Yes, so the delete confirmation goes through without a modal
    // loop.
    shelf->setMessageBoxRunner([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    shelf->createFileArea(&handler.window);
    shelf->resetShelfViews();
    shelf->addFilesCommon({QString::fromStdString(m_home.copyTestBook("epub/kusamakura-preview.epub"))});
    FileEntity* item = shelf->model()->index(0).data(Qt::DisplayRole).value<FileEntity*>();
    ASSERT_NE(item, nullptr);
    auto* adapter = dynamic_cast<ReaderWindowShelfAdapter*>(shelf->readerWindow());
    ASSERT_NE(adapter, nullptr);
    // QPointer turns null if the reader window is deleted, so later checks can tell whether it is
    // still there.
    const QPointer<ReaderWindow> reader = adapter->window();
    ASSERT_FALSE(reader.isNull());
    shelf->runReader(item);
    ASSERT_EQ(reader->tabWidget()->count(), 1);
    const QPointer<QWidget> page = reader->tabWidget()->widget(0);

    // The book goes while its tab is open (and its parse may still run).
    shelf->deleteLocalBook(item);

    // Right after deleteLocalBook the tab's page must already be gone.
    EXPECT_TRUE(page.isNull()) << "the tab and its reading area went before the book";
    EXPECT_NE(shelf->readerWindow(), adapter) << "closing its last tab closed the window; the shelf made a new one";
    // Whatever is left of the window is painted and closed: nothing may read the freed book (the sanitizer watches).
    if (!reader.isNull()) {
        reader->grab();
        static_cast<QWidget*>(reader.data())->close();
    }
    // Delivers queued events and deferred deletes before and after the shelf goes, so widgets
    // marked for deletion are destroyed within this test.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shelf.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clearUserBooks();
    // Removes the factory install set, so later tests get no adapter unless they install it.
    ShelfReaderWindow::setFactory(nullptr);
}

// Stands for the reader window: the slots a mind map's tab reports its saves and renames to.
class MindTabReceiver : public QObject
{
    Q_OBJECT
public:
    // Every name passed to updateFileName, in order.
    QStringList names;
    // How many times saveMindFinish ran.
    int saves = 0;
public slots:
    void saveMindFinish(FileEntity*, FileEntity*) { ++saves; }
    void updateFileName(QString name, FileEntity*) { names << name; }
};

TEST_F(ReaderWindowShelfAdapterTest, AShelfMindMapOpensInTheMindMapEditorFillingItsTab)
{
    ReaderWindowShelfAdapter::install();
    QTemporaryDir windowFolder;
    FakeReaderMainWindow window(windowFolder.path());
    FileEntity map;
    // File type 4 makes the service build the mind-map area instead of a book reader.
    map.fileType = 4;
    map.bookId = 41;
    map.bookName = QStringLiteral("Lisbon");
    map.bookPath = QStringLiteral("/reader/bp/41_1700000000000.mindz");
    MindTabReceiver receiver;
    ReaderWidgetService factory;
    // The three slot signatures are passed as text; the receiver defines the save and rename
    // slots.
    std::unique_ptr<ReaderTab> tab(
        factory.createReaderArea(0, &map, currentUser(), nullptr, &window, nullptr, QSize(900, 600), &receiver,
                                 "realSaveBookReaderPosition(long long, long long)",
                                 "saveMindFinish(FileEntity*, FileEntity*)", "updateFileName(QString, FileEntity*)"));
    // Owns the tab's container; declared after tab, it is destroyed before the tab.
    std::unique_ptr<QWidget> container(tab->container);
    auto* area = dynamic_cast<MindReaderArea*>(tab->area);
    ASSERT_NE(area, nullptr) << "type 4 opens the mind-map view";
    EXPECT_EQ(area->mode(), MindView::EditorMode);
    EXPECT_EQ(area->parentWidget(), container.get());
    container->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(area->geometry(), container->rect()) << "the view fills its tab without margins";

    auto* bridge = dynamic_cast<MindNodeFileBridge*>(area->bridge());
    ASSERT_NE(bridge, nullptr);
    // Signals of the bridge must reach the receiver's slots; both live on this thread, so they
    // arrive at once.
    emit bridge->updateFileName(QStringLiteral("Lisbon trip"), &map);
    emit bridge->saveFinish(&map, &map);
    EXPECT_EQ(receiver.names, QStringList({QStringLiteral("Lisbon trip")}));
    EXPECT_EQ(receiver.saves, 1);
    // Clears the maker registered for type 4, so later tests do not build mind-map areas through
    // it.
    ReaderWidgetService::setAreaMaker(4, {});
}

} // namespace

int main(int argc, char** argv)
{
    prepareHeadlessWebEngine();
    // Called before QApplication is built, as in the other start-up tests.
    AppStartup::prepareProcess();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "ReaderWindowShelfAdapterTest.moc"
