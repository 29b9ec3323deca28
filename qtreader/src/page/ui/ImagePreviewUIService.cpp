/*
 * A viewer that covers the whole reading area. The constructor copies the book's picture keys from
 * the parse results and builds a scroll area holding a single label, with a close button and a
 * seven-button toolbar floating over it; the widget starts hidden. loadImage turns a key into a
 * resource path, loads a pixmap fitted to the area and hands it to a fresh ImageOperService, which
 * holds zoom and rotation. showImage and transform copy that service's pixmap into the label.
 * Previous and next move through imageMap (key to position) and the copied list (position to key),
 * and the wheel, caught on the viewport, steps the same way.
 */
#include "qtreader/src/page/ui/ImagePreviewUIService.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/io/FSManager.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/ImageOperService.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/ReaderHandler.h"

namespace {

// Splits a key into block and image number: key 300012 gives block 3 and image 12.
constexpr int kImageKeyBase = 100000;
// One wheel notch of angleDelta. Each whole step moves one picture.
constexpr int kWheelStep = 120;

} // namespace

ImagePreviewUIService::ImagePreviewUIService(ParseFinishData* parseData, AbstractReadPaintService* readService,
                                             const QMap<qint64, int>* imageMap, ReaderHandler* reader, QWidget* parent)
    : QWidget(parent)
    , m_parseData(parseData)
    , m_readService(readService)
    , m_reader(reader)
    , m_imageMap(imageMap)
    , m_imageOper(std::make_unique<ImageOperService>())
{
    if (m_parseData != nullptr) {
        // Position i of the list holds the key of the book's i-th picture. Without parse data the
        // list stays empty, so previous and next never move.
        const std::vector<int64_t> pictures = m_parseData->getForwardPageList();
        m_imageList.assign(pictures.begin(), pictures.end());
    }
    setAttribute(Qt::WA_StyledBackground);
    if (parent != nullptr) {
        // Covers the whole parent. showImage does this again, because the area may have been
        // resized since.
        setGeometry(0, 0, parent->width(), parent->height());
    }
    setStyleSheet(QStringLiteral("QWidget    { background:rgba(0, 0, 0, 0.7); border-radius:0px;  }"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setAlignment(Qt::AlignCenter);
    PageStyle* style = m_reader != nullptr ? m_reader->pageStyle() : nullptr;
    AppConfigProxy* config = m_reader != nullptr ? m_reader->appConfig() : nullptr;
    // Without a reader, configuration or style, the scroll bars are 6 px wide with a #666666
    // handle.
    const int barWidth = config != nullptr ? config->scrollBarWidth() : 6;
    const QString handle = style != nullptr ? style->selectedColor : QStringLiteral("#666666");
    m_scrollArea->setStyleSheet(
        QStringLiteral("QWidget { background:rgba(0, 0, 0, 0.7);  border-radius:0px; }"
                       "QScrollBar:vertical { background:transparent; width:%1px; border:none; }"
                       "QScrollBar:horizontal { background:transparent; height:%1px; border:none; }"
                       "QScrollBar::groove { background:transparent; }"
                       "QScrollBar::handle { background:%2; border-radius:0px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { background:transparent; border:none; "
                       "width:0px; height:0px; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background:transparent; }")
            .arg(barWidth)
            .arg(handle));
    // The label is created without a parent; setWidget hands it to the scroll area, which deletes
    // it.
    m_label = new QLabel();
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("QLabel { background:transparent; }"));
    m_label->clear();
    // A small empty placeholder until a picture is shown.
    m_label->resize(200, 100);
    m_scrollArea->setWidget(m_label);
    // Wheel events on the viewport go to eventFilter, which pages instead of scrolling.
    m_scrollArea->viewport()->installEventFilter(this);
    grid->addWidget(m_scrollArea, 0, 0);

    // The close button and the toolbar float over the picture.
    auto* overlay = new QVBoxLayout(m_scrollArea);
    overlay->setSpacing(10);
    // The 20 px bottom margin lifts the toolbar off the area's lower edge.
    overlay->setContentsMargins(0, 0, 0, 20);
    m_closeIcon = makeIcon(QStringLiteral(":/newreader/newreader/image_preview_close.svg"), m_scrollArea);
    m_closeIcon->setFixedSize(60, 60);
    m_closeIcon->setStyleSheet(QStringLiteral("QWidget { background:transparent; } "));
    connect(m_closeIcon, qOverload<>(&SvgWidget::clicked), this, &ImagePreviewUIService::closePreView);
    overlay->addWidget(m_closeIcon, 0, Qt::AlignTop | Qt::AlignRight);
    overlay->addStretch();

    m_toolbar = new QWidget(m_scrollArea);
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_toolbar->setFixedSize(450, kToolbarHeight);
    m_toolbar->setStyleSheet(QStringLiteral("QWidget { background:#000000; border-radius:25px; }"));
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setSpacing(10);
    tools->setContentsMargins(20, 0, 20, 0);
    // Icon file base and slot for each toolbar button. The base also names the icon's resource
    // file and becomes its object name, so each button can be found by name. There is no button
    // for turning right.
    const struct
    {
        const char* file;
        void (ImagePreviewUIService::*slot)();
    } buttons[] = {
        {"image_previous", &ImagePreviewUIService::lastActionTriggered},
        {"image_next", &ImagePreviewUIService::nextActionTriggered},
        {"image_to_large", &ImagePreviewUIService::toEnlargeActionTriggered},
        {"image_to_small", &ImagePreviewUIService::toLessenActionTriggered},
        {"image_to_left", &ImagePreviewUIService::toLeftActionTriggered},
        {"image_ori", &ImagePreviewUIService::toInitStatus},
        {"image_copy", &ImagePreviewUIService::copyImage},
    };
    // Buttons are added left to right in the order of the table above.
    for (const auto& button : buttons) {
        SvgWidget* icon
            = makeIcon(QStringLiteral(":/newreader/newreader/%1.svg").arg(QLatin1String(button.file)), m_toolbar);
        icon->setObjectName(QLatin1String(button.file));
        icon->setFixedSize(34, 34);
        icon->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
        connect(icon, qOverload<>(&SvgWidget::clicked), this, button.slot);
        tools->addWidget(icon);
    }
    overlay->addWidget(m_toolbar, 0, Qt::AlignBottom | Qt::AlignHCenter);
    hide();
}

ImagePreviewUIService::~ImagePreviewUIService() = default;

SvgWidget* ImagePreviewUIService::makeIcon(const QString& file, QWidget* parent)
{
    auto* icon = new SvgWidget(QVariant(0), file, QString(), parent);
    icon->setCursor(Qt::PointingHandCursor);
    return icon;
}

void ImagePreviewUIService::loadImage(qint64 number)
{
    // The key is recorded and the pixmap and operator are reset before any check. A failed load
    // therefore leaves a null picture with no leftover zoom or turn, and the transforms then show
    // the error box.
    m_currentNumber = number;
    m_sourcePixmap = QPixmap();
    m_imageOper = std::make_unique<ImageOperService>();
    if (m_parseData == nullptr || m_readService == nullptr || number < 0) {
        return;
    }
    // Key 300012 asks for block 3, image 12. A negative key has already returned above.
    const std::string path = m_parseData->getImagePath(static_cast<int32_t>(number / kImageKeyBase),
                                                       static_cast<int32_t>(number % kImageKeyBase));
    FSManager* files = FSManager::getInstance();
    // The path must split into exactly two pieces, which are passed to the resource reader. Any
    // other count, or a missing resource reader, leaves the picture null.
    const std::vector<std::string> parts
        = splitString(path, files != nullptr ? files->archiveDelimiters() : std::string("?"), false);
    if (parts.size() != 2 || m_readService->getBookResourceReader() == nullptr) {
        qDebug().noquote() << "ImagePreviewUIService::loadImage"
                           << "no picture for" << number;
        return;
    }
    const QWidget* area = parentWidget();
    // The bounds are the area less a 10 px margin, and less the toolbar in height. An area of 1000
    // by 800 gives 990 by 740. The later max(…, 1) keeps both bounds positive for a tiny area.
    const int maxWidth = (area != nullptr ? area->width() : width()) - 10;
    const int maxHeight = (area != nullptr ? area->height() : height()) - kToolbarHeight - 10;
    // A drawing is drawn as large as the preview shows it, not at the size it gives itself.
    m_sourcePixmap = m_readService->getBookResourceReader()->loadFittedPixmap(
        parts[0], parts[1], QSize(std::max(maxWidth, 1), std::max(maxHeight, 1)));
    if (m_sourcePixmap.isNull()) {
        return;
    }
    // These start at the loaded size, and scaleImageSize is handed their addresses for the size
    // fitted within the same bounds.
    int32_t fitWidth = m_sourcePixmap.width();
    int32_t fitHeight = m_sourcePixmap.height();
    m_parseData->scaleImageSize(m_sourcePixmap.width(), m_sourcePixmap.height(), std::max(maxWidth, 1),
                                std::max(maxHeight, 1), &fitWidth, &fitHeight);
    // The operator gets the member pixmap's address, and loadImage replaces the operator whenever
    // it replaces that pixmap.
    m_imageOper->setPixmap(&m_sourcePixmap, fitWidth, fitHeight);
}

void ImagePreviewUIService::showImage()
{
    // With no picture the label is left as it is. showOther has cleared it before this call.
    if (!m_sourcePixmap.isNull()) {
        m_label->setPixmap(m_imageOper->pixmap());
        m_label->resize(m_imageOper->pixmap().size());
    }
    if (parentWidget() != nullptr) {
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    }
    show();
    // Raises the viewer above the other children of the reading area.
    raise();
}

QPixmap ImagePreviewUIService::shownPixmap() const
{
    // Without a loaded picture the operator is not read, so callers get a null pixmap.
    return m_sourcePixmap.isNull() ? QPixmap() : m_imageOper->pixmap();
}

QSize ImagePreviewUIService::shownSize() const
{
    return m_sourcePixmap.isNull() ? QSize() : m_imageOper->size();
}

int ImagePreviewUIService::rotation() const
{
    return m_imageOper->rotation();
}

void ImagePreviewUIService::showOther(qint64 number)
{
    loadImage(number);
    // Clearing the label first means a key that fails to load shows an empty viewer instead of the
    // previous picture.
    m_label->clear();
    m_label->resize(200, 100);
    showImage();
}

void ImagePreviewUIService::lastActionTriggered()
{
    const QString tag = QStringLiteral("ImagePreviewUIService::lastActionTriggered");
    if (m_imageMap == nullptr) {
        return;
    }
    // The map gives the current picture's position, and the previous key is the list entry one
    // before it. A key at position 4 moves to list[3]. Position 0, an unknown key or a position
    // past the list does nothing.
    const auto found = m_imageMap->find(m_currentNumber);
    if (found == m_imageMap->end() || found.value() <= 0 || found.value() > static_cast<int>(m_imageList.size())) {
        qDebug().noquote() << tag << "no previous picture for" << m_currentNumber;
        return;
    }
    const qint64 previous = m_imageList[static_cast<size_t>(found.value() - 1)];
    qDebug().noquote() << tag << m_currentNumber << "->" << previous;
    showOther(previous);
}

void ImagePreviewUIService::nextActionTriggered()
{
    const QString tag = QStringLiteral("ImagePreviewUIService::nextActionTriggered");
    // An unknown key starts from position 0, so next then shows the first picture. Position 4
    // moves to list[5], and the last position does nothing.
    int next = 0;
    if (m_imageMap != nullptr) {
        const auto found = m_imageMap->find(m_currentNumber);
        if (found != m_imageMap->end()) {
            next = found.value() + 1;
        }
    }
    if (next < 0 || next >= static_cast<int>(m_imageList.size())) {
        qDebug().noquote() << tag << "no next picture for" << m_currentNumber;
        return;
    }
    const qint64 number = m_imageList[static_cast<size_t>(next)];
    qDebug().noquote() << tag << m_currentNumber << "->" << number;
    showOther(number);
}

void ImagePreviewUIService::transform(const std::function<void(ImageOperService*)>& operation)
{
    if (m_sourcePixmap.isNull()) {
        // The box goes through the runner when one is set, so it can be run without blocking in
        // exec.
        QMessageBox box(QMessageBox::Information, tr("Error"), tr("Open a image, please!"), QMessageBox::Ok);
        if (m_runMessageBox) {
            m_runMessageBox(&box);
        } else {
            box.exec();
        }
        return;
    }
    operation(m_imageOper.get());
    // The label takes the size of what it shows (a turned picture's box is the unturned one).
    m_label->setPixmap(m_imageOper->pixmap());
    m_label->resize(m_imageOper->pixmap().size());
}

void ImagePreviewUIService::toLeftActionTriggered()
{
    transform([](ImageOperService* oper) { oper->toLeft(); });
}

void ImagePreviewUIService::toRightActionTriggered()
{
    transform([](ImageOperService* oper) { oper->toRight(); });
}

void ImagePreviewUIService::toEnlargeActionTriggered()
{
    transform([](ImageOperService* oper) { oper->enlarge(); });
}

void ImagePreviewUIService::toLessenActionTriggered()
{
    transform([](ImageOperService* oper) { oper->lessen(); });
}

void ImagePreviewUIService::toInitStatus()
{
    transform([](ImageOperService* oper) {
        oper->toInitStatus();
        // Actual size shows the source unrotated while keeping the turn for later steps; a turned picture stays
        // turned here too: a quarter turn there and back lays it out again at its own size.
        if (oper->rotation() != 0) {
            // A left quarter turn followed by a right one leaves the angle unchanged but lays the
            // picture out again.
            oper->toLeft();
            oper->toRight();
        }
    });
}

void ImagePreviewUIService::copyImage()
{
    if (!m_sourcePixmap.isNull()) {
        // The clipboard gets the picture as it was loaded and fitted, without zoom or rotation.
        QApplication::clipboard()->setPixmap(m_sourcePixmap);
    }
}

void ImagePreviewUIService::closePreView()
{
    hide();
    // The viewer hides before the signal is sent, so receivers already see it hidden.
    emit closeImagePreView();
}

bool ImagePreviewUIService::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel pages through the pictures instead of scrolling the picture.
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Returning true keeps the scroll area from scrolling the picture as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ImagePreviewUIService::wheelEvent(QWheelEvent* event)
{
    // The event is accepted here, so it does not travel on to the reading area.
    event->accept();
    const int delta = event->angleDelta().y();
    if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollUpdate
        || event->phase() == Qt::ScrollMomentum) {
        // A gesture (macOS) counts once, when it ends: its deltas are gathered until then.
        m_lastWheelDelta += delta;
        return;
    }
    if (event->phase() == Qt::ScrollEnd) {
        // A finished gesture moves exactly one picture, whatever its size: 700 gathered units give
        // a single previous. Zero gathered units move nothing and clear the remainder.
        const int gathered = m_lastWheelDelta + delta;
        m_lastWheelDelta = 0;
        wheelSteps(gathered > 0 ? kWheelStep : gathered < 0 ? -kWheelStep : 0);
        return;
    }
    // An ordinary wheel adds to the waiting remainder: two events of 60 reach 120 on the second
    // and show the previous picture.
    m_lastWheelDelta += delta;
    wheelSteps(m_lastWheelDelta);
}

void ImagePreviewUIService::wheelSteps(int delta)
{
    // Wheel up shows the previous picture, down the next, one step per 120 units; a remainder waits.
    m_lastWheelDelta = delta;
    // 300 units show the previous picture twice and keep 60 waiting, and -250 show the next twice
    // and keep -10.
    while (m_lastWheelDelta >= kWheelStep) {
        m_lastWheelDelta -= kWheelStep;
        lastActionTriggered();
    }
    while (m_lastWheelDelta <= -kWheelStep) {
        m_lastWheelDelta += kWheelStep;
        nextActionTriggered();
    }
}
