/*
 * Implements the add task. run() either sends the guest's stored books unchanged, or prepares each
 * chosen book (digest, stored copy, type, title, cover) and sends only the ones that could be
 * stored, in one add-batch request with the task as listener. Each book that fails preparation is
 * named in m_message, and that message travels with the finish report and with a failure that
 * sends no request. The reply handler builds new entities from the reply's "data" array and writes
 * their rows. It adds them to the library under libraryMutex only while their user is still the
 * current one. When nothing is sent, failWithoutRequest reports and schedules the deletion itself.
 */
#include "VidivuVO/service/FileAddService.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QMutexLocker>

#include "VidivuVO/service/BookMetaLocalService.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/FileUIService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/common/src/service/FontLoader.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/PixmapService.h"

namespace {

// fileType values compared against getFileType's result: a font takes its family name as title, a
// map must already be in storage, an EPUB is opened for metadata, and a TXT goes through
// copyTxtFile.
const int kFontType = 2;
const int kMindType = 4;
const int kEpubType = 5;
const int kTxtType = 6;

// Gives the free helpers the "FileAddService" translation context, which a function outside the
// class has no other way to get.
QString tr(const char* text)
{
    return QCoreApplication::translate("FileAddService", text);
}

// Names a file that is not registered, the way an EPUB that cannot be read is named.
void nameUnregistered(QString& message, const QString& fileName)
{
    // The heading is written only before the first name, so several unregistered files share one
    // heading, each on its own line.
    if (message.isEmpty()) {
        message = tr("The following e-books are not recognized : ");
    }
    message += fileName + QStringLiteral("\n");
}

void registerTypes()
{
    // Lets QList<FileEntity*> travel in queued signals across threads; both constructors call it,
    // so registration happens before any report is emitted.
    qRegisterMetaType<QList<FileEntity*>>("QList<FileEntity*>");
}

} // namespace

FileAddService::FileAddService(const QString& userId, const QString& token, int categoryId,
                               const QList<FileEntity*>& books, bool fromGuest)
    : m_userId(userId)
    , m_token(token)
    , m_categoryId(categoryId)
    , m_books(books)
    , m_fromGuest(fromGuest)
    , m_onlyOne(false)
{
    registerTypes();
}

// A null book gives an empty list; run() then skips the loop, finds nothing registered and reports
// "There are no ebooks to add."
FileAddService::FileAddService(const QString& userId, const QString& token, int categoryId, FileEntity* book)
    : m_userId(userId)
    , m_token(token)
    , m_categoryId(categoryId)
    , m_books(book != nullptr ? QList<FileEntity*> {book} : QList<FileEntity*> {})
    , m_fromGuest(false)
    , m_onlyOne(true)
{
    registerTypes();
}

FileAddService::~FileAddService()
{
    // The records made for chosen files are the task's; the guest's belong to the library, one entity to its
    // starter.
    if (!m_fromGuest && !m_onlyOne) {
        qDeleteAll(m_books);
    }
}

void FileAddService::run()
{
    addBook();
}

void FileAddService::addBook()
{
    if (m_fromGuest) {
        qDebug().noquote() << m_tag + QStringLiteral(" addBook fromGuest ");
        // An empty guest list fails at once with the default text, because m_message is still
        // empty in this branch.
        if (m_books.isEmpty()) {
            failWithoutRequest();
            return;
        }
        const QString token = m_token;
        const int categoryId = m_categoryId;
        const QList<FileEntity*> books = m_books;
        FileEntityService service;
        // The books are read while the body is written; the lock keeps the interface thread off them meanwhile.
        // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after.
        QMutexLocker lock(&libraryMutex);
        service.addBookList(token, categoryId, books, this);
        return;
    }

    QList<FileEntity*> registered;
    for (FileEntity* book : m_books) {
        // A book that already has a server id confirmed (idState 1) is neither prepared nor named
        // in the message; it simply does not go out.
        if (book->bookId != -1 && book->idState == 1) {
            continue;
        }
        if (prepare(book)) {
            registered.append(book);
        }
    }
    // Every book was skipped or failed. No request is sent, so the report carries the collected
    // names, or the default text when every book was only skipped.
    if (registered.isEmpty()) {
        failWithoutRequest();
        return;
    }
    qDebug().noquote() << m_tag + QStringLiteral(" addBook save server start");
    const QString token = m_token;
    const int categoryId = m_categoryId;
    // Copied because the log line after the request still needs the tag when the reply has already
    // deleted the task.
    const QString tag = m_tag;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.addBookList(token, categoryId, registered, this);
    qDebug().noquote() << tag + QStringLiteral(" addBook save server end !!");
}

