/*
 * Drives the shelf's category tree. It builds entries from the in-memory library under
 * libraryMutex, keeps an id-to-entry map (m_entries) in step with the tree, and edits names
 * through one shared line editor. Adding, renaming and deleting categories and moving books each
 * start a task on the controller's pool that answers through signals, and the matching slots
 * update the library maps and entries. One entry under kNewCategoryId stands for a category being
 * created. m_editing makes Return, focus loss and blank-area presses commit an edit once.
 */
#include "VidivuVO/ui/CategoryUserUIService.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QScrollBar>
#include <QSet>
#include <QThreadPool>
#include <QTreeWidgetItem>
#include <QVariant>

#include "VidivuVO/service/BookCategoryChangeService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/CategoryDeleteService.h"
#include "VidivuVO/service/CategoryModifyService.h"
#include "VidivuVO/service/CategorySaveService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/CommonData.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "VidivuVO/ui/TreeWidget.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/Widget.h"

namespace {

const QString kLogTag = QStringLiteral("CategoryUserUIService");

// For example, countText("Novels", 3) gives "Novels(3)".
QString countText(const QString& name, int count)
{
    return name + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

} // namespace

CategoryUserUIService::CategoryUserUIService(MainWindowHandler* controller, AppConfigService* appConfig,
                                             UserConfigService* userConfig)
    : m_controller(controller)
    , m_appConfig(appConfig)
    , m_userConfig(userConfig)
    , m_pool(controller->threadPool())
    , m_runMenu([](QMenu* menu) { menu->exec(QCursor::pos()); })
{
    // The family comes from the app configuration; setCategoryFontFamily later changes only the
    // family.
    m_treeFont.setFamily(m_appConfig->fontFamily());
    m_treeFont.setPointSize(kEntryPointSize);
    // A book that a synchronisation deletes leaves the lists of pending moves before it is freed.
    connect(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving, this,
            &CategoryUserUIService::forgetReleasedBooks);
}

CategoryUserUIService::~CategoryUserUIService()
{
    // The moves still under way answer into nothing; their lists must outlive the tasks, which the controller's
    // pool finishes before the program ends.
    QMutexLocker lock(&libraryMutex);
    m_pendingMoves.clear();
}

QWidget* CategoryUserUIService::createCategoryWidget(QWidget* parent)
{
    // The container's mouse enter and leave show and hide the tree's scroll bars.
    m_container = new Widget(parent);
    m_container->setObjectName(QStringLiteral("categoryContainer"));
    connect(m_container, &Widget::enter, this, &CategoryUserUIService::enterContent);
    connect(m_container, &Widget::leave, this, &CategoryUserUIService::leaveContent);
    auto* layout = new QGridLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tree = new TreeWidget(this, parent);
    m_tree->setObjectName(QStringLiteral("categoryTree"));
    layout->addWidget(m_tree, 0, 0);
    m_tree->setAnimated(true);
    m_tree->setFont(m_treeFont);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setRootIsDecorated(true);
    m_tree->setContentsMargins(0, 0, 0, 0);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setHeaderHidden(true);
    // A double click opens the editor on that entry.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CategoryUserUIService::categoryModify);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CategoryUserUIService::categoryCurrentItemChanged);
    connect(m_tree, &QTreeWidget::itemPressed, this, &CategoryUserUIService::itemPressedSlot);

    // One editor serves every entry; it stays hidden until openEditor places it.
    m_editor = new QLineEdit(m_tree);
    m_editor->setObjectName(QStringLiteral("categoryEditor"));
    connect(m_editor, &QLineEdit::returnPressed, this, &CategoryUserUIService::categoryEditingReturned);
    // Return and focus loss both lead to categoryEditHandler; the editing flag keeps them from
    // committing the same edit twice.
    connect(m_editor, &QLineEdit::editingFinished, this, &CategoryUserUIService::categoryEditingFinished);
    m_editor->hide();
    return m_container;
}

QWidget* CategoryUserUIService::container() const
{
    return m_container;
}

TreeWidget* CategoryUserUIService::tree() const
{
    return m_tree;
}

QLineEdit* CategoryUserUIService::editor() const
{
    return m_editor;
}

QMenu* CategoryUserUIService::contextMenu() const
{
    return m_menu;
}

QTreeWidgetItem* CategoryUserUIService::newEntry(QTreeWidgetItem* parent, int id, const QString& text, bool withTooltip)
{
    // The entry's QTreeWidgetItem type holds the category id, negative for the special entries,
    // and every handler reads it back through type().
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, id) : new QTreeWidgetItem(m_tree, id);
    item->setText(0, text);
    if (withTooltip) {
        item->setToolTip(0, tr("Right / Double click modify category ."));
    }
    // A new entry starts in the normal tree font, the same as an entry a drag has just left.
    leaveDropTarget(item);
    return item;
}

