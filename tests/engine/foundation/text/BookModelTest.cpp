#include "engine/foundation/text/BookModel.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/text/TextStyle.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"

namespace {

BookInfo bookWithId(const std::string& id, const std::string& title = "Title")
{
    BookInfo book;
    book.bookId = id;
    book.bookTitle = title;
    book.bookPath = "/books/" + id + ".epub";
    return book;
}

class BookModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    CapturingLogger* m_log = nullptr;
};

TEST_F(BookModelTest, SameBookIdGivesOneModelWithTheFirstTitle)
{
    const std::shared_ptr<BookModel> first = getBookModel(bookWithId("same-id", "First title"));
    const std::shared_ptr<BookModel> second = getBookModel(bookWithId("same-id", "Second title"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->getCatalogRoot().getTitle(), "First title");
    EXPECT_NE(getBookModel(bookWithId("other-id")), first);
    clearBookModel(bookWithId("same-id"));
    clearBookModel(bookWithId("other-id"));
}

TEST_F(BookModelTest, ClearUnregistersAndTheNextGetMakesAFreshModel)
{
    const BookInfo book = bookWithId("cleared");
    std::shared_ptr<BookModel> held = getBookModel(book);
    held->getHtmlFileNames().push_back("a.xhtml");
    held->initBlockEntries(1);
    held->setImagePath(0, 0, "/b.epub?i.png");

    m_log->clear();
    clearBookModel(book);
    const auto lines = m_log->linesWithTag("clearBookModel ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "clearBookModel erase BookModel");

    // The holder still uses its model safely; the registry hands out a new one.
    EXPECT_EQ(held->getHtmlFileCount(), 1);
    EXPECT_EQ(held->getImagePath(0, 0), "/b.epub?i.png");
    const std::shared_ptr<BookModel> fresh = getBookModel(book);
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->getHtmlFileCount(), 0);
    clearBookModel(book);
}

TEST_F(BookModelTest, ClearingAnUnknownBookDoesNothing)
{
    clearBookModel(bookWithId("never-opened"));
    EXPECT_TRUE(m_log->lines().empty());
}

TEST_F(BookModelTest, NewModelAndNewCatalogStartEmpty)
{
    BookModel model(bookWithId("defaults", "Moby Dick"));
    EXPECT_EQ(model.getStartFileIndex(), -1);
    EXPECT_EQ(model.getPageCount(), 0);
    EXPECT_FALSE(model.isCacheLoaded());
    EXPECT_FALSE(model.getOver());
    EXPECT_EQ(model.getHtmlFileCount(), 0);
    EXPECT_EQ(model.getBookInfo().bookTitle, "Moby Dick");
    EXPECT_EQ(model.getCatalogRoot().getId(), 0);
    EXPECT_EQ(model.getCatalogRoot().getParentId(), -1);
    EXPECT_EQ(model.getCatalogRoot().getChildren(), nullptr);
    EXPECT_EQ(model.getBlockPageMapCount(), 0);

    Catalog entry;
    EXPECT_EQ(entry.getId(), -1);
    EXPECT_EQ(entry.getParentId(), -1);
    EXPECT_EQ(entry.getOrderNumber(), -1);
    EXPECT_EQ(entry.getLevel(), -1);
    EXPECT_EQ(entry.getBlockIndex(), 0);
    EXPECT_EQ(entry.getTitle(), "");
    EXPECT_EQ(entry.getHref(), "");
    EXPECT_EQ(entry.getChildren(), nullptr);

    for (int i = 0; i < 12; ++i) {
        model.getHtmlFileNames().push_back("c" + std::to_string(i) + ".xhtml");
    }
    EXPECT_EQ(model.getHtmlFileCount(), 12);
}

TEST_F(BookModelTest, ContentsTreeIsReleasedWithTheModel)
{
    // Three levels below the root, indexed by id and listed in reading order, plus entries kept for the reader
    // side. Leak checking and double-free detection of the sanitizer build check the release.
    auto model = std::make_unique<BookModel>(bookWithId("contents"));
    int id = 1;
    for (int a = 0; a < 3; ++a) {
        Catalog* top = model->getCatalogRoot().addChild(std::make_unique<Catalog>());
        top->setId(id++);
        model->getCatalogIndexMap()[top->getId()] = top;
        model->getCatalogList().push_back(top);
        for (int b = 0; b < 2; ++b) {
            Catalog* middle = top->addChild(std::make_unique<Catalog>());
            middle->setId(id++);
            model->getCatalogList().push_back(middle);
            Catalog* leaf = middle->addChild(std::make_unique<Catalog>());
            leaf->setId(id++);
            leaf->setTitle("leaf");
            model->getCatalogList().push_back(leaf);
        }
    }
    model->getNoRepetitionCatalogList().push_back(std::make_unique<Catalog>());
    EXPECT_EQ(model->getCatalogRoot().getChildCount(), 3u);
    EXPECT_EQ(model->getCatalogList().size(), 15u);
    m_log->clear();
    model.reset();
    EXPECT_EQ(m_log->linesWithTag("clearData ").front().message, " clearData ");
    EXPECT_EQ(m_log->linesWithTag("tag").size(), 1u);
}

TEST_F(BookModelTest, DeepContentsTreeIsReleasedWithoutRecursion)
{
    Catalog root;
    Catalog* parent = &root;
    for (int level = 0; level < 200000; ++level) {
        parent = parent->addChild(std::make_unique<Catalog>());
    }
    EXPECT_EQ(root.getChildCount(), 1u);
}

TEST_F(BookModelTest, BlockPageCountIsKeptApartFromPageKeys)
{
    BookModel model(bookWithId("pages"));
    model.initBlockEntries(2);
    EXPECT_EQ(model.getBlockPageMapCount(), 2);
    EXPECT_EQ(model.getBlockPageCount(0), 0);

    // A block of 12,000 pages: page 10,000 is a page like any other.
    auto pages = std::make_shared<BlockPageMap>();
    for (int page = 0; page < 12000; ++page) {
        pages->pages[page] = Position(0, page, 7);
    }
    pages->pageCount = 12000;
    model.setBlockPageMap(0, pages);
    EXPECT_EQ(model.getBlockPageCount(0), 12000);
    Position start;
    ASSERT_TRUE(model.getPageStartPosition(PageAddress(0, BlockPageMap::kPageCountKey), &start));
    EXPECT_EQ(start.getParagraphIndex(), 10000);
    EXPECT_EQ(start.getElementIndex(), 7);
    Position countEntry;
    ASSERT_TRUE(model.getBlockPageMap(0)->pageCountEntry(&countEntry));
    EXPECT_EQ(countEntry.getBlockIndex(), 12000);
    EXPECT_FALSE(model.getBlockPageMap(1)->pageCountEntry(&countEntry));
    EXPECT_FALSE(model.getPageStartPosition(PageAddress(1, 0), &start));
    EXPECT_FALSE(model.getPageStartPosition(PageAddress(5, 0), &start));
}

// A block that fails (or is cancelled) while pages of it were already published loses them together with its
// paragraph addresses: no reader finds a page whose paragraphs are gone. A complete map stays.
TEST_F(BookModelTest, AFailedBlockTakesThePagesPublishedWhileItWasLaidOut)
{
    BookModel model(bookWithId("failed-part"));
    model.initBlockEntries(2);
    for (const int32_t block : {0, 1}) {
        model.beginBlockFile(block);
        auto pages = std::make_shared<BlockPageMap>();
        pages->pages[0] = Position(block, 0, 0);
        pages->pages[1] = Position(block, 3, 0);
        pages->pageCount = 2;
        pages->complete = block == 1; // block 1: a complete map from an earlier recording
        model.publishBlockPart(block, {{0, 0}, {1, 40}, {2, 80}, {3, 120}}, 160);
        model.setBlockPageMap(block, pages);
        model.endBlockFile(block, nullptr);
    }
    EXPECT_EQ(model.getBlockPageCount(0), 0);
    EXPECT_EQ(model.getParagraphCount(0), 0);
    EXPECT_EQ(model.getBlockPageCount(1), 2);
}

TEST_F(BookModelTest, ResultMapsKeepTheirFirstOrLastValue)
{
    BookModel model(bookWithId("results"));
    model.initBlockEntries(2);

    EXPECT_TRUE(model.insertParagraphAddress(0, 0, 0));
    EXPECT_FALSE(model.insertParagraphAddress(0, 0, 99)); // the first address stays
    EXPECT_FALSE(model.insertParagraphAddress(7, 0, 0)); // no map for block 7
    EXPECT_EQ(model.getParagraphAddress(0, 0), 0);
    EXPECT_EQ(model.getParagraphAddress(0, 1), -1);
    EXPECT_EQ(model.getParagraphCount(7), 0);

    // Anchors: the position of a key keeps its first record, the page its last; forward entries win the merge.
    model.recordAnchor(true, "a.xhtml#x", PageAddress(0, 1), Position(0, 1, 0));
    model.recordAnchor(true, "a.xhtml#x", PageAddress(0, 2), Position(0, 5, 0));
    model.recordAnchor(false, "a.xhtml#x", PageAddress(1, 0), Position(1, 0, 0));
    model.recordAnchor(false, "b.xhtml", PageAddress(1, 3), Position(1, 2, 0));
    PageAddress page;
    Position position;
    EXPECT_FALSE(model.getAddressPageIndex("b.xhtml", &page));
    model.combineAddressMaps();
    ASSERT_TRUE(model.getAddressPageIndex("a.xhtml#x", &page));
    EXPECT_EQ(page, PageAddress(0, 2));
    ASSERT_TRUE(model.getAddressPosition("a.xhtml#x", &position));
    EXPECT_EQ(position.getParagraphIndex(), 1);
    ASSERT_TRUE(model.getAddressPageIndex("b.xhtml", &page));
    EXPECT_EQ(page, PageAddress(1, 3));
    ASSERT_TRUE(model.getAddressPageIndex("b.xhtml", &page, false)); // the backward maps keep their entries
    model.clearAnchors(); // both directions forget everything
    EXPECT_FALSE(model.getAddressPageIndex("a.xhtml#x", &page));
    EXPECT_FALSE(model.getAddressPosition("b.xhtml", &position));
    EXPECT_FALSE(model.getAddressPageIndex("b.xhtml", &page, false));

    EXPECT_TRUE(model.addHyperlink(1, 0, "http://x"));
    EXPECT_FALSE(model.addHyperlink(1, 0, "http://y"));
    EXPECT_EQ(model.getHyperlinkAddress(1, 0), "http://x");
    EXPECT_EQ(model.getHyperlinkAddress(1, 1), "");

    EXPECT_TRUE(model.setImageOriginalSize(1, 0, ImageSize(10, 20)));
    EXPECT_FALSE(model.setImageOriginalSize(1, 0, ImageSize(30, 40)));
    EXPECT_TRUE(model.setImageOriginalSize(9, 0, ImageSize(1, 1))); // a missing block map is created
    ImageSize size;
    ASSERT_TRUE(model.getImageOriginalSize(1, 0, &size));
    EXPECT_EQ(size, ImageSize(10, 20));
    EXPECT_FALSE(model.setImageThumbnailSize(9, 0, ImageSize(1, 1))); // no scaled-size map for block 9

    model.addImageKey(true, 100001, 42);
    EXPECT_EQ(model.getForwardPageList(), std::vector<int64_t> {100001});
    EXPECT_EQ(model.getForwardPagePosition(0), 42);
    EXPECT_EQ(model.getForwardPagePosition(-1), -1);
    EXPECT_EQ(model.getForwardPagePosition(1), -1);
    EXPECT_TRUE(model.getBackwardPageList().empty());

    model.setPageNumbering({1, 1});
    EXPECT_EQ(model.getGlobalPageIndex(PageAddress(1, 0)), 2);
    EXPECT_EQ(model.getGlobalPageIndex(PageAddress(1, 1)), 0);
    EXPECT_EQ(model.getPageAddressByPageIndex(2), PageAddress(1, 0));
    EXPECT_EQ(model.getPageAddressByPageIndex(3), PageAddress());
    EXPECT_EQ(model.getPageCount(), 2);
}

// The pages are numbered from 1 in block order, each block's from its page 0: blocks without pages (first, between,
// last) take no number, and a page outside a block's count, a block past the end or a number past the last page
// have none; a new numbering replaces the old one whole.
TEST_F(BookModelTest, PagesAreNumberedInBlockOrder)
{
    BookModel model(bookWithId("numbering"));
    EXPECT_EQ(model.getGlobalPageIndex(PageAddress(0, 0)), 0);
    EXPECT_EQ(model.getPageAddressByPageIndex(1), PageAddress());
    model.setPageNumbering({0, 3, 0, 0, 2, 0});
    EXPECT_EQ(model.getPageCount(), 5);
    const std::vector<PageAddress> pages {PageAddress(1, 0), PageAddress(1, 1), PageAddress(1, 2), PageAddress(4, 0),
                                          PageAddress(4, 1)};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto number = static_cast<int32_t>(i + 1);
        EXPECT_EQ(model.getPageAddressByPageIndex(number), pages[i]) << number;
        EXPECT_EQ(model.getGlobalPageIndex(pages[i]), number) << number;
    }
    for (const int32_t number : {-1, 0, 6, INT32_MAX}) {
        EXPECT_EQ(model.getPageAddressByPageIndex(number), PageAddress()) << number;
    }
    for (const PageAddress& page : {PageAddress(0, 0), PageAddress(1, 3), PageAddress(1, -1), PageAddress(2, 0),
                                    PageAddress(5, 0), PageAddress(6, 0), PageAddress(-1, 0), PageAddress()}) {
        EXPECT_EQ(model.getGlobalPageIndex(page), 0) << page.blockIndex << " " << page.pageIndex;
    }
    model.setPageNumbering({1});
    EXPECT_EQ(model.getPageCount(), 1);
    EXPECT_EQ(model.getGlobalPageIndex(PageAddress(1, 0)), 0);
    EXPECT_EQ(model.getPageAddressByPageIndex(2), PageAddress());
    EXPECT_EQ(model.getPageAddressByPageIndex(1), PageAddress(0, 0));
    model.setPageNumbering({});
    EXPECT_EQ(model.getPageCount(), 0);
    EXPECT_EQ(model.getPageAddressByPageIndex(1), PageAddress());
}

