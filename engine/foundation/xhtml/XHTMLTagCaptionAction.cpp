/*
 * Turns a caption into an unbuffered paragraph, centred unless its style aligns it, and counts
 * open captions of the outermost table.
 */
#include "engine/foundation/xhtml/XHTMLTagCaptionAction.h"

#include <memory>
#include <utility>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagCaptionAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    XHTMLParser::TableState& table = parser.getTableState();
    // Only captions of the outermost table are counted; a nested table's caption leaves the count
    // alone.
    if (table.depth == 1) {
        ++table.openCaptions; // the cols inside it name no column of the table
    }
    std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    if (style->textAlign() == 0) {
        style->setTextAlign(TextStyle::textAlignCode("center"));
    }
    unbufferedParagraphStart(parser, std::move(style));
}

void XHTMLTagCaptionAction::doAtEnd(XHTMLParser& parser)
{
    XHTMLParser::TableState& table = parser.getTableState();
    // The count never drops below zero, even on an unmatched end tag.
    if (table.depth == 1 && table.openCaptions > 0) {
        --table.openCaptions;
    }
    unbufferedParagraphEnd(parser);
}
