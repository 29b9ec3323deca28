/*
 * Tests the Stress record: its default field values, how one 64-bit position number splits into
 * block, paragraph and element indexes and back, how the sound address setters mirror into the
 * extension fields and how restoreSoundUrls rebuilds the addresses from them, and how getTimesText
 * formats a millisecond timestamp. The time test runs under a fixture that pins TZ and puts the
 * earlier zone back afterwards.
 */
#include "qtreader/src/service/text/Stress.h"

#include <cstdlib>
#include <ctime>

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

TEST(StressTest, ANewRecordHasItsDefaults)
{
    const Stress stress;
    EXPECT_EQ(stress.stressId, -1);
    EXPECT_EQ(stress.stressType, -1);
    EXPECT_EQ(stress.dataType, 1);
    EXPECT_EQ(stress.catalogId, -1);
    EXPECT_EQ(stress.upload, 0);
    EXPECT_EQ(stress.deleted, 0);
    EXPECT_EQ(stress.times, 0);
    EXPECT_TRUE(stress.userId.empty());
    EXPECT_TRUE(stress.background.empty());
    EXPECT_EQ(stress.getStartNumber(), 0);
    EXPECT_EQ(stress.endPosition.getCurrentNumber(), 0);
}

TEST(StressTest, PositionNumbersRoundTrip)
{
    // The expected indexes show the packing: block in units of 10^11, paragraph in units of 10^5,
    // element in units, so this number reads as block 3, paragraph 7, element 3.
    constexpr int64_t kNumber = 3 * 100000000000LL + 7 * 100000LL + 3;
    Stress stress;
    stress.setStartNumber(kNumber);
    EXPECT_EQ(stress.startPosition.getBlockIndex(), 3);
    EXPECT_EQ(stress.startPosition.getParagraphIndex(), 7);
    EXPECT_EQ(stress.startPosition.getElementIndex(), 3);
    EXPECT_EQ(stress.getStartNumber(), kNumber);
    // Adding 5 stays inside the element part, so the end reads as element 3 + 5 = 8.
    stress.setEndNumber(kNumber + 5);
    EXPECT_EQ(stress.endPosition.getElementIndex(), 8);
    EXPECT_EQ(stress.getStartNumber(), kNumber) << "the end does not move the start";
}

TEST(StressTest, SoundAddressesMirrorTheExtensionFields)
{
    Stress stress;
    stress.setDestSoundUrl(QStringLiteral("http://127.0.0.1/dest.mp3"));
    EXPECT_EQ(stress.getExt2(), "http://127.0.0.1/dest.mp3");
    stress.setSourceSoundUrl(QStringLiteral("http://127.0.0.1/source.mp3"));
    EXPECT_EQ(stress.getExt3(), "http://127.0.0.1/source.mp3");
    EXPECT_EQ(stress.getSourceSoundUrl(), "http://127.0.0.1/source.mp3");

    // As read back from storage: only the extension fields are stored.
    stress.ext2 = QStringLiteral("d2");
    stress.ext3 = QStringLiteral("s3");
    // Copies ext2 back into destSoundUrl and ext3 into the source address; ext1 is left untouched.
    stress.restoreSoundUrls();
    EXPECT_EQ(stress.destSoundUrl, "d2");
    EXPECT_EQ(stress.getSourceSoundUrl(), "s3");
    EXPECT_TRUE(stress.getExt1().isEmpty());
}

// Runs the test body in a fixed time zone and restores the previous one.
class StressTimesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whether TZ was set is kept apart from its value, because an unset variable and an empty
        // one are different states to restore.
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        m_zone = qgetenv("TZ");
        qputenv("TZ", "UTC-8"); // POSIX: eight hours east of UTC
        // tzset makes the C library read TZ again; without it, local time conversions could keep
        // the previous zone.
        tzset();
    }
    void TearDown() override
    {
        if (m_hadZone) {
            qputenv("TZ", m_zone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

    bool m_hadZone = false;
    QByteArray m_zone;
};

TEST_F(StressTimesTest, TimesAreShownInLocalTime)
{
    const struct
    {
        int64_t times;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 08:00:00"},
        {1700000000999, "2023-11-15 06:13:20"}, // milliseconds are dropped
        {86400000, "1970-01-02 08:00:00"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.times);
        Stress stress;
        stress.times = test.times;
        EXPECT_EQ(stress.getTimesText(), test.text);
    }
}

} // namespace
