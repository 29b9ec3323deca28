/*
 * Checks how a mind map's bridge opens its ".mindz" archive and ".mind" text under the storage
 * folder, registers a new map with the library, uploads it on save, asks about unsaved changes on
 * close and refuses damaged or oversized maps, all against the fake cloud server and user of
 * CloudServiceTestHome. Every case first calls openBridge, which builds the bridge over the
 * fixture's m_map entity, waits out its loading and wires its saveFinish signal into m_events.
 * Unless told to go through the library, it also installs a registrar that sends the add request
 * itself and keeps each new library record in m_registered. saveAndWait then drives a save to its
 * success or failure callback, and the server's request counts and stored objects show what
 * actually went up.
 */
#include "VidivuVO/ui/MindNodeFileBridge.h"

#include <fcntl.h>
#include <memory>
#include <vector>

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QJsonArray>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "VidivuVO/service/CopyUserDataService.h"
#include "VidivuVO/service/FileEntityService.h"
#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindNodeUIService.h"
#include "mind/src/page/MindScence.h"
#include "mind/src/page/MindView.h"
#include "mind/src/service/MindFile.h"
#include "mind/src/service/MindNode.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/src/page/service/MindReaderArea.h"
#include "tests/VidivuVO/service/CloudServiceTestHome.h"
#include "tests/support/FakeReaderMainWindow.h"
#include "tests/support/TestFiles.h"

namespace {

// Hands the first book row of an add reply, or the failure, to the test's thread.
class AddReplyListener : public BusinessResultListener
{
public:
    // Callbacks run on m_context's thread, never on whatever thread delivers the reply; both
    // functions are moved in and kept for the listener's lifetime.
    AddReplyListener(QObject* context, std::function<void(QJsonObject)> added, std::function<void(QString)> failed)
        : m_context(context)
        , m_added(std::move(added))
        , m_failed(std::move(failed))
    { }

    // Parses the reply as JSON and takes the first element of its "data" array as the new book
    // row, then posts `added` to m_context as a queued call, so the row reaches the test only when
    // that thread's event loop spins again, for example inside waitUntil.
    void onSuccess(const QByteArray& reply) override
    {
        const QJsonObject row
            = QJsonDocument::fromJson(reply).object().value(QStringLiteral("data")).toArray().first().toObject();
        // The lambda holds copies of the callback and the row, so it still works when it runs
        // after this listener has gone.
        QMetaObject::invokeMethod(
            m_context, [added = m_added, row] { added(row); }, Qt::QueuedConnection);
    }
    // Only the message is passed on; the failure code is dropped, and the call is queued to
    // m_context like the success path.
    void onFail(int code, const QString& message) override
    {
        Q_UNUSED(code)
        QMetaObject::invokeMethod(
            m_context, [failed = m_failed, message] { failed(message); }, Qt::QueuedConnection);
    }

private:
    // Receiver whose thread and event loop deliver both callbacks.
    QObject* const m_context;
    const std::function<void(QJsonObject)> m_added;
    const std::function<void(QString)> m_failed;
};

// Fixture over the cloud test home: one map entity, the bridge built over it, library records made
// by the test registrar, and a log of saveFinish signals as "registered <bookId>" lines.
class MindNodeFileBridgeTest : public CloudServiceTestHome
{
protected:
    // Runs the base setup first so the server and its database exist before the quota row is
    // written.
    void SetUp() override
    {
        CloudServiceTestHome::SetUp();
        // Gives user '7' a quota of 100000000 bytes, so uploads are not refused for lack of space;
        // INSERT OR REPLACE keeps this from failing if a row is already there.
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT OR REPLACE INTO storageQuota (userId, totalSize) VALUES ('7', 100000000)"));
        m_map.userId = QString::fromLatin1(kUserId);
        m_map.bookId = 1700000000000;
        m_map.categoryId = 1;
        m_map.bookName = QStringLiteral("Main Mind");
        // Relative to the storage folder and starting with "/": the bridge's archive path is
        // cleanPath(storage + bookPath), and its ".mind" path is the same name with the ".mind"
        // suffix.
        m_map.bookPath = QStringLiteral("/reader/bp/7_1700000000000.mindz");
        m_map.fileType = 4;
        // State 0 marks a map not yet in the library; the registrar's records carry 1, and the
        // close-prompt cases set this back to 0 so each one starts with a new map.
        m_map.idState = 0;
    }

    void TearDown() override
    {
        // The bridge goes before the base fixture's teardown, so it is destroyed while the server,
        // user and storage it was built on still exist.
        m_bridge.reset();
        CloudServiceTestHome::TearDown();
    }

    // Read anew on every call, so after the shelf's files are moved it names the new folder.
    QString storage() const { return AppConfigService::storageLocation(); }

