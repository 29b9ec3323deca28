/*
 * Checks the book-operation request builder against a loopback server. It covers the exact
 * hand-built JSON body, the token and sign headers, and the order and string form of "param" keys.
 * It also covers the local book-table writers and file downloads. send() hands each request a
 * heap-allocated RecordingListener and waits until it is deleted. The download tests pass a stack
 * listener and wait on the log's future instead.
 */
#include "VidivuVO/service/FileEntityService.h"

#include <functional>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"
#include "tests/qtreader/common/http/LoopbackServer.h"

namespace {

// One fixed 32-hex MD5 gives every test book the same file, path and cover names.
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");

class FileEntityServiceTest : public CloudServiceTestHome
{
protected:
    // Sends one request with a recording listener and waits until the request has deleted it.
    std::shared_ptr<ListenerLog> send(const std::function<void(FileEntityService&, BusinessResultListener*)>& call)
    {
        auto log = std::make_shared<ListenerLog>();
        FileEntityService service;
        // The listener is allocated here and left to the request, which is expected to delete it
        // when it reports.
        call(service, new RecordingListener(log));
        EXPECT_TRUE(waitUntilDeleted(*log));
        return log;
    }

    // The default category 99 differs from the 12 passed to addBookList. The exact body then shows
    // that the call's category is sent, not the entity's.
    static std::unique_ptr<FileEntity> book(qint64 bookId, const QString& name, int categoryId = 99)
    {
        auto entity = std::make_unique<FileEntity>();
        entity->userId = QString::fromLatin1(kUserId);
        entity->bookId = bookId;
        entity->categoryId = categoryId;
        entity->bookName = name;
        entity->fileType = 5;
        entity->bookPath = "/reader/bp/" + kMd5 + ".epub";
        entity->md5FileName = kMd5;
        entity->coverPath = "/reader/btp/" + kMd5 + ".jpg";
        return entity;
    }

    std::string header(const std::string& path, const std::string& name)
    {
        const RecordedRequest request = m_host.server().lastRequest(path);
        const auto it = request.headers.find(name);
        return it == request.headers.end() ? std::string("<none>") : it->second;
    }

    QByteArray body(const std::string& path)
    {
        return QByteArray::fromStdString(m_host.server().lastRequest(path).body);
    }
};

TEST_F(FileEntityServiceTest, AddBookListSendsTheHandWrittenBodySignedWithTheToken)
{
    const auto entity = book(-1, QStringLiteral("A \"B\""));
    const auto log = send([&](FileEntityService& service, BusinessResultListener* listener) {
        service.addBookList(m_token, 12, {entity.get()}, listener);
    });
    EXPECT_EQ(onlyResult(*log).kind, "success") << "the server verified the signature and the token";

    const std::string path = "/api/book/v1/add/batch";
    const QByteArray sent = body(path);
    // The timestamp changes on each run, so it is captured and spliced into the expected text.
    const QRegularExpressionMatch stamp = QRegularExpression(QStringLiteral("\"timestamp\":(\\d+)")).match(sent);
    ASSERT_TRUE(stamp.hasMatch());
    // Byte-exact: commonData then param, and per book only categoryId, bookName, fileType,
    // bookPath, md5FileName and coverPath in that order. The quote in the title is escaped as \",
    // and bookId -1 is not sent.
    EXPECT_EQ(QString::fromUtf8(sent),
              QStringLiteral(R"({"commonData":{"terminal":"UnKnow","timestamp":)") + stamp.captured(1)
                  + QStringLiteral(R"(},"param":{"bookList":[{"categoryId":12,"bookName":"A \"B\"","fileType":5,)")
                  + QStringLiteral(R"("bookPath":"/reader/bp/)") + kMd5 + QStringLiteral(R"(.epub","md5FileName":")")
                  + kMd5 + QStringLiteral(R"(","coverPath":"/reader/btp/)") + kMd5 + QStringLiteral(R"(.jpg"}]}})"));
    // The stamp is in milliseconds, so it must exceed 1.5e12.
    EXPECT_GT(stamp.captured(1).toLongLong(), 1500000000000LL);
    EXPECT_EQ(header(path, "token"), m_token.toStdString());
    // The signature is over the exact bytes sent, using the test salt.
    EXPECT_EQ(header(path, "sign"), LumivelServer::signatureOf(kCloudTestSalt, sent));
}

