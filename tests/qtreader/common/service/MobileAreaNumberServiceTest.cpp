/*
 * Checks that makeAreaCodeList appends to the two lists it is given, without clearing them: eleven
 * names and eleven codes, row for row, after the entries already there. Heading and blank rows
 * carry the code "-1". Country rows carry codes as text, so their leading zeros are kept and
 * compared exactly.
 */
#include "qtreader/common/src/service/MobileAreaNumberService.h"

#include <gtest/gtest.h>

namespace {

TEST(MobileAreaNumberServiceTest, AppendsTheElevenRowsInParallel)
{
    // A pre-filled entry in each list shows that the call appends rather than replaces.
    QStringList names {QStringLiteral("before")};
    QStringList codes {QStringLiteral("0")};
    MobileAreaNumberService::makeAreaCodeList(names, codes);

    const QStringList expectedNames {QStringLiteral("before"),
                                     QStringLiteral("SelectAreaCode"),
                                     QString(),
                                     QStringLiteral("东亚(EastAsia)"),
                                     QString(),
                                     QStringLiteral("中国"),
                                     QStringLiteral("中国-台湾"),
                                     QStringLiteral("中国-香港"),
                                     QStringLiteral("中国-澳门"),
                                     QStringLiteral("日本"),
                                     QStringLiteral("韩国"),
                                     QStringLiteral("蒙古")};
    // Each code lines up by index with the name above: for example, "中国" is at index 5, the same
    // index as "0086".
    const QStringList expectedCodes {QStringLiteral("0"),     QStringLiteral("-1"),    QStringLiteral("-1"),
                                     QStringLiteral("-1"),    QStringLiteral("-1"),    QStringLiteral("0086"),
                                     QStringLiteral("00886"), QStringLiteral("00852"), QStringLiteral("00853"),
                                     QStringLiteral("0081"),  QStringLiteral("0082"),  QStringLiteral("00976")};
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(codes, expectedCodes);
}

} // namespace
