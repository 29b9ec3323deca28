#ifndef READCORE_VIDIVUVO_UI_FILESHELFUISERVICE_H
#define READCORE_VIDIVUVO_UI_FILESHELFUISERVICE_H

#include <functional>
#include <memory>

#include <QEvent>
#include <QFocusEvent>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include "qtreader/common/src/service/FileEntity.h"

class AppConfigService;
class Button;
class FileIconMaker;
class FileShelfFileDelegate;
class FileShelfFilesListView;
class FileShelfFilesLoader;
class FileShelfFilesModel;
class LineEdit;
class MainWindowHandler;
class QFileDialog;
class QLabel;
class QMessageBox;
class QPropertyAnimation;
class QPushButton;
class QRunnable;
class QTimer;
class QWidget;
class SeachUIService;
class ShelfReaderWindow;
class SvgWidget;
class UserConfigService;
class WindowsWindowManger;
struct PageStyle;

// The right-hand page of the shelf window: the title bar (logo button that opens the product's web site, the two
// batch buttons shown in batch mode, the information line that fades out, the search line and the window
// buttons of the frameless main window) above the file area, which shows the icon grid of the shelf's items or
// the empty-shelf picture.
//
// It decides what is shown (the guest's books; for a logged-in user one category, the recent-reading list or the
// default category; search results), keeps the batch mode, runs the search, applies themes and fonts, adds dropped
// and chosen files (the guest's locally, a logged-in user's through the web service, FileAddService), moves the
// guest's books into an account after a login, uploads books and covers with their progress on the items, and
// owns the reader window: it makes one, opens items and new mind maps in it, and brings the shelf back when it
// closes. Files of other types open in the desktop's own program.
//
// The search line is placed by layoutSearchLine() at a fixed distance from the file area's right edge; what lies
// right of its left edge (and the search line itself, twice over) is never caption of the frameless window
// (titleRightToolWidth()), nor is the logo and batch area at the left (titleLeftToolWidth()).
// Thread-safety: interface thread only; icons and adds run on the controller's pool, uploads on the page's own.
// Ownership: the configurations and the controller are borrowed and outlive the page; the file area (with the list
// view) belongs to the widget createFileArea() was given, the window buttons to the main window; the model, the
// delegate, the loader, the icon maker and the reader window are the page's. The items are the library's.
class FileShelfUIService : public QObject
{
    Q_OBJECT
public:
    // How the add-files dialog and the message boxes are run: exec() by default. A dialog runner returns the
    // chosen files (none when the dialog was cancelled); tests install runners that answer at once.
    using FileDialogRunner = std::function<QStringList(QFileDialog* dialog)>;
    using MessageBoxRunner = std::function<void(QMessageBox* box)>;

    // A guest keeps at most this many books of the own (preset books do not count).
    static constexpr int kGuestBookLimit = 3;
    // The recent-reading entry of the category tree.
    static constexpr int kRecentReadingCategoryId = -100;

    // The title bar's height, and the search line's size and distance from the file area's right edge.
    static constexpr int kTitleBarHeight = 44;
    static constexpr int kSearchLineWidth = 100;
    static constexpr int kSearchLineHeight = 20;
    static constexpr int kSearchLineRightOffset = 190;
    static constexpr int kSearchLineTop = 10;
    // The width of the tools at the title bar's left outside batch mode (the logo button and its margins).
    static constexpr int kTitleLeftToolWidth = 52;

    // `parent` is the main window: the window buttons act on it.
    FileShelfUIService(AppConfigService* appConfig, UserConfigService* userConfig, MainWindowHandler* controller,
                       QWidget* parent);
    ~FileShelfUIService() override;
    Q_DISABLE_COPY(FileShelfUIService)

    // Builds the file area as a child of `parent` (margins and spacings 0): the title bar in its top row, the list
    // view and (in the same cell, hidden) the empty-shelf picture below. The configured font family goes to the
    // icon maker, the search line, the batch labels, the information line and the list's menu; then the user's
    // shelf is shown. Call once.
    QWidget* createFileArea(QWidget* parent);

