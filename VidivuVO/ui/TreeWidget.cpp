/*
 * Turns the tree's mouse and drag events into calls on the borrowed TreeWidgetInterface handler.
 * The entry a drag hovers is held as a persistent index, and setDropTarget() and
 * forgetDropTarget() make each change to it. setDropTarget() tells the handler about the enter and
 * forgetDropTarget() about the leave. A drop decodes the book ids from the mime data, clears the
 * target and reports the leaves, then calls dropBooks() last, because the handler may rebuild the
 * entries.
 */
#include "VidivuVO/ui/TreeWidget.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "VidivuVO/ui/TreeWidgetInterface.h"

TreeWidget::TreeWidget(TreeWidgetInterface* handler, QWidget* parent)
    : QTreeWidget(parent)
    , m_handler(handler)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    // Item views get their drag events through the viewport, so the viewport must accept drops as
    // well.
    viewport()->setAcceptDrops(true);
}

QTreeWidgetItem* TreeWidget::dropTarget() const
{
    // Null also when the entry was removed during the drag, because the persistent index is then
    // invalid.
    return m_dropTarget.isValid() ? itemFromIndex(m_dropTarget) : nullptr;
}

QList<int> TreeWidget::bookIdsOf(const QByteArray& data)
{
    QList<int> ids;
    QDataStream stream(data);
    while (!stream.atEnd()) {
        qint64 id = 0;
        stream >> id;
        // A short final number leaves the stream in a non-Ok state and is dropped. Example: 20
        // bytes give two ids.
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        // Values outside 32 bits lose their high bits here.
        ids << static_cast<int>(id);
    }
    return ids;
}

void TreeWidget::mousePressEvent(QMouseEvent* event)
{
    // The base class never sees the right press, so the selection stays as it was.
    if (event->button() == Qt::RightButton) {
        m_handler->showContextMenu(itemAt(event->pos()));
        return;
    }
    // On empty space the base class is skipped too, so the current selection stays.
    if (!indexAt(event->pos()).isValid()) {
        m_handler->blankAreaPressed();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without the book mime type is refused here, and it brings no move or drop events to
    // this widget.
    if (!event->mimeData()->hasFormat(QLatin1String(kBookMimeType))) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* item = itemAt(event->pos());
    if (item != nullptr) {
        setDropTarget(item);
    }
    event->acceptProposedAction();
}

void TreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    // Moving onto another entry reports the old entry's leave before the new entry's enter. Over
    // empty space the last entry stays the target.
    if (item != nullptr && item != dropTarget()) {
        forgetDropTarget();
        setDropTarget(item);
    }
    event->accept();
}

void TreeWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    forgetDropTarget();
    QTreeWidget::dragLeaveEvent(event);
}

void TreeWidget::leaveEvent(QEvent* event)
{
    forgetDropTarget();
    QTreeWidget::leaveEvent(event);
}

void TreeWidget::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    if (item == nullptr || !event->mimeData()->hasFormat(QLatin1String(kBookMimeType))) {
        forgetDropTarget();
        event->ignore();
        return;
    }
    const QList<int> ids = bookIdsOf(event->mimeData()->data(QLatin1String(kBookMimeType)));
    // The entry's type is the category id it stands for.
    const int categoryId = item->type();
    QTreeWidgetItem* target = dropTarget();
    // Cleared before any handler call, so that dropTarget() already answers null inside them.
    m_dropTarget = QPersistentModelIndex();
    m_handler->leaveDropTarget(item);
    // The hovered entry can differ from the one under the drop point, and each entry gets a single
    // leave.
    if (target != nullptr && target != item) {
        m_handler->leaveDropTarget(target);
    }
    event->acceptProposedAction();
    // The handler may rebuild the entries (and so delete `item`): it is called last.
    m_handler->dropBooks(ids, categoryId);
}

void TreeWidget::forgetDropTarget()
{
    QTreeWidgetItem* target = dropTarget();
    m_dropTarget = QPersistentModelIndex();
    if (target != nullptr) {
        m_handler->leaveDropTarget(target);
    }
}

void TreeWidget::setDropTarget(QTreeWidgetItem* item)
{
    m_dropTarget = QPersistentModelIndex(indexFromItem(item));
    m_handler->enterDropTarget(item);
}
