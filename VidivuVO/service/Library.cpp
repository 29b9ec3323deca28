#include "VidivuVO/service/Library.h"

#include <iterator>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QThread>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/CategoryService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/User.h"

// Heap objects that are never destroyed: pool threads are not joined when the program ends.
QList<FileEntity*>& userBookList = *new QList<FileEntity*>;
QMap<qint64, FileEntity*>& userBookIdMap = *new QMap<qint64, FileEntity*>;
QMap<QString, FileEntity*>& userBookMd5Map = *new QMap<QString, FileEntity*>;
QMap<int, QList<FileEntity*>*>& FileEBookCategoryGroupMap = *new QMap<int, QList<FileEntity*>*>;
QList<FileEntity*>& searchBookList = *new QList<FileEntity*>;
QList<FileEntity*>& guestBookList = *new QList<FileEntity*>;
QMap<qint64, FileEntity*>& guestBookIdMap = *new QMap<qint64, FileEntity*>;
QMap<int, Category*>& categoryIdMap = *new QMap<int, Category*>;
QMap<int, QList<Category*>*>& categoryChildrenMap = *new QMap<int, QList<Category*>*>;
QRecursiveMutex& libraryMutex = *new QRecursiveMutex;

namespace {

// Removes `key` from the map only when it maps to `book` (a later book may have taken the entry).
template<class Key>
void removeEntryOf(QMap<Key, FileEntity*>& map, const Key& key, FileEntity* book)
{
    auto it = map.find(key);
    if (it != map.end() && it.value() == book) {
        map.erase(it);
    }
}

// Removes every entry of the map that points at `book`, under whatever key (a book whose id or name changed may
// still be listed under the old one).
template<class Key>
void removeEntriesOf(QMap<Key, FileEntity*>& map, FileEntity* book)
{
    for (auto it = map.begin(); it != map.end();) {
        it = it.value() == book ? map.erase(it) : std::next(it);
    }
}

// Books that have left every collection are about to be deleted here and now: on the application's thread the
// holders outside the library (the shelf, the reader window's tabs, the recent list) let go of them first
// (BookReleaseNotifier::booksLeaving). No such holder lives on another thread. REQUIRES: libraryMutex not held by
// this thread, so that no receiver runs under the library's lock.
void announceLeaving(const QList<FileEntity*>& books)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (books.isEmpty() || application == nullptr || QThread::currentThread() != application->thread()) {
        return;
    }
    emit BookReleaseNotifier::instance()->booksLeaving(books);
}

} // namespace

QString userFilePath(const QString& relativePath)
{
    const QString root = QDir::cleanPath(AppConfigService::storageLocation());
    const QString path = QDir::cleanPath(root + getPathSeparator() + relativePath);
    const auto refuse = [&relativePath](const char* why) {
        qDebug().noquote() << QStringLiteral("userFilePath ") + QLatin1String(why) + QStringLiteral(", refused : ")
                + relativePath;
        return QString();
    };
    if (root.isEmpty() || !QDir::isAbsolutePath(root)) {
        return refuse("no storage folder");
    }
    if (!path.startsWith(root + QLatin1Char('/'))) {
        return refuse("path leaves the storage folder");
    }
    // The deepest part of the path that exists (or is a link) must resolve into the storage folder itself.
    QString existing = path;
    while (existing.size() > root.size() && !QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        existing = QFileInfo(existing).path();
    }
    if (existing.size() > root.size()) {
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        const QString realPath = QFileInfo(existing).canonicalFilePath();
        if (realRoot.isEmpty() || realPath.isEmpty()) {
            return refuse("path does not resolve");
        }
        if (!realPath.startsWith(realRoot + QLatin1Char('/'))) {
            return refuse("path leaves the storage folder through a link");
        }
    }
    return path;
}

QString bookFilePath(const QString& fileName)
{
    return QStringLiteral("/reader/bp") + getPathSeparator() + fileName;
}

QString cloudFileName(FileEntity* book)
{
    const QString& path = book->bookPath;
    return path.mid(path.lastIndexOf(getPathSeparator()) + 1);
}

