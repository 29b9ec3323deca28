#ifndef READCORE_QTREADER_SRC_PAGE_PDFCONTENTLISTVIEW_H
#define READCORE_QTREADER_SRC_PAGE_PDFCONTENTLISTVIEW_H

#include <QListView>

class QKeyEvent;
class QPaintEvent;

// The PDF page list: scrolls per pixel in both directions, always shows its vertical scroll bar and shows the
// horizontal one once a page is wider than the view.
//
// It scrolls by reading steps, never by whole rows: a line is kLineStep pixels, a wheel notch scrolls the
// desktop's lines per notch (three by default), Up and Down scroll kArrowStep, Left and Right as much sideways,
// Page Up and Page Down one view less one line. The keys move the view, not the current row.
//
// Thread-safety: interface thread only.
class PDFContentListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kLineStep = 25;
    static constexpr int kArrowStep = 3 * kLineStep;

    explicit PDFContentListView(QWidget* parent);
    Q_DISABLE_COPY(PDFContentListView)

signals:
    // After every paint of the list: the page tiles the paint lacked can be asked for.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The list sets its single step to the height of a row after every layout; the reading steps are set again.
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
};

#endif // READCORE_QTREADER_SRC_PAGE_PDFCONTENTLISTVIEW_H
