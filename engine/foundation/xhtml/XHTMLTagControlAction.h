#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCONTROLACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCONTROLACTION_H

#include <cstdint>

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// Base of the inline actions: the element is a run of its own text kind with the current style. Inside a list
// item the run is buffered instead.
class XHTMLTagControlAction : public XHTMLTextModeTagAction
{
public:
    explicit XHTMLTagControlAction(int32_t textKind)
        : kind(textKind)
    { }

    int32_t getKind() const { return kind; }

protected:
    // Starts a run of `kind` styled with the current style.
    static void startInline(XHTMLParser& parser, int32_t kind);
    // Ends the run of `kind`.
    static void endInline(XHTMLParser& parser, int32_t kind);

    const int32_t kind;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCONTROLACTION_H
