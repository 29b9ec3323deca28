/*
 * Fills an ElementArea's position, element pointer and edges: the shorter init overloads forward
 * to the full one with zero for any edge not given.
 */
#include "qtreader/src/service/text/ElementArea.h"

ElementArea::~ElementArea() = default;

void ElementArea::init(int32_t blockIndex, int32_t paragraphIndex, int32_t elementIndex, TextElement* textElement,
                       int32_t leftEdge, int32_t rightEdge, int32_t topEdge, int32_t bottomEdge)
{
    setPosition(Position(blockIndex, paragraphIndex, elementIndex));
    element = textElement;
    left = leftEdge;
    right = rightEdge;
    top = topEdge;
    bottom = bottomEdge;
}

void ElementArea::init(const Position& position, TextElement* textElement)
{
    init(position, textElement, 0, 0);
}

void ElementArea::init(const Position& position, TextElement* textElement, int32_t leftEdge, int32_t rightEdge)
{
    // Top and bottom are always 0 here; the two-argument form also passes 0 for left and right.
    init(position.getBlockIndex(), position.getParagraphIndex(), position.getElementIndex(), textElement, leftEdge,
         rightEdge, 0, 0);
}

QPointer<QTTextStyle> ElementArea::getTextStyle() const
{
    // The guarded pointer becomes null once the TextElement is destroyed, which yields no style
    // instead of a dangling access.
    return element.isNull() ? QPointer<QTTextStyle>() : element->getTextStyle();
}
