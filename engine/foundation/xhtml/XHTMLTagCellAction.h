#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCELLACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCELLACTION_H

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// td and th: a table cell's text runs on in its row's paragraph (tr is a paragraph), set off from the text of
// the cells before it by one blank, whatever the script.
class XHTMLTagCellAction : public XHTMLTextModeTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCELLACTION_H
