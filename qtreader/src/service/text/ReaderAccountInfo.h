#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERACCOUNTINFO_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERACCOUNTINFO_H

#include <QString>

// Who reads the open book, as the highlight store and the note service need it: the user's id, nick name, and
// the note service's application id (six digits) and key (32 hexadecimal characters). The key is a secret:
// never log or show it. A plain value; the reader window fills the nick name after construction.
struct ReaderAccountInfo
{
    ReaderAccountInfo(const QString& user, const QString& applicationId, const QString& applicationKey)
        : userId(user)
        , appId(applicationId)
        , appKey(applicationKey)
    { }

    QString userId;
    QString nickName;
    QString appId;
    QString appKey;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERACCOUNTINFO_H
