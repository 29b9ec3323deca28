/*
 * Builds and runs the table-of-contents panel of a reading area: a header with an icon, a title,
 * an expand-all button and a mind-map button above a one-column tree. The constructor only stores
 * its collaborators; initCatalogUI builds the widgets, makeCatalogTree fills the tree once from
 * the root Catalog, and updateStyle paints everything from the current theme, so it must follow
 * initCatalogUI to take effect. Entries are indexed by their id in two maps, id to Catalog and id
 * to tree item, and each item's type holds that id too. Clicks and catalogUp or catalogDown lead
 * to entryPageByCatalog, while selectCatalogItem only moves the highlight to follow the reading
 * position.
 */
#include "qtreader/src/page/ui/CatalogUIService.h"

#include <utility>
#include <vector>

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/Widget.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/service/MindBridgeCatalog.h"
#include "qtreader/src/page/ui/CatalogWidget.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

const int kHeaderHeight = 35;
const int kIconSize = 20;
const int kFontPointSize = 11;
// Icon files are named base + theme key + ".svg"; dressIcon adds the hover names.
const QString kIconFolder = QStringLiteral(":/newreader/newreader/");
const QString kExpandIconBase = kIconFolder + QStringLiteral("catalog_expand_");
const QString kCollapseIconBase = kIconFolder + QStringLiteral("catalog_collage_");
const QString kMindIconBase = kIconFolder + QStringLiteral("mind_");

// Shows the selected entry and the entry under the pointer in bold: style sheets colour tree items but leave
// their font alone.
class CatalogItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Selected and hovered rows both turn bold, matching the shared background colour the
        // style sheet gives them.
        if (option->state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            option->font.setBold(true);
        }
    }
};

} // namespace

// Registering the named metatype lets const Catalog* travel through queued signal connections and
// QVariant.
CatalogUIService::CatalogUIService(const QString& userId, FileEntity* fileEntity, const QString& mindFolder,
                                   CatalogService* catalogService, ConfigCoreService* configCoreService,
                                   const QString& fontFamily, int scrollBarWidth, bool scrollBarIsShow)
    : m_catalogService(catalogService)
    , m_configCoreService(configCoreService)
    , m_fileEntity(fileEntity)
    , m_mindFolder(mindFolder)
    , m_userId(userId)
    , m_fontFamily(fontFamily)
    , m_scrollBarWidth(scrollBarWidth)
    , m_scrollBarIsShow(scrollBarIsShow)
{
    initPageResources();
    qRegisterMetaType<const Catalog*>("const Catalog*");
    qDebug() << "bookId :" << (fileEntity != nullptr ? fileEntity->bookId : -1);
}

CatalogUIService::~CatalogUIService()
{
    // A panel that no reading area took over is still ours.
    if (m_panel && m_panel->parent() == nullptr) {
        delete m_panel.data();
    }
}

