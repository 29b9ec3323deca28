#include "engine/foundation/xhtml/XHTMLTagHeadAction.h"

#include <memory>
#include <utility>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagHeadAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    static constexpr double kSizes[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0};
    const double size = kind >= 31 && kind <= 36 ? kSizes[kind - 31] : 1.0;
    // On the heading's own entry, so that what it encloses (a span, a link) takes the heading's size and weight.
    if (TextStyle* own = parser.topStyle()) {
        own->setFontWeight(TextStyle::fontWeightCode("bolder"));
        own->setLength(TextStyle::kLengthFontSize, TextStyleLength {size, TextStyle::kUnitEm});
    }
    std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    style->setFontWeight(TextStyle::fontWeightCode("bolder"));
    style->setLength(TextStyle::kLengthFontSize, TextStyleLength {size, TextStyle::kUnitEm});
    // A heading's first line is not indented.
    unbufferedParagraphStart(parser, std::move(style), false);
}

void XHTMLTagHeadAction::doAtEnd(XHTMLParser& parser)
{
    unbufferedParagraphEnd(parser);
}
