#ifndef READCORE_TESTS_SUPPORT_RECORDINGREADERHANDLER_H
#define READCORE_TESTS_SUPPORT_RECORDINGREADERHANDLER_H

#include <cstdint>

#include <QString>
#include <QStringList>

#include "qtreader/src/service/text/ReaderHandler.h"

// The reading area as the reading core sees it, for the tests of the reading core: a theme picked by key from
// the real theme table, the page geometry of a real reader configuration (the test's), answers the test sets in
// plain fields, and a record of every call that asks the reading area to do something ("showMessage:<text>",
// "repaintReader", "showNextPageButton:1", ...).
//
// Interface thread only (parseFinished included: tests call it there). The themes come from the process-wide
// table and live for the process; the configuration is borrowed.
class RecordingReaderHandler : public ReaderHandler
{
public:
    // `config` may be null until setConfig(); `styleKey` "1" to "4".
    explicit RecordingReaderHandler(ConfigCoreService* config = nullptr, const QString& styleKey = QStringLiteral("2"));

    // Picks the current theme by key (the table is filled on first use).
    void useStyle(const QString& styleKey);
    void setConfig(ConfigCoreService* config) { m_config = config; }

    void entryPageByPageIndex(int32_t pageNumber) override;
    // Recorded as "entryPageByNumber:<number>" and "entryPageByCatalog:<entry id>".
    void entryPageByNumber(int64_t number) override;
    void entryPageByCatalog(const Catalog* entry) override;
    bool hideNoteDialog() override;
    bool hasUnlockedPopup() override;
    void showNotes(const QString& text, const QPointer<ElementArea>& area, TextHyperlink* link) override;
    bool hideTranslateDialog() override;
    bool isShowSelectMenu() override;
    void showSelectMenu(const QPointer<Stress>& stress, bool link) override;
    void showImagePreview(int64_t number) override;
    void showProgress() override;
    void hideProgress() override;
    void showTranslate(const QPointer<Stress>& stress) override;
    PageStyle* pageStyle() override { return m_pageStyle; }
    // The configuration's page geometry; a default record without one.
    ReadAreaConfig pageGeometry() override;
    QString bookMarkHelpText() override { return helpText; }
    ConfigCoreService* configCoreService() override { return m_config; }
    void setReaderCursor(int32_t shape) override;
    void repaintReader() override;
    void finishPart(const PageAddress& page) override;
    void parseFinished(int32_t code) override;
    void selectCatalogItem(Catalog* catalog) override;
    void showMessage(const QString& text) override;
    void showNextPageButton(bool show) override;
    void showPreviousPageButton(bool show) override;
    void showNoteTip(const QPointer<Stress>& stress) override;

    // Answers of the queries.
    bool noteDialogClosed = false;
    bool translateDialogClosed = false;
    bool unlockedPopup = false;
    bool selectMenuShown = false;
    QString helpText = QStringLiteral("Right click to add a bookmark");

    // Every call that asks for something, in order.
    QStringList calls;

private:
    ConfigCoreService* m_config;
    PageStyle* m_pageStyle = nullptr;
};

#endif // READCORE_TESTS_SUPPORT_RECORDINGREADERHANDLER_H
