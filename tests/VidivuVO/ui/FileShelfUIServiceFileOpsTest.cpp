// The shelf page's file operations against the stand-in server: deleting, renaming, copying and downloading items.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDownLoadService.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/FileShelfUIService.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/http/HttpFileDownLoad.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"

namespace {

// The batch delete path; its data parameter carries the book ids joined by commas.
const std::string kDeletePath = "/api/book/v1/del/batch";
// The rename path, whose bookName parameter carries the new name.
const std::string kEditPath = "/api/book/v1/edit";

class FileShelfUIServiceFileOpsTest : public SyncTestHome
{
protected:
    static void SetUpTestSuite()
    {
        // Resources and platform singletons are set up once for the suite, before any shelf is
        // built.
        ASSERT_TRUE(AppResourceService::initResources());
        initPlatformSingletons();
    }

    void SetUp() override
    {
        SyncTestHome::SetUp();
        // Downloads are fetched from the server's /files/ folder plus the book's file name;
        // TearDown clears this again.
        WebServiceConfig::setResources(QString::fromStdString(m_host.baseUrl() + "/files/"), QString());
        // The handler reports a login, with category 4 selected, the category each stored book
        // below is put in.
        m_handler.loggedIn = true;
        m_handler.selectedCategory = 4;
        m_shelf
            = std::make_unique<FileShelfUIService>(m_config.get(), m_userConfig.get(), &m_handler, &m_handler.window);
        // Replaces running each message box: it records "title | text" and clicks the m_answer
        // button when the box has one, so no modal dialog blocks the test.
        m_shelf->setMessageBoxRunner([this](QMessageBox* box) {
            m_boxes << box->windowTitle() + QStringLiteral(" | ") + box->text();
            if (QAbstractButton* button = box->button(m_answer)) {
                button->click();
            }
        });
        m_area = m_shelf->createFileArea(&m_handler.window);
    }

    void TearDown() override
    {
        m_handler.pool.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        // The shelf is freed only after the pools and posted events are drained; the
        // DeferredDelete pass then runs the deletions left behind.
        m_shelf.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WebServiceConfig::setResources(QString(), QString());
        SyncTestHome::TearDown();
    }

    // A book of category 4 with its file in the storage folder, shown on the shelf.
    FileEntity* storedBook(qint64 bookId, const QString& name, int isUpLoad = 1)
    {
        // The file is named md<id>.epub under /reader/bp, so book 3 lives at /reader/bp/md3.epub.
        FileEntity* book = libraryBook(bookId, 4, name, QStringLiteral("md%1").arg(bookId),
                                       QStringLiteral("/reader/bp/md%1.epub").arg(bookId));
        // isUpLoad defaults to 1 (a book in the cloud), isDownLoad 1 marks the local copy as
        // present, and both are written to the database.
        book->isUpLoad = isUpLoad;
        book->isDownLoad = 1;
        BookDatabase().updateBookByUserId(book, book->userId);
        QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
        // A small real file, so a delete shows as the file disappearing.
        QFile file(userFilePath(book->bookPath));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("book bytes");
        // Rebuilds the shelf of category 4 so the new book has a row.
        m_shelf->makeUserBookShelf(4);
        return book;
    }

