/*
 * Only the QObject parent is set up; the interface holds no other state.
 */
#include "qtreader/src/service/text/AbstractPagePaintService.h"

AbstractPagePaintService::AbstractPagePaintService(QObject* parent)
    : QObject(parent)
{ }

AbstractPagePaintService::~AbstractPagePaintService() = default;
