/*
 * Tests TranslateService against the local test server: it builds a signed form from the
 * configured app id and secret, POSTs it to the translate endpoint, parses the reply into a
 * TranslateEntity, emits finish or fail, and then deletes itself. The fixture gives the server and
 * WebServiceConfig the same credentials, so the server checks the sign and answers with its own
 * translations; TearDown resets the global timeout and translate settings that tests change. The
 * translate helper makes a fresh service for each request, connects both signals to a local
 * receiver and waits for the service's destroyed signal, so each Outcome holds one request's full
 * result. Faults set on the endpoint replace the reply with raw bodies, status errors, or held or
 * dropped connections.
 */
#include "qtreader/src/page/translate/TranslateService.h"

#include <functional>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/SettingService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/LogCapture.h"
#include "tests/support/TestFiles.h"

namespace {

// Given to both the server config and the client config; tests vary one side to make the server
// refuse.
constexpr const char* kAppId = "12345678901234567";
constexpr const char* kSecret = "ABCDEFGHIJ0123456789";
constexpr const char* kPath = "/api/trans/vip/translate";
// Upper bound for waiting on a service to report and delete itself.
constexpr int kWaitMs = 30000;

// What one request ended with, copied on the interface thread while the service still held its entity.
struct Outcome
{
    // Counted rather than flagged, so tests can check that exactly one signal came.
    int finishes = 0;
    int failures = 0;
    TranslateEntity entity;
    QByteArray reply; // the Base64 text of finish, decoded
    QString failure;
    // True only if the destroyed signal arrived within kWaitMs.
    bool serviceDeleted = false;
};

class TranslateServiceTest : public ::testing::Test
{
protected:
    TranslateServiceTest()
        : m_server(makeConfig())
    { }

    void SetUp() override
    {
        addServerEndpoints(m_server);
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        // Every test starts with credentials the server accepts; tests that change them restore
        // them themselves or rely on the next SetUp.
        useCredentials(kAppId, kSecret);
    }

    void TearDown() override
    {
        // These settings are process-wide and outlive a test, so they are reset here.
        HttpService::setTransferTimeout(0);
        // Empty values send WebServiceConfig back to its defaults, which the last test checks.
        WebServiceConfig::setTranslateService(QString(), QString(), QString());
    }

    static ServerConfig makeConfig()
    {
        ServerConfig config;
        config.signSalt = "test-salt";
        config.translateAppId = kAppId;
        config.translateSecret = kSecret;
        config.recordRequests = true;
        return config;
    }

    QString baseUrl() const { return QString::fromStdString(m_server.baseUrl()); }

    void useCredentials(const char* appId, const char* secret)
    {
        WebServiceConfig::setTranslateService(baseUrl(), QString::fromLatin1(appId), QString::fromLatin1(secret));
    }

    // Translates through a new service and waits until the service has reported and deleted itself.
    Outcome translate(const QString& q, const QString& to = QStringLiteral("en"), const QString& salt = QString())
    {
        Outcome outcome;
        // Allocated on the heap because the service deletes itself after reporting; the test never
        // deletes it.
        auto* service = new TranslateService;
        // With no salt given the service picks its own random one, so the body cannot be
        // predicted.
        if (!salt.isEmpty()) {
            service->setSaltForTest(salt);
        }
        // The connections use this local object as context, so they end when it goes out of scope
        // and no late signal can write into `outcome` after the helper returns.
        QObject receiver;
        QObject::connect(service, &TranslateService::finish, &receiver,
                         [&outcome](TranslateEntity* entity, const QString& replyBase64) {
                             ++outcome.finishes;
                             outcome.entity = *entity;
                             // finish carries the reply as Base64; decoding it lets tests parse
                             // the server's JSON or compare raw text.
                             outcome.reply = QByteArray::fromBase64(replyBase64.toLatin1());
                         });
        QObject::connect(service, &TranslateService::fail, &receiver, [&outcome](const QString& message) {
            ++outcome.failures;
            outcome.failure = message;
        });
        // Attached before translate, so a deletion that happens during or right after the call is
        // still caught.
        QSignalSpy deleted(service, &QObject::destroyed);
        service->translate(q, to);
        // QSignalSpy::wait runs the event loop until the signal or the timeout, returning false on
        // timeout.
        outcome.serviceDeleted = deleted.wait(kWaitMs);
        return outcome;
    }

