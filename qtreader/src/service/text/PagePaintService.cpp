#include "qtreader/src/service/text/PagePaintService.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QThread>
#if defined(__linux__)
#include <sched.h>
#endif

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/base/BidiOrder.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/text/ScriptFaceRule.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/common/src/ui/PixmapService.h"
#include "qtreader/src/chars/CharTable.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/TextAheadQueue.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextPageService.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextTableCell.h"
#include "qtreader/src/service/text/TextWidthCache.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// Whether `character` (one UTF-8 character of three bytes) is CJK text: Han, kana, Hangul, bopomofo, CJK
// punctuation and symbols, full-width forms. Other wide characters (arrows, mathematical symbols, Thai, Devanagari)
// are not.
bool isCjkCharacter(const std::string& character)
{
    if (character.size() != 3 || (static_cast<unsigned char>(character[0]) & 0xF0) != 0xE0) {
        return false;
    }
    const uint32_t code = (uint32_t(static_cast<unsigned char>(character[0]) & 0x0F) << 12)
        | (uint32_t(static_cast<unsigned char>(character[1]) & 0x3F) << 6)
        | (static_cast<unsigned char>(character[2]) & 0x3F);
    static constexpr uint32_t kCjkRanges[][2] = {
        {0x1100, 0x11FF}, // Hangul jamo
        {0x2E80, 0x9FFF}, // radicals, CJK punctuation, kana, bopomofo, Hangul jamo, enclosed CJK, ideographs
        {0xA960, 0xA97F}, // Hangul jamo extended A
        {0xAC00, 0xD7FF}, // Hangul syllables, jamo extended B
        {0xF900, 0xFAFF}, // compatibility ideographs
        {0xFE10, 0xFE1F}, // vertical forms
        {0xFE30, 0xFE6F}, // compatibility and small forms
        {0xFF00, 0xFFEF}, // half-width and full-width forms
    };
    for (const auto& range : kCjkRanges) {
        if (code >= range[0] && code <= range[1]) {
            return true;
        }
    }
    return false;
}

// The code of `text` when it is exactly one well-formed UTF-8 character (no overlong form, no surrogate, at most
// U+10FFFF; NUL excluded); 0 otherwise.
uint32_t codeOfOneCharacter(const std::string& text)
{
    bool valid = false;
    if (text.empty() || UnicodeUtil::utf8SequenceLength(text, 0, &valid) != text.size() || !valid) {
        return 0;
    }
    const uint32_t code = BidiOrder::codeOf(text);
    return code == BidiOrder::kNoCode ? 0 : code;
}

// List-style codes of a paragraph.
constexpr int32_t kListNone = 1;
constexpr int32_t kDisc = 2;
constexpr int32_t kCircle = 3;
constexpr int32_t kSquare = 4;
constexpr int32_t kDecimal = 5;
constexpr int32_t kDecimalLeadingZero = 6;
constexpr int32_t kLowerRoman = 7;
constexpr int32_t kUpperRoman = 8;
constexpr int32_t kLowerAlpha = 9;
constexpr int32_t kUpperAlpha = 10;
constexpr int32_t kLowerGreek = 11;
constexpr int32_t kLowerLatin = 12;
constexpr int32_t kUpperLatin = 13;
constexpr int32_t kCjkIdeographic = 17;

// The marker box lies this far left of the item's first word.
constexpr int32_t kMarkerOffset = 20;
constexpr int32_t kMarkerBox = 5;
// The padding above a table cell's first line (as the layout places it).
constexpr int32_t kMarkerCellPadding = 5;
constexpr int kMarkerPenWidth = 2;
// A marker written in letters is drawn smaller where the page has no room for it at the item's size, down to this.
constexpr int32_t kSmallestMarkerPixels = 6;

// Border-style codes.
constexpr int32_t kBorderDotted = 2;
constexpr int32_t kBorderDashed = 3;
constexpr int32_t kBorderSolid = 4;
constexpr int32_t kBorderDouble = 5;

enum Side {
    kLeftSide,
    kTopSide,
    kRightSide,
    kBottomSide,
};

constexpr int32_t kPageNumberMinimum = 10;
// Characters of the opening pages whose glyphs are loaded while those pages are parsed and laid out, at most, and
// how many a pass of the event loop draws (well under a millisecond each).
constexpr std::size_t kTextAheadCharacters = 1000;
constexpr std::size_t kTextAheadPerPass = 8;
// Processors the warming needs besides the engine's: the interface thread draws while the opening text is parsed,
// and the first part's parse and the spread's layout must never wait for it. With fewer (two cores) the first page
// comes sooner when the painting loads its glyphs itself.
constexpr int kTextAheadProcessors = 3;

// Processors this process may run on.
int usableProcessors()
{
#if defined(__linux__)
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof(processors), &processors) == 0) {
        return CPU_COUNT(&processors);
    }
#endif
    return QThread::idealThreadCount();
}

// The kinds of overlay whose fill takes the text colour of the words inside it.
bool recoloursText(int32_t kind)
{
    switch (kind) {
    case -1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 11:
    case 12:
        return true;
    default:
        return false;
    }
}

