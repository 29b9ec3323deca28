/*
 * Keeps the marks table (highlights and bookmarks) of the reading core in a SQL database, each
 * public method running its statements through runOperation and, mostly, catchAnyException. A row
 * is addressed by its key: start number, user, book and whether it is a bookmark. keyCondition()
 * and bindKey() give every update, delete and lookup that same key. Reads turn each row into a new
 * Stress through queryToObject(), in the column order of kSelectList. Batch writes go through
 * writeEach() inside one transaction. settlePush() records a note-service answer only on a row
 * that still holds the pushed state. createTable() makes the table and adds the later columns to a
 * table of an earlier layout.
 */
#include "qtreader/src/service/bookservice/StressDBService.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QVariant>

#include "qtreader/src/service/text/StressQuery.h"

namespace {

// The stressType whose records get restoreSoundUrls() when queryToObject() reads them.
constexpr int32_t kTranslateMark = 6;

// The reading queries' columns: the table order except that upload comes before times.
const char* const kSelectList = "SELECT"
                                " stressId, userId, bookId, catalogId, content, "
                                " commentcontent, stressType, dataType, color, background,"
                                " startNumber, endNumber, allMindNodeNotePos, chapterMindNodePos, "
                                " upload, times, deleted, ext1, ext2, ext3";

// The column list and values of an insert, and the assignments of an update of every column but the key.
const char* const kInsertValues = " (stressId, userId, bookId, catalogId, content, commentcontent, stressType,"
                                  " dataType, color, background, startNumber, endNumber, allMindNodeNotePos,"
                                  " chapterMindNodePos, times, upload, deleted, ext1, ext2, ext3)   "
                                  "values(:stressId, :userId, :bookId, :catalogId, :content, :commentcontent,"
                                  " :stressType, :dataType, :color, :background,  :startNumber, :endNumber,"
                                  " :allMindNodeNotePos, :chapterMindNodePos, :times, :upload, :deleted, :ext1, :ext2,"
                                  " :ext3)";
// Only non-key columns are assigned, so an update never moves a row to another key. The key
// placeholders come from bindKey() for the where clause, and bindFields() fills all of these
// placeholders.
const char* const kUpdateSet = " set stressId = :stressId, catalogId = :catalogId, content = :content,"
                               " commentcontent = :commentcontent, stressType = :stressType, dataType = :dataType,"
                               " color = :color, background = :background,"
                               " endNumber = :endNumber, allMindNodeNotePos = :allMindNodeNotePos,"
                               " chapterMindNodePos = :chapterMindNodePos, times =:times,"
                               " upload = :upload, deleted = :deleted, ext1 = :ext1, ext2 = :ext2, ext3 = :ext3";

// Columns that tables of earlier versions lack, with their types, in the order they were added.
const char* const kLaterColumns[][2] = {
    {"catalogId", "INTEGER"},
    {"allMindNodeNotePos", "TEXT"},
    {"chapterMindNodePos", "TEXT"},
    {"ext1", "TEXT"},
    {"ext2", "TEXT"},
    {"ext3", "TEXT"},
};

// Turns the std::string fields of a record into QString, reading them as UTF-8.
QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString selectFrom(const QString& table)
{
    // The statement ends in " WHERE ", so each caller appends a condition. Its column order fixes
    // the indices queryToObject() reads, with upload at 14 and times at 15.
    return QString::fromLatin1(kSelectList) + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ");
}

// The values of the columns that are not part of the key.
void bindFields(QSqlQuery& query, const Stress& stress)
{
    // The 64-bit fields are cast to qlonglong so the bound QVariant keeps their full range.
    query.bindValue(QStringLiteral(":stressId"), static_cast<qlonglong>(stress.stressId));
    query.bindValue(QStringLiteral(":catalogId"), stress.catalogId);
    query.bindValue(QStringLiteral(":content"), text(stress.content));
    query.bindValue(QStringLiteral(":commentcontent"), text(stress.commentcontent));
    query.bindValue(QStringLiteral(":stressType"), stress.stressType);
    query.bindValue(QStringLiteral(":dataType"), stress.dataType);
    query.bindValue(QStringLiteral(":color"), text(stress.color));
    query.bindValue(QStringLiteral(":background"), text(stress.background));
    // The end is taken from endPosition's current number; queryToObject() sets it back through
    // setEndNumber().
    query.bindValue(QStringLiteral(":endNumber"), static_cast<qlonglong>(stress.endPosition.getCurrentNumber()));
    query.bindValue(QStringLiteral(":allMindNodeNotePos"), stress.allMindNodeNotePos);
    query.bindValue(QStringLiteral(":chapterMindNodePos"), stress.chapterMindNodePos);
    query.bindValue(QStringLiteral(":times"), static_cast<qlonglong>(stress.times));
    query.bindValue(QStringLiteral(":upload"), stress.upload);
    query.bindValue(QStringLiteral(":deleted"), stress.deleted);
    query.bindValue(QStringLiteral(":ext1"), stress.ext1);
    query.bindValue(QStringLiteral(":ext2"), stress.ext2);
    query.bindValue(QStringLiteral(":ext3"), stress.ext3);
}

// The condition on a mark's key: its start, user and book, and whether it is a bookmark (a bookmark and a highlight
// may start at the same word). Rows of every version carry the kind already in stressType.
QString keyCondition()
{
    // ifnull makes a row with a NULL stressType count as not a bookmark. The comparison yields 0
    // or 1 and is matched against :bookMark. For example, stressType 1 matches only bookMark 1,
    // while a NULL or 6 matches only bookMark 0.
    return QStringLiteral(" startNumber = :startNumber AND userId = :userId AND bookId = :bookId"
                          " AND (ifnull(stressType, 0) = 1) = :bookMark");
}

void bindKey(QSqlQuery& query, int64_t startNumber, const QString& userId, const QString& bookId, bool bookMark)
{
    query.bindValue(QStringLiteral(":startNumber"), static_cast<qlonglong>(startNumber));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":bookId"), bookId);
    // The flag is bound as the integer 1 or 0 so that it compares equal to the comparison result
    // in keyCondition().
    query.bindValue(QStringLiteral(":bookMark"), bookMark ? 1 : 0);
}

