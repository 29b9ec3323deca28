#ifndef READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATERESULT_H
#define READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATERESULT_H

#include <QObject>
#include <QString>
#include <QStringList>

struct TranslateEntity;

// What the translation popup shows of a reply: one phonetic line, the translation, the paraphrase lines, one line
// of word forms and one block of numbered examples. Made by makeTranslateResult; the caller owns it.
class TranslateResult : public QObject
{
    Q_OBJECT
public:
    explicit TranslateResult(QObject* parent = nullptr);

    // The record as one compact JSON object with the string members "lang", "phoneticSymbol", "sourceSoundUrl",
    // "destSoundUrl", "exchange" and "example", for the popup's debug line.
    QString toLogJson() const;

    QString lang; // the reply's dictionary language: "0" Chinese word, "1" English word, empty without dictionary
    QString phoneticSymbol; // pinyin, or the bracketed phonetic symbols of an English word; may be empty
    QString translation; // the translated text
    QString sourceSoundUrl; // never filled here: the popup takes the addresses from the reply itself
    QString destSoundUrl; // likewise
    QStringList paraphrases; // one line each, in reply order
    QString exchange; // the word-forms line of an English word, each form followed by one blank; else empty
    QString example; // "1. example\n\n2. ...": the numbered examples of an English word; else empty
};

// Reduces a reply to what the popup shows. `entity` is only read; a null one gives an empty record. The labels
// "En" and "Au" of an English word's phonetic line are interface texts of the context "TranslateUIService" (the
// Chinese interface shows 英 and 美); the word-form labels are fixed Chinese texts.
TranslateResult* makeTranslateResult(const TranslateEntity* entity);

#endif // READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATERESULT_H