void CategoryUserUIService::loadCategoryTree()
{
    if (!m_tree) {
        return;
    }
    struct Level
    {
        int id;
        QString name;
        QList<Level> children;
    };
    QList<Level> topLevel;
    // This id is read before the lock is taken; the default category gets its own fixed entry
    // instead of a place in the list.
    const int defaultId = m_userConfig->defaultCategoryId();
    {
        QMutexLocker lock(&libraryMutex);
        // Without a top-level list, the tree stays as it is, without even the recent and default
        // entries.
        const QList<Category*>* top = categoryChildrenMap.value(kTopLevelParentId, nullptr);
        if (top == nullptr) {
            return;
        }
        // Copies only ids and names, so no Category pointer is used after the lock is released.
        const auto childrenOf = [](int parentId) {
            QList<Level> levels;
            if (const QList<Category*>* list = categoryChildrenMap.value(parentId, nullptr)) {
                for (const Category* category : *list) {
                    levels.append({category->categoryId, category->categoryName, {}});
                }
            }
            return levels;
        };
        for (const Category* category : *top) {
            // Skipped here because it gets the fixed default entry below.
            if (category->categoryId == defaultId) {
                continue;
            }
            Level first {category->categoryId, category->categoryName, childrenOf(category->categoryId)};
            // Only the second level's children are filled, so the copied structure has at most
            // three levels.
            for (Level& second : first.children) {
                second.children = childrenOf(second.id);
            }
            topLevel.append(first);
        }
    }

    // The tree is filled after the lock has been released, so building widgets never holds
    // libraryMutex.
    m_tree->setAcceptDrops(true);
    m_recentEntry = newEntry(nullptr, kRecentReadingId, tr("RecentReading"), false);
    // The special entries are in m_entries too, so selectCategory and removeEntry find them by id.
    m_entries.insert(kRecentReadingId, m_recentEntry);
    m_defaultEntry = newEntry(nullptr, defaultId, tr("defaultCategory"), false);
    m_defaultEntry->setToolTip(0, tr("Default category can't modify !"));
    m_entries.insert(defaultId, m_defaultEntry);
    for (const Level& first : topLevel) {
        QTreeWidgetItem* firstEntry = newEntry(nullptr, first.id, first.name, true);
        m_entries.insert(first.id, firstEntry);
        for (const Level& second : first.children) {
            QTreeWidgetItem* secondEntry = newEntry(firstEntry, second.id, second.name, true);
            m_entries.insert(second.id, secondEntry);
            // Deeper categories are not shown.
            for (const Level& third : second.children) {
                m_entries.insert(third.id, newEntry(secondEntry, third.id, third.name, true));
            }
        }
    }
    // Every level starts collapsed.
    m_tree->collapseAll();
}

void CategoryUserUIService::clearCategoryTree()
{
    // The editor is settled first, so its data can never later name an entry that the clear below
    // deletes.
    closeEditor();
    // The map is emptied before the tree deletes its items, so it keeps no pointer to a freed
    // entry.
    m_entries.clear();
    m_defaultEntry = nullptr;
    m_recentEntry = nullptr;
    if (m_tree) {
        m_tree->clear();
    }
}

int CategoryUserUIService::currentCategoryId() const
{
    QTreeWidgetItem* current = m_tree ? m_tree->currentItem() : nullptr;
    if (current == nullptr) {
        // No selection reports kNewCategoryId, the same as an id the library no longer knows.
        return kNewCategoryId;
    }
    const int id = current->type();
    // A negative id names no library category and is returned unchanged, without a lookup.
    if (id < 0) {
        return id;
    }
    QMutexLocker lock(&libraryMutex);
    const Category* category = categoryIdMap.value(id, nullptr);
    return category != nullptr ? category->categoryId : kNewCategoryId;
}

int CategoryUserUIService::defaultEntryId() const
{
    // Before the tree is built, the configured default id answers instead.
    return m_defaultEntry != nullptr ? m_defaultEntry->type() : m_userConfig->defaultCategoryId();
}

void CategoryUserUIService::selectDefaultCategory()
{
    if (!m_tree) {
        qDebug().noquote() << kLogTag << "this->bookCategoryWidget == nullptr";
        return;
    }
    if (m_defaultEntry != nullptr) {
        // Without a default entry, which is the case before the tree is built, nothing is
        // selected.
        m_tree->setCurrentItem(m_defaultEntry);
    }
}

void CategoryUserUIService::selectRecentReading()
{
    if (m_tree && m_recentEntry != nullptr) {
        m_tree->setCurrentItem(m_recentEntry);
    }
}

void CategoryUserUIService::selectCategory(int categoryId)
{
    QTreeWidgetItem* item = m_entries.value(categoryId, nullptr);
    if (m_tree && item != nullptr) {
        m_tree->setCurrentItem(item);
    }
}

void CategoryUserUIService::setCategoryFontFamily(const QString& family)
{
    m_treeFont.setFamily(family);
    // Only mapped entries change; this also resets the enlarged font of a drop target to the
    // normal size.
    for (QTreeWidgetItem* item : qAsConst(m_entries)) {
        item->setFont(0, m_treeFont);
    }
}

void CategoryUserUIService::retranslateCategoryTree()
{
    // The guest's entries keep their texts.
    if (isGuest()) {
        return;
    }
    if (m_defaultEntry != nullptr) {
        m_defaultEntry->setText(0, tr("DefaultCategory"));
    }
    if (m_recentEntry != nullptr) {
        m_recentEntry->setText(0, tr("RecentReading"));
    }
    // The new texts keep their counts (each is left without one when it has no list to count).
    updateRecentReadingCount();
    updateDefaultCategoryCount();
}

void CategoryUserUIService::updateCategoryCount(int categoryId)
{
    // The default entry is left to updateDefaultCategoryCount, which sets its own text and count.
    if (categoryId == defaultEntryId()) {
        return;
    }
    QTreeWidgetItem* item = m_entries.value(categoryId, nullptr);
    if (item == nullptr) {
        return;
    }
    QString name;
    int count = 0;
    {
        QMutexLocker lock(&libraryMutex);
        const Category* category = categoryIdMap.value(categoryId, nullptr);
        if (category == nullptr) {
            return;
        }
        name = category->categoryName;
        // A category without a book list counts 0, e.g. "Poems(0)".
        const QList<FileEntity*>* list = findCategoryBookList(categoryId);
        count = list == nullptr ? 0 : list->size();
    }
    item->setText(0, countText(name, count));
}