void bindKey(QSqlQuery& query, const Stress& stress)
{
    // Takes every part of the key from the record itself, as inserts, updates and deletes of that
    // record need.
    bindKey(query, stress.getStartNumber(), text(stress.userId), text(stress.bookId), stress.isBookMark());
}

void logRowError(const char* prefix, const QSqlQuery& query)
{
    // Logs the query's last error after the caller's prefix.
    qDebug().noquote() << QString::fromLatin1(prefix) + query.lastError().text();
}

// Runs `statement` for every live record of `list` inside one transaction on `database`: `prepare` prepares and
// binds the query for one record. A failed row is logged with `rowError` and the loop goes on. True when the
// transaction began, every row succeeded and the commit succeeded.
template<class Prepare>
bool writeEach(QSqlDatabase& database, const QList<QPointer<Stress>>& list, const char* rowError, Prepare prepare,
               const char* progress = nullptr)
{
    // When no transaction opens, nothing is written and the result is false.
    if (!database.transaction()) {
        qDebug().noquote() << QString::fromLatin1(rowError) + database.lastError().text();
        return false;
    }
    bool allWritten = true;
    int index = 0;
    for (const QPointer<Stress>& entry : list) {
        // The index counts null entries too, so the logged progress numbers match positions in
        // `list`.
        const int current = index++;
        if (progress != nullptr) {
            qDebug().noquote() << QString::fromLatin1(progress) << current;
        }
        // A record that is gone is skipped and does not count as a failure.
        if (entry.isNull()) {
            continue;
        }
        // A fresh query for each row. A row that fails to prepare or run is logged, and the rows
        // around it are still written and committed.
        QSqlQuery query(database);
        if (!prepare(query, *entry) || !query.exec()) {
            logRowError(rowError, query);
            allWritten = false;
        }
    }
    // A commit that fails rolls back the whole batch and gives false, even when every row ran.
    if (!database.commit()) {
        qDebug().noquote() << QString::fromLatin1(rowError) + database.lastError().text();
        database.rollback();
        return false;
    }
    // False also reports a batch whose other rows were committed while some row failed.
    return allWritten;
}

} // namespace

