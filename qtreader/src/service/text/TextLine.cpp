/*
 * Clears and reads one laid-out line; the destructor goes through clear(), which resets the
 * paragraph, nextElement, spacing, list fields and direction flags and deletes the areas and table
 * row the line owns. getText() and lastArea() pass over areas deleted elsewhere, whose guarded
 * pointers then read as null.
 */
#include "qtreader/src/service/text/TextLine.h"

#include <string>

#include "qtreader/src/service/text/TextWordElement.h"

TextLine::TextLine(TextParagraphService* service)
    : paragraph(service)
{ }

TextLine::~TextLine()
{
    clear();
}

void TextLine::clear()
{
    paragraph = nullptr;
    nextElement = -1;
    spacingBelow = -1;
    listType = 0;
    markerStyle = nullptr;
    outerListType = 0;
    fartherListTypes = {0, 0};
    rightToLeft = false;
    reordered = false;
    for (const QPointer<ElementArea>& area : textElementAreaList) {
        // An area already deleted elsewhere gives null here, and deleting null does nothing.
        delete area.data();
    }
    textElementAreaList.clear();
    table.reset();
}

QString TextLine::getText() const
{
    std::string text;
    for (const QPointer<ElementArea>& area : textElementAreaList) {
        if (area.isNull() || area->element.isNull() || area->element->getKind() != TextElement::kWord) {
            continue;
        }
        text += static_cast<const TextWordElement*>(area->element.data())->text;
    }
    return QString::fromStdString(text);
}

QPointer<ElementArea> TextLine::lastArea() const
{
    for (auto area = textElementAreaList.rbegin(); area != textElementAreaList.rend(); ++area) {
        if (!area->isNull()) {
            return *area;
        }
    }
    return QPointer<ElementArea>();
}