QString joinBookIds(QList<FileEntity*>* books)
{
    QStringList ids;
    QMutexLocker lock(&libraryMutex);
    for (const FileEntity* book : *books) {
        ids << QString::number(book->bookId);
    }
    return ids.join(QLatin1Char(';'));
}

std::unique_ptr<FileEntity> bookRowCopy(const FileEntity& book)
{
    auto row = std::make_unique<FileEntity>();
    row->userId = book.userId;
    row->bookId = book.bookId;
    row->categoryId = book.categoryId;
    row->bookName = book.bookName;
    row->bookPath = book.bookPath;
    row->fileType = book.fileType;
    row->source = book.source;
    row->coverPath = book.coverPath;
    row->coverStatus = book.coverStatus;
    row->author = book.author;
    row->md5FileName = book.md5FileName;
    row->isUpLoad = book.isUpLoad;
    row->isDownLoad = book.isDownLoad;
    row->times = book.times;
    return row;
}

void loadUserBooks(const QString& userId)
{
    QList<FileEntity*> books;
    BookDatabase database;
    database.loadBooksByUserId(userId, &books);

    QMutexLocker lock(&libraryMutex);
    for (FileEntity* book : books) {
        if (book->fileType == 0 || book->fileType == 1) {
            book->fileType = getFileType(book->bookPath);
        }
        userBookList.append(book);
        if (!book->md5FileName.isEmpty()) {
            // Older rows keep the suffix with the name; a name that only starts with "." is left as it is.
            const int dot = book->md5FileName.lastIndexOf(QLatin1Char('.'));
            if (dot > 0) {
                book->md5FileName = book->md5FileName.left(dot);
            }
            userBookMd5Map.insert(book->md5FileName, book);
        }
        userBookIdMap.insert(book->bookId, book);
        QList<FileEntity*>*& list = FileEBookCategoryGroupMap[book->categoryId];
        if (list == nullptr) {
            list = new QList<FileEntity*>;
        }
        list->append(book);
    }
}

void loadUserCategories(const QString& userId)
{
    QList<Category*> categories;
    CategoryService().loadLocalCategories(userId, &categories);

    QMutexLocker lock(&libraryMutex);
    for (Category* category : categories) {
        // A later row with the same id takes the entry; the earlier object stays reachable from its parent list.
        categoryIdMap.insert(category->categoryId, category);
        QList<Category*>*& list = categoryChildrenMap[category->parentId];
        if (list == nullptr) {
            list = new QList<Category*>;
        }
        list->append(category);
    }
}

void loadGuestBooks()
{
    {
        QMutexLocker lock(&libraryMutex);
        if (!guestBookList.isEmpty()) {
            return;
        }
    }
    QList<FileEntity*> books;
    BookDatabase database;
    database.loadBooksByUserId(currentUser()->userId, &books);

    QMutexLocker lock(&libraryMutex);
    if (!guestBookList.isEmpty()) {
        qDeleteAll(books); // another thread loaded them meanwhile
        return;
    }
    for (FileEntity* book : books) {
        book->fileType = getFileType(book->bookPath);
        guestBookList.append(book);
        guestBookIdMap.insert(book->bookId, book);
    }
}

QList<FileEntity*> allLibraryBooks()
{
    QMutexLocker lock(&libraryMutex);
    // A book held by several collections is listed once.
    QSet<FileEntity*> books;
    for (FileEntity* book : userBookList) {
        books.insert(book);
    }
    for (FileEntity* book : userBookIdMap) {
        books.insert(book);
    }
    for (FileEntity* book : guestBookList) {
        books.insert(book);
    }
    for (FileEntity* book : guestBookIdMap) {
        books.insert(book);
    }
    for (QList<FileEntity*>* list : FileEBookCategoryGroupMap) {
        for (FileEntity* book : *list) {
            books.insert(book);
        }
    }
    return QList<FileEntity*>(books.begin(), books.end());
}

