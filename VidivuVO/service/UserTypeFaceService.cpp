/*
 * Fills the shared typeface list in two stages. A pool task collects the user's font files into a
 * list it shares with this service, and the queued success slot then rebuilds the whole list on
 * the interface thread. The rebuild frees every old entry and copies the font files that are still
 * in the library while holding the library lock. It then registers the fonts outside the lock and
 * appends the resource and system families, with a set keeping out the default family and the
 * resource families.
 */
#include "VidivuVO/service/UserTypeFaceService.h"

#include <QFontDatabase>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/TypeFace.h"
#include "VidivuVO/service/TypeFaceLoaderThread.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FontLoader.h"

namespace {

void appendTypeFace(const QString& name, const QString& family)
{
    // The list owns each TypeFace; typefaceLoadSuccess frees them all with qDeleteAll before it
    // rebuilds.
    auto* face = new TypeFace;
    face->name = name;
    face->family = family;
    typeFaceList().append(face);
}

} // namespace

UserTypeFaceService::UserTypeFaceService(const QString& userId, QThreadPool* pool, QObject* parent)
    : QObject(parent)
    , pool(pool)
    , userId(userId)
    , fontFiles(new QList<FileEntity*>)
{ }

QStringList UserTypeFaceService::resourceFontFiles()
{
    return {QStringLiteral(":/font/font/gbsn00lp.ttf"), QStringLiteral(":/font/font/gkai00mp.ttf"),
            QStringLiteral(":/font/font/cwfs.ttf")};
}

void UserTypeFaceService::loadTypeFaces()
{
    auto* loader = new TypeFaceLoaderThread(userId, fontFiles);
    // The connection is queued, so the rebuild runs on this object's thread and never on the pool
    // thread.
    connect(loader, &TypeFaceLoaderThread::success, this, &UserTypeFaceService::typefaceLoadSuccess,
            Qt::QueuedConnection);
    pool->start(loader);
}

void UserTypeFaceService::typefaceLoadSuccess()
{
    QList<TypeFace*>& list = typeFaceList();
    // Every TypeFace of an earlier rebuild is freed here, so no caller may keep one across a
    // rebuild.
    qDeleteAll(list);
    list.clear();

    // The user's font files. A book deleted from the library since the loader ran is skipped.
    struct FontFile
    {
        QString name;
        QString path;
        bool downloaded;
    };
    QList<FontFile> files;
    {
        QMutexLocker lock(&libraryMutex);
        // Only names, paths and the download flag are copied under the lock, so the font loading
        // below runs without holding libraryMutex.
        for (FileEntity* item : *fontFiles) {
            if (userBookList.contains(item)) {
                files.append({item->bookName, item->bookPath, item->isDownLoad != 0});
            }
        }
    }
    for (const FontFile& file : files) {
        QString family;
        // A stored path that leaves the storage folder gives no file (userFilePath logs it): never loaded.
        const QString path = file.downloaded ? userFilePath(file.path) : QString();
        if (!path.isEmpty()) {
            family = loadFontFamilyFromFile(path);
        }
        if (family.isEmpty()) {
            // For example, an item "Hei" that was never loaded becomes "Hei  " followed by
            // tr("unDownload"), used as both name and family.
            family = file.name + QStringLiteral("  ") + tr("unDownload");
        }
        appendTypeFace(family, family);
    }

    // The resource typefaces: Song, Kai, FangSong.
    const QString sourceNames[] = {tr("Song"), tr("Kai"), tr("FangSong")};
    const QStringList resources = resourceFontFiles();
    QSet<QString> excluded;
    // The default interface family never appears among the system families.
    excluded.insert(AppConfigService::defaultFamily());
    for (int i = 0; i < resources.size(); ++i) {
        const QString family = loadFontFamilyFromFile(resources.at(i));
        // A resource that fails to load is still listed under its translated name, with an empty
        // family.
        appendTypeFace(sourceNames[i], family);
        excluded.insert(family);
    }
    // The empty family of a resource that failed to load is dropped from the set.
    excluded.remove(QString());

    // The system's families: those for Simplified Chinese first, then all others, in the database's order.
    QFontDatabase database;
    const QStringList chinese = database.families(QFontDatabase::SimplifiedChinese);
    // The set lets the second pass skip, by lookup, the Chinese families the first pass has
    // already listed.
    const QSet<QString> chineseSet(chinese.begin(), chinese.end());
    for (const QString& family : chinese) {
        if (!excluded.contains(family)) {
            appendTypeFace(family, family);
        }
    }
    for (const QString& family : database.families()) {
        if (!chineseSet.contains(family) && !excluded.contains(family)) {
            appendTypeFace(family, family);
        }
    }
    emit finish();
}
