/*
 * Checks the highlight store StressServiceImpl against a real highlight table file and two kinds
 * of spread. The first fixture writes rows straight into the table, loads them with loadStress,
 * and checks what comes out: the map by start, the catalogId maps, the bookmark list and the
 * overlays on a hand-laid pair of pages. The second fixture lets PageLayoutTest lay out a small
 * book, then checks overlays, area lookup, bookmarks and search hits after findStressToTextPage,
 * including hits added from another thread. Per the tests, the store destroys records on clearing
 * and on replacement by update, while a record removed from memory or refused as a duplicate stays
 * the caller's to free.
 */
#include "qtreader/src/service/bookservice/StressServiceImpl.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QPointer>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSearchResultStress.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/bookservice/LogCapture.h"
#include "tests/qtreader/service/bookservice/StoreReadService.h"
#include "tests/qtreader/service/text/PageLayoutTest.h"

namespace {

// Values of stressType used by the tests; rows with -1 are skipped on loading, and 12 is only
// passed as given, to search hits.
constexpr int32_t kBookMark = 1;
constexpr int32_t kUnderline = 2;
constexpr int32_t kBackground = 3;
constexpr int32_t kNote = 5;
constexpr int32_t kTranslation = 6;

// The hand-laid spread of StressServiceImplTest: the left page holds paragraph 1 (elements 0 to 9), the right
// page paragraph 2 (elements 0 to 9); the left page ends where the right page starts, at LE = numberAt(2, 0).
const int64_t kLeftEnd = numberAt(2, 0);

// The overlays on `page`, in order.
std::vector<AbstractTextStressBase*> overlays(const TextPage& page)
{
    // A destroyed overlay shows up as a null entry, so comparing with an expected list also
    // catches overlays that died while still listed on the page.
    std::vector<AbstractTextStressBase*> result;
    for (const QPointer<AbstractTextStressBase>& overlay : page.stresses) {
        result.push_back(overlay.data());
    }
    return result;
}

// The records of the search-hit overlays on `page`, in order.
std::vector<Stress*> searchHitsOn(const TextPage& page)
{
    std::vector<Stress*> hits;
    for (const QPointer<AbstractTextStressBase>& overlay : page.stresses) {
        // qobject_cast yields null for other overlay kinds and for destroyed ones, so only live
        // search hits are collected, as the records passed to addSearchResultStress.
        if (auto* hit = qobject_cast<TextSearchResultStress*>(overlay.data()); hit != nullptr) {
            hits.push_back(hit->stress.data());
        }
    }
    return hits;
}

class StressServiceImplTest : public ::testing::Test
{
protected:
    // Members start in declaration order, so m_file exists before m_service is built on its
    // folder, and m_store comes last because it uses m_book and m_service; destruction runs the
    // other way, so the store goes first.
    StressServiceImplTest()
        : m_book(makeBook())
        , m_service(m_file.folder().path())
        , m_store(std::make_unique<StressServiceImpl>(&m_book, m_service.getReaderAccountInfo(), &m_service))
    { }

    // The id matches the bookId that mark() writes, so loadStress("42", ...) finds the rows, and
    // created records carry it.
    static BookInfo makeBook()
    {
        BookInfo book;
        book.bookId = "42";
        return book;
    }

    // The spread belongs to the service; left() and right() are references into it and stay valid
    // across layoutSpread, which clears and refills the same pages.
    TextPagePair& pair() { return *m_service.getTextPagePair(); }
    TextPage& left() { return pair().leftPage; }
    TextPage& right() { return pair().rightPage; }

    // Lays the spread out afresh (see kLeftEnd); in one-page mode only the left page.
    void layoutSpread(int32_t pageMode = 2)
    {
        // Worked numbers: the left page covers numberAt(1, 0) up to kLeftEnd = numberAt(2, 0), the
        // right page kLeftEnd up to numberAt(3, 0), each with one ten-character line.
        m_service.clearSpread(pageMode);
        StoreReadService::setRange(&left(), numberAt(1, 0), kLeftEnd);
        m_service.addTextLine(&left(), 1, 0, "abcdefghij");
        if (pageMode == 2) {
            StoreReadService::setRange(&right(), kLeftEnd, numberAt(3, 0));
            m_service.addTextLine(&right(), 2, 0, "klmnopqrst");
        }
    }

    // Lays the spread out and lets the store put its overlays on it, as page preparation does.
    void prepare(int32_t pageMode = 2)
    {
        layoutSpread(pageMode);
        // In one-page mode the right page is left alone, so it keeps no overlays from this call.
        m_store->findStressToTextPage(&left());
        if (pageMode == 2) {
            m_store->findStressToTextPage(&right());
        }
    }

