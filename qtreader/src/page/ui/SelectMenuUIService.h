#ifndef READCORE_QTREADER_SRC_PAGE_UI_SELECTMENUUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_SELECTMENUUISERVICE_H

#include <functional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include "qtreader/src/service/text/Stress.h"

class CatalogService;
class PopupCloseService;
class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;
class ReaderHandler;
class SvgWidget;

// The selection menu of an EPUB or TXT reading area: a small frameless popup beside a fresh selection or a clicked
// highlight (the menu's mark). It sets the mark's kind (underline, wavy line, background) and colour, previewed on
// the page at once and committed (saved or updated) when the menu hides; it also copies the text, looks it up on
// the web, opens the note editor or the translation popup, deletes the mark and shows the help page.
//
// Kinds: -1 none yet (a fresh selection), 2 underline, 10 wavy line, 3 background, 5 note, 51 underline with
// note, 52 wavy line with note, 6 translation. Colour: the index into the theme's mark colours, as decimal text in
// the mark's `background`.
//
// Thread-safety: interface thread only.
// Ownership: the dialog is a child of the reading-area widget; the handler, the catalog service, the popup closer
// and the widget are borrowed from the reading area and outlive the menu. The mark is guarded: the highlight
// store may delete it.
class SelectMenuUIService : public QObject
{
    Q_OBJECT
public:
    // Opens a web look-up address; the reading area's window installs one that shows the page in a dialog.
    using WebOpener = std::function<void(const QUrl& url, QWidget* parent, const QSize& size)>;
    // Shows the selection help page; the default runs the help dialog modally.
    using HelpOpener = std::function<void()>;

    SelectMenuUIService(ReaderHandler* handler, CatalogService* catalogService, PopupCloseService* popupCloser,
                        QWidget* area, QObject* parent = nullptr);
    ~SelectMenuUIService() override;

    // Builds the hidden dialog and applies the theme. Called once, right after construction.
    void initSelectMenu();
    // Shows the menu beside a mark, which becomes the menu's mark.
    void showSelectMenu(const QPointer<Stress>& stress);
    // Whether the menu dialog exists and is visible.
    bool isShowSelectMenu() const;
    // Re-applies style sheets and icons of the current theme (the colour buttons keep their colours).
    void updateStyle();

    void setWebOpener(WebOpener opener) { m_webOpener = std::move(opener); }
    void setHelpOpener(HelpOpener opener) { m_helpOpener = std::move(opener); }

    // The look-up addresses of a text: a web search, an encyclopedia entry and a wiki page. The text is encoded
    // (query value, or one path segment), so it can never change the query or the path.
    static QUrl searchUrl(const QString& text);
    static QUrl encyclopediaUrl(const QString& text);
    static QUrl wikiUrl(const QString& text);

    // For tests and the reading area.
    QDialog* dialog() const { return m_dialog; }
    QPointer<Stress> stress() const { return m_stress; }
    bool commitPending() const { return m_commit; }
    QLabel* copyStatusLabel() const { return m_copyStatus; }
    QList<QPushButton*> colorButtons() const;
    // The action button with that object name ("line", "wave", "stress", "note", "translate", "dict", "copy",
    // "Baidu", "Baike", "Wiki", "cancel", "help"); null when there is none.
    QPushButton* actionButton(const QString& name) const;

public slots:
    // Hides the menu and commits the mark when due; also reached through the popup closer.
    void hideSelectMenu();
    void copyText();
    void translate();
    void translateMode();
    void speech();
    void web();
    void baidubaike();
    void wiki();
    void deleteStress();
    void helpStress();
    void mark();
    void markNote();
    void saveFinish(Stress* stress, bool ok, const QString& error);
    void updateFinish(Stress* stress, bool ok, const QString& error);
    void deleteFinish(Stress* stress, bool ok, const QString& error);
    void colorButtonToggled(int id, bool checked);
    void buttonClicked(QAbstractButton* button);

private:
    void closeSelectMenu();
    void applyColor(int index);
    void clearCheckIcons();
    void lookUp(const QUrl& url);
    bool isGuest() const;
    void setKindFromButton(const QString& name);

    ReaderHandler* const m_handler;
    CatalogService* const m_catalogService;
    PopupCloseService* const m_popupCloser;
    QWidget* const m_area;
    const QSize m_size {210, 326};

    QPointer<Stress> m_stress;
    bool m_commit = false;

    QPointer<QDialog> m_dialog;
    QWidget* m_content = nullptr;
    QWidget* m_iconColumn = nullptr;
    QList<SvgWidget*> m_rowIcons;
    QButtonGroup* m_colorGroup = nullptr;
    QLabel* m_copyStatus = nullptr;
    QList<QPushButton*> m_buttons;
    QList<QLabel*> m_labels;
    WebOpener m_webOpener;
    HelpOpener m_helpOpener;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_SELECTMENUUISERVICE_H
