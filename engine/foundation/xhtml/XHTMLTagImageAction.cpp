#include "engine/foundation/xhtml/XHTMLTagImageAction.h"

#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

namespace {

const char* const kTag = "XHTMLTagImageAction";

bool isAuto(const TextStyleLength* length)
{
    return length != nullptr && length->value == TextStyle::kAutoValue && length->unit == TextStyle::kUnitPx;
}

bool isPositive(const TextStyleLength* length)
{
    return length != nullptr && length->value > 0;
}

// The size rules between the width, the height and the line height.
void settleSize(TextStyle& style, int32_t textSize)
{
    const TextStyleLength* height = style.getLength(TextStyle::kLengthHeight);
    const TextStyleLength* lineHeight = style.getLength(TextStyle::kLengthLineHeight);
    if (height != nullptr && lineHeight != nullptr && height->unit == lineHeight->unit
        && lineHeight->value > height->value) {
        const TextStyleLength taller = *lineHeight;
        style.setLength(TextStyle::kLengthHeight, taller);
    }
    height = style.getLength(TextStyle::kLengthHeight);
    if (isAuto(style.getLength(TextStyle::kLengthWidth)) && isPositive(height)) {
        const TextStyleLength copy = *height;
        style.setLength(TextStyle::kLengthWidth, copy);
    }
    const TextStyleLength* width = style.getLength(TextStyle::kLengthWidth);
    if (isPositive(width) && width->unit == TextStyle::kUnitPx && width->value < textSize) {
        style.setLength(TextStyle::kLengthWidth, TextStyleLength {static_cast<double>(textSize), TextStyle::kUnitPx});
    }
    width = style.getLength(TextStyle::kLengthWidth);
    if (isAuto(style.getLength(TextStyle::kLengthHeight)) && isPositive(width)) {
        const TextStyleLength copy = *width;
        style.setLength(TextStyle::kLengthHeight, copy);
    }
}

} // namespace

void XHTMLTagImageAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    bool buffered = false;
    const char* reference = XMLParser::attributeValue(attributes, "src");
    if (reference == nullptr && m_drawingImage) {
        // A drawing's picture is named by its href; older drawings name it by XLink's, which counts only without.
        reference = XMLParser::attributeValue(attributes, "href");
    }
    if (reference == nullptr) {
        reference = XMLParser::attributeValue(attributes, "xlink:href");
    }
    if (reference != nullptr) {
        try {
            buffered = addImage(parser, reference, attributes);
        } catch (const std::exception& e) {
            parser.getLogger()->error(kTag, std::string("doAtStart exception what : ") + e.what());
        }
    }
    parser.getListState().bufferedImages.push_back(buffered);
}

bool XHTMLTagImageAction::addImage(XHTMLParser& parser, const char* reference, const char** attributes) const
{
    const std::string decoded = urlDecode(reference);
    const std::string archiveMark = parser.getFilePrefix() + decoded;
    const std::string path = resolveRelativePath(parser.getDocumentDirectory(), decoded);
    File file(path);
    if (!file.exists()) {
        return false;
    }
    if (archiveNestingDepth(archiveMark) == 0) {
        parser.getLogger()->debug(kTag, "index < 0");
        return false;
    }

    AbstractBookReader& reader = parser.getBookReader();
    std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    // The effective style carries positive lengths only; the image's own "auto" sides count too.
    if (const TextStyle* own = parser.topStyle()) {
        for (const int32_t id : {TextStyle::kLengthWidth, TextStyle::kLengthHeight}) {
            const TextStyleLength* length = own->getLength(id);
            if (isAuto(length)) {
                style->insertLength(id, *length);
            }
        }
    }
    if (const char* width = XMLParser::attributeValue(attributes, "width")) {
        style->insertLength(TextStyle::kLengthWidth, TextStyle::parseLength(width));
    }
    if (const char* height = XMLParser::attributeValue(attributes, "height")) {
        style->insertLength(TextStyle::kLengthHeight, TextStyle::parseLength(height));
    }
    if (const XHTMLParser::SvgBox* box = m_drawingImage ? parser.svgBox() : nullptr) {
        // A picture of a drawing is sized in the drawing's box: its lengths are in the box's units (a share of a
        // side a share of the box's), which the drawing stretches over the pixels of the page, the picture then
        // fitted into the column like any other.
        for (const auto& [id, side, scale] : {std::make_tuple(TextStyle::kLengthWidth, box->width, box->scaleX),
                                              std::make_tuple(TextStyle::kLengthHeight, box->height, box->scaleY)}) {
            const TextStyleLength* length = style->getLength(id);
            if (length == nullptr || !(length->value > 0)) {
                continue;
            }
            if (length->unit == TextStyle::kUnitPercent) {
                style->setLength(id, TextStyleLength {length->value / 100.0 * side * scale, TextStyle::kUnitPx});
            } else if (length->unit == TextStyle::kUnitPx && scale != 1.0) {
                style->setLength(id, TextStyleLength {length->value * scale, TextStyle::kUnitPx});
            }
        }
    }
    settleSize(*style, reader.getTextSize());

    const std::string archive = physicalFilePath(archiveMark);
    const std::string& member = file.name();

    XHTMLParser::ListState& list = parser.getListState();
    std::vector<HtmlElement>* elements = list.collecting ? list.currentElements() : nullptr;
    if (elements != nullptr) {
        // An item that begins with an image begins with a paragraph all the same: it carries the marker.
        if (elements->empty()) {
            elements->emplace_back(HtmlElement::kParagraphStart, 51, parser.currentTextStyle());
        }
        HtmlElement image(HtmlElement::kInlinePiece, 10, std::move(style));
        image.imageArchive = archive;
        image.imageMember = member;
        elements->push_back(std::move(image));
        return true;
    }
    if (parser.isParagraphClosed()) {
        // Text after the closed paragraph would be dropped by the new paragraph: it is written first.
        parser.flushPendingText();
        if (parser.isLooseParagraph()) {
            // The paragraph a picture before began for loose content ends here: each picture outside a paragraph
            // is a paragraph of its own, ended before the next one begins, as any paragraph is.
            reader.endParagraph();
        }
        reader.beginParagraph(10);
        reader.startTextType(10);
        parser.setLooseParagraph();
    }
    parser.placePendingAnchors();
    reader.passDataToParser();
    reader.flushData();
    reader.addStyle(*style, true);
    static_cast<void>(reader.addImage(archive, member, *style, -1, -1));
    return false;
}

void XHTMLTagImageAction::doAtEnd(XHTMLParser& parser)
{
    XHTMLParser::ListState& list = parser.getListState();
    if (list.bufferedImages.empty()) {
        return;
    }
    const bool buffered = list.bufferedImages.back();
    list.bufferedImages.pop_back();
    // Only the end of an image that buffered an element: an end of nothing would stand where the item's
    // paragraph should start.
    if (buffered) {
        static_cast<void>(parser.addEndElement(HtmlElement::kInlineEnd));
    }
}