void CategoryUserUIService::updateDefaultCategoryCount()
{
    if (m_defaultEntry == nullptr) {
        return;
    }
    int count = 0;
    {
        QMutexLocker lock(&libraryMutex);
        const QList<FileEntity*>* list = findCategoryBookList(m_defaultEntry->type());
        // Without a book list the entry keeps its current text, with no count.
        if (list == nullptr) {
            return;
        }
        count = list->size();
    }
    qDebug().noquote() << "updateDefaultCategoryItemText : " << tr("defaultCategory");
    m_defaultEntry->setText(0, countText(tr("defaultCategory"), count));
}

void CategoryUserUIService::updateRecentReadingCount()
{
    QList<FileEntity*>* recent = m_controller->recentReadList();
    if (recent == nullptr || m_recentEntry == nullptr) {
        return;
    }
    int count = 0;
    {
        QMutexLocker lock(&libraryMutex);
        // The list belongs to the controller; only its size is read, under the lock.
        count = recent->size();
    }
    m_recentEntry->setText(0, countText(tr("RecentReading"), count));
}

void CategoryUserUIService::updateAllCategoryCounts()
{
    updateRecentReadingCount();
    updateDefaultCategoryCount();
    // The default id is among the keys, and updateCategoryCount skips it.
    for (int id : m_entries.keys()) {
        updateCategoryCount(id);
    }
}

