/*
 * Builds the pieces of the hint dialogs; each call returns a new widget or layout that the caller
 * places. A dialog calls createHintDialogFrame first to get the outer layout, then createHintPanel
 * for the inner layout. It fills that layout with the title row, message label, its own rows and
 * the close button, then adds the panel to the outer layout before exec().
 */
#include "qtreader/common/src/ui/DialogParts.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

PageStyle* pageStyleOrDefault(PageStyle* style)
{
    if (style != nullptr) {
        return style;
    }
    // Each call with a null style builds a fresh ThemeService and initialises its page styles
    // before looking up the entry keyed "2".
    ThemeService themes;
    themes.initPageStyles();
    return themes.pageStyle(QStringLiteral("2"));
}

QVBoxLayout* createHintDialogFrame(FramelessDialog& dialog, const PageStyle& style, int spacing)
{
    auto* outer = new QVBoxLayout();
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(spacing);
    dialog.create(outer,
                  QStringLiteral(" { border-radius:5px; background: ") + style.backgroundColor + QStringLiteral("; } "),
                  nullptr, false, 40, false);
    // A child of the dialog: it lives as long as the dialog.
    new WindowCommonService(dialog.dialog, 200, 0, true, false, QSize(), dialog.dialog);
    return outer;
}

QWidget* createHintPanel(const PageStyle& style, const QString& objectName, const QSize& size, int spacing,
                         int bottomMargin, QVBoxLayout** inner)
{
    auto* panel = new QWidget();
    panel->setObjectName(objectName);
    panel->setFixedSize(size);
    // Unlike the other parts, this sheet uses arg() and a QWidget selector, so the rule also
    // reaches the panel's child widgets.
    panel->setStyleSheet(QStringLiteral("QWidget { background: %1; border-radius:5px; } ").arg(style.backgroundColor));
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(spacing);
    // Top margin 5 is fixed; only the bottom margin differs per dialog, for example 10 for the
    // message dialog and 5 for the crash notice.
    layout->setContentsMargins(10, 5, 10, bottomMargin);
    *inner = layout;
    return panel;
}

QWidget* createHintTitleRow(const PageStyle& style, const QString& title, const QFont& font, const QString& iconName,
                            const QString& titleName)
{
    auto* titleRow = new QWidget();
    // Height 20 leaves room for the 18 px icon beside the title.
    titleRow->setFixedHeight(20);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(5);
    auto* icon = new SvgWidget();
    icon->setObjectName(iconName);
    icon->setFixedSize(18, 18);
    // With key "2" the path becomes ":/newbookshelf/newbookshelf/error_hint_2.svg", so each theme
    // key needs its own file.
    icon->setSvgFiles(QStringLiteral(":/newbookshelf/newbookshelf/error_hint_") + style.key + QStringLiteral(".svg"),
                      QString());
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(titleName);
    titleLabel->setFont(font);
    titleLabel->setStyleSheet(QStringLiteral("QLabel { color : ") + style.dialogTextColor + QStringLiteral("; }"));
    titleLayout->addWidget(icon);
    titleLayout->addWidget(titleLabel);
    titleLayout->addStretch();
    return titleRow;
}

QLabel* createHintMessageLabel(const PageStyle& style, const QString& message, const QFont& font,
                               const QString& objectName)
{
    // The appended newline adds an empty line under the text, leaving space above the next row.
    auto* messageLabel = new QLabel(message + QStringLiteral("\n"));
    messageLabel->setObjectName(objectName);
    messageLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:") + style.dialogTextColor
                                + QStringLiteral("; } "));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setFont(font);
    return messageLabel;
}

QPushButton* createHintCloseButton(QDialog* dialog, const PageStyle& style, const QString& text, const QFont& font,
                                   const QString& objectName)
{
    auto* closeButton = new QPushButton(text);
    closeButton->setObjectName(objectName);
    closeButton->setFixedSize(280, 24);
    closeButton->setFont(font);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background:") + style.accentColor
                               + QStringLiteral("; color: ") + style.dialogButtonTextColor + QStringLiteral("; }"));
    // accept() ends the dialog's exec() with QDialog::Accepted; the connection disappears when
    // either the button or the dialog is destroyed.
    QObject::connect(closeButton, &QPushButton::clicked, dialog, &QDialog::accept);
    return closeButton;
}
