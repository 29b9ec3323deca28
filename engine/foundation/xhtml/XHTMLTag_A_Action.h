#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAG_A_ACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAG_A_ACTION_H

#include <string>

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// a (kind 53): with an href, a hyperlink run carrying the attributes 1 (block),
// 2 (link number in the block) and 3 (link type: 37 for "http://", "https://", "ftp://" and "mailto:"
// references, exact case, else 15), coloured "#034fcd" unless the CSS gives a colour. The link's target is
// entered in the book model's link targets of the block: an external href as written, an internal one as the
// member path of the file it names plus its fragment, percent-decoded. An a without href is ordinary text.
class XHTMLTag_A_Action : public XHTMLTextModeTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // The target of an internal href written in the current document (exposed for tests).
    static std::string internalTarget(const XHTMLParser& parser, const std::string& href);

private:
    // Steps that may throw; returns the link type to remember for the element's end (-1: nothing to end).
    int32_t startLink(XHTMLParser& parser, const std::string& href, int32_t linkType);
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAG_A_ACTION_H
