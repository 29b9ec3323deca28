/*
 * Owns the style it creates and deletes it if still alive.
 */
#include "qtreader/src/service/text/TextStyleElement.h"

TextStyleElement::TextStyleElement()
    : style(new QTTextStyle)
{ }

TextStyleElement::~TextStyleElement()
{
    delete style.data();
}