QString romanNumeral(int32_t number)
{
    if (number < 1 || number > 3999) {
        return QString::number(number);
    }
    static const struct
    {
        int32_t value;
        const char* text;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                     {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString text;
    for (const auto& numeral : kNumerals) {
        while (number >= numeral.value) {
            text += QLatin1String(numeral.text);
            number -= numeral.value;
        }
    }
    return text;
}

// Counting with letters as list items do: a .. z, then aa, ab ... (no zero digit).
QString alphabetic(int32_t number, const QString& letters)
{
    if (number < 1) {
        return QString::number(number);
    }
    const int32_t base = letters.size();
    QString text;
    int64_t rest = number;
    while (rest > 0) {
        --rest;
        text.prepend(letters.at(static_cast<int>(rest % base)));
        rest /= base;
    }
    return text;
}

// Chinese numerals below 10^8: 十, 十一, 二十, 一百零一, 一万零五 ...
QString cjkNumeral(int32_t number)
{
    static const QString kDigits = QStringLiteral("零一二三四五六七八九");
    static const QString kUnits = QStringLiteral("千百十");
    if (number < 0 || number >= 100000000) {
        return QString::number(number);
    }
    if (number == 0) {
        return kDigits.left(1);
    }
    // Below 10^4: the digits with their units, one 零 for each run of zeros before a later digit.
    const auto belowTenThousand = [](int32_t value, bool leadingZero) {
        QString text;
        bool zero = leadingZero;
        const int32_t divisors[] = {1000, 100, 10, 1};
        for (int i = 0; i < 4; ++i) {
            const int32_t digit = value / divisors[i] % 10;
            if (digit == 0) {
                zero = zero || !text.isEmpty();
                continue;
            }
            if (zero && (!text.isEmpty() || leadingZero)) {
                text += kDigits.at(0);
            }
            zero = false;
            text += kDigits.at(digit);
            if (i < 3) {
                text += kUnits.at(i);
            }
        }
        return text;
    };
    QString text;
    const int32_t high = number / 10000;
    const int32_t low = number % 10000;
    if (high > 0) {
        text = belowTenThousand(high, false) + QStringLiteral("万");
    }
    if (low > 0) {
        text += belowTenThousand(low, high > 0 && low < 1000);
    }
    // 一十 .. 一十九 read as 十 .. 十九.
    if (text.startsWith(QStringLiteral("一十"))) {
        text.remove(0, 1);
    }
    return text;
}

QColor colourOrBlack(const std::optional<QColor>& colour)
{
    return colour.has_value() ? *colour : QColor(Qt::black);
}

// The word an item's markers stand by among the areas of its first line: the first word on the line's baseline,
// else (the line's words all stand above or below it) the first word; null on a line of pictures only.
const ElementArea* markerLead(const std::vector<QPointer<ElementArea>>& areas)
{
    const ElementArea* firstWord = nullptr;
    for (const QPointer<ElementArea>& area : areas) {
        if (area.isNull() || area->element.isNull() || area->element->getKind() != TextElement::kWord) {
            continue;
        }
        const QPointer<QTTextStyle> style = area->getTextStyle();
        if (style.isNull()
            || (style->verticalAlign != QTTextStyle::kSubscript && style->verticalAlign != QTTextStyle::kSuperscript)) {
            return area.data();
        }
        if (firstWord == nullptr) {
            firstWord = area.data();
        }
    }
    return firstWord;
}

} // namespace

PagePaintService::PagePaintService(BookInfo* book, AbstractReadPaintService* service, bool /*debugFlag*/)
    : bookInfo(book)
    , pagePair(std::make_unique<TextPagePair>())
    , readService(service)
    , config(service->getConfigCoreService())
    , selection(std::make_unique<TextSelection>())
    , pageService(std::make_unique<TextPageService>(service, debug))
    , pixmapService(std::make_unique<PixmapService>())
{
    m_pictures.setMaxCost(kMaxPictureKiB);
    // While the book opens on the pool, the interface thread finds the reader's faces: the first paint would
    // otherwise wait for the font configuration's matching of each.
    QMetaObject::invokeMethod(
        this, [this]() { warmFonts(0); }, Qt::QueuedConnection);
    // And, as the engine meets the text of the opening pages, loads the glyphs of its characters.
    const QCoreApplication* application = QCoreApplication::instance();
    TextAheadQueue* queue = service->getTextAheadQueue();
    if (queue != nullptr && application != nullptr && QThread::currentThread() == application->thread()
        && usableProcessors() >= kTextAheadProcessors) {
        m_warmingTextAhead = true;
        queue->start(kTextAheadCharacters, [this]() {
            QMetaObject::invokeMethod(
                this, [this]() { warmTextAhead(); }, Qt::QueuedConnection);
        });
    }
}

void PagePaintService::warmTextAhead()
{
    if (!m_warmingTextAhead) {
        return;
    }
    const std::vector<TextAheadQueue::Character> batch = readService->getTextAheadQueue()->take(kTextAheadPerPass);
    if (batch.empty()) {
        return;
    }
    if (m_scratch.isNull()) {
        m_scratch = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    }
    const QString readerFamily = config != nullptr ? config->getFontName() : QString();
    {
        QPainter painter(&m_scratch);
        PainterService adapter(&painter);
        adapter.setGlyphCache(&m_glyphs);
        adapter.setPenColor(textColor());
        for (const TextAheadQueue::Character& character : batch) {
            if (!isCjkCharacter(character.text)) {
                continue; // drawn in the family of its word: not known here
            }
            // The face applyWordStyle() draws a CJK character in.
            const QString family
                = TextWidthCache::cjkFaceOf(character.family.isEmpty() ? readerFamily : character.family, readerFamily);
            adapter.setFont(character.pixelSize, character.bold, false, character.italic ? 1 : 0, false, &family);
            // At a whole pixel right of 0, where a page's characters stand: the toolkit keeps the glyph of a
            // character drawn at 0 apart from one drawn further right.
            adapter.drawText(QPointF(1, 1), QString::fromStdString(character.text));
        }
        adapter.setGlyphCache(nullptr);
    }
    if (batch.size() == kTextAheadPerPass) { // more may wait: events that came meanwhile go first
        QMetaObject::invokeMethod(
            this, [this]() { warmTextAhead(); }, Qt::QueuedConnection);
    }
}

void PagePaintService::stopWarmingTextAhead()
{
    if (m_warmingTextAhead) {
        m_warmingTextAhead = false;
        readService->getTextAheadQueue()->stop();
    }
}

void PagePaintService::warmFonts(int step)
{
    // The glyph cache belongs to the thread that paints.
    const QCoreApplication* application = QCoreApplication::instance();
    if (config == nullptr || application == nullptr || QThread::currentThread() != application->thread()) {
        return;
    }
    const QString reader = config->getFontName();
    const int32_t size = config->getTextSize();
    QString family;
    int32_t pixelSize = size;
    QString characters;
    switch (step) {
    case 0: // a CJK character and full-width punctuation
        family = TextWidthCache::cjkFaceOf(reader, reader);
        characters = QStringLiteral("\u7684\uff0c");
        break;
    case 1: // Latin letters and digits
        family = TextWidthCache::latinPartnerOf(reader);
        characters = QStringLiteral("e,1");
        break;
    case 2: // the page number
        family = reader;
        pixelSize = std::max(size / 2, kPageNumberMinimum);
        characters = QStringLiteral("1 /");
        break;
    case 3: { // the bookmark hint, shaped whole as it is drawn
        ReaderHandler* handler = readService->getReaderHandler();
        int32_t baseline = 0;
        if (handler != nullptr && config->getIsShowBookMarkHelp()
            && readService->bookMarkHelpPlace(&pixelSize, &baseline)) {
            QFont hint = PainterService::textFont(pixelSize, reader, true, QFont::StyleNormal);
            hint.setUnderline(false);
            hint.setStrikeOut(false);
            m_glyphs.runsOf(hint, handler->bookMarkHelpText());
        }
        return;
    }
    default:
        return;
    }
    QFont font = PainterService::textFont(pixelSize, family, false, QFont::StyleNormal);
    font.setUnderline(false); // as the adapter hands it to the painter
    font.setStrikeOut(false);
    for (const QChar character : characters) {
        m_glyphs.runsOf(font, QString(character));
    }
    // A face at a time: the interface thread stays free for its events between them.
    QMetaObject::invokeMethod(
        this, [this, step]() { warmFonts(step + 1); }, Qt::QueuedConnection);
}

PagePaintService::~PagePaintService()
{
    stopWarmingTextAhead();
    dropSpreadsAhead();
    pagePair->clear();
}

QString PagePaintService::listMarkerText(int32_t number, int32_t kind)
{
    switch (kind) {
    case kDecimal:
        return QString::number(number) + QStringLiteral(".");
    case kDecimalLeadingZero:
        return QStringLiteral("0") + QString::number(number) + QStringLiteral(".");
    case kLowerRoman:
        return romanNumeral(number).toLower() + QStringLiteral(".");
    case kUpperRoman:
        return romanNumeral(number) + QStringLiteral(".");
    case kLowerAlpha:
    case kLowerLatin:
        return alphabetic(number, QStringLiteral("abcdefghijklmnopqrstuvwxyz")) + QStringLiteral(".");
    case kUpperAlpha:
    case kUpperLatin:
        return alphabetic(number, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) + QStringLiteral(".");
    case kLowerGreek:
        return alphabetic(number, QStringLiteral("αβγδεζηθικλμνξοπρστυφχψω")) + QStringLiteral(".");
    case kCjkIdeographic:
        return cjkNumeral(number);
    default:
        return QString();
    }
}

const PageStyle* PagePaintService::theme() const
{
    ReaderHandler* handler = readService->getReaderHandler();
    return handler != nullptr ? handler->pageStyle() : nullptr;
}

QColor PagePaintService::textColor() const
{
    const PageStyle* style = theme();
    if (style == nullptr) {
        return QColor(Qt::black);
    }
    // Every character asks: the theme's colour name is read again only when it changed.
    if (!m_hasTextColour || style->textColor != m_textColourName) {
        m_textColourName = style->textColor;
        m_textColour = QColor(style->textColor);
        m_hasTextColour = true;
    }
    return m_textColour;
}

QColor PagePaintService::bookTextColor(const QColor& bookColour, bool ownBackground) const
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QColor theme = textColor();
    const bool darkPage = luminance(theme) > 0.4;
    if (ownBackground || !darkPage || !bookColour.isValid() || luminance(bookColour) >= 0.05) {
        return bookColour;
    }
    return theme;
}

int32_t PagePaintService::getFontPixelSize(const QPointer<QTTextStyle>& style) const
{
    // Every character asks: the reader's size (read under the configuration's lock) only when the style has none.
    const int32_t size = style.isNull() ? 0 : fontSizeToPixel(style->fontSize);
    if (size >= 1) {
        return size;
    }
    return config != nullptr ? config->getTextSize() : 0;
}

