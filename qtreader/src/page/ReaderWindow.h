#ifndef READCORE_QTREADER_SRC_PAGE_READERWINDOW_H
#define READCORE_QTREADER_SRC_PAGE_READERWINDOW_H

#include <functional>
#include <memory>

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QSystemTrayIcon>
#include <QVariant>
#include <QtGlobal>

#include "engine/foundation/text/TxtParseConfig.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/ReaderTab.h"
#include "qtreader/src/page/widget/ReaderMainWindow.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"

class AppCommonUIService;
class AppConfigService;
class ConfigCoreService;
class FileEntity;
class NaviWidgetService;
class QCloseEvent;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QResizeEvent;
class QTabWidget;
class QTimer;
class ReaderWindowHandler;
class TabWidgetUIService;
class WindowsWindowManger;

// The reader's top-level window: one tab per open shelf item, each holding the reading area the factory made for
// the item's type. It implements ReaderMainWindow for every area, panel and dialog of the reader: the reader
// settings ("ReaderConfig.ini"), the current page style, the storage folders (which follow every change of the
// storage location), reading positions, the loading animation and the message dialog.
//
// The shelf makes the window hidden, connects its signals, calls initTabWidget, then showReaderWindow and openBook
// for each item. Closing a tab saves its position and closes its area; closing the last tab closes the window,
// which saves every position, emits close() and deletes itself. Neither a page nor the window goes while an event
// loop runs nested over the application's own (outerLoopLevel): they wait for it to end (see closeTab).
//
// Invariant: for every tab at position p showing book b, bookTabs maps b to p, tabs maps p to its record, and
// entry p of tabOpenIcons and tabCloseButtons belongs to that tab — after closes and after the user drags tabs.
// Positions below 0 are never stored.
//
// Thread-safety: interface thread only.
// Ownership: owns the settings, the reader configuration, the account record, the tab records and the services it
// makes; the pages belong to the tab widget. The handler and the application settings are borrowed and outlive the
// window; the shelf items are borrowed too, and an item is freed only after closeBooks() has closed its tab.
class ReaderWindow : public QMainWindow, public ReaderMainWindow
{
    Q_OBJECT
public:
    // Asks a Yes/No question; true for Yes. Replaced by tests so that nothing blocks.
    using Question = std::function<bool(const QString& title, const QString& text)>;
    // Shows a message; replaced by tests.
    using MessageShower = std::function<void(const QString& text)>;

    ReaderWindow(ReaderWindowHandler* handler, AppConfigService* appConfig, PageStyle* shelfTheme,
                 QWidget* parent = nullptr);
    ~ReaderWindow() override;
    Q_DISABLE_COPY(ReaderWindow)

    // Builds the tab area; called once after construction.
    void initTabWidget();
    // Shows and raises the window; maximised over (100, 100, available size - 200) when the stored size does not
    // fit the desktop.
    void showReaderWindow();
    // The level of the event loop the windows run in: the application's own loop while it runs (the start-up sets
    // it around QApplication::exec), 0 when none runs. A loop above it (a dialog run modally, a menu's loop) is a
    // nested one, whatever loop a book was opened from. Interface thread only.
    static int outerLoopLevel();
    static void setOuterLoopLevel(int level);
    // Opens a shelf item in a new tab, or brings its open tab to the front.
    void openBook(FileEntity* file);
    // The shelf items are about to be freed: every tab showing one of them closes now, saving what it holds (its
    // position and unsaved data), and its page goes at once, since the area reads its item until it is closed.
    // Closing the last tab closes the window. Called inside a nested event loop (a synchronisation's answer arriving
    // while a dialog of the area runs modally), the closed pages stay, hidden, and the window stays open until that
    // loop has ended: the code that ran the dialog resumes on its area when it returns.
    void closeBooks(const QList<FileEntity*>& files);
    // The record of the current tab; null when no tab is open.
    ReaderTab* currentTab() const;

    // The TXT chapter words of the compiled-in configuration, handed to the engine.
    void loadTxtParseConfig();
    // Puts the TXT chapter template into the storage folder (replacing an older copy).
    void copyXhtmlTemplate();