// Called on mouse entry; leaveContent hides the bars again unless the configuration always shows
// them.
void CategoryUserUIService::showTreeScrollBar(int unused)
{
    Q_UNUSED(unused)
    if (m_tree) {
        m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void CategoryUserUIService::updateScrollBarStyle()
{
    // Nothing is styled until updateStyleSheet has stored a style.
    if (!m_tree || m_style == nullptr) {
        return;
    }
    const int width = m_appConfig->scrollBarWidth();
    m_tree->verticalScrollBar()->setStyleSheet(
        QStringLiteral(" QScrollBar:vertical {  background:transparent;  width: %1px; } QScrollBar::handle:vertical "
                       "{  background:%2; border-radius:")
            .arg(width)
            .arg(m_style->scrollBarHandleColor)
        + QString::number(width / 2)
        + QStringLiteral("px; } QScrollBar::add-line:vertical { background-color:transparent; } "
                         "QScrollBar::sub-line:vertical { background-color:transparent; } "
                         "QScrollBar::add-page:vertical { background-color:transparent; } "
                         "QScrollBar::sub-page:vertical { background-color:transparent;}"));
}

void CategoryUserUIService::updateStyleSheet(PageStyle* style)
{
    if (style == nullptr) {
        return;
    }
    // Kept for updateScrollBarStyle, which takes no style argument.
    m_style = style;
    if (m_container) {
        m_container->setStyleSheet(
            QStringLiteral(" QWidget { background-color: %1; padding:0px;margin:0px;border-radius:0px; border:none; } ")
                .arg(style->leftPanelColor()));
    }
    if (m_tree) {
        // The same day icons serve both themes.
        const QString right = QStringLiteral(":/newbookshelf/newbookshelf/catalog_right_day.svg");
        const QString down = QStringLiteral(":/newbookshelf/newbookshelf/catalog_down_day.svg");
        const QString downHover = QStringLiteral(":/newbookshelf/newbookshelf/catalog_down_hover.svg");
        // A marker such as %2 appears several times, and arg fills each of its occurrences with
        // the same value.
        m_tree->setStyleSheet(
            QStringLiteral("QTreeView { background-color:%1; border:none; outline:0px; color:%2; }"
                           "QTreeView::item { height:24px; color:%2; border:none; }"
                           "QTreeView::item:selected, QTreeView::item:hover { background-color:%3; color:%2; }"
                           "QTreeView::branch { background-color:%1; }"
                           "QTreeView::branch:selected { background-color:%3; color:%4; }"
                           "QTreeView::branch:hover { background-color:%3; color:%5; }"
                           "QTreeView::branch:has-children:!has-siblings:closed,"
                           "QTreeView::branch:closed:has-children:has-siblings { border-image:none; image:url(%6); }"
                           "QTreeView::branch:open:has-children:!has-siblings,"
                           "QTreeView::branch:open:has-children:has-siblings { border-image:none; image:url(%7); }"
                           "QTreeView::branch:open:has-children:selected { border-image:none; image:url(%8); }")
                .arg(style->leftPanelColor(), style->menuTextColor, style->color41, style->selectedTextColor,
                     style->menuSelectedTextColor(), right, down, downHover));
    }
    if (m_editor) {
        m_editor->setStyleSheet(QStringLiteral("QLineEdit { background-color:%1; color: %2; border:none; }")
                                    .arg(style->color22, style->menuTextColor));
    }
    updateScrollBarStyle();
}

bool CategoryUserUIService::categoryNameExists(int parentId, const QString& name) const
{
    // The match is exact and only among the children of parentId, so the same name under another
    // parent is allowed.
    QMutexLocker lock(&libraryMutex);
    const QList<Category*>* list = categoryChildrenMap.value(parentId, nullptr);
    if (list == nullptr) {
        return false;
    }
    for (const Category* category : *list) {
        if (category->categoryName == name) {
            return true;
        }
    }
    return false;
}

bool CategoryUserUIService::isGuest() const
{
    // Reads the controller's current user at the time of the call.
    return m_controller->currentUser()->userId == User::NoneLoginUserId;
}

bool CategoryUserUIService::isLoggedIn() const
{
    // Both are needed: a user whose exit status is set counts as logged out even though the id is
    // still real.
    return !m_userConfig->userExitStatus() && !isGuest();
}

void CategoryUserUIService::hint(const QString& text)
{
    m_controller->showHintMessage(text);
}

QString CategoryUserUIService::refusalFor(int id) const
{
    // Shared by add, delete and drop: the recent list and an unsaved entry take no change, and any
    // other id gets the empty text.
    if (id == kRecentReadingId) {
        return tr("RecentlyReading category can't modify !!");
    }
    if (id == kNewCategoryId) {
        return tr("Current category save not finished !");
    }
    return QString();
}

int CategoryUserUIService::editingFlag() const
{
    // m_editing is 1 while an edit is being committed and 0 otherwise.
    QMutexLocker lock(&m_flagLock);
    return m_editing;
}

void CategoryUserUIService::setEditingFlag(int value)
{
    QMutexLocker lock(&m_flagLock);
    m_editing = value;
}

void CategoryUserUIService::enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    showTreeScrollBar(0);
}

void CategoryUserUIService::leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    if (m_tree && !m_appConfig->scrollBarIsShow()) {
        m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void CategoryUserUIService::itemPressedSlot(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    if (item == nullptr || (QApplication::mouseButtons() & Qt::RightButton)) {
        return;
    }
    // In batch mode the entry neither toggles nor switches the view.
    if (m_controller->isBatchMode()) {
        hint(tr("Bath mode, Can't switch"));
        return;
    }
    // A press on a parent entry both toggles it and shows its books.
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
    }
    if (item->type() == kRecentReadingId) {
        m_controller->showRecentReading();
    } else {
        m_controller->showCategoryBooks(item->type());
    }
}

void CategoryUserUIService::openEditor(QTreeWidgetItem* entry, int id, const QRect& geometry, const QString& text)
{
    Q_UNUSED(entry)
    m_editor->setProperty(CommonData::kPropertyName, QVariant::fromValue(CommonData {id, text}));
    m_editor->setText(text);
    m_editor->setGeometry(geometry);
    m_editor->show();
    m_editor->setFocus();
}

void CategoryUserUIService::closeEditor()
{
    if (m_editor) {
        // What the editor held is settled: a later editingFinished finds nothing to commit.
        m_editor->setProperty(CommonData::kPropertyName, QVariant());
        m_editor->hide();
    }
}

void CategoryUserUIService::categoryModify(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    if (item == nullptr || !m_editor) {
        return;
    }
    // The default entry and the recent entry are never renamed.
    if (item == m_defaultEntry) {
        hint(tr("Default category can't modify !!"));
        return;
    }
    if (item->type() == kRecentReadingId) {
        hint(tr("RecentlyReading category can't modify !!"));
        return;
    }
    const int id = item->type();
    QString text = item->text(0);
    {
        QMutexLocker lock(&libraryMutex);
        // The library's name takes precedence over the entry's text, which may carry a count such
        // as "Novels(3)".
        if (const Category* category = categoryIdMap.value(id, nullptr)) {
            text = category->categoryName;
        }
    }
    const QRect rect = m_tree->visualItemRect(item);
    // The editor starts 5 pixels in and spans to the entry's right edge, e.g. an entry at left 20
    // and width 100 gives width 120 from x 5.
    openEditor(item, id, QRect(5, rect.top(), rect.left() + rect.width(), rect.height()), text);
    m_editor->setCursor(Qt::CrossCursor);
}

void CategoryUserUIService::categoryEditingReturned()
{
    {
        QMutexLocker lock(&m_flagLock);
        // A commit already under way absorbs this Return.
        if (m_editing == 1) {
            return;
        }
        m_editing = 1;
    }
    categoryEditHandler();
}

void CategoryUserUIService::categoryEditingFinished()
{
    // Focus still in the editor means this finish came from Return, which categoryEditingReturned
    // already handles.
    if (m_editor && m_editor->hasFocus()) {
        return;
    }
    {
        QMutexLocker lock(&m_flagLock);
        if (m_editing == 1) {
            return;
        }
        m_editing = 1;
    }
    categoryEditHandler();
}

void CategoryUserUIService::categoryEditHandler()
{
    // Every exit below clears the flag except the two that start a task; there it stays 1 until
    // the task's slot clears it.
    const QVariant held = m_editor ? m_editor->property(CommonData::kPropertyName) : QVariant();
    if (!held.canConvert<CommonData>()) {
        // Nothing is being edited (the editor's last edit is settled).
        setEditingFlag(0);
        return;
    }
    const CommonData data = held.value<CommonData>();
    const QString text = m_editor->text();
    // An emptied name cancels the edit: an unsaved entry is removed, and a renamed entry keeps its
    // previous text.
    if (text.isEmpty()) {
        if (QTreeWidgetItem* unsaved = m_entries.value(kNewCategoryId, nullptr)) {
            removeEntry(unsaved);
        }
        closeEditor();
        setEditingFlag(0);
        return;
    }
    QTreeWidgetItem* item = m_entries.value(data.id, nullptr);
    if (item == nullptr) {
        closeEditor();
        setEditingFlag(0);
        return;
    }
    qDebug().noquote() << "categoryEditHandler " << item->text(0);
    // The entry shows the new name at once; the paths that send nothing restore the count below,
    // and a taken name puts the old name back.
    item->setText(0, text);
    qDebug().noquote() << "categoryEditHandler " << data.id << text;

    if (data.id == kNewCategoryId) {
        qDebug() << "addCategory";
        startCreation(item, text);
        return;
    }
    std::unique_ptr<Category> request;
    Category* existing = nullptr;
    QString oldName;
    bool taken = false;
    {
        QMutexLocker lock(&libraryMutex);
        existing = categoryIdMap.value(data.id, nullptr);
        if (existing != nullptr) {
            oldName = existing->categoryName;
            // An unchanged name never counts as taken, so renaming "Novels" to "Novels" sends
            // nothing.
            taken = text != oldName && categoryNameExists(existing->parentId, text);
            if (text != oldName && !taken) {
                // The request is a copy that carries the new name and the current token, and the
                // library's own category goes to the task beside it.
                request = std::make_unique<Category>();
                request->userId = existing->userId;
                request->parentId = existing->parentId;
                request->categoryId = existing->categoryId;
                request->times = existing->times;
                request->categoryName = text;
                request->userToken = m_controller->currentUser()->userToken;
            }
        }
    }
    if (existing == nullptr) {
        // An entry without a category: nothing to send.
        closeEditor();
        setEditingFlag(0);
        return;
    }
    if (!request) {
        closeEditor();
        setEditingFlag(0);
        if (taken) {
            item->setText(0, oldName);
            hint(tr("Current category already exist !"));
        }
        // Restores the count suffix that the rename text replaced.
        updateCategoryCount(data.id);
        return;
    }
    const int requestId = request->categoryId;
    // The copy passes to the task; with auto-deletion off, the pool does not delete the task after
    // run().
    auto* task = new CategoryModifyService(request.release(), existing);
    connect(task, &CategoryModifyService::categoryModifyFinish, this, &CategoryUserUIService::categoryModifyFinish);
    connect(task, &CategoryModifyService::categoryModifyFail, this, &CategoryUserUIService::categoryModifyFail);
    task->setAutoDelete(false);
    m_pool->start(task);
    qDebug() << "categoryModifyFunc oldCategory.categoryId : " << data.id << " newCategory.categoryId : " << requestId;
    closeEditor();
    // May return only when the answer has come; nothing follows it.
    m_controller->showLoading();
}

void CategoryUserUIService::startCreation(QTreeWidgetItem* entry, const QString& name)
{
    auto category = std::make_unique<Category>();
    // The parent's id is the parent entry's type(); a new top-level entry gets kTopLevelParentId.
    category->parentId = entry->parent() != nullptr ? entry->parent()->type() : kTopLevelParentId;
    category->userToken = m_controller->currentUser()->userToken;
    category->userId = m_controller->currentUser()->userId;
    category->categoryName = name;
    // The new Category has no id yet; the task reports the saved category to categoryAddFinish.
    auto* task = new CategorySaveService(category.release());
    connect(task, &CategorySaveService::categorySaveFinish, this, &CategoryUserUIService::categoryAddFinish);
    connect(task, &CategorySaveService::categorySaveFail, this, &CategoryUserUIService::categoryAddFail);
    task->setAutoDelete(false);
    m_pool->start(task);
    closeEditor();
    // May return only when the answer has come; nothing follows it.
    m_controller->showLoading();
}

void CategoryUserUIService::categoryAddUIFromButton()
{
    if (isGuest()) {
        hint(QStringLiteral("Please, Login first !"));
        return;
    }
    categoryAddUI(m_tree ? m_tree->currentItem() : nullptr);
}

void CategoryUserUIService::showContextMenu(QTreeWidgetItem* item)
{
    // The menu opens only for a logged-in user.
    if (!isLoggedIn()) {
        hint(tr("Please, Login first !"));
        return;
    }
    // Built once; the menu and its three actions are reused on every later opening.
    if (!m_menu) {
        m_menu = new QMenu(m_tree);
        m_menu->setObjectName(QStringLiteral("categoryMenu"));
        m_menu->setFixedWidth(150);
        QFont font;
        font.setFamily(m_appConfig->fontFamily());
        font.setPointSize(kMenuPointSize);
        m_menu->setFont(font);
        const auto makeAction = [this](const QString& text, const char* name) {
            auto* action = new QAction(text, m_menu);
            action->setObjectName(QLatin1String(name));
            connect(action, &QAction::triggered, this, &CategoryUserUIService::bookCategoryContextMenu);
            return action;
        };
        m_addAction = makeAction(tr("add"), "add");
        m_modifyAction = makeAction(tr("modify"), "modify");
        m_deleteAction = makeAction(tr("delete"), "delete");
    }
    // No entry: no data (an entry's id may itself be -1, the default category before the first sync).
    const QVariant id = item != nullptr ? QVariant(item->type()) : QVariant();
    // Each action is removed and added again, so the menu holds add alone or, for an entry, add,
    // modify and delete in that order.
    for (QAction* action : {m_addAction.data(), m_modifyAction.data(), m_deleteAction.data()}) {
        action->setData(id);
        m_menu->removeAction(action);
    }
    m_menu->addAction(m_addAction);
    if (item != nullptr) {
        m_menu->addAction(m_modifyAction);
        m_menu->addAction(m_deleteAction);
    }
    // Styled from the controller's current style at every opening, so a theme change shows the
    // next time the menu opens.
    const PageStyle* style = m_controller->currentPageStyle();
    m_menu->setStyleSheet(
        QStringLiteral(" QMenu { background-color: %1; border-radius:5px; } QMenu::item { "
                       "background-color: transparent; color:%2; padding:8px; } "
                       "QMenu::item:selected { background-color: %3; color:%4; }")
            .arg(style->popupBackgroundColor, style->menuTextColor, style->selectedColor, style->selectedTextColor));
    m_runMenu(m_menu);
}

void CategoryUserUIService::bookCategoryContextMenu()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr) {
        return;
    }
    // An action without data came from a press on no entry, where only add applies, at the top
    // level.
    if (!action->data().isValid()) {
        qDebug() << "categoryId == -1";
        if (action->objectName() == QLatin1String("add")) {
            categoryTopAddUI();
        }
        return;
    }
    const int id = action->data().toInt();
    // An id whose entry has gone since the menu opened does nothing.
    QTreeWidgetItem* item = m_entries.value(id, nullptr);
    if (item == nullptr) {
        return;
    }
    const QString name = action->objectName();
    if (name == QLatin1String("add")) {
        categoryAddUI(item);
    } else if (name == QLatin1String("modify")) {
        categoryModify(item, 0);
    } else if (name == QLatin1String("delete")) {
        categoryDelete(item);
    }
}

