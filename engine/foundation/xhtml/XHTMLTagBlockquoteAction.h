#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKQUOTEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKQUOTEACTION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLTagParagraphAction.h"
#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

class XHTMLParser;

// blockquote: a paragraph of kind 54, set in from both sides by kIndent em and set off from the text above and below
// by kSpace em, on each side where the book sets no margin of its own; the paragraphs inside it take the side
// margins, the first of them the top one, and the paragraph after a quotation of paragraphs the bottom one (as its
// top margin, unless its own is larger).
class XHTMLTagBlockquoteAction : public XHTMLTextModeTagAction
{
public:
    static constexpr double kIndent = 2.0;
    static constexpr double kSpace = 1.0;

    XHTMLTagBlockquoteAction()
        : m_paragraph(54)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
    void startDocument() override
    {
        m_open.clear();
        m_untracked = 0;
    }

private:
    // A quotation being read: the paragraph count after its own paragraph started, and its bottom margin.
    struct Open
    {
        int64_t paragraphs = 0;
        std::optional<TextStyleLength> below;
    };
    // Deeper quotations than this are read, but their bottom margins are not carried.
    static constexpr std::size_t kMaxOpen = 64;

    XHTMLTagParagraphAction m_paragraph;
    std::vector<Open> m_open; // innermost last
    std::size_t m_untracked = 0; // quotations open past kMaxOpen
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKQUOTEACTION_H
