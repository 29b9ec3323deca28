/*
 * Checks elidedText against QFontMetrics at three widths: one pixel more than the text's full
 * advance, exactly that advance, and half of it.
 */
#include "qtreader/common/src/service/QStringService.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(QStringServiceTest, ElidesOnlyTextsThatReachTheWidth)
{
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("A rather long chapter title for the contents panel");
    const int full = metrics.horizontalAdvance(text);
    const QChar ellipsis(0x2026);

    // A width above the full advance returns the text unchanged.
    EXPECT_EQ(QStringService::elidedText(font, text, full + 1), text);

    const QString atWidth = QStringService::elidedText(font, text, full);
    EXPECT_EQ(atWidth, metrics.elidedText(text, Qt::ElideRight, full));

    const QString shorter = QStringService::elidedText(font, text, full / 2);
    EXPECT_TRUE(shorter.endsWith(ellipsis)) << shorter.toStdString();
    // Dropping the trailing ellipsis must leave a prefix of the original text.
    EXPECT_TRUE(text.startsWith(shorter.left(shorter.size() - 1)));
    EXPECT_LE(metrics.horizontalAdvance(shorter), full / 2);
}

} // namespace
