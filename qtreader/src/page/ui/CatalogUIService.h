#ifndef READCORE_QTREADER_SRC_PAGE_UI_CATALOGUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_CATALOGUISERVICE_H

#include <QFont>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class Catalog;
class CatalogService;
class CatalogWidget;
class ConfigCoreService;
class FileEntity;
class MindBridge;
class QEvent;
class QLabel;
class QMouseEvent;
class QTreeWidgetItem;
class QWidget;
class SvgWidget;
class Widget;
struct PageStyle;

// The contents panel of a reading area: the book's table of contents as a tree in the left column. A click on an
// entry jumps to it (entryPageByCatalog); while pages are painted the reading area reports the entry of the
// current page (selectCatalogItem) and the tree follows without jumping. A header button expands or collapses the
// whole tree, another asks for the contents as a read-only mind map. Serves the EPUB/TXT and the PDF areas alike:
// it only sees contents entries and a CatalogService.
//
// Order of use: initCatalogUI once, updateStyle right after and on every theme change, makeCatalogTree when the
// contents are known (a tree is filled once; later calls change nothing).
// Thread-safety: interface thread only.
// Ownership: the reading area owns the service; the panel widget it returns is handed to the area's left column
// (a panel that was never placed is deleted with the service). The entries, the catalog source, the
// configuration, the shelf item and the theme are borrowed and must outlive the service.
class CatalogUIService : public QObject
{
    Q_OBJECT
public:
    // `mindFolder` is the reader window's book-image folder; `scrollBarWidth` is in pixels; with
    // `scrollBarIsShow` the tree's vertical scroll bar always shows, else only while the pointer is over the
    // panel.
    CatalogUIService(const QString& userId, FileEntity* fileEntity, const QString& mindFolder,
                     CatalogService* catalogService, ConfigCoreService* configCoreService, const QString& fontFamily,
                     int scrollBarWidth, bool scrollBarIsShow);
    ~CatalogUIService() override;
    Q_DISABLE_COPY(CatalogUIService)

    // Builds the panel (header and tree) and returns it. `parent` is not used: the caller places the panel.
    QWidget* initCatalogUI(QWidget* parent);
    // Fills the tree from the children of `root` (the root itself is not shown). Nothing for a null root, a root
    // without children, or when the tree was filled before.
    void makeCatalogTree(const Catalog* root);
    // Makes the item of `entry` current without jumping; nothing for a null entry, a negative index or an index
    // without an item.
    void selectCatalogItem(const Catalog* entry);
    // Applies `style` (null changes nothing) and keeps it for the icons of later state changes.
    void updateStyle(PageStyle* style);

    // The file of the contents mind map: the mind-map folder, "/", "catalog_", the book id and ".mind".
    QString catalogMindFilePath() const;

public slots:
    void catalogExpand();
    void catalogCollapse();
    void catalogExpandCollapseAll();
    void entryCatalog(QTreeWidgetItem* item, int column);
    void catalogUp();
    void catalogDown();
    void showCatalogMind();
    void doubleClick(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    void mouseEnterCatalog(QEvent* event);
    void enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event);

signals:
    void entryPageByCatalog(const Catalog* entry);
    void showMind(MindBridge* bridge);

private:
    // Sets the icons of `button` from the icon base and the current theme; nothing before a theme is known.
    void dressIcon(SvgWidget* button, const QString& base);
    QString panelColor() const;

    CatalogService* const m_catalogService;
    ConfigCoreService* const m_configCoreService;
    FileEntity* const m_fileEntity;
    const QString m_mindFolder;
    const QString m_userId;
    const QString m_fontFamily;
    const int m_scrollBarWidth;
    const bool m_scrollBarIsShow;

    // Keyed by entry id.
    QMap<int, const Catalog*> m_catalogs;
    // Keyed by catalogue index (the entry id).
    QMap<int, QTreeWidgetItem*> m_items;
    QFont m_font;
    bool m_expandedAll = false;
    PageStyle* m_pageStyle = nullptr;

    QPointer<Widget> m_panel;
    QPointer<QWidget> m_header;
    QPointer<SvgWidget> m_headerIcon;
    QPointer<QLabel> m_titleLabel;
    QPointer<SvgWidget> m_expandButton;
    QPointer<SvgWidget> m_mindButton;
    QPointer<CatalogWidget> m_tree;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_CATALOGUISERVICE_H
