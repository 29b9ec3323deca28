/*
 * Maps a QNetworkReply error to a numeric code and a message, then formats both as the JSON error
 * text that failed requests and downloads report. Only refused connections and time-outs get codes
 * of their own; every other listed error keeps the failure code it starts with. Some messages go
 * through tr() and so follow the installed translation; the rest are fixed names ending in a
 * blank. Values outside the switch skip makeErrorJson and return a fixed text with no message.
 */
#include "qtreader/common/src/http/HttpErrorMessage.h"

#include "qtreader/common/src/service/JsonService.h"

QString HttpErrorMessage::getErrorMessage(QNetworkReply::NetworkError error)
{
    // The starting code is what every case that does not override it reports, so all listed errors
    // except refused and time-out give 1003.
    int code = kFailureCode;
    QString message;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        code = kRefusedCode;
        // tr() returns the source text when no translator provides one, so an untranslated refusal
        // gives {"code":1001, "msg":"ConnectionRefusedError "}.
        message = tr("ConnectionRefusedError");
        break;
    case QNetworkReply::TimeoutError:
        code = kTimeoutCode;
        message = tr("TimeoutError");
        break;
    case QNetworkReply::RemoteHostClosedError:
        message = tr("RemoteHostClosedError");
        break;
    case QNetworkReply::HostNotFoundError:
        message = tr("HostNotFoundError");
        break;
    case QNetworkReply::OperationCanceledError:
        message = tr("OperationCanceledError");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        // The literal already ends in a blank and makeErrorJson adds another, giving
        // "msg":"SslHandshakeFailedError  " with two blanks; translated messages get only one.
        message = QStringLiteral("SslHandshakeFailedError ");
        break;
    case QNetworkReply::TemporaryNetworkFailureError:
        message = tr("TemporaryNetworkFailureError");
        break;
    case QNetworkReply::NetworkSessionFailedError:
        message = tr("NetworkSessionFailedError");
        break;
    case QNetworkReply::BackgroundRequestNotAllowedError:
        message = QStringLiteral("BackgroundRequestNotAllowedError ");
        break;
    case QNetworkReply::TooManyRedirectsError:
        message = QStringLiteral("TooManyRedirectsError ");
        break;
    case QNetworkReply::InsecureRedirectError:
        message = QStringLiteral("InsecureRedirectError ");
        break;
    case QNetworkReply::UnknownNetworkError:
        message = tr("UnknownNetworkError");
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
        message = QStringLiteral("ProxyConnectionRefusedError ");
        break;
    case QNetworkReply::ProxyConnectionClosedError:
        message = QStringLiteral("ProxyConnectionClosedError ");
        break;
    case QNetworkReply::ProxyNotFoundError:
        message = QStringLiteral("ProxyNotFoundError ");
        break;
    case QNetworkReply::ProxyTimeoutError:
        message = QStringLiteral("ProxyTimeoutError ");
        break;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        message = QStringLiteral("ProxyAuthenticationRequiredError ");
        break;
    case QNetworkReply::UnknownProxyError:
        message = QStringLiteral("UnknownProxyError ");
        break;
    case QNetworkReply::ContentAccessDenied:
        message = QStringLiteral("ContentAccessDenied ");
        break;
    case QNetworkReply::ContentOperationNotPermittedError:
        message = QStringLiteral("ContentOperationNotPermittedError ");
        break;
    case QNetworkReply::ContentNotFoundError:
        message = QStringLiteral("ContentNotFoundError ");
        break;
    case QNetworkReply::AuthenticationRequiredError:
        message = QStringLiteral("AuthenticationRequiredError ");
        break;
    case QNetworkReply::ContentReSendError:
        message = QStringLiteral("ContentReSendError ");
        break;
    case QNetworkReply::ContentConflictError:
        message = QStringLiteral("ContentConflictError ");
        break;
    case QNetworkReply::ContentGoneError:
        message = QStringLiteral("ContentGoneError ");
        break;
    case QNetworkReply::UnknownContentError:
        message = QStringLiteral("UnknownContentError ");
        break;
    case QNetworkReply::ProtocolUnknownError:
        message = QStringLiteral("ProtocolUnknownError ");
        break;
    case QNetworkReply::ProtocolInvalidOperationError:
        message = QStringLiteral("ProtocolInvalidOperationError ");
        break;
    case QNetworkReply::ProtocolFailure:
        message = QStringLiteral("ProtocolFailure ");
        break;
    case QNetworkReply::InternalServerError:
        message = QStringLiteral("InternalServerError ");
        break;
    case QNetworkReply::OperationNotImplementedError:
        // Named after itself rather than borrowing the internal-server-error text, so the two stay apart.
        message = QStringLiteral("OperationNotImplementedError ");
        break;
    case QNetworkReply::ServiceUnavailableError:
        message = QStringLiteral("ServiceUnavailableError ");
        break;
    case QNetworkReply::UnknownServerError:
        message = QStringLiteral("UnknownServerError ");
        break;
    default:
        // Reached by NoError and by any value not named above. It returns before makeErrorJson, so
        // this text has a blank after the colon and no "msg" field, and it writes the value of
        // kOtherCode directly.
        return QStringLiteral("{\"code\": 1000}");
    }
    return makeErrorJson(code, message);
}

QString HttpErrorMessage::makeErrorJson(int code, const QString& message)
{
    // The message is escaped before the quotes are added, so a quote inside it cannot end the
    // string early. For example, code 1003 with message a"b gives {"code":1003, "msg":"a\"b "}.
    return QStringLiteral("{\"code\":") + QString::number(code) + QStringLiteral(", \"msg\":\"")
        + JsonService::escapeJsonText(message) + QStringLiteral(" \"}");
}