// Every statement of this service names this table.
StressDBService::StressDBService(QObject* parent)
    : AbstractReaderDatabase(parent)
    , tableName(QStringLiteral("StressStress"))
{ }

StressDBService::~StressDBService() = default;

void StressDBService::createTable()
{
    runOperation(QStringLiteral("StressDBService::createTable"), [this](QSqlDatabase& database) {
        catchAnyException(QStringLiteral("StressDBService::createTable error : "), [&] {
            QSqlQuery create(database);
            create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + tableName
                        + QStringLiteral(" (stressId INTEGER, userId TEXT NOT NULL, bookId INTEGER NOT NULL,"
                                         " catalogId INTEGER, content TEXT  NOT NULL, commentcontent TEXT,"
                                         " stressType INTEGER, dataType INTEGER, color TEXT, background TEXT,"
                                         " startNumber INTEGER NOT NULL, endNumber INTEGER NOT NULL,"
                                         " allMindNodeNotePos TEXT, chapterMindNodePos TEXT,"
                                         " times INTEGER NOT NULL, upload INTEGER NOT NULL,"
                                         " deleted INTEGER NOT NULL, ext1 TEXT, ext2 TEXT, ext3 TEXT)"));

            // A table written by an earlier version keeps its rows but lacks the later columns; without them every
            // insert would fail. The table name is our own constant, never outside text.
            QSqlQuery info(database);
            // table_info gives one row per column, with the column name in field 1.
            if (!info.exec(QStringLiteral("PRAGMA table_info(") + tableName + QLatin1Char(')'))) {
                logQueryError(info);
                return false;
            }
            QSet<QString> present;
            while (info.next()) {
                present.insert(info.value(1).toString());
            }
            // No columns means there is no table, and nothing is altered.
            if (present.isEmpty()) {
                return false;
            }
            database.transaction();
            // Missing columns are added in kLaterColumns order. ADD COLUMN gives the existing rows
            // NULL in them, and a failed alter is logged while the others go on.
            for (const auto& column : kLaterColumns) {
                const QString name = QString::fromLatin1(column[0]);
                if (present.contains(name)) {
                    continue;
                }
                const QString statement = QStringLiteral(" alter table ") + tableName + QStringLiteral(" ADD COLUMN ")
                    + name + QLatin1Char(' ') + QString::fromLatin1(column[1]) + QLatin1Char(';');
                QSqlQuery alter(database);
                if (!alter.exec(statement)) {
                    qDebug().noquote() << "error:  " + alter.lastError().text();
                    qDebug().noquote() << "result : " + statement;
                }
            }
            database.commit();
            return true;
        });
    });
}

QObject* StressDBService::queryToObject(QSqlQuery& query)
{
    // The new record belongs to whoever receives it from queryList(). The indices follow
    // kSelectList, not the table order.
    auto* stress = new Stress();
    stress->stressId = query.value(0).toLongLong();
    stress->userId = query.value(1).toString().toStdString();
    stress->bookId = query.value(2).toString().toStdString();
    stress->catalogId = query.value(3).toInt();
    stress->content = query.value(4).toString().toStdString();
    stress->commentcontent = query.value(5).toString().toStdString();
    stress->stressType = query.value(6).toInt();
    stress->dataType = query.value(7).toInt();
    stress->color = query.value(8).toString().toStdString();
    stress->background = query.value(9).toString().toStdString();
    // Start and end go through the setters, which keyCondition() and bindFields() later read back.
    stress->setStartNumber(query.value(10).toLongLong());
    stress->setEndNumber(query.value(11).toLongLong());
    stress->allMindNodeNotePos = query.value(12).toString();
    stress->chapterMindNodePos = query.value(13).toString();
    stress->upload = query.value(14).toInt();
    stress->times = query.value(15).toLongLong();
    stress->deleted = query.value(16).toInt();
    stress->ext1 = query.value(17).toString();
    stress->ext2 = query.value(18).toString();
    stress->ext3 = query.value(19).toString();
    // Runs last, after every column of the row has been read into the record.
    if (stress->stressType == kTranslateMark) {
        stress->restoreSoundUrls();
    }
    return stress;
}