    std::string lastBody() const { return m_server.lastRequest(kPath).body; }

    // The sound address format the server puts into src_tts and dst_tts; the entity must carry it
    // unchanged.
    QString ttsUrl(const char* language, const QString& text) const
    {
        return baseUrl() + QStringLiteral("/api/trans/tts?lan=") + QLatin1String(language) + QStringLiteral("&text=")
            + QString::fromLatin1(QUrl::toPercentEncoding(text)) + QStringLiteral("&spd=3&source=web");
    }

    LumivelServer m_server;
};

TEST_F(TranslateServiceTest, SendsTheSignedFormInKeyOrderAndTheServerTakesIt)
{
    const struct
    {
        const char* q;
        const char* body;
        const char* dst;
    } cases[] = {
        {"hello", "appid=12345678901234567&from=auto&q=hello&salt=4321&sign=449b8ad8e48184b4f2a60b879d2408a3&to=en&",
         "hello"},
        {"你好",
         "appid=12345678901234567&from=auto&q=%E4%BD%A0%E5%A5%BD&salt=4321&sign=d919729790ecf88800bce6ed123a2acf&to="
         "en&",
         "hello"},
        {"a b&c=d",
         "appid=12345678901234567&from=auto&q=a%20b%26c%3Dd&salt=4321&sign=917895ba3371fb68b302960d97ef09cc&to=en&",
         "[en] a b&c=d"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.q);
        // A fixed salt of 4321 makes the whole body, sign included, comparable byte for byte.
        const Outcome outcome = translate(QString::fromUtf8(test.q), QStringLiteral("en"), QStringLiteral("4321"));
        EXPECT_EQ(lastBody(), test.body);
        const RecordedRequest request = m_server.lastRequest(kPath);
        EXPECT_EQ(request.method, "POST");
        const auto type = request.headers.find("content-type");
        ASSERT_NE(type, request.headers.end());
        EXPECT_EQ(type->second, "application/x-www-form-urlencoded");
        EXPECT_EQ(outcome.finishes, 1);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_EQ(outcome.entity.dst, QString::fromUtf8(test.dst)) << "the server checked the sign and answered";
        EXPECT_TRUE(outcome.serviceDeleted);
    }
}

TEST_F(TranslateServiceTest, ARandomSaltIsADecimalBelowOneHundredThousandAndSigned)
{
    const Outcome outcome = translate(QStringLiteral("hello"));
    const QString body = QString::fromStdString(lastBody());
    // The salt is the text between "salt=" and the next '&'.
    const QString salt = body.section(QStringLiteral("salt="), 1).section(QLatin1Char('&'), 0, 0);
    bool isNumber = false;
    const int value = salt.toInt(&isNumber);
    EXPECT_TRUE(isNumber) << salt.toStdString();
    // Range the server accepted in every run: a decimal from 0 to 99999.
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 100000);
    EXPECT_EQ(outcome.entity.dst, QStringLiteral("hello")) << "the server accepted the sign";
}

TEST_F(TranslateServiceTest, TheServerRefusesAWrongSignOrIdAndTheEntityStaysEmpty)
{
    const struct
    {
        const char* name;
        const char* appId;
        const char* secret;
        const char* errorCode;
    } cases[] = {
        {"wrong secret", kAppId, "ABCDEFGHIJ0123456780", "54001"},
        {"unknown id", "76543210987654321", kSecret, "52003"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Changes only the client's credentials, so the server sees a sign or id it does not
        // accept.
        useCredentials(test.appId, test.secret);
        const Outcome outcome = translate(QStringLiteral("hello"), QStringLiteral("en"), QStringLiteral("4321"));
        // A refusal still arrives as finish with the server's error JSON; only transport and
        // status errors go to fail.
        EXPECT_EQ(outcome.finishes, 1) << "an error object is a reply, not a transport failure";
        EXPECT_TRUE(outcome.entity.dst.isEmpty());
        EXPECT_TRUE(outcome.entity.lang.isEmpty());
        EXPECT_TRUE(outcome.entity.srcTts.isEmpty());
        // The decoded reply holds the server's error object with its code as a string.
        const QJsonObject error = QJsonDocument::fromJson(outcome.reply).object();
        EXPECT_EQ(error.value(QStringLiteral("error_code")).toString(), QLatin1String(test.errorCode));
    }
}

TEST_F(TranslateServiceTest, AnEmptyTextSendsNothingAndEmitsNothing)
{
    // An empty text makes no request and emits neither signal, but the service still deletes
    // itself, so callers need no cleanup.
    const Outcome outcome = translate(QString());
    EXPECT_EQ(m_server.requestCount(kPath), 0);
    EXPECT_EQ(outcome.finishes, 0);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.serviceDeleted);
}

