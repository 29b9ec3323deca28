#include "qtreader/src/service/text/ReaderServiceFinal.h"

ReaderServiceFinal::ReaderServiceFinal(BookInfo* bookInfo, const QString& cacheFolder, ReaderAccountInfo* accountInfo,
                                       ReaderHandler* readerHandler, ConfigCoreService* config,
                                       PopupCloseService* closer, QThreadPool* readerValue, bool debug, QObject* parent)
    : AbstractReadPaintService(bookInfo, cacheFolder, accountInfo, readerHandler, config, readerValue, debug, parent)
    , popupCloser(closer)
{ }

ReaderServiceFinal::~ReaderServiceFinal() = default;

void ReaderServiceFinal::setSelecting(bool) { }

void ReaderServiceFinal::keyPressEvent(QKeyEvent*) { }

void ReaderServiceFinal::keyReleaseEvent(QKeyEvent*) { }

void ReaderServiceFinal::mousePressEvent(int32_t, int32_t, const QString&) { }

void ReaderServiceFinal::copySelection(int32_t, int32_t) { }

void ReaderServiceFinal::mouseMoveEvent(int32_t, int32_t) { }

void ReaderServiceFinal::reservedPointerOperation1(int32_t, int32_t) { }

void ReaderServiceFinal::reservedPointerOperation2(int32_t, int32_t) { }

void ReaderServiceFinal::mouseReleaseEvent(int32_t, int32_t) { }

void ReaderServiceFinal::mouseDoubleClickEvent(int32_t, int32_t) { }

void ReaderServiceFinal::rightPressEvent(int32_t, int32_t) { }

void ReaderServiceFinal::previousPage() { }

void ReaderServiceFinal::nextPage() { }
