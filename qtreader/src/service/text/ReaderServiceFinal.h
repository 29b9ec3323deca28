#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICEFINAL_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICEFINAL_H

#include <cstdint>

#include <QString>

#include "qtreader/src/service/text/AbstractReadPaintService.h"

class PopupCloseService;

// The concrete reading core of an open EPUB or TXT book: the reading service with the reading area's input on
// top of it. The reading-core facade makes one per open book.
//
// Thread-safety and ownership as AbstractReadPaintService; the popup closer is borrowed and outlives the service.
class ReaderServiceFinal : public AbstractReadPaintService
{
    Q_OBJECT
public:
    ReaderServiceFinal(BookInfo* bookInfo, const QString& cacheFolder, ReaderAccountInfo* accountInfo,
                       ReaderHandler* readerHandler, ConfigCoreService* config, PopupCloseService* popupCloser,
                       QThreadPool* readerValue, bool debug, QObject* parent = nullptr);
    ~ReaderServiceFinal() override;

    // TODO(reading): the pointer and key handling (selection by dragging, double clicks and punctuation, margin
    // clicks, hover cursors, the Control key, page turns by click) is still to come; until then input has no
    // effect and pages turn through nextPageAndPrepare and previousPageAndPrepare.
    void setSelecting(bool selecting) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(int32_t x, int32_t y, const QString& selectionColor) override;
    void copySelection(int32_t x, int32_t y) override;
    void mouseMoveEvent(int32_t x, int32_t y) override;
    void reservedPointerOperation1(int32_t x, int32_t y) override;
    void reservedPointerOperation2(int32_t x, int32_t y) override;
    void mouseReleaseEvent(int32_t x, int32_t y) override;
    void mouseDoubleClickEvent(int32_t x, int32_t y) override;
    void rightPressEvent(int32_t x, int32_t y) override;
    void previousPage() override;
    void nextPage() override;

private:
    PopupCloseService* const popupCloser; // borrowed
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICEFINAL_H
