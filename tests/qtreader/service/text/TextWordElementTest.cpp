/*
 * Checks TextWordElement: setText turns the UTF-16 unit at a byte offset into UTF-8 text and a
 * character class, and keeps the link and style it is given, while createHyphen builds a dash
 * word. The style is only watched, so a deleted style reads as null. A link shared by several
 * words is deleted by the first of them to be destroyed, and then reads as null in the others.
 */
#include "qtreader/src/service/text/TextWordElement.h"

#include <memory>
#include <string>

#include <QPointer>
#include <gtest/gtest.h>

#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/QTTextStyle.h"

namespace {

TEST(TextWordElementTest, SetTextTakesOneUtf16Unit)
{
    // Each case gives one UTF-16 unit, low byte first, with the UTF-8 text and class the word must
    // get; lone surrogate halves must come out as their own three-byte sequences.
    struct Case
    {
        const char* name;
        unsigned char low;
        unsigned char high;
        std::string text;
        int32_t charClass;
    };
    const Case cases[] = {
        {"no-break space", 0xA0, 0x00, " ", 4},
        {"CJK", 0x2D, 0x4E, "\xE4\xB8\xAD", 2}, // U+4E2D
        {"e acute", 0xE9, 0x00, "\xC3\xA9", 4}, // U+00E9
        {"A macron", 0x00, 0x01, "\xC4\x80", 4}, // U+0100
        {"A", 0x41, 0x00, "A", 4},
        {"last two-byte", 0xFF, 0x07, "\xDF\xBF", 4}, // U+07FF
        {"first three-byte, a Samaritan letter: measured", 0x00, 0x08, "\xE0\xA0\x80", 4}, // U+0800
        {"a Hangul jamo", 0x00, 0x11, "\xE1\x84\x80", 2}, // U+1100
        {"high surrogate", 0x3D, 0xD8, "\xED\xA0\xBD", 2}, // U+D83D, the first half of a pair
        {"low surrogate", 0x00, 0xDE, "\xED\xB8\x80", 2}, // U+DE00, the second half
        {"ideographic space", 0x00, 0x30, "\xE3\x80\x80", 2}, // U+3000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit sits at an odd offset inside a larger buffer, as in a block.
        const char bytes[] = {'x', static_cast<char>(c.low), static_cast<char>(c.high), 'y'};
        TextWordElement word;
        // The offset counts bytes, so the unit read is bytes[1] as the low byte and bytes[2] as
        // the high one, and 'x' and 'y' must stay out of the text.
        word.setText(bytes, 1, nullptr, nullptr);
        EXPECT_EQ(word.text, c.text);
        EXPECT_EQ(word.charClass, c.charClass);
        EXPECT_EQ(word.getKind(), 0);
    }
}

TEST(TextWordElementTest, TakesLinkAndStyleWithoutOwningTheStyle)
{
    auto* style = new QTTextStyle;
    auto* link = new TextHyperlink(15, 2, 7);
    const char bytes[] = {'a', 0};
    {
        TextWordElement word;
        word.setText(bytes, 0, link, style);
        EXPECT_EQ(word.getTextStyle(), style);
        EXPECT_EQ(word.link, link);
    }
    // The word took its link along but left the style.
    QPointer<QTTextStyle> alive(style);
    // QPointer follows a QObject, so it would be null here only if destroying the word had deleted
    // the style.
    EXPECT_FALSE(alive.isNull());
    delete style;

    // A style that goes away reads as none.
    TextWordElement word;
    auto* passing = new QTTextStyle;
    word.setText(bytes, 0, nullptr, passing);
    delete passing;
    // What getTextStyle returns is cleared when the style object is deleted, so it reads as null
    // and not as a dangling pointer.
    EXPECT_TRUE(word.getTextStyle().isNull());
}

TEST(TextWordElementTest, TheFirstElementOfALinkToGoDeletesItOnce)
{
    const char bytes[] = {'a', 0, 'b', 0, 'c', 0};
    auto* link = new TextHyperlink(37, 1, 3);
    QPointer<TextHyperlink> watch(link);
    auto first = std::make_unique<TextWordElement>();
    auto second = std::make_unique<TextWordElement>();
    auto third = std::make_unique<TextWordElement>();
    first->setText(bytes, 0, link, nullptr);
    second->setText(bytes, 2, link, nullptr);
    third->setText(bytes, 4, link, nullptr);

    // Destroying the middle word deletes the shared link, and every watcher of it goes null, which
    // keeps the later resets from deleting it a second time.
    second.reset();
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(first->link.isNull());
    EXPECT_TRUE(third->link.isNull());
    first.reset(); // must not delete it again (AddressSanitizer would report it)
    third.reset();
}

TEST(TextWordElementTest, HyphenIsAPlainDash)
{
    QTTextStyle style;
    // createHyphen hands a new word to the caller, who owns it; the word keeps the given style and
    // has no link.
    const std::unique_ptr<TextWordElement> hyphen(TextWordElement::createHyphen(&style));
    EXPECT_EQ(hyphen->text, "-");
    EXPECT_EQ(hyphen->getTextStyle(), &style);
    EXPECT_TRUE(hyphen->link.isNull());
    EXPECT_EQ(hyphen->charClass, 0);
    EXPECT_EQ(hyphen->textKind, 0);
}

} // namespace
