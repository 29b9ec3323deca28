#ifndef READCORE_QTREADER_COMMON_SRC_UI_POPUPMENU_H
#define READCORE_QTREADER_COMMON_SRC_UI_POPUPMENU_H

#include <QMenu>
#include <QPointer>

// A menu that opens beside its anchor: each time it is shown it moves itself right by the anchor's width less
// 20 pixels (y unchanged).
//
// Thread-safety: interface thread only. The anchor is not owned; a deleted anchor leaves the menu where it is.
class PopupMenu : public QMenu
{
    Q_OBJECT
public:
    PopupMenu(QWidget* anchor, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> anchor;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_POPUPMENU_H
