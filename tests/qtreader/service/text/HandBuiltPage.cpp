/*
 * Builds test lines by hand rather than by layout. addLine turns each character of a string into
 * its own word element, with areas kCharWidth apart from left to right. addImage puts one image
 * element on a line of its own. Every area is put in its line, registered with the spread, and
 * points at an element kept in m_elements. The line itself passes to the page, so the elements
 * stay alive as long as this object, and the destructor clears the spread before they go.
 */
#include "tests/qtreader/service/text/HandBuiltPage.h"

#include <string>

#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// Distance from the baseline down to the bottom edge of every word area and of each text line.
constexpr int32_t kDescent = 4;

} // namespace

HandBuiltPage::HandBuiltPage(TextPagePair* pair)
    : m_pair(pair)
{ }

HandBuiltPage::~HandBuiltPage()
{
    // The areas of the spread point to the elements: clear the spread while they still exist.
    m_pair->clear();
}

QTTextStyle* HandBuiltPage::newStyle()
{
    // Each style lives on the heap behind a unique_ptr, so pointers handed out earlier stay valid
    // when the vector grows.
    m_styles.push_back(std::make_unique<QTTextStyle>());
    return m_styles.back().get();
}

TextHyperlink* HandBuiltPage::newLink()
{
    return new TextHyperlink(15, 0, 1);
}

TextLine* HandBuiltPage::addLine(TextPage* page, const QString& text, const Position& start, Place place,
                                 QTTextStyle* style, TextHyperlink* link, QTTextStyle* lineStyle)
{
    auto line = std::make_unique<TextLine>();
    line->style = lineStyle;
    line->top = place.top;
    line->baseline = place.baseline;
    // The line's height is stored as its bottom coordinate, not as a span: top 100 and baseline
    // 118 give 122, the same value as each area's bottom.
    line->height = place.baseline + kDescent;
    int32_t x = place.left;
    // Element indexes count up from the start position's, one per character: start element 2 and
    // "abc" give elements 2, 3 and 4.
    int32_t element = start.getElementIndex();
    for (const QChar character : text) {
        auto word = std::make_unique<TextWordElement>();
        // One QChar per element; a CJK character such as 中 becomes three UTF-8 bytes here and so
        // is marked wide below, while "a" is one byte.
        word->text = QString(character).toStdString();
        word->style = style;
        word->link = link;
        auto* area = new ElementArea;
        // Each area spans exactly kCharWidth pixels, and x advances by the same amount after it,
        // so neighbouring areas touch without a gap.
        area->init(start.getBlockIndex(), start.getParagraphIndex(), element++, word.get(), x, x + kCharWidth,
                   place.top, place.baseline + kDescent);
        area->baseline = place.baseline;
        area->wide = word->text.size() == 3;
        line->textElementAreaList.emplace_back(area);
        m_pair->registerArea(area);
        // Moving the unique_ptr keeps the element at the same address, so the raw pointer already
        // given to the area stays valid.
        m_elements.push_back(std::move(word));
        x += kCharWidth;
    }
    // The pointer is taken before the move, because after appendLine the local unique_ptr is
    // empty.
    TextLine* added = line.get();
    page->appendLine(std::move(line));
    return added;
}

TextLine* HandBuiltPage::addImage(TextPage* page, const std::string& archive, const std::string& entry,
                                  const Position& position, int32_t left, int32_t top, int32_t width, int32_t height)
{
    auto image = std::make_unique<TextImageElement>(archive, entry, nullptr, nullptr);
    auto line = std::make_unique<TextLine>();
    line->top = top;
    // The image line has its baseline and its height both at the image's bottom edge, top +
    // height.
    line->baseline = top + height;
    line->height = top + height;
    auto* area = new ElementArea;
    area->init(position, image.get(), left, left + width);
    // init is given only the horizontal edges here, so the vertical edges and the size are set
    // after it.
    area->top = top;
    area->bottom = top + height;
    area->areaWidth = width;
    area->areaHeight = height;
    line->textElementAreaList.emplace_back(area);
    m_pair->registerArea(area);
    m_elements.push_back(std::move(image));
    TextLine* added = line.get();
    page->appendLine(std::move(line));
    return added;
}

void HandBuiltPage::setRange(TextPage* page, const Position& start, const Position& end)
{
    page->startPosition.setPosition(start);
    page->endPosition.setPosition(end);
}
