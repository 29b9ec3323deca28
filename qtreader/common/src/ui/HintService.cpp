/*
 * Builds one frameless, translucent hint window when the service is made, and shows every hint in
 * it by fading its opacity from 1 to 0 over the duration before closing it. The QPointer members
 * become null if the window or label is destroyed elsewhere, and setStyleSheets() and showHint()
 * then do nothing.
 */
#include "qtreader/common/src/ui/HintService.h"

#include <QCursor>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>

#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"

namespace {

const int kDefaultDuration = 2000;

} // namespace

HintService::HintService(QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , dialogParent(dialogParent)
{
    // With a null dialog parent the window has no parent, and the destructor deletes it.
    hintDialog = new QDialog(dialogParent);
    hintDialog->setWindowFlags(hintDialog->windowFlags() | Qt::FramelessWindowHint);
    hintDialog->setAttribute(Qt::WA_TranslucentBackground, true);
    hintDialog->setFixedHeight(40);

    auto* outer = new QGridLayout();
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(0);
    hintDialog->setLayout(outer);
    auto* inner = new QGridLayout();
    inner->setContentsMargins(5, 5, 5, 5);
    inner->setSpacing(0);
    // On Windows the label sits in a 30-pixel widget that carries the default shadow, inside the
    // 40-pixel window's 5-pixel margins; elsewhere the inner layout goes straight into the outer
    // one.
    if (AppConfigService::systemType() == QLatin1String("WINDOWS")) {
        auto* shadowed = new QWidget();
        shadowed->setFixedHeight(30);
        addDefaultShadow(shadowed);
        outer->addWidget(shadowed);
        shadowed->setLayout(inner);
    } else {
        outer->addLayout(inner, 0, 0);
    }
    hintLabel = new QLabel();
    hintLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    inner->addWidget(hintLabel);
}

HintService::~HintService()
{
    // A window that has a parent is left for that parent to delete.
    if (hintDialog != nullptr && hintDialog->parent() == nullptr) {
        delete hintDialog.data();
    }
}

void HintService::setStyleSheets(const QString& frameStyle, const QString& labelStyle)
{
    if (hintDialog == nullptr) {
        return;
    }
    hintDialog->setStyleSheet(frameStyle);
    hintLabel->setStyleSheet(labelStyle);
}

void HintService::showHint(const QString& text)
{
    showHint(text, QCursor::pos(), kDefaultDuration);
}

void HintService::showHint(const QString& text, const QPoint& point)
{
    showHint(text, point, kDefaultDuration);
}

void HintService::showHint(const QString& text, const QPoint& point, int duration)
{
    if (hintDialog == nullptr) {
        return;
    }
    hintLabel->setText(text);
    hintDialog->move(point.x(), point.y() - 10);
    hintDialog->setWindowOpacity(1.0);
    hintDialog->show();

    // Each call makes its own animation, parented to the window so that it is deleted with it.
    auto* animation = new QPropertyAnimation(hintDialog, "windowOpacity", hintDialog);
    animation->setDuration(duration);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::Linear);
    QDialog* dialog = hintDialog;
    // The window is the connection's context, so if the window is destroyed first the connection
    // goes with it and the lambda never closes a deleted window.
    connect(animation, &QPropertyAnimation::finished, dialog, [dialog]() { dialog->close(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
