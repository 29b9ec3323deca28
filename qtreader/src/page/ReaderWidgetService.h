#ifndef READCORE_QTREADER_SRC_PAGE_READERWIDGETSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_READERWIDGETSERVICE_H

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QtGlobal>

#include "qtreader/src/page/ReaderTab.h"

class ConfigCoreService;
class FileEntity;
class ReaderArea;
class ReaderMainWindow;
class User;
struct ReaderAccountInfo;

// Turns one shelf item into a tab page: a container of the page size and, inside it, the reading area that suits
// the item's file type (5 EPUB and 6 TXT: the EPUB/TXT reading area; 7 PDF: the PDF reading area; 4 mind map:
// the mind-map view). The only place that decides which area class reads which kind of file.
//
// A type without an area (or whose area cannot be built here) gives a record with a container and no area.
// Tests and start-up may replace the area made for a type with setAreaMaker (start-up plugs in the mind-map view,
// which lives above this library, that way).
// Thread-safety: interface thread only.
// Ownership: the record and its container go to the caller; the area is a child of the container.
class ReaderWidgetService : public QObject
{
    Q_OBJECT
public:
    // What a maker is given; the area it returns must be a child of `container`.
    struct Request
    {
        qint64 position = 0;
        FileEntity* file = nullptr;
        User* user = nullptr;
        ReaderAccountInfo* accountInfo = nullptr;
        ReaderMainWindow* mainWindow = nullptr;
        ConfigCoreService* config = nullptr;
        QWidget* container = nullptr;
        // The receiver and its slot of position reports ("realSaveBookReaderPosition(long long, long long)").
        QObject* receiver = nullptr;
        const char* positionSlot = nullptr;
        // The receiver's slots of a mind map's saves ("saveMindFinish(FileEntity*, FileEntity*)") and renames
        // ("updateFileName(QString, FileEntity*)"); null connects nothing.
        const char* saveFinishSlot = nullptr;
        const char* fileNameSlot = nullptr;
    };
    using AreaMaker = std::function<ReaderArea*(const Request& request)>;

    ReaderWidgetService() = default;

    // The record of a new tab. The slot arguments are the receiver's slot signatures in the toolkit's string form
    // (without the SLOT() prefix); a null signature connects nothing.
    ReaderTab* createReaderArea(qint64 position, FileEntity* file, User* user, ReaderAccountInfo* accountInfo,
                                ReaderMainWindow* mainWindow, ConfigCoreService* config, QSize pageSize,
                                QObject* receiver, const char* positionSlot, const char* saveFinishSlot,
                                const char* fileNameSlot);

    // Replaces the area made for `fileType` in every factory of the process; an empty maker restores the built-in
    // choice. Interface thread only.
    static void setAreaMaker(int fileType, AreaMaker maker);
    // The toolkit's string form of a slot signature given without the SLOT() prefix, for makers that connect the
    // request's slots.
    static QByteArray slotSignature(const char* signature);

private:
    static ReaderArea* builtInArea(int fileType, const Request& request);
};

#endif // READCORE_QTREADER_SRC_PAGE_READERWIDGETSERVICE_H
