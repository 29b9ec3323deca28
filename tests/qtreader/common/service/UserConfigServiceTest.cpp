/*
 * Tests per-user settings kept in INI files inside a temporary folder. UserConfigService caches
 * one user's group on load(id), gives defaults for a user it has never seen, and writes each
 * setter to the file at once, so a new instance reads the values back. ReaderPositionService
 * stores a book's position under "Position/<userId>_<bookId>", only while a user with an id is
 * set.
 */
#include "qtreader/common/src/service/UserConfigService.h"

#include <memory>

#include <QSettings>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/ReaderPositionService.h"
#include "qtreader/common/src/service/User.h"
#include "tests/support/TestFiles.h"

namespace {

// Each test gets a fresh temporary folder, and filePath names a file inside it.
class UserSettingsTest : public ::testing::Test
{
protected:
    QString filePath(const char* name) const { return QString::fromStdString(m_folder.filePath(name)); }

    TempFolder m_folder;
};

TEST_F(UserSettingsTest, UnknownUserReadsDefaults)
{
    UserConfigService config(filePath("UserConfig.ini"));
    config.load("42");
    EXPECT_EQ(config.bookLastTimes(), 0);
    EXPECT_EQ(config.categoryLastTimes(), 0);
    EXPECT_EQ(config.recentRead(), "");
    EXPECT_FALSE(config.userExitStatus());
    // The default category id is -1, while every other unset value reads as 0, empty or false.
    EXPECT_EQ(config.defaultCategoryId(), -1);
    EXPECT_EQ(config.readPositionLastTime(), 0);
}

TEST_F(UserSettingsTest, ValuesRoundTripPerUserGroup)
{
    // The stamp is beyond the range of a 32-bit int, so round-tripping it shows the values are
    // stored with 64 bits.
    const qint64 stamp = 1712345678901; // thirteen digits: milliseconds since the epoch
    {
        UserConfigService config(filePath("UserConfig.ini"));
        config.load("42");
        config.setBookLastTimes(stamp);
        config.setCategoryLastTimes(stamp + 1);
        config.setReadPositionLastTime(stamp + 2);
        config.setRecentRead("3;1;2");
        config.setUserExitStatus(true);
        config.setDefaultCategoryId(17);
        EXPECT_EQ(config.bookLastTimes(), stamp);

        // Written at once, as decimal text, in the user's group.
        QSettings file(filePath("UserConfig.ini"), QSettings::IniFormat);
        EXPECT_EQ(file.value("42/bookLastTimes").toString(), "1712345678901");
    }
    // A new instance after the first is gone reads only what reached the file.
    UserConfigService config(filePath("UserConfig.ini"));
    config.load("42");
    EXPECT_EQ(config.bookLastTimes(), stamp);
    EXPECT_EQ(config.categoryLastTimes(), stamp + 1);
    EXPECT_EQ(config.readPositionLastTime(), stamp + 2);
    EXPECT_EQ(config.recentRead(), "3;1;2");
    EXPECT_TRUE(config.userExitStatus());
    EXPECT_EQ(config.defaultCategoryId(), 17);

    // Another user's group is untouched, and switching refreshes the whole cache.
    config.load("43");
    EXPECT_EQ(config.bookLastTimes(), 0);
    EXPECT_FALSE(config.userExitStatus());
    EXPECT_EQ(config.defaultCategoryId(), -1);
}

TEST_F(UserSettingsTest, PositionsBelongToLoggedInUsersOnly)
{
    const QString path = filePath("ReaderPosition.ini");
    {
        // A stray key made of the guest id must never be read.
        QSettings file(path, QSettings::IniFormat);
        file.setValue("Position/-1_7", 99);
    }
    ReaderPositionService positions(path);
    // Reading and saving book 7 with no user set. This save is ignored, as the reads further down
    // show.
    EXPECT_EQ(positions.readPosition(7), 0); // no user yet
    positions.savePosition(5, 7);

    // A default-built User has no user id of its own, so the stray key above is neither read nor
    // overwritten.
    User guest;
    positions.setUser(&guest);
    EXPECT_EQ(positions.readPosition(7), 0);
    positions.savePosition(123, 7);

    const qint64 position = 1200000300004; // block 12, paragraph 3, element 4: thirteen digits
    auto alice = std::make_unique<User>();
    alice->userId = "42";
    positions.setUser(alice.get());
    // Alice starts at 0, so neither the earlier saves nor the stray key reached her key.
    EXPECT_EQ(positions.readPosition(7), 0);
    positions.savePosition(position, 7);
    EXPECT_EQ(positions.readPosition(7), position);
    {
        QSettings file(path, QSettings::IniFormat);
        EXPECT_EQ(file.value("Position/42_7").toLongLong(), position);
        EXPECT_EQ(file.value("Position/-1_7").toLongLong(), 99); // the guest's saves wrote nothing
    }

    User bob;
    bob.userId = "43";
    positions.setUser(&bob);
    EXPECT_EQ(positions.readPosition(7), 0);

    // A deleted user reads as none.
    positions.setUser(alice.get());
    alice.reset();
    EXPECT_EQ(positions.readPosition(7), 0);

    // A second service over the same file reads Alice's position, so the save persisted.
    ReaderPositionService reopened(path);
    User again;
    again.userId = "42";
    reopened.setUser(&again);
    EXPECT_EQ(reopened.readPosition(7), position);
}

} // namespace