bool CategoryUserUIService::dropUnsavedEntry()
{
    QTreeWidgetItem* unsaved = m_entries.value(kNewCategoryId, nullptr);
    if (unsaved == nullptr) {
        return true;
    }
    // The unsaved entry is kept while its commit runs, and the caller refuses the new add.
    if (editingFlag() == 1) {
        return false; // its creation is under way
    }
    removeEntry(unsaved);
    return true;
}

void CategoryUserUIService::categoryTopAddUI()
{
    if (isGuest()) {
        hint(tr("Please, Login first !!"));
        return;
    }
    if (!m_tree || !m_editor) {
        return;
    }
    // An open and still empty editor takes focus again instead of getting a second new entry.
    if (m_editor->isVisible() && m_editor->text().isEmpty()) {
        m_editor->setFocus();
        return;
    }
    QTreeWidgetItem* current = m_tree->currentItem();
    // An unsaved entry that is current refuses the add; otherwise any earlier unsaved entry is
    // dropped first, so at most one exists.
    if ((current != nullptr && current->type() == kNewCategoryId) || !dropUnsavedEntry()) {
        hint(tr("Current category save not finished !"));
        return;
    }
    QTreeWidgetItem* item = newEntry(nullptr, kNewCategoryId, QString(), false);
    m_entries.insert(kNewCategoryId, item);
    m_tree->setCurrentItem(item);
    // Opened over the entry's rectangle with no text; committing it leads through
    // categoryEditHandler to startCreation.
    openEditor(item, kNewCategoryId, m_tree->visualItemRect(item), QString());
}

