#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_ENTERORRETURNFINISHEDTEXTEDIT_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_ENTERORRETURNFINISHEDTEXTEDIT_H

#include <QPointer>
#include <QTextEdit>

class FileEntity;

// The editor of a shelf item's name. Return, Enter or Escape finish the edit when the text differs from the
// item's name (editFinished, key accepted); with the name unchanged the key is dropped and the editor stays.
// Every other key is the text edit's own.
// Thread-safety: interface thread only. Ownership: the item is borrowed (the library owns it).
class EnterOrReturnFinishedTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    EnterOrReturnFinishedTextEdit(FileEntity* item, QWidget* parent);

    FileEntity* item() const { return m_item; }

signals:
    void editFinished(FileEntity* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<FileEntity> m_item;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_ENTERORRETURNFINISHEDTEXTEDIT_H
