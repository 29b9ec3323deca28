#ifndef READCORE_QTREADER_COMMON_SRC_UI_WIDGET_H
#define READCORE_QTREADER_COMMON_SRC_UI_WIDGET_H

#include <QString>
#include <QWidget>

class QEvent;
class QMenu;
class QMouseEvent;

// A plain widget of a list row that identifies itself in its signals by a name and a 64-bit id, paints a style
// sheet background and opens its own context menu at the cursor. Enter, leave, press and double click only emit
// their signal.
//
// Thread-safety: interface thread only. `name` and `id` are plain fields the creator sets.
// Ownership: `menu` is a child of the widget; its creator adds the actions.
class Widget : public QWidget
{
    Q_OBJECT
public:
    // The id stays 0; users of this form connect only enter and leave and ignore the id.
    explicit Widget(QWidget* parent = nullptr);
    Widget(qint64 id, QWidget* parent);

    // The style sheet of `menu`.
    void setMenuStyleSheet(const QString& styleSheet);

    QString name;
    qint64 id = 0;
    QMenu* menu = nullptr;

signals:
    void enter(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leave(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    void doubleClick(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_WIDGET_H