    const TxtParseConfig& txtParseConfig() const { return m_txtParseConfig; }
    ReaderAccountInfo* accountInfo() { return m_accountInfo.get(); }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    SvgWidget* recentButton() const { return m_recentButton; }
    // Book id to tab position, and tab position to record; the icon and close button of each position.
    const QMap<qint64, int>& bookTabs() const { return m_bookTabs; }
    const QMap<int, ReaderTab*>& tabs() const { return m_tabs; }
    const QList<SvgWidget*>& tabOpenIcons() const { return m_tabOpenIcons; }
    const QList<SvgWidget*>& tabCloseButtons() const { return m_tabCloseButtons; }

    // The title-bar buttons by name: "bookShelf", "left", "setting", "simpleTraditional", "listen", "seach",
    // "note", "newWord", "bookMark", "right", "fullScreen", "navi".
    const QMap<QString, SvgWidget*>& titleBarButtons() const { return m_titleButtons; }
    WindowsWindowManger* windowsWindowManger() const { return m_windowsWindowManger; }
    // The navigation column; null until initTabWidget.
    NaviWidgetService* naviWidgetService() const { return m_naviWidgetService.get(); }
    // The recent-reading menu; null until the recent button is first used.
    QMenu* recentMenu() const { return m_recentMenu.get(); }
    // Pops the menu up (and returns at once) instead of running it; replaced by tests.
    void setMenuShower(std::function<void(QMenu* menu, const QPoint& at)> shower) { m_menuShower = std::move(shower); }

    void setQuestion(Question question) { m_question = std::move(question); }
    void setMessageShower(MessageShower shower) { m_messageShower = std::move(shower); }

