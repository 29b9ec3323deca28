#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_HTTPREQUEST_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_HTTPREQUEST_H

#include <QMap>
#include <QString>

// One HTTP POST as the request layer carries it from the caller to a pool thread.
//
// kind: 0 = JSON body ("application/json"); 1 and 3 = form body ("application/x-www-form-urlencoded"); any other
// value sends neither a content type nor a content length of its own.
// headers: sent as raw headers in ascending name order (QMap order), names and values as UTF-8.
// body: sent as its UTF-8 bytes.
// url: parsed tolerantly.
struct HttpRequest
{
    static constexpr int kJson = 0;
    static constexpr int kForm = 1;
    static constexpr int kFormAlso = 3;

    int kind = kJson;
    QMap<QString, QString> headers;
    QString body;
    QString url;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_HTTPREQUEST_H
