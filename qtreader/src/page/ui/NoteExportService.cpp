/*
 * The constructor takes a snapshot of the book's title and id, the user's nickname and the notes
 * grouped by chapter, so the export works from copied strings. run() builds the output path from
 * the sanitized title and id and checks that it stays in the folder. It then calls the subclass's
 * prepareFolder and writes content() through QSaveFile, so a failed write leaves no partial file.
 * Every path through run() ends in one finish or fail signal.
 */
#include "qtreader/src/page/ui/NoteExportService.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTextBoundaryFinder>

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

namespace {

// Marks that change the direction text is shown in: in a file name they make it read as another name (a title
// ending in "lmth.exe" after U+202E shows as "exe.html").
bool isBidiControl(char16_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The longest start of `text` that ends at a character (grapheme) boundary and takes at most `maxBytes` in UTF-8.
QString leftBytes(const QString& text, int maxBytes)
{
    // Text that fits is returned whole, without a boundary search.
    if (text.toUtf8().size() <= maxBytes) {
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int cut = 0;
    // Stops at the first boundary that would overflow: with maxBytes 4, "abcé" (5 bytes, é taking
    // 2) is cut to "abc".
    for (int end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (text.left(end).toUtf8().size() > maxBytes) {
            break;
        }
        cut = end;
    }
    return text.left(cut);
}

} // namespace

QString NoteExportService::safeFileName(const QString& bookName)
{
    // Characters Windows refuses in file names, path separators included, become '_'.
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(bookName.size());
    for (const QChar c : bookName) {
        if (isBidiControl(c.unicode())) {
            continue;
        }
        // Control characters become '_' too, while bidi marks are dropped instead of replaced.
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        name.append(control || kRefused.contains(c) ? QChar('_') : c);
    }
    int start = 0;
    // Leading dots and spaces go, so no name starts with a dot: "  .notes" becomes "notes" and
    // ".." becomes empty.
    while (start < name.size() && (name.at(start) == QChar('.') || name.at(start).isSpace())) {
        ++start;
    }
    name = name.mid(start);
    // A title made only of removed characters falls back to "notes".
    return name.isEmpty() ? QStringLiteral("notes") : name;
}

NoteExportService::Snapshot NoteExportService::takeSnapshot(const ChapterMap* map, ReaderHandler* reader,
                                                            CatalogService* catalogs)
{
    Snapshot snapshot;
    if (reader != nullptr) {
        if (const BookInfo* book = reader->bookInfo(); book != nullptr) {
            snapshot.bookName = QString::fromStdString(book->bookTitle);
            snapshot.bookId = QString::fromStdString(book->bookId);
        }
        snapshot.author = reader->userNickName();
    }
    // Without a chapter map the snapshot has the book fields but no chapters.
    if (map == nullptr) {
        return snapshot;
    }
    // A note whose chapter has no contents entry (a bookmark made where no chapter was known) goes under the
    // chapter that holds its position, when there is one.
    QMap<int, Chapter> chapters;
    // QMap keeps chapters sorted by key, so they are listed in key order; moved notes are keyed by
    // their holder's id.
    for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
        const Catalog* own = catalogs != nullptr ? catalogs->catalogByIndex(it.key()) : nullptr;
        // Every map key gets an entry, so a chapter with a contents entry but no live notes still
        // shows its heading.
        Chapter& listed = chapters[it.key()];
        if (own != nullptr) {
            listed.hasHeading = true;
            listed.title = QString::fromStdString(own->getTitle());
        }
        for (const QPointer<Stress>& stress : it.value()) {
            // Marks deleted since the map was filled are skipped.
            if (stress.isNull()) {
                continue;
            }
            Chapter* chapter = &chapters[it.key()];
            // Only notes under a key with no contents entry look up the chapter that holds their
            // start number.
            if (own == nullptr && catalogs != nullptr) {
                if (const Catalog* holder = catalogs->catalogByPosition(stress->getStartNumber()); holder != nullptr) {
                    chapter = &chapters[holder->getId()];
                    chapter->hasHeading = true;
                    chapter->title = QString::fromStdString(holder->getTitle());
                }
            }
            Note note;
            note.kind = stress->stressType;
            note.background = QString::fromStdString(stress->background);
            note.time = stress->getTimesText();
            note.content = QString::fromStdString(stress->content);
            note.comment = QString::fromStdString(stress->commentcontent);
            chapter->notes.append(note);
        }
    }
    for (const Chapter& chapter : qAsConst(chapters)) {
        // An entry with neither heading nor notes is dropped, such as a key without a contents
        // entry whose notes all moved.
        if (chapter.hasHeading || !chapter.notes.isEmpty()) {
            snapshot.chapters.append(chapter);
        }
    }
    return snapshot;
}

QString NoteExportService::exportFileName(const QString& bookName, const QString& bookId, const QString& suffix)
{
    // With id "42" and suffix ".html" the tail is " (42).html", 10 bytes, and the title gets
    // kMaxFileNameBytes minus 10.
    const QString tail
        = (bookId.isEmpty() ? QString() : QStringLiteral(" (") + safeFileName(bookId) + QLatin1Char(')')) + suffix;
    // The title is cut after sanitizing, at a grapheme boundary; the id and suffix are never cut.
    QString name = leftBytes(safeFileName(bookName), kMaxFileNameBytes - tail.toUtf8().size());
    // A title cut to nothing falls back to "notes".
    if (name.isEmpty()) {
        name = QStringLiteral("notes");
    }
    return name + tail;
}

QString NoteExportService::outputPath() const
{
    // Uses the snapshot's name and id, not the book's current ones.
    return QDir(m_folder).filePath(exportFileName(m_snapshot.bookName, m_snapshot.bookId, suffix()));
}

void NoteExportService::run()
{
    const QString path = outputPath();
    // The name is one component, so the file lies in the output folder; checked again before anything is written.
    if (QFileInfo(path).absolutePath() != QDir(m_folder).absolutePath()) {
        qDebug().noquote() << "NoteExportService refuses a path outside the output folder:" << path;
        emit fail(tr("The notes could not be exported to %1: %2").arg(path, tr("the name leaves the folder")));
        return;
    }
    // Runs before the file opens, so the style folder is filled even when the write then fails.
    prepareFolder();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "NoteExportService cannot open" << path << ":" << file.errorString();
        emit fail(tr("The notes could not be exported to %1: %2").arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = content();
    // A short write and a failed commit both count as failure; only the commit replaces the file
    // at the path.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        qDebug().noquote() << "NoteExportService cannot write" << path << ":" << reason;
        // Discards the temporary file, so a file already at the path stays as it was.
        file.cancelWriting();
        emit fail(tr("The notes could not be exported to %1: %2").arg(path, reason));
        return;
    }
    // Reached only when the whole file is committed.
    emit finish(path);
}
