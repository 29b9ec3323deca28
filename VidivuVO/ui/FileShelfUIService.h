#ifndef READCORE_VIDIVUVO_UI_FILESHELFUISERVICE_H
#define READCORE_VIDIVUVO_UI_FILESHELFUISERVICE_H

#include <QObject>
#include <QPointer>
#include <QString>

class AppConfigService;
class Button;
class LineEdit;
class MainWindowHandler;
class QEvent;
class QFocusEvent;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class SeachUIService;
class UserConfigService;
class WindowsWindowManger;
struct PageStyle;

// The right-hand page of the shelf window. So far its title bar above the (still empty) file area: the logo
// button that opens the product's web site, the two batch buttons (hidden outside batch mode), the information
// line that fades out, the search line and the window buttons (minimise to the tray, maximise or restore,
// close) of the frameless main window.
//
// The search line is placed by layoutSearchLine() at a fixed distance from the file area's right edge; what lies
// right of its left edge (and the search line itself, twice over) is never caption of the frameless window
// (titleRightToolWidth()), nor is the logo and batch area at the left (titleLeftToolWidth()).
// Thread-safety: interface thread only.
// Ownership: the configurations and the controller are borrowed and outlive the page; the file area belongs to
// the widget createFileArea() was given, the window buttons to the main window.
class FileShelfUIService : public QObject
{
    Q_OBJECT
public:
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

    // Builds the file area as a child of `parent` (margins and spacings 0): the title bar in its top row. The
    // configured font family goes to the search line, the batch labels and the information line. Call once.
    QWidget* createFileArea(QWidget* parent);

    // Places the search line at (file-area width - 190, 10), 100 x 20, in the title bar.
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
    // Whether the shelf is in batch-selection mode (off until the shelf's items can be selected).
    bool isBatchMode() const { return m_batchMode; }

    QWidget* fileArea() const;
    QWidget* titleBar() const;
    QWidget* searchLine() const;
    QLabel* informationLabel() const;
    WindowsWindowManger* windowButtons() const;

public slots:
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

private:
    QWidget* createTitleBar(QWidget* parent);
    // The width of the file area, as the controller fixed it (its laid-out width before that).
    int fileAreaWidth() const;
    QString styleName() const;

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
    bool m_batchMode = false;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFUISERVICE_H