    // A new mark of the user in the book; the caller owns it.
    static Stress* mark(int32_t type, int64_t start, int64_t end, int32_t catalogId = -1,
                        const std::string& content = "x")
    {
        // makeStress returns a unique_ptr; releasing it lets the test hand the raw record to the
        // store, or wrap it again when the store does not take it.
        Stress* stress = makeStress("7", "42", start, end, type, content).release();
        stress->catalogId = catalogId;
        return stress;
    }

    // Writes a row of the user into the table.
    static void saveRow(Stress* owned, const std::string& bookId = "42")
    {
        // Wrapping the record frees it even when the ASSERT below returns early; bookId is set
        // first so rows of another book can be written too.
        const std::unique_ptr<Stress> stress(owned);
        stress->bookId = bookId;
        // The row goes in through its own table object, without the store, so the store only
        // learns of it through loadStress.
        StressDBService table;
        ASSERT_TRUE(table.saveStress(stress.get()));
    }

    static std::vector<std::string> contentsOf(const QList<QPointer<Stress>>& list)
    {
        std::vector<std::string> contents;
        for (const QPointer<Stress>& stress : list) {
            // Entries whose record has been destroyed read as "<null>", so the tests can see lists
            // that keep dead pointers.
            contents.push_back(stress.isNull() ? "<null>" : stress->content);
        }
        return contents;
    }

