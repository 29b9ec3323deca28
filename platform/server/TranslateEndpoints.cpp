/*
 * Serves the translation form API and the sound clip its answers link to. translate decodes the
 * form body with parseForm and checks that every field is present. It then checks that appid
 * matches the configured one and that sign equals the lower-case hex MD5 of appid + q + salt +
 * secret. It builds one trans_result element per non-empty line of q. Only a q of exactly one line
 * that knownWord finds in kKnownWords gets a real translation and a dict entry; other lines come
 * back with the target code in brackets. Each element links both texts to the tts path, which
 * answers every text with the same generated WAV clip.
 */
#include "platform/server/TranslateEndpoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/server/LumivelServer.h"

namespace {

// ttsUrl also builds src_tts and dst_tts from kTtsPath, so changing it moves both the route and
// the links in every answer.
const char* const kTranslatePath = "/api/trans/vip/translate";
const char* const kTtsPath = "/api/trans/tts";
// A translation request is a few paragraphs at most: its form body (q percent-encoded) takes no more than this.
const std::size_t kMaxTranslateBody = 256u * 1024u;

using Form = std::map<std::string, std::string>;

// A word the stand-in knows: its translation into English and into Chinese, and the dictionary entry the API
// attaches (the "word_result" object).
struct KnownWord
{
    // Matched by knownWord against the trimmed, lower-cased request text, so English entries must
    // be written in lower case.
    const char* word;
    const char* lang; // "1" English word, "0" Chinese word
    const char* english;
    const char* chinese;
    // JSON text of the word_result object, parsed again for each reply; a malformed entry would
    // come out as an empty object, because QJsonDocument::fromJson then yields a null document.
    const char* wordResult;
};

// Searched in order by knownWord. English and Chinese entries pair up, such as hello and 你好, so a
// word gets a translation whichever way it is asked.
const KnownWord kKnownWords[] = {
    {"hello", "1", "hello", "你好", R"({
        "simple_means": {
            "word_name": "hello", "from": "kingsoft", "word_means": ["喂", "你好", "哈罗"],
            "exchange": {"word_pl": ["hellos"], "word_third": [], "word_past": [], "word_done": [], "word_ing": [],
                         "word_er": [], "word_est": []},
            "tags": {"core": ["高考", "考研"], "other": []},
            "symbols": [{"ph_em": "həˈləʊ", "ph_am": "həˈloʊ",
                         "parts": [{"part": "int.", "means": ["喂", "你好", "哈罗"]},
                                   {"part": "n.", "means": ["“喂”的招呼声或问候声"]}]}]},
        "edict": {"word": "hello", "item": [
            {"pos": "noun", "tr_group": [{"tr": ["an expression of greeting"],
                                          "example": ["every morning they exchanged polite hellos"],
                                          "similar_word": ["hullo", "hi", "howdy"]}]}]}})"},
    {"good", "1", "good", "好", R"({
        "simple_means": {
            "word_name": "good", "from": "kingsoft", "word_means": ["好的", "优秀的", "有益的"],
            "exchange": {"word_er": ["better"], "word_est": ["best"]},
            "tags": {"core": ["高考"], "other": []},
            "symbols": [{"ph_em": "ɡʊd", "ph_am": "ɡʊd",
                         "parts": [{"part": "adj.", "means": ["好的", "优秀的", "有益的"]},
                                   {"part": "n.", "means": ["好处", "善行"]}]}]},
        "edict": {"word": "good", "item": [
            {"pos": "adj", "tr_group": [
                {"tr": ["having desirable or positive qualities"], "example": ["a good report card"],
                 "similar_word": ["fine", "nice"]},
                {"tr": ["morally admirable"], "example": ["a good person"], "similar_word": []}]},
            {"pos": "noun", "tr_group": [
                {"tr": ["benefit"], "example": ["for your own good"], "similar_word": ["welfare"]}]}]}})"},
    {"do", "1", "do", "做", R"({
        "simple_means": {
            "word_name": "do", "from": "kingsoft", "word_means": ["做", "干", "办"],
            "exchange": {"word_third": ["does"], "word_done": ["done"], "word_past": ["did"], "word_ing": ["doing"],
                         "word_pl": ["dos", "do's"]},
            "symbols": [{"ph_em": "duː", "ph_am": "du", "parts": [{"part": "v.", "means": ["做", "干", "办"]}]}]},
        "edict": {"word": "do", "item": [
            {"pos": "verb", "tr_group": [{"tr": ["engage in"], "example": ["do research", "do nothing"],
                                          "similar_word": ["make", "perform"]}]}]}})"},
    {"你好", "0", "hello", "你好", R"({
        "zdict": {
            "simple": {"means": [{"pinyin": "nǐ hǎo", "exp": [{"des": [
                {"main": "敬辞，用于打招呼", "sub": "你好！欢迎光临。"},
                {"main": "问候语", "sub": ""}]}]}]},
            "detail": {"means": [{"pinyin": "nǐ hǎo", "exp": [{"des": [
                {"main": "招呼用语，表示问候", "sub": "老师，你好。"}]}]}]}},
        "simple_means": {"word_name": "你好", "from": "zici", "word_means": ["hello", "hi"]}})"},
    {"好", "0", "good", "好", R"({
        "zdict": {
            "simple": {"means": [{"pinyin": "hǎo", "exp": [{"des": [
                {"main": "优点多的；使人满意的", "sub": "好人。好东西。"},
                {"main": "goodness", "sub": ""}]}]}]},
            "detail": {"means": [{"pinyin": "hǎo", "exp": [{"des": [
                {"main": "美，善，优点多的", "sub": "好汉。好歹。"}]}]}]}}})"},
    // A Chinese word whose entry has a pinyin and no explanations.
    {"谢谢", "0", "thanks", "谢谢", R"({
        "zdict": {"simple": {"means": [{"pinyin": "xiè xie", "exp": []}]}}})"},
    {"一帆风顺", "0", "smooth sailing", "一帆风顺", R"({
        "zdict": {
            "simple": {
                "chenyu": {"from ": "唐·孟郊《送崔爽之湖南》", "grammer": "主谓式；作谓语、宾语、定语；含褒义",
                           "pinyin": "yī fān fēng shùn", "explain": "船挂着满帆顺风行驶。比喻非常顺利，没有任何阻碍。",
                           "example": "祝你一帆风顺。", "synonyms": "一路顺风", "antonym": "一波三折"},
                "means": [{"pinyin": "yī fān fēng shùn", "exp": [{"des": [
                    {"main": "比喻非常顺利，没有任何阻碍", "sub": "祝你一帆风顺。"}]}]}]}}})"},
};