    // What is shown.
    // The guest's books (loaded when the guest list is still empty), the empty-shelf picture when there are none.
    void showGuestFileShelf();
    // The books of one category; the empty-shelf picture when it has none or is unknown (an unknown category
    // keeps the list's old items behind the picture).
    void makeUserBookShelf(int categoryId);
    // Shows `items` (interface thread; the page's shelf lock): the shelf item map becomes exactly these items,
    // the model their ids in this order, and their icons are started.
    void makeBookIconShelf(const QList<FileEntity*>& items);
    // After a user's data was loaded: the list view gets its model and delegate again, the shelf item map is
    // emptied and a new reader window is made.
    void resetShelfViews();
    // Before the user changes: the list view loses its model, the icons and the shelf item map are dropped, the
    // reader window's tabs of library books close and the in-memory library is cleared.
    void clearShelf();
    // The delegate paints the items, or nothing at all.
    void setPaintEnabled(bool enabled);
    // Searches the user's (the guest's) books by name, case ignored: the results are shown and counted in the
    // information line, or, when there are none, the items stay and the line says so in red.
    void seachFiles(const QString& text);

    // Adding files.
    // Files dropped on the window or chosen in the dialog: nothing is added when one of them is in the library
    // already (a "Reminder" message names them); otherwise addBooks().
    void addFilesCommon(const QStringList& paths);
    // Refused while the shelf's files move to another storage folder. A guest that is not logged in keeps at most
    // three books of the own ("No more books can be added until you register / log in"); the guest's files are
    // stored at once and shown, and those that could not be added are named in a hint.
    void addBooks(const QStringList& paths);
    // The list's "add book": a guest with three books is asked to sign up, anyone else gets the file dialog.
    void checkAddBook();
    // A logged-in user's files: one record per path (makeFileEntityList), registered in `categoryId`.
    void addFile(const QStringList& paths, int categoryId);
    // Starts a FileAddService for the records (which it takes over) on the controller's pool; its outcome
    // reaches addBookFinish() or addBookFail().
    void startFileAdd(const QList<FileEntity*>& items, int categoryId);
    // After a login: the guest's own books whose content the user's library lacks go to the user's default
    // category in one from-guest add (their digests as md5FileName); addGuestBookFinish() then empties the
    // guest's library. Nothing while such an add runs, without guest books, or while the default category is
    // unknown (-1).
    void syncGuestBooks();
    // Uploads the item (transferState 2, then the upload chain from its storage check on the upload pool);
    // nothing while an upload of the item waits or runs (state 2 or 3).
    void startUpload(FileEntity* item);
    // The pool of the transfers (book and cover uploads and their requests): a transfer blocks its thread from the
    // first block to the last, so uploads never hold up the controller's pool (synchronisation, icons).
    QThreadPool* uploadPool() { return &m_uploadPool; }

    // The reader window: made by the installed ShelfReaderWindow factory, connected to this page, its tabs
    // built. Replaces (and deletes later) the window made before. Null without a factory.
    void initReaderWindow();
    ShelfReaderWindow* readerWindow() const;

    // Renaming: a BookEditService sends the item's bookName for its id (the reader window's rename, the
    // controller's editBook); a guest's item (no server id) only has its row updated. showAndUpdateFileName()
    // first shows the user's shelf again.
    void updateFileName(FileEntity* item);
    void showAndUpdateFileName(FileEntity* item);
    // A copy of a stored file's name made from `bookName` for the book folder: without "/", "\", ".." and
    // control characters, at most 100 characters, "book" when nothing is left.
    static QString copyFileName(const QString& bookName);
    // The percentage a transfer shows: at least 5 once it reports; 5 while the total is unknown.
    static int transferPercent(qint64 done, qint64 total);

    // The seams of the modal dialogs.
    void setFileDialogRunner(FileDialogRunner runner) { m_runFileDialog = std::move(runner); }
    void setMessageBoxRunner(MessageBoxRunner runner) { m_runMessageBox = std::move(runner); }

    // Places the search line at (file-area width - 190, 10), 100 x 20, in the title bar; while it is wide (it has
    // the focus) at (file-area width - 290, 10), 200 x 20. A running widening or narrowing ends there instead.
    void layoutSearchLine();
    // 52; in batch mode the widths of the two batch buttons + 72.
    int titleLeftToolWidth() const;
    // 2 x search-line width + file-area width - search-line x: the title bar's right part that is not caption.
    int titleRightToolWidth() const;