void CategoryUserUIService::categoryAddUI(QTreeWidgetItem* item)
{
    if (!m_tree || !m_editor) {
        return;
    }
    if (m_editor->isVisible() && m_editor->text().isEmpty()) {
        m_editor->setFocus();
        return;
    }
    if (item == nullptr) {
        categoryTopAddUI();
        return;
    }
    if (item == m_defaultEntry) {
        hint(tr("Default category can't create subcategory !"));
        return;
    }
    const QString refused = refusalFor(item->type());
    if (!refused.isEmpty()) {
        hint(refused);
        return;
    }
    // An entry with a grandparent is on the third level, so a child of it is refused, while a
    // child of a second-level entry is allowed.
    if (item->parent() != nullptr && item->parent()->parent() != nullptr) {
        hint(tr("Create up to the most three levels of category !"));
        return;
    }
    if (!dropUnsavedEntry()) {
        hint(tr("Current category save not finished !"));
        return;
    }
    QTreeWidgetItem* child = newEntry(item, kNewCategoryId, QString(), false);
    m_entries.insert(kNewCategoryId, child);
    // The parent is expanded so that the new child and the editor over it are visible.
    item->setExpanded(true);
    m_tree->setCurrentItem(child);
    openEditor(child, kNewCategoryId, m_tree->visualItemRect(child), QString());
}

void CategoryUserUIService::removeEntry(QTreeWidgetItem* entry)
{
    if (entry == nullptr) {
        return;
    }
    // Every entry of the removed branch leaves the map.
    QList<QTreeWidgetItem*> branch {entry};
    // A breadth-first walk: the list grows while it is read, gathering the entry and every
    // descendant.
    for (int i = 0; i < branch.size(); ++i) {
        for (int child = 0; child < branch[i]->childCount(); ++child) {
            branch << branch[i]->child(child);
        }
    }
    for (QTreeWidgetItem* item : qAsConst(branch)) {
        const int id = item->type();
        // A slot that already names another entry with the same id keeps that entry.
        if (m_entries.value(id, nullptr) == item) {
            m_entries.remove(id);
        }
        if (item == m_defaultEntry) {
            m_defaultEntry = nullptr;
        }
        if (item == m_recentEntry) {
            m_recentEntry = nullptr;
        }
    }
    // Taken out first, so that the tree's signals about the change see a whole entry; deleted afterwards.
    if (QTreeWidgetItem* parent = entry->parent()) {
        parent->removeChild(entry);
    } else if (m_tree) {
        m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(entry));
    }
    // Deleting the entry also deletes its children.
    delete entry;
}

void CategoryUserUIService::categoryDelete()
{
    QTreeWidgetItem* current = m_tree ? m_tree->currentItem() : nullptr;
    if (current != nullptr && current == m_defaultEntry) {
        hint(tr("Default category can't modify !!"));
        return;
    }
    categoryDelete(current);
}

void CategoryUserUIService::categoryDelete(QTreeWidgetItem* item)
{
    if (item == nullptr) {
        return;
    }
    if (item == m_defaultEntry) {
        hint(tr("Default category can't modify !"));
        return;
    }
    const int id = item->type();
    const QString refused = refusalFor(id);
    if (!refused.isEmpty()) {
        hint(refused);
        return;
    }
    closeEditor();
    bool hasChildren = false;
    bool hasBooks = false;
    {
        QMutexLocker lock(&libraryMutex);
        const QList<Category*>* children = categoryChildrenMap.value(id, nullptr);
        // Both are checked under the lock, and either one refuses, so only an empty leaf is
        // deleted.
        hasChildren = children != nullptr && !children->isEmpty();
        const QList<FileEntity*>* books = FileEBookCategoryGroupMap.value(id, nullptr);
        hasBooks = books != nullptr && !books->isEmpty();
    }
    if (hasChildren) {
        hint(tr("can't delete, Current category has subcategory."));
        return;
    }
    if (hasBooks) {
        hint(tr("can't delete, Current category has book."));
        return;
    }
    // The entry leaves the tree before the task starts.
    removeEntry(item);
    auto* task = new CategoryDeleteService(id);
    connect(task, &CategoryDeleteService::categoryDeleteSuccess, this, &CategoryUserUIService::categoryDeleteSuccess);
    connect(task, &CategoryDeleteService::categoryDeleteFail, this, &CategoryUserUIService::categoryDeleteFail);
    task->setAutoDelete(false);
    m_pool->start(task);
}