// Serializes the object compactly into the body; status and content type stay at PlainReply's
// defaults.
PlainReply json(const QJsonObject& body)
{
    PlainReply reply;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    return reply;
}

// API errors are ordinary JSON bodies built by json, so they carry the same HTTP status as a
// success and the client must read error_code. Code and message must be Latin-1 text.
PlainReply errorReply(const char* code, const char* message)
{
    return json(
        {{QStringLiteral("error_code"), QLatin1String(code)}, {QStringLiteral("error_msg"), QLatin1String(message)}});
}

// A form body "key=value&..." with percent-encoded values ("+" is a blank).
Form parseForm(const std::string& body)
{
    Form form;
    for (QByteArray pair : QByteArray::fromStdString(body).split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // "+" is turned into a blank before percent-decoding, so a literal plus sent as %2B
        // survives: "a+b%2Bc" decodes to "a b+c".
        pair.replace('+', ' ');
        const int equals = pair.indexOf('=');
        // A pair without "=" becomes a key with an empty value, which field and translate treat
        // like a missing one.
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // A key that appears twice keeps its last value.
        form[QByteArray::fromPercentEncoding(key).toStdString()] = QByteArray::fromPercentEncoding(value).toStdString();
    }
    return form;
}

std::string field(const Form& form, const char* key)
{
    const auto found = form.find(key);
    // Absent keys yield an empty string, which callers take to mean the field is missing.
    return found == form.end() ? std::string() : found->second;
}