TEST_F(TranslateServiceTest, AServiceSendsOneRequestOnly)
{
    auto* service = new TranslateService;
    // Spies are attached before the calls so nothing the two calls trigger is missed.
    QSignalSpy finished(service, &TranslateService::finish);
    QSignalSpy deleted(service, &QObject::destroyed);
    service->translate(QStringLiteral("hello"), QStringLiteral("en"));
    // The second call sends nothing; only the first text reaches the server.
    service->translate(QStringLiteral("good"), QStringLiteral("en"));
    ASSERT_TRUE(deleted.wait(kWaitMs));
    EXPECT_EQ(m_server.requestCount(kPath), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_NE(lastBody().find("q=hello&"), std::string::npos);
}

TEST_F(TranslateServiceTest, RepliesAreReadIntoTheEntity)
{
    // trans_result with three elements where only the second has a dict; the parser stops at that
    // element.
    const QByteArray secondHasDict = R"({"trans_result":[
        {"src":"a","dst":"first","src_tts":"s1","dst_tts":"d1"},
        {"src":"b","dst":"second","src_tts":"s2","dst_tts":"d2",
         "dict":"{\"lang\":\"1\",\"word_result\":{\"simple_means\":{\"word_means\":[\"m1\",\"m2\"]}}}"},
        {"src":"c","dst":"third","src_tts":"s3","dst_tts":"d3"}]})";
    // No element has a dict, so the texts of the last element remain and lang stays empty.
    const QByteArray noDict = R"({"trans_result":[
        {"src":"a","dst":"first","src_tts":"s1","dst_tts":"d1"},
        {"src":"b","dst":"second","src_tts":"s2","dst_tts":"d2"}]})";
    // The dict string is cut off, so its JSON cannot be parsed; the element's own texts are still
    // kept.
    const QByteArray brokenDict = R"({"trans_result":[{"src":"a","dst":"x","src_tts":"s","dict":"{\"lang\":"}]})";
    const QByteArray errorObject = R"({"error_code":"54001","error_msg":"Invalid Sign"})";

    const struct
    {
        const char* name;
        const char* q;
        // Null means the server's own reply is used; otherwise it installs a fault on the endpoint
        // first.
        std::function<void(LumivelServer&)> arrange;
        std::function<void(const Outcome&)> check;
    } cases[] = {
        {"English word with forms", "do", nullptr,
         [&](const Outcome& o) {
             EXPECT_EQ(o.entity.lang, QStringLiteral("1"));
             EXPECT_EQ(o.entity.dst, QStringLiteral("do"));
             EXPECT_EQ(o.entity.srcTts, ttsUrl("en", QStringLiteral("do")));
             EXPECT_EQ(o.entity.dstTts, ttsUrl("en", QStringLiteral("do")));
             const TranslateSimpleMeans& simple = o.entity.englishDict.simpleMeans;
             EXPECT_EQ(simple.wordName, QStringLiteral("do"));
             EXPECT_EQ(simple.symbols.phEm, QStringLiteral("duː"));
             EXPECT_EQ(simple.symbols.phAm, QStringLiteral("du"));
             EXPECT_EQ(simple.wordMeans, (QStringList {"做", "干", "办"}));
             EXPECT_EQ(simple.symbols.parts.value(QStringLiteral("v.")), (QStringList {"做", "干", "办"}));
             // The plural is no form the reader keeps.
             const QMap<QString, QString> forms {
                 {"word_done", "done"}, {"word_ing", "doing"}, {"word_past", "did"}, {"word_third", "does"}};
             // Only the forms the reader keeps end up in the exchange map, keyed by their reply
             // names.
             EXPECT_EQ(simple.exchange, forms);
             ASSERT_EQ(o.entity.englishDict.edictItems.size(), 1);
             ASSERT_EQ(o.entity.englishDict.edictItems[0].trGroups.size(), 1);
             const TranslateTrGroup& group = o.entity.englishDict.edictItems[0].trGroups[0];
             EXPECT_EQ(group.tr, QStringLiteral("engage in,"));
             EXPECT_EQ(group.example, QStringLiteral("do research,do nothing,"));
             EXPECT_EQ(group.similarWord, QStringLiteral("make,perform,"));
             EXPECT_TRUE(o.entity.chineseDict.simple.pinyin.isEmpty());
             EXPECT_TRUE(QJsonDocument::fromJson(o.reply).object().contains(QStringLiteral("trans_result")));
         }},
        {"English word whose forms are all empty", "hello", nullptr,
         [&](const Outcome& o) {
             EXPECT_EQ(o.entity.lang, QStringLiteral("1"));
             // Forms with empty values are left out, so the map is empty here.
             EXPECT_TRUE(o.entity.englishDict.simpleMeans.exchange.isEmpty());
             EXPECT_EQ(o.entity.englishDict.simpleMeans.symbols.phEm, QStringLiteral("həˈləʊ"));
             EXPECT_EQ(o.entity.englishDict.simpleMeans.symbols.phAm, QStringLiteral("həˈloʊ"));
             EXPECT_EQ(o.entity.englishDict.simpleMeans.wordMeans.size(), 3);
             EXPECT_EQ(o.entity.englishDict.edictItems[0].trGroups[0].similarWord, QStringLiteral("hullo,hi,howdy,"));
         }},
        {"Chinese idiom", "一帆风顺", nullptr,
         [&](const Outcome& o) {
             EXPECT_EQ(o.entity.lang, QStringLiteral("0"));
             EXPECT_EQ(o.entity.dst, QStringLiteral("smooth sailing"));
             EXPECT_EQ(o.entity.srcTts, ttsUrl("zh", QStringLiteral("一帆风顺")));
             const TranslateChineseEntry& simple = o.entity.chineseDict.simple;
             EXPECT_EQ(simple.pinyin, QStringLiteral("yī fān fēng shùn"));
             ASSERT_EQ(simple.means.size(), 1);
             EXPECT_EQ(simple.means[0].main, QStringLiteral("比喻非常顺利，没有任何阻碍"));
             EXPECT_EQ(simple.means[0].sub, QStringLiteral("祝你一帆风顺。"));
             // The idiom part is optional and present only when the reply has it, unlike the word
             // below.
             ASSERT_TRUE(simple.chenyu.has_value());
             EXPECT_EQ(simple.chenyu->from, QStringLiteral("唐·孟郊《送崔爽之湖南》"));
             EXPECT_EQ(simple.chenyu->antonym, QStringLiteral("一波三折"));
             EXPECT_TRUE(o.entity.englishDict.simpleMeans.wordMeans.isEmpty());
         }},
        {"Chinese word with a detailed entry", "你好", nullptr,
         [&](const Outcome& o) {
             EXPECT_EQ(o.entity.lang, QStringLiteral("0"));
             const TranslateChineseDict& dict = o.entity.chineseDict;
             EXPECT_FALSE(dict.simple.chenyu.has_value());
             EXPECT_EQ(dict.simple.pinyin, QStringLiteral("nǐ hǎo"));
             ASSERT_EQ(dict.simple.means.size(), 2);
             EXPECT_EQ(dict.simple.means[1].main, QStringLiteral("问候语"));
             // A meaning without an example keeps an empty sub.
             EXPECT_TRUE(dict.simple.means[1].sub.isEmpty());
             ASSERT_EQ(dict.detail.means.size(), 1);
             EXPECT_EQ(dict.detail.means[0].sub, QStringLiteral("老师，你好。"));
         }},
        {"dictionary in the second element only", "x",
         [&](LumivelServer& s) {
             s.setFault(kPath, ServerFault::raw("application/json", secondHasDict.toStdString()));
         },
         [&](const Outcome& o) {
             EXPECT_EQ(o.entity.dst, QStringLiteral("second")) << "the walk stops at the dictionary";
             EXPECT_EQ(o.entity.srcTts, QStringLiteral("s2"));
             EXPECT_EQ(o.entity.dstTts, QStringLiteral("d2"));
             EXPECT_EQ(o.entity.lang, QStringLiteral("1"));
             EXPECT_EQ(o.entity.englishDict.simpleMeans.wordMeans, (QStringList {"m1", "m2"}));
         }},
        {"no dictionary", "x",
         [&](LumivelServer& s) { s.setFault(kPath, ServerFault::raw("application/json", noDict.toStdString())); },
         [&](const Outcome& o) {
             EXPECT_EQ(o.entity.dst, QStringLiteral("second")) << "the last element's texts remain";
             EXPECT_EQ(o.entity.dstTts, QStringLiteral("d2"));
             EXPECT_TRUE(o.entity.lang.isEmpty());
         }},
        {"malformed dictionary", "x",
         [&](LumivelServer& s) { s.setFault(kPath, ServerFault::raw("application/json", brokenDict.toStdString())); },
         [&](const Outcome& o) {
             EXPECT_EQ(o.entity.dst, QStringLiteral("x"));
             EXPECT_TRUE(o.entity.lang.isEmpty());
             EXPECT_TRUE(o.entity.englishDict.simpleMeans.wordMeans.isEmpty());
         }},
        {"error object", "x",
         [&](LumivelServer& s) { s.setFault(kPath, ServerFault::raw("application/json", errorObject.toStdString())); },
         [&](const Outcome& o) {
             EXPECT_EQ(o.finishes, 1);
             EXPECT_TRUE(o.entity.dst.isEmpty());
             EXPECT_TRUE(o.entity.lang.isEmpty());
         }},
        {"not JSON", "x",
         [&](LumivelServer& s) { s.setFault(kPath, ServerFault::raw("text/html", "<html>busy</html>")); },
         [&](const Outcome& o) {
             // A body that is not JSON still counts as a reply: finish is emitted with the raw
             // text and an empty entity.
             EXPECT_EQ(o.finishes, 1);
             EXPECT_TRUE(o.entity.dst.isEmpty());
             EXPECT_EQ(o.reply, QByteArray("<html>busy</html>"));
         }},
        {"server error", "x", [&](LumivelServer& s) { s.setFault(kPath, ServerFault::status(500, "boom")); },
         [&](const Outcome& o) {
             // A 500 status goes to fail with a message mentioning the code, and finish is not
             // emitted.
             EXPECT_EQ(o.finishes, 0);
             EXPECT_EQ(o.failures, 1);
             EXPECT_TRUE(o.failure.contains(QStringLiteral("code"))) << o.failure.toStdString();
         }},
        {"dropped connection", "hello", [&](LumivelServer& s) { s.setFault(kPath, ServerFault::closeAfter(20)); },
         [&](const Outcome& o) {
             EXPECT_EQ(o.finishes, 0);
             EXPECT_EQ(o.failures, 1);
         }},
        {"closed port", "hello",
         [&](LumivelServer&) {
             // An address with no listener makes the connection fail, which must also end in fail
             // with a message.
             WebServiceConfig::setTranslateService(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()),
                                                   QString::fromLatin1(kAppId), QString::fromLatin1(kSecret));
         },
         [&](const Outcome& o) {
             EXPECT_EQ(o.finishes, 0);
             EXPECT_EQ(o.failures, 1);
             EXPECT_FALSE(o.failure.isEmpty());
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.arrange) {
            test.arrange(m_server);
        }
        const Outcome outcome = translate(QString::fromUtf8(test.q));
        // Every path ends in exactly one of the two signals and in the service deleting itself.
        EXPECT_EQ(outcome.finishes + outcome.failures, 1);
        EXPECT_TRUE(outcome.serviceDeleted);
        test.check(outcome);
        // Restores the server's own replies and the valid credentials and address, since the
        // closed-port case replaced the address.
        m_server.clearFault(kPath);
        useCredentials(kAppId, kSecret);
    }
}