void PagePaintService::drawLineBackgrounds(TextPage* page, PainterService* painter)
{
    if (page == nullptr || painter == nullptr) {
        return;
    }
    const int32_t bottom = clipBottom(*page);
    if (bottom != INT32_MAX) {
        painter->clipBelow(bottom);
    }
    for (const QPointer<TextLine>& line : page->lines) {
        if (line.isNull() || line->style.isNull() || !line->style->backgroundColor.has_value()
            || line->blockRect == nullptr) {
            continue;
        }
        painter->setPenColor(QColor(Qt::transparent));
        painter->setBrushColor(*line->style->backgroundColor);
        const QRect& box = *line->blockRect;
        painter->drawRect(box.x(), box.y(), box.width(), box.height());
    }
    // A cell's background lies over every box (a shaded table, row or block around the table hangs its box on the
    // run's first line, which may be a row's own line) and under the marks on its words, as a paragraph's does
    // (the marks are painted after the backgrounds, the words after the marks).
    for (const QPointer<TextLine>& line : page->lines) {
        if (line.isNull() || line->table == nullptr) {
            continue;
        }
        for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
            if (cell != nullptr && !cell->style.isNull() && cell->style->backgroundColor.has_value()) {
                painter->setPenColor(QColor(Qt::transparent));
                painter->setBrushColor(*cell->style->backgroundColor);
                painter->drawRect(cell->x, cell->y, cell->width, cell->height);
            }
        }
    }
    if (bottom != INT32_MAX) {
        painter->unclip();
    }
}

int32_t PagePaintService::clipBottom(const TextPage& page) const
{
    // A line taller than the page's text area stands alone at its top: what it draws below the area is cut off
    // there, as the page ends (the page number stands below).
    if (config == nullptr) {
        return INT32_MAX;
    }
    const ReadAreaConfig area = config->getReadAreaConfig();
    const int32_t bottom = area.upDownSpace + area.readHeight;
    const bool tall = std::any_of(page.lines.begin(), page.lines.end(), [bottom](const QPointer<TextLine>& line) {
        return !line.isNull() && line->height - line->marginBottom > bottom;
    });
    return tall ? bottom : INT32_MAX;
}

void PagePaintService::drawTextLines(TextPage* page, int32_t /*unused*/, PainterService* painter)
{
    if (page == nullptr) {
        return;
    }
    const int32_t count = static_cast<int32_t>(page->lines.size());
    m_familyStyle = nullptr; // styles may have gone since the last pass
    m_hasFamily = false;
    // The characters are drawn from their kept glyphs: shaping each again costs most of a page's painting.
    if (painter != nullptr) {
        painter->setGlyphCache(&m_glyphs);
        if (!m_warming && !page->lines.empty()) {
            stopWarmingTextAhead();
        }
    }
    const int32_t bottom = clipBottom(*page);
    const bool clipped = painter != nullptr && bottom != INT32_MAX;
    if (clipped) {
        painter->clipBelow(bottom);
    }
    for (const QPointer<TextLine>& line : page->lines) {
        drawTextLine(page, line, count, painter);
    }
    if (clipped) {
        painter->unclip();
    }
    if (painter != nullptr) {
        painter->setGlyphCache(nullptr);
    }
    m_hasFamily = false;
}

void PagePaintService::drawTextLine(TextPage* page, const QPointer<TextLine>& line, int32_t /*lineCount*/,
                                    PainterService* painter)
{
    if (line.isNull() || painter == nullptr) {
        return;
    }
    m_applied.valid = false; // the theme or the painter may have changed since the line painted last
    if (line->table != nullptr) {
        drawTableMarker(*line, painter);
        qDebug().noquote() << "drawTextLine paintTR start";
        paintTR(page, line.data(), painter);
        qDebug().noquote() << "drawTextLine paintTR end";
        return;
    }

    if (line->listType != 0 && line->listType != kListNone && !line->textElementAreaList.empty()) {
        const QPointer<ElementArea>& first = line->textElementAreaList.front();
        if (!first.isNull()) {
            // The markers stand by the item's text: its first word on the line's baseline (a note's number set
            // above the line may open it); on a line of pictures only, by the bottom its first picture stands on.
            const ElementArea* lead = markerLead(line->textElementAreaList);
            const int32_t baseline = lead != nullptr ? lead->baseline : first->bottom;
            const QPointer<QTTextStyle> style = lead != nullptr ? lead->getTextStyle() : first->getTextStyle();
            const int32_t pixelSize = getFontPixelSize(style);
            QColor colour = textColor();
            if (!style.isNull() && style->color.has_value()) {
                colour = bookTextColor(*style->color,
                                       style->backgroundColor.has_value()
                                           || (!line->style.isNull() && line->style->backgroundColor.has_value()));
            }
            // An item read right to left starts at its right end: its marker stands right of its rightmost area
            // (its first area may be a word read left to right inside the line), as far as it stands left of an
            // item read left to right.
            const bool mirrored = line->rightToLeft;
            int32_t rightEnd = first->right;
            if (mirrored) {
                for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                    if (!area.isNull()) {
                        rightEnd = std::max(rightEnd, area->right);
                    }
                }
            }
            const int32_t x = mirrored ? rightEnd + kMarkerOffset - kMarkerBox : first->left - kMarkerOffset;
            // The markers take the item's family, which the paragraph's style carries where the item opens with
            // a word in another family (the first word's style is that word's).
            const QPointer<QTTextStyle> faceStyle
                = !line->style.isNull() && line->style->itemFontFamily.has_value() ? line->style : style;
            const int32_t y = shapeMarkerTop(baseline, lead, pixelSize, faceStyle);
            drawListMarker(line->attribute6, line->listType, x, y, baseline, kMarkerBox, kMarkerBox, pixelSize, colour,
                           faceStyle, painter, mirrored);
            drawOuterMarkers(*line, x, y, baseline, pixelSize, colour, faceStyle, painter, mirrored);
        }
    }

    const bool traditionalForms = readService->isTraditional();
    const bool lineBackground = !line->style.isNull() && line->style->backgroundColor.has_value();
    const std::vector<QPointer<ElementArea>>& areas = line->textElementAreaList;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const QPointer<ElementArea>& area = areas[i];
        if (area.isNull() || area->element.isNull()) {
            continue;
        }
        switch (area->element->getKind()) {
        case TextElement::kWord: {
            const std::size_t end = area->rightToLeft ? rightToLeftWordEnd(areas, i) : i + 1;
            // Only on a line with a background of its own (the word's style is not looked at otherwise).
            for (std::size_t k = i; k < end && lineBackground; ++k) {
                const ElementArea& each = *areas[k];
                const QPointer<QTTextStyle> wordStyle = each.getTextStyle();
                if (!wordStyle.isNull() && wordStyle->backgroundColor.has_value()
                    && *wordStyle->backgroundColor != *line->style->backgroundColor) {
                    painter->setPenColor(QColor(Qt::transparent));
                    painter->setBrushColor(*wordStyle->backgroundColor);
                    painter->drawRect(each.left, each.top, each.right - each.left, each.bottom - each.top);
                }
            }
            if (end > i + 1) {
                drawRightToLeftWord(areas, i, end, page, painter);
                i = end - 1;
            } else {
                drawWord(area, page, traditionalForms, painter);
            }
            break;
        }
        case TextElement::kImage:
            drawImage(*area, *static_cast<const TextImageElement*>(area->element.data()), painter);
            break;
        default:
            break; // control and style elements draw nothing
        }
    }

    if (line->hasBorder) {
        drawLineBorders(line.data(), painter);
    }
}

void PagePaintService::drawWord(const QPointer<ElementArea>& area, TextPage* page, bool traditionalForms,
                                PainterService* painter)
{
    const auto* word = static_cast<const TextWordElement*>(area->element.data());
    applyWordStyle(area, page, painter);
    if (area->rightToLeft) {
        // A bracket in text read right to left opens to the other side.
        const uint32_t mirror = BidiOrder::mirrorOf(BidiOrder::codeOf(word->text));
        if (mirror != 0) {
            std::string mirrored;
            UnicodeUtil::appendUtf8(&mirrored, mirror);
            painter->drawText(QPointF(area->left, area->baseline), paintedText(mirrored));
            return;
        }
    }
    const QString& text = traditionalForms ? paintedText(displayText(*area, word->text)) : paintedText(word->text);
    painter->drawText(QPointF(area->left + kerningBefore(*area), area->baseline), text);
}

std::size_t PagePaintService::rightToLeftWordEnd(const std::vector<QPointer<ElementArea>>& areas, std::size_t first)
{
    const auto letterOf = [&areas](std::size_t i) -> const TextWordElement* {
        const ElementArea* area = areas[i].data();
        if (area == nullptr || !area->rightToLeft || area->element.isNull()
            || area->element->getKind() != TextElement::kWord) {
            return nullptr;
        }
        const auto* word = static_cast<const TextWordElement*>(area->element.data());
        const BidiOrder::Class type = BidiOrder::classOf(word->text);
        return type == BidiOrder::kWS || type == BidiOrder::kS || type == BidiOrder::kB || word->text == " " ? nullptr
                                                                                                             : word;
    };
    const TextWordElement* opening = letterOf(first);
    if (opening == nullptr) {
        return first + 1;
    }
    const ElementArea& start = *areas[first];
    std::size_t end = first + 1;
    while (end < areas.size()) {
        const TextWordElement* word = letterOf(end);
        if (word == nullptr || word->style != opening->style || word->link != opening->link
            || areas[end]->latinFace != start.latinFace || areas[end]->baseline != start.baseline) {
            break;
        }
        ++end;
    }
    return end;
}

