/*
 * Checks that initMark gives the reading area two marker buttons, each parented to the area,
 * hidden and sized like the bookmark picture, and that both marker labels show that same picture.
 */
#include "qtreader/src/page/ui/MarkUIService.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/Button.h"
#include "tests/support/RecordingReaderHandler.h"

namespace {

TEST(MarkUIServiceTest, PreparesBothMarkersHiddenWithTheBookmarkPicture)
{
    RecordingReaderHandler handler;
    QWidget area;
    // The area is shown so that isVisible reports false only because the markers themselves are
    // hidden, not because their parent is.
    area.show();
    MarkUIService marks(&handler, &area);
    marks.initMark();
    const QPixmap picture(QStringLiteral(":/reader/reader/bookmark_selected.png"));
    ASSERT_FALSE(picture.isNull());
    for (Button* marker : {marks.leftMarker(), marks.rightMarker()}) {
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->parentWidget(), &area);
        EXPECT_FALSE(marker->isVisible());
        EXPECT_EQ(marker->size(), picture.size());
    }
    for (QLabel* label : {marks.leftLabel(), marks.rightLabel()}) {
        EXPECT_EQ(label->pixmap(Qt::ReturnByValue).toImage(), picture.toImage());
    }
}

} // namespace
