/*
 * Simulates a QR-code login in three steps. /connect/qrconnect checks the application id, response
 * type, scope, a local redirect address and the state's length. It stores a random one-use ticket
 * with the redirect and state in weChatPage, and shows a QR code and link for /connect/confirm.
 * Confirming deletes that row and stores a random code in weChatCode, then redirects to the saved
 * address with code and state. takeWeChatCode later consumes the code once. Tickets and codes
 * share one lifetime, and each step first purges the expired rows of its table.
 */
#include "platform/server/WeChatEndpoints.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <qrencode.h>
#include <vector>

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerDatabase.h"

namespace {

const char* const kHtmlType = "text/html;charset=UTF-8";
const std::size_t kMaxStateLength = 128;

std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// 128 random bits as 32 lower-case hex digits.
std::string randomHex()
{
    // Four 32-bit words give 16 bytes, which toHex turns into 32 digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), static_cast<int>(sizeof(words))).toHex().toStdString();
}

// The first value of `key` in the query; empty when absent.
std::string paramOf(const PlainRequest& request, const char* key)
{
    // Absent and empty parameters look the same to callers.
    const auto it = request.params.find(key);
    return it == request.params.end() ? std::string() : it->second;
}

// Percent-encodes every character outside the unreserved set first, so that the query keeps "&", "=", "#" and "+"
// of the value as data.
void addEncodedItem(QUrlQuery* query, const QString& key, const std::string& value)
{
    query->addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value))));
}

// The redirect targets the stand-in application may name: http or https on this machine.
bool isRegisteredRedirect(const QUrl& url)
{
    const QString scheme = url.scheme();
    const QString host = url.host();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

const char* const kPageStyle = "html,body{margin:0;height:100%;background:#333333;color:#ffffff;"
                               "font-family:'Noto Sans','DejaVu Sans',sans-serif;}"
                               ".page{display:flex;flex-direction:column;align-items:center;padding-top:30px;}"
                               "h1{font-size:20px;font-weight:normal;margin:0 0 22px;letter-spacing:1px;}"
                               ".qr{background:#ffffff;padding:12px;border-radius:4px;}"
                               ".qr svg{display:block;width:200px;height:200px;}"
                               "p{font-size:13px;color:#b8b8b8;margin:18px 0 0;}"
                               "a.confirm{margin-top:22px;padding:9px 34px;background:#07c160;color:#ffffff;"
                               "border-radius:4px;text-decoration:none;font-size:14px;}"
                               "a.confirm:hover{background:#06ad56;}";

std::string pageOf(const std::string& title, const std::string& body)
{
    // Title and body are inserted as raw HTML.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title><style>" + kPageStyle
        + "</style></head><body><div class=\"page\">" + body + "</div></body></html>";
}

PlainReply htmlReply(int status, const std::string& title, const std::string& body)
{
    PlainReply reply;
    reply.httpStatus = status;
    reply.contentType = kHtmlType;
    reply.body = pageOf(title, body);
    return reply;
}

PlainReply errorPage(int status, const std::string& message)
{
    return htmlReply(status, "WeChat login", "<h1>WeChat login</h1><p>" + message + "</p>");
}

// The QR code of `text` as an SVG picture: one path of dark modules on a transparent ground. Empty when the
// text cannot be encoded.
std::string qrSvgOf(const std::string& text)
{
    // Version 0 picks the smallest symbol that fits, at error-correction level M, in 8-bit mode,
    // case-sensitive. The unique_ptr frees the code on every return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code) {
        return std::string();
    }
    const int width = code->width;
    std::string path;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // The lowest bit of each module byte marks a dark module. Each one becomes a closed
            // one-unit square in the single path.
            if ((code->data[y * width + x] & 1) != 0) {
                path += "M" + std::to_string(x) + " " + std::to_string(y) + "h1v1h-1z";
            }
        }
    }
    // The viewBox spans the module count, such as 0 0 21 21 for version 1, and the page's CSS
    // scales it to 200 px.
    const std::string size = std::to_string(width);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + size + " " + size
        + "\" shape-rendering=\"crispEdges\"><path fill=\"#111111\" d=\"" + path + "\"/></svg>";
}

} // namespace

bool takeWeChatCode(ServerDatabase& database, const std::string& code)
{
    // The purge's result is ignored, so a failed purge still lets a valid code through.
    std::vector<SqlRow> rows;
    const std::int64_t now = nowMilliseconds();
    static_cast<void>(database.run("DELETE FROM weChatCode WHERE expires <= ?", {now}));
    // Deleting with RETURNING makes each code good once: a second call with the same code finds no
    // row. An empty code is refused without the second query.
    return !code.empty()
        && database.run("DELETE FROM weChatCode WHERE code = ? AND expires > ? RETURNING code", {code, now}, &rows)
        && !rows.empty();
}

