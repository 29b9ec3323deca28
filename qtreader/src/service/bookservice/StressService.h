#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSSERVICE_H

#include <cstdint>
#include <string>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextStress.h"

class QMutex;
class TextPage;
class TextPagePair;

// The highlight store of one open EPUB or TXT book, as the reading core, the panels, the tools and the note
// service reach it: the book's highlights, notes, bookmarks and translation marks (Stress records) in memory,
// shown on the laid-out pages through TextStress overlays, filed per contents entry, and kept in the highlight
// table.
//
// Position numbers are block * 10^11 + paragraph * 10^5 + element. Texts marked UTF-8 are byte strings. A `left`
// flag chooses the left page only for the value 1; every other value chooses the right page.
//
// Ownership: the store owns the overlays it maps (and through them their records) and the records of the search
// hits; every other record given to it stays its caller's unless the operation says otherwise. Guarded pointers
// to records the store has destroyed read as null.
// Thread-safety: the search-hit list is guarded by the store's own mutex. Everything else is unlocked: an
// operation that changes the page map or a page's overlay list must not overlap a page preparation of the same
// book, so it runs under the reading core's page mutex when one can be running (see setPageMutex).
class StressService : public QObject
{
    Q_OBJECT
public:
    explicit StressService(QObject* parent = nullptr);
    ~StressService() override;

    // A page bookmark and a highlight, note or translation mark may start at the same word: the store maps one mark
    // of each kind per start number. The lookups by start number alone find the mark that is not a bookmark.
    //
    // The record of the overlay mapped at `startNumber`; null when none.
    virtual QPointer<Stress> findStress(int64_t startNumber) = 0;
    // The overlay mapped at `startNumber`; null when none.
    virtual QPointer<TextStress> findTextStress(int64_t startNumber) = 0;
    // The bookmark overlay mapped at `startNumber`; null when none.
    virtual QPointer<TextStress> findBookMark(int64_t startNumber) = 0;
    // The record mapped at `startNumber` with the kind of `like` (a bookmark or not); null when none.
    QPointer<Stress> findStressOfKind(int64_t startNumber, const Stress& like)
    {
        const QPointer<TextStress> overlay
            = like.isBookMark() ? findBookMark(startNumber) : findTextStress(startNumber);
        return overlay.isNull() ? QPointer<Stress>() : overlay->stress;
    }
    // The number of mapped marks.
    virtual int textStressCount() = 0;
    virtual bool isExistTextStress(int64_t startNumber) = 0;
    // The highlight overlay on the spread that covers the area's position, ends included (left page first; search
    // hits and the selection are passed over); null when none or the area is gone.
    virtual QPointer<TextStress> findTextStressAt(const QPointer<ElementArea>& area) = 0;
    // Puts the mapped highlights and the search hits that meet `page` on its freshly laid-out overlay list and
    // marks the areas of background highlights and notes. Called by page preparation for each page it lays out,
    // under the page mutex, possibly on a pool thread. The search-hit overlays made for a page are freed when the
    // same page is prepared again.
    virtual void findStressToTextPage(TextPage* page) = 0;
    // Maps, places and files the user's records of the book that are not deleted (book id, user id as text).
    virtual void loadStress(const QString& bookId, const QString& userId) = 0;
    // A new list of new records of the book that were never pushed; the caller owns list and records.
    virtual QList<Stress*>* loadStressesNoneUpload(const QString& bookId, const QString& userId) = 0;
    // Adds the overlay to the page(s) of the spread its record lies on, once per page; returns it.
    virtual QPointer<TextStress> addTextStressToPage(const QPointer<TextStress>& textStress) = 0;
    // Replaces the record of the overlay at the record's start number by `stress` (which the overlay then owns)
    // and destroys the previous one; nothing happens for a record without a service id (-1) or an unmapped start.
    virtual void updateTextStress(const QPointer<Stress>& stress) = 0;
    // Maps a new overlay that takes ownership of `stress`, files it and places it on the spread; when a mark of its
    // kind (bookmark or not) is mapped at its start number already, returns the mapped overlay and changes nothing.
    virtual QPointer<TextStress> addTextStress(const QPointer<Stress>& stress) = 0;
    // Unmaps the overlay of the record's kind at the record's start number, takes it off the spread and the lists and
    // frees it; the record itself is left to the caller. -1 when the start number is not mapped.
    virtual int deleteStressFromMemory(const QPointer<Stress>& stress) = 0;
    // Table writes; each returns whether the table took every row (see StressDBService).
    virtual bool deleteStress(const QPointer<Stress>& stress) = 0;
    virtual bool deleteStressList(const QList<QPointer<Stress>>& list) = 0;
    virtual bool saveStress(const QPointer<Stress>& stress) = 0;
    virtual bool saveStressList(const QList<QPointer<Stress>>& list) = 0;
    virtual bool updateStress(const QPointer<Stress>& stress) = 0;
    virtual bool updateStressList(const QList<QPointer<Stress>>& list) = 0;
    // The book's highlights per contents entry id (0: none), and its translation marks the same way.
    virtual const QMap<int32_t, QList<QPointer<Stress>>>& catalogIdToTextStressesMap() = 0;
    virtual const QMap<int32_t, QList<QPointer<Stress>>>& catalogIdToTranslateStressesMap() = 0;
    // The bookmark overlays: added ones at the front, loaded ones at the back.
    virtual const QList<QPointer<TextStress>>& bookMarkTextStressList() = 0;
    // Destroys every mapped overlay with its record and then the search hits; the lists keep their (now null)
    // entries.
    virtual void clearTextStress() = 0;
    // Destroys the search-hit records and empties their list.
    virtual void clearSearchResultStress() = 0;
    // A new record of the open book for the current user (owned by the caller, stored nowhere): content `text`,
    // copies of both positions, background `background` (UTF-8), type -1, the contents entry of the start.
    virtual QPointer<Stress> createStress(const QString& text, const Position& start, const Position& end,
                                          const std::string& background)
        = 0;
    virtual QPointer<Stress> createEmptyStress(const Position& start, const Position& end) = 0;
    // createStress from the current selection: its text, its start and end, and the colour of its own record;
    // null when it has no start or no end. Reads the paragraphs: under the reading core's lock.
    virtual QPointer<Stress> createStressFromSelection() = 0;
    // Loads the user's translation marks of every book into the translation list and word map.
    virtual void loadAllTranslate(const QString& userId) = 0;
    // The translation mark of `word` (UTF-8); null when none.
    virtual QPointer<Stress> findTranslateStress(const std::string& word) = 0;
    // Takes the word's mark out of the translation list (the word map keeps it).
    virtual void removeTranslateStress(const std::string& word) = 0;
    // Puts a translation mark at the front of the translation list and into the word map.
    virtual void addTranslateStress(const QPointer<Stress>& stress) = 0;
    // Whether the chosen page carries a bookmark; false when there is no such page.
    virtual bool hasPageBookMark(int left) = 0;
    // A new bookmark record for the first line of the chosen page, owned by the caller and stored nowhere; null
    // when there is no such page or it has no line with elements.
    virtual QPointer<Stress> makePageBookMark(int left) = 0;
    // A new list (owned by the caller) of the bookmark overlays on the chosen page; null when there is no such
    // page.
    virtual QList<QPointer<TextStress>>* pageBookMarks(int left) = 0;
    // Files a highlight under its contents entry (0, and catalogId 0, when it has none).
    virtual void addStressToCatalogList(const QPointer<Stress>& stress) = 0;
    // Files a translation mark the same way.
    virtual void addTranslateStressToCatalogTranslateList(const QPointer<Stress>& stress) = 0;
    // A copy of the search-hit list. Any thread.
    virtual QList<QPointer<Stress>> searchResultStresses() = 0;
    // Appends a search hit; the store owns it from now on. Any thread.
    virtual void addSearchResultStress(Stress* stress) = 0;
    // Whether the record lies on the spread's left page, or (with `alsoRight`) on its right page.
    virtual bool isStressInPage(Stress* stress, TextPagePair* pair, bool alsoRight) = 0;
    // Files each highlight and translation mark filed under no contents entry (key 0) under the entry its start lies
    // in, before the first of the entry's marks that starts after it (a load files them in reading order), and sets its
    // catalogId to that entry's id: a mark made, loaded or fetched while the book's contents were still being read
    // found no entry. A mark whose entry cannot be found yet (the contents not made, or their entries' pages not all
    // laid out) stays where it is, as does one that lies before the first entry or in an entry whose id is 0 (a TXT
    // book's first chapter). Returns whether any mark moved; stores nothing. Changes the
    // lists: under the page mutex when one is set.
    virtual bool fileMarksUnderTheirEntries() = 0;

    // The reading core's page mutex, which page preparation holds: set once by the reading core, before any
    // request of the note service can reach the store. Changes the note service makes to the store on the
    // interface thread hold it. Null (the default) when no preparation can overlap them.
    void setPageMutex(QMutex* mutex) { m_pageMutex = mutex; }
    QMutex* pageMutex() const { return m_pageMutex; }

private:
    QMutex* m_pageMutex = nullptr; // not owned; outlives the store
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSSERVICE_H
