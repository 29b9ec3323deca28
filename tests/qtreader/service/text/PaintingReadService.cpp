/*
 * Provides a reading core for tests on top of `AbstractReadPaintService`. It passes null
 * dependencies to the base and answers through its own overrides. It owns a configuration loaded
 * from borrowed settings, a recording handler, a width cache and a page painting service that is
 * given this object. `attachBook()` switches the paragraph source and the picture archive. Text
 * widths go through `m_usedWidths`, which `useWidths()` may redirect. The destructor frees pages
 * before the store and the paragraphs, because later objects point into earlier ones.
 */
#include "tests/qtreader/service/text/PaintingReadService.h"

#include <QSettings>
#include <QStringList>

#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextParagraphServiceHandler.h"
#include "qtreader/src/service/text/TextWidthCache.h"

PaintingReadService::PaintingReadService(QSettings* settings)
    // The reading area and the configuration are this service's own, answered by its overrides.
    : AbstractReadPaintService(nullptr, QString(), nullptr, nullptr, nullptr, nullptr, false)
    , m_config(std::make_unique<ConfigCoreService>(QStringLiteral("-1"), settings))
    , m_widths(std::make_unique<TextWidthCache>())
    , m_usedWidths(m_widths.get())
    , m_account(QStringLiteral("7"), QStringLiteral("415906"), QStringLiteral("0123456789abcdef0123456789abcdef"))
{
    // The settings are loaded before the handler and the page painting service are connected to
    // the configuration.
    m_config->load();
    m_handler.setConfig(m_config.get());
    // This is built in the body, after the configuration is loaded, because it receives `this`.
    m_pagePaint = std::make_unique<PagePaintService>(nullptr, this, false);
}

PaintingReadService::~PaintingReadService()
{
    // The spread's areas point into the cached paragraphs' elements and the store's overlays point to areas:
    // free the pages first.
    m_pagePaint.reset();
    m_store.reset();
    m_paragraphs.reset();
}

StressServiceImpl& PaintingReadService::useStore(const BookInfo* book)
{
    // Any earlier store is destroyed and replaced. The store gets the service's account and this
    // service.
    m_store = std::make_unique<StressServiceImpl>(book, &m_account, this);
    return *m_store;
}

void PaintingReadService::attachBook(ParseFinishData* results, ParagraphBuilder* builder, const std::string& bookPath)
{
    // The spread is cleared before the old paragraphs are freed, because its areas point into
    // their elements.
    m_pagePaint->getTextPagePair()->clear();
    m_paragraphs.reset();
    m_results = results;
    m_builder = builder;
    // Both pointers are needed for a handler. Otherwise `m_paragraphs` stays null and the
    // paragraph service calls return null.
    if (results != nullptr && builder != nullptr) {
        m_paragraphs = std::make_unique<TextParagraphServiceHandler>(builder, results);
    }
    // An empty path leaves no resource reader, so `getBookResourceReader()` returns null.
    m_resources = bookPath.empty() ? nullptr : std::make_unique<BookResourceReader>(bookPath);
}

void PaintingReadService::clearParagraphCache()
{
    if (m_paragraphs != nullptr) {
        m_paragraphs->clear();
    }
}

std::unique_ptr<TextParagraphService> PaintingReadService::buildTextParagraphService(const Position& position)
{
    return m_paragraphs != nullptr ? m_paragraphs->buildTextParagraphService(position) : nullptr;
}

TextParagraphService* PaintingReadService::getTextParagraphService(const Position& position)
{
    return m_paragraphs != nullptr ? m_paragraphs->getTextParagraphService(position) : nullptr;
}

TextPagePair* PaintingReadService::getTextPagePair()
{
    return m_pagePaint->getTextPagePair();
}

void PaintingReadService::preparePageByPageIndex()
{
    m_pagePaint->preparePageByPageIndex();
}

QPointer<ElementArea> PaintingReadService::getElementAreaAt(bool exact, const QPoint& point)
{
    return m_pagePaint->getElementAreaAt(exact, point);
}

bool PaintingReadService::startSelection(const QPointer<ElementArea>& area)
{
    return m_pagePaint->startSelection(area);
}

TextSelection* PaintingReadService::getTextSelection()
{
    return m_pagePaint->getTextSelection();
}

void PaintingReadService::removeSelectionFromPages()
{
    m_pagePaint->removeSelectionFromPages();
}

int32_t PaintingReadService::getTextWidth(int32_t pixelSize, const QString& text, const QString& family, bool bold,
                                          bool italic)
{
    // An empty family means the configured reader font, so `getTextWidth(20, "a", "")` measures
    // "a" in that font at 20 pixels.
    return m_usedWidths->textWidth(pixelSize, text, family.isEmpty() ? m_config->getFontName() : family, bold, italic);
}

int32_t PaintingReadService::getTextWidthAfter(int32_t pixelSize, const QString& previous, const QString& text,
                                               const QString& family, bool bold, bool italic)
{
    return m_usedWidths->textWidthAfter(pixelSize, previous, text, family.isEmpty() ? m_config->getFontName() : family,
                                        bold, italic);
}

int32_t PaintingReadService::getFontPixelSize(const QPointer<QTTextStyle>& style)
{
    const int32_t textSize = m_config->getTextSize();
    // A null style gets the configured text size.
    if (style.isNull()) {
        return textSize;
    }
    const int32_t size = lengthToPixel(static_cast<float>(style->fontSize.value), style->fontSize.unit, 0);
    // A style whose length converts to less than one pixel, such as zero, also falls back to the
    // configured text size.
    return size < 1 ? textSize : size;
}

QString PaintingReadService::getFontFamily(const QPointer<QTTextStyle>& style)
{
    if (style.isNull()) {
        return QString();
    }
    // `m_results` is null while no book is attached, so the book's embedded faces are then not
    // consulted.
    return BookFontService::fontFamilyOf(style->fontFamily, m_results, style->bold, style->italic);
}
