/*
 * Sends one translation request and parses its reply into a TranslateEntity. translate() may run
 * only once per service: it builds the signed form (appid, q, from=auto, to, salt, sign) and posts
 * it with a TranslateResultListener that reports back to onSuccess or onFail. Each of those emits
 * its signal and schedules the service's deletion, and an empty query deletes the service without
 * sending anything. parse() reads the trans_result elements, decodes a dict string as nested JSON
 * and fills the Chinese or the English dictionary according to lang through the reader helpers in
 * the anonymous namespace.
 */
#include "qtreader/src/page/translate/TranslateService.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRandomGenerator>

#include "qtreader/common/src/http/HttpRequest.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/MD5Service.h"
#include "qtreader/src/page/translate/TranslateResultListener.h"

namespace {

// The salt is a number below this, sent as decimal text.
const int kSaltRange = 100000;

// The word-form keys the reader keeps, in the order they are read.
const char* const kExchangeKeys[] = {"word_third", "word_done", "word_est", "word_ing", "word_er", "word_past"};

// A value that is not an array gives an empty list, and an element that is not a string gives an
// empty text.
QStringList textsOf(const QJsonValue& array)
{
    QStringList texts;
    for (const QJsonValue& element : array.toArray()) {
        texts.append(element.toString());
    }
    return texts;
}

// Every element followed by ",", the trailing one included.
QString commaListOf(const QJsonValue& array)
{
    QString text;
    for (const QString& element : textsOf(array)) {
        text += element;
        text += QLatin1Char(',');
    }
    return text;
}

void readSimpleMeans(const QJsonObject& word, TranslateSimpleMeans& means)
{
    const QJsonValue simpleValue = word.value(QStringLiteral("simple_means"));
    if (!simpleValue.isObject()) {
        return;
    }
    const QJsonObject simple = simpleValue.toObject();
    // Fields that are not strings keep their empty defaults.
    if (simple.value(QStringLiteral("word_name")).isString()) {
        means.wordName = simple.value(QStringLiteral("word_name")).toString();
    }
    if (simple.value(QStringLiteral("from")).isString()) {
        means.from = simple.value(QStringLiteral("from")).toString();
    }
    means.wordMeans = textsOf(simple.value(QStringLiteral("word_means")));

    const QJsonObject exchange = simple.value(QStringLiteral("exchange")).toObject();
    for (const char* key : kExchangeKeys) {
        const QJsonValue forms = exchange.value(QLatin1String(key));
        if (!forms.isArray()) {
            continue;
        }
        // Each form is itself an array, joined without a separator: ["ran"] gives "ran" and
        // ["a","b"] gives "ab". An empty result keeps the key out, as the entity expects.
        const QString joined = textsOf(forms).join(QString());
        if (!joined.isEmpty()) {
            means.exchange.insert(QLatin1String(key), joined);
        }
    }

    // Every symbols element overwrites both phonetic texts, so the last one wins; parts accumulate
    // across elements, and a part name met again keeps the later means.
    for (const QJsonValue& symbolValue : simple.value(QStringLiteral("symbols")).toArray()) {
        const QJsonObject symbol = symbolValue.toObject();
        means.symbols.phEm = symbol.value(QStringLiteral("ph_em")).toString();
        means.symbols.phAm = symbol.value(QStringLiteral("ph_am")).toString();
        const QJsonValue parts = symbol.value(QStringLiteral("parts"));
        if (parts.isArray()) {
            for (const QJsonValue& partValue : parts.toArray()) {
                const QJsonObject part = partValue.toObject();
                means.symbols.parts.insert(part.value(QStringLiteral("part")).toString(),
                                           textsOf(part.value(QStringLiteral("means"))));
            }
        }
    }
}

void readEnglishDict(const QJsonObject& word, TranslateEnglishDict& dict)
{
    const QJsonValue edictValue = word.value(QStringLiteral("edict"));
    // A reply without an edict object leaves edictItems empty, and so leaves the popup's example
    // block empty as well.
    if (!edictValue.isObject()) {
        return;
    }
    const QJsonValue items = edictValue.toObject().value(QStringLiteral("item"));
    if (!items.isArray()) {
        return;
    }
    for (const QJsonValue& itemValue : items.toArray()) {
        const QJsonValue groups = itemValue.toObject().value(QStringLiteral("tr_group"));
        // Items without a tr_group array are not appended at all, so the popup's numbering counts
        // only the items that have groups.
        if (!groups.isArray()) {
            continue;
        }
        TranslateEdictItem item;
        for (const QJsonValue& groupValue : groups.toArray()) {
            const QJsonObject group = groupValue.toObject();
            TranslateTrGroup trGroup;
            trGroup.tr = commaListOf(group.value(QStringLiteral("tr")));
            trGroup.example = commaListOf(group.value(QStringLiteral("example")));
            trGroup.similarWord = commaListOf(group.value(QStringLiteral("similar_word")));
            item.trGroups.append(trGroup);
        }
        dict.edictItems.append(item);
    }
}

std::optional<TranslateChenyu> chenyuOf(const QJsonObject& entry)
{
    const QJsonValue value = entry.value(QStringLiteral("chenyu"));
    // chenyu stays empty unless it is an object; its presence is what marks the entry as an idiom.
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject chenyu = value.toObject();
    TranslateChenyu result;
    // The service names this key with a trailing blank.
    result.from = chenyu.value(QStringLiteral("from ")).toString();
    result.grammer = chenyu.value(QStringLiteral("grammer")).toString();
    result.pinyin = chenyu.value(QStringLiteral("pinyin")).toString();
    result.explain = chenyu.value(QStringLiteral("explain")).toString();
    result.example = chenyu.value(QStringLiteral("example")).toString();
    result.synonyms = chenyu.value(QStringLiteral("synonyms")).toString();
    result.antonym = chenyu.value(QStringLiteral("antonym")).toString();
    return result;
}

// Only the first meaning and its first explanation group are shown, so only they are read.
void readMeanings(const QJsonObject& entry, TranslateChineseEntry& target)
{
    const QJsonArray means = entry.value(QStringLiteral("means")).toArray();
    if (means.isEmpty()) {
        return;
    }
    const QJsonObject first = means.first().toObject();
    target.pinyin = first.value(QStringLiteral("pinyin")).toString();
    const QJsonArray exp = first.value(QStringLiteral("exp")).toArray();
    if (exp.isEmpty()) {
        return;
    }
    // Each des object adds one pair; a missing main or sub becomes an empty text.
    for (const QJsonValue& desValue : exp.first().toObject().value(QStringLiteral("des")).toArray()) {
        const QJsonObject des = desValue.toObject();
        target.means.append(
            {des.value(QStringLiteral("main")).toString(), des.value(QStringLiteral("sub")).toString()});
    }
}

void readChineseEntry(const QJsonObject& entry, TranslateChineseEntry& target)
{
    target.chenyu = chenyuOf(entry);
    readMeanings(entry, target);
}

void readChineseDict(const QJsonObject& word, TranslateChineseDict& dict)
{
    const QJsonValue zdictValue = word.value(QStringLiteral("zdict"));
    if (!zdictValue.isObject()) {
        return;
    }
    const QJsonObject zdict = zdictValue.toObject();
    const QJsonValue simple = zdict.value(QStringLiteral("simple"));
    // Without a simple object nothing is read, not even a detail object that is present.
    if (!simple.isObject()) {
        return;
    }
    readChineseEntry(simple.toObject(), dict.simple);
    const QJsonValue detail = zdict.value(QStringLiteral("detail"));
    if (detail.isObject()) {
        readChineseEntry(detail.toObject(), dict.detail);
    }
}

} // namespace

