#include "VidivuVO/service/BookMetaLocalService.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

#include "VidivuVO/service/BookMetaService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FilePathHelpers.h"

namespace {

// The engine's delimiter between an archive's path and a member's path.
const QChar kArchiveDelimiter = QLatin1Char('?');

// The suffix of the member's own file name, with its dot; ".png" when the name has none or names a format that
// cannot be written (a drawing or a page, drawn into a picture). Taken from the file name only: a dot in a folder
// name ("OEBPS.d/cover") must not put a "/" into the cover file's name.
QString coverSuffix(const QString& coverPath)
{
    const QString member = coverPath.mid(coverPath.lastIndexOf(kArchiveDelimiter) + 1);
    const QString name = member.mid(member.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1
        || !QImageWriter::supportedImageFormats().contains(name.mid(dot + 1).toLower().toLatin1())) {
        return QStringLiteral(".png");
    }
    return name.mid(dot);
}

// Writes `image` to `file` in the format its suffix names, under a temporary name renamed when complete.
bool saveImage(const QImage& image, const QString& file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&out, QFileInfo(file).suffix().toLower().toLatin1());
    if (!writer.write(image)) {
        qDebug().noquote() << "BookMetaLocalService cover not written : " + file + " " + writer.errorString();
        out.cancelWriting();
    }
    return out.commit();
}

} // namespace

BookMetaLocalService::BookMetaLocalService(FileEntity* book, const QString& absolutePath)
    : m_book(book)
    , m_meta(std::make_unique<BookMetaService>(book, absolutePath))
{ }

BookMetaLocalService::~BookMetaLocalService() = default;

bool BookMetaLocalService::init()
{
    return m_meta->init();
}

void BookMetaLocalService::loadBookInfo()
{
    static_cast<void>(m_meta->getBookInfo(m_book)); // a failure leaves the entity as it was
}

void BookMetaLocalService::loadAndSaveCover()
{
    const QString inner = m_meta->getBookCoverPath();
    if (inner.isEmpty()) {
        m_book->coverPath.clear();
        return;
    }
    const QString relative = coverFileName(inner);
    const QString file = userFilePath(relative);
    if (file.isEmpty()) {
        m_book->coverPath.clear();
        return;
    }
    if (QFileInfo::exists(file)) {
        m_book->coverPath = relative;
        return;
    }
    const QImage image = coverPixmap(inner);
    m_book->coverPath = !image.isNull() && saveImage(image, file) ? relative : QString();
}

QImage BookMetaLocalService::coverPixmap(const QString& coverPath)
{
    const QStringList parts = coverPath.split(kArchiveDelimiter);
    if (parts.size() != 2) {
        return QImage();
    }
    return m_meta->coverPixmap(parts.at(1), parts.at(0));
}

QString BookMetaLocalService::coverFileName(const QString& coverPath) const
{
    return getPathSeparator() + AppConfigService::bookImagePath() + getFileBaseName(m_book->bookPath)
        + coverSuffix(coverPath);
}

void BookMetaLocalService::clear()
{
    m_meta->clear();
}
