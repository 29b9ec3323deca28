#ifndef READCORE_QTREADER_COMMON_SRC_UI_HINTSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_HINTSERVICE_H

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QWidget;

// A one-line hint near a point that fades out (2000 ms unless given) and then closes. The hint window's
// top-left corner is 10 pixels above the point. A new hint during a running fade shows its text at full opacity
// at its place; the earlier fade keeps running and closes the window when it ends.
//
// Thread-safety: interface thread only.
// Ownership: the hint window is built once, as a child of the dialog parent (without one it belongs to the
// service), and reused; each fade animation belongs to the hint window and deletes itself when it ends.
class HintService : public QObject
{
    Q_OBJECT
public:
    HintService(QWidget* dialogParent, QObject* parent = nullptr);
    ~HintService() override;
    Q_DISABLE_COPY(HintService)

    QDialog* getHintDialog() const { return hintDialog; }
    // The hint window's frame and its text take these style sheets.
    void setStyleSheets(const QString& frameStyle, const QString& labelStyle);
    QLabel* getHintLabel() const { return hintLabel; }

public slots:
    // At the current global cursor position, for 2000 ms.
    void showHint(const QString& text);
    void showHint(const QString& text, const QPoint& point);
    void showHint(const QString& text, const QPoint& point, int duration);

private:
    QPointer<QWidget> dialogParent;
    QPointer<QDialog> hintDialog;
    QPointer<QLabel> hintLabel;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_HINTSERVICE_H
