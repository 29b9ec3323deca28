/*
 * Tests the translate endpoint by sending URL-encoded, MD5-signed forms to a LumivelServer on a
 * free local port and checking its JSON replies. The fixture builds the server from a config that
 * holds a known app id and secret, and adds the translate endpoints before starting it. signedForm
 * builds a valid form, post encodes and sends it, and dictOf opens the dictionary, which arrives
 * as a JSON string nested inside the JSON reply. The tests cover line-by-line results, dictionary
 * entries, error codes, a server with no credentials, and the sound addresses that the replies
 * link to.
 */
#include "platform/server/TranslateEndpoints.h"

#include <httplib.h>
#include <map>
#include <string>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"

namespace {

const char* const kAppId = "10293847561029384";
const char* const kSecret = "q1Q5q1O5w7X6s7Z4k0R6";
const char* const kPath = "/api/trans/vip/translate";

// QByteArray::toHex gives lowercase hex, so every sign built here is a 32-character lowercase
// digest.
std::string md5(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

class TranslateEndpointsTest : public ::testing::Test
{
protected:
    // LumivelServer takes its config when it is constructed, so the config has to be ready in the
    // initializer list.
    TranslateEndpointsTest()
        : m_server(config())
    { }

    void SetUp() override
    {
        // The endpoints are added before start(), the same order that every fixture in these tests
        // uses.
        addTranslateEndpoints(m_server);
        std::string error;
        // Port 0 lets the system pick a free port, and port() reports it later. A failed ASSERT in
        // SetUp ends the test and prints the server's error text.
        ASSERT_TRUE(m_server.start(0, &error)) << error;
    }

    static ServerConfig config()
    {
        ServerConfig c;
        c.signSalt = "translate-test-salt";
        c.translateAppId = kAppId;
        c.translateSecret = kSecret;
        return c;
    }

    // The fields of a request signed with `secret`.
    static std::map<std::string, std::string> signedForm(const std::string& q, const std::string& to,
                                                         const std::string& appId = kAppId,
                                                         const std::string& secret = kSecret)
    {
        // The salt is fixed, and the sign is the MD5 of appid, q, salt and secret joined in that
        // order. For q "hello" and the defaults it hashes kAppId + "hello" + "1234" + kSecret.
        // Passing another appId or secret yields a sign that the server's own credentials do not
        // reproduce.
        const std::string salt = "1234";
        return {{"appid", appId}, {"from", "auto"}, {"q", q},
                {"salt", salt},   {"to", to},       {"sign", md5(appId + q + salt + secret)}};
    }

    QJsonObject post(const std::map<std::string, std::string>& fields)
    {
        std::string body;
        // std::map iterates in key order, so the body is always appid, from, q, salt, sign, to,
        // with a trailing '&'. Values are percent-encoded as UTF-8, so newlines in q and Chinese
        // text arrive intact.
        for (const auto& field : fields) {
            body += field.first + "=" + QUrl::toPercentEncoding(QString::fromStdString(field.second)).toStdString()
                + "&";
        }
        httplib::Client client("127.0.0.1", m_server.port());
        auto reply = client.Post(kPath, body, "application/x-www-form-urlencoded");
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. On failure an empty object goes back, so the caller's own checks fail
        // instead of crashing.
        EXPECT_TRUE(reply);
        if (!reply) {
            return QJsonObject();
        }
        // Error replies are also expected with HTTP 200; the failure is carried in error_code
        // inside the body.
        EXPECT_EQ(reply->status, 200);
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    }

    static QJsonObject dictOf(const QJsonObject& element)
    {
        // The "dict" value is a JSON text inside a string, so it is parsed a second time. A
        // missing key gives an empty string and therefore an empty object.
        return QJsonDocument::fromJson(element.value(QStringLiteral("dict")).toString().toUtf8()).object();
    }

    LumivelServer m_server;
};

TEST_F(TranslateEndpointsTest, SignedRequestsAreTranslatedLineByLine)
{
    // Each request asks for "auto", so from is the language the server detected. dictLang is "1"
    // for the cases detected as en and "0" for those detected as zh. Text outside these words
    // comes back as the target tag in brackets, such as "[en] good morning". "hello\n\nworld"
    // gives two results, so the blank line yields no element.
    const struct
    {
        const char* q;
        const char* to;
        const char* from;
        QStringList dsts;
        const char* dictLang; // empty: no dictionary
    } cases[] = {
        {"hello", "zh", "en", {"你好"}, "1"},
        {"Hello", "en", "en", {"hello"}, "1"},
        {"你好", "en", "zh", {"hello"}, "0"},
        {"一帆风顺", "en", "zh", {"smooth sailing"}, "0"},
        {"good morning", "en", "en", {"[en] good morning"}, ""},
        {"hello\n\nworld", "zh", "en", {"[zh] hello", "[zh] world"}, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.q);
        const QJsonObject reply = post(signedForm(test.q, test.to));
        EXPECT_EQ(reply.value(QStringLiteral("from")).toString(), QLatin1String(test.from));
        EXPECT_EQ(reply.value(QStringLiteral("to")).toString(), QLatin1String(test.to));
        const QJsonArray results = reply.value(QStringLiteral("trans_result")).toArray();
        ASSERT_EQ(results.size(), test.dsts.size());
        for (int i = 0; i < results.size(); ++i) {
            const QJsonObject element = results[i].toObject();
            EXPECT_EQ(element.value(QStringLiteral("dst")).toString(), test.dsts[i]);
            const QString srcTts = element.value(QStringLiteral("src_tts")).toString();
            // The src_tts address must be absolute on this server's base URL, with lan set to the
            // detected source language and text following it.
            EXPECT_TRUE(srcTts.startsWith(QString::fromStdString(m_server.baseUrl())
                                          + "/api/trans/tts?lan=" + QLatin1String(test.from) + "&text="))
                << srcTts.toStdString();
            EXPECT_FALSE(element.value(QStringLiteral("dst_tts")).toString().isEmpty());
        }
        const QJsonObject first = results.first().toObject();
        // Only the first result is checked. It carries dict exactly when the case names a
        // dictionary language.
        EXPECT_EQ(first.contains(QStringLiteral("dict")), *test.dictLang != '\0');
        if (*test.dictLang != '\0') {
            const QJsonObject dict = dictOf(first);
            EXPECT_EQ(dict.value(QStringLiteral("lang")).toString(), QLatin1String(test.dictLang));
            EXPECT_TRUE(dict.value(QStringLiteral("word_result")).isObject());
        }
    }
}

TEST_F(TranslateEndpointsTest, KnownWordsCarryTheirDictionaryEntries)
{
    // "do" is sent toward zh; its entry lists British and American phonetics and "did" as the past
    // form.
    const QJsonObject english
        = dictOf(post(signedForm("do", "zh")).value(QStringLiteral("trans_result")).toArray().first().toObject());
    const QJsonObject simple
        = english.value(QStringLiteral("word_result")).toObject().value(QStringLiteral("simple_means")).toObject();
    const QJsonObject symbol = simple.value(QStringLiteral("symbols")).toArray().first().toObject();
    EXPECT_EQ(symbol.value(QStringLiteral("ph_em")).toString(), QStringLiteral("duː"));
    EXPECT_EQ(symbol.value(QStringLiteral("ph_am")).toString(), QStringLiteral("du"));
    EXPECT_EQ(simple.value(QStringLiteral("exchange")).toObject().value(QStringLiteral("word_past")).toArray(),
              QJsonArray {QStringLiteral("did")});

    const QJsonObject idiom
        = dictOf(post(signedForm("一帆风顺", "en")).value(QStringLiteral("trans_result")).toArray().first().toObject());
    // An idiom's entry sits under word_result, then zdict, then simple, then chenyu.
    const QJsonObject chenyu = idiom.value(QStringLiteral("word_result"))
                                   .toObject()
                                   .value(QStringLiteral("zdict"))
                                   .toObject()
                                   .value(QStringLiteral("simple"))
                                   .toObject()
                                   .value(QStringLiteral("chenyu"))
                                   .toObject();
    EXPECT_TRUE(chenyu.contains(QStringLiteral("from "))) << "the idiom's source sits under a key with a blank";
}

TEST_F(TranslateEndpointsTest, BadRequestsGetTheErrorObject)
{
    // The three broken forms start from a valid one. noText and tampered keep the sign computed
    // for "hello", so only the changed q makes them fail: an empty q gives 54000 and a different q
    // gives 54001.
    auto unsigned_ = signedForm("hello", "en");
    unsigned_.erase("sign");
    auto noText = signedForm("hello", "en");
    noText["q"] = "";
    auto tampered = signedForm("hello", "en");
    tampered["q"] = "hullo";
    // As the case names show, the missing sign and the empty text give 54000, an app id other than
    // the configured one gives 52003, and a sign that does not match gives 54001. Every error
    // reply must carry a non-empty error_msg and no trans_result.
    const struct
    {
        const char* name;
        std::map<std::string, std::string> form;
        const char* code;
    } cases[] = {
        {"no sign", unsigned_, "54000"},
        {"no text", noText, "54000"},
        {"unknown application", signedForm("hello", "en", "10293847561029385"), "52003"},
        {"wrong secret", signedForm("hello", "en", kAppId, "q1T6a3X9c3Q4a4E5k6X7"), "54001"},
        {"text changed after signing", tampered, "54001"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QJsonObject reply = post(test.form);
        EXPECT_EQ(reply.value(QStringLiteral("error_code")).toString(), QLatin1String(test.code));
        EXPECT_FALSE(reply.value(QStringLiteral("error_msg")).toString().isEmpty());
        EXPECT_FALSE(reply.contains(QStringLiteral("trans_result")));
    }
}

// This server's config has no translateAppId or translateSecret, only a signSalt.
TEST(TranslateEndpointsNoCredentialsTest, AServerWithoutCredentialsRefusesEveryRequest)
{
    ServerConfig config;
    config.signSalt = "s";
    LumivelServer server(config);
    addTranslateEndpoints(server);
    ASSERT_TRUE(server.start(0));
    // With an empty appid and an empty secret, the sign reduces to md5(q + salt), which is "hello"
    // + "1".
    const std::string sign = md5(std::string("hello") + "1");
    httplib::Client client("127.0.0.1", server.port());
    // An empty appid is answered like a missing field, with 54000.
    auto reply = client.Post(kPath, "appid=&from=auto&q=hello&salt=1&sign=" + sign + "&to=en&",
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    EXPECT_EQ(body.value(QStringLiteral("error_code")).toString(), QStringLiteral("54000"));
    // For appid "1" the sign is md5("1" + "hello" + "1"), which is valid for an empty secret, yet
    // the server answers 52003.
    reply = client.Post(kPath, "appid=1&from=auto&q=hello&salt=1&sign=" + md5("1hello1") + "&to=en&",
                        "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object().value("error_code").toString(),
              QStringLiteral("52003"));
}

TEST_F(TranslateEndpointsTest, TheSoundAddressesServeAShortSound)
{
    const QJsonObject element
        = post(signedForm("hello", "zh")).value(QStringLiteral("trans_result")).toArray().first().toObject();
    const QUrl sound(element.value(QStringLiteral("src_tts")).toString());
    httplib::Client client("127.0.0.1", m_server.port());
    // httplib::Client takes a path and query rather than a full URL, so both are rebuilt from
    // src_tts, still percent-encoded.
    const std::string target
        = sound.path(QUrl::FullyEncoded).toStdString() + "?" + sound.query(QUrl::FullyEncoded).toStdString();

    auto reply = client.Get(target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "audio/wav");
    // A canonical WAV header is 44 bytes, so the body must hold at least one byte of samples.
    // "RIFF" must be at offset 0 and "WAVE" at offset 8.
    ASSERT_GT(reply->body.size(), 44u);
    EXPECT_EQ(reply->body.substr(0, 4), "RIFF");
    EXPECT_EQ(reply->body.substr(8, 4), "WAVE");

    // An empty text and a missing query both give 404. A POST to a valid sound address gives 405.
    const struct
    {
        const char* name;
        std::string method;
        std::string target;
        int status;
    } cases[] = {
        {"no text", "GET", "/api/trans/tts?lan=en&text=", 404},
        {"no query", "GET", "/api/trans/tts", 404},
        {"not a GET", "POST", target, 405},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto other = test.method == "GET" ? client.Get(test.target) : client.Post(test.target, "", "text/plain");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, test.status);
    }
}

} // namespace