    // The information line: its fade is removed and `text` shown at once.
    void setInformationText(const QString& text);
    // Fades the information line out (hideInformationAnimation()) `milliseconds` from now.
    void startInformationTimer(int milliseconds);
    // Takes the keyboard focus from the search line.
    void clearSearchFocus();

    // Applies a shelf theme: the title bar and the file area in the shelf background, the search line in the
    // search-box colour with white text, the information line in the text colour, the batch labels, and the
    // window buttons' icons of the theme's name.
    void updateStyleSheet(PageStyle* style);
    // Redraws the maximise button (maximise or restore) for the current theme and the window's state.
    void updateMaxButtonIcon();
    // Applies the configured font family (11 points on the search and information lines).
    void updateFontFamily();
    // Re-reads the texts: the search placeholder "Search", the batch label "BatchDeletion" and "Cancel".
    void retranslateUi();
    // Whether the shelf is in batch-selection mode.
    bool isBatchMode() const { return m_batchMode; }
    // The list's vertical scroll bar always on (true) or as needed; the horizontal one always off.
    void setScrollBarVisible(bool visible);
    // The list's scroll bar in the configured width ("ScrollBarWith") and the theme's handle colour.
    void updateScrollBarStyle();

    QWidget* fileArea() const;
    QWidget* titleBar() const;
    QWidget* searchLine() const;
    QLabel* informationLabel() const;
    WindowsWindowManger* windowButtons() const;
    FileShelfFilesListView* listView() const;
    FileShelfFilesModel* model() const { return m_model; }
    FileShelfFileDelegate* delegate() const;
    FileIconMaker* iconMaker() const { return m_iconMaker; }
    QLabel* emptyShelfLabel() const;
    QPushButton* batchDeleteButtonWidget() const;
    QPushButton* batchCancelButtonWidget() const;
    // 0 at first, 1 expanded, 2 collapsed; whether a search-line animation runs.
    int searchLineState() const { return m_searchState; }
    bool isSearchAnimationIdle() const { return m_searchAnimationIdle; }

protected:
    // A click on the empty shelf's picture (its big "+") adds files as the add button does.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // The reader window was closed: a new one is made and the shelf window comes to the front.
    void closeReaderWindow();
    // The reader asks for the shelf.
    void showMainWindow();
    // The current user's shelf: the guest's books; else, with no category selected (or the recent-reading entry),
    // the recent-reading list or (when it is empty) the default category, through the controller; else the
    // selected category.
    void showUserFileShelf();
    // An item was read: it leads the recent-reading list (not for the guest).
    void saveRecentRead(FileEntity* item);
    void saveBookReaderPosition(qlonglong bookId, qlonglong position);
    // The reader renamed an item.
    void updateBookName(const QString& name, FileEntity* item);
    void showDefaultCategoryBooks();
    void showUserRecentBookShelf();
    // The search line widens to 200 px on focus and narrows to 100 px when it loses it, in 200 ms; a focus
    // change while the line moves is ignored.
    void fileSeachLineEditFocusIn(QFocusEvent* event);
    void fileSeachLineEditFocusOut(QFocusEvent* event);
    void animationFinished();
    void batchDeleteButtonEnter(QEvent* event);
    void batchDeleteButtonLeave(QEvent* event);
    void batchChangeCategoryButtonEnter(QEvent* event);
    void batchChangeCategoryButtonLeave(QEvent* event);
    void batchCancelButtonEnter(QEvent* event);
    void batchCancelButtonLeave(QEvent* event);
    // Batch mode on: every icon gets the delete and select marks and the batch buttons show.
    void batchCancelButton();
    void batch();
    // Builds the icon of one item again.
    void refresh(FileEntity* item);
    // Books are about to be freed (BookReleaseNotifier::booksLeaving): their tabs in the reader window close (saving
    // what they hold), those shown leave the shelf item map and their rows leave the list.
    void releaseShelfItems(const QList<FileEntity*>& books);
    // Opens an item: books and mind maps in the reader window (the shelf goes to the tray), other files in the
    // desktop's program for them. A missing file, a book only in the cloud and a program file get a hint.
    void runReader(FileEntity* item);
    // Makes a new mind map ("<user id>_<ms>.mindz") and opens it in the reader window; the library gets it only
    // when it is saved.
    void newMind();
    void iconReady(qlonglong bookId);
    // The add-files dialog; the chosen files go to addFilesCommon().
    void showFileDialog();

