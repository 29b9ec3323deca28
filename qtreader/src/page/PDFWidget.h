#ifndef READCORE_QTREADER_SRC_PAGE_PDFWIDGET_H
#define READCORE_QTREADER_SRC_PAGE_PDFWIDGET_H

#include <memory>

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include "qtreader/src/page/ReaderArea.h"

class Catalog;
class CatalogPDFService;
class CatalogUIService;
class ConfigCoreService;
class FileEntity;
class PDFContentListView;
class PDFPageDelegate;
class PDFPageModel;
class PDFPageRenderer;
class PDFService;
class QShowEvent;
class QSplitter;
struct ReaderAccountInfo;
class ReaderMainWindow;
class SvgWidget;
class User;

// The reading area of a PDF book: the pages as one vertical list of page images rendered by the document
// service, the contents panel on the left filled from the document outline, and a small bar of two zoom buttons.
// Its reading position is the page being read: the position number of (page, 0, 0), i.e. page * 10^11. The page
// being read is the page at the top of the view (the next one when little of it is left in view), followed as
// the view scrolls; before the list was shown, the page the book opened at.
//
// Built by the reading-area factory: the constructor, then initPDF. A file that cannot be opened or counted
// leaves an empty list and contents tree, and the reader window shows one message naming the file and the
// reason. A damaged file opens with the pages that can be read; one message names the pages that cannot.
// Thread-safety: interface thread only; the pages are drawn on the renderer's thread, in tiles, and the list
// repaints as they come.
// Ownership: the widget becomes the second pane of a splitter it creates in the factory's container; it owns the
// splitter (with the left panel), the document service, the contents source and panel, and the list's view,
// model and delegate. The container, the shelf item, the reader window, the user and the account record are
// borrowed and must outlive it.
class PDFWidget : public QWidget, public ReaderArea
{
    Q_OBJECT
public:
    // `savedPosition`: the position number to open at (its block is the page index).
    PDFWidget(qint64 savedPosition, FileEntity* fileEntity, ReaderMainWindow* mainWindow, User* user,
              ReaderAccountInfo* accountInfo, QWidget* container);
    ~PDFWidget() override;
    Q_DISABLE_COPY(PDFWidget)

    // Opens the document, lists its pages, makes the saved page current and fills the contents panel. Call once,
    // right after construction.
    void initPDF();

    QWidget* widget() override;
    // Null: a PDF has no settings, read-aloud or conversion panels.
    PanelService* panelService() override;
    PageStyle* pageStyle() override;
    void resizeReaderSize(QSize size) override;
    void changeStyle() override;
    void repaintReader() override;
    // The position number of the page being read (see above); 0 when there is none. Never negative.
    qint64 getCurrentReadPosition() override;
    void closeReaderWindow() override;
    void clearReader() override;
    // Always true.
    bool hasUnsavedData() override;
    void saveData() override;
    bool isTraditional() override;
    // True for every side.
    bool isPanelShow(int side) override;
    void hidePanel(int side) override;
    void showPanel(int type) override;
    void start() override;
    void stop() override;

    PDFService* pdfService() const { return m_pdfService.get(); }
    PDFPageRenderer* pageRenderer() const { return m_renderer.get(); }

public slots:
    // One resolution step up or down; the list is measured again at the new size, and the point of the page under
    // the view's centre stays there.
    void toLarge();
    void toSmall();
    // Makes the entry's page current and scrolls its top to the view's top; an entry without a page in the document
    // leaves no current page and the view where it is.
    void entryPageByCatalog(const Catalog* entry);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void showDocumentFailure(const QString& message);
    // Once per document: which pages could not be drawn.
    void reportFailedPages();
    // Follows the page in view while the list is shown.
    void updateReadPage();

private:
    QSplitter* splitter() const;
    void buildZoomBar();
    // A point of a page in the view: the row, and where in the row (0..1 down, 0..1 across the list's width).
    struct ViewAnchor
    {
        int row = -1;
        double fractionY = 0;
        double fractionX = 0;
    };
    // The point under the view's centre; no row when no page is there.
    ViewAnchor anchorAtCentre() const;
    // After a resolution step: the current row repaints, every row takes its size at the new resolution, and the
    // anchor's point goes back under the view's centre.
    void remeasurePages(const ViewAnchor& anchor);
    // The page at the view's top (see the class comment); -1 while the list is not shown or has no pages.
    int pageInView() const;

    QPointer<QWidget> m_container;
    const qint64 savedPosition;
    FileEntity* const m_fileEntity;
    ReaderMainWindow* const m_mainWindow;
    ConfigCoreService* const m_configCoreService;
    User* const m_user;
    ReaderAccountInfo* const m_accountInfo;

    // Declared in the order they depend on each other: destroyed in reverse.
    const std::unique_ptr<PDFService> m_pdfService;
    // Draws the pages on its own thread (joined when it goes, before the service).
    const std::unique_ptr<PDFPageRenderer> m_renderer;
    const std::unique_ptr<CatalogPDFService> m_catalogPdfService;
    std::unique_ptr<CatalogUIService> m_catalogUIService;

    // Held as a plain widget: the area may be deleted by the splitter's own destructor, when the splitter is no
    // longer a QSplitter. splitter() gives it as one while it lives.
    QPointer<QWidget> m_splitter;
    QPointer<QWidget> m_leftPanel;
    QPointer<PDFContentListView> m_view;
    QPointer<PDFPageModel> m_model;
    QPointer<PDFPageDelegate> m_delegate;
    QPointer<QWidget> m_zoomBar;
    QPointer<SvgWidget> m_zoomInButton;
    QPointer<SvgWidget> m_zoomOutButton;
    QList<int> m_pages;
    bool m_shownOnce = false;
    // The page being read; -1 for none.
    int m_readPage = -1;
    bool m_failedPagesReported = false;
};

#endif // READCORE_QTREADER_SRC_PAGE_PDFWIDGET_H
