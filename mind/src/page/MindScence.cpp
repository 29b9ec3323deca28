/*
 * Builds the scene of one mind map and routes input to its node editor. The constructor registers
 * the icons, lets the factory make the editor, builds the add/remove tool bar as a proxy widget
 * above every item, and only then has the editor create the node items. The editor's hide signal
 * reaches the scene directly, and its finish signal is queued so that the host centres the root
 * afterwards. Mouse events go to the editor before the base scene. A move the editor reports as
 * handled hides the tool bar and is not passed on. The bar's two buttons forward to the editor's
 * add and delete commands.
 */
#include "mind/src/page/MindScence.h"

#include <QGraphicsOpacityEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QWidget>

#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindResources.h"
#include "mind/src/page/MindUIInterface.h"
#include "mind/src/service/MindNode.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"

namespace {

// Above every node and line.
constexpr qreal kToolsZ = 1000;
// Duration of the tool bar's fade from transparent to opaque.
constexpr int kToolsFadeMs = 300;
constexpr int kToolButtonSize = 18;

} // namespace

MindScence::MindScence(const QPointF& centre, MindUIInterface* host, MindBridge* bridge,
                       const MindNodeEditorFactory& makeEditor, QObject* parent)
    : QGraphicsScene(parent)
    , m_host(host)
    , m_bridge(bridge)
    , m_centre(centre)
{
    // Runs before buildTools, whose style sheet and buttons load pictures from these resources.
    initMindResources();
    if (makeEditor) {
        m_editor = makeEditor(m_centre, m_host, m_bridge, this);
    }
    // Runs before initALLMindNode: the hide signal is a direct connection, and hideMindNodeToolsUI
    // uses m_toolsFade and m_toolsItem without a null check, so they must exist before the editor
    // can emit it.
    buildTools();
    if (m_editor) {
        // The scene becomes the parent only when the factory gave the editor none. The destructor
        // deletes it explicitly in either case, and the QPointer reads null if the editor is
        // deleted elsewhere first.
        if (!m_editor->parent()) {
            m_editor->setParent(this);
        }
        connect(m_editor.data(), &MindNodeEditor::hideMindNodeToolsUI, this, &MindScence::hideMindNodeToolsUI,
                Qt::DirectConnection);
        // Queued: the view centres the root only after it has finished constructing this scene.
        connect(m_editor.data(), &MindNodeEditor::initMindNodeFinish, this, &MindScence::initMindNodeFinish,
                Qt::QueuedConnection);
        // Runs last, once both connections exist, so that signals emitted while building reach the
        // scene.
        m_editor->initALLMindNode();
    }
}

MindScence::~MindScence()
{
    // The editor goes first, while the items it points to still exist.
    delete m_editor.data();
}

