#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPARAGRAPHBASEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPARAGRAPHBASEACTION_H

#include <cstdint>
#include <memory>

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

class TextStyle;

// Base of the actions whose element is a paragraph of a text kind of its own (p, div, headings, hr, caption,
// li, ...), with the paragraph start and end steps they share.
class XHTMLTagParagraphBaseAction : public XHTMLTextModeTagAction
{
public:
    explicit XHTMLTagParagraphBaseAction(int32_t textKind)
        : kind(textKind)
    { }

    int32_t getKind() const { return kind; }

protected:
    // Ends the open paragraph (its pending text goes to the page estimation first) and starts one of `kind`.
    // Inside a table cell it only breaks the cell's line.
    static void paragraphStart(XHTMLParser& parser, int32_t kind);
    // Ends the open paragraph; inside a table cell it only writes the pending text.
    static void paragraphEnd(XHTMLParser& parser);
    // Inside a table cell: what follows starts a new line of the cell (a region of kind 51 the page layout breaks
    // the cell's line at).
    static void breakCellLine(XHTMLParser& parser);
    // A paragraph that is never buffered (heading, caption) inside a list item: the item stops collecting until
    // the paragraph ends, so the paragraph keeps its own text.
    static void suspendItem(XHTMLParser& parser);
    static void resumeItem(XHTMLParser& parser);

    // The start of a paragraph that is never buffered: suspends the list item, starts a paragraph of this
    // action's kind and applies `style` to the paragraph (its first line indented as
    // XHTMLParser::addParagraphStyle says).
    void unbufferedParagraphStart(XHTMLParser& parser, std::unique_ptr<TextStyle> style,
                                  bool indentFirstLine = true) const;
    // Its end: ends the paragraph and lets the list item collect again.
    static void unbufferedParagraphEnd(XHTMLParser& parser);

    const int32_t kind;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPARAGRAPHBASEACTION_H
