/*
 * Turns one 16-bit unit or code point of the text model into this element's UTF-8 text and
 * character class, and records the link and style it belongs to. The destructor deletes the link
 * that the element points to, if it is still there.
 */
#include "qtreader/src/service/text/TextWordElement.h"

#include "engine/foundation/base/UnicodeUtil.h"

TextWordElement::~TextWordElement()
{
    // The link's first element to go takes it along; QPointer tells the others it is gone.
    delete link.data();
}

TextWordElement* TextWordElement::createHyphen(QTTextStyle* style)
{
    auto* hyphen = new TextWordElement;
    hyphen->text = "-";
    hyphen->style = style;
    return hyphen;
}

// Assembles the unit little-endian, low byte first: bytes 0x2D 0x4E give 0x4E2D.
void TextWordElement::setText(const char* bytes, int32_t offset, TextHyperlink* link, QTTextStyle* style)
{
    const uint32_t unit
        = static_cast<uint8_t>(bytes[offset]) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 1])) << 8);
    setCharacter(unit, link, style);
}

void TextWordElement::setCharacter(uint32_t unit, TextHyperlink* link, QTTextStyle* style)
{
    this->link = link;
    this->style = style;
    if (unit == 0x00A0) {
        // A no-break space lays out and selects like an ordinary one.
        text = " ";
        charClass = kNarrowChar;
        return;
    }
    text.clear();
    // Standard UTF-8 by range: below 0x80 one byte, below 0x800 two, above 0xFFFF four, otherwise
    // three. For example, 0x4E2D becomes E4 B8 AD.
    if (unit < 0x80) {
        text.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else if (unit > 0xFFFF) {
        text.push_back(static_cast<char>(0xF0 | (unit >> 18)));
        text.push_back(static_cast<char>(0x80 | ((unit >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        text.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
    // The class is decided from the encoded bytes, so it follows the UTF-8 length rule described
    // at kWideChar.
    charClass = UnicodeUtil::isWideCharacter(text) ? kWideChar : kNarrowChar;
}