void PagePaintService::drawRightToLeftWord(const std::vector<QPointer<ElementArea>>& areas, std::size_t first,
                                           std::size_t end, TextPage* page, PainterService* painter)
{
    // Between right-to-left marks: punctuation at either end stays on its side of the letters, and brackets turn.
    std::string letters = "\u200F";
    int32_t low = INT32_MAX;
    int32_t high = INT32_MIN;
    for (std::size_t i = first; i < end; ++i) {
        letters += static_cast<const TextWordElement*>(areas[i]->element.data())->text;
        low = std::min(low, areas[i]->left);
        high = std::max(high, areas[i]->right);
    }
    letters += "\u200F";
    applyWordStyle(areas[first], page, painter);
    // Kept like every other text drawn, and measured once in each font.
    const QString& text = paintedText(letters);
    if (m_rightToLeftWidthCount >= kMaxPaintedTexts) {
        m_rightToLeftWidths.clear();
        m_rightToLeftWidthCount = 0;
    }
    QHash<QString, int32_t>& widths = m_rightToLeftWidths[painter->currentFont()];
    auto known = widths.find(text);
    if (known == widths.end()) {
        known = widths.insert(text, painter->fontMetrics().horizontalAdvance(text));
        ++m_rightToLeftWidthCount;
    }
    const int32_t width = *known;
    // The layout gave the word the width it is drawn in (TextPageService::packJoinedWords): it fills its room. In
    // a room of another width (a word wider joined than its letters measured one by one) it stands in the middle.
    const int32_t x = low + (high - low - width) / 2;
    const QPointF point(x, areas[first]->baseline);
    if (page == nullptr || page->stresses.empty()) {
        painter->drawText(point, text);
        return;
    }
    // Letters of other colours (a highlight, a search hit or the selection over a part of the word): the whole
    // word, joined as ever, is drawn once for each part of one colour, cut to that part's room. Shaped in pieces
    // its letters at the cuts would take their unjoined forms and the pieces would not fit the room.
    struct Part
    {
        std::size_t area = 0; // one of its areas
        int32_t left = 0;
        int32_t right = 0;
        QString colour;
    };
    std::vector<Part> parts;
    for (std::size_t i = first; i < end; ++i) {
        QString colour = getTextColorUnderStress(areas[i], page);
        if (parts.empty() || parts.back().colour != colour) {
            parts.push_back({i, areas[i]->left, areas[i]->right, std::move(colour)});
        } else {
            parts.back().left = std::min(parts.back().left, areas[i]->left);
            parts.back().right = std::max(parts.back().right, areas[i]->right);
        }
    }
    if (parts.size() == 1) {
        painter->drawText(point, text);
        return;
    }
    const QString word = text; // (paintedText's result lasts until its next call)
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.left < b.left; });
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // Side by side from the left edge of each part to that of the next; what the word draws beyond its room
        // belongs to the part at that end.
        const int32_t left = k == 0 ? INT32_MIN : parts[k].left;
        const int32_t right = k + 1 == parts.size() ? INT32_MAX : parts[k + 1].left;
        applyWordStyle(areas[parts[k].area], page, painter);
        painter->drawTextBetween(point, word, left, right);
    }
}

const QString& PagePaintService::paintedText(const std::string& text)
{
    // Most words are one character: kept by its code, found without hashing the text.
    if (const uint32_t code = codeOfOneCharacter(text); code != 0) {
        auto character = m_paintedCharacters.constFind(code);
        if (character == m_paintedCharacters.constEnd()) {
            if (m_paintedCharacters.size() >= static_cast<int>(kMaxPaintedTexts)) {
                m_paintedCharacters.clear();
            }
            character = m_paintedCharacters.insert(code, QString::fromStdString(text));
        }
        return character.value();
    }
    const auto known = m_paintedTexts.find(text);
    if (known != m_paintedTexts.end()) {
        return known->second;
    }
    if (m_paintedTexts.size() >= kMaxPaintedTexts) {
        m_paintedTexts.clear();
    }
    return m_paintedTexts.emplace(text, QString::fromStdString(text)).first->second;
}

int32_t PagePaintService::kerningBefore(const ElementArea& area) const
{
    // The layout measured the character after the one before it: the kerning between the two (negative when the
    // font tucks them together) is in its room, and its glyph stands that much further left.
    // Only beside the character before it on the line: the first glyph of a line stands at the margin.
    const ElementArea* before = area.previousArea.data();
    if (before == nullptr || before->getElementIndex() != area.getElementIndex() - 1 || before->right != area.left
        || before->element.isNull() || before->element->getKind() != TextElement::kWord || area.element.isNull()) {
        return 0;
    }
    return area.kerning; // as the layout measured it
}

std::string PagePaintService::displayText(const ElementArea& area, const std::string& text)
{
    if (!area.wide) {
        return text;
    }
    const CharTable::Entry found = findCharData(text);
    const CharData* entry = found != nullptr ? found.get() : readService->getDefaultCharEntry();
    if (entry == nullptr || entry->traditional.empty()) {
        return text;
    }
    return entry->traditional.front();
}