    // A logged-in user's add has ended: the books are shown (the default category when the recent-reading entry
    // was selected), their category counted again, and the EPUB books' covers go up on their own. A message
    // (files that could not be added) is shown as a hint.
    void addBookFinish(QList<FileEntity*> items, QObject* context, QString message, qlonglong serverTime);
    void addBookFail(QObject* context, QString message);
    // The guest's books have joined the user's library: a message goes to a "Message" box; the guest's rows and
    // books are removed and the user's shelf is shown.
    void addGuestBookFinish(QList<FileEntity*> items, QObject* context, QString message);

    // The upload badge: the guest is asked to log in, a missing file is named, an account without storage figures
    // (both 0) gets nothing; otherwise startUpload().
    void upLoad(FileEntity* const item);
    void upLoadProgress(qlonglong done, qlonglong total, FileEntity* item);
    void upLoadFail(FileEntity* item, bool failed, QString message);
    void uploadFileSuccess(FileEntity* item);
    void uploadStage(FileEntity::UploadStage stage, FileEntity* item);
    // "uploadCover": an EPUB book of the server has its cover read again and uploaded (CoverUpLoadService).
    void uploadCover(FileEntity* const item);
    void uploadCoverSuccess(qlonglong bookId);
    void uploadCoverFail(qlonglong bookId, QString message);
    void uploadCoverProgress(qlonglong done, qlonglong total, qlonglong bookId);
    // The minimise button: the main window goes to the tray.
    void minimize();
    // The maximise button: maximises a normal window and restores a maximised one.
    void maxWindows();
    // The search line lost its text (clear icon) or was confirmed (return key).
    void cancelFileSeach();
    void runSeach();
    // The logo button: opens the product's web site in the system browser.
    void showReaderWeb();
    // Stops the information timer and fades the information line to opacity 0 in 800 ms; its text stays.
    void hideInformationAnimation();

    // File operations on items (the list's context menu, its marks and badges, the batch button).
    // The name editor closed with a changed name: the item's name loses its line breaks and is sent.
    void titleEditFinished(FileEntity* item);
    // "Copy": the stored file, as a copy named after the book in the book folder, goes to the clipboard.
    void copyFile(FileEntity* const item);
    // "Modify Category": only the hint that books are dragged onto a category.
    void modifyBookCategory();
    // "Multi Platform Deletion" (the delete mark gives the item's id): after the confirmation, a book the server
    // knows is deleted everywhere; any other item gets "Log in and register before operation.".
    void deleteFile(qlonglong bookId);
    void deleteBook(FileEntity* const item);
    // "Delete Local File": after the confirmation, a book the server knows loses its local copy
    // (BookDeleteLocalService); a guest's item is deleted from the local library at once. Refused, the shelf is
    // shown again (the icon's menu takes the icon off before asking).
    void deleteLocalBook(FileEntity* const item);
    // The batch delete button: the marked items of the shown category (or of the recent-reading list) are
    // deleted without a confirmation; none marked gives a 3-second reminder in the information line.
    void batchDelete();
    void deleteBookFinish(QList<FileEntity*>* items);
    void deleteBookFail(QList<FileEntity*>* items, const QString& message);
    void deleteLocalBookFinish(FileEntity* item);
    void deleteLocalBookFail(FileEntity* item, const QString& message);
    void updateFileFinish();
    void updateFileFail(const QString& message);
    // A click on a cloud-only item: its download starts unless one starts or runs for it already (state 6 or 8),
    // or the shelf's files are being moved to another storage folder.
    void downLoad(FileEntity* const item);
    // A download's reports; those of a book that has left the library meanwhile only let the task go.
    void downLoadProgress(qlonglong done, qlonglong total, FileEntity* item);
    void downLoadSuccess(FileEntity* item);
    void downLoadFail(FileEntity* item, const QString& reason, const QString& relativePath);

signals:
    // The shelf's theme changed: an open reader window follows it.
    void switchTheme(PageStyle* style);

private:
    QWidget* createTitleBar(QWidget* parent);
    // The search results or a category were shown: the list (with items) or the empty-shelf picture.
    void showListOrEmpty(bool hasItems);
    // Starts the icons of the rows just reset.
    void makeFileIcons(const QList<long long>& bookIds);
    void updateBatchButtonIcons();
    // The configured font family to the icon maker, the search line, the labels and the list's menu.
    void applyFontFamily();
    void setBatchMode(bool batchMode);
    // Moves the line to the place of `state` (1 wide, else narrow) in 200 ms.
    void animateSearchLine(int state);
    // Where the line belongs in `state` (1: 200 px wide, growing to the left; else 100 px) for the file area's
    // width.
    QRect searchLineGeometry(int state) const;
    void runMessageBox(const QString& title, const QString& text);
    // The file operations' connections to the list view and the delegate.
    void connectFileOperations();
    // "Delete file" / "Do you really delete it ?" with Yes and No; true for Yes.
    bool confirmDelete();
    // The item's transfer state and progress, on the item and on its row.
    void setTransfer(FileEntity* item, int transferState, int progress);
    // In a download's report: whether its book has left the library (it is null, or no longer the task's book).
    bool isDownloadedBookGone(FileEntity* item) const;
    // Starts a book task on the controller's pool (auto-deletion off).
    void startTask(QRunnable* task);
    // While the shelf's files move to another storage folder, adds and downloads are refused with a hint: true
    // then.
    bool refuseWhileMoving();
    // Opens a file that is no book in the desktop's program for it, unless it is a program or a launcher.
    void openWithDesktop(FileEntity* item, const QString& path);
    // The width of the file area, as the controller fixed it (its laid-out width before that).
    int fileAreaWidth() const;
    QString styleName() const;
    // The item's transfer state or progress, in the item and (when shown) in its row.
    void setTransferState(FileEntity* item, int state);
    void setProgress(FileEntity* item, int progress);

