/*
 * Builds the search line edit and keeps its clear icon in step with the text. createSeachLineEdit
 * wires the clear icon, the search action and the return key to the caller's functions through a
 * context object. seachLineEditTextChanged shows or hides the clear icon and emits cancelSeach
 * when the text becomes empty, and that signal runs the cancel function in turn.
 */
#include "qtreader/common/src/ui/SeachUIService.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>

#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/UiResources.h"

SeachUIService::SeachUIService(QObject* parent)
    : QObject(parent)
    , owner(parent)
{
    initCommonUiResources();
}

QWidget* SeachUIService::createSeachLineEdit(const QSize& size, const QString& placeholder,
                                             std::function<void()> seachSlot, std::function<void()> cancelSlot)
{
    Q_UNUSED(size)
    QFont font;
    font.setPixelSize(11);
    font.setWeight(50);
    auto* lineEdit = new LineEdit();
    lineEdit->setPlaceholderText(placeholder);
    lineEdit->setFont(font);
    lineEdit->setAlignment(Qt::AlignLeft);
    lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    // Each call replaces clearAction, so it follows the newest box. The QPointer turns null once
    // that line edit, the action's parent, is deleted.
    clearAction = new QAction(lineEdit->style()->standardIcon(QStyle::SP_LineEditClearButton), QString(), lineEdit);
    lineEdit->addAction(clearAction, QLineEdit::TrailingPosition);
    // The icon stays hidden until textChanged reports text.
    clearAction->setVisible(false);

    // Created and connected but shown nowhere: only the return key starts a search.
    searchAction = new QAction(QIcon(QStringLiteral(":/apppic/apppic/seachIcon.png")), QString(), lineEdit);

    // Without an owner the slots have no context; the line edit serves instead.
    QObject* context = owner != nullptr ? owner : static_cast<QObject*>(lineEdit);
    // Each lambda copies its function object, so the function outlives this call.
    connect(clearAction, &QAction::triggered, context, [cancelSlot]() { cancelSlot(); });
    connect(searchAction, &QAction::triggered, context, [seachSlot]() { seachSlot(); });
    connect(lineEdit, &QLineEdit::returnPressed, context, [seachSlot]() { seachSlot(); });
    // Every box built connects cancelSeach again, so one emission runs the cancel function of each
    // box whose context still exists.
    connect(this, &SeachUIService::cancelSeach, context, [cancelSlot]() { cancelSlot(); });
    connect(lineEdit, &QLineEdit::textChanged, this, &SeachUIService::seachLineEditTextChanged);
    connect(lineEdit, &LineEdit::mousePress, this, &SeachUIService::seachInputMousePressIn);

    lineEdit->setFocusPolicy(Qt::StrongFocus);
    lineEdit->clearFocus();
    return lineEdit;
}

void SeachUIService::seachLineEditTextChanged(const QString& text)
{
    if (!text.isEmpty()) {
        if (clearAction != nullptr) {
            clearAction->setVisible(true);
        }
        return;
    }
    // The null check covers a box that was already deleted while the service remains.
    if (clearAction != nullptr) {
        clearAction->setVisible(false);
    }
    emit cancelSeach();
}

void SeachUIService::seachInputMousePressIn(QMouseEvent* event)
{
    Q_UNUSED(event)
}