    HighlightTable m_file;
    BookInfo m_book;
    StoreReadService m_service;
    std::unique_ptr<StressServiceImpl> m_store;
};

using Contents = std::vector<std::string>;

TEST_F(StressServiceImplTest, ABookWithoutRowsLoadsNothing)
{
    // The capture only lasts for this test; the store reports the empty query in its log, and that
    // text is what is checked.
    LogCapture log;
    m_store->loadStress("42", "7");
    EXPECT_TRUE(LogCapture::contains(QStringLiteral(" list.empty()")));
    EXPECT_EQ(m_store->textStressCount(), 0);
    EXPECT_TRUE(m_store->catalogIdToTextStressesMap().isEmpty());
    EXPECT_TRUE(m_store->catalogIdToTranslateStressesMap().isEmpty());
    EXPECT_TRUE(m_store->bookMarkTextStressList().isEmpty());
}

TEST_F(StressServiceImplTest, LoadingMapsOneOverlayPerStartAndFilesByKind)
{
    // Of the six rows of book 42, the selection has no kind and the underline and background share
    // a start, so the count works out as 6 - 1 - 1 = 4; the row of book 43 is never read.
    const int64_t shared = numberAt(1, 1);
    saveRow(mark(kUnderline, shared, numberAt(1, 2), 5, "underline"));
    saveRow(mark(kBackground, shared, numberAt(1, 3), 5, "background"));
    saveRow(mark(kTranslation, numberAt(1, 4), numberAt(1, 4), -1, "word"));
    saveRow(mark(kBookMark, numberAt(1, 5), numberAt(1, 9), -1, "bookmark"));
    saveRow(mark(-1, numberAt(1, 6), numberAt(1, 7), 3, "selection"));
    saveRow(mark(kNote, numberAt(2, 1), numberAt(2, 2), 0, "note"));
    saveRow(mark(kUnderline, numberAt(2, 3), numberAt(2, 4), 5, "other book"), "43");

    m_store->loadStress("42", "7");

    EXPECT_EQ(m_store->textStressCount(), 4);
    EXPECT_FALSE(m_store->isExistTextStress(numberAt(1, 6))) << "a mark without a kind is skipped";
    const QPointer<Stress> mapped = m_store->findStress(shared);
    ASSERT_FALSE(mapped.isNull());
    EXPECT_TRUE(mapped->content == "underline" || mapped->content == "background");

    // Both records of the shared start stay filed and alive; the one read later is shown.
    const auto& highlights = m_store->catalogIdToTextStressesMap();
    // Keys come out in ascending order; the translation sits in its own map and the bookmark only
    // in the list, so neither adds a key here.
    EXPECT_EQ(highlights.keys(), (QList<int32_t> {0, 5}));
    EXPECT_EQ(contentsOf(highlights.value(5)), (Contents {"underline", "background"}));
    EXPECT_EQ(contentsOf(highlights.value(0)), Contents {"note"});
    EXPECT_EQ(highlights.value(5).last().data(), mapped.data());

    // Without a contents entry a mark is filed under 0, and its catalogId becomes 0.
    const auto& translations = m_store->catalogIdToTranslateStressesMap();
    ASSERT_EQ(contentsOf(translations.value(0)), Contents {"word"});
    EXPECT_EQ(translations.value(0).first()->catalogId, 0);

    // A loaded bookmark is listed, not filed.
    ASSERT_EQ(m_store->bookMarkTextStressList().size(), 1);
    EXPECT_EQ(m_store->bookMarkTextStressList().first()->stress->content, "bookmark");

    // Loading again without clearing adds to what is there.
    m_store->loadStress("42", "7");
    EXPECT_EQ(m_store->textStressCount(), 4);
    EXPECT_EQ(m_store->bookMarkTextStressList().size(), 2);
}

// A mark past element 99,999 of a paragraph has a start number above every other (see Position): it is listed
// where it stands in the book, not after every other mark of its chapter.
TEST_F(StressServiceImplTest, MarksAreFiledInReadingOrder)
{
    // The rows are written out of reading order, so the expected list can only come from sorting
    // by start, not from the order of insertion.
    saveRow(mark(kNote, numberAt(2, 3), numberAt(2, 4), 5, "next paragraph"));
    saveRow(mark(kUnderline, numberAt(1, 150000), numberAt(1, 150002), 5, "far into the paragraph"));
    saveRow(mark(kBackground, numberAt(1, 5), numberAt(1, 6), 5, "near its start"));

    m_store->loadStress("42", "7");

    EXPECT_EQ(contentsOf(m_store->catalogIdToTextStressesMap().value(5)),
              (Contents {"near its start", "far into the paragraph", "next paragraph"}));
}

TEST_F(StressServiceImplTest, AnAddedBookmarkStandsFirstAndIsFiled)
{
    saveRow(mark(kBookMark, numberAt(1, 0), numberAt(1, 9), -1, "loaded"));
    m_store->loadStress("42", "7");
    // Unlike the loaded bookmark, the added one goes to the front of the list and is also filed
    // under key 0 despite its catalogId of -1.
    const QPointer<TextStress> added
        = m_store->addTextStress(mark(kBookMark, numberAt(2, 0), numberAt(2, 9), -1, "added"));
    ASSERT_FALSE(added.isNull());

    QList<QPointer<Stress>> listed;
    for (const QPointer<TextStress>& overlay : m_store->bookMarkTextStressList()) {
        listed.append(overlay->stress);
    }
    EXPECT_EQ(contentsOf(listed), (Contents {"added", "loaded"}));
    EXPECT_EQ(contentsOf(m_store->catalogIdToTextStressesMap().value(0)), Contents {"added"});
}

TEST_F(StressServiceImplTest, PlacesAMarkOnThePagesItLiesOnByTheLeftPagesEnd)
{
    // The table expects a mark on the left page only when it starts before kLeftEnd and does not
    // end exactly there, and on the right page whenever it ends at or after kLeftEnd.
    const struct
    {
        const char* name;
        int64_t start;
        int64_t end;
        bool onLeft;
        bool onRight;
    } cases[] = {
        {"on the left page", numberAt(1, 2), numberAt(1, 5), true, false},
        {"across both pages", numberAt(1, 8), numberAt(2, 3), true, true},
        {"ending where the right page starts", numberAt(1, 8), kLeftEnd, false, true},
        {"starting where the right page starts", kLeftEnd, numberAt(2, 4), false, true},
        {"on the right page", numberAt(2, 3), numberAt(2, 5), false, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const int32_t pageMode : {2, 1}) {
            SCOPED_TRACE(pageMode);
            layoutSpread(pageMode);
            // A fresh store per case and per page mode, so overlays mapped by an earlier case
            // cannot turn up on the pages again.
            StressServiceImpl store(&m_book, m_service.getReaderAccountInfo(), &m_service);
            const QPointer<TextStress> added = store.addTextStress(mark(kUnderline, test.start, test.end));
            // Adding places by the ranges in either page mode.
            EXPECT_EQ(overlays(left()).size(), test.onLeft ? 1u : 0u);
            EXPECT_EQ(overlays(right()).size(), test.onRight ? 1u : 0u);

            // Adding to the page goes by the page mode, and never twice.
            layoutSpread(pageMode);
            store.addTextStressToPage(added);
            // The repeated call returns the same overlay and leaves one entry on the page, as the
            // checks below confirm.
            EXPECT_EQ(store.addTextStressToPage(added), added);
            const bool onLeft = pageMode == 1 || test.onLeft;
            const bool onRight = pageMode == 2 && test.onRight;
            EXPECT_EQ(overlays(left()),
                      onLeft ? std::vector<AbstractTextStressBase*> {added.data()}
                             : std::vector<AbstractTextStressBase*> {});
            EXPECT_EQ(overlays(right()),
                      onRight ? std::vector<AbstractTextStressBase*> {added.data()}
                              : std::vector<AbstractTextStressBase*> {});
        }
    }
}

TEST_F(StressServiceImplTest, AddingAMarkTwiceMapsAndPlacesItOnce)
{
    layoutSpread();
    Stress* first = mark(kUnderline, numberAt(1, 2), numberAt(1, 4), 7, "first");
    const QPointer<TextStress> overlay = m_store->addTextStress(first);
    // A second record with the same start is not taken: the store returns the overlay it already
    // has, so the test keeps and frees this record itself.
    const std::unique_ptr<Stress> second(mark(kUnderline, numberAt(1, 2), numberAt(1, 6), 7, "second"));
    EXPECT_EQ(m_store->addTextStress(second.get()), overlay);
    EXPECT_EQ(m_store->addTextStress(first), overlay);
    EXPECT_EQ(m_store->findStress(numberAt(1, 2)).data(), first);
    EXPECT_EQ(overlays(left()), std::vector<AbstractTextStressBase*> {overlay.data()});
    EXPECT_EQ(contentsOf(m_store->catalogIdToTextStressesMap().value(7)), Contents {"first"});
    // A null record yields a null overlay and maps nothing.
    EXPECT_TRUE(m_store->addTextStress(QPointer<Stress>()).isNull());
}

TEST_F(StressServiceImplTest, RemovingFromMemoryFreesTheOverlayAndLeavesTheRecord)
{
    layoutSpread();
    const std::unique_ptr<Stress> unmapped(mark(kUnderline, numberAt(1, 0), numberAt(1, 1)));
    // Both a record the store never mapped and a null one give -1.
    EXPECT_EQ(m_store->deleteStressFromMemory(unmapped.get()), -1);
    EXPECT_EQ(m_store->deleteStressFromMemory(QPointer<Stress>()), -1);

    Stress* first = mark(kUnderline, numberAt(1, 2), numberAt(2, 3), 3, "first");
    // 2^33 + 12 is 8,589,934,604; bit 33 lies above the low 32 bits, which hold 12, the value the
    // removal returns.
    first->stressId = (1LL << 33) + 12;
    Stress* second = mark(kBookMark, numberAt(1, 6), numberAt(1, 7), 3, "second");
    const QPointer<TextStress> firstOverlay = m_store->addTextStress(first);
    const QPointer<TextStress> secondOverlay = m_store->addTextStress(second);

    EXPECT_EQ(m_store->deleteStressFromMemory(first), 12) << "the low 32 bits of an id shown on the spread";
    // After removal the record is the caller's again, so the test frees it; its overlay is already
    // gone.
    const std::unique_ptr<Stress> ownedFirst(first);
    EXPECT_TRUE(firstOverlay.isNull());
    EXPECT_FALSE(m_store->isExistTextStress(numberAt(1, 2)));
    // The first mark ran to numberAt(2, 3), so it also stood on the right page, and removal took
    // it off there.
    EXPECT_EQ(overlays(right()).size(), 0u);
    EXPECT_EQ(contentsOf(m_store->catalogIdToTextStressesMap().value(3)), Contents {"second"});

    m_store->deleteStressFromMemory(second);
    const std::unique_ptr<Stress> ownedSecond(second);
    EXPECT_TRUE(secondOverlay.isNull());
    EXPECT_FALSE(m_store->catalogIdToTextStressesMap().contains(3)) << "the last mark of a chapter takes its key";
    EXPECT_TRUE(m_store->bookMarkTextStressList().isEmpty());
    EXPECT_TRUE(overlays(left()).empty());
}

TEST_F(StressServiceImplTest, UpdatingReplacesTheRecordOfAMarkWithAServiceId)
{
    const QPointer<Stress> original = mark(kNote, numberAt(1, 2), numberAt(1, 4), 4, "original");
    const QPointer<TextStress> overlay = m_store->addTextStress(original);

    const std::unique_ptr<Stress> withoutId(mark(kNote, numberAt(1, 2), numberAt(1, 4), 4, "without id"));
    // The replacement has no stressId, so nothing changes and the test still owns it.
    m_store->updateTextStress(withoutId.get());
    EXPECT_EQ(overlay->stress.data(), original.data());

    Stress* withId = mark(kNote, numberAt(1, 2), numberAt(1, 4), 4, "with id");
    withId->stressId = 99;
    // With a stressId the store takes the new record, points the existing overlay at it and files
    // it in place of the original.
    m_store->updateTextStress(withId);
    EXPECT_EQ(overlay->stress.data(), withId);
    EXPECT_TRUE(original.isNull()) << "the previous record is destroyed";
    EXPECT_EQ(contentsOf(m_store->catalogIdToTextStressesMap().value(4)), Contents {"with id"});

    // Passing the record the overlay already holds must not destroy it.
    m_store->updateTextStress(withId);
    EXPECT_EQ(overlay->stress.data(), withId) << "updating with the same record keeps it";
}

TEST_F(StressServiceImplTest, ClearingDestroysTheMarksAndTheSearchHitsOnly)
{
    m_store->addTextStress(mark(kBookMark, numberAt(1, 0), numberAt(1, 1), 2, "bookmark"));
    m_store->addTextStress(mark(kUnderline, numberAt(1, 3), numberAt(1, 4), 2, "underline"));
    // 12 is only passed through here, so the record is filed as a search hit and nowhere else.
    const QPointer<Stress> hit = mark(12, numberAt(1, 5), numberAt(1, 6));
    m_store->addSearchResultStress(hit);

    // Clearing destroys records and overlays but, per the checks below, leaves the catalog map and
    // bookmark list holding entries whose records are gone.
    m_store->clearTextStress();
    EXPECT_EQ(m_store->textStressCount(), 0);
    EXPECT_TRUE(hit.isNull());
    EXPECT_TRUE(m_store->searchResultStresses().isEmpty());
    EXPECT_EQ(contentsOf(m_store->catalogIdToTextStressesMap().value(2)), (Contents {"<null>", "<null>"}));
    ASSERT_EQ(m_store->bookMarkTextStressList().size(), 1);
    EXPECT_TRUE(m_store->bookMarkTextStressList().first().isNull());
}

TEST_F(StressServiceImplTest, TranslationsAreTheUsersTranslationMarksOfEveryBook)
{
    Stress* older = mark(kTranslation, numberAt(1, 0), numberAt(1, 0), -1, "word");
    older->times = 100;
    saveRow(older);
    Stress* otherBook = mark(kTranslation, numberAt(1, 0), numberAt(1, 0), -1, "mot");
    otherBook->times = 300;
    otherBook->ext2 = QStringLiteral("http://sound/mot.mp3");
    saveRow(otherBook, "43");
    Stress* highlight = mark(kUnderline, numberAt(2, 0), numberAt(2, 4), -1, "highlight");
    highlight->times = 200;
    saveRow(highlight, "43");
    Stress* deleted = mark(kTranslation, numberAt(3, 0), numberAt(3, 0), -1, "gone");
    deleted->deleted = 1;
    saveRow(deleted);

    // Translations of user 7 are read from every book, so the row of book 43 is found while its
    // highlight and the deleted row are not.
    m_store->loadAllTranslate("7");
    const QPointer<Stress> mot = m_store->findTranslateStress("mot");
    ASSERT_FALSE(mot.isNull());
    // ext2 of the row comes back as destSoundUrl.
    EXPECT_EQ(mot->destSoundUrl, QStringLiteral("http://sound/mot.mp3"));
    EXPECT_FALSE(m_store->findTranslateStress("word").isNull());
    EXPECT_TRUE(m_store->findTranslateStress("highlight").isNull()) << "another book's highlight is no translation";
    EXPECT_TRUE(m_store->findTranslateStress("gone").isNull());

    // Taking a word out of the list keeps it findable while its record lives.
    m_store->removeTranslateStress("word");
    EXPECT_FALSE(m_store->findTranslateStress("word").isNull());

    const std::unique_ptr<Stress> notATranslation(mark(kUnderline, numberAt(4, 0), numberAt(4, 1), -1, "new"));
    // A record whose kind is not translation is ignored, so lookup for its word still fails.
    m_store->addTranslateStress(notATranslation.get());
    EXPECT_TRUE(m_store->findTranslateStress("new").isNull());
    const std::unique_ptr<Stress> added(mark(kTranslation, numberAt(4, 0), numberAt(4, 1), -1, "new"));
    m_store->addTranslateStress(added.get());
    EXPECT_EQ(m_store->findTranslateStress("new").data(), added.get());
}

TEST_F(StressServiceImplTest, CreatesRecordsOfTheOpenBookForTheReader)
{
    // Position takes three numbers here; the record must keep their current numbers as start and
    // end.
    const Position start(3, 1, 2);
    const Position end(3, 1, 7);
    // createStress hands its record to the caller, so it is wrapped at once; the user and book
    // come from the fixture, not from arguments.
    const std::unique_ptr<Stress> created(m_store->createStress(QStringLiteral("cdefgh"), start, end, "4").data());
    EXPECT_EQ(created->userId, "7");
    EXPECT_EQ(created->bookId, "42");
    EXPECT_EQ(created->getStartNumber(), start.getCurrentNumber());
    EXPECT_EQ(created->endPosition.getCurrentNumber(), end.getCurrentNumber());
    EXPECT_EQ(created->content, "cdefgh");
    EXPECT_EQ(created->background, "4");
    EXPECT_EQ(created->stressType, -1);
    EXPECT_EQ(created->dataType, 1);
    EXPECT_EQ(created->upload, 0);
    EXPECT_EQ(created->catalogId, -1) << "no parse results, no contents entry";
    EXPECT_EQ(m_store->textStressCount(), 0) << "a created record is stored nowhere";

    // The empty variant leaves content and background as empty strings.
    const std::unique_ptr<Stress> empty(m_store->createEmptyStress(start, end).data());
    EXPECT_EQ(empty->content, "");
    EXPECT_EQ(empty->background, "");
}

TEST_F(StressServiceImplTest, TableWritesReportWhetherTheTableTookThem)
{
    // Rows with this content are refused by the table, for inserts and, as the checks show, for
    // updates too; the insert trigger alone is dropped later.
    m_file.refuseContent("refused");
    const std::unique_ptr<Stress> refused(mark(kUnderline, numberAt(1, 0), numberAt(1, 1), -1, "refused"));
    const std::unique_ptr<Stress> taken(mark(kUnderline, numberAt(1, 2), numberAt(1, 3), -1, "taken"));
    const QList<QPointer<Stress>> both {refused.get(), taken.get()};

    EXPECT_FALSE(m_store->saveStress(refused.get()));
    EXPECT_FALSE(m_store->saveStressList(both)) << "the list write fails although it wrote the other row";
    taken->content = "refused";
    EXPECT_FALSE(m_store->updateStress(taken.get()));
    // A list that includes a refused row reports failure.
    EXPECT_FALSE(m_store->updateStressList(both));
    taken->content = "taken";
    EXPECT_TRUE(m_store->updateStress(taken.get()));

    m_file.sql(QStringLiteral("DROP TRIGGER refuseINSERT"));
    // With the insert trigger gone the row goes in, but deletes of it still fail and the row
    // stays, as the SELECT shows.
    ASSERT_TRUE(m_store->saveStress(refused.get()));
    EXPECT_FALSE(m_store->deleteStress(refused.get()));
    EXPECT_FALSE(m_store->deleteStressList(both));
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT content FROM StressStress")), QStringList {"refused"});
    // A null record reports failure without touching the table.
    EXPECT_FALSE(m_store->saveStress(QPointer<Stress>()));

    // The caller owns both the returned list and its records: the unique_ptr frees the list,
    // qDeleteAll the records.
    const std::unique_ptr<QList<Stress*>> notPushed(m_store->loadStressesNoneUpload("42", "7"));
    ASSERT_EQ(notPushed->size(), 1);
    EXPECT_EQ(notPushed->first()->content, "refused");
    qDeleteAll(*notPushed);
}

TEST_F(StressServiceImplTest, AnswersBookmarkQueriesForTheChosenPage)
{
    prepare(1); // one page: nothing is laid out on the right
    // With one page, chooser 0 and 2 get no answers: no bookmark, a null list and no record.
    for (const int chooser : {0, 2}) {
        SCOPED_TRACE(chooser);
        EXPECT_FALSE(m_store->hasPageBookMark(chooser));
        EXPECT_EQ(m_store->pageBookMarks(chooser), nullptr);
        EXPECT_TRUE(m_store->makePageBookMark(chooser).isNull());
    }

    // Chooser 1 is the left page; an answered query returns a new list the caller owns, empty when
    // the page has no bookmark.
    const std::unique_ptr<QList<QPointer<TextStress>>> none(m_store->pageBookMarks(1));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_FALSE(m_store->hasPageBookMark(1));

    // The made record takes the page's first line as its content and is stored nowhere until
    // added.
    const QPointer<Stress> made = m_store->makePageBookMark(1);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made->content, "abcdefghij");
    EXPECT_EQ(m_store->textStressCount(), 0) << "a made bookmark is stored nowhere";
    const QPointer<TextStress> added = m_store->addTextStress(made);
    // An underline on the same page is not a bookmark, so the list holds only the added bookmark.
    m_store->addTextStress(mark(kUnderline, numberAt(1, 2), numberAt(1, 3)));
    EXPECT_TRUE(m_store->hasPageBookMark(1));
    const std::unique_ptr<QList<QPointer<TextStress>>> marks(m_store->pageBookMarks(1));
    EXPECT_EQ(*marks, QList<QPointer<TextStress>> {added});

