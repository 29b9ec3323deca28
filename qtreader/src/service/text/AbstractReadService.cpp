#include "qtreader/src/service/text/AbstractReadService.h"

AbstractReadService::AbstractReadService(QObject* parent)
    : QObject(parent)
{ }

AbstractReadService::~AbstractReadService() = default;
