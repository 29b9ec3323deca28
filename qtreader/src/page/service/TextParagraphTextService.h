#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTPARAGRAPHTEXTSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTPARAGRAPHTEXTSERVICE_H

#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "engine/foundation/text/Position.h"

class AbstractReadService;
class QMutex;
class TextParagraphService;

// Cuts the open book's text into the pieces that reading aloud speaks, one at a time, forward or backward, and
// keeps the start and end of the current piece so that it can be marked on the page and stored as the play
// position. A piece ends at the first of ten punctuation marks ("，" "," "。" "." "！" "!" "；" ";" "?" "？",
// each one whole element) or at the end of its paragraph, so a piece is often a clause: commas end pieces too.
// A "." between two digits belongs to a number and ends nothing.
//
// Only word elements (one character each) give text; elements 0 and 1 of a paragraph are its control and style
// elements, so the first character of a paragraph has index 2. Blocks without paragraphs, and paragraphs the
// reading service cannot decode, are passed over in both directions.
//
// Positions: after a forward step `start` is the piece's first character and `end` the punctuation mark that
// ended it, or the paragraph's element count when the paragraph ended it. After a backward step `end` is the
// piece's last element (its closing mark included). Both begin as (0, 0, 0).
//
// Thread-safety: interface thread only. Paragraphs are decoded anew for each step (never from the page cache)
// and freed when the step is done; the reading core's lock, when given, is held while a paragraph is decoded
// and while the book's block and paragraph counts are read, never while a signal is emitted.
// Ownership: the reading service and the lock are borrowed and outlive the gatherer; the positions handed out
// belong to the gatherer.
class TextParagraphTextService : public QObject
{
    Q_OBJECT
public:
    explicit TextParagraphTextService(AbstractReadService* readService, QMutex* readerLock = nullptr,
                                      QObject* parent = nullptr);
    ~TextParagraphTextService() override;

    // The next forward step searches `position`'s paragraph from its beginning: start becomes the paragraph's
    // first text element (index 2), end its beginning (index 0). Reads the book's block count again. Null: nothing.
    void setPlayStartPosition(Position* position);
    // Moves to the next piece and returns its text; at the end of the book emits finish() and returns "".
    QString nextText();
    // Moves to the previous piece and returns its text with its closing marks; at the head of the book emits
    // finish() and returns "".
    QString previousText();
    // Runs the forward step on copies of start and end (the look-ahead) and returns the look-ahead start; the
    // current piece does not move. Past the last piece it reports finish() as a forward step does.
    Position* peekNext();

    Position* getPlayStartPosition() { return &start; }
    Position* getPlayEndPosition() { return &end; }
    // The look-ahead end of the last peekNext().
    Position* getPeekEndPosition() { return &peekEnd; }

    // One of the ten punctuation marks.
    static bool isPunctuation(const std::string& text);
    // One of "0" to "9".
    static bool isDigit(const std::string& text);
    // The text of element `i` when 2 <= i < the element count and the element is a word; else "".
    static std::string wordTextAt(const TextParagraphService* paragraph, int32_t i);
    // The word texts of `paragraph` from start's element index to end's, both included.
    QString textBetween(const TextParagraphService* paragraph) const;

signals:
    // The gatherer ran off the end of the book going forward, or off its head going backward.
    void finish();

private:
    // The forward step on `first` and `last` (the current piece or the look-ahead).
    QString forwardStep(Position* first, Position* last);
    // A freshly decoded paragraph; null when it cannot be decoded.
    std::unique_ptr<TextParagraphService> readParagraph(const Position& at);
    // The block's paragraph count; 0 for a block the book does not have or before parsing.
    int32_t paragraphCount(int32_t block);

    AbstractReadService* const readService; // borrowed
    QMutex* const m_readerLock; // borrowed; may be null
    int32_t blockCount = 0;
    Position start;
    Position end;
    Position peekStart;
    Position peekEnd;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTPARAGRAPHTEXTSERVICE_H
