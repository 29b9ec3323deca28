#ifndef READCORE_QTREADER_SRC_PAGE_UI_BOOKTRANSLATEUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_BOOKTRANSLATEUISERVICE_H

#include <cstdint>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "qtreader/src/service/text/Stress.h"

class CatalogService;
class LabelWidget;
class PanelService;
class PronunciationService;
class QEvent;
class QLabel;
class QMouseEvent;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class SvgWidget;
class TranslateReaderHost;
class Widget;
struct PageStyle;

// The new-word panel of one EPUB or TXT reading area: the book's translation marks (Stress records of kind 6) as
// a vocabulary list grouped by chapter. Each row shows the marked text, its stored translation text, a button that
// plays the word's pronunciation and, while the pointer is over the row, a button that deletes the mark; pressing
// a row (with any button but the right one alone) turns to the word's page. The header counts the rows.
//
// The reading area builds the panel into its right column (initNewWordUI), fills it once the book's marks are
// loaded (makeNewWordList with the highlight store's per-chapter map of translation marks) and keeps it in step:
// addNewWordItem when a translation mark is saved, updateNewWordItem when one is updated, removeNewWordItem when
// one is deleted; updateStyle on a theme change. A second makeNewWordList rebuilds the list.
//
// Rows are keyed by the mark's start number. A chapter's group holds its header and its rows, newest additions
// directly below the header; a chapter without a contents entry gets no rows.
// Thread-safety: interface thread only.
// Ownership: the widgets belong to the parent given to initNewWordUI; the chapter map and the marks belong to the
// highlight store (marks are held by guarded pointers), everything else to the reading area.
class BookTranslateUIService : public QObject
{
    Q_OBJECT
public:
    // The map the highlight store files its translation marks in: chapter index -> marks in start order.
    using ChapterMap = QMap<int32_t, QList<QPointer<Stress>>>;

    BookTranslateUIService(TranslateReaderHost* handler, PanelService* panelService, CatalogService* catalogService,
                           QObject* parent = nullptr);
    ~BookTranslateUIService() override;
    Q_DISABLE_COPY(BookTranslateUIService)

    // Builds the panel inside `parent` and returns its root widget.
    QWidget* initNewWordUI(QWidget* parent);
    // Fills the list from the store's map (kept for later additions), replacing any earlier rows.
    void makeNewWordList(const ChapterMap* chapterMap, PageStyle* style);
    // Adds the row of a newly saved translation mark (already filed in the kept map).
    void addNewWordItem(const QPointer<Stress>& stress, PageStyle* style);
    // Refreshes the translation text of the mark's row.
    void updateNewWordItem(const QPointer<Stress>& stress);
    // Removes the row of a start number (and its chapter's header when it was the chapter's last row).
    void removeNewWordItem(qint64 startNumber);
    // Restyles everything from `style` (the reader configuration's custom background, when set, replaces the
    // theme's panel background).
    void updateStyle(PageStyle* style);

    // What the panel shows: the count label's text, the chapter indexes of the groups from top to bottom, and
    // the start numbers of a chapter's rows from top to bottom.
    QString countText() const;
    QList<int> chapterOrder() const;
    QList<qint64> rowOrder(int chapter) const;
    // The row of a start number; null when none.
    QWidget* row(qint64 startNumber) const;

public slots:
    void startSound(QVariant data, SvgWidget* widget);
    void enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void enter(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leave(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    void deleteNote(QVariant data, SvgWidget* widget);

private:
    Widget* makeChapterGroup(int chapter, const QString& title, const QList<QPointer<Stress>>& marks);
    Widget* makeRow(const QPointer<Stress>& stress, QWidget* parent);
    void removeStretches(QVBoxLayout* layout);
    void clearList();
    void setCount();
    QString panelBackground(PageStyle* style) const;

    TranslateReaderHost* const handler;
    PanelService* const panelService;
    CatalogService* const catalogService;
    const ChapterMap* chapterMap = nullptr;
    PageStyle* style = nullptr; // the theme last applied
    PronunciationService* pronunciation = nullptr;

    QMap<qint64, Widget*> rows;
    QMap<qint64, LabelWidget*> wordLabels;
    QMap<qint64, LabelWidget*> translateLabels;
    QMap<qint64, SvgWidget*> soundButtons;
    QMap<qint64, SvgWidget*> deleteButtons;
    QMap<qint64, QPointer<Stress>> marks;
    QMap<int, Widget*> chapterGroups;
    QMap<int, QWidget*> chapterHeaders;
    QMap<int, QLabel*> chapterHeaderLabels;
    QString rowStyle;
    QString rowHoverStyle;

    QWidget* columnWidget = nullptr;
    Widget* rootWidget = nullptr;
    QWidget* headerBar = nullptr;
    SvgWidget* panelIcon = nullptr;
    QLabel* totalLabel = nullptr;
    QLabel* countLabel = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* listWidget = nullptr;
    QVBoxLayout* listLayout = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_BOOKTRANSLATEUISERVICE_H
