#include "qtreader/common/src/service/Language.h"

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"

namespace {

QString tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

TEST(LanguageTest, SystemLanguageFollowsTheDefaultLocale)
{
    const struct
    {
        const char* locale;
        int code;
    } kCases[] = {{"zh_HK", 3}, {"zh_TW", 3}, {"zh_CN", 2}, {"zh_SG", 2}, {"fr", 2},   {"fr_FR", 2},
                  {"ja", 4},    {"en_GB", 1}, {"en_US", 1}, {"ja_JP", 4}, {"de_DE", 2}};
    const QLocale saved;
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.locale);
        QLocale::setDefault(QLocale(row.locale));
        EXPECT_EQ(Language::systemLanguage(), row.code);
    }
    QLocale::setDefault(saved);
}

TEST(LanguageTest, LastInstalledLanguageWinsForTheTextsItTranslates)
{
    AppResourceService::initResources();
    Language::initLanguageMap();
    EXPECT_EQ(Language::languageFile(1), ":/language/language/lang_English.qm");
    EXPECT_EQ(Language::languageFile(2), ":/language/language/lang_Chinses.qm");
    EXPECT_EQ(Language::languageFile(3), ":/language/language/lang_Taiwan.qm");
    EXPECT_EQ(Language::languageFile(4), ":/language/language/lang_Japanese.qm");
    EXPECT_EQ(Language::languageFile(0), "");

    // Before any translator: source texts.
    EXPECT_EQ(tr("CategoryUserUIService", "defaultCategory"), "defaultCategory");

    Language::installLanguage(2);
    EXPECT_EQ(tr("CategoryUserUIService", "defaultCategory"), QString::fromUtf8("默认分类"));
    EXPECT_EQ(tr("UserService", "Reader"), QString::fromUtf8("读者"));

    // English wins where its file translates; the Chinese text stays for the rest.
    Language::installLanguage(1);
    EXPECT_EQ(tr("CategoryUserUIService", "defaultCategory"), "Default category");
    EXPECT_EQ(tr("MainWindow", "MainWindow"), "Lumivel");
    EXPECT_EQ(tr("UserService", "Reader"), QString::fromUtf8("读者"));

    // Japanese has no file in the bundle: nothing changes.
    Language::installLanguage(4);
    EXPECT_EQ(tr("CategoryUserUIService", "defaultCategory"), "Default category");
    EXPECT_EQ(tr("UserService", "Reader"), QString::fromUtf8("读者"));

    Language::installLanguage(2);
    EXPECT_EQ(tr("CategoryUserUIService", "defaultCategory"), QString::fromUtf8("默认分类"));
}

} // namespace
