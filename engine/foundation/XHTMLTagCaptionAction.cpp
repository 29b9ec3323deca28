/*
 * Opens a paragraph with the parser's current text style. The start suspends the item, starts the
 * paragraph, records the anchor attributes, then adds the style; the end closes the paragraph and
 * resumes the item.
 */
#include "engine/foundation/XHTMLTagCaptionAction.h"

#include <memory>

#include "engine/foundation/TextStyle.h"
#include "engine/foundation/XHTMLParser.h"

void XHTMLTagCaptionAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    // Only an alignment code of 0 is replaced by the centre code; any other alignment is kept.
    if (style->textAlign() == 0) {
        style->setTextAlign(TextStyle::textAlignCode("center"));
    }
    suspendItem(parser);
    paragraphStart(parser, kind);
    parser.recordAnchor(attributes);
    parser.addParagraphStyle(std::move(style));
}

void XHTMLTagCaptionAction::doAtEnd(XHTMLParser& parser)
{
    paragraphEnd(parser);
    resumeItem(parser);
}
