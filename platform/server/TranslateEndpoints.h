#ifndef READCORE_PLATFORM_SERVER_TRANSLATEENDPOINTS_H
#define READCORE_PLATFORM_SERVER_TRANSLATEENDPOINTS_H

class LumivelServer;

// The translation web API of the stand-in server, with the request fields, signature rule and reply shape the
// reader's TranslateService speaks.
//
//   /api/trans/vip/translate  form POST of q, from ("auto" or a code), to, appid, salt and sign, where sign is
//                             MD5(appid + q + salt + secret) in lower-case hex (ServerConfig::translateAppId and
//                             translateSecret). Answers {"from", "to", "trans_result": [{"src", "dst", "src_tts",
//                             "dst_tts"[, "dict"]}, ...]}, one element per non-empty line of q. A single line that
//                             is one of the few words the stand-in knows (English: hello, good, do; Chinese: 你好,
//                             好, 一帆风顺) carries "dict": a JSON text {"lang": "1" English or "0" Chinese,
//                             "word_result": {...}}; any other text is "translated" as "[" + to + "] " + the line.
//                             Failures keep HTTP 200 and answer {"error_code", "error_msg"}: "54000" a field
//                             missing, "52003" unknown appid (also while the server has no credentials), "54001"
//                             wrong sign.
//   /api/trans/tts            GET with lan and text (the addresses in src_tts and dst_tts): a short generated
//                             sound (a WAV clip, "audio/wav"); 404 without a text, 405 for other methods.
//
// Nothing of a request is logged beyond what the server logs for every path (method, path and status).
void addTranslateEndpoints(LumivelServer& server);

#endif // READCORE_PLATFORM_SERVER_TRANSLATEENDPOINTS_H
