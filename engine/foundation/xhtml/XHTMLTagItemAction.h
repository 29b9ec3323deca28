#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGITEMACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGITEMACTION_H

#include <cstddef>
#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// li (kind 65, never written itself): the item's content is buffered while it is read and written when it ends,
// its first paragraph carrying the list marker and the item's number, every paragraph indented by 2 em per
// list level. A "value" attribute gives the item its number; the items after it count on from there. An li outside any
// list (or directly inside such an li) is an unordered item at level 1 of a list of its own; a second one first writes
// what the first held so far.
class XHTMLTagItemAction : public XHTMLTagParagraphBaseAction
{
public:
    explicit XHTMLTagItemAction(int32_t textKind)
        : XHTMLTagParagraphBaseAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // The end of the item being buffered: numbers it, sets its marker and margins, and writes it. `above`: see
    // markerCode().
    static void endItem(XHTMLParser& parser, std::size_t above = 0);

    // A table starts inside the item being buffered: the item is counted, what it holds so far is written (with
    // its marker), and the item stops buffering; what follows the table is written without a number or marker.
    // True when the item was counted now and nothing of it shows yet (its marker has no text to stand by; the
    // starts of blocks still open around the table, and empty blocks closed before it, are dropped, not written,
    // but for the closed ones that draw a box, written at the item's indent without the marker): the table then
    // carries the marker.
    static bool interruptItem(XHTMLParser& parser);

    // The list-style-type code of the item ending now (see the class comment); `above` style entries stand over
    // the list element's (0 at the item's end, whose entry is gone).
    static int32_t markerCode(XHTMLParser& parser, std::size_t above = 0);

    // The first paragraph of an item (or the table standing for it) that is the first line shown of the item one
    // level up, which showed nothing before the list nested in it, takes that item's marker and number as its
    // outer marker (see XHTMLParser::ListState::outerMarkers).
    static void takeOuterMarker(XHTMLParser& parser, TextStyle& style);

    // Inside an item (an element in an li): the style entries from the nearest li up, which stand over the list
    // element's; 1 when no li is open.
    static std::size_t entriesOverList(XHTMLParser& parser);

    // Whether buffered item content would be written (with the item's marker and number) if the item ended now.
    static bool holdsContent(const std::vector<HtmlElement>* elements);

    // Whether buffered item content shows anything: text, an image or a link, or a paragraph its element ended.
    // Only the starts of blocks still open (wrappers around what follows) show nothing.
    static bool showsContent(const std::vector<HtmlElement>* elements);

    // Whether buffered item content holds nothing but blocks, open or closed, with no text, image or link in any:
    // written, they would make only empty paragraphs.
    static bool holdsOnlyEmptyBlocks(const std::vector<HtmlElement>* elements);

    // Of buffered item content that holds only empty blocks, writes the blocks closed before what follows that draw
    // a box (a border or a background) at the item's indent, with neither the item's marker nor its number: they
    // show, but no text of the item does.
    static void writeBoxedEmptyBlocks(XHTMLParser& parser, std::vector<HtmlElement>* elements);

    // An integer attribute (an li's value, an ol's start): leading white space, a sign and decimal digits, the
    // rest ignored; kept within the int32 range. False (and `*value` unchanged) when there is no digit.
    static bool readInteger(const char* text, int32_t* value);
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGITEMACTION_H