// The cache file is written from the table itself: the reader is called once, with the whole table the copy
// holds, and what changes after it has run is not in what it saw.
TEST_F(BookModelTest, TheAddressTableIsReadWhole)
{
    BookModel model(bookWithId("address-table"));
    model.initBlockEntries(3);
    for (int64_t paragraph = 0; paragraph < 50; ++paragraph) {
        ASSERT_TRUE(model.insertParagraphAddress(static_cast<int32_t>(paragraph % 3), paragraph, paragraph * 40));
    }
    const std::map<int32_t, ParagraphAddressMap> copy = model.getAddressTable();
    int calls = 0;
    std::map<int32_t, ParagraphAddressMap> seen;
    model.readAddressTable([&](const std::map<int32_t, ParagraphAddressMap>& table) {
        ++calls;
        seen = table;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, copy);
    EXPECT_EQ(seen.at(1).size(), 17u);
    ASSERT_TRUE(model.insertParagraphAddress(2, 99, 7));
    EXPECT_EQ(seen, copy);
}

TEST_F(BookModelTest, TheAddressTableIsReadWholeWhileADirectionPublishesBlocks)
{
    // A cache saver reads the table in place while a direction lays blocks out: starts a block file (its map is
    // emptied), publishes a part of it, ends it. Every block the saver sees holds paragraphs 0..n-1 with their own
    // addresses, a part or the whole, never a map half changed.
    BookModel model(bookWithId("address-table-growing"));
    constexpr int kBlocks = 60;
    constexpr int kParagraphs = 120;
    model.initBlockEntries(kBlocks);
    const auto addresses = [](int block, int count) {
        ParagraphAddressMap map;
        for (int paragraph = 0; paragraph < count; ++paragraph) {
            map.emplace(paragraph, block * 100000 + paragraph * 10);
        }
        return map;
    };
    std::atomic<bool> done {false};
    auto saver = std::async(std::launch::async, [&model, &done] {
        int torn = 0;
        int reads = 0;
        while (!done.load() || reads == 0) {
            ++reads;
            model.readAddressTable([&torn](const std::map<int32_t, ParagraphAddressMap>& table) {
                for (const auto& [block, map] : table) {
                    int64_t next = 0;
                    for (const auto& [paragraph, address] : map) {
                        if (paragraph != next++ || address != block * 100000 + paragraph * 10) {
                            ++torn;
                        }
                    }
                }
            });
        }
        return torn;
    });
    for (int block = 0; block < kBlocks; ++block) {
        model.beginBlockFile(block);
        model.publishBlockPart(block, addresses(block, kParagraphs / 2), 1);
        const ParagraphAddressMap whole = addresses(block, kParagraphs);
        model.endBlockFile(block, &whole, 4096, 7);
    }
    done.store(true);
    EXPECT_EQ(saver.get(), 0);
    std::size_t records = 0;
    model.readAddressTable([&records](const std::map<int32_t, ParagraphAddressMap>& table) {
        for (const auto& block : table) {
            records += block.second.size();
        }
    });
    EXPECT_EQ(records, static_cast<std::size_t>(kBlocks * kParagraphs));
}

TEST_F(BookModelTest, SixteenThreadsAskingForANewBookShareOneModel)
{
    const BookInfo book = bookWithId("raced");
    std::atomic<bool> go {false};
    std::vector<std::future<std::shared_ptr<BookModel>>> results;
    for (int i = 0; i < 16; ++i) {
        results.push_back(std::async(std::launch::async, [&go, &book] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            return getBookModel(book);
        }));
    }
    go.store(true);
    std::set<BookModel*> models;
    for (auto& result : results) {
        models.insert(result.get().get());
    }
    EXPECT_EQ(models.size(), 1u);
    clearBookModel(book);
}