void CategoryUserUIService::categoryDeleteSuccess(Category* category)
{
    // The category has left the library: it is this slot's to delete.
    const std::unique_ptr<Category> owned(category);
    // The entry is normally gone already, removed when the delete started; in that case neither
    // removeEntry nor deleteCategoryBooks runs here.
    QTreeWidgetItem* item = m_entries.value(category->categoryId, nullptr);
    if (item != nullptr) {
        removeEntry(item);
        deleteCategoryBooks(category->categoryId);
    }
}

void CategoryUserUIService::categoryDeleteFail(const QString& message)
{
    Q_UNUSED(message)
}

void CategoryUserUIService::categoryAddFinish(Category* category)
{
    // The flag is cleared first, so a new edit can start whatever follows.
    m_controller->hideLoading();
    setEditingFlag(0);
    QTreeWidgetItem* unsaved = m_entries.value(kNewCategoryId, nullptr);
    if (unsaved == nullptr) {
        return;
    }
    // The new entry's parent is still in the tree: a rebuilt tree has no new entry.
    QTreeWidgetItem* parent = unsaved->parent();
    removeEntry(unsaved);
    int id = 0;
    QString name;
    {
        QMutexLocker lock(&libraryMutex);
        if (!isLibraryCategory(category)) {
            return; // a synchronisation deleted it meanwhile
        }
        id = category->categoryId;
        name = category->categoryName;
        // A fresh category gets an empty book list, so counts and drops find one.
        if (!FileEBookCategoryGroupMap.contains(id)) {
            FileEBookCategoryGroupMap.insert(id, new QList<FileEntity*>);
        }
    }
    // An id that already has an entry, as after a rebuild, is not added twice.
    if (m_entries.contains(id)) {
        return;
    }
    QTreeWidgetItem* item = newEntry(parent, id, name, true);
    m_entries.insert(id, item);
    m_tree->setCurrentItem(item);
    // The view switches to the new, empty category.
    m_controller->showCategoryBooks(id);
}

void CategoryUserUIService::categoryAddFail(const QString& message)
{
    m_controller->hideLoading();
    setEditingFlag(0);
    if (QTreeWidgetItem* unsaved = m_entries.value(kNewCategoryId, nullptr)) {
        removeEntry(unsaved);
    }
    hint(tr("Category add fail") + QStringLiteral("   ") + message);
}

void CategoryUserUIService::categoryModifyFinish(Category* category)
{
    m_controller->hideLoading();
    setEditingFlag(0);
    int id = 0;
    QString name;
    {
        QMutexLocker lock(&libraryMutex);
        // If the library no longer holds the category, the entry keeps the text the editor gave
        // it.
        if (!isLibraryCategory(category)) {
            return;
        }
        id = category->categoryId;
        name = category->categoryName;
    }
    if (QTreeWidgetItem* item = m_entries.value(id, nullptr)) {
        item->setText(0, name);
        m_tree->setCurrentItem(item);
        updateCategoryCount(id);
    }
}

void CategoryUserUIService::categoryModifyFail(Category* category, const QString& message)
{
    m_controller->hideLoading();
    setEditingFlag(0);
    int id = 0;
    QString name;
    bool known = false;
    {
        QMutexLocker lock(&libraryMutex);
        // The entry shows the name the library holds, followed by its count.
        if (category != nullptr && isLibraryCategory(category)) {
            known = true;
            id = category->categoryId;
            name = category->categoryName;
        }
    }
    if (known) {
        if (QTreeWidgetItem* item = m_entries.value(id, nullptr)) {
            item->setText(0, name);
            updateCategoryCount(id);
        }
    }
    hint(tr("Category modify fail !") + QStringLiteral(" : ") + message);
}

void CategoryUserUIService::blankAreaPressed()
{
    // A press on the tree's blank area commits an open edit, under the same guard as Return and
    // focus loss.
    if (!isLoggedIn()) {
        hint(tr("Please, Login first !!"));
        return;
    }
    if (!m_editor || !m_editor->isVisible()) {
        return;
    }
    {
        QMutexLocker lock(&m_flagLock);
        if (m_editing == 1) {
            return;
        }
        m_editing = 1;
    }
    categoryEditHandler();
}

