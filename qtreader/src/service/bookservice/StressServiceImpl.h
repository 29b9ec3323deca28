#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSSERVICEIMPL_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSSERVICEIMPL_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include "qtreader/src/service/bookservice/StressService.h"
#include "qtreader/src/service/text/TextSearchResultStress.h"

class AbstractReadService;
class StressDBService;
struct BookInfo;
struct ReaderAccountInfo;

// The highlight store of one open book (see StressService). It keeps one overlay per start position number and kind
// (bookmark or not), the bookmark overlays, the highlights and translation marks per contents entry, the user's
// translation marks of all books with a word map, and the search hits; it owns a StressDBService and creates the
// highlight table when it is made.
//
// Ownership: besides the mapped overlays it owns the overlays a load replaced (their records stay filed), the
// records loadAllTranslate read, the search-hit records and the search-hit overlays it puts on pages; all are
// freed with the store. The book record, the account record and the reading service are borrowed and outlive the
// store.
// Thread-safety: as StressService; m_searchMutex guards the search-hit list only and is always taken after the
// page mutex, never before it.
class StressServiceImpl : public StressService
{
    Q_OBJECT
public:
    StressServiceImpl(const BookInfo* bookInfo, ReaderAccountInfo* accountInfo, AbstractReadService* readService,
                      QObject* parent = nullptr);
    ~StressServiceImpl() override;
    Q_DISABLE_COPY(StressServiceImpl)

    QPointer<Stress> findStress(int64_t startNumber) override;
    QPointer<TextStress> findTextStress(int64_t startNumber) override;
    QPointer<TextStress> findBookMark(int64_t startNumber) override;
    int textStressCount() override;
    bool isExistTextStress(int64_t startNumber) override;
    QPointer<TextStress> findTextStressAt(const QPointer<ElementArea>& area) override;
    void findStressToTextPage(TextPage* page) override;
    void loadStress(const QString& bookId, const QString& userId) override;
    QList<Stress*>* loadStressesNoneUpload(const QString& bookId, const QString& userId) override;
    QPointer<TextStress> addTextStressToPage(const QPointer<TextStress>& textStress) override;
    void updateTextStress(const QPointer<Stress>& stress) override;
    QPointer<TextStress> addTextStress(const QPointer<Stress>& stress) override;
    // -1 when unmapped; otherwise the low 32 bits of the freed overlay's record's service id when the overlay was
    // on the spread, else 0.
    int deleteStressFromMemory(const QPointer<Stress>& stress) override;
    bool deleteStress(const QPointer<Stress>& stress) override;
    bool deleteStressList(const QList<QPointer<Stress>>& list) override;
    bool saveStress(const QPointer<Stress>& stress) override;
    bool saveStressList(const QList<QPointer<Stress>>& list) override;
    bool updateStress(const QPointer<Stress>& stress) override;
    bool updateStressList(const QList<QPointer<Stress>>& list) override;
    const QMap<int32_t, QList<QPointer<Stress>>>& catalogIdToTextStressesMap() override { return m_textCatalogs; }
    const QMap<int32_t, QList<QPointer<Stress>>>& catalogIdToTranslateStressesMap() override
    {
        return m_translateCatalogs;
    }
    const QList<QPointer<TextStress>>& bookMarkTextStressList() override { return m_bookMarks; }
    void clearTextStress() override;
    void clearSearchResultStress() override;
    QPointer<Stress> createStress(const QString& text, const Position& start, const Position& end,
                                  const std::string& background) override;
    QPointer<Stress> createEmptyStress(const Position& start, const Position& end) override;
    QPointer<Stress> createStressFromSelection() override;
    void loadAllTranslate(const QString& userId) override;
    QPointer<Stress> findTranslateStress(const std::string& word) override;
    void removeTranslateStress(const std::string& word) override;
    void addTranslateStress(const QPointer<Stress>& stress) override;
    bool hasPageBookMark(int left) override;
    QPointer<Stress> makePageBookMark(int left) override;
    QList<QPointer<TextStress>>* pageBookMarks(int left) override;
    void addStressToCatalogList(const QPointer<Stress>& stress) override;
    void addTranslateStressToCatalogTranslateList(const QPointer<Stress>& stress) override;
    QList<QPointer<Stress>> searchResultStresses() override;
    void addSearchResultStress(Stress* stress) override;
    bool isStressInPage(Stress* stress, TextPagePair* pair, bool alsoRight) override;
    bool fileMarksUnderTheirEntries() override;

    // The search-hit overlays the store holds for pages (freed when their page is prepared again).
    int searchOverlayCountForTest() const;

private:
    // Puts `overlay` on the spread by its range (both pages when it crosses the left page's end) and, for a
    // bookmark, into the bookmark list: at the front when `front`, else at the back.
    void attachTextStressToPages(TextStress* overlay, bool front);
    // The spread on screen; null when the reading service has none.
    TextPagePair* textPagePair() const;
    // The left page (left == 1) or the right page of the spread; null when there is no spread or nothing has been
    // laid out on that page.
    TextPage* chosenPage(int left) const;
    // Frees the search-hit overlays made for `page` at its previous preparation.
    void freeSearchOverlays(const TextPage* page);

    const QString m_tag;
    const BookInfo* const m_bookInfo; // not owned
    ReaderAccountInfo* const m_accountInfo; // not owned
    const std::unique_ptr<StressDBService> m_database;
    // A mark's place in the page map: its start number, and whether it is a bookmark.
    using MarkKey = std::pair<int64_t, bool>;
    QPointer<TextStress> findMapped(int64_t startNumber, bool bookMark) const;

    std::map<MarkKey, QPointer<TextStress>> m_textStresses; // owned overlays, by start number and kind
    std::vector<QPointer<TextStress>> m_replacedTextStresses; // owned: overlays a load replaced in the map
    QList<QPointer<TextStress>> m_bookMarks;
    QMap<int32_t, QList<QPointer<Stress>>> m_textCatalogs;
    QMap<int32_t, QList<QPointer<Stress>>> m_translateCatalogs;
    QList<QPointer<Stress>> m_translates;
    std::map<std::string, QPointer<Stress>> m_translateWords;
    std::vector<QPointer<Stress>> m_loadedTranslates; // owned: the records loadAllTranslate read
    // Touched only by findStressToTextPage (under the page mutex) and the destructor.
    std::map<const TextPage*, std::vector<QPointer<TextSearchResultStress>>> m_searchOverlays;
    // A standard mutex rather than a QMutex: its waits are visible to the thread sanitizer.
    mutable std::mutex m_searchMutex;
    QList<QPointer<Stress>> m_searchResults; // owned records. Guarded by m_searchMutex.
    AbstractReadService* const m_readService; // not owned
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSSERVICEIMPL_H
