#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_CONFIGCORESERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_CONFIGCORESERVICE_H

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/base/Mutex.h"

class QSettings;
class SettingService;

// The reader's layout and interface settings of one reader window, kept in "ReaderConfig.ini" in the group
// named by the user id captured at construction. load() reads every cached key once; a getter answers from
// memory; a setter changes memory and writes its key at once. From the settings and the size of one page area
// it computes the page geometry (ReadAreaConfig) that layout, painting and the engine use.
//
// Lengths are whole pixels. The line-start and line-end punctuation lists are created empty and stay empty.
//
// Thread-safety: construction, load(), the setters and the getters belong to the interface thread.
// getReadAreaConfig() and instanceReadAreaConfig() may be called from any thread: the inputs of the page
// geometry (text size, line space, both margins, the page-area size) are guarded by m_mutex, and each call
// returns a consistent copy made under it. The most recently constructed live instance is the process-wide one
// (getInstance); the destructor unregisters it, so the process-wide instance never dangles.
// Ownership: the QSettings is borrowed and must outlive this object.
class ConfigCoreService : public QObject
{
    Q_OBJECT
public:
    // `userId`: the current user's id ("-1" for the guest); `settings`: "ReaderConfig.ini" in INI format.
    // Every value is at its zero state until load(). Becomes the process-wide instance.
    ConfigCoreService(const QString& userId, QSettings* settings, QObject* parent = nullptr);
    ~ConfigCoreService() override;

    // Reads every cached key with its default. Called once, right after construction.
    void load();

    // The most recently constructed instance that still exists; null when there is none. The pointer is valid
    // while that instance lives: use it on the interface thread.
    static ConfigCoreService* getInstance();
    // getReadAreaConfig() of the process-wide instance into *config; false (nothing written) when there is none.
    // Any thread.
    static bool instanceReadAreaConfig(ReadAreaConfig* config);
    // The text size of the process-wide instance into *size; false (nothing written) when there is none. Any
    // thread, without a lock: lengths in em read it for every character laid out and painted.
    static bool instanceTextSize(int* size);

    // The theme key "1" to "4"; "2" when absent or empty.
    QString getStyleName() const { return m_styleName; }
    void setStyleName(const QString& name);
    // Milliseconds of the newest mark of a book the note service has confirmed, for the user of this
    // configuration, under "StressLastUpdateTimes_" + user id + "_" + book id; 0 when absent. Each book keeps its
    // own, so that fetching one book's marks never skips another book's.
    qint64 getStressLastUpdateTimes(const QString& bookId) const;
    void setStressLastUpdateTimes(const QString& bookId, qint64 times);
    // Pages per spread: 2 when absent, 0 or not a number. The setter keeps any value in memory and writes "2"
    // for 2 and "1" for anything else.
    int getPageNum() const { return m_pageNum; }
    void setPageNum(int pageNum);
    // 1 for "Follow" (the default), 2 for any other text; the setter writes "Follow" for 1, else "Right".
    int getSelectionMenuMode() const { return m_selectionMenuMode; }
    void setSelectionMenuMode(int mode);
    // 1 for "MenuMode" (the default), 2 for any other text; the setter writes "MenuMode" for 1, else
    // "TranslateMode".
    int getSelectionShowMode() const { return m_selectionShowMode; }
    void setSelectionShowMode(int mode);
    // 1 for "Hide" (the default), 2 for any other text; the setter writes "Hide" for 1, else "Show".
    int getNavigationShowMode() const { return m_navigationShowMode; }
    void setNavigationShowMode(int mode);
    QString getSeachHistory() const { return m_seachHistory; }
    void setSeachHistory(const QString& history);
    // The reading font family; the application's default family when absent or empty. An empty name is ignored.
    QString getFontName() const { return m_fontName; }
    void setFontName(const QString& name);
    // The last chosen highlight colour index; 0 when absent.
    int getStressBackgroundName() const { return m_stressBackgroundName; }
    void setStressBackgroundName(int index);
    // The font size of the note editor; 13 when absent.
    int getNoteEditFontsizeName() const { return m_noteEditFontsizeName; }
    void setNoteEditFontsizeName(int size);
    // Page geometry inputs, in pixels: text size 18, line space 25, both margins 60 when absent.
    int getTextSize() const;
    void setTextSize(int size);
    int getLineSpace() const;
    void setLineSpace(int space);
    int getLeftRightSpace() const;
    void setLeftRightSpace(int space);
    int getUpDownSpace() const;
    void setUpDownSpace(int space);
    // Panels shown; stored as 1 (shown, the default) or 2 (hidden).
    bool getLeftPanelStatus() const { return m_leftPanelStatus; }
    void setLeftPanelStatus(bool shown);
    bool getRightPanelStatus() const { return m_rightPanelStatus; }
    void setRightPanelStatus(bool shown);
    // A colour text; empty when absent.
    QString getCustomBackground() const { return m_customBackground; }
    void setCustomBackground(const QString& colour);
    // The bookmark hint; stored as 1 (show, the default) or 2.
    bool getIsShowBookMarkHelp() const { return m_isShowBookMarkHelp; }
    void setIsShowBookMarkHelp(bool show);
    // Decoration of the gutter between two pages: 1 (the default) the separator picture, 2 the double-page
    // picture, 0 none; kept as stored.
    int getReadAreaSepLineStauts() const { return m_readAreaSepLineStauts; }
    void setReadAreaSepLineStauts(int status);
    // The reader window's geometry. Absent values follow the primary screen's available size W x H: size
    // (W - 100, H - 100) and position ((W - (W - 100)) / 2, (H - (H - 100)) / 2), which is (50, 50). Without a
    // screen the size is invalid (the window keeps its own) and the position (50, 50).
    QPoint getReaderWindowPos() const { return m_readerWindowPos; }
    void setReaderWindowPos(const QPoint& pos);
    QSize getReaderWindowSize() const { return m_readerWindowSize; }
    void setReaderWindowSize(const QSize& size);
    // The mind-map pane's width; while it is 0 it becomes `defaultWidth` in memory (the file is not written).
    int getShowMindWidth(int defaultWidth);
    void setShowMindWidth(int width);
    void setReaderLeftWidth(int width);
    // The read-aloud speed, read from the file at every call; 10 when absent. Nothing writes it.
    int getListenSpeed() const;
    // The read-aloud position number of a book, under "playPosition_" + user id + "_" + book id (decimal),
    // read from the file at every call; -1 when absent.
    qint64 getPlayPosition(qint64 bookId) const;
    void setPlayPosition(qint64 bookId, qint64 position);

