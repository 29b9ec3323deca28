#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHCONTINUATIONSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHCONTINUATIONSERVICE_H

#include <cstdint>

#include <QMetaType>
#include <QString>

#include "engine/foundation/text/Position.h"

class TextPagePair;

// Reading aloud as the read-aloud bar drives it: speaks the open book piece by piece from a start position on,
// reports each piece's range, asks for a page turn when the spoken text has passed the page's end, and goes on
// until it is paused or stopped. Implementations speak through a speech engine on a speaking thread of their own
// (TextToSpeechWindowsContinuationService) or through the toolkit's speech module
// (TextToSpeechUnixContinuationService).
//
// Pieces come from a TextParagraphTextService; the positions handed out belong to it: read them, never keep them.
// Thread-safety: interface thread, unless an implementation says otherwise.
class TextToSpeechContinuationService
{
public:
    TextToSpeechContinuationService() = default;
    virtual ~TextToSpeechContinuationService();
    TextToSpeechContinuationService(const TextToSpeechContinuationService&) = delete;
    TextToSpeechContinuationService& operator=(const TextToSpeechContinuationService&) = delete;

    // The next forward piece begins with the paragraph of `position`.
    virtual void setPlayStartPosition(Position* position) = 0;
    // The speech engine could be set up.
    virtual bool isVoiceReady() = 0;
    // Moves to the next piece and returns its text ("" at the end of the book).
    virtual QString nextSpeakText() = 0;
    // Moves to the previous piece and returns its text ("" at the head of the book).
    virtual QString previousSpeakText() = 0;
    // The start and end of the current piece.
    virtual Position* getPlayStartPosition() = 0;
    virtual Position* getPlayEndPosition() = 0;
    // The start and end of the piece after the current one, found without moving.
    virtual Position* peekNextPlayStartPosition() = 0;
    virtual Position* peekNextPlayEndPosition() = 0;
    virtual bool isPaused() = 0;
    // Toggles between paused and playing.
    virtual void pause() = 0;
    // Ends reading aloud for good.
    virtual void stop() = 0;
    // Speaks one text and returns when it has been spoken; an empty text is never passed to the engine.
    virtual void speak(const QString& text) = 0;
    // The speaking rate from a factor between 0.0 (normal) and 1.0 (fastest).
    virtual void setRate(double factor) = 0;
    // Takes an option text; no implementation uses it.
    virtual void setOption(const QString& option) = 0;

    // True when `position` lies between the spread's left page start and the shown page end, both
    // included: the left page's end in one-page mode (`pageMode` 1), else the right page's end (the left page's
    // when the spread has no right page). False for a null position or spread.
    bool isPositionInRange(Position* position, TextPagePair* spread, int pageMode);
    // True when the current piece's end is at or past the shown page end (as above).
    bool reachesPageEnd(TextPagePair* spread, int pageMode);

private:
    // The last shown position of `spread` in `pageMode`.
    static const Position& shownEnd(const TextPagePair& spread, int pageMode);
};

// The piece ranges travel to the read-aloud bar through a queued connection.
Q_DECLARE_METATYPE(Position*)

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHCONTINUATIONSERVICE_H
