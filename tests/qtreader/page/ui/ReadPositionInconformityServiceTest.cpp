#include "qtreader/src/page/ui/ReadPositionInconformityService.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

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
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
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
                ASSERT_NE(answer, nullptr);
                QTest::mouseClick(answer, Qt::LeftButton);
            }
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
        ReadPositionInconformityService::setDialogRunner([style](QDialog* dialog) {
            QPushButton* local = button(dialog, "LocalReaderPosition");
            ASSERT_NE(local, nullptr);
            EXPECT_TRUE(local->styleSheet().contains("background:" + style->accentColor));
            EXPECT_TRUE(local->styleSheet().contains("color:" + style->dialogButtonTextColor));
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 2);
            EXPECT_TRUE(labels[1]->styleSheet().contains(style->dialogTextColor));
            EXPECT_TRUE(dialog->styleSheet().contains(style->backgroundColor));
        });
        ReadPositionInconformityService question(2, 1);
        EXPECT_EQ(question.showDialog(QStringLiteral("Sans"), style), 1);
    }
}

} // namespace
