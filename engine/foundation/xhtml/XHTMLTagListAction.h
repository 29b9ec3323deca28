#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGLISTACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGLISTACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// ol (kind 60) and ul (61): opens a list (a counter from its "start" attribute, its kind and "type" attribute,
// and a buffer for its items) and closes it again. An ol with a "reversed" attribute counts down, from its start
// value or else from the number of its items (ListItemScanner counts them ahead). A list inside a list item first
// writes what the item held so far (numbered, with the enclosing list's marker); after the nested list the rest of
// the item is buffered again, and written without a number or marker of its own when the item was numbered before
// the list. An item that shows nothing before the list nested in it (blocks still open around the list, a div
// wrapping it, show nothing) is numbered when that list starts: the nested list's first item written, whose first
// line is the item's first shown line, carries the item's marker and number as its outer marker (drawn one level
// further left, and so on up a chain of such items); an empty nested list leaves the item to be numbered by what
// follows it. The kind itself is never written.
class XHTMLTagListAction : public XHTMLTagControlAction
{
public:
    explicit XHTMLTagListAction(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGLISTACTION_H
