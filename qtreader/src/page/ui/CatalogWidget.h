#ifndef READCORE_QTREADER_SRC_PAGE_UI_CATALOGWIDGET_H
#define READCORE_QTREADER_SRC_PAGE_UI_CATALOGWIDGET_H

#include <QTreeWidget>

class QEvent;

// The tree of the contents panel; tells when the pointer enters it.
//
// Thread-safety: interface thread only.
class CatalogWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CatalogWidget(QWidget* parent);
    ~CatalogWidget() override;
    Q_DISABLE_COPY(CatalogWidget)

signals:
    void enter(QEvent* event);

protected:
    void enterEvent(QEvent* event) override;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_CATALOGWIDGET_H