TEST_F(BookModelTest, ReadersSeeWholeBlocksWhileADirectionPublishes)
{
    // One thread publishes page maps and paragraph addresses block by block, as a pagination direction does;
    // another reads them the way the page preparation does. Every map a reader sees is complete.
    const BookInfo book = bookWithId("published");
    std::shared_ptr<BookModel> model = getBookModel(book);
    constexpr int kBlocks = 200;
    model->initBlockEntries(kBlocks);
    std::atomic<bool> done {false};

    auto writer = std::async(std::launch::async, [model] {
        for (int block = 0; block < kBlocks; ++block) {
            auto pages = std::make_shared<BlockPageMap>();
            ParagraphAddressMap addresses;
            for (int page = 0; page < 20; ++page) {
                pages->pages[page] = Position(block, page, 0);
                addresses.emplace(page, page * 10);
            }
            pages->pageCount = 20;
            model->setBlockPageMap(block, pages);
            model->setParagraphAddresses(block, addresses);
            model->recordAnchor(true, "f" + std::to_string(block), PageAddress(block, 0), Position(block, 0, 0));
        }
    });
    auto reader = std::async(std::launch::async, [model, &done] {
        int incomplete = 0;
        while (!done.load()) {
            for (int block = 0; block < kBlocks; block += 7) {
                const std::shared_ptr<const BlockPageMap> pages = model->getBlockPageMap(block);
                if (pages->pageCount != 0 && pages->pages.size() != 20) {
                    ++incomplete;
                }
                const int32_t count = model->getParagraphCount(block);
                if (count != 0 && count != 20) {
                    ++incomplete;
                }
                PageAddress page;
                static_cast<void>(model->getAddressPageIndex("f" + std::to_string(block), &page));
            }
        }
        return incomplete;
    });
    writer.get();
    done.store(true);
    EXPECT_EQ(reader.get(), 0);

    // Clearing while another thread still holds the model is safe: removal only unregisters.
    auto holder = std::async(std::launch::async, [model] { return model->getBlockPageCount(kBlocks - 1); });
    clearBookModel(book);
    EXPECT_EQ(holder.get(), 20);
}

