#include "engine/foundation/xhtml/XHTMLTagPreAction.h"

#include "engine/foundation/xhtml/XHTMLParser.h"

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