    // A page without lines has no line to mark.
    m_service.clearSpread(1);
    // The page keeps its range but has no lines, so no bookmark record can be made.
    StoreReadService::setRange(&left(), numberAt(1, 0), kLeftEnd);
    EXPECT_TRUE(m_store->makePageBookMark(1).isNull());

    // A page starting with a picture.
    m_service.addImageLine(&left(), 1, 0, "images/map.png");
    // When the page starts with a picture, the record takes the image path as content and sets
    // commentcontent to "2".
    const std::unique_ptr<Stress> picture(m_store->makePageBookMark(1).data());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->content, "images/map.png");
    EXPECT_EQ(picture->commentcontent, "2");
}

// The store on spreads laid out by the page layout from a small book: the left page holds paragraph 0
// ("abcdefghij"), the right page paragraphs 1 ("klmnopqrst") and 2 ("uvwxyz"); words start at element 2.
class StressServiceImplSpreadTest : public PageLayoutTest
{
protected:
    // The store is built with no account info on the base fixture's service; the book is then
    // opened, pages start at paragraphs 0 and 1 of chapter 0, and show(0, 1) puts them on the
    // spread.
    void SetUp() override
    {
        PageLayoutTest::SetUp();
        m_book.bookId = "42";
        m_store = std::make_unique<StressServiceImpl>(&m_book, nullptr, m_service.get());
        openParagraphs({"abcdefghij", "klmnopqrst", "uvwxyz"});
        scriptPages({Position(0, 0, 0), Position(0, 1, 0)});
        show(0, 1);
    }

