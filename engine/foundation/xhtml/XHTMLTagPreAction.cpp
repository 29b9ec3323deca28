/*
 * Gives a pre element's own style the monospace face, no first-line indent and left alignment when
 * none is set, turns preformatted text on, and writes the element as a paragraph of kind 9.
 */
#include "engine/foundation/xhtml/XHTMLTagPreAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagPreAction::setMonospace(XHTMLParser& parser)
{
    if (TextStyle* own = parser.topStyle()) {
        own->setFontFamily(kMonospaceFamily);
    }
}

void XHTMLTagPreAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    if (TextStyle* own = parser.topStyle()) {
        own->setFontFamily(kMonospaceFamily);
        own->setLength(TextStyle::kLengthTextIndent, TextStyleLength {0.0, TextStyle::kUnitPx});
        // An alignment of 0 is replaced; any other the book chose is kept.
        if (own->textAlign() == 0) {
            own->setTextAlign(TextStyle::textAlignCode("left"));
        }
    }
    parser.setPreformatted(true);
    m_paragraph.doAtStart(parser, attributes);
}

void XHTMLTagPreAction::doAtEnd(XHTMLParser& parser)
{
    parser.setPreformatted(false);
    m_paragraph.doAtEnd(parser);
}
