#ifndef READCORE_VIDIVUVO_UI_TREEWIDGETINTERFACE_H
#define READCORE_VIDIVUVO_UI_TREEWIDGETINTERFACE_H

#include <QList>

class QTreeWidgetItem;

// What the category tree widget (TreeWidget) hands to its owner: presses on empty space, context-menu requests,
// books dropped on an entry, and the entry a drag hovers. Every call comes on the interface thread.
class TreeWidgetInterface
{
public:
    virtual ~TreeWidgetInterface() = default;

    // A press with a button other than the right one on empty tree space.
    virtual void blankAreaPressed() = 0;
    // A right press; `item` is the entry under the pointer, null on empty space.
    virtual void showContextMenu(QTreeWidgetItem* item) = 0;
    // Shelf books (their ids, in drag order) were dropped on the entry of `categoryId`.
    virtual void dropBooks(QList<int> bookIds, int categoryId) = 0;
    // A drag of shelf books entered or left `item`.
    virtual void enterDropTarget(QTreeWidgetItem* item) = 0;
    virtual void leaveDropTarget(QTreeWidgetItem* item) = 0;
};

#endif // READCORE_VIDIVUVO_UI_TREEWIDGETINTERFACE_H