    void TearDown() override
    {
        // The store refers to the base fixture's service, so it must go before the base tears that
        // down.
        m_store.reset();
        PageLayoutTest::TearDown();
    }

    // Positions are in chapter 0; marks built from Position(1, ...) lie in the next chapter,
    // beyond this spread.
    static int64_t at(int32_t paragraph, int32_t element) { return Position(0, paragraph, element).getCurrentNumber(); }

    // Lays the spread out and lets the store put its overlays on both pages, as page preparation does.
    void prepareSpread()
    {
        ASSERT_TRUE(prepare(2));
        m_store->findStressToTextPage(&pair().leftPage);
        m_store->findStressToTextPage(&pair().rightPage);
    }

    // A new mark of `type` in the book; the caller owns it.
    static Stress* mark(int32_t type, int64_t start, int64_t end)
    {
        return makeStress("7", "42", start, end, type, "x").release();
    }

    HighlightTable m_file;
    BookInfo m_book;
    std::unique_ptr<StressServiceImpl> m_store;
};

TEST_F(StressServiceImplSpreadTest, PreparedPagesShowTheMarksAndSearchHitsOnThem)
{
    // This mark runs from the left page across to the right one, so it must show on both.
    const QPointer<TextStress> crossing = m_store->addTextStress(mark(kBackground, at(0, 9), at(1, 4)));
    const QPointer<TextStress> onLeft = m_store->addTextStress(mark(kUnderline, at(0, 3), at(0, 5)));
    m_store->addTextStress(
        mark(kUnderline, Position(1, 0, 0).getCurrentNumber(), Position(1, 0, 3).getCurrentNumber()));
    Stress* hit = mark(12, at(2, 3), at(2, 4));
    m_store->addSearchResultStress(hit);
    Stress* destroyedHit = mark(12, at(2, 5), at(2, 6));
    m_store->addSearchResultStress(destroyedHit);
    // The hit is destroyed after it was added, so preparation must skip it; only the other hit
    // shows on the right page.
    delete destroyedHit;

    prepareSpread();
    using Overlays = std::vector<AbstractTextStressBase*>;
    // The left page lists overlays by start, so onLeft comes before crossing although it was added
    // later.
    EXPECT_EQ(overlays(pair().leftPage), (Overlays {onLeft.data(), crossing.data()}));
    const Overlays right = overlays(pair().rightPage);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right.front(), crossing.data());
    EXPECT_EQ(searchHitsOn(pair().rightPage), std::vector<Stress*> {hit});
    EXPECT_TRUE(searchHitsOn(pair().leftPage).empty());

    // The background highlight marks its areas from its start on; the underline marks none.
    std::vector<int32_t> marked;
    for (const QPointer<TextLine>& line : pair().leftPage.lines) {
        for (const QPointer<ElementArea>& area : line->textElementAreaList) {
            if (area->stressMark == 1) {
                marked.push_back(area->getElementIndex());
            }
        }
    }
    EXPECT_EQ(marked, (std::vector<int32_t> {9, 10, 11}));
}

