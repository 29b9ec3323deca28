#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_HTTPERRORMESSAGE_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_HTTPERRORMESSAGE_H

#include <QNetworkReply>
#include <QObject>
#include <QString>

// Turns a transport failure into the small JSON error text that travels to ResultListener::onFail.
//
// Codes: 1001 connection refused, 1002 time-out, 1003 every other known network error, 1000 anything else (then
// without a message). Messages of the common errors are translated in the context "HttpErrorMessage"; the others
// are the error's name followed by one blank.
// Thread-safety: stateless; usable from any thread (translation lookups are thread-safe).
class HttpErrorMessage : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOtherCode = 1000;
    static constexpr int kRefusedCode = 1001;
    static constexpr int kTimeoutCode = 1002;
    static constexpr int kFailureCode = 1003;

    // The error text of `error`: makeErrorJson(code, message) for the errors in the table, `{"code": 1000}`
    // (exactly so) for any other value.
    static QString getErrorMessage(QNetworkReply::NetworkError error);

    // {"code":<code>, "msg":"<message> "}: no blank after the first colon, one blank after the comma, and one blank
    // always added at the end of the message. The message is written as JSON string content (quotes, backslashes
    // and control characters escaped).
    static QString makeErrorJson(int code, const QString& message);
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_HTTPERRORMESSAGE_H
