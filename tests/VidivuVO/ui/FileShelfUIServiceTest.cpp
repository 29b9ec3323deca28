/*
 * Drives FileShelfUIService through Qt and GoogleTest. The first fixture builds the service over a
 * recording handler and its window, then checks the title bar, search line, information line and
 * window buttons. The second fixture adds the book table, the engine's platform objects, a
 * recording reader window and a recording desktop opener, and exercises adding, opening,
 * searching, batch mode and the release of books. Tests change the shared library lists and maps
 * only while holding libraryMutex. The recording handler collects hints, hides, showings and saved
 * state for the assertions. Each SetUp builds the file area right after the service, and each
 * TearDown frees the service before the books or config it reads.
 */
#include "VidivuVO/ui/FileShelfUIService.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/CopyUserDataService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/BookShelfThemeService.h"
#include "VidivuVO/ui/FileShelfView/FileIconMaker.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"
#include "tests/VidivuVO/ui/RecordingReaderWindow.h"
#include "tests/qtreader/common/service/MessageCapture.h"

namespace {

// Fixture holding one shelf service, its config and the file area it builds. The recording handler
// also owns the window that the service and file area are parented to.
class FileShelfUIServiceTest : public AppTestHome
{
protected:
    // Resources are registered once per suite, before any fixture builds widgets that load logos
    // or SVG icons.
    static void SetUpTestSuite() { ASSERT_TRUE(AppResourceService::initResources()); }

    void SetUp() override
    {
        // The home fixture runs first, so the config and database paths below resolve inside the
        // test home.
        AppTestHome::SetUp();
        m_config = std::make_unique<AppConfigService>();
        // Settings are loaded before the service is built, since the search line takes its font
        // family from this config.
        m_config->loadSettings(74);
        // The handler is passed both as the controller and, through its window, as the top-level
        // widget; the second argument is left null.
        m_shelf = std::make_unique<FileShelfUIService>(m_config.get(), nullptr, &m_handler, &m_handler.window);
        // The margin is set to -1 first so that a later check proves createFileArea wrote the
        // caption margin itself.
        setTitleBarLeftMargin(-1);
        m_area = m_shelf->createFileArea(&m_handler.window);
        // A fixed width of 1040 puts the search line at a known place: x = 1040 - 190 = 850.
        setFileAreaWidth(1040);
    }

    void TearDown() override
    {
        // Clears any test opener. Their lambdas capture locals or the fixture, which die with the
        // test.
        DesktopUrlOpener::setOpenerForTest(nullptr);
        // The service goes before the config, whose pointer it holds.
        m_shelf.reset();
        m_config.reset();
        AppTestHome::TearDown();
    }

    // What the controller does on a resize: the file area's width is fixed, then the search line placed.
    void setFileAreaWidth(int width)
    {
        // The width is fixed before layoutSearchLine runs, because the search line is placed from
        // the area's right edge.
        m_area->setFixedWidth(width);
        m_area->resize(width, 600);
        m_shelf->layoutSearchLine();
    }