    // ReaderMainWindow.
    void updateWindowStyle() override;
    void changeReaderStyle() override;
    ConfigCoreService* configCoreService() override;
    PageStyle* pageStyle() override { return m_pageStyle; }
    void setPageStyle(PageStyle* style) override;
    int scrollBarWidth() override;
    bool scrollBarIsShow() override;
    QString fontFamily() override;
    QString storageFilePath(const QString& name) override;
    QString storageLocation() override { return m_storageLocation; }
    QString bookImagePath() override { return m_bookImagePath; }
    QString audioPath() override { return m_audioPath; }
    QString bookDataPath() override { return m_bookDataPath; }
    void saveReadPosition(qint64 bookId, qint64 position) override;
    qint64 readPosition(qint64 bookId) override;
    qint64 localReadPosition(qint64 bookId) override;
    void startLoading() override;
    void stopLoading() override;
    void showMessage(const QString& text) override;

public slots:
    void showBookShelf();
    void start();
    void stop();
    // From a tab's close button.
    void removeTab(QVariant position, SvgWidget* button);
    void currentChanged(int index);
    // An area reports the position its prepared page starts at: stored on this computer.
    void realSaveBookReaderPosition(qlonglong bookId, qlonglong position);
    void saveMindFinish(FileEntity* saved, FileEntity* old);
    void updateFileName(QString name, FileEntity* file);
    void saveWindowsPosAndSize();
    void saveMacPosAndSize();
    void tabBarDoubleClicked(int index);
    void followMainBookShelfTheme(PageStyle* shelfTheme);
    void activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void minimize();
    void maxWindows();
    // The title-bar buttons act on the current tab's reading area; nothing happens without a tab.
    void handleLeft();
    void handleRight();
    void handleNote();
    void handleBookMark();
    void handleNewWord();
    void handleSeach();
    void handleListen();
    void handleSetting();
    void handleSimpleTraditional();
    // Full screen, or back to the state the window had before (maximised or normal).
    void fullScreen();
    // Shows the navigation column at the right edge under the title row, acting on the current tab's area.
    void showNavi();
    // The recent-reading menu: built from the shelf's recent list on first use, restyled on every use.
    void showRecently();
    // A recent entry was chosen: its open tab comes to the front, or the downloaded book opens.
    void recentlyOpenBook();

signals:
    void close();
    void bookShelf();
    void updateRecentReader(FileEntity* file);
    void updateBookName(QString name, FileEntity* file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void initStoragePaths();
    void initTabStyle();
    void choosePageStyle(PageStyle* shelfTheme);
    void addBookTab(FileEntity* file, ReaderTab* tab);
    void updateTabButtons(int current);
    // Keyboard focus to the page of the current tab.
    void focusCurrentArea();
    void placeRecentButton();
    // Builds the right corner of the title row: the panel buttons, full screen and the window buttons.
    QWidget* initTitleBarButtons();
    // The panel toggles show whether their panel is open (from the stored panel states).
    void updatePanelButtons();
    // The caption zone of the frameless window starts right of the recent-reading button.
    void updateCaptionArea();
    // A title-bar button of `size` with a tool tip, clicking `slot`.
    SvgWidget* makeTitleButton(const QString& name, const QString& toolTip, void (ReaderWindow::*slot)());
    // Shows the current area's panel `action`; with `rightPanel` the right panel is stored as shown.
    void showAreaPanel(int action, bool rightPanel);
    void updateFullScreenButton(bool fullScreen);
    // The simplified/traditional button offers the script the current area is not shown in.
    void updateScriptButton();
    // Gives the title-bar buttons `names` their icons "<prefix><key>.svg" of the current style.
    void themeTitleButtons(const QList<QPair<QString, QString>>& names);
    void initRecentMenu();
    // Before a tab's area closes: saves marks not yet pushed, or asks for a new mind map.
    void askSaveData(ReaderTab* tab);
    // Saves or asks as askSaveData does, closes the area's editors, then whether the area lets its tab close.
    bool readyToClose(ReaderTab* tab);
    // Saves the tab's position and closes its area.
    void closeTabArea(ReaderTab* tab);
    // Closes the tab at `index` (its area first) and forgets it; the page is deleted at once when `deleteNow`, else
    // later. Closing the last tab closes the window. Inside a nested event loop (a dialog of the area run modally,
    // whose caller still runs on the area when it returns) the page only hides, and it is deleted, and the window
    // closed, once that loop has ended (finishClosedTabs).
    void closeTab(int index, bool deleteNow);
    // Back in the outer event loop: deletes the pages of the tabs closed inside a nested one, and closes the window
    // when the last tab went then and no book was opened since.
    void finishClosedTabs();
    // The maps and button lists follow the tab widget's order (after a close or a drag).
    void rebuildTabMaps();
    int tabIndexOfButton(SvgWidget* button) const;
    int tabBarHeight() const;

    QMap<qint64, int> m_bookTabs;
    QMap<int, ReaderTab*> m_tabs;
    QList<SvgWidget*> m_tabOpenIcons;
    QList<SvgWidget*> m_tabCloseButtons;
    // Every record, keyed by its page, whatever its position.
    QMap<QWidget*, ReaderTab*> m_records;
    // Pages of tabs closed inside a nested event loop, hidden until it ends; m_unwindTimer polls for that end.
    QList<QPointer<QWidget>> m_closedPages;
    bool m_closeWhenUnwound = false;
    QTimer* m_unwindTimer = nullptr;

    ReaderWindowHandler* const m_handler;
    AppConfigService* const m_appConfig;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigCoreService> m_configCoreService;
    std::unique_ptr<ReaderAccountInfo> m_accountInfo;
    TxtParseConfig m_txtParseConfig;
    QString m_storageLocation;
    QString m_bookDataPath;
    QString m_bookImagePath;
    QString m_audioPath;
    QSystemTrayIcon* m_trayIcon = nullptr;
    bool m_shown = false;
    AppCommonUIService* m_appCommonUIService = nullptr;
    TabWidgetUIService* m_tabWidgetUIService = nullptr;
    QPointer<QTabWidget> m_tabWidget;
    QPointer<SvgWidget> m_recentButton;
    QWidget* m_central = nullptr;
    QGridLayout* m_grid = nullptr;
    PageStyle* m_pageStyle = nullptr;
    bool m_closing = false;
    QMap<QString, SvgWidget*> m_titleButtons;
    WindowsWindowManger* m_windowsWindowManger = nullptr;
    Qt::WindowStates m_fullScreenRestoreState = Qt::WindowNoState;
    std::unique_ptr<QMenu> m_recentMenu;
    QPointer<QLabel> m_recentLabel;
    std::function<void(QMenu* menu, const QPoint& at)> m_menuShower;
    std::unique_ptr<NaviWidgetService> m_naviWidgetService;

    Question m_question;
    MessageShower m_messageShower;
};

#endif // READCORE_QTREADER_SRC_PAGE_READERWINDOW_H
