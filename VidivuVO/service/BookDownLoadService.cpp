#include "VidivuVO/service/BookDownLoadService.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

#include "VidivuVO/service/BookCoverDownLoadService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookMetaLocalService.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"

namespace {

const int kMindMapType = 4;
const int kEpubType = 5;

// Download tasks made and not yet deleted.
std::atomic<int> g_pendingDownloads {0};

void log(const QString& text)
{
    qDebug().noquote() << QStringLiteral("BookDownLoadService ") + text;
}

// The MD5 that a stored file's name promises ("<32 hex digits>" before the first "."), in lower case; empty for
// a name that names no digest (a mind map's).
QString promisedDigest(const QString& name)
{
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    if (stem.size() != 32) {
        return QString();
    }
    for (const QChar c : stem) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) {
            return QString();
        }
    }
    return stem.toLower();
}

// The file's MD5 in lower-case hex; empty when it cannot be read.
QString md5Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

BookDownLoadService::BookDownLoadService(FileEntity* book)
    : m_book(book)
{
    qRegisterMetaType<FileEntity*>("FileEntity*");
    ++g_pendingDownloads;
    // Called on the application's thread before the books are freed, without the library's lock held.
    connect(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving, this,
            [this](const QList<FileEntity*>& books) {
                QMutexLocker lock(&libraryMutex);
                if (m_book != nullptr && books.contains(m_book)) {
                    log(QStringLiteral("the book left the library while it downloads"));
                    m_book = nullptr;
                }
            });
}

FileEntity* BookDownLoadService::book() const
{
    QMutexLocker lock(&libraryMutex);
    return m_book;
}

BookDownLoadService::~BookDownLoadService()
{
    --g_pendingDownloads;
}

bool BookDownLoadService::isAnyDownloadPending()
{
    return g_pendingDownloads.load() > 0;
}

void BookDownLoadService::run()
{
    QString bookPath;
    int fileType = 0;
    {
        QMutexLocker lock(&libraryMutex);
        if (m_book == nullptr) {
            lock.unlock();
            emit downLoadFail(nullptr, tr("Unknown error"), QString());
            return;
        }
        bookPath = m_book->bookPath;
        fileType = m_book->fileType;
    }
    const QString name = bookPath.mid(bookPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!BookCoverDownLoadService::isPlainFileName(name)) {
        log(QStringLiteral("refused file name : ") + name);
        emit downLoadFail(book(), QStringLiteral("Bad file name"), QString());
        return;
    }
    const QString address = WebServiceConfig::resourceBaseUrl() + name;
    m_relative = bookFilePath(name);
    m_full = userFilePath(m_relative);
    m_digest = promisedDigest(name);
    if (m_full.isEmpty()) {
        emit downLoadFail(book(), QStringLiteral("No storage folder"), m_relative);
        return;
    }
    if (fileType != kMindMapType && QFileInfo(m_full).isFile()) {
        log(QStringLiteral("local exist file : ") + m_full);
        markDownloaded();
        emit downLoadSuccess(book());
        return;
    }
    log(QStringLiteral(" start download......."));
    QDir().mkpath(QFileInfo(m_full).absolutePath());
    // Fetched beside the book's file and checked before it takes the file's place.
    FileEntityService().downLoadFile(address, stagingPath(), this);
}

QString BookDownLoadService::stagingPath() const
{
    return m_full + QStringLiteral(".download");
}

void BookDownLoadService::onProgress(qint64 done, qint64 total)
{
    emit downLoadProgress(done, total, book());
}

void BookDownLoadService::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
    const QString staging = stagingPath();
    if (!m_digest.isEmpty() && md5Of(staging) != m_digest) {
        // A copy that is not the content its name promises is damaged or was replaced on the server: it never
        // takes the place of anything.
        log(QStringLiteral("digest mismatch, discarded : ") + m_relative);
        QFile::remove(staging);
        emit downLoadFail(book(), tr("The downloaded file is not the stored book and was discarded"), m_relative);
        return;
    }
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(m_full).constData()) != 0) {
        QFile::remove(staging);
        emit downLoadFail(book(), QStringLiteral("File rename fail"), m_relative);
        return;
    }
    markDownloaded();
    emit downLoadSuccess(book());
}

void BookDownLoadService::onFail(int code, const QString& message)
{
    log(QStringLiteral("onFail code : ") + QString::number(code));
    QFile::remove(stagingPath());
    emit downLoadFail(book(), failureText(message), m_relative);
}

QString BookDownLoadService::failureText(const QString& errorText)
{
    QString text = errorText.trimmed();
    // The transfer reports {"code":..., "msg":"..."}: only the message is for the user.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject()) {
        text = document.object().value(QStringLiteral("msg")).toString().trimmed();
    }
    // A network error without a translation comes as its name ("ContentNotFoundError"): its words instead.
    static const QRegularExpression errorName(QStringLiteral("^([A-Z][a-z]+)+Error$"));
    if (errorName.match(text).hasMatch()) {
        const QString name = text.chopped(5);
        QString words;
        for (int i = 0; i < name.size(); ++i) {
            if (i > 0 && name.at(i).isUpper()) {
                words += QLatin1Char(' ');
                words += name.at(i).toLower();
            } else {
                words += name.at(i);
            }
        }
        text = words;
    }
    return text.isEmpty() ? tr("Unknown error") : text;
}

void BookDownLoadService::markDownloaded()
{
    std::unique_ptr<FileEntity> copy;
    {
        QMutexLocker lock(&libraryMutex);
        if (m_book == nullptr) {
            return; // the book has left the library: its file stays, nothing else changes
        }
        copy = bookRowCopy(*m_book);
    }
    copy->bookPath = m_relative;
    // The cover is read from the file outside the lock, on a copy; only its result goes to the book.
    if (copy->fileType == kEpubType) {
        BookMetaLocalService meta(copy.get(), m_full);
        if (meta.init()) {
            meta.loadAndSaveCover();
            copy->coverStatus = copy->coverPath.isEmpty() ? copy->coverStatus : 1;
        }
        meta.clear();
    }
    copy->isDownLoad = 1;
    {
        QMutexLocker lock(&libraryMutex);
        if (m_book == nullptr) {
            return;
        }
        m_book->bookPath = m_relative;
        m_book->isDownLoad = 1;
        m_book->coverPath = copy->coverPath;
        m_book->coverStatus = copy->coverStatus;
    }
    BookDatabase().updateBookByUserId(copy.get(), copy->userId);
}
