/*
 * Checks that QTTimes reports its start in milliseconds since the epoch. It also checks that
 * elapsed() returns its prefix followed only by digits no greater than the time since the start,
 * and that now() lies between the start and the present.
 */
#include "qtreader/src/service/text/QTTimes.h"

#include <string>

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(QTTimesTest, ElapsedIsThePrefixDirectlyFollowedByTheMillisecondsSinceTheStart)
{
    QTTimes times;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const int64_t started = times.start();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(started, before);
    EXPECT_LE(started, after);

    const std::string text = times.elapsed("parse use times : ");
    const qint64 latest = QDateTime::currentMSecsSinceEpoch();
    const std::string prefix = "parse use times : ";
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    const std::string digits = text.substr(prefix.size());
    ASSERT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << text;
    // The elapsed text is taken before latest, so its value can be no larger than latest minus the
    // start.
    EXPECT_LE(std::stoll(digits), latest - started);

    const int64_t now = times.now();
    EXPECT_GE(now, started);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
}

} // namespace
