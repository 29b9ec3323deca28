#ifndef READCORE_QTREADER_SRC_PAGE_READERPARSETHREAD_H
#define READCORE_QTREADER_SRC_PAGE_READERPARSETHREAD_H

#include <cstdint>
#include <optional>
#include <string>

#include <QObject>
#include <QRunnable>
#include <QString>

class ConfigCoreService;
class ReaderService;
struct BookInfo;

// One parse of an EPUB or TXT book, run on the reading area's one-thread pool: clears the reading core's flags
// (so that painting and page preparation wait for this parse's first page), then parses and paginates from a
// position number or from the start of a content file; meanwhile the engine calls the reading area's finishPart
// and parseFinished. A parse that neither succeeded (0) nor was cancelled (1000) emits showMessage with its
// message. Every parse that runs ends with parseEnded.
//
// The task takes a parse ticket from the facade when it is built, so a cancel issued after it was queued and before
// it starts cancels it too; the ticket also names the parse (runningTicket).
//
// Thread-safety: constructed on the interface thread, run once on a pool thread, deleted by the pool.
// Ownership: the book record, the configuration and the facade are borrowed and must outlive the run.
class ReaderParseThread : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // `position`: the position number to start from (negative: the beginning) when `fileName` is empty; else the
    // parse starts at the content file `fileName` (UTF-8, with an optional "#anchor").
    ReaderParseThread(BookInfo* bookInfo, ConfigCoreService* config, ReaderService* readerService, qint64 position,
                      const std::string& fileName);
    ~ReaderParseThread() override;
    Q_DISABLE_COPY(ReaderParseThread)

    void run() override;

    // The ticket of this parse (never 0).
    qint64 ticket() const { return m_ticket; }
    // The ticket of the parse that runs on the calling thread; 0 on any other thread. The engine calls the reading
    // area's parseFinished on the parse's own thread, so the area can tell which parse ended.
    static qint64 runningTicket();
    // What a parse result shows: none for 0 and 1000, else what went wrong in the reader's language, with the code.
    static std::optional<QString> resultMessage(int32_t code);

signals:
    void showMessage(QString message);
    // Declared for the reading area's use; nothing emits it.
    void cancel();
    // The parse has returned `code`; `position` is the one given at construction (-1 for a content file).
    void parseEnded(qlonglong position, int code);

private:
    BookInfo* const bookInfo; // borrowed
    const qint64 startPosition;
    const std::string htmlFileName;
    ReaderService* const readerService; // borrowed
    ConfigCoreService* const configCoreService; // borrowed
    const qint64 m_ticket;
};

#endif // READCORE_QTREADER_SRC_PAGE_READERPARSETHREAD_H
