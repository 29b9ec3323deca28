#ifndef READCORE_QTREADER_SRC_PAGE_UI_SEACHTEXTUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_SEACHTEXTUISERVICE_H

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtGlobal>

class AbstractReadPaintService;
class ButtonIconText2;
class CatalogService;
class LineEdit;
class PopupCloseService;
class QEvent;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QMovie;
class QScrollArea;
class QThread;
class QVBoxLayout;
class QWidget;
class ReaderHandler;
class SeachHandler;
class SeachService;
class SearchHitQueue;
class Stress;
class SvgWidget;
class Widget;

// The search panel of an EPUB/TXT reading area, in its right column: an input, the six most recent queries as
// chips, a status line and the list of hits, each a numbered snippet that jumps to its hit when clicked. Hits are
// also handed to the highlight store, which paints them on the pages until the results are cleared.
//
// Every search runs on two threads of its own: the walk (SeachService) queues hits, the relay (SeachHandler) hands
// them over by queued signals, every hit found since its last tick at each tick. A search that is replaced, stopped or
// hidden is stopped and its two threads are joined before anything else happens, so an earlier search never touches the
// shared hit queue once a new one starts, and stopSeach() returns only when both threads have ended: the reading area
// calls it before the reading core goes. Hits of a cancelled search, and hits still queued when the queue is emptied,
// are freed.
//
// Thread-safety: interface thread only (the workers reach it through queued signals only).
// Ownership: a child of the reading area. Owns the workers and their threads; the hits it takes belong to the
// highlight store from then on (the results only watch them). The reading area, its read service, its right
// column and the popup closer are borrowed; the read service must live until stopSeach() (or the destructor) ran.
class SearchTextUIService : public QObject
{
    Q_OBJECT
public:
    enum State {
        Idle = 1,
        Searching = 2,
        Finished = 3,
    };
    // Runs a modal box and returns the button pressed; the default runs exec().
    using MessageBoxRunner = std::function<int(QMessageBox* box)>;

    SearchTextUIService(ReaderHandler* reader, CatalogService* catalogService, PopupCloseService* popupCloser,
                        AbstractReadPaintService* readService, QWidget* rightColumn, QObject* parent);
    // Stops every search, joins its threads and frees what they still send.
    ~SearchTextUIService() override;
    Q_DISABLE_COPY(SearchTextUIService)

    // Builds the panel (once) and returns it; the caller places it in the right column.
    QWidget* initSearchUI();
    void setBeforeSearchPosition(qint64 position) { m_beforeSearchPosition = position; }
    qint64 beforeSearchPosition() const { return m_beforeSearchPosition; }
    void updateStyle();
    // Empties the results and drops the store's search hits.
    void clearSearchResult();
    // Deletes the results widget (rows only; results and the store's hits stay).
    void deleteSearchResultPanel();
    void setMessageBoxRunner(MessageBoxRunner runner) { m_runMessageBox = std::move(runner); }

    // What the panel shows and holds, for the reading area and the tests.
    int state() const { return m_state; }
    QString currentQuery() const { return m_currentQuery; }
    qlonglong currentSearchId() const { return m_searchId; }
    const QList<QPointer<Stress>>& results() const { return m_results; }
    LineEdit* input() const { return m_input; }
    QLabel* statusLabel() const { return m_statusLabel; }
    SvgWidget* stopButton() const { return m_stopButton; }
    SvgWidget* hideResultsButton() const { return m_hideButton; }
    QWidget* resultsWidget() const;
    // The result rows' rich texts, in order.
    QStringList rowTexts() const;
    // The chips: text button texts of the visible ones, with their positions.
    const std::vector<ButtonIconText2*>& chips() const { return m_chips; }
    // Clicks row `n` (0-based) as the user would; false when there is no such row.
    bool clickRow(int n);
    // Threads of searches that have not been joined yet (0 when idle or after stop).
    int liveThreadCount() const;

public slots:
    void runSeach();
    void runSeachFromHistory();
    void stopSeach();
    void searchFound(qlonglong searchId, Stress* hit, int index);
    void searchFinish(qlonglong searchId, int count);
    void gotoTargetFromSeachResult();
    void deleteOneSeachHistory(QVariant data, SvgWidget* icon);
    void hideSearchResultPanel();
    void showSearchResultPanel();
    void seachInputEditTextChanged(const QString& text);
    void searchItemEnter(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void searchItemLeave(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event);

private:
    struct Search;

    void runQuery(const QString& text);
    // The steps of stop shared with hide: the animation and the stop button go, the running search is cancelled,
    // stopped and joined.
    void stopRunning();
    // Stops the workers of every live search and joins their threads.
    void joinSearches();
    // Marks the current search cancelled (its late hits are freed on arrival), then joins every search.
    void cancelSearches();
    void loadHistoryChips();
    void addHistory(const QString& query);
    void makeResultsWidget();
    void addResultRow(Stress* hit, int n);
    void applyScrollBarPolicy(bool inside);
    QString panelColor() const;
    QString scrollBarStyle() const;
    QString fontFamily() const;
    bool scrollBarIsShow() const;
    int scrollBarWidth() const;
    int runMessageBox(QMessageBox* box);

    ReaderHandler* const m_reader;
    CatalogService* const m_catalogService; // kept, not used
    PopupCloseService* const m_popupCloser; // kept, not used
    const QPointer<AbstractReadPaintService> m_readService;
    const QPointer<QWidget> m_rightColumn;
    MessageBoxRunner m_runMessageBox;

    int m_state = Idle;
    QString m_currentQuery;
    QMap<qint64, bool> m_cancelled;
    std::shared_ptr<SearchHitQueue> m_hitQueue;
    std::vector<std::unique_ptr<Search>> m_searches; // live (not yet joined) searches, the latest last
    qlonglong m_searchId = 0; // of the latest search
    QList<QPointer<Stress>> m_results;
    qint64 m_beforeSearchPosition = -1;

    int m_width = 0;
    QPointer<QWidget> m_panel;
    QWidget* m_topArea = nullptr;
    LineEdit* m_input = nullptr;
    QMovie* m_movie = nullptr;
    QLabel* m_movieLabel = nullptr;
    SvgWidget* m_stopButton = nullptr;
    QWidget* m_historyArea = nullptr;
    std::vector<ButtonIconText2*> m_chips;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusLabel = nullptr;
    SvgWidget* m_hideButton = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QPointer<Widget> m_resultsWidget;
    QVBoxLayout* m_resultsLayout = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_SEACHTEXTUISERVICE_H
