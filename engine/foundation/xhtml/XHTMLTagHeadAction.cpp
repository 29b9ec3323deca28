#include "engine/foundation/xhtml/XHTMLTagHeadAction.h"

#include <memory>
#include <utility>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagHeadAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    static constexpr double kSizes[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0};
    const TextStyleLength readerSize {kind >= 31 && kind <= 36 ? kSizes[kind - 31] : 1.0, TextStyle::kUnitEm};
    // On the heading's own entry, so that what it encloses (a span, a link) takes the heading's size and weight. A
    // heading is bold unless its own style (its rules, its style attribute) sets a weight, and takes the reader's
    // size of its level unless its own style sets a font size (already made relative to the enclosing element's
    // when the element's entry was pushed).
    TextStyle* own = parser.topStyle();
    if (own != nullptr) {
        if (own->fontWeight() == 0) {
            own->setFontWeight(TextStyle::kFontWeightBolder);
        }
        // Merging a rule leaves a size of 0 where none was declared: that is no size.
        const TextStyleLength* size = own->getLength(TextStyle::kLengthFontSize);
        if (size == nullptr || size->value <= 0) {
            own->setLength(TextStyle::kLengthFontSize, readerSize);
        }
    }
    std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    if (own == nullptr) {
        style->setFontWeight(TextStyle::kFontWeightBolder);
        style->setLength(TextStyle::kLengthFontSize, readerSize);
    }
    // A heading's first line is not indented.
    unbufferedParagraphStart(parser, std::move(style), false);
}

void XHTMLTagHeadAction::doAtEnd(XHTMLParser& parser)
{
    unbufferedParagraphEnd(parser);
}
