/*
 * Exercises AbstractReaderService against the loopback note server that the NoteTestHome fixture
 * runs. Each test builds the common request fields with addCommonParams, posts them through a
 * fresh service with a RecordingListener, and waits for the shared ListenerLog to hold the
 * outcome. The test then reads the recorded request and its fields back from the server. The last
 * test writes the server's settings to an ini file and loads them through WebServiceConfig, which
 * decides the base URL every service uses.
 */
#include "qtreader/src/service/bookservice/AbstractReaderService.h"

#include <memory>

#include <QSettings>
#include <gtest/gtest.h>

#include "platform/server/ServerConfig.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/SettingService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/NoteTestHome.h"

namespace {

const char* const kPath = "/reader/bookmark/fetch_new.shtml";

class AbstractReaderServiceTest : public NoteTestHome
{
};

TEST_F(AbstractReaderServiceTest, EveryRequestCarriesTheCommonFieldsInKeyOrder)
{
    // QMap keeps its keys sorted, and the expected list below is in that same key order, with
    // uppercase letters before lowercase ("appID" before "appKey").
    QMap<QString, QString> fields;
    AbstractReaderService::addCommonParams(NoteServer::account(), fields);
    // The 13 common fields plus the two added below give the 15 fields the server must receive.
    EXPECT_EQ(fields.size(), 13);
    fields.insert(QStringLiteral("bookId"), QStringLiteral("42"));
    fields.insert(QStringLiteral("lastUpdateTimes"), QStringLiteral("0"));

    auto log = std::make_shared<ListenerLog>();
    AbstractReaderService service;
    EXPECT_EQ(service.noteBaseUrl(), QString::fromStdString(m_note.server().baseUrl()));
    service.post(service.noteBaseUrl() + QLatin1String(kPath), fields, new RecordingListener(log));
    // The listener is passed as a raw pointer; waiting until the log reports it deleted ensures
    // its single result is final before it is read.
    ASSERT_TRUE(waitUntilDeleted(*log));
    EXPECT_EQ(onlyResult(*log).kind, "success");

    const RecordedRequest request = m_note.server().lastRequest(kPath);
    EXPECT_EQ(request.method, "POST");
    const auto type = request.headers.find("content-type");
    ASSERT_NE(type, request.headers.end());
    EXPECT_EQ(type->second, "application/x-www-form-urlencoded");
    // The token travels only as a form field (see the expected list), never as a header.
    EXPECT_EQ(request.headers.count("sign"), 0u) << "form posts are not signed";
    EXPECT_EQ(request.headers.count("token"), 0u);

    const QStringList received = m_note.lastFields(kPath);
    ASSERT_EQ(received.size(), 15);
    const QString os = QStringLiteral("osVersion=") + QSysInfo::productVersion();
    EXPECT_EQ(received,
              (QStringList {QStringLiteral("appID=") + kNoteAppId, QStringLiteral("appKey=") + kNoteAppKey, "bookId=42",
                            "deviceBrand=123", "deviceID=123", "lastUpdateTimes=0", "osName=UnKnow", os, "platform=5",
                            "sdkVersion=1.0.0", "systemLanguage=123", "systemModel=123",
                            QStringLiteral("token=") + NoteServer::account().token, "uniqueID=123", "userId=7"}));
}

// The application key is the same in every client: the session token is what shows whose notes a request may read.
TEST_F(AbstractReaderServiceTest, OnlyTheUsersOwnTokenReachesTheirNotes)
{
    // One post per case; only the token differs, and every rejected token must give the same fail
    // code as the others.
    const struct
    {
        const char* name;
        QString token;
        const char* kind;
        int code;
    } cases[] = {
        {"the user's own token", NoteServer::account().token, "success", 0},
        {"another user's token", m_note.tokenOf("8"), "fail", 905},
        {"an unknown token", QStringLiteral("0123456789abcdef"), "fail", 905},
        {"no token", QString(), "fail", 905},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A copy of the real account keeps every other field valid, so a failure can come only
        // from the token.
        ReaderAccountInfo account = NoteServer::account();
        account.token = test.token;
        QMap<QString, QString> fields;
        AbstractReaderService::addCommonParams(account, fields);
        fields.insert(QStringLiteral("bookId"), QStringLiteral("42"));
        fields.insert(QStringLiteral("lastUpdateTimes"), QStringLiteral("0"));
        auto log = std::make_shared<ListenerLog>();
        AbstractReaderService service;
        service.post(service.noteBaseUrl() + QLatin1String(kPath), fields, new RecordingListener(log));
        ASSERT_TRUE(waitUntilDeleted(*log));
        EXPECT_EQ(onlyResult(*log).kind, test.kind);
        EXPECT_EQ(onlyResult(*log).code, test.code);
    }
}

TEST_F(AbstractReaderServiceTest, TheAppTakesTheNoteServiceTheServerWroteIntoItsSettings)
{
    // The ini file lives in a temporary folder, so the test leaves no settings behind.
    TempFolder folder;
    const std::string iniPath = folder.filePath("config/AppConfig.ini");
    ServerConfig config = m_note.server().config();
    std::string error;
    ASSERT_TRUE(config.writeAppSettings(iniPath, m_note.server().baseUrl() + "/", &error)) << error;

    // A different service is set first, so the checks below can pass only if load replaced it with
    // the file's values.
    WebServiceConfig::setNoteService(QStringLiteral("http://elsewhere"), QStringLiteral("1"), QStringLiteral("2"));
    QSettings file(QString::fromStdString(iniPath), QSettings::IniFormat);
    SettingService settings(&file);
    settings.setGroup(QStringLiteral("app"));
    WebServiceConfig::load(settings);
    // The settings were written with a trailing "/", yet the URL must equal the server's base URL
    // without it.
    EXPECT_EQ(AbstractReaderService().noteBaseUrl(), QString::fromStdString(m_note.server().baseUrl()));
    EXPECT_EQ(WebServiceConfig::noteAppId(), QString::fromLatin1(kNoteAppId));
    EXPECT_EQ(WebServiceConfig::noteAppKey(), QString::fromLatin1(kNoteAppKey));

    // Without values the settings name the note service's own credentials and the local server.
    WebServiceConfig::setNoteService(QString(), QString(), QString());
    // Clearing all three values makes each getter fall back to its built-in default.
    EXPECT_EQ(WebServiceConfig::noteAppId(), QStringLiteral("415906"));
    EXPECT_EQ(WebServiceConfig::noteAppKey(), QStringLiteral("c88ba2dda838050f4c8203a4e02d206d"));
    EXPECT_EQ(WebServiceConfig::noteBaseUrl(), QStringLiteral("http://127.0.0.1:8090"));
}

} // namespace
