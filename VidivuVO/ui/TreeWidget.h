#ifndef READCORE_VIDIVUVO_UI_TREEWIDGET_H
#define READCORE_VIDIVUVO_UI_TREEWIDGET_H

#include <QList>
#include <QPersistentModelIndex>
#include <QTreeWidget>

class TreeWidgetInterface;

// The category tree: a QTreeWidget whose entries carry the id they stand for as their type. A right press asks
// its handler for the context menu (the entry is not selected); a press on empty space goes to the handler alone;
// shelf books dragged in ("image/x-file-book-icon": the book ids as signed 64-bit integers of a data stream, in
// drag order) mark the entry under the pointer as the drop target and, when dropped, reach the handler with that
// entry's id.
//
// Thread-safety: interface thread only.
// Ownership: the handler is borrowed and must outlive the tree.
class TreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr const char* kBookMimeType = "image/x-file-book-icon";

    TreeWidget(TreeWidgetInterface* handler, QWidget* parent = nullptr);

    // The entry a drag hovers now; null when none.
    QTreeWidgetItem* dropTarget() const;

    // The ids the drag data names: each signed 64-bit integer of the data stream, narrowed to 32 bits, until the
    // data ends (an incomplete last number is dropped).
    static QList<int> bookIdsOf(const QByteArray& data);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void forgetDropTarget();
    void setDropTarget(QTreeWidgetItem* item);

    TreeWidgetInterface* const m_handler;
    // Kept as an index so that an entry removed during a drag is never touched.
    QPersistentModelIndex m_dropTarget;
};

#endif // READCORE_VIDIVUVO_UI_TREEWIDGET_H
