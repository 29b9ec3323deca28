#include "qtreader/src/page/ReaderWidgetService.h"

#include <QByteArray>
#include <QDebug>
#include <QMap>
#include <QWidget>

#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/src/page/PDFWidget.h"
#include "qtreader/src/page/ReaderArea.h"
#include "qtreader/src/page/ReaderWidget.h"
#include "qtreader/src/page/ui/ReadPositionInconformityService.h"

namespace {

QMap<int, ReaderWidgetService::AreaMaker>& makers()
{
    static QMap<int, ReaderWidgetService::AreaMaker> table;
    return table;
}

} // namespace

ReaderTab* ReaderWidgetService::createReaderArea(qint64 position, FileEntity* file, User* user,
                                                 ReaderAccountInfo* accountInfo, ReaderMainWindow* mainWindow,
                                                 ConfigCoreService* config, QSize pageSize, QObject* receiver,
                                                 const char* positionSlot, const char* saveFinishSlot,
                                                 const char* fileNameSlot)
{
    auto* tab = new ReaderTab;
    tab->file = file;
    tab->container = new QWidget;
    // The area lays itself out from the container's size, so the size comes before the area.
    tab->container->resize(pageSize);
    if (file == nullptr) {
        return tab;
    }

    Request request;
    request.position = position;
    request.file = file;
    request.user = user;
    request.accountInfo = accountInfo;
    request.mainWindow = mainWindow;
    request.config = config;
    request.container = tab->container;
    request.receiver = receiver;
    request.positionSlot = positionSlot;
    // The mind-map view reports its saves and renames through these two; it is plugged in by a maker.
    request.saveFinishSlot = saveFinishSlot;
    request.fileNameSlot = fileNameSlot;

    const AreaMaker maker = makers().value(file->fileType);
    tab->area = maker ? maker(request) : builtInArea(file->fileType, request);
    return tab;
}

QByteArray ReaderWidgetService::slotSignature(const char* signature)
{
    // What SLOT() makes of a signature.
    return QByteArray("1") + QByteArray(signature);
}

void ReaderWidgetService::setAreaMaker(int fileType, AreaMaker maker)
{
    if (maker) {
        makers().insert(fileType, std::move(maker));
    } else {
        makers().remove(fileType);
    }
}

ReaderArea* ReaderWidgetService::builtInArea(int fileType, const Request& request)
{
    switch (fileType) {
    case 7: {
        auto* pdf = new PDFWidget(request.position, request.file, request.mainWindow, request.user, request.accountInfo,
                                  request.container);
        pdf->initPDF();
        return pdf;
    }
    case 5:
    case 6: {
        qDebug().noquote() << "bookId :" << request.file->bookId;
        // No layout: the area sizes itself through resizeReaderSize.
        auto* area
            = new ReaderWidget(request.file, request.mainWindow, request.user, request.accountInfo, request.container);
        area->setReadPositionChooser(ReadPositionInconformityService::chooser());
        if (request.receiver != nullptr && request.positionSlot != nullptr) {
            QObject::connect(area, SIGNAL(realSaveBookReaderPosition(long long, long long)), request.receiver,
                             slotSignature(request.positionSlot).constData());
        }
        return area;
    }
    default:
        // Mind maps come from their maker once the mind-map view exists; other types have no area.
        return nullptr;
    }
}