    // A bridge over the test's map entity, reporting to m_events; new maps are registered on the server.
    void openBridge(User* user = nullptr, bool throughTheLibrary = false)
    {
        // A null user means the fixture's logged-in user; the bridge keeps a pointer to m_map, so
        // m_map must outlive it.
        m_bridge = std::make_unique<MindNodeFileBridge>(&m_map, user ? user : currentUser(), storage());
        // A map on disk is read off the interface thread; the tests look at it once it is open.
        EXPECT_TRUE(waitUntil([this] { return !m_bridge->isLoading(); }));
        // Connected only after loading ends; each signal must name m_map as the entity it was
        // given, and the lambda runs on m_receiver's thread.
        QObject::connect(m_bridge.get(), &MindNodeFileBridge::saveFinish, &m_receiver,
                         [this](FileEntity* registered, FileEntity* given) {
                             EXPECT_EQ(given, &m_map);
                             m_events << QStringLiteral("registered %1").arg(registered->bookId);
                         });
        // Leaves the bridge's own registration in place, which sends the library's add request
        // itself.
        if (throughTheLibrary) {
            return;
        }
        // Registers a new map by sending one add request for this single entity with the owner's
        // token and category; a refusal goes straight to `failed`.
        m_bridge->setBookRegistrar([this](FileEntity* entity, User* owner, std::function<void(FileEntity*)> registered,
                                          std::function<void(const QString&)> failed) {
            FileEntityService().addBookList(owner->userToken, entity->categoryId, {entity},
                                            new AddReplyListener(
                                                &m_receiver,
                                                [this, registered](QJsonObject row) {
                                                    // Builds the library's record of the map from the
                                                    // reply row; m_registered owns it, and the bridge
                                                    // gets only a raw pointer.
                                                    auto book = std::make_unique<FileEntity>();
                                                    book->userId = QString::fromLatin1(kUserId);
                                                    // toVariant().toLongLong() reads the id whether the
                                                    // server sends it as a JSON number or as a string.
                                                    book->bookId
                                                        = row.value(QStringLiteral("bookId")).toVariant().toLongLong();
                                                    book->bookName = row.value(QStringLiteral("bookName")).toString();
                                                    book->bookPath = row.value(QStringLiteral("bookPath")).toString();
                                                    book->fileType = 4;
                                                    // State 1 marks the record as registered, unlike
                                                    // m_map's 0.
                                                    book->idState = 1;
                                                    m_registered.push_back(std::move(book));
                                                    // back().get() stays valid after later push_backs,
                                                    // because a vector reallocation moves the unique_ptr
                                                    // but not the FileEntity it owns.
                                                    registered(m_registered.back().get());
                                                },
                                                failed));
        });
    }

    // A first child "first idea" under the root; the map needs saving.
    MindNode* addFirstIdea()
    {
        // Expects the root of a new map, whose children list is null; a new list replaces it
        // without freeing any old one.
        MindNode* root = m_bridge->rootMindNode();
        root->children = new QList<MindNode*>;
        // The constructor's argument 0 is the root's nodeId, and this child takes id 1, the next
        // free one.
        auto* child = new MindNode(0);
        child->nodeId = 1;
        child->title = QStringLiteral("first idea");
        root->children->append(child);
        // Without this mark a save may have nothing to write.
        m_bridge->setNeedSave();
        return child;
    }

    // Saves as the view does and waits for the outcome: "finish" or "fail <reason>".
    QString saveAndWait()
    {
        // The callbacks write the local by reference; waitUntil spins the event loop so the queued
        // callbacks reach m_receiver before this returns.
        QString outcome;
        m_bridge->save([&outcome] { outcome = QStringLiteral("finish"); },
                       [&outcome](const QString& reason) { outcome = QStringLiteral("fail ") + reason; }, &m_receiver);
        // On timeout the expectation fails and an empty string is returned, which matches neither
        // "finish" nor a "fail " prefix.
        EXPECT_TRUE(waitUntil([&outcome] { return !outcome.isEmpty(); }));
        return outcome;
    }

    // An unreadable or missing file yields an empty array, so a missing file and an empty one
    // compare equal here.
    QByteArray bytesOf(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    FileEntity m_map;
    std::unique_ptr<MindNodeFileBridge> m_bridge;
    // Owns the records the registrar hands to the bridge; they must outlive any bridge holding
    // their pointers.
    std::vector<std::unique_ptr<FileEntity>> m_registered;
    QStringList m_events;
};

// No archive exists yet, so the bridge builds a lone root from the entity: its title is the book
// name, nodeId 0 and parentId -1, with no children and no load error or pending save.
TEST_F(MindNodeFileBridgeTest, ANewMapOpensAsItsRootAndItsFilesLieBesideEachOtherInTheStorageFolder)
{
    openBridge();
    MindNode* root = m_bridge->rootMindNode();
    EXPECT_EQ(root->title, QStringLiteral("Main Mind"));
    EXPECT_EQ(root->nodeId, 0);
    EXPECT_EQ(root->parentId, -1);
    EXPECT_EQ(root->orientation, MindNode::Center);
    EXPECT_EQ(root->s, 4);
    EXPECT_FALSE(root->onlyRead);
    EXPECT_EQ(root->children, nullptr);
    EXPECT_TRUE(m_bridge->loadError().isEmpty());
    EXPECT_FALSE(m_bridge->isNeedSave());
    // Both paths are cleaned joins of the storage folder with bookPath, differing only in the
    // suffix.
    EXPECT_EQ(m_bridge->mindzPath(), QDir::cleanPath(storage() + QStringLiteral("/reader/bp/7_1700000000000.mindz")));
    EXPECT_EQ(m_bridge->mindPath(), QDir::cleanPath(storage() + QStringLiteral("/reader/bp/7_1700000000000.mind")));
    EXPECT_EQ(m_bridge->userId(), QStringLiteral("7"));
}

// The first save registers the map once; later saves upload again without a second add request, so
// add/batch stays at 1 while each save adds one confirm, giving 2.
TEST_F(MindNodeFileBridgeTest, ANewMapIsRegisteredOnceUploadedAndThenUploadedAgainOnEverySave)
{
    openBridge();
    MindNode* child = addFirstIdea();

    EXPECT_EQ(saveAndWait(), QStringLiteral("finish"));
    ASSERT_EQ(m_registered.size(), 1u);
    FileEntity* registered = m_registered.front().get();
    EXPECT_EQ(m_events, QStringList({QStringLiteral("registered %1").arg(registered->bookId)}));
    EXPECT_EQ(m_bridge->fileEntity(), registered);
    // The library's record keeps the same storage-relative path as the entity it replaced.
    EXPECT_EQ(registered->bookPath, m_map.bookPath) << "the library keeps the path relative to the storage folder";
    EXPECT_FALSE(m_bridge->isNeedSave());
    EXPECT_FALSE(m_bridge->isSaving());
    const QByteArray firstUpload = bytesOf(m_bridge->mindzPath());
    // The object on the server holds exactly the bytes of the local archive.
    EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes("7_1700000000000.mindz")), firstUpload);