void CategoryUserUIService::dropBooks(QList<int> bookIds, int categoryId)
{
    const QString refused = refusalFor(categoryId);
    if (!refused.isEmpty()) {
        hint(refused);
        return;
    }
    auto* books = new QList<FileEntity*>;
    int from = kNewCategoryId;
    {
        QMutexLocker lock(&libraryMutex);
        for (int id : bookIds) {
            FileEntity* book = userBookIdMap.value(id, nullptr);
            // Unknown ids, repeated ids and books already in the target are skipped, e.g. ids {4,
            // 4, 9} with book 9 already there move only book 4.
            if (book != nullptr && book->categoryId != categoryId && !books->contains(book)) {
                books->append(book);
                // The source is the last moved book's category; bookCategoryFinish also handles
                // books that came from other categories.
                from = book->categoryId;
            }
        }
        if (!books->isEmpty()) {
            // Recorded under the lock, so forgetReleasedBooks can take freed books out of the list
            // while the task runs.
            m_pendingMoves.append(books);
        }
    }
    if (books->isEmpty()) {
        delete books;
        return;
    }
    // The task gets the list pointer, and its answer is matched against m_pendingMoves by that
    // same pointer.
    auto* task = new BookCategoryChangeService(m_controller->currentUser(), books, from, categoryId);
    connect(task, &BookCategoryChangeService::finish, this, &CategoryUserUIService::bookCategoryFinish);
    connect(task, &BookCategoryChangeService::fail, this, &CategoryUserUIService::bookCategoryFail);
    task->setAutoDelete(false);
    m_pool->start(task);
    // May return only when the answer has come; nothing follows it.
    m_controller->showLoading();
}

void CategoryUserUIService::bookCategoryFinish(QList<FileEntity*>* books, int fromCategoryId, int toCategoryId)
{
    m_controller->hideLoading();
    QSet<int> sources {fromCategoryId};
    std::vector<std::unique_ptr<FileEntity>> rows;
    QList<FileEntity*> rowList;
    {
        QMutexLocker lock(&libraryMutex);
        // removeOne both proves the list is ours and consumes it, so a second answer for the same
        // list does nothing.
        if (!m_pendingMoves.removeOne(books)) {
            return; // not one of ours (or the tree has gone)
        }
        // operator[] creates a missing slot, and the null check then gives it a list.
        QList<FileEntity*>*& target = FileEBookCategoryGroupMap[toCategoryId];
        if (target == nullptr) {
            target = new QList<FileEntity*>;
        }
        // Books from several categories each leave their own category's list.
        for (FileEntity* book : *books) {
            sources.insert(book->categoryId);
            if (QList<FileEntity*>* source = FileEBookCategoryGroupMap.value(book->categoryId, nullptr)) {
                source->removeAll(book);
            }
            target->removeAll(book);
            // Moved books go to the front of the target list, each one once.
            target->prepend(book);
            book->categoryId = toCategoryId;
            // The copied rows are owned here, and the database update reads them after the lock
            // has been released.
            rows.push_back(bookRowCopy(*book));
            rowList.append(rows.back().get());
        }
    }
    // The pending list is freed only after it has left m_pendingMoves.
    delete books;
    sources.insert(toCategoryId);
    // Each category that lost or gained a book is recounted; the default entry is recounted by its
    // own method.
    for (int id : qAsConst(sources)) {
        updateCategoryCount(id);
    }
    updateDefaultCategoryCount();
    if (!rowList.isEmpty()) {
        // The result of the database update is discarded.
        static_cast<void>(BookDatabase().updateBookListByUserId(&rowList, m_controller->currentUser()->userId));
    }
    // The view returns to the source category, which no longer shows the moved books.
    m_controller->showCategoryBooks(fromCategoryId);
}

void CategoryUserUIService::bookCategoryFail(QList<FileEntity*>* books, const QString& message)
{
    Q_UNUSED(message)
    m_controller->hideLoading();
    QMutexLocker lock(&libraryMutex);
    // A list is freed only while it is still pending; the books themselves stay in their
    // categories.
    if (m_pendingMoves.removeOne(books)) {
        delete books;
    }
}

void CategoryUserUIService::forgetReleasedBooks(const QList<FileEntity*>& released)
{
    QMutexLocker lock(&libraryMutex);
    // Each pending list loses the released books, and a list that becomes empty still gets its
    // answer.
    for (QList<FileEntity*>* books : qAsConst(m_pendingMoves)) {
        for (FileEntity* book : released) {
            books->removeAll(book);
        }
    }
}

void CategoryUserUIService::categoryCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    Q_UNUSED(current)
    if (!m_editor) {
        return;
    }
    // Without a previous entry, the editor is simply hidden.
    if (previous == nullptr) {
        m_editor->hide();
        return;
    }
    const int parentId = previous->parent() != nullptr ? previous->parent()->type() : kTopLevelParentId;
    // If the entry just left shows a sibling's name, the editor stays open: an unsaved entry keeps
    // its text, and any other entry takes back its library name.
    if (categoryNameExists(parentId, previous->text(0))) {
        if (previous->type() == kNewCategoryId && m_entries.value(kNewCategoryId, nullptr) == previous) {
            return; // the new entry keeps its editor until the name is changed
        }
        QString name;
        {
            QMutexLocker lock(&libraryMutex);
            if (const Category* category = categoryIdMap.value(previous->type(), nullptr)) {
                name = category->categoryName;
            }
        }
        if (!name.isEmpty()) {
            previous->setText(0, name);
        }
        return;
    }
    // Any other change of entry hides the editor; hide() alone leaves the editor's data in place.
    m_editor->hide();
}

void CategoryUserUIService::categoryItemClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(item)
    Q_UNUSED(column)
    if (m_controller->isBatchMode()) {
        hint(tr("Bath mode, Can't switch"));
        return;
    }
    // Shows the books of the current entry, which need not be the clicked one.
    if (m_tree && m_tree->currentItem() != nullptr) {
        m_controller->showCategoryBooks(m_tree->currentItem()->type());
    }
}

void CategoryUserUIService::enterDropTarget(QTreeWidgetItem* item)
{
    QFont font = m_treeFont;
    // A drop target shows in a larger point size, and leaveDropTarget restores the tree font.
    font.setPointSize(kDropTargetPointSize);
    item->setFont(0, font);
}

void CategoryUserUIService::leaveDropTarget(QTreeWidgetItem* item)
{
    item->setFont(0, m_treeFont);
}