void MindScence::buildTools()
{
    // Without a host or a theme key, the key falls back to "2"; the key is substituted into the
    // name of the background picture.
    const PageStyle* style = m_host ? m_host->pageStyle() : nullptr;
    const QString key = style && !style->key.isEmpty() ? style->key : QStringLiteral("2");

    // Opaque to the style (no translucent-background attribute): the bar's picture is its styled background.
    m_tools = new QWidget;
    m_tools->setObjectName(QStringLiteral("mindNodeTools"));
    m_tools->setFixedSize(kToolsWidth, kToolsHeight);
    m_tools->setStyleSheet(
        QStringLiteral(
            "QWidget { background:transparent; border-image:url(:/mind/mind/mindnode_tools_background_%1.svg); }")
            .arg(key));
    auto* layout = new QHBoxLayout(m_tools);
    layout->setContentsMargins(3, 3, 3, 0);
    layout->setSpacing(3);

    const auto makeButton
        = [this, layout](const QString& name, const QString& normal, const QString& hover, const QString& tip) {
              auto* button = new SvgWidget(QVariant(), normal, hover, m_tools);
              button->setObjectName(name);
              button->setFixedSize(kToolButtonSize, kToolButtonSize);
              button->setToolTip(tip);
              // The tool bar's style would otherwise give each button the bar's background picture too.
              button->setStyleSheet(QStringLiteral("QWidget { background:transparent; border-image:none; }"));
              layout->addWidget(button, 0, Qt::AlignTop);
              return button;
          };
    m_addButton = makeButton(QStringLiteral("mindNodeAdd"), QStringLiteral(":/mind/mind/add.svg"),
                             QStringLiteral(":/mind/mind/add_hover.svg"), tr("Add SubNode"));
    m_decButton = makeButton(QStringLiteral("mindNodeDec"), QStringLiteral(":/mind/mind/dec.svg"),
                             QStringLiteral(":/mind/mind/dec_hover.svg"), tr("Remove Current Node"));
    connect(m_addButton, qOverload<>(&SvgWidget::clicked), this, &MindScence::addNewMindNode);
    connect(m_decButton, qOverload<>(&SvgWidget::clicked), this, &MindScence::decMindNode);

    // The scene wraps the widget in a proxy item, so the bar lives and dies with the scene.
    m_toolsItem = addWidget(m_tools);
    m_toolsItem->setZValue(kToolsZ);
    m_toolsItem->setVisible(false);
    m_toolsOpacity = new QGraphicsOpacityEffect(this);
    m_toolsItem->setGraphicsEffect(m_toolsOpacity);
    // Animates the effect's opacity from 0 to 1; hoverEnter restarts it for each hovered node.
    m_toolsFade = new QPropertyAnimation(m_toolsOpacity, "opacity", this);
    m_toolsFade->setDuration(kToolsFadeMs);
    m_toolsFade->setStartValue(0.0);
    m_toolsFade->setEndValue(1.0);
}

void MindScence::hoverEnter(GraphicsTextItem* item)
{
    MindNode* node = item ? item->mindNode() : nullptr;
    // A null item, a missing node or a read-only node shows no bar, so nodes the editor would
    // refuse to change get no add or remove buttons.
    if (!node || node->onlyRead) {
        return;
    }
    const qreal barWidth = m_toolsItem->size().width();
    const qreal barHeight = m_toolsItem->size().height();
    // Over the node's outer end: its left end on the left side, its right end elsewhere.
    const qreal x = node->orientation == MindNode::Left ? item->x() - barWidth * 0.5 + 10
                                                        : item->x() + node->rect.width() - barWidth * 0.5 - 10;
    m_toolsItem->setPos(x, item->y() - barHeight);
    // Stopping and resetting to 0 first makes each hover fade in from transparent, even while a
    // fade for another node is still running.
    m_toolsFade->stop();
    m_toolsOpacity->setOpacity(0.0);
    m_toolsItem->setVisible(true);
    m_toolsFade->start();
}

void MindScence::hoverLeave() { }

void MindScence::decMindNode()
{
    if (m_editor) {
        m_editor->decMindNode();
    }
}

void MindScence::addNewMindNode()
{
    if (m_editor) {
        m_editor->addNewMindNode();
    }
}

void MindScence::hideMindNodeToolsUI()
{
    // Stopping the animation keeps a running fade from changing the hidden bar's opacity.
    m_toolsFade->stop();
    m_toolsItem->setVisible(false);
}

void MindScence::initMindNodeFinish()
{
    if (m_host) {
        m_host->center();
    }
}

void MindScence::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_editor) {
        // The editor sees the press before the base scene delivers it to the item under the
        // pointer.
        m_editor->mousePress(event);
    }
    QGraphicsScene::mousePressEvent(event);
}

void MindScence::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // True means the editor took the move, for example as a drag. The bar is hidden and items get
    // no move event.
    if (m_editor && m_editor->mouseMove(event)) {
        hideMindNodeToolsUI();
        return;
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void MindScence::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_editor) {
        m_editor->mouseRelease(event);
    }
    QGraphicsScene::mouseReleaseEvent(event);
}
