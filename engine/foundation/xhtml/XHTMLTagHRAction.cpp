/*
 * Draws a horizontal rule as a styled paragraph: it fills in the height, font size, borders and
 * background the CSS leaves unset, then hands the style to the parser as the paragraph's style.
 */
#include "engine/foundation/xhtml/XHTMLTagHRAction.h"

#include <memory>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagHRAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    paragraphStart(parser, kind);
    std::unique_ptr<TextStyle> style = parser.currentTextStyle();

    const TextStyleLength* height = style->getLength(TextStyle::kLengthHeight);
    // A height of 0 with unit -1 counts as unset, like a missing one, and becomes 2 px.
    if (height == nullptr || (height->value == 0 && height->unit == -1)) {
        style->setLength(TextStyle::kLengthHeight, TextStyleLength {2.0, TextStyle::kUnitPx});
    }
    // The height is copied out before the font size is set from it, so the font size ends equal to
    // the height, for example 2 px.
    const TextStyleLength heightCopy = *style->getLength(TextStyle::kLengthHeight);
    style->setLength(TextStyle::kLengthFontSize, heightCopy);

    // The loop walks the ids from the left to the bottom border width, and a missing or
    // non-positive width becomes 1 px.
    for (int32_t id = TextStyle::kLengthBorderLeftWidth; id <= TextStyle::kLengthBorderBottomWidth; ++id) {
        const TextStyleLength* width = style->getLength(id);
        if (width == nullptr || width->value <= 0) {
            style->setLength(id, TextStyleLength {1.0, TextStyle::kUnitPx});
        }
    }
    for (const TextStyle::BorderSide side : {TextStyle::BorderSide::Left, TextStyle::BorderSide::Top,
                                             TextStyle::BorderSide::Right, TextStyle::BorderSide::Bottom}) {
        if (style->borderStyle(side) == 0) {
            style->setBorderStyle(side, TextStyle::borderStyleCode("solid"));
        }
        if (style->borderColour(side).empty()) {
            style->setBorderColour(side, "#000000");
        }
    }
    style->setBackgroundColour(style->colour().empty() ? std::string("grey") : style->colour());
    parser.addParagraphStyle(std::move(style));
}

void XHTMLTagHRAction::doAtEnd(XHTMLParser& parser)
{
    paragraphEnd(parser);
}