    AppConfigService* const m_appConfig;
    UserConfigService* const m_userConfig;
    MainWindowHandler* const m_controller;
    QPointer<QWidget> m_parent;
    SeachUIService* m_seachUIService = nullptr; // child of this page
    QTimer* m_informationTimer = nullptr; // child of this page
    // Widgets of the file area.
    QPointer<QWidget> m_fileArea;
    QPointer<QWidget> m_titleBar;
    QPointer<LineEdit> m_searchLine;
    QPointer<QLabel> m_informationLabel;
    QPointer<QPushButton> m_logoButton;
    QPointer<Button> m_batchDeleteButton;
    QPointer<QLabel> m_batchDeleteLabel;
    QPointer<Button> m_batchCancelButton;
    QPointer<QLabel> m_batchCancelLabel;
    QPointer<WindowsWindowManger> m_windowButtons;
    QPointer<QLabel> m_emptyShelfLabel;
    QPointer<FileShelfFilesListView> m_listView;
    // Never shown: the batch buttons carry their labels only.
    std::unique_ptr<SvgWidget> m_batchDeleteIcon;
    std::unique_ptr<SvgWidget> m_batchCancelIcon;
    FileShelfFilesModel* m_model = nullptr; // child of this page
    QPointer<FileShelfFileDelegate> m_delegate; // child of the parent widget
    FileShelfFilesLoader* m_loader = nullptr; // child of this page
    FileIconMaker* m_iconMaker = nullptr; // child of this page
    QPointer<ShelfReaderWindow> m_readerWindow;
    bool m_batchMode = false;
    // Taken on the interface thread only; a path that finds one taken (a nested event loop of a dialog) gives up.
    QMutex m_readerMutex;
    QMutex m_searchAnimationMutex;
    QMutex m_shelfMutex;
    // Makes the test and the setting of an item's transfer state at the start of a transfer one step.
    QMutex m_transferMutex;
    bool m_searchAnimationIdle = true;
    // The search line's running or last animation (it deletes itself when it stops).
    QPointer<QPropertyAnimation> m_searchAnimation;
    int m_searchState = 0;
    FileDialogRunner m_runFileDialog;
    MessageBoxRunner m_runMessageBox;
    // A from-guest add is under way.
    bool m_guestAddRunning = false;
    // Declared last: destroyed (waiting for its transfers) before the rest of the page.
    QThreadPool m_uploadPool;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFUISERVICE_H
