/*
 * Drives the daily click report against a canned reply per case and checks how many success
 * reports arrive, the message they carry, and whether the current user's total size was replaced.
 * Each case clears the recorded emissions and sets the total size to 7, so a 7 left afterwards
 * shows the reply's sizes were ignored.
 */
#include "VidivuVO/service/ReportUserService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class ReportUserServiceTest : public AccountTestHome
{
};

TEST_F(ReportUserServiceTest, ASignInReportsItsResultAndTakesTheSizesOnlyWhenItSucceeded)
{
    const struct
    {
        const char* name;
        std::string reply;
        std::size_t emissions;
        const char* message;
        qint64 totalSize;
    } kCases[] = {
        {"signed in",
         R"({"statusCode":900,"data":{"success":true,"result":1,"space":10,"msg":"ok",)"
         R"("totalSize":"2000","freeSize":1500,"usedSize":500}})",
         1, "ok", 2000},
        {"not signed in",
         R"({"statusCode":900,"data":{"success":false,"result":0,"space":0,"msg":"again",)"
         R"("totalSize":9,"freeSize":9,"usedSize":9}})",
         1, "again", 7},
        {"no data", R"({"statusCode":900})", 0, "", 7},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        currentUser()->totalSize = 7;
        answer("/api/user/v1/dailyClick", c.reply);
        auto* service = new ReportUserService(QStringLiteral("click-token"));
        QObject::connect(service, &ReportUserService::success, &m_context,
                         [this](int result, int space, const QString& message) {
                             record("success",
                                    QString::number(result) + QLatin1Char(' ') + QString::number(space)
                                        + QLatin1Char(' ') + message);
                         });
        service->dailyClick();
        // The service works on the global pool; waiting for the pool and then sending posted
        // events delivers the queued success signal before the emissions are counted.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(m_emitted.size(), c.emissions);
        if (c.emissions > 0) {
            EXPECT_TRUE(m_emitted[0].message.endsWith(QString::fromLatin1(c.message)));
        }
        // In the failed case the reply's totalSize of 9 is ignored and the 7 stays, while the
        // signed-in reply's text "2000" is taken as the number 2000.
        EXPECT_EQ(currentUser()->totalSize, c.totalSize);
    }
    EXPECT_EQ(lastHeader("/api/user/v1/dailyClick", "token"), "click-token");
}

} // namespace
