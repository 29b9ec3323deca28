#include "qtreader/src/page/ui/NoteExportService.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Catalog.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/service/text/ReaderHandler.h"

NoteExportService::NoteExportService(const ChapterMap* map, const QString& folder, ReaderHandler* reader,
                                     CatalogService* catalogs)
    : m_snapshot(takeSnapshot(map, reader, catalogs))
    , m_folder(folder)
{ }

NoteExportService::~NoteExportService() = default;

QString NoteExportService::siteAddress()
{
    return WebServiceConfig::webSiteUrl();
}

QString NoteExportService::safeFileName(const QString& bookName)
{
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(bookName.size());
    for (const QChar c : bookName) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        name.append(control || kRefused.contains(c) ? QChar('_') : c);
    }
    int start = 0;
    while (start < name.size() && (name.at(start) == QChar('.') || name.at(start).isSpace())) {
        ++start;
    }
    name = name.mid(start);
    return name.isEmpty() ? QStringLiteral("notes") : name;
}

NoteExportService::Snapshot NoteExportService::takeSnapshot(const ChapterMap* map, ReaderHandler* reader,
                                                            CatalogService* catalogs)
{
    Snapshot snapshot;
    if (reader != nullptr) {
        if (const BookInfo* book = reader->bookInfo(); book != nullptr) {
            snapshot.bookName = QString::fromStdString(book->bookTitle);
        }
        snapshot.author = reader->userNickName();
    }
    if (map == nullptr) {
        return snapshot;
    }
    for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
        Chapter chapter;
        if (const Catalog* entry = catalogs != nullptr ? catalogs->catalogByIndex(it.key()) : nullptr;
            entry != nullptr) {
            chapter.hasHeading = true;
            chapter.title = QString::fromStdString(entry->getTitle());
        }
        for (const QPointer<Stress>& stress : it.value()) {
            if (stress.isNull()) {
                continue;
            }
            Note note;
            note.kind = stress->stressType;
            note.background = QString::fromStdString(stress->background);
            note.time = stress->getTimesText();
            note.content = QString::fromStdString(stress->content);
            note.comment = QString::fromStdString(stress->commentcontent);
            chapter.notes.append(note);
        }
        snapshot.chapters.append(chapter);
    }
    return snapshot;
}

QString NoteExportService::outputPath() const
{
    return QDir(m_folder).filePath(safeFileName(m_snapshot.bookName) + suffix());
}

void NoteExportService::run()
{
    const QString path = outputPath();
    // The name is one component, so the file lies in the output folder; checked again before anything is written.
    if (QFileInfo(path).absolutePath() != QDir(m_folder).absolutePath()) {
        qDebug().noquote() << "NoteExportService refuses a path outside the output folder:" << path;
        emit fail(QStringLiteral("导出失败"));
        return;
    }
    prepareFolder();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "NoteExportService cannot open" << path << ":" << file.errorString();
        emit fail(QStringLiteral("导出失败"));
        return;
    }
    const QByteArray bytes = content();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qDebug().noquote() << "NoteExportService cannot write" << path << ":" << file.errorString();
        file.cancelWriting();
        emit fail(QStringLiteral("导出失败"));
        return;
    }
    emit finish(path);
}