// Sets the type and storage name, then stores the file by type. On any false return the file's
// name has been added to m_message. Fields already written (fileType, md5FileName, and for a map
// or a stored EPUB the bookPath) stay on the record.
bool FileAddService::prepare(FileEntity* book)
{
    const QString source = book->bookPath;
    const QString fileName = QFileInfo(source).fileName();
    book->fileType = getFileType(source);

    if (book->fileType == kMindType) {
        // A map is saved below the storage folder already and goes up under its own name.
        book->md5FileName = fileName;
        // bookPath becomes the relative storage path; userFilePath turns it into the absolute file
        // that the check below must find.
        book->bookPath = bookFilePath(fileName);
        book->coverStatus = -1;
        const QString stored = userFilePath(book->bookPath);
        if (stored.isEmpty() || !QFileInfo(stored).isFile()) {
            qDebug().noquote() << m_tag + QStringLiteral(" addBook map not stored : ") + fileName;
            nameUnregistered(m_message, fileName);
            return false;
        }
        return true;
    }

    // A file that is missing or cannot be read has no digest: its copy would be named "." + suffix.
    const QString md5 = fileMd5(source);
    if (md5.isEmpty()) {
        qDebug().noquote() << m_tag + QStringLiteral(" addBook cannot read : ") + source;
        nameUnregistered(m_message, fileName);
        return false;
    }
    book->md5FileName = md5;
    // Example: digest d and source a.epub give the relative path of "d.epub" in the book folder,
    // so two picks of the same content map to one copy.
    const QString relative = bookFilePath(makeFileNameWithSuffix(md5, source));
    const QString target = userFilePath(relative);
    // An empty absolute path means no storage location could be resolved, so nothing can be
    // copied.
    if (target.isEmpty()) {
        nameUnregistered(m_message, fileName);
        return false;
    }

    if (book->fileType == kEpubType) {
        qDebug().noquote() << m_tag + QStringLiteral(" addBook epub : ") + fileName;
        // An empty result from copyFileIfMissing counts as a failed copy.
        if (copyFileIfMissing(source, target).isEmpty()) {
            nameUnregistered(m_message, fileName);
            return false;
        }
        // The path is switched to the stored copy only after it exists; on failure the record
        // keeps the chosen file's path.
        book->bookPath = relative;
        QString unread;
        // The metadata is read from the stored copy (target), not from the chosen file.
        handleEpub(book, target, unread);
        // Set before the unread check, so an unopened EPUB still gets -1 here, since it found no
        // cover.
        book->coverStatus = book->coverPath.isEmpty() ? -1 : 1;
        // The EPUB is stored but could not be opened: its name is in m_message and it is left out
        // of the request.
        if (!unread.isEmpty()) {
            m_message += unread;
            return false;
        }
    } else if (book->fileType == kTxtType) {
        book->coverStatus = -1;
        // copyTxtFile takes the target first, unlike copyFileIfMissing.
        if (!copyTxtFile(target, source)) {
            // Registered with the chosen file's path, the book would name a file no other device can have.
            nameUnregistered(m_message, fileName);
            return false;
        }
        book->bookPath = relative;
    } else {
        if (copyFileIfMissing(source, target).isEmpty()) {
            nameUnregistered(m_message, fileName);
            return false;
        }
        book->bookPath = relative;
        qDebug().noquote() << m_tag + QStringLiteral(" addBook make bookName ");
        // Only this branch returns before the title fallback below; fonts and other types always
        // get a title here.
        book->bookName = book->fileType == kFontType ? loadFontFamilyFromFile(target) : getFileBaseName(source);
        qDebug().noquote() << m_tag + QStringLiteral(" addBook make bookName finish !!");
        book->coverStatus = -1;
        return true;
    }

    // Covers an EPUB whose metadata gave no title and every TXT (this function sets no TXT title
    // elsewhere), falling back to the chosen file's base name.
    if (book->bookName.isEmpty()) {
        qDebug().noquote() << m_tag + QStringLiteral(" addBook book->bookName == '' ");
        book->bookName = getFileBaseName(source);
        qDebug().noquote() << m_tag + QStringLiteral(" addBook book->bookName == '' end");
    }
    return true;
}

void FileAddService::handleEpub(FileEntity* book, const QString& path, QString& message)
{
    qDebug().noquote() << QStringLiteral("handleEpub  epub handleEpub start  bookMetaLocalService.init() ");
    // The reader writes into `book` directly: loadBookInfo fills the title and author, and
    // loadAndSaveCover the cover. clear() runs on both paths.
    BookMetaLocalService meta(book, path);
    const bool opened = meta.init();
    qDebug().noquote() << QStringLiteral(" epub handleEpub start  bookMetaLocalService initResult : ")
            + QString::number(opened ? 1 : 0);
    if (opened) {
        qDebug().noquote() << QStringLiteral(" epub start load book info");
        meta.loadBookInfo();
        qDebug().noquote() << QStringLiteral(" epub end load book info");
        meta.loadAndSaveCover();
        qDebug().noquote() << QStringLiteral(" epub end loadAndSaveCover ");
        meta.clear();
        return;
    }
    // In prepare, bookPath already names the stored copy here, so the message names the digest
    // file (for example "d.epub"), not the file the user chose.
    nameUnregistered(message, QFileInfo(book->bookPath).fileName());
    meta.clear();
    qDebug().noquote() << QStringLiteral(" epub handleEpub fail message : ") + message;
}

