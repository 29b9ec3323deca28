#include "qtreader/src/service/text/AbstractReadPaintService.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include "engine/formats/client/ReadAreaConfig.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/ReadingResources.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"

namespace {

constexpr int32_t kSelection = -1;
constexpr int32_t kBookmark = 1;
constexpr int32_t kUnderline = 2;
constexpr int32_t kBackground = 3;
constexpr int32_t kNote = 5;
constexpr int32_t kTranslation = 6;
constexpr int32_t kWave = 10;
constexpr int32_t kSearchHit = 12;
constexpr int32_t kReadAloud = 13;
constexpr int32_t kUnderlineNote = 51;
constexpr int32_t kWaveNote = 52;

// Fills lie under the words of the page; this much of the word stays readable through them.
constexpr int kFillAlpha = 180;
constexpr int kLineWidth = 2;
// Labels (translations, search keywords) are this much smaller than the text, but never below the minimum.
constexpr int32_t kLabelShrink = 5;
constexpr int32_t kLabelMinimum = 10;
// The bookmark icon is drawn at a third of its pixel size, hanging from just above the top edge.
constexpr int kBookmarkScale = 3;
constexpr int kBookmarkTop = -7;
constexpr int kNoteIconSize = 20;
constexpr int kNoteIconLeft = 10;
constexpr int kNoteIconAbove = 18;
// One arc of a wave: it spans 8 px and the next starts 9 px further.
constexpr int kWaveStep = 9;

bool isFillKind(int32_t kind)
{
    switch (kind) {
    case kSelection:
    case kBackground:
    case 4:
    case kNote:
    case 7:
    case 8:
    case 11:
    case kReadAloud:
        return true;
    default:
        return false;
    }
}

bool isLineKind(int32_t kind)
{
    return kind == kUnderline || kind == kTranslation || kind == kWave || kind == kUnderlineNote || kind == kWaveNote;
}

bool hasNoteIcon(int32_t kind)
{
    return kind == kNote || kind == kUnderlineNote || kind == kWaveNote;
}

QColor withAlpha(const QString& name, int alpha)
{
    QColor colour(name);
    colour.setAlpha(alpha);
    return colour;
}

void log(const QString& text)
{
    qDebug().noquote() << text;
}

// The pen and brush of a kind, set before its rectangles are drawn.
void setLinePen(PainterService* painter, const QColor& colour, int32_t kind)
{
    painter->setPen(QPen(QBrush(colour), kLineWidth, kind == kTranslation ? Qt::DotLine : Qt::SolidLine));
}

int32_t labelPixelSize(ConfigCoreService* config)
{
    const int32_t textSize = config != nullptr ? config->getTextSize() : 0;
    return std::max(kLabelMinimum, textSize - kLabelShrink);
}

QString fontNameOf(ConfigCoreService* config)
{
    return config != nullptr ? config->getFontName() : QString();
}

QFont labelFont(int32_t pixelSize, const QString& family)
{
    QFont font;
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

AbstractReadPaintService::AbstractReadPaintService(QObject* parent)
    : AbstractReadService(parent)
{
    initReadingResources();
}

AbstractReadPaintService::~AbstractReadPaintService() = default;

QString AbstractReadPaintService::bookmarkIconPath(bool greyImages)
{
    return greyImages ? QStringLiteral(":/reader/reader/bookmark_add_1.png")
                      : QStringLiteral(":/reader/reader/bookmark_selected.png");
}

QString AbstractReadPaintService::noteIconPath(const QString& key)
{
    return QStringLiteral(":/newreader/newreader/pen_reader_area_") + key + QStringLiteral(".svg");
}

QString AbstractReadPaintService::getStressColor(const QPointer<Stress>& stress, bool highlightPalette)
{
    ReaderHandler* handler = getReaderHandler();
    const PageStyle* theme = handler != nullptr ? handler->pageStyle() : nullptr;
    if (theme == nullptr) {
        return QString();
    }
    const QStringList& palette = highlightPalette ? theme->highlightColors : theme->alternateHighlightColors;
    if (palette.isEmpty()) {
        return QString();
    }
    bool ok = false;
    const int index = stress.isNull() ? -1 : QString::fromStdString(stress->background).toInt(&ok, 10);
    if (!ok || index < 0 || index >= palette.size()) {
        return palette.first();
    }
    return palette.at(index);
}

void AbstractReadPaintService::paintStresses(PainterService* painter, TextPage* page, int32_t x0,
                                             const std::vector<QPointer<AbstractTextStressBase>>& stresses)
{
    ReaderHandler* handler = getReaderHandler();
    const PageStyle* theme = handler != nullptr ? handler->pageStyle() : nullptr;
    if (painter == nullptr || page == nullptr || theme == nullptr) {
        return;
    }
    for (const QPointer<AbstractTextStressBase>& overlay : stresses) {
        if (overlay.isNull()) {
            continue;
        }
        const QPointer<Stress> stress = overlay->getStress();
        if (stress.isNull()) {
            continue;
        }
        const int32_t kind = stress->stressType;
        const QString colour = getStressColor(stress, true);
        if (isFillKind(kind)) {
            painter->setPenColor(QColor(Qt::transparent));
            painter->setBrushColor(withAlpha(colour, kFillAlpha));
        } else if (isLineKind(kind)) {
            setLinePen(painter, QColor(colour), kind);
            log(QStringLiteral(" StressLine color :") + colour + QStringLiteral(" content : ")
                + QString::fromStdString(stress->content));
        } else if (kind == kSearchHit) {
            painter->setPenColor(QColor(Qt::transparent));
            painter->setBrushColor(withAlpha(theme->type12MarkColor, kFillAlpha));
        } else if (kind == kBookmark) {
            log(QStringLiteral("paint BookMark   ") + QString::fromStdString(stress->content)
                + QStringLiteral(" number : ") + QString::number(stress->getStartNumber()));
            TextPagePair* pair = getTextPagePair();
            if (pair == nullptr || pair->findArea(stress->getStartNumber()).isNull()) {
                // A bookmark of a page before this spread (its start lies off the pages): nothing of it shows
                // here, and it must not keep the overlays after it from being painted.
                continue;
            }
            const QPixmap icon(bookmarkIconPath(theme->greyImages));
            if (!icon.isNull()) {
                const int width = icon.width() / kBookmarkScale;
                const int height = icon.height() / kBookmarkScale;
                const int leftRightSpace = handler->pageGeometry().leftRightSpace;
                painter->drawPixmap(x0 + leftRightSpace - width, kBookmarkTop, width, height,
                                    icon.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
            continue;
        }
        const std::optional<QVector<QRect>> rectangles = overlay->makeRectangles(page->lines);
        if (!rectangles.has_value()) {
            // The overlay lacks its start or its end: there is nothing to place; the next ones still paint.
            log(QStringLiteral("rectangle == nullptr"));
            continue;
        }
        drawStress(*rectangles, stress, painter);
    }
}

void AbstractReadPaintService::drawStress(const QVector<QRect>& rectangles, const QPointer<Stress>& stress,
                                          PainterService* painter)
{
    if (stress.isNull() || painter == nullptr) {
        return;
    }
    ReaderHandler* handler = getReaderHandler();
    const PageStyle* theme = handler != nullptr ? handler->pageStyle() : nullptr;
    if (theme == nullptr) {
        return;
    }
    ConfigCoreService* config = getConfigCoreService();
    const QString fontName = fontNameOf(config);
    const int32_t kind = stress->stressType;
    if (kind == kReadAloud && rectangles.isEmpty()) {
        log(QStringLiteral("PlayPosition drawStress rectangle->size() ") + QString::number(rectangles.size()));
    }
    const QString colour = getStressColor(stress, true);
    for (const QRect& rectangle : rectangles) {
        const int left = rectangle.left();
        const int top = rectangle.top();
        const int right = rectangle.left() + rectangle.width() - 1;
        const int bottom = rectangle.top() + rectangle.height() - 1;
        switch (kind) {
        case kUnderline:
        case kUnderlineNote:
            painter->drawLine(left, bottom + 2, right, bottom + 2);
            break;
        case kSelection:
        case kBackground:
        case kNote:
        case 11:
        case kReadAloud:
            painter->drawRect(left, top, right - left, bottom - top);
            break;
        case kTranslation: {
            // The translation text below changes the pen: every line of the mark gets the dotted pen again.
            setLinePen(painter, QColor(colour), kind);
            painter->drawLine(left, bottom, right, bottom);
            const int32_t size = labelPixelSize(config);
            painter->setPenColor(QColor(theme->greyImages ? theme->textColor : colour));
            painter->setFont(size, true, false, 0, false, &fontName);
            QFont plain;
            plain.setPixelSize(size);
            const int descent = QFontMetrics(plain).descent();
            painter->drawText(QPointF(left, top - descent), QString::fromStdString(stress->commentcontent));
            break;
        }
        case kWave:
        case kWaveNote: {
            painter->setFont(bottom - top, false, false, 0, false, nullptr);
            painter->setRenderHints(
                QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::Qt4CompatiblePainting, true);
            painter->setBrush(Qt::NoBrush);
            for (int x = left; x + 3 < right; x += kWaveStep) {
                QPainterPath arc(QPointF(x, bottom + 4));
                arc.cubicTo(QPointF(x + 3, bottom + 8), QPointF(x + 6, bottom + 8), QPointF(x + 8, bottom + 4));
                painter->drawPath(arc);
            }
            break;
        }
        case kSearchHit: {
            painter->drawRect(left, top, right - left, bottom - top);
            const int32_t size = labelPixelSize(config);
            const QString text = QString::fromStdString(stress->content);
            const QFont font = labelFont(size, fontName);
            const QFontMetrics metrics(font);
            const QRect bounds = metrics.boundingRect(text);
            const int baseY = top - metrics.descent();
            painter->setPenColor(QColor(Qt::transparent));
            painter->drawRect(left, baseY - std::abs(metrics.ascent()), bounds.width() + 3, bounds.height());
            painter->setPenColor(QColor(theme->textColor));
            painter->setFont(size, true, false, 0, false, &fontName);
            painter->drawText(QPointF(left + 1, baseY), text);
            break;
        }
        default:
            break;
        }
    }
    if (hasNoteIcon(kind) && !rectangles.isEmpty()) {
        QSvgRenderer renderer(noteIconPath(theme->key));
        if (!renderer.isValid()) {
            return;
        }
        QPixmap icon(kNoteIconSize, kNoteIconSize);
        icon.fill(Qt::transparent);
        {
            QPainter iconPainter(&icon);
            iconPainter.setRenderHint(QPainter::Antialiasing, true);
            renderer.render(&iconPainter);
        }
        const QRect& first = rectangles.first();
        painter->drawPixmap(first.left() - kNoteIconLeft, first.top() - kNoteIconAbove, kNoteIconSize, kNoteIconSize,
                            icon);
    }
}
