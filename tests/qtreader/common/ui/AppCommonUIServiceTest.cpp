/*
 * Tests AppCommonUIService's modal dialogs and loading indicator. showMessageDialog,
 * showContentDialog and showLoading only return once their dialog or wait has ended. Each test
 * therefore queues an inspection on a zero-delay timer before making the call. The timer fires
 * inside the call's event loop, looks up the dialog's widgets by object name, checks them and then
 * closes the dialog, which lets the call return. The message dialog takes its colours from the
 * PageStyle set on the service and its font family from setFontFamily. It picks its icon by the
 * style key, and uses theme "2" when no style is set.
 */
#include "qtreader/common/src/ui/AppCommonUIService.h"

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/GIFAnimation.h"
#include "qtreader/common/src/ui/SvgWidget.h"

namespace {

// Runs `inspect` on the modal dialog once it is shown, then closes it with its close button.
void inspectModalDialog(std::function<void(QWidget*)> inspect)
{
    // A zero-delay single shot runs on the next pass of whichever event loop is running. Queued
    // before the show call, that is the dialog's own modal loop.
    QTimer::singleShot(0, qApp, [inspect]() {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        inspect(dialog);
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("messageCloseButton"));
        if (close != nullptr) {
            close->click();
        } else {
            // reject() ends a QDialog's modal run, so dialogs with no close button also let the
            // show call return.
            static_cast<QDialog*>(dialog)->reject();
        }
    });
}

// Builds a minimal style with the four colours the dialogs use. The key alone picks the icon file.
PageStyle shelfStyle(const QString& key)
{
    PageStyle style;
    style.key = key;
    style.backgroundColor = QStringLiteral("#202020");
    style.dialogTextColor = QStringLiteral("#FFFFFF");
    style.accentColor = QStringLiteral("#85C253");
    style.dialogButtonTextColor = QStringLiteral("#000000");
    return style;
}

TEST(AppCommonUIServiceTest, MessageDialogFollowsThePageStyle)
{
    QWidget parent;
    AppCommonUIService service(&parent);
    service.setFontFamily(QStringLiteral("Serif"));
    // Both a word key and a number key go straight into the icon file name, and each file must
    // exist in the resources.
    for (const char* key : {"night", "3"}) {
        SCOPED_TRACE(key);
        PageStyle style = shelfStyle(QString::fromLatin1(key));
        service.setPageStyle(&style);
        bool inspected = false;
        inspectModalDialog([&](QWidget* dialog) {
            inspected = true;
            // The dialog has no parent, even when the service was given one.
            EXPECT_EQ(dialog->parent(), nullptr);
            auto* icon = dialog->findChild<SvgWidget*>(QStringLiteral("messageIcon"));
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->getNormalFile(),
                      QStringLiteral(":/newbookshelf/newbookshelf/error_hint_%1.svg").arg(QLatin1String(key)));
            EXPECT_TRUE(QFile::exists(icon->getNormalFile()));
            auto* title = dialog->findChild<QLabel*>(QStringLiteral("messageTitle"));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), QStringLiteral("Notice"));
            EXPECT_EQ(title->font().family(), QStringLiteral("Serif"));
            EXPECT_EQ(title->font().pointSize(), 12);
            EXPECT_EQ(title->styleSheet(), QStringLiteral("QLabel { color : #FFFFFF; }"));
            auto* text = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
            ASSERT_NE(text, nullptr);
            // The message is shown with a newline added after it.
            EXPECT_EQ(text->text(), QStringLiteral("Saved\n"));
            EXPECT_EQ(text->font().pointSize(), 13);
            auto* close = dialog->findChild<QPushButton*>(QStringLiteral("messageCloseButton"));
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->text(), QStringLiteral("CloseMessage"));
            EXPECT_EQ(close->size(), QSize(280, 24));
            EXPECT_EQ(close->styleSheet(), QStringLiteral("QPushButton { background:#85C253; color: #000000; }"));
            EXPECT_EQ(dialog->styleSheet(), QStringLiteral(" QDialog  { border-radius:5px; background: #202020; } "));
        });
        // Blocks until the queued inspection closes the dialog, so "inspected" below shows that
        // the check ran inside this call.
        service.showMessageDialog(QStringLiteral("Saved"), QStringLiteral("Notice"));
        EXPECT_TRUE(inspected);
    }
}