void FileAddService::failWithoutRequest()
{
    // Keeps the collected names when there are any; the default text appears only when no book was
    // named.
    if (m_message.isEmpty()) {
        m_message = tr("There are no ebooks to add.");
    }
    emit addBookFail(this, m_message);
    // No request answers, so none deletes the task.
    deleteLater();
}

void FileAddService::onSuccess(const QByteArray& reply)
{
    // The whole reply is logged as UTF-8 text before it is parsed.
    qDebug().noquote() << m_tag + QStringLiteral(" onSuccess ") + QString::fromUtf8(reply);
    JsonService json;
    json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    // A missing or non-array "data" ends here. No entity is made, no row is written, and the
    // task's message is not sent.
    if (!data.isArray()) {
        emit addBookFail(this, QStringLiteral("数据解析失败,请联系客服 !!"));
        return;
    }
    qDebug().noquote() << m_tag + QStringLiteral(" onSuccess parse finish ");

    QList<FileEntity*> added;
    qint64 serverTime = 0;
    for (const QJsonValue& value : data.toArray()) {
        // An element that is not an object still yields an entity, with zero ids and empty strings
        // read from an empty object.
        const QJsonObject row = value.toObject();
        auto* book = new FileEntity;
        book->userId = m_userId;
        book->bookId = row.value(QStringLiteral("bookId")).toVariant().toLongLong();
        book->categoryId = row.value(QStringLiteral("categoryId")).toInt();
        book->bookName = row.value(QStringLiteral("bookName")).toString();
        book->bookPath = row.value(QStringLiteral("bookPath")).toString();
        book->author = row.value(QStringLiteral("author")).toString();
        book->md5FileName = row.value(QStringLiteral("md5FileName")).toString();
        book->coverPath = row.value(QStringLiteral("coverPath")).toString();
        book->source = row.value(QStringLiteral("source")).toString();
        book->fileType = row.value(QStringLiteral("fileType")).toInt();
        book->isUpLoad = 0;
        book->isDownLoad = 1;
        // The cover named by the reply is the one this device stored while adding.
        book->coverStatus = book->coverPath.isEmpty() ? -1 : 1;
        book->times = row.value(QStringLiteral("createDate")).toVariant().toLongLong();
        // serverTime is the newest createDate in the reply, 0 for an empty array. Example: dates
        // 1000 and 1500 report 1500.
        serverTime = std::max(serverTime, book->times);
        qDebug().noquote() << m_tag + QStringLiteral(" onSuccess make object finish bookName : ") + book->bookName;
        added.append(book);
    }

    // Rows are written before the user check and under each entity's userId (m_userId), so they
    // stay in the table even when the entities are dropped below.
    FileEntityService table;
    for (FileEntity* book : added) {
        qDebug().noquote() << QStringLiteral(" onSuccess start saveBook bookName : ") + book->bookName;
        table.saveLocalBook(book);
        qDebug().noquote() << QStringLiteral(" onSuccess end saveBook bookName : ") + book->bookName;
    }
    {
        // The lock covers the current-user comparison and every insertion, so the interface thread
        // never sees a half-added book.
        QMutexLocker lock(&libraryMutex);
        // The library holds another user's books when that user logged in meanwhile: these stay in the table and
        // come with their user's next loading.
        if (currentUser()->userId == m_userId) {
            for (FileEntity* book : added) {
                userBookMd5Map.insert(book->md5FileName, book);
                userBookIdMap.insert(book->bookId, book);
                // Prepending puts the new books first in the shelf and in their category.
                userBookList.prepend(book);
                QList<FileEntity*>*& list = FileEBookCategoryGroupMap[book->categoryId];
                // The first book of a category with no list yet creates that category's list.
                if (list == nullptr) {
                    list = new QList<FileEntity*>;
                }
                list->prepend(book);
            }
        } else {
            // The rows stay, but these entities are gone, so the finish report below carries an
            // empty list.
            qDeleteAll(added);
            added.clear();
        }
    }

    qDebug().noquote() << m_tag + QStringLiteral(" onSuccess addBookFinish ");
    // Emitted even with an empty list, so each successful request reports exactly once through the
    // list form.
    emit addBookFinish(added, this, m_message, serverTime);
    // The single entity reported is the reply's new one, not the entity given to the constructor;
    // an empty reply gives no one-entity report.
    if (m_onlyOne && !added.isEmpty()) {
        qDebug().noquote() << m_tag + QStringLiteral(" onSuccess addBookFinish onlyOne is true ");
        emit addBookFinish(added.first(), this, m_message, serverTime);
    }
}

void FileAddService::onFail(int code, const QString& message)
{
    // The report carries only the request's message; names collected in m_message are not
    // included.
    qDebug().noquote() << m_tag + QStringLiteral(" onSuccess addBook onFail code : ") + QString::number(code)
            + QStringLiteral(" message : ") + message;
    emit addBookFail(this, message);
}
