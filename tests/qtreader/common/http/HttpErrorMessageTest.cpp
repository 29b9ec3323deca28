/*
 * Tests HttpErrorMessage. getErrorMessage turns a QNetworkReply error into JSON text: code 1001
 * for a refused connection, 1002 for a timeout, 1003 for the other errors listed, and {"code":
 * 1000} for NoError. makeErrorJson writes the code and the escaped message, then adds one space at
 * the end of the message.
 */
#include "qtreader/common/src/http/HttpErrorMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpErrorMessageTest, NetworkErrorsMapToTheirCodesAndMessages)
{
    // Some expected messages end in one space and others in two; makeErrorJson adds one, so the
    // second space comes from the name text passed to it.
    const struct
    {
        QNetworkReply::NetworkError error;
        const char* text;
    } cases[] = {
        {QNetworkReply::ConnectionRefusedError, R"({"code":1001, "msg":"ConnectionRefusedError "})"},
        {QNetworkReply::TimeoutError, R"({"code":1002, "msg":"TimeoutError "})"},
        {QNetworkReply::RemoteHostClosedError, R"({"code":1003, "msg":"RemoteHostClosedError "})"},
        {QNetworkReply::HostNotFoundError, R"({"code":1003, "msg":"HostNotFoundError "})"},
        {QNetworkReply::SslHandshakeFailedError, R"({"code":1003, "msg":"SslHandshakeFailedError  "})"},
        {QNetworkReply::UnknownNetworkError, R"({"code":1003, "msg":"UnknownNetworkError "})"},
        {QNetworkReply::ContentNotFoundError, R"({"code":1003, "msg":"ContentNotFoundError  "})"},
        {QNetworkReply::ProtocolFailure, R"({"code":1003, "msg":"ProtocolFailure  "})"},
        {QNetworkReply::OperationNotImplementedError, R"({"code":1003, "msg":"OperationNotImplementedError  "})"},
        {QNetworkReply::UnknownServerError, R"({"code":1003, "msg":"UnknownServerError  "})"},
        {QNetworkReply::NoError, R"({"code": 1000})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // fromLatin1 is enough because every expected text is ASCII.
        EXPECT_EQ(HttpErrorMessage::getErrorMessage(c.error), QString::fromLatin1(c.text));
    }
}

TEST(HttpErrorMessageTest, ErrorJsonKeepsItsLayoutAndStaysValidJson)
{
    // makeErrorJson adds one space: the message "ProtocolFailure " comes out as "ProtocolFailure
    // ".
    EXPECT_EQ(HttpErrorMessage::makeErrorJson(1003, QStringLiteral("ProtocolFailure ")),
              QStringLiteral(R"({"code":1003, "msg":"ProtocolFailure  "})"));
    // Quotes and the newline are escaped before the space is added, so "a \"b\"\n" comes out as a
    // \"b\"\n followed by one space.
    EXPECT_EQ(HttpErrorMessage::makeErrorJson(7, QStringLiteral("a \"b\"\n")),
              QStringLiteral(R"({"code":7, "msg":"a \"b\"\n "})"));
}

} // namespace
