#ifndef READCORE_MIND_SRC_PAGE_SUBMINDNODEUISERVICE_H
#define READCORE_MIND_SRC_PAGE_SUBMINDNODEUISERVICE_H

#include <functional>

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariant>

class MindNode;
class QGraphicsProxyWidget;
class QGraphicsScene;
class SvgWidget;

// The small expand icons of the mind-map nodes that have children: one clickable picture per node, kept in the
// scene by node id. A click hands the node id (64 bits, in the icon's data) to the function given when the icon
// was made.
//
// Thread-safety: interface thread only.
// Ownership: the scene owns the icons' proxies; the service only keeps them by id. The scene must outlive it.
class SubMindNodeUIService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 20;

    explicit SubMindNodeUIService(QGraphicsScene* scene, QObject* parent = nullptr);

    // Puts an icon for `node` at scene position (x, y); `clicked` runs on its clicks while `context` lives.
    // Nothing when the node has one already.
    void addIcon(int x, int y, MindNode* node, const std::function<void(QVariant, SvgWidget*)>& clicked,
                 QObject* context);
    bool hasIcon(MindNode* node) const;
    void hideIcon(MindNode* node);
    void showIcon(MindNode* node);
    // Moves the node's icon by (dx, dy) pixels.
    void moveIcon(int dx, int dy, MindNode* node);
    // Takes the node's icon out of the scene and deletes it.
    void removeIcon(MindNode* node);
    // The icon's place in the scene, or null when the node has none.
    QGraphicsProxyWidget* iconItem(MindNode* node) const;

private:
    QGraphicsScene* const m_scene;
    QMap<qint64, QPointer<QGraphicsProxyWidget>> m_icons;
};

#endif // READCORE_MIND_SRC_PAGE_SUBMINDNODEUISERVICE_H
