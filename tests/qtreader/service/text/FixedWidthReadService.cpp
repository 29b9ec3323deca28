/*
 * Implements the fixed-width test reading service. It owns a configuration for user "-1" loaded
 * from borrowed settings, and decodes paragraphs through a TextParagraphServiceHandler created by
 * attachBook. It answers text widths by counting UTF-16 units. Paragraph lookups first pass
 * through the refused list, and they answer null before any book is attached.
 */
#include "tests/qtreader/service/text/FixedWidthReadService.h"

#include <QSettings>
#include <QStringList>

#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextParagraphServiceHandler.h"

FixedWidthReadService::FixedWidthReadService(QSettings* settings, int32_t charWidth)
    : m_charWidth(charWidth)
    , m_config(std::make_unique<ConfigCoreService>(QStringLiteral("-1"), settings))
{
    m_config->load();
}

FixedWidthReadService::~FixedWidthReadService()
{
    // The spread's areas point into the cached paragraphs' elements: free the pages first.
    m_pair.clear();
}

void FixedWidthReadService::attachBook(ParseFinishData* results, ParagraphBuilder* builder)
{
    // The spread is emptied before the handler holding the old paragraphs is replaced, and the
    // refused list starts over for the new book.
    m_pair.clear();
    m_results = results;
    m_builder = builder;
    m_refused.clear();
    m_handler = std::make_unique<TextParagraphServiceHandler>(builder, results);
}

void FixedWidthReadService::clearParagraphCache()
{
    if (m_handler != nullptr) {
        m_handler->clear();
    }
}

std::unique_ptr<TextParagraphService> FixedWidthReadService::buildTextParagraphService(const Position& position)
{
    if (isRefused(position)) {
        return nullptr;
    }
    return m_handler != nullptr ? m_handler->buildTextParagraphService(position) : nullptr;
}

TextParagraphService* FixedWidthReadService::getTextParagraphService(const Position& position)
{
    if (isRefused(position)) {
        return nullptr;
    }
    return m_handler != nullptr ? m_handler->getTextParagraphService(position) : nullptr;
}

bool FixedWidthReadService::isRefused(const Position& position) const
{
    // Linear scan; a refusal matches only when both the block and the paragraph index are equal.
    for (const std::pair<int32_t, int32_t>& refused : m_refused) {
        if (refused.first == position.getBlockIndex() && refused.second == position.getParagraphIndex()) {
            return true;
        }
    }
    return false;
}

int32_t FixedWidthReadService::getTextWidth(int32_t pixelSize, const QString& text, const QString& family, bool bold,
                                            bool italic)
{
    m_measured.push_back(Measured {pixelSize, text, family, bold, italic});
    // Each call is recorded first. The width is the number of units × charWidth, so "abc" at
    // charWidth 10 is 30 whatever the size, family or style.
    return static_cast<int32_t>(text.size()) * m_charWidth;
}

int32_t FixedWidthReadService::getFontPixelSize(const QPointer<QTTextStyle>& style)
{
    const int32_t textSize = m_config->getTextSize();
    if (style.isNull()) {
        return textSize;
    }
    const int32_t size = lengthToPixel(static_cast<float>(style->fontSize.value), style->fontSize.unit, 0);
    // A style size that converts to less than 1 pixel falls back to the configured text size, as a
    // null style does.
    return size < 1 ? textSize : size;
}

QString FixedWidthReadService::getFontFamily(const QPointer<QTTextStyle>& style)
{
    if (style.isNull() || style->fontFamily.empty()) {
        return QString();
    }
    // Keeps the first comma-separated name, untrimmed: "Noto Serif,serif" gives "Noto Serif".
    return QString::fromStdString(style->fontFamily).split(QLatin1Char(',')).first();
}
