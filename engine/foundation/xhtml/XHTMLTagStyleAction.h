#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSTYLEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSTYLEACTION_H

#include "engine/foundation/xhtml/XHTMLGlobalTagAction.h"

// style: collects the element's text (read state 1) and, at its end, parses it as CSS into a style map of the
// document (later style elements win over earlier ones). Its "@font-face" files are added to the book model's
// font-face map and the client side is asked to load the book's fonts; both happen under the book model's font
// mutex, because the two pagination directions do this at the same time. Afterwards the read state is what it
// was around the element: 2 inside the body, else 0.
class XHTMLTagStyleAction : public XHTMLGlobalTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSTYLEACTION_H
