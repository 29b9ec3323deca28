#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTECLOCK_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTECLOCK_H

#include <QJsonValue>
#include <QtGlobal>

// The clock that stamps the changes of marks, in the note service's time. The note service keeps the later change
// of a mark, so two devices must stamp on one clock: this device keeps the offset between its own clock and the
// service's, measured from the service's replies ("serverTime"), and stamps with its clock plus that offset. The
// offset is kept in the reader database per note service (NoteClockDBService), so a new start of the program stamps
// with the offset of its last run until a reply measures it again. A device that has never had a reply from the
// configured service stamps with its own clock. Times are milliseconds since 1970.
//
// Process-wide; thread-safe (replies arrive on pool threads, changes are stamped on the interface thread).
class NoteClock
{
public:
    NoteClock() = delete;

    // The note service's time as far as this device knows it.
    static qint64 now();
    // The stamp of a new change of a mark whose last known stamp is `previous`: now(), but never below
    // previous + 1, so the change is later than every state of the mark this device has seen (at the largest time,
    // that time itself).
    static qint64 stampAfter(qint64 previous);
    // A reply of the note service carried its time `serverTime` (a JSON number of ms; anything else is ignored):
    // the offset becomes serverTime minus this device's clock now, and is kept for the configured note service.
    static void observeServerTime(const QJsonValue& serverTime);

    // Test seam: this device's own clock (null: the system clock), and forgetting the offset as a new start of the
    // program does (the kept one is read again when next needed).
    static void setDeviceClockForTest(qint64 (*clock)());
    static void resetForTest();
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTECLOCK_H