void clearUserBooks()
{
    QList<FileEntity*> books;
    {
        QMutexLocker lock(&libraryMutex);
        // The guest's books are freed here as well.
        books = allLibraryBooks();
        qDeleteAll(FileEBookCategoryGroupMap);
        FileEBookCategoryGroupMap.clear();
        userBookList.clear();
        userBookIdMap.clear();
        userBookMd5Map.clear();
        searchBookList.clear();
        guestBookList.clear();
        guestBookIdMap.clear();
    }
    announceLeaving(books);
    QMutexLocker lock(&libraryMutex);
    qDeleteAll(books);
}

void clearUserLibrary()
{
    QSet<FileEntity*> books;
    {
        QMutexLocker lock(&libraryMutex);
        // Two rows with the same id leave the earlier book only in the list: both are freed.
        for (FileEntity* book : userBookIdMap) {
            books.insert(book);
        }
        for (FileEntity* book : userBookList) {
            books.insert(book);
        }
        for (QList<FileEntity*>* list : FileEBookCategoryGroupMap) {
            for (FileEntity* book : *list) {
                books.insert(book);
            }
        }
        for (FileEntity* book : books) {
            guestBookList.removeAll(book);
            removeEntryOf(guestBookIdMap, book->bookId, book);
        }
        userBookIdMap.clear();
        userBookList.clear();
        for (QList<FileEntity*>* list : FileEBookCategoryGroupMap) {
            list->clear();
        }
        qDeleteAll(FileEBookCategoryGroupMap);
        FileEBookCategoryGroupMap.clear();
        userBookMd5Map.clear();
        searchBookList.clear();
    }
    announceLeaving(QList<FileEntity*>(books.begin(), books.end()));
    QMutexLocker lock(&libraryMutex);
    qDeleteAll(books);
}

void clearUserCategories()
{
    QMutexLocker lock(&libraryMutex);
    QSet<Category*> categories;
    for (Category* category : categoryIdMap) {
        categories.insert(category);
    }
    for (QList<Category*>* list : categoryChildrenMap) {
        for (Category* category : *list) {
            categories.insert(category);
        }
    }
    categoryIdMap.clear();
    qDeleteAll(categoryChildrenMap);
    categoryChildrenMap.clear();
    qDeleteAll(categories);
}

QList<FileEntity*>* findCategoryBookList(int categoryId)
{
    QMutexLocker lock(&libraryMutex);
    return FileEBookCategoryGroupMap.value(categoryId, nullptr);
}

void findUserBooksByType(const QString& userId, int fileType, QList<FileEntity*>* out)
{
    QMutexLocker lock(&libraryMutex);
    for (FileEntity* book : userBookList) {
        if (book->fileType == fileType && book->userId == userId) {
            out->append(book);
        }
    }
}

int countGuestBooks()
{
    QMutexLocker lock(&libraryMutex);
    int count = 0;
    for (const FileEntity* book : guestBookList) {
        if (book->bookId >= -999) {
            ++count;
        }
    }
    return count;
}

QList<FileEntity*> searchUserBooks(const QString& text)
{
    return searchBooks(text, userBookList);
}

QList<FileEntity*> searchBooks(const QString& text, const QList<FileEntity*>& books)
{
    const QString wanted = text.toLower();
    QMutexLocker lock(&libraryMutex);
    searchBookList.clear();
    for (FileEntity* book : books) {
        if (!book->bookName.isEmpty() && book->bookName.toLower().contains(wanted)) {
            searchBookList.append(book);
        }
    }
    return searchBookList;
}

void addCategoryToLibrary(Category* category)
{
    QMutexLocker lock(&libraryMutex);
    categoryIdMap.insert(category->categoryId, category);
    QList<Category*>*& list = categoryChildrenMap[category->parentId];
    if (list == nullptr) {
        list = new QList<Category*>;
    }
    if (!list->contains(category)) {
        list->append(category);
    }
}

void removeCategoryFromLibrary(Category* category)
{
    QMutexLocker lock(&libraryMutex);
    auto it = categoryIdMap.find(category->categoryId);
    if (it != categoryIdMap.end() && it.value() == category) {
        categoryIdMap.erase(it);
    }
    // Every list: a category that another path left in a list under an old parent must not stay there freed.
    for (QList<Category*>* list : categoryChildrenMap) {
        list->removeAll(category);
    }
}