// Compares without an early exit, so the time taken tells nothing about how much of a signature was right.
bool sameText(const std::string& a, const std::string& b)
{
    // Texts of different lengths fail at once. Otherwise every byte pair is XORed into difference,
    // so any mismatch leaves it non-zero.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // CJK Unified Ideographs (U+4E00–U+9FFF) and Extension A (U+3400–U+4DBF). One such
        // character anywhere makes the whole text count as Chinese. Characters outside the BMP
        // arrive as surrogate pairs and never match.
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF)) {
            return true;
        }
    }
    return false;
}

const KnownWord* knownWord(const QString& text)
{
    // Lower-casing lets "Hello" find "hello" and leaves Chinese unchanged. The returned pointer
    // refers into the static table.
    const QString word = text.trimmed().toLower();
    for (const KnownWord& known : kKnownWords) {
        if (word == QString::fromUtf8(known.word)) {
            return &known;
        }
    }
    return nullptr;
}

QString ttsUrl(const std::string& baseUrl, const QString& language, const QString& text)
{
    // Only the text is percent-encoded, so a line such as "a&b" arrives as one text parameter:
    // "?lan=en&text=a%26b&spd=3&source=web". The language code is inserted as given.
    return QString::fromStdString(baseUrl) + QLatin1String(kTtsPath) + QStringLiteral("?lan=") + language
        + QStringLiteral("&text=") + QString::fromLatin1(QUrl::toPercentEncoding(text))
        + QStringLiteral("&spd=3&source=web");
}