TranslateService::TranslateService()
    : BusinessService(nullptr)
{
    // Lets TranslateEntity pointers travel through queued connections, such as the one that
    // carries the finish signal.
    qRegisterMetaType<TranslateEntity*>("TranslateEntity*");
}

TranslateService::~TranslateService() = default;

void TranslateService::translate(const QString& q, const QString& to)
{
    if (m_started) {
        qWarning() << "TranslateService::translate: this service has already sent its request";
        return;
    }
    // The flag is set before the empty check, so an empty query also uses up the service.
    m_started = true;
    if (q.isEmpty()) {
        // An empty query sends nothing and emits neither finish nor fail; the service just deletes
        // itself.
        deleteLater();
        return;
    }
    // The salt is a random number from 0 to 99999, sent as decimal text, unless a test salt has
    // been set.
    const QString salt
        = m_saltForTest.isEmpty() ? QString::number(QRandomGenerator::global()->bounded(kSaltRange)) : m_saltForTest;
    const QMap<QString, QString> parameters
        = requestParameters(WebServiceConfig::translateAppId(), WebServiceConfig::translateSecret(), q, to, salt);
    postForm(WebServiceConfig::translateBaseUrl() + QLatin1String(kTranslatePath), parameters, HttpRequest::kForm,
             new TranslateResultListener(this));
}

