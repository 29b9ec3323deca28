#ifndef READCORE_QTREADER_SRC_PAGE_PDFCONTENTLISTVIEW_H
#define READCORE_QTREADER_SRC_PAGE_PDFCONTENTLISTVIEW_H

#include <QListView>

// The PDF page list: scrolls per pixel, always shows its vertical scroll bar and never a horizontal one.
//
// Thread-safety: interface thread only.
class PDFContentListView : public QListView
{
    Q_OBJECT
public:
    explicit PDFContentListView(QWidget* parent);
    Q_DISABLE_COPY(PDFContentListView)
};

#endif // READCORE_QTREADER_SRC_PAGE_PDFCONTENTLISTVIEW_H