void PagePaintService::drawImage(const ElementArea& area, const TextImageElement& image, PainterService* painter)
{
    BookResourceReader* reader = readService->getBookResourceReader();
    if (m_warming || reader == nullptr || area.areaWidth < 1 || area.areaHeight < 1) {
        return;
    }
    // Drawn in the device's pixels: a drawing drawn at the area's size in points and then stretched would be
    // blurred on a screen of two pixels to a point.
    const qreal ratio = painter->devicePixelRatio();
    const QSize pixels(std::max(1, static_cast<int>(std::lround(area.areaWidth * ratio))),
                       std::max(1, static_cast<int>(std::lround(area.areaHeight * ratio))));
    const PageStyle* style = theme();
    const bool grey = style != nullptr && style->greyImages;
    const QString archive
        = QString::fromStdString(image.archivePath.empty() ? reader->getBookPath() : image.archivePath);
    // A file replaced at the same path (another size or time of change) keys its pictures anew; one that cannot be
    // looked at now (gone, or an archive inside another) keeps the stamp it had, so its drawn pictures still show.
    QString& stamp = m_fileStamps[archive];
    if (const QFileInfo file(archive); file.exists()) {
        stamp = QStringLiteral("%1@%2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
    }
    const QString key = archive + QLatin1Char('?') + QString::fromStdString(image.entryName)
        + QStringLiteral("|%1x%2|%3|").arg(pixels.width()).arg(pixels.height()).arg(grey ? 1 : 0) + stamp;
    const QPixmap* cached = m_pictures.object(key);
    QPixmap picture = cached != nullptr ? *cached : QPixmap();
    if (cached == nullptr) {
        picture = reader->loadPixmap(image.archivePath, image.entryName, pixels);
        if (!picture.isNull()) {
            picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (grey) {
                picture = PixmapService::toGrayPixmap(picture);
            }
            picture.setDevicePixelRatio(ratio);
        }
        // A picture that could not be read holds no pixels: it must not push drawn ones out.
        const int cost = picture.isNull()
            ? 1
            : static_cast<int>(std::max<qint64>(1, static_cast<qint64>(pixels.width()) * pixels.height() / 256));
        if (cost <= m_pictures.maxCost()) {
            m_pictures.insert(key, new QPixmap(picture), cost); // (a null one too: it is not read again)
        }
    }
    if (picture.isNull()) {
        return;
    }
    painter->drawPixmap(area.left, area.top, area.areaWidth, area.areaHeight, picture);
}

void PagePaintService::applyWordStyle(const QPointer<ElementArea>& area, TextPage* page, PainterService* painter)
{
    if (area.isNull() || painter == nullptr) {
        return;
    }
    const QPointer<QTTextStyle> wordStyle = area->getTextStyle();
    const TextWordElement* word = !area->element.isNull() && area->element->getKind() == TextElement::kWord
        ? static_cast<const TextWordElement*>(area->element.data())
        : nullptr;

    const bool linked = word != nullptr && !word->link.isNull();
    const bool cjk = area->wide && !area->latinFace && word != nullptr && isCjkCharacter(word->text);
    // Most words of a line share their style with the word before: the pen and font that word set are still the
    // painter's (nothing was set since), and so are right for this one, unless a highlight colours some words.
    const bool stressFree = page == nullptr || page->stresses.empty();
    if (m_applied.valid && stressFree && m_applied.painter == painter && m_applied.changes == painter->stateChanges()
        && m_applied.style == wordStyle.data() && m_applied.linked == linked && m_applied.latin == area->latinFace
        && m_applied.cjk == cjk) {
        return;
    }

    const PageStyle* style = theme();
    const bool grey = style != nullptr && style->greyImages;
    QColor colour = textColor();
    if (linked && !grey) {
        colour = QColor(style != nullptr ? style->searchMatchColor : QString());
    } else if (!wordStyle.isNull() && wordStyle->color.has_value() && !grey) {
        colour = bookTextColor(*wordStyle->color, wordStyle->backgroundColor.has_value());
    }
    if (page != nullptr) {
        const QString underStress = getTextColorUnderStress(area, page);
        if (!underStress.isEmpty()) {
            colour = QColor(underStress);
        }
    }
    painter->setPenColor(colour);

    // The word is drawn in the family it was measured in by the layout; otherwise words of a book that names
    // its own font would overlap or leave gaps.
    // The words of a line mostly share one style: its family is resolved once for them.
    // A wide CJK character is drawn in a face that covers CJK text, one for all of its run; other wide characters
    // (arrows, symbols, Thai) stay in the family they would be drawn in.
    if (!m_hasFamily || m_familyStyle != wordStyle.data() || m_familyLatin != area->latinFace || m_familyCjk != cjk) {
        const QString readerFamily = config != nullptr ? config->getFontName() : QString();
        m_family = readService->getFontFamily(wordStyle);
        if (m_family.isEmpty()) {
            m_family = readerFamily;
        }
        if (area->latinFace) {
            m_family = TextWidthCache::latinPartnerOf(m_family);
        } else if (cjk) {
            m_family = TextWidthCache::cjkFaceOf(m_family, readerFamily);
        }
        m_familyStyle = wordStyle.data();
        m_familyLatin = area->latinFace;
        m_familyCjk = cjk;
        m_hasFamily = true;
    }
    const QString& family = m_family;
    const bool bold = !wordStyle.isNull() && wordStyle->bold;
    const bool underline = !wordStyle.isNull() && wordStyle->decoration;
    const int italic = !wordStyle.isNull() && wordStyle->italic ? 1 : 0;
    painter->setFont(getFontPixelSize(wordStyle), bold, underline, italic, false, &family);
    m_applied = {stressFree, painter, painter->stateChanges(), wordStyle.data(), linked, area->latinFace, cjk};
}

QString PagePaintService::getTextColorUnderStress(const QPointer<ElementArea>& area, TextPage* page)
{
    if (area.isNull() || page == nullptr) {
        return QString();
    }
    for (const QPointer<AbstractTextStressBase>& overlay : page->stresses) {
        if (overlay.isNull() || !overlay->contains(area.data())) {
            continue;
        }
        const QPointer<Stress> stress = overlay->getStress();
        if (!stress.isNull() && recoloursText(stress->stressType)) {
            return readService->getStressColor(stress, false);
        }
    }
    return QString();
}

void PagePaintService::drawListMarker(int32_t number, int32_t kind, int32_t x, int32_t y, int32_t baseline,
                                      int32_t width, int32_t height, int32_t pixelSize, const QColor& colour,
                                      const QPointer<QTTextStyle>& style, PainterService* painter, bool rightOfItem)
{
    painter->setPen(QPen(QBrush(colour), kMarkerPenWidth));
    switch (kind) {
    case kDisc:
        painter->setBrushColor(colour);
        painter->drawEllipse(x, y, width, height);
        return;
    case kCircle:
        painter->setBrushColor(QColor(Qt::transparent));
        painter->drawEllipse(x, y, width, height);
        return;
    case kSquare:
        painter->setBrushColor(colour);
        painter->drawRect(x, y, width, height);
        return;
    default:
        break;
    }
    const QString text = listMarkerText(number, kind);
    if (text.isEmpty()) {
        return;
    }
    const QString family = markerFamily(style, text);
    painter->setFont(pixelSize, false, false, 0, false, &family);
    const int32_t gap = std::max(pixelSize / 4, 2);
    // The page the item stands on (the right page of a spread starts a page's width right).
    const int32_t pageWidth = config != nullptr ? config->getReadAreaConfig().screenWidth : 0;
    const auto pageLeftOf
        = [pageWidth](int32_t inside) { return pageWidth > 0 && inside > 0 ? inside / pageWidth * pageWidth : 0; };
    // A marker wider than the room between the item and the page's edge ("10." at a large size beside an indent
    // the column could not give in full) is drawn smaller, to fit that room.
    const auto advanceWithin = [&](int32_t room) {
        int32_t size = pixelSize;
        int32_t advance = painter->fontMetrics().horizontalAdvance(text);
        while (advance > room && size > kSmallestMarkerPixels) {
            const int64_t scaled = room > 0 ? static_cast<int64_t>(size) * room / advance : 0;
            size = static_cast<int32_t>(std::clamp<int64_t>(scaled, kSmallestMarkerPixels, size - 1));
            painter->setFont(size, false, false, 0, false, &family);
            advance = painter->fontMetrics().horizontalAdvance(text);
        }
        return advance;
    };
    if (rightOfItem) {
        // The mirror: the marker starts that gap right of the item's right end.
        const int32_t itemRight = x + width - kMarkerOffset;
        const int32_t start = itemRight + gap;
        const int32_t pageRight = pageLeftOf(std::max(itemRight - 1, 0)) + pageWidth;
        const int32_t advance = advanceWithin(pageWidth > 0 ? pageRight - start : std::numeric_limits<int32_t>::max());
        painter->drawText(QPointF(pageWidth > 0 ? std::min(start, pageRight - advance) : start, baseline), text);
        return;
    }
    // Ideographic numbers are wide: they start two thirds of a character further right. A marker that would then
    // reach the item ("10." at a large size) ends a quarter of its size before the item instead, by its measured
    // width.
    const int32_t shift = kind == kCjkIdeographic ? 2 * (pixelSize / 3) : 0;
    const int32_t itemLeft = x + kMarkerOffset;
    const int32_t room = itemLeft - gap;
    const int32_t pageLeft = pageLeftOf(itemLeft);
    const int32_t advance = advanceWithin(room - pageLeft);
    painter->drawText(QPointF(std::max(std::min(x + shift, room - advance), pageLeft), baseline), text);
}

void PagePaintService::drawLineBorders(TextLine* line, PainterService* painter)
{
    if (line->style.isNull()) {
        return;
    }
    const QTTextStyle& style = *line->style;
    const struct
    {
        Side side;
        int32_t code;
        const std::optional<QColor>& colour;
        const QTTextLength& width;
    } sides[] = {
        {kTopSide, style.borderTopStyle, style.borderTopColor, style.borderTopWidth},
        {kBottomSide, style.borderBottomStyle, style.borderBottomColor, style.borderBottomWidth},
        {kRightSide, style.borderRightStyle, style.borderRightColor, style.borderRightWidth},
        {kLeftSide, style.borderLeftStyle, style.borderLeftColor, style.borderLeftWidth},
    };
    for (const auto& side : sides) {
        if (side.code != 0) {
            // The width's number is taken as pixels whatever its unit.
            drawBorderSide(side.side, side.colour, static_cast<int32_t>(side.width.value), side.code, line, painter);
        }
    }
}

void PagePaintService::drawBorderSide(int32_t side, const std::optional<QColor>& colour, int32_t width, int32_t code,
                                      TextLine* line, PainterService* painter)
{
    if (code == 0 || width == 0 || line->blockRect == nullptr) {
        return;
    }
    const QRect& box = *line->blockRect;
    const int x = box.x();
    const int top = box.y();
    const int right = x + box.width() - 1;
    const int bottom = top + box.height() - 1;

    QPen pen(QBrush(colourOrBlack(colour)), width, Qt::SolidLine);
    switch (code) {
    case kBorderDouble:
        pen.setWidth(1);
        break;
    case kBorderDotted:
        pen.setStyle(Qt::DotLine);
        break;
    case kBorderDashed:
        pen.setStyle(Qt::DashLine);
        break;
    case kBorderSolid:
    default:
        // Solid, and any other code, in the pen's solid line.
        break;
    }
    painter->setPen(pen);

    // A double border is two thin lines `width` apart.
    const int offset = code == kBorderDouble ? width : 0;
    switch (side) {
    case kLeftSide:
        painter->drawLine(x, top, x, bottom);
        if (offset != 0) {
            painter->drawLine(x + offset, top, x + offset, bottom);
        }
        break;
    case kTopSide:
        painter->drawLine(x, top, right, top);
        if (offset != 0) {
            painter->drawLine(x, top - offset, right, top - offset);
        }
        break;
    case kRightSide:
        painter->drawLine(right, top, right, bottom);
        if (offset != 0) {
            painter->drawLine(right - offset, top, right - offset, bottom);
        }
        break;
    case kBottomSide:
        painter->drawLine(x, bottom, right, bottom);
        if (offset != 0) {
            painter->drawLine(x, bottom - offset, right, bottom - offset);
        }
        break;
    default:
        break;
    }
}

void PagePaintService::drawTableMarker(const TextLine& line, PainterService* painter)
{
    if (line.listType == 0 || line.listType == kListNone || line.table->cells.empty()) {
        return;
    }
    // Before the first cell, by its first line (or where that line would stand in an empty cell): left of it, or
    // right of it in a table read right to left (whose first cell is its rightmost), as an item's marker stands.
    const TextTableCell& cell = *line.table->cells.front();
    const int32_t textSize = config != nullptr ? config->getReadAreaConfig().textSize : kMarkerBox;
    const ElementArea* first = nullptr;
    const ElementArea* lead = nullptr;
    for (const std::vector<QPointer<ElementArea>>& cellLine : cell.lines) {
        if (!cellLine.empty() && !cellLine.front().isNull()) {
            first = cellLine.front().data();
            lead = markerLead(cellLine);
            break;
        }
    }
    // By the words of that line; a picture alone there has no baseline of its own (it hangs from the line's top):
    // by its bottom, as beside a page's line of pictures.
    const int32_t baseline = lead != nullptr ? lead->baseline
        : first != nullptr                   ? first->bottom
                                             : cell.y + kMarkerCellPadding + textSize;
    const ElementArea* styled = lead != nullptr ? lead : first;
    const QPointer<QTTextStyle> style = styled != nullptr ? styled->getTextStyle() : QPointer<QTTextStyle>();
    const int32_t pixelSize = styled != nullptr ? getFontPixelSize(style) : textSize;
    // The marker takes the item's family (the table's, or the one its start records), not the first cell word's.
    const QPointer<QTTextStyle> faceStyle = !line.markerStyle.isNull() ? line.markerStyle : style;
    const int32_t y = shapeMarkerTop(baseline, lead, pixelSize, faceStyle);
    const bool mirrored = line.table->rightToLeft;
    const int32_t x = mirrored ? cell.x + cell.width + kMarkerOffset - kMarkerBox : cell.x - kMarkerOffset;
    drawListMarker(line.attribute6, line.listType, x, y, baseline, kMarkerBox, kMarkerBox, pixelSize, textColor(),
                   faceStyle, painter, mirrored);
    drawOuterMarkers(line, x, y, baseline, pixelSize, textColor(), faceStyle, painter, mirrored);
}

int32_t PagePaintService::shapeMarkerTop(int32_t baseline, const ElementArea* lead, int32_t pixelSize,
                                         const QPointer<QTTextStyle>& style)
{
    const TextWordElement* word
        = lead != nullptr && !lead->element.isNull() && lead->element->getKind() == TextElement::kWord
        ? static_cast<const TextWordElement*>(lead->element.data())
        : nullptr;
    const bool ideographs
        = word != nullptr && ScriptFaceRule::sideOf(std::string_view(word->text)) == ScriptFaceRule::kCjk;
    // The face the word's characters are set in (an ideograph or a Latin letter stands for them).
    const QString family = markerFamily(style, ideographs ? QStringLiteral("\u4E00") : QStringLiteral("x"));
    LetterMiddle& middle = m_letterMiddle;
    if (middle.pixelSize != pixelSize || middle.ideographs != ideographs || middle.family != family) {
        const QFontMetricsF metrics(PainterService::textFont(pixelSize, family, false, QFont::StyleNormal));
        // Latin letters fill the x-height above the baseline; ideographs stand in the face's body, from its ascent
        // down to its descent.
        middle.height = ideographs ? (metrics.ascent() - metrics.descent()) / 2 : metrics.xHeight() / 2;
        middle.family = family;
        middle.pixelSize = pixelSize;
        middle.ideographs = ideographs;
    }
    return qRound(baseline - middle.height - kMarkerBox / 2.0);
}

QString PagePaintService::markerFamily(const QPointer<QTTextStyle>& style, const QString& text)
{
    const QString readerFamily = config != nullptr ? config->getFontName() : QString();
    QString family;
    if (!style.isNull() && style->itemFontFamily.has_value()) {
        QTTextStyle item; // the item's family alone: a marker is drawn neither bold nor italic
        item.fontFamily = *style->itemFontFamily;
        family = readService->getFontFamily(QPointer<QTTextStyle>(&item));
    } else {
        family = readService->getFontFamily(style);
    }
    if (family.isEmpty()) {
        family = readerFamily;
    }
    // Markers are written in one script: their first character decides, as it would in the item's text.
    const uint first = text.isEmpty() ? 0u : text.at(0).unicode();
    return ScriptFaceRule::sideOf(first) == ScriptFaceRule::kCjk ? TextWidthCache::cjkFaceOf(family, readerFamily)
                                                                 : TextWidthCache::latinPartnerOf(family);
}

void PagePaintService::drawOuterMarkers(const TextLine& line, int32_t x, int32_t y, int32_t baseline, int32_t pixelSize,
                                        const QColor& colour, const QPointer<QTTextStyle>& style,
                                        PainterService* painter, bool rightOfItem)
{
    const int32_t kinds[] = {line.outerListType, line.fartherListTypes[0], line.fartherListTypes[1]};
    const int32_t numbers[] = {line.outerItemNumber, line.fartherItemNumbers[0], line.fartherItemNumbers[1]};
    const int32_t step = rightOfItem ? line.outerMarkerShift : -line.outerMarkerShift;
    for (int32_t level = 0; level < 3; ++level) {
        if (kinds[level] != 0 && kinds[level] != kListNone) {
            drawListMarker(numbers[level], kinds[level], x + (level + 1) * step, y, baseline, kMarkerBox, kMarkerBox,
                           pixelSize, colour, style, painter, rightOfItem);
        }
    }
}

void PagePaintService::paintTR(TextPage* page, TextLine* line, PainterService* painter)
{
    for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
        if (cell == nullptr) {
            continue;
        }
        paintTableCell(cell.get(), painter);
        for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
            const ElementArea* before = nullptr; // the word right before on the cell's line
            for (std::size_t i = 0; i < cellLine.size(); ++i) {
                const QPointer<ElementArea>& area = cellLine[i];
                if (area.isNull() || area->element.isNull()) {
                    before = nullptr;
                    continue;
                }
                // A word read right to left is drawn as one text, its letters joined, as on a page's lines (the
                // layout gave it the width it is drawn in: TextPageService::packCellWords).
                const std::size_t end = area->rightToLeft ? rightToLeftWordEnd(cellLine, i) : i + 1;
                if (end > i + 1) {
                    drawRightToLeftWord(cellLine, i, end, page, painter);
                    i = end - 1;
                    before = nullptr;
                } else if (area->element->getKind() == TextElement::kImage) {
                    drawImage(*area, *static_cast<const TextImageElement*>(area->element.data()), painter);
                    before = nullptr;
                } else if (area->element->getKind() == TextElement::kWord) {
                    applyWordStyle(area, page, painter);
                    const auto* word = static_cast<const TextWordElement*>(area->element.data());
                    // As on a page's lines: a glyph measured after the character before it stands the kerning
                    // between the two further left (beside the character before it on the cell's line).
                    const bool kerned = before != nullptr && before->getElementIndex() == area->getElementIndex() - 1
                        && before->right == area->left;
                    const QPointF point(area->left + (kerned ? area->kerning : 0), area->baseline);
                    if (area->left <= cell->x || area->right >= cell->x + cell->width) {
                        // A character wider than its cell, its room cut at the cell's edge (the layout's
                        // arrangement of the row): drawn cut there too, clear of the cell beside it.
                        painter->drawTextBetween(point, paintedText(word->text), cell->x, cell->x + cell->width);
                    } else {
                        painter->drawText(point, paintedText(word->text));
                    }
                    before = area.data();
                } else {
                    before = nullptr;
                }
            }
        }
    }
}

