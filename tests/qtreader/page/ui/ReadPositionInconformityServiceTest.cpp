/*
 * Checks the question asked when the local and cloud reading positions differ. Each test swaps the
 * dialog runner for a lambda that gets the built dialog, answers or inspects it, and returns, so
 * no modal loop blocks. The fixture's destructor puts back the default runner, so no lambda
 * holding a finished test's locals is called later. The tests cover which position each answer
 * returns, the theme colours on buttons, labels and background, and the translated texts and
 * button widths in two languages.
 */
#include "qtreader/src/page/ui/ReadPositionInconformityService.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QTest>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"

namespace {

class ReadPositionInconformityServiceTest : public ::testing::Test
{
protected:
    ~ReadPositionInconformityServiceTest() override
    {
        ReadPositionInconformityService::setDialogRunner(ReadPositionInconformityService::DialogRunner());
    }
};

// The button whose text is `text`, or null.
QPushButton* button(QDialog* dialog, const QString& text)
{
    // Matches the whole button text, so when a translator is installed the caller must pass the
    // translated text.
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    // Null lets the caller fail with ASSERT_NE instead of crashing.
    return nullptr;
}

TEST_F(ReadPositionInconformityServiceTest, TheAnswerPicksThePosition)
{
    const struct
    {
        const char* answer; // a button text, or "Escape"
        qint64 start;
    } cases[]
        = {{"LocalReaderPosition", 100000000222}, {"CloudReaderPosition", 300000000111}, {"Escape", 100000000222}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        bool closed = false;
        ReadPositionInconformityService::setDialogRunner([&c, &closed](QDialog* dialog) {
            dialog->show();
            if (QString(c.answer) == "Escape") {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                QPushButton* answer = button(dialog, c.answer);
                // An ASSERT inside the lambda only leaves the lambda; the dialog then stays open
                // and the closed check below fails too.
                ASSERT_NE(answer, nullptr);
                QTest::mouseClick(answer, Qt::LeftButton);
            }
            // Read after the answer: every answer, Escape included, must have closed the dialog.
            closed = !dialog->isVisible();
        });
        EXPECT_EQ(chooseReadPosition(300000000111, 100000000222, ReadPositionInconformityService::chooser(),
                                     QStringLiteral("Sans"), nullptr),
                  c.start);
        EXPECT_TRUE(closed);
    }
}

TEST_F(ReadPositionInconformityServiceTest, TheDialogTakesTheThemeColours)
{
    ThemeService themes;
    themes.initPageStyles();
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        PageStyle* style = themes.pageStyle(key);
        ReadPositionInconformityService::setDialogRunner([style, key](QDialog* dialog) {
            // Set LUMIVEL_SHOT_DIR to keep a picture of the question in each style.
            const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
            if (!shots.isEmpty()) {
                // grab() renders the dialog even though this runner never shows it.
                dialog->grab().save(shots + QStringLiteral("/position-question-%1.png").arg(QLatin1String(key)));
            }
            QPushButton* local = button(dialog, "LocalReaderPosition");
            ASSERT_NE(local, nullptr);
            EXPECT_TRUE(local->styleSheet().contains("background:" + style->accentColor));
            EXPECT_TRUE(local->styleSheet().contains("color:" + style->dialogButtonTextColor));
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            // The dialog holds exactly two labels, and the second, the question text, carries the
            // dialog text colour.
            ASSERT_EQ(labels.size(), 2);
            EXPECT_TRUE(labels[1]->styleSheet().contains(style->dialogTextColor));
            EXPECT_TRUE(dialog->styleSheet().contains(style->backgroundColor));
        });
        ReadPositionInconformityService question(2, 1);
        // The runner gives no answer, and in that case showDialog is expected to return 1.
        EXPECT_EQ(question.showDialog(QStringLiteral("Sans"), style), 1);
    }
}

// In English and in Chinese the question reads as words, and each answer button is wide enough for its text.
TEST_F(ReadPositionInconformityServiceTest, TheQuestionReadsAsWordsThatFitInBothLanguages)
{
    // Loads the resources that hold the .qm translation files.
    AppResourceService::initResources();
    const struct
    {
        const char* translation;
        const char* title;
        const char* local;
        const char* cloud;
    } cases[] = {
        {":/language/language/lang_English.qm", "Two reading positions", "This computer", "Your account"},
        {":/language/language/lang_Chinses.qm", "阅读位置不一致", "本机位置", "云端位置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromUtf8(c.translation)));
        // Installed before the dialog is built so its texts come out translated. It is removed at
        // the end of each pass, before the local translator is destroyed.
        QCoreApplication::installTranslator(&translator);
        ReadPositionInconformityService::setDialogRunner([&c](QDialog* dialog) {
            dialog->show();
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 2);
            EXPECT_EQ(labels[0]->text(), QString::fromUtf8(c.title));
            // The title label is at least as wide as it asks to be, so none of it is cut off.
            EXPECT_GE(labels[0]->width(), labels[0]->sizeHint().width());
            // A text that still holds the key readPosition was not translated.
            EXPECT_FALSE(labels[1]->text().contains(QStringLiteral("readPosition")));
            for (const char* text : {c.local, c.cloud}) {
                QPushButton* answer = button(dialog, QString::fromUtf8(text));
                ASSERT_NE(answer, nullptr) << text;
                // The button needs its text's advance width plus 8 px to spare.
                EXPECT_GE(answer->width(), answer->fontMetrics().horizontalAdvance(answer->text()) + 8) << text;
            }
        });
        ReadPositionInconformityService question(2, 1);
        static_cast<void>(question.showDialog(QStringLiteral("Sans"), nullptr));
        QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace
