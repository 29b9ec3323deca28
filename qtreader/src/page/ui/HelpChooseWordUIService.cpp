/*
 * Builds the help for quick selection by punctuation as a fixed 350 by 450 frameless, translucent
 * dialog: a shadowed, rounded panel holding a title row with a close icon and five numbered tips.
 * createHelpDialog only builds the dialog, and showHelp builds it, runs it modally and deletes it
 * once exec returns. The panel and label colours and the close icon's file all come from the page
 * style, and theme "2" is used when no style is given.
 */
#include "qtreader/src/page/ui/HelpChooseWordUIService.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"
#include "qtreader/src/page/PageResources.h"

HelpChooseWordUIService::HelpChooseWordUIService(QObject* parent)
    : QObject(parent)
{
    // Done in the constructor, so it has already happened before any dialog loads its icons.
    initPageResources();
}

QDialog* HelpChooseWordUIService::createHelpDialog(const QString& fontFamily, PageStyle* style)
{
    // Without a style, a local ThemeService loads the page styles and theme "2" is taken from it.
    if (style == nullptr) {
        ThemeService themes;
        themes.initPageStyles();
        style = themes.pageStyle(QStringLiteral("2"));
    }
    const QSize size(350, 450);
    auto* dialog = new QDialog();
    dialog->setFixedSize(size);
    // Frameless and translucent, so only the rounded panel and its shadow show, not a window frame
    // or the dialog's own background.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    new WindowCommonService(dialog, size.height(), 0, true, false, size, dialog);

    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("helpPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // Inset 5 px on the left, top and right (5 + 340 + 5 = 350) and ending at 440 of 450 in
    // height, which leaves room inside the dialog for the shadow around the panel.
    panel->setGeometry(5, 5, 340, 435);
    addShadow(20, QColor(QStringLiteral("#414141")), panel);
    // The QWidget selector also reaches the child labels and the close icon, which is why the
    // labels get their own sheet with a transparent background.
    panel->setStyleSheet(QStringLiteral("QWidget { background: ") + style->panelBackgroundColor
                         + QStringLiteral("; border-radius:8px; }"));
    // One sheet is shared by the title, the numbers and the tips, so they all take the theme's
    // menu text colour.
    const QString labelSheet
        = QStringLiteral(" QLabel { background:transparent; color: %1; }").arg(style->menuTextColor);

    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(10);
    layout->setContentsMargins(15, 5, 15, 5);

    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    auto* title = new QLabel(tr("Choose efficiently, free your fingers"), panel);
    QFont titleFont(fontFamily);
    // The title uses a 15 px pixel size, while the tips below use a 10 point size.
    titleFont.setPixelSize(15);
    title->setFont(titleFont);
    title->setFixedHeight(30);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(labelSheet);
    titleRow->addWidget(title, 1);
    auto* close = new SvgWidget(panel);
    close->setObjectName(QStringLiteral("helpClose"));
    close->setFixedSize(15, 15);
    // Each theme has its own close icon, named by the style key, and the same file serves both of
    // the icon's states.
    const QString closeIcon = QStringLiteral(":/newreader/newreader/delete_") + style->key + QStringLiteral(".svg");
    close->setSvgFiles(closeIcon, closeIcon);
    close->setCursor(Qt::PointingHandCursor);
    // Accepting the dialog ends the exec in showHelp. The title row has no other way to close the
    // dialog.
    connect(close, QOverload<>::of(&SvgWidget::clicked), dialog, &QDialog::accept);
    titleRow->addWidget(close, 0, Qt::AlignRight);
    layout->addLayout(titleRow);

    // Each tip becomes one numbered row, in this order, numbered 1 to 5.
    const QString tips[] = {
        tr("Click the comma to automatically select the content between the comma and the previous punctuation "
           "mark."),
        tr("Click the full stop to select the whole sentence automatically."),
        tr("Click the book name to automatically select the contents between the book names."),
        tr("Click brackets to automatically select the content between brackets."),
        tr("Click the last punctuation to select the whole paragraph automatically."),
    };
    auto* tipsLayout = new QVBoxLayout();
    tipsLayout->setSpacing(8);
    tipsLayout->setContentsMargins(15, 5, 15, 5);
    QFont tipFont(fontFamily);
    tipFont.setPointSize(10);
    int number = 1;
    for (const QString& tip : tips) {
        auto* row = new QHBoxLayout();
        auto* numberLabel = new QLabel(QString::number(number++) + QStringLiteral(". "), panel);
        // The fixed width lines up the tip texts, and top alignment keeps the number on a wrapped
        // tip's first line.
        numberLabel->setFixedWidth(30);
        numberLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* text = new QLabel(tip, panel);
        text->setWordWrap(true);
        for (QLabel* label : {numberLabel, text}) {
            label->setFont(tipFont);
            label->setStyleSheet(labelSheet);
        }
        row->addWidget(numberLabel);
        // Stretch 1 gives the wrapping text all of the row width left after the number.
        row->addWidget(text, 1);
        tipsLayout->addLayout(row);
    }
    layout->addLayout(tipsLayout);
    // The stretch keeps the title and tips at the top of the panel instead of spreading them over
    // its 435 px height.
    layout->addStretch();
    return dialog;
}

void HelpChooseWordUIService::showHelp(const QString& fontFamily, PageStyle* style)
{
    QDialog* dialog = createHelpDialog(fontFamily, style);
    // exec blocks until the close icon accepts the dialog. The dialog has no parent, so it is
    // deleted here by hand.
    dialog->exec();
    delete dialog;
}
