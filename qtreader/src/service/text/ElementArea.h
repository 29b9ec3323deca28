#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_ELEMENTAREA_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_ELEMENTAREA_H

#include <cstdint>

#include <QObject>
#include <QPointer>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextElement.h"

// One element placed on a page: its position in the book (block, paragraph, element), the element itself and
// the rectangle it occupies. Coordinates are whole pixels of the reading area (both pages of a spread side by
// side); the line builder sets them relative to the text area and the arrangement moves them to the screen.
//
// Ownership: the line (or the table cell) that holds the area owns it; everything else (the spread's area map,
// the neighbours' links, the overlays) refers to it through guarded pointers. The element is not owned (its
// paragraph owns it), except for a hyphen the line builder adds, which the area owns as its child object.
// Thread-safety: none; used under the reading core's lock.
class ElementArea : public QObject, public Position
{
    Q_OBJECT
public:
    ElementArea() = default;
    ~ElementArea() override;

    // Sets the position, the element and the four edges.
    void init(int32_t blockIndex, int32_t paragraphIndex, int32_t elementIndex, TextElement* element, int32_t left,
              int32_t right, int32_t top, int32_t bottom);
    // The same with 0 for the edges that are not given.
    void init(const Position& position, TextElement* element);
    void init(const Position& position, TextElement* element, int32_t left, int32_t right);

    // The element's style; null when the element has none or is gone.
    QPointer<QTTextStyle> getTextStyle() const;

    // The neighbouring word areas of the same paragraph in reading order, across lines and pages.
    QPointer<ElementArea> previousArea;
    QPointer<ElementArea> nextArea;
    int32_t left = 0;
    int32_t right = 0; // the x just after the element
    int32_t baseline = 0; // where the element's text is drawn
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t areaWidth = 0; // an image's measured size
    int32_t areaHeight = 0;
    // Copies of the line's values, taken when the page is arranged.
    int32_t lineTextTop = 0;
    int32_t lineBaseline = 0;
    int32_t lineBottom = 0;
    int32_t lineTop = 0;
    QPointer<TextElement> element;
    bool wide = false; // a wide (CJK) character
    bool latinFace = false; // a word set in the Latin face of the reading pair (ScriptFaceRule)
    // A closing mark that hangs past the end of its line (into the page's margin) because nothing else kept it
    // from starting the next one: it follows the line's last character and takes no part in its alignment.
    bool hanging = false;
    // A word measured after the character before it: the kerning between the two (negative when the font tucks
    // them together, positive when it sets them apart), which moves its glyph that much to the left (right) of
    // `left`, so that the room the kerning takes stands between the two glyphs.
    int8_t kerning = 0;
    // The element stands in a run read right to left (an odd level of BidiOrder): its place on the line was
    // mirrored with its run's, and a bracket shows as its mirror image.
    bool rightToLeft = false;
    uint8_t stressMark = 0; // set for background highlights and notes when they are attached to the page
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_ELEMENTAREA_H