TEST_F(FileEntityServiceTest, AddBookListTitlesParseBackEqual)
{
    // Backslash, tab, non-ASCII, newline, the control character U+0001 and quotes must each parse
    // back to the same title, in the request and in the reply.
    const QString names[] = {QStringLiteral("back\\slash"), QStringLiteral("tab\there"), QStringLiteral("中文书名"),
                             QStringLiteral("line\nfeed \u0001 \"q\"")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto entity = book(-1, name);
        const auto log = send([&](FileEntityService& service, BusinessResultListener* listener) {
            service.addBookList(m_token, 12, {entity.get()}, listener);
        });
        const QJsonObject sent = QJsonDocument::fromJson(body("/api/book/v1/add/batch")).object();
        const QJsonObject first = sent["param"].toObject()["bookList"].toArray()[0].toObject();
        EXPECT_EQ(first["bookName"].toString(), name);
        const QJsonObject reply = QJsonDocument::fromJson(onlyResult(*log).bytes).object();
        EXPECT_EQ(reply["data"].toArray()[0].toObject()["bookName"].toString(), name);
    }

    // An empty list still sends "bookList":[] and the server accepts it.
    const auto log = send([&](FileEntityService& service, BusinessResultListener* listener) {
        service.addBookList(m_token, 12, {}, listener);
    });
    EXPECT_TRUE(body("/api/book/v1/add/batch").endsWith(R"("param":{"bookList":[]}})"));
    EXPECT_EQ(onlyResult(*log).kind, "success");
}

TEST_F(FileEntityServiceTest, EveryOtherRequestArrivesAsTheServerRecordsIt)
{
    const auto entity = book(77, QStringLiteral("New name"));
    using Call = std::function<void(FileEntityService&, BusinessResultListener*)>;
    const QString token = m_token;
    FileEntity* b = entity.get();
    const struct
    {
        Call call;
        std::string path;
        bool token;
        QStringList keys; // "param" keys in the order sent; none: no "param"
        QStringList values;
    } cases[] = {
        {[&](auto& s, auto* l) { s.batchChangeCategory(token, "7,12,40", "5", l); },
         "/api/book/v1/batchChangeCategory",
         true,
         {"bookIds", "categoryId"},
         {"7,12,40", "5"}},
        {[&](auto& s, auto* l) { s.fileExists(token, kMd5 + ".epub", l); },
         "/doc/sevenfile/v1/exists",
         true,
         {"data"},
         {kMd5 + ".epub"}},
        {[&](auto& s, auto* l) { s.checkFileStorage(1234567890123LL, token, l); },
         "/api/book/v1/checkFileStorage",
         true,
         {"data"},
         {"1234567890123"}},
        {[&](auto& s, auto* l) { s.confirmFile(b, token, kMd5 + ".epub", "h4sh", 4096, l); },
         "/api/book/v1/confirm",
         true,
         {"bookId", "fileSize", "md5FileName"},
         {"77", "4096", kMd5 + ".epub"}},
        {[&](auto& s, auto* l) { s.deleteBooks(token, "3,9", l); }, "/api/book/v1/del/batch", true, {"data"}, {"3,9"}},
        {[&](auto& s, auto* l) { s.editBook(token, b, l); },
         "/api/book/v1/edit",
         true,
         {"bookName", "id"},
         {"New name", "77"}},
        {[&](auto& s, auto* l) { s.getPageIndex(token, 17, l); },
         "/api/book/v1/getPageIndex",
         true,
         {"lastSyncDate"},
         {"17"}},
        {[&](auto& s, auto* l) { s.getReadBookRecords(token, l); }, "/api/book/v1/getReadBookRecords", true, {}, {}},
        {[&](auto& s, auto* l) { s.savePageIndex(token, 77, 42, l); },
         "/api/book/v1/savePageIndex",
         true,
         {"bookId", "pageIndex"},
         {"77", "42"}},
        {[&](auto& s, auto* l) { s.saveLatestReadBook(token, 77, l); },
         "/api/book/v1/saveLatestReadBook",
         true,
         {"data"},
         {"77"}},
        {[&](auto& s, auto* l) { s.syncBooks(token, 16, 2, l); },
         "/api/book/v1/sync",
         true,
         {"lastSyncDate", "syncType"},
         {"16", "2"}},
        {[&](auto& s, auto* l) { s.getSystemBooks(l); }, "/api/user/v1/getSystemBooks", false, {}, {}},
        {[&](auto& s, auto* l) { s.addCoverPath(token, 77, "c.jpg", l); },
         "/api/book/v1/addCoverPath",
         true,
         {"coverPath", "id"},
         {"c.jpg", "77"}},
    };
    // Each call must produce exactly one request and one result. A token header is present only
    // when the case says so, and getSystemBooks sends none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto log = send(c.call);
        EXPECT_EQ(onlyResult(*log).kind.empty(), false);
        EXPECT_EQ(m_host.server().requestCount(c.path), 1);
        EXPECT_EQ(header(c.path, "token"), c.token ? token.toStdString() : std::string("<none>"));
        const QByteArray sent = body(c.path);
        EXPECT_EQ(header(c.path, "sign"), LumivelServer::signatureOf(kCloudTestSalt, sent));
        const QJsonObject envelope = QJsonDocument::fromJson(sent).object();
        const QJsonObject common = envelope["commonData"].toObject();
        EXPECT_EQ(common["terminal"].toString(), "UnKnow");
        EXPECT_TRUE(common["timestamp"].isDouble());
        // "param" is absent exactly when a case lists no keys, as for getReadBookRecords.
        EXPECT_EQ(envelope.contains("param"), !c.keys.isEmpty());
        const QJsonObject param = envelope["param"].toObject();
        // QJsonObject::keys returns sorted keys, so each case lists its keys sorted. Extra
        // arguments such as confirmFile's "h4sh" must not appear.
        EXPECT_EQ(param.keys(), c.keys);
        int previous = -1;
        for (int i = 0; i < c.keys.size(); ++i) {
            // Numbers go out as strings, e.g. fileSize "4096" and bookId "77".
            EXPECT_TRUE(param[c.keys[i]].isString()) << c.keys[i].toStdString();
            EXPECT_EQ(param[c.keys[i]].toString(), c.values[i]);
            // The byte offset of each quoted key must grow, so the keys were also written in
            // sorted order.
            const int at = sent.indexOf("\"" + c.keys[i].toUtf8() + "\"");
            EXPECT_GT(at, previous) << "keys in ascending order";
            previous = at;
        }
    }
}

