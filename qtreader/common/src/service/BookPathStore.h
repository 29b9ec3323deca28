#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_BOOKPATHSTORE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_BOOKPATHSTORE_H

#include <QList>
#include <QString>

class FileEntity;

// The two operations of the library's book table that the settings load needs to make stored book paths
// relative to the storage location. The book table class of the library implements it; the settings layer
// sits below the library and therefore reaches the table only through this interface.
//
// Thread-safety and ownership: as the implementing table class documents.
class BookPathStore
{
public:
    virtual ~BookPathStore() = default;

    // A new list, owned by the caller together with its new entities, one per stored book of every user;
    // an empty list when the table cannot be read.
    virtual QList<FileEntity*>* loadAllBooks() = 0;

    // Writes the entity's stored fields into the row with its bookId and `userId`; failures are logged by the
    // implementation and not reported.
    virtual void updateBookByUserId(FileEntity* book, const QString& userId) = 0;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_BOOKPATHSTORE_H