void StressDBService::loadStresses(const StressQuery& request, QList<Stress*>* list)
{
    runOperation(QStringLiteral("StressDBService::loadStresses"), [&](QSqlDatabase& database) {
        catchAnyException(QStringLiteral("StressDBService::loadStresses error : "), [&] {
            // Rows flagged deleted are left out, and the rest come in ascending start order. The
            // records added to `list` are the caller's to delete, as isExistStressByNumber() does
            // with its own.
            const QString statement = selectFrom(tableName)
                + QStringLiteral(" userId = :userId AND  bookId = :bookId AND  deleted = 0 ORDER BY startNumber ASC");
            qDebug().noquote() << statement + QStringLiteral("   ");
            QSqlQuery query(database);
            query.prepare(statement);
            query.bindValue(QStringLiteral(":userId"), request.userId);
            query.bindValue(QStringLiteral(":bookId"), request.bookId);
            return queryList(query, list);
        });
    });
}

void StressDBService::loadStressesNoneUpload(const QString& userId, QList<Stress*>* list)
{
    runOperation(QStringLiteral("StressDBService::loadStressesNoneUpload"), [&](QSqlDatabase& database) {
        catchAnyException(QStringLiteral("StressDBService::loadStressesNoneUpload error : "), [&] {
            QSqlQuery query(database);
            // Every book of the user. Rows flagged deleted but not yet uploaded are included, so a
            // pending deletion goes out with the other changes.
            query.prepare(selectFrom(tableName) + QStringLiteral(" userId = :userId AND upload = 0"));
            query.bindValue(QStringLiteral(":userId"), userId);
            return queryList(query, list);
        });
    });
}

void StressDBService::loadStressesNoneUpload(const QString& bookId, const QString& userId, QList<Stress*>* list)
{
    runOperation(QStringLiteral("StressDBService::loadStressesNoneUpload"), [&](QSqlDatabase& database) {
        catchAnyException(QStringLiteral("StressDBService::loadStressesNoneUpload error : "), [&] {
            QSqlQuery query(database);
            // The same selection limited to one book.
            query.prepare(selectFrom(tableName)
                          + QStringLiteral(" userId = :userId AND  bookId = :bookId AND upload = 0"));
            query.bindValue(QStringLiteral(":userId"), userId);
            query.bindValue(QStringLiteral(":bookId"), bookId);
            return queryList(query, list);
        });
    });
}

void StressDBService::loadAllTranslate(QList<Stress*>* list, const QString& userId)
{
    runOperation(QStringLiteral("StressDBService::loadAllTranslate"), [&](QSqlDatabase& database) {
        catchAnyException(QStringLiteral("StressDBService::loadAllTranslate error : "), [&] {
            // Every non-deleted row of the user, whatever its stressType, newest times first.
            const QString statement
                = selectFrom(tableName) + QStringLiteral(" userId = :userId AND  deleted = 0 order by times desc");
            qDebug().noquote() << statement + QStringLiteral("   ");
            QSqlQuery query(database);
            query.prepare(statement);
            query.bindValue(QStringLiteral(":userId"), userId);
            return queryList(query, list);
        });
    });
}

