#include "qtreader/src/page/PDFWidget.h"

#include <QDebug>
#include <QGridLayout>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/Splitter.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/CatalogPDFService.h"
#include "qtreader/src/page/PDFContentListView.h"
#include "qtreader/src/page/PDFPageDelegate.h"
#include "qtreader/src/page/PDFPageModel.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/pdf/PDFPageRenderer.h"
#include "qtreader/src/page/pdf/PDFService.h"
#include "qtreader/src/page/ui/CatalogUIService.h"
#include "qtreader/src/page/widget/ReaderMainWindow.h"

namespace {

const int kLeftPanelMaxWidth = 450;
// The page tiles kept for repainting and scrolling (some forty screens of a page at 288 dots per inch), and the
// fonts and images the render thread's library may keep decoded.
const std::size_t kTileBudget = 192u * 1024u * 1024u;
const std::size_t kLibraryStore = 64u * 1024u * 1024u;
const int kLeftPanelWidth = 300;
const QString kZoomInIcon = QStringLiteral(":/newreader/newreader/toLarge.svg");
const QString kZoomOutIcon = QStringLiteral(":/newreader/newreader/toSmall.svg");

QString filePathOf(ReaderMainWindow* mainWindow, FileEntity* fileEntity)
{
    return mainWindow->storageLocation() + QStringLiteral("/") + fileEntity->bookPath;
}

} // namespace

