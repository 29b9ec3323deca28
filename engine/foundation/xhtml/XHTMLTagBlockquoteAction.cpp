#include "engine/foundation/xhtml/XHTMLTagBlockquoteAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagBlockquoteAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    if (TextStyle* own = parser.topStyle()) {
        for (const int32_t side : {TextStyle::kLengthMarginLeft, TextStyle::kLengthMarginRight}) {
            own->insertLength(side, TextStyleLength {kIndent, TextStyle::kUnitEm});
        }
    }
    m_paragraph.doAtStart(parser, attributes);
}

void XHTMLTagBlockquoteAction::doAtEnd(XHTMLParser& parser)
{
    m_paragraph.doAtEnd(parser);
}
