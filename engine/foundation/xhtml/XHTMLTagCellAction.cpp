#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagCellAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    parser.startTableCell();
}

void XHTMLTagCellAction::doAtEnd(XHTMLParser& /*parser*/) { }
