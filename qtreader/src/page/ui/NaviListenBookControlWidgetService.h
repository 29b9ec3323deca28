#ifndef READCORE_QTREADER_SRC_PAGE_UI_NAVILISTENBOOKCONTROLWIDGETSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_NAVILISTENBOOKCONTROLWIDGETSERVICE_H

#include <cstdint>
#include <memory>

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/page/service/TextToSpeechWindowsContinuationService.h"

class AbstractReadService;
class ConfigCoreService;
class QMenu;
class QMutex;
class QPushButton;
class QWidget;
class ReaderHandler;
class Stress;
class SvgWidget;
class TextStress;
struct PageStyle;

// The read-aloud bar of an EPUB or TXT reading area: a small floating bar in the area's top-left corner with
// one piece back, play/pause, play from the shown page, one piece forward, back to the page being read, the
// speaking speed and a close icon. It owns the read-aloud service, turns the pages for it, marks the piece being
// spoken on the shown spread (a mark of type 13) and stores the end of each piece as the book's play position
// ("playPosition_" + user id + "_" + book id), so that reading aloud resumes at that piece's paragraph.
//
// The reading area makes it the first time the user asks to listen and afterwards only toggles it:
//
//     void ReadingArea::showListenPanel()
//     {
//         if (m_listen == nullptr) {
//             m_listen = std::make_unique<NaviListenBookControlWidgetService>(readService, config, this, this,
//                                                                             bookId, &facade->mutex, fontFamily);
//             m_listen->show();
//             return;
//         }
//         m_listen->toggle();
//     }
//
// and calls resetGeometry() from its resize handling, updateStyle() when its theme changes and exit() when its tab
// closes (before the reading core goes).
//
// The pages follow the voice: a piece that begins on the shown spread is marked there, and the spread turns after
// the piece that reaches its end. When the next piece is still not on the spread (a piece longer than the pages one
// turn brings, or a page without text between), its page is shown, as long as nobody but reading aloud has turned
// the pages since the last piece was shown. At either end of the book reading aloud rests with a message; play
// then starts it again at the shown page.
//
// Hiding the bar does not pause reading aloud; the chosen speed is not stored (a new bar shows the stored
// "ListenSpeed", 1.0X unless something wrote another).
//
// Thread-safety: interface thread only. The reading service's page state is read and changed under the reading
// core's lock (`readerLock`).
// Ownership: owns its widget (a child of `parent`, deleted with the bar), the read-aloud service and the play
// mark. The reading service, configuration, reading area and lock are borrowed and outlive the bar.
class NaviListenBookControlWidgetService : public QObject
{
    Q_OBJECT
public:
    // `bookId`: the book's id for the stored play position; `readerLock`: the reading core's lock (null when the
    // reading service has no other user); `fontFamily`: the application's font family for the two text buttons;
    // `factory`: makes the speech engine on the speaking thread (empty: espeak-ng on the system's audio output).
    NaviListenBookControlWidgetService(AbstractReadService* readService, ConfigCoreService* config,
                                       ReaderHandler* reader, QWidget* parent, int64_t bookId,
                                       QMutex* readerLock = nullptr, const QString& fontFamily = QString(),
                                       SpeechEngineFactory factory = SpeechEngineFactory());
    // Stops reading aloud (waiting for the speaking thread) and deletes the widget and the mark.
    ~NaviListenBookControlWidgetService() override;
    NaviListenBookControlWidgetService(const NaviListenBookControlWidgetService&) = delete;
    NaviListenBookControlWidgetService& operator=(const NaviListenBookControlWidgetService&) = delete;

    void show();
    bool isHidden() const;
    // Hides a shown bar and shows a hidden one.
    void toggle();
    // Back to (0, 0), 260 x 24 (wider when the button texts need more).
    void resetGeometry();
    // Applies the theme's accent (its selectedColor) and icons.
    void updateStyle(PageStyle* style);
    // The bar widget; null once the parent has deleted it.
    QWidget* widget() const { return m_bar; }

public slots:
    // Toggles reading aloud; "Not support TTS" when the speech engine could not be set up.
    void play();
    // The mark moves one piece back, or forward; the piece being spoken goes on.
    void backward();
    void forward();
    // Hides the bar only.
    void hide();
    // Stops reading aloud for good (the tab closes).
    void exit();
    // Shows the page of the piece being read and marks the piece.
    void currentPlayPosition();
    // Turns to the next page or spread.
    void nextPage();
    // A speed menu entry chose a speed.
    void speed();
    // Reading aloud reached the end (head false) or the head of the book: it rests, and says so.
    void finisPlay(bool finished, bool head);
    // A piece begins: marked when it starts on the shown spread; its end is stored as the play position.
    void currentPlayPosition(Position* start, Position* end);
    // Reads aloud from the start of the shown spread (or pauses when reading).
    void playFromCurrentPageBegin();

private:
    void buildWidget(const QString& fontFamily);
    // 260 px wide, or the width the bar's contents need when that is more; 24 px high.
    void fitWidth();
    // Moves the mark to [start, end], puts it on the shown spread and repaints; `jump` first shows the page of
    // start. Takes the reading core's lock.
    void markPiece(const Position& start, const Position& end, bool jump);
    // The left page's start of the shown spread.
    Position shownPageStart();

    AbstractReadService* const readService; // borrowed
    ConfigCoreService* const config; // borrowed
    ReaderHandler* const reader; // borrowed
    QMutex* const m_readerLock; // borrowed; may be null
    const int64_t m_bookId;
    QMap<int, QString> speedTexts;
    Stress* playMark = nullptr; // owned by markOverlay
    std::unique_ptr<TextStress> markOverlay;
    std::unique_ptr<TextToSpeechWindowsContinuationService> speech;
    Position m_startPosition; // handed to the service
    // The left page start of the spread last shown with the piece being read (-1: none); while the shown spread is
    // that one, the pages follow the voice.
    int64_t m_followedStart = -1;
    // Reading aloud ran off an end of the book; the next play starts at the shown page.
    bool m_arrivedAtEnd = false;
    QPointer<QWidget> m_bar; // child of the reading area
    SvgWidget* backwardIcon = nullptr;
    SvgWidget* playIcon = nullptr;
    SvgWidget* forwardIcon = nullptr;
    SvgWidget* currentPositionIcon = nullptr;
    SvgWidget* closeIcon = nullptr;
    QPushButton* playCurrentPage = nullptr;
    QPushButton* speedButton = nullptr;
    QMenu* speedMenu = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NAVILISTENBOOKCONTROLWIDGETSERVICE_H