TEST(AppCommonUIServiceTest, LongMessagesWrapInsideThePanelAndShortOnesAreCentred)
{
    AppCommonUIService service(nullptr);
    PageStyle style = shelfStyle(QStringLiteral("day"));
    service.setPageStyle(&style);
    inspectModalDialog([](QWidget* dialog) {
        auto* panel = dialog->findChild<QWidget*>(QStringLiteral("messagePanel"));
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(panel->size(), QSize(300, 200));
        EXPECT_TRUE(text->wordWrap());
        EXPECT_TRUE(text->alignment().testFlag(Qt::AlignHCenter));
        EXPECT_LE(text->geometry().right(), panel->width());
        // Taller than two lines of text, so the message wrapped inside the 300-pixel panel instead
        // of widening it.
        EXPECT_GT(text->height(), text->fontMetrics().height() * 2);
    });
    // Two 40-letter words joined by one space, too long for a single line of the panel.
    service.showMessageDialog(QString(40, QLatin1Char('w')) + QStringLiteral(" ") + QString(40, QLatin1Char('x')),
                              QStringLiteral("Title"));
}

TEST(AppCommonUIServiceTest, WithoutAPageStyleTheDefaultThemeIsUsed)
{
    AppCommonUIService service(nullptr);
    inspectModalDialog([](QWidget* dialog) {
        auto* icon = dialog->findChild<SvgWidget*>(QStringLiteral("messageIcon"));
        ASSERT_NE(icon, nullptr);
        // No PageStyle was set, so the icon is theme "2"'s.
        EXPECT_EQ(icon->getNormalFile(), QStringLiteral(":/newbookshelf/newbookshelf/error_hint_2.svg"));
    });
    service.showMessageDialog(QStringLiteral("m"), QStringLiteral("t"));
}

TEST(AppCommonUIServiceTest, ShowLoadingReturnsOnlyAfterHideLoading)
{
    AppCommonUIService service(nullptr);
    service.showLoading(); // before initLoading: nothing to show, returns at once
    service.initLoading();
    GIFAnimation* loading = service.getLoading();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->minimumSize(), QSize(32, 32));
    EXPECT_EQ(loading->maximumSize(), QSize(32, 32));
    bool shownWhileWaiting = false;
    // Fires inside showLoading's wait: it records whether the indicator is visible, then calls
    // hideLoading, which lets showLoading return.
    QTimer::singleShot(0, &service, [&]() {
        shownWhileWaiting = loading->isVisible();
        service.hideLoading();
    });
    service.showLoading();
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_FALSE(loading->isVisible());
    // A second initLoading keeps the existing indicator rather than making a new one.
    service.initLoading();
    EXPECT_EQ(service.getLoading(), loading);
}

TEST(AppCommonUIServiceTest, ContentDialogGivesTheWidgetBack)
{
    AppCommonUIService service(nullptr);
    PageStyle style = shelfStyle(QStringLiteral("day"));
    service.setPageStyle(&style);
    QWidget owner;
    auto* content = new QLabel(QStringLiteral("content"), &owner);
    bool inspected = false;
    inspectModalDialog([&](QWidget* dialog) {
        inspected = true;
        // While shown, the content widget is moved into the dialog's window.
        EXPECT_EQ(content->window(), dialog);
        EXPECT_TRUE(content->isVisible());
        EXPECT_EQ(dialog->styleSheet(),
                  QStringLiteral(" QDialog  { border:0px solid #DDDDDD; background: #202020; } "));
        // The content sits 30 pixels inside each edge of the dialog.
        EXPECT_EQ(dialog->layout()->contentsMargins(), QMargins(30, 30, 30, 30));
    });
    service.showContentDialog(content);
    EXPECT_TRUE(inspected);
    // After the dialog closes, the widget is handed back to its first parent with its text intact.
    EXPECT_EQ(content->parent(), &owner);
    EXPECT_EQ(content->text(), QStringLiteral("content"));
}

} // namespace
