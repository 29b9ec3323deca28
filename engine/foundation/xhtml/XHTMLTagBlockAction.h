#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// Block elements that are no paragraph of their own (section, article, aside, dl, dt, dd, figure, nav, ...): the
// paragraph open at their start and at their end is ended, so what they hold, and what follows them, starts a
// paragraph of its own (an anonymous one for bare text, see XHTMLParser::beginContent()). An element that only
// wraps other blocks adds no paragraph. A term (dt) is bold and a definition (dd) indented by 2 em unless the
// book's CSS sets the weight or the left margin. Inside a list item the buffered paragraph is ended instead.
class XHTMLTagBlockAction : public XHTMLTagParagraphBaseAction
{
public:
    enum class Role { Plain, Term, Definition };

    explicit XHTMLTagBlockAction(Role role)
        : XHTMLTagParagraphBaseAction(51)
        , m_role(role)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    static void endOpenParagraph(XHTMLParser& parser);

    const Role m_role;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKACTION_H