    child->title = QStringLiteral("second idea");
    m_bridge->setNeedSave();
    EXPECT_EQ(saveAndWait(), QStringLiteral("finish"));
    EXPECT_EQ(m_registered.size(), 1u);
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/add/batch"), 1);
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/confirm"), 2);
    EXPECT_NE(bytesOf(m_bridge->mindzPath()), firstUpload);
    EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes("7_1700000000000.mindz")), bytesOf(m_bridge->mindzPath()));
    EXPECT_FALSE(m_bridge->isNeedSave());

    // The saved map opens again as it was, read on the bridge's pool while the interface thread goes on.
    MindNodeFileBridge reopened(registered, currentUser(), storage());
    QSignalSpy loaded(&reopened, &MindNodeFileBridge::loaded);
    EXPECT_TRUE(reopened.isLoading());
    EXPECT_EQ(reopened.rootMindNode()->children, nullptr);
    // Waits up to 10000 ms for the pool's read to finish.
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(reopened.isLoading());
    EXPECT_FALSE(reopened.isNeedSave());
    ASSERT_NE(reopened.rootMindNode()->children, nullptr);
    EXPECT_EQ(reopened.rootMindNode()->children->first()->title, QStringLiteral("second idea"));
    // The base fixture's helper checks the log lines of these two requests for secrets.
    expectNoSecretInLog({"/api/book/v1/add/batch", "/api/book/v1/confirm"});
}

// After a save, the shelf's data moves to a new folder; the open bridge must then save under that
// folder and not make the old tree again.
TEST_F(MindNodeFileBridgeTest, AMapOpenWhileTheShelfsFilesMoveIsSavedInTheNewFolder)
{
    openBridge();
    MindNode* child = addFirstIdea();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    const QString old = QDir::cleanPath(storage());
    TempFolder target;
    const QString moved = QString::fromStdString(target.path());
    CopyUserDataService move(m_config.get(), moved);
    // Runs the move's steps in order; && stops at the first step that fails.
    ASSERT_TRUE(move.copyData() && move.copyBooks() && move.copyCovers() && move.finishMove());

    child->title = QStringLiteral("after the move");
    m_bridge->setNeedSave();
    EXPECT_EQ(saveAndWait(), QStringLiteral("finish"));

    // The bridge follows storage() to the moved folder instead of keeping the path it was built
    // with.
    EXPECT_EQ(m_bridge->mindzPath(), moved + QStringLiteral("/reader/bp/7_1700000000000.mindz"));
    EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("/reader"))) << "the old tree is not made again";
    EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes("7_1700000000000.mindz")), bytesOf(m_bridge->mindzPath()));
    MindNodeFileBridge reopened(m_bridge->fileEntity(), currentUser(), storage());
    QSignalSpy loaded(&reopened, &MindNodeFileBridge::loaded);
    // A load that has already ended needs no wait; otherwise the spy waits up to 10 s for loaded.
    ASSERT_TRUE(!reopened.isLoading() || loaded.wait(10000));
    ASSERT_NE(reopened.rootMindNode()->children, nullptr);
    EXPECT_EQ(reopened.rootMindNode()->children->first()->title, QStringLiteral("after the move"));
}

// With no registrar the bridge registers the map through the library's own add request, and the
// library's record replaces m_map as the bridge's entity.
TEST_F(MindNodeFileBridgeTest, WithoutARegistrarANewMapJoinsTheLibraryThroughItsAddRequestAndGoesUp)
{
    openBridge(nullptr, true);
    addFirstIdea();

    EXPECT_EQ(saveAndWait(), QStringLiteral("finish"));
    FileEntity* registered = m_bridge->fileEntity();
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(registered, &m_map) << "the library's record of the map takes over";
    EXPECT_EQ(m_events, QStringList({QStringLiteral("registered %1").arg(registered->bookId)}));
    EXPECT_EQ(registered->fileType, 4);
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/add/batch"), 1);
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/confirm"), 1);
    EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes("7_1700000000000.mindz")), bytesOf(m_bridge->mindzPath()));
    EXPECT_FALSE(m_bridge->isNeedSave());
    EXPECT_FALSE(m_bridge->isSaving());
}

// A held confirm keeps the first save running; a second startSave in that window only logs and
// sends nothing, and a later upload refused with 500 fails its save but leaves the next one free
// to run.
TEST_F(MindNodeFileBridgeTest, ASaveAskedForWhileOneRunsIsDroppedAndAFailedUploadLetsTheNextOneRun)
{
    openBridge();
    // The first save registers the map and uploads it, which sends the first confirm.
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    m_bridge->setNeedSave();

    // The confirmation waits on the server while a second save is asked for.
    m_host.server().setFault("/api/book/v1/confirm", ServerFault::hold());
    QStringList outcomes;
    m_bridge->save([&outcomes] { outcomes << QStringLiteral("finish"); },
                   [&outcomes](const QString& reason) { outcomes << QStringLiteral("fail ") + reason; }, &m_receiver);
    // A count of 2 means this save's upload reached the held confirm, so isSaving is true while it
    // waits.
    ASSERT_TRUE(waitUntil([this] { return m_host.server().requestCount("/api/book/v1/confirm") == 2; }));
    EXPECT_TRUE(m_bridge->isSaving());
    m_bridge->startSave();
    // The log line is matched exactly as the bridge spells it.
    EXPECT_TRUE(ThreadSafeLog::instance().lines().contains(QStringLiteral("saveing")));
    m_host.server().clearFault("/api/book/v1/confirm");
    m_host.server().releaseHeld();
    ASSERT_TRUE(waitUntil([&outcomes] { return !outcomes.isEmpty(); }));
    // The held save ends once, with "finish"; the dropped request adds no second outcome.
    EXPECT_EQ(outcomes, QStringList({"finish"}));
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/confirm"), 2) << "the dropped save sent nothing";

    // An upload the server refuses fails the save, keeps the changes marked, and does not block the next save.
    m_bridge->setNeedSave();
    // The block upload returns status 500, which the bridge must report through the fail callback.
    m_host.server().setFault("/upload/block", ServerFault::status(500, "storage down"));
    EXPECT_TRUE(saveAndWait().startsWith(QStringLiteral("fail ")));
    // A failed save keeps the changes marked and clears isSaving, so the next save is not blocked.
    EXPECT_TRUE(m_bridge->isNeedSave());
    EXPECT_FALSE(m_bridge->isSaving());
    m_host.server().clearFault("/upload/block");
    EXPECT_EQ(saveAndWait(), QStringLiteral("finish"));
    EXPECT_FALSE(m_bridge->isNeedSave());
}

