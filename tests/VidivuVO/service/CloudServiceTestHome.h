#ifndef READCORE_TESTS_VIDIVUVO_SERVICE_CLOUDSERVICETESTHOME_H
#define READCORE_TESTS_VIDIVUVO_SERVICE_CLOUDSERVICETESTHOME_H

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRunnable>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/CloudStorageConfig.h"
#include "VidivuVO/service/Library.h"
#include "platform/server/ServerDatabase.h"
#include "platform/upload/DefaultUploadLibrary.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"
#include "tests/platform/server/CloudTestServer.h"

// Texts in test failures as text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Every message of the process while a test runs, from any thread.
class ThreadSafeLog
{
public:
    static ThreadSafeLog& instance()
    {
        static ThreadSafeLog log;
        return log;
    }

    void start()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.clear();
        }
        m_previous = qInstallMessageHandler(&ThreadSafeLog::handle);
    }
    void stop() { qInstallMessageHandler(m_previous); }

    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        ThreadSafeLog& log = instance();
        std::lock_guard<std::mutex> lock(log.m_mutex);
        log.m_lines.append(text);
    }

    std::mutex m_mutex;
    QStringList m_lines; // Guarded by m_mutex.
    QtMessageHandler m_previous = nullptr;
};

// The home of the upload and book-request tests: a fresh data folder with the book table, the stand-in server
// with the test salt and storage account, the app's settings pointing at it, the upload library initialised, a
// logged-in current user (id "7") with a real token and the categories 1 (the default one), 3 and 12 (in 3) on the
// server, and a capture of every log line.
class CloudServiceTestHome : public LibraryTestHome
{
protected:
    static constexpr const char* kUserId = "7";

