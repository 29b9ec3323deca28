#ifndef READCORE_VIDIVUVO_UI_CATEGORYUSERUISERVICE_H
#define READCORE_VIDIVUVO_UI_CATEGORYUSERUISERVICE_H

#include <functional>

#include <QFont>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "VidivuVO/ui/TreeWidgetInterface.h"

class AppConfigService;
class Category;
class FileEntity;
class MainWindowHandler;
class QAction;
class QEvent;
class QLineEdit;
class QMenu;
class QThreadPool;
class QTreeWidgetItem;
class QWidget;
class TreeWidget;
class UserConfigService;
class Widget;
struct PageStyle;

// The category tree of the shelf window's left panel: a recent-reading entry (id -100), the default category
// (the user configuration's DefaultCategoryId) and the logged-in user's own categories down to the third level,
// each entry showing its name and number of books as "Name(N)". Pressing an entry shows its books on the shelf
// page; a context menu and an inline name editor create, rename and delete categories through the category tasks;
// shelf books dropped on an entry move to that category through BookCategoryChangeService.
//
// The recent-reading entry and a category still being created (-2) take no sub-category, no deletion and no
// drop. Hints go to the controller's message dialog.
//
// Thread-safety: interface thread only. The tasks run on the controller's pool and answer through queued
// signals; the library's maps are read and changed under libraryMutex, and a category or book a signal carries is
// used only while the library still holds it (a synchronisation may have deleted it meanwhile).
// Ownership: the settings and the controller are borrowed and outlive the service; the container, the tree, the
// editor and the menu belong to the widget given to createCategoryWidget(). A category of categoryDeleteSuccess
// is deleted here; the book lists of pending moves are owned here.
class CategoryUserUIService : public QObject, public TreeWidgetInterface
{
    Q_OBJECT
public:
    static constexpr int kRecentReadingId = -100;
    static constexpr int kNewCategoryId = -2;
    static constexpr int kTopLevelParentId = -1;
    // Font sizes in points: entries, an entry under a drag of books, the context menu.
    static constexpr int kEntryPointSize = 11;
    static constexpr int kDropTargetPointSize = 18;
    static constexpr int kMenuPointSize = 13;

    // How the context menu is run: exec() at the cursor by default. Tests install a runner.
    using MenuRunner = std::function<void(QMenu* menu)>;

    CategoryUserUIService(MainWindowHandler* controller, AppConfigService* appConfig, UserConfigService* userConfig);
    ~CategoryUserUIService() override;
    Q_DISABLE_COPY(CategoryUserUIService)

    // Builds the container with the tree and its (hidden) name editor; returns the container, a child of `parent`.
    QWidget* createCategoryWidget(QWidget* parent);
    // Builds the entries from the library's categories: nothing when there is no top-level list; else the recent
    // entry, the default entry, then the user's categories in list order, three levels deep, all collapsed.
    void loadCategoryTree();
    // Removes and deletes every entry.
    void clearCategoryTree();

    // -2 without a current entry; a negative entry id as it is; else the id when the library holds the category,
    // else -2.
    int currentCategoryId() const;
    // The default entry's id (the configured default id when there is no entry).
    int defaultEntryId() const;
    void selectDefaultCategory();
    void selectRecentReading();
    void selectCategory(int categoryId);
    void setCategoryFontFamily(const QString& family);
    // The default and recent entries take their translated names, with their counts (not for the guest).
    void retranslateCategoryTree();

    // "Name(N)" for the category's entry (nothing for the default category's id); N from its book list, 0 without.
    void updateCategoryCount(int categoryId);
    // The default entry shows tr("defaultCategory") + "(N)" when the default category has a book list.
    void updateDefaultCategoryCount();
    // The recent entry shows tr("RecentReading") + "(N)" when the controller has a recent list.
    void updateRecentReadingCount();
    // The recent count, the default count, then every entry's count in ascending id order.
    void updateAllCategoryCounts();
    void showTreeScrollBar(int unused);
    // The tree's vertical scroll bar: width "ScrollBarWith", handle in the theme's scroll-handle colour.
    void updateScrollBarStyle();
    // The container, tree, editor and scroll-bar style sheets in the theme's colours.
    void updateStyleSheet(PageStyle* style);