QPointer<Stress> StressDBService::isExistStressByNumber(int64_t startNumber, const QString& bookId,
                                                        const QString& userId, bool bookMark)
{
    // No catchAnyException wraps this lookup. When the query fails, `rows` stays empty and the key
    // reads as absent.
    QList<Stress*> rows;
    runOperation(QStringLiteral("StressDBService::isExistStressByNumber"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(selectFrom(tableName) + keyCondition());
        bindKey(query, startNumber, userId, bookId, bookMark);
        queryList(query, &rows);
    });
    if (rows.isEmpty()) {
        return QPointer<Stress>();
    }
    // The table has no unique key, so one key can match several rows. The first is handed to the
    // caller, who owns it (handleUploadResult() wraps it in a unique_ptr), and the rest are freed.
    // With no ORDER BY, which row comes first is left to the database.
    QPointer<Stress> first(rows.takeFirst());
    qDeleteAll(rows);
    return first;
}

bool StressDBService::isExistStressByNumber(const Stress& stress)
{
    QList<Stress*> rows;
    runOperation(QStringLiteral("StressDBService::isExistStressByNumber"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(selectFrom(tableName) + keyCondition());
        bindKey(query, stress);
        queryList(query, &rows);
    });
    // The matched records serve only to count and are freed at once.
    const bool exists = !rows.isEmpty();
    qDeleteAll(rows);
    return exists;
}

bool StressDBService::saveStress(const QList<QPointer<Stress>>& list)
{
    return runOperation(QStringLiteral("StressDBService::saveStress"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("StressDBService::saveStress error : "), [&] {
            // A plain insert with no lookup first. Saving a key that already has a row adds a
            // second row, which is why handleUploadResult() saves only keys it found without one.
            const QString statement = QStringLiteral("insert into ") + tableName + QString::fromLatin1(kInsertValues);
            return writeEach(
                database, list, "StressDBService::saveStress error : ",
                [&](QSqlQuery& query, const Stress& stress) {
                    if (!query.prepare(statement)) {
                        return false;
                    }
                    bindFields(query, stress);
                    bindKey(query, stress);
                    return true;
                },
                " StressDBService::saveStress h : ");
        });
    });
}

bool StressDBService::saveStress(Stress* stress)
{
    // Wraps the one record in a list, so it gets the same transaction and logging as a batch.
    return saveStress(QList<QPointer<Stress>> {QPointer<Stress>(stress)});
}

bool StressDBService::updateStress(const QList<QPointer<Stress>>& list)
{
    return updateRows(list, false);
}

bool StressDBService::updateStressUnlessChangedLater(const QList<QPointer<Stress>>& list)
{
    // Skips rows whose times is later than the record's. For example, a row at times 200 and a
    // record at 150 leave the row as it is. The result is still true, since the update ran and
    // simply matched nothing.
    return updateRows(list, true);
}

bool StressDBService::updateRows(const QList<QPointer<Stress>>& list, bool keepLaterChange)
{
    const QString operation = keepLaterChange ? QStringLiteral("StressDBService::updateStressUnlessChangedLater")
                                              : QStringLiteral("StressDBService::updateStress");
    return runOperation(operation, [&](QSqlDatabase& database) {
        return catchAnyException(operation + QStringLiteral(" error : "), [&] {
            // The key condition selects the row and the optional times test protects a later
            // change. Because kUpdateSet rewrites every other column, the row becomes the record.
            const QString statement = QStringLiteral("update ") + tableName + QString::fromLatin1(kUpdateSet)
                + QStringLiteral(" where") + keyCondition()
                + (keepLaterChange ? QStringLiteral(" AND times <= :notAfter") : QString());
            return writeEach(database, list,
                             keepLaterChange ? "StressDBService::updateStressUnlessChangedLater error : "
                                             : "updateStressListToLocal error : ",
                             [&](QSqlQuery& query, const Stress& stress) {
                                 if (!query.prepare(statement)) {
                                     return false;
                                 }
                                 bindFields(query, stress);
                                 bindKey(query, stress);
                                 if (keepLaterChange) {
                                     query.bindValue(QStringLiteral(":notAfter"), static_cast<qlonglong>(stress.times));
                                 }
                                 return true;
                             });
        });
    });
}

