#ifndef READCORE_QTREADER_SRC_PAGE_DICTLOADER_H
#define READCORE_QTREADER_SRC_PAGE_DICTLOADER_H

#include <QObject>
#include <QRunnable>

#include "qtreader/src/chars/CharTable.h"

// Loads the process-wide character table on the reading area's five-thread pool, then reports with finish(bool):
// true once the table is loaded (by this task or by a load another reading area started at the same time, which
// this task waits for instead of loading a second time), false when the table's resource is missing, unreadable
// or malformed (the reason is logged; the table keeps what it held).
//
// Thread-safety: constructed on the interface thread, run once on a pool thread, deleted by the pool.
class DictLoader : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // Reads the table from the compiled-in resource.
    DictLoader();
    // Reads the table's text with `read` instead (tests give a missing resource or count the reads).
    explicit DictLoader(CharTable::TextReader read);
    ~DictLoader() override;
    Q_DISABLE_COPY(DictLoader)

    void run() override;

signals:
    void finish(bool loaded);

private:
    const CharTable::TextReader read;
};

#endif // READCORE_QTREADER_SRC_PAGE_DICTLOADER_H
