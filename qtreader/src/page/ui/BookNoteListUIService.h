#ifndef READCORE_QTREADER_SRC_PAGE_UI_BOOKNOTELISTUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_BOOKNOTELISTUISERVICE_H

#include <functional>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/src/service/text/Stress.h"

class Catalog;
class CatalogService;
class ConfigCoreService;
class LabelWidget;
class MindBridge;
class PanelService;
class QDialog;
class QEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QPoint;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class ReaderHandler;
class SvgWidget;
class Widget;
struct PageStyle;

// The note panel of an EPUB or TXT reading area: the book's notes and highlights grouped by chapter. A header bar
// shows the number of notes with a button for the mind map of all notes and one for the export; each chapter
// group has a header with the chapter's title and a mind-map button, then one row per note with its colour bar,
// marked text, note box, time, and delete and upload buttons. A click on a row turns to the note's page (not with
// the right button).
//
// The reading area builds the list once the book's marks are loaded (makeNoteList) and forwards every mark that
// is saved, changed or deleted anywhere (addNoteItem, updateNoteItem, removeNoteItem). A note whose chapter has
// no contents entry is not listed; a new chapter's group goes after the groups shown until the next full build.
// Uploading a note pushes it to the note service as a change of the mark, which the push records in the note's
// local row.
//
// Export: the header's export button opens a menu of two formats; the chosen export (NoteExportHtmlService,
// NoteExportTxtService) runs on the reading area's pool and writes to the output folder, by default the desktop.
// A second export while one runs is not started. When the file is written, a result dialog offers to open it.
//
// Order of use: initNoteListUI once, then makeNoteList; updateStyle on every theme change.
// Thread-safety: interface thread only; the exports report back through queued signals.
// Ownership: the panel widget is a child of the parent given to initNoteListUI; the mind-map bridges it hands out
// are its children until whoever shows them takes them. The reading area, its services, the configuration, the
// chapter map and the themes are borrowed and outlive the panel.
class BookNoteListUIService : public QObject
{
    Q_OBJECT
public:
    using ChapterMap = QMap<int, QList<QPointer<Stress>>>;
    // How the export menu runs at a global position; exec() by default.
    using MenuRunner = std::function<void(QMenu* menu, const QPoint& position)>;
    // How the modal result dialog runs; exec() by default.
    using DialogRunner = std::function<void(QDialog* dialog)>;

    // The widgets of one note's row.
    struct Row
    {
        QPointer<Widget> row;
        QPointer<QWidget> colourBar;
        QPointer<LabelWidget> content;
        QPointer<QWidget> noteBox;
        QPointer<SvgWidget> pen;
        QPointer<LabelWidget> note;
        QPointer<QLabel> time;
        QPointer<SvgWidget> remove;
        QPointer<SvgWidget> upload;
        QPointer<Stress> stress;
        int chapter = -1;
    };
    // The widgets of one chapter's group.
    struct Chapter
    {
        QPointer<Widget> group;
        QPointer<QWidget> header;
        QPointer<QLabel> title;
        QPointer<SvgWidget> mind;
    };

    BookNoteListUIService(ReaderHandler* reader, PanelService* panels, CatalogService* catalogs,
                          ConfigCoreService* config, QObject* parent = nullptr);
    ~BookNoteListUIService() override;
    Q_DISABLE_COPY(BookNoteListUIService)

    // Builds the panel inside `parent` and returns it.
    QWidget* initNoteListUI(QWidget* parent);
    // Lists the notes of `map` by chapter in ascending order and keeps the map for the later operations. Adds to
    // what is listed: one build per opened book.
    void makeNoteList(const ChapterMap* map, PageStyle* style);
    // Lists a saved note: a listed note's row is refreshed; a chapter already shown gets the row first; a chapter
    // not shown gets its group with all its notes of the kept map, after the others.
    void addNoteItem(const QPointer<Stress>& note, PageStyle* style);
    // Refreshes the row of a listed note: time, texts, colour, upload button.
    void updateNoteItem(const QPointer<Stress>& note, PageStyle* style);
    // Takes a note's row away (called while the kept map still holds the note); the chapter's group goes with its
    // last note.
    void removeNoteItem(qint64 startNumber);
    // Applies the theme to every widget of the panel; null changes nothing.
    void updateStyle(PageStyle* style);

    // The mind-map files: the reading area's book-image folder, "/", "catalog_all_note_" and the book id, or
    // "catalog_note_", the book id, "_" and the chapter index, then ".mind".
    QString allNoteMindFilePath() const;
    QString chapterNoteMindFilePath(int chapterIndex) const;

