#ifndef READCORE_VIDIVUVO_SERVICE_TYPEFACELOADERTHREAD_H
#define READCORE_VIDIVUVO_SERVICE_TYPEFACELOADERTHREAD_H

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QSharedPointer>
#include <QString>

class FileEntity;

// The background step of the typeface list: appends the user's font files (shelf items of file type 2) from the
// in-memory library to the given list, then emits success().
//
// Thread-safety: runs on a pool thread; the library's lock guards the reading. The list is shared with the
// service, so it stays valid even when the service is gone before the loader runs.
// Ownership: deleted by the pool after running; the entities in the list belong to the library.
class TypeFaceLoaderThread : public QObject, public QRunnable
{
    Q_OBJECT
public:
    TypeFaceLoaderThread(const QString& userId, QSharedPointer<QList<FileEntity*>> fontFiles);

    void run() override;

signals:
    void success();

private:
    QString userId;
    QSharedPointer<QList<FileEntity*>> fontFiles;
};

#endif // READCORE_VIDIVUVO_SERVICE_TYPEFACELOADERTHREAD_H
