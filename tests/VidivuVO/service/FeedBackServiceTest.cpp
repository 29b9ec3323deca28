/*
 * Checks that a feedback submission for the current user ends in feedBackFinish when a description
 * is given. An empty description instead ends in feedBackFail, carrying the server's message. Each
 * case builds a fresh service and records its signals through the inherited home. Only the first
 * emission is compared, after clearing the record between cases.
 */
#include "VidivuVO/service/FeedBackService.h"

#include <gtest/gtest.h>

#include "VidivuVO/service/FeedBack.h"
#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class FeedBackServiceTest : public AccountTestHome
{
};

TEST_F(FeedBackServiceTest, StoredFeedbackFinishesAndARefusalCarriesTheServersMessage)
{
    // Only the description differs between the cases; the same contact is sent in both.
    const struct
    {
        const char* name;
        const char* text;
        const char* signal;
        const char* message;
    } kCases[] = {
        {"stored", "The pages flicker", "feedBackFinish", ""},
        {"refused", "", "feedBackFail", "feedback or contact missing"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        FeedBack feedback;
        feedback.problemDesc = QString::fromLatin1(c.text);
        feedback.phone = QStringLiteral("me@example.org");
        auto* service = new FeedBackService;
        QObject::connect(service, &FeedBackService::feedBackFinish, &m_context, [this] { record("feedBackFinish"); });
        QObject::connect(service, &FeedBackService::feedBackFail, &m_context,
                         [this](const QString& message) { record("feedBackFail", message); });
        service->feedBack(&feedback, currentUser());
        // Waits for the first emission before inspecting it, since the reply arrives
        // asynchronously.
        ASSERT_TRUE(waitForEmissions(1));
        EXPECT_EQ(m_emitted[0].signal, QString::fromLatin1(c.signal));
        EXPECT_EQ(m_emitted[0].message, QString::fromLatin1(c.message));
    }
}

} // namespace
