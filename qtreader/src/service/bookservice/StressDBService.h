#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSDBSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSDBSERVICE_H

#include <cstdint>

#include <QList>
#include <QPointer>
#include <QString>

#include "qtreader/src/service/bookservice/AbstractReaderDatabase.h"
#include "qtreader/src/service/text/Stress.h"

struct StressQuery;

// The table "StressStress": every highlight, note, bookmark and translation mark (Stress) of every user and book.
// Twenty columns, no key and no index; a row is addressed by its key: startNumber, userId, bookId and whether it is
// a page bookmark (stressType 1), so a bookmark and a highlight or note at the same start are two marks; every
// delete removes all rows of a key. Ids and times are 64-bit; userId, bookId and the texts are bound as
// text (bookId has integer affinity, so a numeric book id is stored as a number).
//
// Every operation opens its own connection (named after the operation and made unique per call), runs its
// statements with bound values and removes the connection; list writes run in one transaction each. Failures are
// logged to the debug stream, never shown.
//
// Thread-safety: the object holds nothing but the table name; any number of objects may run operations on any
// threads at once. Ownership: loaded records are new objects owned by the caller.
class StressDBService : public AbstractReaderDatabase
{
    Q_OBJECT
public:
    explicit StressDBService(QObject* parent = nullptr);
    ~StressDBService() override;

    // Creates the table when it is missing, and adds to a table of an older version whichever of catalogId,
    // allMindNodeNotePos, chapterMindNodePos, ext1, ext2 and ext3 it lacks. Failures are logged only.
    void createTable() override;
    // A new Stress from the current row of a query over the select list of the reading queries (whose columns 14
    // to 16 are upload, times, deleted); a translation mark (type 6) gets its pronunciations back from ext2 and
    // ext3. Owned by the caller.
    QObject* queryToObject(QSqlQuery& query) override;

    // Appends the records of one user and one book that are not deleted, by ascending start number. A failed query
    // leaves the list as it was. `list` must not be null.
    void loadStresses(const StressQuery& query, QList<Stress*>* list);
    // Appends the user's records that were never pushed (upload 0), deleted ones included: of every book, or of
    // one book.
    void loadStressesNoneUpload(const QString& userId, QList<Stress*>* list);
    void loadStressesNoneUpload(const QString& bookId, const QString& userId, QList<Stress*>* list);
    // Appends the user's records of every book that are not deleted, newest first, whatever their type.
    void loadAllTranslate(QList<Stress*>* list, const QString& userId);

    // The first row of this key (start number, book id, user id, bookmark or not) as a new record owned by the
    // caller; null when there is none or the query fails.
    QPointer<Stress> isExistStressByNumber(int64_t startNumber, const QString& bookId, const QString& userId,
                                           bool bookMark = false);
    // Whether a row of the record's key exists.
    bool isExistStressByNumber(const Stress& stress);

    // Inserts one row per live record, in list order, in one transaction; a failed row is logged and the others
    // are still written. True when every live record was written and the transaction committed; an empty list
    // (or one of dead pointers only) runs an empty transaction and gives true.
    bool saveStress(const QList<QPointer<Stress>>& list);
    bool saveStress(Stress* stress);
    // Writes every field but the key (startNumber, userId, bookId) into the rows of each live record's key, in one
    // transaction; a failed row is logged and the others are still written. True when every statement succeeded
    // and the transaction committed; a key that matches no row changes nothing and is no failure.
    bool updateStress(const QList<QPointer<Stress>>& list);
    bool updateStress(Stress* stress);
    // updateStress, but a row whose change is later than the record's (its times above the record's) keeps it: a
    // change made since the record was read is not undone.
    bool updateStressUnlessChangedLater(const QList<QPointer<Stress>>& list);
    // Writes the record into the rows of its key, or into a new row when the key has none, in one transaction: a
    // mark keeps one row however often it is written. True when the statements succeeded and committed.
    bool saveOrUpdateStress(const Stress& stress);
    // Records the note service's answer `answer` to a push of `pushed`, in one transaction. The rows of the key
    // take the service's id. When they still hold the pushed change (the same times and deleted flag as
    // `pushed`), that change is settled: a deletion the service answers removes them, any other answer marks them
    // uploaded (upload 1, deleted 0) with the answer's change time; an answer with a later change than the pushed one
    // (the service kept it) also gives them its text, note, kind, colour, end, contents entry (when above 0) and
    // ext2/ext3. A row changed since the push keeps upload 0, for a
    // push of its own. True when the pushed change was settled.
    bool settlePush(const Stress& pushed, const Stress& answer);
    // Deletes every row of the record's key, without a transaction; true when the statement succeeded.
    bool deleteStress(const Stress& stress);
    // Deletes every row of each live record's key in one transaction; true when every statement succeeded and the
    // transaction committed.
    bool deleteStressList(const QList<QPointer<Stress>>& list);

    // "StressStress".
    const QString tableName;

private:
    // updateStress, or updateStressUnlessChangedLater with `keepLaterChange`.
    bool updateRows(const QList<QPointer<Stress>>& list, bool keepLaterChange);
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSDBSERVICE_H