// The parent argument is ignored: the panel is made without a parent, and the caller must place it
// in its own layout, since the destructor deletes a panel that is still parentless. Each call
// builds a new panel and repoints every widget member at it.
QWidget* CatalogUIService::initCatalogUI(QWidget* parent)
{
    Q_UNUSED(parent)
    m_font = QFont(m_fontFamily);
    m_font.setPointSize(kFontPointSize);

    m_panel = new Widget(nullptr);
    m_panel->setObjectName(QStringLiteral("catalogPanel"));
    auto* panelLayout = new QGridLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    // Entering and leaving the panel switches the tree's vertical scroll bar on and off.
    connect(m_panel, &Widget::enter, this, &CatalogUIService::enterContent);
    connect(m_panel, &Widget::leave, this, &CatalogUIService::leaveContent);

    m_header = new QWidget(m_panel);
    m_header->setObjectName(QStringLiteral("catalogHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QGridLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    auto* headerInner = new QWidget(m_header);
    auto* innerLayout = new QHBoxLayout(headerInner);
    innerLayout->setSpacing(5);
    innerLayout->setContentsMargins(5, 0, 5, 0);

    m_headerIcon = new SvgWidget(headerInner);
    m_headerIcon->setObjectName(QStringLiteral("catalogHeaderIcon"));
    m_headerIcon->setFixedSize(kIconSize, kIconSize);
    m_titleLabel = new QLabel(headerInner);
    m_titleLabel->setObjectName(QStringLiteral("catalogTitle"));
    QFont titleFont(m_fontFamily);
    titleFont.setPointSize(kFontPointSize);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setText(tr("Table of contents"));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setFixedHeight(kHeaderHeight - 4);
    m_expandButton = new SvgWidget(headerInner);
    m_expandButton->setObjectName(QStringLiteral("catalogExpandButton"));
    m_expandButton->setFixedSize(kIconSize, kIconSize);
    m_expandButton->setToolTip(tr("ExpandAllSubCatalog"));
    m_mindButton = new SvgWidget(headerInner);
    m_mindButton->setObjectName(QStringLiteral("catalogMindButton"));
    m_mindButton->setFixedSize(kIconSize, kIconSize);
    m_mindButton->setToolTip(tr("ShowCatalogMind"));
    // qOverload<> picks SvgWidget's clicked overload that takes no arguments.
    connect(m_expandButton, qOverload<>(&SvgWidget::clicked), this, &CatalogUIService::catalogExpandCollapseAll);
    connect(m_mindButton, qOverload<>(&SvgWidget::clicked), this, &CatalogUIService::showCatalogMind);
    innerLayout->addWidget(m_headerIcon);
    innerLayout->addWidget(m_titleLabel);
    innerLayout->addStretch();
    innerLayout->addWidget(m_expandButton);
    innerLayout->addWidget(m_mindButton);
    headerLayout->addWidget(headerInner, 0, 0);

    m_tree = new CatalogWidget(m_panel);
    m_tree->setObjectName(QStringLiteral("catalogTree"));
    m_tree->setFont(m_font);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setFrameShape(QFrame::NoFrame);
    // The tree never takes the keyboard, so the arrow keys keep turning pages.
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setContentsMargins(0, 0, 0, 0);
    m_tree->setAnimated(true);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setVerticalScrollBarPolicy(m_scrollBarIsShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // Branch indicators stay off while the tree is empty; makeCatalogTree turns them on once rows
    // exist.
    m_tree->setRootIsDecorated(false);
    m_tree->setItemDelegate(new CatalogItemDelegate(m_tree));
    connect(m_tree, &CatalogWidget::enter, this, &CatalogUIService::mouseEnterCatalog);

    panelLayout->addWidget(m_header, 0, 0);
    panelLayout->addWidget(m_tree, 1, 0);
    return m_panel;
}

// Does nothing for a null root, a root without a child list, an already filled tree or an unbuilt
// panel, so a second call never rebuilds. A root whose child list is empty leaves m_catalogs
// empty, so a later call can still fill the tree.
void CatalogUIService::makeCatalogTree(const Catalog* root)
{
    if (root == nullptr || root->getChildren() == nullptr || !m_catalogs.isEmpty() || !m_tree) {
        return;
    }
    m_tree->setAutoFillBackground(true);
    // UniqueConnection keeps such a repeated call from connecting the click handler twice.
    connect(m_tree, &QTreeWidget::itemClicked, this, &CatalogUIService::entryCatalog, Qt::UniqueConnection);

    // Depth first, a child's subtree before its next sibling; without recursion, as outlines may nest deeply.
    std::vector<std::pair<const Catalog*, QTreeWidgetItem*>> pending;
    // Children are pushed in reverse so the first child comes off the stack first. With root
    // children A, B and A's child A1: push B, A; pop A, push A1; pop A1; pop B. Items are created
    // in the order A, A1, B, and each is appended to its parent, so sibling order is kept.
    const auto pushChildren = [&pending](const Catalog& entry, QTreeWidgetItem* parentItem) {
        if (const auto* children = entry.getChildren()) {
            for (auto it = children->rbegin(); it != children->rend(); ++it) {
                pending.emplace_back(it->get(), parentItem);
            }
        }
    };
    pushChildren(*root, nullptr);
    while (!pending.empty()) {
        const Catalog* entry = pending.back().first;
        QTreeWidgetItem* parentItem = pending.back().second;
        pending.pop_back();
        // The item's type is set to the entry's id; entryCatalog reads it back with item->type()
        // to find the entry.
        auto* item = parentItem != nullptr ? new QTreeWidgetItem(parentItem, entry->getId())
                                           : new QTreeWidgetItem(m_tree, entry->getId());
        QString title = QString::fromStdString(entry->getTitle());
        // A TXT's text before its first chapter comes with the engine's title "Start".
        if (parentItem == nullptr && m_items.isEmpty() && m_fileEntity != nullptr && m_fileEntity->fileType == 6
            && title == QLatin1String("Start")) {
            title = tr("Start");
        }
        item->setText(0, title);
        item->setFont(0, m_font);
        // A repeated id overwrites the earlier entry in both maps, so only the later item can be
        // looked up or selected.
        m_catalogs.insert(entry->getId(), entry);
        m_items.insert(entry->getId(), item);
        pushChildren(*entry, item);
    }
    m_tree->setRootIsDecorated(true);
}

// Negative ids and ids without an item leave the selection unchanged. setCurrentItem does not emit
// itemClicked, so following the reading position never triggers a page jump.
void CatalogUIService::selectCatalogItem(const Catalog* entry)
{
    if (entry == nullptr || entry->getId() < 0 || !m_tree) {
        return;
    }
    QTreeWidgetItem* item = m_items.value(entry->getId(), nullptr);
    if (item != nullptr) {
        m_tree->setCurrentItem(item);
    }
}

// Expands a collapsed parent on a click but never collapses one, then turns to the entry found
// through the item's type; an item without an entry only expands.
void CatalogUIService::entryCatalog(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    if (item == nullptr) {
        return;
    }
    if (item->childCount() > 0 && !item->isExpanded()) {
        item->setExpanded(true);
    }
    const Catalog* entry = m_catalogs.value(item->type(), nullptr);
    if (entry != nullptr) {
        emit entryPageByCatalog(entry);
    }
}

void CatalogUIService::catalogDown()
{
    if (!m_tree) {
        return;
    }
    // itemBelow follows the visible order, and entryCatalog has just expanded the item moved to,
    // so the next step down enters its first child.
    QTreeWidgetItem* below = m_tree->itemBelow(m_tree->currentItem());
    if (below != nullptr) {
        entryCatalog(below, 0);
        m_tree->setCurrentItem(below);
    }
}

void CatalogUIService::catalogUp()
{
    if (!m_tree) {
        return;
    }
    QTreeWidgetItem* above = m_tree->itemAbove(m_tree->currentItem());
    if (above != nullptr) {
        entryCatalog(above, 0);
        m_tree->setCurrentItem(above);
    }
}

// Only items with children change; leaves and an empty selection are ignored.
void CatalogUIService::catalogExpand()
{
    QTreeWidgetItem* current = m_tree ? m_tree->currentItem() : nullptr;
    if (current != nullptr && current->childCount() > 0) {
        current->setExpanded(true);
    }
}

void CatalogUIService::catalogCollapse()
{
    QTreeWidgetItem* current = m_tree ? m_tree->currentItem() : nullptr;
    if (current != nullptr && current->childCount() > 0) {
        current->setExpanded(false);
    }
}

// m_expandedAll tracks this button's last action, not the tree's real state: items expanded by
// hand leave it unchanged. The icon and tooltip show what the next press will do.
void CatalogUIService::catalogExpandCollapseAll()
{
    if (!m_tree || !m_expandButton) {
        return;
    }
    if (m_expandedAll) {
        m_expandedAll = false;
        m_tree->collapseAll();
        m_expandButton->setToolTip(tr("ExpandAllSubCatalog"));
    } else {
        m_expandedAll = true;
        m_tree->expandAll();
        m_expandButton->setToolTip(tr("CollapseAllSubCatalog"));
    }
    dressIcon(m_expandButton, m_expandedAll ? kCollapseIconBase : kExpandIconBase);
}

// For book id 42 this gives "<folder>/catalog_42.mind"; without a file entity the id is -1, giving
// "catalog_-1.mind".
QString CatalogUIService::catalogMindFilePath() const
{
    const qint64 bookId = m_fileEntity != nullptr ? m_fileEntity->bookId : -1;
    return m_mindFolder + QStringLiteral("/catalog_") + QString::number(bookId) + QStringLiteral(".mind");
}

void CatalogUIService::showCatalogMind()
{
    // The mind map needs the contents; before they are loaded the press is only logged.
    const Catalog* root = m_catalogService != nullptr ? m_catalogService->catalogList() : nullptr;
    if (root == nullptr) {
        qDebug() << "showCatalogMind before the contents are known";
        return;
    }
    // The panel keeps the bridge until whoever shows the map lets it go sooner.
    emit showMind(new MindBridgeCatalog(root, catalogMindFilePath(), m_catalogService, this));
}

void CatalogUIService::doubleClick(QString name, qlonglong id, QWidget* widget, QMouseEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
}

void CatalogUIService::mouseEnterCatalog(QEvent* event)
{
    Q_UNUSED(event)
    qDebug() << "mouseEnterCatalog ";
    // Pops one level of the application's override-cursor stack each time the pointer enters the
    // tree.
    QApplication::restoreOverrideCursor();
}

void CatalogUIService::enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    if (!m_tree) {
        return;
    }
    // While the pointer is over the panel the bar appears only when the list overflows.
    m_tree->setVerticalScrollBarPolicy(m_scrollBarIsShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CatalogUIService::leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    if (!m_tree) {
        return;
    }
    // Once the pointer leaves, the bar is hidden unless the reader is set to always show it.
    m_tree->setVerticalScrollBarPolicy(m_scrollBarIsShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The style is stored even before the panel exists, so a later dressIcon or panelColor can use it;
// the restyling itself needs the panel. The theme key picks the icon files, for example key "2"
// gives "navi_catalog_2.svg".
void CatalogUIService::updateStyle(PageStyle* style)
{
    if (style == nullptr) {
        return;
    }
    m_pageStyle = style;
    if (!m_panel) {
        return;
    }
    const QString& key = style->key;
    const QString panel = panelColor();

    m_header->setStyleSheet(QStringLiteral("QWidget#catalogHeader { background: %1; border: none; }").arg(panel));
    m_titleLabel->setStyleSheet(
        QStringLiteral("QLabel { background: transparent; color: %1; border: none; }").arg(style->menuTextColor));
    m_headerIcon->setSvgFiles(kIconFolder + QStringLiteral("navi_catalog_") + key + QStringLiteral(".svg"), QString());
    dressIcon(m_expandButton, m_expandedAll ? kCollapseIconBase : kExpandIconBase);
    dressIcon(m_mindButton, kMindIconBase);

    const QString branchRight = kIconFolder + QStringLiteral("catalog_right_") + key + QStringLiteral(".svg");
    const QString branchDown = kIconFolder + QStringLiteral("catalog_down_") + key + QStringLiteral(".svg");
    const int width = m_scrollBarWidth;
    // Closed and open branches get theme-specific arrow images. The handle's radius is half the
    // bar's width, for example width 8 gives radius 4, so its ends are round.
    m_tree->setStyleSheet(
        QStringLiteral("QTreeWidget { background: %1; border: none; outline: 0px; }"
                       "QTreeWidget::item { height: 30px; color: %2; border: none; }"
                       "QTreeWidget::item:selected, QTreeWidget::item:hover { background: %3; color: %4; }"
                       "QTreeWidget::branch { background: %1; }"
                       "QTreeWidget::branch:selected { background: %3; color: %4; }"
                       "QTreeWidget::branch:hover { background: %3; }"
                       "QTreeWidget::branch:has-children:closed { border-image: none; image: url(%5); }"
                       "QTreeWidget::branch:has-children:open,"
                       " QTreeWidget::branch:has-children:open:selected { border-image: none; image: url(%6); }")
            .arg(panel, style->labelTextColor, style->itemHoverColor, style->hoverTextColor, branchRight, branchDown)
        + QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 0px; border: none; }"
                         "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 100px;"
                         " max-height: 150px; }"
                         "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { background: transparent;"
                         " border: none; height: 0px; }"
                         "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
              .arg(QString::number(width), style->scrollBarHandleColor, QString::number(width / 2)));
}

// With base kExpandIconBase and key "1" the icon is "catalog_expand_1.svg" and the hover icon
// "catalog_expand_hover.svg"; key "4" takes "catalog_expand_4_hover.svg" instead. Without a stored
// style the button is left as it is.
void CatalogUIService::dressIcon(SvgWidget* button, const QString& base)
{
    if (button == nullptr || m_pageStyle == nullptr) {
        return;
    }
    const QString& key = m_pageStyle->key;
    const QString hover
        = key == QLatin1String("4") ? base + QStringLiteral("4_hover.svg") : base + QStringLiteral("hover.svg");
    button->setSvgFiles(base + key + QStringLiteral(".svg"), hover);
}

QString CatalogUIService::panelColor() const
{
    // The reader's own background colour, when the user chose one, replaces the theme's.
    const QString custom = m_configCoreService != nullptr ? m_configCoreService->getCustomBackground() : QString();
    // When no custom colour is set, m_pageStyle must be non-null; updateStyle stores it before
    // calling here.
    return custom.isEmpty() ? m_pageStyle->panelBackgroundColor : custom;
}
