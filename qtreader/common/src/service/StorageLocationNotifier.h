#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_STORAGELOCATIONNOTIFIER_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_STORAGELOCATIONNOTIFIER_H

#include <QObject>
#include <QString>

// Tells whoever keeps paths below the storage location (the reader window, an open mind map) that the location
// has changed (AppConfigService::setStorageLocation, after a move of the shelf's files), so that they build their
// paths from the new one and never write into the old tree again.
//
// Thread-safety: instance() may be called from any thread; the object lives on the application's thread, where
// storageLocationChanged is emitted (the location is only set there). Connect receivers that live on that thread.
// Ownership: one process-wide object that is never destroyed.
class StorageLocationNotifier : public QObject
{
    Q_OBJECT
public:
    static StorageLocationNotifier* instance();

signals:
    // The storage location is now `location`; it was `previous` (both as they were set, without a final "/").
    void storageLocationChanged(QString previous, QString location);

private:
    StorageLocationNotifier() = default;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_STORAGELOCATIONNOTIFIER_H
