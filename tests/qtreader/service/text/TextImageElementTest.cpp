/*
 * Checks that an image element keeps its archive path, entry name, style and link, and reports
 * kind 2. A word element that shares the same link is then destroyed after the image, and the link
 * must be deleted only once.
 */
#include "qtreader/src/service/text/TextImageElement.h"

#include <memory>

#include <QPointer>
#include <gtest/gtest.h>

#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

TEST(TextImageElementTest, KeepsItsMemberAndSharesTheLink)
{
    QTTextStyle style;
    auto* link = new TextHyperlink(15, 4, 9);
    // The QPointer turns null when the link object is deleted, which lets the test see that
    // deletion without touching freed memory.
    QPointer<TextHyperlink> watch(link);
    auto image = std::make_unique<TextImageElement>("/books/a.epub", "OEBPS/images/fig1.png", link, &style);
    EXPECT_EQ(image->getKind(), 2);
    EXPECT_EQ(image->archivePath, "/books/a.epub");
    EXPECT_EQ(image->entryName, "OEBPS/images/fig1.png");
    EXPECT_EQ(image->getTextStyle(), &style);
    EXPECT_EQ(image->link->blockIndex, 4);
    EXPECT_EQ(image->link->linkNumber, 9);
    EXPECT_EQ(image->link->linkType, 15);

    // A caption character of the same link: whichever goes first takes the link along, once.
    const char bytes[] = {'x', 0};
    auto caption = std::make_unique<TextWordElement>();
    caption->setText(bytes, 0, link, &style);
    image.reset();
    // The image took the link along even though the caption still refers to it; the caption's
    // reset that follows must not delete it again.
    EXPECT_TRUE(watch.isNull());
    caption.reset();
}

} // namespace