TEST_F(StressServiceImplSpreadTest, FindsTheHighlightUnderAnAreaBeforeASearchHit)
{
    // The search hit covers the whole left paragraph, so the lookups below test that a highlight
    // wins and that a hit alone gives nothing.
    m_store->addSearchResultStress(mark(12, at(0, 2), at(0, 11)));
    const QPointer<TextStress> highlight = m_store->addTextStress(mark(kUnderline, at(0, 4), at(0, 6)));
    const QPointer<TextStress> onRight = m_store->addTextStress(mark(kNote, at(1, 6), at(1, 8)));
    prepareSpread();

    const struct
    {
        const char* name;
        int64_t at;
        TextStress* found;
    } cases[] = {
        {"first element", at(0, 4), highlight.data()},   {"inside", at(0, 5), highlight.data()},
        {"last element", at(0, 6), highlight.data()},    {"covered by the search hit only", at(0, 7), nullptr},
        {"on the right page", at(1, 8), onRight.data()}, {"covered by nothing", at(1, 3), nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QPointer<ElementArea> area = pair().findArea(test.at);
        ASSERT_FALSE(area.isNull());
        EXPECT_EQ(m_store->findTextStressAt(area).data(), test.found);
    }
    // A null area yields no highlight.
    EXPECT_TRUE(m_store->findTextStressAt(QPointer<ElementArea>()).isNull());
}

TEST_F(StressServiceImplSpreadTest, AnswersForTheLaidOutPages)
{
    prepareSpread();
    const std::unique_ptr<Stress> onRight(mark(kUnderline, at(1, 3), at(1, 5)));
    const std::unique_ptr<Stress> onLeft(mark(kUnderline, at(0, 3), at(0, 4)));
    const std::unique_ptr<Stress> beyond(
        mark(kUnderline, Position(1, 0, 0).getCurrentNumber(), Position(1, 0, 3).getCurrentNumber()));
    // The third argument picks the page: false the left, true the right; the mark in chapter 1 is
    // on neither.
    EXPECT_FALSE(m_store->isStressInPage(onRight.get(), &pair(), false));
    EXPECT_TRUE(m_store->isStressInPage(onRight.get(), &pair(), true));
    EXPECT_TRUE(m_store->isStressInPage(onLeft.get(), &pair(), false));
    EXPECT_FALSE(m_store->isStressInPage(beyond.get(), &pair(), true));

    // Chooser 1 is the left page here too; its bookmark spans the words, from at(0, 2) to at(0,
    // 11), while chooser 0 gives the right page.
    const std::unique_ptr<Stress> left(m_store->makePageBookMark(1).data());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->content, "abcdefghij");
    EXPECT_EQ(left->getStartNumber(), at(0, 2));
    EXPECT_EQ(left->endPosition.getCurrentNumber(), at(0, 11));
    const std::unique_ptr<Stress> right(m_store->makePageBookMark(0).data());
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->content, "klmnopqrst");
}

