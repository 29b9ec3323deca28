#ifndef READCORE_MIND_SRC_PAGE_MINDSCENCE_H
#define READCORE_MIND_SRC_PAGE_MINDSCENCE_H

#include <QGraphicsScene>
#include <QPointF>
#include <QPointer>

#include "mind/src/page/MindNodeEditor.h"

class GraphicsTextItem;
class MindBridge;
class MindUIInterface;
class QGraphicsOpacityEffect;
class QGraphicsProxyWidget;
class QPropertyAnimation;
class QWidget;
class SvgWidget;

// The graphics scene of one mind map. It creates the node editor, which fills it with a text item and a branch
// line per node, and holds the node tool bar (add a child, remove the node) that fades in over a hovered node
// that may be edited. Mouse events go to the editor first; a drag hides the tool bar.
//
// The tool bar's background follows the reading theme in force when the scene is made.
// Thread-safety: interface thread only.
// Ownership: `host` and `bridge` are borrowed and must outlive the scene; the scene owns the editor and the tool
// bar.
class MindScence : public QGraphicsScene
{
    Q_OBJECT
public:
    static constexpr int kToolsWidth = 48;
    static constexpr int kToolsHeight = 30;

    // Builds the tool bar, then lets the editor made by `makeEditor` build every item; the view is asked to
    // centre the root once the construction has returned to the event loop.
    MindScence(const QPointF& centre, MindUIInterface* host, MindBridge* bridge,
               const MindNodeEditorFactory& makeEditor, QObject* parent = nullptr);
    ~MindScence() override;

    // Null when the factory made none.
    MindNodeEditor* nodeEditor() const { return m_editor; }
    // The tool bar as it stands in the scene.
    QGraphicsProxyWidget* toolsItem() const { return m_toolsItem; }

public slots:
    // Shows the tool bar over the item's node unless the node is read-only.
    void hoverEnter(GraphicsTextItem* item);
    // The tool bar stays, so that the pointer can reach it.
    void hoverLeave();
    void decMindNode();
    void addNewMindNode();
    void hideMindNodeToolsUI();
    // Asks the view to centre the root.
    void initMindNodeFinish();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void buildTools();

    MindUIInterface* const m_host;
    MindBridge* const m_bridge;
    const QPointF m_centre;
    QPointer<MindNodeEditor> m_editor;
    QWidget* m_tools = nullptr;
    QGraphicsProxyWidget* m_toolsItem = nullptr;
    SvgWidget* m_addButton = nullptr;
    SvgWidget* m_decButton = nullptr;
    QGraphicsOpacityEffect* m_toolsOpacity = nullptr;
    QPropertyAnimation* m_toolsFade = nullptr;
};

#endif // READCORE_MIND_SRC_PAGE_MINDSCENCE_H
