#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGLINKACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGLINKACTION_H

#include "engine/foundation/xhtml/XHTMLGlobalTagAction.h"

// link: a linked style sheet (rel "stylesheet" and, when given, type "text/css", both in any ASCII case) whose
// selector map the book model's style sheet cache holds is put in force for the document. A sheet the cache
// lacks is ignored.
class XHTMLTagLinkAction : public XHTMLGlobalTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGLINKACTION_H
