#ifndef READCORE_MIND_SRC_PAGE_MINDNODEEDITOR_H
#define READCORE_MIND_SRC_PAGE_MINDNODEEDITOR_H

#include <functional>

#include <QObject>
#include <QPointF>

class MindBridge;
class MindScence;
class MindUIInterface;
class QGraphicsSceneMouseEvent;

// The node editor of a mind-map scene: turns the node tree into scene items and carries out what the user does
// with them. The scene creates it, forwards its tool-bar buttons and mouse events to it, and listens to its two
// signals.
//
// Thread-safety: interface thread only.
class MindNodeEditor : public QObject
{
    Q_OBJECT
public:
    explicit MindNodeEditor(QObject* parent = nullptr)
        : QObject(parent)
    { }

    // Builds the items of the whole map; emits initMindNodeFinish() when done.
    virtual void initALLMindNode() = 0;
    // Adds a child to the node under the pointer.
    virtual void addNewMindNode() = 0;
    // Deletes the node under the pointer; emits hideMindNodeToolsUI() when it did.
    virtual void decMindNode() = 0;
    // The scene's mouse events, before the toolkit handles them. mouseMove() returns true when it dragged a
    // node, in which case the toolkit's handling is skipped.
    virtual void mousePress(QGraphicsSceneMouseEvent* event) = 0;
    virtual bool mouseMove(QGraphicsSceneMouseEvent* event) = 0;
    virtual void mouseRelease(QGraphicsSceneMouseEvent* event) = 0;

signals:
    // The node tool bar must go (its node moved, changed size or was deleted).
    void hideMindNodeToolsUI();
    // Every item of the map exists.
    void initMindNodeFinish();
};

// Makes the node editor of `scene` for the map around `centre`, shown by `host` and fed by `bridge`. The scene
// takes ownership of what it returns; null leaves the scene without an editor.
using MindNodeEditorFactory = std::function<MindNodeEditor*(const QPointF& centre, MindUIInterface* host,
                                                            MindBridge* bridge, MindScence* scene)>;

#endif // READCORE_MIND_SRC_PAGE_MINDNODEEDITOR_H
