#ifndef READCORE_QTREADER_SRC_PAGE_READERWIDGET_H
#define READCORE_QTREADER_SRC_PAGE_READERWIDGET_H

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/src/chars/CharTable.h"
#include "qtreader/src/page/CatalogPageSwitchService.h"
#include "qtreader/src/page/PanelService.h"
#include "qtreader/src/page/ReadPositionChooser.h"
#include "qtreader/src/page/ReaderArea.h"
#include "qtreader/src/page/ReaderInputService.h"
#include "qtreader/src/page/ReaderShortKeyService.h"
#include "qtreader/src/page/ui/TranslateReaderHost.h"
#include "qtreader/src/service/text/ReaderHandler.h"

class AbstractReadPaintService;
class AppConfigProxy;
class MindBridge;
class ReaderMindUIService;
class ReaderProgressUIService;
class BookMarkUIService;
class BookNoteListUIService;
class HintService;
class NaviListenBookControlWidgetService;
class BookTranslateUIService;
class CatalogEpubService;
class CatalogService;
class CatalogUIService;
class MarkUIService;
class NoteDialogMap;
class NotesUIService;
class StressUIManager;
class TranslatePopupMap;
class SelectMenuUIService;
class SelectionPopupPlacement;
class ConfigCoreService;
class FileEntity;
class PopupCloseEpubService;
class PopupCloseService;
class QDialog;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QResizeEvent;
class QSplitter;
class ReaderMainWindow;
class ReaderParseThread;
class ReaderService;
class Splitter;
class StressUIService;
class ImagePreviewUIService;
class ImageSelectMenuUIService;
class SearchTextUIService;
class SvgWidget;
class QWheelEvent;
class User;
struct ReaderAccountInfo;

