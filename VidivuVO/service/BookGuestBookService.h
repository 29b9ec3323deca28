#ifndef READCORE_VIDIVUVO_SERVICE_BOOKGUESTBOOKSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKGUESTBOOKSERVICE_H

#include <QObject>
#include <QString>

// The context of one change of the guest's library (adding, loading, deleting books): it collects the message
// that names the files that could not be added. Made on the stack for one operation.
// Thread-safety: one thread at a time.
class BookGuestBookService : public QObject
{
    Q_OBJECT
public:
    explicit BookGuestBookService(QObject* parent = nullptr)
        : QObject(parent)
    { }

    // Empty until a file could not be added; then the list of such files.
    QString message;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKGUESTBOOKSERVICE_H
