#ifndef READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATEENTITY_H
#define READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATEENTITY_H

#include <optional>

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One reply of the translation web API as TranslateService reads it: the translation, the addresses of the two
// pronunciation sounds, and the dictionary entry the service attaches to a single word (English: phonetic symbols,
// meanings, word forms and examples; Chinese: pinyin, explanations and idiom data). Every text starts empty and
// every list and map starts empty; the nested records are values, so none of them is ever missing.
//
// Texts are the reply's JSON strings as they came (UTF-16 QStrings).

// The phonetic symbols of an English word and its meanings by part of speech.
struct TranslateSymbols
{
    QString phEm; // "ph_em": British
    QString phAm; // "ph_am": American
    QMap<QString, QStringList> parts; // "part" (such as "n.") -> its "means"
};

// The short dictionary entry of an English word.
struct TranslateSimpleMeans
{
    QString wordName; // "word_name"
    QString from; // "from"
    QStringList wordMeans; // "word_means": one meaning line each
    // Word forms: "word_third", "word_done", "word_est", "word_ing", "word_er" or "word_past" -> the form; a key
    // whose form is empty is left out.
    QMap<QString, QString> exchange;
    TranslateSymbols symbols;
};

// One group of an English dictionary item. Each text is the reply's list with every element followed by ","
// ("a,b," for two elements; empty for none).
struct TranslateTrGroup
{
    QString tr;
    QString example;
    QString similarWord;
};

// One "edict" item that has groups.
struct TranslateEdictItem
{
    QList<TranslateTrGroup> trGroups;
};

struct TranslateEnglishDict
{
    TranslateSimpleMeans simpleMeans;
    QList<TranslateEdictItem> edictItems;
};

// The idiom data of a Chinese entry.
struct TranslateChenyu
{
    QString from; // read under the key "from " (with its trailing blank)
    QString grammer;
    QString pinyin;
    QString explain;
    QString example;
    QString synonyms;
    QString antonym;
};

// One explanation of a Chinese word.
struct TranslateChineseMean
{
    QString main;
    QString sub;
};

// The simple or the detailed entry of a Chinese word.
struct TranslateChineseEntry
{
    std::optional<TranslateChenyu> chenyu; // absent unless the word is an idiom
    QString pinyin;
    QList<TranslateChineseMean> means;
};

struct TranslateChineseDict
{
    TranslateChineseEntry simple;
    TranslateChineseEntry detail;
};

struct TranslateEntity
{
    // The dictionary's language: "0" Chinese (chineseDict filled), "1" English (englishDict filled), empty when the
    // reply carried no dictionary.
    QString lang;
    QString dst; // the translated text
    QString srcTts; // address of the source text's pronunciation
    QString dstTts; // address of the translation's pronunciation
    TranslateEnglishDict englishDict;
    TranslateChineseDict chineseDict;
};

Q_DECLARE_METATYPE(TranslateEntity*)

#endif // READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATEENTITY_H
