#ifndef READCORE_QTREADER_SRC_PAGE_UI_BOOKMARKUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_BOOKMARKUISERVICE_H

#include <QFont>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextStress.h"

class PanelService;
class QEvent;
class QLabel;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ReaderHandler;
class SvgWidget;
class TextEdit;
class Widget;
struct PageStyle;

// The bookmark panel of one EPUB or TXT reading area, in its right column: one row per bookmark with its text (or,
// for a bookmark set on a page that starts with a picture, that picture 50 px high) and the date it was made.
// Pressing a row turns to the bookmark, a double click opens an editor over the row to rewrite the text, and the
// pointer over a row fades in its delete button. Rows are keyed by the bookmark's start number; bookmarks made
// while reading are added at the top, above the loaded ones.
//
// Edits and deletions go through the reading area's mark operations (pushed to the note service, kept locally
// when it cannot take them).
// Thread-safety: interface thread only.
// Ownership: the widgets belong to the column given to initBookMarkUI; the bookmarks to the highlight store. The
// handler is borrowed and outlives the panel.
class BookMarkUIService : public QObject
{
    Q_OBJECT
public:
    BookMarkUIService(ReaderHandler* handler, PanelService* panelService, QObject* parent = nullptr);
    ~BookMarkUIService() override;
    Q_DISABLE_COPY(BookMarkUIService)

    // Builds the panel inside `column` and returns it.
    QWidget* initBookMarkUI(QWidget* column);
    // Appends a row per bookmark of the store's list, in its order, and applies the theme.
    void makeBookMarkList(const QList<QPointer<TextStress>>& list, PageStyle* style);
    // Adds the row of a newly made bookmark at the top.
    void addBookMarkItem(const QPointer<Stress>& stress, PageStyle* style);
    // Closes the editor and removes the row of `startNumber`, when there is one.
    void removeBookMarkItem(qint64 startNumber);
    void updateStyle(PageStyle* style);

    // What the panel shows: the start numbers from top to bottom, a row's text and date labels, and the editor.
    QList<qint64> rowOrder() const;
    QLabel* textLabel(qint64 startNumber) const { return m_textLabels.value(startNumber); }
    QLabel* dateLabel(qint64 startNumber) const { return m_dateLabels.value(startNumber); }
    QWidget* row(qint64 startNumber) const;
    SvgWidget* deleteButton(qint64 startNumber) const { return m_deleteButtons.value(startNumber); }
    QWidget* editorBox() const { return m_editorBox; }
    TextEdit* editor() const { return m_editor; }

public slots:
    void enter(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leave(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    void doubleClick(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    void enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void sureModify();
    void cancelModify();
    void deleteBookMark(QVariant data, SvgWidget* widget);
    void updateFinish(QPointer<Stress> stress, bool ok, QString message);
    void hideLeftPanel();
    void deleteStressInBookMarkList();

private:
    Widget* makeRow(const QPointer<Stress>& stress);
    // Files a row made by makeRow and its text label, date label and delete button under `key`, at the end of the
    // lists or (`first`) at their front.
    void registerRow(qint64 key, Widget* row, bool first);
    // Every spacer of the list layout goes, then one stretch is put at the end.
    void resetStretch();
    QString panelColor(PageStyle* style) const;
    bool scrollBarIsShow() const;
    int scrollBarWidth() const;
    QString fontFamily() const;

    ReaderHandler* const m_handler; // borrowed
    PanelService* const m_panelService; // kept for the panels' common shape
    const int m_rowHeight = 90;
    QWidget* m_column = nullptr;
    QList<Widget*> m_rowList;
    QMap<qint64, Widget*> m_rows;
    QList<QLabel*> m_textLabelList;
    QMap<qint64, QLabel*> m_textLabels;
    QList<QLabel*> m_dateLabelList;
    QMap<qint64, QLabel*> m_dateLabels;
    QList<SvgWidget*> m_deleteButtonList;
    QMap<qint64, SvgWidget*> m_deleteButtons;
    QString m_rowHoverStyle;
    QString m_rowStyle;
    QString m_textLabelStyle;
    QString m_dateLabelStyle;
    QPointer<Stress> m_editedStress;
    QFont m_listFont;

    Widget* m_panel = nullptr;
    QWidget* m_header = nullptr;
    SvgWidget* m_headerIcon = nullptr;
    QLabel* m_title = nullptr;
    SvgWidget* m_retractButton = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_listWidget = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_editorBox = nullptr;
    TextEdit* m_editor = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_cancel = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_BOOKMARKUISERVICE_H