    void SetUp() override
    {
        LibraryTestHome::SetUp();
        ThreadSafeLog::instance().start();
        BookDatabase().createTable();
        WebServiceConfig::set(QString::fromStdString(m_host.baseUrl()), QString::fromLatin1(kCloudTestSalt));
        CloudStorageSettings account;
        account.bucket = QString::fromLatin1(kTestBucket);
        account.accessKey = QString::fromLatin1(kTestAccessKey);
        account.secretKey = QString::fromLatin1(kTestSecretKey);
        account.uploadHost = QString::fromStdString(m_host.baseUrl());
        CloudStorageConfig::set(account);
        ASSERT_EQ(m_upload.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
        m_token = QString::fromStdString(m_host.server().createSession(kUserId));
        ASSERT_FALSE(m_token.isEmpty());
        // The user's shelf on the server: books are added only into categories the user has.
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
            "(1, ?, -1, 'defaultCategory', 1, 0, 1), (3, ?, -1, 'Poems', 1, 0, 1), (12, ?, 3, 'Odes', 1, 0, 1)",
            {std::string(kUserId), std::string(kUserId), std::string(kUserId)}));
        User* user = currentUser();
        user->userId = QString::fromLatin1(kUserId);
        user->userToken = m_token;
        user->totalSize = user->freeSize = user->usedSize = 0;
    }

    void TearDown() override
    {
        // Every task has ended before the library goes: the pool is drained first.
        m_pool.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        clearUserBooks();
        User* user = currentUser();
        user->userId = User::NoneLoginUserId;
        user->userToken.clear();
        HttpService::setTransferTimeout(0);
        UploadLibrary::setPutSettings({});
        m_upload.globalCleanup();
        ThreadSafeLog::instance().stop();
        for (const QString& line : ThreadSafeLog::instance().lines()) {
            EXPECT_FALSE(line.contains(QStringLiteral("Cannot queue arguments"))) << line.toStdString();
        }
        LibraryTestHome::TearDown();
    }

    // Copies a shared test book into the storage folder as "/reader/bp/<md5>.<suffix>", registers it on the
    // server for the user and puts it into the library and the book table. The library owns the entity.
    FileEntity* addStoredBook(const std::string& testBook, int fileType = 5)
    {
        const QString source = QString::fromStdString(testDataPath(testBook));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString md5 = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
        const QString suffix = source.mid(source.lastIndexOf(QLatin1Char('.')) + 1);
        const QString relative = bookFilePath(md5 + QLatin1Char('.') + suffix);
        QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
        if (!QFile::exists(userFilePath(relative))) {
            EXPECT_TRUE(QFile::copy(source, userFilePath(relative)));
        }
        std::vector<SqlRow> rows;
        EXPECT_TRUE(m_host.server().database().run(
            "INSERT INTO book (userId, categoryId, bookName, fileType, bookPath, md5FileName, createDate, updateDate) "
            "VALUES (?, 1, ?, ?, ?, ?, 1, 1) RETURNING bookId",
            {std::string(kUserId), testBook, static_cast<std::int64_t>(fileType), relative.toStdString(),
             md5.toStdString()},
            &rows));
        auto* book = new FileEntity;
        book->userId = QString::fromLatin1(kUserId);
        book->bookId = rows.empty() ? -1 : std::get<std::int64_t>(rows.front().front());
        book->categoryId = 1;
        book->bookName = QString::fromStdString(testBook);
        book->bookPath = relative;
        book->md5FileName = md5;
        book->fileType = fileType;
        book->isDownLoad = 1;
        EXPECT_TRUE(BookDatabase().saveBookByUserId(book, book->userId));
        QMutexLocker lock(&libraryMutex);
        userBookList.prepend(book);
        userBookIdMap.insert(book->bookId, book);
        userBookMd5Map.insert(md5, book);
        return book;
    }

    // The bytes of the entity's local file.
    static QByteArray localBytes(FileEntity* book)
    {
        QFile file(userFilePath(book->bookPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs this thread's event loop until `done()` holds; false after a generous limit.
    static bool waitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.hasExpired(30000)) {
                return false;
            }
            QTest::qWait(5);
        }
        return true;
    }

    // Checks that no captured log line holds the token, a storage key, the signing salt, or a signature or an
    // upload token that the server received on one of `paths`.
    void expectNoSecretInLog(const std::vector<std::string>& paths)
    {
        QStringList secrets {m_token, QString::fromLatin1(kTestAccessKey), QString::fromLatin1(kTestSecretKey),
                             QString::fromLatin1(kCloudTestSalt)};
        for (const std::string& path : paths) {
            const RecordedRequest request = m_host.server().lastRequest(path);
            EXPECT_FALSE(request.method.empty()) << path << " was not requested";
            for (const char* header : {"sign", "authorization"}) {
                const auto value = request.headers.find(header);
                if (value != request.headers.end()) {
                    // "UpToken <token>": the token's signature part is what must stay secret.
                    secrets << QString::fromStdString(value->second).section(QLatin1Char(' '), -1);
                }
            }
        }
        const QStringList lines = ThreadSafeLog::instance().lines();
        EXPECT_FALSE(lines.isEmpty());
        for (const QString& line : lines) {
            for (const QString& secret : secrets) {
                EXPECT_FALSE(line.contains(secret)) << "a log line holds a secret: " << line.toStdString();
            }
        }
    }

    // The transport faults that every request task meets with exactly one failure, and the code the request
    // layer reports for each: applied to `path` by apply(), undone by clear().
    struct TransportFault
    {
        const char* name;
        int code;
    };
    static std::vector<TransportFault> transportFaults()
    {
        return {{"a closed port", 1001},
                {"a stall past the time-out", 1002},
                {"a cut connection", 1003},
                {"a body that is not JSON", 1}};
    }
    void apply(const TransportFault& fault, const std::string& path)
    {
        switch (fault.code) {
        case 1001: {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            WebServiceConfig::set(QStringLiteral("http://127.0.0.1:%1").arg(port), QString::fromLatin1(kCloudTestSalt));
            break;
        }
        case 1002:
            HttpService::setTransferTimeout(300);
            m_host.server().setFault(path, ServerFault::stall(20000));
            break;
        case 1003:
            m_host.server().setFault(path, ServerFault::closeAfter(0));
            break;
        default:
            m_host.server().setFault(path, ServerFault::raw("text/html", "<html>gateway</html>"));
            break;
        }
    }
    void clear(const std::string& path)
    {
        m_host.server().clearFault(path);
        HttpService::setTransferTimeout(0);
        WebServiceConfig::set(QString::fromStdString(m_host.baseUrl()), QString::fromLatin1(kCloudTestSalt));
    }

    // Queues a book task on the test pool as its starters do (auto-deletion off) and counts its deletion, from
    // whichever thread deletes it, in *deletions.
    void start(QObject* object, QRunnable* task, std::atomic<int>* deletions)
    {
        QObject::connect(
            object, &QObject::destroyed, &m_receiver, [deletions] { ++*deletions; }, Qt::DirectConnection);
        task->setAutoDelete(false);
        m_pool.start(task);
    }

    // A reply envelope with status 900 whose "data" is `data` (JSON text), served in place of `path`'s answer.
    void answerWith(const std::string& path, const std::string& data)
    {
        m_host.server().setFault(
            path, ServerFault::raw("application/json", R"({"statusCode":900,"msg":"success","data":)" + data + "}"));
    }

    // The "param" the server last received on `path`.
    QJsonObject lastParam(const std::string& path)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(m_host.server().lastRequest(path).body))
            .object()
            .value(QStringLiteral("param"))
            .toObject();
    }

    CloudTestServer m_host;
    // The context of the tests' signal lambdas: they run on the test's thread, queued from the tasks' threads.
    QObject m_receiver;
    DefaultUploadLibrary m_upload;
    QThreadPool m_pool;
    QString m_token;
};

#endif // READCORE_TESTS_VIDIVUVO_SERVICE_CLOUDSERVICETESTHOME_H