bool StressDBService::updateStress(Stress* stress)
{
    return updateStress(QList<QPointer<Stress>> {QPointer<Stress>(stress)});
}

bool StressDBService::saveOrUpdateStress(const Stress& stress)
{
    return runOperation(QStringLiteral("StressDBService::saveOrUpdateStress"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("StressDBService::saveOrUpdateStress error : "), [&] {
            // The update and the insert that may follow share one transaction, so the key gets
            // exactly one write or none.
            if (!database.transaction()) {
                qDebug().noquote() << "StressDBService::saveOrUpdateStress error : " + database.lastError().text();
                return false;
            }
            QSqlQuery update(database);
            update.prepare(QStringLiteral("update ") + tableName + QString::fromLatin1(kUpdateSet)
                           + QStringLiteral(" where") + keyCondition());
            bindFields(update, stress);
            bindKey(update, stress);
            bool ok = update.exec();
            // Zero rows affected means the key has no row yet, and the record is inserted instead.
            if (ok && update.numRowsAffected() == 0) {
                QSqlQuery insert(database);
                insert.prepare(QStringLiteral("insert into ") + tableName + QString::fromLatin1(kInsertValues));
                bindFields(insert, stress);
                bindKey(insert, stress);
                ok = insert.exec();
                if (!ok) {
                    logRowError("StressDBService::saveOrUpdateStress error : ", insert);
                }
            } else if (!ok) {
                logRowError("StressDBService::saveOrUpdateStress error : ", update);
            }
            // A failed statement or commit leaves the table as it was before the call.
            if (!ok || !database.commit()) {
                database.rollback();
                return false;
            }
            return true;
        });
    });
}

