#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_SEACHSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_SEACHSERVICE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>

#include "engine/foundation/text/Position.h"

class AbstractReadPaintService;
class ParseFinishData;
class SeachHandler;
class SearchHitQueue;
class TextParagraphService;

// The walk of one in-book search: decodes every paragraph of the parsed book, one at a time, finds each
// occurrence of the keyword in it and queues a hit for the relay (SeachHandler). A hit is a new record of kind 12
// whose content is the keyword, whose start and end are the first and last element of the occurrence, and whose
// note is a context text: up to 20 elements of the paragraph before it (with a lead "..." when it starts at an
// element 20 or further in), the opening marker, the keyword, the closing marker, and up to 20 elements after it
// (with a tail "..." unless the paragraph ends within them). Book text and keyword are HTML-escaped in the context
// (the search panel shows it as rich text); the markers are the panel's own markup and go in unchanged.
//
// The keyword matches whole element texts (one character each), case-sensitively; elements that are no words
// (styles, pictures) do not interrupt an occurrence; occurrences never cross paragraphs; every element is tried
// as the start of an occurrence, so overlapping occurrences are all found.
//
// Thread-safety: run() on the walk's own thread; stop() from any thread. Each paragraph is decoded under the
// reading core's lock (decoding shares the engine's block store and elements with page preparation) and searched
// after the lock is released. Ownership: the read service and the relay are borrowed: whoever starts the search
// (the search panel) stops it and waits for its thread before either goes; the read service's guarded pointer only
// ends a walk whose service is already gone. The queue is shared with the relay and the panel.
class SeachService : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // How many elements of context a hit shows on each side.
    static constexpr int32_t kContextElements = 20;

    // `openMarker` and `closeMarker` go around the keyword in a hit's context text.
    SeachService(const QString& openMarker, const QString& closeMarker, AbstractReadPaintService* readService,
                 SeachHandler* handler, std::shared_ptr<SearchHitQueue> hitQueue, QObject* parent = nullptr);
    ~SeachService() override;
    Q_DISABLE_COPY(SeachService)

    // The keyword (kept as UTF-8). Before run().
    void setKeyword(const QString& keyword);
    // Ends the walk before the next paragraph.
    void stop();

    // Appends a hit to the queue for each occurrence of the keyword in `paragraph`. Any thread; touches nothing
    // but the paragraph and the queue.
    void searchParagraph(const TextParagraphService& paragraph);

public slots:
    // The walk over every block and paragraph the parse results know; then tells the relay it has finished. A
    // book without parse results (or builder), an empty keyword, a stop or a read service that is gone end it
    // early, with the same report.
    void run() override;

private:
    void walk(ParseFinishData* results);
    std::string contextOf(const TextParagraphService& paragraph, int32_t first, int32_t last) const;

    std::atomic<bool> stopRequested {false};
    Position position; // the paragraph being searched; walk thread
    SeachHandler* const handler; // borrowed
    const std::shared_ptr<SearchHitQueue> hitQueue;
    const QPointer<AbstractReadPaintService> readService;
    std::string keyword; // UTF-8; set before run()
    const QString openMarker;
    const QString closeMarker;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_SEACHSERVICE_H
