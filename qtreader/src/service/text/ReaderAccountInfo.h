#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERACCOUNTINFO_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERACCOUNTINFO_H

#include <QString>

// Who reads the open book, as the highlight store and the note service need it: the user's id, nick name, the
// note service's application id (six digits) and key (32 hexadecimal characters), and the session token. The key
// and the token are secrets: never log or show them. A plain value; the reader window fills the nick name after construction.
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
    // The user's session token of the web service: the note service checks that it belongs to userId. A secret,
    // like the key; empty for the guest.
    QString token;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERACCOUNTINFO_H
