#include "VidivuVO/service/FileUIService.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

#include "VidivuVO/service/BookCategoryChangeService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookGuestBookService.h"
#include "VidivuVO/service/BookGuestSyncService.h"
#include "VidivuVO/service/BookMetaLocalService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/PixmapService.h"

namespace {

// The encoding is decided from this many bytes at most.
const qint64 kEncodingWindow = 2000;
// Valid UTF-8 up to this many line feeds is taken for UTF-8.
const int kUtf8LineFeeds = 5;
const qint64 kCopyChunk = 64 * 1024;

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// Ids of the guest's own books are -1, -2, ... down to -999; preset books have -1000 and below.
const qint64 kPresetIdBase = BookGuestSyncService::kPresetIdBase;

QString tr(const char* text)
{
    return QCoreApplication::translate("FileUIService", text);
}

// Names a file the guest could not add in the holder's message.
void nameFailedGuestFile(BookGuestBookService* holder, const QString& fileName)
{
    if (holder->message.isEmpty()) {
        holder->message = tr("以下电子书无法识别   :   ");
    }
    holder->message += fileName + QStringLiteral("、");
}

// Names a file of a kind only a logged-in user may add (PDF, fonts, ...) in the holder's message, so that the
// guest learns why it did not appear.
void nameRefusedGuestFile(BookGuestBookService* holder, const QString& fileName)
{
    const QString refused = tr("Guests can add EPUB and TXT books only; log in to add   :   ");
    if (!holder->message.contains(refused)) {
        if (!holder->message.isEmpty()) {
            holder->message += QLatin1Char('\n');
        }
        holder->message += refused;
    }
    holder->message += fileName + QStringLiteral("、");
}

void log(const QString& text)
{
    qDebug().noquote() << text;
}

// The number of continuation bytes after lead byte `c`; -1 for a byte that cannot start a sequence.
int continuationBytes(unsigned char c)
{
    if ((c & 0xE0) == 0xC0) {
        return 1;
    }
    if ((c & 0xF0) == 0xE0) {
        return 2;
    }
    // Four-byte sequences (characters beyond U+FFFF, as in emoji or the rarer CJK ideographs) are UTF-8 too;
    // taking them for the local encoding would garble the stored copy for good.
    if (c >= 0xF0 && c <= 0xF4) {
        return 3;
    }
    return -1;
}

// Streams `source` into `target` (from byte `skip` on), written under a temporary name and renamed when
// complete.
bool writeCopy(const QString& source, const QString& target, qint64 skip)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    if (skip > 0 && !in.seek(skip)) {
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
    }
    return out.commit();
}

bool startsWithUtf8Bom(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray(kUtf8Bom);
}

QTextCodec* codecOf(const QString& encoding)
{
    if (encoding == QLatin1String("UTF16")) {
        return QTextCodec::codecForName("UTF-16LE");
    }
    if (encoding == QLatin1String("UTF16BE")) {
        return QTextCodec::codecForName("UTF-16BE");
    }
    if (encoding == QLatin1String("UTF-8")) {
        return QTextCodec::codecForName("UTF-8");
    }
    // GB18030 decodes every GBK text alike and also keeps its four-byte characters.
    return QTextCodec::codecForName("GB18030");
}

// Decodes `source` in `encoding` and writes its lines, trimmed, as UTF-8 into `target`.
bool transcode(const QString& source, const QString& target, const QString& encoding)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    QTextStream reader(&in);
    // A byte-order mark still decides (and is skipped) where there is one.
    reader.setCodec(codecOf(encoding));
    QTextStream writer(&out);
    writer.setCodec("UTF-8");
    writer.setGenerateByteOrderMark(false);
    QString line;
    while (reader.readLineInto(&line)) {
        writer << line.trimmed() << '\n';
    }
    writer.flush();
    if (in.error() != QFileDevice::NoError || writer.status() != QTextStream::Ok) {
        out.cancelWriting();
    }
    return out.commit();
}

} // namespace

