#ifndef READCORE_VIDIVUVO_SERVICE_FILEUISERVICE_H
#define READCORE_VIDIVUVO_SERVICE_FILEUISERVICE_H

#include <QList>
#include <QString>
#include <QStringList>

class BookGuestBookService;
class FileEntity;

// The library's file management: which chosen files are new to the library, copying added files into the
// storage folder, and the guest's adding of books (stored locally only).
//
// Stored copies are trusted for good once they exist (they are named by the digest of their content), so every
// copy is written under a temporary name in the target's folder and renamed into place only when complete; a
// failed copy leaves no target. Copies get the default permissions of new files (never execute bits), whatever
// the source's. The target's folder must exist.
// Thread-safety: stateless; any thread. Two threads storing the same content race harmlessly (the last rename
// wins with identical bytes).

// The encoding of a text file, judged from its first 2000 bytes: "UTF16BE" (bytes FE FF), "UTF16" (FF FE),
// "UTF-8" (EF BB BF; or valid UTF-8 up to the fifth line feed or the end of the examined bytes, a sequence cut
// by the end of the examined part of a longer file counting as valid), "ANSI" (any other byte sequence: the
// local multi-byte encoding, read as GB18030), or the empty text when the file cannot be opened.
QString detectTextEncoding(const QString& path);

// Stores the text file `source` at `target` as UTF-8 without byte-order mark. True at once when the target
// exists. UTF-8 is copied byte for byte (a byte-order mark dropped); "ANSI" (GB18030, bad bytes becoming
// U+FFFD), UTF-16 and UTF-16BE files are decoded and written line by line, each line trimmed of white space at
// both ends (full-width spaces included) and ended by a line feed. False when the source cannot be read or the
// target cannot be written; no target is left then.
bool copyTxtFile(const QString& target, const QString& source);

// Copies `source` to `target` unless the target exists. Returns the target, or the empty text when the copy
// failed (no target is left then).
QString copyFileIfMissing(const QString& source, const QString& target);

// Which of the chosen files are not in the current user's library yet (by the MD5 of their content, looked up in
// userBookMd5Map), in the given order and unchanged. For each file that is already there `message` gets a text:
// " valid categoryId : -1" for a book without category; label + " " + "category exists  " + " : " + file name +
// "\n" for a book of a known category (label: the category's name, or the translated "defaultCategory" for the
// default category); for a book whose category is no longer known the book is moved into `categoryId` (its row and
// its place at the front of that category's list; the server hears of it through a BookCategoryChangeService run
// on this thread) and the message says the default category holds it.
// Interface thread; takes libraryMutex around each access to the library.
QStringList checkExistFile(const QStringList& paths, int categoryId, QString& message);

// Appends one new record per path to `out` (owned by the caller): userId `userId`, bookId -1, bookPath the
// chosen path, fileType from its suffix, isUpLoad 0, isDownLoad 1, isDel 0.
void makeFileEntityList(const QStringList& paths, QList<FileEntity*>* out, const QString& userId);

// The guest adds files: a record per path for the current user, each stored with addGuestBook(). Files that could
// not be added are named in `holder`'s message. Always true. Interface thread.
bool addGuestBooks(BookGuestBookService* holder, const QStringList& paths);

// Stores one chosen file (the record's bookPath) for the guest: EPUB books with their title, author and cover,
// TXT books as UTF-8, each under the MD5 of its content in "/reader/bp"; the record gets the next guest id (-1,
// -2, ... down to -999, then the first free one of them; the ids of preset books, -1000 and below, are never
// taken nor counted; with all 999 taken the file is named in the message), its row is written and it joins
// guestBookList (before the list's last element) and guestBookIdMap, which own it from then on. True when the row was
// written. Any other file type is refused (false, nothing stored, nothing said). A file that cannot be read, an EPUB
// that cannot be opened, a copy that fails and a row that cannot be written are named in `holder`'s message
// ("以下电子书无法识别   :   " once, then each file name followed by "、"); nothing is stored for them and no
// row ever names a file outside the storage folder or a copy that is not there. A refused record is the caller's
// to delete.
bool addGuestBook(BookGuestBookService* holder, FileEntity* book);

#endif // READCORE_VIDIVUVO_SERVICE_FILEUISERVICE_H