    // The size of one page area, in pixels; not stored. Until it is set it is the invalid size (-1 x -1) and the
    // derived geometry is negative.
    void setReaderAreaSize(const QSize& size);

    // The page geometry computed from the current values: screen size = the page-area size, density 1.0,
    // readWidth = screenWidth - 2 * leftRightSpace, readHeight = screenHeight - 2 * upDownSpace, the text size,
    // line space and margins, constantValue 25 and wordSpace 1. Any thread.
    ReadAreaConfig getReadAreaConfig() const;

    // UTF-8 characters that may not begin, or end, a line: the usual CJK lists (closing marks, stops and pauses such
    // as ，。、；：？！」』）》〉” may not begin one; opening marks such as 「『（《〈“ may not end one). Pagination
    // and the page layout break lines by them alike (the engine gets them before it paginates).
    const std::vector<std::string>& getLineStartPunctuation() const { return m_lineStartPunctuation; }
    const std::vector<std::string>& getLineEndPunctuation() const { return m_lineEndPunctuation; }

private:
    const std::unique_ptr<SettingService> m_setting;
    const QString m_userId;
    QPoint m_readerWindowPos;
    QSize m_readerWindowSize;
    QString m_styleName;
    int m_stressBackgroundName = 0;
    int m_noteEditFontsizeName = 0;
    QString m_customBackground;
    QString m_fontName;
    bool m_leftPanelStatus = false;
    bool m_rightPanelStatus = false;
    int m_readAreaSepLineStauts = 0;
    bool m_isShowBookMarkHelp = false;
    QString m_seachHistory;
    int m_showMindWidth = 0;
    int m_readerLeftWidth = 0;
    int m_pageNum = 0;
    int m_selectionMenuMode = 0;
    int m_selectionShowMode = 0;
    int m_navigationShowMode = 0;
    const std::vector<std::string> m_lineStartPunctuation;
    const std::vector<std::string> m_lineEndPunctuation;

    mutable Mutex m_mutex;
    QSize m_readerAreaSize GUARDED_BY(m_mutex);
    int m_textSize GUARDED_BY(m_mutex) = 0;
    int m_lineSpace GUARDED_BY(m_mutex) = 0;
    int m_leftRightSpace GUARDED_BY(m_mutex) = 0;
    int m_upDownSpace GUARDED_BY(m_mutex) = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_CONFIGCORESERVICE_H