    template<typename T>
    T* child(const char* name) const
    {
        // findChild searches recursively, so widgets nested in the title bar are found by object
        // name as well.
        auto* found = m_area->findChild<T*>(QString::fromLatin1(name));
        // A missing child is reported with its name; the null pointer is still returned to the
        // caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Records what the service asks of its controller (hints, hides, showings, caption updates)
    // and owns the window under test.
    RecordingHandler m_handler;
    std::unique_ptr<AppConfigService> m_config;
    std::unique_ptr<FileShelfUIService> m_shelf;
    QWidget* m_area = nullptr;
};

TEST_F(FileShelfUIServiceTest, TheTitleBarHoldsLogoHiddenBatchButtonsInformationSearchAndWindowButtons)
{
    // The bar is 44 pixels high, the same height as the logo button's square.
    EXPECT_EQ(m_shelf->titleBar()->height(), 44);
    auto* logo = child<QPushButton>("shelfLogoButton");
    EXPECT_EQ(logo->geometry(), QRect(8, 0, 44, 44));
    EXPECT_EQ(logo->toolTip(), QStringLiteral("ClickEnterPortal"));
    EXPECT_FALSE(child<QLabel>("shelfLogo")->pixmap(Qt::ReturnByValue).isNull());
    // The caption starts right of the logo.
    EXPECT_EQ(titleBarLeftMargin(), 160 + 57);

    // The batch buttons exist from the start but stay hidden until batch mode is entered.
    for (const char* name : {"batchDeleteButton", "batchCancelButton"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(child<QPushButton>(name)->isHidden());
    }
    EXPECT_EQ(child<QLabel>("batchDeleteButtonLabel")->text(), QStringLiteral("BatchDeletion"));
    EXPECT_EQ(child<QLabel>("batchCancelButtonLabel")->text(), QStringLiteral("Finish"));
    // The information line starts empty and has a fixed height of 30 pixels.
    EXPECT_EQ(m_shelf->informationLabel()->text(), QString());
    EXPECT_EQ(m_shelf->informationLabel()->height(), 30);

    auto* search = qobject_cast<QLineEdit*>(m_shelf->searchLine());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search"));
    // With ClickFocus the line takes focus only from a mouse click, not from Tab.
    EXPECT_EQ(search->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(search->font().pointSize(), 11);
    EXPECT_EQ(search->font().family(), m_config->fontFamily());

    WindowsWindowManger* buttons = m_shelf->windowButtons();
    for (SvgWidget* button : {buttons->minButton(), buttons->maxButton(), buttons->closeButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The window buttons must sit inside the title bar, not elsewhere in the file area.
        EXPECT_TRUE(m_shelf->titleBar()->isAncestorOf(button));
        EXPECT_EQ(button->size(), QSize(20, 20));
    }
}

TEST_F(FileShelfUIServiceTest, TheSearchLineKeepsItsDistanceFromTheRightEdgeAndOutOfTheCaption)
{
    // The widths span narrow, default and wide areas, to show that the offset from the right edge
    // does not scale.
    for (int width : {340, 1040, 1440}) {
        SCOPED_TRACE(width);
        setFileAreaWidth(width);
        // For example, at width 1440 the line is QRect(1250, 10, 100, 20); at width 340 it is
        // QRect(150, 10, 100, 20).
        EXPECT_EQ(m_shelf->searchLine()->geometry(), QRect(width - 190, 10, 100, 20));
        // 2 x 100 + width - (width - 190).
        EXPECT_EQ(m_shelf->titleRightToolWidth(), 390);
        // 52 is the left tool width outside batch mode; batch mode widens it to 272.
        EXPECT_EQ(m_shelf->titleLeftToolWidth(), 52);
        EXPECT_FALSE(m_shelf->isBatchMode());
    }
}

TEST_F(FileShelfUIServiceTest, TheInformationLineShowsAMessageAndFadesItOut)
{
    QLabel* label = m_shelf->informationLabel();
    m_shelf->setInformationText(QStringLiteral("3 books deleted"));
    EXPECT_EQ(label->text(), QStringLiteral("3 books deleted"));
    // No graphics effect means the text is painted at full opacity.
    EXPECT_EQ(label->graphicsEffect(), nullptr);

    // A short timer makes the fade start within the wait below. The fade becomes visible as an
    // opacity effect installed on the label.
    m_shelf->startInformationTimer(1);
    ASSERT_TRUE(QTest::qWaitFor([label] { return label->graphicsEffect() != nullptr; }, 5000));
    // The fade animation is found as a child of the label under the object name informationFade.
    auto* fade = label->findChild<QPropertyAnimation*>(QStringLiteral("informationFade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 800);
    QSignalSpy finished(fade, &QAbstractAnimation::finished);
    // The spy is attached before waiting, so a finished signal that comes while it waits is
    // caught.
    ASSERT_TRUE(finished.wait(5000));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0.0);
    // Fading changes only the effect's opacity; the label keeps its text.
    EXPECT_EQ(label->text(), QStringLiteral("3 books deleted")) << "the text stays, invisible";

    // The next message shows at full opacity at once, also while a fade runs.
    m_shelf->hideInformationAnimation();
    m_shelf->setInformationText(QStringLiteral("synchronised"));
    // A new message removes the effect at once, so no leftover opacity from an earlier fade
    // remains.
    EXPECT_EQ(label->graphicsEffect(), nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("synchronised"));
}

TEST_F(FileShelfUIServiceTest, TheTitleBarButtonsReachTheirWindowTheTrayAndTheWebSite)
{
    QList<QUrl> opened;
    // The recording opener collects URLs instead of launching a browser and reports success.
    DesktopUrlOpener::setOpenerForTest([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // A click on the logo must reach the web site URL from WebServiceConfig, and only that URL.
    child<QPushButton>("shelfLogoButton")->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl(WebServiceConfig::webSiteUrl())}));

    // Minimise hands the window to the handler, which counts it as a hide (to the tray).
    emit m_shelf->windowButtons()->minButton()->clicked();
    EXPECT_EQ(m_handler.hides, 1);

    // The window is shown first so the maximise toggle acts on a visible window.
    m_handler.window.show();
    emit m_shelf->windowButtons()->maxButton()->clicked();
    EXPECT_TRUE(m_handler.window.isMaximized());
    // A second toggle through maxWindows restores the window from its maximised state.
    m_shelf->maxWindows();
    EXPECT_FALSE(m_handler.window.isMaximized());
}

TEST_F(FileShelfUIServiceTest, AThemeColoursTheTitleBarAndNamesTheWindowButtonIcons)
{
    // The window is sized so the title bar is wide enough for the pixel probe at x = 500.
    m_handler.window.resize(1040, 600);
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        m_handler.theme = QString::fromLatin1(theme);
        // The handler maps its theme name to a PageStyle; the service gets that style through
        // updateStyleSheet.
        PageStyle* style = m_handler.currentPageStyle();
        m_shelf->updateStyleSheet(style);
        const QImage bar = m_shelf->titleBar()->grab().toImage();
        // At y = 40 the probe lies below the search line (y 10 to 30) but inside the 44-pixel bar,
        // so it shows only the bar's background.
        EXPECT_EQ(bar.pixelColor(500, 40), QColor(style->shelfBackgroundColor()));
        // Inside the search box, left of its placeholder.
        const QImage search = m_shelf->searchLine()->grab().toImage();
        const QColor box = search.pixelColor(10, 10);
        // The search box must stand out from the bar; only inequality is checked, not the exact
        // colour.
        EXPECT_NE(box, QColor(style->shelfBackgroundColor()));
        EXPECT_TRUE(m_shelf->searchLine()->styleSheet().contains(style->searchBoxColor()));
        EXPECT_TRUE(m_shelf->informationLabel()->styleSheet().contains(style->menuTextColor));
        // Icon paths are the resource folder plus a file name that ends in the theme name, e.g.
        // windows_close_night.svg.
        const QString folder = QStringLiteral(":/newbookshelf/newbookshelf/");
        EXPECT_EQ(m_shelf->windowButtons()->closeButton()->getNormalFile(),
                  folder + QStringLiteral("windows_close_%1.svg").arg(m_handler.theme));
        EXPECT_EQ(m_shelf->windowButtons()->minButton()->getNormalFile(),
                  folder + QStringLiteral("windows_min_%1.svg").arg(m_handler.theme));
        // The max button's icon is checked only after updateMaxButtonIcon has run for the new
        // theme.
        m_shelf->updateMaxButtonIcon();
        EXPECT_EQ(m_shelf->windowButtons()->maxButton()->getNormalFile(),
                  folder + QStringLiteral("windows_max_%1.svg").arg(m_handler.theme));
    }
}

// The page with the guest's shelf: the book table, the engine's platform objects for EPUB metadata, a recording
// reader window and a recording desktop opener.
class ShelfPageTest : public FileShelfUIServiceTest
{
protected:
    // Runs the base suite setup (resources) and then starts the platform singletons once for all
    // page tests.
    static void SetUpTestSuite()
    {
        FileShelfUIServiceTest::SetUpTestSuite();
        initPlatformSingletons();
    }

    // Repeats the base SetUp steps rather than calling it, so the recording reader window can be
    // installed first and the book table created before the service is built.
    void SetUp() override
    {
        // Installed before the service exists, so the reader window the service makes can be cast
        // to RecordingReaderWindow by readerWindow().
        RecordingReaderWindow::install();
        AppTestHome::SetUp();
        m_config = std::make_unique<AppConfigService>();
        m_config->loadSettings(74);
        BookDatabase books;
        // Creates the book table in the test home's database, which the adds and guestRows read.
        books.createTable();
        m_shelf = std::make_unique<FileShelfUIService>(m_config.get(), nullptr, &m_handler, &m_handler.window);
        m_area = m_shelf->createFileArea(&m_handler.window);
        m_area->resize(1040, 700);
        // Puts the shelf views into their starting state. A fresh guest then sees the empty-shelf
        // picture.
        m_shelf->resetShelfViews();
        // The opener captures the fixture; the base TearDown clears it before the fixture is
        // destroyed.
        DesktopUrlOpener::setOpenerForTest([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

    void TearDown() override
    {
        // The service is freed before the library lists it shows are cleared.
        m_shelf.reset();
        clearUserBooks();
        clearUserCategories();
        User* user = currentUser();
        // Tests may log in a user, e.g. userId "7"; the next test starts as a guest again.
        user->userId = User::NoneLoginUserId;
        // Uninstalled after the service is gone, so the service no longer holds the recording
        // window.
        RecordingReaderWindow::uninstall();
        FileShelfUIServiceTest::TearDown();
    }

    // Root that stored book paths such as /reader/bp/<md5>.epub are relative to.
    QString storage() const { return AppConfigService::storageLocation(); }

    // A copy of a test book in the home folder, outside the storage folder.
    QString book(const std::string& relative, const std::string& asName = std::string()) const
    {
        // The copy lives in the home folder, so an add must copy it into storage rather than find
        // it there already.
        return QString::fromStdString(m_home.copyTestBook(relative, asName));
    }

    QString write(const std::string& name, const QByteArray& bytes) const
    {
        return QString::fromStdString(m_home.writeFile(name, bytes.toStdString()));
    }

    static QString md5Of(const QString& path)
    {
        // Reads the whole file and hashes it. Stored copies are named by this hex MD5 plus the
        // original extension.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
    }

    // The guest's book rows: "bookId|bookPath|bookName", ordered by id downwards.
    QStringList guestRows() const
    {
        // The guest's rows carry userId '-1'. Descending order lists -1 before -2, so the first
        // own book comes first.
        return sqlOn(AppConfigService::databasePath(),
                     QStringLiteral("SELECT bookId || '|' || bookPath || '|' || bookName FROM book WHERE userId = "
                                    "'-1' ORDER BY bookId DESC"));
    }

    // Shown now, in model order.
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < m_shelf->model()->rowCount(); ++row) {
            // kNameRole yields the displayed name; rows are read in model order.
            names << m_shelf->model()->index(row).data(FileShelfFilesModel::kNameRole).toString();
        }
        return names;
    }

    // Gives the guest `count` books of the own (ids -1, -2, ...) without files.
    static void giveGuestBooks(int count)
    {
        // The list and the id map are filled together under the mutex, so they never disagree. The
        // books have no files and serve only for counting and showing.
        QMutexLocker lock(&libraryMutex);
        for (int i = 1; i <= count; ++i) {
            auto* book = new FileEntity;
            book->bookId = -i;
            book->bookName = QStringLiteral("Own %1").arg(i);
            guestBookList.append(book);
            guestBookIdMap.insert(book->bookId, book);
        }
    }

    static void waitForIcons(FileShelfUIService* shelf)
    {
        // The spy is made before isBuilding is checked, so a build that ends between the check and
        // the wait is still seen. The loop covers a new build that starts after one ends.
        QSignalSpy finished(shelf->iconMaker(), &FileIconMaker::buildingFinished);
        while (shelf->iconMaker()->isBuilding()) {
            // Each wait allows 20 seconds; a timeout fails the test instead of looping forever.
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    RecordingReaderWindow* readerWindow() const
    {
        // Null unless the service's reader window is the recording one installed in SetUp.
        return dynamic_cast<RecordingReaderWindow*>(m_shelf->readerWindow());
    }

    QList<QUrl> m_opened;
};

TEST_F(ShelfPageTest, AClickOnTheEmptyShelfsPictureOpensTheAddDialog)
{
    ASSERT_TRUE(m_shelf->emptyShelfLabel()->isVisibleTo(m_area));
    int dialogs = 0;
    // The runner stands in for the modal file dialog and counts calls; an empty result means
    // nothing was chosen.
    m_shelf->setFileDialogRunner([&dialogs](QFileDialog*) {
        ++dialogs;
        return QStringList();
    });
    // Only a left click on the empty-shelf picture opens the dialog; a right click does not.
    QTest::mouseClick(m_shelf->emptyShelfLabel(), Qt::RightButton);
    EXPECT_EQ(dialogs, 0);
    QTest::mouseClick(m_shelf->emptyShelfLabel(), Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(ShelfPageTest, AGuestDropsAnEpubThenATxtAndSeesThemWithTheirCovers)
{
    EXPECT_TRUE(m_shelf->emptyShelfLabel()->isVisibleTo(m_area)) << "a fresh guest sees the empty-shelf picture";
    EXPECT_FALSE(m_shelf->emptyShelfLabel()->pixmap(Qt::ReturnByValue).isNull());

    const QString epub = book("epub/wasteland.epub");
    // The EPUB is copied into storage under its MD5 and gets the first own id, -1.
    m_shelf->addFilesCommon({epub});
    EXPECT_TRUE(m_handler.hints.isEmpty()) << m_handler.hints.join(QLatin1Char('|')).toStdString();
    const QString md5 = md5Of(epub);
    EXPECT_TRUE(QFileInfo::exists(storage() + QStringLiteral("/reader/bp/") + md5 + QStringLiteral(".epub")));
    ASSERT_EQ(guestRows(),
              QStringList {QStringLiteral("-1|/reader/bp/") + md5 + QStringLiteral(".epub|The Waste Land")});
    EXPECT_EQ(shownNames(), QStringList {QStringLiteral("The Waste Land")});
    // With one book shown, the empty-shelf picture is hidden.
    EXPECT_FALSE(m_shelf->emptyShelfLabel()->isVisibleTo(m_area));
    FileEntity* shown = m_shelf->model()->index(0).data(Qt::DisplayRole).value<FileEntity*>();
    ASSERT_NE(shown, nullptr);
    // The cover file exists right after the add. coverLoaded becomes true only once the icon maker
    // has finished, which is why waitForIcons comes first.
    EXPECT_EQ(shown->coverStatus, 1);
    EXPECT_TRUE(QFileInfo(storage() + shown->coverPath).isFile());
    waitForIcons(m_shelf.get());
    EXPECT_TRUE(shown->coverLoaded);

    // A preset book does not change the numbering; the next own book is -2, a PDF stores nothing.
    {
        QMutexLocker lock(&libraryMutex);
        auto* preset = new FileEntity;
        // A preset book with id -1005 sits in the guest's list but does not count toward own books
        // or their numbering.
        preset->bookId = -1005;
        preset->bookName = QStringLiteral("Preset");
        guestBookList.append(preset);
        guestBookIdMap.insert(preset->bookId, preset);
    }
    const QString txt = book("txt/moby-dick.txt");
    // A TXT takes its name from the file's base name, moby-dick.
    m_shelf->addFilesCommon({txt});
    EXPECT_TRUE(m_handler.hints.isEmpty());
    // A kind only a logged-in user may add is refused with its name.
    m_shelf->addFilesCommon({book("pdf/libtasn1.pdf")});
    ASSERT_EQ(m_handler.hints.size(), 1);
    EXPECT_TRUE(m_handler.hints.first().startsWith(QStringLiteral("Guests can add EPUB and TXT books only")));
    EXPECT_TRUE(m_handler.hints.first().contains(QStringLiteral("libtasn1.pdf")));
    const QStringList rows = guestRows();
    ASSERT_EQ(rows.size(), 2);
    // Row order is -1, then -2, so the TXT with id -2 is the second row.
    EXPECT_EQ(rows.at(1), QStringLiteral("-2|/reader/bp/") + md5Of(txt) + QStringLiteral(".txt|moby-dick"));
    // Two own books are counted; the preset book is not among them.
    EXPECT_EQ(countGuestBooks(), 2);
    EXPECT_TRUE(shownNames().contains(QStringLiteral("moby-dick")));
}

TEST_F(ShelfPageTest, FilesThatCannotBeAddedAreNamedAndNeverStored)
{
    // A folder named like a TXT book, used as an input that is not a readable file.
    QDir().mkpath(QString::fromStdString(m_home.filePath("folder.txt")));
    const QStringList files {QString::fromStdString(m_home.filePath("gone.epub")),
                             QString::fromStdString(m_home.filePath("folder.txt")),
                             write("broken.epub", "not a zip archive")};
    // Three inputs fail in three ways: missing, a directory and a corrupt EPUB. All are named in
    // one hint.
    m_shelf->addFilesCommon(files);
    ASSERT_EQ(m_handler.hints.size(), 1);
    const QString hint = m_handler.hints.first();
    for (const char* name : {"gone.epub", "folder.txt", "broken.epub"}) {
        EXPECT_TRUE(hint.contains(QString::fromLatin1(name))) << name;
    }
    EXPECT_TRUE(guestRows().isEmpty());
    // No copy named only by its extension is left behind from a failed hash or read.
    EXPECT_FALSE(QFileInfo::exists(storage() + QStringLiteral("/reader/bp/.epub")));
    EXPECT_FALSE(QFileInfo::exists(storage() + QStringLiteral("/reader/bp/.txt")));
    EXPECT_EQ(countGuestBooks(), 0);

    // A copy that cannot be written: the books folder is a file.
    m_handler.hints.clear();
    const QString folder = storage() + QStringLiteral("/reader/bp");
    // The books folder is replaced by a plain file of the same name, so the copy into it must
    // fail.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_shelf->addFilesCommon({book("txt/sanguo-utf8.txt")});
    ASSERT_EQ(m_handler.hints.size(), 1);
    EXPECT_TRUE(m_handler.hints.first().contains(QStringLiteral("sanguo-utf8.txt")));
    // A failed copy leaves no row, and the hint names the file.
    EXPECT_TRUE(guestRows().isEmpty());
}

TEST_F(ShelfPageTest, AGuestKeepsAtMostThreeBooksOfTheOwn)
{
    const QString limitHint = QStringLiteral("No more books can be added until you register / log in");
    const struct
    {
        const char* name;
        int counted;
        int added;
        bool accepted;
    } kCases[] = {
        {"two and two", 2, 2, true},   {"two and three", 2, 3, false}, {"three and one dropped", 3, 1, true},
        {"none and four", 0, 4, true}, {"none and five", 0, 5, false},
    };
    for (const auto& limit : kCases) {
        SCOPED_TRACE(limit.name);
        // Each case starts from an empty library and no hints, so counts do not carry over between
        // cases.
        clearUserBooks();
        m_handler.hints.clear();
        giveGuestBooks(limit.counted);
        QStringList files;
        for (int i = 0; i < limit.added; ++i) {
            // Each file gets distinct content, so no two share an MD5 and none is seen as a
            // duplicate.
            files << write(std::string(limit.name) + std::to_string(i) + ".txt",
                           QByteArray("line of book ") + limit.name + QByteArray::number(i) + "\n");
        }
        m_shelf->addFilesCommon(files);
        // A refused drop adds none of its files. For example, 2 held plus 3 dropped stays at 2
        // with the limit hint.
        EXPECT_EQ(countGuestBooks(), limit.counted + (limit.accepted ? limit.added : 0));
        EXPECT_EQ(m_handler.hints, limit.accepted ? QStringList() : QStringList {limitHint});
    }

    // With three books the shelf's own "add" asks to sign up instead of opening the dialog.
    clearUserBooks();
    giveGuestBooks(3);
    m_handler.hints.clear();
    int dialogs = 0;
    m_shelf->setFileDialogRunner([&dialogs](QFileDialog*) {
        ++dialogs;
        return QStringList();
    });
    // The view's addBook signal is the shelf's own add entry; at this count it gives the sign-up
    // hint without running the dialog.
    emit m_shelf->listView()->addBook();
    EXPECT_EQ(m_handler.hints, QStringList {QStringLiteral("Sign up / Login to add more books.")});
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ShelfPageTest, TheAddDialogOffersBooksAndRemembersTheFolder)
{
    const QString epub = book("epub/wasteland.epub");
    QFileDialog* seen = nullptr;
    QString title;
    QStringList filters;
    QString folder;
    // The runner inspects the dialog the service built, then answers as if the user chose the
    // EPUB.
    m_shelf->setFileDialogRunner([&](QFileDialog* dialog) {
        seen = dialog;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // The dialog is built without a parent.
        EXPECT_EQ(dialog->parent(), nullptr);
        return QStringList {epub};
    });
    m_shelf->checkAddBook();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(title, QStringLiteral("Add books and files"));
    // With no earlier choice remembered, the dialog opens at the home folder.
    EXPECT_EQ(folder, QDir::homePath());
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters.first(),
              QStringLiteral("Books and files (*.txt *.pdf *.mobi *.azw3 *.epub *.ttf *.otf *.ttc *.woff "
                             "*.woff2 *.jpg *.jpeg *.png *.bmp *.gif *.doc *.docx *.rtf *.xlsx *.xls "
                             "*.ppt *.pptx *.html *.zip *.rar *.7z *.tar *.xz *.mind *.mindz)"));
    // The chosen file's folder is saved as the folder for the next add.
    EXPECT_EQ(m_config->lastSelectFilePath(), QFileInfo(epub).absolutePath());
    EXPECT_EQ(shownNames(), QStringList {QStringLiteral("The Waste Land")});
}

TEST_F(ShelfPageTest, AFileAlreadyInTheLibraryStopsTheWholeAddWithAReminder)
{
    const QString present = book("epub/wasteland.epub");
    const QString fresh = book("txt/moby-dick.txt");
    Category* category = new Category;
    category->categoryId = 5;
    category->categoryName = QStringLiteral("Poems");
    auto* known = new FileEntity;
    known->bookId = 51;
    known->categoryId = 5;
    // The known book shares the MD5 of the file about to be added, so the add finds it through
    // userBookMd5Map.
    known->md5FileName = md5Of(present);
    {
        QMutexLocker lock(&libraryMutex);
        // Category 5 gives the reminder the category name it shows.
        categoryIdMap.insert(5, category);
        userBookList.append(known);
        userBookIdMap.insert(51, known);
        userBookMd5Map.insert(known->md5FileName, known);
    }
    QString title;
    QString text;
    // The runner captures the reminder box instead of showing it modally.
    m_shelf->setMessageBoxRunner([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
    });
    m_shelf->addFilesCommon({fresh, present});
    EXPECT_EQ(title, QStringLiteral("Reminder"));
    // The text names the category holding the duplicate and the duplicate's file name, with this
    // exact spacing.
    EXPECT_EQ(text, QStringLiteral("Poems category exists   : wasteland.epub\n \n "));
    // One duplicate stops the whole add, including the new TXT.
    EXPECT_EQ(countGuestBooks(), 0) << "not even the new file is added";
}

TEST_F(ShelfPageTest, OpeningAnItemReachesTheReaderWindowOrTheDesktopOrSaysWhyNot)
{
    ASSERT_NE(readerWindow(), nullptr);
    QDir().mkpath(storage() + QStringLiteral("/reader/bp"));
    // Writes a file directly under storage and returns the storage-relative path the item records.
    const auto stored = [this](const QString& name, const QByteArray& bytes) {
        QFile file(storage() + QStringLiteral("/reader/bp/") + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QStringLiteral("/reader/bp/") + name;
    };
    const QString epubPath = stored(QStringLiteral("abc.epub"), "zip");
    // A name with '#', '?', a space and "%20" checks that the path reaches the opener without URL
    // mangling.
    const QString fontPath = stored(QStringLiteral("My #1 font?%20.ttf"), "font");
    const QString launcher = stored(QStringLiteral("app.desktop"), "[Desktop Entry]\nExec=rm -rf ~\n");
    const QString script = stored(QStringLiteral("notes.md"), "#!/bin/sh\necho hi\n");
    // The case table calls this a program under a picture's name: its first bytes are a program
    // header, while its extension is .jpg.
    const QString program = stored(QStringLiteral("tool.jpg"),
                                   QByteArray("\x7F"
                                              "ELF\x02\x01\x01",
                                              7));
    const struct
    {
        const char* name;
        // fileType is the service's numeric kind for each case. isDownLoad and isUpLoad state
        // whether a local copy and a cloud copy exist. isDownLoadAfter is the expected local flag
        // after the open.
        int fileType;
        QString path;
        int isDownLoad;
        int isUpLoad;
        const char* hint; // null: no hint
        bool reader;
        bool desktop;
        int isDownLoadAfter;
    } kCases[] = {
        {"an EPUB with its copy", 5, epubPath, 1, 0, nullptr, true, false, 1},
        {"an uploaded TXT whose copy is gone", 6, QStringLiteral("/reader/bp/gone.txt"), 1, 1, "file not exist", false,
         false, 0},
        {"a local PDF whose copy is gone", 7, QStringLiteral("/reader/bp/gone.pdf"), 1, 0, "file not exist", false,
         false, 1},
        {"a book only in the cloud", 5, epubPath, 0, 1, "Book not upload .", false, false, 0},
        {"a font with # and a blank in its path", 2, fontPath, 1, 0, nullptr, false, true, 1},
        {"a desktop launcher", 30, launcher, 1, 0, "This file is a program or a launcher; the shelf does not start it.",
         false, false, 1},
        {"a script", 0, script, 1, 0, "This file is a program or a launcher; the shelf does not start it.", false,
         false, 1},
        {"a program under a picture's name", 3, program, 1, 0,
         "This file is a program or a launcher; the shelf does not start it.", false, false, 1},
        {"a picture whose copy is gone", 3, QStringLiteral("/reader/bp/gone.png"), 1, 0, "File not found!!!", false,
         false, 1},
    };
    BookDatabase database;
    for (const auto& open : kCases) {
        SCOPED_TRACE(open.name);
        m_handler.hints.clear();
        m_handler.hides = 0;
        m_opened.clear();
        readerWindow()->opened.clear();
        FileEntity item;
        item.bookId = 77;
        item.fileType = open.fileType;
        item.bookPath = open.path;
        item.isDownLoad = open.isDownLoad;
        item.isUpLoad = open.isUpLoad;
        // The item is saved first, so the check of isDownLoad in the book table has a row to read.
        ASSERT_TRUE(database.saveBookByUserId(&item, currentUser()->userId));
        // Captures log messages, so a refused open can be checked for its "refused" entry.
        MessageCapture log;
        m_shelf->runReader(&item);

        EXPECT_EQ(m_handler.hints, open.hint != nullptr ? QStringList {QString::fromLatin1(open.hint)} : QStringList());
        EXPECT_EQ(readerWindow()->opened.size(), open.reader ? 1 : 0);
        // Only an open in the reader window hides the shelf.
        EXPECT_EQ(m_handler.hides, open.reader ? 1 : 0) << "the shelf goes to the tray while a book is read";
        ASSERT_EQ(m_opened.size(), open.desktop ? 1 : 0);
        if (open.desktop) {
            // cleanPath makes storage plus the relative path comparable with the opener's
            // local-file form of the URL.
            EXPECT_EQ(m_opened.first().toLocalFile().toStdString(),
                      QDir::cleanPath(storage() + open.path).toStdString())
                << "the path reaches the opener intact";
        }
        // Only the refusal cases of programs and launchers check for exactly one "refused" log
        // message.
        if (QString::fromLatin1(open.hint != nullptr ? open.hint : "").startsWith(QLatin1String("This file"))) {
            EXPECT_TRUE(MessageCapture::messages().filter(QStringLiteral("refused")).size() == 1);
        }
        // When an uploaded book's copy is gone, isDownLoad drops to 0 in memory and in the table;
        // the local PDF without a cloud copy keeps 1.
        EXPECT_EQ(item.isDownLoad, open.isDownLoadAfter);
        EXPECT_EQ(
            sqlOn(AppConfigService::databasePath(), QStringLiteral("SELECT isDownLoad FROM book WHERE bookId = 77")),
            QStringList {QString::number(open.isDownLoadAfter)});
        // The row is removed so the next case can save id 77 again.
        ASSERT_TRUE(database.deleteBookByBookId(&item, currentUser()->userId));
    }
}

TEST_F(ShelfPageTest, ClosingTheReaderMakesANewOneAndBringsTheShelfBack)
{
    QPointer<RecordingReaderWindow> first = readerWindow();
    ASSERT_NE(first, nullptr);
    // The reader window builds its tab widget once and starts with the handler's current style.
    EXPECT_EQ(first->tabWidgetBuilds, 1);
    EXPECT_EQ(first->initialStyle, m_handler.currentPageStyle());

    // Closing makes the service replace the window, build the new one's tabs once and ask the
    // handler to activate the shelf.
    emit first->close();
    RecordingReaderWindow* second = readerWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->tabWidgetBuilds, 1);
    EXPECT_EQ(m_handler.activations, 1);
    // The old window is freed through deferred deletion, so posted deletes are run before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr) << "the closed window is freed";

    // The new window follows the shelf's theme and reports to the shelf.
    m_handler.theme = QStringLiteral("night");
    m_shelf->updateStyleSheet(m_handler.currentPageStyle());
    // Only the new window receives the theme change; the closed one no longer listens.
    EXPECT_EQ(second->themes, QList<PageStyle*> {m_handler.currentPageStyle()});
    emit second->bookShelf();
    // The new window's bookShelf signal brings the shelf back through the handler.
    EXPECT_EQ(m_handler.showings, 1);
}

TEST_F(ShelfPageTest, ANewMindMapOpensInTheReaderAndStaysOutOfTheLibrary)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    m_shelf->newMind();
    ASSERT_EQ(readerWindow()->opened.size(), 1);
    FileEntity* map = readerWindow()->opened.first();
    ASSERT_NE(map, nullptr);
    const QString name = getFileName(map->bookPath);
    // A new mind map gets a path under the guest's prefix with a millisecond number and a .mindz
    // extension.
    EXPECT_TRUE(map->bookPath.startsWith(QStringLiteral("/reader/bp/-1_")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".mindz")));
    // The number sits between the 3-character "-1_" and the 6-character ".mindz". For example,
    // "-1_12345.mindz" gives mid(3, 14 - 9) = "12345".
    const qint64 millis = name.mid(3, name.size() - 3 - 6).toLongLong();
    EXPECT_GE(millis, before);
    // The same millisecond value serves as the map's book id.
    EXPECT_EQ(map->bookId, millis);
    EXPECT_EQ(map->categoryId, -1);
    EXPECT_EQ(map->idState, 0);
    EXPECT_EQ(map->fileType, 4);
    EXPECT_EQ(map->isDownLoad, 1);
    EXPECT_EQ(map->isUpLoad, 0);
    EXPECT_EQ(map->uploadStage, 101);
    EXPECT_EQ(map->bookName, QStringLiteral("Main Mind"));
    EXPECT_EQ(readerWindow()->shows, 1);
    EXPECT_EQ(m_handler.hides, 1);
    // The map is opened in the reader but appended to neither the guest's nor the user's list.
    QMutexLocker lock(&libraryMutex);
    EXPECT_FALSE(guestBookList.contains(map));
    EXPECT_FALSE(userBookList.contains(map));
}

TEST_F(ShelfPageTest, TheSearchFindsNamedBooksAndCancellingShowsTheShelfAgain)
{
    {
        QMutexLocker lock(&libraryMutex);
        // The empty name is one of the three shown books but can match no search text.
        const char* names[] = {"Pride and Prejudice", "", "Emma"};
        for (int i = 0; i < 3; ++i) {
            auto* book = new FileEntity;
            book->bookId = -(i + 1);
            book->bookName = QString::fromLatin1(names[i]);
            guestBookList.append(book);
            guestBookIdMap.insert(book->bookId, book);
        }
    }
    m_shelf->showUserFileShelf();
    const QStringList all = shownNames();
    ASSERT_EQ(all.size(), 3);
    auto* line = qobject_cast<QLineEdit*>(m_shelf->searchLine());

    const struct
    {
        const char* text;
        QStringList shown;
        const char* information;
    } kCases[] = {
        {"PRIDE", {"Pride and Prejudice"}, "Found  1  item"},
        {"e", {"Pride and Prejudice", "Emma"}, "Found  2  item"},
        {"zzz", {"Pride and Prejudice", "Emma"}, nullptr},
        {"   ", {"Pride and Prejudice", "Emma"}, nullptr},
    };
    for (const auto& search : kCases) {
        SCOPED_TRACE(search.text);
        line->setText(QString::fromLatin1(search.text));
        // Each search runs over all books, not only those shown. After "PRIDE" shows one book, "e"
        // still finds Emma.
        m_shelf->runSeach();
        // A miss or blank text keeps the previous result on view and shows the red notice instead
        // of a count.
        EXPECT_EQ(shownNames(), search.shown) << "a miss keeps the items shown";
        if (search.information != nullptr) {
            EXPECT_EQ(m_shelf->informationLabel()->text(), QString::fromLatin1(search.information));
        } else {
            EXPECT_EQ(m_shelf->informationLabel()->text(),
                      QStringLiteral("<font color='red'>  We didn't find the result you wanted. </font"));
        }
    }
    // Cancelling clears the text and the notice and shows all three books again, the nameless one
    // included.
    m_shelf->cancelFileSeach();
    EXPECT_EQ(line->text(), QString());
    EXPECT_EQ(m_shelf->informationLabel()->text(), QString());
    EXPECT_EQ(shownNames(), all);
}

TEST_F(ShelfPageTest, TheSearchLineIgnoresFocusChangesWhileItMoves)
{
    setFileAreaWidth(1040);
    QWidget* line = m_shelf->searchLine();
    const QRect narrow = line->geometry();
    // Focus-in moves the line to state 1 and starts a 200 ms widening animation.
    m_shelf->fileSeachLineEditFocusIn(nullptr);
    EXPECT_EQ(m_shelf->searchLineState(), 1);
    EXPECT_FALSE(m_shelf->isSearchAnimationIdle());
    auto* animation = line->findChild<QPropertyAnimation*>(QStringLiteral("searchLineAnimation"));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 200);
    QSignalSpy finished(animation, &QAbstractAnimation::finished);

    // A focus-out while the line widens is ignored; the state stays 1.
    m_shelf->fileSeachLineEditFocusOut(nullptr);
    EXPECT_EQ(m_shelf->searchLineState(), 1) << "ignored while the line widens";
    ASSERT_TRUE(finished.wait(5000));
    // The line grows 100 pixels to the left. At width 1040 that is QRect(750, 10, 200, 20), from
    // QRect(850, 10, 100, 20).
    EXPECT_EQ(line->geometry(), QRect(narrow.x() - 100, narrow.y(), 200, 20));
    EXPECT_TRUE(m_shelf->isSearchAnimationIdle());

    // A second focus-in on the already-wide line starts nothing.
    m_shelf->fileSeachLineEditFocusIn(nullptr);
    EXPECT_TRUE(m_shelf->isSearchAnimationIdle()) << "already wide";
    m_shelf->fileSeachLineEditFocusOut(nullptr);
    EXPECT_EQ(m_shelf->searchLineState(), 2);
    QPropertyAnimation* back = nullptr;
    // Several animations may carry this name, so the running one is taken as the narrowing one.
    for (auto* animation : line->findChildren<QPropertyAnimation*>(QStringLiteral("searchLineAnimation"))) {
        if (animation->state() == QAbstractAnimation::Running) {
            back = animation;
        }
    }
    ASSERT_NE(back, nullptr);
    QSignalSpy backFinished(back, &QAbstractAnimation::finished);
    ASSERT_TRUE(backFinished.wait(5000));
    // After narrowing, the line is back at its starting geometry.
    EXPECT_EQ(line->geometry(), narrow);
}

TEST_F(ShelfPageTest, TheSearchLineKeepsItsPlaceWhenTheWindowIsResizedWhileItHasTheFocus)
{
    QWidget* line = m_shelf->searchLine();
    // wide(1240) is QRect(950, 10, 200, 20) and narrow(1240) is QRect(1050, 10, 100, 20).
    const auto wide = [](int width) { return QRect(width - 290, 10, 200, 20); };
    const auto narrow = [](int width) { return QRect(width - 190, 10, 100, 20); };
    const auto waitForTheLine
        = [this] { return QTest::qWaitFor([this] { return m_shelf->isSearchAnimationIdle(); }, 5000); };
    setFileAreaWidth(1040);
    const struct
    {
        const char* name;
        bool resizeWhileMoving;
    } kCases[] = {{"resized once the line is wide", false}, {"resized while the line widens", true}};
    // The width grows by 200 for each case: 1240, then 1440.
    int width = 1040;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_shelf->fileSeachLineEditFocusIn(nullptr);
        // Either the line finishes widening before the resize, or the resize comes while the
        // animation still runs.
        if (!c.resizeWhileMoving) {
            ASSERT_TRUE(waitForTheLine());
        }
        width += 200;
        setFileAreaWidth(width);
        ASSERT_TRUE(waitForTheLine());
        // Both ways, the wide line ends 290 pixels from the new right edge rather than at a place
        // computed for the old width.
        EXPECT_EQ(line->geometry(), wide(width));

        m_shelf->fileSeachLineEditFocusOut(nullptr);
        ASSERT_TRUE(waitForTheLine());
        EXPECT_EQ(line->geometry(), narrow(width)) << "the narrowed line is back at its place, left of the buttons";
    }
}

TEST_F(ShelfPageTest, BatchModeShowsItsButtonsAndMarksEveryIcon)
{
    giveGuestBooks(2);
    m_shelf->showUserFileShelf();
    // The view's batch signal switches the service, the list view and the icon maker into batch
    // mode together, shows both batch buttons and updates the caption once.
    emit m_shelf->listView()->batch();
    EXPECT_TRUE(m_shelf->isBatchMode());
    EXPECT_TRUE(m_shelf->listView()->isBatchMode());
    EXPECT_TRUE(m_shelf->iconMaker()->isBatchMode());
    EXPECT_FALSE(m_shelf->batchDeleteButtonWidget()->isHidden());
    EXPECT_FALSE(m_shelf->batchCancelButtonWidget()->isHidden());
    EXPECT_EQ(m_handler.captionUpdates, 1);
    // The left tools widen from 52 to 272 for the batch buttons.
    EXPECT_EQ(m_shelf->titleLeftToolWidth(), 120 + 80 + 72);

    // The cancel button leaves batch mode everywhere, hides the buttons and updates the caption a
    // second time.
    m_shelf->batchCancelButtonWidget()->click();
    EXPECT_FALSE(m_shelf->isBatchMode());
    EXPECT_FALSE(m_shelf->iconMaker()->isBatchMode());
    EXPECT_TRUE(m_shelf->batchDeleteButtonWidget()->isHidden());
    EXPECT_EQ(m_handler.captionUpdates, 2);
}

TEST_F(ShelfPageTest, ALoggedInUserSeesTheSelectedCategoryTheRecentListOrTheDefaultCategory)
{
    // Setting a user id and the handler's loggedIn flag makes the shelf show the user's lists
    // instead of the guest's.
    currentUser()->userId = QStringLiteral("7");
    m_handler.loggedIn = true;
    auto* book = new FileEntity;
    book->bookId = 71;
    book->categoryId = 5;
    book->bookName = QStringLiteral("Five's book");
    {
        QMutexLocker lock(&libraryMutex);
        userBookList.append(book);
        userBookIdMap.insert(71, book);
        // Category 5 groups the book; category 6 has an empty group and category 9 has none at
        // all.
        FileEBookCategoryGroupMap.insert(5, new QList<FileEntity*> {book});
        FileEBookCategoryGroupMap.insert(6, new QList<FileEntity*>);
    }
    m_handler.selectedCategory = 5;
    m_shelf->showUserFileShelf();
    EXPECT_EQ(shownNames(), QStringList {QStringLiteral("Five's book")});
    EXPECT_FALSE(m_shelf->listView()->isHidden());

    // An empty group and a missing group both show the empty-shelf picture and hide the list view.
    for (int empty : {6, 9}) {
        SCOPED_TRACE(empty);
        m_handler.selectedCategory = empty;
        m_shelf->showUserFileShelf();
        EXPECT_FALSE(m_shelf->emptyShelfLabel()->isHidden());
        EXPECT_TRUE(m_shelf->listView()->isHidden());
    }

    // -100 selects the recent list. When it is empty, the service asks the handler for the default
    // category instead.
    m_handler.selectedCategory = -100;
    m_shelf->showUserFileShelf();
    EXPECT_EQ(m_handler.defaultCategoryShowings, 1) << "an empty recent list: the default category";
    m_handler.recent << book;
    m_shelf->showUserFileShelf();
    // With a recent book, the handler is asked to show -100 itself.
    EXPECT_EQ(m_handler.shown, QList<int>({-100}));
    m_shelf->showUserRecentBookShelf();
    EXPECT_EQ(shownNames(), QStringList {QStringLiteral("Five's book")});

    // What the reader reports reaches the controller; nothing is kept for a guest.
    m_shelf->saveRecentRead(book);
    m_shelf->saveBookReaderPosition(71, 1234);
    EXPECT_EQ(m_handler.savedRecent, QList<FileEntity*> {book});
    EXPECT_EQ(m_handler.recentCountUpdates, 1);
    EXPECT_EQ(m_handler.savedPositions.value(71), 1234);
    currentUser()->userId = User::NoneLoginUserId;
    // Back as a guest, saveRecentRead no longer reaches the handler.
    m_shelf->saveRecentRead(book);
    EXPECT_EQ(m_handler.savedRecent.size(), 1);
}

TEST_F(ShelfPageTest, BooksASynchronisationReleasesLeaveTheShelfBeforeTheyAreFreed)
{
    giveGuestBooks(3);
    // The window is shown and sized so icons are built and the grab below paints real items.
    m_handler.window.resize(1200, 768);
    m_handler.window.show();
    m_shelf->showUserFileShelf();
    waitForIcons(m_shelf.get());
    ASSERT_EQ(shownNames(), (QStringList {QStringLiteral("Own 1"), QStringLiteral("Own 2"), QStringLiteral("Own 3")}));
    FileEntity* leaving = shelfItem(-2);
    ASSERT_NE(leaving, nullptr);
    // The name editor is open on the book that goes.
    m_shelf->listView()->edit(m_shelf->model()->indexOfBookId(-2));
    ASSERT_NE(m_shelf->listView()->findChild<QTextEdit*>(QStringLiteral("shelfNameEditor")), nullptr);

    {
        QMutexLocker lock(&libraryMutex);
        // The book leaves the library lists first; it is freed only after the release notice.
        takeBookOutOfLibrary(leaving);
    }
    QList<qint64> shownWhileLeaving;
    bool mappedWhileLeaving = true;
    QSignalSpy left(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving);
    // Connected after the page: sees the shelf as the book is about to be freed.
    QObject context;
    // A receiver connected after the page runs after the page's own handler, so it sees the shelf
    // at the moment before the book is freed.
    QObject::connect(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving, &context,
                     [&](const QList<FileEntity*>&) {
                         shownWhileLeaving = m_shelf->model()->bookIds();
                         mappedWhileLeaving = shelfItem(-2) != nullptr;
                     });
    releaseBooks({leaving});
    ASSERT_TRUE(left.wait(5000));
    // By then the model has dropped -2 and the item map no longer resolves it.
    EXPECT_EQ(shownWhileLeaving, (QList<qint64> {-1, -3}));
    EXPECT_FALSE(mappedWhileLeaving);

    // The freed book is never painted nor asked for again (the sanitizer would say so).
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_handler.window.grab();
    EXPECT_EQ(shownNames(), (QStringList {QStringLiteral("Own 1"), QStringLiteral("Own 3")}));
    EXPECT_EQ(m_shelf->listView()->findChild<QTextEdit*>(QStringLiteral("shelfNameEditor")), nullptr);

    // A release of books the shelf does not show changes nothing.
    auto* elsewhere = new FileEntity;
    elsewhere->bookId = 99;
    // A release of an id the shelf does not show still emits booksLeaving, but the shelf stays as
    // it was.
    releaseBooks({elsewhere});
    ASSERT_TRUE(left.wait(5000));
    EXPECT_EQ(shownNames(), (QStringList {QStringLiteral("Own 1"), QStringLiteral("Own 3")}));
}

TEST_F(ShelfPageTest, WhileTheShelfsFilesMoveNothingIsAddedOrDownloaded)
{
    const QString epub = book("epub/wasteland.epub");
    // The move waits behind a task that holds the only thread of its pool.
    QThreadPool pool;
    // One thread, blocked by the semaphore, keeps the move queued, so the service sees it pending
    // for the whole check.
    pool.setMaxThreadCount(1);
    QSemaphore hold;
    pool.start([&hold] { hold.acquire(); });
    // The move deletes itself when done; the QPointer turns null then.
    QPointer<CopyUserDataService> move = new CopyUserDataService(m_config.get(), QString());
    move->start(&pool);
    FileEntity cloudOnly;
    cloudOnly.bookId = 5;
    cloudOnly.bookName = QStringLiteral("In the cloud");
    cloudOnly.bookPath = QStringLiteral("/reader/bp/5.epub");
    m_handler.hints.clear();

    m_shelf->addFilesCommon({epub});
    // Both an add and a download are refused during the move, each with the same hint.
    m_shelf->downLoad(&cloudOnly);

    const QString hint = QStringLiteral(
        "The books are being moved to the new storage folder; please add or download books when it has finished.");
    EXPECT_EQ(m_handler.hints, QStringList({hint, hint}));
    EXPECT_TRUE(guestRows().isEmpty());
    // The refused download leaves the item's transfer state untouched.
    EXPECT_EQ(cloudOnly.transferState, 0);

    // Releasing the semaphore frees the pool's thread, so the move can run and end.
    hold.release();
    ASSERT_TRUE(QTest::qWaitFor([&move] { return move.isNull(); }, 10000));
    m_shelf->addFilesCommon({epub});
    EXPECT_EQ(guestRows().size(), 1) << "once the move has ended books are added again";
}

TEST_F(ShelfPageTest, EveryPathThatFreesBooksClosesTheirReaderTabsWhileTheyStillLive)
{
    // The runner confirms the delete question by clicking Yes.
    m_shelf->setMessageBoxRunner([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    const struct
    {
        const char* name;
        std::function<void(FileShelfUIService* shelf, FileEntity* item)> free;
        // The ids whose reader tabs must be closed by each path that frees books.
        QList<qint64> closed;
    } kCases[] = {
        {"the guest's local delete",
         [](FileShelfUIService* shelf, FileEntity* item) { shelf->deleteLocalBook(item); },
         {-2}},
        {"a book released by a synchronisation or a delete everywhere",
         [](FileShelfUIService*, FileEntity* item) {
             QSignalSpy left(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving);
             takeBookOutOfLibrary(item);
             releaseBooks({item});
             // Waits for the release notice, so the reader's closes are recorded before the check.
             ASSERT_TRUE(left.wait(5000));
         },
         {-2}},
        {"the user changes (logout, a rejected token)",
         [](FileShelfUIService* shelf, FileEntity*) { shelf->clearShelf(); },
         {-1, -2, -3}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        clearUserBooks();
        giveGuestBooks(3);
        // Each case rebuilds the views over three fresh guest books and takes the reader window
        // anew.
        m_shelf->resetShelfViews();
        m_shelf->showGuestFileShelf();
        RecordingReaderWindow* reader = readerWindow();
        ASSERT_NE(reader, nullptr);
        FileEntity* item = shelfItem(-2);
        ASSERT_NE(item, nullptr);

        c.free(m_shelf.get(), item);

        QList<qint64> closed = reader->closedIds;
        // Both lists are sorted, because the order in which tabs close is not part of the check.
        std::sort(closed.begin(), closed.end());
        QList<qint64> expected = c.closed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(closed, expected);
    }
}

} // namespace