PDFWidget::PDFWidget(qint64 savedPosition, FileEntity* fileEntity, ReaderMainWindow* mainWindow, User* user,
                     ReaderAccountInfo* accountInfo, QWidget* container)
    : QWidget(nullptr)
    , m_container(container)
    , savedPosition(savedPosition)
    , m_fileEntity(fileEntity)
    , m_mainWindow(mainWindow)
    , m_configCoreService(mainWindow->configCoreService())
    , m_user(user)
    , m_accountInfo(accountInfo)
    , m_pdfService(std::make_unique<PDFService>(filePathOf(mainWindow, fileEntity)))
    , m_renderer(std::make_unique<PDFPageRenderer>(
          filePathOf(mainWindow, fileEntity), []() { return createMuPdfBackend(kLibraryStore); }, kTileBudget))
    , m_catalogPdfService(std::make_unique<CatalogPDFService>(m_pdfService.get()))
{
    initPageResources();
    setAttribute(Qt::WA_AcceptTouchEvents);
    setEnabled(true);
    setMouseTracking(true);
    setObjectName(QStringLiteral("pdfWidget"));
    // Shown once the current event is done: the message dialog is modal and must not open inside a paint.
    connect(m_pdfService.get(), &PDFService::documentFailed, this, &PDFWidget::showDocumentFailure,
            Qt::QueuedConnection);
    // Queued too: the list measures every page in one pass, and the one message lists all it found.
    connect(m_pdfService.get(), &PDFService::pagesFailed, this, &PDFWidget::reportFailedPages, Qt::QueuedConnection);

    const QSize area = container->size();
    auto* splitter = new Splitter(Qt::Horizontal, container);
    m_splitter = splitter;
    splitter->setObjectName(QStringLiteral("pdfSplitter"));
    splitter->setFixedSize(area);
    m_leftPanel = new QWidget(splitter);
    m_leftPanel->setObjectName(QStringLiteral("pdfLeftPanel"));
    m_leftPanel->setAttribute(Qt::WA_StyledBackground);
    m_leftPanel->setMaximumWidth(kLeftPanelMaxWidth);
    splitter->addWidget(m_leftPanel);
    splitter->addWidget(this);
    m_leftPanel->resize(kLeftPanelWidth, area.height());
    setMaximumWidth(area.width());
    setMinimumWidth(qMax(0, area.width() - kLeftPanelMaxWidth));
    resize(area.width() - kLeftPanelWidth, area.height());
    splitter->setOpaqueResize(true);

    // The account record carries the current user's id, which is what the panel keeps.
    const QString userId = user != nullptr ? user->userId : QString();
    m_catalogUIService = std::make_unique<CatalogUIService>(
        userId, fileEntity, mainWindow->bookImagePath(), m_catalogPdfService.get(), m_configCoreService,
        mainWindow->fontFamily(), mainWindow->scrollBarWidth(), mainWindow->scrollBarIsShow());
    connect(m_catalogUIService.get(), &CatalogUIService::entryPageByCatalog, this, &PDFWidget::entryPageByCatalog);
    auto* leftLayout = new QGridLayout(m_leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(m_catalogUIService->initCatalogUI(m_leftPanel), 0, 0);

    m_view = new PDFContentListView(this);
    m_view->setObjectName(QStringLiteral("pdfPageList"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0);
    // Focus given to the area goes to its list, which turns the keys into scrolling.
    setFocusProxy(m_view);
    m_view->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; border: none; }"
                       "QScrollBar::handle:vertical { background: #000; border-radius: 0px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
                       " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    connect(m_view, &PDFContentListView::painted, m_renderer.get(), &PDFPageRenderer::requestNoted);
    connect(m_renderer.get(), &PDFPageRenderer::tileReady, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(m_renderer.get(), &PDFPageRenderer::pageFailed, m_pdfService.get(), &PDFService::markPageFailed);
    // Reading moves the position: the page in view is the place kept.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PDFWidget::updateReadPage);

    buildZoomBar();
    changeStyle();
    // Once the theme has set the handle width, so that the left panel gets its full width.
    splitter->setSizes({kLeftPanelWidth, area.width() - kLeftPanelWidth - splitter->handleWidth()});
}

PDFWidget::~PDFWidget()
{
    // The list reads the document service, and the panel's tree borrows the contents entries: both go before
    // the members that own those.
    delete m_view.data();
    delete m_model.data();
    delete m_delegate.data();
    m_catalogUIService.reset();
    // Deferred: this widget is still the splitter's child here, and the splitter may itself be the one that is
    // deleting it (with the container); a deletion posted to an object already going away is dropped.
    if (m_splitter) {
        m_splitter->deleteLater();
    }
}

QSplitter* PDFWidget::splitter() const
{
    return static_cast<QSplitter*>(m_splitter.data());
}

void PDFWidget::buildZoomBar()
{
    m_zoomBar = new QWidget(this);
    m_zoomBar->setObjectName(QStringLiteral("pdfZoomBar"));
    m_zoomBar->setAttribute(Qt::WA_StyledBackground);
    m_zoomBar->setGeometry(0, 50, 26, 100);
    auto* layout = new QVBoxLayout(m_zoomBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_zoomInButton = new SvgWidget(m_zoomBar);
    m_zoomInButton->setObjectName(QStringLiteral("pdfZoomIn"));
    m_zoomInButton->setFixedSize(24, 24);
    m_zoomOutButton = new SvgWidget(m_zoomBar);
    m_zoomOutButton->setObjectName(QStringLiteral("pdfZoomOut"));
    m_zoomOutButton->setFixedSize(24, 24);
    layout->addWidget(m_zoomInButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_zoomOutButton, 0, Qt::AlignHCenter);
    connect(m_zoomInButton, qOverload<>(&SvgWidget::clicked), this, &PDFWidget::toLarge);
    connect(m_zoomOutButton, qOverload<>(&SvgWidget::clicked), this, &PDFWidget::toSmall);
    m_zoomBar->raise();
}

void PDFWidget::initPDF()
{
    m_pdfService->open();
    m_model = new PDFPageModel(m_pdfService.get(), this);
    m_delegate = new PDFPageDelegate(m_pdfService.get(), m_renderer.get(), this);
    m_view->setItemDelegate(m_delegate);
    m_view->setModel(m_model);

    const int count = m_pdfService->countPages();
    m_pages.clear();
    for (int page = 0; page < count; ++page) {
        m_pages.append(page);
    }
    m_model->setPages(m_pages);

    Position start;
    start.setCurrentNumber(savedPosition);
    const QModelIndex opened = m_model->indexOfPage(start.getBlockIndex());
    m_view->setCurrentIndex(opened);
    m_readPage = opened.isValid() ? opened.row() : -1;

    m_pdfService->loadOutline(m_catalogPdfService->rootCatalog());
    m_catalogUIService->makeCatalogTree(m_catalogPdfService->catalogList());
}

QWidget* PDFWidget::widget()
{
    return this;
}

PanelService* PDFWidget::panelService()
{
    return nullptr;
}

PageStyle* PDFWidget::pageStyle()
{
    return m_mainWindow->pageStyle();
}

void PDFWidget::resizeReaderSize(QSize size)
{
    if (!m_splitter || !m_leftPanel) {
        return;
    }
    // The limits follow the area: fixed at their first values, a grown window left the list its old width.
    const int handle = splitter()->handleWidth();
    const int leftWidth = qMin(m_leftPanel->width(), qMax(0, size.width() - handle));
    setMaximumWidth(qMax(0, size.width()));
    setMinimumWidth(qMax(0, size.width() - kLeftPanelMaxWidth - handle));
    m_splitter->setFixedSize(size);
    splitter()->setSizes({leftWidth, qMax(0, size.width() - leftWidth - handle)});
}

void PDFWidget::changeStyle()
{
    PageStyle* style = m_mainWindow->pageStyle();
    if (style == nullptr) {
        return;
    }
    m_leftPanel->setStyleSheet(
        QStringLiteral("QWidget#pdfLeftPanel { background: %1; border-radius: 0px; border-bottom-left-radius: 0px; }")
            .arg(style->panelBackgroundColor));
    m_view->setStyleSheet(QStringLiteral("QListView#pdfPageList { background: %1; border: none; border-radius: 0px;"
                                         " padding-top: 4px; padding-bottom: 4px; }")
                              .arg(style->splitterColor));
    m_view->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; border: none; margin: 0px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 0px; min-height: 30px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { background: transparent;"
                       " border: none; height: 0px; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(QString::number(m_mainWindow->scrollBarWidth()), style->selectedColor));
    splitter()->setHandleWidth(1);
    splitter()->setStyleSheet(
        QStringLiteral("QSplitter#pdfSplitter::handle { background: %1; width: 1px; }").arg(style->panelBorderColor));
    m_catalogUIService->updateStyle(style);
    m_zoomBar->setStyleSheet(QStringLiteral("QWidget#pdfZoomBar { background: %1; border-top-right-radius: 5px;"
                                            " border-bottom-right-radius: 5px; }"
                                            "SvgWidget { background: transparent; border-radius: 0px; }")
                                 .arg(style->selectedColor));
    m_zoomInButton->setSvgFiles(kZoomInIcon, QString());
    m_zoomOutButton->setSvgFiles(kZoomOutIcon, QString());
}

void PDFWidget::repaintReader() { }

qint64 PDFWidget::getCurrentReadPosition()
{
    updateReadPage();
    const qint64 number = m_readPage >= 0 ? Position(m_readPage, 0, 0).getCurrentNumber() : 0;
    qDebug().noquote() << m_fileEntity->bookName << " pos : " << number;
    return number;
}

int PDFWidget::pageInView() const
{
    if (!m_view || !m_model || m_model->rowCount() == 0 || !m_view->isVisible()
        || m_view->viewport()->height() <= 0) {
        return -1;
    }
    const QRect viewport = m_view->viewport()->rect();
    const int x = viewport.width() / 2;
    QModelIndex top = m_view->indexAt(QPoint(x, 0));
    if (!top.isValid()) {
        // Above the first row (the list's top padding) or a row narrower than the view.
        for (int y = 1; y < viewport.height() && !top.isValid(); y += 4) {
            top = m_view->indexAt(QPoint(x, y));
        }
        if (!top.isValid()) {
            return -1;
        }
    }
    // The page at the top, unless little of it is left in view while the next one fills the view's top half.
    const QRect row = m_view->visualRect(top);
    const int shown = row.bottom() + 1;
    if (shown * 2 < row.height() && shown * 2 < viewport.height() && top.row() + 1 < m_model->rowCount()) {
        return top.row() + 1;
    }
    return top.row();
}

void PDFWidget::updateReadPage()
{
    const int page = pageInView();
    if (page >= 0) {
        m_readPage = page;
    }
}

void PDFWidget::closeReaderWindow() { }

void PDFWidget::clearReader() { }

bool PDFWidget::hasUnsavedData()
{
    return true;
}

void PDFWidget::saveData() { }

bool PDFWidget::isTraditional()
{
    return false;
}

bool PDFWidget::isPanelShow(int side)
{
    Q_UNUSED(side)
    return true;
}

void PDFWidget::hidePanel(int side)
{
    Q_UNUSED(side)
}

void PDFWidget::showPanel(int type)
{
    Q_UNUSED(type)
}

void PDFWidget::start() { }

void PDFWidget::stop() { }

void PDFWidget::toLarge()
{
    const ViewAnchor anchor = anchorAtCentre();
    m_pdfService->zoomIn();
    remeasurePages(anchor);
}

void PDFWidget::toSmall()
{
    const ViewAnchor anchor = anchorAtCentre();
    m_pdfService->zoomOut();
    remeasurePages(anchor);
}

PDFWidget::ViewAnchor PDFWidget::anchorAtCentre() const
{
    ViewAnchor anchor;
    if (!m_model) {
        return anchor;
    }
    const QRect viewport = m_view->viewport()->rect();
    const QPoint centre = viewport.center();
    const QModelIndex index = m_view->indexAt(centre);
    if (!index.isValid()) {
        return anchor;
    }
    const QRect row = m_view->visualRect(index);
    anchor.row = index.row();
    anchor.fractionY = row.height() > 0 ? double(centre.y() - row.top()) / row.height() : 0;
    const int contentWidth = qMax(1, m_view->horizontalScrollBar()->maximum() + viewport.width());
    anchor.fractionX = double(m_view->horizontalScrollBar()->value() + centre.x()) / contentWidth;
    return anchor;
}

void PDFWidget::remeasurePages(const ViewAnchor& anchor)
{
    if (!m_model) {
        return;
    }
    m_model->setData(m_view->currentIndex(), 0, Qt::DecorationRole);
    // Every page changes its size with the resolution, not only the current one.
    m_view->doItemsLayout();
    if (anchor.row < 0) {
        return;
    }
    // The centre of the view as it is now: the sideways scroll bar may have come or gone.
    const QRect viewport = m_view->viewport()->rect();
    const QPoint centre = viewport.center();
    const QRect row = m_view->visualRect(m_model->index(anchor.row, 0));
    QScrollBar* vertical = m_view->verticalScrollBar();
    vertical->setValue(vertical->value() + row.top() + qRound(anchor.fractionY * row.height()) - centre.y());
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    const int contentWidth = horizontal->maximum() + viewport.width();
    horizontal->setValue(qRound(anchor.fractionX * contentWidth) - centre.x());
    updateReadPage();
}

void PDFWidget::entryPageByCatalog(const Catalog* entry)
{
    if (entry == nullptr || !m_model) {
        return;
    }
    const QModelIndex index = m_model->index(entry->getBlockIndex(), 0);
    m_view->setCurrentIndex(index);
    if (index.isValid()) {
        m_view->scrollTo(index, QAbstractItemView::PositionAtTop);
        m_readPage = index.row();
    }
}

void PDFWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid()) {
            m_view->scrollTo(current, QAbstractItemView::PositionAtTop);
        }
    }
}

void PDFWidget::showDocumentFailure(const QString& message)
{
    m_mainWindow->showMessage(message);
}

void PDFWidget::reportFailedPages()
{
    if (m_failedPagesReported) {
        return;
    }
    // Every page that cannot be loaded goes into the one message: the list may have measured only some so far
    // (the bounds are kept, so this measures each page once).
    for (int page = 0; page < m_pages.size(); ++page) {
        static_cast<void>(m_pdfService->pageSize(page));
    }
    const QString message = m_pdfService->failedPagesMessage();
    if (message.isEmpty()) {
        return;
    }
    m_failedPagesReported = true;
    m_mainWindow->showMessage(message);
}