TEST_F(BookModelTest, BothDirectionsRecordAnchorsWhileTheyAreLookedUp)
{
    // The forward and the backward direction record anchors at once, enough to grow their tables several times,
    // while a third thread looks keys up in both, as a link followed during a parse does. Every place found is
    // whole, and after the merge a key only the backward direction met is found forward with its place.
    BookModel model(bookWithId("anchors"));
    constexpr int kKeys = 3000;
    const auto key = [](const char* kind, int i) { return std::string(kind) + std::to_string(i) + ".xhtml#a"; };
    const auto record = [&model, &key](bool forward, int block) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string own = key(forward ? "f" : "b", i);
            model.recordAnchor(forward, own, PageAddress(block, i), Position(block, i, 0));
            model.recordAnchor(forward, own, PageAddress(block, i + 1), Position(block, 0, 0)); // keeps the position
            model.recordAnchor(forward, key("s", i), PageAddress(block, i), Position(block, i, 0));
        }
    };
    std::atomic<bool> done {false};
    auto reader = std::async(std::launch::async, [&model, &done, &key] {
        int torn = 0;
        while (!done.load()) {
            for (int i = 0; i < kKeys; i += 37) {
                for (const bool forward : {true, false}) {
                    PageAddress page;
                    Position position;
                    if (model.getAddressPosition(key("s", i), &position, forward)
                        && (position.getBlockIndex() != (forward ? 1 : 2) || position.getParagraphIndex() != i)) {
                        ++torn;
                    }
                    if (model.getAddressPageIndex(key(forward ? "f" : "b", i), &page, forward)
                        && page.blockIndex != (forward ? 1 : 2)) {
                        ++torn;
                    }
                }
            }
        }
        return torn;
    });
    auto forward = std::async(std::launch::async, [&record] { record(true, 1); });
    auto backward = std::async(std::launch::async, [&record] { record(false, 2); });
    forward.get();
    backward.get();
    done.store(true);
    EXPECT_EQ(reader.get(), 0);

    model.combineAddressMaps();
    for (int i = 0; i < kKeys; i += 7) {
        SCOPED_TRACE(i);
        PageAddress page;
        Position position;
        ASSERT_TRUE(model.getAddressPageIndex(key("b", i), &page));
        EXPECT_EQ(page, PageAddress(2, i + 1));
        ASSERT_TRUE(model.getAddressPosition(key("b", i), &position));
        EXPECT_EQ(position, Position(2, i, 0));
        ASSERT_TRUE(model.getAddressPosition(key("f", i), &position));
        EXPECT_EQ(position, Position(1, i, 0));
        ASSERT_TRUE(model.getAddressPageIndex(key("s", i), &page)); // both met it: the forward place stays
        EXPECT_EQ(page, PageAddress(1, i));
    }
}

} // namespace
