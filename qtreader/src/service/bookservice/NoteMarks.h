#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTEMARKS_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTEMARKS_H

#include <memory>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include "qtreader/src/service/text/Stress.h"

// The marks of the note service as they travel: a pushed mark is one JSON object written by hand, key by key, and
// a push sends an array of them; a reply's marks come back as objects with the service's id and update time.
// Free functions; any thread.

// "[" + stressToMarkJson of every live mark of `list`, in order, separated by "," + "]"; "[]" for none.
QString makeMarksJson(const QList<QPointer<Stress>>& list);

// One mark as pushed, exactly in this layout (texts escaped as JSON string contents, apostrophes as they are):
//   {"id" : -1,"content" : "x","extension" : "","startNumber" : 300000700003,"endNumber" : 300000700005,
//    "type" : 2,"dataType" : 1,"color" : "", "background" : "3", "deleted" : 0, "ext1" : "0","ext2" : "",
//    "ext3" : ""}
// (one line); "ext1" is the catalogId in decimal when it is 0 or more, else the ext1 text. A mark with a change time
// (times above 0) ends in `,"changeTime" : <times>` before the brace: the note service keeps the later change.
QString stressToMarkJson(const Stress& stress);

// A new record, owned by the caller, from a mark of a reply: "id", "startNumber", "endNumber", "updateTime" and
// "changeTime" (times: the change time, else the update time of a service that keeps none) as 64-bit numbers
// (numeric texts convert too; a number beyond 64 bits reads as 0, as a text that is no number does), "type", "dataType"
// and "deleted" as ints, "userID", "bookID", "extension" (commentcontent), "content", "color", "background", "ext2" and
// "ext3" as texts, and "ext1" as the catalogId (a numeric text converts; any other text gives 0). A missing key reads
// as 0 or the empty text; a JSON null leaves the field at its default. A translation mark (type 6) takes its
// pronunciations from ext2 and ext3.
QPointer<Stress> parseCloudStress(const QJsonObject& mark);

// New records, owned by the caller, from the marks of a reply (parseCloudStress), in reply order; entries that are
// no object and marks without a type (-1) are left out. A key (start, and bookmark or not) named twice gives one
// record: the later (greater times; on a tie the one coming later), at the place of the first.
std::vector<std::unique_ptr<Stress>> parseCloudMarks(const QJsonArray& marks);

// A new record with every field of `stress`; owned by the caller and belonging to the calling thread.
std::unique_ptr<Stress> copyOfStress(const Stress& stress);

// Gives `local` the state of a mark that the note service carries, from `received` (a mark of a reply that wins over
// it): kind, format, text, note, colours, end, contents entry (unless `received`'s is 0 or less), ext2 and ext3 with
// the pronunciations, service id (when above 0) and change time (times). What only this device keeps stays: the key
// (user, book, start), the mind-map places, ext1, upload and deleted.
void takeServiceState(Stress* local, const Stress& received);

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTEMARKS_H
