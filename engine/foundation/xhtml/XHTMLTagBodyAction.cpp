/*
 * Switches the parser into body reading at the start tag and back out at the end tag, merging the
 * body's style into the block's page style.
 */
#include "engine/foundation/xhtml/XHTMLTagBodyAction.h"

#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagBodyAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    parser.setReadState(XHTMLParser::kReadBody);
    parser.setInBody(true);
    // A pass that only counts leaves the book model's page style untouched.
    if (const TextStyle* bodyStyle = parser.countsOnly() ? nullptr : parser.topStyle()) {
        AbstractBookReader& reader = parser.getBookReader();
        reader.getBookModel()->mergePageStyle(reader.getBlockIndex(), *bodyStyle);
    }
    // With the paragraph marked closed, the first loose text in the body starts a paragraph of its
    // own.
    parser.setParagraphClosed(true);
    parser.breakTextRun();
}

void XHTMLTagBodyAction::doAtEnd(XHTMLParser& parser)
{
    // Text after the last closed paragraph (loose text, table cells) has nothing else to close it.
    parser.flushPendingText();
    // Pending anchors are placed after the flushed text and before the read state leaves the body.
    parser.placePendingAnchors();
    parser.setReadState(XHTMLParser::kReadOutside);
    parser.breakTextRun();
}