TEST_F(TranslateServiceTest, AReceiverMayGoAwayWhileTheRequestRuns)
{
    // The request stays open at the server, so the receiver can be deleted while it runs.
    m_server.setFault(kPath, ServerFault::hold());
    auto* service = new TranslateService;
    auto* receiver = new QObject;
    bool heard = false;
    QObject::connect(service, &TranslateService::finish, receiver,
                     [&heard](TranslateEntity*, const QString&) { heard = true; });
    QSignalSpy deleted(service, &QObject::destroyed);
    service->translate(QStringLiteral("hello"), QStringLiteral("en"));
    ASSERT_TRUE(processEventsUntil([&] { return m_server.requestCount(kPath) == 1; }));
    // Deleting the context object disconnects the lambda; the service must still finish and delete
    // itself without calling it.
    delete receiver;
    // Released over and over: the request may reach its hold only after the first release.
    ASSERT_TRUE(processEventsUntil([&] {
        m_server.releaseHeld();
        return !deleted.isEmpty();
    }));
    EXPECT_FALSE(heard);
}

TEST_F(TranslateServiceTest, NoLogLineHoldsTheSecretTheSignOrTheBody)
{
    LogCapture log;
    const QString salt = QStringLiteral("4321");
    const QString wrongSecret = QStringLiteral("ZYXWVUTSRQ9876543210");
    QStringList signs;
    // The signs are computed for both secrets with the fixed salt, so their exact text can be
    // searched for in the log.
    signs << TranslateService::requestParameters(kAppId, kSecret, "hello", "en", salt).value("sign")
          << TranslateService::requestParameters(kAppId, wrongSecret, "hello", "en", salt).value("sign");

    // Covers an accepted request, a refused sign and a server error, all with the same salt as the
    // signs above.
    EXPECT_EQ(translate(QStringLiteral("hello"), QStringLiteral("en"), salt).finishes, 1);
    WebServiceConfig::setTranslateService(baseUrl(), QString::fromLatin1(kAppId), wrongSecret);
    EXPECT_EQ(translate(QStringLiteral("hello"), QStringLiteral("en"), salt).finishes, 1);
    useCredentials(kAppId, kSecret);
    m_server.setFault(kPath, ServerFault::status(500, "boom"));
    EXPECT_EQ(translate(QStringLiteral("hello"), QStringLiteral("en"), salt).failures, 1);

    const QStringList lines = LogCapture::lines();
    // Guards against the checks below passing only because nothing was logged.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.contains(QLatin1String(kSecret)));
        EXPECT_FALSE(line.contains(wrongSecret));
        for (const QString& sign : signs) {
            EXPECT_FALSE(line.contains(sign));
        }
        // "appid=" would only appear if a form body were logged.
        EXPECT_FALSE(line.contains(QStringLiteral("appid=")));
    }
}

