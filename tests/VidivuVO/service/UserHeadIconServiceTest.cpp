/*
 * Checks that UserHeadIconService downloads the image at the user's headImgUrl into the given
 * folder as "<userId>.icon" and emits success. When the server has no such file it emits fail and
 * writes nothing. The served image is written once, and each case points the URL at it or at an
 * absent name.
 */
#include "VidivuVO/service/UserHeadIconService.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class UserHeadIconServiceTest : public AccountTestHome
{
};

TEST_F(UserHeadIconServiceTest, TheHeadImageLandsAsTheUsersIconFileOrTheFailureIsReported)
{
    m_files.writeFile("head.png", "\x89PNG head image bytes");
    const struct
    {
        const char* name;
        const char* file;
        const char* signal;
        bool stored;
    } kCases[] = {
        {"offered", "head.png", "success", true},
        {"missing", "nobody.png", "fail", false},
    };
    TempFolder folder;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        User user;
        user.userId = QStringLiteral("42");
        user.headImgUrl = QString::fromStdString(m_server->baseUrl() + "/files/") + QString::fromLatin1(c.file);
        const QString target = QString::fromStdString(folder.filePath("42.icon"));
        // Removed first so a file left by the earlier case cannot make the existence check pass;
        // for user 42 the expected file is "<folder>/42.icon".
        QFile::remove(target);
        UserHeadIconService service(&user, &m_context);
        QObject::connect(&service, &UserHeadIconService::success, &m_context, [this] { record("success"); });
        QObject::connect(&service, &UserHeadIconService::fail, &m_context,
                         [this](const QString& message) { record("fail", message); });
        service.downLoadHeadIcon(QString::fromStdString(folder.path()));
        ASSERT_TRUE(waitForEmissions(1));
        EXPECT_EQ(m_emitted[0].signal, QString::fromLatin1(c.signal));
        EXPECT_EQ(QFileInfo::exists(target), c.stored);
    }
}

} // namespace