QString detectTextEncoding(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QByteArray head = file.read(kEncodingWindow);
    // Whether the file goes on beyond the examined bytes: a sequence cut there may well be complete.
    const bool windowCut = !file.atEnd();
    const int size = head.size();
    const auto byteAt = [&head](int i) { return static_cast<unsigned char>(head.at(i)); };
    const char* const names[] = {"c0 : %x ", "c1 : %x ", "c2 : %x "};
    for (int i = 0; i < 3 && i < size; ++i) {
        log(QString::asprintf(names[i], byteAt(i)));
    }

    if (size >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF) {
        return QStringLiteral("UTF16BE");
    }
    if (size >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
        return QStringLiteral("UTF16");
    }
    if (head.startsWith(QByteArray(kUtf8Bom))) {
        return QStringLiteral("UTF-8");
    }

    int lineFeeds = 0;
    int i = 0;
    while (i < size) {
        const unsigned char c = byteAt(i);
        if (c < 0x80) {
            if (c == '\n' && ++lineFeeds == kUtf8LineFeeds) {
                return QStringLiteral("UTF-8");
            }
            ++i;
            continue;
        }
        const int more = continuationBytes(c);
        if (more < 0) {
            return QStringLiteral("ANSI");
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= size) {
                // Everything up to the cut was valid.
                return windowCut ? QStringLiteral("UTF-8") : QStringLiteral("ANSI");
            }
            if ((byteAt(i + k) & 0xC0) != 0x80) {
                return QStringLiteral("ANSI");
            }
        }
        i += more + 1;
    }
    return QStringLiteral("UTF-8");
}

bool copyTxtFile(const QString& target, const QString& source)
{
    if (QFileInfo::exists(target)) {
        return true;
    }
    const QString encoding = detectTextEncoding(source);
    if (encoding.isEmpty()) {
        log(QStringLiteral(" copy fail...  sourceFileName : ") + source);
        return false;
    }
    if (encoding == QLatin1String("UTF-8")) {
        log(QStringLiteral("UTF-8 fileCode : ") + encoding + QStringLiteral(" fileName : ") + target);
        // The text engine would show a byte-order mark as a character.
        if (writeCopy(source, target, startsWithUtf8Bom(source) ? 3 : 0)) {
            return true;
        }
        log(QStringLiteral(" copy fail...  sourceFileName : ") + source);
        log(QStringLiteral(" copy fail...  destFileName : ") + target);
    }
    log(QStringLiteral(" fileCode : ") + encoding);
    if (!transcode(source, target, encoding)) {
        log(QStringLiteral(" copy fail...  destFileName : ") + target);
        return false;
    }
    return true;
}

QString copyFileIfMissing(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target)) {
        return target;
    }
    if (!writeCopy(source, target, 0)) {
        log(QStringLiteral("copy faile......"));
        log(QStringLiteral("sourceFileName : ") + source);
        log(QStringLiteral("targetFilePath : ") + target);
        return QString();
    }
    return target;
}

QStringList checkExistFile(const QStringList& paths, int categoryId, QString& message)
{
    log(QStringLiteral("checkExistFile ") + QStringLiteral(" size : ") + QString::number(paths.size()));
    QStringList result;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QString md5 = fileMd5(absolute);
        log(QStringLiteral(" md5 : ") + md5);
        FileEntity* book = nullptr;
        if (!md5.isEmpty()) {
            QMutexLocker lock(&libraryMutex);
            book = userBookMd5Map.value(md5, nullptr);
        }
        if (book == nullptr) {
            log(QString::number(i) + QStringLiteral(" filePath : ") + path);
            result.append(path);
            continue;
        }
        const QString name = QFileInfo(absolute).fileName();
        QMutexLocker lock(&libraryMutex);
        if (book->categoryId == -2) {
            message += QStringLiteral(" valid categoryId : -1");
            continue;
        }
        Category* category = categoryIdMap.value(book->categoryId, nullptr);
        if (category != nullptr) {
            const QString label = category->categoryName == QLatin1String("defaultCategory") ? tr("defaultCategory")
                                                                                             : category->categoryName;
            message += label + QStringLiteral(" ") + tr("category exists  ") + QStringLiteral(" : ") + name
                + QStringLiteral("\n");
            log(QStringLiteral(" message : ") + message);
            continue;
        }
        // The book's category is gone: the book joins the category the files are added to, here and on the server.
        const int oldCategoryId = book->categoryId;
        book->categoryId = categoryId;
        {
            BookDatabase database;
            database.updateBookByUserId(book, book->userId);
        }
        {
            auto* move = new BookCategoryChangeService(currentUser(), new QList<FileEntity*> {book}, oldCategoryId,
                                                       categoryId);
            // Nobody waits for the answer; the list goes with it. The request deletes the task.
            QObject::connect(move, &BookCategoryChangeService::finish,
                             [](QList<FileEntity*>* books, int, int) { delete books; });
            QObject::connect(move, &BookCategoryChangeService::fail,
                             [](QList<FileEntity*>* books, const QString&) { delete books; });
            move->run();
        }
        QList<FileEntity*>*& list = FileEBookCategoryGroupMap[categoryId];
        if (list == nullptr) {
            list = new QList<FileEntity*>;
        }
        list->prepend(book);
        message += tr("defaultCategory") + QStringLiteral(" ") + tr("category exists  ") + QStringLiteral("\" ")
            + QStringLiteral(" : ") + name + QStringLiteral("\n");
    }
    log(QStringLiteral(" return : ") + result.join(QLatin1Char(',')));
    return result;
}

