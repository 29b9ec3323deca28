/*
 * Keeps one clickable expand icon per mind-map node in a graphics scene, keyed by the node's id.
 * addIcon wraps an SvgWidget in a scene proxy and records it in m_icons; hideIcon, showIcon,
 * moveIcon and hasIcon find that proxy through iconItem, which answers null for a null node or an
 * unknown id, so each of them then does nothing. The map holds QPointers, so a proxy the scene has
 * deleted reads as missing. removeIcon is the only method that drops an entry.
 */
#include "mind/src/page/SubMindNodeUIService.h"

#include <QDebug>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

#include "mind/src/service/MindNode.h"
#include "qtreader/common/src/ui/SvgWidget.h"

namespace {

// Above the branch lines and texts, below the node tool bar.
constexpr qreal kIconZ = 2;

} // namespace

SubMindNodeUIService::SubMindNodeUIService(QGraphicsScene* scene, QObject* parent)
    : QObject(parent)
    , m_scene(scene)
{ }

void SubMindNodeUIService::addIcon(int x, int y, MindNode* node,
                                   const std::function<void(QVariant, SvgWidget*)>& clicked, QObject* context)
{
    // A second icon for the same id is refused, so each node keeps the one it got first.
    if (!node || hasIcon(node)) {
        return;
    }
    const QString picture = QStringLiteral(":/mind/mind/existSubNode.svg");
    // The id rides in the widget as a qint64 QVariant, which the click hands back; the same
    // picture is given for both pictures.
    auto* icon = new SvgWidget(QVariant::fromValue<qint64>(node->nodeId), picture, picture);
    icon->setObjectName(QStringLiteral("mindNodeIcon"));
    icon->setCursor(Qt::PointingHandCursor);
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setAttribute(Qt::WA_TranslucentBackground, true);
    icon->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
    if (clicked) {
        // Connected through `context`, so the call is dropped once `context` is destroyed; without
        // `clicked` the icon only shows.
        connect(icon, qOverload<QVariant, SvgWidget*>(&SvgWidget::clicked), context, clicked);
    }
    // The scene takes the proxy, and the proxy holds the widget.
    QGraphicsProxyWidget* proxy = m_scene->addWidget(icon);
    proxy->setPos(x, y);
    proxy->setZValue(kIconZ);
    m_icons.insert(node->nodeId, proxy);
}

bool SubMindNodeUIService::hasIcon(MindNode* node) const
{
    return iconItem(node) != nullptr;
}

void SubMindNodeUIService::hideIcon(MindNode* node)
{
    if (QGraphicsProxyWidget* proxy = iconItem(node)) {
        proxy->setVisible(false);
    }
}

void SubMindNodeUIService::showIcon(MindNode* node)
{
    if (QGraphicsProxyWidget* proxy = iconItem(node)) {
        proxy->setVisible(true);
    }
}

void SubMindNodeUIService::moveIcon(int dx, int dy, MindNode* node)
{
    QGraphicsProxyWidget* proxy = iconItem(node);
    if (!proxy) {
        qDebug() << "SubMindNodeUIService::updateSubMindNodeIconPosition widget == nullptr";
        return;
    }
    proxy->moveBy(dx, dy);
}

void SubMindNodeUIService::removeIcon(MindNode* node)
{
    if (!node) {
        return;
    }
    // take() removes the entry even when its proxy is already gone.
    QPointer<QGraphicsProxyWidget> proxy = m_icons.take(node->nodeId);
    if (proxy) {
        m_scene->removeItem(proxy);
        delete proxy.data();
    }
}

QGraphicsProxyWidget* SubMindNodeUIService::iconItem(MindNode* node) const
{
    return node ? m_icons.value(node->nodeId).data() : nullptr;
}
