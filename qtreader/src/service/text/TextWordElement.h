#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTWORDELEMENT_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTWORDELEMENT_H

#include <cstdint>
#include <string>

#include <QPointer>

#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextElement.h"

// One character of text: one UTF-16 unit of the text model, or one surrogate pair for a character beyond U+FFFF,
// whatever the script.
// Ownership: the paragraph owns the element. The style is borrowed. The link is shared by every element of one
// link region; the first of them to be destroyed deletes it, and the others then find it gone.
class TextWordElement : public TextElement
{
    Q_OBJECT
public:
    // Character classes.
    // A cell of the font size (UnicodeUtil::isWideCharacter): three UTF-8 bytes, U+0800 and up (CJK and others)
    // but the precomposed Latin and Greek letters.
    static constexpr int32_t kWideChar = 2;
    static constexpr int32_t kNarrowChar = 4; // measured: one or two UTF-8 bytes, or a precomposed letter

    TextWordElement() = default;
    ~TextWordElement() override;

    // A new element "-" with `style`, no link, class 0 and text kind 0: the hyphen the line builder adds where
    // it breaks a word. Owned by the caller.
    static TextWordElement* createHyphen(QTTextStyle* style);

    int32_t getKind() const override { return kWord; }
    QPointer<QTTextStyle> getTextStyle() const override { return style; }

    // Takes the 16-bit little-endian unit whose low byte is bytes[offset] and high byte bytes[offset + 1]:
    // U+00A0 becomes " " (class narrow); any other unit its UTF-8 form, class wide for a wide character (three
    // bytes, see kWideChar), else narrow.
    // Takes `link` and `style` (both may be null). REQUIRES: bytes[offset + 1] is readable.
    void setText(const char* bytes, int32_t offset, TextHyperlink* link, QTTextStyle* style);
    // The same for the character `codePoint` (up to U+10FFFF; a character beyond U+FFFF is four UTF-8 bytes and
    // narrow).
    void setCharacter(uint32_t codePoint, TextHyperlink* link, QTTextStyle* style);

    QPointer<TextHyperlink> link; // the link the character belongs to; null outside links
    QPointer<QTTextStyle> style; // the style in force; not owned
    std::string text; // UTF-8, one to four bytes
    int32_t charClass = 0;
    int32_t textKind = 0; // the control code of the innermost region that holds the character
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTWORDELEMENT_H
