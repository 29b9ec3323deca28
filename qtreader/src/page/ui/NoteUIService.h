#ifndef READCORE_QTREADER_SRC_PAGE_UI_NOTEUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_NOTEUISERVICE_H

#include <QDialog>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariant>

#include "qtreader/src/service/text/Stress.h"

class CatalogService;
class ConfigCoreService;

class QTextEdit;
class QVBoxLayout;
class QWidget;
class ReaderHandler;
class StressUIManager;
class SvgWidget;

// The note editor of one mark: a small frameless popup beside the mark in which the note text is written; it is
// saved (as a new mark, or as an update of a stored one) when the editor closes with changed text. The text size
// can be changed (kept for every editor and the footnote viewer), the editor pinned so that it stays open while
// other editors open, and the note deleted.
//
// Once its dialog has been deleted (after a delete, or after a logged-in close) the editor is finished: the
// reading area drops it and makes a new one for the next note on that mark.
//
// Thread-safety: interface thread only.
// Ownership: the dialog is a child of the reading-area widget, deleted with the editor unless it went first;
// everything else is borrowed from the reading area. The mark is guarded: the highlight store may delete it.
class NoteUIService : public QObject
{
    Q_OBJECT
public:
    // Note text sizes in points are kept within these bounds (below 1 point there is no valid font).
    static constexpr int kMinimumFontSize = 6;
    static constexpr int kMaximumFontSize = 72;

    // The frame the note editor and the footnote viewer share: a frameless, translucent dialog over the reading
    // area whose top 40 px drag it, holding one styled content widget with a vertical layout.
    struct PopupFrame
    {
        QDialog* dialog = nullptr;
        QWidget* content = nullptr;
        QVBoxLayout* layout = nullptr;
    };
    static PopupFrame makePopupFrame(QWidget* area, const QSize& size, const QMargins& contentMargins);
    // Shows `edit`'s text at `size` points, kept within the bounds, and stores that size as the one the next note
    // popups start from; returns it.
    static int applyNoteFontSize(int size, QTextEdit* edit, ConfigCoreService* config);

    NoteUIService(ReaderHandler* handler, CatalogService* catalogService, ConfigCoreService* config,
                  StressUIManager* stressManager, QWidget* area);
    ~NoteUIService() override;

    // Builds the hidden dialog.
    void initNoteDialog();
    // Shows the editor beside a mark, which becomes a note mark (kind 5) and is painted at once.
    void showNoteDialog(const QPointer<Stress>& stress);
    // Closes the editor, saving the note when its text changed (never for a guest).
    void closeNote();
    bool isLock() const { return m_pinned; }
    bool isShowing() const;
    // Whether the dialog is gone: the editor can no longer be shown.
    bool isFinished() const;

    // For tests and the reading area.
    QDialog* dialog() const { return m_dialog; }
    QTextEdit* textEdit() const { return m_textEdit; }
    int fontSize() const { return m_fontSize; }

public slots:
    void toBig(QVariant data = QVariant(), SvgWidget* widget = nullptr);
    void toSmall(QVariant data = QVariant(), SvgWidget* widget = nullptr);
    void selectStatusSwitch(QVariant data = QVariant(), SvgWidget* widget = nullptr);
    void deleteNote();

signals:
    // The editor finished (its dialog is going): the reading area forgets it.
    void finished(qint64 startNumber);

private:
    void updateStyle();
    void updatePinIcon();
    void applyFontSize(int size);
    void finish();

    ReaderHandler* const m_handler;
    CatalogService* const m_catalogService;
    ConfigCoreService* const m_config;
    StressUIManager* const m_stressManager;
    QWidget* const m_area;
    const QSize m_size {300, 260};

    QPointer<Stress> m_stress;
    qint64 m_startNumber = -1;
    bool m_exists = false;
    bool m_saveOnClose = true;
    bool m_pinned = false;
    int m_fontSize = 13;

    QPointer<QDialog> m_dialog;
    QWidget* m_content = nullptr;
    QWidget* m_titleBar = nullptr;
    QWidget* m_bottomBar = nullptr;
    SvgWidget* m_noteIcon = nullptr;
    SvgWidget* m_bigger = nullptr;
    SvgWidget* m_smaller = nullptr;
    SvgWidget* m_pin = nullptr;
    SvgWidget* m_deleteButton = nullptr;
    QTextEdit* m_textEdit = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NOTEUISERVICE_H