    // True when a category under `parentId` has the name.
    bool categoryNameExists(int parentId, const QString& name) const;

    // TreeWidgetInterface.
    void blankAreaPressed() override;
    void showContextMenu(QTreeWidgetItem* item) override;
    void dropBooks(QList<int> bookIds, int categoryId) override;
    void enterDropTarget(QTreeWidgetItem* item) override;
    void leaveDropTarget(QTreeWidgetItem* item) override;

    // Widgets and entries, for the panel and for tests.
    QWidget* container() const;
    TreeWidget* tree() const;
    QLineEdit* editor() const;
    QMenu* contextMenu() const;
    // The entry of an id; null when there is none.
    QTreeWidgetItem* entry(int id) const { return m_entries.value(id, nullptr); }
    // 1 from the commit of an edit until its request has answered.
    int editingFlag() const;
    void setMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }

public slots:
    void enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void itemPressedSlot(QTreeWidgetItem* item, int column);
    void categoryModify(QTreeWidgetItem* item, int column);
    void categoryEditingReturned();
    void categoryEditingFinished();
    void categoryAddUIFromButton();
    void bookCategoryContextMenu();
    void categoryTopAddUI();
    void categoryAddUI(QTreeWidgetItem* item);
    void categoryDelete();
    void categoryDelete(QTreeWidgetItem* item);
    void categoryDeleteSuccess(Category* category);
    void categoryDeleteFail(const QString& message);
    void categoryAddFinish(Category* category);
    void categoryAddFail(const QString& message);
    void categoryModifyFinish(Category* category);
    void categoryModifyFail(Category* category, const QString& message);
    void bookCategoryFinish(QList<FileEntity*>* books, int fromCategoryId, int toCategoryId);
    void bookCategoryFail(QList<FileEntity*>* books, const QString& message);
    void categoryCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void categoryItemClicked(QTreeWidgetItem* item, int column);

private:
    // Commits what the editor holds (see the tree's rules); runs with the editing flag set to 1.
    void categoryEditHandler();
    void startCreation(QTreeWidgetItem* entry, const QString& name);
    // Places the editor over `entry` for the id and shows it with the focus.
    void openEditor(QTreeWidgetItem* entry, int id, const QRect& geometry, const QString& text);
    void closeEditor();
    void setEditingFlag(int value);
    bool isLoggedIn() const;
    bool isGuest() const;
    QTreeWidgetItem* newEntry(QTreeWidgetItem* parent, int id, const QString& text, bool withTooltip);
    // Takes the entry out of the tree and the map and deletes it (its children with it).
    void removeEntry(QTreeWidgetItem* entry);
    // A new entry (-2) that waits for no answer is dropped; true when none is left waiting.
    bool dropUnsavedEntry();
    // The refusal hint for entries that take no change (-100, -2); empty for others.
    QString refusalFor(int id) const;
    void hint(const QString& text);
    void forgetReleasedBooks(const QList<FileEntity*>& books);

    MainWindowHandler* const m_controller;
    AppConfigService* const m_appConfig;
    UserConfigService* const m_userConfig;
    QThreadPool* const m_pool;
    QPointer<Widget> m_container;
    QPointer<TreeWidget> m_tree;
    QPointer<QLineEdit> m_editor;
    QMap<int, QTreeWidgetItem*> m_entries;
    int m_editing = 0; // Guarded by m_flagLock.
    mutable QMutex m_flagLock;
    QFont m_treeFont;
    QTreeWidgetItem* m_defaultEntry = nullptr;
    QTreeWidgetItem* m_recentEntry = nullptr;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_addAction;
    QPointer<QAction> m_modifyAction;
    QPointer<QAction> m_deleteAction;
    PageStyle* m_style = nullptr;
    // Book lists handed to BookCategoryChangeService that have not come back; owned. Read and changed under
    // libraryMutex (the task reads them on a pool thread).
    QList<QList<FileEntity*>*> m_pendingMoves;
    MenuRunner m_runMenu;
};

#endif // READCORE_VIDIVUVO_UI_CATEGORYUSERUISERVICE_H
