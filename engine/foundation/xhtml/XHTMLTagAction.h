#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGACTION_H

#include <cstdint>

class XHTMLParser;

// What one XHTML tag means for the book. The XHTML parser keeps one action per tag name and calls doAtStart()
// after it has pushed the element's style entry and doAtEnd() after it has popped it, each only when
// isEnabled() allows it in the parser's read state. One action serves every element of its tag.
// Thread-safety: belongs to its parser's thread. Actions do not throw out of doAtStart()/doAtEnd() on
// purpose; the parser still catches whatever escapes.
class XHTMLTagAction
{
public:
    XHTMLTagAction() = default;
    virtual ~XHTMLTagAction() = default;
    XHTMLTagAction(const XHTMLTagAction&) = delete;
    XHTMLTagAction& operator=(const XHTMLTagAction&) = delete;

    // `attributes`: expat's list (name, value, ..., null).
    virtual void doAtStart(XHTMLParser& parser, const char** attributes) = 0;
    virtual void doAtEnd(XHTMLParser& parser) = 0;
    // `readState`: 0 outside the body, 1 in a style element, 2 inside the body.
    virtual bool isEnabled(int32_t readState) const = 0;
    // A new document starts: what an earlier one left open (it may have been cut short or malformed) is gone.
    virtual void startDocument() { }
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGACTION_H