// The reading area of one EPUB or TXT book in a tab of the reader window. It owns the book's reading core (the
// facade with its read service), the two pools that run the book's background work (pool A, five threads:
// contents, page preparation; pool B, one thread: opening and parsing, emptied before every re-parse), the splitter
// that holds the page between a left column (the contents panel) and a right column, and the flags that tell how
// far opening and pagination have come.
//
// The road to the first page: the first resize opens the book on pool B; once it is open the start position is
// chosen (the position kept with the user's synchronised data or the local one; when they differ the position
// chooser asks), the contents are read on pool A and the parse starts on pool B. The engine reports the target
// page from its forward pagination thread (finishPart), as soon as the page and the ones after it exist, even in
// the middle of a large content file; the page is prepared on pool A under the facade's lock and painted; the
// rest of the book paginates meanwhile (page preparation reads only what the engine has published: pages, the
// addresses of complete paragraphs and the part of a block file that holds them, never what pagination still
// writes), and its end (parseFinished) is handed to the interface thread, which repaints and emits finish(). Size and
// setting changes and contents jumps during pagination re-parse; a contents jump after pagination turns to the entry's
// page at once.
//
// Without a current theme (or without reader settings) at construction nothing of the book is built: the area
// never opens it, and painting, re-parses, jumps and closing do nothing.
//
// Closing (closeReaderWindow, also run by the destructor): the running parse is cancelled, the parse pool emptied,
// then both pools are waited for without a time limit, so that no task and no engine thread of the book runs any
// more; only then may the facade be freed. Results the tasks queued meanwhile are delivered to an area that
// ignores them.
//
// Thread-safety: interface thread only, except finishPart (the engine's forward pagination thread) and
// parseFinished (the parse task's thread), which only take the facade's lock briefly and queue work.
// Ownership: the area becomes the middle child of a splitter it builds in `container`; it owns the facade, the
// pools, the contents panel and the popup closer, and schedules the splitter (with both columns) for deletion when
// it goes. The shelf item, the reader window, the user, the account record and the container are borrowed and
// must outlive it.
class ReaderWidget : public QWidget,
                     public ReaderHandler,
                     public CatalogPageSwitchService,
                     public PanelService,
                     public ReaderArea,
                     public TranslateReaderHost
{
    Q_OBJECT
public:
    // `accountInfo` may be null (a guest reads then).
    ReaderWidget(FileEntity* fileEntity, ReaderMainWindow* mainWindow, User* user, ReaderAccountInfo* accountInfo,
                 QWidget* container);
    ~ReaderWidget() override;
    Q_DISABLE_COPY(ReaderWidget)

    // The mark actions of the book; null without a reading core.
    StressUIService* stressUIService() const { return m_stressUIService.get(); }
    // The mark road of the note editor and the translation popup; null without a reading core.
    StressUIManager* stressUIManager() const;
    // The bookmark of the left (1) or right (0) page of the spread: removed when the page has any, else made.
    // Nothing while the previous toggle's push is under way; a guest is asked to log in instead.
    void toggleBookMark(int page);
    // The bookmark panel in the right column; null without a reading core.
    BookMarkUIService* bookMarkUIService() const { return m_bookMarkUIService.get(); }
    BookNoteListUIService* noteListUIService() const { return m_noteListUIService.get(); }
    NaviListenBookControlWidgetService* listenBar() const { return m_listen.get(); }
    HintService* hintService() const { return m_hint.get(); }
    // The new-word panel in the right column; null without a reading core.
    BookTranslateUIService* newWordUIService() const { return m_newWordUIService.get(); }
    // The contents panel; null without a reading core.
    CatalogUIService* catalogUIService() const { return m_catalogUIService.get(); }
    // The progress slider and the mind-map host; null without a reading core.
    ReaderProgressUIService* progressUIService() const { return m_progressUIService.get(); }
    ReaderMindUIService* mindUIService() const { return m_mindUIService.get(); }
    // True while no bookmark toggle waits for its push.
    bool isBookMarkIdle() const { return m_bookMarkIdle; }

    // The question asked when the two saved positions of the book differ; without one (the default) the book
    // starts at the local position.
    void setReadPositionChooser(ReadPositionChooser chooser) { m_positionChooser = std::move(chooser); }
    // Runs the reading settings panel's dialog instead of exec() (tests, screenshots).
    void setSettingDialogRunner(std::function<void(QDialog*)> runner) { m_settingDialogRunner = std::move(runner); }

    // The reading core; null without a theme at construction.
    ReaderService* readerService() const { return m_facade.get(); }
    // The contents lookups of the book; null without a theme at construction.
    CatalogService* catalogService() const;
    PopupCloseService* popupCloseService() const;
    // The book's cache folder, ending with "/".
    QString cachePath() const;
    // True once the whole book is paginated (until the next re-parse).
    bool isBookParseFinished() const { return isBookParseFinish; }
    // True while the prepared page of the current parse is shown and mouse and wheel input reach the reading core.
    bool isInteractionOn() const { return interactionOn; }
    // True from a press for traditional characters that had to load the character table until the load reports.
    bool isCharsDataLoading() const { return m_charsDataLoading; }
    // How the character table's text is read when this area loads it (the compiled-in resource by default).
    void setCharsDataReaderForTest(CharTable::TextReader read) { m_charsDataReader = std::move(read); }
    // Runs on the contents loader's pool thread before it reads the contents (set before the book opens), so that
    // a test can hold the contents back until the first pages are shown.
    void setContentsLoadGateForTest(std::function<void()> gate) { m_contentsLoadGate = std::move(gate); }

    // The search panel in the right column; null without a reading core.
    SearchTextUIService* searchPanel() const;

    // Turn one page or spread forward or back, as a click at the page's right or left edge would.
    void nextPageByClick();
    void previousPageByClick();
    // The next page or spread, as the automatic page turn asks for it.
    void autoPage();
    // The area's keys (page keys, arrows, space, the jump to the first page).
    ReaderShortKeyService* shortKeyService() { return &m_shortKeys; }
    // The page buttons; null without a reading core.
    SvgWidget* previousPageButton() const;
    SvgWidget* nextPageButton() const;

    // Re-parses from the start of a content file (UTF-8 address, optional "#anchor"). Does not take the facade's
    // lock, so a contents jump may call it while it holds the lock.
    void startChangeConfig(const std::string& fileName);

    // ReaderArea.
    QWidget* widget() override;
    PanelService* panelService() override;
    PageStyle* pageStyle() override;
    void resizeReaderSize(QSize size) override;
    void changeStyle() override;
    void repaintReader() override;
    // The start of the spread on screen; before a spread is laid out, the position the last parse started from;
    // -1 before the first parse (the book is being opened, or could not be): the stored position stays.
    qint64 getCurrentReadPosition() override;
    void closeReaderWindow() override;
    void clearReader() override;
    bool hasUnsavedData() override;
    void saveData() override;
    // Closes the open popups and every note editor, pinned ones too, keeping what closing them keeps (the mark
    // chosen in the selection menu, the note being written), and the tab's dialogs that run modally.
    void closeEditors() override;
    bool isTraditional() override;
    bool isPanelShow(int side) override;
    void hidePanel(int side) override;
    void showPanel(int type) override;
    void start() override;
    void stop() override;

    // PanelService.
    bool isLeftPanelHidden() override;
    void showSettingPanel() override;
    void showListenPanel() override;
    void convertSimple() override;
    void convertTraditional() override;

    // ReaderHandler.
    bool hideNoteDialog() override;
    bool hasUnlockedPopup() override;
    void showNotes(const QString& text, const QPointer<ElementArea>& area, TextHyperlink* link) override;
    bool isShowSelectMenu() override;
    void showSelectMenu(const QPointer<Stress>& stress, bool link) override;
    void showImagePreview(int64_t number) override;
    void showProgress() override;
    void hideProgress() override;
    void showTranslate(const QPointer<Stress>& stress) override;
    ReadAreaConfig pageGeometry() override;
    QString bookMarkHelpText() override;
    ConfigCoreService* configCoreService() override;
    void setReaderCursor(int32_t shape) override;
    void finishPart(const PageAddress& page) override;
    void parseFinished(int32_t code) override;
    void selectCatalogItem(Catalog* catalog) override;
    void showMessage(const QString& text) override;
    void showNextPageButton(bool show) override;
    void showPreviousPageButton(bool show) override;
    void showNoteTip(const QPointer<Stress>& stress) override;
    int32_t pageMode() override;
    void setPageMode(int32_t mode) override;
    QPointer<TextStress> findTextStress(int64_t startNumber) override;
    QPointer<TextStress> findBookMark(int64_t startNumber) override;
    QPixmap loadBookPixmap(const QString& name) override;
    QString buttonStyleSheet(const QString& prefix, bool hover, const QString& name) override;
    QString iconPath(const QString& prefix, bool selected, const QString& name) override;
    void startChangeConfig(int64_t number) override;
    void setUserSelectedCatalog(bool selected) override;
    void makeBookMarkList() override;
    void showImageMenu(const QPointer<ElementArea>& area, const QPointer<Stress>& note, int32_t x, int32_t y) override;
    void hideImageMenu() override;
    void makeNoteLists() override;
    bool isNoteDialogOpen(int64_t startNumber) override;
    void showNoteDialog(const QPointer<Stress>& stress) override;
    void hideTypeFaceSettingPanel() override;
    void clearSelection() override;
    QPointer<Stress> selectionStress() override;
    void addTextStress(const QPointer<Stress>& stress) override;
    bool isExistStress(const QPointer<Stress>& stress) override;
    void removeStressFromMemory(int64_t startNumber) override;
    void uploadStressList(QList<QPointer<Stress>>* list, const char* slot, QObject* receiver) override;
    void saveStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) override;
    void updateStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) override;
    void deleteStress(int64_t startNumber, const char* slot, QObject* receiver) override;
    void deleteBookMark(int64_t startNumber) override;
    void saveLocalStress(const QPointer<Stress>& stress) override;
    void updateLocalStress(const QPointer<Stress>& stress) override;
    void deleteLocalStress(int64_t startNumber) override;
    void addStressItem(const QPointer<Stress>& stress) override;
    void updateStressItem(const QPointer<Stress>& stress) override;
    void removeStressItem(const QPointer<Stress>& stress) override;
    QString stressColor(const QPointer<Stress>& stress) override;
    QPointer<Stress> findTranslateStress(const std::string& word) override;
    void removeTranslateStress(const std::string& word) override;
    void addTranslateStress(const QPointer<Stress>& stress) override;
    QString fontName() override;
    void fontNameChanged(const QString& name) override;
    AppConfigProxy* appConfig() override;
    // The translation popup's application settings (TranslateReaderHost).
    QString appFontFamily() override;
    int scrollBarWidth() override;
    bool scrollBarIsShow() override;
    QThreadPool* threadPool() override;
    BookInfo* bookInfo() override;
    int64_t bookId() override;
    FileEntity* fileEntity() override;
    QString userId() override;
    QString userNickName() override;
    TextPagePair* currentPages() override;
    QString bookImagePath() override;
    QPoint placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& start,
                         const QPointer<ElementArea>& end) override;
    QPoint placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) override;
    void updateReaderWindowStyle() override;
    void updateReader() override;
    // Keyboard focus to the page itself, so that the page keys work again (after a popup closed).
    void focusReader() override;