void PagePaintService::paintTableCell(TextTableCell* cell, PainterService* painter)
{
    if (cell->style.isNull()) {
        return;
    }
    const QTTextStyle& style = *cell->style;
    const int x = cell->x;
    const int y = cell->y;
    const int width = cell->width;
    const int height = cell->height;
    const struct
    {
        int32_t code;
        const std::optional<QColor>& colour;
        double width;
        int x1, y1, x2, y2;
    } sides[] = {
        {style.borderLeftStyle, style.borderLeftColor, style.borderLeftWidth.value, x, y, x, y + height},
        {style.borderTopStyle, style.borderTopColor, style.borderTopWidth.value, x, y, x + width, y},
        {style.borderRightStyle, style.borderRightColor, style.borderRightWidth.value, x + width, y, x + width,
         y + height},
        {style.borderBottomStyle, style.borderBottomColor, style.borderBottomWidth.value, x, y + height, x + width,
         y + height},
    };
    for (const auto& side : sides) {
        if (side.code != 0 && side.width > 0) {
            painter->setPenColor(colourOrBlack(side.colour));
            painter->drawLine(side.x1, side.y1, side.x2, side.y2);
        }
    }
}

void PagePaintService::drawPageNumber(int32_t x, int32_t y, int32_t currentPage, int32_t totalPages,
                                      PainterService* painter)
{
    if (painter == nullptr || config == nullptr) {
        return;
    }
    const ReadAreaConfig area = config->getReadAreaConfig();
    const int32_t half = area.textSize / 2;
    const QString family = config->getFontName();
    painter->setFont(std::max(half, kPageNumberMinimum), false, false, 0, false, &family);
    painter->setPenColor(textColor());
    QString text = QString::number(currentPage);
    if (totalPages > 0) {
        text += QStringLiteral(" / ") + QString::number(totalPages);
    }
    const int width = painter->fontMetrics().horizontalAdvance(text);
    painter->drawText(QPointF(x + (area.screenWidth - width) / 2, y + half / 2), text);
}

