#ifndef READCORE_PLATFORM_SERVER_ACCOUNTENDPOINTS_H
#define READCORE_PLATFORM_SERVER_ACCOUNTENDPOINTS_H

#include <string>

class LumivelServer;

// The account endpoints of the stand-in server: login (password or verification code), registration, account
// edit, user information, daily sign-in, feedback, logout, WeChat login, temporary token and the verification
// text message.
//
// Accounts are keyed by phone number. Passwords are kept as PBKDF2-HMAC-SHA256 hashes with a random salt per
// account and ServerConfig::passwordIterations iterations (at least 600,000 by default), never in the clear; the
// account keeps the count its hash was made with, and a hash of another count (the 10,000 of older servers) is
// made again with the current one at the account's next successful password login.
//
// Sessions end when unused for ServerConfig::sessionIdleSeconds, at logout, and (all but the one making the
// change) when the account's password changes. A login (WeChat's too) or registration must carry a
// "commonData"."timestamp" within ServerConfig::requestWindowSeconds of the server's clock and a signature never
// seen before (915 else).
// Password logins are throttled per phone and per client address (916 while ServerConfig::loginFailuresPerAccount
// or loginFailuresPerAddress failures lie within loginFailureWindowSeconds; the right password is refused then
// too).
//
// A registration creates the account's category "defaultCategory". A verification code is 6 random digits, valid
// for ServerConfig::smsCodeLifetimeSeconds, used once, and void after five wrong tries; after
// ServerConfig::codeFailuresPerHour wrong codes for one phone within an hour no code of that phone is accepted
// until they are an hour old, however many new codes are sent. A code is never logged and never part of a reply:
// it is appended to the outbox file (ServerConfig::smsOutboxPath), the stand-in of the text message, as one line
//   <UTC time, ISO 8601>\t<country code>\t<phone>\t<code>\n
// where the country code is empty or digits after an optional "+" (at most 6; anything else answers 903).
// The SMS request needs a temporary token from "/api/token/v1/temp" in its "token" header; each temporary token
// sends one message. Unknown tokens answer 905 (LumivelServer::kStatusBadToken).
//
// The WeChat login exchanges a one-time code that the stand-in QR page's confirmation issued (WeChatEndpoints.h),
// once, for a login reply; every confirmation stands for the same WeChat user, whose account (nick name "WeChat
// user", no phone) is created on its first login.
//
// Codes of the account endpoints besides the server's own (901, 902, 905): 903 a parameter is missing or
// malformed, 910 the phone is registered already, 911 wrong phone or password, 912 wrong or expired verification
// code, 913 no account for that phone, 914 the WeChat code is unknown, used or expired, 915 a login or
// registration too far in time or sent before, 916 too many failed password logins, 917 more feedback from one
// client address within an hour than ServerConfig::feedbackPerAddressPerHour (feedback needs no login).
void addAccountEndpoints(LumivelServer& server);

// The newest code that the outbox file at `outboxPath` holds for `phone`; empty when it holds none (or cannot be
// read). For tests and for a person reading the stand-in's messages.
std::string latestOutboxCode(const std::string& outboxPath, const std::string& phone);

#endif // READCORE_PLATFORM_SERVER_ACCOUNTENDPOINTS_H
