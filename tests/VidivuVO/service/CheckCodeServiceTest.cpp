/*
 * Exercises the verification-code request, which first fetches a temporary token and then sends
 * the text message with it. Each test goes through requestCode, which builds a result service and
 * a request service, connects both failure signals to record() under distinct labels, and starts
 * the request. The tests then read the server's outbox, request counts, recorded bodies and
 * headers, and the recorded emissions to tell which step ran and which one failed.
 */
#include "VidivuVO/service/CheckCodeService.h"

#include <gtest/gtest.h>

#include "VidivuVO/service/CheckCodeResultService.h"
#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class CheckCodeServiceTest : public AccountTestHome
{
protected:
    // Asks for a code; both services' failures are recorded.
    void requestCode(const QString& areaCode, const QString& phone)
    {
        // Neither object is given a parent here; both connections use m_context as receiver, so
        // the lambdas run on the test's thread.
        auto* result = new CheckCodeResultService;
        auto* service = new CheckCodeService(result, areaCode, phone);
        // The labels "sms failed" and "token failed" are how the second test tells which of the
        // two steps reported the failure.
        QObject::connect(result, &CheckCodeResultService::checkCodeFail, &m_context,
                         [this](const QString& message) { record("sms failed", message); });
        QObject::connect(service, &CheckCodeService::checkCodeFail, &m_context,
                         [this](const QString& message) { record("token failed", message); });
        service->requestCheckCode();
    }
};

TEST_F(CheckCodeServiceTest, AValidRequestSendsTheTextMessageWithTheTemporaryTokenAndStaysSilent)
{
    requestCode(QStringLiteral("0086"), QStringLiteral("13800000000"));
    // The wait returns false if no code reaches this number's outbox, which ends the test before
    // the size check reads an empty code.
    ASSERT_TRUE(waitFor([&] { return !outboxCode("13800000000").isEmpty(); }));
    EXPECT_EQ(outboxCode("13800000000").size(), 6);
    EXPECT_EQ(m_server->requestCount("/api/token/v1/temp"), 1);
    EXPECT_EQ(m_server->requestCount("/api/sms/v1/sendrigstersms"), 1);
    // The message request carries the area code and number unchanged inside "param", so "0086"
    // keeps its leading zeros as a string.
    EXPECT_EQ(lastBody("/api/sms/v1/sendrigstersms").value(QStringLiteral("param")).toObject(),
              (QJsonObject {{QStringLiteral("countryCode"), QStringLiteral("0086")},
                            {QStringLiteral("phone"), QStringLiteral("13800000000")}}));
    // A non-empty token header on the message request shows that the temporary token from the
    // first request was passed on.
    EXPECT_FALSE(lastHeader("/api/sms/v1/sendrigstersms", "token").empty());
    // Draining the global pool and then the posted events lets any late failure signal arrive
    // before the silence is checked; otherwise a queued emission could land after the assertion.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_emitted.empty()) << "a sent message is silent";
}

TEST_F(CheckCodeServiceTest, FailuresOfEitherStepReachTheMessageDisplay)
{
    // Each case gives the token reply, the phone number, the label expected on the single
    // emission, its message and how many text messages should go out.
    const struct
    {
        const char* name;
        std::string tokenReply; // empty: the stand-in's own answer
        const char* phone;
        const char* signal;
        const char* message;
        int messagesSent;
    } kCases[] = {
        {"empty temporary token", R"({"statusCode":900,"data":""})", "13800000000", "token failed",
         "出现问题，与客服联系 !!", 0},
        {"no temporary token", R"({"statusCode":900})", "13800000000", "token failed", "出现问题，与客服联系 !!", 0},
        {"token request refused", R"({"statusCode":950,"msg":"too many requests"})", "13800000000", "token failed",
         "too many requests", 0},
        {"text message refused", "", "12-34", "sms failed", "phone number or country code missing or malformed", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        // An empty reply restores the server's own token answer, so only the message step can
        // fail; otherwise the token request is answered with the given text.
        if (c.tokenReply.empty()) {
            m_server->clearFault("/api/token/v1/temp");
        } else {
            answer("/api/token/v1/temp", c.tokenReply);
        }
        // Counting from sentBefore keeps each case independent, since the server's request counts
        // keep growing across the loop.
        const int sentBefore = m_server->requestCount("/api/sms/v1/sendrigstersms");
        requestCode(QStringLiteral("00852"), QString::fromLatin1(c.phone));
        // Exactly one emission is awaited per case; m_emitted was cleared above, so index 0
        // belongs to this case.
        ASSERT_TRUE(waitForEmissions(1));
        EXPECT_EQ(m_emitted[0].signal, QString::fromLatin1(c.signal));
        EXPECT_EQ(m_emitted[0].message, QString::fromUtf8(c.message));
        EXPECT_EQ(m_server->requestCount("/api/sms/v1/sendrigstersms") - sentBefore, c.messagesSent);
    }
}

} // namespace