void TranslateService::setSaltForTest(const QString& salt)
{
    m_saltForTest = salt;
}

QMap<QString, QString> TranslateService::requestParameters(const QString& appId, const QString& secret,
                                                           const QString& q, const QString& to, const QString& salt)
{
    QMap<QString, QString> parameters;
    parameters.insert(QStringLiteral("appid"), appId);
    parameters.insert(QStringLiteral("q"), q);
    parameters.insert(QStringLiteral("from"), QStringLiteral("auto"));
    parameters.insert(QStringLiteral("to"), to);
    parameters.insert(QStringLiteral("salt"), salt);
    // The signature is the MD5 of appId, q, salt and secret joined in that order without
    // separators: appId "A", q "hi", salt "7" and secret "S" sign "Ahi7S".
    parameters.insert(QStringLiteral("sign"), MD5Service::md5(appId + q + salt + secret));
    return parameters;
}

TranslateEntity* TranslateService::parse(const QByteArray& reply)
{
    auto* entity = new TranslateEntity;
    // Malformed reply bytes give an empty object and an entity with every field empty. parse never
    // returns null, and the caller owns the result.
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    // Elements without a dict string still overwrite the texts, and the loop goes on; the first
    // element with a dict string ends the loop. So the texts come from that element, or from the
    // last element when none has a dict.
    for (const QJsonValue& elementValue : document.object().value(QStringLiteral("trans_result")).toArray()) {
        const QJsonObject element = elementValue.toObject();
        entity->dst = element.value(QStringLiteral("dst")).toString();
        entity->srcTts = element.value(QStringLiteral("src_tts")).toString();
        entity->dstTts = element.value(QStringLiteral("dst_tts")).toString();
        const QJsonValue dictValue = element.value(QStringLiteral("dict"));
        if (!dictValue.isString()) {
            continue;
        }
        // The dictionary comes as JSON inside a JSON string; a malformed one leaves the dictionary empty.
        const QJsonObject dict = QJsonDocument::fromJson(dictValue.toString().toUtf8()).object();
        // A lang that is missing or not a string leaves lang empty, and then neither dictionary is
        // read.
        if (dict.value(QStringLiteral("lang")).isString()) {
            entity->lang = dict.value(QStringLiteral("lang")).toString();
        }
        const QJsonObject word = dict.value(QStringLiteral("word_result")).toObject();
        if (entity->lang == QLatin1String("0")) {
            readChineseDict(word, entity->chineseDict);
        } else if (entity->lang == QLatin1String("1")) {
            readSimpleMeans(word, entity->englishDict.simpleMeans);
            readEnglishDict(word, entity->englishDict);
        }
        break;
    }
    return entity;
}

void TranslateService::onSuccess(const QByteArray& reply)
{
    qDebug().noquote() << "parse : " << QString::fromUtf8(reply);
    // m_entity owns the entity and deletes any earlier one, so the pointer sent with finish lives
    // until the service itself is deleted. The second argument is the raw reply as Base64.
    m_entity.reset(parse(reply));
    emit finish(m_entity.get(), QString::fromLatin1(reply.toBase64()));
    // Posted after the queued finish, so receivers on this thread run first.
    deleteLater();
}

void TranslateService::onFail(int code, const QString& message)
{
    qDebug().noquote() << "TranslateService::onFail code : " << code << " message : " << message;
    // Receivers get only the message; the code goes only to the debug log.
    emit fail(message);
    deleteLater();
}

void TranslateService::onProgress(qint64 done, qint64 total)
{
    // Progress reports for the request are not used.
    Q_UNUSED(done)
    Q_UNUSED(total)
}
