#ifndef READCORE_TESTS_VIDIVUVO_SERVICE_ACCOUNTTESTHOME_H
#define READCORE_TESTS_VIDIVUVO_SERVICE_ACCOUNTTESTHOME_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/UserDatabase.h"
#include "platform/server/AccountEndpoints.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"

// Fixture of the account services: a temporary home with loaded settings (the database lies there), the
// stand-in server with every endpoint on 127.0.0.1 port 0 (its text messages go to an outbox in the home), the
// web-service settings pointing at it, a fresh guest as the current user and the user configuration of the home.
//
// Every message of the process is captured; TearDown fails the test when one holds a secret the test named with
// addSecret() or a code of the outbox.
class AccountTestHome : public LibraryTestHome
{
protected:
    static constexpr const char* kSalt = "account-services-salt-Qm7Tz2";

    void SetUp() override
    {
        LibraryTestHome::SetUp();
        {
            std::lock_guard<std::mutex> lock(log().mutex);
            log().lines.clear();
        }
        m_previousHandler = qInstallMessageHandler(&AccountTestHome::capture);
        ServerConfig config;
        config.signSalt = kSalt;
        // Registrations store a password: a deployment's hashing cost would take most of a test under the sanitizers.
        config.passwordIterations = 1000;
        config.recordRequests = true;
        config.smsOutboxPath = outboxPath();
        config.filesRoot = m_files.path();
        m_server = std::make_unique<LumivelServer>(config);
        addServerEndpoints(*m_server);
        std::string error;
        ASSERT_TRUE(m_server->start(0, &error)) << error;
        WebServiceConfig::set(QString::fromStdString(m_server->baseUrl()), QString::fromLatin1(kSalt));
        resetUser(currentUser());
        UserDatabase().createTable();
        m_userConfig = std::make_unique<UserConfigService>(AppConfigService::userConfigFilePath());
    }

    void TearDown() override
    {
        // Replies still on their way would report into the next test.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::sendPostedEvents();
        m_server->stop();
        qInstallMessageHandler(m_previousHandler);
        QStringList secrets = m_secrets;
        for (const QString& line : QString::fromStdString(readWholeFile(outboxPath())).split(QLatin1Char('\n'))) {
            if (!line.isEmpty()) {
                secrets << line.section(QLatin1Char('\t'), 3);
            }
        }
        {
            std::lock_guard<std::mutex> lock(log().mutex);
            for (const QString& line : log().lines) {
                for (const QString& secret : secrets) {
                    EXPECT_FALSE(line.contains(secret)) << "a log line holds a secret: " << line.toStdString();
                }
            }
        }
        clearUserBooks();
        clearUserCategories();
        resetUser(currentUser());
        m_userConfig.reset();
        m_server.reset();
        HttpService::setTransferTimeout(0);
        LibraryTestHome::TearDown();
    }

    static void resetUser(User* user)
    {
        user->userId = User::NoneLoginUserId;
        user->userToken.clear();
        user->userName.clear();
        user->nickName.clear();
        user->pwd.clear();
        user->invitationCode.clear();
        user->times = 0;
        user->totalSize = user->freeSize = user->usedSize = 0;
    }

    std::string outboxPath() const { return m_home.filePath("sms-outbox.txt"); }
    QString outboxCode(const std::string& phone) const
    {
        return QString::fromStdString(latestOutboxCode(outboxPath(), phone));
    }

    // A text that no log line may contain.
    void addSecret(const QString& secret) { m_secrets << secret; }

    // The body of the last request to `path`, parsed; empty when there was none.
    QJsonObject lastBody(const std::string& path) const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(m_server->lastRequest(path).body)).object();
    }
    std::string lastHeader(const std::string& path, const std::string& name) const
    {
        const auto headers = m_server->lastRequest(path).headers;
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool hasHeader(const std::string& path, const std::string& name) const
    {
        return m_server->lastRequest(path).headers.count(name) > 0;
    }

    // Lets every later request to `path` answer 200 with `json` as its body.
    void answer(const std::string& path, const std::string& json)
    {
        m_server->setFault(path, ServerFault::raw("application/json", json));
    }

    // Runs the event loop until `done()` holds; false after a generous time.
    template<typename Predicate>
    static bool waitFor(Predicate done)
    {
        return QTest::qWaitFor(done, 30000);
    }

    // A user row as the table holds it: userId, userToken, userName, nickName, times.
    static QStringList userRows(const QString& column)
    {
        return sql(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM user ORDER BY userId"));
    }

    // What a service emitted, recorded on the test's thread in arrival order: the signal's name and its text
    // argument, and the current user's id when the slot ran.
    struct Emission
    {
        QString signal;
        QString message;
        QString userId;
    };
    void record(const char* signal, const QString& message = QString())
    {
        m_emitted.push_back({QString::fromLatin1(signal), message, currentUser()->userId});
    }
    bool waitForEmissions(std::size_t count)
    {
        return waitFor([&] { return m_emitted.size() >= count; });
    }

    // Files the stand-in offers under "/files/".
    TempFolder m_files;
    std::unique_ptr<LumivelServer> m_server;
    std::unique_ptr<UserConfigService> m_userConfig;
    // Receiver of the services' signals: lives on the test's thread, so their slots run queued there.
    QObject m_context;
    std::vector<Emission> m_emitted;

private:
    struct Log
    {
        std::mutex mutex;
        QStringList lines; // Guarded by mutex.
    };
    static Log& log()
    {
        static Log instance;
        return instance;
    }
    static void capture(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(log().mutex);
        log().lines.append(message);
    }

    QtMessageHandler m_previousHandler = nullptr;
    QStringList m_secrets;
};

#endif // READCORE_TESTS_VIDIVUVO_SERVICE_ACCOUNTTESTHOME_H