    QString information() const { return m_shelf->informationLabel()->text(); }
    int timerInterval() const
    {
        auto* timer = m_shelf->findChild<QTimer*>(QStringLiteral("informationTimer"));
        // -1 when the information timer is missing or stopped; otherwise its interval, which tells
        // how long a message stays (8000 for a delete result, 3000 for the batch hint).
        return timer != nullptr && timer->isActive() ? timer->interval() : -1;
    }
    void settle()
    {
        m_handler.pool.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    static bool inLibrary(const FileEntity* book)
    {
        // The library lists are read under libraryMutex, like every other access to them here.
        QMutexLocker lock(&libraryMutex);
        return userBookList.contains(const_cast<FileEntity*>(book));
    }

    RecordingHandler m_handler;
    std::unique_ptr<FileShelfUIService> m_shelf;
    QWidget* m_area = nullptr;
    QStringList m_boxes;
    // The button the message box runner clicks; Yes unless a test changes it.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

TEST_F(FileShelfUIServiceFileOpsTest, NoInTheConfirmationDoesNothing)
{
    FileEntity* book = storedBook(3, QStringLiteral("Three"));
    m_answer = QMessageBox::No;
    // Both deletes ask the same question first; with No, neither sends a request, drops the record
    // or clears isDownLoad.
    m_shelf->deleteBook(book);
    m_shelf->deleteLocalBook(book);
    settle();
    EXPECT_EQ(m_boxes,
              (QStringList {"Delete file | Do you really delete it ?", "Delete file | Do you really delete it ?"}));
    EXPECT_EQ(m_host.server().requestCount(kDeletePath), 0);
    EXPECT_TRUE(inLibrary(book));
    EXPECT_EQ(book->isDownLoad, 1);
    EXPECT_EQ(m_handler.loadings, 0);

    // Through the icon's menu, which takes the icon off the shelf before it asks: "No" puts it back.
    FileShelfFilesListView* view = m_shelf->listView();
    // Book 3 becomes the current item, the one the menu's action works on.
    view->setCurrentIndex(m_shelf->model()->indexOfBookId(3));
    auto* action = view->findChild<QAction*>(QStringLiteral("deleteLocalAction"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    settle();
    // A third box was shown, and the row came back.
    EXPECT_EQ(m_boxes.size(), 3);
    EXPECT_EQ(m_shelf->model()->bookIds(), QList<qint64> {3});
    EXPECT_TRUE(inLibrary(book));
}

TEST_F(FileShelfUIServiceFileOpsTest, DeletingEverywhereReportsInTheInformationLine)
{
    FileEntity* book = storedBook(3, QStringLiteral("Three"));
    // Listed as recently read, so the delete can be seen clearing it.
    m_handler.recent << book;
    const QString path = userFilePath(book->bookPath);
    m_shelf->deleteFile(3); // the item's delete mark
    // One request is in flight right after the call.
    EXPECT_EQ(m_handler.loadings, 1);
    ASSERT_TRUE(waitUntil([this] { return !information().isEmpty(); }));
    settle();
    EXPECT_EQ(information(), "delete success");
    // The result stays in the information line for 8 seconds.
    EXPECT_EQ(timerInterval(), 8000);
    EXPECT_EQ(m_handler.loadings, 0);
    EXPECT_EQ(lastParam(kDeletePath).value("data").toString(), "3");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(m_handler.recent.isEmpty());
    // Only category 4's count is refreshed.
    EXPECT_EQ(m_handler.countedCategories, QList<int> {4});
    EXPECT_TRUE(categoryBookIds(4).isEmpty());

    FileEntity* other = storedBook(9, QStringLiteral("Nine"));
    // A 920 reply with a msg is a refusal, and its msg is appended to "delete fail : ".
    m_host.server().setFault(kDeletePath,
                             ServerFault::raw("application/json", R"({"statusCode":920,"msg":"no such book"})"));
    // Cleared so the wait below sees the new result rather than the earlier one.
    m_shelf->setInformationText(QString());
    m_shelf->deleteBook(other);
    ASSERT_TRUE(waitUntil([this] { return !information().isEmpty(); }));
    EXPECT_EQ(information(), "delete fail : no such book");
    EXPECT_EQ(timerInterval(), 8000);
    EXPECT_EQ(m_handler.loadings, 0);
    EXPECT_TRUE(inLibrary(other));
}

TEST_F(FileShelfUIServiceFileOpsTest, GuestsAndBatchesAreAnsweredWithoutARequest)
{
    FileEntity guestItem;
    // A book id of -2 gets only the login hint and no request.
    guestItem.bookId = -2;
    m_shelf->deleteBook(&guestItem);
    EXPECT_EQ(m_handler.hints, QStringList {"Log in and register before operation."});

    storedBook(3, QStringLiteral("Three"));
    // No item is marked selected, so the batch only asks for a selection, shown for 3 seconds.
    m_shelf->batchDelete();
    EXPECT_EQ(information(), "Please, Selecting will delete file");
    EXPECT_EQ(timerInterval(), 3000);
    settle();
    EXPECT_EQ(m_host.server().requestCount(kDeletePath), 0);
}

TEST_F(FileShelfUIServiceFileOpsTest, ABatchDeletesTheMarkedItemsOfTheShownCategory)
{
    FileEntity* three = storedBook(3, QStringLiteral("Three"));
    FileEntity* four = storedBook(4, QStringLiteral("Four"));
    FileEntity* nine = storedBook(9, QStringLiteral("Nine"));
    // selected marks the items for the batch; four stays unmarked.
    three->selected = nine->selected = true;
    m_shelf->batchDelete();
    ASSERT_TRUE(waitUntil([this] { return !information().isEmpty(); }));
    EXPECT_EQ(information(), "delete success");
    EXPECT_TRUE(m_boxes.isEmpty()) << "no confirmation";
    const QString data = lastParam(kDeletePath).value("data").toString();
    // The order of the ids is not fixed.
    EXPECT_TRUE(data == "3,9" || data == "9,3") << data.toStdString();
    EXPECT_EQ(categoryBookIds(4), QList<qint64> {four->bookId});
}

TEST_F(FileShelfUIServiceFileOpsTest, AGuestsLocalDeleteActsAtOnce)
{
    // Both the user and the handler report a guest.
    currentUser()->userId = User::NoneLoginUserId;
    m_handler.loggedIn = false;
    FileEntity* item = new FileEntity;
    item->userId = User::NoneLoginUserId;
    item->bookId = -1;
    item->bookName = QStringLiteral("Guest's");
    item->bookPath = QStringLiteral("/reader/bp/guest.txt");
    item->isDownLoad = 1;
    QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
    QFile file(userFilePath(item->bookPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The guest book is saved in the database and added to the guest list and map by hand, under
    // the mutex.
    ASSERT_TRUE(BookDatabase().saveBookByUserId(item, item->userId));
    {
        QMutexLocker lock(&libraryMutex);
        guestBookList << item;
        guestBookIdMap.insert(-1, item);
    }
    // Shows the guest shelf so the row exists before the delete.
    m_shelf->showGuestFileShelf();
    m_shelf->deleteLocalBook(item);
    // No loading and no request: the file, the list entry and the row go at once.
    EXPECT_EQ(m_handler.loadings, 0);
    EXPECT_EQ(m_host.server().requestCount(kDeletePath), 0);
    EXPECT_FALSE(QFile::exists(userFilePath(QStringLiteral("/reader/bp/guest.txt"))));
    // Holds the mutex to the end of the test while the guest list is read.
    QMutexLocker lock(&libraryMutex);
    EXPECT_TRUE(guestBookList.isEmpty());
    EXPECT_EQ(m_shelf->model()->rowCount(), 0);
}

TEST_F(FileShelfUIServiceFileOpsTest, ALocalDeleteKeepsAnUploadedBookInTheCloud)
{
    FileEntity* book = storedBook(3, QStringLiteral("Three"));
    const QString path = userFilePath(book->bookPath);
    // An uploaded book keeps its library record: only its file goes and isDownLoad drops to 0,
    // with no delete request.
    m_shelf->deleteLocalBook(book);
    ASSERT_TRUE(waitUntil([this] { return m_handler.loadings == 0; }));
    settle();
    EXPECT_TRUE(inLibrary(book));
    EXPECT_EQ(book->isDownLoad, 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(m_host.server().requestCount(kDeletePath), 0);
}

TEST_F(FileShelfUIServiceFileOpsTest, ARenameLosesItsLineBreaksAndTheReplyWins)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    // Set before the rename to show that the rename leaves bookLastTimes alone.
    m_userConfig->setBookLastTimes(5);
    // The line break is dropped before the name is sent, and the record takes the name the reply
    // returns.
    book->bookName = QStringLiteral("Two\nLines");
    m_shelf->titleEditFinished(book);
    ASSERT_TRUE(waitUntil([this] { return !m_handler.hints.isEmpty(); }));
    EXPECT_EQ(m_handler.hints, QStringList {"BookName modify finish"});
    EXPECT_EQ(lastParam(kEditPath).value("bookName").toString(), "TwoLines");
    EXPECT_EQ(book->bookName, "TwoLines");
    EXPECT_EQ(m_userConfig->bookLastTimes(), 5);

    // closeAfter(0) makes the edit path close the connection; the second hint is then some text
    // other than the success one.
    m_host.server().setFault(kEditPath, ServerFault::closeAfter(0));
    m_shelf->updateFileName(book);
    ASSERT_TRUE(waitUntil([this] { return m_handler.hints.size() == 2; }));
    EXPECT_NE(m_handler.hints.last(), "BookName modify finish");
    m_host.server().clearFault(kEditPath);

    // A guest's book is renamed in its row only.
    const int edits = m_host.server().requestCount(kEditPath);
    currentUser()->userId = User::NoneLoginUserId;
    FileEntity guestBook;
    guestBook.bookId = -1;
    guestBook.bookName = QStringLiteral("Old");
    // Saved under the guest user id, so the rename below has a row to change.
    ASSERT_TRUE(BookDatabase().saveBookByUserId(&guestBook, User::NoneLoginUserId));
    guestBook.bookName = QStringLiteral("New");
    m_shelf->updateFileName(&guestBook);
    settle();
    EXPECT_EQ(m_host.server().requestCount(kEditPath), edits);
    // The guest row takes the new name in the database.
    EXPECT_EQ(sql("SELECT bookName FROM book WHERE userId = '-1'"), QStringList {"New"});
    currentUser()->userId = QString::fromLatin1(kUserId);
}

TEST_F(FileShelfUIServiceFileOpsTest, ACopyIsNamedAfterTheBookInsideTheBookFolder)
{
    // A name with "../" parts stays inside the book folder: the copy is /reader/bp/x.epub.
    FileEntity* book = storedBook(3, QStringLiteral("../../x"));
    m_shelf->copyFile(book);
    const QString copy = userFilePath(QStringLiteral("/reader/bp/x.epub"));
    EXPECT_TRUE(QFile::exists(copy));
    // The clipboard holds one URL, the copy's local path.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), copy);
    EXPECT_EQ(m_boxes, QStringList {"Copy | The file has been copied and can be pasted anywhere."});

    struct Case
    {
        const char* name;
        const char* copyName;
    };
    // Slashes, backslashes and control characters are dropped, and a name that is only dots or
    // blanks becomes "book".
    const Case cases[] = {{"a/b\\c", "abc"}, {"..", "book"}, {"tab\there", "tabhere"}, {"  ", "book"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileShelfUIService::copyFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.copyName));
    }
    // Long names are cut to 100 characters.
    EXPECT_EQ(FileShelfUIService::copyFileName(QString(300, QLatin1Char('n'))).size(), 100);
}

TEST_F(FileShelfUIServiceFileOpsTest, ADownloadShowsItsProgressAndAFailureLeavesNoPart)
{
    // 300000 bytes served at /files/big.epub, the base set in SetUp plus the file name.
    m_host.objects().writeFile("big.epub", std::string(300000, 'b'));
    // Only the file name of /srv/big.epub is used, both for the request and for the local target
    // under /reader/bp.
    FileEntity* book = libraryBook(7, 4, QStringLiteral("Cloud"), QString(), QStringLiteral("/srv/big.epub"));
    book->isUpLoad = 1;
    book->isDownLoad = 0;
    m_shelf->makeUserBookShelf(4);
    QList<int> states;
    QList<int> progress;
    // Records transferState and uploadStage each time the model reports a progress change.
    QObject::connect(m_shelf->model(), &QAbstractItemModel::dataChanged, &m_receiver,
                     [&](const QModelIndex&, const QModelIndex&, const QVector<int>& roles) {
                         if (roles.contains(FileShelfFilesModel::kProgressRole)) {
                             states << book->transferState;
                             progress << book->uploadStage;
                         }
                     });
    // A double-click: the second click finds the download starting and adds none.
    m_shelf->downLoad(book);
    m_shelf->downLoad(book);
    ASSERT_TRUE(waitUntil([book] { return book->transferState == 0 && book->isDownLoad == 1; }));
    settle();
    EXPECT_EQ(m_host.server().requestCount("/files/big.epub"), 1);
    EXPECT_EQ(book->transferState, 0);
    EXPECT_TRUE(m_handler.hints.isEmpty());
    ASSERT_GE(states.size(), 2);
    EXPECT_EQ(states.front(), 6);
    EXPECT_TRUE(states.contains(8));
    // uploadStage carries the download's progress, never below 5 and ending at 100.
    for (int value : progress) {
        EXPECT_GE(value, 5);
    }
    EXPECT_EQ(progress.last(), 100);
    settle();

    // A second click while a download runs starts nothing.
    FileEntity* cut = libraryBook(8, 4, QStringLiteral("Cut"), QString(), QStringLiteral("/srv/cut.epub"));
    cut->isUpLoad = 1;
    cut->isDownLoad = 0;
    m_host.objects().writeFile("cut.epub", std::string(300000, 'c'));
    // 8 is a state seen while a download runs, so this call is ignored.
    cut->transferState = 8;
    m_shelf->downLoad(cut);
    settle();
    EXPECT_EQ(m_host.server().requestCount("/files/cut.epub"), 0);

    cut->transferState = 0;
    // closeAfter(1000) makes the server close the connection partway through the file.
    m_host.server().setFault("/files/cut.epub", ServerFault::closeAfter(1000));
    m_shelf->downLoad(cut);
    // The failed download ends in state 7, and neither the target nor its partial file remains.
    ASSERT_TRUE(waitUntil([cut] { return cut->transferState == 7; }));
    const QString target = userFilePath(QStringLiteral("/reader/bp/cut.epub"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(HttpFileDownLoad::partialPathOf(target)));
    ASSERT_EQ(m_handler.hints.size(), 1);
    // The hint joins the book name, a fixed text and the reason.
    EXPECT_EQ(m_handler.hints.front(), QStringLiteral("Cut  Download failed ,\n Reason : Remote host closed"));
    EXPECT_EQ(cut->isDownLoad, 0);
}

TEST_F(FileShelfUIServiceFileOpsTest, ABookFreedWhileItDownloadsIsNeverTouchedAgain)
{
    m_host.objects().writeFile("held.epub", std::string(3000, 'h'));
    FileEntity* book = libraryBook(9, 4, QStringLiteral("Held"), QString(), QStringLiteral("/srv/held.epub"));
    book->isUpLoad = 1;
    book->isDownLoad = 0;
    m_shelf->makeUserBookShelf(4);
    // hold() keeps the reply back until releaseHeld(), so the book can be freed while the request
    // is open.
    m_host.server().setFault("/files/held.epub", ServerFault::hold());
    m_shelf->downLoad(book);
    // Waits until the request has reached the server.
    ASSERT_TRUE(waitUntil([this] { return m_host.server().requestCount("/files/held.epub") == 1; }));

    // A synchronisation (or a delete everywhere) frees the book while its file is on the way.
    QSignalSpy left(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving);
    // The book leaves the library and is released; the spy waits for booksLeaving before the reply
    // is let go.
    takeBookOutOfLibrary(book);
    releaseBooks({book});
    ASSERT_TRUE(left.wait(5000));
    QCoreApplication::sendPostedEvents();
    m_host.server().releaseHeld();

    // The sanitizer sees any use of the freed book; the task still ends and goes, and nothing is said about a book
    // that is gone.
    EXPECT_TRUE(waitUntil([] {
        // Deferred deletions run on each try, so the finished task can be destroyed and stop
        // counting as pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !BookDownLoadService::isAnyDownloadPending();
    }));
    settle();
    EXPECT_TRUE(m_handler.hints.isEmpty());
}

TEST_F(FileShelfUIServiceFileOpsTest, ModifyCategoryOnlyHints)
{
    // Only a hint: categories change by dragging books onto the tree.
    m_shelf->modifyBookCategory();
    EXPECT_EQ(m_handler.hints, QStringList {"Drag e-book to category"});
}

} // namespace
