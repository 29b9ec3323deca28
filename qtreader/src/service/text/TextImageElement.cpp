/*
 * Builds an image element that owns its link.
 */
#include "qtreader/src/service/text/TextImageElement.h"

TextImageElement::TextImageElement(const std::string& archivePath, const std::string& entryName, TextHyperlink* link,
                                   QTTextStyle* style)
    : link(link)
    , style(style)
    , entryName(entryName)
    , archivePath(archivePath)
{ }

TextImageElement::~TextImageElement()
{
    // A null link is allowed: deleting null does nothing.
    delete link.data();
}