void makeFileEntityList(const QStringList& paths, QList<FileEntity*>* out, const QString& userId)
{
    for (const QString& path : paths) {
        auto* book = new FileEntity;
        book->userId = userId;
        book->bookId = -1;
        book->bookPath = path;
        book->fileType = getFileType(path);
        book->isUpLoad = 0;
        book->isDownLoad = 1;
        book->isDel = 0;
        out->append(book);
    }
}

bool addGuestBooks(BookGuestBookService* holder, const QStringList& paths)
{
    QList<FileEntity*> books;
    makeFileEntityList(paths, &books, currentUser()->userId);
    for (FileEntity* book : books) {
        if (!addGuestBook(holder, book)) {
            delete book;
        }
    }
    return true;
}

bool addGuestBook(BookGuestBookService* holder, FileEntity* book)
{
    const QString source = book->bookPath;
    const QString fileName = QFileInfo(source).fileName();
    book->fileType = getFileType(source);
    if (book->fileType != 5 && book->fileType != 6) {
        // The guest adds EPUB and TXT books only.
        nameRefusedGuestFile(holder, fileName);
        return false;
    }
    // A file that is missing or cannot be read has no digest: storing it would name the copy "." + suffix.
    const QString md5 = fileMd5(source);
    if (md5.isEmpty()) {
        log(QStringLiteral("addGuestBook cannot read : ") + source);
        nameFailedGuestFile(holder, fileName);
        return false;
    }
    const QString relative = bookFilePath(makeFileNameWithSuffix(md5, source));
    const QString target = userFilePath(relative);
    if (target.isEmpty()) {
        nameFailedGuestFile(holder, fileName);
        return false;
    }
    if (book->fileType == 5) {
        if (copyFileIfMissing(source, target).isEmpty()) {
            nameFailedGuestFile(holder, fileName);
            return false;
        }
        book->bookPath = relative;
        BookMetaLocalService meta(book, target);
        if (!meta.init()) {
            meta.clear();
            nameFailedGuestFile(holder, fileName);
            return false;
        }
        meta.loadBookInfo();
        meta.loadAndSaveCover();
        meta.clear();
        book->coverStatus = book->coverPath.isEmpty() ? -1 : 1;
    } else {
        book->coverStatus = -1;
        if (!copyTxtFile(target, source)) {
            nameFailedGuestFile(holder, fileName);
            return false;
        }
        book->bookPath = relative;
    }
    if (book->bookName.isEmpty()) {
        book->bookName = getFileBaseName(source);
    }
    book->userId = currentUser()->userId;
    book->isDownLoad = 1;

    {
        // Only the interface thread adds the guest's own books, so the id stays free until the book is listed.
        // The next id below the guest's own; once they reach the preset books' ids, the first free one of theirs.
        QMutexLocker lock(&libraryMutex);
        qint64 lowest = 0;
        for (const FileEntity* other : guestBookList) {
            if (other->bookId > kPresetIdBase && other->bookId < lowest) {
                lowest = other->bookId;
            }
        }
        book->bookId = lowest - 1;
        for (qint64 free = -1; book->bookId <= kPresetIdBase && free > kPresetIdBase; --free) {
            if (!guestBookIdMap.contains(free)) {
                book->bookId = free;
            }
        }
    }
    if (book->bookId <= kPresetIdBase) {
        nameFailedGuestFile(holder, fileName);
        return false;
    }
    BookDatabase database;
    if (!database.saveBookByUserId(book, book->userId)) {
        nameFailedGuestFile(holder, fileName);
        return false;
    }
    QMutexLocker lock(&libraryMutex);
    if (guestBookList.isEmpty()) {
        guestBookList.append(book);
    } else {
        guestBookList.insert(guestBookList.size() - 1, book);
    }
    guestBookIdMap.insert(book->bookId, book);
    return true;
}
