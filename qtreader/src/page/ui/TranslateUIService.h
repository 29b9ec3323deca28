#ifndef READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEUISERVICE_H

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "qtreader/src/service/text/Stress.h"

class CatalogService;
class PopupCloseService;
class PronunciationService;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class StressUIManager;
class SvgWidget;
class TranslateReaderHost;
class TranslateService;
struct TranslateEntity;

// The translation popup of one translation mark (a Stress of kind 6): a frameless 250 x 400 dialog beside the mark
// that sends the marked text to the translation web API and shows the word, its phonetic line with a pronunciation
// button, the translation, paraphrase lines, word forms and numbered examples. The phonetic line, the translation
// and every paraphrase line can be ticked: the ticked texts, joined with "," in the order they were ticked, become
// the mark's commentcontent, which the page shows with the mark. Closing saves a new mark or updates an existing
// one through the StressUIManager; a guest's mark is never stored. The title bar switches the reader between
// MenuMode and TranslateMode and carries a pin that keeps the popup open when the reading area closes its popups;
// the bottom bar deletes the mark.
//
// The reading area makes one popup per mark start number (TranslatePopupMap): construct, initTranslateDialog, then
// showTranslate and runTranslate as often as the mark is asked for; closeTranslate when the area closes its
// popups and the popup is not pinned.
//
// A fill replaces the items of an earlier fill. The mark is held by a guarded pointer: once the highlight store has
// destroyed it (deleted from the new-word panel, say), the popup neither shows nor saves it again. Destroying the
// popup while its request runs is safe; the late reply is dropped.
// Thread-safety: interface thread only.
// Ownership: the dialog is a child of `parent`, deleted with this object; everything else is borrowed and must
// outlive the popup.
class TranslateUIService : public QObject
{
    Q_OBJECT
public:
    TranslateUIService(TranslateReaderHost* handler, CatalogService* catalogService, PopupCloseService* popupCloser,
                       StressUIManager* stressManager, QWidget* parent);
    ~TranslateUIService() override;
    Q_DISABLE_COPY(TranslateUIService)

    // Builds the dialog, hidden, and styles it. Call once, before anything else.
    void initTranslateDialog();
    // Shows the popup beside `stress`, which becomes the popup's translation mark and goes into the highlight
    // store's memory. A null mark shows nothing.
    void showTranslate(const QPointer<Stress>& stress);
    // Starts one translation request for the mark's content into destLanguage.
    void runTranslate();
    // Hides the popup and saves the mark (new) or updates it (existing); nothing for a deleted mark or a guest.
    void closeTranslate();
    // Whether the popup is pinned.
    bool isLock() const { return locked; }
    // Re-applies the reading area's current theme.
    void updateStyle();

    // The dialog (null before initTranslateDialog); the reading area and tests read it.
    QDialog* translateDialog() const { return dialog.data(); }
    // The mark shown; null before showTranslate or once the store has destroyed it.
    QPointer<Stress> currentMark() const { return mark; }
    // The ticked items' texts joined with ",".
    QString currentShownText() const { return shownText; }
    // The texts of the items of the current fill, by item id.
    QStringList currentItemTexts() const { return itemTexts; }
    // The item check boxes of the current fill, by item id (the phonetic and translation boxes among them).
    QList<QCheckBox*> itemCheckBoxes() const;

signals:
    // A request started by runTranslate has ended and the popup shows its outcome (ok false after a failure).
    void translateFinished(bool ok);

public slots:
    void updateTranslateFailResult(QString message);
    void updateTranslateResultAndSave(TranslateEntity* entity, QString replyBase64);
    void sound(QVariant data, SvgWidget* widget);
    void selectStatusSwitch(QVariant data, SvgWidget* widget);
    void showReaderAreaContent(int id, bool checked);
    // Translates anew into the language at `index` of languageCodes(); other indexes change nothing.
    void destLanguageIndexChanged(int index);
    void menuMode(int id, bool checked);
    void deleteTranslate();

public:
    // The destination languages destLanguageIndexChanged chooses from (API codes); nothing shows a chooser.
    static QStringList languageCodes();

private:
    void clearItems();
    void addItem(QCheckBox* box, const QString& text);
    void addParaphraseRow(const QString& line);
    void applyIcons();

    QString destLanguage;
    TranslateReaderHost* const handler;
    CatalogService* const catalogService;
    PopupCloseService* const popupCloser;
    StressUIManager* const stressManager;
    QPointer<QWidget> parentWidget;
    QPointer<QDialog> dialog; // a child of the reading area, which may go first
    const QSize dialogSize {250, 400};
    QPointer<Stress> mark;
    bool markExists = false;
    bool deleted = false;
    bool locked = false;
    QString shownText;
    QStringList itemTexts;
    int nextItemId = 0;
    QList<int> tickedItems; // ids of the ticked items, in the order they were ticked
    QButtonGroup* itemGroup = nullptr;
    QButtonGroup* modeGroup = nullptr;
    QPointer<TranslateService> request; // the request whose reply the popup waits for
    PronunciationService* pronunciation = nullptr;

    QWidget* frame = nullptr;
    QWidget* titleBar = nullptr;
    QWidget* bottomBar = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* contentWidget = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    SvgWidget* dictIcon = nullptr;
    QRadioButton* translateModeButton = nullptr;
    QRadioButton* menuModeButton = nullptr;
    SvgWidget* pin = nullptr;
    SvgWidget* deleteButton = nullptr;
    QWidget* wordSection = nullptr;
    QLabel* wordLabel = nullptr;
    QCheckBox* phoneticCheckBox = nullptr;
    QLabel* phoneticLabel = nullptr;
    SvgWidget* soundButton = nullptr;
    QCheckBox* translateCheckBox = nullptr;
    QLabel* translateLabel = nullptr;
    QWidget* paraphraseSection = nullptr;
    QLabel* paraphraseTitle = nullptr;
    QVBoxLayout* paraphraseList = nullptr;
    QList<QWidget*> paraphraseRows;
    QList<QCheckBox*> paraphraseCheckBoxes;
    QList<QLabel*> paraphraseLabels;
    QWidget* tenseSection = nullptr;
    QLabel* tenseTitle = nullptr;
    QLabel* tenseLabel = nullptr;
    QWidget* exampleSection = nullptr;
    QLabel* exampleTitle = nullptr;
    QLabel* exampleLabel = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEUISERVICE_H