void moveCategory(Category* category, int parentId)
{
    QMutexLocker lock(&libraryMutex);
    if (category->parentId == parentId) {
        return;
    }
    for (QList<Category*>* list : categoryChildrenMap) {
        list->removeAll(category);
    }
    category->parentId = parentId;
    QList<Category*>*& list = categoryChildrenMap[parentId];
    if (list == nullptr) {
        list = new QList<Category*>;
    }
    list->append(category);
}

bool isLibraryCategory(const Category* category)
{
    QMutexLocker lock(&libraryMutex);
    for (const Category* held : categoryIdMap) {
        if (held == category) {
            return true;
        }
    }
    return false;
}

void takeBookOutOfLibrary(FileEntity* book)
{
    QMutexLocker lock(&libraryMutex);
    userBookList.removeAll(book);
    searchBookList.removeAll(book);
    guestBookList.removeAll(book);
    removeEntriesOf(userBookIdMap, book);
    removeEntriesOf(guestBookIdMap, book);
    removeEntriesOf(userBookMd5Map, book);
    for (QList<FileEntity*>* list : FileEBookCategoryGroupMap) {
        list->removeAll(book);
    }
}

void releaseBooks(const QList<FileEntity*>& books)
{
    if (books.isEmpty()) {
        return;
    }
    BookReleaseNotifier* notifier = BookReleaseNotifier::instance();
    const QSet<FileEntity*> unique(books.begin(), books.end());
    const QList<FileEntity*> once(unique.begin(), unique.end());
    // Queued even on the application's thread: the caller may still be walking a list that holds them.
    QMetaObject::invokeMethod(
        notifier,
        [notifier, once] {
            emit notifier->booksLeaving(once);
            QMutexLocker lock(&libraryMutex);
            qDeleteAll(once);
        },
        Qt::QueuedConnection);
}

void removeBookFromLibrary(FileEntity* book)
{
    QMutexLocker lock(&libraryMutex);
    userBookIdMap.remove(book->bookId);
    userBookList.removeOne(book);
    if (!book->md5FileName.isEmpty()) {
        userBookMd5Map.remove(book->md5FileName);
    }
    QList<FileEntity*>* list = FileEBookCategoryGroupMap.value(book->categoryId, nullptr);
    if (list != nullptr) {
        list->removeOne(book);
    }
}

void deleteCategoryBooks(int categoryId)
{
    QSet<FileEntity*> books;
    {
        QMutexLocker lock(&libraryMutex);
        QList<FileEntity*>* list = FileEBookCategoryGroupMap.value(categoryId, nullptr);
        if (list == nullptr) {
            return;
        }
        // A book listed twice is deleted once.
        books = QSet<FileEntity*>(list->begin(), list->end());
        for (FileEntity* book : qAsConst(books)) {
            takeBookOutOfLibrary(book);
        }
        list->clear();
    }
    announceLeaving(QList<FileEntity*>(books.begin(), books.end()));
    QMutexLocker lock(&libraryMutex);
    qDeleteAll(books);
}

void deleteLocalBook(FileEntity* book)
{
    {
        QMutexLocker lock(&libraryMutex);
        takeBookOutOfLibrary(book);
    }
    BookDatabase database;
    static_cast<void>(database.deleteBookByBookId(book, currentUser()->userId)); // logged by the table
    static_cast<void>(deleteLocalBookFile(book)); // a missing file is nothing to report here
    announceLeaving({book});
    delete book;
}

bool deleteLocalBookFile(FileEntity* book)
{
    const QString path = userFilePath(book->bookPath);
    if (path.isEmpty() || !QFile::exists(path)) {
        return false;
    }
    const QString userId = book->userId.isEmpty() ? currentUser()->userId : book->userId;
    // The file is named by its content's digest: another user (or the guest) of this machine may hold the same
    // book in the same file. A failed count keeps the file too.
    const int others = BookDatabase().countOtherDownloadedRows(book->bookPath, book->bookId, userId);
    if (others != 0) {
        qDebug().noquote() << QStringLiteral("deleteLocalBookFile kept, other books use it : ") + book->bookPath;
        return false;
    }
    return QFile::remove(path);
}
