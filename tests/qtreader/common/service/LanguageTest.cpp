/*
 * Tests Language. systemLanguage maps the default locale to a code: 1 for English, 2 for
 * simplified Chinese and for other languages, 3 for Hong Kong and Taiwan, 4 for Japanese.
 * languageFile maps each code to its .qm resource. installLanguage stacks translators so that the
 * last one installed answers for the texts it has, and every other text falls through to the ones
 * installed earlier. Qt's own button texts follow the same order, and the shipped files hold the
 * expected reader texts and shortcut keys.
 */
#include "qtreader/common/src/service/Language.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"

namespace {

// Translates with an explicit context, since these tests are not inside the classes whose contexts
// they look up.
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
    // The default locale is process-wide, so it is saved and set back after the loop to leave
    // later tests on the starting locale.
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
    // The code-to-file map is filled here, before languageFile is queried.
    Language::initLanguageMap();
    EXPECT_EQ(Language::languageFile(1), ":/language/language/lang_English.qm");
    EXPECT_EQ(Language::languageFile(2), ":/language/language/lang_Chinses.qm");
    EXPECT_EQ(Language::languageFile(3), ":/language/language/lang_Taiwan.qm");
    EXPECT_EQ(Language::languageFile(4), ":/language/language/lang_Japanese.qm");
    // A code with no entry in the map gives an empty path.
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

    // Installing Chinese again puts it back on top, so its text wins once more.
    Language::installLanguage(2);
    EXPECT_EQ(tr("CategoryUserUIService", "defaultCategory"), QString::fromUtf8("默认分类"));
}

TEST(LanguageTest, QtsOwnButtonsFollowTheLanguageChosenLast)
{
    AppResourceService::initResources();
    // "Cancel" in the "QPlatformTheme" context is one of Qt's own texts, not one of the
    // application's.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    Language::installLanguage(2);
    EXPECT_EQ(cancel(), QString::fromUtf8("取消")) << "Qt's Chinese texts come from qttranslations5-l10n";
    Language::installLanguage(1);
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    Language::installLanguage(2);
    EXPECT_EQ(cancel(), QString::fromUtf8("取消"));
}

TEST(LanguageTest, TheReaderWindowTextsHaveTheirChineseAndEnglishTexts)
{
    AppResourceService::initResources();
    // These translators are loaded but never installed, so they test the contents of each file
    // regardless of what the other tests installed.
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(":/language/language/lang_Chinses.qm")));
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/language/language/lang_English.qm")));

    // A few texts of each class the reader window shows; identifier-like keys must never reach the screen.
    const struct
    {
        const char* context;
        const char* source;
        const char* chinese;
        const char* english;
    } kCases[] = {
        {"ReaderWidget", "rightClickAddBookMark", "右键添加书签", "Right-click here to add a bookmark"},
        {"ReaderWindow", "Seach", "搜索", "Search"},
        {"ReaderWindow", "Go Back BookShelf", "返回书架", "Back to the bookshelf"},
        {"SelectMenuUIService", "line", "划线", "Line"},
        {"SelectMenuUIService", "stress", "高亮", "Highlight"},
        {"SelectMenuUIService", "dict", "词典", "Dict"},
        {"NotesUIService", "GoonForward", "继续前往", "Go to link"},
        {"NoteUIService", "deleteNote", "删除笔记", "Delete note"},
        {"TranslateUIService", "TranslateMode", "翻译模式", "Translate mode"},
        {"BookTranslateUIService", "Total:", "生词数:", "Total:"},
        {"HelpChooseWordUIService", "Choose efficiently, free your fingers", "高效文字选择、解放您的手指",
         "Choose efficiently, free your fingers"},
        {"StressUIManager", "save fail, stress to local", "保存失败，已保存在本地",
         "Saving failed; the note is kept on this computer"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.context) + " " + row.source);
        EXPECT_EQ(chinese.translate(row.context, row.source), QString::fromUtf8(row.chinese));
        EXPECT_EQ(english.translate(row.context, row.source), QString::fromUtf8(row.english));
    }

    // The page-turn shortcuts are built from their translated texts: every language keeps them working keys.
    const struct
    {
        const char* source;
        // Each shortcut text must, once translated, still parse as native key text into the same
        // key in both languages.
        QKeySequence key;
    } kKeys[] = {{"PgDown", QKeySequence(Qt::Key_PageDown)},
                 {"PgUp", QKeySequence(Qt::Key_PageUp)},
                 {"ctrl+1", QKeySequence(Qt::CTRL + Qt::Key_1)},
                 {"Home", QKeySequence(Qt::Key_Home)}};
    for (const QTranslator* translator : {&chinese, &english}) {
        for (const auto& row : kKeys) {
            SCOPED_TRACE(row.source);
            EXPECT_EQ(
                QKeySequence(translator->translate("ReaderShortKeyService", row.source), QKeySequence::NativeText),
                row.key);
        }
    }
}

} // namespace
