#ifndef READCORE_QTREADER_SRC_PAGE_UI_READERPROGRESSUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_READERPROGRESSUISERVICE_H

#include <QObject>

class AbstractReadPaintService;
class QLabel;
class QSlider;
class QWidget;
class ReaderHandler;
struct PageStyle;

// The reading-progress bar along the bottom of a reading area's page: the current chapter's title with the page
// number over the page count, and a slider over all pages; moving the slider turns to that page, while the reading
// area's own updates of the slider (setProgress) only show where the reader is.
//
// Thread-safety: interface thread only; the slider's moves reach value() queued, so that a drag finishes its
// event before the page turns.
// Ownership: the bar belongs to the parent given to initProgressUI; the read service and the handler are borrowed
// and outlive the service.
class ReaderProgressUIService : public QObject
{
    Q_OBJECT
public:
    ReaderProgressUIService(AbstractReadPaintService* readService, ReaderHandler* handler);

    void initProgressUI(QWidget* parent);
    // Shows `page` of `pageCount` on the slider and the label without turning the page.
    void setProgress(int page, int pageCount);
    // Places the bar along the bottom of the page area (both pages of a spread) and shows it.
    void showProgress();
    // Hides the bar (the pointer left the band along the page's bottom).
    void hideProgress();
    void updateStyle(PageStyle* style);

    QWidget* bar() const { return m_bar; }
    QSlider* slider() const { return m_slider; }
    QLabel* label() const { return m_label; }

public slots:
    void value(int page);

private:
    // The label: the title of the contents entry of the current page, the page number and the page count.
    void showPage(int page);

    QWidget* m_bar = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_label = nullptr;
    ReaderHandler* const m_handler; // borrowed
    AbstractReadPaintService* const m_readService; // borrowed
    int m_pageCount = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_READERPROGRESSUISERVICE_H
