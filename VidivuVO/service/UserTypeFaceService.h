#ifndef READCORE_VIDIVUVO_SERVICE_USERTYPEFACESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USERTYPEFACESERVICE_H

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class FileEntity;
class QThreadPool;

// Builds the process-wide typeface list (typeFaceList()) that the reading settings panel and the settings page
// show: the user's font files, the three typefaces of the resources (Song, Kai, FangSong), the system's font
// families that support Simplified Chinese and then every other family, without the default interface family
// and without repeating a resource family.
//
// loadTypeFaces() gathers the user's font files on the pool; when that reports back, typefaceLoadSuccess()
// rebuilds the list on the interface thread and emits finish(). Each rebuild registers the resource fonts and
// the user's downloaded font files again. A font file that is not on this computer (or that the toolkit
// rejects) is listed as its item name followed by two spaces and tr("unDownload"), which is also its family.
//
// Thread-safety: create, load and read on the interface thread. Users create one service per panel and load it
// once. Ownership: the pool is borrowed and must outlive the loading; the font files belong to the library.
class UserTypeFaceService : public QObject
{
    Q_OBJECT
public:
    UserTypeFaceService(const QString& userId, QThreadPool* pool, QObject* parent = nullptr);

    void loadTypeFaces();

    // The resource font files, in list order.
    static QStringList resourceFontFiles();

signals:
    void finish();

public slots:
    void typefaceLoadSuccess();

private:
    QThreadPool* pool;
    QString userId;
    QSharedPointer<QList<FileEntity*>> fontFiles;
};

#endif // READCORE_VIDIVUVO_SERVICE_USERTYPEFACESERVICE_H
