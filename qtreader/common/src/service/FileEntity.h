#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_FILEENTITY_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_FILEENTITY_H

#include <QObject>
#include <QPixmap>
#include <QString>

// The file type code of a path, from the text after its last "." (case ignored): 2 font, 3 image, 4 mind map (mindz,
// mind), 5 EPUB, 6 TXT, 7 PDF, 8 mobi, 9 azw3, 20 doc/docx, 21 rtf, 22 xls/xlsx, 23 ppt/pptx, 30 html/xhtml/htm; 0 for
// any other suffix and for a path without one. Reads no file.
int getFileType(const QString& path);

// One item of the shelf: a book or any other stored file, with its upload state and paths.
//
// A plain holder of values; its fields are read and written directly. Paths are built with "/"; once a file
// is in the library its bookPath and coverPath are relative to the storage location ("/reader/bp/..." and
// "/reader/btp/...").
// Thread-safety: none of its own; the in-memory library's lock guards the items it holds.
// Ownership: whoever creates one owns it until it is placed in the in-memory library, which then owns it.
// coverPixmap is a toolkit picture: create entities only while an application object exists.
class FileEntity : public QObject
{
    Q_OBJECT
public:
    // 101: no upload under way; the stages 1 to 3 and the percentage follow while an upload runs.
    enum UploadStage { UploadNone = 101, UploadStorageCheck = 1, UploadExistenceCheck = 2, UploadTransferStarted = 3 };
    // Known to the meta-type system, so that stages travel in queued signals.
    Q_ENUM(UploadStage)

    FileEntity() = default;

    // 0 marks a new local file whose bookId is a temporary number (its creation time in milliseconds).
    int idState = 1;
    QString userId;
    // The server's id; -1 before the book is registered; negative for the guest's books.
    qint64 bookId = -1;
    int categoryId = 0;
    QString bookName;
    QString bookPath;
    QString coverPath;
    // -1 no cover; 1 local cover; 2 uploaded cover not yet local; 3 no uploaded cover; 5 download started.
    int coverStatus = -1;
    QString author;
    QString publisher;
    QString source;
    int fileType = 0;
    // Lower-case hexadecimal MD5 of the file's bytes (32 characters), without suffix.
    QString md5FileName;
    int isUpLoad = 0;
    int isDownLoad = 0;
    int transferState = 0;
    int isDel = 0;
    // Last change in milliseconds since the epoch.
    qint64 times = 0;
    QPixmap coverPixmap;
    bool coverLoaded = false;
    bool selected = false;
    int uploadStage = UploadNone;
    // 1 for an item stored on the shelf; 0 for a new mind map not yet stored.
    int isSaved = 1;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_FILEENTITY_H
