/*
 * Tests that a TextStyleElement, kind 4, creates and owns a default QTTextStyle with text
 * alignment 0, attribute6 -1 and font-size unit -1, and deletes it on destruction. A style already
 * deleted elsewhere is not deleted again, and the getter then returns null.
 */
#include "qtreader/src/service/text/TextStyleElement.h"

#include <memory>

#include <QPointer>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/QTTextStyle.h"

namespace {

TEST(TextStyleElementTest, OwnsANewDefaultStyle)
{
    auto element = std::make_unique<TextStyleElement>();
    EXPECT_EQ(element->getKind(), 4);
    ASSERT_FALSE(element->style.isNull());
    EXPECT_EQ(element->getTextStyle(), element->style);
    EXPECT_EQ(element->style->textAlign, 0);
    EXPECT_EQ(element->style->attribute6, -1);
    EXPECT_EQ(element->style->fontSize.unit, -1);

    const QPointer<QTTextStyle> style = element->style;
    element.reset();
    EXPECT_TRUE(style.isNull());
}

TEST(TextStyleElementTest, AStyleDeletedEarlierIsNotDeletedAgain)
{
    TextStyleElement element;
    delete element.style.data();
    EXPECT_TRUE(element.getTextStyle().isNull());
}

} // namespace
