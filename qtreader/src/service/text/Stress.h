#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_STRESS_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_STRESS_H

#include <cstdint>
#include <string>

#include <QObject>
#include <QString>

#include "engine/foundation/text/Position.h"

// One thing a user attaches to a range of a book: a highlight (underline 2, background 3, wavy line 10), a note
// (5, 51, 52), a page bookmark (1) or a translation mark (6); -1 is none, and the pages use further kinds for
// the selection (-1), search hits (12) and the sentence read aloud (13). One record is one row of the
// highlight table and one mark of the note service. The range runs from startPosition to endPosition, both
// included; a colour is an index into the theme's palette, written as decimal text in `background`.
//
// Texts marked UTF-8 are byte strings; times are milliseconds since 1970-01-01 UTC.
// Ownership: the highlight store owns a book's records, through the overlays (TextStress) that show them.
// Thread-safety: none; used under the reading core's lock.
class Stress : public QObject
{
    Q_OBJECT
public:
    // A record with every field at its default (see the fields).
    Stress();
    ~Stress() override;

    // The position number (block * 10^11 + paragraph * 10^5 + element) of the range's start.
    int64_t getStartNumber() const { return startPosition.getCurrentNumber(); }
    // Set the start or the end from a position number.
    void setStartNumber(int64_t number) { startPosition.setCurrentNumber(number); }
    void setEndNumber(int64_t number) { endPosition.setCurrentNumber(number); }
    // Whether this is a page bookmark. A bookmark and a highlight or note may start at the same word: they are
    // two marks, told apart by this (a mark is kept under its start and this flag).
    bool isBookMark() const { return stressType == 1; }

    QString getExt1() const { return ext1; }
    QString getExt2() const { return ext2; }
    QString getExt3() const { return ext3; }
    QString getSourceSoundUrl() const { return sourceSoundUrl; }
    // The translation's pronunciation; kept in ext2 as well, which is what is stored.
    void setDestSoundUrl(const QString& url);
    // The source word's pronunciation; kept in ext3 as well.
    void setSourceSoundUrl(const QString& url);
    // Takes both pronunciations back from ext2 and ext3, after a translation mark was read from storage.
    void restoreSoundUrls();
    // `times` / 1000 as seconds since 1970 (an unsigned 32-bit count) in local time, "yyyy-MM-dd hh:mm:ss".
    QString getTimesText() const;

    int64_t stressId = -1; // the note service's id
    int32_t stressType = -1; // the kind (see above)
    int32_t dataType = 1; // format of `content`: 1 current; older page bookmarks carry others
    std::string userId; // UTF-8; "-1" for a guest
    std::string bookId; // UTF-8
    int32_t catalogId = -1; // the contents entry the range lies in
    std::string content; // UTF-8: the marked text (the word of a translation mark)
    std::string commentcontent; // UTF-8: the note
    std::string color; // UTF-8
    std::string background; // UTF-8: the colour index
    QString destSoundUrl; // mirror of ext2
    QString sourceSoundUrl; // mirror of ext3
    Position startPosition; // first element of the range
    Position endPosition; // last element of the range
    QString allMindNodeNotePos;
    QString chapterMindNodePos;
    int32_t upload = 0; // 1 when the note service has the current state
    int32_t deleted = 0; // 1 when the mark has been deleted
    int64_t times = 0; // the last change: when it was made, in the note service's time as far as known
    int64_t updateTime = 0; // of a mark read from the note service: the service's stamp of it (a fetch's watermark)
    QString ext1;
    QString ext2;
    QString ext3;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_STRESS_H
