#ifndef READCORE_VIDIVUVO_SERVICE_LIBRARY_H
#define READCORE_VIDIVUVO_SERVICE_LIBRARY_H

#include <memory>

#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>

#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/FileEntity.h"

// The in-memory library: the current user's books and categories and the guest's books, in process-wide
// collections that live until the process ends (they are never destroyed, so a background task may still use
// them while the program ends).
//
// Thread-safety: every read and every change of any collection holds libraryMutex. The functions below take it
// themselves; code that touches the collections directly takes it around its accesses. The lock is recursive,
// so these functions may be called while it is held. Database and file work runs outside the lock.
// Ownership: the books reachable from userBookList and guestBookList and the categories in categoryIdMap belong
// to the library; searchBookList only borrows. The maps own the lists they hold.

// The current user's books in shelf order (as loaded: newest first).
extern QList<FileEntity*>& userBookList;
// The same books by bookId.
extern QMap<qint64, FileEntity*>& userBookIdMap;
// The same books by md5FileName (only non-empty names; one book per name).
extern QMap<QString, FileEntity*>& userBookMd5Map;
// For each categoryId the user's books in that category.
extern QMap<int, QList<FileEntity*>*>& FileEBookCategoryGroupMap;
// The result of the last shelf search (borrowed pointers).
extern QList<FileEntity*>& searchBookList;
// The guest's books: those added without logging in and the preset books.
extern QList<FileEntity*>& guestBookList;
extern QMap<qint64, FileEntity*>& guestBookIdMap;
// The current user's categories by categoryId.
extern QMap<int, Category*>& categoryIdMap;
// For each parentId the categories under it, in load order.
extern QMap<int, QList<Category*>*>& categoryChildrenMap;
// Guards every collection above.
extern QRecursiveMutex& libraryMutex;

// storageLocation + "/" + `relativePath` with "." and ".." resolved: the absolute file of a stored book, cover
// or other file. Stored paths may come from the server, so a path that leaves the storage folder is refused:
// one whose ".." climbs above it, one that names the folder itself, and one that reaches outside through a
// symbolic link (an existing part of the path must resolve into the folder; a link that points nowhere is
// refused too). A refused path is logged and gives an empty text, on which every file operation fails; so does
// any path before the storage location is known. "?" is an ordinary character here.
QString userFilePath(const QString& relativePath);
// "/reader/bp" + "/" + `fileName`: the relative path of a stored book.
QString bookFilePath(const QString& fileName);
// The text after the last "/" of the book's bookPath: its stored file name and its cloud object name.
QString cloudFileName(FileEntity* book);
// The decimal book ids of the list in list order, joined with ";" (no ";" after the last); "" for an empty list.
// The form of the "recentRead" setting. Reads the ids under libraryMutex.
QString joinBookIds(QList<FileEntity*>* books);
// A new entity holding the fields of `book` that the book table stores, for a row written after the library's
// lock is released. REQUIRES: libraryMutex held (or the book not shared).
std::unique_ptr<FileEntity> bookRowCopy(const FileEntity& book);

// Adds the user's books (newest first) to userBookList, the id and md5 maps and the category lists. A stored
// fileType of 0 or 1 becomes getFileType(bookPath); an md5FileName with a "." after its first character is cut at
// its last ".". Adds to what is there: callers empty the library first.
void loadUserBooks(const QString& userId);
// Adds the user's categories to categoryIdMap and categoryChildrenMap, in row order.
void loadUserCategories(const QString& userId);
// When guestBookList is empty, fills it and guestBookIdMap from the current user's rows (fileType always from
// the path); otherwise does nothing.
void loadGuestBooks();

// Every book the library holds, user's and guest's, each once (borrowed pointers).
QList<FileEntity*> allLibraryBooks();
// The functions below that delete books first take them out of every collection; then, on the application's thread,
// BookReleaseNotifier::booksLeaving lets the holders outside the library (the shelf, the reader window's tabs, the
// recent list) drop them; then they are deleted. Call them without holding libraryMutex.

// Deletes every user and guest book and empties every book collection (the shelf switches to another user).
void clearUserBooks();
// Deletes every book of the user library and empties its collections (after a login); the guest's books stay.
void clearUserLibrary();
// Deletes every category and empties the category collections.
void clearUserCategories();

// The category's book list, or null when it has none. The list stays owned by the library.
QList<FileEntity*>* findCategoryBookList(int categoryId);
// Appends to `out`, in userBookList order, every book with that userId and fileType (borrowed pointers).
void findUserBooksByType(const QString& userId, int fileType, QList<FileEntity*>* out);
// The number of guest books whose bookId is -999 or greater (the guest's own; preset books have -1000 and below).
int countGuestBooks();

// Enters the category in categoryIdMap under its categoryId and appends it to the children list of its parentId
// (created when missing). A category already held under that id is replaced in the map only.
void addCategoryToLibrary(Category* category);
// Takes the category out of categoryIdMap (where the entry points at it) and out of every children list, without
// deleting it.
void removeCategoryFromLibrary(Category* category);
// Gives the category the parent `parentId`: it leaves the children list it is in and is appended to the list of
// the new parent (created when missing). Nothing moves when the parent stays.
void moveCategory(Category* category, int parentId);
// True when `category` is still a category of the library (categoryIdMap holds it). Compares pointers only, so
// it may be asked about a category that another thread has deleted meanwhile.
bool isLibraryCategory(const Category* category);

// Takes the book out of every collection (user and guest lists, search list, category lists, and every entry
// of the id and md5 maps that points at it) without deleting it.
void takeBookOutOfLibrary(FileEntity* book);
// Deletes books that have already left every library collection, on the application's thread: first
// BookReleaseNotifier::booksLeaving lets the holders outside the library (the recent list, the shelf) drop them,
// then they are deleted under libraryMutex. Returns at once; may be called from any thread. A book listed twice
// is deleted once.
void releaseBooks(const QList<FileEntity*>& books);

// Takes the book out of the user library's collections without deleting it.
void removeBookFromLibrary(FileEntity* book);
// Deletes every book of the category's list (after taking each out of every collection and telling the holders
// outside the library, as above) and empties the list.
void deleteCategoryBooks(int categoryId);
// The guest's delete: removes the book's row for the current user, takes it out of every collection, removes
// its stored file, tells the holders outside the library (as above) and deletes it.
void deleteLocalBook(FileEntity* book);
// The shelf search: searchBookList becomes, in userBookList order, every book with a name whose name contains
// `text`, case ignored (an empty text matches every book with a name); a copy of it is returned.
QList<FileEntity*> searchUserBooks(const QString& text);
// The same search over `books` (the guest searches guestBookList). REQUIRES: `books` is a collection of the
// library, read under libraryMutex here.
QList<FileEntity*> searchBooks(const QString& text, const QList<FileEntity*>& books);

// Removes the book's stored file unless another row of the book table (of any user, the guest included) holds a
// downloaded copy at the same path; true when it was removed. Call it after the book's own row was deleted or
// marked not downloaded. Nothing outside the storage folder is ever removed (see userFilePath).
bool deleteLocalBookFile(FileEntity* book);

#endif // READCORE_VIDIVUVO_SERVICE_LIBRARY_H
