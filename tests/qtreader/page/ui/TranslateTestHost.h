#ifndef READCORE_TESTS_QTREADER_PAGE_UI_TRANSLATETESTHOST_H
#define READCORE_TESTS_QTREADER_PAGE_UI_TRANSLATETESTHOST_H

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/page/ui/BookTranslateUIService.h"
#include "qtreader/src/page/ui/StressUIManager.h"
#include "qtreader/src/page/ui/TranslateReaderHost.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/TextStress.h"

class TranslatePopupMap;

// The reading area as the translation popup and the new-word panel see it: a real reader configuration over an
// INI file in `folder`, a real theme, and a highlight memory that owns its marks through real TextStress overlays
// (so removing a mark destroys it, as the highlight store does). Calls that have an effect only in the reading
// area are recorded.
class TranslateTestHost : public TranslateReaderHost
{
public:
    TranslateTestHost(const QString& folder, const QString& themeKey);
    ~TranslateTestHost() override;

    PageStyle* pageStyle() override { return style; }
    ConfigCoreService* configCoreService() override { return config.get(); }
    QString fontName() override { return QString(); }
    QString userId() override { return user; }
    QString bookImagePath() override { return imageFolder; }
    QPointer<TextStress> findTextStress(int64_t startNumber) override;
    void addTextStress(const QPointer<Stress>& stress) override;
    bool isExistStress(const QPointer<Stress>& stress) override;
    void removeStressFromMemory(int64_t startNumber) override;
    void clearSelection() override { ++selectionClears; }
    void repaintReader() override { ++repaints; }
    QPoint placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) override;
    bool hideTranslateDialog() override;
    void showMessage(const QString& text) override { messages << text; }
    void entryPageByNumber(int64_t number) override { pageJumps << number; }
    void deleteStress(int64_t startNumber, const char* slot, QObject* receiver) override;
    QString appFontFamily() override { return QString(); }
    int scrollBarWidth() override { return 8; }
    bool scrollBarIsShow() override { return false; }

    // A new mark of kind -1 (a fresh selection) owned by the caller until it reaches the memory.
    static Stress* newMark(const std::string& word, int64_t startNumber, int32_t catalogId);
    // Puts a mark into the memory as if it had been stored earlier.
    Stress* storedMark(const std::string& word, int64_t startNumber, int32_t catalogId);

    PageStyle* style = nullptr;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ConfigCoreService> config;
    QString user = QStringLiteral("1001");
    QString imageFolder;
    TranslatePopupMap* popups = nullptr; // hideTranslateDialog goes there when set
    QMap<qint64, TextStress*> memory;
    int selectionClears = 0;
    int repaints = 0;
    int hideTranslateCalls = 0;
    QStringList messages;
    QList<qint64> pageJumps;
    QList<qint64> deletions;
};

// The mark roads of the reading area: records every call with the mark's start number and text, and, like the
// reading area's manager, keeps the new-word panel in step when one is given.
class RecordingStressManager : public StressUIManager
{
public:
    struct Call
    {
        QString kind; // "save", "update" or "delete"
        qint64 startNumber;
        std::string commentcontent;
    };

    explicit RecordingStressManager(TranslateTestHost* host)
        : m_host(host)
    { }

    void saveStress(const QPointer<Stress>& stress) override;
    void updateStress(const QPointer<Stress>& stress) override;
    void deleteStress(const QPointer<Stress>& stress) override;

    QList<Call> calls;
    BookTranslateUIService* panel = nullptr;
    BookTranslateUIService::ChapterMap* chapterMap = nullptr; // filed into on save when set

private:
    TranslateTestHost* m_host;
};

// Contents entries by index; a position's entry is the one whose index equals the position's block.
class FixedCatalogService : public CatalogService
{
public:
    void addEntry(int index, const std::string& title);

    const Catalog* catalogList() override { return nullptr; }
    const Catalog* catalogByIndex(int index) override;
    const Catalog* catalogByPosition(qint64 position) override;
    std::optional<PageAddress> pageIndexByHtmlName(const std::string&) override { return std::nullopt; }
    void emitEntryCatalog(const Catalog*) override { }

private:
    std::map<int, std::unique_ptr<Catalog>> m_entries;
};

// The reading area's popup closer: records registrations; runClose closes the translation popups of `popups`.
class TranslatePopupCloser : public PopupCloseService
{
public:
    void runClose() override;
    void addCloseType(int type) override { types << type; }
    bool hasCloseType() override { return !types.isEmpty(); }
    void clearClose() override { types.clear(); }

    QList<int> types;
    TranslatePopupMap* popups = nullptr;
};

#endif // READCORE_TESTS_QTREADER_PAGE_UI_TRANSLATETESTHOST_H
