#ifndef READCORE_PLATFORM_SERVER_WECHATENDPOINTS_H
#define READCORE_PLATFORM_SERVER_WECHATENDPOINTS_H

#include <string>

class LumivelServer;
class ServerDatabase;

// The stand-in of WeChat's open platform, so that the QR-code login runs on one machine. Plain endpoints (GET):
//
//   "/connect/qrconnect?appid=&redirect_uri=&response_type=code&scope=snsapi_login&state="
//       The login page: a QR code and a "Confirm login" link that stands in for the phone. The application id must
//       be ServerConfig::weChatAppId, response_type "code" and scope "snsapi_login"; redirect_uri must be an http
//       or https address on this machine (127.0.0.1, localhost or ::1), the one domain registered for the stand-in
//       application; state is passed back as it came (at most 128 characters). A page that breaks a rule answers
//       400 with a short error page. Each page gets a random ticket, valid for
//       ServerConfig::weChatCodeLifetimeSeconds and good for one confirmation.
//   "/connect/confirm?ticket="
//       The scan confirmed: 302 to redirect_uri with "code" (a random one-time code) and "state" added to its query
//       (before any fragment). An unknown, used or expired ticket answers 410.
//   "/wxLoginCallback"
//       The default redirect target: a page that says the login is under way.
//
// Codes, tickets and states travel only in addresses and are never logged (the server logs paths only).
void addWeChatEndpoints(LumivelServer& server);

// Uses up `code` when a confirmation issued it and it has not expired; true then. A code counts once.
bool takeWeChatCode(ServerDatabase& database, const std::string& code);

#endif // READCORE_PLATFORM_SERVER_WECHATENDPOINTS_H
