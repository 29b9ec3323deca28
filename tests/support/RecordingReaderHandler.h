#ifndef READCORE_TESTS_SUPPORT_RECORDINGREADERHANDLER_H
#define READCORE_TESTS_SUPPORT_RECORDINGREADERHANDLER_H

#include <cstdint>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "qtreader/src/service/text/ReaderHandler.h"

class QMutex;

// The reading area as the reading core sees it, for the tests of the reading core: a theme picked by key from
// the real theme table, the page geometry of a real reader configuration (the test's), answers the test sets in
// plain fields, and a record of every call that asks the reading area to do something ("showMessage:<text>",
// "repaintReader", "showNextPageButton:1", ...).
//
// The reading core must release its lock before it calls the reading area back: with checkLockFree set, every
// call that asks for something (and every query of the popups) also notes whether that lock was free.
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
    // From now on, calls made while `mutex` is held (by any thread) are listed in callsUnderLock; null stops it.
    void checkLockFree(QMutex* mutex) { m_lockToCheck = mutex; }

    void entryPageByPageIndex(int32_t pageNumber) override;
    // Recorded as "entryPageByCatalog:<entry id>".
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

    // The panels' and tools' operations: queries answer from the fields below (or the configuration), the others
    // are recorded by name with their main argument ("entryPageByNumber:<n>", "saveStress:<start>", ...).
    int32_t pageMode() override;
    void setPageMode(int32_t mode) override;
    QPointer<TextStress> findTextStress(int64_t startNumber) override;
    QPointer<TextStress> findBookMark(int64_t startNumber) override;
    void entryPageByNumber(int64_t number) override;
    QPixmap loadBookPixmap(const QString& name) override;
    QString buttonStyleSheet(const QString& prefix, bool hover, const QString& name) override;
    QString iconPath(const QString& prefix, bool selected, const QString& name) override;
    void startChangeConfig(int64_t number) override;
    void setUserSelectedCatalog(bool selected) override;
    void makeBookMarkList() override;
    void showImageMenu(const QPointer<ElementArea>& area, const QPointer<Stress>& note, int32_t x, int32_t y) override;
    void hideImageMenu() override;
    void makeNoteLists() override;
    bool isNoteDialogOpen(int64_t startNumber) override;
    void showNoteDialog(const QPointer<Stress>& stress) override;
    void hideNotes() override;
    void hideTypeFaceSettingPanel() override;
    void hideWordSettingPanel() override;
    void showAnimation() override;
    void hideAnimation() override;
    void hideSelectMenu() override;
    void clearSelection() override;
    QPointer<Stress> selectionStress() override { return selection; }
    void addTextStress(const QPointer<Stress>& stress) override;
    bool isExistStress(const QPointer<Stress>& stress) override;
    void removeStressFromMemory(int64_t startNumber) override;
    void uploadStressList(QList<QPointer<Stress>>* list, const char* slot, QObject* receiver) override;
    void saveStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) override;
    void updateStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) override;
    void deleteStress(int64_t startNumber, const char* slot, QObject* receiver) override;
    void deleteBookMark(int64_t startNumber) override;
    void saveLocalStress(const QPointer<Stress>& stress) override;
    void updateLocalStress(const QPointer<Stress>& stress) override;
    void deleteLocalStress(int64_t startNumber) override;
    void addStressItem(const QPointer<Stress>& stress) override;
    void updateStressItem(const QPointer<Stress>& stress) override;
    void removeStressItem(const QPointer<Stress>& stress) override;
    QString stressColor(const QPointer<Stress>& stress) override;
    QPointer<Stress> findTranslateStress(const std::string& word) override;
    void removeTranslateStress(const std::string& word) override;
    void addTranslateStress(const QPointer<Stress>& stress) override;
    void clearSeachResult() override;
    void clearSeachResultUI() override;
    QString fontName() override;
    void fontNameChanged(const QString& name) override;
    AppConfigProxy* appConfig() override { return nullptr; }
    QThreadPool* threadPool() override { return pool; }
    BookInfo* bookInfo() override { return book; }
    int64_t bookId() override;
    FileEntity* fileEntity() override { return nullptr; }
    QString userId() override { return user; }
    QString userNickName() override { return nickName; }
    TextPagePair* currentPages() override { return pages; }
    QString bookImagePath() override { return imageFolder; }
    QPoint placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& start,
                         const QPointer<ElementArea>& end) override;
    QPoint placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) override;
    void updateReaderWindowStyle() override;
    void updateReader() override;
    void focusReader() override;
    void showUnLongMessage(const QString& text) override;
    void initReaderProgressData() override;

    // Answers of the queries.
    bool noteDialogClosed = false;
    bool translateDialogClosed = false;
    bool unlockedPopup = false;
    bool selectMenuShown = false;
    QString helpText = QStringLiteral("Right click to add a bookmark");
    bool noteDialogOpen = false;
    bool stressExists = false;
    QPointer<Stress> selection;
    QPointer<Stress> translateStress;
    QString colour;
    QThreadPool* pool = nullptr;
    BookInfo* book = nullptr;
    TextPagePair* pages = nullptr;
    QString user = QStringLiteral("-1");
    QString nickName;
    QString imageFolder;
    QPoint placement;

    // Every call that asks for something, in order.
    QStringList calls;
    // The calls and queries made while the checked lock was held.
    QStringList callsUnderLock;
    // The records handed to the selection menu and the translation popup, in order. A record made for them from
    // the selection belongs to them (here: to whoever closes the book).
    std::vector<QPointer<Stress>> shownRecords;

private:
    void record(const QString& call);
    void checkLock(const QString& call);

    QMutex* m_lockToCheck = nullptr;
    ConfigCoreService* m_config;
    PageStyle* m_pageStyle = nullptr;
};

#endif // READCORE_TESTS_SUPPORT_RECORDINGREADERHANDLER_H
