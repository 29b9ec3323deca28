/*
 * Checks the help dialog for choosing words: that its panel and every label take their colours
 * from the page style a theme key selects, and that showing help runs the dialog modally until its
 * close icon is clicked.
 */
#include "qtreader/src/page/ui/HelpChooseWordUIService.h"

#include <memory>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/SvgWidget.h"

namespace {

// Loads the page styles into a new ThemeService and returns the one stored under the key;
// initPageStyles runs first so the styles are in place before the lookup.
PageStyle* theme(const char* key)
{
    ThemeService themes;
    themes.initPageStyles();
    return themes.pageStyle(QString::fromLatin1(key));
}

TEST(HelpChooseWordUIServiceTest, PanelAndTextFollowTheTheme)
{
    const struct
    {
        const char* key;
        const char* panel;
        const char* text;
    } cases[] = {{"1", "#F0F0F0", "#454545"},
                 {"2", "#FCFCFC", "#454545"},
                 {"3", "#FDF0D6", "#454545"},
                 {"4", "#3B3A3B", "#AAA"}};
    // Each theme gets its own service and dialog, and SCOPED_TRACE tags any failure with the theme
    // key so the four cases can be told apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        HelpChooseWordUIService help;
        const std::unique_ptr<QDialog> dialog(help.createHelpDialog(QString(), theme(c.key)));
        EXPECT_EQ(dialog->size(), QSize(350, 450));
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        auto* panel = dialog->findChild<QWidget*>(QStringLiteral("helpPanel"));
        ASSERT_NE(panel, nullptr);
        // Only a substring is matched, so the panel's style sheet may hold other rules beside the
        // background colour.
        EXPECT_TRUE(panel->styleSheet().contains(QStringLiteral("background: %1;").arg(QLatin1String(c.panel))));
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        // Eleven fits the title plus a separate number label and text label for each of five tips,
        // which is why the second label holds only "1. ".
        ASSERT_EQ(labels.size(), 11) << "the title and five numbered tips";
        for (QLabel* label : labels) {
            EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("color: %1;").arg(QLatin1String(c.text))));
        }
        EXPECT_EQ(labels.at(1)->text(), QStringLiteral("1. "));
    }
}

TEST(HelpChooseWordUIServiceTest, RunsModallyUntilItsCloseIconIsClicked)
{
    HelpChooseWordUIService help;
    bool wasModal = false;
    // Clicks the close icon once the dialog runs; the dialog blocks until then.
    QTimer::singleShot(0, [&wasModal]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        wasModal = dialog->isModal();
        auto* close = dialog->findChild<SvgWidget*>(QStringLiteral("helpClose"));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
    });
    // showHelp blocks in the dialog's own event loop, so the zero-delay timer queued above fires
    // inside it and performs the click that lets this call return.
    help.showHelp(QString(), theme("4"));
    EXPECT_TRUE(wasModal);
    // Once the close icon has ended the dialog, no modal widget is left active.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