TEST_F(TranslateServiceTest, TakesItsAddressAndCredentialsFromTheSettingsTheServerWrites)
{
    TempFolder folder;
    const std::string iniPath = folder.filePath("config/AppConfig.ini");
    std::string error;
    // The address is written with a trailing slash, and the check below expects it back without
    // one.
    ASSERT_TRUE(m_server.config().writeAppSettings(iniPath, m_server.baseUrl() + "/", &error)) << error;
    // Set to other values first, so the checks prove that load replaced them.
    WebServiceConfig::setTranslateService(QStringLiteral("http://elsewhere"), QStringLiteral("1"), QStringLiteral("2"));

    QSettings file(QString::fromStdString(iniPath), QSettings::IniFormat);
    SettingService settings(&file);
    settings.setGroup(QStringLiteral("app"));
    WebServiceConfig::load(settings);
    EXPECT_EQ(WebServiceConfig::translateBaseUrl(), baseUrl());
    EXPECT_EQ(WebServiceConfig::translateAppId(), QLatin1String(kAppId));
    EXPECT_EQ(WebServiceConfig::translateSecret(), QLatin1String(kSecret));
    // A request through the loaded settings reaches the test server and is accepted.
    EXPECT_EQ(translate(QStringLiteral("good"), QStringLiteral("zh")).entity.dst, QStringLiteral("好"));

    // Without values: the local server, and no credentials of its own.
    WebServiceConfig::setTranslateService(QString(), QString(), QString());
    // With empty values the base address falls back to this local one and no credentials are set.
    EXPECT_EQ(WebServiceConfig::translateBaseUrl(), QStringLiteral("http://127.0.0.1:8090"));
    EXPECT_TRUE(WebServiceConfig::translateAppId().isEmpty());
    EXPECT_TRUE(WebServiceConfig::translateSecret().isEmpty());
}

} // namespace
