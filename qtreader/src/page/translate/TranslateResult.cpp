/*
 * Reduces a parsed translation reply to the record the popup shows. makeTranslateResult copies
 * lang, sends "0" to the Chinese digest (pinyin plus main and sub explanation lines) and sends
 * every other value, empty included, to the English digest (phonetic line, meanings, word-forms
 * line, numbered examples). The helpers only read the entity and fill one fresh TranslateResult;
 * toLogJson serialises some of its fields for a log line.
 */
#include "qtreader/src/page/translate/TranslateResult.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "qtreader/src/page/translate/TranslateEntity.h"

namespace {

// The popup's class owns these texts in the interface translations.
const char* const kLabelContext = "TranslateUIService";

void digestChineseWord(const TranslateEntity& entity, TranslateResult& result)
{
    result.phoneticSymbol = entity.chineseDict.simple.pinyin;
    result.translation = entity.dst;
    for (const TranslateChineseMean& mean : entity.chineseDict.simple.means) {
        QString line = mean.main;
        // A sub text goes on a line of its own under its main text: main "a" with sub "b" gives
        // "a\nb", and an empty sub leaves just "a".
        if (!mean.sub.isEmpty()) {
            line += QLatin1Char('\n');
            line += mean.sub;
        }
        result.paraphrases.append(line);
    }
}

QString phoneticLineOf(const QString& em, const QString& am)
{
    const QString bracketedEm = QLatin1Char('[') + em + QLatin1Char(']');
    const QString bracketedAm = QLatin1Char('[') + am + QLatin1Char(']');
    // When both symbols are present, they give the labelled pair with no blank between, such as
    // En:[a]Au:[b] in English; one alone is only bracketed, and none gives an empty line.
    if (!em.isEmpty() && !am.isEmpty()) {
        return QCoreApplication::translate(kLabelContext, "En") + QLatin1Char(':') + bracketedEm
            + QCoreApplication::translate(kLabelContext, "Au") + QLatin1Char(':') + bracketedAm;
    }
    if (!em.isEmpty()) {
        return bracketedEm;
    }
    if (!am.isEmpty()) {
        return bracketedAm;
    }
    return QString();
}

// Forms without a label of their own (such as the comparative) contribute only their blank.
QString wordFormsOf(const QMap<QString, QString>& exchange)
{
    QString text;
    for (auto it = exchange.constBegin(); it != exchange.constEnd(); ++it) {
        const QString& key = it.key();
        QString label;
        if (key == QLatin1String("word_third")) {
            label = QStringLiteral("第三人称: ");
        } else if (key == QLatin1String("word_ing")) {
            label = QStringLiteral("进行时: ");
        } else if (key == QLatin1String("word_past") || key == QLatin1String("word_done")) {
            label = QStringLiteral("过去式: ");
        } else if (key == QLatin1String("word_pl")) {
            label = QStringLiteral("复数: ");
        } else {
            // Keys come in QMap order, which is alphabetical, so word_er before word_third gives a
            // lone blank and then the third-person label, the form and a blank.
            text += QLatin1Char(' ');
            continue;
        }
        text += label + it.value() + QLatin1Char(' ');
    }
    return text;
}

void digestEnglishWord(const TranslateEntity& entity, TranslateResult& result)
{
    const TranslateSimpleMeans& simple = entity.englishDict.simpleMeans;
    result.translation = entity.dst;
    result.phoneticSymbol = phoneticLineOf(simple.symbols.phEm, simple.symbols.phAm);
    result.paraphrases = simple.wordMeans;

    const QString forms = wordFormsOf(simple.exchange);
    // A text made only of blanks, which comes from unlabelled forms, is dropped so that exchange
    // stays empty.
    if (!forms.trimmed().isEmpty()) {
        result.exchange = forms;
    }

    // Numbered across all items: the second item goes on where the first ended.
    QString examples;
    int number = 1;
    for (const TranslateEdictItem& item : entity.englishDict.edictItems) {
        for (const TranslateTrGroup& group : item.trGroups) {
            // group.example already ends in a comma, so one group with the examples a and b gives
            // "1. a,b,\n\n".
            examples += QString::number(number) + QStringLiteral(". ") + group.example + QStringLiteral("\n\n");
            ++number;
        }
    }
    result.example = examples;
}

} // namespace

TranslateResult::TranslateResult(QObject* parent)
    : QObject(parent)
{ }

QString TranslateResult::toLogJson() const
{
    const QJsonObject object {
        {QStringLiteral("lang"), lang},
        {QStringLiteral("phoneticSymbol"), phoneticSymbol},
        {QStringLiteral("sourceSoundUrl"), sourceSoundUrl},
        {QStringLiteral("destSoundUrl"), destSoundUrl},
        {QStringLiteral("exchange"), exchange},
        {QStringLiteral("example"), example},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

TranslateResult* makeTranslateResult(const TranslateEntity* entity)
{
    auto* result = new TranslateResult;
    if (entity == nullptr) {
        return result;
    }
    result->lang = entity->lang;
    // A reply without a dictionary lands here too and yields the translation with an empty
    // phonetic line, no paraphrases and no examples.
    if (entity->lang == QLatin1String("0")) {
        digestChineseWord(*entity, *result);
    } else {
        digestEnglishWord(*entity, *result);
    }
    return result;
}
