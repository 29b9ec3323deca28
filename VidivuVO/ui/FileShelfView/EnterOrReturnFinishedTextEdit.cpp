/*
 * A text editor for a shelf item's name in which Return, Enter and Escape all end the edit: when
 * the text differs from the item's bookName, the key is accepted and editFinished carries the
 * item; otherwise the key is swallowed.
 */
#include "VidivuVO/ui/FileShelfView/EnterOrReturnFinishedTextEdit.h"

#include <QKeyEvent>

#include "qtreader/common/src/service/FileEntity.h"

EnterOrReturnFinishedTextEdit::EnterOrReturnFinishedTextEdit(FileEntity* item, QWidget* parent)
    : QTextEdit(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("shelfNameEditor"));
}

void EnterOrReturnFinishedTextEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // m_item is a QPointer, so an item freed while the editor is open reads as null and no
        // signal is sent.
        if (m_item != nullptr && toPlainText() != m_item->bookName) {
            event->accept();
            emit editFinished(m_item);
        } else {
            // Nothing changed: the key is dropped and the editor stays open.
            event->accept();
        }
        return;
    }
    QTextEdit::keyPressEvent(event);
}
