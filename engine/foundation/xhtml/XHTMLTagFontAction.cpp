/*
 * Handles the font element: non-empty size, color and face attributes overwrite the element's own
 * stack style, then an inline run opens with that style.
 */
#include "engine/foundation/xhtml/XHTMLTagFontAction.h"

#include <cstdlib>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

namespace {

// Only the leading integer counts: "5" and "+5px" give 1.3 and "+1" reads as 1, giving 0.7, while
// "4", "0" or text with no digits fall to 1.0.
double fontSizeFactor(const char* size)
{
    switch (std::strtol(size, nullptr, 10)) {
    case 1:
        return 0.7;
    case 2:
        return 0.8;
    case 3:
        return 0.9;
    case 5:
        return 1.3;
    case 6:
        return 1.5;
    case 7:
        return 1.8;
    default:
        return 1.0;
    }
}

} // namespace

void XHTMLTagFontAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    // Without a stack entry the attributes are ignored, but the run still starts.
    if (TextStyle* style = parser.topStyle()) {
        const char* size = XMLParser::attributeValue(attributes, "size");
        if (size != nullptr && *size != '\0') {
            style->setLength(TextStyle::kLengthFontSize, TextStyleLength {fontSizeFactor(size), TextStyle::kUnitEm});
        }
        const char* colour = XMLParser::attributeValue(attributes, "color");
        if (colour != nullptr && *colour != '\0') {
            style->setColour(colour);
        }
        const char* face = XMLParser::attributeValue(attributes, "face");
        if (face != nullptr && *face != '\0') {
            style->setFontFamily(face);
        }
    }
    startInline(parser, kind);
}

void XHTMLTagFontAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
