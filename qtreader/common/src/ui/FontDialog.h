#ifndef READCORE_QTREADER_COMMON_SRC_UI_FONTDIALOG_H
#define READCORE_QTREADER_COMMON_SRC_UI_FONTDIALOG_H

#include <QFont>
#include <QFontDialog>

// The toolkit's font dialog with one more signal: fontChange carries the currently selected font whenever the
// dialog widget's own font changes (the font-change event, which is not passed on to the base handling).
// Thread-safety: interface thread only.
class FontDialog : public QFontDialog
{
    Q_OBJECT
public:
    explicit FontDialog(QWidget* parent = nullptr);

signals:
    void fontChange(QFont font);

protected:
    void changeEvent(QEvent* event) override;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_FONTDIALOG_H
