#ifndef READCORE_MIND_SRC_SERVICE_MINDNODE_H
#define READCORE_MIND_SRC_SERVICE_MINDNODE_H

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

class LineStyle;
class NodeStyle;

// One node of a mind map: its text, where it stands on the scene, the branch line that leads to it and its
// children. A root stands in the centre; every other node is left or right of its root and inherits that side
// from its parent.
//
// A plain holder of values; its fields are read and written directly.
// Thread-safety: interface thread only.
// Ownership: the node owns its two styles and its child list, but not the child nodes in that list: whoever
// removes a subtree deletes its nodes one by one.
class MindNode : public QObject
{
    Q_OBJECT
public:
    enum NodeOrientation { Left = 1, Right = 2, Center = 3 };

    // `parentId` is the nodeId of the parent, -1 for a root. `parent` is the QObject parent (normally none).
    explicit MindNode(qint64 parentId, QObject* parent = nullptr);
    ~MindNode() override;

    // Deletes `top` and every node below it, without recursion. Null does nothing.
    static void deleteTree(MindNode* top);

    // NodeOrientation; Center for a root.
    int orientation = Right;
    // -10 until an id is assigned.
    qint64 nodeId = -10;
    qint64 parentId;
    // Text position number of the book place the node stands for; -1 for none.
    qint64 number = -1;
    // The node may not be edited, deleted or given a new parent.
    bool onlyRead = false;
    QString title;
    // The text rectangle in scene pixels; a null rectangle until the node is laid out.
    QRectF rect;
    // 1 a node of a user's map (title as HTML); 20 a book's contents entry, 21 a note's highlighted text, 22 a
    // note's comment (titles as plain text).
    int type = 1;
    // Carried texts: stored and read back only.
    QString content;
    QString note;
    // Never null while the node lives; owned.
    LineStyle* lineStyle;
    // Carried number: stored and read back only; roots get 4.
    int s = 2;
    // Never null while the node lives; owned.
    NodeStyle* nodeStyle;
    // The children are shown.
    bool expand = true;
    // Null until the first child is added; an empty list and no list differ in files. The list is owned, the
    // nodes in it are not.
    QList<MindNode*>* children = nullptr;
};

#endif // READCORE_MIND_SRC_SERVICE_MINDNODE_H