// A default-constructed User is the guest: the save fails with "Register/Login" before any file is
// written or any add request is sent, and the changes stay marked.
TEST_F(MindNodeFileBridgeTest, TheGuestCannotSave)
{
    User guest;
    openBridge(&guest);
    m_bridge->setNeedSave();
    EXPECT_EQ(saveAndWait(), QStringLiteral("fail Register/Login"));
    EXPECT_FALSE(QFile::exists(m_bridge->mindzPath()));
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/add/batch"), 0);
    EXPECT_TRUE(m_bridge->isNeedSave());
}

// Only a text change on the root renames the map, through updateFileName with the bridge's entity;
// each update marks the map for saving, even an unchanged root text.
TEST_F(MindNodeFileBridgeTest, EditingTheRootsTextRenamesTheMap)
{
    openBridge();
    QList<QPair<QString, FileEntity*>> renames;
    QObject::connect(m_bridge.get(), &MindNodeFileBridge::updateFileName, &m_receiver,
                     [&renames](const QString& name, FileEntity* entity) {
                         renames.append({name, entity});
                     });
    MindNode* root = m_bridge->rootMindNode();
    // A node outside the map, made with 0 as in addFirstIdea, to show that only the bridge's own
    // root renames.
    auto other = std::make_unique<MindNode>(0);
    QString error;
    const struct
    {
        const char* name;
        MindNode* node;
        QString text;
        int renames;
    } cases[] = {
        {"the root, unchanged", root, "Main Mind", 0},
        {"another node", other.get(), "Elsewhere", 0},
        {"the root, renamed", root, "Plans 2024", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so after the loop the list holds only the last case's single rename.
        renames.clear();
        EXPECT_TRUE(m_bridge->updateMindNode(c.node, c.text, &error));
        EXPECT_TRUE(m_bridge->isNeedSave());
        ASSERT_EQ(renames.size(), c.renames);
    }
    EXPECT_EQ(renames.at(0).first, QStringLiteral("Plans 2024"));
    EXPECT_EQ(renames.at(0).second, &m_map);
}

// Each row is a new map: a logged-in user with changes is asked "Hint: save?", and the answer
// decides whether the close event is accepted and whether a save runs; unchanged maps and the
// guest close without a question.
TEST_F(MindNodeFileBridgeTest, ClosingAsksToSaveUnsavedChangesOfALoggedInUser)
{
    User guest;
    const struct
    {
        const char* name;
        bool guest;
        bool changed;
        int answer;
        bool asked;
        bool closes;
        bool saves;
    } cases[] = {
        {"Yes saves and keeps the window until the save ends", false, true, QMessageBox::Yes, true, false, true},
        {"No closes without saving", false, true, QMessageBox::No, true, true, false},
        {"Cancel keeps the window", false, true, QMessageBox::Cancel, true, false, false},
        {"nothing changed closes at once", false, false, QMessageBox::Yes, false, true, false},
        {"the guest closes at once", true, true, QMessageBox::Yes, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guest row builds the bridge for the default-constructed User.
        openBridge(c.guest ? &guest : nullptr);
        if (c.changed) {
            m_bridge->setNeedSave();
        }
        QStringList asked;
        // Replaces the message box, so the answer comes from the row; the row is captured by
        // reference and outlives the bridge's use of it.
        m_bridge->setQuestion([&asked, &c](const QString& title, const QString& text) {
            asked << title + QStringLiteral(": ") + text;
            return c.answer;
        });
        bool finished = false;
        QCloseEvent event;
        // Starts ignored, so an accepted event after askSave comes only from askSave.
        event.ignore();
        m_bridge->askSave([&finished] { finished = true; }, [](const QString&) {}, &m_receiver, &event);
        EXPECT_EQ(asked, c.asked ? QStringList({"Hint: save?"}) : QStringList());
        // Yes keeps the window open until the save ends, so only No and the no-question rows
        // accept the event.
        EXPECT_EQ(event.isAccepted(), c.closes);
        if (c.saves) {
            EXPECT_TRUE(waitUntil([&finished] { return finished; }));
            EXPECT_FALSE(m_bridge->isNeedSave());
        } else {
            EXPECT_FALSE(finished);
            // No save ran, so no archive was written for this new map.
            EXPECT_FALSE(QFile::exists(m_bridge->mindzPath()));
        }
        const QString mind = m_bridge->mindPath();
        // Removes the archive and the ".mind" and resets the entity's state, so the next row
        // starts again from a new, unregistered map.
        m_bridge.reset();
        QFile::remove(storage() + m_map.bookPath);
        QFile::remove(mind);
        m_map.idState = 0;
    }
}

// An archive cut in half or replaced with JSON text must produce a load error naming the archive;
// the bridge then refuses every save with that error and leaves both the archive and the ".mind"
// beside it as they are.
TEST_F(MindNodeFileBridgeTest, ADamagedArchiveIsReportedAndNeverSavedOver)
{
    // A real map, saved and then cut short, with the last unpacked ".mind" beside it.
    openBridge();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    const QString mindz = m_bridge->mindzPath();
    const QString mind = m_bridge->mindPath();
    m_bridge.reset();
    const QByteArray whole = bytesOf(mindz);
    const QByteArray lastMind = bytesOf(mind);
    // A non-empty ".mind" shows the save left the unpacked map beside its archive.
    ASSERT_FALSE(lastMind.isEmpty());
    const struct
    {
        const char* name;
        QByteArray archive;
    } cases[] = {
        {"a truncated archive", whole.left(whole.size() / 2)},
        {"not an archive at all", QByteArray("{\"nd\": 0}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(mindz);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.archive);
        }
        openBridge();
        EXPECT_TRUE(m_bridge->loadError().contains(mindz)) << m_bridge->loadError().toStdString();
        // With nothing readable, the root falls back to the entity's book name.
        EXPECT_EQ(m_bridge->rootMindNode()->title, QStringLiteral("Main Mind"));
        m_bridge->setNeedSave();
        // The failure reason is exactly the load error.
        EXPECT_EQ(saveAndWait(), QStringLiteral("fail ") + m_bridge->loadError());
        EXPECT_EQ(bytesOf(mindz), c.archive);
        EXPECT_EQ(bytesOf(mind), lastMind) << "the map beside the archive stays";
        bool finished = false;
        QCloseEvent event;
        m_bridge->setQuestion([](const QString&, const QString&) { return int(QMessageBox::Yes); });
        m_bridge->askSave([&finished] { finished = true; }, [](const QString&) {}, &m_receiver, &event);
        // Answering Yes starts a save the bridge refuses, so the event stays ignored and the
        // finish callback never runs.
        EXPECT_FALSE(event.isAccepted()) << "Yes keeps the window open when the save is refused";
        EXPECT_FALSE(finished);
        EXPECT_EQ(bytesOf(mindz), c.archive);
    }
}

// createReaderArea reports the bridge through its last argument; the area is the bridge's Qt
// parent, so destroying the area also destroys the bridge, which the QPointer shows by turning
// null.
TEST_F(MindNodeFileBridgeTest, TheReaderOpensAMapInAnAntialiasedEditorViewThatOwnsItsBridge)
{
    QTemporaryDir windowFolder;
    FakeReaderMainWindow window(windowFolder.path(), QStringLiteral("3"));
    MindNodeFileBridge* bridge = nullptr;
    std::unique_ptr<MindReaderArea> area(
        MindNodeFileBridge::createReaderArea(&m_map, currentUser(), storage(), &window, nullptr, nullptr, &bridge));
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(area->bridge(), bridge);
    EXPECT_EQ(bridge->parent(), area.get());
    EXPECT_EQ(area->mode(), MindView::EditorMode);
    EXPECT_TRUE(area->renderHints().testFlag(QPainter::Antialiasing));
    EXPECT_EQ(area->widget(), area.get());
    EXPECT_EQ(area->pageStyle(), window.pageStyle());
    EXPECT_EQ(area->getCurrentReadPosition(), 0);
    // The area's unsaved state follows the bridge's save mark.
    EXPECT_FALSE(area->hasUnsavedData());
    bridge->setNeedSave();
    EXPECT_TRUE(area->hasUnsavedData());
    QPointer<MindNodeFileBridge> alive(bridge);
    area.reset();
    EXPECT_TRUE(alive.isNull());
}

// The map is saved first, so reopening it reads the archive on the pool; the area is destroyed
// while that read runs, and posted and deferred-delete events are then flushed so any late load
// result arrives after the bridge is gone.
TEST_F(MindNodeFileBridgeTest, AMapClosedWhileItIsStillOpeningGoesQuietly)
{
    openBridge();
    addFirstIdea();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    FileEntity* registered = m_bridge->fileEntity();
    QTemporaryDir windowFolder;
    FakeReaderMainWindow window(windowFolder.path(), QStringLiteral("3"));
    MindNodeFileBridge* bridge = nullptr;
    std::unique_ptr<MindReaderArea> area(
        MindNodeFileBridge::createReaderArea(registered, currentUser(), storage(), &window, nullptr, nullptr, &bridge));
    ASSERT_TRUE(bridge->isLoading());
    EXPECT_FALSE(area->hasUnsavedData());
    // With nothing unsaved, closing needs no question.
    EXPECT_TRUE(area->confirmClose());
    area.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Draws a saved map in the editor once per page style, saves each grab to the artifact folder, and
// checks two pixels against the style's splitter and selection colours.
TEST_F(MindNodeFileBridgeTest, AMapLooksFinishedInTheEditorInEveryPageStyle)
{
    // A map saved before: a root with four branches, one of them with two ideas below it.
    {
        openBridge();
        MindNode* root = m_bridge->rootMindNode();
        root->title = QStringLiteral("Trip to Lisbon");
        root->children = new QList<MindNode*>;
        // Branch ids run 1 to 4, so "Sights" is 2 and its two ideas take 5 and 6.
        qint64 id = 0;
        for (const char* title : {"Budget", "Sights", "Food", "Packing list"}) {
            auto* branch = new MindNode(0);
            branch->nodeId = ++id;
            branch->title = QString::fromLatin1(title);
            root->children->append(branch);
        }
        MindNode* sights = root->children->at(1);
        sights->children = new QList<MindNode*>;
        for (const char* title : {"Belem tower", "Alfama by tram 28"}) {
            auto* idea = new MindNode(sights->nodeId);
            idea->nodeId = ++id;
            idea->title = QString::fromLatin1(title);
            sights->children->append(idea);
        }
        ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
        m_bridge.reset();
    }
    // The folder is fixed at build time; each style's grab is written there as
    // mind_editor_<key>.png.
    const QString folder = QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR);
    QTemporaryDir windowFolder;
    FakeReaderMainWindow window(windowFolder.path());
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        window.useStyle(QString::fromLatin1(key));
        std::unique_ptr<MindReaderArea> area(MindNodeFileBridge::createReaderArea(
            m_registered.front().get(), currentUser(), storage(), &window, nullptr));
        // The editor's items are built only after the pool has read the map.
        EXPECT_EQ(area->nodeEditor(), nullptr) << "the items come once the map is read";
        ASSERT_TRUE(waitUntil([&area] { return area->nodeEditor() != nullptr; }));
        area->resize(1100, 640);
        area->show();
        QCoreApplication::processEvents();
        MindNodeUIService* editor = area->nodeEditor();
        // Node id 2 is "Sights", the branch that has ideas below it.
        editor->expandRetractMindNode(QVariant::fromValue<qint64>(2));
        // A new idea below "Food", then the pointer rests on it: the node tool bar fades in over it.
        QGraphicsSceneMouseEvent hover(QEvent::GraphicsSceneMouseMove);
        // Node id 3 is "Food"; the move event puts the pointer over its text before the new idea
        // is added.
        hover.setScenePos(editor->textItem(3)->sceneBoundingRect().center());
        QApplication::sendEvent(area->scene(), &hover);
        editor->addNewMindNode();
        // The new idea takes id 7, the next one after the six saved nodes.
        GraphicsTextItem* added = editor->textItem(7);
        ASSERT_NE(added, nullptr);
        area->mindScene()->hoverEnter(added);
        // Node id 4 is "Packing list".
        editor->textItem(4)->setSelected(true);
        area->setNeedSave();
        // The tool bar's fade-in, at its end.
        for (QPropertyAnimation* fade : area->scene()->findChildren<QPropertyAnimation*>()) {
            // Jumping every animation to its end makes the grab show the finished fade instead of
            // some point in it.
            fade->setCurrentTime(fade->duration());
        }
        const QImage shot = area->grab().toImage();
        ASSERT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("mind_editor_%1.png").arg(QLatin1String(key)))));
        EXPECT_EQ(shot.pixelColor(1090, 10), QColor(window.pageStyle()->splitterColor));
        // The y coordinate is 320 - 172 + 2 = 150, since 345 / 2 is 172 in integer arithmetic.
        EXPECT_EQ(shot.pixelColor(20, 320 - 345 / 2 + 2), QColor(window.pageStyle()->selectedColor));
    }
}