public slots:
    // Operations of the interfaces above that panels also connect signals to.
    void entryPageByNumber(int64_t number) override;
    void entryPageByPageIndex(int32_t pageNumber) override;
    void entryPageByCatalog(const Catalog* entry) override;
    void hideNotes() override;
    bool hideTranslateDialog() override;
    void hideWordSettingPanel() override;
    void hideSelectMenu() override;
    void showAnimation() override;
    void hideAnimation() override;
    void clearSeachResult() override;
    void clearSeachResultUI() override;
    void showUnLongMessage(const QString& text) override;
    void initReaderProgressData() override;

    // The road to the first page (results of the background tasks).
    void readerParseInitFinish(bool ok, std::string* errorMessage);
    void catalogLoadFinish(QString text);
    // Fills the contents panel from the parse results (without the cloud fetch of the marks).
    void makeCatalogUI();
    void updateReaderContent();
    void updateContent();
    void finishAllDataUpdateReaderContent();
    void turnOnReaderUI();
    void finishReMakeAndRepaint();
    // Re-parses from the current position.
    void cancelBookParse();
    // A new page-area size (the widget's own when none is given), then a re-parse from the current position.
    void readerSizeChangeConfig(QSize* size);
    void readerSizeChangeConfig();
    // The reader window's state changed (maximised, restored): while a page is shown, lay the book out anew.
    void windowsStatusChange();
    // A splitter handle is pressed or released.
    void pressHandlerMouse(QMouseEvent* event);
    void releaseHandlerMouse(QMouseEvent* event);
    // The character table's load has ended: on success traditional characters on, else a message and simplified.
    void convertTraditional(bool loaded);
    void showUserBookShelf();
    // Nothing in this reading area.
    void stopLoadGifAnimation();
    void startLoadGifAnimation();
    void restoreBeforeMindView();
    // A read-only mind map (of the contents or the notes) in the left column beside a single page, and back.
    void showMind(MindBridge* bridge);
    void exitMind();
    void showHelpPanel();
    void printPreview();
    // The push of a page bookmark (made or removed by toggleBookMark) has ended.
    void saveBookMarkFinish(Stress* stress, bool ok, QString error);
    void deleteBookMarkFinish(QList<QPointer<Stress>>* list, bool ok, QString error);

    // The settings panel picked a theme (or a custom background): the reader window restyles every tab.
    void setCurrentPageStyle(PageStyle* style);
    void customBackground();

    // The picture viewer was closed.
    void closeImagePreView();