PlainReply translate(const LumivelServer& server, const PlainRequest& request)
{
    const Form form = parseForm(request.body);
    const std::string q = field(form, "q");
    const std::string appId = field(form, "appid");
    const std::string salt = field(form, "salt");
    const std::string sign = field(form, "sign");
    const std::string to = field(form, "to");
    // "from" must be present, but its value is not used. The reply's from is detected from q
    // below.
    if (q.empty() || appId.empty() || salt.empty() || sign.empty() || to.empty() || field(form, "from").empty()) {
        return errorReply("54000", "PARAM_FROM_TO_OR_Q_EMPTY");
    }
    const ServerConfig& config = server.config();
    // The appid is checked before the sign, so a wrong appid answers 52003 whatever sign it
    // carries. Without configured credentials, every complete request fails here.
    if (config.translateAppId.empty() || config.translateSecret.empty() || !sameText(appId, config.translateAppId)) {
        return errorReply("52003", "UNAUTHORIZED USER");
    }
    // The hex digest is lower-case, so a sign sent in upper case fails. For example, appid "a", q
    // "hi", salt "1" and secret "s" hash the text "ahi1s".
    const std::string expected
        = QCryptographicHash::hash(QByteArray::fromStdString(appId + q + salt + config.translateSecret),
                                   QCryptographicHash::Md5)
              .toHex()
              .toStdString();
    if (!sameText(sign, expected)) {
        return errorReply("54001", "Invalid Sign");
    }

    const QString text = QString::fromStdString(q);
    const QString target = QString::fromStdString(to);
    // The reply reports the detected language, "zh" or "en", not the requested one.
    const QString from = hasChinese(text) ? QStringLiteral("zh") : QStringLiteral("en");
    // Blank lines are dropped, so "a\n\nb" gives two elements. A q of only newlines passes the
    // empty check and answers an empty trans_result.
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A dictionary entry is given only when the text is a single line. The same word inside a
    // longer text is bracket-translated like any other line.
    const KnownWord* known = lines.size() == 1 ? knownWord(lines.first()) : nullptr;
    QJsonArray results;
    for (const QString& line : lines) {
        QJsonObject element;
        // Default rendering: target "de" and line "Haus" give "[de] Haus".
        QString dst = QLatin1Char('[') + target + QStringLiteral("] ") + line;
        if (known != nullptr) {
            // Only target "zh" picks the Chinese column; any other code gets the English one. So
            // "你好" to "en" gives "hello", and "hello" to "fr" also gives "hello".
            dst = QString::fromUtf8(target == QLatin1String("zh") ? known->chinese : known->english);
            const QJsonObject dict {
                {QStringLiteral("lang"), QLatin1String(known->lang)},
                {QStringLiteral("from"), QStringLiteral("stand-in")},
                {QStringLiteral("word_result"), QJsonDocument::fromJson(QByteArray(known->wordResult)).object()},
            };
            // dict is stored as a compact JSON string, not a nested object, so a client must parse
            // it a second time.
            element.insert(QStringLiteral("dict"),
                           QString::fromUtf8(QJsonDocument(dict).toJson(QJsonDocument::Compact)));
        }
        element.insert(QStringLiteral("src"), line);
        element.insert(QStringLiteral("dst"), dst);
        element.insert(QStringLiteral("src_tts"), ttsUrl(server.baseUrl(), from, line));
        // The dst_tts link uses the target code as lan and the translated text.
        element.insert(QStringLiteral("dst_tts"), ttsUrl(server.baseUrl(), target, dst));
        results.append(element);
    }
    return json(
        {{QStringLiteral("from"), from}, {QStringLiteral("to"), target}, {QStringLiteral("trans_result"), results}});
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes)
{
    // Lowest byte first: 0x1234 with two bytes appends 0x34 then 0x12.
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A 0.3 s chime (two short notes) as a 16-bit mono PCM WAV file: enough to hear that a pronunciation played.
const std::string& chimeWav()
{
    // Built once, on the first call, by the initializer of a function-local static, then returned
    // by reference to every caller.
    static const std::string wav = [] {
        const std::uint32_t rate = 16000;
        // 16000 × 3 / 10 = 4800 samples: 2400 at 660 Hz, then 2400 at 880 Hz.
        const std::uint32_t samples = rate * 3 / 10;
        const double pi = 3.14159265358979323846;
        std::string pcm;
        pcm.reserve(samples * 2);
        for (std::uint32_t i = 0; i < samples; ++i) {
            const double frequency = i < samples / 2 ? 660.0 : 880.0;
            // Fade each note in and out over 10 ms so that it starts and ends without a click.
            const std::uint32_t inNote = i % (samples / 2);
            // The fade is the distance to the nearer edge of the note, divided by 160 samples (10
            // ms). At inNote 80 it is 0.5; from 160 to 2240 it is 1.
            const double fade = std::min(1.0, std::min(inNote, samples / 2 - inNote) / (rate / 100.0));
            // The peak amplitude of 0.4 gives samples of about ±13107.
            const double value = 0.4 * fade * std::sin(2.0 * pi * frequency * i / rate);
            // Casting through int16 keeps the two's-complement bits of negative samples before
            // they are written as two bytes.
            appendLittleEndian(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767.0)), 2);
        }
        std::string out = "RIFF";
        // The RIFF size counts everything after these eight bytes: 36 + 9600 = 9636, in a file of
        // 9644 bytes.
        appendLittleEndian(out, static_cast<std::uint32_t>(36 + pcm.size()), 4);
        out += "WAVEfmt ";
        appendLittleEndian(out, 16, 4); // format chunk size
        appendLittleEndian(out, 1, 2); // PCM
        appendLittleEndian(out, 1, 2); // mono
        appendLittleEndian(out, rate, 4);
        appendLittleEndian(out, rate * 2, 4); // bytes per second
        appendLittleEndian(out, 2, 2); // bytes per frame
        appendLittleEndian(out, 16, 2); // bits per sample
        out += "data";
        appendLittleEndian(out, static_cast<std::uint32_t>(pcm.size()), 4);
        return out + pcm;
    }();
    return wav;
}

PlainReply tts(const PlainRequest& request)
{
    if (request.method != "GET") {
        return PlainReply(405, "text/plain", "GET only");
    }
    // lan is not read, and every non-empty text gets the same clip.
    const auto text = request.params.find("text");
    if (text == request.params.end() || text->second.empty()) {
        return PlainReply(404, "text/plain", "no such sound");
    }
    return PlainReply(200, "audio/wav", chimeWav());
}

} // namespace

void addTranslateEndpoints(LumivelServer& server)
{
    // The lambdas keep a raw pointer, so the server must outlive its endpoints.
    const LumivelServer* host = &server;
    server.addPlainEndpoint(
        kTranslatePath, [host](const PlainRequest& request) { return translate(*host, request); }, kMaxTranslateBody);
    server.addPlainEndpoint(kTtsPath, [](const PlainRequest& request) { return tts(request); });
}