// An edit made while the confirm is held must keep the map marked after that save finishes; with
// no edit the mark clears, and a further save clears it in both cases.
TEST_F(MindNodeFileBridgeTest, AnEditMadeWhileTheUploadRunsStillNeedsSavingAfterIt)
{
    openBridge();
    MindNode* child = addFirstIdea();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    const struct
    {
        const char* name;
        bool editDuringUpload;
        bool needSaveAfter;
    } cases[] = {
        {"an edit while the file goes up", true, true},
        {"no edit meanwhile", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        child->title = QStringLiteral("saved text");
        m_bridge->setNeedSave();
        m_host.server().setFault("/api/book/v1/confirm", ServerFault::hold());
        // Baseline before this save, so the wait below sees exactly this save's confirm arrive.
        const int confirms = m_host.server().requestCount("/api/book/v1/confirm");
        QString outcome;
        m_bridge->save([&outcome] { outcome = QStringLiteral("finish"); },
                       [&outcome](const QString& reason) { outcome = QStringLiteral("fail ") + reason; }, &m_receiver);
        ASSERT_TRUE(waitUntil([&] { return m_host.server().requestCount("/api/book/v1/confirm") == confirms + 1; }));
        if (c.editDuringUpload) {
            child->title = QStringLiteral("typed during the upload");
            // Goes through the bridge, as the editor does, so the bridge knows of the change that
            // came after the file was written.
            EXPECT_TRUE(m_bridge->updateMindNode(child, child->title, nullptr));
        }
        m_host.server().clearFault("/api/book/v1/confirm");
        m_host.server().releaseHeld();
        ASSERT_TRUE(waitUntil([&outcome] { return !outcome.isEmpty(); }));
        EXPECT_EQ(outcome, QStringLiteral("finish"));
        EXPECT_EQ(m_bridge->isNeedSave(), c.needSaveAfter);
    }
    // The next save takes the late edit along and clears the mark.
    m_bridge->setNeedSave();
    EXPECT_EQ(saveAndWait(), QStringLiteral("finish"));
    EXPECT_FALSE(m_bridge->isNeedSave());
}

// An edit made while the upload runs, followed by a save request, reaches the ".mind" at once
// while the archive being uploaded stays as it was; opening the map again reads that newer text
// and marks it for saving.
TEST_F(MindNodeFileBridgeTest, AnEditKeptWhileTheUploadRunsReachesTheMindFileWhenTheMapCloses)
{
    openBridge();
    MindNode* child = addFirstIdea();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    child->title = QStringLiteral("saved text");
    m_bridge->setNeedSave();
    m_host.server().setFault("/api/book/v1/confirm", ServerFault::hold());
    const int confirms = m_host.server().requestCount("/api/book/v1/confirm");
    QString outcome;
    m_bridge->save([&outcome] { outcome = QStringLiteral("finish"); },
                   [&outcome](const QString& reason) { outcome = QStringLiteral("fail ") + reason; }, &m_receiver);
    ASSERT_TRUE(waitUntil([&] { return m_host.server().requestCount("/api/book/v1/confirm") == confirms + 1; }));
    // The archive's bytes while its upload is held, to compare after the second save request.
    const QByteArray archive = bytesOf(m_bridge->mindzPath());
    child->title = QStringLiteral("typed during the upload");
    EXPECT_TRUE(m_bridge->updateMindNode(child, child->title, nullptr));
    // Closing asks for a save while the upload still runs.
    m_bridge->startSave();
    EXPECT_TRUE(bytesOf(m_bridge->mindPath()).contains("typed during the upload"));
    // Rewriting the archive now would change the bytes already going up.
    EXPECT_EQ(bytesOf(m_bridge->mindzPath()), archive) << "the archive going up is left alone";
    m_host.server().clearFault("/api/book/v1/confirm");
    m_host.server().releaseHeld();
    ASSERT_TRUE(waitUntil([&outcome] { return !outcome.isEmpty(); }));
    EXPECT_EQ(outcome, QStringLiteral("finish"));
    m_bridge.reset();

    openBridge();
    ASSERT_NE(m_bridge->rootMindNode()->children, nullptr);
    EXPECT_EQ(m_bridge->rootMindNode()->children->first()->title, QStringLiteral("typed during the upload"));
    EXPECT_TRUE(m_bridge->isNeedSave()) << "the archive and the cloud lag behind";
}

// A ".mind" written after its archive, with the archive either dated a minute earlier or deleted,
// opens with its own content instead of being unpacked over, and the map is marked for saving
// because the archive lags behind.
TEST_F(MindNodeFileBridgeTest, AMindFileNewerThanItsArchiveIsOpenedInsteadOfTheArchive)
{
    openBridge();
    MindNode* child = addFirstIdea();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    const QString mindz = m_bridge->mindzPath();
    const QString mind = m_bridge->mindPath();
    const QByteArray archive = bytesOf(mindz);
    // The ".mind" written again (the archive's packing failed afterwards), a minute after the archive.
    child->title = QStringLiteral("newer idea");
    {
        // Writes the ".mind" directly, as a save does before packing, leaving the archive older in
        // content.
        MindFile file(mind, m_bridge->rootMindNode());
        ASSERT_TRUE(file.saveMindJsonFile());
    }
    m_bridge.reset();
    const struct
    {
        const char* name;
        bool archiveStays;
    } cases[] = {
        {"the archive is older", true},
        {"the archive is missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.archiveStays) {
            QFile file(mindz);
            // The archive is opened only so that its modification time can be set, 60 seconds
            // before the ".mind".
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                file.setFileTime(QFileInfo(mind).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
        } else {
            ASSERT_TRUE(QFile::remove(mindz));
        }
        // The second row deletes the archive after the first row has run, so both rows find the
        // same ".mind".
        openBridge();
        EXPECT_TRUE(m_bridge->loadError().isEmpty()) << m_bridge->loadError().toStdString();
        ASSERT_NE(m_bridge->rootMindNode()->children, nullptr);
        EXPECT_EQ(m_bridge->rootMindNode()->children->first()->title, QStringLiteral("newer idea"));
        EXPECT_TRUE(m_bridge->isNeedSave()) << "the archive lags behind";
        if (c.archiveStays) {
            EXPECT_EQ(bytesOf(mindz), archive) << "nothing was unpacked over the newer map";
        }
        m_bridge.reset();
    }
}

// A map added from disk has a ".mind" bookPath and no archive; it opens from the text, and a save
// rewrites that text and packs a ".mindz" of the same name beside it.
TEST_F(MindNodeFileBridgeTest, AMindFileAddedFromDiskOpensAndSavesItsArchiveBesideIt)
{
    // A ".mind" as the shelf keeps one added from disk: the map's text itself, with no archive yet.
    openBridge();
    addFirstIdea();
    const QString text = storage() + QStringLiteral("/reader/bp/added.mind");
    {
        MindFile file(text, m_bridge->rootMindNode());
        ASSERT_TRUE(file.saveMindJsonFile());
    }
    m_bridge.reset();
    const QByteArray written = bytesOf(text);
    // Points the entity at the plain text instead of an archive.
    m_map.bookPath = QStringLiteral("/reader/bp/added.mind");

    openBridge();
    EXPECT_TRUE(m_bridge->loadError().isEmpty()) << m_bridge->loadError().toStdString();
    EXPECT_EQ(m_bridge->mindPath(), QDir::cleanPath(text));
    EXPECT_EQ(m_bridge->mindzPath(), QDir::cleanPath(storage() + QStringLiteral("/reader/bp/added.mindz")));
    ASSERT_NE(m_bridge->rootMindNode()->children, nullptr);
    EXPECT_EQ(m_bridge->rootMindNode()->children->first()->title, QStringLiteral("first idea"));

    // Saving writes the text and packs the archive beside it; the text stays text.
    m_bridge->rootMindNode()->children->first()->title = QStringLiteral("second idea");
    m_bridge->setNeedSave();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    EXPECT_TRUE(QFileInfo::exists(m_bridge->mindzPath()));
    QJsonObject object;
    // The file still parses as the map's JSON text after the save.
    ASSERT_TRUE(MindFile::readMindJsonDocument(text, &object));
    EXPECT_NE(bytesOf(text), written);
    m_bridge.reset();
    openBridge();
    ASSERT_NE(m_bridge->rootMindNode()->children, nullptr);
    EXPECT_EQ(m_bridge->rootMindNode()->children->first()->title, QStringLiteral("second idea"));
}

// An archive dated an hour ahead would look newer than the ".mind" of a later save whose packing
// failed; the bridge must still open that ".mind" and leave the archive alone.
TEST_F(MindNodeFileBridgeTest, ASaveWhosePackingFailedIsOpenedNextEvenWhenTheClockRanBehindTheArchive)
{
    openBridge();
    MindNode* child = addFirstIdea();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    const QString mindz = m_bridge->mindzPath();
    const QByteArray archive = bytesOf(mindz);
    // The archive was packed while the clock ran an hour ahead; the clock has been set right since. A folder in
    // its place, dated alike, makes the next packing fail.
    const QDateTime ahead = QDateTime::currentDateTime().addSecs(3600);
    ASSERT_TRUE(QFile::remove(mindz));
    // A folder at the archive's path makes the next packing fail.
    ASSERT_TRUE(QDir().mkpath(mindz + QStringLiteral("/blocker")));
    const auto dateArchive = [&mindz, &ahead] {
        // The first entry sets the access time and the second the modification time, both to the
        // same second with no nanoseconds.
        const timespec times[2] = {{ahead.toSecsSinceEpoch(), 0}, {ahead.toSecsSinceEpoch(), 0}};
        // AT_FDCWD resolves a relative path against the working directory, and flag 0 follows
        // symlinks.
        return ::utimensat(AT_FDCWD, QFile::encodeName(mindz).constData(), times, 0) == 0;
    };
    ASSERT_TRUE(dateArchive());
    child->title = QStringLiteral("typed after the clock went back");
    m_bridge->setNeedSave();
    // The ".mind" is written with the new text, but the packing fails on the folder, so the save
    // fails.
    EXPECT_TRUE(saveAndWait().startsWith(QStringLiteral("fail ")));
    m_bridge.reset();
    // The old archive is back, with its date.
    ASSERT_TRUE(QDir(mindz).removeRecursively());
    {
        QFile file(mindz);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(archive), archive.size());
    }
    // Restores the hour-ahead date, so only the failed-save state tells the bridge which file is
    // newer.
    ASSERT_TRUE(dateArchive());

    openBridge();
    ASSERT_NE(m_bridge->rootMindNode()->children, nullptr);
    EXPECT_EQ(m_bridge->rootMindNode()->children->first()->title, QStringLiteral("typed after the clock went back"));
    EXPECT_TRUE(m_bridge->isNeedSave());
    EXPECT_EQ(bytesOf(mindz), archive);
}

// A ".mind" dated after its archive only because it was unpacked there must not count as edited:
// neither opening marks the map for saving, and after each one the ".mind" is not newer than the
// archive.
TEST_F(MindNodeFileBridgeTest, AMapOpenedAgainIsNotTakenForOneChangedSinceItsArchive)
{
    openBridge();
    addFirstIdea();
    ASSERT_EQ(saveAndWait(), QStringLiteral("finish"));
    const QString mind = m_bridge->mindPath();
    const QString mindz = m_bridge->mindzPath();
    m_bridge.reset();
    // Each opening unpacks the archive over the ".mind" beside it; nothing was edited. The first finds the ".mind"
    // as older versions left it: unpacked, so dated after its archive.
    {
        QFile file(mind);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Dates the ".mind" an hour after the archive with no change to its content.
        ASSERT_TRUE(file.setFileTime(QFileInfo(mindz).lastModified().addSecs(3600), QFileDevice::FileModificationTime));
    }
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        openBridge();
        EXPECT_TRUE(m_bridge->loadError().isEmpty()) << m_bridge->loadError().toStdString();
        EXPECT_FALSE(m_bridge->isNeedSave());
        EXPECT_FALSE(QFileInfo(mind).lastModified() > QFileInfo(mindz).lastModified());
        m_bridge.reset();
    }
}