signals:
    void startLoading();
    void stopLoading();
    // The whole book is paginated.
    void finish();
    void showBookShelf();
    // A parse task of this area has ended with `code`; `position` is where it started (-1: from a content file).
    void parseEnded(qlonglong position, int code);
    // A page starting at a new position was painted: the reader window stores it on this computer.
    void realSaveBookReaderPosition(long long bookId, long long position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Key presses go to the area's keys first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the shown spread's contents entry in the panel and names its chapter on the progress label: what the
    // next paint and the next look at the bar would show. Nothing before the first page is shown.
    void showShownChapter();
    // Files the marks that found no contents entry under their chapters (StressUIService::fileMarksUnderTheirChapters)
    // and makes the note and word lists again when any moved.
    void fileMarksUnderTheirChapters();
    // Idle time after a paint: lays out the spreads a page turn would show next, one per pass of the event loop,
    // while there is one to lay out (AbstractReadPaintService::prepareSpreadAhead).
    void prepareSpreadAhead();
    void initBookInfo();
    void initReaderService();
    void initSplitter();
    // The side panels and popups of the book, their columns and their signals.
    void initPanels();
    // The pointer rules, the keys and the page buttons over the reading core.
    void initInput();
    // Shows the right column: with `panel` alone (which may not exist yet: then none of the others), or as it is.
    void showRightPanel(QWidget* panel, bool alone);
    bool isLoggedIn() const;
    void openBook();
    void prepareReader();
    // For the reader: the book's name and what is wrong with it, from the engine's text of an opening failure.
    QString openFailureMessage(const QString& technical) const;
    void copyTxtStyleSheet();
    // Queues a parse task on pool B (whose queue the caller has emptied when it re-parses).
    void startParseTask(ReaderParseThread* task);
    // The end of the parse `ticket` (0: unknown) reached the interface thread.
    void bookParseFinished(qint64 ticket, int32_t code);
    void paintBackground(QPainter& painter);
    // The decimal colour index of new marks: StressBackgroundName, or 0 outside the theme's mark colours.
    QString selectionColorIndex();
    // Gives the page the width beside the open columns (the left one `leftWidth` wide, or as wide as it is when a
    // map fills it, else the panels' width), then the page mode that width allows, and lays the book out again.
    void relayoutPanels(int leftWidth = -1);
    // Whether a mind map fills the (shown) left column.
    bool isMindShown() const;
    // The page mode the setting asks for, one page beside a mind map.
    int layoutPageNum() const;
    QString panelColor() const;
    QSplitter* splitter() const;

    const QString m_tag;
    ReaderAccountInfo* m_accountInfo; // borrowed, or m_guestAccount
    User* const m_user; // borrowed
    ReaderMainWindow* const m_mainWindow; // borrowed
    FileEntity* const m_fileEntity; // borrowed
    QPointer<QWidget> m_container;
    std::unique_ptr<ReaderAccountInfo> m_guestAccount;
    ReadPositionChooser m_positionChooser;
    std::function<void(QDialog*)> m_settingDialogRunner;

    BookInfo m_bookInfo;
    // Milliseconds since the epoch; written and read on the interface and engine threads.
    std::atomic<qint64> parseStartTime {0};
    std::atomic<qint64> parseEndTime {0};
    std::atomic<bool> isBookParseFinish {false};
    bool interactionOn = false;
    bool opened = false;
    bool isNeedUpdateContent = false;
    // The note and new-word lists were made before the contents were ready (and so left every mark out).
    bool m_noteListsBeforeContents = false;
    bool needWindowSizeChangeReaderSize = false;
    bool isPressHandlerMouse = false;
    // closeReaderWindow has run: results still arriving are dropped.
    bool m_closing = false;
    // Guarded by the facade's mutex.
    bool paragraphBuilderCreated = false;
    qint64 readingStartPosition = 0;
    qint64 currentPosition = -1;
    // The ticket of the parse queued last; a parse end of another ticket is stale.
    qint64 m_lastParseTicket = 0;
    // A DictLoader of this area is running; the mode switches on only when it reports success.
    bool m_charsDataLoading = false;
    CharTable::TextReader m_charsDataReader;
    std::function<void()> m_contentsLoadGate;

    ConfigCoreService* const m_config; // borrowed from the reader window
    std::unique_ptr<AppConfigProxy> m_appConfig;
    std::unique_ptr<PopupCloseEpubService> m_popupCloser;

    // The pools go after the facade (declared before it): by then closeReaderWindow has drained them.
    QThreadPool m_poolA;
    QThreadPool m_poolB;
    std::unique_ptr<ReaderService> m_facade;
    AbstractReadPaintService* m_readService = nullptr; // the facade's
    // Fires once the events waiting after a paint are handled: prepareSpreadAhead.
    QTimer m_aheadTimer;
    std::unique_ptr<CatalogEpubService> m_catalogService;
    std::unique_ptr<CatalogUIService> m_catalogUIService;
    std::unique_ptr<StressUIService> m_stressUIService;
    std::unique_ptr<BookMarkUIService> m_bookMarkUIService;
    std::unique_ptr<BookNoteListUIService> m_noteListUIService;
    // A fading hint over the tab, in the theme's colours.
    std::unique_ptr<HintService> m_hint;
    // The read-aloud bar, made the first time the user asks to listen.
    std::unique_ptr<NaviListenBookControlWidgetService> m_listen;
    std::unique_ptr<BookTranslateUIService> m_newWordUIService;
    std::unique_ptr<ReaderProgressUIService> m_progressUIService;
    std::unique_ptr<ReaderMindUIService> m_mindUIService;
    QPointer<QWidget> m_catalogPanel;
    QPointer<QWidget> m_mindPanel;
    // The left column's width before a mind map widened it; -1 while none is shown.
    int m_leftWidthBeforeMind = -1;
    QPointer<QWidget> m_bookMarkPanel;
    QPointer<QWidget> m_noteListPanel;
    QPointer<QWidget> m_newWordPanel;
    // Guards the bookmark toggle; m_bookMarkIdle is false while its push is under way.
    QMutex m_bookMarkMutex;
    bool m_bookMarkIdle = true;

    std::unique_ptr<SelectionPopupPlacement> m_placement;
    std::unique_ptr<SelectMenuUIService> m_selectMenu;
    std::unique_ptr<MarkUIService> m_markUI;
    std::unique_ptr<StressUIManager> m_stressManager;
    std::unique_ptr<NoteDialogMap> m_noteDialogs;
    std::unique_ptr<NotesUIService> m_notesViewer;
    std::unique_ptr<TranslatePopupMap> m_translatePopups;

    // A child of the area; deleted before the reading core.
    QPointer<SearchTextUIService> m_searchUIService;
    QPointer<QWidget> m_searchPanel;
    // The picture menu (a child of the area) and the open picture viewer with its map of the book's pictures.
    QPointer<ImageSelectMenuUIService> m_imageMenu;
    QPointer<ImagePreviewUIService> m_imagePreview;
    QMap<qint64, int> m_imageMap;

    // Held as a plain widget: the area may be deleted by the splitter's own destructor, when the splitter is no
    // longer a Splitter.
    QPointer<QWidget> m_splitter;
    QPointer<QWidget> m_leftColumn;
    QPointer<QWidget> m_rightColumn;

    std::unique_ptr<ReaderInputService> m_input;
    ReaderShortKeyService m_shortKeys;
    QPointer<SvgWidget> m_previousPageButton;
    QPointer<SvgWidget> m_nextPageButton;
    // The position last reported by realSaveBookReaderPosition.
    qint64 m_reportedPosition = -1;
};

#endif // READCORE_QTREADER_SRC_PAGE_READERWIDGET_H