TEST_F(FileEntityServiceTest, TableWritersChangeTheBookTable)
{
    const auto own = book(5, QStringLiteral("Own"));
    FileEntityService service;
    service.saveLocalBook(own.get());
    // saveLocalBook stores the entity under its own userId, 7.
    EXPECT_EQ(sql("SELECT bookName FROM book WHERE userId = '7' AND bookId = 5"), QStringList {"Own"});
    own->bookName = QStringLiteral("Renamed");
    service.updateLocalBook(own.get());
    EXPECT_EQ(sql("SELECT bookName FROM book WHERE userId = '7' AND bookId = 5"), QStringList {"Renamed"});
    service.deleteLocalBook(own.get());
    // Deleting the only row leaves the table empty.
    EXPECT_TRUE(sql("SELECT bookName FROM book").isEmpty());

    // The list writers take the given user, not the books' own.
    const auto first = book(6, QStringLiteral("First"));
    const auto second = book(7, QStringLiteral("Second"));
    QList<FileEntity*> list {first.get(), second.get()};
    // The rows land under user 8 although both entities carry userId 7.
    service.saveLocalBookList(&list, QStringLiteral("8"));
    EXPECT_EQ(sql("SELECT bookName FROM book WHERE userId = '8' ORDER BY bookId"), QStringList({"First", "Second"}));
    second->bookName = QStringLiteral("Changed");
    service.updateLocalBookList(&list, QStringLiteral("8"));
    EXPECT_EQ(sql("SELECT bookName FROM book WHERE bookId = 7"), QStringList {"Changed"});
    service.deleteLocalBookList(&list, QStringLiteral("8"));
    EXPECT_TRUE(sql("SELECT bookName FROM book").isEmpty());
}

TEST_F(FileEntityServiceTest, DownloadsWriteTheFileAndLeaveTheListenerToItsOwner)
{
    // The object is served under /files/abc.epub by the loopback host.
    m_host.objects().writeFile("abc.epub", "the book");
    auto log = std::make_shared<ListenerLog>();
    // A stack listener, not deleted by the download, so the test waits on the log's future instead
    // of on a deletion.
    RecordingListener listener(log);
    const QString target = dataPath(QStringLiteral("download.epub"));
    FileEntityService().downLoadFile(QString::fromStdString(m_host.baseUrl() + "/files/abc.epub"), target, &listener);
    ASSERT_EQ(log->reported.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(onlyResult(*log).kind, "success");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the book");
}

// A file that an account uploaded is offered to that account alone: the download sends the current user's session
// token to the app's own server.
TEST_F(FileEntityServiceTest, DownloadsOfUploadedFilesCarryTheSessionToken)
{
    m_host.objects().writeFile("7_1700000000000.mindz", "the map");
    // Registers the object in the server's cloudObject table as an uploaded file.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO cloudObject (objectKey, size, hash, created) VALUES ('7_1700000000000.mindz', 7, 'h', 1)"));
    auto log = std::make_shared<ListenerLog>();
    RecordingListener listener(log);
    const QString target = dataPath(QStringLiteral("map.mindz"));
    FileEntityService().downLoadFile(QString::fromStdString(m_host.baseUrl() + "/files/7_1700000000000.mindz"), target,
                                     &listener);
    ASSERT_EQ(log->reported.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(onlyResult(*log).kind, "success");
    // The download request carries the current session token in its token header.
    EXPECT_EQ(header("/files/7_1700000000000.mindz", "token"), m_token.toStdString());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the map");
}

} // namespace
