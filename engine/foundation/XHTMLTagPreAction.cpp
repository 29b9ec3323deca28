/*
 * Wraps a paragraph action: the parser's preformatted flag is switched on before the paragraph
 * opens and off before it closes.
 */
#include "engine/foundation/XHTMLTagPreAction.h"

#include "engine/foundation/XHTMLParser.h"

void XHTMLTagPreAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    parser.setPreformatted(true);
    m_paragraph.doAtStart(parser, attributes);
}

void XHTMLTagPreAction::doAtEnd(XHTMLParser& parser)
{
    parser.setPreformatted(false);
    m_paragraph.doAtEnd(parser);
}