    // Where exports go: the desktop folder when it exists, else the home folder, unless a folder was set (an empty
    // one restores that choice).
    void setExportFolder(const QString& folder) { m_exportFolder = folder; }
    QString exportFolder() const;
    void setMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    bool isExporting() const { return m_exporting; }

    // The panel's widgets, for the reading area and for tests.
    QWidget* panel() const;
    QWidget* header() const;
    QLabel* countLabel() const;
    SvgWidget* exportButton() const;
    SvgWidget* mindButton() const;
    QScrollArea* scrollArea() const;
    QWidget* listWidget() const;
    QMenu* exportMenu() const;
    // The result dialog of the last export; null before one.
    QDialog* resultDialog() const;
    QWidget* editor() const;
    QTextEdit* editorText() const;
    // A registered row or chapter (empty pointers when there is none).
    Row row(qint64 startNumber) const { return m_rows.value(startNumber); }
    Chapter chapter(int index) const { return m_chapters.value(index); }
    // The chapter groups in list order, and a chapter's rows in group order (start numbers).
    QList<int> chapterOrder() const;
    QList<qint64> rowOrder(int chapterIndex) const;

public slots:
    void showALLNoteMind();
    void showChapterNoteMind(QVariant data, SvgWidget* widget);
    void mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    void deleteNote(QVariant data, SvgWidget* widget);
    void uploadNote(QVariant data, SvgWidget* widget);
    void deleteFinish(Stress* note, bool ok, QString message);
    void updateFinish(Stress* note, bool ok, QString message);
    void uploadFinish(Stress* note, bool ok, QString message);
    void enter(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leave(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void enterItem(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leaveItem(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void doubleClick(QVariant data, SvgWidget* widget);
    void sureModify();
    void cancelModify();
    void functionHint();
    // Export: the menu, the start of the chosen format, the result and the failure, opening the file.
    void exportNote(QVariant data, SvgWidget* widget);
    void exportNote();
    void exportSuccess(QString path);
    void exportFail(const QString& message);
    void lookOverNote();

signals:
    void showMind(MindBridge* bridge);

private:
    Widget* makeChapterGroup(const Catalog* entry, const QList<QPointer<Stress>>& notes);
    Widget* makeRow(const QPointer<Stress>& note, int chapterIndex, QWidget* parent);
    void unregisterRow(qint64 startNumber);
    void removeSpacers(QVBoxLayout* layout);
    void setCount();
    void applyScrollBarPolicy();
    void fadeWidget(QWidget* widget, qreal from, qreal to, bool grouped);
    QString scrollBarStyle(PageStyle* style, bool spaced) const;
    QString fontFamily() const;
    int scrollBarWidth() const;
    // The theme colour of a colour index; the first colour for an index outside the palette.
    static QString markColour(PageStyle* style, const std::string& background);

    ReaderHandler* const m_reader;
    PanelService* const m_panels;
    CatalogService* const m_catalogs;
    ConfigCoreService* const m_config;
    const ChapterMap* m_map = nullptr;
    PageStyle* m_style = nullptr;

    QPointer<Widget> m_root;
    QPointer<QWidget> m_header;
    QPointer<SvgWidget> m_noteIcon;
    QPointer<QLabel> m_totalLabel;
    QPointer<QLabel> m_countLabel;
    QPointer<SvgWidget> m_mindButton;
    QPointer<SvgWidget> m_exportButton;
    QPointer<QScrollArea> m_scrollArea;
    QPointer<QWidget> m_list;
    QPointer<QVBoxLayout> m_listLayout;
    QPointer<QWidget> m_editor;
    QPointer<QTextEdit> m_editorText;
    QPointer<QPushButton> m_submitButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QMenu> m_exportMenu;
    QPointer<Stress> m_editing;
    QString m_plainRowStyle;

    QMap<qint64, Row> m_rows;
    QList<qint64> m_rowsInOrder; // creation order, for the theme
    QMap<int, Chapter> m_chapters;
    QList<int> m_chaptersInOrder; // creation order, for the theme
    QMutex m_uploadMutex;

    QString m_exportFolder;
    QString m_exportPath;
    bool m_exporting = false;
    FramelessDialog m_resultDialog;
    MenuRunner m_runMenu;
    DialogRunner m_runDialog;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_BOOKNOTELISTUISERVICE_H