void PagePaintService::preparePageByPageIndex()
{
    const QString tag = QStringLiteral("PagePaintService::preparePageByPageIndex ");
    const auto log = [&tag](const char* text) { qDebug().noquote() << tag + QLatin1String(text); };
    dropSpreadsAhead();
    ++m_spreadsLaidOut;
    log("page->clear()");
    pagePair->clear();
    log("page->clear() finish");
    // Decoded paragraphs are kept from one spread to the next (a page turn inside a huge paragraph decodes it
    // once), within the cache's bounds; a new layout of the book drops them all (ReaderService::startParse).
    readService->trimParagraphCache();
    const PageIndexRecord* record = readService->getPageIndexRecord();
    const bool twoPages = record != nullptr && record->pageMode == 2;
    // A page that cannot be laid out stays empty and paints nothing: the result needs no handling here.
    if (twoPages) {
        log(" Two ");
        static_cast<void>(pageService->prepareDoublePage(pagePair.get()));
    } else {
        log(" Onge ");
        static_cast<void>(pageService->prepareSinglePage(pagePair.get()));
    }
    if (record != nullptr) {
        m_shown = ShownSpread {*record, pageService->readAreaConfig(), pageService->fontName(), true};
    }
    findOverlays(twoPages);
}

void PagePaintService::findOverlays(bool twoPages)
{
    StressServiceImpl* store = readService->getStressService();
    if (store == nullptr) {
        return;
    }
    store->findStressToTextPage(&pagePair->leftPage);
    if (twoPages) {
        store->findStressToTextPage(&pagePair->rightPage);
    }
}

namespace {

// Whether a spread laid out for `a` shows what one laid out for `b` shows (the third page only bounds the right
// page of a two-page spread).
bool sameSpread(const PageIndexRecord& a, const PageIndexRecord& b)
{
    return a.pageMode == b.pageMode && a.firstPage == b.firstPage && a.secondPage == b.secondPage
        && (a.pageMode != 2 || a.thirdPage == b.thirdPage);
}

bool sameSettings(const ReadAreaConfig& a, const ReadAreaConfig& b)
{
    return a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight && a.density == b.density
        && a.readWidth == b.readWidth && a.readHeight == b.readHeight && a.textSize == b.textSize
        && a.constantValue == b.constantValue && a.lineSpace == b.lineSpace && a.leftRightSpace == b.leftRightSpace
        && a.upDownSpace == b.upDownSpace && a.wordSpace == b.wordSpace;
}

} // namespace

bool PagePaintService::laidOutWithPresentSettings(const SpreadAhead& ahead) const
{
    return config == nullptr
        || (sameSettings(ahead.settings, config->getReadAreaConfig()) && ahead.fontName == config->getFontName());
}

void PagePaintService::showTurnedSpread()
{
    const PageIndexRecord* record = readService->getPageIndexRecord();
    for (std::size_t i = 0; i < m_ahead.size(); ++i) {
        SpreadAhead& ahead = m_ahead[i];
        if (record == nullptr || !ahead.laidOut || !sameSpread(ahead.record, *record)
            || !laidOutWithPresentSettings(ahead)) {
            continue;
        }
        SpreadAhead& behind = m_ahead[m_ahead.size() - 1 - i];
        const bool behindHeld = behind.laidOut || behind.left;
        const ShownSpread taken {ahead.record, ahead.settings, ahead.fontName, true};
        // The one laid out ahead takes the shown spread's place. The spread shown so far is, but for the first
        // spreads of a two-page book, the spread a step back the other way: it is kept as the spread ahead that
        // way, without the overlays and marks it was shown with (the idle step lays it out again when its record
        // is not the one a step gives). The other spread ahead, no longer a step away, is cleared in the idle
        // time after the turn (clearSpreadsLeft).
        pagePair->swapWith(*ahead.pair);
        ahead.pair.swap(behind.pair);
        ahead.laidOut = false;
        ahead.left = behindHeld;
        behind.record = m_shown.record;
        behind.settings = m_shown.settings;
        behind.fontName = m_shown.fontName;
        behind.laidOut = m_shown.reusable;
        behind.left = !m_shown.reusable;
        // Before the overlays of the new spread are found: the store frees the search-hit overlays of the
        // previous ones then.
        clearOverlaysOf(*behind.pair);
        m_shown = taken;
        findOverlays(record->pageMode == 2);
        return;
    }
    preparePageByPageIndex();
}

void PagePaintService::clearOverlaysOf(TextPagePair& spread)
{
    for (TextPage* page : {&spread.leftPage, &spread.rightPage}) {
        page->stresses.clear();
        for (const QPointer<TextLine>& line : page->lines) {
            if (line.isNull()) {
                continue;
            }
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                if (!area.isNull()) {
                    area->stressMark = 0;
                }
            }
            if (line->table == nullptr) {
                continue;
            }
            for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                if (cell == nullptr) {
                    continue;
                }
                for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                    for (const QPointer<ElementArea>& area : cellLine) {
                        if (!area.isNull()) {
                            area->stressMark = 0;
                        }
                    }
                }
            }
        }
    }
}

void PagePaintService::prepareSpreadAhead(bool forward, const PageIndexRecord& record)
{
    SpreadAhead& ahead = m_ahead[forward ? 0 : 1];
    const SpreadAhead& other = m_ahead[forward ? 1 : 0];
    ahead.pair->clear();
    ahead.laidOut = false;
    ahead.left = false;
    // This layout is a use of the paragraph cache of its own: what the spreads still needed point into stays.
    keepParagraphsOf(*pagePair);
    if (other.laidOut) {
        keepParagraphsOf(*other.pair);
    }
    readService->trimParagraphCache();
    ++m_spreadsLaidOut;
    // A spread that cannot be laid out stays empty, as a preparation leaves it.
    if (record.pageMode == 2) {
        static_cast<void>(pageService->prepareDoublePage(ahead.pair.get(), record));
    } else {
        static_cast<void>(pageService->prepareSinglePage(ahead.pair.get(), record));
    }
    ahead.record = record;
    ahead.settings = pageService->readAreaConfig();
    ahead.fontName = pageService->fontName();
    ahead.laidOut = true;
    warmGlyphsOf(*ahead.pair);
}

