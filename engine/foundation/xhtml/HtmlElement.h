#ifndef READCORE_ENGINE_FOUNDATION_XHTML_HTMLELEMENT_H
#define READCORE_ENGINE_FOUNDATION_XHTML_HTMLELEMENT_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/foundation/text/TextStyle.h"

// One buffered piece of a list item's content. While an li is read, its content is kept as a list of these and
// replayed onto the book reader when the item ends (XHTMLParser::flushElements), once its marker and number
// are known. A plain value, movable, owned by the list that holds it; it owns its style.
struct HtmlElement
{
    // Element types.
    static constexpr int32_t kParagraphStart = 0;
    static constexpr int32_t kParagraphEnd = 1;
    static constexpr int32_t kInlinePiece = 2;
    static constexpr int32_t kInlineEnd = 3;

    HtmlElement() = default;
    HtmlElement(int32_t elementType, int32_t textKind, std::unique_ptr<TextStyle> elementStyle)
        : type(elementType)
        , kind(textKind)
        , style(std::move(elementStyle))
    { }

    int32_t type = kInlinePiece;
    // The kind of a paragraph end that a block starting or ending inside a still open element wrote: the element
    // is not ended by it (so an item holding only such ends and the starts of open elements shows nothing yet).
    static constexpr int32_t kSplitEnd = -2;

    int32_t kind = -1; // text kind; -1 when not set
    std::unique_ptr<TextStyle> style; // may be null
    std::map<int32_t, int32_t> attributes; // links only: 1 block, 2 link number, 3 link type
    std::string data; // text
    std::string imageArchive; // images only: the archive's path
    std::string imageMember; // images only: the member's path
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_HTMLELEMENT_H
