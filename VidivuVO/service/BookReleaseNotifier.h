#ifndef READCORE_VIDIVUVO_SERVICE_BOOKRELEASENOTIFIER_H
#define READCORE_VIDIVUVO_SERVICE_BOOKRELEASENOTIFIER_H

#include <QList>
#include <QObject>

class FileEntity;

// Tells the holders of books outside the in-memory library (the recent-reading list, the shelf's items and
// views, the reader window's tabs) that books are about to be deleted, so that they let go of them first. A
// background task that takes books out of the library hands them to releaseBooks() (Library.h); on the interface
// thread booksLeaving is emitted and then the books are deleted. The library's own deleting functions on the
// interface thread (a change of user, a login, a deleted category, the guest's delete) emit it directly.
//
// Thread-safety: instance() may be called from any thread; the object lives on the application's thread, where
// booksLeaving is emitted. Connect receivers that live on that thread (they are called directly).
// Ownership: one process-wide object that is never destroyed.
class BookReleaseNotifier : public QObject
{
    Q_OBJECT
public:
    static BookReleaseNotifier* instance();

signals:
    // The books have left every library collection and are deleted as soon as the receivers return. A receiver
    // may still read them (under libraryMutex) and must drop every pointer to them.
    void booksLeaving(QList<FileEntity*> books);

private:
    BookReleaseNotifier() = default;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKRELEASENOTIFIER_H
