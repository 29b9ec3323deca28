#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESLOADER_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESLOADER_H

#include <QList>
#include <QObject>

class FileEntity;

// Turns the items to show into the model's ids, marking on the way what the shelf knows of their copies.
// Thread-safety: interface thread only; the caller holds libraryMutex (the items belong to the library).
class FileShelfFilesLoader : public QObject
{
    Q_OBJECT
public:
    explicit FileShelfFilesLoader(QObject* parent = nullptr);

    // In list order: collects each item's bookId and sets its transferState to 5 (in the cloud only) when
    // isUpLoad is 1 and isDownLoad 0, to 1 (local only) when isUpLoad is 0 and isDownLoad 1, else leaves it;
    // then emits handleResults with the ids, within this call.
    void load(const QList<FileEntity*>& items);

signals:
    void handleResults(const QList<long long>& bookIds);
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESLOADER_H
