/*
 * A shelf icon grid built on QListView. The constructor sets icon mode, drag and drop, extended
 * selection and a custom context menu whose actions pass the current row's FileEntity on through
 * signals. Rows resolve to items only through the model's kBookIdRole and shelfItem, so each
 * handler checks for a null item first. Mouse release and move hit-test the item's visual
 * rectangle against FileConst's delete, select, badge and title rectangles to choose a signal or a
 * cursor. resizeEvent widens the cells so the columns share the spare width. The view only emits
 * signals, except that a local delete first removes its own row.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include "VidivuVO/ui/FileShelfView/FileConst.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"

namespace {

// The grid is computed again only when the width changed by more than this.
const int kResizeThreshold = 7;
// Room kept free beside the columns.
const int kSideRoom = 6;

void log(const QString& text)
{
    qDebug().noquote() << QStringLiteral("FileShelfFilesListView ") + text;
}

bool isLocalOnly(const FileEntity* item)
{
    // Downloaded and never uploaded; this is the same pair for which badgeOf shows "upload".
    return item->isDownLoad == 1 && item->isUpLoad == 0;
}

bool isCloudOnly(const FileEntity* item)
{
    // Not downloaded but uploaded at least once; this matches badgeOf's "download" badge.
    return item->isDownLoad == 0 && item->isUpLoad > 0;
}

} // namespace

FileShelfFilesListView::FileShelfFilesListView(QWidget* parent)
    : QListView(parent)
    , m_menu(new QMenu(this))
    , m_verticalBar(verticalScrollBar())
{
    setObjectName(QStringLiteral("FileShelfFilesListView"));
    setDragEnabled(true);
    setViewMode(QListView::IconMode);
    setItemAlignment(Qt::AlignCenter);
    setIconSize(FileConst::itemSize());
    // The 210 width is only a starting value; resizeEvent replaces it on the first resize that
    // changes the width by more than kResizeThreshold.
    setGridSize(QSize(210, kGridHeight));
    setSpacing(0);
    setMovement(QListView::Snap);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setLayoutMode(QListView::Batched);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the items out again on every resize, which the grid size computed in resizeEvent
    // relies on.
    setResizeMode(QListView::Adjust);
    // No trigger starts editing by itself; editing starts only from the explicit edit() calls for
    // a rename or a title double click.
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_menu->setObjectName(QStringLiteral("shelfContextMenu"));
    // Each action is created without text; retranslateActions fills in the text here and again
    // every time the menu opens.
    m_batchAction = addMenuAction(QStringLiteral("batchAction"), QString());
    m_copyAction = addMenuAction(QStringLiteral("copyAction"), QString());
    m_renameAction = addMenuAction(QStringLiteral("renameAction"), QString());
    m_modifyCategoryAction = addMenuAction(QStringLiteral("modifyCategoryAction"), QString());
    m_deleteLocalAction = addMenuAction(QStringLiteral("deleteLocalAction"), QString());
    m_multiPlatformAction = addMenuAction(QStringLiteral("multiPlatformAction"), QString());
    m_uploadCoverAction = addMenuAction(QStringLiteral("uploadCoverAction"), QString());
    retranslateActions();

    connect(m_batchAction, &QAction::triggered, this, [this] {
        log(QStringLiteral("batch row : ") + QString::number(currentIndex().row()));
        emit batch();
    });
    // The lambda connects one action to one member signal. The current item is looked up when the
    // action fires, and nothing is emitted when the item cannot be resolved.
    const auto forward = [this](QAction* action, void (FileShelfFilesListView::*signal)(FileEntity* const)) {
        connect(action, &QAction::triggered, this, [this, action, signal] {
            log(action->objectName() + QStringLiteral(" row : ") + QString::number(currentIndex().row()));
            if (FileEntity* item = currentItem()) {
                emit(this->*signal)(item);
            }
        });
    };
    forward(m_copyAction, &FileShelfFilesListView::copy);
    forward(m_modifyCategoryAction, &FileShelfFilesListView::modifyCategory);
    forward(m_multiPlatformAction, &FileShelfFilesListView::multiPlatformDeletion);
    forward(m_uploadCoverAction, &FileShelfFilesListView::uploadCover);
    connect(m_renameAction, &QAction::triggered, this, [this] {
        log(QStringLiteral("renameAction row : ") + QString::number(currentIndex().row()));
        FileEntity* item = currentItem();
        if (item != nullptr) {
            // An explicit edit() opens the editor even though the edit triggers are off, because
            // flags() makes valid items editable.
            edit(currentIndex());
            emit rename(item);
        }
    });
    connect(m_deleteLocalAction, &QAction::triggered, this, [this] {
        // Both the row and the item are read before removeRowList resets the model, so delFile
        // still receives the item after its row is gone.
        const int row = currentIndex().row();
        log(QStringLiteral("deleteLocalAction row : ") + QString::number(row));
        FileEntity* item = currentItem();
        if (item == nullptr) {
            return;
        }
        // Only a FileShelfFilesModel has its row removed here; with any other model the signal is
        // still emitted.
        if (auto* shelfModel = qobject_cast<FileShelfFilesModel*>(model())) {
            shelfModel->removeRowList({row});
        }
        emit delFile(item);
    });
    connect(this, &QWidget::customContextMenuRequested, this, &FileShelfFilesListView::showContextMenu);
}

QAction* FileShelfFilesListView::addMenuAction(const QString& objectName, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setObjectName(objectName);
    return action;
}

void FileShelfFilesListView::retranslateActions()
{
    m_batchAction->setText(tr("batch"));
    m_copyAction->setText(tr("Copy"));
    m_renameAction->setText(tr("Rename"));
    m_modifyCategoryAction->setText(tr("Modify Category"));
    m_deleteLocalAction->setText(tr("Delete Local File"));
    m_multiPlatformAction->setText(tr("Multi Platform Deletion"));
    m_uploadCoverAction->setText(tr("uploadCover"));
}

void FileShelfFilesListView::setMenuFontFamily(const QString& family)
{
    QFont font = m_menu->font();
    font.setFamily(family);
    m_menu->setFont(font);
    for (QAction* action : {m_batchAction, m_copyAction, m_renameAction, m_modifyCategoryAction, m_deleteLocalAction,
                            m_multiPlatformAction, m_uploadCoverAction}) {
        // The font goes on the menu and on each action, so each entry shows the family.
        action->setFont(font);
    }
}

void FileShelfFilesListView::setMenuStyle(PageStyle* style)
{
    // A null style leaves the menu's current stylesheet unchanged.
    if (style == nullptr) {
        return;
    }
    m_menu->setStyleSheet(
        QStringLiteral(" QMenu { background-color: %1; border-radius:5px; } QMenu::item { "
                       "background-color: transparent; color:%2; padding:8px; } "
                       "QMenu::item:selected { background-color: %3; color:%4; }")
            .arg(style->popupBackgroundColor, style->menuTextColor, style->selectedColor, style->selectedTextColor));
}

FileEntity* FileShelfFilesListView::itemAt(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return nullptr;
    }
    // Even for a valid index the result is null when the item map has no entry for the row's id.
    return shelfItem(index.data(FileShelfFilesModel::kBookIdRole).toLongLong());
}

FileEntity* FileShelfFilesListView::currentItem() const
{
    return itemAt(currentIndex());
}

void FileShelfFilesListView::showContextMenu(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        clearSelection();
        return;
    }
    // The menu is rebuilt on every request, so the entries always match the current selection and
    // language.
    retranslateActions();
    m_menu->clear();
    // The per-item entries appear only when exactly one index is selected. They act on the current
    // index, not on the index under the point.
    if (selectionModel() != nullptr && selectionModel()->selectedIndexes().size() == 1) {
        m_menu->addAction(m_batchAction);
        m_menu->addAction(m_copyAction);
        m_menu->addAction(m_renameAction);
        m_menu->addAction(m_modifyCategoryAction);
        m_menu->addSeparator();
        FileEntity* item = itemAt(index);
        // Delete Local File is offered only while the item has a local copy (isDownLoad not 0).
        if (item != nullptr && item->isDownLoad != 0) {
            m_menu->addAction(m_deleteLocalAction);
        }
        m_menu->addAction(m_multiPlatformAction);
    } else {
        m_menu->addSeparator();
    }
    m_menu->addSeparator();
    // Upload cover is added in both cases, so it is always in the menu.
    m_menu->addAction(m_uploadCoverAction);
    // The point is in viewport coordinates and has to be mapped to global coordinates for popup().
    m_menu->popup(viewport()->mapToGlobal(point));
}

void FileShelfFilesListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The state is read before the base handler runs, because the release can move the view out of
    // its drag states.
    const State before = state();
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        return;
    }
    if (before == DraggingState || before == DragSelectingState) {
        log(QStringLiteral("mouseReleaseEvent ends a drag"));
        return;
    }
    const QPoint pos = event->pos();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        return;
    }
    FileEntity* item = itemAt(index);
    if (item == nullptr) {
        log(QStringLiteral("nullptr == file"));
        return;
    }
    const QRect rect = visualRect(index);
    // This and the select test run for every button except the right one. The delete mark is
    // tested first, so in batch mode a click on it deletes instead of toggling.
    if (FileConst::DeleteMarkRect(rect).contains(pos)) {
        emit deleteFile(item->bookId);
        return;
    }
    if (FileConst::SelectMarkRect(rect).contains(pos) || m_batchMode) {
        // The flag is changed on the library's item itself; refresh lets the page rebuild the
        // icon.
        item->selected = !item->selected;
        emit refresh(item);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A local-only item uploads only when its badge is clicked; a click anywhere else on it opens
    // the item.
    if (isLocalOnly(item) && FileConst::BadgeRect(rect).contains(pos)) {
        emit upLoad(item);
    } else if (isCloudOnly(item)) {
        emit downLoad(item);
    } else {
        emit open(item);
    }
}

void FileShelfFilesListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    if (state() == DraggingState || state() == DragSelectingState) {
        return;
    }
    const QPoint pos = event->pos();
    const QModelIndex index = indexAt(pos);
    FileEntity* item = itemAt(index);
    // The cursor is the arrow by default, including over empty space and over items that cannot be
    // resolved.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (item != nullptr) {
        const QRect rect = visualRect(index);
        // The marks show a hand cursor only in batch mode, and the badge only for local-only or
        // cloud-only items. These are the zones where a click acts.
        if (m_batchMode
            && (FileConst::DeleteMarkRect(rect).contains(pos) || FileConst::SelectMarkRect(rect).contains(pos))) {
            shape = Qt::PointingHandCursor;
        } else if ((isLocalOnly(item) || isCloudOnly(item)) && FileConst::BadgeRect(rect).contains(pos)) {
            shape = Qt::PointingHandCursor;
        }
    }
    viewport()->setCursor(shape);
}

void FileShelfFilesListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // The base handler is never called, so a double click anywhere other than the title does
    // nothing and doubleClicked is not emitted.
    if (index.isValid() && FileConst::BookTitleRect(visualRect(index)).contains(event->pos())) {
        edit(index);
        event->accept();
    }
}

void FileShelfFilesListView::resizeEvent(QResizeEvent* event)
{
    // On the first resize the old width is -1, so the difference exceeds the threshold and the
    // grid is computed.
    const int oldWidth = event->oldSize().width();
    const int newWidth = event->size().width();
    if (qAbs(newWidth - oldWidth) > kResizeThreshold) {
        const int barWidth = m_verticalBar->isVisible() ? m_verticalBar->width() : 0;
        const int width = qMax(0, newWidth - barWidth - kSideRoom);
        // For example, a new width of 1000 minus a 12-pixel bar minus 6 gives 982, which is 5
        // columns with 32 spare. The cells become 190 + 32 / 6 = 195 wide.
        const int columns = width / kColumnWidth;
        const int spare = width % kColumnWidth;
        // The spare width is divided by columns + 1, which stays at least 1 when the view is
        // narrower than one column.
        setGridSize(QSize(kColumnWidth + spare / (columns + 1), kGridHeight));
        if (model() != nullptr) {
            // Emitting layoutChanged makes the view lay the items out again with the new cell
            // width.
            emit model()->layoutChanged();
        }
    }
    QListView::resizeEvent(event);
}
