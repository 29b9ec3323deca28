#ifndef READCORE_QTREADER_SRC_PAGE_UI_HELPCHOOSEWORDUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_HELPCHOOSEWORDUISERVICE_H

#include <QObject>
#include <QString>

class QDialog;
struct PageStyle;

// The help page of the quick selection by punctuation (a click on a comma, full stop, book-title marks, brackets
// or a paragraph's last mark selects the text that belongs to it), in a small frameless dialog.
//
// Thread-safety: interface thread only.
// Ownership: the dialog has no parent; showHelp owns and deletes it.
class HelpChooseWordUIService : public QObject
{
    Q_OBJECT
public:
    explicit HelpChooseWordUIService(QObject* parent = nullptr);

    // Builds the dialog and runs it modally; returns when its close icon is clicked. A null style uses theme "2".
    void showHelp(const QString& fontFamily, PageStyle* style);
    // The dialog showHelp runs, built but not shown (the caller owns it).
    QDialog* createHelpDialog(const QString& fontFamily, PageStyle* style);
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_HELPCHOOSEWORDUISERVICE_H
