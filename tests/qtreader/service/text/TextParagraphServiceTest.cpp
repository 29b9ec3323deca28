/*
 * Tests TextParagraphService, which keeps a paragraph's elements as QPointer<TextElement> and
 * answers index lookups, joined text and a shape check. Each paragraph here is built by filling
 * `elements` directly and then calling init with the block index, the paragraph index and the text
 * and image flags. checkParagraph reports through log messages, which MessageCapture collects.
 * Destroying the service deletes its style, word and image elements but leaves alive the control
 * elements shared through TextControlElement::getInstance.
 */
#include "qtreader/src/service/text/TextParagraphService.h"

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/TextControlElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextStyleElement.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/qtreader/common/service/MessageCapture.h"

namespace {

// Takes little-endian UTF-16 bytes, two per character, so "a\0" is the letter a and "\x2D\x4E" is
// U+4E2D.
TextWordElement* word(const char* utf16le)
{
    auto* element = new TextWordElement;
    element->setText(utf16le, 0, nullptr, nullptr);
    return element;
}

// A paragraph of block 3, paragraph 4 holding `elements` (made from the letters: c control, s style, w word,
// i image).
std::unique_ptr<TextParagraphService> paragraphOf(const std::string& kinds)
{
    auto paragraph = std::make_unique<TextParagraphService>();
    for (const char kind : kinds) {
        switch (kind) {
        case 'c':
            // getInstance gives the same element on every call with 51, so paragraphs share it;
            // ElementsByIndex compares it by pointer.
            paragraph->elements.push_back(TextControlElement::getInstance(51));
            break;
        case 's':
            paragraph->elements.push_back(new TextStyleElement);
            break;
        case 'w':
            paragraph->elements.push_back(word("a\0"));
            break;
        case 'i':
            paragraph->elements.push_back(new TextImageElement("/b.epub", "x.png", nullptr, nullptr));
            break;
        }
    }
    // The flags come from the letters, e.g. "csw" gives hasText true and hasImage false.
    paragraph->init(3, 4, kinds.find('w') != std::string::npos, kinds.find('i') != std::string::npos, nullptr, nullptr);
    return paragraph;
}

TEST(TextParagraphServiceTest, ElementsByIndex)
{
    const std::unique_ptr<TextParagraphService> paragraph = paragraphOf("csw");
    EXPECT_EQ(paragraph->getParagraphElementCount(), 3);
    EXPECT_EQ(paragraph->getParagraphElement(0), TextControlElement::getInstance(51));
    // Kind 0 is the word element, the third letter of "csw".
    EXPECT_EQ(paragraph->getParagraphElement(2)->getKind(), 0);
    // An index below zero or at the count gives a null pointer rather than failing.
    EXPECT_TRUE(paragraph->getParagraphElement(-1).isNull());
    EXPECT_TRUE(paragraph->getParagraphElement(3).isNull());
    EXPECT_EQ(paragraph->blockIndex, 3);
    EXPECT_EQ(paragraph->paragraphIndex, 4);
    EXPECT_TRUE(paragraph->hasText);
    EXPECT_FALSE(paragraph->hasImage);
}

TEST(TextParagraphServiceTest, TextJoinsTheWordsOnly)
{
    auto paragraph = std::make_unique<TextParagraphService>();
    paragraph->elements.push_back(TextControlElement::getInstance(51));
    paragraph->elements.push_back(new TextStyleElement);
    paragraph->elements.push_back(word("\x2D\x4E")); // U+4E2D
    paragraph->elements.push_back(new TextImageElement("/b.epub", "x.png", nullptr, nullptr));
    paragraph->elements.push_back(word("\xE9\x00"));
    paragraph->elements.push_back(word("\xA0\x00"));
    paragraph->elements.push_back(word("!\0"));
    // Only word elements count: the control, style and image are skipped and the words are joined
    // with no separator, so U+4E2D, é, U+00A0 and ! give this four-character string.
    EXPECT_EQ(paragraph->getText(), QString::fromUtf8("中é !"));
    // A paragraph with no elements gives an empty string.
    EXPECT_EQ(TextParagraphService().getText(), "");
}

TEST(TextParagraphServiceTest, CheckParagraphLogsMisshapenParagraphs)
{
    struct Case
    {
        const char* kinds;
        QString log; // empty: nothing logged
    };
    // The expected logs show the order of checks: fewer than two elements is reported with no
    // reason, then a first element that is not a control, then a second that is not a style. "sw"
    // fails both of the last two but logs only the first, and nothing after the second element is
    // checked, so "csw" logs nothing.
    const Case cases[] = {
        {"csw", ""},
        {"cs", ""},
        {"cw", "illegal paragraph secondElement is not style,  blockIndex : 3 paragraphIndex : 4 count : 2"},
        {"cc", "illegal paragraph secondElement is not style,  blockIndex : 3 paragraphIndex : 4 count : 2"},
        {"wsw", "illegal paragraph firstElement is not control,  blockIndex : 3 paragraphIndex : 4 count : 3"},
        {"sw", "illegal paragraph firstElement is not control,  blockIndex : 3 paragraphIndex : 4 count : 2"},
        {"c", "illegal paragraph blockIndex : 3 paragraphIndex : 4 count : 1"},
        {"", "illegal paragraph blockIndex : 3 paragraphIndex : 4 count : 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        const std::unique_ptr<TextParagraphService> paragraph = paragraphOf(c.kinds);
        MessageCapture log;
        paragraph->checkParagraph();
        if (c.log.isEmpty()) {
            EXPECT_TRUE(MessageCapture::messages().isEmpty());
        } else {
            EXPECT_EQ(MessageCapture::messages(), QStringList {c.log});
        }
    }
}

TEST(TextParagraphServiceTest, DeletesItsElementsButNotTheSharedControls)
{
    std::unique_ptr<TextParagraphService> paragraph = paragraphOf("cswi");
    // The QPointers are copied so that deletions can still be seen after the service is gone.
    std::vector<QPointer<TextElement>> watched = paragraph->elements;
    // The style element's QTTextStyle, watched to show that it goes with its element.
    const QPointer<QTTextStyle> style = paragraph->getParagraphElement(1)->getTextStyle();
    // An element deleted elsewhere is passed over.
    delete paragraph->elements[2].data();
    paragraph.reset();
    // The shared control survives; the style element with its style and the image element are
    // deleted.
    EXPECT_FALSE(watched[0].isNull());
    EXPECT_TRUE(watched[1].isNull());
    EXPECT_TRUE(watched[3].isNull());
    EXPECT_TRUE(style.isNull());
}

} // namespace
