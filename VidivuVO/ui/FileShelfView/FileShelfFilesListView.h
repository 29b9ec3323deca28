#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESLISTVIEW_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESLISTVIEW_H

#include <QListView>
#include <QMenu>
#include <QPointer>

class FileEntity;
class QAction;
class QScrollBar;
struct PageStyle;

// The shelf's icon grid: 150 x 280 items in a grid whose columns share the spare width, with hot zones on every
// item (delete mark, select mark, transfer badge, title), drags of the items' ids and a context menu. A click
// says what the shelf page should do with an item through the signals below; the page does it.
//
// Clicks (left button; a right click, the end of a drag and a drag selection do nothing): the delete mark asks
// to delete the item (deleteFile) and the select mark flips its select mark (refresh) in any mode; in batch
// mode anywhere else on the item flips it too; otherwise a local-only item's badge uploads it, a cloud-only item
// downloads wherever it is clicked, and any other click opens the item. A double click on the title edits the
// name.
// Thread-safety: interface thread only.
// Ownership: the menu and its actions are the view's; the items are the library's.
class FileShelfFilesListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kGridHeight = 320;
    static constexpr int kColumnWidth = 190;

    explicit FileShelfFilesListView(QWidget* parent = nullptr);

    void setBatchMode(bool batchMode) { m_batchMode = batchMode; }
    bool isBatchMode() const { return m_batchMode; }
    // The entries' font family.
    void setMenuFontFamily(const QString& family);
    // The menu's colours from the theme: background, text, selected background and text.
    void setMenuStyle(PageStyle* style);
    QMenu* contextMenu() const { return m_menu; }
    // The item of a row (through its id and the shelf item map), or null.
    FileEntity* itemAt(const QModelIndex& index) const;

public slots:
    // Fills the context menu for the item at `point` (viewport coordinates) and opens it there; with no item
    // there the selection is cleared and no menu opens.
    void showContextMenu(const QPoint& point);

signals:
    void batch();
    void refresh(FileEntity* item);
    void deleteFile(qlonglong bookId);
    void open(FileEntity* const item);
    void copy(FileEntity* const item);
    void rename(FileEntity* const item);
    void modifyCategory(FileEntity* const item);
    void multiPlatformDeletion(FileEntity* const item);
    void uploadCover(FileEntity* const item);
    void delFile(FileEntity* const item);
    void downLoad(FileEntity* const item);
    void upLoad(FileEntity* const item);
    void addBook();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAction* addMenuAction(const QString& objectName, const QString& text);
    FileEntity* currentItem() const;
    void retranslateActions();

    bool m_batchMode = false;
    QPointer<QMenu> m_menu;
    QAction* m_batchAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_modifyCategoryAction = nullptr;
    QAction* m_deleteLocalAction = nullptr;
    QAction* m_multiPlatformAction = nullptr;
    QAction* m_uploadCoverAction = nullptr;
    QScrollBar* m_verticalBar = nullptr; // the view's own
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESLISTVIEW_H
