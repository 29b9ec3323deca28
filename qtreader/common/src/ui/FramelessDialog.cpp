/*
 * Builds a frameless, translucent QDialog around a caller's layout and runs it modally. create
 * deletes any earlier dialog, makes a new one, and gives it a WindowCommonService child for
 * dragging. On Windows the layout goes into an inner widget that has a shadow and 5-pixel outer
 * margins. exec checks the QPointer, which becomes null if the dialog is deleted elsewhere.
 */
#include "qtreader/common/src/ui/FramelessDialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QLayout>

#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

FramelessDialog::~FramelessDialog()
{
    // The QPointer gives null once the dialog has been deleted elsewhere, and deleting null does
    // nothing.
    delete dialog.data();
}

void FramelessDialog::create(QLayout* layout, const QString& styleSheet, const QSize* fixedSize, bool dragging,
                             int bandBottom, bool unusedFlag)
{
    // Deleting the old dialog also removes its window service child, which is replaced just below.
    delete dialog.data();
    dialog = new QDialog();
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    QSize size;
    if (fixedSize != nullptr) {
        dialog->setFixedSize(*fixedSize);
        // Without a fixed size, the service receives a default-constructed, invalid QSize.
        size = *fixedSize;
    }
    windowService = new WindowCommonService(dialog, bandBottom, 3, dragging, unusedFlag, size, dialog);
    dialog->setAttribute(Qt::WA_TranslucentBackground, true);

    if (AppConfigService::systemType() == QLatin1String("WINDOWS")) {
        // Room for the shadow on the translucent background.
        auto* inner = new QWidget();
        addDefaultShadow(inner);
        auto* outer = new QGridLayout(dialog);
        // The 5-pixel margin leaves transparent room for the 5-pixel blur of the default shadow.
        outer->setContentsMargins(5, 5, 5, 5);
        outer->setSpacing(0);
        outer->addWidget(inner);
        inner->setStyleSheet(QStringLiteral(" QWidget ") + styleSheet);
        inner->setLayout(layout);
        return;
    }
    dialog->setLayout(layout);
    dialog->setStyleSheet(QStringLiteral(" QDialog ") + styleSheet);
}

bool FramelessDialog::exec()
{
    if (dialog == nullptr) {
        return false;
    }
    return dialog->exec() == QDialog::Accepted;
}