bool StressDBService::settlePush(const Stress& pushed, const Stress& answer)
{
    // Returns true only when the row of the key still held the pushed times and deleted flag and
    // took the answer.
    return runOperation(QStringLiteral("StressDBService::settlePush"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("StressDBService::settlePush error : "), [&] {
            if (!database.transaction()) {
                qDebug().noquote() << "StressDBService::settlePush error : " + database.lastError().text();
                return false;
            }
            const QString key = QStringLiteral(" where") + keyCondition();
            // The pushed change is still the row's when the row carries its stamp (a later change stamps anew).
            const QString unchanged = QStringLiteral(" AND times = :pushedTimes AND deleted = :pushedDeleted");
            QSqlQuery settle(database);
            // A deletion confirmed by the service removes only an unchanged row. A row changed
            // since stays and, with an answer id above 0, only learns the id.
            if (answer.deleted == 1) {
                settle.prepare(QStringLiteral("delete from ") + tableName + key + unchanged);
            } else if (answer.times > pushed.times) {
                // The service holds a later change than the one pushed: the row takes it whole.
                settle.prepare(
                    QStringLiteral("update ") + tableName
                    + QStringLiteral(" set stressId = :stressId, times = :times, upload = 1, deleted = 0,"
                                     " content = :content, commentcontent = :commentcontent, stressType = :stressType,"
                                     " dataType = :dataType, color = :color, background = :background,"
                                     " endNumber = :endNumber, ext2 = :ext2, ext3 = :ext3")
                    + (answer.catalogId > 0 ? QStringLiteral(", catalogId = :catalogId") : QString()) + key
                    + unchanged);
                settle.bindValue(QStringLiteral(":stressId"), static_cast<qlonglong>(answer.stressId));
                settle.bindValue(QStringLiteral(":times"), static_cast<qlonglong>(answer.times));
                settle.bindValue(QStringLiteral(":content"), text(answer.content));
                settle.bindValue(QStringLiteral(":commentcontent"), text(answer.commentcontent));
                settle.bindValue(QStringLiteral(":stressType"), answer.stressType);
                settle.bindValue(QStringLiteral(":dataType"), answer.dataType);
                settle.bindValue(QStringLiteral(":color"), text(answer.color));
                settle.bindValue(QStringLiteral(":background"), text(answer.background));
                settle.bindValue(QStringLiteral(":endNumber"),
                                 static_cast<qlonglong>(answer.endPosition.getCurrentNumber()));
                settle.bindValue(QStringLiteral(":ext2"), answer.ext2);
                settle.bindValue(QStringLiteral(":ext3"), answer.ext3);
                if (answer.catalogId > 0) {
                    settle.bindValue(QStringLiteral(":catalogId"), answer.catalogId);
                }
            } else {
                // The answer is not later than the push, so the row keeps its content and takes
                // only the id, the answer's times, upload 1 and deleted 0.
                settle.prepare(QStringLiteral("update ") + tableName
                               + QStringLiteral(" set stressId = :stressId, times = :times, upload = 1, deleted = 0")
                               + key + unchanged);
                settle.bindValue(QStringLiteral(":stressId"), static_cast<qlonglong>(answer.stressId));
                settle.bindValue(QStringLiteral(":times"), static_cast<qlonglong>(answer.times));
            }
            // The key and the stamp both come from the pushed record, which handleUploadResult()
            // builds with the answer's key fields.
            bindKey(settle, pushed);
            settle.bindValue(QStringLiteral(":pushedTimes"), static_cast<qlonglong>(pushed.times));
            settle.bindValue(QStringLiteral(":pushedDeleted"), pushed.deleted);
            bool ok = settle.exec();
            if (!ok) {
                logRowError("StressDBService::settlePush error : ", settle);
            }
            // A statement that ran but matched no row means the row changed, or vanished, after
            // the push.
            const bool settled = ok && settle.numRowsAffected() > 0;
            // The id-only update matches any row of the key. When the key has no row left it does
            // nothing and still counts as success.
            if (ok && !settled && answer.stressId > 0) {
                // Changed since: the row keeps its change but learns the service's id, so its own push names it.
                QSqlQuery id(database);
                id.prepare(QStringLiteral("update ") + tableName + QStringLiteral(" set stressId = :stressId") + key);
                id.bindValue(QStringLiteral(":stressId"), static_cast<qlonglong>(answer.stressId));
                bindKey(id, pushed);
                ok = id.exec();
                if (!ok) {
                    logRowError("StressDBService::settlePush error : ", id);
                }
            }
            // Even when the row was not settled, an id write that succeeded is committed and the
            // result is false.
            if (!ok || !database.commit()) {
                database.rollback();
                return false;
            }
            return settled;
        });
    });
}

bool StressDBService::deleteStress(const Stress& stress)
{
    return runOperation(QStringLiteral("StressDBService::deleteStress"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("StressDBService::deleteStress error : "), [&] {
            QSqlQuery query(database);
            query.prepare(QStringLiteral("delete from ") + tableName + QStringLiteral(" where") + keyCondition());
            bindKey(query, stress);
            // Removes every row of the key, duplicates included, and reports only whether the
            // statement ran.
            return query.exec();
        });
    });
}

bool StressDBService::deleteStressList(const QList<QPointer<Stress>>& list)
{
    return runOperation(QStringLiteral("StressDBService::deleteStressList"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("StressDBService::deleteStress error : "), [&] {
            // Each live record's own key is deleted in one transaction. Null entries are skipped,
            // and a failed row is logged while the others go on.
            const QString statement
                = QStringLiteral("delete from ") + tableName + QStringLiteral(" where") + keyCondition();
            return writeEach(database, list, "deleteStressList error : ", [&](QSqlQuery& query, const Stress& stress) {
                if (!query.prepare(statement)) {
                    return false;
                }
                bindKey(query, stress);
                return true;
            });
        });
    });
}
