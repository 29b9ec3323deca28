#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_LANGUAGE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_LANGUAGE_H

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>

// The interface languages: the process-wide table from language code to compiled translation file, the choice
// of a language from the locale, and the installation of translators.
//
// Translators accumulate: every installLanguage() adds one more, and the newest is consulted first, so the
// language installed last wins for every text its file translates while older ones still serve the rest.
// Thread-safety: interface thread only.
class Language : public QObject
{
    Q_OBJECT
public:
    // Language codes; NoneLanguage means that the user has chosen none (follow the system).
    enum LanguageDesc { NoneLanguage = 0, English = 1, SimplifiedChinese = 2, TraditionalChinese = 3, Japanese = 4 };

    // Fills the table: 1 ":/language/language/lang_English.qm", 2 ":/language/language/lang_Chinses.qm",
    // 3 ":/language/language/lang_Taiwan.qm", 4 ":/language/language/lang_Japanese.qm". The resources hold the
    // files of 1 and 2 only.
    static void initLanguageMap();

    // The translation file of a code; empty for a code the table lacks.
    static QString languageFile(int code);

    // The code for the default locale (QLocale()).
    static int systemLanguage();

    // Chinese: 3 for Taiwan and Hong Kong, else 2; English 1; Japanese 4; any other language 2.
    static int languageOfLocale(const QLocale& locale);

    // Loads the code's file into a new translator and installs it on the application whether or not the load
    // succeeded (a missing file gives a translator that translates nothing). The translator stays installed
    // for the life of the application object, which owns it. Does nothing without an application object.
    // Qt's own translations of the code's language (Debian's qttranslations5-l10n, in Qt's translations folder)
    // replace those of the language installed before; English needs none.
    static void installLanguage(int code);

    // The base name of Qt's own translation file for a code ("qtbase_zh_CN", ...); empty for English and for
    // codes without one.
    static QString qtTranslationName(int code);
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_LANGUAGE_H
