/*
 * Implements the fixture format. Static helpers write chapter and list files and register a
 * factory with BookStructService. An instance reads the list in init(), builds one catalog entry
 * and one content file per chapter in the shared BookModel, and hands page reading to its
 * BookParseWorkService. init() must run first, since the catalog and parse calls rely on the names
 * and file prefix it sets; those calls assume a non-null book.
 */
#include "tests/support/FixtureBookService.h"

#include <fstream>
#include <utility>

#include "engine/formats/book/BookStructService.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/Position.h"
#include "tests/support/TestFiles.h"

FixtureBookService::FixtureBookService(BookInfo* book, ClientService* clientService, int32_t platformType,
                                       std::string* errorMessage, AbstractBookFile* chapterMaker)
    : m_book(book)
    , m_workService(std::make_unique<BookParseWorkService>(book != nullptr ? *book : BookInfo(), clientService,
                                                           chapterMaker, platformType, errorMessage))
{ }

FixtureBookService::~FixtureBookService() = default;

void FixtureBookService::install(int32_t bookType, AbstractBookFile* chapterMaker)
{
    BookStructService::setHandlerFactory(
        bookType,
        [chapterMaker](BookInfo* book, const std::string& /*xhtmlTemplatePath*/, ClientService* client,
                       int32_t platformType, std::string* errorMessage, bool /*verbose*/) {
            return std::make_unique<FixtureBookService>(book, client, platformType, errorMessage, chapterMaker);
        });
}

void FixtureBookService::uninstall(int32_t bookType)
{
    // An empty factory is handed over to drop the fixture's registration for that type.
    BookStructService::setHandlerFactory(bookType, BookStructService::HandlerFactory());
}

std::string FixtureBookService::writeBook(const TempFolder& folder, const std::vector<std::string>& chapters,
                                          const std::string& listName)
{
    std::string list;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Names follow the index, so chapters {a, b} become ch0.xhtml and ch1.xhtml, and the list
        // reads "ch0.xhtml\nch1.xhtml\n".
        const std::string name = "ch" + std::to_string(i) + ".xhtml";
        folder.writeFile(name, chapters[i]);
        list += name + "\n";
    }
    // The list is written last; its path is what the caller sets as bookPath.
    return folder.writeFile(listName, list);
}

std::string FixtureBookService::chapter(const std::vector<std::string>& paragraphs)
{
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>\n";
    for (const std::string& paragraph : paragraphs) {
        document += "<p>" + paragraph + "</p>\n";
    }
    return document + "</body></html>\n";
}

void FixtureBookService::clear()
{
    // Accepts a null book, unlike the other overrides, which dereference m_book.
    if (m_book != nullptr) {
        clearBookModel(*m_book);
    }
}

bool FixtureBookService::init(std::string* error)
{
    if (m_book == nullptr) {
        if (error != nullptr) {
            *error = "Fixture init error, book is null";
        }
        return false;
    }
    std::ifstream list(m_book->bookPath);
    if (!list) {
        if (error != nullptr) {
            *error = "Fixture init error, cannot read " + m_book->bookPath;
        }
        return false;
    }
    // Cleared so that a repeated init does not list the chapters twice.
    m_names.clear();
    std::string line;
    while (std::getline(list, line)) {
        // Blank lines, including a trailing empty line, add no chapter.
        if (!line.empty()) {
            m_names.push_back(line);
        }
    }
    const std::size_t slash = m_book->bookPath.rfind('/');
    // For "/tmp/x/book.txt" the prefix is "/tmp/x/". A path without "/" gives an empty prefix.
    m_filePrefix = slash == std::string::npos ? std::string() : m_book->bookPath.substr(0, slash + 1);
    getBookModel(*m_book)->setFilePrefix(m_filePrefix);
    return true;
}

Catalog* FixtureBookService::readCatalog()
{
    const std::shared_ptr<BookModel> model = getBookModel(*m_book);
    Catalog& root = model->getCatalogRoot();
    // Entries are added only once. A later call returns the existing root but still marks the
    // contents as made.
    if (root.getChildCount() == 0) {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            auto entry = std::make_unique<Catalog>();
            // Ids start at 1 under parent 0, while block index and order number start at 0. The
            // third chapter, for example, has id 3 and block 2.
            entry->setId(static_cast<int32_t>(i) + 1);
            entry->setParentId(0);
            entry->setBlockIndex(static_cast<int32_t>(i));
            entry->setOrderNumber(static_cast<int32_t>(i));
            entry->setLevel(0);
            entry->setHref(m_names[i]);
            entry->setTitle(m_names[i]);
            Catalog* added = root.addChild(std::move(entry));
            // Each entry is also indexed by id and appended to the ordered list, so lookups
            // through the model find the same object the root owns.
            model->getCatalogIndexMap()[added->getId()] = added;
            model->getCatalogList().push_back(added);
        }
    }
    model->markContentsMade();
    return &root;
}

int32_t FixtureBookService::initParseInfo()
{
    const std::shared_ptr<BookModel> model = getBookModel(*m_book);
    // Filled only once per model, so repeated calls keep one file name per chapter; the
    // name-to-index map mirrors the list.
    if (model->getHtmlFileNames().empty()) {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            model->getHtmlFileNames().push_back(m_names[i]);
            model->getHtmlFileIndexMap().emplace(m_names[i], static_cast<int32_t>(i));
        }
    }
    m_workService->initDataSpace();
    return 0;
}

void FixtureBookService::initParseComponent()
{
    m_workService->initParseComponent();
}

int32_t FixtureBookService::cancelReadModel()
{
    // Cancelling only sets the model's over flag and always returns 0.
    getBookModel(*m_book)->setOver(true);
    return 0;
}

int32_t FixtureBookService::startParse(std::string fileName, std::string anchor, std::string address)
{
    int32_t block = 0;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        // Matching is by substring, first match in list order. "dir/ch2.xhtml#a" contains
        // "ch2.xhtml" and picks block 2; a name matching no chapter falls back to block 0.
        if (fileName.find(m_names[i]) != std::string::npos) {
            block = static_cast<int32_t>(i);
            break;
        }
    }
    // The start number comes from a Position of the chosen block with its other two parts 0.
    const int64_t number = Position(block, 0, 0).getCurrentNumber();
    // Without an anchor the address is dropped too, so both reach the work service empty.
    if (anchor.empty()) {
        return m_workService->readBookByFileName(number, m_filePrefix, std::string(), std::string());
    }
    return m_workService->readBookByFileName(number, m_filePrefix, anchor, address);
}

int32_t FixtureBookService::readModel(int64_t number)
{
    // Continues from a position number computed earlier, with no anchor or address.
    return m_workService->readBookByFileName(number, m_filePrefix, std::string(), std::string());
}
