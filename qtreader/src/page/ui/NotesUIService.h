#ifndef READCORE_QTREADER_SRC_PAGE_UI_NOTESUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_NOTESUISERVICE_H

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>

#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/ElementArea.h"

class ConfigCoreService;
class HandleHyperlinkService;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;
class ReaderHandler;
class SvgWidget;

// The footnote viewer of a reading area: a small read-only popup beside a note link showing the note's text, from
// which the link can still be followed ("GoonForward"); its text size is shared with the note editors.
//
// Thread-safety: interface thread only.
// Ownership: the dialog is a child of the reading-area widget, deleted with the service unless it went first;
// everything else is borrowed from the reading area. The link and its area are guarded: a new layout of the
// spread frees them, and a link that is gone is not followed.
class NotesUIService : public QObject
{
    Q_OBJECT
public:
    NotesUIService(ReaderHandler* handler, ConfigCoreService* config, HandleHyperlinkService* hyperlinks,
                   QWidget* area);
    ~NotesUIService() override;

    // Builds the hidden dialog.
    void initNotesDialog();
    // Shows `text` beside the link's area.
    void showNotes(const QString& text, const QPointer<ElementArea>& area, const QPointer<TextHyperlink>& link);
    void hideNotes();
    bool isShowing() const;
    // Re-applies the current theme.
    void setStyleSheets();

    QDialog* dialog() const { return m_dialog; }
    QTextEdit* textEdit() const { return m_textEdit; }
    QPushButton* forwardButton() const { return m_forward; }
    int fontSize() const { return m_fontSize; }

public slots:
    void toBig(QVariant data = QVariant(), SvgWidget* widget = nullptr);
    void toSmall(QVariant data = QVariant(), SvgWidget* widget = nullptr);
    void gotoHyperLink();

private:
    void applyFontSize(int size);

    ReaderHandler* const m_handler;
    ConfigCoreService* const m_config;
    HandleHyperlinkService* const m_hyperlinks;
    QWidget* const m_area;
    const QSize m_size {300, 260};

    QPointer<TextHyperlink> m_link;
    QPointer<ElementArea> m_linkArea;
    int m_fontSize = 13;

    QPointer<QDialog> m_dialog;
    QWidget* m_content = nullptr;
    QWidget* m_titleBar = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_forward = nullptr;
    SvgWidget* m_bigger = nullptr;
    SvgWidget* m_smaller = nullptr;
    SvgWidget* m_close = nullptr;
    QTextEdit* m_textEdit = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NOTESUISERVICE_H