void addWeChatEndpoints(LumivelServer& server)
{
    LumivelServer* const self = &server;
    // Copied when the endpoints are registered, so later configuration changes do not affect them.
    const std::string appId = server.config().weChatAppId;
    // Converted to 64 bits before multiplying. For example, 300 seconds gives 300000 ms.
    const std::int64_t lifetime = static_cast<std::int64_t>(server.config().weChatCodeLifetimeSeconds) * 1000;

    server.addPlainEndpoint("/connect/qrconnect", [self, appId, lifetime](const PlainRequest& request) {
        // The application id is checked first, so a foreign appid is refused before any other
        // field is looked at.
        if (paramOf(request, "appid") != appId) {
            return errorPage(400, "This application is not registered.");
        }
        if (paramOf(request, "response_type") != "code" || paramOf(request, "scope") != "snsapi_login") {
            return errorPage(400, "The login request is malformed.");
        }
        const std::string redirect = paramOf(request, "redirect_uri");
        const std::string state = paramOf(request, "state");
        // StrictMode makes a malformed address invalid, which isRegisteredRedirect then refuses.
        if (!isRegisteredRedirect(QUrl(QString::fromStdString(redirect), QUrl::StrictMode))) {
            return errorPage(400, "The redirect address is not registered for this application.");
        }
        if (state.size() > kMaxStateLength) {
            return errorPage(400, "The login request is malformed.");
        }
        const std::string ticket = randomHex();
        ServerDatabase& database = self->database();
        const std::int64_t now = nowMilliseconds();
        // Expired pages are purged before each insert, which keeps the table from growing with
        // unconfirmed tickets.
        static_cast<void>(database.run("DELETE FROM weChatPage WHERE expires <= ?", {now}));
        if (!database.run("INSERT INTO weChatPage (ticket, redirectUri, state, expires) VALUES (?, ?, ?, ?)",
                          {ticket, redirect, state, now + lifetime})) {
            return errorPage(500, "The login page could not be prepared.");
        }
        // The QR code holds the absolute address, while the link stays relative to the page's own
        // host.
        const std::string confirm = "/connect/confirm?ticket=" + ticket;
        return htmlReply(200, "WeChat login",
                         "<h1>WeChat login</h1><div class=\"qr\">" + qrSvgOf(self->baseUrl() + confirm)
                             + "</div><p>Scan the QR code with WeChat to log in</p>"
                               "<a id=\"confirm\" class=\"confirm\" href=\""
                             + confirm + "\">Confirm login</a>");
    });

    server.addPlainEndpoint("/connect/confirm", [self, lifetime](const PlainRequest& request) {
        const std::string ticket = paramOf(request, "ticket");
        ServerDatabase& database = self->database();
        std::vector<SqlRow> rows;
        const std::int64_t now = nowMilliseconds();
        // Taking the page's row makes its ticket good for one confirmation only.
        if (ticket.empty()
            || !database.run("DELETE FROM weChatPage WHERE ticket = ? AND expires > ? RETURNING redirectUri, state",
                             {ticket, now}, &rows)
            || rows.empty() || rows.front().size() != 2) {
            return errorPage(410, "This QR code has expired or was used. Open the login page again.");
        }
        const std::string code = randomHex();
        // The code gets the same lifetime as the page and must be taken by takeWeChatCode before
        // it expires.
        if (!database.run("INSERT INTO weChatCode (code, expires) VALUES (?, ?)", {code, now + lifetime})) {
            return errorPage(500, "The login could not be confirmed.");
        }
        // The stored address passed isRegisteredRedirect when the page was made. QUrlQuery starts
        // from its existing query, so code and state are appended to any items it already had.
        QUrl target(QString::fromStdString(sqlText(rows.front()[0])), QUrl::StrictMode);
        QUrlQuery query(target);
        addEncodedItem(&query, QStringLiteral("code"), code);
        addEncodedItem(&query, QStringLiteral("state"), sqlText(rows.front()[1]));
        target.setQuery(query);
        PlainReply reply = htmlReply(302, "WeChat login", "<h1>WeChat login</h1><p>Login confirmed.</p>");
        // The 302 status plus Location makes the browser follow to the application. The body is
        // only shown if it does not.
        reply.headers.emplace("Location", target.toString(QUrl::FullyEncoded).toStdString());
        return reply;
    });

    server.addPlainEndpoint("/wxLoginCallback", [](const PlainRequest&) {
        // Answers the same page for any request; the code and state in its query are not read
        // here.
        return htmlReply(200, "WeChat login", "<h1>WeChat login</h1><p>Logging in&hellip;</p>");
    });
}
