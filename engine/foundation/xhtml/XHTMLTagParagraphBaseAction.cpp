/*
 * Writes paragraph starts and ends through the book reader. Outside tables, a start ends the open
 * paragraph and begins another. Inside a table cell, a start only breaks the cell's line and an
 * end only flushes pending text. A suspend and resume pair, kept on a stack, lets a paragraph that
 * is never buffered leave a collecting list item and restore its collecting state when it ends.
 */
#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

#include <utility>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

namespace {

// The kind of the region that breaks a table cell's line: the page layout breaks it at a paragraph's code.
constexpr int32_t kCellLineKind = 51;

} // namespace

void XHTMLTagParagraphBaseAction::breakCellLine(XHTMLParser& parser)
{
    AbstractBookReader& reader = parser.getBookReader();
    // Pending text is passed on and flushed before the empty region, so it stands in the line
    // before the break.
    reader.passDataToParser();
    reader.flushData();
    reader.startTextType(kCellLineKind);
    reader.endTextType(kCellLineKind);
    parser.breakTextRun();
}

void XHTMLTagParagraphBaseAction::paragraphStart(XHTMLParser& parser, int32_t paragraphKind)
{
    if (parser.inTableCell()) {
        breakCellLine(parser);
        return;
    }
    // A block that starts inside a table row but outside its cells ends the row.
    parser.getTableState().rowOpen = false;
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    reader.endParagraph();
    reader.beginParagraph(paragraphKind);
    parser.setParagraphClosed(false);
    reader.startTextType(paragraphKind);
    parser.breakTextRun();
}

void XHTMLTagParagraphBaseAction::paragraphEnd(XHTMLParser& parser)
{
    AbstractBookReader& reader = parser.getBookReader();
    if (parser.inTableCell()) {
        reader.passDataToParser();
        reader.flushData();
        parser.breakTextRun();
        return;
    }
    reader.passDataToParser();
    reader.endParagraph();
    parser.setParagraphClosed(true);
    parser.breakTextRun();
}

void XHTMLTagParagraphBaseAction::suspendItem(XHTMLParser& parser)
{
    XHTMLParser::ListState& list = parser.getListState();
    // The stack keeps nesting. An inner suspend inside an outer one pushes false, so only the
    // outermost resume turns collecting back on.
    list.suspendedItems.push_back(list.collecting);
    list.collecting = false;
}

void XHTMLTagParagraphBaseAction::resumeItem(XHTMLParser& parser)
{
    XHTMLParser::ListState& list = parser.getListState();
    // A resume with no suspend before it does nothing.
    if (list.suspendedItems.empty()) {
        return;
    }
    if (list.suspendedItems.back()) {
        list.collecting = true;
    }
    list.suspendedItems.pop_back();
}

void XHTMLTagParagraphBaseAction::unbufferedParagraphStart(XHTMLParser& parser, std::unique_ptr<TextStyle> style,
                                                           bool indentFirstLine) const
{
    suspendItem(parser);
    paragraphStart(parser, kind);
    parser.addParagraphStyle(std::move(style), indentFirstLine);
}

void XHTMLTagParagraphBaseAction::unbufferedParagraphEnd(XHTMLParser& parser)
{
    paragraphEnd(parser);
    resumeItem(parser);
}