void PagePaintService::warmGlyphsOf(TextPagePair& spread)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        return;
    }
    if (m_scratch.isNull()) {
        m_scratch = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&m_scratch);
    PainterService adapter(&painter);
    // Pictures hold no glyphs: loading and scaling them is left to the paint that shows them.
    m_warming = true;
    drawTextLines(&spread.leftPage, 0, &adapter);
    drawTextLines(&spread.rightPage, 0, &adapter);
    m_warming = false;
}

bool PagePaintService::hasSpreadAhead(bool forward, const PageIndexRecord& record) const
{
    const SpreadAhead& ahead = m_ahead[forward ? 0 : 1];
    return ahead.laidOut && sameSpread(ahead.record, record) && laidOutWithPresentSettings(ahead);
}

void PagePaintService::dropSpreadsAhead()
{
    for (SpreadAhead& ahead : m_ahead) {
        if (ahead.laidOut || ahead.left) {
            ahead.pair->clear();
            ahead.laidOut = false;
            ahead.left = false;
        }
    }
    // The shown spread may be as stale: a turn does not keep it as a spread ahead.
    m_shown.reusable = false;
}

bool PagePaintService::clearSpreadsLeft()
{
    bool cleared = false;
    for (SpreadAhead& ahead : m_ahead) {
        if (ahead.left) {
            ahead.pair->clear();
            ahead.left = false;
            cleared = true;
        }
    }
    return cleared;
}

void PagePaintService::keepParagraphsOf(const TextPagePair& spread)
{
    for (const TextPage* page : {&spread.leftPage, &spread.rightPage}) {
        if (!page->startPosition.isInvalid()) {
            readService->keepCachedParagraphs(page->startPosition,
                                              page->endPosition.isInvalid() ? page->startPosition : page->endPosition);
        }
    }
}

TextParagraphService* PagePaintService::getTextParagraphService(const Position& position)
{
    return readService->getTextParagraphService(position);
}

QPointer<ElementArea> PagePaintService::getElementAreaAt(bool exact, const QPoint& point)
{
    if (config == nullptr) {
        return nullptr;
    }
    const ReadAreaConfig area = config->getReadAreaConfig();
    const int32_t tolerance = area.wordSpace;
    const TextPage& page = area.screenWidth >= point.x() ? pagePair->leftPage : pagePair->rightPage;
    // A line reaches half way to the lines above and below it (lines of preformatted text stand closer).
    int32_t spacingAbove = area.lineSpace;
    for (const QPointer<TextLine>& line : page.lines) {
        const int32_t above = spacingAbove;
        spacingAbove = line.isNull() || line->spacingBelow < 0 ? area.lineSpace : line->spacingBelow;
        if (!line.isNull() && line->table != nullptr) {
            const QPointer<ElementArea> inCell = cellAreaAt(*line, exact, point);
            if (!inCell.isNull()) {
                return inCell;
            }
            continue;
        }
        if (line.isNull() || line->textElementAreaList.empty()) {
            continue;
        }
        if (point.y() < line->top - above / 2 || point.y() > line->height + spacingAbove / 2) {
            continue;
        }
        if (line->reordered) {
            return reorderedAreaAt(*line, exact, point, tolerance);
        }
        const QPointer<ElementArea> last = line->lastArea();
        if (!exact && !last.isNull() && point.x() >= last->left) {
            return last;
        }
        QPointer<ElementArea> before;
        for (const QPointer<ElementArea>& candidate : line->textElementAreaList) {
            if (!candidate.isNull() && candidate->left - tolerance < point.x()
                && point.x() < candidate->right + tolerance) {
                return candidate;
            }
            if (!candidate.isNull() && candidate->right <= point.x()) {
                before = candidate;
            }
        }
        if (!exact && !before.isNull()) {
            // In the gap before a run set at the line's right edge (a verse's line number): the text before it.
            return before;
        }
    }
    return nullptr;
}

QPointer<ElementArea> PagePaintService::reorderedAreaAt(const TextLine& line, bool exact, const QPoint& point,
                                                        int32_t tolerance)
{
    // The areas no longer stand left to right in the line's list: the one under the point first, then the nearest
    // within the tolerance; failing those (not exact) the area nearest to the left of the point, or past the
    // line's ends its outermost one.
    QPointer<ElementArea> near;
    QPointer<ElementArea> before;
    QPointer<ElementArea> leftmost;
    for (const QPointer<ElementArea>& candidate : line.textElementAreaList) {
        if (candidate.isNull()) {
            continue;
        }
        if (candidate->left <= point.x() && point.x() < candidate->right) {
            return candidate;
        }
        if (near.isNull() && candidate->left - tolerance < point.x() && point.x() < candidate->right + tolerance) {
            near = candidate;
        }
        if (candidate->right <= point.x() && (before.isNull() || candidate->right > before->right)) {
            before = candidate;
        }
        if (leftmost.isNull() || candidate->left < leftmost->left) {
            leftmost = candidate;
        }
    }
    if (!near.isNull() || exact) {
        return near;
    }
    return before.isNull() ? leftmost : before;
}

int64_t PagePaintService::pageLookupNumber(int64_t number)
{
    Position position;
    position.setCurrentNumber(number);
    const int32_t partStart = pageService->cutRowPartStart(position);
    if (partStart < 0) {
        return number;
    }
    return Position(position.getBlockIndex(), position.getParagraphIndex(), partStart).getCurrentNumber();
}

QPointer<ElementArea> PagePaintService::cellAreaAt(const TextLine& line, bool exact, const QPoint& point) const
{
    const int32_t tolerance = config->getReadAreaConfig().wordSpace;
    for (const std::unique_ptr<TextTableCell>& cell : line.table->cells) {
        // A cell spanning rows is as high as the rows it spans: its lines belong to the row it starts in.
        if (cell == nullptr || cell->isContinuation() || point.x() < cell->x || point.x() >= cell->x + cell->width
            || point.y() < cell->y || point.y() >= cell->y + cell->height) {
            continue;
        }
        for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
            QPointer<ElementArea> last;
            int32_t top = INT32_MAX;
            int32_t bottom = INT32_MIN;
            for (const QPointer<ElementArea>& each : cellLine) {
                if (!each.isNull()) {
                    if (last.isNull() || each->left >= last->left) {
                        last = each; // the rightmost (a line read right to left ends at its left)
                    }
                    top = std::min(top, each->top);
                    bottom = std::max(bottom, each->bottom);
                }
            }
            if (last.isNull() || point.y() < top - TextPageService::kCellPadding
                || point.y() > bottom + TextPageService::kCellPadding) {
                continue;
            }
            if (!exact && point.x() >= last->left) {
                return last;
            }
            for (const QPointer<ElementArea>& candidate : cellLine) {
                if (!candidate.isNull() && candidate->left - tolerance < point.x()
                    && point.x() < candidate->right + tolerance) {
                    return candidate;
                }
            }
        }
    }
    return nullptr;
}

bool PagePaintService::startSelection(const QPointer<ElementArea>& area)
{
    return selection->start(area.isNull() ? nullptr : area.data());
}

void PagePaintService::setSelectionAnchor(const QPointer<ElementArea>& area)
{
    selection->setAnchor(area.isNull() ? nullptr : area.data());
}

void PagePaintService::removeSelectionFromPages()
{
    for (TextPage* page : {&pagePair->leftPage, &pagePair->rightPage}) {
        std::vector<QPointer<AbstractTextStressBase>>& list = page->stresses;
        const auto found
            = std::find_if(list.begin(), list.end(), [this](const QPointer<AbstractTextStressBase>& entry) {
                  return entry.data() == selection.get();
              });
        if (found != list.end()) {
            list.erase(found);
        }
    }
}

void PagePaintService::addSelectionToPage(TextPage* page, std::vector<QPointer<AbstractTextStressBase>>* stresses)
{
    if (page == nullptr || stresses == nullptr || selection->isEmpty()) {
        return;
    }
    for (const QPointer<AbstractTextStressBase>& entry : *stresses) {
        if (entry.data() == selection.get()) {
            return;
        }
    }
    if (selection->meets(*page)) {
        stresses->emplace_back(selection.get());
    }
}