TEST_F(StressServiceImplSpreadTest, RepeatedPreparationsKeepTheSearchOverlaysSteady)
{
    m_store->addSearchResultStress(mark(12, at(0, 3), at(0, 4)));
    m_store->addSearchResultStress(mark(12, at(1, 3), at(1, 4)));
    m_store->addSearchResultStress(mark(12, at(2, 3), at(2, 4)));
    prepareSpread();
    // The right page's overlays are kept so the next round can check that each was destroyed when
    // the page was prepared again.
    std::vector<QPointer<AbstractTextStressBase>> previous = pair().rightPage.stresses;
    for (int round = 0; round < 200; ++round) {
        prepareSpread();
        // The number of search overlays stays at three hits over all 200 rounds, so preparing does
        // not pile up overlays.
        ASSERT_EQ(m_store->searchOverlayCountForTest(), 3);
        ASSERT_EQ(searchHitsOn(pair().leftPage).size(), 1u);
        ASSERT_EQ(searchHitsOn(pair().rightPage).size(), 2u);
        for (const QPointer<AbstractTextStressBase>& overlay : previous) {
            ASSERT_TRUE(overlay.isNull()) << "an overlay of the previous preparation is still alive";
        }
        previous = pair().rightPage.stresses;
    }
}

// Search hits arrive from another thread while spreads are prepared: each preparation shows a whole prefix of the
// hits, and the one after the last hit shows them all.
TEST_F(StressServiceImplSpreadTest, SearchHitsAddedDuringPreparationsAreShownWhole)
{
    constexpr int kHits = 300;
    std::vector<Stress*> hits;
    for (int i = 0; i < kHits; ++i) {
        hits.push_back(mark(12, at(0, 2 + i), at(0, 2 + i)));
    }
    std::atomic<bool> done {false};
    // The searcher owns no records; each hit is handed to the store as soon as it is added.
    std::thread searcher([&] {
        for (Stress* hit : hits) {
            m_store->addSearchResultStress(hit);
        }
        done = true;
    });
    bool finished = false;
    while (!finished) {
        // done is read before the preparation, so the loop ends only after a preparation that
        // began once all 300 hits were added, and the last check can expect every hit.
        finished = done.load();
        ASSERT_TRUE(prepare(1));
        m_store->findStressToTextPage(&pair().leftPage);
        const std::vector<Stress*> shown = searchHitsOn(pair().leftPage);
        ASSERT_LE(shown.size(), hits.size());
        // Each preparation shows the first hits, however many have arrived, never a gap or a
        // reordering.
        ASSERT_TRUE(std::equal(shown.begin(), shown.end(), hits.begin())) << "not a prefix of the hits";
    }
    searcher.join();
    EXPECT_EQ(searchHitsOn(pair().leftPage), hits);
}

} // namespace