// A ".mind" text of the root and `children` nodes below it.
QByteArray mapText(int children)
{
    QByteArray text = "{\"nd\":0,\"t\":\"big\",\"c\":[";
    for (int i = 1; i <= children; ++i) {
        text += "{\"nd\":" + QByteArray::number(i) + ",\"t\":\"n\"}";
        if (i < children) {
            text += ',';
        }
    }
    text += "]}";
    return text;
}

// An archive whose map exceeds the node limit or the unpacked-size limit must fail to load with a
// "too large" error naming the archive, refuse every save, and leave nothing half-unpacked in the
// map's folder.
TEST_F(MindNodeFileBridgeTest, MapsBeyondTheLimitsAreRefusedWithAMessageAndLeaveNothingBehind)
{
    const struct
    {
        const char* name;
        QByteArray text;
        // What the map's folder holds afterwards besides the archive.
        QStringList beside;
    } cases[] = {
        {"one node more than allowed: unpacked in its place, refused on reading",
         mapText(MindFile::kMaxNodes),
         {"7_1700000000000.mind"}},
        // Empty here: a sparse file one byte beyond the limit.
        {"a text that unpacks beyond the size limit: nothing unpacked", QByteArray(), {}},
    };
    // The archive's own folder, where any leftover file would show.
    const QString folder = QFileInfo(storage() + m_map.bookPath).absolutePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString mindz = storage() + m_map.bookPath;
        QFile::remove(mindz);
        // The text is staged in a subfolder, so the packed source never lies beside the archive as
        // its ".mind".
        const QString staged = folder + QStringLiteral("/source/7_1700000000000.mind");
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/source")));
        {
            QFile file(staged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // kMaxNodes children plus the root is one node more than allowed.
            ASSERT_EQ(file.write(c.text), c.text.size());
            if (c.text.isEmpty()) {
                // Extends the empty file to one byte past the size limit.
                ASSERT_TRUE(file.resize(MindFile::kMaxUnpackedBytes + 1));
            }
        }
        ASSERT_TRUE(MindFile::compressMindFile(staged, mindz));
        ASSERT_TRUE(QDir(folder + QStringLiteral("/source")).removeRecursively());
        // Removes any ".mind" a previous row left, so the folder listing shows only what this
        // opening produced.
        QFile::remove(folder + QStringLiteral("/7_1700000000000.mind"));

        openBridge();
        EXPECT_TRUE(m_bridge->loadError().contains(QStringLiteral("too large"))) << m_bridge->loadError().toStdString();
        EXPECT_TRUE(m_bridge->loadError().contains(m_bridge->mindzPath()));
        // A refused map keeps the bare root built from the entity.
        EXPECT_EQ(m_bridge->rootMindNode()->children, nullptr);
        m_bridge->setNeedSave();
        EXPECT_TRUE(saveAndWait().startsWith(QStringLiteral("fail "))) << "a refused map is never saved over";
        // Nothing half-unpacked stays behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList(c.beside) << QStringLiteral("7_1700000000000.mindz"));
        m_bridge.reset();
    }
}

} // namespace
